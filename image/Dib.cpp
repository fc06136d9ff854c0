/*
 * Holds a picture as one allocated block of header, colour table and rows padded to four bytes,
 * with an optional separate alpha plane; when isMetafile is set, the block holds enhanced metafile
 * bytes instead. info owns the block and bits points into it, so Create, CopyFrom, MoveTo and
 * Clear set or drop the two together. Mirroring and quarter turns build a second image and move it
 * into place at the end, so a failed allocation leaves the picture as it was. Pixels are reached
 * by palette index up to 8 bits and as blue, green, red bytes above.
 */
#include "image/Dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Images are stored with 1, 4, 8, 24 or 32 bits: 2 becomes 4, 5 becomes 8, and whatever lies above
// 8 becomes 24 unless it is exactly 32.
int RoundBitCount(int bitCount) {
    if (bitCount < 2) return 1;
    if (bitCount < 5) return 4;
    if (bitCount <= 8) return 8;
    if (bitCount == 32) return 32;
    return 24;
}

// Screen DC for the life of a scope.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() { if (dc_) ReleaseDC(nullptr, dc_); }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }
private:
    HDC dc_;
};

// Enhanced metafile made from the bytes a Dib keeps.
class MetafileHandle {
public:
    // SetEnhMetaFileBits builds a separate metafile from the bytes, so the handle has to be
    // deleted here while the Dib keeps its own block.
    MetafileHandle(const void* bytes, unsigned n)
        : handle_(SetEnhMetaFileBits(n, static_cast<const BYTE*>(bytes))) {}
    ~MetafileHandle() { if (handle_) DeleteEnhMetaFile(handle_); }
    MetafileHandle(const MetafileHandle&) = delete;
    MetafileHandle& operator=(const MetafileHandle&) = delete;
    HENHMETAFILE get() const { return handle_; }
private:
    HENHMETAFILE handle_;
};

bool MetafileBounds(const Dib& image, RECTL* bounds) {
    MetafileHandle metafile(image.info, image.metafileSize);
    ENHMETAHEADER header;
    if (!metafile.get() || !GetEnhMetaFileHeader(metafile.get(), sizeof header, &header)) return false;
    *bounds = header.rclBounds;
    return true;
}

}  // namespace

Dib::Dib()
    : isMetafile(0), stride(0), metafileSize(0), info(nullptr), bits(nullptr), alpha(nullptr),
      transparentColor(), transparentIndex(-1), paletteHasAlpha(0) {}

Dib::~Dib() { Clear(); }

// Frees the block and the alpha plane and resets the fields. bits is not freed, because it points
// into the block of info. Without info the image is already empty, so a second call does nothing.
void Dib::Clear() {
    if (!info) return;
    free(info);
    free(alpha);
    isMetafile = 0;
    stride = 0;
    metafileSize = 0;
    info = nullptr;
    bits = nullptr;
    alpha = nullptr;
    transparentColor = RGBQUAD();
    transparentIndex = -1;
    paletteHasAlpha = 0;
}

// Replaces the content with a zeroed image. The old picture is dropped first, so a failed call
// leaves the image empty, not unchanged. Other code relies on the zeros: RotateTile writes only
// the set bits of 1-bit images, and the RLE decoders pass over pixels without writing.
BITMAPINFOHEADER* Dib::Create(int width, int height, int bitCount) {
    Clear();
    const int bpp = RoundBitCount(bitCount);
    if (width <= 0 || height <= 0) return nullptr;
    if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > kMaxPixels)
        return nullptr;
    // The sizes are worked out in 64 bits so that they cannot wrap before the allocation. Five
    // pixels of 24 bits give 120 + 31 = 151, 151 / 32 = 4, hence 16 bytes a row.
    const unsigned long long rowBytes = (static_cast<unsigned long long>(bpp) * width + 31) / 32 * 4;
    const unsigned colors = bpp <= 8 ? 1u << bpp : 0;
    const unsigned long long total = 40 + 4ull * colors + rowBytes * height;
    void* block = calloc(1, static_cast<size_t>(total));
    if (!block) return nullptr;

    info = static_cast<BITMAPINFOHEADER*>(block);
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = width;
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = static_cast<WORD>(bpp);
    info->biCompression = BI_RGB;
    info->biSizeImage = static_cast<DWORD>(rowBytes * height);
    info->biClrUsed = colors;
    stride = static_cast<unsigned>(rowBytes);
    bits = static_cast<BYTE*>(block) + 40 + 4 * colors;
    return info;
}

