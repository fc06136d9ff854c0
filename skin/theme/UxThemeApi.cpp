/*
 * Calls the system's visual-style functions through addresses looked up by name, so the program
 * can run without the library. Each call goes from a UxThemeHandle to its binding, where Proc
 * finds and remembers the address; a missing function yields a failure value or no action. Handles
 * without a binding of their own share two process-wide ones, so a module change noticed through
 * one handle affects the others on that binding.
 */
#include "skin/theme/UxThemeApi.h"

#include "skin/window/OsVersion.h"

namespace {

// Proc indexes this table with Entry, so both must keep the same order.
const char* const kEntryNames[UxThemeApi::kEntryCount] = {
    "OpenThemeData", "CloseThemeData", "IsThemeActive", "IsAppThemed", "GetThemeColor",
    "GetCurrentThemeName"};

using OpenThemeDataFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT(WINAPI*)(HTHEME);
using BoolFn = BOOL(WINAPI*)();
using GetThemeColorFn = HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*);
using GetCurrentThemeNameFn = HRESULT(WINAPI*)(LPWSTR, int, LPWSTR, int, LPWSTR, int);

template <class F>
F As(FARPROC proc) {
    // The step through void* avoids g++'s warning about casting between unlike function types.
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
}

// These calls run code of a system library that the engine does not control.
// Windows' builds guard them with structured exception handling; g++ has no
// __try, so they are made plainly.

}  // namespace

UxThemeApi::UxThemeApi()
    : module_(LoadLibraryW(L"UXTHEME.DLL")), comCtl32Version_(GetComCtl32Version()), procs_(),
      resolved_(), loaded_(module_) {}

UxThemeApi::~UxThemeApi() {
    // module_ may by now name a module found by CheckLoaded, for which no reference is held, so
    // the handle from the constructor is freed instead.
    if (loaded_) FreeLibrary(loaded_);
}

UxThemeApi& UxThemeApi::BindingA() {
    // Never freed: the library stays loaded to the end of the process.
    static UxThemeApi* binding = new UxThemeApi;
    return *binding;
}

UxThemeApi& UxThemeApi::BindingB() {
    static UxThemeApi* binding = new UxThemeApi;
    return *binding;
}

FARPROC UxThemeApi::Proc(Entry entry) {
    // A separate flag lets a failed lookup be remembered too, since its address is null.
    if (!resolved_[entry]) {
        procs_[entry] = module_ ? GetProcAddress(module_, kEntryNames[entry]) : nullptr;
        resolved_[entry] = true;
    }
    return procs_[entry];
}

void UxThemeApi::CheckLoaded(UxThemeHandle& handle) {
    // Only binding B follows a module change; a handle's own binding and binding A keep their
    // library.
    if (handle.own || handle.selector == 0) return;
    UxThemeApi& binding = handle.Binding();
    HMODULE current = GetModuleHandleA("UXTHEME.DLL");
    if (current != binding.module_) {
        binding.module_ = current;
        // The remembered addresses belong to the previous module, so each must be looked up again.
        for (int i = 0; i < kEntryCount; ++i) {
            binding.procs_[i] = nullptr;
            binding.resolved_[i] = false;
        }
    }
}

void UxThemeApi::OpenThemeData(UxThemeHandle& handle, HWND window, const wchar_t* classList) {
    CheckLoaded(handle);
    // Closing first releases the old theme and leaves theme null if the open function is missing.
    CloseThemeData(handle);
    if (auto open = As<OpenThemeDataFn>(handle.Binding().Proc(kOpenThemeData)))
        handle.theme = open(window, classList);
}

void UxThemeApi::CloseThemeData(UxThemeHandle& handle) {
    if (handle.theme) {
        if (auto close = As<CloseThemeDataFn>(handle.Binding().Proc(kCloseThemeData))) close(handle.theme);
    }
    // Cleared even when no close function was found, so a second close does nothing.
    handle.theme = nullptr;
}

BOOL UxThemeApi::IsThemeActive(UxThemeHandle& handle) {
    // A handle with an open theme skips the module check.
    if (!handle.theme) CheckLoaded(handle);
    auto active = As<BoolFn>(handle.Binding().Proc(kIsThemeActive));
    return active ? active() : FALSE;
}

BOOL UxThemeApi::IsAppThemed(UxThemeHandle& handle) {
    // Without an open theme the answer is FALSE, and the library is not asked.
    if (!handle.theme) return FALSE;
    auto themed = As<BoolFn>(handle.Binding().Proc(kIsAppThemed));
    return themed ? themed() : FALSE;
}

HRESULT UxThemeApi::GetThemeColor(UxThemeHandle& handle, int part, int state, int property,
                                  COLORREF* colour) {
    auto get = As<GetThemeColorFn>(handle.Binding().Proc(kGetThemeColor));
    return get ? get(handle.theme, part, state, property, colour) : E_FAIL;
}

HRESULT UxThemeApi::GetCurrentThemeName(UxThemeHandle& handle, wchar_t* file, int fileSize, wchar_t* colour,
                                        int colourSize, wchar_t* size, int sizeSize) {
    CheckLoaded(handle);
    auto get = As<GetCurrentThemeNameFn>(handle.Binding().Proc(kGetCurrentThemeName));
    return get ? get(file, fileSize, colour, colourSize, size, sizeSize) : E_FAIL;
}

UxThemeHandle::~UxThemeHandle() {
    // Must come before own is deleted, because closing looks up its function through Binding(),
    // which may return own.
    UxThemeApi::CloseThemeData(*this);
    delete own;
}

UxThemeApi& UxThemeHandle::Binding() {
    if (own) return *own;
    return selector == 0 ? UxThemeApi::BindingA() : UxThemeApi::BindingB();
}
