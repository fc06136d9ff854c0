/*
 * Paints a device-independent bitmap into an existing window by subclassing it. Both setters build
 * a PictureState and hand it to Install, which adds the subclass the first time and swaps the
 * state on later calls. WindowProc then reads that state from the subclass node for each paint and
 * frees it when the window is destroyed. A resource picture belongs to its state, while a DIB
 * given to SetDib stays the caller's.
 */
#include "ui/framework/PictureControl.h"

#include <cstdlib>

#include "ui/framework/Gdi.h"
#include "ui/framework/WindowBase.h"

namespace {

struct PictureState {
    bool ownsImage;
    COLORREF background;
    bool stretch;
    const BITMAPINFO* dib;
    const void* bits;
};

void FreeState(PictureState* state) {
    if (state == nullptr) return;
    // Only SetFromResource sets ownsImage. bits is not freed separately, because on that path it
    // is obtained from dib itself.
    if (state->ownsImage) free(const_cast<BITMAPINFO*>(state->dib));
    delete state;
}

// Gives the window its new state, replacing the old one.
bool Install(HWND window, PictureState* state) {
    // Install takes over state whatever the outcome: the node keeps it, or it is freed here when
    // the subclass cannot be added. Callers must not touch it afterwards.
    if (SubclassNode* node = Subclass::Find(window, &PictureControl::WindowProc)) {
        FreeState(static_cast<PictureState*>(Subclass::SetData(node, state)));
    } else if (Subclass::Add(window, &PictureControl::WindowProc, state) == nullptr) {
        FreeState(state);
        return false;
    }
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

void DibSize(const BITMAPINFO* dib, int& width, int& height) {
    // The older core header has 16-bit sizes at other offsets, so reading it as a BITMAPINFOHEADER
    // would give wrong dimensions.
    if (dib->bmiHeader.biSize == sizeof(BITMAPCOREHEADER)) {
        const BITMAPCOREHEADER* core = reinterpret_cast<const BITMAPCOREHEADER*>(dib);
        width = core->bcWidth;
        height = core->bcHeight;
    } else {
        width = dib->bmiHeader.biWidth;
        // A negative height marks a top-down DIB; only its magnitude is the size.
        height = abs(dib->bmiHeader.biHeight);
    }
}

void Paint(HWND window, PictureState* state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    SetStretchBltMode(dc, HALFTONE);
    // Windows requires the brush origin to be set again after choosing HALFTONE, or the brush
    // pattern can be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    RECT client;
    GetClientRect(window, &client);
    int cw = client.right, ch = client.bottom;
    int w = 0, h = 0;
    DibSize(state->dib, w, h);
    if (cw > 0 && ch > 0 && w > 0 && h > 0) {
        if (state->stretch) {
            StretchDIBits(dc, 0, 0, cw, ch, 0, 0, w, h, state->bits, state->dib, DIB_RGB_COLORS, SRCCOPY);
        } else {
            int drawWidth = w, drawHeight = h;
            if (w > cw || h > ch) {
                // Sizes are scaled in 1/7200 steps, and the larger ratio wins so both sides fit.
                // An 800x600 image in a 400x400 client gives 14400 and 10800; dividing by 14400
                // draws 400x300, placed 50 pixels from the top. At least one side is too big here,
                // so scale is at least 7200 and never zero.
                long long scaleX = static_cast<long long>(w) * 7200 / cw;
                long long scaleY = static_cast<long long>(h) * 7200 / ch;
                long long scale = scaleX > scaleY ? scaleX : scaleY;
                drawWidth = static_cast<int>(static_cast<long long>(w) * 7200 / scale);
                drawHeight = static_cast<int>(static_cast<long long>(h) * 7200 / scale);
            }
            FillSolidRect(dc, client, state->background);
            StretchDIBits(dc, (cw - drawWidth) / 2, (ch - drawHeight) / 2, drawWidth, drawHeight, 0, 0, w,
                          h, state->bits, state->dib, DIB_RGB_COLORS, SRCCOPY);
        }
    }
    EndPaint(window, &paint);
}

}  // namespace

bool PictureControl::SetFromResource(HWND window, const wchar_t* type, UINT id, bool stretch,
                                     COLORREF background) {
    GdiObject bitmap;
    if (!bitmap.LoadBitmapFromResource(type, id)) return false;
    BITMAPINFO* dib = PackedDibFromBitmap(bitmap.GetBitmap(), -1);
    if (dib == nullptr) return false;
    PictureState* state = new PictureState{true, background, stretch, dib, DibBitsOffset(dib)};
    return Install(window, state);
}

bool PictureControl::SetDib(HWND window, const BITMAPINFO* dib, const void* bits, bool stretch,
                            COLORREF background) {
    if (dib == nullptr || bits == nullptr) return false;
    PictureState* state = new PictureState{false, background, stretch, dib, bits};
    return Install(window, state);
}

LRESULT PictureControl::WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    PictureState* state = static_cast<PictureState*>(node->data);
    switch (message) {
    case WM_PAINT:
        Paint(window, state);
        return 0;
    case WM_ERASEBKGND:
        // Claiming the erase as done avoids a flash of background before Paint fills the client
        // area.
        return 1;
    case WM_NCDESTROY: {
        // The state pointer was copied out of the node above, so freeing it after the rest of the
        // chain has run needs no further access to the node.
        LRESULT result = Subclass::CallNext(node, message, wParam, lParam);
        FreeState(state);
        return result;
    }
    default:
        return Subclass::CallNext(node, message, wParam, lParam);
    }
}
