// Window frames (caption, icon, text, caption buttons, borders) and skinned
// scroll bars, drawn from the theme classes "WINDOW" and "SCROLLBAR" for the
// state a SkinWindow keeps.

#include <windows.h>

#include "foundation/String.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/PaintBuffer.h"
#include "skin/theme/SchemaLock.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeProps.h"
#include "skin/window/SkinFrameState.h"
#include "ui/framework/Gdi.h"

using namespace themeprops;

namespace {

// Part numbers of the "WINDOW" class as Windows visual styles number them; the gaps are parts not
// drawn by these names here. DrawThemeBackground tests the range 7 to 12 by number.
enum WindowPart {
    kCaption = 1,
    kSmallCaption = 2,
    kMinCaption = 3,
    kMaxCaption = 5,
    kFrameLeft = 7,
    kFrameRight = 8,
    kFrameBottom = 9,
    kSmallFrameLeft = 10,
    kSmallFrameRight = 11,
    kSmallFrameBottom = 12,
    kCloseButton = 18,
};

// Theme part numbers of the "SCROLLBAR" class. They are not the ScrollPart... codes that hotPart
// holds; DrawScrollBar pairs the two.
enum ScrollPart {
    kArrowButton = 1,
    kThumbHorz = 2,
    kThumbVert = 3,
    kTrackBeforeHorz = 4,
    kTrackAfterHorz = 5,
    kTrackBeforeVert = 6,
    kTrackAfterVert = 7,
    kGripperHorz = 8,
    kGripperVert = 9,
};

// DT_NOPREFIX keeps an ampersand in a title from turning into an underline.
const UINT kCaptionTextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a window with a
// plain border has no caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The window's size as a rect at 0, 0, since the frame is drawn in window coordinates; empty for a
// dead window.
RECT WindowSize(HWND window) {
    RECT r = {0, 0, 0, 0};
    if (IsWindow(window) && GetWindowRect(window, &r)) OffsetRect(&r, -r.left, -r.top);
    else SetRectEmpty(&r);
    return r;
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }
DWORD ExStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)); }

void FrameRectColour(HDC dc, const RECT& r, int width, COLORREF colour) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    FillSolidRectXY(dc, r.left, r.top, w, width, colour);
    FillSolidRectXY(dc, r.left, r.bottom - width, w, width, colour);
    FillSolidRectXY(dc, r.left, r.top + width, width, h - 2 * width, colour);
    FillSolidRectXY(dc, r.right - width, r.top + width, width, h - 2 * width, colour);
}

}  // namespace

// Asks the window for its small icon, then its big one, then the class, and last for the drag
// icon, with a system icon as the end of the chain. The handle stays with its owner, so the caller
// must not destroy it. Null means that no icon is to be shown.
HICON GetWindowIconHandle(HWND window, bool forCaption) {
    const DWORD style = Style(window), ex = ExStyle(window);
    if (forCaption && ((ex & WS_EX_TOOLWINDOW) || !(style & WS_SYSMENU))) return nullptr;
    HICON icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    if (icon) return icon;
    // A window with a dialog frame and no icon of its own shows none, rather than the stock icon.
    if ((style & WS_CAPTION) == WS_DLGFRAME || (ex & WS_EX_DLGMODALFRAME)) return nullptr;
    DWORD_PTR answer = 0;
    // Waits at most 100 ms for this answer, then settles for the stock icon.
    if (SendMessageTimeoutW(window, WM_QUERYDRAGICON, 0, 0, SMTO_NORMAL, 100, &answer) && answer)
        return reinterpret_cast<HICON>(answer);
    return LoadIconW(nullptr, IDI_WINLOGO);
}

COLORREF SkinSchema::GetSysColorEntry(int index) { return metrics ? metrics->GetColor(index) : GetSysColor(index); }

COLORREF SkinSchema::GetBtnFaceColor() { return GetSysColorEntry(COLOR_BTNFACE); }

void SkinSchema::RefreshMetrics() {
    ClearRegionCache();
    if (metrics) metrics->Refresh();
}