// Both copies are made before Clear, so the old content survives when memory runs out. An empty
// source counts as success and empties this image.
int Dib::CopyFrom(const Dib& source) {
    if (&source == this) return 1;
    if (!source.info) {
        Clear();
        return 1;
    }
    size_t blockSize;
    if (source.isMetafile) {
        blockSize = source.metafileSize;
    } else {
        blockSize = static_cast<size_t>(source.bits - reinterpret_cast<BYTE*>(source.info)) +
                    static_cast<size_t>(source.stride) * static_cast<size_t>(source.info->biHeight);
    }
    void* block = malloc(blockSize ? blockSize : 1);
    if (!block) return 0;
    memcpy(block, source.info, blockSize);
    BYTE* alphaCopy = nullptr;
    if (source.alpha) {
        const size_t n = static_cast<size_t>(source.info->biWidth) * source.info->biHeight;
        alphaCopy = static_cast<BYTE*>(malloc(n));
        if (!alphaCopy) {
            free(block);
            return 0;
        }
        memcpy(alphaCopy, source.alpha, n);
    }
    Clear();
    isMetafile = source.isMetafile;
    stride = source.stride;
    metafileSize = source.metafileSize;
    info = static_cast<BITMAPINFOHEADER*>(block);
    // The pointer is rebuilt at the same offset in the new block; copied as it is, it would point
    // into the source's memory.
    bits = source.bits ? static_cast<BYTE*>(block) + (source.bits - reinterpret_cast<BYTE*>(source.info)) : nullptr;
    alpha = alphaCopy;
    transparentColor = source.transparentColor;
    transparentIndex = source.transparentIndex;
    paletteHasAlpha = source.paletteHasAlpha;
    return 1;
}

// Hands the block and the alpha plane over without copying pixels. This image must then forget its
// pointers, or both destructors would free the same memory. Moving onto itself has to stop early,
// since clearing the target would destroy the picture.
void Dib::MoveTo(Dib& target) {
    if (&target == this) return;
    target.Clear();
    target.isMetafile = isMetafile;
    target.stride = stride;
    target.metafileSize = metafileSize;
    target.info = info;
    target.bits = bits;
    target.alpha = alpha;
    target.transparentColor = transparentColor;
    target.transparentIndex = transparentIndex;
    target.paletteHasAlpha = paletteHasAlpha;
    isMetafile = 0;
    stride = 0;
    metafileSize = 0;
    info = nullptr;
    bits = nullptr;
    alpha = nullptr;
    transparentColor = RGBQUAD();
    transparentIndex = -1;
    paletteHasAlpha = 0;
}

int Dib::Width() const {
    if (!info) return 0;
    // The size of a metafile is not stored, so each call builds a temporary metafile to read its
    // bounds. Bytes that cannot be opened as a metafile give 0.
    if (isMetafile) {
        RECTL bounds;
        return MetafileBounds(*this, &bounds) ? bounds.right - bounds.left : 0;
    }
    return info->biWidth;
}

int Dib::Height() const {
    if (!info) return 0;
    if (isMetafile) {
        RECTL bounds;
        return MetafileBounds(*this, &bounds) ? bounds.bottom - bounds.top : 0;
    }
    return info->biHeight;
}

// Row 0 is the bottom row of the picture, as biHeight is positive.
BYTE* Dib::RowPointer(int y) const {
    if (!bits || y < 0 || y >= info->biHeight) return nullptr;
    return bits + static_cast<size_t>(stride) * y;
}

// ---- Palette ----

RGBQUAD* Dib::GetPalette() const {
    // The table lies right after the header. The other palette methods rest on this test and do
    // nothing, or return 0, when there is no table.
    if (!bits || info->biClrUsed == 0) return nullptr;
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + info->biSize);
}

int Dib::SetPaletteColor(int i, BYTE red, BYTE green, BYTE blue) {
    RGBQUAD* palette = GetPalette();
    if (!palette || i < 0 || static_cast<DWORD>(i) >= info->biClrUsed) return 0;
    palette[i].rgbBlue = blue;
    palette[i].rgbGreen = green;
    palette[i].rgbRed = red;
    palette[i].rgbReserved = 0;
    return 1;
}

void Dib::SetPalette(const RGBQUAD* entries, int n) {
    RGBQUAD* palette = GetPalette();
    if (!palette || !entries || n <= 0) return;
    // A short list leaves the remaining entries as they were; a long one is cut at the table size.
    memcpy(palette, entries, sizeof(RGBQUAD) * std::min<DWORD>(n, info->biClrUsed));
}

void Dib::SetPaletteFromArrays(int n, const BYTE* red, const BYTE* green, const BYTE* blue) {
    RGBQUAD* palette = GetPalette();
    if (!palette || !red || n <= 0) return;
    // The fallbacks run in this order so that red alone gives greys: green takes red, then blue
    // takes that green.
    if (!green) green = red;
    if (!blue) blue = green;
    const DWORD count = std::min<DWORD>(n, info->biClrUsed);
    for (DWORD i = 0; i < count; ++i) {
        palette[i].rgbBlue = blue[i];
        palette[i].rgbGreen = green[i];
        palette[i].rgbRed = red[i];
    }
}

void Dib::SetGrayPalette() {
    RGBQUAD* palette = GetPalette();
    if (!palette) return;
    const DWORD n = info->biClrUsed;
    for (DWORD i = 0; i < n; ++i) {
        // Spreads the indexes over the byte range: with 256 colours the level equals the index,
        // with 16 colours entry 1 gets 16 and entry 15 gets 240.
        const BYTE level = static_cast<BYTE>(i * 256 / n);
        palette[i].rgbBlue = palette[i].rgbGreen = palette[i].rgbRed = level;
        palette[i].rgbReserved = 0;
    }
}

// Each entry must equal its own index, so the index can serve as the brightness. A 16-colour table
// from SetGrayPalette does not pass, as its entry 1 holds 16.
int Dib::IsGrayScale() const {
    const RGBQUAD* palette = GetPalette();
    if (!palette) return 0;
    for (DWORD i = 0; i < info->biClrUsed; ++i) {
        if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i) return 0;
    }
    return 1;
}

// ---- Alpha plane ----

int Dib::AlphaCreate() {
    // An existing plane keeps its values; a new one starts at 255, fully opaque. The plane has no
    // row padding, so a pixel lies at y * biWidth + x.
    if (alpha) return 1;
    if (!bits) return 0;
    const size_t n = static_cast<size_t>(info->biWidth) * info->biHeight;
    alpha = static_cast<BYTE*>(malloc(n));
    if (!alpha) return 0;
    memset(alpha, 255, n);
    return 1;
}

void Dib::AlphaSet(int x, int y, BYTE a) {
    if (alpha && Inside(x, y)) alpha[static_cast<size_t>(y) * info->biWidth + x] = a;
}

BYTE Dib::AlphaGet(int x, int y) const {
    if (!alpha || !Inside(x, y)) return 0;
    return alpha[static_cast<size_t>(y) * info->biWidth + x];
}

void Dib::AlphaInvert() {
    if (!alpha) return;
    const size_t n = static_cast<size_t>(info->biWidth) * info->biHeight;
    for (size_t i = 0; i < n; ++i) alpha[i] = static_cast<BYTE>(255 - alpha[i]);
}

// ---- Pixels ----

BYTE* Dib::PixelAddress24(int x, int y) const {
    if (!bits || info->biClrUsed != 0) return nullptr;
    return bits + static_cast<size_t>(stride) * y + 3 * static_cast<size_t>(x);
}

// Checks nothing, so the caller must ensure that rows exist and the coordinates are inside. The
// leftmost pixel sits in the highest bits: with 4 bits x = 5 is the low half of byte 2, with 1 bit
// x = 10 is bit 5 of byte 1.
BYTE Dib::PaletteIndexAt(int x, int y) const {
    const BYTE* row = bits + static_cast<size_t>(stride) * y;
    switch (info->biBitCount) {
    case 8: return row[x];
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default: return 0;
    }
}

