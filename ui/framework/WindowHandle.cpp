/*
 * Wraps one stored window handle and passes it to Win32 calls, filling in structure sizes, the
 * module instance or the message caption on the way. Attach and Create set the handle; Detach and
 * a successful DestroyWindow clear it. Dialog control text is read through GetWindowTextString,
 * and both activation methods start from the window that GetTopLevelParent finds.
 */
#include "ui/framework/WindowHandle.h"

#include "foundation/ModuleState.h"
#include "ui/framework/Controls.h"
#include "ui/framework/WindowBase.h"

bool HandleHolder::Attach(HANDLE handle) {
    if (handle == nullptr) return false;
    handle_ = handle;
    return true;
}

HANDLE HandleHolder::Detach() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
}

HandleHolder::~HandleHolder() {
    // Only forget the handle: the holder does not own what it names.
    HandleHolder::Detach();
}

bool WindowHandle::Create(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                          DWORD style, int x, int y, int width, int height, HWND parent,
                          HMENU menuOrId, void* param) {
    HWND window = CreateWindowExW(exStyle, className, windowName, style, x, y, width, height,
                                  parent, menuOrId, GetModuleInstance(), param);
    // Stored even when creation failed, so a failed Create leaves the holder empty.
    handle_ = window;
    return window != nullptr;
}

bool WindowHandle::DestroyWindow() {
    if (handle_ == nullptr) return false;
    if (!::DestroyWindow(GetHwnd())) return false;
    handle_ = nullptr;
    return true;
}

BOOL WindowHandle::ScreenToClient(RECT& rect) const {
    // A RECT is four LONGs in the order left, top, right, bottom, so it overlays two POINTs. With
    // the client origin at screen (100, 50), {110, 70, 210, 170} becomes {10, 20, 110, 120}.
    POINT* corners = reinterpret_cast<POINT*>(&rect);
    if (!::ScreenToClient(GetHwnd(), &corners[0])) return FALSE;
    return ::ScreenToClient(GetHwnd(), &corners[1]);
}

int WindowHandle::MessageBox(const wchar_t* text, UINT type) const {
    return ::MessageBoxW(GetHwnd(), text, GetAppName(), type);
}

BOOL WindowHandle::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
    // Win32 checks the size field, so it is set here and callers need not fill it.
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(GetHwnd(), bar, info);
}

BOOL WindowHandle::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    placement->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(GetHwnd(), placement);
}

bool WindowHandle::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
    return ModifyWindowStyle(GetHwnd(), remove, add, swpFlags);
}

bool WindowHandle::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
    return ModifyWindowExStyle(GetHwnd(), remove, add, swpFlags);
}

bool GetWindowTextString(HWND window, String& text) {
    int length = GetWindowTextLengthW(window);
    wchar_t* buffer = text.GetBuffer(length + 1);
    int copied = GetWindowTextW(window, buffer, length + 1);
    // The copied count sets the final length, since GetWindowTextLengthW may report more than is
    // really there. A null window, as from a missing dialog item, yields empty text and false.
    text.ReleaseBuffer(copied > 0 ? copied : 0);
    return !text.IsEmpty();
}

String WindowHandle::GetDlgItemText(int id) const {
    String text;
    GetWindowTextString(::GetDlgItem(GetHwnd(), id), text);
    return text;
}

bool WindowHandle::GetDlgItemTextInto(int id, String& text) const {
    return GetWindowTextString(::GetDlgItem(GetHwnd(), id), text);
}

void WindowHandle::CenterWindow() {
    ::CenterWindow(GetHwnd());
}

HWND WindowHandle::GetTopLevelParent() const {
    if (GetHwnd() == nullptr) return nullptr;
    HWND top = GetHwnd();
    for (HWND next = GetParentOrOwner(top); next != nullptr; next = GetParentOrOwner(top))
        top = next;
    return top;
}

HWND WindowHandle::GetTopLevelWindow() const {
    HWND window = GetHwnd();
    if (window == nullptr) return nullptr;
    // GetParent returns the owner for a popup, so the WS_CHILD test ends the climb before it
    // crosses from a dialog to its owner.
    while (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
        HWND parent = ::GetParent(window);
        if (parent == nullptr) break;
        window = parent;
    }
    return window;
}

bool WindowHandle::IsTopParentActive() const {
    HWND top = GetTopLevelParent();
    // GetLastActivePopup returns top itself when no popup was active last, so both cases count as
    // active.
    return top != nullptr && GetLastActivePopup(top) == GetForegroundWindow();
}

void WindowHandle::ActivateTopParent() {
    HWND foreground = GetForegroundWindow();
    // Leaves the foreground alone when it is already this window or a descendant.
    if (foreground == GetHwnd() || IsChild(GetHwnd(), foreground)) return;
    HWND top = GetTopLevelParent();
    if (top != nullptr) SetForegroundWindow(top);
}
