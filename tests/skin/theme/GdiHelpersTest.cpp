// Alpha blending both ways, colour-keyed blits both ways, 32-bit pixels,
// mirroring, layout calls, window helpers and the visual-style binding.

#include <gtest/gtest.h>

#include <windows.h>
#include <uxtheme.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/String.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/UxThemeApi.h"
#include "skin/window/OsVersion.h"
#include "ui/framework/Gdi.h"
#include "support/TestSupport.h"

namespace {

using drawtest::Argb;
using drawtest::Canvas;
using drawtest::Hex;
using drawtest::MakeArgb;
using drawtest::MakeBitmap;

// A bitmap selected into a memory DC for the length of a test.
struct Source {
    // Takes ownership of the bitmap, which the destructor deletes. A bitmap can be selected into
    // only one DC at a time, so the caller must not have it selected elsewhere.
    explicit Source(HBITMAP b) : bitmap(b), dc(CreateCompatibleDC(nullptr)) { previous = SelectObject(dc, b); }
    ~Source() {
        // Order matters: the bitmap has to leave the DC before it can be deleted.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ previous;
};

int Channel(COLORREF c, int i) { return i == 0 ? GetRValue(c) : i == 1 ? GetGValue(c) : GetBValue(c); }

// Compares red, green and blue separately, so a tolerance of 1 allows each channel to be off by
// one, not their sum.
bool Near(COLORREF a, COLORREF b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (abs(Channel(a, i) - Channel(b, i)) > tolerance) return false;
    return true;
}

// One source pixel and the colour it is blended over; case i occupies column i of the source
// bitmap and of both canvases.
struct BlendCase {
    Argb source;   // premultiplied
    COLORREF background;
};

const BlendCase kBlends[] = {
    {MakeArgb(255, 200, 10, 30), RGB(255, 255, 255)},   // opaque replaces
    {MakeArgb(0, 0, 0, 0), RGB(10, 20, 250)},           // transparent keeps
    {MakeArgb(128, 128, 0, 0), RGB(255, 255, 255)},
    {MakeArgb(64, 10, 60, 20), RGB(40, 90, 200)},
    {MakeArgb(200, 190, 100, 0), RGB(255, 0, 128)},
    {MakeArgb(1, 1, 1, 1), RGB(128, 128, 128)},
};
const int kBlendCount = sizeof(kBlends) / sizeof(kBlends[0]);

// The reference result, source + background * (255 - alpha) / 255 with the division truncated and
// the sum capped at 255. For the third case, alpha 128 over white keeps 127: red is 128 + 127 =
// 255, green and blue are 0 + 127 = 127.
COLORREF ExpectedBlend(Argb s, COLORREF d) {
    const unsigned keep = 255 - (s >> 24);
    unsigned c[3];
    const unsigned sc[3] = {(s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF};
    for (int i = 0; i < 3; ++i) {
        c[i] = sc[i] + Channel(d, i) * keep / 255;
        if (c[i] > 255) c[i] = 255;
    }
    return RGB(c[0], c[1], c[2]);
}

// Lays the background of case i under column i, so one blit of the whole row exercises the entire
// table.
void PaintBackgrounds(Canvas& canvas) {
    for (int i = 0; i < kBlendCount; ++i) FillSolidRectXY(canvas.dc, i, 0, 1, 1, kBlends[i].background);
}

// Runs the same row of cases through the software blend and through AlphaBlit. The first must
// match ExpectedBlend exactly; the second may round differently and gets a tolerance of one per
// channel.
TEST(AlphaBlit, SoftwareBlendIsExactAndAlphaBlendWithinOne) {
    Source source(MakeBitmap(kBlendCount, 1, [](int x, int) { return kBlends[x].source; }));
    Canvas soft(kBlendCount, 1), system(kBlendCount, 1);
    PaintBackgrounds(soft);
    PaintBackgrounds(system);
    ASSERT_EQ(AlphaBlitSoftware(soft.dc, 0, 0, kBlendCount, 1, source.dc, 0, 0, kBlendCount, 1), 1);
    // The software blend builds the msimg32 binding; AlphaBlit then uses it.
    ASSERT_NE(Msimg32::Existing(), nullptr);
    ASSERT_NE(Msimg32::Existing()->alphaBlend, nullptr);
    RECT all = {0, 0, kBlendCount, 1};
    ASSERT_TRUE(AlphaBlit(system.dc, all, source.dc, all));
    for (int i = 0; i < kBlendCount; ++i) {
        SCOPED_TRACE(Hex(kBlends[i].source));
        const COLORREF expected = ExpectedBlend(kBlends[i].source, kBlends[i].background);
        EXPECT_EQ(Hex(soft.Pixel(i, 0)), Hex(expected));
        EXPECT_TRUE(Near(system.Pixel(i, 0), expected, 1)) << Hex(system.Pixel(i, 0));
    }
}

TEST(AlphaBlit, SoftwareBlendSaturatesColoursAboveTheirAlpha) {
    // Not premultiplied (a theme with AlphaLevel 255): 200 + 255 * 155 / 255
    // must stop at 255, not wrap to 99.
    Source source(MakeBitmap(1, 1, [](int, int) { return MakeArgb(100, 200, 250, 10); }));
    Canvas canvas(1, 1, RGB(255, 255, 255));
    ASSERT_EQ(AlphaBlitSoftware(canvas.dc, 0, 0, 1, 1, source.dc, 0, 0, 1, 1), 1);
    // The part of white kept is 255 - 100 = 155. Red and green (250 + 155 = 405) are capped at
    // 255, while blue is 10 + 155 = 165 and shows that the cap touches only channels that
    // overflow.
    EXPECT_EQ(Hex(canvas.Pixel(0, 0)), Hex(RGB(255, 255, 165)));
}

TEST(AlphaBlit, StretchedBlendAgreesBothWays) {
    // One opaque and one fully transparent pixel, doubled in both directions. Neither needs
    // rounding, so both paths can be held to exact colours, and a blend that smoothed between the
    // two pixels would fail.
    Source source(MakeBitmap(2, 1, [](int x, int) { return x == 0 ? MakeArgb(255, 255, 0, 0) : 0u; }));
    Canvas soft(4, 2, RGB(0, 128, 0)), system(4, 2, RGB(0, 128, 0));
    ASSERT_EQ(AlphaBlitSoftware(soft.dc, 0, 0, 4, 2, source.dc, 0, 0, 2, 1), 1);
    RECT dst = {0, 0, 4, 2}, src = {0, 0, 2, 1};
    ASSERT_TRUE(AlphaBlit(system.dc, dst, source.dc, src));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const COLORREF expected = x < 2 ? RGB(255, 0, 0) : RGB(0, 128, 0);
            EXPECT_EQ(Hex(soft.Pixel(x, y)), Hex(expected)) << x << "," << y;
            EXPECT_EQ(Hex(system.Pixel(x, y)), Hex(expected)) << x << "," << y;
        }
    }
}

TEST(AlphaBlit, IntoARightToLeftDcKeepsTheImageUnmirrored) {
    // Red opaque at the image's left, transparent elsewhere, over a blue
    // ramp: the background under each pixel must be the one the viewer sees
    // there, and the image must read left to right.
    Source source(MakeBitmap(4, 1, [](int x, int) { return x == 0 ? MakeArgb(255, 255, 0, 0) : 0u; }));
    Canvas canvas(8, 1);
    // The ramp is painted while the DC still runs left to right, so viewer column x has blue 30 *
    // x whatever layout is set later.
    for (int x = 0; x < 8; ++x) FillSolidRectXY(canvas.dc, x, 0, 1, 1, RGB(0, 0, 30 * x));
    DynSetLayout(canvas.dc, LAYOUT_RTL);
    ASSERT_EQ(AlphaBlitSoftware(canvas.dc, 0, 0, 4, 1, source.dc, 0, 0, 4, 1), 1);
    // Back to left to right before the results are examined; Pixel reads the bitmap memory, so its
    // x is the viewer's column either way.
    DynSetLayout(canvas.dc, 0);
    if (testsupport::IsWine()) {
        // Wine puts a NOMIRRORBITMAP blit one pixel left of the mirrored blit
        // that read the background; check only that the image reads left to
        // right over backgrounds taken in the viewer's order.
        int red = -1;
        // Finds the column where the opaque pixel landed; -1 stays if there is none and fails the
        // check that follows.
        for (int x = 0; x < 8; ++x)
            if (canvas.Pixel(x, 0) == RGB(255, 0, 0)) red = x;
        ASSERT_GE(red, 3);
        ASSERT_LE(red, 4);
        // The three transparent pixels to the right of the red one must show a rising blue, as the
        // ramp does. Backgrounds read in mirrored order would fall instead.
        for (int x = red + 1; x < red + 4; ++x) EXPECT_GT(GetBValue(canvas.Pixel(x, 0)), GetBValue(canvas.Pixel(x - 1, 0)));
        return;
    }
    // Logical 0..3 of a right-to-left DC is the viewer's 4..7.
    EXPECT_EQ(Hex(canvas.Pixel(4, 0)), Hex(RGB(255, 0, 0)));
    // Column 4 is covered by the opaque pixel; the other seven must still hold the ramp, for
    // example blue 210 in column 7. That includes columns 5 to 7, where transparent pixels were
    // blended.
    for (int x : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(Hex(canvas.Pixel(x, 0)), Hex(RGB(0, 0, 30 * x))) << x;
}

struct KeyCase {
    const char* name;
    COLORREF key;
    int width, height;  // destination size; the source is 4 x 2
};

// Draws the same keyed source by TransparentBlitMask and by TransparentBlit and holds both to one
// expected picture. The cases vary the key, with black as a second colour, and the destination
// size.
TEST(TransparentBlit, MaskPathMatchesTransparentBlt) {
    const KeyCase cases[] = {{"magenta key", RGB(255, 0, 255), 4, 2},
                             {"black key", RGB(0, 0, 0), 4, 2},
                             {"stretched", RGB(255, 0, 255), 8, 4}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const COLORREF key = c.key;
        // The alpha byte is 0 here and in the other source pixels, so only the colour tells key
        // pixels from the rest.
        const Argb keyArgb = MakeArgb(0, GetRValue(key), GetGValue(key), GetBValue(key));
        // Key pixels on a diagonal, distinct colours elsewhere.
        Source source(MakeBitmap(4, 2, [&](int x, int y) {
            // Column 3 is key as well as the diagonal, so (0,0), (1,1), (3,0) and (3,1) let the
            // green show through. A kept pixel such as (2,1) is RGB(90, 120, 77).
            return x == y || x == 3 ? keyArgb : MakeArgb(0, 40 * x + 10, 100 * y + 20, 77);
        }));
        Canvas mask(c.width, c.height, RGB(0, 200, 0)), system(c.width, c.height, RGB(0, 200, 0));
        ASSERT_EQ(TransparentBlitMask(mask.dc, 0, 0, c.width, c.height, source.dc, 0, 0, 4, 2, key), 1);
        Msimg32::Instance();
        RECT dst = {0, 0, c.width, c.height}, src = {0, 0, 4, 2};
        ASSERT_TRUE(TransparentBlit(system.dc, dst, source.dc, src, key));
        // Whole-number scale factors map each destination pixel back to its source pixel. At 8 x 4
        // both are 2, so (5,2) comes from source (2,1).
        const int sx = c.width / 4, sy = c.height / 2;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int ix = x / sx, iy = y / sy;
                const COLORREF expected = (ix == iy || ix == 3) ? RGB(0, 200, 0)
                                                                : RGB(40 * ix + 10, 100 * iy + 20, 77);
                EXPECT_EQ(Hex(mask.Pixel(x, y)), Hex(expected)) << x << "," << y;
                EXPECT_EQ(Hex(system.Pixel(x, y)), Hex(expected)) << x << "," << y;
            }
        }
        // The DC's colours are given back.
        EXPECT_EQ(GetBkColor(mask.dc), GetBkColor(system.dc));
    }
}

