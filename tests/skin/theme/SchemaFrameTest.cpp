// Window frames and scroll bars drawn from a fixture theme whose every part
// and state is one colour: the part in red, the state in green.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "skin/theme/DrawFixtures.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/SkinFrameState.h"
#include "support/TestSupport.h"

// Draws window frames and scroll bars from a theme in which each image pixel names its origin, and
// checks where the pieces land and in which state. One table yields both the images and their INI
// sections; red holds the part and green the state, which PartOf and StateOf read back. A drawing
// test makes a window with the styles of interest, wraps it in a TestFrame, draws into a canvas
// and probes single pixels. Other tests ask directly for margins, button sizes and caption icons,
// and the last one counts GDI objects over many draws.
HICON GetWindowIconHandle(HWND window, bool forCaption);

namespace {

using drawtest::Argb;
using drawtest::Canvas;
using drawtest::FixtureTheme;
using drawtest::Hex;
using drawtest::MakeArgb;
using drawtest::TestFrame;

const COLORREF kBack = RGB(1, 2, 3);
// Must equal CaptionText in the fixture INI. The generated images all have blue 77, so none of
// their pixels can pass for title text.
const COLORREF kCaptionText = RGB(255, 255, 0);

// Red codes of the parts.
enum : BYTE {
    // Each code must be unique and differ from 1, the red of the background, since red is the sole
    // clue to a pixel's part.
    kCaptionCode = 10, kSmallCaptionCode = 20, kMinCaptionCode = 30, kMaxCaptionCode = 50,
    kLeftCode = 70, kRightCode = 80, kBottomCode = 90, kSmallLeftCode = 100, kSmallRightCode = 110,
    kSmallBottomCode = 120, kMinButtonCode = 150, kMaxButtonCode = 170, kCloseCode = 180, kSmallCloseCode = 190,
    kArrowCode = 201, kThumbHorzCode = 202, kThumbVertCode = 203, kTrackBeforeHorzCode = 204,
    kTrackAfterHorzCode = 205, kTrackBeforeVertCode = 206, kTrackAfterVertCode = 207, kGripHorzCode = 208,
    kGripVertCode = 209,
};

// Frame 19, the last of the 20 arrow frames, gives green 5 + 12 * 19 = 233. From frame 21 on the
// value passes 255 and the cast would wrap it.
Argb StateColour(BYTE part, int frame) { return MakeArgb(255, part, static_cast<BYTE>(5 + 12 * frame), 77); }
int PartOf(COLORREF c) { return GetRValue(c); }
// The inverse of StateColour, with states counted from 1: green 233 gives 228 / 12 + 1 = 20. An
// undrawn pixel has green 2, and (2 - 5) / 12 is 0 in integer division, so it reads as state 1;
// PartOf tells the two apart.
int StateOf(COLORREF c) { return (GetGValue(c) - 5) / 12 + 1; }

// One row makes one image and one INI section. The image is frameHeight * frames high. The extra
// text is appended as it stands, so each line in it has to end with a line break or the next
// section header would run into it.
struct ImageSpec {
    const wchar_t* section;
    const wchar_t* file;
    BYTE code;
    int width, frameHeight, frames;
    const wchar_t* extra;
};

// The frame counts follow the states the tests expect. Captions and borders have active and
// inactive. Caption buttons have normal, hot, pressed and disabled, 1 to 4 when active and 5 to 8
// when inactive. Arrows have four states each, starting at 1 for up, 5 for down, 9 for left and 13
// for right; 19 and 20 are left and right while the pointer is elsewhere on the bar.
const ImageSpec kImages[] = {
    {L"Window.Caption", L"CAP.PNG", kCaptionCode, 20, 24, 2, L""},
    {L"Window.SmallCaption", L"SCAP.PNG", kSmallCaptionCode, 20, 18, 2, L""},
    {L"Window.MinCaption", L"MINCAP.PNG", kMinCaptionCode, 20, 24, 2, L""},
    {L"Window.MaxCaption", L"MAXCAP.PNG", kMaxCaptionCode, 20, 24, 2, L""},
    {L"Window.FrameLeft", L"FL.PNG", kLeftCode, 4, 20, 2, L""},
    {L"Window.FrameRight", L"FR.PNG", kRightCode, 4, 20, 2, L""},
    {L"Window.FrameBottom", L"FB.PNG", kBottomCode, 20, 4, 2, L""},
    {L"Window.SmallFrameLeft", L"SFL.PNG", kSmallLeftCode, 4, 20, 2, L""},
    {L"Window.SmallFrameRight", L"SFR.PNG", kSmallRightCode, 4, 20, 2, L""},
    {L"Window.SmallFrameBottom", L"SFB.PNG", kSmallBottomCode, 20, 4, 2, L""},
    {L"Window.MinButton", L"MIN.PNG", kMinButtonCode, 16, 14, 8, L""},
    {L"Window.MaxButton", L"MAX.PNG", kMaxButtonCode, 16, 14, 8, L""},
    {L"Window.CloseButton", L"CLOSE.PNG", kCloseCode, 16, 14, 8, L""},
    {L"Window.SmallCloseButton", L"SCLOSE.PNG", kSmallCloseCode, 14, 14, 8, L""},
    {L"Scrollbar.ArrowBtn", L"ARROW.PNG", kArrowCode, 17, 17, 20, L""},
    {L"Scrollbar.ThumbBtnHorz", L"THH.PNG", kThumbHorzCode, 16, 17, 4, L"SizingMargins = 2, 2, 2, 2\n"},
    {L"Scrollbar.ThumbBtnVert", L"THV.PNG", kThumbVertCode, 17, 16, 4, L"SizingMargins = 2, 2, 2, 2\n"},
    {L"Scrollbar.LowerTrackHorz", L"LTH.PNG", kTrackBeforeHorzCode, 8, 17, 4, L""},
    {L"Scrollbar.UpperTrackHorz", L"UTH.PNG", kTrackAfterHorzCode, 8, 17, 4, L""},
    {L"Scrollbar.LowerTrackVert", L"LTV.PNG", kTrackBeforeVertCode, 17, 8, 4, L""},
    {L"Scrollbar.UpperTrackVert", L"UTV.PNG", kTrackAfterVertCode, 17, 8, 4, L""},
    {L"Scrollbar.GripperHorz", L"GH.PNG", kGripHorzCode, 4, 4, 4, L"SizingType = TrueSize\n"},
    {L"Scrollbar.GripperVert", L"GV.PNG", kGripVertCode, 4, 4, 4, L"SizingType = TrueSize\n"},
};

class SchemaFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        theme = new FixtureTheme;
        // The shadow, dark shadow, highlight and light colours all differ, so a probe can tell
        // which ring of an edge it hit. Edit has a border fill and no image, which gives the
        // client edge test a class that draws its edge in a colour of its own.
        std::wstring ini =
            L"[SysMetrics]\nCaptionText = 255 255 0\nInactiveCaptionText = 0 255 255\nCaptionBarHeight = 22\n"
            L"SmCaptionBarHeight = 16\nBtnShadow = 128 0 0\nDkShadow3d = 0 128 0\nBtnHighlight = 0 0 128\n"
            L"Light3d = 128 128 0\nBtnFace = 200 200 200\nWindowFrame = 0 0 0\n"
            L"[Edit]\nBgType = BorderFill\nBorderColor = 255 0 0\nFillColor = 255 255 255\n";
        for (const ImageSpec& spec : kImages) {
            const BYTE code = spec.code;
            const int fh = spec.frameHeight;
            // y / fh turns a row into its frame: with 24 rows a frame, row 30 lies in frame 1 and
            // gets green 17.
            theme->AddImage(spec.file, spec.width, fh * spec.frames,
                            [code, fh](int, int y) { return StateColour(code, y / fh); }, false);
            ini += std::wstring(L"[") + spec.section + L"]\nImageFile = " + spec.file + L"\nImageCount = " +
                   std::to_wstring(spec.frames) + L"\nImageLayout = Vertical\n" + spec.extra;
        }
        ASSERT_TRUE(theme->Load(ini));
        WNDCLASSW cls = {};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        cls.lpszClassName = L"ThemeFrameTest";
        RegisterClassW(&cls);
    }
    static void TearDownTestSuite() {
        delete theme;
        theme = nullptr;
    }

    // The tests never pass WS_VISIBLE, so no window appears on the screen. The caller owns the
    // handle and hands it to Window.
    static HWND MakeWindow(DWORD style, DWORD ex, int width = 300, int height = 200) {
        return CreateWindowExW(ex, L"ThemeFrameTest", L"Frame Title", style, 10, 10, width, height, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    static SkinMetrics& Metrics() { return *theme->schema->metrics; }

    static FixtureTheme* theme;
};
FixtureTheme* SchemaFrame::theme = nullptr;

// Destroys the window at the end of the scope, also when an ASSERT leaves the test early. It has
// to stay the single owner, because a copy would destroy the same handle again.
struct Window {
    HWND handle;
    explicit Window(HWND h) : handle(h) {}
    ~Window() { DestroyWindow(handle); }
    // Measured from the live window, frame included, because the system may grant another size
    // than the one asked for.
    int Width() const {
        RECT r;
        GetWindowRect(handle, &r);
        return r.right - r.left;
    }
    int Height() const {
        RECT r;
        GetWindowRect(handle, &r);
        return r.bottom - r.top;
    }
};

// The order matters: tests take index 0 for close, 1 for maximize and 2 for minimize, and expect
// them from right to left. A tool window gets just the close button, as part 19 instead of 18.
// Minimize is passed false as its last argument, and the tests then find it in the disabled states
// 4 and 8.
void AddButtons(TestFrame& frame, bool tool) {
    frame.captionButtons.push_back(new CaptionButton(&frame, HTCLOSE, tool ? 19 : 18, SC_CLOSE, true));
    if (tool) return;
    frame.captionButtons.push_back(new CaptionButton(&frame, HTMAXBUTTON, 17, SC_MAXIMIZE, true));
    frame.captionButtons.push_back(new CaptionButton(&frame, HTMINBUTTON, 15, SC_MINIMIZE, false));
}

COLORREF Centre(const Canvas& canvas, const RECT& r) {
    return canvas.Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Clips the rectangle against the canvas, so callers may pass one that reaches outside. The match
// is exact: text is found only if at least one pixel has the full colour and not a blend with what
// lies under it.
bool FindColour(const Canvas& canvas, const RECT& r, COLORREF colour) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (x >= 0 && y >= 0 && x < canvas.width && y < canvas.height && canvas.Pixel(x, y) == colour) return true;
    return false;
}

TEST_F(SchemaFrame, CaptionBordersButtonsTextAndIconForBothActivityStates) {
    Window window(MakeWindow(WS_OVERLAPPEDWINDOW, 0));
    ASSERT_NE(window.handle, nullptr);
    for (int active : {1, 0}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        TestFrame frame(*theme, window.handle);
        frame.active = active;
        AddButtons(frame, false);
        const int W = window.Width(), H = window.Height();
        const RECT m = frame.margins;
        Canvas canvas(W, H, kBack);
        theme->schema->DrawFrame(canvas.dc, &frame);
        const int state = active ? 1 : 2;
        EXPECT_EQ(PartOf(canvas.Pixel(W / 2, 1)), kCaptionCode);
        EXPECT_EQ(StateOf(canvas.Pixel(W / 2, 1)), state);
        EXPECT_EQ(Hex(canvas.Pixel(0, H / 2)), Hex(drawtest::ToColorRef(StateColour(kLeftCode, state - 1))));
        EXPECT_EQ(PartOf(canvas.Pixel(W - 1, H / 2)), kRightCode);
        EXPECT_EQ(PartOf(canvas.Pixel(W / 2, H - 1)), kBottomCode);
        EXPECT_EQ(canvas.Pixel(W / 2, H / 2), kBack) << "the client area is not the frame's";
        // The first client pixel; a frame drawn one pixel wider than its margins would fail here.
        EXPECT_EQ(canvas.Pixel(m.left, m.top), kBack);

        // Buttons right to left from the frame's edge, 2 pixels apart.
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window.handle, GWL_STYLE));
        // Read back from the window, since the system adds bits such as WS_EX_WINDOWEDGE to the
        // styles asked for.
        const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(window.handle, GWL_EXSTYLE));
        const int n = theme->schema->GetFrameBorderCount(style, ex, true, false);
        const RECT close = frame.captionButtons[0]->rect, max = frame.captionButtons[1]->rect,
                   min = frame.captionButtons[2]->rect;
        EXPECT_EQ(close.right, W - n - 2);
        EXPECT_EQ(max.right, close.left - 2);
        EXPECT_EQ(min.right, max.left - 2);
        // With cxBorder equal to cyBorder, taking the borders off the top margin leaves the
        // caption height of 23, and 23 - 5 = 18 is the button height.
        EXPECT_EQ(close.bottom - close.top, m.top - Metrics().cxBorder * n - 5);
        EXPECT_EQ(PartOf(Centre(canvas, close)), kCloseCode);
        EXPECT_EQ(StateOf(Centre(canvas, close)), active ? 1 : 5);
        EXPECT_EQ(PartOf(Centre(canvas, max)), kMaxButtonCode);
        EXPECT_EQ(StateOf(Centre(canvas, min)), active ? 4 : 8) << "disabled";

        // The title in the caption text colour, left of the buttons; the icon first.
        const COLORREF textColour = active ? kCaptionText : RGB(0, 255, 255);
        EXPECT_TRUE(FindColour(canvas, RECT{m.left, 0, min.left, m.top}, textColour));
        // The title has to end before the minimize button, the leftmost one.
        EXPECT_FALSE(FindColour(canvas, RECT{min.left, 0, W, m.top}, textColour));
        const int icon = GetSystemMetrics(SM_CXSMICON);
        bool iconDrawn = false;
        // The caption image has the same red throughout, so any other red in the strip where the
        // icon belongs, 2 pixels inside the left margin, is taken for the icon.
        for (int x = m.left + 2; x < m.left + 2 + icon; ++x)
            for (int y = 0; y < m.top; ++y) iconDrawn |= PartOf(canvas.Pixel(x, y)) != kCaptionCode;
        EXPECT_TRUE(iconDrawn);
    }
}

