// The skin's scroll bars: layout, painting in the fixture theme's colours, and
// the tracking loop driven with real input. The repeat timer is driven by
// hand: the double-click time is made so long that the loop's own timer
// never fires during a test, and each tick is a posted 0xFA45.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "skin/theme/SkinMetrics.h"
#include "skin/window/InputDriver.h"
#include "skin/window/SkinFixtureTheme.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/WindowCapture.h"
#include "skin/window/controls/SkinScrollBar.h"
#include "skin/window/frame/SkinFrame.h"
#include "ui/framework/FrameworkTestSupport.h"

using skintest::Centre;
using skintest::Hex;
using skintest::Steps;
using skintest::ToScreen;
namespace fx = skintest::fixture;

namespace {

// These tests lay out, paint and operate the skin's scroll bars, checking numbers, pixel colours
// and the exact run of scroll messages. Windows made by Create record what they receive in
// scrolls, while the bar's own state is read straight from the skin object. Pressing the mouse on
// a bar enters a tracking loop that returns only when the scroll is over, so a test cannot simply
// act line by line. It queues Steps instead, each action waiting for a condition on the skin's
// state or on the recorded messages, and then pumps until they are done.
struct Scroll {
    UINT message;
    int code;
    int position;
    LPARAM lParam;
};

// Lies in the WM_APP range, so it cannot be mistaken for a system message. The window procedure
// does nothing with it but count.
const UINT kSync = WM_APP + 7;

class ScrollTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        ASSERT_TRUE(skintest::LoadFixtureTheme());
        // The double-click time is a setting of the whole system, not of this process, so the old
        // value is kept for TearDown.
        savedDoubleClick_ = GetDoubleClickTime();
        SetDoubleClickTime(1000000000);
        // Parks the pointer away from the test windows, so that no bar part starts out hot.
        skintest::MouseMove(POINT{2, 1000});
    }

    void TearDown() override {
        SetDoubleClickTime(savedDoubleClick_);
        // The windows go while the fixture's members still exist, because their procedures write
        // to scrolls and syncs. Messages left in the queue are pumped before the base class cleans
        // up.
        for (HWND window : windows_) DestroyWindow(window);
        fwtest::PumpPending();
        fwtest::TakeQuit();
        SkinnedTest::TearDown();
    }

    // A window whose scroll messages are recorded; with `follow` it moves its
    // own bar for the line and page codes, as programs do.
    HWND Create(DWORD style, bool follow = false) {
        HWND window = fwtest::CreateHost(L"滚动", style | WS_VISIBLE, 60, 60, 300, 260, nullptr,
                                         [this, follow](HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
                                             if (message == kSync) {
                                                 ++syncs;
                                                 return true;
                                             }
                                             // Returning false leaves the message unhandled here;
                                             // true marks the recorded ones as answered.
                                             if (message != WM_VSCROLL && message != WM_HSCROLL) return false;
                                             const int code = LOWORD(wParam);
                                             // The position travels in 16 bits. The cast to short
                                             // keeps its sign, so 0xFFFF is recorded as -1 and not
                                             // as 65535.
                                             scrolls.push_back(Scroll{message, code, static_cast<short>(HIWORD(wParam)), lParam});
                                             // An lParam of 0 means the window's own bar. Messages
                                             // from a scroll bar control carry its handle and are
                                             // recorded without being followed.
                                             if (follow && lParam == 0) Follow(w, message == WM_VSCROLL ? SB_VERT : SB_HORZ, code);
                                             return true;
                                         });
        windows_.push_back(window);
        return window;
    }

    // The new position is not limited here, because SetScrollInfo does that. With a range of 0 to
    // 99 and a page of 10 the last position is 90, so a page down from 85 asks for 95 and ends at
    // 90.
    static void Follow(HWND window, int bar, int code) {
        SCROLLINFO info = {sizeof(info), SIF_ALL};
        GetScrollInfo(window, bar, &info);
        int pos = info.nPos;
        if (code == SB_LINEDOWN) pos += 1;
        if (code == SB_LINEUP) pos -= 1;
        if (code == SB_PAGEDOWN) pos += static_cast<int>(info.nPage);
        if (code == SB_PAGEUP) pos -= static_cast<int>(info.nPage);
        // Writes back the position alone, leaving range and page as they were read.
        info.fMask = SIF_POS;
        info.nPos = pos;
        SetScrollInfo(window, bar, &info, TRUE);
    }

    static void SetBar(HWND window, int bar, int minimum, int maximum, int page, int position) {
        // Kept shown when the page covers the whole range.
        SCROLLINFO info = {sizeof(info), SIF_ALL | SIF_DISABLENOSCROLL, minimum, maximum, static_cast<UINT>(page),
                           position, 0};
        SetScrollInfo(window, bar, &info, TRUE);
    }

    static SkinWindow* SkinOf(HWND window) {
        return dynamic_cast<SkinWindow*>(SkinManager::Current()->FindSkinObject(window));
    }

    // Counts by code without looking at the message. The horizontal codes have the same values as
    // the vertical ones, so both directions would be added together.
    int Count(int code) const {
        int n = 0;
        for (const Scroll& s : scrolls) n += s.code == code;
        return n;
    }

    // A posted tick, and a message after it: once the window has the second,
    // the loop has handled the tick.
    void Tick(HWND window) {
        PostMessageW(window, WM_TIMER, kScrollRepeatTimer, 0);
        PostMessageW(window, kSync, 0, 0);
    }

    std::vector<Scroll> scrolls;
    // Rises by one for each sync message received. The steps wait for exact values, which ties
    // every check to one particular tick.
    int syncs = 0;

