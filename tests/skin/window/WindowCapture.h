#pragma once
// Pixels of skinned windows read back from their own surfaces (a read from
// the screen could show an older state under Wine), and screenshots kept as
// PNG files beside the test program for a person to look at.

#include <windows.h>

#include <string>
#include <vector>

namespace skintest {

// A window's whole surface, non-client area included, in window coordinates.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const;
    COLORREF At(POINT p) const { return At(p.x, p.y); }
};
Capture CaptureWindow(HWND window);

// The windows painted onto the desktop area that holds them all, later ones
// over earlier ones, saved as a PNG in the test program's folder.
bool SaveScreenshot(const std::wstring& name, const std::vector<HWND>& windows);

std::string Hex(COLORREF colour);

}  // namespace skintest
