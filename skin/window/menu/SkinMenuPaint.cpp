// Measuring and painting a skinned popup menu, in the theme's "MENU" class
// or in the classic flat look.

#include "skin/theme/GdiHelpers.h"
#include "skin/theme/PaintBuffer.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/OsVersion.h"
#include "skin/window/menu/MenuTracker.h"
#include "skin/window/menu/SkinMenu.h"
#include "ui/framework/Gdi.h"

namespace {

// Parts of the theme class "MENU".
enum MenuPart {
    // These numbers are the part ids that Windows visual styles define for the class and go
    // straight to DrawBackground, so they cannot be renumbered. None is 0, which lets
    // DrawCheckColumn use 0 for "no part".
    kPopupBorders = 10,
    kPopupBackground = 9,
    kPopupCheck = 11,
    kPopupCheckBackground = 12,
    kPopupGutter = 13,
    kPopupItem = 14,
    kPopupSeparator = 15,
    kPopupSubmenu = 16,
    kSystemClose = 17,
    kSystemMaximize = 18,
    kSystemMinimize = 19,
    kSystemRestore = 20,
};

// Width in pixels of the strip at the left that holds checks and bitmaps. Themed separators start
// right of it, and themed labels start 33 pixels in, 5 pixels clear of it.
const int kGutter = 28;

// A null theme or an empty rectangle draws nothing, so callers need not test for a theme that did
// not open, or for a separator in a column narrower than the gutter.
void DrawPart(SkinThemeData* theme, HDC dc, int part, int state, const RECT& rect) {
    if (theme && rect.left < rect.right && rect.top < rect.bottom) theme->DrawBackground(dc, part, state, &rect);
}

// A bold copy of a font, made once per measure or paint and deleted with it.
class BoldFont {
public:
    // When the base font is null or cannot be read, font_ stays null and Get hands back the
    // caller's fallback, so default items then appear in the regular weight.
    explicit BoldFont(HFONT base) : font_(nullptr) {
        LOGFONTW log = {};
        if (base && GetObjectW(base, sizeof(log), &log)) {
            log.lfWeight = FW_BOLD;
            font_ = CreateFontIndirectW(&log);
        }
    }
    ~BoldFont() {
        if (font_) DeleteObject(font_);
    }
    // A copy would delete the same font handle a second time.
    BoldFont(const BoldFont&) = delete;
    BoldFont& operator=(const BoldFont&) = delete;
    HFONT Get(HFONT fallback) const { return font_ ? font_ : fallback; }

private:
    HFONT font_;
};

SIZE TextExtent(HDC dc, const wchar_t* text, int length) {
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, length, &size);
    return size;
}

// The text before the tab, and the accelerator from the tab on.
void SplitAtTab(const String& text, String& label, String& accelerator) {
    // Only the first tab splits: "Open\tCtrl+O" gives "Open" and "\tCtrl+O". The accelerator keeps
    // its tab, which PaintPopup strips before drawing.
    const int tab = text.Find(L'\t');
    if (tab < 0) {
        label = text;
        accelerator = String();
    } else {
        label = text.Left(tab);
        accelerator = text.Mid(tab);
    }
}

// The arrow points right, with its base 3 pixels left of the tip: tip 97 and middle 20 give
// (97,20), (94,17) and (94,23).
void FillArrow(HDC dc, int tipX, int middle, COLORREF colour) {
    FillTriangle(dc, tipX, middle, tipX - 3, middle - 3, tipX - 3, middle + 3, colour);
}

}  // namespace

