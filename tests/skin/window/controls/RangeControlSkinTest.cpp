// The spin, trackbar and progress skins on real controls under the
// colour-coded theme: the spin's halves by state, the trackbar's tics,
// selection wedges and custom-draw notifications, the progress bar's chunks,
// its marquee on timer 102 driven tick by tick, printing, and hot looks that
// the real pointer lights and its leaving clears.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <set>
#include <vector>

#include "ControlTestSupport.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/SkinProgress.h"
#include "skin/window/controls/SkinSpin.h"
#include "skin/window/controls/SkinTrackBar.h"
#include "ui/framework/FrameworkTestSupport.h"

using namespace ctltest;

namespace {

class RangeControlSkinTest : public ControlSkinTest {
protected:
    template <class Skin>
    Skin* SkinOf(HWND window) {
        return dynamic_cast<Skin*>(manager->FindSkinObject(window));
    }
    // The columns of a client row that have the colour.
    std::vector<int> ColumnsWith(int y, COLORREF colour) const {
        std::vector<int> columns;
        for (int x = 0; x < width; ++x)
            if (Pixel(x, y) == colour) columns.push_back(x);
        return columns;
    }
    // The first client row, from the top, with a pixel of the colour; -1 if none.
    int FirstRowWith(COLORREF colour) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Pixel(x, y) == colour) return y;
        return -1;
    }
};

// --- Spin ------------------------------------------------------------------

TEST_F(RangeControlSkinTest, SpinHalvesFollowTheirOrientationAndRange) {
    ASSERT_TRUE(LoadFixtureTheme());
    struct Case {
        const char* name;
        DWORD style;
        int low, high;
        POINT first, second;   // a point inside each drawn half
        int firstPart, secondPart, state;
    } const cases[] = {
        {"vertical: up above, down below", 0, 0, 10, {10, 5}, {10, 34}, 1, 2, 1},
        {"horizontal: down on the left, up on the right", UDS_HORZ, 0, 10, {5, 10}, {34, 10}, 4, 3, 1},
        {"an empty range draws both halves disabled", 0, 5, 5, {10, 5}, {10, 34}, 1, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool horizontal = (c.style & UDS_HORZ) != 0;
        HWND spin = CreateControl(UPDOWN_CLASSW, L"", c.style, 20, 20, horizontal ? 40 : 20, horizontal ? 20 : 40);
        ASSERT_NE(SkinOf<SkinSpin>(spin), nullptr);
        SendMessageW(spin, UDM_SETRANGE32, c.low, c.high);
        InvalidateRect(spin, nullptr, FALSE);
        Capture(spin);
        EXPECT_EQ(Describe(Pixel(c.first.x, c.first.y)), Describe(PartColor(kSpin, c.firstPart, c.state)));
        EXPECT_EQ(Describe(Pixel(c.second.x, c.second.y)), Describe(PartColor(kSpin, c.secondPart, c.state)));
        DestroyWindow(spin);
    }
}

TEST_F(RangeControlSkinTest, SpinShowsThePressedHalfOnlyWhileThePointerIsOnIt) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND spin = CreateControl(UPDOWN_CLASSW, L"", 0, 20, 20, 20, 40);
    SendMessageW(spin, UDM_SETRANGE32, 0, 100);
    SendMessageW(spin, UDM_SETPOS32, 0, 50);
    const LPARAM upper = MAKELPARAM(10, 5), lower = MAKELPARAM(10, 34);
    struct Step {
        const char* name;
        UINT message;
        LPARAM at;
        int upState, downState;
    } const steps[] = {
        {"over the up half", WM_MOUSEMOVE, upper, 2, 1},
        {"pressed on it", WM_LBUTTONDOWN, upper, 3, 1},
        {"dragged onto the down half: it lights not while the up half is held", WM_MOUSEMOVE, lower, 2, 1},
        {"back on the up half", WM_MOUSEMOVE, upper, 3, 1},
        {"released", WM_LBUTTONUP, upper, 2, 1},
        {"the pointer has left", WM_MOUSELEAVE, 0, 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SendMessageW(spin, step.message, step.message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, step.at);
        Capture(spin);
        EXPECT_EQ(Describe(Pixel(10, 5)), Describe(PartColor(kSpin, 1, step.upState)));
        EXPECT_EQ(Describe(Pixel(10, 34)), Describe(PartColor(kSpin, 2, step.downState)));
    }
    // The control's own handling ran: the press moved the position up.
    EXPECT_GT(SendMessageW(spin, UDM_GETPOS32, 0, 0), 50);
}

// Counts the WM_TIMER messages that the thread takes for one window: the
// ticks of a control's own auto-repeat.
class TimerTicks {
public:
    explicit TimerTicks(HWND window) {
        target_ = window;
        count_ = 0;
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, &Proc, nullptr, GetCurrentThreadId());
    }
    ~TimerTicks() {
        if (hook_) UnhookWindowsHookEx(hook_);
        target_ = nullptr;
    }
    TimerTicks(const TimerTicks&) = delete;
    TimerTicks& operator=(const TimerTicks&) = delete;
    bool Ok() const { return hook_ != nullptr; }
    int Count() const { return count_; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_TIMER && msg->hwnd == target_) ++count_;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static HWND target_;
    static int count_;
    HHOOK hook_;
};
HWND TimerTicks::target_ = nullptr;
int TimerTicks::count_ = 0;

