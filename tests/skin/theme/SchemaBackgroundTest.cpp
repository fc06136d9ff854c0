// Part backgrounds drawn from a colour-coded fixture theme: background
// types, border fills, frames by state, sizing margins in the INI's order,
// true size, colour keys, alpha, glyphs and size-selected images.

#include <gtest/gtest.h>

#include <windows.h>

#include "skin/theme/DrawFixtures.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"

namespace {

using drawtest::Argb;
using drawtest::Canvas;
using drawtest::FixtureTheme;
using drawtest::Hex;
using drawtest::MakeArgb;
using drawtest::ZoneImage;

// Loads one fixture theme, draws its parts into a canvas and reads single pixels back. The suite
// builds the theme once from generated images and an INI text, and its tests share it through a
// static pointer. The main images code coordinates, zone or frame in their colours, so a pixel
// tells which source pixel landed there, while this background colour marks what stayed untouched.
// The last test draws one part from four threads at once.
const COLORREF kBack = RGB(1, 2, 3);
// The margins stand here as left 3, top 2, right 4, bottom 5, while the INI lists the same values
// as 3, 4, 2, 5; change both together. They leave a centre of 12 - 3 - 4 = 5 by 14 - 2 - 5 = 7
// pixels in each frame.
const ZoneImage kZones = {12, 14, 4, {3, 2, 4, 5}};

// Parts of the classes used below (schema numbering).
enum { kPushButton = 1, kRadioButton = 2, kCheckBox = 3, kGroupBox = 4, kUserButton = 5 };
enum { kTabItem = 1, kTabItemLeftEdge = 2, kTabItemRightEdge = 3, kPane = 9, kBody = 10 };
enum { kSpinUp = 1, kSpinDown = 2, kSpinUpHorz = 3, kSpinDownHorz = 4 };
enum { kProgressBar = 1, kProgressBarVert = 2, kProgressChunk = 3, kProgressChunkVert = 4 };

// Red grows with x and green with y, so a copy shifted by a single pixel no longer matches.
Argb Small(int x, int y) { return MakeArgb(255, 100 + x, 50 + y, 200); }       // 6 x 4, one frame
Argb Glyph(int x, int y) { return MakeArgb(255, 30 * x, 30 * y, 99); }         // 5 x 3
// The odd squares have the magenta that Tab.Body names as its TransparentColor; change one and the
// other must follow.
Argb Keyed(int x, int y) { return (x + y) % 2 ? MakeArgb(255, 255, 0, 255) : MakeArgb(255, 40, 80, 120); }

class SchemaBackground : public ::testing::Test {
protected:
    // Missing.png is named in the INI but never added here, and the tests for images that cannot
    // be loaded rely on that.
    static void SetUpTestSuite() {
        theme = new FixtureTheme;
        theme->AddImage(L"ZONES.PNG", kZones.width, kZones.frameHeight * kZones.frames,
                        [](int x, int y) { return kZones.Pixel(x, y); }, false);
        theme->AddImage(L"SMALL.PNG", 6, 4, Small, false);
        theme->AddImage(L"GLYPH.PNG", 5, 3, Glyph, false);
        theme->AddImage(L"KEYED.PNG", 4, 4, Keyed, false);
        theme->AddImage(L"HALF.PNG", 4, 4, [](int, int) { return MakeArgb(128, 255, 0, 255); }, true);
        for (int size : {8, 16, 24})
            theme->AddImage((L"SIZE" + std::to_wstring(size) + L".PNG").c_str(), size, size,
                            [size](int, int) { return MakeArgb(255, size * 10, 0, 0); }, false);
        // The comment behind Zones.png must be cut off by the parser, or the TabItem tests find no
        // image. GroupBox names neither BorderSize nor FillColor, so its case shows the defaults:
        // a border one pixel wide and an inside left alone.
        ASSERT_TRUE(theme->Load(
            L"[Button.PushButton]\n"
            L"BgType = None\n"
            L"[Button.RadioButton]\n"
            L"BgType = BorderFill\nBorderSize = 2\nBorderColor = 255 0 0\nFillColor = 0 0 255\n"
            L"[Button.CheckBox]\n"
            L"BgType = BorderFill\nBorderSize = 0\nFillColor = 0 255 0\n"
            L"[Button.GroupBox]\n"
            L"BgType = BorderFill\nBorderColor = 255 0 0\n"
            L"[Button.UserButton]\n"
            L"BgType = BorderFill\nBorderColor = 255 0 0\nFillColor = 0 0 255\nBorderOnly = True\n"
            L"[Tab.TabItem]\n"
            L"ImageFile = Zones.png ; a comment\nImageCount = 4\nImageLayout = Vertical\nSizingMargins = 3, 4, 2, 5\n"
            L"[Tab.TabItemLeftEdge]\n"
            L"ImageFile = Missing.png\n"
            L"[Tab.TabItemRightEdge]\n"
            L"ImageFile = Zones.png\nImageCount = 4\nImageLayout = Vertical\nSizingMargins = 3, 4, 2, 5\nBorderOnly = True\n"
            L"[Window.FrameLeft]\n"
            L"ImageFile = Zones.png\nImageCount = 4\nImageLayout = Vertical\nSizingMargins = 3, 4, 2, 5\nBorderOnly = True\n"
            L"[Tab.Pane]\n"
            L"ImageFile = Small.png\nSizingType = TrueSize\n"
            L"[Tab.Body]\n"
            L"ImageFile = Keyed.png\nTransparent = True\nTransparentColor = 255 0 255\n"
            L"[Progress.Bar]\n"
            L"ImageFile = Small.png\nSizingType = TrueSize\nVAlign = Bottom\n"
            L"[Progress.BarVert]\n"
            L"ImageFile = Small.png\nSizingType = TrueSize\nTrueSizeStretchMark = 1\n"
            L"[Progress.Chunk]\n"
            L"ImageFile = Half.png\nTransparent = True\nTransparentColor = 255 0 255\n"
            L"[Spin.Up]\n"
            L"BgType = BorderFill\nFillColor = 0 255 0\nBorderSize = 0\n"
            L"[Spin.Down]\n"
            L"ImageFile = Small.png\nGlyphType = ImageGlyph\nGlyphImageFile = Glyph.png\nContentMargins = 2, 2, 1, 1\n"
            L"[Spin.UpHorz]\n"
            L"ImageSelectType = Size\nImageFile1 = Size8.png\nImageFile2 = Size16.png\nImageFile3 = Size24.png\n"
            L"[Spin.DownHorz]\n"
            L"ImageSelectType = Size\nImageFile1 = Size8.png\nImageFile2 = Missing.png\n"));
    }
    static void TearDownTestSuite() {
        delete theme;
        theme = nullptr;
    }

public:
    static FixtureTheme* theme;
};
FixtureTheme* SchemaBackground::theme = nullptr;

// Takes the rectangle by value so that cases can pass a literal. The tests expect 1 for a part
// that was handled, even with BgType None, and 0 when the image or the theme data is missing.
int Draw(SkinThemeData* data, Canvas& canvas, int part, int state, RECT rect) {
    return SchemaBackground::theme->schema->DrawThemeBackground(canvas.dc, data, part, state, &rect);
}

// Columns 0, 1 and 10 of row 5 tell the border widths apart: with BorderSize = 2 the first two are
// red and the third blue, with the default width column 1 is already inside.
TEST_F(SchemaBackground, NoneDrawsNothingAndBorderFillsDrawTheirStrips) {
    SkinThemeData* button = theme->Open(L"Button");
    ASSERT_NE(button, nullptr);
    struct Case {
        int part;
        COLORREF edge, inside;  // at (0, 5) and at (10, 5) of a 20 x 10 rectangle
        COLORREF secondRing;    // at (1, 5)
    };
    const Case cases[] = {
        {kPushButton, kBack, kBack, kBack},
        {kRadioButton, RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)},
        {kCheckBox, RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 255, 0)},   // no border, only the fill
        {kGroupBox, RGB(255, 0, 0), kBack, kBack},                      // no fill colour: inside untouched
        {kUserButton, RGB(255, 0, 0), kBack, kBack},                    // border only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        Canvas canvas(20, 10, kBack);
        EXPECT_EQ(Draw(button, canvas, c.part, 1, RECT{0, 0, 20, 10}), 1);
        EXPECT_EQ(Hex(canvas.Pixel(0, 5)), Hex(c.edge));
        EXPECT_EQ(Hex(canvas.Pixel(1, 5)), Hex(c.secondRing));
        EXPECT_EQ(Hex(canvas.Pixel(10, 5)), Hex(c.inside));
        EXPECT_EQ(Hex(canvas.Pixel(19, 9)), Hex(c.edge));
    }
}

