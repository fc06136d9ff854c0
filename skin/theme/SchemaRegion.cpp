// Window regions: the frame parts of the class "WINDOW" are rendered once
// per frame geometry, their transparent pixels become region pieces, and a
// window's region is its rectangle less those pieces moved to its corners
// and edges.

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "skin/theme/SchemaLock.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeProps.h"
#include "skin/theme/WindowRegions.h"
#include "skin/window/MultiMonitorApi.h"
#include "skin/window/SkinFrameState.h"

using namespace themeprops;

namespace {

// The first piece becomes the accumulator itself, so a null region means that nothing has been
// collected yet. Later pieces are merged into it and deleted here, while the accumulated region
// stays the caller's to free.
void AddRect(HRGN& region, int l, int t, int r, int b) {
    HRGN piece = CreateRectRgn(l, t, r, b);
    if (!piece) return;
    if (!region) {
        region = piece;
        return;
    }
    CombineRgn(region, region, piece, RGN_OR);
    DeleteObject(piece);
}

// The piece belongs to a region set that may be cached for other windows, so it is shifted as a
// copy and never moved itself. A null piece means that this corner had no transparent pixels.
void SubtractMoved(HRGN target, HRGN piece, int dx, int dy) {
    if (!piece) return;
    // CombineRgn writes into an existing region, so an empty one is made first to receive the
    // copy.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    if (!copy) return;
    CombineRgn(copy, piece, nullptr, RGN_COPY);
    OffsetRgn(copy, dx, dy);
    CombineRgn(target, target, copy, RGN_DIFF);
    DeleteObject(copy);
}

void SubtractRect(HRGN target, int l, int t, int r, int b) {
    // The sides can meet or cross when the window is smaller than its margins, and then there is
    // no middle left to cut.
    if (l >= r || t >= b) return;
    HRGN piece = CreateRectRgn(l, t, r, b);
    if (!piece) return;
    CombineRgn(target, target, piece, RGN_DIFF);
    DeleteObject(piece);
}

// The rendered part as top-down 0x00RRGGBB pixels.
bool ReadPixels(HBITMAP bitmap, int w, int h, std::vector<DWORD>& pixels) {
    pixels.assign(static_cast<size_t>(w) * h, 0);
    BITMAPINFO info = {};
    // The negative height asks for the top row first, so pixel (x, y) lies at y * w + x. Rows of
    // 32-bit pixels need no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    const int rows = GetDIBits(dc, bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    // The fourth byte carries no colour in this format, and it has to be zero for the comparison
    // with the key in RegionFromBitmap.
    for (DWORD& p : pixels) p &= 0x00FFFFFF;
    return rows == h;
}

}  // namespace

void SkinSchema::ClearRegionCache() {
    // GetWindowRegion works with pointers into this cache under the same lock, so sets must not be
    // deleted outside it.
    SchemaLock guard(lock);
    for (RegionCacheSet* set : regionCache) delete set;
    regionCache.clear();
}

// The caller owns the region returned. If no region set can be built for the frame, the result is
// the full W by H rectangle. Null comes back for a null window or when GDI cannot make a region.
HRGN SkinSchema::GetWindowRegion(SkinFrameState* window, int W, int H) {
    if (!window) return nullptr;
    const HWND hwnd = window->window;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    // A maximized top-level window gets a plain rectangle without its borders, and no frame part
    // is rendered for it.
    if ((style & WS_MAXIMIZE) && !(style & WS_CHILD)) {
        const int b = window->margins.left - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0);
        const RECT work = MultiMonitorApi::Instance().GetWindowWorkArea(hwnd);
        if (work.right - work.left == W) return CreateRectRgn(b, b, W + 2 * b, H + 2 * b);
        // With b = 4, a window 1928 wide over a work area of 1920 keeps x from 4 to 1924, which is
        // 1920 pixels.
        return CreateRectRgn(b, b, W - b, H - b);
    }
    HRGN region = CreateRectRgn(0, 0, W, H);
    if (!region) return nullptr;
    // Held to the end of the function, because the set used below may be a shared one from the
    // cache.
    SchemaLock guard(lock);
    RegionCacheSet* set = BuildFrameRegions(window, W, H);
    if (!set) return region;
    // B is the left margin, but it also serves as the width of the right part and the height of
    // the bottom part, as BuildFrameRegions renders all three at that size.
    const int T = set->topMargin, B = set->leftMargin;
    const RegionCacheEntry& caption = set->entries[RegionCacheSet::kCaption];
    const RegionCacheEntry& bottom = set->entries[RegionCacheSet::kBottom];
    const RegionCacheEntry& left = set->entries[RegionCacheSet::kLeft];
    const RegionCacheEntry& right = set->entries[RegionCacheSet::kRight];

    SubtractMoved(region, caption.first, 0, 0);
    // The second region is stored relative to the start of the trailing margin, so moving it to W
    // less that margin fits any window width.
    SubtractMoved(region, caption.second, W - caption.margins.right, 0);
    // The clear rows of the middle are cut as one rectangle, since the middle stretches with the
    // window. With W = 300, margins 30 and 40 and a count of 2, this removes x 30 to 260 in rows 0
    // and 1.
    if (caption.count > 0) SubtractRect(region, caption.margins.left, 0, W - caption.margins.right, caption.count);

    SubtractMoved(region, bottom.first, 0, H - B);
    SubtractMoved(region, bottom.second, W - bottom.margins.right, H - B);
    // For the bottom part the count runs upward from the window's lower edge.
    if (bottom.count > 0) SubtractRect(region, bottom.margins.left, H - bottom.count, W - bottom.margins.right, H);

    SubtractMoved(region, left.first, 0, T);
    // The side parts span only the stretch between caption and bottom part, so their lower piece
    // ends at H - B.
    SubtractMoved(region, left.second, 0, H - left.margins.bottom - B);
    if (left.count > 0) SubtractRect(region, 0, left.margins.top + T, left.count, H - left.margins.bottom - B);

    SubtractMoved(region, right.first, W - B, T);
    SubtractMoved(region, right.second, W - B, H - right.margins.bottom - B);
    // For the right part the count runs inward from the window's right edge.
    if (right.count > 0)
        SubtractRect(region, W - right.count, right.margins.top + T, W, H - right.margins.bottom - B);

    // A temporary set is not in the cache, so this is its only owner.
    if (set->temporary) delete set;
    return region;
}