// The left button held by the test, released whatever happens.
struct HeldButton {
    HeldButton() { skintest::MouseButton(false, true); }
    ~HeldButton() {
        skintest::MouseButton(false, false);
        skintest::WaitUntil([] { return GetKeyState(VK_LBUTTON) >= 0; });
    }
};

// Held on an arrow, the control repeats its step; once the pointer has left
// the arrow (the button still held) it stops: the control must see the moves
// the skin draws its hot look from.
TEST_F(RangeControlSkinTest, SpinRepeatsOnlyWhileThePointerIsOnTheHeldArrow) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND spin = CreateControl(UPDOWN_CLASSW, L"", 0, 20, 20, 20, 40);
    SendMessageW(spin, UDM_SETRANGE32, 0, 100000);
    SendMessageW(spin, UDM_SETPOS32, 0, 50000);
    auto position = [&] { return static_cast<int>(SendMessageW(spin, UDM_GETPOS32, 0, 0)); };
    TimerTicks ticks(spin);
    ASSERT_TRUE(ticks.Ok());
    PointAt(spin, 10, 5);
    {
        HeldButton held;
        ASSERT_TRUE(skintest::WaitUntil([&] { return position() >= 50003; })) << "the control does not repeat";
        PointAt(spin, 10, 200);
        ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf<SkinSpin>(spin)->hotHalf == SkinSpin::HalfNone; }));
        const int stopped = position(), from = ticks.Count();
        ASSERT_TRUE(skintest::WaitUntil([&] { return ticks.Count() >= from + 3; }));
        EXPECT_EQ(stopped, position()) << "the value kept changing with the pointer off the arrow";
        // Back on the arrow, it goes on.
        PointAt(spin, 10, 5);
        EXPECT_TRUE(skintest::WaitUntil([&] { return position() > stopped; }));
    }
    PointAway();
}

