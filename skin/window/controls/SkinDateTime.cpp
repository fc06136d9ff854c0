/*
 * Paints a date-time picker as a combo box and passes the themed colours to month calendars. The
 * picker takes hot tracking and most message handling from SkinComboBox but has its own Paint,
 * which lets the control print itself into a buffer and then covers or adds frame, check box and
 * button. IsFlatStyle decides who owns the drop-down button, and painting and clicking both ask
 * it, so the two stay in agreement. The calendar skin changes no drawing and just sends colours
 * after each refresh.
 */
#include "skin/window/controls/SkinDateTime.h"

#include <commctrl.h>
#include <windowsx.h>

#include <new>

#include "skin/theme/SkinThemeData.h"
#include "skin/window/OsVersion.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

namespace {

const int kBgTypeProperty = 4001, kBorderColorProperty = 3801;
const int kBgImage = 0, kBgBorderFill = 1;
const int kCheckPart = 3;

// The major number sits in the high word, so plain integer comparison orders versions: 5.82 is
// 0x50052, above 5.52 (0x50034) and below 6.0 (0x60000).
DWORD Version(DWORD major, DWORD minor) { return major << 16 | minor; }

}  // namespace

void PushCalendarColors(SkinObject* skin, UINT message) {
    static const struct {
        int slot;
        int color;
    } kColors[] = {
        {MCSC_BACKGROUND, COLOR_WINDOW},         {MCSC_MONTHBK, COLOR_WINDOW},
        {MCSC_TEXT, COLOR_WINDOWTEXT},           {MCSC_TITLEBK, COLOR_ACTIVECAPTION},
        {MCSC_TITLETEXT, COLOR_CAPTIONTEXT},     {MCSC_TRAILINGTEXT, COLOR_GRAYTEXT},
    };
    for (const auto& entry : kColors)
        SendMessageW(skin->GetHwnd(), message, entry.slot, static_cast<LPARAM>(skin->GetSysColor(entry.color)));
}

// ---------------------------------------------------------------- date-time picker

SkinObject* SkinDateTime::CreateInstance() { return new (std::nothrow) SkinDateTime; }

SkinDateTime::SkinDateTime() = default;
SkinDateTime::~SkinDateTime() = default;

void SkinDateTime::RefreshColors() {
    // The base refresh runs first, so the colours read for the calendar are those in force after
    // it.
    SkinComboBox::RefreshColors();
    PushCalendarColors(this, DTM_SETMCCOLOR);
}

LRESULT SkinDateTime::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // Creation does not go through the combo box's handler, which would strip
        // WS_EX_CLIENTEDGE. IsFlatStyle and DrawNonClient both test that style later.
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        if (result == -1) return -1;
        InvalidateNoErase(GetHwnd());
        return 0;
    }
    case WM_LBUTTONDOWN:
        OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default:
        return SkinComboBox::WindowProc(message, wParam, lParam);
    }
}

bool SkinDateTime::IsFlatStyle(DWORD version, DWORD exStyle) {
    // Version 5.82 or 6.10 without a client edge is flat; 6.0 is not, and with a client edge no
    // version is.
    const bool flatVersion = version >= Version(6, 10) || (version >= Version(5, 52) && version < Version(6, 0));
    return flatVersion && !(exStyle & WS_EX_CLIENTEDGE);
}

bool SkinDateTime::IsFlatStyle() const {
    return IsFlatStyle(GetComCtl32Version(), static_cast<DWORD>(GetWindowLongPtrW(GetHwnd(), GWL_EXSTYLE)));
}

RECT SkinDateTime::GetDropButtonRect() const {
    RECT rect = SkinClientRect(GetHwnd());
    // This must match the rectangle Paint gives the skin's button, or clicks would miss what the
    // user sees. Paint shrinks its client area only in the flat look, where that button is not
    // drawn.
    rect.left = rect.right - GetSystemMetrics(SM_CXVSCROLL);
    return rect;
}

bool SkinDateTime::IsCalendarOpen() const {
    HWND calendar = reinterpret_cast<HWND>(SendMessageW(GetHwnd(), DTM_GETMONTHCAL, 0, 0));
    return calendar && IsWindowVisible(calendar);
}

void SkinDateTime::OnLButtonDown(int x, int y) {
    HWND window = GetHwnd();
    const RECT button = GetDropButtonRect();
    const POINT point = {x, y};
    // The flat look keeps the control's own button, which takes its own
    // clicks.
    if (IsWindowEnabled(window) && !(GetWindowLongPtrW(window, GWL_STYLE) & DTS_UPDOWN) && !IsFlatStyle() &&
        PtInRect(&button, point) && !IsCalendarOpen()) {
        // The skin's button is not where the control's own one may be: the
        // calendar is opened the keyboard's way. A control that ignores the
        // keys (Wine's) still gets the click, on its own button's strip, as
        // does a click that closes the open calendar.
        SetFocus(window);
        // WM_SYSKEYDOWN with VK_DOWN stands for Alt+Down. If the calendar is then open, the click
        // is dropped here, so the control does not act on it as well.
        DefWindowProc(WM_SYSKEYDOWN, VK_DOWN, 0);
        if (IsCalendarOpen()) return;
    }
    Default();
}