// States count from 1 and frames from 0, so state 3 shows frame 2. State 0 and states above 4 have
// no frame of their own and fall back to frame 0.
TEST_F(SchemaBackground, EachStateDrawsItsFrameAndOthersTheFirst) {
    SkinThemeData* tab = theme->Open(L"TAB");
    const struct {
        int state, frame;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 0}, {5, 0}, {63, 0}};
    for (const auto& c : cases) {
        Canvas canvas(40, 30, kBack);
        EXPECT_EQ(Draw(tab, canvas, kTabItem, c.state, RECT{0, 0, 40, 30}), 1);
        EXPECT_EQ(ZoneImage::FrameOf(canvas.Pixel(20, 15)), c.frame) << "state " << c.state;
    }
}

TEST_F(SchemaBackground, SizingMarginsReadLeftRightTopBottom) {
    // SizingMargins = 3, 4, 2, 5: left 3, right 4, top 2, bottom 5.
    SkinThemeData* tab = theme->Open(L"TAB");
    Canvas canvas(40, 30, kBack);
    Draw(tab, canvas, kTabItem, 1, RECT{0, 0, 40, 30});
    // The probes sit on both sides of each seam, with zones counted row by row. The right column
    // starts at 40 - 4 = 36 and the bottom row at 30 - 5 = 25. Read as left, top, right, bottom,
    // the right margin would be 2 and the pixel at 36 would fall in zone 1.
    const struct {
        int x, y, zone;
    } probes[] = {{2, 1, 0}, {3, 1, 1}, {35, 1, 1}, {36, 1, 2}, {2, 2, 3}, {2, 24, 3}, {2, 25, 6}, {39, 29, 8}, {20, 15, 4}};
    for (const auto& p : probes) EXPECT_EQ(ZoneImage::ZoneOf(canvas.Pixel(p.x, p.y)), p.zone) << p.x << "," << p.y;
}