// Beside an edit with a client edge the spin draws a frame in the edit's
// border colour, open on the side where it meets the edit: there the arrows
// reach the edge.
TEST_F(RangeControlSkinTest, SpinBesideAnEditJoinsTheEditsFrame) {
    ASSERT_TRUE(LoadFixtureTheme(L"Borderfill.ini"));
    const COLORREF border = PartColor(kEdit, 0, 15);
    struct Case {
        const char* name;
        DWORD align;
        bool openOnLeft;
    } const cases[] = {
        {"to the right of the edit", UDS_ALIGNRIGHT, true},
        {"to the left of the edit", UDS_ALIGNLEFT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = CreateControl(L"Edit", L"5", 0, 60, 20, 80, 24, 120, WS_EX_CLIENTEDGE);
        HWND spin = CreateControl(UPDOWN_CLASSW, L"", c.align, 0, 0, 18, 24, 121);
        SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageW(spin, UDM_SETRANGE32, 0, 10);
        InvalidateRect(spin, nullptr, FALSE);
        Capture(spin);
        ASSERT_GT(width, 2);
        const int mid = height / 2;
        EXPECT_EQ(Describe(Pixel(width / 2, 0)), Describe(border)) << "top";
        EXPECT_EQ(Describe(Pixel(width / 2, height - 1)), Describe(border)) << "bottom";
        const int open = c.openOnLeft ? 0 : width - 1, closed = c.openOnLeft ? width - 1 : 0;
        EXPECT_EQ(Describe(Pixel(closed, mid)), Describe(border)) << "the far side";
        EXPECT_TRUE(IsPartColor(Pixel(open, mid)) && GetRValue(Pixel(open, mid)) == kSpin)
            << "the side toward the edit: " << Describe(Pixel(open, mid));
        DestroyWindow(spin);
        DestroyWindow(edit);
        // The buddy's skin object goes with its window, though the up-down
        // control had subclassed it as well.
        EXPECT_EQ(manager->FindSkinObject(edit), nullptr);
        EXPECT_EQ(manager->FindSkinObject(spin), nullptr);
    }
}

// The hot look is cleared by the WM_MOUSELEAVE that the skin asked for: the
// request must carry this build's record size, or it fails on x64 and the
// look stays lit.
TEST_F(RangeControlSkinTest, TheRealPointerLeavingClearsHotLooks) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND spin = CreateControl(UPDOWN_CLASSW, L"", 0, 20, 20, 20, 40, 101);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    HWND track = CreateControl(TRACKBAR_CLASSW, L"", TBS_NOTICKS, 60, 20, 200, 30, 102);
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    Settle();
    RECT thumb = {};
    SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));

    PointAt(spin, 10, 5);
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf<SkinSpin>(spin)->hotHalf == 2; }));
    Capture(spin);
    EXPECT_EQ(Describe(Pixel(10, 5)), Describe(PartColor(kSpin, 1, 2)));
    PointAt(track, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf<SkinTrackBar>(track)->hot == 1; }));
    EXPECT_TRUE(skintest::WaitUntil([&] { return SkinOf<SkinSpin>(spin)->hotHalf == 0; }));
    Capture(spin);
    EXPECT_EQ(Describe(Pixel(10, 5)), Describe(PartColor(kSpin, 1, 1)));
    Capture(track);
    EXPECT_EQ(Describe(Pixel((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2)),
              Describe(PartColor(kTrackBar, 4, 2)));
    PointAway();
    EXPECT_TRUE(skintest::WaitUntil([&] { return SkinOf<SkinTrackBar>(track)->hot == 0; }));
    Capture(track);
    EXPECT_EQ(Describe(Pixel((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2)),
              Describe(PartColor(kTrackBar, 4, 1)));
}

// --- TrackBar --------------------------------------------------------------

// The tics are read from the control's array, as many as its own count less
// the two end tics. Its private block can be longer than that: with
// automatic tics Wine keeps one element more, left over from the tics before
// (here 6, from the range's tics of one), which a count taken from the
// block's size would draw as a tic where none is.
TEST_F(RangeControlSkinTest, TrackBarDrawsTheTicsItHoldsAndEveryNthOnFrequency) {
    ASSERT_TRUE(LoadFixtureTheme());
    const COLORREF tic = PartColor(kTrackBar, 9, 1);
    struct Case {
        const char* name;
        DWORD style;
        int low, high;
        std::vector<int> set;   // tics set one by one
        WPARAM frequency;       // 0: left as it is
        LRESULT count;          // TBM_GETNUMTICS
        std::vector<int> drawn; // inner tics on the screen, by value
    } const cases[] = {
        {"four tics set", 0, 0, 100, {20, 40, 60, 80}, 0, 6, {20, 40, 60, 80}},
        {"four tics set, every second drawn", 0, 0, 100, {20, 40, 60, 80}, 2, 6, {40, 80}},
        // Automatic tics at -5, -3, ..., 7; every second of them drawn.
        {"automatic tics on a range through zero", TBS_AUTOTICKS, -7, 8, {}, 2, 9, {-3, 1, 5}},
        // Automatic tics at 3, 6, 9, 12 and 15; every third of them drawn.
        {"automatic tics, every third drawn", TBS_AUTOTICKS, 0, 16, {}, 3, 7, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND track = CreateControl(TRACKBAR_CLASSW, L"", TBS_BOTTOM | c.style, 20, 20, 300, 40);
        SendMessageW(track, TBM_SETRANGEMIN, FALSE, c.low);
        SendMessageW(track, TBM_SETRANGEMAX, FALSE, c.high);
        for (int value : c.set) SendMessageW(track, TBM_SETTIC, 0, value);
        if (c.frequency) SendMessageW(track, TBM_SETTICFREQ, c.frequency, 0);
        ASSERT_EQ(SendMessageW(track, TBM_GETNUMTICS, 0, 0), c.count);
        InvalidateRect(track, nullptr, FALSE);
        Capture(track);
        const int row = FirstRowWith(tic);
        ASSERT_GE(row, 0);
        const std::vector<int> columns = ColumnsWith(row, tic);
        ASSERT_EQ(columns.size(), c.drawn.size() + 2);
        // Each inner tic lies in step with its value between the end tics.
        const int left = columns.front(), span = columns.back() - left;
        for (size_t k = 0; k < c.drawn.size(); ++k)
            EXPECT_NEAR(columns[k + 1] - left, span * (c.drawn[k] - c.low) / (c.high - c.low), 1)
                << "tic " << c.drawn[k];
        DestroyWindow(track);
    }
}

TEST_F(RangeControlSkinTest, TrackBarMarksItsSelectionWithWedgesInEachTicRow) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND track = CreateControl(TRACKBAR_CLASSW, L"", TBS_BOTH | TBS_ENABLESELRANGE | TBS_NOTHUMB, 20, 20, 300, 50);
    SendMessageW(track, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageW(track, TBM_SETSEL, TRUE, MAKELPARAM(20, 60));
    Capture(track);
    const COLORREF tic = PartColor(kTrackBar, 9, 1);
    const int below = FirstRowWith(tic);
    ASSERT_GE(below, 0);
    const std::vector<int> ends = ColumnsWith(below, tic);
    ASSERT_EQ(ends.size(), 2u);   // no tics set: the end tics only
    const int span = ends.back() + 1 - ends.front();
    const int start = ends.front() + span * 20 / 100, end = ends.front() + span * 60 / 100;
    // Each wedge is black and three columns wide, opening toward the inside
    // of the selection; there is one above the channel and one below.
    int rowsWithWedges = 0;
    for (int y = 0; y < height; ++y) {
        const std::vector<int> black = ColumnsWith(y, kBtnText);
        if (black.empty()) continue;
        ++rowsWithWedges;
        for (int x : black)
            EXPECT_TRUE((x >= start - 3 && x <= start + 1) || (x >= end - 1 && x <= end + 3))
                << "a black pixel at " << x << "," << y << " away from the selection's ends " << start << ", "
                << end;
    }
    // Three rows per wedge row, in two tic rows.
    EXPECT_EQ(rowsWithWedges, 6);
}

TEST_F(RangeControlSkinTest, TrackBarAsksItsParentAboutEachPieceOnCustomDraw) {
    ASSERT_TRUE(LoadFixtureTheme());
    std::vector<DWORD_PTR> items;
    answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NOTIFY) return false;
        const NMCUSTOMDRAW* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
        if (draw->hdr.code != static_cast<UINT>(NM_CUSTOMDRAW)) return false;
        EXPECT_NE(draw->hdc, nullptr);
        if (draw->dwDrawStage == CDDS_ITEMPREPAINT) items.push_back(draw->dwItemSpec);
        result = draw->dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
        return true;
    };
    HWND track = CreateControl(TRACKBAR_CLASSW, L"", 0, 20, 20, 200, 40, 107);
    notes.clear();
    items.clear();
    InvalidateRect(track, nullptr, FALSE);
    UpdateWindow(track);
    EXPECT_EQ(CustomDraws(CDDS_PREPAINT), 1);
    EXPECT_EQ(CustomDraws(CDDS_ITEMPREPAINT), 3);
    EXPECT_EQ(CustomDraws(CDDS_ITEMPOSTPAINT), 3);
    EXPECT_EQ(CustomDraws(CDDS_POSTPAINT), 1);
    EXPECT_EQ(items, (std::vector<DWORD_PTR>{TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB}));
    for (const Note& note : notes)
        if (note.message == WM_NOTIFY) {
            EXPECT_EQ(note.wParam, 107u);
        }

    // Without item drawing asked for, the parent hears only the prepaint.
    answer = nullptr;
    notes.clear();
    InvalidateRect(track, nullptr, FALSE);
    UpdateWindow(track);
    EXPECT_EQ(CustomDraws(CDDS_PREPAINT), 1);
    EXPECT_EQ(CustomDraws(CDDS_ITEMPREPAINT), 0);
    EXPECT_EQ(CustomDraws(CDDS_POSTPAINT), 0);
}