TEST(Create32bppDib, BottomUpThirtyTwoBitsWithinTheSizeCap) {
    // A non-null start value, so that the checks see what the function itself stored; the refused
    // sizes below must turn it into null.
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP dib = Create32bppDib(nullptr, 3, 2, &bits);
    ASSERT_NE(dib, nullptr);
    EXPECT_NE(bits, nullptr);
    DIBSECTION section = {};
    ASSERT_EQ(GetObjectW(dib, sizeof(section), &section), static_cast<int>(sizeof(section)));
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    EXPECT_EQ(section.dsBmih.biWidth, 3);
    // A positive height in the section's header means that its rows are stored bottom-up.
    EXPECT_EQ(section.dsBmih.biHeight, 2);
    DeleteObject(dib);
    // Zero and negative sides, then 5000 x 5000, which is 25 million pixels, and 0x10000 x
    // 0x10000, whose product is 2 to the 32nd and would wrap to 0 in 32-bit arithmetic and so slip
    // under a cap.
    const int refused[][2] = {{0, 5}, {5, 0}, {-1, 5}, {5000, 5000}, {0x10000, 0x10000}};
    for (const auto& size : refused) {
        bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(Create32bppDib(nullptr, size[0], size[1], &bits), nullptr) << size[0] << "x" << size[1];
        EXPECT_EQ(bits, nullptr);
    }
}

