// Edges and frames drawn in a colour-coded set of metrics: every colour the
// edge code can pick is a different pure colour, so a pixel names the colour
// slot that painted it.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/SkinFixtureTheme.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/frame/SkinDraw.h"

using drawtest::Canvas;
using drawtest::Hex;

namespace {

// Paints edges, frames and frame controls onto small in-memory canvases and reads single pixels
// back. The SkinDrawEdge tests pass their own colour-coded metrics, so they need no theme; the
// table-driven ones give the expected colours, the return value and the rectangle after the call.
// The frame control tests load the fixture theme first and take their expected colours from it,
// partly by direct calls and partly through the plain DrawFrameControl and DrawEdge, which arrive
// at the skin's hooks. A canvas starts out in the paper colour, so a pixel that still reads as
// paper was not painted.
const COLORREF kPaper = RGB(255, 255, 255);
const COLORREF kHighlight = RGB(255, 0, 0);
const COLORREF kShadow = RGB(0, 255, 0);
const COLORREF kDark = RGB(0, 0, 255);
const COLORREF kLight = RGB(255, 255, 0);       // COLOR_3DLIGHT
const COLORREF kFace = RGB(0, 255, 255);        // COLOR_BTNFACE
const COLORREF kWindow = RGB(255, 0, 255);      // COLOR_WINDOW
const COLORREF kFrame = RGB(128, 0, 0);         // COLOR_WINDOWFRAME

// Stands in for a theme's metrics: the base is built from a null pointer and the slots the edge
// tests look for are then overwritten. Border width and height are separate arguments so that a
// test can make them differ and catch a mix-up of the axes.
struct Metrics : SkinMetrics {
    Metrics(int cx, int cy) : SkinMetrics(nullptr) {
        btnHighlight = kHighlight;
        btnShadow = kShadow;
        darkShadow3D = kDark;
        colors[COLOR_3DLIGHT] = kLight;
        colors[COLOR_BTNFACE] = kFace;
        colors[COLOR_WINDOW] = kWindow;
        colors[COLOR_WINDOWFRAME] = kFrame;
        cxBorder = cx;
        cyBorder = cy;
    }
};

// Turns a pixel back into the name of its slot, so that a failed comparison reads "shadow" against
// "dark" and not as two numbers. A colour outside the table comes back as hex, which still differs
// from the names.
std::string Name(COLORREF c) {
    struct {
        COLORREF colour;
        const char* name;
    } names[] = {{kPaper, "paper"}, {kHighlight, "highlight"}, {kShadow, "shadow"}, {kDark, "dark"},
                 {kLight, "3dlight"}, {kFace, "face"},         {kWindow, "window"}, {kFrame, "frame"}};
    // The first match wins, so the colours must stay different from one another and from paper. A
    // new slot colour needs an entry here too, or its failures show up as hex.
    for (auto& n : names)
        if (n.colour == c) return n.name;
    return Hex(c);
}

// Straight edges on {2, 2, 18, 18} with borders 2 wide and 3 high, so that a
// side drawn with the other axis's size shows. Samples at the middle of each
// side of the outer ring, of the inner ring, and the middle.
struct StraightCase {
    const char* what;
    UINT edge, flags;
    BOOL result;
    COLORREF outerRight, outerBottom, outerLeft, outerTop;
    COLORREF innerRight, innerBottom, innerLeft, innerTop;
    COLORREF middle;
    // The rectangle expected after the call. It differs from kBox only in cases that pass
    // BF_ADJUST and succeed.
    RECT after;
};

// With borders 2 wide and 3 high, two passes take 4 from the left and right and 6 from the top and
// bottom. That leaves {6, 8, 14, 12}, which still holds the middle sample at (10, 10).
const RECT kBox = {2, 2, 18, 18};

// Colours stand in the order right, bottom, left, top, first for the outer ring and then for the
// inner one. One pass with BF_ADJUST leaves {4, 5, 16, 15}. With left and bottom alone, left goes
// from 2 to 6 and bottom from 18 to 12, while top and right stay. A call that returns FALSE leaves
// the rectangle and the middle as they were even with BF_ADJUST and BF_MIDDLE, though a valid
// outer pass has been painted by then.
const StraightCase kStraight[] = {
    {"sunken", EDGE_SUNKEN, BF_RECT | BF_ADJUST, TRUE, kHighlight, kHighlight, kShadow, kShadow, kLight, kLight, kDark,
     kDark, kPaper, {6, 8, 14, 12}},
    {"raised with middle", EDGE_RAISED, BF_RECT | BF_MIDDLE, TRUE, kDark, kDark, kLight, kLight, kShadow, kShadow,
     kHighlight, kHighlight, kFace, kBox},
    {"raised soft", EDGE_RAISED, BF_RECT | BF_SOFT, TRUE, kDark, kDark, kHighlight, kHighlight, kShadow, kShadow, kLight,
     kLight, kPaper, kBox},
    {"sunken soft", EDGE_SUNKEN, BF_RECT | BF_SOFT, TRUE, kHighlight, kHighlight, kDark, kDark, kLight, kLight, kShadow,
     kShadow, kPaper, kBox},
    {"etched", EDGE_ETCHED, BF_RECT, TRUE, kHighlight, kHighlight, kShadow, kShadow, kShadow, kShadow, kHighlight,
     kHighlight, kPaper, kBox},
    {"flat", EDGE_SUNKEN, BF_RECT | BF_FLAT | BF_MIDDLE, TRUE, kShadow, kShadow, kShadow, kShadow, kFace, kFace, kFace,
     kFace, kFace, kBox},
    {"mono", EDGE_RAISED, BF_RECT | BF_MONO | BF_MIDDLE | BF_ADJUST, TRUE, kFrame, kFrame, kFrame, kFrame, kWindow,
     kWindow, kWindow, kWindow, kWindow, {6, 8, 14, 12}},
    {"outer line alone", BDR_RAISEDOUTER, BF_RECT | BF_ADJUST, TRUE, kDark, kDark, kLight, kLight, kPaper, kPaper,
     kPaper, kPaper, kPaper, {4, 5, 16, 15}},
    {"inner line alone takes the outside", BDR_SUNKENINNER, BF_RECT, TRUE, kLight, kLight, kDark, kDark, kPaper,
     kPaper, kPaper, kPaper, kPaper, kBox},
    {"left and bottom only", EDGE_RAISED, BF_LEFT | BF_BOTTOM | BF_ADJUST, TRUE, kPaper, kDark, kLight, kPaper, kPaper,
     kShadow, kHighlight, kPaper, kPaper, {6, 2, 18, 12}},
    {"raised and sunken outer bits", BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | BF_MIDDLE, FALSE, kPaper,
     kPaper, kPaper, kPaper, kPaper, kPaper, kPaper, kPaper, kPaper, kBox},
    {"mixed inner bits stop after the outer pass", BDR_RAISEDOUTER | BDR_RAISEDINNER | BDR_SUNKENINNER,
     BF_RECT | BF_ADJUST | BF_MIDDLE, FALSE, kDark, kDark, kLight, kLight, kPaper, kPaper, kPaper, kPaper, kPaper,
     kBox},
    {"mixed bits are no fault when flat", BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT | BF_FLAT, TRUE, kShadow, kShadow,
     kShadow, kShadow, kPaper, kPaper, kPaper, kPaper, kPaper, kBox},
};

// Runs the table through SkinDrawEdge and checks pixels and rectangle for the failing calls as
// well, since what they leave behind is part of the contract.
TEST(SkinDrawEdge, StraightEdgesTakeTheirPassColoursAndBorderSizes) {
    Metrics m(2, 3);
    for (const StraightCase& c : kStraight) {
        SCOPED_TRACE(c.what);
        Canvas canvas(20, 20, kPaper);
        // A fresh copy for each case, because the call writes the adjusted rectangle back through
        // the pointer.
        RECT r = kBox;
        EXPECT_EQ(c.result, SkinDrawEdge(m, canvas.dc, &r, c.edge, c.flags));
        // Outer ring: right x 16-17, bottom y 15-17, left x 2-3, top y 2-4.
        // Inner ring inside {4, 5, 16, 15}: right x 14-15, bottom y 12-14,
        // left x 4-5, top y 5-7.
        const struct {
            // The side samples sit on the outermost pixel line of their strip, halfway along the
            // side and so away from the corners. If width and height were swapped, the outer left
            // strip would cover x 2 to 4 and the inner left sample at (4, 10) would show the outer
            // colour.
            int x, y;
            COLORREF want;
            const char* where;
        } samples[] = {
            {17, 10, c.outerRight, "outer right"}, {10, 17, c.outerBottom, "outer bottom"},
            {2, 10, c.outerLeft, "outer left"},    {10, 2, c.outerTop, "outer top"},
            {15, 10, c.innerRight, "inner right"}, {10, 14, c.innerBottom, "inner bottom"},
            {4, 10, c.innerLeft, "inner left"},    {10, 5, c.innerTop, "inner top"},
            {10, 10, c.middle, "middle"},
        };
        for (auto& s : samples) EXPECT_EQ(Name(s.want), Name(canvas.Pixel(s.x, s.y))) << s.where;
        // RECT has no comparison operator, so the sides are compared one at a time, which also
        // tells which side is off.
        EXPECT_EQ(c.after.left, r.left);
        EXPECT_EQ(c.after.top, r.top);
        EXPECT_EQ(c.after.right, r.right);
        EXPECT_EQ(c.after.bottom, r.bottom);
    }
}

// Looks at the corner pixels, which the samples halfway along the sides cannot judge. Where two
// strips with different colours meet, the pixel shows which of them has the corner.
TEST(SkinDrawEdge, RightAndBottomSidesOwnTheCornersTheyShareWithTopAndLeft) {
    // Borders of one pixel make each corner a single pixel.
    Metrics m(1, 1);
    Canvas canvas(10, 10, kPaper);
    RECT r = {0, 0, 10, 10};
    SkinDrawEdge(m, canvas.dc, &r, BDR_RAISEDOUTER, BF_RECT);
    EXPECT_EQ(Name(kDark), Name(canvas.Pixel(9, 0)));    // right strip runs the full height
    EXPECT_EQ(Name(kDark), Name(canvas.Pixel(0, 9)));    // bottom strip runs to the left edge
    // Top and left share one colour in a raised outer edge, so this corner reads the same
    // whichever of the two strips covers it.
    EXPECT_EQ(Name(kLight), Name(canvas.Pixel(0, 0)));
    // The top strip must reach right up to the right strip: x 8 is its last pixel, x 9 belongs to
    // the right side.
    EXPECT_EQ(Name(kLight), Name(canvas.Pixel(8, 0)));
}

// Diagonal edges are staircases of blocks; the block follows the rectangle's
// aspect.
struct DiagonalCase {
    const char* what;
    RECT box;
    UINT edge, flags;
    BOOL result;
    std::vector<POINT> painted;   // in the pass colour
    // Pixels that must still be paper, chosen off the staircase to catch a line that runs the
    // other way or blocks that are too large.
    std::vector<POINT> untouched;
    COLORREF colour;
    RECT after;                   // with BF_ADJUST
};

// Checks the direction of the line, its colour, its block size and the adjustment for the four
// diagonal directions.
TEST(SkinDrawEdge, DiagonalEdgesAreStaircasesOfBlocks) {
    Metrics m(1, 1);
    // A 10 x 2 box gives 10 / 2 = 5 pixels per step, so the blocks cover x 0 to 4 on row 1 and x 5
    // to 9 on row 0. With BF_ADJUST the line that ends top right moves left and top in by one
    // block, giving {1, 1, 4, 4}; the one that ends bottom left moves right and bottom, giving {0,
    // 0, 3, 3}. Asking for a middle makes the call return FALSE, but the line itself is still
    // drawn.
    const DiagonalCase cases[] = {
        {"square, bottom-left to top-right, top-left colour", {0, 0, 4, 4}, BDR_RAISEDOUTER,
         BF_DIAGONAL_ENDTOPRIGHT | BF_ADJUST, TRUE, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}, {{0, 0}, {3, 3}, {1, 3}},
         kLight, {1, 1, 4, 4}},
        {"bottom side takes the bottom-right colour", {0, 0, 4, 4}, BDR_RAISEDOUTER,
         BF_DIAGONAL_ENDBOTTOMLEFT | BF_ADJUST, TRUE, {{0, 3}, {3, 0}}, {{0, 0}, {3, 3}}, kDark, {0, 0, 3, 3}},
        {"end top-left runs down from the top-left", {0, 0, 4, 4}, BDR_SUNKENOUTER, BF_DIAGONAL_ENDTOPLEFT, TRUE,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 3}, {3, 0}}, kShadow, {0, 0, 4, 4}},
        {"end bottom-right runs down too, in the bottom-right colour", {0, 0, 4, 4}, BDR_SUNKENOUTER,
         BF_DIAGONAL_ENDBOTTOMRIGHT, TRUE, {{0, 0}, {3, 3}}, {{0, 3}, {3, 0}}, kHighlight, {0, 0, 4, 4}},
        {"10 x 2 takes blocks 5 wide", {0, 0, 10, 2}, BDR_RAISEDOUTER, BF_DIAGONAL_ENDTOPRIGHT, TRUE,
         {{0, 1}, {4, 1}, {5, 0}, {9, 0}}, {{0, 0}, {4, 0}, {5, 1}, {9, 1}}, kLight, {0, 0, 10, 2}},
        {"2 x 8 takes blocks 4 high", {0, 0, 2, 8}, BDR_RAISEDOUTER, BF_DIAGONAL_ENDTOPRIGHT, TRUE,
         {{0, 4}, {0, 7}, {1, 0}, {1, 3}}, {{0, 0}, {0, 3}, {1, 4}, {1, 7}}, kLight, {0, 0, 2, 8}},
        {"a middle is never filled and fails the call", {0, 0, 4, 4}, BDR_RAISEDOUTER,
         BF_DIAGONAL_ENDTOPRIGHT | BF_MIDDLE, FALSE, {{0, 3}, {3, 0}}, {{0, 0}, {1, 1}}, kLight, {0, 0, 4, 4}},
    };
    for (const DiagonalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Large enough for the widest box, 10 pixels, and the highest, 8 pixels.
        Canvas canvas(12, 10, kPaper);
        RECT r = c.box;
        EXPECT_EQ(c.result, SkinDrawEdge(m, canvas.dc, &r, c.edge, c.flags));
        for (POINT p : c.painted) EXPECT_EQ(Name(c.colour), Name(canvas.Pixel(p.x, p.y))) << p.x << "," << p.y;
        for (POINT p : c.untouched) EXPECT_EQ("paper", Name(canvas.Pixel(p.x, p.y))) << p.x << "," << p.y;
        EXPECT_EQ(c.after.left, r.left);
        EXPECT_EQ(c.after.top, r.top);
        EXPECT_EQ(c.after.right, r.right);
        EXPECT_EQ(c.after.bottom, r.bottom);
    }
}

