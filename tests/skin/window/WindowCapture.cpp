/*
 * Copies windows into plain pixel arrays that tests can query, and composes several such copies
 * into one picture. A capture takes the window's own DC through a 32-bit DIB and converts each
 * pixel to a COLORREF; the screenshot function places the captures by their screen positions and
 * writes them as a PNG.
 */
#include "WindowCapture.h"

#include <cstdio>

#include "image/ImageFixtures.h"
#include "support/TestSupport.h"

namespace skintest {

COLORREF Capture::At(int x, int y) const {
    // Points outside the capture, and every point of an empty one, give CLR_INVALID, which equals
    // no RGB colour.
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    return pixels[static_cast<size_t>(y) * width + x];
}

Capture CaptureWindow(HWND window) {
    Capture capture;
    RECT r = {};
    if (!GetWindowRect(window, &r)) return capture;
    capture.width = r.right - r.left;
    capture.height = r.bottom - r.top;
    HDC dc = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info = {};
    // The negative height makes the DIB top-down, so the first row in memory is the window's top
    // row, as At expects.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), capture.width, -capture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, capture.width, capture.height, dc, 0, 0, SRCCOPY);
    // GDI may batch the copy; the bits may be read directly only after the flush.
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    capture.pixels.resize(static_cast<size_t>(capture.width) * capture.height);
    // A DIB pixel holds red in bits 16 to 23, a COLORREF in its lowest byte: 0x00283C78 becomes
    // 0x00783C28.
    for (size_t i = 0; i < capture.pixels.size(); ++i)
        capture.pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return capture;
}

bool SaveScreenshot(const std::wstring& name, const std::vector<HWND>& windows) {
    RECT all = {};
    for (HWND window : windows) {
        RECT r;
        if (GetWindowRect(window, &r)) UnionRect(&all, &all, &r);
    }
    const int width = all.right - all.left, height = all.bottom - all.top;
    if (width <= 0 || height <= 0) return false;
    // Desktop area that no window covers stays this dark grey.
    std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3, 0x40);
    for (HWND window : windows) {
        RECT r;
        GetWindowRect(window, &r);
        const Capture c = CaptureWindow(window);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const COLORREF colour = c.At(x, y);
                // A window 30 pixels right of the union's left edge has its column 5 written at
                // column 35 of the picture.
                const size_t i = (static_cast<size_t>(y + r.top - all.top) * width + (x + r.left - all.left)) * 3;
                rgb[i] = GetRValue(colour);
                rgb[i + 1] = GetGValue(colour);
                rgb[i + 2] = GetBValue(colour);
            }
        }
    }
    fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    // Colour type 2 is PNG truecolour, three bytes per pixel, matching the layout of rgb.
    spec.colorType = 2;
    spec.rows = rgb;
    return fixtures::WriteFileBytes(testsupport::ProgramFolder() + name + L".png", fixtures::MakePng(spec));
}

std::string Hex(COLORREF colour) {
    char text[16];
    // The digits run blue, green, red: RGB(200, 0, 0) prints as 0000C8.
    snprintf(text, sizeof(text), "%06lX", static_cast<unsigned long>(colour));
    return text;
}

}  // namespace skintest
