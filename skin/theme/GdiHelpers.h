#pragma once
// Low-level drawing of the skin engine: blending premultiplied 32-bit images
// (msimg32's AlphaBlend, else in software), colour-keyed blits (TransparentBlt,
// else a monochrome mask), the pixels of 32-bit bitmaps, mirroring, and
// GDI32's layout calls, which older systems lack.

#include <windows.h>

#include "foundation/DllLoader.h"

class String;

// A memory DC compatible with `reference` holding `bitmap` for the length of
// a draw; it gives the bitmap back and deletes itself. A null bitmap makes no
// DC, and Get() is null unless the bitmap is selected.
class ScratchDC {
public:
    ScratchDC(HDC reference, HBITMAP bitmap)
        : dc_(bitmap ? CreateCompatibleDC(reference) : nullptr), previous_(nullptr) {
        if (dc_) previous_ = SelectObject(dc_, bitmap);
    }
    ~ScratchDC() {
        if (!dc_) return;
        if (previous_) SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    ScratchDC(const ScratchDC&) = delete;
    ScratchDC& operator=(const ScratchDC&) = delete;
    HDC Get() const { return previous_ ? dc_ : nullptr; }
    bool Ok() const { return Get() != nullptr; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// msimg32 resolved at run time. Until the first software blend asks for it
// the entry points count as missing.
class Msimg32 {
public:
    using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    using TransparentBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);
    using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

    static Msimg32& Instance();
    // The binding when Instance has built it, else null.
    static Msimg32* Existing();
    ~Msimg32();

    AlphaBlendFn alphaBlend = nullptr;
    TransparentBltFn transparentBlt = nullptr;
    GradientFillFn gradientFill = nullptr;

private:
    Msimg32();
    DllLoader library_;
};

// Largest bitmap the engine reads back or creates: theme images are small,
// and a size from a damaged header must not become a huge allocation.
const long long kMaxThemePixels = 16LL * 1024 * 1024;

int AlphaBlit(HDC dc, const RECT& dst, HDC srcDc, const RECT& src);
int AlphaBlitSoftware(HDC dc, int x, int y, int w, int h, HDC srcDc, int sx, int sy, int sw, int sh);
// Premultiplied source over destination into output; the three must be
// 32-bit DIB sections of one size.
int BlendPremultiplied(HBITMAP src, bool srcMirrored, HBITMAP dst, bool dstMirrored, HBITMAP out);
int TransparentBlit(HDC dc, const RECT& dst, HDC srcDc, const RECT& src, COLORREF key);
int TransparentBlitMask(HDC dc, int x, int y, int w, int h, HDC srcDc, int sx, int sy, int sw, int sh,
                        COLORREF key);

// A bottom-up 32-bit DIB section; null for a size outside 1..kMaxThemePixels.
HBITMAP Create32bppDib(HDC dc, int width, int height, void** bits);
// The pixels of a 32-bit bitmap as a bottom-up B, G, R, A buffer, and a
// 52-byte block whose header describes it (room for three colour masks,
// which some systems write after the header). The caller frees both with
// free(). The bitmap must not be selected into a DC.
int GetBitmapBits32(HDC dc, HBITMAP bitmap, BITMAPINFO** header, void** bits, size_t* size);
HBITMAP MirrorBitmap32(HBITMAP bitmap);
bool SameBitmapFormat(const BITMAP& a, const BITMAP& b);

DWORD DynGetLayout(HDC dc);
DWORD DynSetLayout(HDC dc, DWORD layout);

void ScreenToWindowPoint(HWND window, POINT& point);
// The window's own text, bypassing its window procedure.
void GetWindowTextDefProc(HWND window, String& text);
void GetIconSize(HICON icon, int& width, int& height);
void FillTriangle(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3, COLORREF colour);