// A raised edge has an outer and an inner pass. The second must start from the rectangle that the
// first has moved in by one block, or it would paint over the first line.
TEST(SkinDrawEdge, TwoDiagonalPassesStepInsideEachOther) {
    Metrics m(1, 1);
    Canvas canvas(8, 8, kPaper);
    RECT r = {0, 0, 8, 8};
    // The outer line runs from (0, 7) to (7, 0). The inner one works in {1, 1, 8, 8} and so starts
    // at (1, 7), directly below the outer line's block at (1, 6).
    EXPECT_TRUE(SkinDrawEdge(m, canvas.dc, &r, EDGE_RAISED, BF_DIAGONAL_ENDTOPRIGHT | BF_ADJUST));
    EXPECT_EQ(Name(kLight), Name(canvas.Pixel(0, 7)));      // outer pass on the full square
    EXPECT_EQ(Name(kHighlight), Name(canvas.Pixel(1, 7)));  // inner pass one block in
    // Two passes with blocks of one pixel move left and top by 1 + 1 = 2.
    EXPECT_EQ(2, r.left);
    EXPECT_EQ(2, r.top);
}

TEST(SkinDrawEdge, EmptyDiagonalDrawsNothing) {
    Canvas canvas(4, 4, kPaper);
    // The rectangle is 0 wide and 2 high, so its sides have no ratio from which to size a block.
    // The function must return 0 and leave the canvas alone.
    EXPECT_EQ(0, DrawDiagonalEdge(canvas.dc, RECT{2, 2, 2, 4}, 1, 1, 0, kDark, 1, 1));
    EXPECT_EQ("paper", Name(canvas.Pixel(2, 2)));
}