// Call with the lock held. The result is a cached set or a new one, and the caller deletes it if
// it is marked temporary. Null means that the caption could not be rendered.
RegionCacheSet* SkinSchema::BuildFrameRegions(SkinFrameState* window, int W, int H) {
    const HWND hwnd = window->window;
    const bool tool = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    const int top = window->margins.top, left = window->margins.left;
    for (RegionCacheSet* set : regionCache) {
        if (set->topMargin != top || set->leftMargin != left || set->toolWindow != (tool ? 1 : 0)) continue;
        const RECT& m = set->entries[RegionCacheSet::kCaption].margins;
        // A cached set holds unscaled caption corners, so it serves only windows wide enough for
        // both. A narrower window gets a set of its own below.
        if (W >= m.left + m.right) return set;
        break;
    }
    HBITMAP bitmap = nullptr;
    RECT rect, margins;
    COLORREF key;
    if (!RenderFramePart(window, bitmap, tool ? 2 : 1, false, top, &rect, &margins, &key)) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    RegionCacheSet* set = new RegionCacheSet;
    set->topMargin = top;
    set->leftMargin = left;
    set->toolWindow = tool ? 1 : 0;
    // Corners wider than the window are shrunk in proportion so that they sum to W exactly: W = 60
    // with margins 40 and 80 gives 20 and 40. The result fits this one width, hence the temporary
    // mark.
    if (W < margins.left + margins.right) {
        set->temporary = 1;
        const int l = MulDiv(W, margins.left, margins.left + margins.right);
        margins.right = W - l;
        margins.left = l;
    }
    set->entries[RegionCacheSet::kCaption].margins = margins;
    RegionFromBitmap(bitmap, RegionCacheSet::kCaption, set->entries[RegionCacheSet::kCaption], rect, key);

    struct Side {
        int kind, part, toolPart;
        bool vertical;
    };
    // Each row holds the part number for a normal window, then the one for a tool window.
    const Side sides[] = {{RegionCacheSet::kLeft, 7, 10, true},
                          {RegionCacheSet::kRight, 8, 11, true},
                          {RegionCacheSet::kBottom, 9, 12, false}};
    for (const Side& side : sides) {
        // Each call frees the bitmap of the call before, so the regions must be taken from it
        // first. A side that fails is skipped without giving up the others.
        if (!RenderFramePart(window, bitmap, tool ? side.toolPart : side.part, side.vertical, left, &rect, &margins,
                             &key))
            continue;
        set->entries[side.kind].margins = margins;
        RegionFromBitmap(bitmap, side.kind, set->entries[side.kind], rect, key);
    }
    if (bitmap) DeleteObject(bitmap);
    if (!set->temporary) regionCache.push_back(set);
    return set;
}