// A button looks pressed, state 3, only while it is both held and under the pointer. Held with the
// pointer elsewhere it looks normal, and while one button is held another does not light up: with
// close hot and maximize pressed both stay at 1.
TEST_F(SchemaFrame, HotAndPressedButtonsLightUp) {
    Window window(MakeWindow(WS_OVERLAPPEDWINDOW, 0));
    struct Case {
        int hot, pressed;  // button index or -1
        int closeState, maxState;
    };
    const Case cases[] = {{0, -1, 2, 1}, {0, 0, 3, 1}, {0, 1, 1, 1}, {-1, 0, 1, 1}, {1, -1, 1, 2}};
    for (const Case& c : cases) {
        TestFrame frame(*theme, window.handle);
        frame.active = 1;
        AddButtons(frame, false);
        frame.hotButton = c.hot >= 0 ? frame.captionButtons[c.hot] : nullptr;
        frame.pressedButton = c.pressed >= 0 ? frame.captionButtons[c.pressed] : nullptr;
        Canvas canvas(window.Width(), window.Height(), kBack);
        theme->schema->DrawFrame(canvas.dc, &frame);
        EXPECT_EQ(StateOf(Centre(canvas, frame.captionButtons[0]->rect)), c.closeState) << c.hot << " " << c.pressed;
        EXPECT_EQ(StateOf(Centre(canvas, frame.captionButtons[1]->rect)), c.maxState) << c.hot << " " << c.pressed;
    }
}

