#pragma once
// An off-screen buffer for painting a part of a window without flicker. The
// buffers are kept per thread from paint to paint, one for each level of
// nesting (a frame's caption is buffered inside the whole frame's buffer):
// under Wine a new bitmap for every paint costs more than drawing a caption,
// a scroll bar or a menu bar into it.

#include <windows.h>

class PaintBuffer {
public:
    // Draws `rect` of the target in the target's own coordinates; the
    // destructor copies it to the target, except the part `exclude` covers.
    PaintBuffer(HDC target, const RECT& rect, const RECT* exclude = nullptr);
    ~PaintBuffer();
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;

    // The DC to draw into: the buffer, or the target itself when no buffer
    // could be made.
    HDC Get() const { return dc_; }

private:
    struct Cache;
    static const int kLevels = 4;
    HDC target_;
    RECT rect_;
    RECT exclude_;
    HDC dc_;
    Cache* cache_;       // the thread's buffer while this one holds it
    HDC ownDc_;          // a buffer of its own when the thread's is in use
    HBITMAP ownBitmap_;
    HGDIOBJ ownPrevious_;
};
