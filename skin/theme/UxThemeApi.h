#pragma once
// The real visual-style library, bound at run time: which Windows style the
// desktop shows and the colours it uses. Binding A keeps the library it
// loaded; binding B follows whatever module GetModuleHandleA("UXTHEME.DLL")
// answers, which is the skin engine's own while its replacements are in.

#include <windows.h>
#include <uxtheme.h>

class UxThemeHandle;

class UxThemeApi {
public:
    enum Entry { kOpenThemeData, kCloseThemeData, kIsThemeActive, kIsAppThemed, kGetThemeColor,
                 kGetCurrentThemeName, kEntryCount };

    UxThemeApi();
    ~UxThemeApi();
    UxThemeApi(const UxThemeApi&) = delete;
    UxThemeApi& operator=(const UxThemeApi&) = delete;

    static UxThemeApi& BindingA();
    static UxThemeApi& BindingB();

    HMODULE Module() const { return module_; }
    DWORD ComCtl32Version() const { return comCtl32Version_; }

    static void OpenThemeData(UxThemeHandle& handle, HWND window, const wchar_t* classList);
    static void CloseThemeData(UxThemeHandle& handle);
    static BOOL IsThemeActive(UxThemeHandle& handle);
    static BOOL IsAppThemed(UxThemeHandle& handle);
    static HRESULT GetThemeColor(UxThemeHandle& handle, int part, int state, int property, COLORREF* colour);
    static HRESULT GetCurrentThemeName(UxThemeHandle& handle, wchar_t* file, int fileSize, wchar_t* colour,
                                       int colourSize, wchar_t* size, int sizeSize);
    static void CheckLoaded(UxThemeHandle& handle);

private:
    // The entry's address, resolved on first use; null when unavailable.
    FARPROC Proc(Entry entry);

    HMODULE module_;
    DWORD comCtl32Version_;
    FARPROC procs_[kEntryCount];
    bool resolved_[kEntryCount];
    HMODULE loaded_;  // the library this binding loaded, freed with it
};

// A theme handle of the real library together with the binding it uses.
class UxThemeHandle {
public:
    // selector 0 uses binding A, any other binding B.
    explicit UxThemeHandle(int selector = 0) : theme(nullptr), selector(selector), own(nullptr) {}
    virtual ~UxThemeHandle();
    UxThemeHandle(const UxThemeHandle&) = delete;
    UxThemeHandle& operator=(const UxThemeHandle&) = delete;

    UxThemeApi& Binding();

    HTHEME theme;
    int selector;
    UxThemeApi* own;  // used instead of A or B when set; deleted with the handle
};