// Counts the frame's thickness in border units, from the outside in: the edge, the one-unit dialog
// or caption border, then the sizing border. A captioned, resizable window with WS_EX_WINDOWEDGE
// and a metrics border of 4 has 2 + 1 + 4 = 7. Either bit of WS_CAPTION is enough here, unlike in
// HasCaption.
int SkinSchema::GetFrameBorderCount(DWORD style, DWORD ex, bool edges, bool clientEdge) {
    int n = 0;
    if (edges) {
        n = (ex & WS_EX_WINDOWEDGE) ? 2 : (ex & WS_EX_STATICEDGE) ? 1 : 0;
        if ((style & WS_CAPTION) || (ex & WS_EX_DLGMODALFRAME)) n += 1;
        if (style & WS_THICKFRAME) n += metrics ? metrics->border : 1;
    }
    if (clientEdge && (ex & WS_EX_CLIENTEDGE)) n += 2;
    return n;
}

// Needs the metrics to be loaded. With 7 border units of 1 pixel and a caption of 18, the margins
// are 7 left, right and bottom and 25 on top; a client edge comes on top of that.
RECT SkinSchema::CalcFrameMargins(DWORD style, DWORD ex) {
    const int caption = (ex & WS_EX_TOOLWINDOW) ? metrics->smallCaptionHeight : metrics->captionHeight;
    // A maximised top-level window takes the frame width Windows itself uses: if
    // AdjustWindowRectEx moves the left side from 0 to -8, b is 8. That width already includes a
    // client edge, so none is added.
    if ((style & WS_MAXIMIZE) && HasCaption(style) && !(style & WS_CHILD)) {
        RECT r = {0, 0, 100, 100};
        AdjustWindowRectEx(&r, style, FALSE, ex);
        const int b = -r.left;
        return RECT{b, b + caption, b, b};
    }
    RECT m = {0, 0, 0, 0};
    if (HasCaption(style)) m.top = caption;
    const int n = GetFrameBorderCount(style, ex, true, false);
    m.left += n * metrics->cxBorder;
    m.right += n * metrics->cxBorder;
    m.top += n * metrics->cyBorder;
    m.bottom += n * metrics->cyBorder;
    if (ex & WS_EX_CLIENTEDGE) {
        m.left += metrics->cxEdge;
        m.right += metrics->cxEdge;
        m.top += metrics->cyEdge;
        m.bottom += metrics->cyEdge;
    }
    return m;
}

RECT SkinSchema::CalcFrameMarginsForWindow(SkinFrameState* window) {
    if (!window) return RECT{0, 0, 0, 0};
    return CalcFrameMargins(Style(window->window), ExStyle(window->window));
}

