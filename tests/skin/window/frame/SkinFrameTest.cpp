// Skinned frames on real windows: the default frame skin with its menu bar,
// caption buttons, hit testing, keyboard menu access and scroll bars, in the
// program's LightBlue theme.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/window/InputDriver.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinFixtureTheme.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/WindowCapture.h"
#include "skin/window/frame/SkinFrame.h"
#include "skin/window/menu/MenuTracker.h"
#include "skin/window/menu/SkinMenu.h"
#include "ui/framework/FrameworkTestSupport.h"

using skintest::CaptureWindow;
using skintest::Centre;
using skintest::Hex;
using skintest::Steps;
using skintest::ThemePartPixel;
using skintest::ToScreen;
using skintest::ItemPoint;
using skintest::OpenPopup;

namespace {

// Drives skinned windows with injected mouse and keyboard input and checks three things: the state
// of the SkinFrame, the pixels captured from the window and the messages the window got. FrameTest
// creates the windows, logs their messages as notes and cleans up afterwards. Input to menus and
// pressed caption buttons is handled in nested message loops, so tests queue their input as Steps,
// which wait for a state before the next action and run when Pump or Run is called. Windows have
// to be active before input is sent to them.
struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};


// Command ids of the test menu. Two more are derived where the menu is built, kRecent1 + 100 = 113
// and kCopy + 1 = 22, so a new id must avoid these as well.
const UINT kOpen = 11, kSave = 12, kRecent1 = 13, kExit = 14, kCopy = 21, kAbout = 31;

// Builds the menu from the inside out, because a popup's handle is needed when its parent entry is
// appended. The tests address entries by position, so the order matters: File, Edit and Help are
// 0, 1 and 2 on the bar, the recent files are entry 2 of File, and Copy is entry 0 of Edit. Once
// SetMenu has given the bar to a window, the system destroys it together with that window.
HMENU MakeMenuBar() {
    HMENU recent = CreatePopupMenu();
    AppendMenuW(recent, MF_STRING, kRecent1, L"张氏宗谱.ZP");
    AppendMenuW(recent, MF_STRING, kRecent1 + 100, L"李氏宗谱.ZP");
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kOpen, L"打开(&O)...\tCtrl+O");
    AppendMenuW(file, MF_STRING | MF_CHECKED, kSave, L"保存(&S)\tCtrl+S");
    AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), L"最近的文件(&R)");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, kExit, L"退出(&X)");
    HMENU edit = CreatePopupMenu();
    // The keyboard test reaches this entry by its mnemonic C, after Alt+E for the menu itself.
    AppendMenuW(edit, MF_STRING, kCopy, L"复制(&C)\tCtrl+C");
    AppendMenuW(edit, MF_STRING | MF_GRAYED, kCopy + 1, L"粘贴(&P)\tCtrl+V");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, kAbout, L"关于(&A)");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"文件(&F)");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"编辑(&E)");
    // MF_RIGHTJUSTIFY moves this entry to the right end of the bar; the layout test checks its
    // right edge against the bar's.
    AppendMenuW(bar, MF_POPUP | MF_RIGHTJUSTIFY, reinterpret_cast<UINT_PTR>(help), L"帮助(&H)");
    return bar;
}

// Common ground for the tests on real windows. It keeps the message log, destroys the windows a
// test has made and puts the system's menu delay back.
class FrameTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        // Saved before a test can shorten it. The setting belongs to the whole user session, not
        // to this process.
        SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &savedDelay_, 0);
        // Parks the pointer left of the windows, which are created at x 60 or further right, so
        // that no button or bar item starts out hovered.
        skintest::MouseMove(POINT{2, 1000});
    }

    void TearDown() override {
        SystemParametersInfoW(SPI_SETMENUSHOWDELAY, savedDelay_, nullptr, 0);
        // The windows must go before the fixture does, because their message handler writes to its
        // log. A test may have destroyed some of them itself; DestroyWindow then just fails for
        // the stale handle.
        for (HWND window : windows_) DestroyWindow(window);
        fwtest::PumpPending();
        // A quit message left pending on the thread would end the message loop of the next test.
        fwtest::TakeQuit();
        SkinnedTest::TearDown();
    }

    // Makes a visible window with the given styles, optional menu and extended style. The menu and
    // the extended style are applied after creation, followed by one recalculation of the frame.
    HWND Create(DWORD style, HMENU menu = nullptr, int x = 60, int y = 60, int width = 480, int height = 360,
                DWORD exStyle = 0) {
        HWND window = fwtest::CreateHost(L"张氏宗谱 - 录入", style, x, y, width, height, nullptr,
                                         [this](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
                                             // Records the message and returns false without
                                             // setting a result. The log is shared by the windows
                                             // of a test and a note holds no window handle, so
                                             // counts cover the windows together.
                                             log.push_back(Note{message, wParam, lParam});
                                             return false;
                                         });
        if (exStyle) {
            SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | exStyle);
        }
        if (menu) SetMenu(window, menu);
        // Changed style bits do not affect the frame until SWP_FRAMECHANGED makes the system
        // compute it again. The other flags keep size, place and stacking order.
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        windows_.push_back(window);
        return window;
    }

    // Looks up the skin object of a window. The cast gives null when that object is of another
    // kind, so tests that depend on the frame check for it first.
    static SkinFrame* FrameOf(HWND window) {
        return dynamic_cast<SkinFrame*>(SkinManager::Current()->FindSkinObject(window));
    }

    // A point of a bar item in screen coordinates.
    static POINT BarItemPoint(HWND window, int index) {
        SkinFrame* frame = FrameOf(window);
        // Item rectangles count from the window's top left corner and not from the client area,
        // hence the conversion to screen coordinates for mouse input. The window must have a menu
        // bar with an item at this index.
        return ToScreen(window, Centre(frame->barModel->items[index]->rect));
    }

    int Count(UINT message, WPARAM wParam) const {
        int n = 0;
        // A match counts as 1. The lParam is ignored, and the wParam must be equal in full, so for
        // WM_SYSCOMMAND extra low bits would keep a command from being counted.
        for (const Note& note : log) n += note.message == message && note.wParam == wParam;
        return n;
    }

    // Grows through the whole test. A test that runs several cases and counts commands has to
    // clear it in between.
    std::vector<Note> log;

