/*
 * Paints standard buttons from theme parts and keeps their look in step with their state. Messages
 * pass through two hooks, where LeftToSystem turns away the types that are not skinned; WindowProc
 * handles the rest and invalidates when the look may change. Painting runs from PaintTo through
 * DrawButton to DrawContent: PartAndState picks the theme part and state from the style, the check
 * state and the shared hover and pressed flags, and GetPartRect places the pieces. Text is
 * measured in the DC's font, so the window's font must be selected before either GetPartRect or
 * DrawContent runs.
 */
#include "skin/window/controls/SkinButton.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <new>

#include "foundation/String.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

namespace {

const int kPushPart = 1, kRadioPart = 2, kCheckPart = 3, kGroupPart = 4;
const int kTextColorProperty = 3803;
// The split area of a split button, and its own border inside the button.
const int kSplitWidth = 12, kSplitInset = 4;

bool IsSplitType(DWORD type) { return type == BS_SPLITBUTTON || type == BS_DEFSPLITBUTTON; }
bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheckType(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// WS_VISIBLE off for the length of the scope, put back without SetWindowPos:
// the system's handling then paints nothing on the screen.
class HiddenScope {
public:
    // Remembers whether the window was visible, so that one hidden from the start is not shown
    // when the scope ends. Only a reference is kept: the WindowHandle must outlive the scope.
    explicit HiddenScope(WindowHandle& window)
        : window_(window), visible_((GetWindowLongPtrW(window.GetHwnd(), GWL_STYLE) & WS_VISIBLE) != 0) {
        if (visible_) window_.ModifyStyle(WS_VISIBLE, 0);
    }
    ~HiddenScope() {
        // The handling run inside the scope may have destroyed the window, so it is checked again
        // before its style is touched.
        if (visible_ && IsWindow(window_.GetHwnd())) window_.ModifyStyle(0, WS_VISIBLE);
    }
    HiddenScope(const HiddenScope&) = delete;
    HiddenScope& operator=(const HiddenScope&) = delete;

private:
    WindowHandle& window_;
    bool visible_;
};

}  // namespace

SkinObject* SkinButton::CreateInstance() { return new (std::nothrow) SkinButton; }

SkinButton::SkinButton() : hover(FALSE), pressed(FALSE), leftToSystem_(-1) {
    SkinObject::classList = L"BUTTON";
    ctlColorMessage = WM_CTLCOLORBTN;
}

SkinButton::~SkinButton() = default;

void SkinButton::OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) {
    SkinWindow::OnSkinChanged(wasEnabled, isEnabled);
    // Mouse and button state gathered before the change may be stale, so both flags start again
    // from the normal look.
    hover = FALSE;
    pressed = FALSE;
}

LRESULT SkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetHwnd();
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
        if (result == -1) return -1;
        InvalidateNoErase(window);
        return 0;
    }
    // The inherited handling runs first, so that the repaint finds the new focus, check state,
    // style or cues. Capture belongs here because DrawButton shows the hot look while the button
    // holds it.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case BM_SETCHECK:
    case BM_SETSTYLE:
    case WM_UPDATEUISTATE:
    case WM_CAPTURECHANGED: {
        const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
        InvalidateNoErase(window);
        return result;
    }
    case WM_ENABLE:
        // The button's own procedure would paint its unskinned disabled look.
        InvalidateNoErase(window);
        return 0;
    case WM_SETTEXT:
        return OnSetText(wParam, lParam);
    case WM_PAINT: {
        PaintDC dc(window, reinterpret_cast<HDC>(wParam));
        PaintTo(dc);
        return 0;
    }
    // Reports the background as erased without drawing, which avoids a flash before WM_PAINT;
    // PaintTo supplies the background where one is needed.
    case WM_ERASEBKGND:
        return 1;
    case BM_SETSTATE:
        return OnSetState(wParam, lParam);
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        // The point (-1, -1) lies outside any client rectangle, so the ordinary move handling
        // clears hover and repaints.
        OnMouseMove(0, -1, -1);
        return 0;
    case WM_PRINTCLIENT:
        if (!(lParam & PRF_CLIENT)) return Default();
        if (wParam) PaintTo(reinterpret_cast<HDC>(wParam));
        return 1;
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

