#pragma once
// Theme images from a theme module's resources ("PNG", or RT_BITMAP) or from
// image files of a folder theme, as a GDI bitmap and a flag that says whether
// its fourth byte is an alpha channel.

#include <windows.h>

HBITMAP LoadImageFromFile(const wchar_t* path, int* hasAlpha);
HBITMAP LoadThemeBitmapResource(HMODULE module, const wchar_t* name, int* hasAlpha);
HBITMAP LoadImageFromResource(HMODULE module, const wchar_t* name, int* hasAlpha);

bool IsPngFile(const wchar_t* path);
bool IsBmpFile32bpp(const wchar_t* path);
bool IsPngResource(HMODULE module, const wchar_t* name);
bool IsBitmapResource32bpp(HMODULE module, const wchar_t* name);

HBITMAP Load32bppBitmapResource(HMODULE module, const wchar_t* name);

// The RT_BITMAP step of LoadThemeBitmapResource on a resource's bytes (a
// packed DIB); every size in it is checked against `size`.
HBITMAP BitmapFromResourceBytes(const void* bytes, DWORD size, int* hasAlpha);

// A packed DIB: a 40-byte header, its colour table, then the pixels. Only for
// blocks whose sizes were checked (the loaders here check them).
HPALETTE CreatePaletteFromDib(const BITMAPINFOHEADER* header);
HBITMAP CreateBitmapFromDib(const BITMAPINFOHEADER* header, HPALETTE palette);