private:
    std::vector<HWND> windows_;
    // The value that TearDown writes back if reading the setting in SetUp failed.
    UINT savedDelay_ = 400;
};

// The window and its popups have painted everything asked of them.
bool Painted(std::initializer_list<HWND> windows) {
    // GetUpdateRect with a null rectangle just asks whether something is still waiting to be
    // painted; FALSE keeps it from erasing the background.
    for (HWND window : windows)
        if (GetUpdateRect(window, nullptr, FALSE)) return false;
    return true;
}

// Kept as skin_frame_menu.png for a person to look at; a few probe pixels
// must be the theme's: the bar's face, the open bar item's highlight, the
// popup's border and the hot submenu item.
TEST_F(FrameTest, ScreenshotOfAWindowWithMenuBarScrollBarsAndAnOpenSubmenu) {
    // The program's own theme and not the fixture theme, since the picture is meant to show the
    // real look.
    ASSERT_TRUE(LoadTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, MakeMenuBar());
    // Range 0 to 99, page 20, position 30. The horizontal bar reuses the structure with a range up
    // to 199 and position 0, so the two thumbs differ in size and place.
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 99, 20, 30, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    info.nMax = 199;
    info.nPos = 0;
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    ASSERT_TRUE(fwtest::Activate(window));
    // The submenu opens by hovering, so 30 ms keeps the wait short. TearDown restores the saved
    // delay.
    SystemParametersInfoW(SPI_SETMENUSHOWDELAY, 30, nullptr, 0);
    SkinFrame* frame = FrameOf(window);
    // These are filled in by the steps while the menu is open and checked after it has closed, so
    // they are declared before the steps that refer to them.
    bool saved = false;
    skintest::Capture shown, first, second;
    RECT hot = {};
    Steps steps;
    // Nothing happens here yet; the steps are collected and run inside Pump. They open File, hover
    // entry 2 to open its submenu, then hover the submenu's entry 1.
    steps.Do([&] { skintest::Click(BarItemPoint(window, 0)); })
        .WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 2)); })
        .WaitFor([] { return OpenPopup(1) != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(1), 1)); })
        // The state first, then the picture: the hot item chosen and every
        // window painted (the menu loop paints when its queue is empty).
        .Then([&] {
                  return OpenPopup(1)->selected == 1 && Painted({window, OpenPopup()->window, OpenPopup(1)->window});
              },
              [&] {
                  saved = skintest::SaveScreenshot(L"skin_frame_menu",
                                                   {window, OpenPopup()->window, OpenPopup(1)->window});
                  shown = CaptureWindow(window);
                  first = CaptureWindow(OpenPopup()->window);
                  second = CaptureWindow(OpenPopup(1)->window);
                  // Taken now because the popup is gone once the menu closes, while the probes
                  // below still need the rectangle.
                  hot = OpenPopup(1)->ShownRect(OpenPopup(1)->items[1].get());
                  // One Escape per level: the submenu, the File popup, then the menu bar itself.
                  skintest::PressKey(VK_ESCAPE);
                  skintest::PressKey(VK_ESCAPE);
                  skintest::PressKey(VK_ESCAPE);
              })
        .WaitFor([] { return OpenPopup() == nullptr; });
    steps.Pump();
    EXPECT_TRUE(saved);
    // The probes use half the width and height of these captures as positions, so an empty capture
    // must stop the test here.
    ASSERT_GT(first.width, 0);
    ASSERT_GT(second.width, 0);
    const SkinMetrics* metrics = manager->GetMetrics();
    const RECT& open = frame->barModel->items[0]->rect;
    const RECT& next = frame->barModel->items[1]->rect;
    // ThemePartPixel wants the size of the part and a point inside it. The probe at hot.right - 10
    // in the popup is therefore the point hotSize.cx - 10 within the item.
    const SIZE hotSize = {hot.right - hot.left, hot.bottom - hot.top};
    const struct {
        const char* what;
        const skintest::Capture& in;
        POINT at;
        COLORREF want;
    } probes[] = {
        {"the bar's face right of its items", shown, {next.right + 4, next.top + 2}, metrics->GetColor(COLOR_BTNFACE)},
        {"the open bar item", shown, {open.left + 1, open.top + 1}, metrics->GetColor(COLOR_HIGHLIGHT)},
        {"the popup's top border", first, {first.width / 2, 0},
         ThemePartPixel(L"MENU", 10, 0, SIZE{first.width, first.height}, POINT{first.width / 2, 0})},
        {"the submenu's left border", second, {0, second.height / 2},
         ThemePartPixel(L"MENU", 10, 0, SIZE{second.width, second.height}, POINT{0, second.height / 2})},
        {"the hot submenu item", second, {hot.right - 10, (hot.top + hot.bottom) / 2},
         ThemePartPixel(L"MENU", 14, 2, hotSize, POINT{hotSize.cx - 10, hotSize.cy / 2})},
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(Hex(probe.want), Hex(probe.in.At(probe.at))) << probe.what;
    }
}