private:
    std::vector<HWND> windows_;
    UINT savedDoubleClick_ = 500;
};

// ---------------------------------------------------------------- layout

TEST_F(ScrollTest, LayoutFollowsTheScrollInformation) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SkinWindow* skin = SkinOf(window);
    ASSERT_NE(nullptr, skin);
    // The expected numbers below hold for arrows 17 pixels long, so another size must stop the
    // test here.
    ASSERT_EQ(17, skin->GetMetrics()->cyVScroll);
    // In the first case 234 pixels less two arrows leave a track of 200. A page of 10 in a range
    // of 100 makes the thumb 20 long and leaves 180 to travel. Position 45 of at most 90 is half
    // of that, so the thumb starts at 17 + 90 = 107. A thumb that would come out shorter than 16
    // is held at 16, as with the page of 1 in 1000, where 184 remain to travel.
    const struct {
        const char* what;
        int length;
        SCROLLINFO info;
        int trackStart, trackEnd, thumbStart, thumbSize, travel;
    } cases[] = {
        {"page within the range", 234, {0, 0, 0, 99, 10, 45, 0}, 17, 217, 107, 20, 180},
        {"page over the whole range", 200, {0, 0, 0, 99, 100, 0, 0}, 17, 183, 16, 166, 0},
        {"20 pixels with 17-pixel arrows", 20, {0, 0, 0, 99, 10, 0, 0}, 10, 10, 10, 16, 0},
        {"page 1 of 1000 on a 200-pixel track", 234, {0, 0, 0, 999, 1, 0, 0}, 17, 217, 17, 16, 184},
        {"a minimum above zero", 234, {0, 0, 10, 109, 10, 10, 0}, 17, 217, 17, 20, 180},
        {"no page: the thumb is an arrow long", 234, {0, 0, 0, 99, 0, 99, 0}, 17, 217, 200, 17, 183},
    };
    for (const auto& c : cases) {
        // Starts from zero for each case, so nothing carries over from the layout before.
        ScrollBarState s = {};
        s.vertical = 1;
        s.barId = SB_VERT;
        s.present = 1;
        skin->LayoutScrollBar(RECT{0, 0, 17, c.length}, s, c.info);
        EXPECT_EQ(c.trackStart, s.trackStart) << c.what;
        EXPECT_EQ(c.trackEnd, s.trackEnd) << c.what;
        EXPECT_EQ(c.thumbStart, s.thumbStart) << c.what;
        EXPECT_EQ(c.thumbSize, s.thumbEnd - s.thumbStart) << c.what;
        EXPECT_EQ(c.travel, s.travel) << c.what;
        EXPECT_EQ(s.trackStart, s.origin) << c.what;
    }
}

