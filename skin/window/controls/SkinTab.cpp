/*
 * Paints a tab control from theme images, while the control itself keeps the items, the layout and
 * the selection and is asked for them by message. Erasing draws the pane, and painting then draws
 * the strip of tabs over it through a buffer. GetStripRect is the boundary the two share: DrawPane
 * leaves that area out, PaintTabs covers it and two pixels more, and a change of the hot tab
 * invalidates it. The only state kept here is hotTab, set by the mouse messages and read when a
 * tab is drawn. GetBodyBrush stands apart from this and hands a background brush to other skinned
 * windows.
 */
#include "skin/window/controls/SkinTab.h"

#include <commctrl.h>
#include <windowsx.h>

#include <new>

#include "foundation/String.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

namespace {

const int kPanePart = 9;
const int kTabPart = 5, kLeftEdgePart = 6, kRightEdgePart = 7;
const int kButtonPart = 1;
const int kTabBody = 10;
const int kStockImageFile = 3007;
// Style & 0x82: where the tabs sit.
const int kTop = 0, kBottom = TCS_BOTTOM, kLeft = TCS_VERTICAL, kRight = TCS_VERTICAL | TCS_RIGHT;

int ItemCount(HWND window) { return static_cast<int>(SendMessageW(window, TCM_GETITEMCOUNT, 0, 0)); }
// The result is -1 when no tab is selected; ItemRect then yields an empty rectangle, and DrawTab
// draws nothing for it.
int CurrentSelection(HWND window) { return static_cast<int>(SendMessageW(window, TCM_GETCURSEL, 0, 0)); }

RECT ItemRect(HWND window, int index) {
    RECT rect = {0, 0, 0, 0};
    // A refused request leaves zeros, so callers can use the rectangle without a separate check.
    if (!SendMessageW(window, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect))) rect = {0, 0, 0, 0};
    return rect;
}

// The whole body image as a pattern brush; null when the theme has none.
HBRUSH MakeBodyPattern(SkinWindow* window) {
    HWND hwnd = window->GetHwnd();
    SkinThemeData* theme = window->OpenThemeData(L"TAB");
    SkinSchema* schema = window->GetSchema();
    if (!theme || !schema || !theme->imageCache) return nullptr;
    String name;
    theme->GetString(kTabBody, 0, kStockImageFile, L"", name);
    if (name.IsEmpty()) return nullptr;
    SkinImage* image = theme->imageCache->Get(schema->source, name);
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;
    const int w = image->GetWidth(), h = image->GetHeight();
    // The bitmap is made from a window DC because a fresh memory DC holds a monochrome bitmap, and
    // a bitmap compatible with that would lose the colours.
    HDC screen = GetWindowDC(hwnd);
    HBRUSH brush = nullptr;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    if (memory && bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const RECT all = {0, 0, w, h};
        image->Draw(memory, all, all, RECT{}, 0xFFFFFFFF, 0, false);
        // The bitmap has to leave the DC before CreatePatternBrush reads it, and before it can be
        // deleted.
        SelectObject(memory, previous);
        brush = CreatePatternBrush(bitmap);
    }
    // The brush keeps a copy of the pattern: the bitmap and DC go now.
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(hwnd, screen);
    return brush;
}

}  // namespace

// Returns null when memory runs out, since this form of new does not throw.
SkinObject* SkinTab::CreateInstance() { return new (std::nothrow) SkinTab; }

SkinTab::SkinTab() : hotTab(-1) { SkinObject::classList = L"TAB"; }

SkinTab::~SkinTab() = default;

LRESULT SkinTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
        OnPaint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: {
        // The control sees the moves too: its tooltips learn of them only
        // from its own handling, and its hot-tracking needs the leave.
        const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
        if (message == WM_MOUSEMOVE)
            OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        else
            OnMouseMove(-1, -1);
        return result;
    }
    case WM_PRINTCLIENT:
        // Without a DC there is nothing to draw on, yet the message still counts as handled.
        if (wParam) PaintTabs(reinterpret_cast<HDC>(wParam));
        return 1;
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

int SkinTab::Orientation() const {
    // TCS_RIGHT and TCS_BOTTOM are the same bit, so this mask also finds tabs at the bottom: the
    // bit alone means bottom, and together with TCS_VERTICAL it means right.
    return static_cast<int>(GetWindowLongPtrW(GetHwnd(), GWL_STYLE) & (TCS_VERTICAL | TCS_RIGHT));
}