TEST_F(SchemaFrame, CaptionPartFollowsToolMinimizedAndMaximized) {
    struct Case {
        const char* name;
        DWORD addStyle, ex;
        BYTE caption, left, text;  // text: the part the caption text is drawn for, checked by its colour
    };
    const Case cases[] = {
        {"tool window", 0, WS_EX_TOOLWINDOW, kSmallCaptionCode, kSmallLeftCode, 0},
        {"minimized", WS_MINIMIZE, 0, kMinCaptionCode, kLeftCode, 0},
        {"maximized", WS_MAXIMIZE, 0, kMaxCaptionCode, kLeftCode, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(MakeWindow(WS_OVERLAPPEDWINDOW, c.ex));
        // Setting the bit by hand changes the style without minimizing or maximizing the window,
        // so it keeps its full size. The TestFrame has to come afterwards, because its margins
        // must reflect the new style.
        SetWindowLongPtrW(window.handle, GWL_STYLE, GetWindowLongPtrW(window.handle, GWL_STYLE) | c.addStyle);
        TestFrame frame(*theme, window.handle);
        frame.active = 1;
        AddButtons(frame, (c.ex & WS_EX_TOOLWINDOW) != 0);
        Canvas canvas(window.Width(), window.Height(), kBack);
        theme->schema->DrawFrame(canvas.dc, &frame);
        EXPECT_EQ(PartOf(canvas.Pixel(window.Width() / 2, 1)), c.caption);
        // Minimized and maximized windows change the caption part but keep the normal side
        // borders; a tool window swaps both.
        EXPECT_EQ(PartOf(canvas.Pixel(0, window.Height() / 2)), c.left);
        EXPECT_TRUE(FindColour(canvas, RECT{0, 0, window.Width(), frame.margins.top}, kCaptionText));
        if (c.ex & WS_EX_TOOLWINDOW) {
            const RECT close = frame.captionButtons[0]->rect;
            EXPECT_EQ(close.right - close.left, close.bottom - close.top) << "square buttons";
            EXPECT_EQ(PartOf(Centre(canvas, close)), kSmallCloseCode);
        }
    }
}

TEST_F(SchemaFrame, ClientEdgeLiesInsideTheMargins) {
    Window window(MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE));
    TestFrame frame(*theme, window.handle);
    frame.active = 1;
    const RECT m = frame.margins;
    const int W = window.Width(), H = window.Height();
    Canvas canvas(W, H, kBack);
    theme->schema->DrawFrame(canvas.dc, &frame);
    // The client edge adds two pixels inside the border. Going outward on the left, m.left - 1 is
    // the dark shadow, m.left - 2 the shadow and m.left - 3 the frame image. On the right the
    // client ends just before W - m.right, so + 1 is the outer pixel of the edge.
    EXPECT_EQ(Hex(canvas.Pixel(m.left - 2, H / 2)), Hex(Metrics().btnShadow));
    EXPECT_EQ(Hex(canvas.Pixel(m.left - 1, H / 2)), Hex(Metrics().darkShadow3D));
    EXPECT_EQ(Hex(canvas.Pixel(W - m.right + 1, H / 2)), Hex(Metrics().btnHighlight));
    EXPECT_EQ(PartOf(canvas.Pixel(m.left - 3, H / 2)), kLeftCode);
    EXPECT_EQ(PartOf(canvas.Pixel(W / 2, m.top - 3)), kCaptionCode);
    EXPECT_EQ(canvas.Pixel(m.left, H / 2), kBack);
}

