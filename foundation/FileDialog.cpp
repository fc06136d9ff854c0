#include "foundation/FileDialog.h"

#include <commdlg.h>

#include <vector>

namespace {

const wchar_t kMruKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\*";
const wchar_t kLastVisited[] = L"LastVisitedFolder";

UINT_PTR CALLBACK FileDialogHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

void ReadLastVisited(wchar_t* folder, DWORD units) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kMruKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    // One unit is held back so that a value stored without its terminator
    // still ends inside the buffer.
    DWORD bytes = (units - 1) * sizeof(wchar_t);
    if (RegQueryValueExW(key, kLastVisited, nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &bytes) != ERROR_SUCCESS)
        folder[0] = 0;
    folder[units - 1] = 0;
    RegCloseKey(key);
}

void WriteLastVisited(const wchar_t* folder) {
    HKEY key;
    // Remembered only where the shell keeps the value: the key is not created.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kMruKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    DWORD bytes = static_cast<DWORD>((wcslen(folder) + 1) * sizeof(wchar_t));
    RegSetValueExW(key, kLastVisited, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), bytes);
    RegCloseKey(key);
}

}  // namespace

String PromptFileName(HWND owner, const wchar_t* filter, const wchar_t* title) {
    wchar_t path[kFileDialogPathSize] = {};
    if (!RunFileDialog(owner, filter, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, nullptr, false, path,
                       title))
        return String();
    return String(path);
}

bool RunFileDialog(HWND owner, const wchar_t* filter, DWORD flags, const wchar_t* defaultExtension, bool save,
                   wchar_t* path, const wchar_t* title) {
    wchar_t initialFolder[MAX_PATH] = {};
    ReadLastVisited(initialFolder, MAX_PATH);

    // The dialog wants its filter as NUL-separated parts ending in two NULs.
    std::vector<wchar_t> filterParts;
    if (filter) {
        size_t n = wcslen(filter);
        filterParts.assign(filter, filter + n);
        filterParts.resize(n + 2, L'\0');
        for (wchar_t& ch : filterParts)
            if (ch == L'|') ch = L'\0';
    }

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter ? filterParts.data() : nullptr;
    ofn.lpstrFile = path;
    ofn.nMaxFile = kFileDialogPathSize;
    ofn.lpstrInitialDir = initialFolder;
    ofn.lpstrTitle = title ? title : (save ? L"另存为" : L"打开");
    ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING;
    ofn.lpstrDefExt = defaultExtension;
    ofn.lpfnHook = FileDialogHook;

    BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!chosen) return false;

    size_t length = wcslen(path);
    if (ofn.nFileOffset != length + 1) {
        // One file: remember its folder, then give the caller the whole path.
        if (ofn.nFileOffset == 0) return true;
        wchar_t separator = path[ofn.nFileOffset - 1];
        path[ofn.nFileOffset - 1] = 0;
        WriteLastVisited(path);
        path[ofn.nFileOffset - 1] = separator;
    } else {
        // Several files: the buffer starts with their folder.
        WriteLastVisited(path);
    }
    return true;
}
