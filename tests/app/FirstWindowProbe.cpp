// The first-window probe (see FirstWindowProbe.h). Built as a DLL that links
// nothing but the system's libraries, as it is loaded into other processes.

#include "app/FirstWindowProbe.h"

#include <objbase.h>

namespace {

thread_local bool g_seen = false;

const wchar_t* FileName(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    return name;
}

// OLE makes a message window of its own while it is being initialised, when
// the apartment is not yet there to be asked for; the input-method window
// comes with the thread's first window. Neither is the program's.
bool IsSystemHelperClass(const wchar_t* className) {
    if (className == nullptr || IS_INTRESOURCE(className)) return false;
    return lstrcmpiW(className, L"OleMainThreadWndClass") == 0 || lstrcmpiW(className, L"IME") == 0;
}

void Note(const wchar_t* className) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, firstwindow::kSharedName);
    if (!mapping) return;
    auto* finding = static_cast<firstwindow::Finding*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(firstwindow::Finding)));
    if (finding) {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (lstrcmpiW(FileName(path), finding->executable) == 0 &&
            InterlockedCompareExchange(&finding->found, 1, 0) == 0) {
            APTTYPE type = APTTYPE_CURRENT;
            APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
            finding->apartmentResult = CoGetApartmentType(&type, &qualifier);
            finding->apartmentType = type;
            if (IS_INTRESOURCE(className))
                wsprintfW(finding->windowClass, L"#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(className)));
            else
                lstrcpynW(finding->windowClass, className, 64);
        }
        UnmapViewOfFile(finding);
    }
    CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK FirstWindowCbtProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && !g_seen) {
        const wchar_t* className = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
        if (!IsSystemHelperClass(className)) {
            g_seen = true;
            Note(className);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