// Both parts have the same image settings and BorderOnly = True; part 7 of WINDOW is FrameLeft,
// whose centre is drawn in spite of the setting.
TEST_F(SchemaBackground, BorderOnlySkipsTheCentreExceptOnWindowFrames) {
    Canvas tab(40, 30, kBack), frame(40, 30, kBack);
    Draw(theme->Open(L"TAB"), tab, kTabItemRightEdge, 1, RECT{0, 0, 40, 30});
    Draw(theme->Open(L"WINDOW"), frame, 7, 1, RECT{0, 0, 40, 30});
    EXPECT_EQ(tab.Pixel(20, 15), kBack);
    EXPECT_EQ(ZoneImage::ZoneOf(frame.Pixel(20, 15)), 4);
}

// In a 20 x 10 rectangle the image starts at (20 - 6) / 2 = 7 and (10 - 4) / 2 = 3. In a smaller
// one centring stops at the left and top edges and the image runs out right and below; bottom
// alignment keeps the lower edge, 7 - 4 = 3, and runs out upward.
TEST_F(SchemaBackground, TrueSizeIsCentredOrBottomAlignedAndMayOverhang) {
    struct Case {
        const char* name;
        // Both classes number their parts from 1, so the sign carries the class: positive opens
        // TAB, negative opens PROGRESS and is negated again before drawing.
        int part;
        RECT rect;
        RECT expected;  // where the 6 x 4 image lands
    };
    const Case cases[] = {
        {"centred", kPane, {0, 0, 20, 10}, {7, 3, 13, 7}},
        {"centred in an odd rectangle", kPane, {1, 1, 20, 10}, {7, 3, 13, 7}},
        {"smaller: from the left and top", kPane, {5, 5, 9, 7}, {5, 5, 11, 9}},
        {"bottom", -kProgressBar, {0, 0, 20, 10}, {7, 6, 13, 10}},
        {"bottom, smaller: overhangs upward", -kProgressBar, {5, 5, 9, 7}, {5, 3, 11, 7}},
        {"stretch mark: clamped to the rectangle", -kProgressBarVert, {5, 5, 9, 7}, {5, 5, 9, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinThemeData* data = theme->Open(c.part > 0 ? L"TAB" : L"PROGRESS");
        Canvas canvas(24, 14, kBack);
        EXPECT_EQ(Draw(data, canvas, c.part > 0 ? c.part : -c.part, 1, c.rect), 1);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool inside = x >= c.expected.left && x < c.expected.right && y >= c.expected.top &&
                                    y < c.expected.bottom;
                if (!inside) {
                    ASSERT_EQ(canvas.Pixel(x, y), kBack) << x << "," << y;
                } else if (c.expected.right - c.expected.left == 6) {
                    // Colours are compared only where the image kept its width of 6; for the
                    // stretch mark case just the outside is checked.
                    ASSERT_EQ(Hex(canvas.Pixel(x, y)),
                              Hex(drawtest::ToColorRef(Small(x - c.expected.left, y - c.expected.top)))) << x << "," << y;
                }
            }
    }
}

TEST_F(SchemaBackground, TransparentColourKeysPlainImagesButNotAlphaImages) {
    Canvas keyed(8, 8, kBack);
    Draw(theme->Open(L"TAB"), keyed, kBody, 1, RECT{0, 0, 8, 8});
    // Each source pixel covers 2 x 2 here, so x / 2 + y / 2 gives the parity of the source square:
    // (2, 0) gives 1, a magenta square, and keeps the background.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Hex(keyed.Pixel(x, y)), Hex((x / 2 + y / 2) % 2 ? kBack : RGB(40, 80, 120))) << x << "," << y;
    // Half-transparent magenta: blended, never keyed out.
    Canvas blended(4, 4, RGB(0, 0, 0));
    Draw(theme->Open(L"PROGRESS"), blended, kProgressChunk, 1, RECT{0, 0, 4, 4});
    // 255 at alpha 128 over black gives 255 * 128 / 255 = 128, and the tolerance of 1 allows for
    // rounding. A keyed pixel would have stayed 0.
    EXPECT_NEAR(GetRValue(blended.Pixel(1, 1)), 128, 1);
    EXPECT_NEAR(GetBValue(blended.Pixel(1, 1)), 128, 1);
}

TEST_F(SchemaBackground, GlyphIsCentredInTheContentArea) {
    SkinThemeData* spin = theme->Open(L"SPIN");
    // ContentMargins 2, 2, 1, 1 narrow 20 x 10 to {2, 1, 18, 9}: the 5 x 3
    // glyph lands at x = (18 - 5 + 2) / 2 = 7, y = (9 - 3 + 1) / 2 = 3.
    Canvas canvas(20, 10, kBack);
    EXPECT_EQ(Draw(spin, canvas, kSpinDown, 1, RECT{0, 0, 20, 10}), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Hex(canvas.Pixel(7 + x, 3 + y)), Hex(drawtest::ToColorRef(Glyph(x, y))));
    // Larger than its content area: left of it but never above it.
    Canvas tight(20, 10, kBack);
    const RECT small = {10, 4, 13, 6};  // content {12, 5, 11, 5}: nothing left
    EXPECT_EQ(theme->schema->DrawGlyph(tight.dc, spin, kSpinDown, 1, &small), 1);
    EXPECT_EQ(Hex(tight.Pixel(9, 5)), Hex(drawtest::ToColorRef(Glyph(0, 0))));  // x = (12 - 5 + 12) / 2 = 9
    // Centring in height would give (5 - 3 + 5) / 2 = 3, above the content; the glyph starts at
    // the content's top row 5 instead.
    EXPECT_EQ(tight.Pixel(9, 4), kBack);
}

// The result numbers the chosen property: 3001 is ImageFile, 3002 to 3004 are ImageFile1 to
// ImageFile3. Side 23 is one short of 24 and takes the 16 pixel image; side 3 fits none and still
// gets the smallest. A listed image that does not load gives -1, although the 8 pixel one before
// it would fit.
TEST_F(SchemaBackground, SizeSelectionTakesTheLargestImageThatFits) {
    SkinThemeData* spin = theme->Open(L"SPIN");
    SkinSchema* schema = theme->schema;
    const struct {
        int side, expected;
    } cases[] = {{30, 3004}, {24, 3004}, {23, 3003}, {16, 3003}, {15, 3002}, {3, 3002}};
    for (const auto& c : cases)
        EXPECT_EQ(schema->SelectImageBySize(spin, kSpinUpHorz, 1, RECT{0, 0, c.side, c.side}, 1, false), c.expected)
            << c.side;
    // A named image that cannot be loaded stops the choice.
    EXPECT_EQ(schema->SelectImageBySize(spin, kSpinDownHorz, 1, RECT{0, 0, 30, 30}, 1, false), -1);
    // Nothing named at all: ImageFile.
    EXPECT_EQ(schema->SelectImageBySize(spin, kSpinUp, 1, RECT{0, 0, 30, 30}, 1, false), 3001);
}

// One canvas serves all the draw calls and is checked at the end, so a pixel painted by any of
// them fails the test.
TEST_F(SchemaBackground, MissingImagesAndMissingThemeDataDrawNothing) {
    Canvas canvas(10, 10, kBack);
    EXPECT_EQ(Draw(theme->Open(L"TAB"), canvas, kTabItemLeftEdge, 1, RECT{0, 0, 10, 10}), 0);
    EXPECT_EQ(Draw(theme->Open(L"TAB"), canvas, 6, 1, RECT{0, 0, 10, 10}), 0);  // no ImageFile at all
    EXPECT_EQ(Draw(nullptr, canvas, kTabItem, 1, RECT{0, 0, 10, 10}), 0);
    EXPECT_EQ(theme->Open(L"STATUSBAR"), nullptr);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(canvas.Pixel(x, y), kBack);
}

}  // namespace

