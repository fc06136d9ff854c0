#pragma once
// Shows an image in a static window: stretched over the client area, or
// fitted inside it, centred on a background colour.

#include <windows.h>

struct SubclassNode;

class PictureControl {
public:
    // Loads a bitmap, GIF, JPEG, PNG or TIFF resource; on failure the current
    // picture stays.
    static bool SetFromResource(HWND window, const wchar_t* type, UINT id, bool stretch,
                                COLORREF background);
    // The caller's packed DIB, which it keeps alive while shown.
    static bool SetDib(HWND window, const BITMAPINFO* dib, const void* bits, bool stretch,
                       COLORREF background);
    static LRESULT WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam);

    PictureControl() = delete;
};