// ---------------------------------------------------------------- frame and caption buttons

using skintest::Capture;
namespace fx = skintest::fixture;

// Sample points for the caption and three borders, in window coordinates as the captures use them.
struct FramePoints {
    POINT caption, left, right, bottom;
};

// Takes the middle of each border from the margins m. In a window 480 wide with a right margin of
// 4, the right point has x 480 - 1 - 2 = 477; the 1 is there because the last pixel column is 479.
FramePoints PointsOf(HWND window, const RECT& m) {
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    return FramePoints{{w / 2, 1}, {m.left / 2, h / 2}, {w - 1 - m.right / 2, h / 2}, {w / 2, h - 1 - m.bottom / 2}};
}

// Finds a caption button by its hit code and returns null if the window shows none. Look the
// button up again after a style change, since the list is then rebuilt.
CaptionButton* ButtonOf(SkinFrame* frame, int hitCode) {
    for (CaptionButton* button : frame->captionButtons)
        if (button->hitCode == hitCode) return button;
    return nullptr;
}

TEST_F(FrameTest, CaptionBordersAndButtonsTakeTheThemesPartsActiveAndInactive) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    // Placed at x 600, right of the first window, which ends at 60 + 480 = 540, so the two do not
    // overlap.
    HWND other = Create(WS_OVERLAPPEDWINDOW, nullptr, 600, 60, 200, 150);
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    ASSERT_NE(nullptr, frame);
    const FramePoints at = PointsOf(window, frame->margins);
    Capture c = CaptureWindow(window);
    EXPECT_EQ(Hex(fx::kCaptionActive), Hex(c.At(at.caption)));
    EXPECT_EQ(Hex(fx::kFrameLeft), Hex(c.At(at.left)));
    EXPECT_EQ(Hex(fx::kFrameRight), Hex(c.At(at.right)));
    EXPECT_EQ(Hex(fx::kFrameBottom), Hex(c.At(at.bottom)));
    // Close, maximize and minimize from the right, each in its normal state.
    ASSERT_EQ(3u, frame->captionButtons.size());
    EXPECT_EQ(Hex(fx::kClose.normal), Hex(c.At(Centre(ButtonOf(frame, HTCLOSE)->rect))));
    EXPECT_EQ(Hex(fx::kMax.normal), Hex(c.At(Centre(ButtonOf(frame, HTMAXBUTTON)->rect))));
    EXPECT_EQ(Hex(fx::kMin.normal), Hex(c.At(Centre(ButtonOf(frame, HTMINBUTTON)->rect))));
    EXPECT_LT(ButtonOf(frame, HTMAXBUTTON)->rect.right, ButtonOf(frame, HTCLOSE)->rect.left);
    EXPECT_LT(ButtonOf(frame, HTMINBUTTON)->rect.right, ButtonOf(frame, HTMAXBUTTON)->rect.left);

    // Activating the second window is what makes the first one inactive; the first is then
    // captured again at the same points, as its size has not changed.
    ASSERT_TRUE(fwtest::Activate(other));
    c = CaptureWindow(window);
    EXPECT_EQ(0, frame->active);
    EXPECT_EQ(Hex(fx::kCaptionInactive), Hex(c.At(at.caption)));
    // The side border keeps its colour when the window is inactive; the caption and the button
    // change.
    EXPECT_EQ(Hex(fx::kFrameLeft), Hex(c.At(at.left)));
    EXPECT_EQ(Hex(fx::kClose.inactive), Hex(c.At(Centre(ButtonOf(frame, HTCLOSE)->rect))));
}

// Which caption buttons a style shows, left to right as hit codes and parts.
TEST_F(FrameTest, CaptionButtonsFollowTheStyle) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    // The expected lists follow the order of captionButtons, with the close button first. The part
    // number depends on the window: a tool window's close button uses 19 in place of 18, and a
    // maximized window's middle button uses 21 in place of 17. A minimize box alone still brings a
    // maximize button with it, and without a caption or a system menu the list is empty.
    const struct {
        const char* what;
        DWORD style, ex;
        std::vector<int> hits;   // right to left
        std::vector<int> parts;
    } cases[] = {
        {"no system menu", WS_POPUP | WS_CAPTION, 0, {}, {}},
        {"dialog with help", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP, {HTCLOSE, HTHELP}, {18, 23}},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_TOOLWINDOW, {HTCLOSE}, {19}},
        {"maximized", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, 0, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}, {18, 21, 15}},
        {"minimize box only", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0,
         {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}, {18, 17, 15}},
        {"no caption", WS_POPUP | WS_BORDER | WS_SYSMENU, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = Create(c.style, nullptr, 60, 60, 300, 200, c.ex);
        SkinFrame* frame = FrameOf(window);
        ASSERT_NE(nullptr, frame);
        std::vector<int> hits, parts;
        for (CaptionButton* b : frame->captionButtons) {
            hits.push_back(b->hitCode);
            parts.push_back(b->part);
        }
        EXPECT_EQ(c.hits, hits);
        EXPECT_EQ(c.parts, parts);
        // Clears the window away before the next case puts its own in the same place.
        DestroyWindow(window);
    }
    // A minimized window shows restore in the minimize place.
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    ShowWindow(window, SW_MINIMIZE);
    fwtest::PumpPending();
    SkinFrame* frame = FrameOf(window);
    // Called directly so that the list is built from the minimized state and does not depend on a
    // caption paint having happened.
    frame->UpdateCaptionButtons();
    ASSERT_EQ(3u, frame->captionButtons.size());
    // Index 2 is the minimize place. It keeps its hit code there and just its command turns into
    // restore.
    EXPECT_EQ(HTMINBUTTON, frame->captionButtons[2]->hitCode);
    EXPECT_EQ(static_cast<UINT>(SC_RESTORE), frame->captionButtons[2]->command);
    EXPECT_EQ(17, frame->captionButtons[1]->part);
}

