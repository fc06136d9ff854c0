/*
 * Draws the two arrows of an up-down control and tracks which half is hot and which is pressed,
 * while the control goes on changing the value and repeating by itself. Mouse messages therefore
 * reach the control as well, and the skin adds only its own state and a repaint. HitTest turns a
 * point into a half, the handlers store it in hotHalf or pressedHalf, and HalfState turns both
 * into the theme state that Paint draws.
 */
#include "skin/window/controls/SkinSpin.h"

#include <commctrl.h>

#include <new>

#include "skin/theme/SkinThemeData.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

namespace {

const int kPartUp = 1, kPartDown = 2, kPartUpHorz = 3, kPartDownHorz = 4;
const int kBorderColor = 3801;

}  // namespace

SkinSpin::SkinSpin() : hotHalf(HalfNone), pressedHalf(HalfNone) { SkinObject::classList = L"SPIN"; }

SkinObject* SkinSpin::CreateInstance() { return new (std::nothrow) SkinSpin; }

LRESULT SkinSpin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The words are read as signed numbers, because a captured mouse can lie left of or above the
    // control: 0xFFFF means -1, not 65535.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: {
        // The control's auto-repeat learns from the moves whether the pointer
        // is still on the pressed arrow.
        const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
        if (message == WM_MOUSEMOVE)
            OnMouseMove(x, y);
        else
            OnMouseMove(-1, -1);
        return result;
    }
    case WM_LBUTTONDOWN:
        OnLButtonDown(wParam, x, y);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(wParam, x, y);
        return 0;
    case WM_PAINT: {
        PaintDC dc(GetHwnd(), reinterpret_cast<HDC>(wParam));
        Paint(dc.Get());
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PRINTCLIENT:
        return OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

int SkinSpin::HitTest(int x, int y) const {
    const RECT client = SkinClientRect(GetHwnd());
    if (!PtInRect(&client, POINT{x, y})) return HalfNone;
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (WindowStyle(GetHwnd()) & UDS_HORZ) {
        // x is compared in doubled units: the middle column of an odd width
        // belongs to neither half.
        if (2 * x < width) return HalfDown;
        if (2 * x > width) return HalfUp;
        return HalfNone;
    }
    // Of a height of 20, rows 0 to 9 are up, rows 11 to 19 are down and row 10 is neither. Of a
    // height of 21, rows 0 to 10 are up and rows 11 to 20 are down.
    if (2 * y > height) return HalfDown;
    if (2 * y < height) return HalfUp;
    return HalfNone;
}

void SkinSpin::OnMouseMove(int x, int y) {
    const int half = HitTest(x, y);
    // Moves within the same half cause no repaint.
    if (half == hotHalf) return;
    hotHalf = half;
    InvalidateNoErase(GetHwnd());
    if (half != HalfNone) RequestMouseLeave(GetHwnd());
}

void SkinSpin::OnLButtonDown(WPARAM wParam, int x, int y) {
    // The control starts its own auto-repeat first.
    SkinWindow::WindowProc(WM_LBUTTONDOWN, wParam, MAKELPARAM(x, y));
    const int half = HitTest(x, y);
    // A press on neither half still reached the control above, but shows no pressed arrow.
    if (half == HalfNone) return;
    pressedHalf = half;
    InvalidateNoErase(GetHwnd());
}

void SkinSpin::OnLButtonUp(WPARAM wParam, int x, int y) {
    // The pressed look ends wherever the button is released, even off the arrow. The release is
    // passed on in either case so that the control can end its auto-repeat.
    if (pressedHalf != HalfNone) {
        pressedHalf = HalfNone;
        InvalidateNoErase(GetHwnd());
    }
    SkinWindow::WindowProc(WM_LBUTTONUP, wParam, MAKELPARAM(x, y));
}

LRESULT SkinSpin::OnPrintClient(HDC dc, LPARAM flags) {
    if (!(flags & PRF_CLIENT)) return Default();
    if (dc) Paint(dc);
    return 1;
}

// The pressed half gets 3 while the pointer is on it and 2 once the pointer has left it. The other
// half does not turn hot meanwhile: pressing up and dragging onto down gives 2 for up and 1 for
// down. With nothing pressed, the hot half gets 2 and the other 1.
int SkinSpin::HalfState(int half, bool enabled) const {
    if (!enabled) return 4;
    const int other = half == HalfUp ? HalfDown : HalfUp;
    if (half == pressedHalf) return half == hotHalf ? 3 : 2;
    return half == hotHalf && other != pressedHalf ? 2 : 1;
}

void SkinSpin::Paint(HDC target) {
    HWND window = GetHwnd();
    RECT k = SkinClientRect(window);
    BufferedDC buffer(target, &k);
    HDC dc = buffer.Get();
    int low = 0, high = 0;
    SendMessageW(window, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    HWND buddy = reinterpret_cast<HWND>(SendMessageW(window, UDM_GETBUDDY, 0, 0));
    // Equal limits leave nothing to step through, so the arrows are drawn disabled, as they are
    // when the control or its buddy is disabled.
    const bool enabled = low != high && IsWindowEnabled(window) && (!buddy || IsWindowEnabled(buddy));

    FillSolidRect(dc, k, GetSysColor(COLOR_BTNFACE));
    RECT r = k;
    SkinThemeData* theme = OpenThemeData();
    const DWORD style = WindowStyle(window);
    if (buddy && (GetWindowLongPtrW(buddy, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
        const COLORREF field = GetSysColor(COLOR_WINDOW);
        // This replaces the face colour. If the control is aligned to neither side, r stays the
        // whole client area and no frame is drawn.
        FillSolidRect(dc, k, field);
        SkinThemeData* edit = OpenThemeData(L"EDIT");
        const COLORREF border = edit ? edit->GetColor(0, 0, kBorderColor, 0xFFFFFFFF) : 0xFFFFFFFF;
        const int height = k.bottom - k.top;
        // The frame joins the buddy's: its column toward the buddy is left
        // in the field's colour.
        if (style & UDS_ALIGNRIGHT) {
            // The control stands at the buddy's right, so its left side stays open. For a client
            // area of 17 by 22, the arrows get columns 0 to 15 and rows 1 to 20; the frame is
            // drawn all round, then column 0 is painted over in those 20 rows.
            r = RECT{k.left, k.top + 1, k.right - 1, k.bottom - 1};
            Draw3dRect(dc, k, border, border);
            FillSolidRectXY(dc, k.left, k.top + 1, 1, height - 2, field);
        } else if (style & UDS_ALIGNLEFT) {
            // The mirror case: the control stands at the buddy's left, and the right column is
            // opened.
            r = RECT{k.left + 1, k.top + 1, k.right, k.bottom - 1};
            Draw3dRect(dc, k, border, border);
            FillSolidRectXY(dc, k.right - 1, k.top + 1, 1, height - 2, field);
        }
    }
    if (theme) {
        // Both halves are as high (or wide) as each other; an odd middle row
        // keeps the fill.
        if (style & UDS_HORZ) {
            const int mid = (r.left + r.right) / 2;
            const RECT left = {r.left, r.top, mid, r.bottom};
            const RECT right = {r.left + r.right - mid, r.top, r.right, r.bottom};
            // Down is on the left and up on the right, which must agree with HitTest, or a click
            // would light the wrong arrow.
            theme->DrawBackground(dc, kPartDownHorz, HalfState(HalfDown, enabled), &left);
            theme->DrawBackground(dc, kPartUpHorz, HalfState(HalfUp, enabled), &right);
        } else {
            // With r from 1 to 20, mid is 10: the upper half covers rows 1 to 9, the lower starts
            // at 1 + 20 - 10 = 11, and row 10 keeps the fill. From 1 to 21 the halves meet at 11.
            const int mid = (r.top + r.bottom) / 2;
            const RECT upper = {r.left, r.top, r.right, mid};
            const RECT lower = {r.left, r.top + r.bottom - mid, r.right, r.bottom};
            theme->DrawBackground(dc, kPartUp, HalfState(HalfUp, enabled), &upper);
            theme->DrawBackground(dc, kPartDown, HalfState(HalfDown, enabled), &lower);
        }
    }
}
