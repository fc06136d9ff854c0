/*
 * Draws and converts the 32-bit bitmaps of the skin engine, with GDI paths to fall back on where
 * msimg32 cannot be used. AlphaBlit and TransparentBlit choose between msimg32 and the code here,
 * and both only look at a binding that AlphaBlitSoftware creates, so blits made before the first
 * software blend do not use the DLL. The software blend copies source and background into DIB
 * sections, mixes them in memory with BlendPremultiplied and copies the result back. Functions
 * returning int give 0 on failure, and bitmaps they create for a caller are the caller's to
 * delete.
 */
#include "skin/theme/GdiHelpers.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/String.h"
#include "skin/window/OsVersion.h"
#include "ui/framework/Gdi.h"

namespace {

// Set by Instance and cleared by the destructor, so that Existing can look for the binding without
// loading the DLL.
std::atomic<Msimg32*> msimg32Binding{nullptr};

// Takes long long so that the product of two int sizes cannot overflow: 4096 by 4096 is exactly
// the limit and passes, 4097 by 4096 does not.
bool SizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width * height <= kMaxThemePixels;
}

// Owns a bitmap and deletes it on every way out. Declare it before the ScratchDC that selects the
// bitmap: the DC is then destroyed first, and DeleteObject does not fail on a bitmap still
// selected.
struct BitmapHolder {
    explicit BitmapHolder(HBITMAP b = nullptr) : bitmap(b) {}
    ~BitmapHolder() {
        if (bitmap) DeleteObject(bitmap);
    }
    BitmapHolder(const BitmapHolder&) = delete;
    BitmapHolder& operator=(const BitmapHolder&) = delete;
    HBITMAP bitmap;
};

// GetObjectW fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
// returns the smaller size of a BITMAP, and the bitmap is refused because its pixels cannot be
// addressed.
bool GetDibSection(HBITMAP bitmap, DIBSECTION& section) {
    return bitmap && GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) &&
           section.dsBm.bmBitsPixel == 32 && section.dsBm.bmPlanes == 1 && section.dsBm.bmBits;
}

}  // namespace

// ---------------------------------------------------------------- msimg32

Msimg32::Msimg32() {
    // If the DLL does not load, the three pointers stay null and the blits take their fallback.
    if (library_.Load(L"msimg32.dll")) {
        library_.GetProc("AlphaBlend", alphaBlend);
        library_.GetProc("TransparentBlt", transparentBlt);
        library_.GetProc("GradientFill", gradientFill);
    }
}

Msimg32::~Msimg32() {
    // Cleared before the DLL is freed, so that Existing no longer hands out entry points into an
    // unloaded library.
    msimg32Binding.store(nullptr);
    library_.Free();
}

Msimg32& Msimg32::Instance() {
    static Msimg32 instance;
    msimg32Binding.store(&instance);
    return instance;
}

Msimg32* Msimg32::Existing() { return msimg32Binding.load(); }

// ---------------------------------------------------------------- blits

int AlphaBlit(HDC dc, const RECT& d, HDC srcDc, const RECT& s) {
    const int w = d.right - d.left, h = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const OsVersion& os = OsVersion::Instance();
    // A mirrored DC on Windows 9x goes straight to the software blend, which handles the mirroring
    // itself.
    if (DynGetLayout(dc) != 0 && os.IsWin9x())
        return AlphaBlitSoftware(dc, d.left, d.top, w, h, srcDc, s.left, s.top, sw, sh);
    Msimg32* msimg = Msimg32::Existing();
    // Before NT 5 msimg32 is used only for a source starting at 0,0 and a destination not above
    // the DC's top; other rectangles are blended in software.
    if (msimg && msimg->alphaBlend && (os.IsNT5OrLater() || (s.left == 0 && s.top == 0 && d.top >= 0))) {
        // A constant alpha of 255 leaves the per-pixel alpha alone to decide, and AC_SRC_ALPHA
        // expects premultiplied colours, as BlendPremultiplied does.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        return msimg->alphaBlend(dc, d.left, d.top, w, h, srcDc, s.left, s.top, sw, sh, blend);
    }
    return AlphaBlitSoftware(dc, d.left, d.top, w, h, srcDc, s.left, s.top, sw, sh);
}

