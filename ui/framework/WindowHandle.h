#pragma once
// Holders of one Win32 handle. A holder never closes, destroys or releases the
// handle it holds: ownership stays with whoever created the object behind it.
// The skin engine builds its per-window objects on WindowHandle, so the order
// of the virtual operations below is part of the contract: Attach, Detach and
// the destructor come first in every handle and window class.

#include <windows.h>

#include "foundation/String.h"

class HandleHolder {
public:
    HandleHolder() : handle_(nullptr) {}
    HandleHolder(const HandleHolder&) = delete;
    HandleHolder& operator=(const HandleHolder&) = delete;

    // False for a null handle; a handle already held is overwritten.
    virtual bool Attach(HANDLE handle);
    virtual HANDLE Detach();
    virtual ~HandleHolder();

    HANDLE GetHandle() const { return handle_; }

protected:
    HANDLE handle_;
};

class WindowHandle : public HandleHolder {
public:
    WindowHandle() = default;

    // CreateWindowExW in the program's module; true when a window was made.
    virtual bool Create(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                        DWORD style, int x, int y, int width, int height, HWND parent,
                        HMENU menuOrId, void* param);
    // On failure of DestroyWindow the handle stays held.
    virtual bool DestroyWindow();

    HWND GetHwnd() const { return static_cast<HWND>(handle_); }
    operator HWND() const { return static_cast<HWND>(handle_); }

    BOOL ScreenToClient(RECT& rect) const;
    // Owned by this window, captioned with the application name.
    int MessageBox(const wchar_t* text, UINT type) const;
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    bool ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    String GetDlgItemText(int id) const;
    bool GetDlgItemTextInto(int id, String& text) const;
    void CenterWindow();
    HWND GetTopLevelParent() const;
    HWND GetTopLevelWindow() const;
    bool IsTopParentActive() const;
    void ActivateTopParent();
};

// The window's text; true when it is not empty.
bool GetWindowTextString(HWND window, String& text);