// Lays the items out in columns, stores each rectangle in its MenuItem, and returns the size that
// encloses them. PaintPopup draws from those rectangles, so both must agree on the themed or
// classic layout. For example, two themed rows 100 and 120 wide and 22 high, in one column, end at
// y = 47 and give a popup of 126 by 50.
SIZE SkinMenu::MeasurePopup() {
    // A frame of 3 pixels on each side, which is also the answer when there is no window to
    // measure with.
    SIZE size = {6, 6};
    if (!window) return size;
    const bool themed = UseThemedLayout();
    SkinMetrics* metrics = GetMetrics();
    HFONT menuFont = MenuFont(metrics);
    HDC dc = GetWindowDC(window);
    HGDIOBJ previousFont = SelectObject(dc, menuFont);
    BoldFont bold(menuFont);

    FreeItems();
    const int count = menu ? GetMenuItemCount(menu) : 0;
    // GetMenuItemCount returns -1 on failure; the clamp turns that into an empty popup.
    EnsureItems(count > 0 ? count : 0);
    int x = 3, y = 3, columnWidth = 0, tallest = 0, columnStart = 0;
    const int spaceHeight = TextExtent(dc, L" ", 1).cy;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        MenuItem* item = items[i].get();
        const UINT type = item->GetType();
        int w = 0, h = 0;
        if (type & MFT_OWNERDRAW) {
            MEASUREITEMSTRUCT measure = {};
            measure.CtlType = ODT_MENU;
            measure.itemID = item->GetId();
            // Width starts at 0 and height at one line of text, so an owner that leaves the
            // message unanswered still gets a row 12 pixels wide and one line high.
            measure.itemHeight = spaceHeight;
            measure.itemData = item->GetItemData();
            SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
            w = static_cast<int>(measure.itemWidth) + 12;
            h = static_cast<int>(measure.itemHeight);
        } else if (type & MFT_SEPARATOR) {
            // The width stays 0, so a separator does not widen its column; it is stretched to the
            // column's width afterwards.
            h = themed ? 6 : 9;
        } else {
            HGDIOBJ font = nullptr;
            // Default items are painted bold, so they have to be measured bold or their text could
            // outgrow the row. A non-null font also records that the old one must be selected
            // again.
            if (item->IsDefault()) font = SelectObject(dc, bold.Get(menuFont));
            String label, accelerator;
            SplitAtTab(item->GetText(), label, accelerator);
            const SIZE text = TextExtent(dc, label.c_str(), label.GetLength());
            const int acceleratorWidth =
                accelerator.IsEmpty() ? 0 : TextExtent(dc, accelerator.c_str(), accelerator.GetLength()).cx;
            if (font) SelectObject(dc, font);
            // The extra width covers what PaintPopup leaves free. It starts a themed label 33
            // pixels in and ends the shortcut 20 pixels short of the right edge, so 88 - 33 - 20 =
            // 35 pixels remain between them in the widest row; the classic look keeps 61 - 17 - 20
            // = 24.
            w = text.cx + acceleratorWidth + (themed ? 88 : 61);
            h = text.cy < (themed ? 22 : 17) ? (themed ? 22 : 17) : text.cy;
        }
        // The break is handled after measuring but before placing, so this item becomes the first
        // of the new column. A break on the very first item is ignored, as it would leave an empty
        // column behind.
        if ((type & (MFT_MENUBARBREAK | MFT_MENUBREAK)) && i > columnStart) {
            // Rows were stored at their own widths; once the column is complete they all take the
            // widest, so that highlights and right-aligned shortcuts line up.
            for (int j = columnStart; j < i; ++j) items[j]->rect.right = items[j]->rect.left + columnWidth;
            // The 4 pixels between columns leave room for the two-line divider that PaintPopup
            // draws in the classic look.
            x += columnWidth + 4;
            if (y > tallest) tallest = y;
            y = 3;
            columnWidth = 0;
            columnStart = i;
        }
        item->rect = RECT{x, y, x + w, y + h};
        y += h;
        if (w > columnWidth) columnWidth = w;
    }
    // No break follows the last column, so it is widened here.
    for (int j = columnStart; j < static_cast<int>(items.size()); ++j)
        items[j]->rect.right = items[j]->rect.left + columnWidth;
    SelectObject(dc, previousFont);
    ReleaseDC(window, dc);
    size.cx = x + columnWidth + 3;
    // The last column was not compared with the earlier ones in the loop, so the taller of the two
    // is taken here.
    size.cy = (tallest > y ? tallest : y) + 3;
    return size;
}

