/*
 * Handles a combo box's messages and paints it in the theme's look. Messages that change its state
 * go to the base first and then only invalidate the window; the drawing itself happens in Paint,
 * reached from WM_PAINT and WM_PRINTCLIENT. The drop-down path works in layers, with the parent's
 * background first, then the control's own output, then frame and button, so the order of the
 * steps decides what stays visible. OnMouseMove keeps the hot flag that helps to pick the theme
 * state.
 */
#include "skin/window/controls/SkinComboBox.h"

#include <windowsx.h>

#include <algorithm>
#include <new>

#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/ControlSkin.h"
#include "skin/window/frame/SkinDraw.h"
#include "ui/framework/Gdi.h"

namespace {

const int kBgTypeProperty = 4001, kBorderColorProperty = 3801;
const int kBgImage = 0, kBgBorderFill = 1;
const int kFramePart = 0, kButtonPart = 1;

}  // namespace

SkinObject* SkinComboBox::CreateInstance() { return new (std::nothrow) SkinComboBox; }

SkinComboBox::SkinComboBox() : hot(FALSE), painting(FALSE) {
    SkinObject::classList = L"COMBOBOX";
    ctlColorMessage = WM_CTLCOLORLISTBOX;
}

SkinComboBox::~SkinComboBox() = default;

LRESULT SkinComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetHwnd();
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        // A result of -1 makes window creation fail, so it is passed on before any style is
        // touched. SWP_FRAMECHANGED comes with the second style change, so the frame is
        // recalculated with both changes in place.
        if (result == -1) return -1;
        InvalidateNoErase(window);
        // The theme's frame takes the place of the system's borders.
        ModifyStyle(WS_BORDER, 0);
        ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case BM_SETSTYLE:
    case WM_UPDATEUISTATE:
    case WM_CAPTURECHANGED:
    case WM_LBUTTONUP: {
        const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
        InvalidateNoErase(window);
        return result;
    }
    case WM_PAINT: {
        PaintDC dc(window, reinterpret_cast<HDC>(wParam));
        Paint(dc);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        // OnMouseMove has already passed the message on through Default, so calling the base here
        // would handle the move twice.
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        OnMouseMove(-1, -1);
        return 0;
    case WM_PRINTCLIENT:
        return OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

void SkinComboBox::OnMouseMove(int x, int y) {
    // The control keeps its own tracking of the move or the leave.
    Default();
    HWND window = GetHwnd();
    const BOOL inside = PointInClient(window, x, y);
    // Moves that stay inside end here, which avoids a repaint for each one. The leave message is
    // requested on entry, and its arrival, sent in as (-1, -1), sets hot back to FALSE.
    if (inside == hot) return;
    hot = inside;
    InvalidateNoErase(window);
    if (inside) RequestMouseLeave(window);
}

LRESULT SkinComboBox::OnPrintClient(HDC dc, LPARAM flags) {
    // While the control paints into the skin's buffer, a WM_PRINTCLIENT it
    // sends itself must reach it unchanged.
    if (!(flags & PRF_CLIENT) || painting) return Default();
    if (dc) Paint(dc);
    return 1;
}

// A disabled control, or one whose edit child is read-only, asks the parent for the colours of a
// static. A drop-down list has no edit child, so it gets the edit colours while enabled.
UINT SkinComboBox::GetCtlColorMessage() {
    HWND window = GetHwnd();
    if (!IsWindowEnabled(window)) return WM_CTLCOLORSTATIC;
    HWND edit = GetWindow(window, GW_CHILD);
    if (edit && (GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY)) return WM_CTLCOLORSTATIC;
    return WM_CTLCOLOREDIT;
}

void SkinComboBox::Paint(HDC dc) {
    const DWORD type = static_cast<DWORD>(GetWindowLongPtrW(GetHwnd(), GWL_STYLE)) & 3;
    if (type == CBS_DROPDOWN || type == CBS_DROPDOWNLIST)
        PaintDropDown(dc);
    else
        PaintSimple(dc);
}

void SkinComboBox::PaintDropDown(HDC dc) {
    HWND window = GetHwnd();
    const RECT client = SkinClientRect(window);

    // The edit field of a CBS_DROPDOWN combo box paints itself, and is not
    // repainted when the combo box alone is: the copy leaves it alone.
    const int saved = SaveDC(dc);
    HWND edit = GetWindow(window, GW_CHILD);
    if (edit && IsWindowVisible(edit)) {
        RECT field;
        GetWindowRect(edit, &field);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&field), 2);
        ExcludeClipRect(dc, field.left, field.top, field.right, field.bottom);
    }
    {
        // The inner block ends the buffer's life before RestoreDC, while the edit field is still
        // cut out of dc's clip region. Without a buffer the drawing goes straight to dc.
        BufferedDC buffer(dc, &client);
        PaintDropDownInto(buffer.Get() ? buffer.Get() : dc, client);
    }
    RestoreDC(dc, saved);
}