TEST_F(SchemaFrame, FramesWithoutCaptionGetEdgesInThemedColours) {
    struct Case {
        const char* name;
        DWORD style, ex;
        const wchar_t* classList;
        COLORREF outer, second;  // at (0, H/2) and (1, H/2)
    };
    SkinMetrics& m = Metrics();
    const COLORREF face = m.GetColor(COLOR_BTNFACE), frameColour = m.GetColor(COLOR_WINDOWFRAME);
    // A lone border is one pixel wide, so column 1 is still background. Together with a client
    // edge it takes the button face colour instead of the window frame colour and pushes the edge
    // inward, which puts btnShadow at column 1. EDIT takes its outer ring from the BorderColor of
    // its own section.
    const Case cases[] = {
        {"thin border", WS_POPUP | WS_BORDER, 0, L"WINDOW", frameColour, kBack},
        {"dialog frame", WS_POPUP | WS_DLGFRAME, 0, L"WINDOW", face, kBack},
        {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, L"WINDOW", m.btnShadow, m.darkShadow3D},
        {"client edge of a border-fill class", WS_POPUP, WS_EX_CLIENTEDGE, L"EDIT", RGB(255, 0, 0), RGB(0, 128, 128)},
        // A class outside the theme's vocabulary has no theme data: the plain edge.
        {"client edge of an unknown class", WS_POPUP, WS_EX_CLIENTEDGE, L"STATUSBAR", m.btnShadow, m.darkShadow3D},
        {"border and client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, L"WINDOW", face, m.btnShadow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(MakeWindow(c.style, c.ex, 60, 40));
        // The system adds edges of its own to some styles; these are the styles drawn.
        SetWindowLongPtrW(window.handle, GWL_EXSTYLE, c.ex);
        // The class list picks the theme class the edge is drawn for; the window class is the same
        // in all cases.
        TestFrame frame(*theme, window.handle, c.classList);
        Canvas canvas(60, 40, kBack);
        theme->schema->DrawFrame(canvas.dc, &frame);
        // The system keeps a raised window edge on a dialog frame whatever
        // the extended style is set to; the themed frame lies inside it.
        const int edge = (GetWindowLongPtrW(window.handle, GWL_EXSTYLE) & WS_EX_WINDOWEDGE) ? 2 : 0;
        EXPECT_EQ(Hex(canvas.Pixel(edge, 20)), Hex(c.outer));
        EXPECT_EQ(Hex(canvas.Pixel(edge + 1, 20)), Hex(c.second));
        EXPECT_EQ(canvas.Pixel(30, 20), kBack);
    }
}

TEST_F(SchemaFrame, MarginsFollowCaptionBordersAndEdges) {
    SkinSchema* schema = theme->schema;
    SkinMetrics& m = Metrics();
    ASSERT_EQ(m.captionHeight, 23);  // CaptionBarHeight + 1
    ASSERT_EQ(m.smallCaptionHeight, 17);
    struct Case {
        const char* name;
        DWORD style, ex;
        int borders;  // pixels of border per side, in cxBorder / cyBorder units
        int caption;
        bool edge;
    };
    // The caption is added to the top margin alone: a tool caption gives 17 plus one cyBorder
    // there. A maximized child keeps its single border, whereas the top-level window after the
    // loop takes the system's frame width.
    const Case cases[] = {
        {"caption", WS_CAPTION | WS_SYSMENU, 0, 1, 23, false},
        {"tool caption", WS_CAPTION, WS_EX_TOOLWINDOW, 1, 17, false},
        {"sizable with window edge", WS_CAPTION | WS_THICKFRAME, WS_EX_WINDOWEDGE, 3 + m.border, 23, false},
        {"static edge", WS_POPUP, WS_EX_STATICEDGE, 1, 0, false},
        {"client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, 1, 0, true},
        {"dialog modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, 1, 0, false},
        {"child caption maximized", WS_CHILD | WS_CAPTION | WS_MAXIMIZE, 0, 1, 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = schema->CalcFrameMargins(c.style, c.ex);
        const int ex = c.edge ? m.cxEdge : 0, ey = c.edge ? m.cyEdge : 0;
        EXPECT_EQ(r.left, c.borders * m.cxBorder + ex);
        EXPECT_EQ(r.right, c.borders * m.cxBorder + ex);
        EXPECT_EQ(r.top, c.caption + c.borders * m.cyBorder + ey);
        EXPECT_EQ(r.bottom, c.borders * m.cyBorder + ey);
    }
    // A maximized top-level window: the system frame's width on every side.
    RECT adjusted = {0, 0, 100, 100};
    // With a client area starting at 0, the system moves left out to minus its frame width, so
    // -adjusted.left is that width. The top is compared with the same width plus the themed
    // caption of 23, not with adjusted.top, which contains the system's own caption height.
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, FALSE, 0);
    const RECT max = schema->CalcFrameMargins(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, 0);
    EXPECT_EQ(max.left, -adjusted.left);
    EXPECT_EQ(max.top, -adjusted.left + 23);
    EXPECT_EQ(max.bottom, -adjusted.left);
}

TEST_F(SchemaFrame, CaptionButtonWidthFollowsTheCloseButtonImage) {
    SkinThemeData* window = theme->Open(L"WINDOW");
    // 16 x 14 frames at height 18: MulDiv(2, 4, 14) + MulDiv(16, 18, 14) = 1 + 21.
    const SIZE size = theme->schema->GetCaptionButtonSize(window, 18);
    // MulDiv rounds to the nearest integer: 8 / 14 = 0.57 gives 1 and 288 / 14 = 20.57 gives 21.
    // Cutting the fractions off would give 20.
    EXPECT_EQ(size.cx, 22);
    EXPECT_EQ(size.cy, 18);
    const SIZE square = theme->schema->GetCaptionButtonSize(theme->Open(L"BUTTON"), 18);  // no image
    EXPECT_EQ(square.cx, 18);
    EXPECT_EQ(square.cy, 18);
    // Missing theme data is no error: the width then equals the height asked for, as it does for a
    // class without the image.
    const SIZE none = theme->schema->GetCaptionButtonSize(nullptr, 7);
    EXPECT_EQ(none.cx, 7);
}

LRESULT CALLBACK IconAnsweringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A different icon from the one set with WM_SETICON and from the fallback, so the handle alone
    // shows which source was used.
    if (message == WM_QUERYDRAGICON) return reinterpret_cast<LRESULT>(LoadIconW(nullptr, IDI_QUESTION));
    return DefWindowProcW(window, message, wParam, lParam);
}

// The system's default answer to WM_QUERYDRAGICON is an icon of its own;
// this window has none to give.
LRESULT CALLBACK IconlessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYDRAGICON) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(SchemaFrame, CaptionIconComesFromTheWindowTheClassOrTheSystem) {
    // No hIcon is set, so the class has nothing to offer and the other sources decide. The two
    // classes below are copies that differ in procedure and name.
    WNDCLASSW plain = {};
    plain.lpfnWndProc = DefWindowProcW;
    plain.hInstance = GetModuleHandleW(nullptr);
    plain.lpszClassName = L"ThemeIconPlain";
    RegisterClassW(&plain);
    WNDCLASSW answering = plain;
    answering.lpfnWndProc = IconAnsweringProc;
    answering.lpszClassName = L"ThemeIconAnswering";
    RegisterClassW(&answering);
    WNDCLASSW iconless = plain;
    iconless.lpfnWndProc = IconlessProc;
    iconless.lpszClassName = L"ThemeIconless";
    RegisterClassW(&iconless);
    // System icons are shared: loading one again gives the same handle, so the test can compare
    // handles, and they must not be destroyed.
    const HICON small = LoadIconW(nullptr, IDI_WARNING);
    struct Case {
        const char* name;
        const wchar_t* cls;
        DWORD style, ex;
        bool setIcon;
        HICON expected;
    };
    // The style can rule an icon out: a tool window and a window without a system menu get none
    // even though one was set. A dialog or modal frame gets none where an ordinary window of the
    // same class, in the last row, falls back to the WINLOGO icon.
    const Case cases[] = {
        {"set by the window", L"ThemeIconPlain", WS_OVERLAPPEDWINDOW, 0, true, small},
        {"tool window", L"ThemeIconPlain", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, true, nullptr},
        {"no system menu", L"ThemeIconPlain", WS_CAPTION, 0, true, nullptr},
        {"dialog frame only", L"ThemeIconless", WS_POPUP | WS_DLGFRAME | WS_SYSMENU, 0, false, nullptr},
        {"modal frame", L"ThemeIconless", WS_OVERLAPPEDWINDOW, WS_EX_DLGMODALFRAME, false, nullptr},
        {"answers the drag icon", L"ThemeIconAnswering", WS_OVERLAPPEDWINDOW, 0, false,
         LoadIconW(nullptr, IDI_QUESTION)},
        {"nothing at all", L"ThemeIconless", WS_OVERLAPPEDWINDOW, 0, false, LoadIconW(nullptr, IDI_WINLOGO)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = CreateWindowExW(c.ex, c.cls, L"", c.style, 0, 0, 100, 80, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        if (c.setIcon) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        EXPECT_EQ(GetWindowIconHandle(window, true), c.expected);
        DestroyWindow(window);
    }
}

// ---------------------------------------------------------------- scroll bars

ScrollBarState HorizontalBar() { return drawtest::LayOutBar(RECT{0, 0, 200, 17}, false, 17, 33, 30); }

// The arrows lie at columns 0 to 16 and 183 to 199 and the thumb runs from 17 + 33 = 50 up to 80,
// so column 30 is the track before it and column 120 the track after it.
TEST_F(SchemaFrame, ScrollBarPiecesAndTheirStates) {
    Window window(MakeWindow(WS_OVERLAPPEDWINDOW | WS_HSCROLL, 0));
    struct Case {
        const char* name;
        int hotPart;
        int tracking;  // 0 none, 1 this bar and active, 2 this bar, not active, 3 the other bar
        UINT page;
        int left, right, before, thumb, after;  // states; 0 when the piece is not there
    };
    // While the pointer is on the bar, arrows it is not over take the hover states 19 and 20. The
    // thumb reaches pressed state 3 when it is hot, its bar is the tracked one and pressedLook is
    // set. While another bar is tracked, this one ignores the pointer and looks idle. A page over
    // the range disables the bar: arrows 12 and 16, no thumb, track state 4.
    const Case cases[] = {
        {"idle", 0, 0, 10, 9, 13, 1, 1, 1},
        {"hot left arrow: the others hover", 60, 0, 10, 10, 20, 1, 1, 1},
        {"hot track after the thumb", 63, 0, 10, 19, 20, 1, 1, 2},
        {"pressed thumb", 64, 1, 10, 19, 20, 1, 3, 1},
        {"held but outside", 61, 2, 10, 19, 20, 1, 1, 1},
        {"another bar tracked", 61, 3, 10, 9, 13, 1, 1, 1},
        {"page over the range: disabled", 0, 0, 200, 12, 16, 0, 0, 4},
        {"page of 4 billion: still disabled", 0, 0, 0xFFFFFFF0u, 12, 16, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame frame(*theme, window.handle);
        ScrollBarState bar = HorizontalBar();
        bar.hotPart = c.hotPart;
        // The cast turns 0xFFFFFFF0 into -16. The bar must still come out disabled, so the page
        // has to be compared as unsigned; as a signed value it would look smaller than the range.
        bar.page = static_cast<int>(c.page);
        // Laid out just like bar, so the pointer in track.state, not the geometry, says which of
        // the two is tracked.
        ScrollBarState other = HorizontalBar();
        ScrollTrackState track = {};
        if (c.tracking) {
            track.state = c.tracking == 3 ? &other : &bar;
            track.pressedLook = c.tracking == 1;
            frame.tracking = &track;
        }
        Canvas canvas(200, 17, kBack);
        theme->schema->DrawScrollBar(canvas.dc, &frame, bar);
        // track is declared after frame and destroyed before it, so the pointer is cleared first.
        frame.tracking = nullptr;
        EXPECT_EQ(PartOf(canvas.Pixel(5, 8)), kArrowCode);
        EXPECT_EQ(StateOf(canvas.Pixel(5, 8)), c.left);
        EXPECT_EQ(StateOf(canvas.Pixel(195, 8)), c.right);
        if (c.before) {
            EXPECT_EQ(PartOf(canvas.Pixel(30, 8)), kTrackBeforeHorzCode);
            EXPECT_EQ(StateOf(canvas.Pixel(30, 8)), c.before);
            // Row 1 avoids the gripper: 4 x 4 pixels centred in the 30 x 17 thumb cover columns 63
            // to 66 and rows 6 to 9, which is why the gripper itself is probed at (65, 8).
            EXPECT_EQ(PartOf(canvas.Pixel(51, 1)), kThumbHorzCode);
            EXPECT_EQ(StateOf(canvas.Pixel(51, 1)), c.thumb);
            EXPECT_EQ(PartOf(canvas.Pixel(65, 8)), kGripHorzCode) << "a thumb over 9 pixels has a gripper";
            EXPECT_EQ(PartOf(canvas.Pixel(120, 8)), kTrackAfterHorzCode);
        } else {
            // No thumb: the track after it runs the whole track.
            EXPECT_EQ(PartOf(canvas.Pixel(30, 8)), kTrackAfterHorzCode);
            EXPECT_EQ(PartOf(canvas.Pixel(65, 8)), kTrackAfterHorzCode);
        }
        EXPECT_EQ(StateOf(canvas.Pixel(120, 8)), c.after);
    }
}

TEST_F(SchemaFrame, GrippersNeedRoomAndVerticalBarsUseTheirOwnParts) {
    Window window(MakeWindow(WS_OVERLAPPEDWINDOW | WS_VSCROLL, 0));
    TestFrame frame(*theme, window.handle);
    ScrollBarState bar = drawtest::LayOutBar(RECT{0, 0, 17, 200}, true, 17, 0, 0);
    struct Case {
        int thumbLength;
        bool gripper;
    };
    // A vertical thumb needs 14 pixels for a gripper, a horizontal one 10. The probe is the
    // thumb's middle, 60 + 14 / 2 = 67, inside the gripper's rows 65 to 68; without a gripper the
    // same pixel shows the thumb.
    for (const Case& c : {Case{14, true}, Case{13, false}}) {
        bar.thumbStart = 60;
        bar.thumbEnd = 60 + c.thumbLength;
        Canvas canvas(17, 200, kBack);
        theme->schema->DrawScrollBar(canvas.dc, &frame, bar);
        EXPECT_EQ(StateOf(canvas.Pixel(8, 5)), 1);    // up arrow
        EXPECT_EQ(StateOf(canvas.Pixel(8, 195)), 5);  // down arrow
        EXPECT_EQ(PartOf(canvas.Pixel(8, 30)), kTrackBeforeVertCode);
        EXPECT_EQ(PartOf(canvas.Pixel(8, 60 + c.thumbLength / 2)), c.gripper ? kGripVertCode : kThumbVertCode);
        EXPECT_EQ(PartOf(canvas.Pixel(8, 150)), kTrackAfterVertCode);
    }
    // A horizontal thumb of exactly 10 pixels has one, of 9 none.
    TestFrame flat(*theme, window.handle);
    for (const Case& c : {Case{10, true}, Case{9, false}}) {
        ScrollBarState h = HorizontalBar();
        h.thumbStart = 60;
        h.thumbEnd = 60 + c.thumbLength;
        Canvas canvas(200, 17, kBack);
        theme->schema->DrawScrollBar(canvas.dc, &flat, h);
        EXPECT_EQ(PartOf(canvas.Pixel(60 + c.thumbLength / 2, 8)), c.gripper ? kGripHorzCode : kThumbHorzCode);
    }
}

TEST_F(SchemaFrame, DisabledControlsAndBarsWithoutThicknessDrawNoThumb) {
    HWND control = CreateWindowExW(0, L"SCROLLBAR", L"", WS_POPUP | SBS_HORZ | WS_DISABLED, 0, 0, 200, 17, nullptr,
                                   nullptr, nullptr, nullptr);
    TestFrame frame(*theme, control, L"SCROLLBAR");
    ScrollBarState bar = HorizontalBar();
    // SB_CTL marks the bar as the control itself, so the control's WS_DISABLED style must disable
    // it. The same layout does draw a thumb in the tests above, where the window is enabled.
    bar.barId = SB_CTL;
    Canvas canvas(200, 17, kBack);
    theme->schema->DrawScrollBar(canvas.dc, &frame, bar);
    EXPECT_EQ(StateOf(canvas.Pixel(5, 8)), 12);
    EXPECT_EQ(PartOf(canvas.Pixel(65, 8)), kTrackAfterHorzCode);
    // The bar's background brush is under everything.
    bar.crossEnd = 0;
    // With crossEnd at 0 the bar has no thickness, and the call must leave the canvas untouched,
    // arrows included.
    Canvas empty(200, 17, kBack);
    theme->schema->DrawScrollBar(empty.dc, &frame, bar);
    EXPECT_EQ(empty.Pixel(5, 8), kBack);
    DestroyWindow(control);
}

}  // namespace

namespace {

TEST_F(SchemaFrame, TenThousandDrawsLeaveNoGdiObjectBehind) {
    Window window(MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE));
    TestFrame frame(*theme, window.handle);
    frame.active = 1;
    AddButtons(frame, false);
    Canvas canvas(window.Width(), window.Height(), kBack);
    ScrollBarState bar = HorizontalBar();
    SkinThemeData* windowTheme = theme->Open(L"WINDOW");
    SkinThemeData* scroll = theme->Open(L"SCROLLBAR");
    const RECT r = {2, 2, 60, 30};
    auto round = [&] {
        theme->schema->DrawFrame(canvas.dc, &frame);
        theme->schema->DrawScrollBar(canvas.dc, &frame, bar);
        // One round is a frame, a scroll bar, 23 window parts and 9 scroll bar parts, 34 draws, so
        // 300 rounds make 10200. The fixture has sections for 14 window parts, so calls for parts
        // without an image are covered too.
        for (int part = 1; part <= 23; ++part) theme->schema->DrawThemeBackground(canvas.dc, windowTheme, part, 1, &r);
        for (int part = 1; part <= 9; ++part) theme->schema->DrawThemeBackground(canvas.dc, scroll, part, 2, &r);
    };
    round();  // images load and are analysed once
    // Counted after the first round, so bitmaps that stay loaded belong to the baseline; counted
    // before it, they would look like a leak.
    const int before = testsupport::LiveGdiObjects();
    if (before < 0) GTEST_SKIP() << "the GDI handle table of the PEB cannot be counted here";
    for (int i = 0; i < 300; ++i) round();  // 300 x 34 part draws
    // The comparison is exact: one object lost per round would show as a difference of 300.
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace
