// How a theme image draws one frame: the nine-grid at large and small sizes,
// tiling with a cut last tile, colour keys, alpha, right-to-left DCs,
// single-colour areas filled instead of blitted, and premultiplication.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "foundation/TempFolder.h"
#include "image/ImageFixtures.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/ThemeResources.h"
#include "support/TestSupport.h"

namespace {

using drawtest::Argb;
using drawtest::Canvas;
using drawtest::Hex;
using drawtest::MakeArgb;
using drawtest::MakeBitmap;
using drawtest::ZoneImage;

const COLORREF kBackground = RGB(1, 2, 3);
const COLORREF kNoKey = 0xFFFFFFFF;

// An image around a bitmap made by the test (no file).
struct TestImage {
    SkinImage image;
    TestImage(HBITMAP bitmap, bool alpha) {
        image.bitmap = bitmap;
        image.hasAlpha = alpha ? 1 : 0;
        const SIZE size = image.GetBitmapSize();
        image.width = size.cx;
        image.height = size.cy;
    }
};

int ExpectedZone(int x, int y, const RECT& d, const RECT& bands) {
    const int zx = x < d.left + bands.left ? 0 : x >= d.right - bands.right ? 2 : 1;
    const int zy = y < d.top + bands.top ? 0 : y >= d.bottom - bands.bottom ? 2 : 1;
    return zy * 3 + zx;
}

TEST(SkinImageNineGrid, LargeDestinationKeepsCornersAndStretchesTheRest) {
    const ZoneImage zones = {12, 14, 1, {3, 2, 4, 5}};
    TestImage t(zones.Bitmap(), false);
    Canvas canvas(50, 40, kBackground);
    const RECT d = {5, 4, 45, 34};
    const RECT s = {0, 0, 12, 14};
    t.image.Draw(canvas.dc, d, s, zones.margins, kNoKey, SizingStretch, false);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            if (x < d.left || x >= d.right || y < d.top || y >= d.bottom) {
                ASSERT_EQ(c, kBackground) << x << "," << y;
                continue;
            }
            ASSERT_EQ(ZoneImage::ZoneOf(c), ExpectedZone(x, y, d, zones.margins)) << x << "," << y;
        }
    }
    // Corners are copied pixel for pixel.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Hex(canvas.Pixel(d.left + x, d.top + y)), Hex(zones.Colour(x, y)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Hex(canvas.Pixel(d.right - 4 + x, d.bottom - 5 + y)), Hex(zones.Colour(8 + x, 9 + y)));
    EXPECT_TRUE(t.image.drawn);
}

TEST(SkinImageNineGrid, SmallDestinationScalesTheBandsAndOverlapsTheBottomOne) {
    // Margins top 3 and bottom 4 into 5 rows: the top band gets
    // MulDiv(5, 3, 7) = 2 rows, the bottom band 3, made 4 for its parity,
    // so it covers rows 1 to 4 and overlaps the top band by one row.
    const ZoneImage zones = {12, 10, 1, {3, 3, 4, 4}};
    TestImage t(zones.Bitmap(), false);
    Canvas canvas(5, 5, kBackground);
    const RECT d = {0, 0, 5, 5};
    t.image.Draw(canvas.dc, d, RECT{0, 0, 12, 10}, zones.margins, kNoKey, SizingStretch, false);
    // Left and right: MulDiv(5, 3, 7) = 2 columns and 3 columns, no parity rule.
    const RECT bands = {2, 1, 3, 4};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(ZoneImage::ZoneOf(canvas.Pixel(x, y)), ExpectedZone(x, y, d, bands)) << x << "," << y;
    // The bottom band's four source rows land one to one.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Hex(canvas.Pixel(4, 1 + y)), Hex(zones.Colour(11, 6 + y))) << "row " << 1 + y;
}

TEST(SkinImageNineGrid, FrameAsHighAsItsMarginsScalesIntoAnyHeight) {
    const ZoneImage zones = {8, 6, 1, {2, 3, 2, 3}};
    TestImage t(zones.Bitmap(), false);
    Canvas canvas(8, 20, kBackground);
    t.image.Draw(canvas.dc, RECT{0, 0, 8, 20}, RECT{0, 0, 8, 6}, zones.margins, kNoKey, SizingStretch, false);
    // 20 rows: 10 for the top band, 10 made 11 for the bottom band's parity;
    // nothing of a centre.
    for (int y = 0; y < 20; ++y) EXPECT_EQ(ZoneImage::ZoneOf(canvas.Pixel(0, y)), y < 9 ? 0 : 6) << y;
}