// Draws two nested frames, one by brush and one by colour, and checks the whole canvas, so a pixel
// too many on either side of a frame fails too.
TEST(SkinFrameRect, FramesAreNPixelsWideInsideTheRectangle) {
    Canvas canvas(12, 12, kPaper);
    HBRUSH brush = CreateSolidBrush(kDark);
    SkinFrameRectBrush(canvas.dc, RECT{1, 1, 11, 11}, 2, brush);
    // The brush still belongs to the caller after the call, so the test deletes it.
    DeleteObject(brush);
    SkinFrameRectColor(canvas.dc, RECT{4, 4, 8, 8}, 1, kShadow);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool outside = x < 1 || y < 1 || x > 10 || y > 10;
            const bool frame = !outside && (x < 3 || y < 3 || x > 8 || y > 8);
            const bool inner = !frame && !outside && (x == 4 || y == 4 || x == 7 || y == 7) && x >= 4 && y >= 4 &&
                               x <= 7 && y <= 7;
            const COLORREF want = frame ? kDark : inner ? kShadow : kPaper;
            EXPECT_EQ(Name(want), Name(canvas.Pixel(x, y))) << x << "," << y;
        }
    }
}


// ---------------------------------------------------------------- frame controls

namespace fx = skintest::fixture;

class FrameControlTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests below can rely on
        // the theme being loaded.
        ASSERT_TRUE(skintest::LoadFixtureTheme());
    }
};

