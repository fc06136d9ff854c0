/*
 * Gives drawing tests pixels they can set and read directly, through DIB sections whose memory GDI
 * and the test share. Canvas draws by its DC and reads by its bits, so GDI's queue is flushed
 * before the memory is touched. MakeBitmap fills a bitmap from a pixel function in either row
 * order, and the caller must delete the result.
 */
#include "skin/theme/DrawTestSupport.h"

#include <cstdio>

namespace drawtest {

Canvas::Canvas(int w, int h, COLORREF fill) : dc(nullptr), bitmap(nullptr), width(w), height(h), previous_(nullptr),
                                              bits_(nullptr) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory, which the y * width + x index in Raw
    // relies on.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD*>(bits);
    dc = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc, bitmap);
    Fill(fill);
}

Canvas::~Canvas() {
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, previous_);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void Canvas::Fill(COLORREF colour) {
    GdiFlush();
    // COLORREF keeps red in its low byte while the DIB keeps blue there, so the two are swapped;
    // the top byte stays 0.
    const DWORD value = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int i = 0; i < width * height; ++i) bits_[i] = value;
}

Argb Canvas::Raw(int x, int y) const {
    GdiFlush();
    return bits_[static_cast<size_t>(y) * width + x];
}

COLORREF Canvas::Pixel(int x, int y) const { return ToColorRef(Raw(x, y)); }

HBITMAP MakeBitmap(int width, int height, const std::function<Argb(int x, int y)>& pixel, bool topDown) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    DWORD* p = static_cast<DWORD*>(bits);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up bitmap of height 3, y = 0 is written to memory row 2.
        const int row = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) p[static_cast<size_t>(row) * width + x] = pixel(x, y);
    }
    return bitmap;
}

std::string Hex(DWORD value) {
    char text[16];
    snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(value));
    return text;
}

}  // namespace drawtest