// The close box follows SC_CLOSE of the system menu whenever the caption is
// painted, whatever the style: the program's count-down message box greys it
// and enables it again. An SC_CLOSE taken out of the menu is a disabled box.
TEST_F(FrameTest, TheCloseButtonFollowsTheSystemMenusCloseCommand) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    // With FALSE this returns the window's own copy of the system menu, which can be changed
    // without touching other windows. The window keeps ownership of it.
    HMENU system = GetSystemMenu(window, FALSE);
    // The cases build on one another in the same window: grey, enable, remove. Removal has to come
    // last, as there is no entry left to enable afterwards.
    const struct {
        const char* what;
        std::function<void()> change;
        bool enabled;
        COLORREF look;
    } cases[] = {
        {"greyed", [&] { EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); }, false, fx::kClose.disabled},
        {"enabled again", [&] { EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED); }, true,
         fx::kClose.normal},
        {"removed",
         [&] {
             DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
             // Taking an item out repaints nothing; the next paint shows it.
             RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
         },
         false, fx::kClose.disabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Painted once the frame's update is through; no DrawMenuBar.
        ASSERT_TRUE(skintest::WaitUntil([&] {
            // The button is looked up on each try, since a repaint may have rebuilt the list. Both
            // the flag and the captured pixel must agree, so a state that changed without being
            // painted does not pass.
            CaptionButton* close = ButtonOf(frame, HTCLOSE);
            return close && (close->enabled != 0) == c.enabled &&
                   CaptureWindow(window).At(Centre(close->rect)) == c.look;
        })) << "the close button did not follow SC_CLOSE";
        // A disabled button is no hit.
        const POINT at = ToScreen(window, Centre(ButtonOf(frame, HTCLOSE)->rect));
        // A point on a disabled close button counts as caption, so a press there does not start a
        // close.
        EXPECT_EQ(c.enabled ? HTCLOSE : HTCAPTION, SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)));
    }
}

// Sends WM_NCHITTEST for points on the skin's parts and on parts the system answers for, and
// compares the returned codes.
TEST_F(FrameTest, HitTestingKnowsTheSkinsPartsAndLeavesTheRestToTheSystem) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, MakeMenuBar(), 60, 60, 480, 360,
                         WS_EX_CONTEXTHELP);
    // Taking out both boxes leaves two buttons, close and help, which the count further down
    // confirms.
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SkinFrame* frame = FrameOf(window);
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 99, 10, 0, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    // Paints the frame at once, before the rectangles of the buttons, the bar items and the scroll
    // bars are read.
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    RECT w;
    GetWindowRect(window, &w);
    const RECT& m = frame->margins;
    const RECT& v = frame->bars[SB_VERT].rect;
    const RECT& h = frame->bars[SB_HORZ].rect;
    RECT client;
    GetClientRect(window, &client);
    // The client point starts from the left margin and the bottom of the menu bar, because the
    // client area begins there in window coordinates. The corner takes its x from the vertical bar
    // and its y from the horizontal one, which is where the two would cross. The caption point
    // lies at a third of the width, well away from the buttons on the right.
    const struct {
        const char* what;
        POINT at;   // window coordinates
        LRESULT want;
    } cases[] = {
        {"caption", {(w.right - w.left) / 3, m.top / 2}, HTCAPTION},
        {"close button", Centre(ButtonOf(frame, HTCLOSE)->rect), HTCLOSE},
        {"help button", Centre(ButtonOf(frame, HTHELP)->rect), HTHELP},
        {"menu bar item", Centre(frame->barModel->items[1]->rect), HTMENU},
        {"vertical bar", Centre(v), HTVSCROLL},
        {"horizontal bar", Centre(h), HTHSCROLL},
        {"corner between the bars", {v.left + 2, h.top + 2}, HTBOTTOMRIGHT},
        {"client", {m.left + client.right / 2, frame->menuBarRect.bottom + client.bottom / 2}, HTCLIENT},
        {"left border", {0, (w.bottom - w.top) / 2}, HTLEFT},
    };
    ASSERT_EQ(2u, frame->captionButtons.size());
    for (const auto& c : cases) {
        // WM_NCHITTEST carries screen coordinates, so the window points are converted first.
        const POINT s = ToScreen(window, c.at);
        EXPECT_EQ(c.want, SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y))) << c.what;
    }
}

