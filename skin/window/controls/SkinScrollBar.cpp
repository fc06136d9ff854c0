/*
 * Paints a scroll-bar control and runs its mouse tracking from one ScrollBarState, own, which hit
 * testing, tracking and painting share. Position and range stay with the system's control: setting
 * messages are passed down with their redraw switched off, and the skin then paints the bar
 * itself. Paint refreshes own from the control before drawing, except during a thumb drag.
 * Controls with a size box or size grip style take a separate way and use neither hot parts nor
 * tracking.
 */
#include "skin/window/controls/SkinScrollBar.h"

#include <cstring>
#include <new>

#include "skin/theme/PaintBuffer.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

SkinScrollBar::SkinScrollBar() {
    SkinObject::classList = L"SCROLLBAR";
    // Zeroing sets the hot part to 0, which OnMouseMove treats as the pointer being over no part.
    std::memset(&own, 0, sizeof(own));
    own.barId = SB_CTL;
    own.present = 1;
}

SkinObject* SkinScrollBar::CreateInstance() { return new (std::nothrow) SkinScrollBar; }

bool SkinScrollBar::IsSizeBox() const { return (WindowStyle(GetHwnd()) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

LRESULT SkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetHwnd();
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = OnCreate(wParam, lParam);
        if (result == -1) return -1;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_SETFOCUS:
        // The control never takes the focus through the skin.
        return 0;
    case WM_ENABLE:
        SkinWindow::WindowProc(message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_PAINT: {
        PaintDC dc(window, reinterpret_cast<HDC>(wParam));
        Paint(dc.Get());
        return 0;
    }
    case SBM_SETPOS:
        return OnSetPos(wParam, lParam);
    case SBM_SETSCROLLINFO:
        return OnSetScrollInfo(wParam, lParam);
    case SBM_GETSCROLLINFO:
        return OnGetScrollInfo(wParam, lParam);
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click; handling it as a press lets quick
    // clicking scroll without gaps.
    case WM_LBUTTONDBLCLK:
        if (IsSizeBox()) return SkinWindow::WindowProc(message, wParam, lParam);
        TrackScrollBar(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), own,
                       GetKeyState(VK_SHIFT) < 0);
        return 0;
    case WM_MOUSELEAVE:
        // A point outside the client area stands for a pointer that has left, so the hot part is
        // cleared through the usual comparison.
        OnMouseMove(-1, -1);
        return 0;
    case WM_PRINTCLIENT:
        if (wParam) Paint(reinterpret_cast<HDC>(wParam));
        return 1;
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

void SkinScrollBar::OnMouseMove(int x, int y) {
    if (IsSizeBox()) return;
    const int part = ScrollBarHitTest(own, x, y);
    // Repaints only when the part under the pointer changes, not at each move within it.
    if (part == own.hotPart) return;
    own.hotPart = part;
    InvalidateNoErase(GetHwnd());
    // Without the leave message the last part would stay hot after the pointer is gone.
    if (part) RequestMouseLeave(GetHwnd());
}

void SkinScrollBar::Paint(HDC target) {
    HWND window = GetHwnd();
    RECT client = {};
    GetClientRect(window, &client);
    PaintBuffer buffer(target, client);
    HDC dc = buffer.Get();
    if (IsSizeBox()) {
        FillParentBackground(dc, client, WM_CTLCOLORSTATIC);
        // A size box without the grip style shows nothing but the parent's background.
        if (WindowStyle(window) & SBS_SIZEGRIP) {
            if (SkinThemeData* theme = OpenThemeData(L"SCROLLBAR")) theme->DrawBackground(dc, 10, 1, &client);
        }
        return;
    }
    // The direction is read from the style at each paint, so a later style change is followed.
    own.vertical = (WindowStyle(window) & SBS_VERT) ? 1 : 0;
    own.barId = SB_CTL;
    own.present = 1;
    // During a drag own is left as the tracking has it; reading the control again could put the
    // thumb back at the stored position.
    if (!(tracking && tracking->dragging)) UpdateScrollBar(own);
    PaintScrollBar(dc, own);
}

void SkinScrollBar::PaintNowIfVisible() {
    HWND window = GetHwnd();
    if (!IsWindowVisible(window)) return;
    ClientDC dc(window);
    Paint(dc);
}

LRESULT SkinScrollBar::OnSetScrollInfo(WPARAM redraw, LPARAM info) {
    // FALSE replaces the caller's redraw flag, because the system would otherwise draw its own bar
    // at once. The flag is honoured afterwards with the skin's painting, and the control's answer
    // is returned unchanged.
    const LRESULT result = DefWindowProc(SBM_SETSCROLLINFO, FALSE, info);
    if (redraw) PaintNowIfVisible();
    return result;
}

LRESULT SkinScrollBar::OnSetPos(WPARAM position, LPARAM redraw) {
    const LRESULT result = DefWindowProc(SBM_SETPOS, position, FALSE);
    if (redraw) PaintNowIfVisible();
    return result;
}

LRESULT SkinScrollBar::OnGetScrollInfo(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProc(SBM_GETSCROLLINFO, wParam, lParam);
    SCROLLINFO* info = reinterpret_cast<SCROLLINFO*>(lParam);
    // The skin runs the drag itself, so the control does not know the thumb's current place; a
    // caller that asks for SIF_TRACKPOS gets it from the tracking data.
    if (info && (info->fMask & SIF_TRACKPOS) && tracking) info->nTrackPos = tracking->newPosition;
    return result;
}