namespace {

// One per thread. The theme is shared, not owned; wrong is written by its own thread and read by
// the test after the wait, so it needs no lock.
struct DrawingThread {
    FixtureTheme* theme;
    int state;
    int wrong = 0;
};

DWORD WINAPI DrawFromThread(void* parameter) {
    DrawingThread& work = *static_cast<DrawingThread*>(parameter);
    Canvas canvas(40, 30, kBack);
    for (int i = 0; i < 300; ++i) {
        // Every thread opens the handles itself, so the caches fill under contention.
        SkinThemeData* tab = work.theme->Open(L"TAB");
        const RECT r = {0, 0, 40, 30};
        work.theme->schema->DrawThemeBackground(canvas.dc, tab, kTabItem, work.state, &r);
        // The centre must show frame state - 1 and the corner zone 0, so another thread's state
        // and wrong sizing margins both count. Mismatches are counted here and reported from the
        // main thread.
        if (ZoneImage::FrameOf(canvas.Pixel(20, 15)) != work.state - 1 || ZoneImage::ZoneOf(canvas.Pixel(0, 0)) != 0)
            ++work.wrong;
        // Without the refill, a round that drew nothing would find the picture of the round before
        // and pass.
        canvas.Fill(kBack);
    }
    return 0;
}

// Builds its own theme because the suite's may already have its handles and images loaded by
// earlier tests.
TEST(SchemaBackgroundThreads, WindowsOfSeveralThreadsDrawOneSchema) {
    FixtureTheme theme;
    theme.AddImage(L"ZONES.PNG", kZones.width, kZones.frameHeight * kZones.frames,
                   [](int x, int y) { return kZones.Pixel(x, y); }, false);
    ASSERT_TRUE(theme.Load(L"[Tab.TabItem]\nImageFile = Zones.png\nImageCount = 4\nImageLayout = Vertical\n"
                           L"SizingMargins = 3, 4, 2, 5\n"));
    DrawingThread work[4];
    HANDLE threads[4];
    for (int i = 0; i < 4; ++i) {
        work[i].theme = &theme;
        work[i].state = i + 1;
        threads[i] = CreateThread(nullptr, 0, DrawFromThread, &work[i], 0, nullptr);
        ASSERT_NE(threads[i], nullptr);
    }
    // TRUE waits for all four threads; the counters may not be read before that.
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (int i = 0; i < 4; ++i) {
        CloseHandle(threads[i]);
        EXPECT_EQ(work[i].wrong, 0) << "state " << work[i].state;
    }
}

}  // namespace
