#pragma once
// PNG theme images decoded into top-down 32-bit DIB sections (B, G, R, A).

#include <windows.h>

#include "ui/framework/Gdi.h"

class File;

class PngImage {
public:
    GdiObject bitmap;
    int hasAlpha = 0;  // 1 when the decoded image has four channels

    int LoadFile(const wchar_t* path);
    int LoadResource(HMODULE module, HRSRC resource);
    int LoadStream(File* stream);

    // Rows top first, each width x channels bytes of R, G, B (, A); the caller
    // frees *pixels with free(). 1 or 0 (then *pixels is null).
    static int Decode(File* stream, BYTE** pixels, int* width, int* height, int* channels,
                      COLORREF* background);
    static HBITMAP CreateDib(const BYTE* pixels, int width, int height, int channels);
};
