/*
 * Hands the skin's colours to the list view, so the control paints with them itself, and converts
 * some thumb messages into relative scrolling. The colours are sent once creation has succeeded
 * and again at a skin change, through the same helper. WindowProc picks out creation and the two
 * scroll messages, and leaves the rest to the scrolling base class.
 */
#include "skin/window/controls/SkinListView.h"

#include <commctrl.h>

#include <new>

#include "skin/window/SkinManager.h"

namespace {

bool IsThumbCode(int code) { return code == SB_THUMBPOSITION || code == SB_THUMBTRACK; }

}  // namespace

SkinListView::SkinListView() {
    SkinObject::classList = L"LISTVIEW";
    ctlColorMessage = WM_CTLCOLORLISTBOX;
}

SkinObject* SkinListView::CreateInstance() { return new (std::nothrow) SkinListView; }

void SkinListView::SetColors(COLORREF background, COLORREF text) {
    HWND window = GetHwnd();
    SendMessageW(window, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(background));
    SendMessageW(window, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(text));
    SendMessageW(window, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(background));
}

LRESULT SkinListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(wParam, lParam);
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), lParam);
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), lParam);
        return 0;
    default:
        return SkinScrollable::WindowProc(message, wParam, lParam);
    }
}

LRESULT SkinListView::OnCreate(WPARAM wParam, LPARAM lParam) {
    // A result of -1 means creation failed, so no colours are sent to a window that is about to go
    // away.
    if (SkinWindow::OnCreate(wParam, lParam) == -1) return -1;
    if (manager && manager->enabled) SetColors(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
    return 0;
}

void SkinListView::OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) {
    // The branches differ in the :: alone: it reaches the system's own function, so switching the
    // skin off puts the system's colours back.
    if (isEnabled) SetColors(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
    else SetColors(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT));
    SkinWindow::OnSkinChanged(wasEnabled, isEnabled);
}

// The 9x list view ignores the thumb's position in its own bar's messages;
// it is scrolled by the distance instead.
void SkinListView::OnHScroll(int code, int position, LPARAM lParam) {
    HWND window = GetHwnd();
    // An lParam of 0 marks the window's own bar; a scroll-bar control would pass its handle.
    if (manager && manager->isWin9x && lParam == 0 && IsThumbCode(code)) {
        SendMessageW(window, LVM_SCROLL, static_cast<WPARAM>(position - GetScrollPos(window, SB_HORZ)), 0);
        return;
    }
    SkinScrollable::WindowProc(WM_HSCROLL, MAKEWPARAM(code, position), lParam);
}

void SkinListView::OnVScroll(int code, int position, LPARAM lParam) {
    HWND window = GetHwnd();
    if (manager && manager->isWin9x && lParam == 0 && IsThumbCode(code)) {
        // LVM_SCROLL takes pixels here, so the difference in position is multiplied by the row
        // spacing. With the bar at 10, the thumb at 13 and a spacing of 17, the view moves by 3 *
        // 17 = 51.
        const DWORD spacing = static_cast<DWORD>(SendMessageW(window, LVM_GETITEMSPACING, 1, 0));
        const int distance = (position - GetScrollPos(window, SB_VERT)) * HIWORD(spacing);
        SendMessageW(window, LVM_SCROLL, 0, static_cast<LPARAM>(distance));
        return;
    }
    SkinScrollable::WindowProc(WM_VSCROLL, MAKEWPARAM(code, position), lParam);
}