TEST(SkinImageNineGrid, MarginsTallerThanTheFrameDrawNothing) {
    const ZoneImage zones = {8, 6, 1, {1, 4, 1, 3}};
    TestImage t(zones.Bitmap(), false);
    Canvas canvas(20, 20, kBackground);
    t.image.Draw(canvas.dc, RECT{0, 0, 20, 20}, RECT{0, 0, 8, 6}, zones.margins, kNoKey, SizingStretch, false);
    EXPECT_EQ(canvas.Pixel(10, 10), kBackground);
    EXPECT_FALSE(t.image.drawn);
}

TEST(SkinImageNineGrid, BorderOnlySkipsTheCentre) {
    const ZoneImage zones = {12, 14, 1, {3, 2, 4, 5}};
    TestImage t(zones.Bitmap(), false);
    Canvas canvas(30, 30, kBackground);
    t.image.Draw(canvas.dc, RECT{0, 0, 30, 30}, RECT{0, 0, 12, 14}, zones.margins, kNoKey, SizingStretch, true);
    EXPECT_EQ(canvas.Pixel(15, 15), kBackground);
    EXPECT_EQ(ZoneImage::ZoneOf(canvas.Pixel(0, 15)), 3);
    EXPECT_EQ(ZoneImage::ZoneOf(canvas.Pixel(15, 0)), 1);
}

TEST(SkinImageTiling, EdgesAndCentreRepeatOneToOneWithACutLastTile) {
    const ZoneImage zones = {10, 9, 1, {2, 2, 3, 3}};  // centre 5 x 4
    TestImage t(zones.Bitmap(), false);
    Canvas canvas(27, 23, kBackground);
    const RECT d = {0, 0, 27, 23};  // centre 22 x 18: 4 tiles and 2 columns, 4 tiles and 2 rows
    t.image.Draw(canvas.dc, d, RECT{0, 0, 10, 9}, zones.margins, kNoKey, SizingTile, false);
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 27; ++x) {
            // Source column and row for the destination pixel: bands one to
            // one at their own edge, the middle repeating from its start.
            const int sx = x < 2 ? x : x >= 24 ? x - 24 + 7 : 2 + (x - 2) % 5;
            const int sy = y < 2 ? y : y >= 20 ? y - 20 + 6 : 2 + (y - 2) % 4;
            ASSERT_EQ(Hex(canvas.Pixel(x, y)), Hex(zones.Colour(sx, sy))) << x << "," << y;
        }
    }
}

TEST(SkinImageTiling, AfterVerticalScalingOnlyHorizontalTilingRemains) {
    const ZoneImage zones = {10, 9, 1, {2, 2, 3, 3}};
    TestImage t(zones.Bitmap(), false);
    Canvas canvas(27, 4, kBackground);  // lower than the margins' 5 rows
    t.image.Draw(canvas.dc, RECT{0, 0, 27, 4}, RECT{0, 0, 10, 9}, zones.margins, kNoKey, SizingTile, false);
    // Top band MulDiv(4, 2, 5) = 1 row (stretched from 2), then the bottom
    // band; across, the top band repeats its five middle columns.
    for (int x = 2; x < 24; ++x) {
        const COLORREF c = canvas.Pixel(x, 0);
        EXPECT_EQ(ZoneImage::ZoneOf(c), 1) << x;
        EXPECT_EQ(GetBValue(c) / 16, 2 + (x - 2) % 5) << x;  // the source column, from blue
    }
}

TEST(SkinImageColourKey, KeyedPixelsShowTheBackground) {
    const COLORREF key = RGB(255, 0, 255);
    HBITMAP bitmap = MakeBitmap(6, 6, [](int x, int y) {
        return (x + y) % 3 == 0 ? MakeArgb(0, 255, 0, 255) : MakeArgb(0, 20 * x, 30 * y, 77);
    });
    TestImage t(bitmap, false);
    Canvas canvas(12, 12, kBackground);
    t.image.Draw(canvas.dc, RECT{0, 0, 12, 12}, RECT{0, 0, 6, 6}, RECT{0, 0, 0, 0}, key, SizingStretch, false);
    EXPECT_EQ(t.image.key, key);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const int sx = x / 2, sy = y / 2;
            const COLORREF expected = (sx + sy) % 3 == 0 ? kBackground : RGB(20 * sx, 30 * sy, 77);
            ASSERT_EQ(Hex(canvas.Pixel(x, y)), Hex(expected)) << x << "," << y;
        }
}

