#pragma once
// Helpers of the theme drawing tests: 32-bit canvases read back pixel by
// pixel, and bitmaps made from a pixel function.

#include <windows.h>

#include <functional>
#include <string>

namespace drawtest {

// 0xAARRGGBB as a pixel function gives it; memory order B, G, R, A.
using Argb = DWORD;
inline Argb MakeArgb(BYTE a, BYTE r, BYTE g, BYTE b) {
    return static_cast<Argb>(a) << 24 | static_cast<Argb>(r) << 16 | static_cast<Argb>(g) << 8 | b;
}
inline COLORREF ToColorRef(Argb p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// A 32-bit top-down DIB section selected into its own memory DC.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(COLORREF colour);
    // The pixel as the viewer sees it (x from the left, y from the top).
    COLORREF Pixel(int x, int y) const;
    Argb Raw(int x, int y) const;

    HDC dc;
    HBITMAP bitmap;
    int width;
    int height;

private:
    HGDIOBJ previous_;
    DWORD* bits_;
};

// A 32-bit DIB section (top-down unless asked otherwise) whose pixel (x, y),
// counted from the top, is pixel(x, y).
HBITMAP MakeBitmap(int width, int height, const std::function<Argb(int x, int y)>& pixel,
                   bool topDown = true);

std::string Hex(DWORD value);

// Colour-coded frames: the zone of a pixel (0 top-left .. 8 bottom-right of
// the nine-grid) is in its red and green, its position in its blue, so that
// every pixel of a zone differs from its neighbours.
struct ZoneImage {
    int width, frameHeight, frames;
    RECT margins;  // left, top, right, bottom

    int Zone(int x, int y) const {
        y %= frameHeight;
        const int zx = x < margins.left ? 0 : x >= width - margins.right ? 2 : 1;
        const int zy = y < margins.top ? 0 : y >= frameHeight - margins.bottom ? 2 : 1;
        return zy * 3 + zx;
    }
    Argb Pixel(int x, int y) const {
        const int z = Zone(x, y);
        const int frame = y / frameHeight;
        return MakeArgb(255, static_cast<BYTE>(10 + 25 * z), static_cast<BYTE>(250 - 25 * z - 3 * frame),
                        static_cast<BYTE>(x * 16 + (y % frameHeight) * 3));
    }
    COLORREF Colour(int x, int y) const { return ToColorRef(Pixel(x, y)); }
    static int ZoneOf(COLORREF c) {
        const int r = GetRValue(c);
        return (r - 10) % 25 == 0 && r >= 10 && r <= 210 ? (r - 10) / 25 : -1;
    }
    // The frame a pixel came from, by its green.
    static int FrameOf(COLORREF c) {
        const int z = ZoneOf(c);
        return z < 0 ? -1 : (250 - 25 * z - GetGValue(c)) / 3;
    }
    HBITMAP Bitmap() const {
        return MakeBitmap(width, frameHeight * frames, [this](int x, int y) { return Pixel(x, y); });
    }
};


}  // namespace drawtest