// Hovering lights a button; pressing, leaving and coming back before the
// release sends its command, leaving before the release sends nothing.
TEST_F(FrameTest, CaptionButtonsLightUpPressAndClickOnlyWhereReleased) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    CaptionButton* button = ButtonOf(frame, HTMAXBUTTON);
    ASSERT_NE(nullptr, button);
    const POINT on = ToScreen(window, Centre(button->rect));
    // Straight below the button, 60 pixels down from the window's top edge and so outside the
    // caption.
    const POINT off = ToScreen(window, POINT{Centre(button->rect).x, 60});
    std::vector<COLORREF> seen;
    // Adds the button's current colour to the list. The comparisons at the end thus check the
    // looks together with the order in which they came.
    auto look = [&] { seen.push_back(CaptureWindow(window).At(Centre(button->rect))); };
    Steps hover;
    hover.Do([&] { skintest::MouseMove(on); })
        .Then([&] { return frame->hotButton == button; }, look)
        .Do([] { skintest::MouseMove(POINT{2, 1000}); })
        .Then([&] { return frame->hotButton == nullptr; }, look);
    hover.Pump();
    // Hot while the pointer was on the button, normal again after it left.
    EXPECT_EQ((std::vector<COLORREF>{fx::kMax.hot, fx::kMax.normal}), seen);

    // Press, leave, release: no command.
    seen.clear();
    Steps leave;
    // Off the button, pressedButton goes back to null while the window keeps the mouse capture:
    // the press is still being tracked, but a release would not click. Capture ends with the
    // release.
    leave.Do([&] { skintest::MouseMove(on); })
        .WaitFor([&] { return frame->hotButton == button; })
        .Do([] { skintest::MouseButton(false, true); })
        .Then([&] { return frame->pressedButton == button; },
              [&] {
                  look();
                  skintest::MouseMove(off);
              })
        .Then([&] { return frame->pressedButton == nullptr && GetCapture() == window; },
              [&] {
                  look();
                  skintest::MouseButton(false, false);
              })
        .WaitFor([&] { return GetCapture() == nullptr; });
    leave.Pump();
    EXPECT_EQ(0, Count(WM_SYSCOMMAND, SC_MAXIMIZE));
    // The first look is taken before the pointer moves off, the second after it, with the mouse
    // button still held down.
    EXPECT_EQ((std::vector<COLORREF>{fx::kMax.pushed, fx::kMax.normal}), seen);

    // Press, leave, come back, release: the command.
    Steps back;
    // The log still has no maximize command from the earlier parts, so the count of 1 at the end
    // belongs to this press.
    back.Do([&] { skintest::MouseMove(on); })
        .WaitFor([&] { return frame->hotButton == button; })
        .Do([] { skintest::MouseButton(false, true); })
        .Then([&] { return frame->pressedButton == button; }, [&] { skintest::MouseMove(off); })
        .Then([&] { return frame->pressedButton == nullptr; }, [&] { skintest::MouseMove(on); })
        .Then([&] { return frame->pressedButton == button; }, [] { skintest::MouseButton(false, false); })
        .WaitFor([&] { return Count(WM_SYSCOMMAND, SC_MAXIMIZE) == 1; });
    back.Pump();
    // The logging handler lets the command through, so the window really maximizes.
    EXPECT_TRUE(IsZoomed(window));
}

// Posts a quit while a caption button is held down. The button's nested loop takes the message off
// the queue, and if it did not post it again the program's outer loop would go on waiting.
TEST_F(FrameTest, AQuitTakenByTheCaptionButtonLoopIsPostedAgain) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    CaptionButton* button = ButtonOf(frame, HTMINBUTTON);
    Steps steps;
    // Waits for the pressed state before posting the quit, so that it reaches the button's loop
    // and not the outer one.
    steps.Do([&] { skintest::MouseMove(ToScreen(window, Centre(button->rect))); })
        .WaitFor([&] { return frame->hotButton == button; })
        .Do([] { skintest::MouseButton(false, true); })
        .Then([&] { return frame->pressedButton == button; }, [] { PostQuitMessage(5); });
    // The program's own loop: it ends on the quit that the button's loop took.
    WPARAM code = 0;
    // Run takes the test's own loop in place of Pump. GetMessageW returns 0 for a quit, which ends
    // the loop, and the message's wParam then holds the exit code 5.
    steps.Run([&] {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        code = msg.wParam;
    });
    // The injected press is still down at this point and would carry over into the next test.
    skintest::MouseButton(false, false);
    EXPECT_EQ(5u, code);
    // Ending by quit must clean up like a normal end: no pressed button, no capture, and no
    // command sent.
    EXPECT_EQ(nullptr, frame->pressedButton);
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(0, Count(WM_SYSCOMMAND, SC_MINIMIZE));
}