// Finds the tab under the point by asking for each item's rectangle in turn. The leave message
// comes in as (-1, -1), a point outside the client area, which resets hotTab to -1.
void SkinTab::OnMouseMove(int x, int y) {
    HWND window = GetHwnd();
    const POINT point = {x, y};
    int hot = -1;
    const int count = ItemCount(window);
    for (int i = 0; i < count; ++i) {
        const RECT rect = ItemRect(window, i);
        if (PtInRect(&rect, point)) {
            hot = i;
            break;
        }
    }
    // Moves within one tab end here, so the strip is repainted only when the hot tab changes.
    if (hot == hotTab) return;
    hotTab = hot;
    const RECT strip = GetStripRect();
    // No erase is asked for, because PaintTabs draws the background of the strip itself, which
    // avoids flicker.
    InvalidateRect(window, &strip, FALSE);
    // Windows sends WM_MOUSELEAVE only on request; without it the last hot tab would stay lit
    // after the pointer has left.
    if (hot >= 0) RequestMouseLeave(window);
}

// Cuts the client area down to the side where the tabs sit, taking the selected tab's inner edge
// as the border. With no selection that rectangle is all zeros.
RECT SkinTab::GetStripRect() {
    HWND window = GetHwnd();
    RECT strip = SkinClientRect(window);
    const RECT selected = ItemRect(window, CurrentSelection(window));
    switch (Orientation()) {
    case kRight:
        strip.left = selected.left;
        break;
    case kLeft:
        strip.right = selected.right;
        break;
    case kBottom:
        strip.top = selected.top;
        break;
    default: {
        const int rows = static_cast<int>(SendMessageW(window, TCM_GETROWCOUNT, 0, 0));
        // With tabs on top the depth is computed from the number of rows, since the selected tab
        // shows the height of just one. With an edge of 2, tabs 20 high and 2 rows, the strip ends
        // at 2 + 20 * 2 = 42.
        strip.bottom = GetEdgeSizes(GetMetrics()).cyEdge + (selected.bottom - selected.top + strip.top) * rows;
        break;
    }
    }
    return strip;
}

void SkinTab::DrawPane(HDC dc, const RECT& rect) {
    // The parent's background goes under the whole area first, so that the strip beside and behind
    // the tabs is covered too.
    FillParentBackground(dc, rect, WM_CTLCOLORSTATIC);
    // Button-like tabs have no pane, only the parent's background.
    if (GetWindowLongPtrW(GetHwnd(), GWL_STYLE) & TCS_BUTTONS) return;
    const RECT strip = GetStripRect();
    RECT pane = rect;
    switch (Orientation()) {
    case kRight:
        pane.right = strip.left;
        break;
    case kLeft:
        pane.left = strip.right;
        break;
    case kBottom:
        pane.bottom = strip.top;
        break;
    default:
        pane.top = strip.bottom;
        break;
    }
    DrawThemePart(OpenThemeData(), dc, kPanePart, 0, pane);
}

LRESULT SkinTab::OnEraseBkgnd(HDC dc) {
    const RECT client = SkinClientRect(GetHwnd());
    // If no buffer can be had, Get() is null and the drawing goes straight to the given DC.
    BufferedDC buffer(dc, &client);
    DrawPane(buffer.Get() ? buffer.Get() : dc, client);
    return 1;
}

// The DC in wParam is null for an ordinary paint. When a caller supplies one, no erase has
// preceded, so the pane is drawn here as well.
void SkinTab::OnPaint(HDC given) {
    PaintDC dc(GetHwnd(), given);
    // A paint that BeginPaint started has its pane from WM_ERASEBKGND.
    if (given) DrawPane(dc, SkinClientRect(GetHwnd()));
    PaintTabs(dc);
}

// Draws the strip in one pass: the pane's background, the tabs in index order, then the selected
// tab once more. The strip is first widened by 2 pixels toward the pane, because the selected tab
// is drawn 2 pixels larger than its item and reaches over the pane's border.
void SkinTab::PaintTabs(HDC dc) {
    HWND window = GetHwnd();
    RECT strip = GetStripRect();
    switch (Orientation()) {
    case kRight:
        strip.left -= 2;
        break;
    case kLeft:
        strip.right += 2;
        break;
    case kBottom:
        strip.top -= 2;
        break;
    default:
        strip.bottom += 2;
        break;
    }
    BufferedDC buffer(dc, &strip);
    HDC target = buffer.Get() ? buffer.Get() : dc;
    // The buffer has to receive the background before the tabs, as it replaces what the erase left
    // on the screen.
    DrawPane(target, SkinClientRect(window));
    DcStateScope state(target, WindowFont(window));
    SetBkMode(target, TRANSPARENT);
    const int count = ItemCount(window);
    for (int i = 0; i < count; ++i) DrawTab(target, i);
    // The loop has already drawn the selected tab, but its right neighbour may have covered the
    // enlarged edge; this second drawing puts it on top.
    DrawTab(target, CurrentSelection(window));
}

