/*
 * Holds one theme image as a GDI bitmap and draws frames of it stretched, tiled or cut into nine
 * pieces. Loading brings the pixels into premultiplied form where alpha is in use, and an optional
 * analysis before the first draw records areas of a single colour. Draw first tries to fill from
 * such an area, then goes through DrawNineGrid, which hands edges and middle to TileOrStretch and
 * corners straight to BlitPart. The bitmap stays selected in a kept source DC between draws, so
 * code that replaces or reads the bitmap must release that DC first.
 */
#include "skin/theme/SkinImage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "skin/theme/GdiHelpers.h"
#include "skin/theme/SchemaLock.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeImageLoaders.h"
#include "skin/window/SkinManager.h"
#include "ui/framework/Gdi.h"

namespace {

const COLORREF kNoKey = 0xFFFFFFFF;

// Atomic, so that the query can be exchanged while another thread loads an image. Null means that
// the schema decides.
std::atomic<bool (*)()> premultiplyQuery{nullptr};

// The switch of the skin manager's current schema (a theme with AlphaLevel
// 255 keeps its colours as they are), unless a query stands in for it.
bool PremultiplyOnLoad() {
    if (bool (*query)() = premultiplyQuery.load()) return query();
    SkinManager* manager = SkinManager::Current();
    SkinSchema* schema = manager ? manager->GetSchema() : nullptr;
    // Without a manager or a schema, images are premultiplied.
    return !schema || schema->premultiply != 0;
}

bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

void SetPremultiplyQuery(bool (*query)()) { premultiplyQuery.store(query); }

// ---------------------------------------------------------------- premultiplication

namespace {

// Whether pixels with these alphas make an image with alpha (see PremultiplyAlpha).
struct AlphaScan {
    // Records which kinds of alpha occur at all, so the order of the pixels has no effect on the
    // verdict.
    bool clear = false, opaque = false, partial = false;
    void Add(unsigned a) {
        if (a == 0)
            clear = true;
        else if (a == 255)
            opaque = true;
        else
            partial = true;
    }
    // All pixels clear means that the fourth byte was unused, so there is no alpha. All opaque
    // counts as alpha only if the caller came in with -1. A partial value, or clear and opaque
    // together, is enough in any case.
    bool HasAlpha(int entry) const { return partial || (clear && opaque) || (entry == -1 && opaque); }
};

void MultiplyPixels(BYTE* p, size_t size) {
    for (size_t i = 0; i < size; i += 4) {
        const unsigned a = p[i + 3];
        // GDI's per-pixel alpha blending expects colours already multiplied by their alpha. The
        // division truncates: 200 at alpha 128 becomes 100.
        for (int c = 0; c < 3; ++c) p[i + c] = static_cast<BYTE>(p[i + c] * a / 255);
    }
}

// The loaders give 32-bit DIB sections: their pixels are premultiplied where
// they lie, which spares a copy (making and freeing a DIB section is dear on
// some systems). False when the bitmap is no such section.
bool PremultiplyInPlace(HBITMAP bitmap, int* hasAlpha) {
    DIBSECTION section;
    // GetObject fills the whole DIBSECTION only for a DIB section, and for an ordinary bitmap it
    // returns a smaller size. The width check makes sure that the pixels can be walked as one
    // unbroken array.
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) ||
        section.dsBm.bmBitsPixel != 32 || section.dsBm.bmPlanes != 1 || !section.dsBm.bmBits ||
        section.dsBm.bmWidthBytes != section.dsBm.bmWidth * 4)
        return false;
    // GDI may still hold batched drawing for this bitmap, which has to finish before its memory is
    // touched directly.
    GdiFlush();
    BYTE* p = static_cast<BYTE*>(section.dsBm.bmBits);
    const size_t size = static_cast<size_t>(section.dsBm.bmWidthBytes) * section.dsBm.bmHeight;
    AlphaScan scan;
    for (size_t i = 3; i < size; i += 4) scan.Add(p[i]);
    *hasAlpha = scan.HasAlpha(*hasAlpha) ? 1 : 0;
    // Without real alpha the colours stay untouched, because multiplying by an unused zero byte
    // would turn the image black.
    if (*hasAlpha) MultiplyPixels(p, size);
    return true;
}

}  // namespace