// A window that appears under a resting pointer has had no move to light a
// caption button: the press alone must do.
TEST_F(FrameTest, APressOnACaptionButtonThatIsNotHotClicksIt) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    const POINT on = ToScreen(window, Centre(ButtonOf(frame, HTMAXBUTTON)->rect));
    // The window is hidden while the pointer travels, so the move to the button's place cannot
    // reach it.
    ShowWindow(window, SW_HIDE);
    fwtest::PumpPending();
    skintest::MouseMove(on);
    // Injected moves take effect a little later, so the test waits until the cursor has arrived.
    ASSERT_TRUE(skintest::WaitUntil([&] {
        POINT cursor;
        GetCursorPos(&cursor);
        return cursor.x == on.x && cursor.y == on.y;
    }));
    fwtest::PumpPending();
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(fwtest::Activate(window));
    fwtest::PumpPending();
    // The system may have sent a move for the window that came under the
    // pointer; the press must not depend on one.
    frame->TrackNcHover(POINT{-1, -1});
    // The precondition of the test: with a hot button it would prove nothing about a press without
    // hovering.
    ASSERT_EQ(nullptr, frame->hotButton);
    // Press and release follow each other with no wait for the pressed state, as in a quick click.
    skintest::MouseButton(false, true);
    skintest::MouseButton(false, false);
    EXPECT_TRUE(skintest::WaitUntil([&] { return Count(WM_SYSCOMMAND, SC_MAXIMIZE) == 1; }));
    EXPECT_TRUE(IsZoomed(window));
}

// The press loop dispatches the thread's other messages; a style change among
// them rebuilds the caption buttons. The loop goes by the button it finds now:
// the pressed maximize box still clicks when a help button came in, and
// sends nothing once it is disabled.
TEST_F(FrameTest, TheCaptionButtonsRebuiltWhilePressedDecideTheClick) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    // Styles to add and remove during the press and the number of maximize commands expected from
    // the release.
    const struct {
        const char* what;
        LONG_PTR addStyle, removeStyle, addExStyle;
        int clicks;
    } cases[] = {
        {"a help button comes in", 0, 0, WS_EX_CONTEXTHELP, 1},
        {"the maximize box is taken away", 0, WS_MAXIMIZEBOX, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by both cases; without this the second would count the first one's
        // command.
        log.clear();
        HWND window = Create(WS_OVERLAPPEDWINDOW);
        ASSERT_TRUE(fwtest::Activate(window));
        SkinFrame* frame = FrameOf(window);
        CaptionButton* button = ButtonOf(frame, HTMAXBUTTON);
        const POINT on = ToScreen(window, Centre(button->rect));
        Steps steps;
        steps.Do([&] { skintest::MouseMove(on); })
            .WaitFor([&] { return frame->hotButton == button; })
            .Do([] { skintest::MouseButton(false, true); })
            .Then([&] { return frame->pressedButton == button && GetCapture() == window; },
                  [&] {
                      // Runs from the step while the button's press loop is dispatching messages,
                      // so the list is rebuilt under a press in progress.
                      SetWindowLongPtrW(window, GWL_STYLE,
                                        (GetWindowLongPtrW(window, GWL_STYLE) | c.addStyle) & ~c.removeStyle);
                      SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | c.addExStyle);
                      // Makes the new styles take effect on the frame. SWP_NOACTIVATE keeps the
                      // activation as it is during the press.
                      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
                  })
            // Rebuilt for the new style, the pointer still on the box.
            .Then([&] {
                      // The help button makes four. Taking the maximize style away still leaves
                      // three, because the minimize box keeps a disabled maximize button in place;
                      // that is why the enabled flag is checked as well.
                      return frame->captionButtons.size() == (c.addExStyle ? 4u : 3u) &&
                             ButtonOf(frame, HTMAXBUTTON)->enabled == (c.clicks ? 1 : 0);
                  },
                  [] { skintest::MouseButton(false, false); })
            .WaitFor([&] { return GetCapture() == nullptr; });
        steps.Pump();
        fwtest::PumpPending();
        EXPECT_EQ(c.clicks, Count(WM_SYSCOMMAND, SC_MAXIMIZE));
        EXPECT_EQ(c.clicks != 0, IsZoomed(window) != FALSE);
        // The first case ends with a maximized window, which should not stay around for the next
        // one.
        DestroyWindow(window);
    }
}

// ---------------------------------------------------------------- menu bar

TEST_F(FrameTest, TheMenuBarWrapsIntoRowsAndRightJustifiesItsLastItem) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND wide = Create(WS_OVERLAPPEDWINDOW, MakeMenuBar(), 60, 60, 480, 300);
    SkinFrame* frame = FrameOf(wide);
    // The height of one row of the bar. The bar is one pixel higher than its rows.
    const int row = GetSystemMetrics(SM_CYMENUSIZE);
    ASSERT_EQ(3u, frame->barModel->items.size());
    EXPECT_EQ(frame->menuBarRect.top + row + 1, frame->menuBarRect.bottom);
    EXPECT_EQ(frame->menuBarRect.right, frame->barModel->items[2]->rect.right) << "help sits at the right edge";
    EXPECT_EQ(frame->barModel->items[0]->rect.right, frame->barModel->items[1]->rect.left);
    RECT client;
    GetClientRect(wide, &client);
    RECT w;
    GetWindowRect(wide, &w);
    // What the margins and the bar take is missing from the client area. With a window 300 high,
    // margins of 30 and 4 and a row of 19, the client would be 300 - 34 - 20 = 246 high.
    EXPECT_EQ((w.bottom - w.top) - frame->margins.top - frame->margins.bottom - (row + 1), client.bottom);

    // Too narrow for one row: every item that does not fit starts a row.
    HWND narrow = Create(WS_OVERLAPPEDWINDOW, MakeMenuBar(), 60, 60, 130, 300);
    frame = FrameOf(narrow);
    // Counts rows by looking for items that sit lower than the one before them. Text widths depend
    // on the menu font, so the test asks for at least two rows and then checks the bar's height
    // against the number it found.
    int rows = 1;
    for (size_t i = 1; i < frame->barModel->items.size(); ++i)
        rows += frame->barModel->items[i]->rect.top > frame->barModel->items[i - 1]->rect.top;
    EXPECT_GE(rows, 2);
    EXPECT_EQ(frame->menuBarRect.top + rows * row + 1, frame->menuBarRect.bottom);
    GetClientRect(narrow, &client);
    GetWindowRect(narrow, &w);
    EXPECT_EQ((w.bottom - w.top) - frame->margins.top - frame->margins.bottom - (rows * row + 1), client.bottom);
}