TEST(SkinImageAlpha, BlendsPremultipliedPixelsAndIgnoresTheKey) {
    // 50% red, premultiplied, over white: (255, 127, 127) within 1.
    HBITMAP bitmap = MakeBitmap(4, 4, [](int, int) { return MakeArgb(128, 128, 0, 0); });
    TestImage t(bitmap, true);
    Canvas canvas(4, 4, RGB(255, 255, 255));
    t.image.Draw(canvas.dc, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{1, 1, 1, 1}, RGB(128, 0, 0), SizingStretch, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            EXPECT_NEAR(GetRValue(c), 255, 1);
            EXPECT_NEAR(GetGValue(c), 127, 1);
            EXPECT_NEAR(GetBValue(c), 127, 1);
        }
}

TEST(SkinImageLayout, RightToLeftDcMirrorsAPlainImage) {
    const ZoneImage zones = {12, 14, 1, {3, 2, 4, 5}};
    TestImage t(zones.Bitmap(), false);
    Canvas ltr(30, 20, kBackground), rtl(30, 20, kBackground);
    const RECT d = {0, 0, 30, 20}, s = {0, 0, 12, 14};
    t.image.Draw(ltr.dc, d, s, zones.margins, kNoKey, SizingStretch, false);
    DynSetLayout(rtl.dc, LAYOUT_RTL);
    t.image.Draw(rtl.dc, d, s, zones.margins, kNoKey, SizingStretch, false);
    DynSetLayout(rtl.dc, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(Hex(rtl.Pixel(x, y)), Hex(ltr.Pixel(29 - x, y))) << x << "," << y;
}

TEST(SkinImageLayout, AlphaImageIsMirroredOnceAndBackForLeftToRight) {
    HBITMAP bitmap = MakeBitmap(4, 1, [](int x, int) { return x == 0 ? MakeArgb(255, 255, 0, 0) : MakeArgb(255, 0, 0, 40 * x); });
    TestImage t(bitmap, true);
    Canvas rtl(4, 1, kBackground), ltr(4, 1, kBackground);
    DynSetLayout(rtl.dc, LAYOUT_RTL);
    t.image.Draw(rtl.dc, RECT{0, 0, 4, 1}, RECT{0, 0, 4, 1}, RECT{0, 0, 0, 0}, kNoKey, SizingStretch, false);
    DynSetLayout(rtl.dc, 0);
    EXPECT_TRUE(t.image.mirroredNow);
    t.image.Draw(ltr.dc, RECT{0, 0, 4, 1}, RECT{0, 0, 4, 1}, RECT{0, 0, 0, 0}, kNoKey, SizingStretch, false);
    EXPECT_FALSE(t.image.mirroredNow);
    EXPECT_EQ(Hex(ltr.Pixel(0, 0)), Hex(RGB(255, 0, 0)));
    if (testsupport::IsWine()) {
        // Windows gives a memory DC the right-to-left layout of the DC it is
        // made for, so the mirrored bitmap is blended unmirrored; Wine's
        // memory DC is left to right and AlphaBlend mirrors it back.
        return;
    }
    EXPECT_EQ(Hex(rtl.Pixel(3, 0)), Hex(RGB(0, 0, 120)));
    EXPECT_EQ(Hex(rtl.Pixel(0, 0)), Hex(RGB(255, 0, 0)));
}

TEST(SkinImageSolidRegions, FramesAndBandsOfOneColourAreRecorded) {
    // Frame 0 one colour; frame 1 with one-colour bands around a patterned
    // centre; margins 2 on every side; 8 x 8 frames stacked vertically.
    HBITMAP bitmap = MakeBitmap(8, 16, [](int x, int y) {
        if (y < 8) return MakeArgb(0, 9, 99, 199);
        const int fy = y - 8;
        const bool centre = x >= 2 && x < 6 && fy >= 2 && fy < 6;
        return centre ? MakeArgb(0, x * 10, fy * 10, 5) : MakeArgb(0, 50, 60, 70);
    });
    TestImage t(bitmap, false);
    t.image.FindSolidRegions(2, false, RECT{2, 2, 2, 2});
    SolidRegion found;
    ASSERT_TRUE(t.image.FindSolidRegion(RECT{1, 1, 7, 7}, &found));
    EXPECT_EQ(Hex(found.colour), Hex(RGB(9, 99, 199)));
    ASSERT_TRUE(t.image.FindSolidRegion(RECT{2, 8, 6, 10}, &found));  // top band of frame 1
    EXPECT_EQ(Hex(found.colour), Hex(RGB(50, 60, 70)));
    EXPECT_TRUE(t.image.FindSolidRegion(RECT{6, 10, 8, 14}, nullptr));  // right band
    EXPECT_FALSE(t.image.FindSolidRegion(RECT{2, 10, 6, 14}, nullptr));  // centre
    EXPECT_FALSE(t.image.FindSolidRegion(RECT{0, 7, 8, 9}, nullptr));   // across two frames
    EXPECT_EQ(t.image.solidRegions.size(), 5u);                          // frame 0 and four bands

    // Analysed once; horizontal layouts of several frames are not analysed.
    TestImage h(MakeBitmap(16, 8, [](int, int) { return MakeArgb(0, 1, 1, 1); }), false);
    h.image.FindSolidRegions(2, true, RECT{0, 0, 0, 0});
    EXPECT_TRUE(h.image.solidRegions.empty());
    EXPECT_TRUE(h.image.analysed);
    TestImage single(MakeBitmap(16, 8, [](int, int) { return MakeArgb(0, 1, 1, 1); }), false);
    single.image.FindSolidRegions(1, true, RECT{0, 0, 0, 0});  // one frame counts as vertical
    EXPECT_EQ(single.image.solidRegions.size(), 1u);
}

TEST(SkinImageSolidRegions, FillsEqualTheBlitsTheyReplace) {
    const int sizings[] = {SizingStretch, SizingTile};
    for (bool alpha : {false, true}) {
        for (int sizing : sizings) {
            SCOPED_TRACE(std::string(alpha ? "alpha " : "plain ") + (sizing == SizingTile ? "tile" : "stretch"));
            // Solid bands around a patterned centre; opaque where there is alpha.
            auto pixel = [](int x, int y) {
                const bool centre = x >= 3 && x < 9 && y >= 2 && y < 7;
                const bool corner = (x < 3 || x >= 9) && (y < 2 || y >= 7);
                if (centre) return MakeArgb(255, x * 20, y * 30, 9);
                return corner ? MakeArgb(255, 200, 10, 10) : MakeArgb(255, 10, 10, 200);
            };
            TestImage analysed(MakeBitmap(12, 9, pixel), alpha), plain(MakeBitmap(12, 9, pixel), alpha);
            const RECT margins = {3, 2, 3, 2};
            analysed.image.FindSolidRegions(1, false, margins);
            ASSERT_FALSE(analysed.image.solidRegions.empty());
            Canvas a(40, 30, kBackground), b(40, 30, kBackground);
            const RECT d = {1, 1, 39, 29}, s = {0, 0, 12, 9};
            analysed.image.Draw(a.dc, d, s, margins, kNoKey, sizing, false);
            plain.image.Draw(b.dc, d, s, margins, kNoKey, sizing, false);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) ASSERT_EQ(Hex(a.Pixel(x, y)), Hex(b.Pixel(x, y))) << x << "," << y;
        }
    }
}