bool SkinButton::LeftToSystem(UINT message) {
    if (message == WM_STYLECHANGED || leftToSystem_ < 0) {
        const DWORD type = Type();
        leftToSystem_ = type == BS_OWNERDRAW || type == BS_COMMANDLINK || type == BS_DEFCOMMANDLINK;
    }
    const bool left = leftToSystem_ != 0;
    // The button's own BM_SETSTYLE changes the type without WM_STYLECHANGED:
    // it is read again after it.
    if (message == BM_SETSTYLE) leftToSystem_ = -1;
    return left;
}

BOOL SkinButton::OnHookMessage(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) {
    if (LeftToSystem(message)) return FALSE;
    return SkinWindow::OnHookMessage(message, wParam, lParam, result);
}

BOOL SkinButton::OnHookDefWindowProc(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) {
    if (LeftToSystem(message)) return FALSE;
    // A DC in wParam means the caller wants the picture in that DC, so the skin draws there and
    // the default procedure is not reached. Without one the message takes the inherited route.
    if ((message == WM_PAINT || message == WM_PRINTCLIENT) && *wParam) {
        PaintTo(reinterpret_cast<HDC>(*wParam));
        *result = message == WM_PRINTCLIENT ? 1 : 0;
        return TRUE;
    }
    return SkinWindow::OnHookDefWindowProc(message, wParam, lParam, result);
}

BOOL SkinButton::IsDefaultMessage(UINT message) {
    if (windowsForms) {
        // A Windows Forms button paints and tracks through its own procedure
        // only for the child colours; everything else is the skin's.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return SkinWindow::IsDefaultMessage(message);
        return FALSE;
    }
    if (message == WM_TIMER) return FALSE;
    return SkinWindow::IsDefaultMessage(message);
}

LRESULT SkinButton::OnSetState(WPARAM wParam, LPARAM) {
    {
        // The button must still record its pushed state, but its own drawing would show. The block
        // ends before InvalidateNoErase because invalidating a window without WS_VISIBLE has no
        // effect.
        HiddenScope hidden(*this);
        Default();
    }
    pressed = wParam != 0;
    InvalidateNoErase(GetHwnd());
    return 0;
}

LRESULT SkinButton::OnSetText(WPARAM wParam, LPARAM lParam) {
    HWND window = GetHwnd();
    LRESULT result;
    {
        HiddenScope hidden(*this);
        result = SkinWindow::OnSetText(wParam, lParam);
    }
    // By now the window holds the new text, so GetPartRect can only measure the new caption. Its
    // height is kept and the band is stretched over the whole client width, which covers the old
    // caption wherever it was aligned. The font is selected first because the height depends on
    // it.
    if (Type() == BS_GROUPBOX) {
        // The old caption may be wider than the new one; the band it covered
        // goes back to the parent's background.
        HDC dc = GetDC(window);
        if (dc) {
            HGDIOBJ oldFont = SelectObject(dc, WindowFont(window));
            RECT band;
            GetPartRect(dc, band, GroupCaptionRect);
            band.left = 0;
            band.right = SkinClientRect(window).right;
            FillParentBackground(dc, band, WM_CTLCOLORBTN);
            if (oldFont) SelectObject(dc, oldFont);
            ReleaseDC(window, dc);
        }
    }
    InvalidateNoErase(window);
    return result;
}

void SkinButton::OnMouseMove(WPARAM wParam, int x, int y) {
    if (Type() == BS_GROUPBOX) return;
    HWND window = GetHwnd();
    SkinWindow::WindowProc(WM_MOUSEMOVE, wParam, MAKELPARAM(x, y));
    const BOOL inside = PointInClient(window, x, y);
    // Moves that stay on one side of the border cause no repaint. A leave request is used up by
    // the message it yields, so it is made afresh at each entry, when hover goes from FALSE to
    // TRUE.
    if (inside == hover) return;
    hover = inside;
    InvalidateNoErase(window);
    if (inside) RequestMouseLeave(window);
}