TEST_F(ScrollTest, HitTestAndThumbPositions) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SkinWindow* skin = SkinOf(window);
    ScrollBarState s = {};
    s.vertical = 1;
    s.present = 1;
    // The same figures as the first layout case: track from 17 to 217, thumb from 107 to 127.
    skin->LayoutScrollBar(RECT{0, 0, 17, 234}, s, SCROLLINFO{0, 0, 0, 99, 10, 45, 0});
    // Both sides of each border are tried. A part includes its first pixel and excludes its end:
    // 106 is still track before the thumb, 107 and 126 are thumb, and 127 is track after it. Pixel
    // 234 is just past the bar and hits nothing.
    const struct {
        int y, part;
    } parts[] = {{0, 60}, {16, 60}, {17, 62}, {106, 62}, {107, 64}, {126, 64}, {127, 63}, {216, 63}, {217, 61}, {233, 61},
                 {234, 0}};
    for (const auto& p : parts) EXPECT_EQ(p.part, ScrollBarHitTest(s, 8, p.y)) << p.y;
    EXPECT_EQ(0, ScrollBarHitTest(s, 17, 100)) << "outside across";
    s.present = 0;
    EXPECT_EQ(0, ScrollBarHitTest(s, 8, 100)) << "a hidden bar";
    s.present = 1;
    // The pixel is where the thumb would start. 107 lies 90 pixels into the 180 of travel, so it
    // gives 90 * 90 / 180 = 45, and 195 gives 89. Pixels before the track give 0, and those past
    // the travel stay at 90.
    const struct {
        int pixel, position;
    } positions[] = {{0, 0}, {16, 0}, {17, 0}, {107, 45}, {195, 89}, {197, 90}, {300, 90}};
    for (const auto& p : positions) EXPECT_EQ(p.position, skin->ThumbPosFromPoint(s, p.pixel)) << p.pixel;
}

// ---------------------------------------------------------------- painting

TEST_F(ScrollTest, BarsArePaintedFromTheThemeWithTheirCornerAndGrip) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    SetBar(window, SB_VERT, 0, 99, 10, 45);
    SetBar(window, SB_HORZ, 0, 99, 100, 0);   // all of it in view: disabled
    SkinWindow* skin = SkinOf(window);
    // References, not copies: the wait conditions further down see the skin's changes through
    // them.
    const ScrollBarState& v = skin->bars[SB_VERT];
    const ScrollBarState& h = skin->bars[SB_HORZ];
    const skintest::Capture c = skintest::CaptureWindow(window);
    const int x = (v.rect.left + v.rect.right) / 2;
    // The arrow states come in fours, for up, down, left and right, each as normal, hot, pressed
    // and disabled. So 1 and 5 are the normal up and down arrows, and 12 and 16 the disabled left
    // and right ones.
    EXPECT_EQ(Hex(fx::Arrow(1)), Hex(c.At(x, v.rect.top + 3)));
    EXPECT_EQ(Hex(fx::Arrow(5)), Hex(c.At(x, v.rect.bottom - 3)));
    EXPECT_EQ(Hex(fx::TrackBeforeVert(1)), Hex(c.At(x, v.thumbStart - 2)));
    EXPECT_EQ(Hex(fx::ThumbVert(1)), Hex(c.At(x, (v.thumbStart + v.thumbEnd) / 2)));
    EXPECT_EQ(Hex(fx::TrackAfterVert(1)), Hex(c.At(x, v.thumbEnd + 2)));
    const int y = (h.rect.top + h.rect.bottom) / 2;
    EXPECT_EQ(Hex(fx::Arrow(12)), Hex(c.At(h.rect.left + 3, y))) << "left arrow disabled";
    EXPECT_EQ(Hex(fx::Arrow(16)), Hex(c.At(h.rect.right - 3, y))) << "right arrow disabled";
    // With the whole range in view the middle of the bar shows disabled track where a thumb would
    // otherwise be.
    EXPECT_EQ(Hex(fx::TrackAfterHorz(4)), Hex(c.At((h.rect.left + h.rect.right) / 2, y))) << "no thumb";
    EXPECT_EQ(Hex(fx::kSizeBox), Hex(c.At(v.rect.left + 8, h.rect.top + 8))) << "the sizable corner's grip";

    // Hovering lights the part under the pointer.
    Steps hover;
    // Moving the pointer just queues input. The hot part changes once the window has handled it,
    // so the capture has to wait for that.
    hover.Do([&] { skintest::MouseMove(ToScreen(window, POINT{x, (v.thumbStart + v.thumbEnd) / 2})); })
        .WaitFor([&] { return v.hotPart == ScrollPartThumb; });
    hover.Pump();
    EXPECT_EQ(Hex(fx::ThumbVert(2)), Hex(skintest::CaptureWindow(window).At(x, (v.thumbStart + v.thumbEnd) / 2)));
    Steps away;
    away.Do([] { skintest::MouseMove(POINT{2, 1000}); }).WaitFor([&] { return v.hotPart == 0; });
    away.Pump();
}

// ---------------------------------------------------------------- tracking

TEST_F(ScrollTest, AHeldArrowRepeatsWhileThePointerStaysOnIt) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SetBar(window, SB_VERT, 0, 99, 10, 45);
    SkinWindow* skin = SkinOf(window);
    const ScrollBarState& v = skin->bars[SB_VERT];
    const POINT arrow = ToScreen(window, POINT{(v.rect.left + v.rect.right) / 2, v.rect.bottom - 4});
    // 40 pixels from the bottom is beyond the 17-pixel arrow, on the track above it, which lifts
    // the pressed look without ending the tracking.
    const POINT off = ToScreen(window, POINT{(v.rect.left + v.rect.right) / 2, v.rect.bottom - 40});
    COLORREF pressed = 0;
    std::vector<int> counts;
    // Takes a running total of the line messages at chosen moments, so the list shows when they
    // were sent and not just how many there were.
    auto note = [&] { counts.push_back(Count(SB_LINEDOWN)); };
    Steps steps;
    steps.Do([&] {
             skintest::MouseMove(arrow);
             skintest::MouseButton(false, true);
         })
        .Then([&] { return skin->tracking && skin->tracking->pressedLook; },
              [&] {
                  note();
                  // The capture is indexed from the window's corner while arrow is a screen point,
                  // so the window's origin is taken off again.
                  pressed = skintest::CaptureWindow(window).At(arrow.x - ToScreen(window, POINT{0, 0}).x,
                                                              arrow.y - ToScreen(window, POINT{0, 0}).y);
                  Tick(window);
              })
        .Then([&] { return syncs == 1; }, [&] { note(), Tick(window); })
        .Then([&] { return syncs == 2; }, [&] { note(), skintest::MouseMove(off); })
        .Then([&] { return !skin->tracking->pressedLook; }, [&] { Tick(window); })
        .Then([&] { return syncs == 3; }, [&] { note(), skintest::MouseMove(arrow); })
        .Then([&] { return skin->tracking->pressedLook; }, [&] { note(), skintest::MouseButton(false, false); })
        .WaitFor([&] { return skin->tracking == nullptr; });
    // Nothing queued above has to run before this call, and the checks below need it to have
    // returned.
    steps.Pump();
    // One at the press, one per tick, none while off, one on coming back.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 4}), counts);
    EXPECT_EQ(Hex(fx::Arrow(7)), Hex(pressed)) << "the arrow is drawn pressed";
    ASSERT_FALSE(scrolls.empty());
    // The end message must be both the last one and the only one of its kind.
    EXPECT_EQ(SB_ENDSCROLL, scrolls.back().code);
    EXPECT_EQ(1, Count(SB_ENDSCROLL));
    for (const Scroll& s : scrolls) {
        EXPECT_EQ(static_cast<UINT>(WM_VSCROLL), s.message);
        EXPECT_EQ(0, s.lParam) << "a window's own bar sends lParam 0";
    }
}

TEST_F(ScrollTest, PagingStopsWhenTheThumbReachesThePointer) {
    // The window has to move its own bar here: the thumb can reach the pointer only if each page
    // message changes the position.
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL, true);
    SetBar(window, SB_VERT, 0, 99, 10, 0);
    SkinWindow* skin = SkinOf(window);
    const ScrollBarState& v = skin->bars[SB_VERT];
    const int pointerY = v.trackStart + (v.trackEnd - v.trackStart) / 2;
    const POINT at = ToScreen(window, POINT{(v.rect.left + v.rect.right) / 2, pointerY});
    Steps steps;
    steps.Do([&] {
        skintest::MouseMove(at);
        skintest::MouseButton(false, true);
    });
    // Step i waits until i ticks have been handled and then posts the next one, so twelve ticks
    // run strictly one after another. The first also waits for the press to start the tracking.
    for (int i = 0; i < 12; ++i) {
        steps.Then([&, i] { return syncs == i && skin->tracking; }, [&] { Tick(window); });
    }
    steps.Then([&] { return syncs == 12; }, [] { skintest::MouseButton(false, false); })
        .WaitFor([&] { return skin->tracking == nullptr; });
    steps.Pump();
    const int pages = Count(SB_PAGEDOWN);
    // A page of 10 in a range of 100 moves the thumb about a tenth of the track. The middle is
    // therefore reached after about five pages, well short of the twelve ticks, and the remaining
    // ticks must send nothing.
    EXPECT_GT(pages, 1);
    EXPECT_LT(pages, 12) << "the paging stopped by itself";
    EXPECT_GT(v.thumbEnd, pointerY) << "the thumb reached the pointer";
}

TEST_F(ScrollTest, DraggingTheThumbTracksSnapsBackFarAwayAndEndsWithItsPosition) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SetBar(window, SB_VERT, 0, 99, 10, 0);
    SkinWindow* skin = SkinOf(window);
    const ScrollBarState& v = skin->bars[SB_VERT];
    const int x = (v.rect.left + v.rect.right) / 2;
    // Taking the thumb by its middle lets the later moves be given as plain distances from this
    // point.
    const int grab = (v.thumbStart + v.thumbEnd) / 2;
    int trackPos = -1;
    COLORREF thumbColour = 0;
    Steps steps;
    steps.Do([&] {
             skintest::MouseMove(ToScreen(window, POINT{x, grab}));
             skintest::MouseButton(false, true);
         })
        .Then([&] { return skin->tracking && skin->tracking->dragging; },
              [&] { skintest::MouseMove(ToScreen(window, POINT{x, grab + 60})); })
        .Then([&] { return Count(SB_THUMBTRACK) >= 2; },
              [&] {
                  // The track position is read while the button is still down, because it
                  // describes a drag in progress; nPos stays at 0 as this window does not follow.
                  SCROLLINFO info = {sizeof(info), SIF_TRACKPOS};
                  GetScrollInfo(window, SB_VERT, &info);
                  trackPos = info.nTrackPos;
                  thumbColour = skintest::CaptureWindow(window).At(x, grab + 60);
                  // Far off to the side: back to where the drag began.
                  skintest::MouseMove(ToScreen(window, POINT{x + 20 * 17, grab + 60}));
              })
        .Then([&] { return skin->tracking->lastPixel == v.dragStart; },
              [&] { skintest::MouseMove(ToScreen(window, POINT{x, grab + 30})); })
        .Then([&] { return skin->tracking->lastPixel != v.dragStart; }, [] { skintest::MouseButton(false, false); })
        .WaitFor([&] { return skin->tracking == nullptr; });
    steps.Pump();
    // The checks at the end count back three entries from the last one, so a short list must stop
    // the test first.
    ASSERT_GE(scrolls.size(), 5u);
    EXPECT_EQ(SB_THUMBTRACK, scrolls[0].code);
    EXPECT_EQ(0, scrolls[0].position) << "the press reports the start";
    // The largest tracked position belongs to the move of 60 pixels, the longest one made along
    // the bar.
    int farthest = -1;
    for (const Scroll& s : scrolls)
        if (s.code == SB_THUMBTRACK && s.position > farthest) farthest = s.position;
    EXPECT_GT(farthest, 0);
    EXPECT_EQ(farthest, trackPos) << "GetScrollInfo's track position during the drag";
    EXPECT_EQ(Hex(fx::ThumbVert(3)), Hex(thumbColour)) << "the thumb follows the pointer, pressed";
    // The snap back sent the start position; the release the last position.
    bool snapped = false;
    // Entry 0 is skipped because the press itself already reported position 0; a later 0 can come
    // only from the snap back.
    for (size_t i = 1; i < scrolls.size(); ++i)
        snapped |= scrolls[i].code == SB_THUMBTRACK && scrolls[i].position == 0;
    EXPECT_TRUE(snapped);
    const Scroll& last = scrolls[scrolls.size() - 1];
    const Scroll& before = scrolls[scrolls.size() - 2];
    // A drag closes with three messages in this order: the last tracked position, the same value
    // as the final position, and the end of the scroll.
    const Scroll& tracked = scrolls[scrolls.size() - 3];
    EXPECT_EQ(SB_ENDSCROLL, last.code);
    EXPECT_EQ(SB_THUMBPOSITION, before.code);
    EXPECT_EQ(tracked.position, before.position);
    EXPECT_GT(before.position, 0);
    // The button was released 30 pixels from the grab point, half of the longest move, so the
    // position lies between the start and the farthest one.
    EXPECT_LT(before.position, farthest);
}

TEST_F(ScrollTest, ShiftClickOnTheTrackPutsTheThumbsCentreUnderThePointer) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SetBar(window, SB_VERT, 0, 99, 10, 0);
    SkinWindow* skin = SkinOf(window);
    const ScrollBarState& v = skin->bars[SB_VERT];
    const int x = (v.rect.left + v.rect.right) / 2;
    const int y = v.trackStart + 120;
    int centre = 0;
    Steps steps;
    steps.Do([&] {
             // Shift has to be down before the press, since it decides whether the press pages or
             // takes the thumb along.
             skintest::KeyDown(VK_SHIFT);
             skintest::MouseMove(ToScreen(window, POINT{x, y}));
             skintest::MouseButton(false, true);
         })
        .Then([&] { return skin->tracking && skin->tracking->dragging && Count(SB_THUMBTRACK) >= 2; },
              [&] {
                  // Read before the release, while the drag still holds the thumb under the
                  // pointer.
                  centre = (v.thumbStart + v.thumbEnd) / 2;
                  skintest::MouseButton(false, false);
                  skintest::KeyUp(VK_SHIFT);
              })
        .WaitFor([&] { return skin->tracking == nullptr; });
    steps.Pump();
    // One pixel of difference is allowed, because halving an odd thumb length rounds down.
    EXPECT_NEAR(y, centre, 1);
    EXPECT_EQ(1, Count(SB_THUMBPOSITION));
    // The shifted click must take the place of paging, not come on top of it.
    EXPECT_EQ(0, Count(SB_PAGEDOWN));
}

TEST_F(ScrollTest, AThumbWithoutRoomStartsNoTracking) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    // A page of 100 covers the whole range of 0 to 99, so the thumb fills the track and has no
    // travel.
    SetBar(window, SB_VERT, 0, 99, 100, 0);
    SkinWindow* skin = SkinOf(window);
    const ScrollBarState& v = skin->bars[SB_VERT];
    skintest::Click(ToScreen(window, POINT{(v.rect.left + v.rect.right) / 2, (v.rect.top + v.rect.bottom) / 2}));
    Steps steps;
    steps.Do([&] { PostMessageW(window, kSync, 0, 0); }).WaitFor([&] { return syncs == 1; });
    steps.Pump();
    // An empty list rules out a lone SB_ENDSCROLL as well: tracking was not started and then
    // broken off.
    EXPECT_TRUE(scrolls.empty());
    EXPECT_EQ(nullptr, skin->tracking);
}