// The source is stretched to the destination's size first, so that source, background and output
// are three bitmaps of w by h that can be blended pixel by pixel.
int AlphaBlitSoftware(HDC dc, int x, int y, int w, int h, HDC srcDc, int sx, int sy, int sw, int sh) {
    // Called for its side effect: from here on Existing finds the binding and AlphaBlit can use
    // msimg32.
    Msimg32::Instance();
    const bool srcMirrored = DynGetLayout(srcDc) != 0;
    const bool dstMirrored = DynGetLayout(dc) != 0;
    BitmapHolder source(Create32bppDib(dc, w, h, nullptr));
    BitmapHolder background(Create32bppDib(dc, w, h, nullptr));
    BitmapHolder output(Create32bppDib(dc, w, h, nullptr));
    if (!source.bitmap || !background.bitmap || !output.bitmap) return 0;
    int result = 0;
    {
        ScratchDC first(srcDc, source.bitmap);
        ScratchDC second(srcDc, background.bitmap);
        if (!first.Ok() || !second.Ok()) return 0;
        for (HDC scratch : {first.Get(), second.Get()}) {
            // Layout 0 makes the scratch DCs run left to right; the mirroring of the real DCs is
            // dealt with in the blend.
            DynSetLayout(scratch, 0);
            // COLORONCOLOR drops surplus pixels whole. The default mode would AND them together
            // and spoil colours and alpha.
            SetStretchBltMode(scratch, COLORONCOLOR);
        }
        if (!StretchBlt(first.Get(), 0, 0, w, h, srcDc, sx, sy, sw, sh, SRCCOPY)) return 0;
        if (!BitBlt(second.Get(), 0, 0, w, h, dc, x, y, SRCCOPY)) return 0;
    }
    // The DIB sections are out of every DC now, so their bits are current.
    GdiFlush();
    result = BlendPremultiplied(source.bitmap, srcMirrored, background.bitmap, dstMirrored, output.bitmap);
    if (result) {
        ScratchDC out(srcDc, output.bitmap);
        if (!out.Ok()) return 0;
        DynSetLayout(out.Get(), 0);
        // The blend has already reversed the columns of a mirrored background, so GDI must not
        // flip the output again.
        const DWORD rop = SRCCOPY | (dstMirrored ? NOMIRRORBITMAP : 0);
        result = BitBlt(dc, x, y, w, h, out.Get(), 0, 0, rop) ? 1 : 0;
    }
    return result;
}

int BlendPremultiplied(HBITMAP src, bool srcMirrored, HBITMAP dst, bool dstMirrored, HBITMAP out) {
    DIBSECTION s, d, o;
    if (!GetDibSection(src, s) || !GetDibSection(dst, d) || !GetDibSection(out, o)) return 0;
    // Equal width and depth let one stride serve all three bitmaps.
    if (!SameBitmapFormat(s.dsBm, d.dsBm) || !SameBitmapFormat(s.dsBm, o.dsBm)) return 0;
    const int width = o.dsBm.bmWidth;
    const int height = o.dsBm.bmHeight;
    const size_t stride = static_cast<size_t>(o.dsBm.bmWidthBytes);
    for (int row = 0; row < height; ++row) {
        const BYTE* sRow = static_cast<const BYTE*>(s.dsBm.bmBits) + row * stride;
        const BYTE* dRow = static_cast<const BYTE*>(d.dsBm.bmBits) + row * stride;
        BYTE* oRow = static_cast<BYTE*>(o.dsBm.bmBits) + row * stride;
        for (int x = 0; x < width; ++x) {
            // A mirrored bitmap is read from the right: with a width of 10, output column 0 takes
            // column 9.
            const BYTE* sp = sRow + 4 * (srcMirrored ? width - 1 - x : x);
            const BYTE* dp = dRow + 4 * (dstMirrored ? width - 1 - x : x);
            BYTE* op = oRow + 4 * x;
            // The source colour already contains its alpha, so only the background is scaled. With
            // source 64, alpha 128 and background 200, keep is 127 and the result 64 + 200 * 127 /
            // 255 = 64 + 99 = 163. The output's alpha byte is not written.
            const unsigned keep = 255u - sp[3];
            for (int c = 0; c < 3; ++c) {
                // A theme drawn without premultiplication has colours above
                // their alpha; the sum then saturates instead of wrapping.
                const unsigned v = sp[c] + dp[c] * keep / 255u;
                op[c] = static_cast<BYTE>(v > 255u ? 255u : v);
            }
        }
    }
    return 1;
}

// Does not load msimg32 itself: without an existing binding, or before NT 5, the mask version does
// the work.
int TransparentBlit(HDC dc, const RECT& d, HDC srcDc, const RECT& s, COLORREF key) {
    const int w = d.right - d.left, h = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    Msimg32* msimg = Msimg32::Existing();
    if (OsVersion::Instance().IsNT5OrLater() && msimg && msimg->transparentBlt)
        return msimg->transparentBlt(dc, d.left, d.top, w, h, srcDc, s.left, s.top, sw, sh, key);
    return TransparentBlitMask(dc, d.left, d.top, w, h, srcDc, s.left, s.top, sw, sh, key);
}

// Cuts a hole into the destination with a mask and ORs the image into it. Where the source has the
// key colour the mask is white and the copy black, so the destination survives both steps;
// elsewhere the mask is black and the copy's colour replaces what was there.
int TransparentBlitMask(HDC dc, int x, int y, int w, int h, HDC srcDc, int sx, int sy, int sw, int sh,
                        COLORREF key) {
    if (!dc || !srcDc || sw <= 0 || sh <= 0) return 0;
    // A monochrome bitmap blitted to a colour DC paints its 1 bits in the background colour and
    // its 0 bits in the text colour, so the mask needs exactly white and black here. Both are
    // restored at the end, also after a failure.
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    int ok = 0;
    {
        BitmapHolder copyBitmap(CreateCompatibleBitmap(dc, sw, sh));
        BitmapHolder maskBitmap(CreateBitmap(sw, sh, 1, 1, nullptr));
        if (copyBitmap.bitmap && maskBitmap.bitmap) {
            ScratchDC copy(srcDc, copyBitmap.bitmap);
            ScratchDC mask(dc, maskBitmap.bitmap);
            if (copy.Ok() && mask.Ok()) {
                ok = BitBlt(copy.Get(), 0, 0, sw, sh, srcDc, sx, sy, SRCCOPY) != FALSE;
                // Colour to monochrome: 1 where the pixel is the background colour.
                SetBkColor(copy.Get(), key);
                ok = ok && BitBlt(mask.Get(), 0, 0, sw, sh, copy.Get(), 0, 0, SRCCOPY);
                // Turns the key pixels of the copy black, with the mask's colours reversed for
                // this one blit. A black key needs no such step.
                if (key != RGB(0, 0, 0)) {
                    SetBkColor(copy.Get(), RGB(0, 0, 0));
                    SetTextColor(copy.Get(), RGB(255, 255, 255));
                    ok = ok && BitBlt(copy.Get(), 0, 0, sw, sh, mask.Get(), 0, 0, SRCAND);
                }
                // The AND must come before the OR, as it clears the pixels that the copy then
                // fills.
                if (w == sw && h == sh) {
                    ok = ok && BitBlt(dc, x, y, w, h, mask.Get(), 0, 0, SRCAND);
                    ok = ok && BitBlt(dc, x, y, w, h, copy.Get(), 0, 0, SRCPAINT);
                } else {
                    ok = ok && StretchBlt(dc, x, y, w, h, mask.Get(), 0, 0, sw, sh, SRCAND);
                    ok = ok && StretchBlt(dc, x, y, w, h, copy.Get(), 0, 0, sw, sh, SRCPAINT);
                }
            }
        }
    }
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------- 32-bit pixels

HBITMAP Create32bppDib(HDC dc, int width, int height, void** bits) {
    // Cleared first, so a refused size also leaves a null pointer. The pixels belong to the bitmap
    // and go with it.
    if (bits) *bits = nullptr;
    if (!SizeAllowed(width, height)) return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bits) *bits = bitmap ? pixels : nullptr;
    return bitmap;
}

// Asks GetDIBits twice, first for the header and then for the pixels. The outputs are set only on
// success, so after a failure there is nothing to free.
int GetBitmapBits32(HDC dc, HBITMAP bitmap, BITMAPINFO** header, void** bits, size_t* size) {
    if (header) *header = nullptr;
    if (bits) *bits = nullptr;
    if (size) *size = 0;
    if (!dc || !bitmap || !header || !bits) return 0;
    // The query may write masks or a colour table after the header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } query = {};
    query.header.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0, GetDIBits only fills in the header.
    if (!GetDIBits(dc, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&query), DIB_RGB_COLORS))
        return 0;
    const long long width = query.header.biWidth;
    // Widened before the sign is changed, because the lowest LONG has no positive counterpart.
    const long long height = query.header.biHeight < 0 ? -static_cast<long long>(query.header.biHeight)
                                                       : query.header.biHeight;
    if (query.header.biBitCount != 32 || !SizeAllowed(width, height)) return 0;
    const size_t bytes = static_cast<size_t>(width * height * 4);
    const size_t blockSize = sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);
    BITMAPINFO* block = static_cast<BITMAPINFO*>(calloc(1, blockSize));
    void* pixels = malloc(bytes);
    if (!block || !pixels) {
        free(block);
        free(pixels);
        return 0;
    }
    block->bmiHeader = query.header;
    // Ask for plain B, G, R, A rows, bottom-up, whatever the bitmap reported.
    block->bmiHeader.biHeight = static_cast<LONG>(height);
    block->bmiHeader.biCompression = BI_RGB;
    block->bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    block->bmiHeader.biClrUsed = 0;
    block->bmiHeader.biClrImportant = 0;
    // Fewer rows than asked for count as a failure.
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels, block, DIB_RGB_COLORS) !=
        static_cast<int>(height)) {
        free(block);
        free(pixels);
        return 0;
    }
    // Set again because GetDIBits may have rewritten the header, which MirrorBitmap32 hands to
    // CreateDIBSection.
    block->bmiHeader.biCompression = BI_RGB;
    *header = block;
    *bits = pixels;
    if (size) *size = bytes;
    return 1;
}

// Returns a new bitmap with each row reversed, or null, and leaves the given one as it is. Rows of
// 32-bit pixels have no padding, so row y starts at y * width; with a width of 4, column 0 takes
// column 3.
HBITMAP MirrorBitmap32(HBITMAP bitmap) {
    HDC screen = CreateCompatibleDC(nullptr);
    if (!screen) return nullptr;
    BITMAPINFO* header = nullptr;
    void* bits = nullptr;
    HBITMAP mirrored = nullptr;
    if (GetBitmapBits32(screen, bitmap, &header, &bits, nullptr)) {
        void* target = nullptr;
        mirrored = CreateDIBSection(screen, header, DIB_RGB_COLORS, &target, nullptr, 0);
        if (mirrored && target) {
            const int width = header->bmiHeader.biWidth;
            const int height = header->bmiHeader.biHeight;
            for (int y = 0; y < height; ++y) {
                const DWORD* from = static_cast<const DWORD*>(bits) + static_cast<size_t>(y) * width;
                DWORD* to = static_cast<DWORD*>(target) + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x) to[x] = from[width - 1 - x];
            }
        }
    }
    // Both are still null when the read failed, which free accepts.
    free(header);
    free(bits);
    DeleteDC(screen);
    return mirrored;
}

bool SameBitmapFormat(const BITMAP& a, const BITMAP& b) {
    return a.bmBitsPixel == b.bmBitsPixel && a.bmPlanes == b.bmPlanes && a.bmWidth == b.bmWidth &&
           a.bmHeight == b.bmHeight;
}

// ---------------------------------------------------------------- layout and windows

namespace {

using GetLayoutFn = DWORD(WINAPI*)(HDC);
using SetLayoutFn = DWORD(WINAPI*)(HDC, DWORD);

// GetModuleHandleW takes no reference, so there is nothing to release; the result is null where
// GDI32 lacks the function.
template <class F>
F Gdi32Proc(const char* name) {
    HMODULE gdi = GetModuleHandleW(L"GDI32.DLL");
    return gdi ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(gdi, name))) : nullptr;
}

}  // namespace

DWORD DynGetLayout(HDC dc) {
    static const GetLayoutFn getLayout = Gdi32Proc<GetLayoutFn>("GetLayout");
    if (!getLayout) return 0;
    const DWORD layout = getLayout(dc);
    // An error counts as unmirrored, since callers take any value but 0 for a mirrored DC.
    return layout == GDI_ERROR ? 0 : layout;
}

// Returns the previous layout, or 0 where the call does not exist; unlike DynGetLayout it passes
// GDI_ERROR on.
DWORD DynSetLayout(HDC dc, DWORD layout) {
    static const SetLayoutFn setLayout = Gdi32Proc<SetLayoutFn>("SetLayout");
    if (!setLayout) return 0;
    return setLayout(dc, layout);
}

// In a right-to-left window x counts from the right edge: for a window from 100 to 500, screen x
// 450 becomes 50 instead of 350. For an invalid window the rectangle is empty and the style 0, so
// the point stays unchanged.
void ScreenToWindowPoint(HWND window, POINT& point) {
    RECT rect = {0, 0, 0, 0};
    if (!IsWindow(window) || !GetWindowRect(window, &rect)) SetRectEmpty(&rect);
    point.y -= rect.top;
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
        point.x = rect.right - point.x;
    else
        point.x -= rect.left;
}

void GetWindowTextDefProc(HWND window, String& text) {
    const LRESULT length = DefWindowProcW(window, WM_GETTEXTLENGTH, 0, 0);
    // The upper bound keeps the length plus its terminator within an int.
    if (length <= 0 || length > 0x7FFFFFF) {
        text.Empty();
        return;
    }
    wchar_t* buffer = text.GetBuffer(static_cast<int>(length) + 1);
    const LRESULT copied = DefWindowProcW(window, WM_GETTEXT, static_cast<WPARAM>(length) + 1,
                                          reinterpret_cast<LPARAM>(buffer));
    // The count excludes the terminator; one outside the expected range leaves the text empty.
    text.ReleaseBuffer(copied >= 0 && copied <= length ? static_cast<int>(copied) : 0);
}

// Falls back to 32 by 32 for a null icon or when its data cannot be read.
void GetIconSize(HICON icon, int& width, int& height) {
    width = 32;
    height = 32;
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info)) return;
    BITMAP mask = {};
    if (info.hbmMask && GetObjectW(info.hbmMask, sizeof(mask), &mask)) {
        width = mask.bmWidth;
        // A monochrome icon keeps its AND and XOR masks in one double-height bitmap.
        height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    }
    // GetIconInfo creates both bitmaps for the caller, so they are deleted here whether or not the
    // size was read.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
}

// Polygon draws the outline with the pen and fills with the brush, so both get the same colour; it
// closes the figure from the last point to the first itself.
void FillTriangle(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3, COLORREF colour) {
    SelectedPen pen(dc, colour);
    SelectedBrush brush(dc, colour);
    POINT points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    Polygon(dc, points, 3);
}