void SkinComboBox::PaintDropDownInto(HDC target, RECT client) {
    HWND window = GetHwnd();
    const bool pressed = GetKeyState(VK_LBUTTON) < 0 && SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0) != 0;
    const bool isHot = hot || GetCapture() == window;
    const bool enabled = IsWindowEnabled(window) != FALSE;
    // The control's own arrow, and so the skin's button, sit on the left.
    const bool buttonLeft = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_RIGHT) != 0;
    const SkinMetrics* metrics = GetMetrics();
    const int cxVScroll = metrics ? metrics->cxVScroll : GetSystemMetrics(SM_CXVSCROLL);
    const int systemWidth = metrics ? metrics->systemVScrollWidth : GetSystemMetrics(SM_CXVSCROLL);
    HBRUSH background = FillParentBackground(target, client, GetCtlColorMessage());

    painting = TRUE;
    DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(target), 0);
    painting = FALSE;

    SkinThemeData* theme = GetManager() ? GetManager()->OpenThemeData(this, L"COMBOBOX") : nullptr;
    SelectClipRgn(target, nullptr);
    // The first match wins, so a disabled control shows 4 even under the pointer. Without a theme
    // bgType becomes 2, which matches neither frame branch below.
    const int state = !enabled ? 4 : pressed ? 3 : isHot ? 2 : 1;
    const int bgType = theme ? theme->GetEnum(kFramePart, state, kBgTypeProperty, kBgImage) : 2;

    // The control's own drop-down arrow goes under the parent's background.
    const int strip = std::max(cxVScroll + 1, systemWidth + 3);
    RECT arrow = client;
    if (buttonLeft)
        arrow.right = arrow.left + strip;
    else
        arrow.left = arrow.right - strip;
    if (background) FillRect(target, &arrow, background);

    const int c = cxVScroll;
    if (bgType == kBgImage) {
        // Keeps the frame image off the text. For a 200 by 22 client and c = 17 the area is (3,
        // 3)-(180, 19), or (20, 3)-(197, 19) with the button on the left; the button's 17 pixels
        // stay drawable either way.
        RECT text = {client.left + 3, client.top + 3, client.right - c - 3, client.bottom - 3};
        if (buttonLeft) OffsetRect(&text, c, 0);
        ExcludeClipRect(target, text.left, text.top, text.right, text.bottom);
        DrawThemePart(theme, target, kFramePart, state, client);
    } else if (bgType == kBgBorderFill) {
        const COLORREF border = theme->GetColor(kFramePart, state, kBorderColorProperty, CLR_INVALID);
        if (border != CLR_INVALID) Draw3dRect(target, client, border, border);
        // The shrunken client also places the button, drawn last, inside the border line. The
        // 2-pixel ring then covers the rim of the control's own text field.
        InflateRect(&client, -1, -1);
        RECT field = client;
        if (buttonLeft)
            field.left += c;
        else
            field.right -= c;
        if (background) SkinFrameRectBrush(target, field, 2, background);
    }

    RECT button = client;
    if (buttonLeft)
        button.right = client.left + c;
    else
        button.left = client.right - c;
    DrawThemePart(theme, target, kButtonPart, state, button);
}

void SkinComboBox::PaintSimple(HDC dc) {
    HWND window = GetHwnd();
    const RECT client = SkinClientRect(window);
    RECT frame = client;
    // The frame surrounds the selection field and not the list below it: an item height of 15 and
    // a fixed frame of 3 give 21 pixels.
    frame.bottom = client.top + static_cast<int>(SendMessageW(window, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) +
                   2 * GetSystemMetrics(SM_CYFIXEDFRAME);
    SkinThemeData* theme = GetManager() ? GetManager()->OpenThemeData(this, L"EDIT") : nullptr;
    HBRUSH background = GetBackgroundBrush(dc);
    const SkinMetrics* metrics = GetMetrics();
    // Both looks work inwards in one-pixel rings and leave the interior alone. A missing theme, or
    // one whose edit background is an image, takes the classic 3D edge further down.
    if (theme && theme->GetEnum(0, 0, kBgTypeProperty, kBgImage) == kBgBorderFill) {
        const COLORREF border = theme->GetColor(0, 0, kBorderColorProperty, CLR_INVALID);
        if (border != CLR_INVALID) Draw3dRect(dc, frame, border, border);
        InflateRect(&frame, -1, -1);
        if (background) SkinFrameRectBrush(dc, frame, 1, background);
        InflateRect(&frame, -1, -1);
        if (background) SkinFrameRectBrush(dc, frame, 1, background);
        return;
    }
    const COLORREF shadow = metrics ? metrics->btnShadow : GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = metrics ? metrics->btnHighlight : GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = metrics ? metrics->darkShadow3D : GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF light = metrics ? metrics->light3D : GetSysColor(COLOR_3DLIGHT);
    Draw3dRect(dc, frame, shadow, highlight);
    InflateRect(&frame, -1, -1);
    Draw3dRect(dc, frame, dark, light);
    InflateRect(&frame, -1, -1);
    if (background) SkinFrameRectBrush(dc, frame, 1, background);
}