namespace {

// What the painting of one popup needs, made once per paint.
struct PopupPainter {
    HDC dc;
    SkinMenu* menu;
    SkinThemeData* theme;
    SkinMetrics* metrics;
    bool themed;
    HFONT menuFont;
    BoldFont bold;
    GdiObject marlett;
    HDC memory;   // for check and item bitmaps

    // Theme, metrics and layout start empty and must be set before any drawing. Until then colours
    // come from the system and the layout counts as classic.
    PopupPainter(HDC target, SkinMenu* owner, HFONT font)
        : dc(target), menu(owner), theme(nullptr), metrics(nullptr), themed(false), menuFont(font), bold(font),
          memory(nullptr) {}
    ~PopupPainter() {
        if (memory) DeleteDC(memory);
    }
    PopupPainter(const PopupPainter&) = delete;
    PopupPainter& operator=(const PopupPainter&) = delete;

    COLORREF Color(int index) const { return metrics ? metrics->GetColor(index) : GetSysColor(index); }

    // One memory DC, created on first use, serves all bitmaps of a paint. Each user selects its
    // bitmap out again, because a bitmap can be in only one DC at a time and the next user expects
    // the DC free.
    HDC Memory() {
        if (!memory) memory = CreateCompatibleDC(dc);
        return memory;
    }

    // 8 points at 96 dots per inch whatever the screen's: the glyph box is
    // 20 pixels.
    HFONT Marlett() {
        if (!marlett.Get()) {
            HDC screen = GetDC(nullptr);
            // The size is in tenths of a point and shrinks as the resolution grows: 80 at 96 dots
            // per inch, 53 at 144, which is about 11 pixels either way.
            const int tenths = MulDiv(80, 96, GetDeviceCaps(screen, LOGPIXELSY));
            ReleaseDC(nullptr, screen);
            marlett.CreatePointFont(tenths, L"Marlett");
        }
        return marlett.GetFont();
    }

    // A check or item bitmap drawn in black and white, centred on x in the item.
    void DrawMonochrome(HBITMAP bitmap, int centreX, const RECT& item) {
        BITMAP info = {};
        if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return;
        HDC source = Memory();
        HGDIOBJ previous = SelectObject(source, bitmap);
        // Blitting a monochrome bitmap to a colour DC maps its 0 bits to the text colour and its 1
        // bits to the background colour. With black and white set, SRCAND paints the black pixels
        // and leaves the destination, highlight included, under the white ones.
        const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
        BitBlt(dc, centreX - info.bmWidth / 2, (item.top + item.bottom - info.bmHeight) / 2, info.bmWidth,
               info.bmHeight, source, 0, 0, SRCAND);
        SetBkColor(dc, back);
        SetTextColor(dc, text);
        SelectObject(source, previous);
    }