// ---------------------------------------------------------------- layout

bool SkinButton::IsPushLike() const {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(GetHwnd(), GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || IsSplitType(type) ||
           (style & BS_PUSHLIKE) != 0;
}

// BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together, so
// each serves as the mask of its half. A check box with neither half set gets BS_LEFT |
// BS_VCENTER, a push button BS_CENTER | BS_VCENTER.
DWORD SkinButton::TextAlignmentOf(DWORD style, bool pushLike) {
    DWORD horizontal = style & BS_CENTER;
    DWORD vertical = style & BS_VCENTER;
    if (horizontal && vertical) return horizontal | vertical;
    if (!horizontal) horizontal = pushLike ? BS_CENTER : BS_LEFT;
    if (!vertical) vertical = BS_VCENTER;
    return horizontal | vertical;
}

DWORD SkinButton::GetTextAlignment() const {
    return TextAlignmentOf(static_cast<DWORD>(GetWindowLongPtrW(GetHwnd(), GWL_STYLE)), IsPushLike());
}

SIZE SkinButton::GetCheckSize(bool checkBox) {
    SIZE size = {13, 13};
    const RECT bounds = {0, 0, 13, 13};
    SkinThemeData* theme = OpenThemeData();
    // Without a theme, or when it cannot give a size, the glyph is 13 by 13; the size is set again
    // because the failed call may have changed it.
    if (!theme || !theme->GetPartSize(checkBox ? kCheckPart : kRadioPart, 1, &bounds, 2, size)) size = {13, 13};
    return size;
}

void SkinButton::GetPartRect(HDC dc, RECT& rect, int kind) {
    HWND window = GetHwnd();
    rect = SkinClientRect(window);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD align = GetTextAlignment();
    const EdgeSizes edges = GetEdgeSizes(GetMetrics());
    switch (kind) {
    case CheckGlyphRect:
    case RadioGlyphRect: {
        const SIZE glyph = GetCheckSize(kind == CheckGlyphRect);
        const DWORD vertical = align & BS_VCENTER;
        if (vertical == BS_TOP || vertical == BS_BOTTOM) {
            // The glyph is centred on the first or last text line, taken as the font height plus a
            // quarter. With a height of 16 the line is 20 and a 13-pixel glyph is offset by (20 -
            // 13) / 2 = 3: at the top it spans 3 to 16, and at the bottom of a 40-pixel client 23
            // to 36.
            const int cy = SpaceExtent(dc).cy;
            const int line = cy + cy / 4;
            const int offset = (line - glyph.cy) / 2;
            if (vertical == BS_TOP)
                rect.top += offset;
            else
                rect.top = rect.bottom - line + offset;
        } else {
            rect.top = (rect.top + rect.bottom - glyph.cy) / 2;
        }
        rect.bottom = rect.top + glyph.cy;
        if (style & BS_LEFTTEXT)
            rect.left = rect.right - glyph.cx;
        else
            rect.right = rect.left + glyph.cx;
        break;
    }
    case CheckTextRect:
    case RadioTextRect: {
        // Three pixels separate glyph and text. With a 13-pixel glyph in a client 100 wide the
        // text gets 16 to 100, or 0 to 84 when BS_LEFTTEXT puts the glyph on the right.
        const int width = GetCheckSize(kind == CheckTextRect).cx + 3;
        if (style & BS_LEFTTEXT)
            rect.right -= width;
        else
            rect.left += width;
        break;
    }
    case GroupCaptionRect: {
        String text;
        GetControlText(window, text);
        SIZE size = {0, 0};
        if (text.IsEmpty()) {
            GetTextExtentPoint32W(dc, L"x", 1, &size);
            rect = {0, rect.top, 0, rect.top + size.cy};
            break;
        }
        GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        // Room for an edge on both sides of the text. In a client 200 wide, with text 50, edge 2
        // and border 1, the caption is 54 wide and spans 9 to 63 on the left, 74 to 128 centred
        // and 139 to 193 on the right.
        size.cx += 2 * edges.cxEdge;
        const DWORD horizontal = align & BS_CENTER;
        if (horizontal == BS_RIGHT) {
            rect.right = rect.right - 6 - edges.cxBorder;
            rect.left = rect.right - size.cx;
        } else if (horizontal == BS_CENTER) {
            rect.left = rect.left + (rect.left + rect.right - size.cx) / 2 + edges.cxBorder;
            rect.right = rect.left + size.cx;
        } else {
            rect.left += edges.cxBorder + 8;
            rect.right = rect.left + size.cx;
        }
        rect.bottom = rect.top + size.cy;
        break;
    }
    case GroupFrameRect:
        // Half a text line down, so that the frame's top line meets the caption at mid-height.
        rect.top += SpaceExtent(dc).cy / 2;
        break;
    case PushContentRect:
        InflateRect(&rect, -edges.cxEdge, -edges.cyEdge);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- painting

void SkinButton::PaintTo(HDC dc) {
    HWND window = GetHwnd();
    const RECT client = SkinClientRect(window);
    // A group box usually surrounds other controls, so its whole client is not filled with
    // background here; DrawButton fills just the strip behind the caption.
    if (Type() == BS_GROUPBOX && !windowsForms) {
        DrawUnbuffered(dc, client);
        return;
    }
    {
        // The inner block ends the buffer's life before the fallback below draws on the target DC
        // itself.
        BufferedDC buffer(dc, &client);
        if (buffer.Get()) {
            HBRUSH background = FillParentBackground(buffer, client, WM_CTLCOLORBTN);
            if (background != GetStockObject(NULL_BRUSH)) {
                DcStateScope state(buffer, WindowFont(window));
                SetBkMode(buffer, TRANSPARENT);
                DrawButton(buffer, client);
                return;
            }
            // A hollow parent wants to show through the button: the buffer
            // holds none of its pixels, so the button goes straight on.
            buffer.Discard();
        }
    }
    DrawUnbuffered(dc, client);
}

void SkinButton::DrawUnbuffered(HDC dc, const RECT& rect) {
    DcStateScope state(dc, WindowFont(GetHwnd()));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawButton(dc, rect);
}

void SkinButton::PartAndState(DWORD style, bool pushLike, bool enabled, bool isPressed, bool hot, LRESULT check,
                              int& part, int& state) {
    const DWORD type = style & BS_TYPEMASK;
    part = 0;
    state = 0;
    if (pushLike) {
        const bool isDefault = type == BS_DEFPUSHBUTTON || type == BS_DEFSPLITBUTTON;
        part = kPushPart;
        // The order sets the priority: disabled, pressed, hot, checked, default, normal. A default
        // button under the pointer gets 2 rather than 5, and a checked push-like box shares state
        // 3 with a pressed one until the pointer makes it 2.
        state = !enabled ? 4 : isPressed ? 3 : hot ? 2 : check ? 3 : isDefault ? 5 : 1;
    } else if (IsRadioType(type) || IsCheckType(type)) {
        part = IsRadioType(type) ? kRadioPart : kCheckPart;
        // States come in groups of four: unchecked 1 to 4, checked 5 to 8, indeterminate 9 to 12.
        // A hot indeterminate three-state box is 2 + 4 + 4 = 10, a disabled checked one 4 + 4 = 8.
        state = !enabled ? 4 : isPressed ? 3 : hot ? 2 : 1;
        if (check != 0) state += 4;
        if (part == kCheckPart && check == BST_INDETERMINATE && (type == BS_3STATE || type == BS_AUTO3STATE))
            state += 4;
    } else if (type == BS_GROUPBOX) {
        part = kGroupPart;
        state = enabled ? 1 : 2;
    }
}

void SkinButton::DrawButton(HDC dc, const RECT& rect) {
    HWND window = GetHwnd();
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    const bool pushLike = IsPushLike();
    const bool enabled = IsWindowEnabled(window) != FALSE;
    // While the button holds the capture it stays hot even if the pointer is dragged outside and
    // hover has dropped.
    const bool hot = hover || GetCapture() == window;
    const LRESULT check = SendMessageW(window, BM_GETCHECK, 0, 0);
    int part, state;
    PartAndState(style, pushLike, enabled, pressed != FALSE, hot, check, part, state);
    SkinThemeData* theme = OpenThemeData();

    if (part == kPushPart) {
        DrawThemePart(theme, dc, part, state, rect);
        if (IsSplitType(type)) {
            // For a button 100 by 24 the split area is 84 to 96 across and 4 to 20 down. Its
            // centre (90, 12) gives an arrow with corners (88, 10), (94, 10) and (91, 13), and the
            // two divider lines stand at x = 84 and 85.
            RECT split = rect;
            InflateRect(&split, -kSplitInset, -kSplitInset);
            split.left = split.right - kSplitWidth;
            const int cx = (split.left + split.right) / 2, cy = (split.top + split.bottom) / 2;
            FillTriangle(dc, cx - 2, cy - 2, cx + 4, cy - 2, cx + 1, cy + 1,
                         GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            const int height = split.bottom - split.top;
            FillSolidRectXY(dc, split.left, split.top, 1, height, GetSysColor(enabled ? COLOR_BTNSHADOW : COLOR_GRAYTEXT));
            FillSolidRectXY(dc, split.left + 1, split.top, 1, height, GetSysColor(COLOR_BTNHIGHLIGHT));
        }
    } else if (part == kRadioPart) {
        RECT glyph;
        GetPartRect(dc, glyph, RadioGlyphRect);
        DrawThemePart(theme, dc, part, state, glyph);
    } else if (part == kCheckPart) {
        RECT glyph;
        GetPartRect(dc, glyph, CheckGlyphRect);
        DrawThemePart(theme, dc, part, state, glyph);
        const COLORREF text = GetSysColor(COLOR_BTNTEXT);
        SetTextColor(dc, theme ? theme->GetColor(part, state, kTextColorProperty, text) : text);
    } else if (part == kGroupPart) {
        RECT frame, caption;
        GetPartRect(dc, frame, GroupFrameRect);
        DrawThemePart(theme, dc, part, state, frame);
        // The frame line must not run through the caption.
        GetPartRect(dc, caption, GroupCaptionRect);
        // The order matters: frame first, then this strip of parent background over its line, and
        // the caption text last, from DrawContent. The strip starts one edge further left to leave
        // a gap before the text.
        caption.left -= GetEdgeSizes(GetMetrics()).cxEdge;
        FillParentBackground(dc, caption, WM_CTLCOLORBTN);
    }
    DrawContent(dc, part, state);
}

void SkinButton::DrawContent(HDC dc, int part, int state) {
    HWND window = GetHwnd();
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    const bool pushLike = IsPushLike();
    const EdgeSizes edges = GetEdgeSizes(GetMetrics());
    const RECT client = SkinClientRect(window);

    UINT format = DT_SINGLELINE | DT_NOCLIP;
    RECT content = client;
    if (pushLike || type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW)
        GetPartRect(dc, content, PushContentRect);
    else if (IsCheckType(type))
        GetPartRect(dc, content, CheckTextRect);
    else if (IsRadioType(type))
        GetPartRect(dc, content, RadioTextRect);
    else if (type == BS_GROUPBOX)
        GetPartRect(dc, content, GroupCaptionRect);
    if (IsSplitType(type)) content.right -= kSplitWidth;

    const bool multiline = (style & BS_MULTILINE) != 0;
    int cx = 0, cy = 0;
    HANDLE image = nullptr;
    String text;
    if (style & BS_BITMAP) {
        image = reinterpret_cast<HANDLE>(SendMessageW(window, BM_GETIMAGE, IMAGE_BITMAP, 0));
        BITMAP bitmap;
        // With no usable image there is nothing to measure or place, so the method ends here,
        // without a focus rectangle; a missing icon or an empty text does the same.
        if (!image || GetObjectW(image, sizeof(bitmap), &bitmap) == 0) return;
        cx = bitmap.bmWidth;
        cy = bitmap.bmHeight;
    } else if (style & BS_ICON) {
        image = reinterpret_cast<HANDLE>(SendMessageW(window, BM_GETIMAGE, IMAGE_ICON, 0));
        if (!image) return;
        GetIconSize(static_cast<HICON>(image), cx, cy);
    } else {
        GetControlText(window, text);
        if (text.IsEmpty()) return;
        // This replaces the format instead of adding to it, since DT_SINGLELINE would suppress
        // word breaking.
        if (multiline) format = DT_WORDBREAK | DT_NOCLIP | DT_EDITCONTROL;
        RECT measure = {0, 0, content.right - content.left, 0};
        // DT_CALCRECT draws nothing and only adjusts the rectangle: a single line changes its
        // right edge to fit, wrapped text grows downwards within the content width.
        DrawTextW(dc, text, text.GetLength(), &measure, format | DT_CALCRECT);
        cx = measure.right - measure.left;
        cy = measure.bottom - measure.top;
    }

    RECT textRect = content;
    if (pushLike && !multiline) InflateRect(&textRect, -edges.cxBorder, -edges.cyBorder);

    const DWORD align = GetTextAlignment();
    const int b = pushLike ? 1 : 0;
    int x, y;
    switch (align & BS_CENTER) {
    case BS_LEFT:
        x = content.left + b * edges.cxBorder;
        break;
    case BS_RIGHT:
        x = content.right - b * edges.cxBorder - cx;
        format |= DT_RIGHT;
        break;
    default:
        x = (content.left + content.right - cx) / 2;
        format |= DT_CENTER;
        break;
    }
    switch (align & BS_VCENTER) {
    case BS_TOP:
        y = content.top + b * edges.cyBorder;
        break;
    case BS_BOTTOM:
        y = content.bottom - b * edges.cyBorder - cy;
        format |= DT_BOTTOM;
        break;
    default:
        y = (content.top + content.bottom - cy) / 2;
        format |= DT_VCENTER;
        break;
    }

    if (image && state == 4) {
        DrawDisabledImage(dc, image, !(style & BS_BITMAP), x, y, cx, cy, GetMetrics());
    } else if (image) {
        DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(image), 0, x, y, cx, cy,
                   (style & BS_BITMAP) ? DST_BITMAP : DST_ICON);
    } else if (type != BS_USERBUTTON) {
        if (QueryUiState(window) & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
        if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_RTLREADING) format |= DT_RTLREADING;
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        // DrawText honours DT_VCENTER and DT_BOTTOM for single lines only, so wrapped text needs a
        // rectangle already placed at its measured height. With content from 2 to 38 and text 26
        // high, y is 7 and the rectangle spans 7 to 33.
        const RECT placed = {x, y, x + cx, y + cy};
        if (multiline)
            DrawThemePartText(OpenThemeData(), dc, part, state, text, format | DT_NOCLIP, placed);
        else
            DrawThemePartText(OpenThemeData(), dc, part, state, text, format, textRect);
    }

    if (GetFocus() != window || (QueryUiState(window) & UISF_HIDEFOCUS)) return;
    RECT focus;
    if (pushLike) {
        focus = content;
        InflateRect(&focus, -edges.cxBorder, -edges.cyBorder);
    } else if (type == BS_USERBUTTON) {
        focus = client;
    } else {
        // The focus rectangle surrounds the text or image but never leaves the client. With y = 8,
        // cy = 16, border 1 and edge 2 it spans 7 to 25, one pixel beyond the content on both
        // sides.
        focus.top = std::max(static_cast<int>(client.top), y - edges.cyBorder);
        focus.bottom = std::min(static_cast<int>(client.bottom), static_cast<int>(focus.top) + cy + edges.cyEdge);
        focus.left = std::max(static_cast<int>(client.left), x - edges.cxBorder);
        focus.right = std::min(static_cast<int>(client.right), static_cast<int>(focus.left) + cx + edges.cxEdge);
    }
    // DrawFocusRect combines a dotted pattern with the target by XOR, in the DC's text and
    // background colours. Black and white make it invert every other pixel, whatever colours the
    // text drawing left behind.
    SetTextColor(dc, 0);
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
}