// The expected arrow numbers run in groups of four, in the order up, down, left, right. In a group
// the first is normal, the third pushed and the fourth inactive: left pushed is 8 + 3 = 11, right
// inactive is 12 + 4 = 16. When a state has both flags, inactive wins over pushed.
TEST_F(FrameControlTest, ScrollArrowsAndTheSizeGripComeFromTheTheme) {
    const struct {
        UINT state;
        COLORREF want;
    } cases[] = {
        {DFCS_SCROLLUP, fx::Arrow(1)},
        {DFCS_SCROLLUP | DFCS_PUSHED, fx::Arrow(3)},
        {DFCS_SCROLLUP | DFCS_INACTIVE | DFCS_PUSHED, fx::Arrow(4)},
        {DFCS_SCROLLDOWN, fx::Arrow(5)},
        {DFCS_SCROLLLEFT | DFCS_PUSHED, fx::Arrow(11)},
        {DFCS_SCROLLRIGHT | DFCS_INACTIVE, fx::Arrow(16)},
        {DFCS_SCROLLSIZEGRIP, fx::kSizeBox},
    };
    for (const auto& c : cases) {
        Canvas canvas(20, 20, kPaper);
        RECT r = {2, 2, 18, 18};
        // Through the patched import, as any module's call comes.
        EXPECT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_SCROLL, c.state)) << Hex(c.state);
        EXPECT_EQ(Hex(c.want), Hex(canvas.Pixel(10, 10))) << Hex(c.state);
        // One pixel outside the rectangle's corner, to show that the part is not drawn beyond its
        // box.
        EXPECT_EQ("paper", Name(canvas.Pixel(1, 1)));
    }
}