TEST_F(FrameTest, AHoveredBarItemIsHighlightedAndAmpersandsShowAsOne) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HMENU bar = CreateMenu();
    // These items are plain commands without popups, so hovering them can change nothing but the
    // highlight.
    AppendMenuW(bar, MF_STRING, 1, L"A&&B");
    AppendMenuW(bar, MF_STRING, 2, L"AB");
    HWND window = Create(WS_OVERLAPPEDWINDOW, bar);
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    // "A&&B" is as wide as "A&B" would be: one ampersand counts.
    HWND probe = Create(WS_OVERLAPPEDWINDOW, nullptr, 600, 500, 300, 200);
    HMENU bar2 = CreateMenu();
    AppendMenuW(bar2, MF_STRING, 1, L"A&B");
    SetMenu(probe, bar2);
    SkinFrame* other = FrameOf(probe);
    const RECT& doubled = frame->barModel->items[0]->rect;
    const RECT& plain = frame->barModel->items[1]->rect;
    // The doubled ampersand is shown as one character, which makes this item wider than the plain
    // "AB".
    EXPECT_GT(doubled.right - doubled.left, plain.right - plain.left);
    const RECT& mnemonic = other->barModel->items[0]->rect;
    EXPECT_EQ(plain.right - plain.left, mnemonic.right - mnemonic.left) << "the mnemonic's & takes no room";

    // Copied, because the same place is probed once with the pointer on the item and once after it
    // has left.
    RECT item = frame->barModel->items[1]->rect;
    Steps steps;
    steps.Do([&] { skintest::MouseMove(ToScreen(window, Centre(item))); })
        .WaitFor([&] { return frame->barModel->selected == 1; });
    steps.Pump();
    // One pixel in from the item's corner, where the background shows and not the text.
    EXPECT_EQ(Hex(fx::kHighlight), Hex(CaptureWindow(window).At(item.left + 1, item.top + 1)));
    Steps away;
    away.Do([] { skintest::MouseMove(POINT{2, 1000}); }).WaitFor([&] { return frame->barModel->selected == -1; });
    away.Pump();
    EXPECT_EQ(Hex(fx::kBtnFace), Hex(CaptureWindow(window).At(item.left + 1, item.top + 1)));
}

TEST_F(FrameTest, AClickOnTheBarOpensItsMenuAndChoosingSendsTheCommand) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW, MakeMenuBar());
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    Steps steps;
    // Clicks Edit, then waits until the pointer has selected Copy before clicking it. The last
    // wait is for the command itself, so the test does not end while the menu is still closing.
    steps.Do([&] { skintest::Click(BarItemPoint(window, 1)); })
        .WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 0)); })
        .Then([] { return OpenPopup()->selected == 0; }, [] { skintest::Click(ItemPoint(OpenPopup(), 0)); })
        .WaitFor([&] { return Count(WM_COMMAND, kCopy) == 1; });
    steps.Pump();
    // Choosing must also end the menu mode: no bar item stays selected and no popup stays open.
    EXPECT_EQ(-1, frame->barModel->selected);
    EXPECT_EQ(nullptr, OpenPopup());
}

TEST_F(FrameTest, AClickOnTheOpenBarItemClosesItsMenu) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW, MakeMenuBar());
    ASSERT_TRUE(fwtest::Activate(window));
    Steps steps;
    // The second click goes to the item whose menu is open and must close it, not open it anew.
    // The wait for the released capture makes sure that the menu loop has ended as well.
    steps.Do([&] { skintest::Click(BarItemPoint(window, 0)); })
        .WaitFor([] { return OpenPopup() != nullptr; })
        .Do([&] { skintest::Click(BarItemPoint(window, 0)); })
        .WaitFor([] { return OpenPopup() == nullptr; })
        .WaitFor([] { return GetCapture() == nullptr; });
    steps.Pump();
    EXPECT_EQ(0, Count(WM_COMMAND, kOpen));
}

// Alt alone selects the first bar item; the arrows walk the bar, past its ends
// into the system menu, and Down opens what is selected.
TEST_F(FrameTest, AltAloneAndArrowsWalkTheBarIntoTheSystemMenu) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW, MakeMenuBar());
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    HMENU system = GetSystemMenu(window, FALSE);
    Steps steps;
    // The bar's selection goes 0, then -1 on the system menu, 0 again with its popup open, and
    // finally 2, the last item. A selection of -1 stands both for the system menu and for no
    // selection, so the steps also check which popup is open, and the last one that the capture is
    // gone.
    steps.Do([] { skintest::PressKey(VK_MENU); })
        .Then([&] { return frame->barModel->selected == 0; }, [] { skintest::PressKey(VK_LEFT); })
        // Left of the first item: the system menu's icon item.
        .Then([&] { return frame->barModel->selected == -1 && OpenPopup() == nullptr; },
              [] { skintest::PressKey(VK_DOWN); })
        .Then([&] { return OpenPopup() && OpenPopup()->menu == system; }, [] { skintest::PressKey(VK_RIGHT); })
        // Right in the system menu moves on to the bar and keeps menus open.
        .Then([&] { return frame->barModel->selected == 0 && OpenPopup() && OpenPopup()->menu != system; },
              [] { skintest::PressKey(VK_LEFT); })
        .Then([&] { return OpenPopup() && OpenPopup()->menu == system; }, [] { skintest::PressKey(VK_LEFT); })
        // Left of the system menu: the last bar item, open.
        .Then([&] { return frame->barModel->selected == 2 && OpenPopup() != nullptr; },
              [] { skintest::PressKey(VK_ESCAPE); })
        .Then([] { return OpenPopup() == nullptr; }, [] { skintest::PressKey(VK_ESCAPE); })
        .WaitFor([&] { return frame->barModel->selected == -1 && GetCapture() == nullptr; });
    steps.Pump();
}

TEST_F(FrameTest, AltLetterOpensItsBarMenuAndALetterChooses) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW, MakeMenuBar());
    ASSERT_TRUE(fwtest::Activate(window));
    Steps steps;
    // Alt+E opens Edit with its first entry already selected, as usual for the keyboard. The
    // letter C then chooses Copy without Enter.
    steps.Do([] { skintest::PressKey('E', {VK_MENU}); })
        .Then([] { return OpenPopup() && OpenPopup()->selected == 0; }, [] { skintest::PressKey('C'); })
        .WaitFor([&] { return Count(WM_COMMAND, kCopy) == 1; });
    steps.Pump();
}

TEST_F(FrameTest, AltSpaceOpensTheSystemMenuOfAWindowWithoutMenuBar) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(fwtest::Activate(window));
    HMENU system = GetSystemMenu(window, FALSE);
    // Noted while the menu is open and checked after the steps have finished.
    bool restoreGrayed = false;
    Steps steps;
    steps.Do([] { skintest::PressKey(VK_SPACE, {VK_MENU}); })
        .Then([&] { return OpenPopup() && OpenPopup()->menu == system; },
              [&] {
                  // The commands follow the window's state: a normal window
                  // cannot be restored.
                  restoreGrayed = (GetMenuState(system, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED) != 0;
                  skintest::PressKey(VK_ESCAPE);
              })
        .Then([] { return OpenPopup() == nullptr; }, [] { skintest::PressKey(VK_ESCAPE); })
        .WaitFor([] { return GetCapture() == nullptr; });
    steps.Pump();
    // A window in its normal state has nothing to restore, so the entry must be greyed by the time
    // the menu is shown.
    EXPECT_TRUE(restoreGrayed);
}

TEST_F(FrameTest, TheCaptionsContextMenuIsTheSkinnedSystemMenu) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Create(WS_OVERLAPPEDWINDOW, MakeMenuBar());
    ASSERT_TRUE(fwtest::Activate(window));
    SkinFrame* frame = FrameOf(window);
    HMENU system = GetSystemMenu(window, FALSE);
    UINT defaultItem = 0;
    Steps steps;
    // The last argument makes it a right click. The point lies 120 pixels from the left in the
    // middle of the caption, clear of the buttons at the right end.
    steps.Do([&] { skintest::Click(ToScreen(window, POINT{120, frame->margins.top / 2}), true); })
        .Then([&] { return OpenPopup() && OpenPopup()->menu == system; },
              [&] {
                  defaultItem = GetMenuDefaultItem(system, FALSE, 0);
                  // Choosing arrives as WM_SYSCOMMAND.
                  int index = -1;
                  // Looks for the entry by command id, as its position depends on the system's
                  // menu. The popup's items are in the same order as the menu's, so the position
                  // found also serves as the item index.
                  for (int i = 0; i < GetMenuItemCount(system); ++i)
                      if (GetMenuItemID(system, i) == SC_MINIMIZE) index = i;
                  skintest::MouseMove(ItemPoint(OpenPopup(), index));
              })
        .Then([] { return OpenPopup() && OpenPopup()->selected >= 0; },
              [] { skintest::Click(ItemPoint(OpenPopup(), OpenPopup()->selected)); })
        .WaitFor([&] { return Count(WM_SYSCOMMAND, SC_MINIMIZE) == 1; });
    steps.Pump();
    // The default entry is the one a double click on the caption would carry out, which is
    // maximize for a window in its normal state.
    EXPECT_EQ(static_cast<UINT>(SC_MAXIMIZE), defaultItem);
    EXPECT_TRUE(IsIconic(window));
    // A right click on the menu bar shows nothing.
    ShowWindow(window, SW_RESTORE);
    ASSERT_TRUE(fwtest::Activate(window));
    skintest::Click(BarItemPoint(window, 0), true);
    // Proves that the right click has arrived, since the missing popup would otherwise mean
    // little. The log covers the whole test, so a count of 1 also says that the earlier click on
    // the caption left no such message in it.
    ASSERT_TRUE(skintest::WaitUntil(
        [&] { return Count(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window)) == 1; }));
    // Lets pending messages run, so that a popup opened a little late would still be noticed.
    fwtest::PumpPending();
    EXPECT_EQ(nullptr, OpenPopup());
}

}  // namespace