BYTE Dib::GetPixelIndex(int x, int y) const {
    if (!bits || info->biClrUsed == 0) return 0;
    if (Inside(x, y)) return PaletteIndexAt(x, y);
    if (transparentIndex >= 0) return static_cast<BYTE>(transparentIndex);
    return bits[0];
}

void Dib::SetPixelIndex(int x, int y, BYTE index) {
    if (!bits || info->biClrUsed == 0 || !Inside(x, y)) return;
    BYTE* row = bits + static_cast<size_t>(stride) * y;
    switch (info->biBitCount) {
    case 8:
        row[x] = index;
        break;
    case 4: {
        BYTE& b = row[x >> 1];
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (index & 0x0F))
                    : static_cast<BYTE>((b & 0x0F) | (index << 4));
        break;
    }
    case 1: {
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        if (index) row[x >> 3] |= mask;
        else row[x >> 3] &= static_cast<BYTE>(~mask);
        break;
    }
    default:
        break;
    }
}

void Dib::SetPixelColor(int x, int y, RGBQUAD color, bool setAlpha) {
    if (!Inside(x, y)) return;
    const int bpp = info->biBitCount;
    if (bpp <= 8) {
        const RGBQUAD* palette = GetPalette();
        if (!palette) return;
        // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry beats this
        // start value. On equal distances the lower index wins.
        long best = 200000;
        BYTE bestIndex = 0;
        for (DWORD i = 0; i < info->biClrUsed; ++i) {
            const long db = palette[i].rgbBlue - color.rgbBlue;
            const long dg = palette[i].rgbGreen - color.rgbGreen;
            const long dr = palette[i].rgbRed - color.rgbRed;
            const long d = db * db + dg * dg + dr * dr;
            if (d < best) {
                best = d;
                bestIndex = static_cast<BYTE>(i);
                if (d == 0) break;
            }
        }
        SetPixelIndex(x, y, bestIndex);
    } else if (bpp == 24 || bpp == 32) {
        BYTE* p = bits + static_cast<size_t>(stride) * y + static_cast<size_t>(x) * (bpp / 8);
        p[0] = color.rgbBlue;
        p[1] = color.rgbGreen;
        p[2] = color.rgbRed;
    }
    if (setAlpha) AlphaSet(x, y, color.rgbReserved);
}

void Dib::SetPixelRGB(int x, int y, COLORREF color) {
    RGBQUAD c;
    c.rgbBlue = GetBValue(color);
    c.rgbGreen = GetGValue(color);
    c.rgbRed = GetRValue(color);
    c.rgbReserved = 0;
    SetPixelColor(x, y, c, false);
}

// ---- Transformations ----

int Dib::FlipUpDown() {
    if (!bits) return 0;
    const int h = info->biHeight;
    const size_t w = static_cast<size_t>(info->biWidth);
    // Swaps row i with row h - 1 - i in place: for h = 5 the pairs are 0 and 4, 1 and 3, and row 2
    // stays. Going beyond the half would swap the rows back. Alpha rows move in the same pass to
    // stay with their pixels.
    for (int i = 0; i < h / 2; ++i) {
        BYTE* a = bits + static_cast<size_t>(stride) * i;
        BYTE* b = bits + static_cast<size_t>(stride) * (h - 1 - i);
        std::swap_ranges(a, a + stride, b);
        if (alpha) std::swap_ranges(alpha + w * i, alpha + w * (i + 1), alpha + w * (h - 1 - i));
    }
    return 1;
}

