#include "skin/theme/PaintBuffer.h"

#include "skin/theme/GdiHelpers.h"

namespace {

// A palette display (or a palette bitmap as the target) gets a bitmap of
// its own format: a 32-bit DIB would be dithered on the way there. For a
// memory DC the bitmap answers; otherwise the device does, which under Wine
// costs a tenth of a millisecond, so it is asked only when a buffer is made.
bool IsPaletteTarget(HDC target) {
    if (GetObjectType(target) == OBJ_MEMDC) {
        BITMAP info = {};
        if (GetObjectW(GetCurrentObject(target, OBJ_BITMAP), sizeof(info), &info)) return info.bmBitsPixel < 16;
    }
    return GetDeviceCaps(target, BITSPIXEL) < 16;
}

// A 32-bit DIB section: under Wine copying it to a window is many times
// quicker than copying a bitmap made compatible with the window's DC.
HBITMAP CreateBuffer(HDC target, int width, int height, bool palette) {
    if (palette) return CreateCompatibleBitmap(target, width, height);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

struct PaintBuffer::Cache {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width = 0;
    int height = 0;
    bool palette = false;
    bool busy = false;

    ~Cache() { Free(); }
    void Free() {
        if (dc) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
        dc = nullptr;
        bitmap = nullptr;
        previous = nullptr;
        width = height = 0;
    }
    bool Fit(HDC target, int w, int h) {
        // A window's DC is taken to keep the display's format from buffer to
        // buffer; a display switched to or from a palette mode while the
        // program runs is drawn through the old buffer's format, still right.
        if (dc && w <= width && h <= height &&
            (GetObjectType(target) != OBJ_MEMDC || IsPaletteTarget(target) == palette))
            return true;
        Free();
        palette = IsPaletteTarget(target);
        // Grown a little past the request, so that a window being sized does
        // not make a new bitmap at every step.
        const int bw = w + w / 4, bh = h + h / 4;
        dc = CreateCompatibleDC(target);
        bitmap = dc ? CreateBuffer(target, bw, bh, palette) : nullptr;
        if (!bitmap) {
            Free();
            return false;
        }
        previous = SelectObject(dc, bitmap);
        width = bw;
        height = bh;
        return true;
    }
};

PaintBuffer::PaintBuffer(HDC target, const RECT& rect, const RECT* exclude)
    : target_(target), rect_(rect), exclude_(exclude ? *exclude : RECT{}), dc_(target), cache_(nullptr), ownDc_(nullptr), ownBitmap_(nullptr),
      ownPrevious_(nullptr) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!target || w <= 0 || h <= 0) return;
    static thread_local Cache caches[kLevels];
    Cache* cache = nullptr;
    for (Cache& level : caches) {
        if (!level.busy) {
            cache = &level;
            break;
        }
    }
    if (cache && cache->Fit(target, w, h)) {
        cache->busy = true;
        cache_ = cache;
        dc_ = cache->dc;
    } else {
        // Deeper nesting than the kept levels gets a buffer of its own.
        ownDc_ = CreateCompatibleDC(target);
        ownBitmap_ = ownDc_ ? CreateBuffer(target, w, h, IsPaletteTarget(target)) : nullptr;
        if (!ownBitmap_) {
            if (ownDc_) DeleteDC(ownDc_);
            ownDc_ = nullptr;
            return;
        }
        ownPrevious_ = SelectObject(ownDc_, ownBitmap_);
        dc_ = ownDc_;
    }
    SetViewportOrgEx(dc_, -rect.left, -rect.top, nullptr);
}

PaintBuffer::~PaintBuffer() {
    if (dc_ == target_) return;
    const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    SetViewportOrgEx(dc_, 0, 0, nullptr);
    if (IsRectEmpty(&exclude_)) {
        BitBlt(target_, rect_.left, rect_.top, w, h, dc_, 0, 0, SRCCOPY);
    } else {
        const int saved = SaveDC(target_);
        ExcludeClipRect(target_, exclude_.left, exclude_.top, exclude_.right, exclude_.bottom);
        BitBlt(target_, rect_.left, rect_.top, w, h, dc_, 0, 0, SRCCOPY);
        RestoreDC(target_, saved);
    }
    if (cache_) {
        // Whatever a paint left selected, set or clipped goes back for the
        // next one.
        DynSetLayout(dc_, 0);
        SelectClipRgn(dc_, nullptr);
        SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        cache_->busy = false;
    } else {
        SelectObject(ownDc_, ownPrevious_);
        DeleteDC(ownDc_);
        DeleteObject(ownBitmap_);
    }
}
