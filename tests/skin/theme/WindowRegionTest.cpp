// Window regions from the transparent pixels of frame images, on real
// windows: corners cut and read back with GetWindowRgn, transparent strips,
// shared and temporary piece sets, maximized windows.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "skin/theme/DrawFixtures.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/WindowRegions.h"
#include "skin/window/MultiMonitorApi.h"
#include "support/TestSupport.h"

namespace {

using drawtest::Argb;
using drawtest::FixtureTheme;
using drawtest::MakeArgb;
using drawtest::TestFrame;

const Argb kClear = 0;
const Argb kOpaque = MakeArgb(255, 30, 60, 90);

// A rounded caption: 3, 2 and 1 clear pixels in its top corners, and one
// clear pixel inside the right corner band, on row 5.
Argb RoundedCaption(int x, int y) {
    y %= 24;
    const int cut = 3 - y;
    if (cut > 0 && (x < cut || x >= 40 - cut)) return kClear;
    if (y == 5 && x == 35) return kClear;
    return kOpaque;
}

// Two clear rows across the whole top of the caption.
Argb StrippedCaption(int x, int y) { return y % 24 < 2 ? kClear : kOpaque; }

class WindowRegion : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW cls = {};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"ThemeRegionTest";
        RegisterClassW(&cls);
    }
    // Caption 24 high once the frame's one border row is added to the
    // caption height of 23; the frame sides one colour, with margins that
    // cover the whole height of the left side (it is then scaled).
    bool LoadTheme(FixtureTheme& theme, Argb (*caption)(int, int)) {
        theme.AddImage(L"CAP.PNG", 40, 48, caption, true);
        theme.AddImage(L"SIDE.PNG", 4, 40, [](int, int) { return kOpaque; }, true);
        theme.AddImage(L"BOTTOM.PNG", 40, 8, [](int, int) { return kOpaque; }, true);
        theme.AddImage(L"SCAP.PNG", 20, 16, [](int x, int y) {
            return x < 2 && y < 2 ? MakeArgb(0, 0, 255, 0) : MakeArgb(0, 1, 2, 3);
        }, false);
        return theme.Load(
            L"[SysMetrics]\nCaptionBarHeight = 22\nSmCaptionBarHeight = 14\n"
            L"[Window.Caption]\nImageFile = CAP.PNG\nImageCount = 2\nSizingMargins = 8, 8, 0, 0\n"
            L"[Window.FrameLeft]\nImageFile = SIDE.PNG\nImageCount = 2\nSizingMargins = 0, 0, 10, 10\n"
            L"[Window.FrameRight]\nImageFile = SIDE.PNG\nImageCount = 2\nSizingMargins = 0, 0, 2, 2\n"
            L"[Window.FrameBottom]\nImageFile = BOTTOM.PNG\nImageCount = 2\nSizingMargins = 2, 2, 0, 0\n"
            L"[Window.SmallCaption]\nImageFile = SCAP.PNG\nTransparent = True\nTransparentColor = 0 255 0\n"
            L"SizingMargins = 4, 4, 0, 0\n");
    }
    HWND MakeWindow(int width, int height, DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU, DWORD ex = 0) {
        return CreateWindowExW(ex, L"ThemeRegionTest", L"", style, 0, 0, width, height, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
};

TEST_F(WindowRegion, RoundedCornersAreCutAndReadBack) {
    FixtureTheme theme;
    ASSERT_TRUE(LoadTheme(theme, RoundedCaption));
    HWND window = MakeWindow(300, 200);
    TestFrame frame(theme, window);
    // The caption's rows land one to one at a top margin of its frame height.
    frame.margins.top = 24;
    HRGN region = theme.schema->GetWindowRegion(&frame, 300, 200);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(SetWindowRgn(window, region, FALSE));  // the window owns it now
    HRGN readBack = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, readBack), ERROR);
    struct Probe {
        int x, y;
        bool inside;
    };
    const Probe probes[] = {
        {0, 0, false}, {2, 0, false}, {3, 0, true}, {1, 1, false}, {2, 1, true}, {0, 2, false}, {1, 2, true},
        {0, 3, true}, {297, 0, false}, {296, 0, true}, {299, 2, false}, {299, 3, true},
        {295, 5, false},  // the clear pixel inside the right corner band
        {294, 5, true}, {150, 0, true}, {0, 199, true}, {299, 199, true}, {0, 100, true},
    };
    for (const Probe& p : probes) EXPECT_EQ(PtInRegion(readBack, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
    DeleteObject(readBack);
    DestroyWindow(window);
}

TEST_F(WindowRegion, ClearRowsAcrossTheCaptionAreCutBetweenTheCorners) {
    FixtureTheme theme;
    ASSERT_TRUE(LoadTheme(theme, StrippedCaption));
    HWND window = MakeWindow(300, 200);
    TestFrame frame(theme, window);
    frame.margins.top = 24;
    HRGN region = theme.schema->GetWindowRegion(&frame, 300, 200);
    for (int x : {0, 7, 8, 150, 291, 292, 299}) {
        EXPECT_FALSE(PtInRegion(region, x, 1)) << x;
        EXPECT_TRUE(PtInRegion(region, x, 2)) << x;
    }
    RegionCacheSet* set = theme.schema->regionCache.front();
    EXPECT_EQ(set->entries[RegionCacheSet::kCaption].count, 2);
    // The left side's margins cover its whole height: its middle is empty,
    // so no column of it counts as clear and the border stays.
    EXPECT_EQ(set->entries[RegionCacheSet::kLeft].count, 0);
    EXPECT_TRUE(PtInRegion(region, 0, 100));
    DeleteObject(region);
    DestroyWindow(window);
}

TEST_F(WindowRegion, WindowsOfOneGeometryShareTheirPieces) {
    FixtureTheme theme;
    ASSERT_TRUE(LoadTheme(theme, RoundedCaption));
    HWND wide = MakeWindow(300, 200), other = MakeWindow(120, 90);
    HWND sizable = MakeWindow(300, 200, WS_POPUP | WS_CAPTION | WS_THICKFRAME);
    TestFrame a(theme, wide), b(theme, other), c(theme, sizable);
    a.margins.top = b.margins.top = 24;
    ASSERT_NE(a.margins.left, c.margins.left);
    for (TestFrame* frame : {&a, &b}) DeleteObject(theme.schema->GetWindowRegion(frame, 300, 200));
    EXPECT_EQ(theme.schema->regionCache.size(), 1u);
    DeleteObject(theme.schema->GetWindowRegion(&b, 120, 90));
    EXPECT_EQ(theme.schema->regionCache.size(), 1u);
    DeleteObject(theme.schema->GetWindowRegion(&c, 300, 200));
    EXPECT_EQ(theme.schema->regionCache.size(), 2u);

    // Narrower than the caption's two corner bands: a set for this call
    // only, with the bands narrowed in proportion (5 and 5 of 10).
    HRGN narrow = theme.schema->GetWindowRegion(&a, 10, 200);
    EXPECT_EQ(theme.schema->regionCache.size(), 2u);
    EXPECT_FALSE(PtInRegion(narrow, 0, 0));
    EXPECT_FALSE(PtInRegion(narrow, 9, 0));
    EXPECT_TRUE(PtInRegion(narrow, 5, 0));
    DeleteObject(narrow);

    theme.schema->RefreshMetrics();
    EXPECT_TRUE(theme.schema->regionCache.empty());
    for (HWND w : {wide, other, sizable}) DestroyWindow(w);
}

TEST_F(WindowRegion, ColourKeyedToolCaption) {
    FixtureTheme theme;
    ASSERT_TRUE(LoadTheme(theme, RoundedCaption));
    HWND window = MakeWindow(200, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW);
    TestFrame frame(theme, window);
    frame.margins.top = 16;  // the tool caption's frame height
    HRGN region = theme.schema->GetWindowRegion(&frame, 200, 100);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_TRUE(PtInRegion(region, 2, 0));
    EXPECT_TRUE(PtInRegion(region, 199, 0));
    DeleteObject(region);
    DestroyWindow(window);
}

TEST_F(WindowRegion, NoCaptionImageMeansThePlainRectangle) {
    FixtureTheme theme;
    ASSERT_TRUE(theme.Load(L"[SysMetrics]\nCaptionBarHeight = 22\n"));
    HWND window = MakeWindow(200, 100);
    TestFrame frame(theme, window);
    HRGN region = theme.schema->GetWindowRegion(&frame, 200, 100);
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 200);
    EXPECT_EQ(box.bottom, 100);
    EXPECT_TRUE(theme.schema->regionCache.empty());
    DeleteObject(region);
    DestroyWindow(window);
}

