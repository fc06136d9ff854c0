// The off-screen paint buffer: what reaches the target and when, the part
// left out, nesting, the state a paint leaves behind, and the buffer's
// format following a palette target.

#include <gtest/gtest.h>
#include <windows.h>

#include "DrawTestSupport.h"
#include "skin/theme/PaintBuffer.h"

using drawtest::Canvas;
using drawtest::Hex;

namespace {

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

int BitsOfSelectedBitmap(HDC dc) {
    BITMAP info = {};
    GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(info), &info);
    return info.bmBitsPixel;
}

TEST(PaintBuffer, DrawsInTheTargetsCoordinatesAndCopiesAllButTheLeftOutPartAtTheEnd) {
    Canvas target(60, 40, RGB(255, 255, 255));
    const RECT area = {10, 5, 50, 35};
    const RECT leftOut = {20, 15, 40, 25};
    {
        PaintBuffer buffer(target.dc, area, &leftOut);
        ASSERT_NE(target.dc, buffer.Get());
        Fill(buffer.Get(), RECT{0, 0, 60, 40}, RGB(200, 0, 0));
        Fill(buffer.Get(), RECT{10, 5, 12, 7}, RGB(0, 0, 200));   // the area's own corner
        GdiFlush();
        EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(target.Pixel(30, 10))) << "nothing before the end";
    }
    EXPECT_EQ(Hex(RGB(0, 0, 200)), Hex(target.Pixel(10, 5)));
    EXPECT_EQ(Hex(RGB(200, 0, 0)), Hex(target.Pixel(49, 34)));
    EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(target.Pixel(30, 20))) << "the left-out part is kept";
    EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(target.Pixel(5, 5))) << "outside the area";
    EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(target.Pixel(55, 38)));
}

TEST(PaintBuffer, NestedBuffersEachHaveTheirOwnAndAnEmptyAreaDrawsStraightIntoTheTarget) {
    Canvas target(40, 40, RGB(255, 255, 255));
    {
        PaintBuffer outer(target.dc, RECT{0, 0, 40, 40});
        Fill(outer.Get(), RECT{0, 0, 40, 40}, RGB(0, 150, 0));
        {
            PaintBuffer inner(outer.Get(), RECT{0, 0, 40, 10});
            ASSERT_NE(outer.Get(), inner.Get());
            Fill(inner.Get(), RECT{0, 0, 40, 10}, RGB(0, 0, 150));
        }
        PaintBuffer empty(outer.Get(), RECT{5, 5, 5, 20});
        EXPECT_EQ(outer.Get(), empty.Get());
    }
    EXPECT_EQ(Hex(RGB(0, 0, 150)), Hex(target.Pixel(20, 5)));
    EXPECT_EQ(Hex(RGB(0, 150, 0)), Hex(target.Pixel(20, 25)));
}

// The kept buffer is handed to the next paint as the stock state, whatever
// the last one selected or mirrored.
TEST(PaintBuffer, APaintsLayoutAndFontDoNotReachTheNextPaint) {
    Canvas target(30, 30);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HDC first = nullptr;
    {
        PaintBuffer buffer(target.dc, RECT{0, 0, 30, 30});
        first = buffer.Get();
        SelectObject(buffer.Get(), font);
        SetLayout(buffer.Get(), LAYOUT_RTL);
    }
    PaintBuffer again(target.dc, RECT{0, 0, 30, 30});
    EXPECT_EQ(first, again.Get()) << "the thread's buffer is kept";
    EXPECT_EQ(0u, GetLayout(again.Get()));
    EXPECT_NE(static_cast<HGDIOBJ>(font), GetCurrentObject(again.Get(), OBJ_FONT));
    DeleteObject(font);   // no longer selected anywhere
}

// A clip region one paint leaves on the kept buffer would keep the next
// paint from covering those pixels, and the last paint's content would be
// copied out in their place.
TEST(PaintBuffer, APaintsClipRegionDoesNotReachTheNextPaint) {
    Canvas target(30, 30, RGB(255, 255, 255));
    {
        PaintBuffer buffer(target.dc, RECT{0, 0, 30, 30});
        Fill(buffer.Get(), RECT{0, 0, 30, 30}, RGB(200, 0, 0));
        ExcludeClipRect(buffer.Get(), 0, 0, 30, 30);
    }
    {
        PaintBuffer again(target.dc, RECT{0, 0, 30, 30});
        Fill(again.Get(), RECT{0, 0, 30, 30}, RGB(0, 0, 200));
    }
    EXPECT_EQ(Hex(RGB(0, 0, 200)), Hex(target.Pixel(15, 15)));
}

// A palette bitmap as the target gets a buffer of its format, also when the
// kept buffer was made for a true-colour one.
TEST(PaintBuffer, ThePaletteFormatOfAMemoryTargetIsFollowed) {
    Canvas trueColour(20, 20);
    HDC screen = GetDC(nullptr);
    HDC paletteDc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header.biSize = sizeof(info.header);
    info.header.biWidth = 20;
    info.header.biHeight = -20;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HBITMAP paletteBitmap = CreateDIBSection(paletteDc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                             nullptr, 0);
    ASSERT_NE(nullptr, paletteBitmap);
    HGDIOBJ previous = SelectObject(paletteDc, paletteBitmap);
    for (int round = 0; round < 2; ++round) {
        {
            PaintBuffer buffer(trueColour.dc, RECT{0, 0, 20, 20});
            EXPECT_GE(BitsOfSelectedBitmap(buffer.Get()), 16);
        }
        {
            PaintBuffer buffer(paletteDc, RECT{0, 0, 20, 20});
            EXPECT_LT(BitsOfSelectedBitmap(buffer.Get()), 16) << round;
        }
    }
    SelectObject(paletteDc, previous);
    DeleteObject(paletteBitmap);
    DeleteDC(paletteDc);
}

}  // namespace