// A push button is a raised edge, or a sunken one when pushed, with the button face in the middle.
// The expected colours are read from the current metrics.
TEST_F(FrameControlTest, PushButtonsAreEdgesOverTheFace) {
    SkinMetrics* m = SkinManager::Current()->GetMetrics();
    ASSERT_NE(nullptr, m);
    // Read from the metrics and not written as numbers, because the adjusted rectangle depends on
    // them.
    const int cx = m->cxBorder, cy = m->cyBorder;
    {
        Canvas canvas(20, 20, kPaper);
        RECT r = {0, 0, 20, 20};
        EXPECT_TRUE(SkinDrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
        EXPECT_EQ(Hex(m->darkShadow3D), Hex(canvas.Pixel(19, 10))) << "raised: dark outer right";
        EXPECT_EQ(Hex(m->GetColor(COLOR_3DLIGHT)), Hex(canvas.Pixel(0, 10)));
        EXPECT_EQ(Hex(fx::kBtnFace), Hex(canvas.Pixel(10, 10)));
        // The edge has two passes, so DFCS_ADJUSTRECT takes two border sizes off each side.
        EXPECT_EQ(2 * cx, r.left);
        EXPECT_EQ(2 * cy, r.top);
        EXPECT_EQ(20 - 2 * cx, r.right);
    }
    {
        Canvas canvas(20, 20, kPaper);
        RECT r = {0, 0, 20, 20};
        EXPECT_TRUE(SkinDrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
        EXPECT_EQ(Hex(m->btnHighlight), Hex(canvas.Pixel(19, 10))) << "sunken: light outer right";
        EXPECT_EQ(Hex(m->btnShadow), Hex(canvas.Pixel(0, 10)));
        EXPECT_EQ(0, r.left) << "no DFCS_ADJUSTRECT, no change";
    }
}

// The direct call must return FALSE and leave the canvas untouched for these states, so that the
// hook can pass the request on. A flag can decide it: a plain size grip is drawn from the theme, a
// pushed one is declined.
TEST_F(FrameControlTest, OtherKindsAreLeftToTheSystem) {
    const struct {
        UINT type, state;
    } declined[] = {
        {DFC_BUTTON, DFCS_BUTTONCHECK},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_INACTIVE},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT},
        {DFC_SCROLL, DFCS_SCROLLCOMBOBOX},
        {DFC_SCROLL, DFCS_SCROLLSIZEGRIPRIGHT},
        {DFC_SCROLL, DFCS_SCROLLSIZEGRIP | DFCS_PUSHED},
        {DFC_CAPTION, DFCS_CAPTIONCLOSE},
        {DFC_MENU, DFCS_MENUCHECK},
    };
    for (const auto& c : declined) {
        Canvas canvas(20, 20, kPaper);
        RECT r = {0, 0, 20, 20};
        EXPECT_FALSE(SkinDrawFrameControl(canvas.dc, &r, c.type, c.state)) << c.type << " " << Hex(c.state);
        EXPECT_EQ("paper", Name(canvas.Pixel(10, 10)));
        // The patched import hands it on: the system's own answer.
        using Fn = BOOL(WINAPI*)(HDC, LPRECT, UINT, UINT);
        // The system's function as it was before the hook. Calling DrawFrameControl by name here
        // would compare the hook with itself.
        Fn real = FromFarProc<Fn>(GetOriginalFunction(HookDrawFrameControl));
        ASSERT_NE(nullptr, real);
        // The second call gets its own rectangle, so neither call sees a change the other made.
        RECT r2 = r;
        // Compares the return values; both calls draw on the same canvas, so its pixels say
        // nothing here.
        EXPECT_EQ(real(canvas.dc, &r2, c.type, c.state), DrawFrameControl(canvas.dc, &r, c.type, c.state));
    }
}

// The plain DrawEdge call must end in the skin's edge code: a sunken edge has shadow on the outer
// left and highlight on the outer right, here in the loaded theme's colours.
TEST_F(FrameControlTest, DrawEdgeOfAnyModuleUsesTheThemesColours) {
    SkinMetrics* m = SkinManager::Current()->GetMetrics();
    Canvas canvas(10, 10, kPaper);
    RECT r = {0, 0, 10, 10};
    EXPECT_TRUE(DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(Hex(m->btnShadow), Hex(canvas.Pixel(0, 5)));
    EXPECT_EQ(Hex(m->btnHighlight), Hex(canvas.Pixel(9, 5)));
    EXPECT_EQ(2 * m->cxBorder, r.left);
}

}  // namespace
