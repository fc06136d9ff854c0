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

}  // namespace drawtest