// --- Progress --------------------------------------------------------------

// The fixture's bar has 2-pixel margins, chunks of 6 and gaps of 2: a bar of
// 103 x 20 has its content from x = 2 to x = 101.
const int kBarWidth = 103;

TEST_F(RangeControlSkinTest, ProgressDrawsChunksUpToItsPosition) {
    ASSERT_TRUE(LoadFixtureTheme());
    const COLORREF bar = PartColor(kProgress, 1, 1), chunk = PartColor(kProgress, 3, 1);
    HWND progress = CreateControl(PROGRESS_CLASSW, L"", 0, 20, 20, kBarWidth, 20, 100, WS_EX_STATICEDGE);
    // The sunken edge belongs to the classic look only.
    EXPECT_FALSE(GetWindowLongPtrW(progress, GWL_EXSTYLE) & WS_EX_STATICEDGE);
    SendMessageW(progress, PBM_SETRANGE32, 0, 99);
    SendMessageW(progress, PBM_SETPOS, 50, 0);
    Capture(progress);
    // filled = 99 * 50 / 99 = 50: (50 + 2 + 5) / 8 = 7 chunks from x = 2.
    std::vector<int> expected;
    for (int left = 2, n = 0; n < 7; ++n, left += 8)
        for (int x = left; x < left + 6; ++x) expected.push_back(x);
    EXPECT_EQ(ColumnsWith(10, chunk), expected);
    EXPECT_EQ(Describe(Pixel(1, 10)), Describe(bar));
    EXPECT_EQ(Describe(Pixel(8, 10)), Describe(bar));
    EXPECT_EQ(Describe(Pixel(4, 1)), Describe(bar));

    // Full: the last chunk stops a pixel short of the right edge.
    SendMessageW(progress, PBM_SETPOS, 99, 0);
    Capture(progress);
    const std::vector<int> full = ColumnsWith(10, chunk);
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(full.back(), kBarWidth - 2);
}