    void DrawItemBitmap(HBITMAP bitmap, int centreX, const RECT& item) {
        BITMAP info = {};
        // Predefined HBMMENU_ values that DrawCheckColumn does not map are not real bitmap
        // handles, so GetObjectW fails on them and nothing is drawn.
        if (!GetObjectW(bitmap, sizeof(info), &info)) return;
        const RECT dst = {centreX - info.bmWidth / 2, (item.top + item.bottom - info.bmHeight) / 2,
                          centreX - info.bmWidth / 2 + info.bmWidth,
                          (item.top + item.bottom - info.bmHeight) / 2 + info.bmHeight};
        HDC source = Memory();
        HGDIOBJ previous = SelectObject(source, bitmap);
        // bmBits is set only for a DIB section, so 32-bit sections are blended by their alpha and
        // everything else is copied opaque.
        if (info.bmBitsPixel == 32 && info.bmBits && OsVersion::Instance().IsVistaOrLater()) {
            AlphaBlit(dc, dst, source, RECT{0, 0, info.bmWidth, info.bmHeight});
        } else {
            const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
            const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
            BitBlt(dc, dst.left, dst.top, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
            SetBkColor(dc, back);
            SetTextColor(dc, text);
        }
        SelectObject(source, previous);
    }

    // Draws at most one mark, by priority: the item's own check bitmap for its current state, then
    // the standard tick, then the item bitmap. A checked item therefore shows its tick in place of
    // its bitmap. It runs after the highlight and relies on the text colour and transparent mode
    // PaintPopup has set.
    void DrawCheckColumn(MenuItem* item, const RECT& r, const MENUITEMINFOW& info, bool enabled,
                         COLORREF textColour) {
        // The check column sits at the left of the item's own column.
        const int centreX = r.left - 3 + (themed ? 16 : 11);
        HBITMAP check = (info.fState & MFS_CHECKED) ? info.hbmpChecked : info.hbmpUnchecked;
        if (check) {
            DrawMonochrome(check, centreX, r);
            return;
        }
        if (info.fState & MFS_CHECKED) {
            if (themed) {
                const RECT box = {r.left, r.top, r.left + 22, r.bottom};
                // The background goes first, or it would cover the tick.
                DrawPart(theme, dc, kPopupCheckBackground, 0, box);
                DrawPart(theme, dc, kPopupCheck, enabled ? 1 : 2, box);
            } else {
                const int x = r.left + 5, m = (r.top + r.bottom) / 2;
                // A tick 6 pixels across and 2 thick: with x = 8 and m = 11 it runs from (8,11)
                // down to (10,13) and up to (14,9), then returns 2 pixels lower. Pen and brush
                // share the text colour, so it stays readable on a highlighted row.
                const POINT points[] = {{x, m}, {x + 2, m + 2}, {x + 6, m - 2}, {x + 6, m}, {x + 2, m + 4}, {x, m + 2}};
                SelectedBrush brush(dc, textColour);
                SelectedPen pen(dc, textColour);
                Polygon(dc, points, 6);
            }
            return;
        }
        HBITMAP bitmap = item->GetBitmapKind();
        if (!bitmap) return;
        // Top of a 20-pixel box centred in the row: a row from 3 to 25 gives (28 - 20) / 2 = 4, so
        // the box spans 4 to 24.
        const int c = (r.top + r.bottom - 20) / 2;
        const int left = r.left - 3;
        int part = 0;
        const wchar_t* glyph = nullptr;
        // These handles are constants that name a caption button. Each maps to a theme part and to
        // the Marlett character for the same button, which only the classic look uses.
        if (bitmap == HBMMENU_POPUP_CLOSE) part = kSystemClose, glyph = L"r";
        else if (bitmap == HBMMENU_POPUP_RESTORE) part = kSystemRestore, glyph = L"2";
        else if (bitmap == HBMMENU_POPUP_MAXIMIZE) part = kSystemMaximize, glyph = L"1";
        else if (bitmap == HBMMENU_POPUP_MINIMIZE) part = kSystemMinimize, glyph = L"0";
        if (part) {
            if (themed) {
                DrawPart(theme, dc, part, enabled ? 1 : 2, RECT{left + 6, c, left + 26, c + 20});
            } else {
                HGDIOBJ previous = SelectObject(dc, Marlett());
                RECT box = {left + 1, c + 1, left + 21, c + 21};
                DrawTextW(dc, glyph, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                SelectObject(dc, previous);
            }
            return;
        }
        DrawItemBitmap(bitmap, centreX, r);
    }
};

}  // namespace

// Paints back to front: frame and background, then each row, then the scroll arrows. Item state is
// read from the menu handle on every paint, while text, bitmaps and positions come from the
// MenuItem objects that MeasurePopup laid out.
void SkinMenu::PaintPopup(HDC given) {
    if (!window) return;
    PaintDC paint(window, given);
    if (!tracker) return;
    RECT client = {};
    GetClientRect(window, &client);
    PaintBuffer buffer(paint.Get(), client);
    HDC dc = buffer.Get();

    SkinMetrics* metrics = GetMetrics();
    HFONT menuFont = MenuFont(metrics);
    // Declared after the buffer, so it is destroyed first: its fonts and memory DC go while the
    // buffer's DC still exists. Its fonts must be out of that DC by then.
    PopupPainter p(dc, this, menuFont);
    p.metrics = metrics;
    p.themed = UseThemedLayout();
    p.theme = p.themed ? OpenMenuTheme() : nullptr;

    if (p.themed) {
        DrawPart(p.theme, dc, kPopupBorders, 0, client);
        RECT inside = client;
        // The same 3-pixel frame that MeasurePopup leaves around the items.
        InflateRect(&inside, -3, -3);
        DrawPart(p.theme, dc, kPopupBackground, 0, inside);
        RECT gutter = inside;
        gutter.right = gutter.left + kGutter;
        DrawPart(p.theme, dc, kPopupGutter, 0, gutter);
    } else {
        FillSolidRect(dc, client, p.Color(COLOR_MENU));
        const COLORREF shadow = p.Color(COLOR_BTNSHADOW);
        Draw3dRect(dc, client, shadow, shadow);
    }

    HGDIOBJ previousFont = SelectObject(dc, menuFont);
    // Text must not paint a background box over the highlight or gutter beneath it.
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF previousText = GetTextColor(dc);
    // A popup taller than its monitor shows its items between two arrows.
    const RECT band = {client.left, client.top + 3 + kMenuScrollArrow, client.right,
                       client.bottom - 3 - kMenuScrollArrow};
    // Set after the frame is drawn, so that only the rows are cut off, and partly scrolled rows do
    // not run into the arrows.
    if (scrollRange) IntersectClipRect(dc, band.left, band.top, band.right, band.bottom);
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        MenuItem* item = items[i].get();
        const RECT r = ShownRect(item);
        // Rows wholly outside the band are skipped, which also spares the owner a draw message for
        // them. A row that merely touches the edge counts as outside.
        if (scrollRange && (r.bottom <= band.top || r.top >= band.bottom)) continue;
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_CHECKMARKS | MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU;
        // The lookup is by position; a row the menu can no longer describe is left blank.
        if (!GetMenuItemInfoW(menu, i, TRUE, &info)) continue;
        const bool separator = (info.fType & MFT_SEPARATOR) != 0;
        const bool hot = i == selected && !separator;
        const bool enabled = (info.fState & (MFS_GRAYED | MFS_DISABLED)) == 0;
        const int middle = (r.top + r.bottom) / 2;

        if (!p.themed && (info.fType & MFT_MENUBARBREAK) && i != 0) {
            const int height = client.bottom - client.top - 6;
            // Both lines fall in the 4-pixel gap between columns: a column starting at 107 gets
            // them at 104 and 105, while the previous one ends at 103.
            FillSolidRectXY(dc, r.left - 3, client.top + 3, 1, height, p.Color(COLOR_BTNSHADOW));
            FillSolidRectXY(dc, r.left - 2, client.top + 3, 1, height, p.Color(COLOR_BTNHIGHLIGHT));
        }
        if (info.fType & MFT_OWNERDRAW) {
            // Colours for an owner that draws text without choosing its own. No highlight is
            // painted for such a row; ODS_SELECTED leaves that to the owner.
            SetTextColor(dc, p.Color(COLOR_MENUTEXT));
            SetBkColor(dc, p.Color(COLOR_MENU));
            DRAWITEMSTRUCT draw = {};
            draw.CtlType = ODT_MENU;
            draw.itemID = info.wID;
            draw.itemAction = ODA_DRAWENTIRE;
            if (!enabled) draw.itemState |= ODS_DISABLED;
            // MFS_GRAYED and MFS_DISABLED have the same value in the Windows headers, so the owner
            // sees both flags together.
            if (info.fState & MFS_GRAYED) draw.itemState |= ODS_GRAYED;
            if (info.fState & MFS_DEFAULT) draw.itemState |= ODS_DEFAULT;
            if (info.fState & MFS_CHECKED) draw.itemState |= ODS_CHECKED;
            if (hot) draw.itemState |= ODS_SELECTED;
            // For menus, Windows defines this field as the menu handle, not a window.
            draw.hwndItem = reinterpret_cast<HWND>(menu);
            draw.hDC = dc;
            draw.rcItem = r;
            draw.itemData = info.dwItemData;
            SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
            // Drawn after the owner has painted, so its background cannot cover the arrow.
            if (info.hSubMenu) {
                const COLORREF arrow = !enabled ? p.Color(COLOR_GRAYTEXT)
                                       : hot    ? p.Color(COLOR_HIGHLIGHTTEXT)
                                                : p.Color(COLOR_MENUTEXT);
                FillArrow(dc, r.right - (p.themed ? 10 : 5), middle, arrow);
            }
            continue;
        }
        if (separator) {
            if (p.themed) {
                DrawPart(p.theme, dc, kPopupSeparator, 0, RECT{r.left + kGutter, r.top, r.right, r.bottom});
            } else {
                // A dark line over a light one looks etched. A 9-pixel row from 20 to 29 has them
                // at 24 and 25.
                FillSolidRectXY(dc, r.left + 1, middle, r.right - r.left - 2, 1, p.Color(COLOR_BTNSHADOW));
                FillSolidRectXY(dc, r.left + 1, middle + 1, r.right - r.left - 2, 1, p.Color(COLOR_BTNHIGHLIGHT));
            }
            continue;
        }
        COLORREF textColour;
        if (p.themed) {
            // A disabled row is highlighted too, and only its text turns grey. Unlike the classic
            // look, the themed highlight keeps the normal menu text colour.
            if (hot) DrawPart(p.theme, dc, kPopupItem, 2, r);
            textColour = enabled ? p.Color(COLOR_MENUTEXT) : p.Color(COLOR_GRAYTEXT);
        } else {
            if (hot) FillSolidRect(dc, r, p.Color(COLOR_HIGHLIGHT));
            textColour = !enabled ? p.Color(COLOR_GRAYTEXT) : hot ? p.Color(COLOR_HIGHLIGHTTEXT) : p.Color(COLOR_MENUTEXT);
        }
        SetTextColor(dc, textColour);
        HGDIOBJ font = (info.fState & MFS_DEFAULT) ? SelectObject(dc, p.bold.Get(menuFont)) : nullptr;
        String label, accelerator;
        SplitAtTab(item->GetText(), label, accelerator);
        if (!accelerator.IsEmpty()) {
            // Drops the leading tab, which MeasurePopup counted in the width. The text ends 20
            // pixels short of the edge, clear of the submenu arrow.
            String shortcut = accelerator.Mid(1);
            RECT right = {r.left, r.top, r.right - 20, r.bottom};
            DrawTextW(dc, shortcut.c_str(), shortcut.GetLength(), &right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        RECT textRect = {r.left + (p.themed ? 33 : 17), r.top, r.right, r.bottom};
        DrawTextW(dc, label.c_str(), label.GetLength(), &textRect, DT_VCENTER | DT_SINGLELINE);
        if (font) SelectObject(dc, font);
        if (info.hSubMenu) {
            if (p.themed)
                DrawPart(p.theme, dc, kPopupSubmenu, enabled ? 1 : 2, RECT{r.right - 16, r.top, r.right - 7, r.bottom});
            else
                FillArrow(dc, r.right - 5, middle, textColour);
        }
        p.DrawCheckColumn(item, r, info, enabled, textColour);
    }
    if (scrollRange) {
        // The arrows lie outside the band, so they would be clipped away without this.
        SelectClipRgn(dc, nullptr);
        // Each arrow shows whether there is more to see its way.
        const int middle = (client.left + client.right) / 2;
        const int up = client.top + 3 + kMenuScrollArrow / 2, down = client.bottom - 3 - kMenuScrollArrow / 2;
        const COLORREF more = p.Color(COLOR_MENUTEXT), end = p.Color(COLOR_GRAYTEXT);
        // An arrow turns grey at its end of the range: with a range of 40, the upper one is grey
        // at scroll 0 and the lower one at 40.
        FillTriangle(dc, middle - 4, up + 2, middle + 4, up + 2, middle, up - 2, scroll > 0 ? more : end);
        FillTriangle(dc, middle - 4, down - 2, middle + 4, down - 2, middle, down + 2,
                     scroll < scrollRange ? more : end);
    }
    SetTextColor(dc, previousText);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);
}