int Dib::MirrorLeftRight() {
    if (isMetafile || !bits) return 0;
    Dib result;
    // The full copy brings header, colour table and transparency along. This image stays an
    // unchanged source meanwhile, as mirroring a row onto itself this way would overwrite pixels
    // still to be read.
    if (!result.CopyFrom(*this)) return 0;
    const int w = info->biWidth;
    const int h = info->biHeight;
    const int bpp = info->biBitCount;
    for (int y = 0; y < h; ++y) {
        const BYTE* src = RowPointer(y);
        BYTE* dst = result.RowPointer(y);
        if (bpp == 8) {
            for (int x = 0; x < w; ++x) dst[x] = src[w - 1 - x];
        } else if (bpp == 24 || bpp == 32) {
            // 32-bit rows move whole 4-byte pixels, or their fourth bytes would stay put.
            const int n = bpp / 8;
            for (int x = 0; x < w; ++x) memcpy(dst + n * x, src + n * (w - 1 - x), n);
        } else {
            // With 1 or 4 bits several pixels share a byte, so reversing bytes is not enough and
            // each pixel moves by its index.
            for (int x = 0; x < w; ++x) result.SetPixelIndex(x, y, GetPixelIndex(w - 1 - x, y));
        }
        if (alpha) {
            const BYTE* a = alpha + static_cast<size_t>(w) * y;
            BYTE* b = result.alpha + static_cast<size_t>(w) * y;
            for (int x = 0; x < w; ++x) b[x] = a[w - 1 - x];
        }
    }
    result.MoveTo(*this);
    return 1;
}

// Keeps what a new image made by a transformation would otherwise lose: the
// resolution (its axes exchanged by a quarter turn) and the transparency.
void Dib::CarryOverFields(Dib& target, bool swapResolution) const {
    target.info->biXPelsPerMeter = swapResolution ? info->biYPelsPerMeter : info->biXPelsPerMeter;
    target.info->biYPelsPerMeter = swapResolution ? info->biXPelsPerMeter : info->biYPelsPerMeter;
    target.info->biClrImportant = info->biClrImportant;
    target.transparentColor = transparentColor;
    target.transparentIndex = transparentIndex;
    target.paletteHasAlpha = paletteHasAlpha;
}