TEST_F(RangeControlSkinTest, ProgressOfASmoothThemeIsOneBlock) {
    ASSERT_TRUE(LoadFixtureTheme(L"Borderfill.ini"));
    HWND progress = CreateControl(PROGRESS_CLASSW, L"", 0, 20, 20, kBarWidth, 20);
    SendMessageW(progress, PBM_SETRANGE32, 0, 99);
    SendMessageW(progress, PBM_SETPOS, 50, 0);
    Capture(progress);
    std::vector<int> expected;
    for (int x = 2; x < 52; ++x) expected.push_back(x);
    EXPECT_EQ(ColumnsWith(10, PartColor(kProgress, 3, 1)), expected);
}

// The marquee is stepped by sending the timer's message, tick by tick: the
// period only chooses the step.
TEST_F(RangeControlSkinTest, MarqueeMovesByWholeStepsPerTickAndWraps) {
    ASSERT_TRUE(LoadFixtureTheme());
    const COLORREF bar = PartColor(kProgress, 1, 1), chunk = PartColor(kProgress, 3, 1);
    struct Case {
        const char* name;
        UINT period;
        int ticks;
        int chunkStart;   // a chunk begins here: the column before it is the bar's
    } const cases[] = {
        {"at rest", 100, 0, 2},
        {"one slow tick: one step of chunk and gap", 100, 1, 10},
        {"one fast tick: two steps", 30, 1, 18},
        {"twelve steps: the last columns", 100, 12, 98},
        {"thirteen steps: wrapped past the right edge", 100, 13, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND progress = CreateControl(PROGRESS_CLASSW, L"", PBS_MARQUEE, 20, 20, kBarWidth, 20);
        EXPECT_EQ(SendMessageW(progress, PBM_SETMARQUEE, TRUE, c.period), 1);
        for (int i = 0; i < c.ticks; ++i) SendMessageW(progress, WM_TIMER, kMarqueeTimer, 0);
        Capture(progress);
        EXPECT_EQ(Describe(Pixel(c.chunkStart - 1, 10)), Describe(bar));
        EXPECT_EQ(Describe(Pixel(c.chunkStart, 10)), Describe(chunk));
        // Five chunks of six always, cut only at the content's right edge.
        const size_t shown = ColumnsWith(10, chunk).size();
        EXPECT_TRUE(shown <= 30 && shown >= 24) << shown;
        // A timer that is not the marquee's moves nothing.
        SendMessageW(progress, WM_TIMER, kMarqueeTimer + 1, 0);
        Capture(progress);
        EXPECT_EQ(Describe(Pixel(c.chunkStart, 10)), Describe(chunk));
        EXPECT_EQ(Describe(Pixel(c.chunkStart - 1, 10)), Describe(bar));
        DestroyWindow(progress);
    }
}

TEST_F(RangeControlSkinTest, MarqueeRunsOnTimer102UntilStopped) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND progress = CreateControl(PROGRESS_CLASSW, L"", PBS_MARQUEE, 20, 20, kBarWidth, 20);
    SendMessageW(progress, PBM_SETMARQUEE, TRUE, 50);
    SendMessageW(progress, WM_TIMER, kMarqueeTimer, 0);
    // The timer exists: killing it succeeds once; the marquee is started again.
    EXPECT_TRUE(KillTimer(progress, kMarqueeTimer));
    SendMessageW(progress, PBM_SETMARQUEE, TRUE, 50);
    // Stopping kills it and puts the marquee back at the start.
    EXPECT_EQ(SendMessageW(progress, PBM_SETMARQUEE, FALSE, 0), 1);
    EXPECT_FALSE(KillTimer(progress, kMarqueeTimer));
    Capture(progress);
    EXPECT_EQ(Describe(Pixel(2, 10)), Describe(PartColor(kProgress, 3, 1)));
    EXPECT_EQ(Describe(Pixel(1, 10)), Describe(PartColor(kProgress, 1, 1)));

    // No period given: the control's own default (30 ms) runs the marquee,
    // two steps a tick, as a program that leaves the period out expects.
    EXPECT_EQ(SendMessageW(progress, PBM_SETMARQUEE, TRUE, 0), 1);
    SendMessageW(progress, WM_TIMER, kMarqueeTimer, 0);
    Capture(progress);
    EXPECT_EQ(Describe(Pixel(17, 10)), Describe(PartColor(kProgress, 1, 1)));
    EXPECT_EQ(Describe(Pixel(18, 10)), Describe(PartColor(kProgress, 3, 1)));
    EXPECT_TRUE(KillTimer(progress, kMarqueeTimer));
}