TEST_F(ScrollTest, AQuitTakenByTheScrollLoopIsPostedAgain) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SetBar(window, SB_VERT, 0, 99, 10, 0);
    SkinWindow* skin = SkinOf(window);
    const ScrollBarState& v = skin->bars[SB_VERT];
    Steps steps;
    steps.Do([&] {
             skintest::MouseMove(ToScreen(window, POINT{(v.rect.left + v.rect.right) / 2, v.rect.top + 3}));
             skintest::MouseButton(false, true);
         })
        .Then([&] { return skin->tracking != nullptr; }, [] { PostQuitMessage(9); });
    // Starts at a value other than the 9 posted above, so the check cannot pass without the real
    // exit code.
    WPARAM code = 0;
    // Run is given a plain message loop that ends only on WM_QUIT. The tracking loop runs inside
    // one of its dispatches and takes the quit first, so this loop can end only if the message is
    // posted again with its code.
    steps.Run([&] {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        code = msg.wParam;
    });
    // The quit ended the tracking with the button still down, so it is let go here before the next
    // test sends input.
    skintest::MouseButton(false, false);
    EXPECT_EQ(9u, code);
    EXPECT_EQ(nullptr, skin->tracking);
}

// ---------------------------------------------------------------- controls

TEST_F(ScrollTest, AScrollBarControlReportsToItsParentAndNeverTakesTheFocus) {
    HWND parent = Create(WS_OVERLAPPEDWINDOW);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 20, parent, nullptr,
                                nullptr, nullptr);
    HWND bar = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, 200, 10, 17, 180, parent,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, bar);
    SkinScrollBar* skin = dynamic_cast<SkinScrollBar*>(SkinManager::Current()->FindSkinObject(bar));
    ASSERT_NE(nullptr, skin);
    // A control holds its own range, set through SB_CTL, and starts at position 0 with 90 as the
    // last one it can reach.
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    ASSERT_TRUE(fwtest::Activate(parent));
    // The edit gets the focus first so that the click on the bar has something to take it from.
    SetFocus(edit);
    // Paints at once, so the capture does not depend on a WM_PAINT still waiting.
    UpdateWindow(bar);
    const skintest::Capture c = skintest::CaptureWindow(bar);
    EXPECT_EQ(Hex(fx::Arrow(1)), Hex(c.At(8, 3)));
    EXPECT_EQ(Hex(fx::ThumbVert(1)), Hex(c.At(8, (skin->own.thumbStart + skin->own.thumbEnd) / 2)));
    RECT r;
    GetWindowRect(bar, &r);
    // The thumb is measured from the control's own corner, so the window rectangle's origin is
    // added to get screen points for the mouse.
    const int grab = (skin->own.thumbStart + skin->own.thumbEnd) / 2;
    int trackPos = -1;
    Steps steps;
    steps.Do([&] {
             skintest::MouseMove(POINT{r.left + 8, r.top + grab});
             skintest::MouseButton(false, true);
         })
        .Then([&] { return skin->tracking && skin->tracking->dragging; },
              [&] { skintest::MouseMove(POINT{r.left + 8, r.top + grab + 40}); })
        .Then([&] { return Count(SB_THUMBTRACK) >= 2; },
              [&] {
                  SCROLLINFO track = {sizeof(track), SIF_TRACKPOS};
                  // Read before the release, for the same reason as with a window's bar: the value
                  // belongs to the drag.
                  GetScrollInfo(bar, SB_CTL, &track);
                  trackPos = track.nTrackPos;
                  skintest::MouseButton(false, false);
              })
        .WaitFor([&] { return skin->tracking == nullptr; });
    steps.Pump();
    ASSERT_FALSE(scrolls.empty());
    // A control puts its handle in lParam, which is how a parent tells it from its own bars, where
    // the value is 0.
    for (const Scroll& s : scrolls) EXPECT_EQ(reinterpret_cast<LPARAM>(bar), s.lParam);
    // The third entry from the end is the last tracked position, ahead of the final position and
    // the end message, and must be what GetScrollInfo gave during the drag.
    EXPECT_EQ(scrolls[scrolls.size() - 3].position, trackPos);
    EXPECT_GT(trackPos, 0);
    EXPECT_EQ(edit, GetFocus()) << "the click left the focus where it was";
}

}  // namespace