namespace {

// Side of the square destination tiles. Source columns are read across rows, and a tile touches at
// most 64 source rows, which suits the processor cache; the result does not depend on the value.
const int kTile = 64;

// Destination (x, y) takes source (sx, sy): for a left turn sx = y and
// sy = H - 1 - x, for a right turn sx = W - 1 - y and sy = x. Within one
// destination row the source column is fixed and the source row steps by one.
void RotateTile(const Dib& src, Dib& dst, bool left, int x0, int x1, int y0, int y1) {
    const int W = src.info->biWidth;
    const int H = src.info->biHeight;
    const int bpp = src.info->biBitCount;
    const ptrdiff_t srcStride = src.stride;
    for (int y = y0; y < y1; ++y) {
        // Take a source 3 wide and 2 high turned left: destination (0, 0) gets sx = 0 and sy = 2 -
        // 1 - 0 = 1. With rows stored bottom up, that is the top left corner going to the bottom
        // left.
        const int sx = left ? y : W - 1 - y;
        const int sy0 = left ? H - 1 - x0 : x0;
        // A left turn walks the source rows backwards, so the stride is held in a signed type
        // before it is negated.
        const ptrdiff_t step = left ? -srcStride : srcStride;
        BYTE* drow = dst.bits + static_cast<size_t>(dst.stride) * y;
        switch (bpp) {
        case 24: {
            const BYTE* s = src.bits + srcStride * sy0 + 3 * static_cast<ptrdiff_t>(sx);
            BYTE* d = drow + 3 * static_cast<size_t>(x0);
            for (int x = x0; x < x1; ++x, s += step, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
            break;
        }
        case 32: {
            const BYTE* s = src.bits + srcStride * sy0 + 4 * static_cast<ptrdiff_t>(sx);
            BYTE* d = drow + 4 * static_cast<size_t>(x0);
            for (int x = x0; x < x1; ++x, s += step, d += 4) memcpy(d, s, 4);
            break;
        }
        case 8: {
            const BYTE* s = src.bits + srcStride * sy0 + sx;
            for (int x = x0; x < x1; ++x, s += step) drow[x] = *s;
            break;
        }
        case 1: {
            // The destination starts zeroed; only set bits are carried over.
            const BYTE* s = src.bits + srcStride * sy0 + (sx >> 3);
            const BYTE srcMask = static_cast<BYTE>(0x80 >> (sx & 7));
            for (int x = x0; x < x1; ++x, s += step) {
                if (*s & srcMask) drow[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
            }
            break;
        }
        default:
            for (int x = x0; x < x1; ++x) {
                const int sy = left ? H - 1 - x : x;
                dst.SetPixelIndex(x, y, src.PaletteIndexAt(sx, sy));
            }
            break;
        }
    }
    if (src.alpha) {
        for (int y = y0; y < y1; ++y) {
            const int sx = left ? y : W - 1 - y;
            BYTE* d = dst.alpha + static_cast<size_t>(dst.info->biWidth) * y;
            for (int x = x0; x < x1; ++x) {
                const int sy = left ? H - 1 - x : x;
                d[x] = src.AlphaAt(sx, sy);
            }
        }
    }
}

}  // namespace

int Dib::RotateLeft() { return RotateQuarter(true); }

int Dib::RotateRight() { return RotateQuarter(false); }

int Dib::RotateQuarter(bool left) {
    if (isMetafile || !bits) return 0;
    Dib result;
    // Width and height change places. The depth stays the same, so both colour tables have the
    // same size and the entries can be copied as one piece.
    if (!result.Create(info->biHeight, info->biWidth, info->biBitCount)) return 0;
    if (info->biClrUsed) {
        memcpy(result.GetPalette(), GetPalette(), sizeof(RGBQUAD) * std::min<DWORD>(256, info->biClrUsed));
    }
    if (alpha && !result.AlphaCreate()) return 0;
    const int dw = result.info->biWidth;
    const int dh = result.info->biHeight;
    for (int x0 = 0; x0 < dw; x0 += kTile) {
        for (int y0 = 0; y0 < dh; y0 += kTile) {
            RotateTile(*this, result, left, x0, std::min(x0 + kTile, dw), y0, std::min(y0 + kTile, dh));
        }
    }
    // This must come before MoveTo, which clears this image and with it the fields to be carried
    // over.
    CarryOverFields(result, true);
    result.MoveTo(*this);
    return 1;
}

// ---- GDI exchange ----

int Dib::FromHBITMAP(HBITMAP bitmap, int bitCount) {
    if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP) return 0;
    BITMAP bm;
    if (GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm) return 0;
    const int height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    // -1 asks for the bitmap's own depth. Create may still round it, 16 to 24 for instance, and
    // GetDIBits then converts the pixels to the depth in the header.
    const int bpp = bitCount == -1 ? bm.bmPlanes * bm.bmBitsPixel : bitCount;
    if (!Create(bm.bmWidth, height, bpp)) return 0;
    // GetDIBits rewrites the colour count; the image's own layout must stay.
    const DWORD colors = info->biClrUsed;
    ScreenDC screen;
    const int rows = GetDIBits(screen.get(), bitmap, 0, height, bits, reinterpret_cast<BITMAPINFO*>(info),
                               DIB_RGB_COLORS);
    info->biClrUsed = colors;
    if (rows == 0) {
        // Create has already dropped the old picture, so a failed read leaves an empty image
        // instead of a blank one.
        Clear();
        return 0;
    }
    return 1;
}

// Draws the picture into a new bitmap, which the caller owns and must release with DeleteObject.
// Null means an empty image or a failed GDI call. The alpha plane is not applied.
HBITMAP Dib::ToHBITMAP() const {
    const int w = Width();
    const int h = Height();
    if (w <= 0 || h <= 0) return nullptr;
    ScreenDC screen;
    HDC memory = CreateCompatibleDC(screen.get());
    if (!memory) return nullptr;
    // The bitmap is made to match the screen DC, because a new memory DC holds a 1 by 1 monochrome
    // bitmap and would yield a monochrome result.
    HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), w, h);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (isMetafile) {
            RECT rect = {0, 0, w, h};
            // A metafile paints only what its records draw, so the new bitmap needs a defined
            // background first.
            FillRect(memory, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            MetafileHandle metafile(info, metafileSize);
            if (metafile.get()) PlayEnhMetaFile(memory, metafile.get(), &rect);
        } else {
            SetStretchBltMode(memory, COLORONCOLOR);
            SetDIBitsToDevice(memory, 0, 0, w, h, 0, 0, 0, h, bits, reinterpret_cast<const BITMAPINFO*>(info),
                              DIB_RGB_COLORS);
        }
        // The bitmap must be out of the DC before the caller gets it, since a selected bitmap
        // cannot be selected into another DC.
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    return bitmap;
}