// Printing a progress bar (the loading dialog prints one): WM_PRINT goes to
// the system, which sends WM_PRINTCLIENT back; the skin must paint on that
// and never turn it into another WM_PRINT, or the two recurse until the stack
// runs out.
TEST_F(RangeControlSkinTest, APrintedProgressBarCarriesItsChunks) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND progress = CreateControl(PROGRESS_CLASSW, L"", 0, 20, 20, kBarWidth, 20);
    SendMessageW(progress, PBM_SETRANGE32, 0, 99);
    SendMessageW(progress, PBM_SETPOS, 99, 0);
    Settle();
    const struct {
        const char* name;
        UINT message;
        LPARAM flags;
    } cases[] = {
        {"WM_PRINT", WM_PRINT, PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND},
        {"WM_PRINTCLIENT", WM_PRINTCLIENT, PRF_CLIENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fwtest::Canvas canvas(kBarWidth, 20, RGB(1, 2, 3));
        SendMessageW(progress, c.message, reinterpret_cast<WPARAM>(canvas.dc), c.flags);
        EXPECT_EQ(Describe(canvas.Pixel(4, 10)), Describe(PartColor(kProgress, 3, 1)));
        EXPECT_EQ(Describe(canvas.Pixel(1, 1)), Describe(PartColor(kProgress, 1, 1)));
    }
    // Nothing to print into: still answered.
    EXPECT_EQ(SendMessageW(progress, WM_PRINTCLIENT, 0, PRF_CLIENT), 1);
}

}  // namespace