// Paints in window coordinates from the margins stored in the window state, which must fit its
// present size and style. The side frames go straight to the target; the caption with icon,
// buttons and text is put together in a buffer.
void SkinSchema::DrawFrame(HDC dc, SkinFrameState* window) {
    if (!dc || !window) return;
    const HWND hwnd = window->window;
    const RECT whole = WindowSize(hwnd);
    const int W = whole.right, H = whole.bottom;
    const DWORD style = Style(hwnd), ex = ExStyle(hwnd);
    if (!HasCaption(style)) {
        DrawFrameEdges(dc, whole, window);
        return;
    }
    const bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
    RECT m = window->margins;
    // The stored margins include the client edge. With a left margin of 9 the edge takes pixels 7
    // and 8, and the theme's frame is left with 0 to 7.
    if (ex & WS_EX_CLIENTEDGE) {
        DrawClientEdge(dc, RECT{m.left - 2, m.top - 2, W - m.right + 2, H - m.bottom + 2}, window);
        m.left -= 2;
        m.top -= 2;
        m.right -= 2;
        m.bottom -= 2;
    }
    SkinThemeData* theme = window->OpenThemeData(L"WINDOW");
    const int state = window->active > 0 ? 1 : 2;
    // The sides stop at the caption and the bottom piece, which run the full width and so cover
    // the corners.
    const RECT left = {0, m.top, m.left, H - m.bottom};
    const RECT right = {W - m.right, m.top, W, H - m.bottom};
    const RECT bottom = {0, H - m.bottom, W, H};
    DrawThemeBackground(dc, theme, tool ? kSmallFrameLeft : kFrameLeft, state, &left);
    DrawThemeBackground(dc, theme, tool ? kSmallFrameRight : kFrameRight, state, &right);
    DrawThemeBackground(dc, theme, tool ? kSmallFrameBottom : kFrameBottom, state, &bottom);

    const RECT caption = {0, 0, W, m.top};
    if (IsRectEmpty(&caption)) return;
    // Declared before the buffer, so it is released after it: the buffer's destructor copies the
    // caption to the target while the lock is still held.
    SchemaLock guard(lock);
    PaintBuffer paint(dc, caption);
    const HDC buffer = paint.Get();
    // The buffer is drawn as the target would be: same layout.
    DynSetLayout(buffer, DynGetLayout(dc));
    // A tool window keeps its small caption whatever its state, and maximised is tested before
    // minimised.
    const int captionPart = tool ? kSmallCaption : (style & WS_MAXIMIZE) ? kMaxCaption
                                                 : (style & WS_MINIMIZE) ? kMinCaption : kCaption;
    DrawThemeBackground(buffer, theme, captionPart, state, &caption);

    // Height of the frame above the caption area, in which the icon is centred. With 7 border
    // units, a cyBorder of 1, a top margin of 25 and an icon 16 high, b2 is 6 and y is (25 - 6 -
    // 16) / 2 + 6 = 7.
    const int b2 = GetFrameBorderCount(style, ex, true, false) - metrics->cyBorder;
    int textLeft = m.left;
    if (HICON icon = GetWindowIconHandle(hwnd, true)) {
        const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
        const int y = (m.top - b2 - cy) / 2 + b2;
        const DWORD layout = DynGetLayout(buffer);
        // A right-to-left DC mirrors bitmaps as well; this flag keeps the icon the right way round
        // and is taken off again afterwards.
        if (layout & LAYOUT_RTL) DynSetLayout(buffer, layout | LAYOUT_BITMAPORIENTATIONPRESERVED);
        DrawIconEx(buffer, m.left + 2, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
        if (layout & LAYOUT_RTL) DynSetLayout(buffer, layout);
        textLeft = m.left + 2 + cx;
    }
    // Must come before the text: it draws the buttons and returns the left edge of the last one,
    // where the text has to stop.
    const int x0 = LayoutCaptionButtons(buffer, window);

    SetTextColor(buffer, GetSysColorEntry(window->active > 0 ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    HFONT font = tool ? metrics->smallCaptionFont : metrics->captionFont;
    HGDIOBJ oldFont = font ? SelectObject(buffer, font) : nullptr;
    String text;
    GetWindowTextDefProc(hwnd, text);
    UINT flags = kCaptionTextFlags;
    if (ex & WS_EX_RIGHT) flags |= DT_RIGHT;
    if (ex & WS_EX_RTLREADING) flags |= DT_RTLREADING;
    RECT textRect = {textLeft, b2 + 1, x0, m.top};
    if (theme) theme->DrawText(buffer, tool ? kSmallCaption : kCaption, state, text, flags, textRect);
    // The font must leave the DC before the buffer does, since a thread's buffer is used again for
    // later paints.
    if (oldFont) SelectObject(buffer, oldFont);
}

// Places the buttons from right to left, in list order, and stores each rect in window coordinates
// as it draws. With W = 300, a top margin of 25, n = 7, a border of 4, a window edge and square
// buttons, h is 25 - 7 - 5 = 13 and o is 1 + 2 = 3. The first button gets x 278 to 291 and y 9 to
// 22, the next one starts at 263.
int SkinSchema::LayoutCaptionButtons(HDC dc, SkinFrameState* window) {
    const HWND hwnd = window->window;
    const RECT whole = WindowSize(hwnd);
    const int W = whole.right;
    const RECT& m = window->margins;
    const DWORD style = Style(hwnd), ex = ExStyle(hwnd);
    const int n = GetFrameBorderCount(style, ex, true, false);
    // Moves the buttons down by about half the frame, because they are centred in the whole top
    // margin, frame included.
    int o = (ex & (WS_EX_WINDOWEDGE | WS_EX_STATICEDGE)) ? 1 : 0;
    if (style & WS_THICKFRAME) o += (metrics->border + 1) / 2;
    int h = m.top - metrics->cxBorder * n - 5;
    // Cancels the 2 pixels a client edge adds to the top margin: at 27 instead of 25, h is again
    // 13 and the top is 7 + 2 = 9 as before.
    if (ex & WS_EX_CLIENTEDGE) {
        h -= 2;
        o -= 1;
    }
    SIZE size = {h, h};
    if (!(ex & WS_EX_TOOLWINDOW)) size = GetCaptionButtonSize(window->OpenThemeData(L"WINDOW"), h);
    RECT r = {W - size.cx - n - 2, 0, W - n - 2, 0};
    r.top = (m.top - size.cy) / 2 + o;
    r.bottom = r.top + size.cy;
    // Without buttons the text may run up to the frame.
    int leftmost = W - n;
    for (CaptionButton* button : window->captionButtons) {
        button->rect = r;
        button->Draw(dc, window->active);
        leftmost = r.left;
        OffsetRect(&r, -(size.cx + 2), 0);
    }
    return leftmost;
}

// Gives buttons of height h a width in proportion to the close button's image, and a square when
// the theme has no usable image for it.
SIZE SkinSchema::GetCaptionButtonSize(SkinThemeData* theme, int h) {
    const SIZE square = {h, h};
    if (!theme || Enum(theme, kCloseButton, 1, kBgType, BgImageFile) != BgImageFile) return square;
    // The same choice of file as in DrawThemeBackground; if they differed, the buttons would be
    // measured from an image other than the one drawn.
    int fileId = kImageFile;
    if (Enum(theme, kCloseButton, 1, kImageSelectType, 0) != 0)
        fileId = Enum(theme, kCloseButton, 1, kGlyphType, 0) != 0 ? kImageFile : kImageFile1;
    String file = Text(theme, kCloseButton, 1, fileId);
    if (fileId == kImageFile1 && file.IsEmpty()) file = Text(theme, kCloseButton, 1, kImageFile);
    if (file.IsEmpty()) return square;
    SchemaLock guard(lock);
    SkinImage* image = theme->imageCache->Get(source, file);
    if (!image) return square;
    const int count = FrameCount(theme, kCloseButton, 1);
    const bool horizontal = Enum(theme, kCloseButton, 1, kImageLayout, LayoutHorizontal) == LayoutHorizontal;
    const int fw = horizontal ? image->GetWidth() / count : image->GetWidth();
    const int fh = horizontal ? image->GetHeight() : image->GetHeight() / count;
    if (fh <= 0) return square;
    // The first term widens buttons that are not square and is zero for square ones. A 28 x 21
    // frame at h = 13 gives 1 + 17 = 18, as MulDiv rounds to the nearest integer.
    return SIZE{MulDiv(fw - fh, 4, fh) + MulDiv(fw, h, fh), h};
}

// Draws the rings from the outside in and shrinks its own copy of the rect after each. They follow
// the order of GetFrameBorderCount, so the two have to change together.
void SkinSchema::DrawFrameEdges(HDC dc, RECT r, SkinFrameState* window) {
    const DWORD style = Style(window->window), ex = ExStyle(window->window);
    if (ex & (WS_EX_WINDOWEDGE | WS_EX_STATICEDGE))
        DrawEdge(dc, &r, (ex & WS_EX_WINDOWEDGE) ? EDGE_RAISED : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if ((style & WS_CAPTION) || (ex & WS_EX_DLGMODALFRAME)) {
        const bool face = (ex & (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) ||
                          (style & WS_DLGFRAME);
        FrameRectColour(dc, r, 1, GetSysColorEntry(face ? COLOR_BTNFACE : COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (style & WS_THICKFRAME) {
        const int width = metrics->border;
        FrameRectColour(dc, r, width, GetSysColorEntry(COLOR_BTNFACE));
        InflateRect(&r, -width, -width);
    }
    if (ex & WS_EX_CLIENTEDGE) DrawClientEdge(dc, r, window);
}

void SkinSchema::DrawClientEdge(HDC dc, RECT r, SkinFrameState* window) {
    // A window class outside the theme's vocabulary (the status bar's
    // "STATUSBAR") has no theme data: it gets the plain sunken edge.
    SkinThemeData* theme = window->OpenThemeData(window->classList);
    if (!theme || Enum(theme, 0, 0, kBgType, BgImageFile) != BgBorderFill) {
        // Two rings of one pixel, as in the themed case below; DrawFrame and the margins count on
        // an edge of 2 pixels.
        Draw3dRect(dc, r, metrics->btnShadow, metrics->btnHighlight);
        InflateRect(&r, -1, -1);
        Draw3dRect(dc, r, metrics->darkShadow3D, metrics->light3D);
        return;
    }
    const COLORREF border = Color(theme, 0, 0, kBorderColor, kNone);
    if (border != kNone) Draw3dRect(dc, r, border, border);
    InflateRect(&r, -1, -1);
    if (HBRUSH brush = window->GetBackgroundBrush(dc)) FrameRect(dc, &r, brush);
}

// Draws the background, both arrows, then the track in up to three pieces, with the states taken
// from the mouse position or the tracking in progress.
void SkinSchema::DrawScrollBar(HDC dc, SkinFrameState* window, const ScrollBarState& bar) {
    if (!dc || !window || bar.crossEnd - bar.crossStart <= 0) return;
    const ScrollTrackState* tracking = window->tracking;
    // While a bar of this window is being tracked, nothing is drawn hot, and only the tracked bar
    // can show a pressed part. Part -1 matches no piece.
    const bool trackingThis = tracking && tracking->state == &bar;
    const int pressed = trackingThis && tracking->IsActive() ? bar.hotPart : -1;
    const int hot = tracking ? -1 : bar.hotPart;
    const bool hover = tracking ? trackingThis : bar.hotPart > 0;

    if (HBRUSH brush = window->GetBackgroundBrush(dc)) FillRect(dc, &bar.rect, brush);
    // Signed and wide: a page larger than the whole range leaves the bar
    // disabled rather than wrapping round to enabled.
    const long long room = static_cast<long long>(bar.maximum) - static_cast<long long>(static_cast<UINT>(bar.page)) -
                           bar.minimum + 1;
    // With a range of 0 to 99, a page of 10 leaves room for 90 and a page of 100 leaves 0, which
    // disables the bar.
    bool enabled = room > 0;
    if (bar.barId == SB_CTL && (Style(window->window) & WS_DISABLED)) enabled = false;

    SkinThemeData* theme = window->OpenThemeData(L"SCROLLBAR");
    if (!theme) return;
    // 16 arrow frames are four directions with four states each; a theme with 20 adds one hover
    // frame for each direction, 17 to 20.
    const int frames = Int(theme, kArrowButton, 0, kImageCount, 16);
    // With no thumb to show, both become 0: the first two pieces are empty and the third covers
    // the whole track.
    int a = bar.thumbStart - bar.trackStart, len = bar.thumbEnd - bar.thumbStart;
    if (!enabled || bar.thumbEnd > bar.trackEnd) a = len = 0;

    // Disabled wins over pressed, pressed over hot, hot over hover. The second arrow of a
    // horizontal bar has base 13, so pressed it is frame 15.
    auto arrowState = [&](int base, int part, int hoverState) {
        if (!enabled) return base + 3;
        if (pressed == part) return base + 2;
        if (hot == part) return base + 1;
        if (hover && frames == 20) return hoverState;
        return base;
    };
    auto pieceState = [&](int part) { return !enabled ? 4 : pressed == part ? 3 : hot == part ? 2 : 1; };
    // Rectangles by their extent along the bar; across, the whole bar.
    const RECT& R = bar.rect;
    const bool v = bar.vertical != 0;
    auto span = [&](int from, int to) { return v ? RECT{R.left, from, R.right, to} : RECT{from, R.top, to, R.bottom}; };
    const int start = v ? R.top : R.left, end = v ? R.bottom : R.right;
    const RECT first = span(start, bar.trackStart), second = span(bar.trackEnd, end);
    DrawThemeBackground(dc, theme, kArrowButton, v ? arrowState(1, ScrollPartFirstArrow, 17) : arrowState(9, ScrollPartFirstArrow, 19), &first);
    DrawThemeBackground(dc, theme, kArrowButton, v ? arrowState(5, ScrollPartSecondArrow, 18) : arrowState(13, ScrollPartSecondArrow, 20), &second);
    const RECT track = span(bar.trackStart, bar.trackEnd);
    // On a short bar the arrows may leave no track at all.
    if (IsRectEmpty(&track)) return;
    const int t0 = bar.trackStart;
    // Each piece pairs the theme part to draw with the code the mouse state is compared to. A
    // track from 17 to 183 with a thumb from 50 to 90 has a = 33 and len = 40, and splits into 17
    // to 50, 50 to 90 and 90 to 183.
    const struct {
        RECT rect;
        int part, hit;
    } pieces[] = {
        {span(t0, t0 + a), v ? kTrackBeforeVert : kTrackBeforeHorz, ScrollPartTrackBefore},
        {span(t0 + a, t0 + a + len), v ? kThumbVert : kThumbHorz, ScrollPartThumb},
        {span(t0 + a + len, bar.trackEnd), v ? kTrackAfterVert : kTrackAfterHorz, ScrollPartTrackAfter},
    };
    for (const auto& piece : pieces) {
        if (IsRectEmpty(&piece.rect)) continue;
        const int state = pieceState(piece.hit);
        DrawThemeBackground(dc, theme, piece.part, state, &piece.rect);
        // A gripper on a thumb with room for it: over 9 pixels across, 13 down.
        if (piece.hit == ScrollPartThumb && len > (v ? 13 : 9))
            DrawThemeBackground(dc, theme, v ? kGripperVert : kGripperHorz, state, &piece.rect);
    }
}