void SkinDateTime::Paint(HDC dc) {
    HWND window = GetHwnd();
    RECT client = SkinClientRect(window);
    const bool isHot = hot || GetCapture() == window;
    const bool enabled = IsWindowEnabled(window) != FALSE;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));

    BufferedDC buffer(dc, &client);
    HDC target = buffer.Get() ? buffer.Get() : dc;
    const COLORREF face = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    FillSolidRect(target, client, face);

    // The control prints over the plain face colour, and everything below is drawn on top of its
    // output. Moving this call down would let it paint over the skin's parts.
    DefWindowProc(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target), 0);

    SkinManager* manager = GetManager();
    SkinThemeData* theme = manager ? manager->OpenThemeData(this, L"COMBOBOX") : nullptr;
    const int state = !enabled ? 4 : isHot ? 2 : 1;
    const int bgType = theme ? theme->GetEnum(0, state, kBgTypeProperty, kBgImage) : 2;
    const int c = GetSystemMetrics(SM_CXVSCROLL);
    const bool flat = IsFlatStyle();

    if (!flat) {
        // The control's own button goes; the skin's comes in step with it below.
        FillSolidRect(target, RECT{client.right - c - 3, client.top, client.right, client.bottom}, face);
    } else if (bgType == kBgImage) {
        // Only a 2-pixel rim stays drawable, so the frame image cannot cover the date. The clip
        // region is reset after the branches, because the check box lies inside the excluded area.
        ExcludeClipRect(target, client.left + 2, client.top + 2, client.right - 2, client.bottom - 2);
        DrawThemePart(theme, target, 0, state, client);
    } else if (bgType == kBgBorderFill) {
        const COLORREF border = theme->GetColor(0, state, kBorderColorProperty, CLR_INVALID);
        if (border != CLR_INVALID) Draw3dRect(target, client, border, border);
        InflateRect(&client, -1, -1);
        Draw3dRect(target, client, face, face);
    }
    SelectClipRgn(target, nullptr);

    if (style & DTS_SHOWNONE) {
        RECT box = client;
        InflateRect(&box, -1, -1);
        // Makes the box a square as high as the inset client. A 200 by 22 client gives (1, 1)-(21,
        // 21), and a 13-pixel glyph is centred in it at (4, 4).
        box.right = box.left + (box.bottom - box.top);
        FillSolidRect(target, box, face);
        SkinThemeData* button = manager ? manager->OpenThemeData(this, L"BUTTON") : nullptr;
        SIZE glyph = {13, 13};
        if (!button || !button->GetPartSize(kCheckPart, 0, nullptr, 1, glyph)) glyph = {13, 13};
        const int left = (box.left + box.right - glyph.cx) / 2, top = (box.top + box.bottom - glyph.cy) / 2;
        SYSTEMTIME time = {};
        const bool checked = SendMessageW(window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_NONE;
        // Unchecked is 1, or 4 when disabled, and a check adds 4, which gives 5 and 8.
        DrawThemePart(button, target, kCheckPart, (enabled ? 1 : 4) + (checked ? 4 : 0),
                      RECT{left, top, left + glyph.cx, top + glyph.cy});
    }

    if (!(style & DTS_UPDOWN) && !flat) {
        const RECT drop = {client.right - c, client.top, client.right, client.bottom};
        FillSolidRect(target, drop, face);
        DrawThemePart(theme, target, 1, state, drop);
    }
}

void SkinDateTime::DrawNonClient(HDC dc) {
    HWND window = GetHwnd();
    // With a client edge the frame lies outside the client area, where Paint cannot reach it, so
    // the combo box's image is drawn here as a 2-pixel rim in window coordinates. Other pickers,
    // and themes with no image background, keep the inherited frame.
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
        SkinManager* manager = GetManager();
        SkinThemeData* theme = manager ? manager->OpenThemeData(this, L"COMBOBOX") : nullptr;
        const bool enabled = IsWindowEnabled(window) != FALSE;
        const int state = !enabled ? 4 : (hot || GetCapture() == window) ? 2 : 1;
        if (theme && theme->GetEnum(0, state, kBgTypeProperty, kBgImage) == kBgImage) {
            RECT whole = {0, 0, 0, 0};
            if (IsWindow(window)) GetWindowRect(window, &whole);
            OffsetRect(&whole, -whole.left, -whole.top);
            ExcludeClipRect(dc, whole.left + 2, whole.top + 2, whole.right - 2, whole.bottom - 2);
            DrawThemePart(theme, dc, 0, state, whole);
            SelectClipRgn(dc, nullptr);
            return;
        }
    }
    SkinComboBox::DrawNonClient(dc);
}

// ---------------------------------------------------------------- month calendar

SkinObject* SkinMonthCal::CreateInstance() { return new (std::nothrow) SkinMonthCal; }

SkinMonthCal::SkinMonthCal() = default;
SkinMonthCal::~SkinMonthCal() = default;

void SkinMonthCal::RefreshColors() {
    SkinWindow::RefreshColors();
    PushCalendarColors(this, MCM_SETCOLOR);
}