// A different value for each position in the 5 x 3 bitmaps, in alpha as well as in colour, so
// swapped rows, swapped columns or a lost alpha show up. Pattern(4, 2), for instance, is C88D5A05.
Argb Pattern(int x, int y) { return MakeArgb(static_cast<BYTE>(x * 50), static_cast<BYTE>(y * 70 + 1), 0x5A, static_cast<BYTE>(x + 1)); }

// Three bitmaps with the same picture but different storage must give the same buffer: rows
// bottom-up, 32 bits, uncompressed.
TEST(GetBitmapBits32, ReadsEveryThirtyTwoBitBitmapBottomUp) {
    struct Case {
        const char* name;
        HBITMAP bitmap;
    };
    std::vector<DWORD> ddbPixels(5 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ddbPixels[y * 5 + x] = Pattern(x, y);  // CreateBitmap rows are top-down
    const Case cases[] = {{"top-down DIB section", MakeBitmap(5, 3, Pattern, true)},
                          {"bottom-up DIB section", MakeBitmap(5, 3, Pattern, false)},
                          {"device bitmap", CreateBitmap(5, 3, 1, 32, ddbPixels.data())}};
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFO* header = nullptr;
        void* bits = nullptr;
        size_t size = 0;
        ASSERT_EQ(GetBitmapBits32(dc, c.bitmap, &header, &bits, &size), 1);
        // 5 x 3 pixels of 4 bytes make 60; rows of 32-bit pixels need no padding.
        EXPECT_EQ(size, 5u * 3 * 4);
        EXPECT_EQ(header->bmiHeader.biBitCount, 32);
        EXPECT_EQ(header->bmiHeader.biHeight, 3);
        EXPECT_EQ(header->bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
        const DWORD* p = static_cast<const DWORD*>(bits);
        // The image's top row is the last in the buffer, so Pattern(0, 0) is expected at index 10
        // and Pattern(0, 2) at index 0.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(Hex(p[(2 - y) * 5 + x]), Hex(Pattern(x, y))) << x << "," << y;
        // After a successful call the header and the bits belong to the caller, as two separate
        // blocks released with free.
        free(header);
        free(bits);
        DeleteObject(c.bitmap);
    }
    DeleteDC(dc);
}

TEST(GetBitmapBits32, RefusesOtherDepthsAndOversizedBitmaps) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* unused = nullptr;
    HBITMAP deep24 = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &unused, nullptr, 0);
    // Just over the pixel cap; its size must not become an allocation.
    HBITMAP huge = CreateBitmap(4100, 4100, 1, 32, nullptr);
    for (HBITMAP bitmap : {deep24, huge, static_cast<HBITMAP>(nullptr)}) {
        // The three outputs start out non-zero, so the checks below prove that a refusal clears
        // them and leaves the caller no stale pointer to free. The null bitmap must be refused in
        // the same way.
        BITMAPINFO* header = reinterpret_cast<BITMAPINFO*>(1);
        void* bits = reinterpret_cast<void*>(1);
        size_t size = 7;
        EXPECT_EQ(GetBitmapBits32(dc, bitmap, &header, &bits, &size), 0);
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(size, 0u);
    }
    DeleteObject(deep24);
    DeleteObject(huge);
    DeleteDC(dc);
}