// Draws the first frame of a part's image into a new bitmap in holder, freeing what holder held.
// The caller deletes holder even after a result of 0, since the bitmap may exist when the memory
// DC does not.
int SkinSchema::RenderFramePart(SkinFrameState* window, HBITMAP& holder, int part, bool vertical, int size,
                                RECT* rectOut, RECT* marginsOut, COLORREF* keyOut) {
    if (holder) DeleteObject(holder);
    holder = nullptr;
    SkinThemeData* theme = window->OpenThemeData(L"WINDOW");
    if (!theme) return 0;
    const String file = Text(theme, part, 1, kImageFile);
    if (file.IsEmpty()) return 0;
    const SIZE imageSize = theme->imageCache->GetImageSize(source, file);
    if (imageSize.cx == 0 && imageSize.cy == 0) return 0;
    SkinImage* image = theme->imageCache->Get(source, file);
    if (!image) return 0;
    const int count = Int(theme, part, 1, kImageCount, 1);
    if (count < 1) return 0;
    // The frames are stacked, so an image 120 high with a count of 4 has frames of 30, of which
    // the first is used.
    const int fh = image->GetHeight() / count;
    const RECT frame = {0, 0, image->GetWidth(), fh};
    // Only the thickness is scaled to the window's margin. The length stays in image pixels, so
    // the sizing margins apply to it unchanged.
    const RECT rect = vertical ? RECT{0, 0, size, fh} : RECT{0, 0, image->GetWidth(), size};
    if (rect.right <= 0 || rect.bottom <= 0) return 0;

    HDC windowDc = GetWindowDC(window->window);
    // The window DC sets the colour format, as a bitmap made from a fresh memory DC would be
    // monochrome.
    holder = CreateCompatibleBitmap(windowDc ? windowDc : nullptr, rect.right, rect.bottom);
    HDC memory = CreateCompatibleDC(windowDc);
    if (windowDc) ReleaseDC(window->window, windowDc);
    if (!holder || !memory) {
        if (memory) DeleteDC(memory);
        return 0;
    }
    HGDIOBJ previous = SelectObject(memory, holder);
    COLORREF key = kNone;
    if (!image->HasAlpha() && Bool(theme, part, 1, kTransparent, false)) key = Color(theme, part, 1, kTransparentColor, kMagenta);
    // The bitmap is filled with this colour before drawing, so pixels the image leaves uncovered
    // can be recognised later. Without a key, magenta takes that role.
    const COLORREF background = key == kNone ? kMagenta : key;
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(memory, &rect, brush);
    DeleteObject(brush);
    RECT margins = Margins(theme, part, 1, kSizingMargins);
    // A thin part may not hold both margins: a height of 4 with top 3 and bottom 3 leaves a bottom
    // of 1.
    if (margins.top + margins.bottom > rect.bottom) {
        margins.bottom = rect.bottom - margins.top;
        if (margins.bottom < 0) margins.bottom = 0;
    }
    image->Draw(memory, rect, frame, margins, key, SizingStretch, false);
    // GetDIBits needs a bitmap that is not selected into a DC, so it is released before the caller
    // reads it.
    SelectObject(memory, previous);
    DeleteDC(memory);
    if (rectOut) *rectOut = rect;
    if (marginsOut) *marginsOut = margins;
    if (keyOut) *keyOut = background;
    return 1;
}

// Collects the transparent pixels near both ends of a part and counts the fully clear lines at its
// outer edge. The margins in e must be set before the call, as lead and trail come from them.
void SkinSchema::RegionFromBitmap(HBITMAP bitmap, int kind, RegionCacheEntry& e, const RECT& rect, COLORREF key) {
    e.Clear();
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    std::vector<DWORD> pixels;
    if (w <= 0 || h <= 0 || !ReadPixels(bitmap, w, h, pixels)) return;
    // A COLORREF keeps red in the low byte while the pixels keep it in the third, so RGB(1, 2, 3)
    // becomes 0x010203.
    const DWORD keyPixel = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    auto clear = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x] == keyPixel; };
    const bool horizontal = kind == RegionCacheSet::kCaption || kind == RegionCacheSet::kBottom;
    // Along the part (x for a horizontal part) and across it.
    const int along = horizontal ? w : h, across = horizontal ? h : w;
    const int lead = horizontal ? e.margins.left : e.margins.top;
    const int trail = horizontal ? e.margins.right : e.margins.bottom;
    auto at = [&](int a, int c) { return horizontal ? clear(a, c) : clear(c, a); };
    auto add = [&](HRGN& region, int a0, int a1, int c) {
        if (horizontal) AddRect(region, a0, c, a1, c + 1);
        else AddRect(region, c, a0, c + 1, a1);
    };
    const bool fromFar = kind == RegionCacheSet::kBottom || kind == RegionCacheSet::kRight;
    bool counting = true;
    for (int c = 0; c < across; ++c) {
        // At the leading end only the run that starts at the very edge counts, and the first drawn
        // pixel ends it. The trailing end below collects every run within its margin.
        int a = 0;
        while (a < lead && at(a, c)) ++a;
        if (a > 0) add(e.first, 0, a, c);
        if (trail > 0) {
            const int a0 = along - trail;
            for (int x = along - 1; x >= a0 && x >= 0;) {
                if (!at(x, c)) {
                    --x;
                    continue;
                }
                const int high = x;
                while (x >= a0 && x >= 0 && at(x, c)) --x;
                // Stored relative to the trailing margin: with a length of 100 and a margin of 20,
                // clear pixels 95 to 99 become the span 15 to 20.
                add(e.second, x + 1 - a0, high - a0 + 1, c);
            }
        }
        // Only an unbroken series of clear lines from the outer edge inward is counted, so the
        // first line with a drawn pixel ends the count for good.
        if (counting) {
            // Only a middle that exists can be transparent: with margins that
            // cover the whole part (it is then scaled) nothing is counted.
            const int line = fromFar ? across - 1 - c : c;
            bool all = lead < along - trail;
            for (int x = lead; all && x < along - trail; ++x) all = at(x, line);
            if (all)
                ++e.count;
            else
                counting = false;
        }
    }
}