// Returns a new bitmap that the caller owns and leaves the original alone, or null on failure. The
// pointer in bits is into the new bitmap and ends with it. With a null hasAlpha the pixels are
// multiplied without any verdict.
HBITMAP PremultiplyAlpha(HBITMAP bitmap, int* hasAlpha, void** bits) {
    if (bits) *bits = nullptr;
    HDC screen = CreateCompatibleDC(nullptr);
    if (!screen) return nullptr;
    BITMAPINFO* header = nullptr;
    void* pixels = nullptr;
    size_t size = 0;
    HBITMAP result = nullptr;
    if (GetBitmapBits32(screen, bitmap, &header, &pixels, &size)) {
        void* target = nullptr;
        result = CreateDIBSection(screen, header, DIB_RGB_COLORS, &target, nullptr, 0);
        if (result && target) {
            memcpy(target, pixels, size);
            BYTE* p = static_cast<BYTE*>(target);
            AlphaScan scan;
            for (size_t i = 3; i < size; i += 4) scan.Add(p[i]);
            MultiplyPixels(p, size);
            if (hasAlpha) {
                // Decided over the whole image, whatever the order of its
                // pixels: a rounded corner in the last row counts as much as
                // one in the first.
                if (scan.HasAlpha(*hasAlpha)) *hasAlpha = 1;
                // The multiplication has already run, so an image found to have no alpha gets its
                // original pixels back.
                if (*hasAlpha == 0) memcpy(target, pixels, size);
            }
            if (bits) *bits = target;
        } else if (result) {
            DeleteObject(result);
            result = nullptr;
        }
    }
    free(header);
    free(pixels);
    DeleteDC(screen);
    return result;
}

// ---------------------------------------------------------------- SkinImage

SkinImage::SkinImage()
    : mirror(1), bitmap(nullptr), hasAlpha(0), drawn(0), mirroredNow(0), analysed(0), width(0), height(0),
      key(kNoKey), sourceDc_(nullptr), sourcePrevious_(nullptr) {
    InitializeCriticalSection(&lock_);
}

SkinImage::~SkinImage() {
    // GDI does not delete a bitmap that is still selected into a DC, so the source DC goes first.
    ReleaseSourceDC();
    if (bitmap) DeleteObject(bitmap);
    DeleteCriticalSection(&lock_);
}

// Made on first use and kept for later draws. Null comes back when there is no bitmap or it cannot
// be selected, and DrawNineGrid then draws nothing.
HDC SkinImage::SourceDC() {
    if (!sourceDc_ && bitmap) {
        sourceDc_ = CreateCompatibleDC(nullptr);
        if (sourceDc_) sourcePrevious_ = SelectObject(sourceDc_, bitmap);
        // A bitmap can be selected into only one DC at a time, so the selection can fail. A DC
        // without the image is of no use and is dropped.
        if (sourceDc_ && !sourcePrevious_) ReleaseSourceDC();
    }
    return sourceDc_;
}

void SkinImage::ReleaseSourceDC() {
    if (!sourceDc_) return;
    if (sourcePrevious_) SelectObject(sourceDc_, sourcePrevious_);
    DeleteDC(sourceDc_);
    sourceDc_ = nullptr;
    sourcePrevious_ = nullptr;
}

// Takes over ownership of the loaded bitmap. A null one leaves the present image as it was.
bool SkinImage::TakeLoaded(HBITMAP loaded, int alpha) {
    if (!loaded) return false;
    ReleaseSourceDC();
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
    // Zero is also the entry value for the alpha scan below, so an image that turns out fully
    // opaque is treated as having no alpha.
    hasAlpha = 0;
    if (alpha && PremultiplyOnLoad()) {
        if (PremultiplyInPlace(loaded, &hasAlpha)) {
            bitmap = loaded;
        } else {
            // The conversion made a copy, so the loaded bitmap is freed here, whereas in-place
            // conversion keeps the same handle.
            bitmap = PremultiplyAlpha(loaded, &hasAlpha, nullptr);
            DeleteObject(loaded);
        }
    } else {
        bitmap = loaded;
        // Without premultiplying, the pixels are not scanned and the loader's word on alpha
        // stands.
        hasAlpha = alpha ? 1 : 0;
    }
    const SIZE size = GetBitmapSize();
    width = size.cx;
    height = size.cy;
    return true;
}