// Selection wins over hot in the state. The first tab takes the left edge part even when it is the
// only one. Of three tabs with none selected, the parts are left edge, middle, right edge;
// selecting the last one gives it the middle part instead.
void SkinTab::TabPartAndState(int index, int count, bool selected, bool hot, int& part, int& state) {
    state = selected ? 3 : hot ? 2 : 1;
    if (index == 0)
        part = kLeftEdgePart;
    else if (index == count - 1)
        part = selected ? kTabPart : kRightEdgePart;
    else
        part = kTabPart;
}

void SkinTab::DrawTab(HDC dc, int index) {
    HWND window = GetHwnd();
    const RECT item = ItemRect(window, index);
    const RECT client = SkinClientRect(window);
    RECT overlap;
    // Skips tabs scrolled out of view, and also an index of -1, whose empty rectangle intersects
    // nothing.
    if (!IntersectRect(&overlap, &item, &client)) return;
    const bool selected = index == CurrentSelection(window);
    const int count = ItemCount(window);
    RECT rect = item;
    DrawTabBackground(dc, rect, index, count, selected);
    // The image has to come before the text: it moves the near side of rect past itself, and the
    // text is then placed in what remains.
    DrawItemImage(dc, rect, index);
    DrawItemText(dc, rect, index, count, selected);
    // The focus rectangle appears only once the window's UI state allows focus cues, which is
    // normally after keyboard use.
    if (selected && GetFocus() == window && !(QueryUiState(window) & UISF_HIDEFOCUS)) {
        const EdgeSizes edges = GetEdgeSizes(GetMetrics());
        RECT focus = item;
        InflateRect(&focus, -edges.cxEdge / 2, -edges.cyEdge / 2);
        DrawFocusRect(dc, &focus);
    }
}

void SkinTab::DrawTabBackground(HDC dc, RECT rect, int index, int count, bool selected) {
    if (GetWindowLongPtrW(GetHwnd(), GWL_STYLE) & TCS_BUTTONS) {
        SkinThemeData* button = GetManager() ? GetManager()->OpenThemeData(this, L"BUTTON") : nullptr;
        DrawThemePart(button, dc, kButtonPart, selected ? 3 : 1, rect);
        return;
    }
    // rect is a copy, so the enlargement affects the background alone; image and text still use
    // the item's own rectangle.
    if (selected) InflateRect(&rect, 2, 2);
    int part, state;
    TabPartAndState(index, count, selected, index == hotTab, part, state);
    DrawThemePart(OpenThemeData(), dc, part, state, rect);
}

// Draws the tab's image and takes its space off rect, from the left for tabs at the top or bottom
// and from the top for vertical ones. When there is no image or no list, rect stays as it was.
void SkinTab::DrawItemImage(HDC dc, RECT& rect, int index) {
    HWND window = GetHwnd();
    int image;
    TCITEMW item = {};
    item.mask = TCIF_IMAGE;
    if (SendMessageW(window, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) {
        image = item.iImage;
    } else {
        // The ANSI form is tried when the control does not answer the wide one.
        TCITEMA itemA = {};
        itemA.mask = TCIF_IMAGE;
        if (!SendMessageW(window, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&itemA))) return;
        image = itemA.iImage;
    }
    HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TCM_GETIMAGELIST, 0, 0));
    if (!list || image < 0) return;
    const EdgeSizes edges = GetEdgeSizes(GetMetrics());
    const int orientation = Orientation();
    const bool horizontal = orientation == kTop || orientation == kBottom;
    int x, y;
    if (horizontal) {
        x = rect.left + 2 * edges.cxEdge;
        y = rect.top + (orientation == kTop ? edges.cyEdge : 1);
    } else {
        x = rect.left + (orientation == kLeft ? edges.cxEdge : 1);
        y = rect.top + 2 * edges.cyEdge;
    }
    ImageList_Draw(list, image, dc, x, y, ILD_TRANSPARENT);
    IMAGEINFO info = {};
    if (!ImageList_GetImageInfo(list, image, &info)) return;
    if (horizontal)
        rect.left += edges.cxEdge + (info.rcImage.right - info.rcImage.left);
    else
        rect.top += edges.cyEdge + (info.rcImage.bottom - info.rcImage.top);
}