TEST_F(WindowRegion, MaximizedWindowsLoseTheirFrameWidth) {
    FixtureTheme theme;
    ASSERT_TRUE(LoadTheme(theme, RoundedCaption));
    HWND window = MakeWindow(300, 200, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZE);
    TestFrame frame(theme, window);
    const int b = frame.margins.left;
    ASSERT_GT(b, 0);
    const RECT work = MultiMonitorApi::Instance().GetWindowWorkArea(window);
    const int fullWidth = work.right - work.left;
    struct Case {
        int width;
        RECT expected;
    };
    for (const Case& c : {Case{300, {b, b, 300 - b, 200 - b}}, Case{fullWidth, {b, b, fullWidth + 2 * b, 200 + 2 * b}}}) {
        HRGN region = theme.schema->GetWindowRegion(&frame, c.width, 200);
        RECT box;
        GetRgnBox(region, &box);
        EXPECT_TRUE(EqualRect(&box, &c.expected)) << c.width << ": " << box.left << "," << box.top << ","
                                                  << box.right << "," << box.bottom;
        DeleteObject(region);
    }
    DestroyWindow(window);
}

TEST_F(WindowRegion, RegionsLeaveNoGdiObjectBehind) {
    FixtureTheme theme;
    ASSERT_TRUE(LoadTheme(theme, RoundedCaption));
    HWND window = MakeWindow(300, 200);
    TestFrame frame(theme, window);
    DeleteObject(theme.schema->GetWindowRegion(&frame, 300, 200));  // the cached pieces are made once
    const int before = testsupport::LiveGdiObjects();
    if (before < 0) GTEST_SKIP() << "the GDI handle table of the PEB cannot be counted here";
    for (int i = 0; i < 1000; ++i) {
        DeleteObject(theme.schema->GetWindowRegion(&frame, 300 - i % 7, 200));
        DeleteObject(theme.schema->GetWindowRegion(&frame, 10, 200));  // a temporary set each time
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
    DestroyWindow(window);
}

}  // namespace