bool SkinImage::LoadFromFile(const wchar_t* path) {
    int alpha = 0;
    HBITMAP loaded = LoadImageFromFile(path, &alpha);
    return TakeLoaded(loaded, alpha);
}

bool SkinImage::LoadFromResource(HMODULE module, const wchar_t* name) {
    if (!module) return false;
    int alpha = 0;
    HBITMAP loaded = LoadThemeBitmapResource(module, name, &alpha);
    TakeLoaded(loaded, alpha);
    return bitmap != nullptr;
}

SIZE SkinImage::GetBitmapSize() const {
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// Flips an alpha image in memory, and a second call flips it back. Images without alpha are left
// to the blit. If the mirrored copy cannot be made the bitmap becomes null, which is why
// DrawNineGrid tests it again after the call.
void SkinImage::MirrorForLayout() {
    if (!hasAlpha) return;
    ReleaseSourceDC();
    HBITMAP mirrored = bitmap ? MirrorBitmap32(bitmap) : nullptr;
    if (bitmap) DeleteObject(bitmap);
    bitmap = mirrored;
    mirroredNow = !mirroredNow;
}

// ---------------------------------------------------------------- single-colour areas

void SkinImage::FindSolidRegions(int count, bool horizontal, const RECT& m) {
    // Runs once, and only before the first draw, because a draw may mirror the bitmap and the
    // recorded areas would no longer match it.
    if (!bitmap || count < 1 || analysed || drawn) return;
    ReleaseSourceDC();
    // A single frame has no direction, so it is analysed whatever the flag says.
    if (count == 1) horizontal = false;
    analysed = 1;
    solidRegions.clear();
    if (horizontal) return;  // only vertically stacked frames are analysed

    const DWORD* pixels = nullptr;
    BITMAPINFO* header = nullptr;
    void* owned = nullptr;
    HBITMAP drawnCopy = nullptr;
    // An alpha image is read directly to keep its fourth byte. Any other image is drawn into a
    // 32-bit section, so that its own colour depth does not matter to the scan.
    if (hasAlpha) {
        HDC screen = CreateCompatibleDC(nullptr);
        if (screen && GetBitmapBits32(screen, bitmap, &header, &owned, nullptr)) pixels = static_cast<DWORD*>(owned);
        if (screen) DeleteDC(screen);
    } else {
        void* bits = nullptr;
        drawnCopy = Create32bppDib(nullptr, width, height, &bits);
        if (drawnCopy) {
            // The scratch DC ends with this block, before the section it draws into is deleted
            // below.
            ScratchDC target(nullptr, drawnCopy);
            if (target.Get() &&
                DrawStateW(target.Get(), nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 0, 0, 0, 0, DST_BITMAP)) {
                GdiFlush();
                pixels = static_cast<DWORD*>(bits);
            }
        }
    }
    if (pixels) {
        const int frameHeight = height / count;
        for (int i = 0; i < count; ++i) {
            const int y0 = i * frameHeight, y1 = y0 + frameHeight;
            // If the whole frame has one colour, one record covers it. Otherwise the four edges
            // and the middle are tried separately. Corners are left out, as DrawNineGrid blits
            // them without asking for a solid area.
            if (AddSolidRegion(pixels, 0, y0, width, y1, width, height)) continue;
            if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0) continue;
            AddSolidRegion(pixels, 0, y0 + m.top, m.left, y1 - m.bottom, width, height);
            // The top edge of the frame: with width 30, frames of 20 and margins of 4, frame 1
            // gives x 4 to 26 and y 20 to 24.
            AddSolidRegion(pixels, m.left, y0, width - m.right, y0 + m.top, width, height);
            AddSolidRegion(pixels, width - m.right, y0 + m.top, width, y1 - m.bottom, width, height);
            AddSolidRegion(pixels, m.left, y1 - m.bottom, width - m.right, y1, width, height);
            AddSolidRegion(pixels, m.left, y0 + m.top, width - m.right, y1 - m.bottom, width, height);
        }
    }
    free(header);
    free(owned);
    if (drawnCopy) DeleteObject(drawnCopy);
}