// Returns false when neither form of the message is answered or no buffer can be had. An empty
// ANSI text returns true and leaves the caller's string untouched, so callers should pass an empty
// one.
bool SkinTab::GetItemText(int index, String& text) {
    HWND window = GetHwnd();
    wchar_t buffer[256] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    // One element less than the buffer holds, so the last zero stays as a terminator.
    item.cchTextMax = 255;
    if (SendMessageW(window, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) {
        // The control may hand back its own buffer instead of filling ours.
        text = item.pszText ? item.pszText : L"";
        return true;
    }
    char bufferA[256] = {};
    TCITEMA itemA = {};
    itemA.mask = TCIF_TEXT;
    itemA.pszText = bufferA;
    itemA.cchTextMax = 255;
    if (!SendMessageW(window, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&itemA))) return false;
    const char* source = itemA.pszText ? itemA.pszText : "";
    const int length = MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
    // The length counts the terminator: 1 is an empty text and 0 a failed conversion. A
    // three-letter text gives 4, and the string is then released with 3.
    if (length <= 1) return true;
    wchar_t* wide = text.GetBuffer(length);
    if (!wide) return false;
    MultiByteToWideChar(CP_ACP, 0, source, -1, wide, length);
    text.ReleaseBuffer(length - 1);
    return true;
}

void SkinTab::DrawItemText(HDC dc, RECT rect, int index, int count, bool selected) {
    HWND window = GetHwnd();
    String text;
    if (!GetItemText(index, text) || text.IsEmpty()) return;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int part, state;
    TabPartAndState(index, count, selected, index == hotTab, part, state);
    const bool buttons = (GetWindowLongPtrW(window, GWL_STYLE) & TCS_BUTTONS) != 0;
    const int orientation = Orientation();
    UINT format;
    if (orientation == kTop || orientation == kBottom) {
        format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_CENTER;
        if (QueryUiState(window) & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
        if (!buttons) {
            // The text is centred vertically, so moving the top by 2 moves the text by 1: the
            // selected tab's label stands a pixel higher.
            rect.top += selected ? -2 : 1;
            if (index == 0) rect.right -= 3;
        } else if (!selected) {
            rect.top -= 1;
        }
    } else {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        // For vertical tabs the text's length runs along the tab's height, so cx centres it from
        // top to bottom and cy across. In a tab 24 wide and 80 high, a text of 40 by 13 starts (24
        // - 13 + 1) / 2 = 6 pixels from the right and (80 - 40 + 1) / 2 = 20 from the top.
        rect.left = rect.right - (rect.right - rect.left - size.cy + 1) / 2;
        rect.top = rect.top + (rect.bottom - rect.top - size.cx + 1) / 2;
        // The remaining rectangle is only a starting point and is narrower than the text, so
        // clipping to it would cut the text off.
        format = DT_SINGLELINE | DT_NOCLIP;
    }
    DrawThemePartText(OpenThemeData(), dc, part, state, text, format, rect);
}

// ---------------------------------------------------------------- property pages

HBRUSH SkinTab::GetBodyBrush(SkinWindow* window, HDC dc, HWND child, int colourType) {
    SkinMetrics* metrics = window->GetMetrics();
    HBRUSH face = metrics && metrics->btnFaceBrush ? metrics->btnFaceBrush : GetSysColorBrush(COLOR_BTNFACE);
    const COLORREF text = window->GetSysColor(COLOR_BTNTEXT);
    // Windows other than property pages get the plain face brush, after the helper has had the DC
    // to set up.
    if (window->kind != SkinWindowPropertyPage || !metrics) {
        TabBodyBrushApplies(dc, child, colourType, face, text);
        return face;
    }
    // The brush is made on first use and kept in the metrics, so later calls share it and callers
    // must not delete it. If it cannot be made, the face brush is returned and the next call tries
    // again.
    if (!metrics->patternBrush) metrics->patternBrush = MakeBodyPattern(window);
    if (!metrics->patternBrush) return face;
    HWND page = window->GetHwnd();
    if (child && child != page) {
        RECT pageRect = {}, childRect = {};
        GetWindowRect(page, &pageRect);
        GetWindowRect(child, &childRect);
        // Shifts the pattern's origin back to the page's corner, so that the image runs on through
        // the child without a seam. For a child 20 right of and 30 below the page's corner the
        // origin is (-20, -30), and the child's first pixel shows the pattern at (20, 30).
        SetBrushOrgEx(dc, pageRect.left - childRect.left, pageRect.top - childRect.top, nullptr);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, text);
    }
    return metrics->patternBrush;
}