struct PremultiplyCase {
    const char* name;
    std::vector<BYTE> alphas;  // in memory order of the bottom-up buffer
    int entry;
    int expected;
};

TEST(PremultiplyAlpha, DecidesAlphaOverTheWholeImage) {
    const PremultiplyCase cases[] = {
        {"all opaque", {255, 255, 255, 255}, 0, 0},
        {"all clear", {0, 0, 0, 0}, 0, 0},
        {"clear then opaque", {0, 0, 255, 255}, 0, 1},
        // A rounded top-right corner: the clear pixels come last in memory.
        {"opaque then clear", {255, 255, 255, 0}, 0, 1},
        {"partial", {255, 100, 255, 255}, 0, 1},
        {"opaque when asked for alpha", {255, 255, 255, 255}, -1, 1},
    };
    for (const PremultiplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Bottom-up 2 x 2: memory index 0 and 1 are the bottom row.
        HBITMAP source = MakeBitmap(2, 2, [&](int x, int y) {
            const BYTE a = c.alphas[(1 - y) * 2 + x];
            return MakeArgb(a, 200, 100, 50);
        }, false);
        int alpha = c.entry;
        void* bits = nullptr;
        HBITMAP result = PremultiplyAlpha(source, &alpha, &bits);
        ASSERT_NE(result, nullptr);
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(alpha, c.expected);
        const DWORD* p = static_cast<const DWORD*>(bits);
        for (int i = 0; i < 4; ++i) {
            const unsigned a = c.alphas[i];
            const Argb expected = alpha ? MakeArgb(a, 200 * a / 255, 100 * a / 255, 50 * a / 255) : MakeArgb(a, 200, 100, 50);
            EXPECT_EQ(Hex(p[i]), Hex(expected)) << i;
        }
        DeleteObject(result);
        DeleteObject(source);
    }
    HBITMAP grey = CreateBitmap(2, 2, 1, 8, nullptr);
    EXPECT_EQ(PremultiplyAlpha(grey, nullptr, nullptr), nullptr);
    DeleteObject(grey);
}