bool SkinImage::AddSolidRegion(const DWORD* pixels, int l, int t, int r, int b, int w, int h) {
    // This also turns away the empty bands that arise when a margin is 0.
    if (!pixels || l < 0 || l >= r || r > w || t < 0 || t >= b || b > h) return false;
    // Only an alpha image's fourth byte means anything.
    const DWORD mask = hasAlpha ? 0xFFFFFFFF : 0x00FFFFFF;
    // The pixels start with the bottom row, so image row t lies at h - 1 - t.
    const DWORD first = pixels[static_cast<size_t>(h - 1 - t) * w + l] & mask;
    for (int y = t; y < b; ++y) {
        const DWORD* row = pixels + static_cast<size_t>(h - 1 - y) * w;
        for (int x = l; x < r; ++x)
            if ((row[x] & mask) != first) return false;
    }
    // Red and blue change places for the COLORREF while alpha stays on top: 0x80102030 becomes
    // 0x80302010.
    const COLORREF colour = RGB((first >> 16) & 0xFF, (first >> 8) & 0xFF, first & 0xFF) | (first & 0xFF000000);
    solidRegions.push_back(SolidRegion{l, t, r, b, colour});
    return true;
}

// The rectangle has to lie within a single record. One that spans two neighbouring records is not
// found, even if their colours agree.
bool SkinImage::FindSolidRegion(const RECT& rect, SolidRegion* found) const {
    for (const SolidRegion& region : solidRegions) {
        if (rect.left >= region.left && rect.right <= region.right && rect.top >= region.top &&
            rect.bottom <= region.bottom && !IsEmptyRect(rect)) {
            if (found) *found = region;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- drawing

bool SkinImage::SolidShortcut(HDC dc, const RECT& dst, const RECT& src, bool keyedFill) const {
    SolidRegion region;
    if (!FindSolidRegion(src, &region)) return false;
    const COLORREF rgb = region.colour & 0x00FFFFFF;
    if (!hasAlpha) {
        // The area has the key colour and is therefore transparent, unless the caller draws into a
        // buffer that is itself filled with the key.
        if (!keyedFill && rgb == key) return true;
        FillSolidRect(dc, dst, rgb);
        return true;
    }
    const BYTE alpha = static_cast<BYTE>(region.colour >> 24);
    if (region.colour == 0) return true;
    if (alpha == 255) {
        FillSolidRect(dc, dst, rgb);
        return true;
    }
    // A partly transparent colour has to be blended with what lies beneath, which a fill cannot
    // do.
    return false;
}

void SkinImage::Draw(HDC dc, const RECT& dst, const RECT& src, const RECT& m, COLORREF keyColour, int sizingType,
                     bool borderOnly) {
    // Margins taller than the source would make its bands overlap, so nothing is drawn.
    if (m.top + m.bottom > Height(src)) return;
    SchemaLock guard(lock_);
    // Kept in the object, under the lock, because TileOrStretch and SolidShortcut read it further
    // down the call.
    key = keyColour;
    if (SolidShortcut(dc, dst, src, false)) return;
    if (keyColour != kNoKey && !hasAlpha) {
        const int w = Width(dst), h = Height(dst);
        if (w <= 0 || h <= 0) return;
        // The image is put together at its final size over the key colour, and then copied once at
        // equal size with the key left out. The pieces themselves can thus be stretched and tiled
        // without regard to the key.
        HBITMAP buffer = CreateCompatibleBitmap(dc, w, h);
        if (!buffer) return;
        {
            // The scratch DC must let go of the buffer before it is deleted, hence the inner
            // block.
            ScratchDC keyed(dc, buffer);
            if (keyed.Get()) {
                const RECT all = {0, 0, w, h};
                FillSolidRect(keyed.Get(), all, keyColour);
                DrawNineGrid(keyed.Get(), all, src, m, sizingType, borderOnly);
                TransparentBlit(dc, dst, keyed.Get(), all, keyColour);
            }
        }
        DeleteObject(buffer);
        return;
    }
    DrawNineGrid(dc, dst, src, m, sizingType, borderOnly);
}

void SkinImage::DrawNineGrid(HDC dc, const RECT& d, const RECT& s, const RECT& m, int sizingType, bool borderOnly) {
    if (!bitmap || m.top + m.bottom > Height(s)) return;
    // Draw already holds this lock when it calls here. A critical section may be entered again by
    // the thread that owns it.
    SchemaLock guard(lock_);
    drawn = 1;
    // This mode drops rows and columns when shrinking and does not mix neighbours, so key-coloured
    // pixels do not blend into the image's edges.
    const int oldStretch = SetStretchBltMode(dc, COLORONCOLOR);
    // Bit 1 tiles vertically and bit 2 horizontally, and an axis without its bit is stretched.
    int flags = sizingType == SizingTile ? 3 : 0;
    if (IsEmptyRect(d)) {
        SetStretchBltMode(dc, oldStretch);
        return;
    }
    const DWORD layout = DynGetLayout(dc);
    // Pixels are flipped only when their present state differs from what the layout needs, so
    // repeated draws into the same kind of DC cost nothing extra.
    if (hasAlpha && mirror) {
        if ((layout != 0 && !mirroredNow) || (layout == 0 && mirroredNow)) MirrorForLayout();
    }
    if (!bitmap) {
        SetStretchBltMode(dc, oldStretch);
        return;
    }
    {
        // Into a right-to-left DC the source DC is made for it, as the
        // system gives it that DC's layout; into any other the kept one serves.
        if (layout != 0) ReleaseSourceDC();
        // The bitmap fits into one DC at a time, so the kept source DC is released before this one
        // takes the bitmap. For a left-to-right target this object gets no bitmap and SourceDC
        // serves.
        ScratchDC perDraw(layout != 0 ? dc : nullptr, layout != 0 ? bitmap : nullptr);
        HDC src = layout != 0 ? perDraw.Get() : SourceDC();
        if (src) {
            // A plain bitmap is mirrored by the blit itself from a
            // left-to-right DC into a right-to-left one.
            if (!hasAlpha && mirror && layout != 0) DynSetLayout(src, 0);
            if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0) {
                TileOrStretch(dc, d, src, s, flags);
            } else {
                RECT n = m;  // the bands' sizes in the destination
                const int H = Height(d), V = m.top + m.bottom;
                // Applies when the target cannot hold both bands, or when the source has no middle
                // row. The bands are then scaled in proportion: H = 10 with margins 6 and 14 gives
                // 3 and 7, and the bottom grows to 8 to be even like 14.
                if (V > 0 && (H <= V || Height(s) == V)) {
                    n.top = MulDiv(H, m.top, V);
                    n.bottom = H - n.top;
                    // Keeps the bottom band's rows in step with the source's:
                    // it then overlaps the top band by one row.
                    if (n.bottom > 0 && (n.bottom & 1) != (m.bottom & 1)) n.bottom += 1;
                    // Top and bottom now fill the height, so vertical tiling is switched off and 3
                    // becomes 2.
                    if (flags) flags -= 1;
                }
                const int W = Width(d), U = m.left + m.right;
                // The same for the width, without the parity step: W = 30 with margins 20 and 40
                // gives 10 and 20.
                if (U > 0 && (W <= U || Width(s) == U)) {
                    n.left = MulDiv(W, m.left, U);
                    n.right = W - n.left;
                    if (flags) flags -= 2;
                }
                // Each row pairs a source with its destination, from top left to bottom right, so
                // 0, 2, 6 and 8 are corners and 4 is the middle.
                const RECT pieces[9][2] = {
                    {{s.left, s.top, s.left + m.left, s.top + m.top}, {d.left, d.top, d.left + n.left, d.top + n.top}},
                    {{s.left + m.left, s.top, s.right - m.right, s.top + m.top},
                     {d.left + n.left, d.top, d.right - n.right, d.top + n.top}},
                    {{s.right - m.right, s.top, s.right, s.top + m.top}, {d.right - n.right, d.top, d.right, d.top + n.top}},
                    {{s.left, s.top + m.top, s.left + m.left, s.bottom - m.bottom},
                     {d.left, d.top + n.top, d.left + n.left, d.bottom - n.bottom}},
                    {{s.left + m.left, s.top + m.top, s.right - m.right, s.bottom - m.bottom},
                     {d.left + n.left, d.top + n.top, d.right - n.right, d.bottom - n.bottom}},
                    {{s.right - m.right, s.top + m.top, s.right, s.bottom - m.bottom},
                     {d.right - n.right, d.top + n.top, d.right, d.bottom - n.bottom}},
                    {{s.left, s.bottom - m.bottom, s.left + m.left, s.bottom},
                     {d.left, d.bottom - n.bottom, d.left + n.left, d.bottom}},
                    {{s.left + m.left, s.bottom - m.bottom, s.right - m.right, s.bottom},
                     {d.left + n.left, d.bottom - n.bottom, d.right - n.right, d.bottom}},
                    {{s.right - m.right, s.bottom - m.bottom, s.right, s.bottom},
                     {d.right - n.right, d.bottom - n.bottom, d.right, d.bottom}},
                };
                for (int i = 0; i < 9; ++i) {
                    const bool corner = i == 0 || i == 2 || i == 6 || i == 8;
                    if (i == 4 && borderOnly) continue;
                    // Corners are never tiled, and they change size only when the bands were
                    // scaled above.
                    if (corner)
                        BlitPart(dc, pieces[i][1], src, pieces[i][0]);
                    else
                        TileOrStretch(dc, pieces[i][1], src, pieces[i][0], flags);
                }
            }
        }
    }
    // The stretch mode belongs to the caller's DC, so each way out after setting it puts the old
    // one back.
    SetStretchBltMode(dc, oldStretch);
}

int SkinImage::TileOrStretch(HDC dc, const RECT& d, HDC srcDc, const RECT& s, int flags) {
    if (Width(d) < 1 || Height(d) < 1 || Width(s) < 1 || Height(s) < 1) return 1;
    // A colour-keyed image draws into a buffer filled with the key, so even
    // its key-coloured areas may be filled.
    if (SolidShortcut(dc, d, s, key != kNoKey && !hasAlpha)) return 1;
    if (flags == 0) return BlitPart(dc, d, srcDc, s);
    // A source of one repeated pixel row or column looks the same stretched as tiled, so one blit
    // does the work: 1 by 20 into 100 by 20 would otherwise take 100 tiles.
    if ((Width(s) == 1 && (Height(s) == 1 || Height(s) == Height(d))) ||
        (Height(s) == 1 && (Width(s) == 1 || Width(s) == Width(d))))
        return BlitPart(dc, d, srcDc, s);
    // An axis that is not tiled gets the full target size as its step, so its loop runs once and
    // the piece is stretched along it.
    const int th = (flags & 1) ? (Height(s) < Height(d) ? Height(s) : Height(d)) : Height(d);
    const int tw = (flags & 2) ? (Width(s) < Width(d) ? Width(s) : Width(d)) : Width(d);
    for (int x = d.left; x < d.right; x += tw) {
        for (int y = d.top; y < d.bottom; y += th) {
            RECT piece = {x, y, x + tw, y + th};
            RECT from = s;
            if (flags & 1) {
                // The last tile is cut off and not squeezed, with the source shortened by the same
                // amount. A source 10 wide into 25 gives tiles of 10, 10 and 5, and the last reads
                // only 5 source columns.
                if (piece.bottom > d.bottom) piece.bottom = d.bottom;
                from.bottom = s.top + (piece.bottom - piece.top);
            }
            if (flags & 2) {
                if (piece.right > d.right) piece.right = d.right;
                from.right = s.left + (piece.right - piece.left);
            }
            BlitPart(dc, piece, srcDc, from);
        }
    }
    return 1;
}

// The last step for every piece. An empty rectangle counts as success, alpha images are blended,
// and others are copied directly at equal size. StretchBlt relies on the stretch mode set by
// DrawNineGrid.
int SkinImage::BlitPart(HDC dc, const RECT& d, HDC srcDc, const RECT& s) {
    if (Width(d) < 1 || Height(d) < 1 || Width(s) < 1 || Height(s) < 1) return 1;
    if (hasAlpha) return AlphaBlit(dc, d, srcDc, s);
    if (Width(d) == Width(s) && Height(d) == Height(s))
        return BitBlt(dc, d.left, d.top, Width(d), Height(d), srcDc, s.left, s.top, SRCCOPY);
    return StretchBlt(dc, d.left, d.top, Width(d), Height(d), srcDc, s.left, s.top, Width(s), Height(s), SRCCOPY);
}