// Mirrors the asymmetric pattern and reads the result back through GetBitmapBits32. The mirrored
// copy is a bitmap of its own, so both are deleted at the end.
TEST(MirrorBitmap32, ReversesEveryRowAndKeepsAlpha) {
    HBITMAP original = MakeBitmap(5, 3, Pattern);
    HBITMAP mirrored = MirrorBitmap32(original);
    ASSERT_NE(mirrored, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO* header = nullptr;
    void* bits = nullptr;
    // The size output is optional: null is passed for it here.
    ASSERT_EQ(GetBitmapBits32(dc, mirrored, &header, &bits, nullptr), 1);
    const DWORD* p = static_cast<const DWORD*>(bits);
    // Column x must hold what was in column 4 - x, alpha included: the alpha of 200 from column 4
    // moves to column 0, and the middle column stays. Rows keep their order, and 2 - y only allows
    // for the bottom-up buffer.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Hex(p[(2 - y) * 5 + x]), Hex(Pattern(4 - x, y))) << x << "," << y;
    free(header);
    free(bits);
    DeleteDC(dc);
    DeleteObject(original);
    DeleteObject(mirrored);
    EXPECT_EQ(MirrorBitmap32(nullptr), nullptr);
}

TEST(SameBitmapFormat, ComparesDepthPlanesAndSize) {
    // In the struct's order: type 0, 4 wide, 3 high, 16 bytes a row, 1 plane, 32 bits a pixel, no
    // bits pointer.
    BITMAP a = {0, 4, 3, 16, 1, 32, nullptr};
    BITMAP b = a;
    b.bmWidthBytes = 99;  // not compared
    EXPECT_TRUE(SameBitmapFormat(a, b));
    // Changes a single field in each round, so a comparison that skipped one of the four fails
    // under that field's number.
    for (int field = 0; field < 4; ++field) {
        BITMAP c = a;
        if (field == 0) c.bmWidth = 5;
        if (field == 1) c.bmHeight = 2;
        if (field == 2) c.bmBitsPixel = 24;
        if (field == 3) c.bmPlanes = 2;
        EXPECT_FALSE(SameBitmapFormat(a, c)) << field;
    }
}

// Goes from left to right (0) to LAYOUT_RTL and back. Each set must return the layout in force
// before it, which lets a caller restore it afterwards.
TEST(Layout, SetReturnsThePreviousLayout) {
    Canvas canvas(2, 2);
    EXPECT_EQ(DynGetLayout(canvas.dc), 0u);
    EXPECT_EQ(DynSetLayout(canvas.dc, LAYOUT_RTL), 0u);
    EXPECT_EQ(DynGetLayout(canvas.dc), static_cast<DWORD>(LAYOUT_RTL));
    EXPECT_EQ(DynSetLayout(canvas.dc, 0), static_cast<DWORD>(LAYOUT_RTL));
    EXPECT_EQ(DynGetLayout(canvas.dc), 0u);
}

TEST(ScreenToWindowPoint, MirrorsForRightToLeftWindows) {
    struct Case {
        DWORD exStyle;
        POINT expected;
    };
    // The window is at (100, 50) and 200 wide. Screen point (130, 70) is 30 from its left and 20
    // from its top; in a right-to-left window x counts from the right edge, so it becomes 200 - 30
    // = 170 while y stays 20.
    const Case cases[] = {{0, {30, 20}}, {WS_EX_LAYOUTRTL, {170, 20}}};
    for (const Case& c : cases) {
        HWND window = CreateWindowExW(c.exStyle, L"STATIC", L"", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        POINT p = {130, 70};
        ScreenToWindowPoint(window, p);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        DestroyWindow(window);
    }
    // For a handle that names no window the point must come back unchanged.
    POINT p = {5, 6};
    ScreenToWindowPoint(reinterpret_cast<HWND>(0x1234), p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
}

// Answers the two text messages with a made-up length and text and passes everything else on. The
// caption given at creation is therefore still stored by DefWindowProcW, and only a reader that
// goes through this procedure gets the wrong one.
LRESULT CALLBACK LyingTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH) return 3;
    if (message == WM_GETTEXT && wParam > 0) {
        // The count passed to lstrcpynW includes the terminating null, as wParam of WM_GETTEXT
        // does, so the caller's buffer is not overrun.
        lstrcpynW(reinterpret_cast<wchar_t*>(lParam), L"假的", static_cast<int>(wParam));
        return lstrlenW(reinterpret_cast<wchar_t*>(lParam));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(GetWindowTextDefProc, ReadsTheTextPastTheWindowProcedure) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = LyingTextProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ThemeTestLyingText";
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(0, cls.lpszClassName, L"宗谱录入", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    String text;
    GetWindowTextDefProc(window, text);
    EXPECT_STREQ(static_cast<const wchar_t*>(text), L"宗谱录入");
    // Sent straight to DefWindowProcW to empty the stored caption. The second read reuses the same
    // String and must replace the old text rather than leave it there.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    GetWindowTextDefProc(window, text);
    EXPECT_TRUE(text.IsEmpty());
    DestroyWindow(window);
}

TEST(GetIconSize, MonochromeIconsHaveHalfTheirMaskHeight) {
    // One bit per pixel: 32 x 32 / 8 = 128 bytes for each mask.
    std::vector<BYTE> andMask(32 * 32 / 8, 0xFF), xorMask(32 * 32 / 8, 0);
    // A monochrome icon has no colour bitmap; its mask bitmap holds the AND and XOR halves one
    // above the other and is 64 high, so the height has to be halved to give 32.
    HICON mono = CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, andMask.data(), xorMask.data());
    HBITMAP colour = MakeBitmap(16, 16, [](int, int) { return MakeArgb(255, 1, 2, 3); });
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    // CreateIconIndirect copies both bitmaps, so the test still owns mask and colour and deletes
    // them at the end.
    HICON coloured = CreateIconIndirect(&info);
    struct Case {
        HICON icon;
        int width, height;
    };
    // A null icon is expected to give 32 x 32, not the zeros that w and h start with.
    const Case cases[] = {{mono, 32, 32}, {coloured, 16, 16}, {nullptr, 32, 32}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        GetIconSize(c.icon, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    // Counts GDI objects around twenty calls, so a bitmap left behind by each would show. A
    // negative count means that they cannot be counted here, and the check is left out.
    const int before = testsupport::LiveGdiObjects();
    int w, h;
    for (int i = 0; i < 20; ++i) GetIconSize(coloured, w, h);
    if (before >= 0) {
        EXPECT_EQ(testsupport::LiveGdiObjects(), before);
    }
    DestroyIcon(mono);
    DestroyIcon(coloured);
    DeleteObject(colour);
    DeleteObject(mask);
}

TEST(FillTriangle, FillsInsideAndRestoresTheDc) {
    Canvas canvas(10, 10, RGB(255, 255, 255));
    // The DC's pen and brush are noted before the call, so that the same handles can be looked for
    // afterwards.
    HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
    // The long side runs along x + y = 9. Point (2, 2), with a sum of 4, lies well inside and (8,
    // 8), with 16, well outside, so neither depends on how the edge itself is drawn.
    FillTriangle(canvas.dc, 0, 0, 9, 0, 0, 9, RGB(200, 0, 0));
    EXPECT_EQ(Hex(canvas.Pixel(2, 2)), Hex(RGB(200, 0, 0)));
    EXPECT_EQ(Hex(canvas.Pixel(8, 8)), Hex(RGB(255, 255, 255)));
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
}

// Compares the binding's answers with those of uxtheme.dll called directly. No visual style is
// assumed to be on: the expected values come from the library at run time, so the test holds with
// and without one.
TEST(UxThemeApi, BindingAnswersAsTheLibraryDoes) {
    // This reference keeps the library loaded until FreeLibrary at the end, so the module handles
    // and function pointers compared in between stay valid.
    HMODULE library = LoadLibraryW(L"uxtheme.dll");
    ASSERT_NE(library, nullptr);
    using BoolFn = BOOL(WINAPI*)();
    auto isThemeActive = reinterpret_cast<BoolFn>(reinterpret_cast<void*>(GetProcAddress(library, "IsThemeActive")));
    ASSERT_NE(isThemeActive, nullptr);
    auto openThemeData = reinterpret_cast<HTHEME(WINAPI*)(HWND, LPCWSTR)>(
        reinterpret_cast<void*>(GetProcAddress(library, "OpenThemeData")));
    auto closeThemeData = reinterpret_cast<HRESULT(WINAPI*)(HTHEME)>(
        reinterpret_cast<void*>(GetProcAddress(library, "CloseThemeData")));
    auto getCurrentThemeName = reinterpret_cast<HRESULT(WINAPI*)(LPWSTR, int, LPWSTR, int, LPWSTR, int)>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetCurrentThemeName")));
    ASSERT_TRUE(openThemeData && closeThemeData && getCurrentThemeName);
    UxThemeHandle a(0);
    EXPECT_EQ(a.Binding().Module(), library);
    EXPECT_EQ(a.Binding().ComCtl32Version(), GetComCtl32Version());
    EXPECT_EQ(UxThemeApi::IsThemeActive(a), isThemeActive());
    EXPECT_EQ(UxThemeApi::IsAppThemed(a), FALSE);  // no theme handle held

    HWND window = CreateWindowExW(0, L"BUTTON", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HTHEME direct = openThemeData(window, L"BUTTON");
    UxThemeApi::OpenThemeData(a, window, L"BUTTON");
    // Only whether a theme was opened is compared, as two separate opens need not give the same
    // handle.
    EXPECT_EQ(a.theme != nullptr, direct != nullptr);
    COLORREF colour = 0;
    // Without an open theme this call has to fail; with one, its result is not checked, since it
    // depends on the style in use.
    HRESULT viaBinding = UxThemeApi::GetThemeColor(a, 1, 1, 3803, &colour);
    if (!a.theme) {
        EXPECT_TRUE(FAILED(viaBinding));
    }
    UxThemeApi::CloseThemeData(a);
    EXPECT_EQ(a.theme, nullptr);
    // The handle opened directly is separate from the one in the binding and needs its own close,
    // if there was a theme to open.
    if (direct) closeThemeData(direct);
    DestroyWindow(window);

    wchar_t file[260], colours[260], sizes[260];
    UxThemeHandle b(1);
    const HRESULT name = UxThemeApi::GetCurrentThemeName(b, file, 260, colours, 260, sizes, 260);
    // Both calls write to the same buffers, so only success or failure is compared and the names
    // themselves are not.
    EXPECT_EQ(SUCCEEDED(name), SUCCEEDED(getCurrentThemeName(file, 260, colours, 260, sizes, 260)));
    // Binding B follows the module that the process now answers for the name.
    EXPECT_EQ(b.Binding().Module(), GetModuleHandleA("UXTHEME.DLL"));
    FreeLibrary(library);
}

TEST(GdiHelpers, RepeatedBlitsLeaveNoGdiObjectBehind) {
    // This first count only tells whether counting works here at all; the baseline for the
    // comparison is taken later.
    const int before = testsupport::LiveGdiObjects();
    if (before < 0) GTEST_SKIP() << "the GDI handle table of the PEB cannot be counted here";
    // The left half is partly transparent and the right half carries the magenta key, so the
    // blends and the masked blit all have real work to do.
    Source source(MakeBitmap(8, 8, [](int x, int) { return x < 4 ? MakeArgb(128, 100, 0, 0) : MakeArgb(0, 255, 0, 255); }));
    HBITMAP loose = MakeBitmap(8, 8, [](int x, int) { return MakeArgb(255, x, 0, 0); });
    Canvas canvas(16, 16);
    // Taken once the source, the loose bitmap and the canvas exist, so that they are part of the
    // baseline and only what the loop leaves behind can change the count.
    const int start = testsupport::LiveGdiObjects();
    RECT dst = {0, 0, 16, 16}, src = {0, 0, 8, 8};
    for (int i = 0; i < 500; ++i) {
        AlphaBlitSoftware(canvas.dc, 0, 0, 16, 16, source.dc, 0, 0, 8, 8);
        AlphaBlit(canvas.dc, dst, source.dc, src);
        TransparentBlitMask(canvas.dc, 0, 0, 16, 16, source.dc, 0, 0, 8, 8, RGB(255, 0, 255));
        // The mirrored copy belongs to the caller. Without the delete below, the test itself would
        // add one object per round, 500 in all.
        HBITMAP mirrored = MirrorBitmap32(loose);
        DeleteObject(mirrored);
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), start);
    DeleteObject(loose);
}

}  // namespace