TEST(SkinImageLoading, PremultipliesUnlessTheThemeSaysNot) {
    TempFolder folder;
    fixtures::PngSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.colorType = 6;  // RGBA
    spec.rows = {200, 100, 50, 128, 200, 100, 50, 255};
    const fixtures::Bytes png = fixtures::MakePng(spec);
    const std::wstring path = folder.Write(L"a.png", std::string(png.begin(), png.end()));
    struct Case {
        bool premultiply;
        Argb first;
    };
    static bool premultiply = true;
    SetPremultiplyQuery([] { return premultiply; });
    for (const Case& c : {Case{true, MakeArgb(128, 100, 50, 25)}, Case{false, MakeArgb(128, 200, 100, 50)}}) {
        premultiply = c.premultiply;
        SkinImage image;
        ASSERT_TRUE(image.LoadFromFile(path.c_str()));
        EXPECT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetWidth(), 2);
        EXPECT_EQ(image.GetHeight(), 1);
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO* header = nullptr;
        void* bits = nullptr;
        ASSERT_EQ(GetBitmapBits32(dc, image.bitmap, &header, &bits, nullptr), 1);
        EXPECT_EQ(Hex(static_cast<DWORD*>(bits)[0]), Hex(c.first));
        free(header);
        free(bits);
        DeleteDC(dc);
    }
    SetPremultiplyQuery(nullptr);
    SkinImage missing;
    EXPECT_FALSE(missing.LoadFromFile((folder / L"none.png").c_str()));
    EXPECT_FALSE(missing.LoadFromResource(nullptr, L"GOOD_PNG"));
    EXPECT_TRUE(missing.LoadFromResource(GetModuleHandleW(nullptr), L"GOOD_PNG"));
    EXPECT_EQ(missing.GetWidth(), 3);
}

}  // namespace

namespace {

// A theme source that counts its image loads.
class CountingResources : public ThemeResources {
public:
    CountingResources() : ThemeResources(nullptr) {}
    SkinImage* LoadImage(const String& fileName) override {
        ++loads;
        return ThemeResources::LoadImage(fileName);
    }
    int loads = 0;
};

TEST(SkinImageCache, LoadsEachImageOnceAndRetriesFailures) {
    TempFolder folder;
    fixtures::PngSpec spec;
    spec.width = 5;
    spec.height = 3;
    spec.colorType = 2;  // RGB
    spec.rows.assign(45, 7);
    const fixtures::Bytes png = fixtures::MakePng(spec);
    folder.Write(L"A.PNG", std::string(png.begin(), png.end()));
    folder.Write(L"T.INI", std::string("\xFF\xFE[\0G\0]\0\r\0\n\0", 12));
    CountingResources* source = new CountingResources;
    ASSERT_EQ(source->Open(folder.Path().c_str(), L"T.INI"), 1);
    {
        SkinImageCache cache;
        SkinImage* first = cache.Get(source, L"A.PNG");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(cache.Get(source, L"A.PNG"), first);
        EXPECT_EQ(source->loads, 1);
        const SIZE size = cache.GetImageSize(source, L"A.PNG");
        EXPECT_EQ(size.cx, 5);
        EXPECT_EQ(size.cy, 3);
        // Names compare exactly: another spelling is another entry.
        SkinImage* lower = cache.Get(source, L"a.png");
        ASSERT_NE(lower, nullptr);  // the file system finds it all the same
        EXPECT_NE(lower, first);
        EXPECT_EQ(source->loads, 2);
        const int loadsBefore = source->loads;
        EXPECT_EQ(cache.Get(source, L"MISSING.PNG"), nullptr);
        EXPECT_EQ(cache.Get(source, L"MISSING.PNG"), nullptr);
        EXPECT_EQ(source->loads, loadsBefore + 2);
        const SIZE none = cache.GetImageSize(source, L"MISSING.PNG");
        EXPECT_EQ(none.cx, 0);
        EXPECT_EQ(none.cy, 0);
        EXPECT_EQ(cache.Get(nullptr, L"A.PNG"), nullptr);
        EXPECT_EQ(cache.Get(source, L""), nullptr);
        cache.RemoveAll();
        EXPECT_EQ(cache.GetCount(), 0);
        EXPECT_NE(cache.Get(source, L"A.PNG"), nullptr);
    }
    source->Release();
}

}  // namespace
