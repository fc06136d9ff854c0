// Skinned popup menus tracked by the engine's own loop, driven with real
// input: TrackPopupMenu(Ex) of the test program reaches the engine through
// its patched import once the theme is loaded.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "skin/window/InputDriver.h"
#include "skin/window/SkinFixtureTheme.h"
#include "skin/window/WindowCapture.h"
#include "support/TestSupport.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/window/MultiMonitorApi.h"
#include "skin/window/SkinManager.h"
#include "skin/window/menu/MenuTracker.h"
#include "skin/window/menu/SkinMenu.h"
#include "ui/framework/FrameworkTestSupport.h"

using skintest::Centre;
using skintest::Steps;
using skintest::ItemPoint;
using skintest::OpenPopup;

namespace {

// Parameters are kept raw, so a test can check them after tracking has ended; handles stored here
// are for comparing, since the menu may be gone by then.
struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Decides what reaches the log. A message not listed here can neither show up in Messages() nor be
// found by Last(), and leaving out mouse, paint and timer traffic is what lets a test compare the
// sequence exactly.
bool IsMenuMessage(UINT message) {
    switch (message) {
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_COMMAND:
    case WM_MENUCOMMAND:
    case WM_SYSCOMMAND:
        return true;
    default:
        return false;
    }
}

// Covers the same ten messages as IsMenuMessage. One added there but not here would print as "?"
// in a failure text.
const char* MessageName(UINT message) {
    switch (message) {
    case WM_ENTERMENULOOP: return "ENTERMENULOOP";
    case WM_EXITMENULOOP: return "EXITMENULOOP";
    case WM_INITMENU: return "INITMENU";
    case WM_INITMENUPOPUP: return "INITMENUPOPUP";
    case WM_UNINITMENUPOPUP: return "UNINITMENUPOPUP";
    case WM_MENUSELECT: return "MENUSELECT";
    case WM_MENUCHAR: return "MENUCHAR";
    case WM_COMMAND: return "COMMAND";
    case WM_MENUCOMMAND: return "MENUCOMMAND";
    case WM_SYSCOMMAND: return "SYSCOMMAND";
    default: return "?";
    }
}


// No id equals an item position (0 to 5), so a test that mixed up the two would fail instead of
// passing by chance.
const UINT kAlpha = 101, kBravo = 102, kCharlie = 103, kInner = 201, kInner2 = 202, kDelta = 104;

// Alpha, Bravo, ----, Charlie (disabled), More ▸ {Inner, Inner 2}, Delta.
HMENU MakeMenu(HMENU* submenu = nullptr) {
    // The submenu is built first because MF_POPUP takes its handle in place of an id. Once
    // attached it belongs to the outer menu, so DestroyMenu on that one frees both, and the handle
    // given out through submenu must not be destroyed by the caller. Positions in the outer menu
    // are Alpha 0, Bravo 1, separator 2, Charlie 3, More 4 and Delta 5; the tests address items by
    // these numbers.
    HMENU inner = CreatePopupMenu();
    AppendMenuW(inner, MF_STRING, kInner, L"&Inner");
    AppendMenuW(inner, MF_STRING, kInner2, L"Inner &2");
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kAlpha, L"&Alpha\tCtrl+A");
    AppendMenuW(menu, MF_STRING, kBravo, L"&Bravo");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, kCharlie, L"&Charlie");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), L"&More");
    AppendMenuW(menu, MF_STRING, kDelta, L"&Delta");
    if (submenu) *submenu = inner;
    return menu;
}

// Gives a test an active owner window that logs its menu messages, and Track() to run a menu on
// it. A test scripts the input in Steps, hands them to Track(), and looks at the result and the
// log once the menu has closed. The show delay is a setting of the whole session, so it is saved
// before the test and put back after it.
class PopupMenuTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        ASSERT_TRUE(LoadTheme());
        SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &savedDelay_, 0);
        // Returning true claims the message with the value in result. This happens for WM_MENUCHAR
        // alone, and there only when a test has set an answer; the other messages are just noted
        // and passed on.
        host = fwtest::CreateHost(L"菜单", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400, nullptr,
                                  [this](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
                                      if (IsMenuMessage(message)) log.push_back(Note{message, wParam, lParam});
                                      if (message == WM_MENUCHAR && menuCharAnswer) {
                                          result = menuCharAnswer;
                                          return true;
                                      }
                                      return false;
                                  });
        ASSERT_TRUE(fwtest::Activate(host));
        // Parks the pointer outside the host, which starts at (40, 40), and away from the default
        // menu position (200, 150), so a popup does not open under it and select an item unasked.
        skintest::MouseMove(POINT{5, 5});
        fwtest::Pump(30);
        // Whatever creating and activating the host logged is dropped; the tests that compare the
        // whole sequence or expect an empty log depend on it.
        log.clear();
    }

    void TearDown() override {
        // Comes first and without a condition, since TearDown also runs when SetUp stopped at a
        // failed assertion or the test changed the delay. For the same reason host may still be
        // null below.
        SetShowDelay(savedDelay_);
        if (host) DestroyWindow(host);
        fwtest::PumpPending();
        // Takes out a quit message a test may have left, which would otherwise end the message
        // loops of the next test.
        fwtest::TakeQuit();
        SkinnedTest::TearDown();
    }

    // Static, so that step lambdas can call it without capturing the fixture. The last argument 0
    // leaves the user's profile untouched and broadcasts no change.
    static void SetShowDelay(UINT ms) { SystemParametersInfoW(SPI_SETMENUSHOWDELAY, ms, nullptr, 0); }

    // Tracks the menu at (x, y) of the screen while the steps run.
    UINT_PTR Track(HMENU menu, UINT flags, Steps& steps, int x = 200, int y = 150) {
        UINT_PTR result = 0;
        // The call does not return before the menu has ended, so the input has to come from the
        // steps while it runs. A script must therefore finish with something that closes the menu:
        // a choice, Escape, a press outside or a quit.
        steps.Run([&] { result = TrackPopupMenuEx(menu, flags, x, y, host, nullptr); });
        return result;
    }

    // Reduces the log to message numbers. How many WM_MENUSELECT arrive depends on how the pointer
    // travels, so a run of them counts as one: SELECT, SELECT, EXIT becomes SELECT, EXIT. A select
    // after some other message starts a new entry.
    std::vector<UINT> Messages(bool collapseSelects = true) const {
        std::vector<UINT> names;
        for (const Note& n : log) {
            if (collapseSelects && n.message == WM_MENUSELECT && !names.empty() && names.back() == WM_MENUSELECT)
                continue;
            names.push_back(n.message);
        }
        return names;
    }

    // Readable form of Messages(), with the same collapsing, for the text of a failed comparison.
    std::string Sequence() const {
        std::string text;
        for (UINT m : Messages()) text += std::string(MessageName(m)) + " ";
        return text;
    }

    // Searches from the newest note back and gives null when the message never came. The pointer
    // refers into log, so it is good only until the next message is logged or the log is cleared.
    const Note* Last(UINT message) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }

    HWND host = nullptr;
    std::vector<Note> log;
    // 0 means no answer is set and the owner's default handling applies. The answers used here
    // carry a non-zero MNC_ code in the high word, so even MAKELRESULT(0, MNC_CLOSE) counts as
    // set.
    LRESULT menuCharAnswer = 0;

private:
    // TearDown writes this back even if SetUp failed before reading the real value, so it starts
    // at a usable delay and not at 0.
    UINT savedDelay_ = 400;
};

// ---------------------------------------------------------------- choosing

TEST_F(PopupMenuTest, ReturnCmdGivesTheChosenIdAndPostsNothing) {
    HMENU menu = MakeMenu();
    Steps steps;
    // The click waits until the hover has been processed, shown by selected == 1, so the choice is
    // made on an item that is already hot. OpenPopup() is the outermost popup and OpenPopup(1) the
    // submenu opened from it.
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 1)); })
        .Then([] { return OpenPopup()->selected == 1; }, [] { skintest::Click(ItemPoint(OpenPopup(), 1)); });
    EXPECT_EQ(kBravo, Track(menu, TPM_RETURNCMD, steps));
    // Lets a wrongly posted command arrive first; without this the check below would pass even if
    // one were still queued.
    fwtest::PumpPending();
    EXPECT_EQ(nullptr, Last(WM_COMMAND));
    EXPECT_EQ(nullptr, OpenPopup());
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, TheOwnerHearsTheSystemsSequenceAndTheCommandIsPosted) {
    HMENU menu = MakeMenu();
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 0)); })
        .Then([] { return OpenPopup()->selected == 0; }, [] { skintest::Click(ItemPoint(OpenPopup(), 0)); });
    // Without TPM_RETURNCMD the result only tells success, so it is 1 and not the id 101.
    EXPECT_EQ(1u, Track(menu, 0, steps));
    // Posted, not sent: nothing yet.
    EXPECT_EQ(nullptr, Last(WM_COMMAND));
    fwtest::PumpPending();
    // Fatal on purpose: the next line dereferences the note.
    ASSERT_NE(nullptr, Last(WM_COMMAND));
    EXPECT_EQ(kAlpha, LOWORD(Last(WM_COMMAND)->wParam));
    // The hover's select and the closing one follow each other with no other logged message
    // between them, so they collapse into the single WM_MENUSELECT here. The loop's end is
    // announced before the popup is released, and the command comes last because it waits in the
    // queue until the pump above.
    const std::vector<UINT> expected = {WM_ENTERMENULOOP, WM_INITMENU,       WM_INITMENUPOPUP,
                                        WM_MENUSELECT,    WM_EXITMENULOOP,   WM_UNINITMENUPOPUP,
                                        WM_COMMAND};
    EXPECT_EQ(expected, Messages()) << Sequence();
    // The hover names the item with the mouse flag; the end closes with
    // 0xFFFF0000.
    bool hovered = false;
    // For an ordinary item the low word of wParam is its id and the high word holds the flags,
    // while lParam is the menu that contains it.
    for (const Note& n : log)
        if (n.message == WM_MENUSELECT && LOWORD(n.wParam) == kAlpha && (HIWORD(n.wParam) & MF_MOUSESELECT))
            hovered = n.lParam == reinterpret_cast<LPARAM>(menu);
    EXPECT_TRUE(hovered);
    const Note* close = nullptr;
    // Runs through the whole log, so close ends up at the last select, the one sent when the menu
    // goes away.
    for (const Note& n : log)
        if (n.message == WM_MENUSELECT) close = &n;
    EXPECT_EQ(0xFFFF0000u, close->wParam);
    EXPECT_EQ(0, close->lParam);
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, NotifyByPositionSendsMenuCommand) {
    HMENU menu = MakeMenu();
    MENUINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    // With this style the owner is told the position and the menu instead of an id. MIM_STYLE in
    // the mask limits the change to the style.
    info.dwStyle = MNS_NOTIFYBYPOS;
    ASSERT_TRUE(SetMenuInfo(menu, &info));
    // Checks that the engine's own reading of the menu sees the style before the tracking below
    // relies on it.
    EXPECT_EQ(static_cast<DWORD>(MNS_NOTIFYBYPOS), LoadGetMenuInfo(menu) & MNS_NOTIFYBYPOS);
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 5)); })
        .Then([] { return OpenPopup()->selected == 5; }, [] { skintest::Click(ItemPoint(OpenPopup(), 5)); });
    Track(menu, 0, steps);
    fwtest::PumpPending();
    const Note* command = Last(WM_MENUCOMMAND);
    ASSERT_NE(nullptr, command);
    // The position of Delta, 5, and not its id 104. lParam names the menu, since a position means
    // nothing without it.
    EXPECT_EQ(5u, command->wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(menu), command->lParam);
    EXPECT_EQ(nullptr, Last(WM_COMMAND));
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, RefusedCallsReturnAtOnce) {
    HMENU empty = CreatePopupMenu();
    HMENU menu = MakeMenu();
    // These go straight to the engine and not through Track(), because a refused call never enters
    // the loop and so has no steps to run. An empty menu, a missing owner and a null menu each
    // give 0.
    EXPECT_EQ(0u, SkinTrackPopupMenu(empty, TPM_RETURNCMD, 10, 10, host, nullptr));
    EXPECT_EQ(0u, SkinTrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, nullptr, nullptr));
    EXPECT_EQ(0u, SkinTrackPopupMenu(nullptr, 0, 10, 10, host, nullptr));
    // Refusal comes before any notification: the owner does not even hear WM_ENTERMENULOOP or
    // WM_INITMENU.
    EXPECT_TRUE(log.empty());
    DestroyMenu(empty);
    DestroyMenu(menu);
}

// ---------------------------------------------------------------- submenus

TEST_F(PopupMenuTest, SubmenuOpensAfterTheShowDelayAndClosesWhenASiblingIsHovered) {
    // Short enough to keep the test quick, while the submenu still has to open through the timer
    // and not through a click.
    SetShowDelay(60);
    HMENU inner = nullptr;
    HMENU menu = MakeMenu(&inner);
    // Starts as true, the failing value, so the test cannot pass if the step that looks it up
    // never ran.
    bool popupWindowSkinned = true;
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 4)); })
        .WaitFor([] { return OpenPopup(1) != nullptr; })
        .Do([&] {
            popupWindowSkinned = SkinManager::Current()->FindSkinObject(OpenPopup(1)->window) != nullptr;
            // Hovering Delta, the sibling next to More, is what makes the submenu close; the
            // Escape that follows then has one level left to end.
            skintest::MouseMove(ItemPoint(OpenPopup(), 5));
        })
        .WaitFor([] { return OpenPopup(1) == nullptr; })
        .Do([] { skintest::PressKey(VK_ESCAPE); });
    EXPECT_EQ(0u, Track(menu, TPM_RETURNCMD, steps));
    EXPECT_FALSE(popupWindowSkinned) << "the popup windows are never skinned themselves";
    // The submenu was announced with its position and released again.
    bool init = false, uninit = false;
    for (const Note& n : log) {
        // For a submenu the low word of lParam is the position of the item that opens it, here 4
        // for More.
        if (n.message == WM_INITMENUPOPUP && n.wParam == reinterpret_cast<WPARAM>(inner)) init = LOWORD(n.lParam) == 4;
        if (n.message == WM_UNINITMENUPOPUP && n.wParam == reinterpret_cast<WPARAM>(inner)) uninit = true;
    }
    EXPECT_TRUE(init);
    EXPECT_TRUE(uninit);
    DestroyMenu(menu);
}

// The close timer is driven by hand: with a show delay longer than the test,
// only the posted tick can close the submenu.
TEST_F(PopupMenuTest, MovingBackIntoAClosingSubmenuKeepsItOpen) {
    // The submenu is opened with a short delay; the long one is set only once it is there, or the
    // first wait would take a minute.
    SetShowDelay(60);
    HMENU menu = MakeMenu();
    bool stillOpen = false, closedByTick = false;
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 4)); })
        .WaitFor([] { return OpenPopup(1) != nullptr; })
        .Do([] {
            SetShowDelay(60000);
            // The tracker has a delay of its own next to the system setting. Both are raised, so
            // whichever is used for the next timer, it cannot run out by itself during the test.
            OpenPopup()->tracker->showDelay = 60000;
            // Leaving More for Bravo starts the close timer and marks the submenu as closing,
            // which the next wait looks for.
            skintest::MouseMove(ItemPoint(OpenPopup(), 1));
        })
        .WaitFor([] { return OpenPopup()->closeTimer != 0 && OpenPopup(1)->closing; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(1), 0)); })
        .WaitFor([] { return OpenPopup(1)->selected == 0; })
        .Do([&] {
            // Entering the submenu has to cancel the pending close, and the parent's selection has
            // to return from Bravo (1) to More (4).
            EXPECT_EQ(0u, OpenPopup()->closeTimer);
            EXPECT_EQ(4, OpenPopup()->selected) << "the parent's selection goes back to the open item";
            // Imitates a tick that was already queued when its timer was cancelled. With
            // closeTimer at 0 it must be ignored.
            PostMessageW(OpenPopup()->window, WM_TIMER, kSubmenuCloseTimer, 0);
        })
        .Then([] { return HIWORD(GetQueueStatus(QS_POSTMESSAGE)) == 0; },
              [&] {
                  // Reached once no posted message is left in the queue, which means the stale
                  // tick has been handled and the submenu had its chance to close.
                  stillOpen = OpenPopup(1) != nullptr;
                  // A running close timer does close it.
                  skintest::MouseMove(ItemPoint(OpenPopup(), 1));
              })
        .WaitFor([] { return OpenPopup()->closeTimer != 0; })
        .Do([] { PostMessageW(OpenPopup()->window, WM_TIMER, kSubmenuCloseTimer, 0); })
        .Then([] { return OpenPopup(1) == nullptr; },
              [&] {
                  // Same tick as before, but this time closeTimer is set, so it counts. The
                  // submenu closes long before the 60000 ms are over, which shows the tick did it.
                  closedByTick = true;
                  skintest::PressKey(VK_ESCAPE);
              });
    Track(menu, TPM_RETURNCMD, steps);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(closedByTick);
    DestroyMenu(menu);
}

// ---------------------------------------------------------------- keyboard

TEST_F(PopupMenuTest, ArrowsWalkSelectableItemsAndEnterChooses) {
    HMENU menu = MakeMenu();
    // Holds the selection after each Down, so the order of the walk is compared as a whole at the
    // end.
    std::vector<int> visited;
    auto record = [&] { visited.push_back(OpenPopup()->selected); };
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::PressKey(VK_DOWN); })
        .Then([] { return OpenPopup()->selected == 0; }, [&] { record(), skintest::PressKey(VK_DOWN); })
        .Then([] { return OpenPopup()->selected == 1; }, [&] { record(), skintest::PressKey(VK_DOWN); })
        // The separator is skipped, the disabled item is not.
        .Then([] { return OpenPopup()->selected == 3; }, [&] { record(), skintest::PressKey(VK_DOWN); })
        .Then([] { return OpenPopup()->selected == 4; }, [&] { record(), skintest::PressKey(VK_RIGHT); })
        .Then([] { return OpenPopup(1) && OpenPopup(1)->selected == 0; }, [] { skintest::PressKey(VK_LEFT); })
        .Then([] { return OpenPopup(1) == nullptr; }, [] { skintest::PressKey(VK_UP); })
        .Then([] { return OpenPopup()->selected == 3; }, [] { skintest::PressKey(VK_UP); })
        .Then([] { return OpenPopup()->selected == 1; }, [] { skintest::PressKey(VK_UP); })
        .Then([] { return OpenPopup()->selected == 0; }, [] { skintest::PressKey(VK_UP); })
        // Up from the first item wraps to the last.
        .Then([] { return OpenPopup()->selected == 5; }, [] { skintest::PressKey(VK_RETURN); });
    // The whole path: Down visits 0, 1, 3 and 4, Right opens the submenu with its first item
    // selected, Left closes it with More still selected, Up goes 3, 1, 0 and wraps to 5, and Enter
    // there returns Delta's id 104.
    EXPECT_EQ(kDelta, Track(menu, TPM_RETURNCMD, steps));
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), visited);
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, EnterOnADisabledItemCancelsAndEscapeClosesOneLevel) {
    HMENU menu = MakeMenu();
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::PressKey('M'); })
        .Then([] { return OpenPopup(1) != nullptr; }, [] { skintest::PressKey(VK_ESCAPE); })
        .Then([] { return OpenPopup(1) == nullptr && OpenPopup()->selected == 4; },
              [] { skintest::PressKey(VK_UP); })
        .Then([] { return OpenPopup()->selected == 3; }, [] { skintest::PressKey(VK_RETURN); });
    // M opens More through its mnemonic, Escape closes only the submenu and leaves More selected,
    // and Up reaches the disabled Charlie. Enter there closes the menu with 0 and not with
    // Charlie's id 103.
    EXPECT_EQ(0u, Track(menu, TPM_RETURNCMD, steps));
    EXPECT_EQ(nullptr, OpenPopup());
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, MnemonicsSelectInTurnAndChooseASingleOne) {
    HMENU menu = CreatePopupMenu();
    // Save (0) and Send (2) share the mnemonic S. Select (1) starts with S too, but its marked
    // letter is L, so S must pass over it.
    AppendMenuW(menu, MF_STRING, 1, L"&Save");
    AppendMenuW(menu, MF_STRING, 2, L"Se&lect");
    AppendMenuW(menu, MF_STRING, 3, L"&Send");
    AppendMenuW(menu, MF_STRING, 4, L"Print");    // no mnemonic: its first letter
    AppendMenuW(menu, MF_STRING, 5, L"&&Quote");  // "&&" is no mnemonic
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::PressKey('S'); })
        .Then([] { return OpenPopup()->selected == 0; }, [] { skintest::PressKey('S'); })
        .Then([] { return OpenPopup()->selected == 2; }, [] { skintest::PressKey('S'); })
        .Then([] { return OpenPopup()->selected == 0; }, [] { skintest::PressKey('P'); });
    // Pressing S goes 0, 2, 0 and never chooses, because two items share the letter. P fits a
    // single item, so the key alone chooses Print without Enter.
    EXPECT_EQ(4u, Track(menu, TPM_RETURNCMD, steps));
    // The fallback on the first letter and the literal ampersand.
    SkinMenu model;
    // A model needs no window for this: given the menu handle, the search can be called directly.
    model.menu = menu;
    MenuTracker tracker(host);
    // The last argument is the position after which the search begins; -1 begins at the top.
    EXPECT_EQ(1, tracker.FindMnemonic(&model, L'l', -1));
    EXPECT_EQ(3, tracker.FindMnemonic(&model, L'p', -1));
    // The label begins with a literal ampersand and marks no letter, so Q matches neither as a
    // mnemonic nor as a first letter.
    EXPECT_EQ(-1, tracker.FindMnemonic(&model, L'q', -1));
    // From 2 on, positions 3 and 4 do not match, so the search continues at the top and finds Save
    // at 0.
    EXPECT_EQ(0, tracker.FindMnemonic(&model, L's', 2)) << "the search goes round";
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, AnUnknownKeyAsksTheOwner) {
    HMENU menu = MakeMenu();
    // MNC_EXECUTE in the high word asks for the item whose position is in the low word to be
    // chosen: 5 is Delta, so the menu returns 104 although no item has a Z.
    menuCharAnswer = MAKELRESULT(5, MNC_EXECUTE);
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; }).Do([] { skintest::PressKey('Z'); });
    EXPECT_EQ(kDelta, Track(menu, TPM_RETURNCMD, steps));
    const Note* asked = Last(WM_MENUCHAR);
    ASSERT_NE(nullptr, asked);
    // The owner gets the character in lower case, as typed without Shift, and MF_POPUP in the high
    // word to say that a popup menu is asking.
    EXPECT_EQ(static_cast<WPARAM>(MAKEWPARAM(L'z', MF_POPUP)), asked->wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(menu), asked->lParam);

    // MNC_CLOSE ends the menu without a choice, so the same key now gives 0.
    menuCharAnswer = MAKELRESULT(0, MNC_CLOSE);
    Steps closing;
    closing.WaitFor([] { return OpenPopup() != nullptr; }).Do([] { skintest::PressKey('Z'); });
    EXPECT_EQ(0u, Track(menu, TPM_RETURNCMD, closing));
    DestroyMenu(menu);
}

// ---------------------------------------------------------------- ending

TEST_F(PopupMenuTest, APressOutsideEndsTheMenuAndReachesItsWindow) {
    int presses = 0;
    // Covers x 600 to 750 and y 40 to 190, so the click at (675, 115) hits its centre, well away
    // from the host, whose right edge is at 540.
    HWND other = fwtest::CreateHost(L"别处", WS_POPUP | WS_VISIBLE, 600, 40, 150, 150, nullptr,
                                    [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
                                        if (message == WM_LBUTTONDOWN) ++presses;
                                        return false;
                                    });
    HMENU menu = MakeMenu();
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; }).Do([] { skintest::Click(POINT{675, 115}); });
    EXPECT_EQ(0u, Track(menu, TPM_RETURNCMD, steps));
    // The press is delivered through the queue after tracking has ended, so it has to be waited
    // for. A count of 0 would mean the menu had swallowed it.
    EXPECT_TRUE(skintest::WaitUntil([&] { return presses == 1; })) << "the press reached " << presses << " times";
    // The window's handler refers to the local presses, so the window must go before this function
    // returns.
    DestroyWindow(other);
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, AQuitPostedWhileTrackingEndsTheMenuAndStaysForTheProgram) {
    HMENU menu = MakeMenu();
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; }).Do([] { PostQuitMessage(7); });
    EXPECT_EQ(0u, Track(menu, TPM_RETURNCMD, steps));
    EXPECT_EQ(nullptr, OpenPopup());
    int code = 0;
    // The loop itself met the quit message and ended on it. Finding it here with its code 7 shows
    // it was put back for the program's own loop.
    EXPECT_TRUE(fwtest::TakeQuit(&code));
    EXPECT_EQ(7, code);
    // Ending on a quit still goes through the normal close, so the owner hears that the loop is
    // over.
    EXPECT_NE(nullptr, Last(WM_EXITMENULOOP));
    DestroyMenu(menu);
}

// With TPM_RIGHTBUTTON a right press acts at once; one that hits nothing
// choosable is taken out of the queue (else the loop would see it forever).
TEST_F(PopupMenuTest, RightPressesChooseAtOnceButNeverSeparatorsOrEmptySpace) {
    HMENU menu = MakeMenu();
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] {
            // The four clicks are sent in one go and none may close the popup, so a single pointer
            // to it serves them all.
            SkinMenu* popup = OpenPopup();
            // A spot one pixel inside the popup's corner lies in its border and on no item. It is
            // turned into screen coordinates because the input needs them.
            RECT border = MenuRectToScreen(popup->window, RECT{1, 1, 2, 2});
            skintest::Click(POINT{border.left, border.top}, true);   // empty popup space
            skintest::Click(ItemPoint(popup, 2), true);               // the separator
            skintest::Click(ItemPoint(popup, 3), true);               // a disabled item
            skintest::Click(ItemPoint(popup, 4), true);               // a submenu without default
        })
        .Then([] { return HIWORD(GetQueueStatus(QS_MOUSEBUTTON)) == 0; },
              [] { skintest::Click(ItemPoint(OpenPopup(), 1), true); });
    // Had one of the first four presses chosen something or ended the menu, the result would not
    // be Bravo. Waiting until no button message is queued shows they were removed and not just
    // passed over.
    EXPECT_EQ(kBravo, Track(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, steps));
    DestroyMenu(menu);
}

// A double click chooses what a click would, or a submenu's default item;
// on a separator or a submenu without default it chooses nothing. The menu
// holds the capture on its owner, so double clicks come as the owner's class
// allows them (a dialog's does).
TEST_F(PopupMenuTest, ADoubleClickNeverChoosesASeparatorButASubmenusDefault) {
    // The style belongs to the window class and not to this window, so the old value is kept and
    // written back at the end; other windows of the class would otherwise get double clicks too.
    const ULONG_PTR classStyle = GetClassLongPtrW(host, GCL_STYLE);
    SetClassLongPtrW(host, GCL_STYLE, classStyle | CS_DBLCLKS);
    HMENU inner = nullptr;
    HMENU menu = MakeMenu(&inner);
    bool openAfterSeparator = false, openAfterBareSubmenu = false;
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::DoubleClick(ItemPoint(OpenPopup(), 2)); })
        .Then([] { return HIWORD(GetQueueStatus(QS_MOUSEBUTTON)) == 0; },
              [&] {
                  // The queue is free of button messages by now, so the double click on the
                  // separator has been dealt with and the popup must still be there.
                  openAfterSeparator = OpenPopup() != nullptr;
                  skintest::DoubleClick(ItemPoint(OpenPopup(), 4));
              })
        .Then([] { return HIWORD(GetQueueStatus(QS_MOUSEBUTTON)) == 0; },
              [&] {
                  openAfterBareSubmenu = OpenPopup() != nullptr;
                  // Set only after the bare double click was tried, so the same gesture on More
                  // first does nothing and then gives 202. FALSE means that kInner2 is an id and
                  // not a position.
                  SetMenuDefaultItem(inner, kInner2, FALSE);
                  skintest::DoubleClick(ItemPoint(OpenPopup(), 4));
              });
    EXPECT_EQ(kInner2, Track(menu, TPM_RETURNCMD, steps));
    EXPECT_TRUE(openAfterSeparator);
    EXPECT_TRUE(openAfterBareSubmenu);
    SetClassLongPtrW(host, GCL_STYLE, classStyle);
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, TheReleaseOfTheOpeningButtonChoosesNothing) {
    HMENU menu = MakeMenu();
    skintest::MouseMove(POINT{190, 140});
    // The first argument selects the right button and the second presses it; the matching release
    // comes from the steps while the menu is open.
    skintest::MouseButton(true, true);
    // GetKeyState follows the input this thread has taken from its queue. The menu must not start
    // before the press shows there, or it could not tell that the button was held when it opened.
    ASSERT_TRUE(skintest::WaitUntil([] { return GetKeyState(VK_RBUTTON) < 0; }));
    bool openAfterRelease = false;
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseButton(true, false); })
        .Then([] { return GetKeyState(VK_RBUTTON) >= 0 && !OpenPopup()->tracker->startingButton; },
              [&] {
                  // By now the button is up and startingButton is cleared, so the release has been
                  // handled. A popup still open shows it was used up as the end of the opening
                  // press.
                  openAfterRelease = OpenPopup() != nullptr;
                  skintest::PressKey(VK_ESCAPE);
              });
    // The menu opens exactly at the pointer, as a context menu does, so the release falls on the
    // popup's corner and not clear of it.
    EXPECT_EQ(0u, Track(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, steps, 190, 140));
    EXPECT_TRUE(openAfterRelease);
    DestroyMenu(menu);
}

// ---------------------------------------------------------------- models

// A menu taller than its monitor shows a band of its items between two scroll
// arrows and fits the monitor: the keyboard brings the item it selects into
// view, and resting on the lower arrow scrolls to the last item, which a
// click then chooses.
TEST_F(PopupMenuTest, AMenuTallerThanItsMonitorBringsEveryItemIntoReach) {
    const RECT monitor = MultiMonitorApi::Instance().GetMonitorRectFromPoint(POINT{200, 150});
    HMENU menu = CreatePopupMenu();
    // 22 pixels an item in LightBlue: past the monitor whatever its height.
    const int count = (monitor.bottom - monitor.top) / 22 + 20;
    // Ids run without gaps from 1000, so the last of 69 items has the id 1068 and the returned id
    // tells which item was chosen.
    const UINT first = 1000, last = first + count - 1;
    for (int i = 0; i < count; ++i)
        AppendMenuW(menu, MF_STRING, first + i, (L"第" + std::to_wstring(i + 1) + L"项").c_str());
    // The item lies wholly in the popup, clear of its arrows, and the popup on
    // the monitor.
    auto shown = [&](int index) {
        SkinMenu* popup = OpenPopup();
        RECT window;
        GetWindowRect(popup->window, &window);
        // GetRect() is compared with the window's rectangle, so it is in screen coordinates here,
        // unlike the plain rect member that the look tests use for reading pixels.
        const RECT item = popup->items[index]->GetRect();
        // Both ends of the item are tested against the arrows, as either one could cover it. The
        // lower test uses bottom - 1 because a rectangle's bottom edge lies just outside it.
        return window.top >= monitor.top && window.bottom <= monitor.bottom && item.top >= window.top &&
               item.bottom <= window.bottom && !popup->ScrollArrowAt(POINT{item.left, item.top}) &&
               !popup->ScrollArrowAt(POINT{item.left, item.bottom - 1});
    };
    bool lastShown = false;
    Steps keys;
    keys.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::PressKey(VK_UP); })   // wraps to the last item
        .Then([&] { return OpenPopup()->selected == count - 1; },
              [&] {
                  // Taken while the popup is open and before Enter closes it; the check after
                  // tracking uses this copy.
                  lastShown = shown(count - 1);
                  skintest::PressKey(VK_RETURN);
              });
    EXPECT_EQ(last, Track(menu, TPM_RETURNCMD, keys));
    EXPECT_TRUE(lastShown) << "the selected item lies off the popup or the monitor";

    Steps mouse;
    mouse.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([&] {
            SkinMenu* popup = OpenPopup();
            RECT window;
            GetWindowRect(popup->window, &window);
            // A fresh popup starts at its top, so the last item must be out of reach. This also
            // proves that the scrolling below does the work.
            EXPECT_FALSE(shown(count - 1));
            // Three pixels of frame and half an arrow's height up from the bottom edge is the
            // middle of the lower arrow. The pointer only rests there, without a click, until the
            // last item has come into view.
            skintest::MouseMove(POINT{(window.left + window.right) / 2, window.bottom - 3 - kMenuScrollArrow / 2});
        })
        .Then([&] { return shown(count - 1); }, [&] { skintest::MouseMove(ItemPoint(OpenPopup(), count - 1)); })
        .Then([&] { return OpenPopup()->selected == count - 1; },
              [&] { skintest::Click(ItemPoint(OpenPopup(), count - 1)); });
    EXPECT_EQ(last, Track(menu, TPM_RETURNCMD, mouse));
    DestroyMenu(menu);
}

TEST(MenuModel, NextSelectableItemSkipsSeparatorsAndWraps) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 1, L"one");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, L"two");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    SkinMenu model;
    model.menu = menu;
    // Only positions 1 and 3 can be selected; the greyed item counts, the separators do not.
    // Forward from 3 wraps to 1, or gives -1 when noWrap is set. Back from 5, one past the last
    // item, or from -1, where nothing is selected, gives 3.
    const struct {
        int from;
        bool forward, noWrap;
        int want;
    } cases[] = {
        {-1, true, false, 1}, {1, true, false, 3},  {3, true, false, 1},  {3, true, true, -1},
        {1, false, false, 3}, {1, false, true, -1}, {5, false, false, 3}, {-1, false, false, 3},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.want, FindNextSelectableItem(&model, c.from, c.forward, c.noWrap))
            << c.from << (c.forward ? " forward" : " back") << (c.noWrap ? " no wrap" : "");
    // With nothing to select, a wrapping search has to stop after one round and give -1, not go on
    // forever.
    HMENU separators = CreatePopupMenu();
    AppendMenuW(separators, MF_SEPARATOR, 0, nullptr);
    model.menu = separators;
    EXPECT_EQ(-1, FindNextSelectableItem(&model, -1, true, false));
    model.menu = nullptr;
    EXPECT_EQ(-1, FindNextSelectableItem(&model, -1, true, false));
    DestroyMenu(menu);
    DestroyMenu(separators);
}

TEST(MenuModel, ItemQueriesReadTheMenuAtFullStructureSize) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 9, L"x");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 7, L"&Seven\tF7");
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP | MIIM_DATA | MIIM_FTYPE | MIIM_STATE;
    // The type is in the mask but stays 0, which is an ordinary text item.
    info.wID = 8;
    // The field is not const because the same structure is used for reading; inserting an item
    // only reads the text.
    info.dwTypeData = const_cast<wchar_t*>(L"Close");
    // One of the system's predefined values and not a real bitmap, so it must never be drawn or
    // deleted as one.
    info.hbmpItem = HBMMENU_POPUP_CLOSE;
    info.dwItemData = 0x1234;
    info.fState = MFS_DEFAULT | MFS_GRAYED;
    ASSERT_TRUE(InsertMenuItemW(menu, 1, TRUE, &info));
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub");
    // A close command in a right-justified item is what counts as an MDI system button here; the
    // ordinary item Seven serves as the counterexample.
    AppendMenuW(menu, MF_STRING | MFT_RIGHTJUSTIFY, SC_CLOSE, L"x");
    SkinMenu model;
    model.menu = menu;
    ASSERT_EQ(4, model.GetItemCount());
    // These point to records held by the model, so they are read before the menu is changed
    // further down.
    MenuItem* seven = model.GetItem(0);
    MenuItem* close = model.GetItem(1);
    EXPECT_TRUE(seven->IsChecked());
    EXPECT_TRUE(seven->IsEnabled());
    EXPECT_EQ(7u, seven->GetId());
    EXPECT_EQ(L"&Seven\tF7", std::wstring(seven->GetText()));
    EXPECT_EQ(HBMMENU_POPUP_CLOSE, close->GetBitmapKind());
    EXPECT_EQ(0x1234u, close->GetItemData());
    EXPECT_TRUE(close->IsDefault());
    EXPECT_FALSE(close->IsEnabled());
    EXPECT_EQ(sub, model.GetItem(2)->GetSubMenu());
    EXPECT_TRUE(model.GetItem(3)->IsMdiSysButton());
    EXPECT_FALSE(seven->IsMdiSysButton());
    // Position 4 is one past the last of four items and gives null.
    EXPECT_EQ(nullptr, model.GetItem(4));
    // The records follow the menu's item count.
    DeleteMenu(menu, 3, MF_BYPOSITION);
    // The model is not told about the deletion; it has to notice the new count when asked.
    EXPECT_EQ(3, model.GetItemCount());
    EXPECT_EQ(3u, model.items.size());
    DestroyMenu(menu);
}

// ---------------------------------------------------------------- placement

class PlacementTest : public ::testing::Test {
protected:
    // The expected positions are written relative to this monitor's edges, so they hold at any
    // resolution.
    RECT mon = MultiMonitorApi::Instance().GetMonitorRectFromPoint(POINT{0, 0});
};

TEST_F(PlacementTest, TrackedPopupsStayOnTheMonitor) {
    const int w = 120, h = 200;
    // A popup that would leave the monitor is first flipped to the other side of its point and
    // then held at the edge. At right - 50 it moves left by its width to right - 170. At left -
    // 100 it moves right to left + 20, but from left - 150 that would still be left - 30, so it
    // stops at the edge. Above the top, -50 + 200 gives top + 150. The centred one would end at
    // right + 10 and is pushed back against the edge.
    const struct {
        const char* what;
        POINT at;
        UINT flags;
        POINT want;
        bool leftward;
    } cases[] = {
        {"fits", {100, 100}, 0, {100, 100}, false},
        {"past the right edge: to the left of the point", {mon.right - 50, 100}, 0, {mon.right - 50 - w, 100}, true},
        {"centred past the right edge: against it", {mon.right - 50, 100}, TPM_CENTERALIGN, {mon.right - w, 100}, true},
        {"near the bottom right corner", {mon.right - 10, mon.bottom - 10}, 0, {mon.right - 10 - w, mon.bottom - 10 - h},
         true},
        {"above the top", {100, mon.top - 50}, 0, {100, mon.top + 150}, false},
        {"left of the monitor", {mon.left - 100, 100}, 0, {mon.left + 20, 100}, false},
        {"far left of the monitor", {mon.left - 150, 100}, 0, {mon.left, 100}, false},
    };
    for (auto& c : cases) {
        // A new model for each case, because the call records the direction in leftward and an
        // earlier result must not carry over.
        SkinMenu menu;
        const POINT p = AdjustPopupPosition(&menu, c.at, w, h, c.flags, nullptr);
        EXPECT_EQ(c.want.x, p.x) << c.what;
        EXPECT_EQ(c.want.y, p.y) << c.what;
        EXPECT_EQ(c.leftward, menu.leftward) << c.what;
    }
    // An exclusion rectangle that the moved popup would cover pushes it out.
    SkinMenu menu;
    // Flipped left, the popup would span right - 170 to right - 50, inside this rectangle. It is
    // pushed on until its right edge meets the rectangle's left one, which puts it at right - 320.
    const RECT exclude = {mon.right - 200, 50, mon.right, 400};
    const POINT p = AdjustPopupPosition(&menu, POINT{mon.right - 50, 100}, w, h, 0, &exclude);
    EXPECT_EQ(mon.right - 200 - w, p.x);
}

TEST_F(PlacementTest, SubmenusOpenBesideTheirItemAndKeepGoingLeft) {
    // The three stand for a chain of open levels. The calls below must keep their order, since
    // placing a level reads the leftward flag its parent got from the call before.
    SkinMenu parent, child, grandchild;
    const SIZE size = {150, 100};
    // Beside the item, 3 pixels in and up.
    RECT item = {100, 100, 250, 120};
    // The right edge 250 less 3 gives 247, and the top 100 less 3 gives 97.
    POINT p = MenuTracker::PlaceSubmenu(&child, &parent, item, size);
    EXPECT_EQ(247, p.x);
    EXPECT_EQ(97, p.y);
    EXPECT_FALSE(child.leftward);
    // Past the right edge: to the left of the item, and the next level keeps
    // going left even where it would fit on the right.
    item = RECT{mon.right - 200, 100, mon.right - 20, 120};
    // On the right it would end at right + 127, so it goes to the left instead: right - 200 - 150
    // + 3 = right - 347, still overlapping the item by 3 pixels.
    p = MenuTracker::PlaceSubmenu(&child, &parent, item, size);
    EXPECT_EQ(item.left - size.cx + 3, p.x);
    EXPECT_TRUE(child.leftward);
    RECT inner = {400, 200, 550, 220};
    // To the right it would end at 550 - 3 + 150 = 697, but the parent level already went left, so
    // this one opens at 400 - 150 + 3 = 253.
    p = MenuTracker::PlaceSubmenu(&grandchild, &child, inner, size);
    EXPECT_EQ(inner.left - size.cx + 3, p.x);
    EXPECT_TRUE(grandchild.leftward);
    // Near the bottom the popup ends level with its item.
    SkinMenu low;
    item = RECT{100, mon.bottom - 30, 250, mon.bottom - 10};
    // Opened downwards it would run past the monitor, so its bottom is set level with the item's:
    // bottom - 10 - 100 = bottom - 110.
    p = MenuTracker::PlaceSubmenu(&low, &parent, item, size);
    EXPECT_EQ(item.bottom - size.cy, p.y);
}


// ---------------------------------------------------------------- the look

namespace fx = skintest::fixture;
using skintest::Hex;

// Alpha (checked), Bravo, separator, More ▸, read back while Bravo is hot.
struct Looked {
    skintest::Capture popup;
    std::vector<RECT> items;
};

// The popup in the fixture theme, themed and classic, read back pixel by
// pixel while it is open.
class PopupLookTest : public PopupMenuTest {
protected:
    void SetUp() override {
        PopupMenuTest::SetUp();
        // Loaded after the base class has set up its own theme, so the fixture's colours are the
        // ones in force. The virtual call picks the variant, which works here because the test
        // object is fully built when SetUp runs.
        ASSERT_TRUE(skintest::LoadFixtureTheme(classic()));
    }
    virtual bool classic() const { return false; }

    Looked Look(HMENU menu) {
        Looked looked;
        Steps steps;
        steps.WaitFor([] { return OpenPopup() != nullptr; })
            .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 1)); })
            .Then([] { return OpenPopup()->selected == 1; },
                  [&] {
                      SkinMenu* popup = OpenPopup();
                      // Selecting Bravo only marks the popup for repainting. Painting now makes
                      // sure that the capture shows the hot item and not the state before it.
                      UpdateWindow(popup->window);
                      looked.popup = skintest::CaptureWindow(popup->window);
                      // Takes the plain rect, which is relative to the popup window and so fits
                      // the captured pixels directly.
                      for (auto& item : popup->items) looked.items.push_back(item->rect);
                      skintest::PressKey(VK_ESCAPE);
                  });
        Track(menu, TPM_RETURNCMD, steps);
        return looked;
    }
};
class ClassicPopupLookTest : public PopupLookTest {
protected:
    bool classic() const override { return true; }
};

// One item for each thing to be looked at: a check mark, a hot item, a separator and a submenu
// arrow. More is at position 3 here, not at 4 as in MakeMenu().
HMENU LookMenu() {
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 9, L"x");
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | MF_CHECKED, kAlpha, L"Alpha");
    AppendMenuW(menu, MF_STRING, kBravo, L"Bravo");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
    return menu;
}

TEST_F(PopupLookTest, ThemedPopupsArePaintedFromTheMenuClass) {
    HMENU menu = LookMenu();
    const Looked l = Look(menu);
    // Fatal, because the items are indexed below; the list is also empty if the steps never got as
    // far as the capture.
    ASSERT_EQ(4u, l.items.size());
    const skintest::Capture& c = l.popup;
    auto middle = [&](int i) { return (l.items[i].top + l.items[i].bottom) / 2; };
    EXPECT_EQ(Hex(fx::kPopupBorders), Hex(c.At(1, 1)));
    // Background and hot colour are read close to the right edge, beyond the text, so that no
    // letter can be hit.
    EXPECT_EQ(Hex(fx::kPopupBackground), Hex(c.At(l.items[0].right - 4, middle(0))));
    EXPECT_EQ(Hex(fx::kPopupGutter), Hex(c.At(l.items[3].left + 10, middle(3))));
    EXPECT_EQ(Hex(fx::kPopupCheck), Hex(c.At(l.items[0].left + 11, middle(0))));
    EXPECT_EQ(Hex(fx::kPopupItemHot), Hex(c.At(l.items[1].right - 4, middle(1))));
    EXPECT_EQ(Hex(fx::kPopupSeparator), Hex(c.At(l.items[2].left + 40, middle(2))));
    EXPECT_EQ(Hex(fx::kPopupSubmenu), Hex(c.At(l.items[3].right - 12, middle(3))));
    // Themed sizes: a separator 6 high, a text item at least 22.
    EXPECT_EQ(6, l.items[2].bottom - l.items[2].top);
    EXPECT_GE(l.items[1].bottom - l.items[1].top, 22);
    DestroyMenu(menu);
}

TEST_F(ClassicPopupLookTest, ClassicPopupsAreFlatInTheSystemColours) {
    HMENU menu = LookMenu();
    const Looked l = Look(menu);
    ASSERT_EQ(4u, l.items.size());
    const skintest::Capture& c = l.popup;
    auto middle = [&](int i) { return (l.items[i].top + l.items[i].bottom) / 2; };
    EXPECT_EQ(Hex(fx::kBtnShadow), Hex(c.At(0, 0))) << "the frame";
    EXPECT_EQ(Hex(fx::kMenu), Hex(c.At(l.items[0].right - 2, middle(0))));
    EXPECT_EQ(Hex(fx::kHighlight), Hex(c.At(l.items[1].right - 2, middle(1))));
    // The classic separator is two lines, shadow above highlight, so two neighbouring rows are
    // read.
    EXPECT_EQ(Hex(fx::kBtnShadow), Hex(c.At(l.items[2].left + 20, middle(2))));
    EXPECT_EQ(Hex(fx::kBtnHighlight), Hex(c.At(l.items[2].left + 20, middle(2) + 1)));
    EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(c.At(l.items[3].right - 6, middle(3)))) << "the arrow in the text colour";
    EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(c.At(l.items[0].left + 7, middle(0) + 3))) << "the check mark";
    EXPECT_EQ(9, l.items[2].bottom - l.items[2].top);
    EXPECT_GE(l.items[1].bottom - l.items[1].top, 17);
    DestroyMenu(menu);
}

TEST_F(PopupLookTest, ColumnsAndAcceleratorsAreMeasured) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Open\tCtrl+O");
    AppendMenuW(menu, MF_STRING, 2, L"A much longer item");
    AppendMenuW(menu, MF_STRING | MF_MENUBREAK, 3, L"Next column");
    AppendMenuW(menu, MF_STRING, 4, L"x");
    SkinMenu model;
    model.menu = menu;
    // Measuring works without tracking but needs a window, so the model gets its owner and a popup
    // window by hand; DestroyPopupWindow() at the end undoes this.
    model.owner = host;
    ASSERT_TRUE(model.CreatePopupWindow(host));
    const SIZE size = model.MeasurePopup();
    ASSERT_EQ(4u, model.items.size());
    // Pointers into the model's items, good as long as the items are not rebuilt.
    const RECT* r[4];
    for (int i = 0; i < 4; ++i) r[i] = &model.items[i]->rect;
    // A column is as wide as its widest item; the next starts 4 pixels on.
    EXPECT_EQ(r[0]->right - r[0]->left, r[1]->right - r[1]->left);
    EXPECT_EQ(r[2]->right - r[2]->left, r[3]->right - r[3]->left);
    EXPECT_EQ(r[1]->right + 4, r[2]->left);
    // The frame takes 3 pixels on each side: the second column starts 3 down, and the popup ends 3
    // past the last column and 3 below the lowest item.
    EXPECT_EQ(3, r[2]->top);
    EXPECT_EQ(r[3]->right + 3, size.cx);
    EXPECT_EQ(r[1]->bottom + 3, size.cy);
    // Name and accelerator are measured apart; the item is 88 wider (themed).
    HDC dc = GetWindowDC(model.window);
    // The engine's own menu font; with another one the widths below would not match what it
    // measured.
    HGDIOBJ old = SelectObject(dc, model.GetMetrics()->menuFont);
    SIZE name, accelerator, longer;
    GetTextExtentPoint32W(dc, L"Open", 4, &name);
    // The tab belongs to the accelerator part and is measured with it, hence 7 characters.
    GetTextExtentPoint32W(dc, L"\tCtrl+O", 7, &accelerator);
    GetTextExtentPoint32W(dc, L"A much longer item", 18, &longer);
    SelectObject(dc, old);
    ReleaseDC(model.window, dc);
    // The wider text decides. If name and accelerator took 30 + 45 = 75 and the long item 110,
    // both items of the column would be 198 wide.
    EXPECT_EQ(std::max(name.cx + accelerator.cx, longer.cx) + 88, r[0]->right - r[0]->left);
    model.DestroyPopupWindow();
    DestroyMenu(menu);
}

// Fonts, the Marlett glyphs and the memory DCs of one paint are made once and
// deleted with it.
TEST_F(ClassicPopupLookTest, PaintingLeavesNoGdiObjectsBehind) {
    if (testsupport::LiveGdiObjects() < 0) GTEST_SKIP() << "no GDI object count on this system";
    // Its pixels are left undefined; only the number of GDI objects matters, not what is drawn.
    HBITMAP mark = CreateBitmap(8, 8, 1, 1, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kAlpha, L"&Alpha");
    // A default item, a checked item with its own bitmap and one with a system glyph together take
    // the painting through different fonts and bitmaps.
    SetMenuDefaultItem(menu, kAlpha, FALSE);
    AppendMenuW(menu, MF_STRING | MF_CHECKED, kBravo, L"Bravo");
    SetMenuItemBitmaps(menu, kBravo, MF_BYCOMMAND, nullptr, mark);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
    info.wID = kDelta;
    info.dwTypeData = const_cast<wchar_t*>(L"Close");
    info.hbmpItem = HBMMENU_POPUP_CLOSE;
    InsertMenuItemW(menu, 2, TRUE, &info);
    int first = -1, last = -1;
    Steps steps;
    steps.WaitFor([] { return OpenPopup() != nullptr; })
        .Do([&] {
            HWND popup = OpenPopup()->window;
            RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            // Counted after one complete repaint, so anything created once and then kept is
            // already in the first number.
            first = testsupport::LiveGdiObjects();
            // RDW_UPDATENOW paints before the call returns, so all twenty paints are over at the
            // second count. A single object lost per paint would show as a difference of 20.
            for (int i = 0; i < 20; ++i) RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            last = testsupport::LiveGdiObjects();
            skintest::PressKey(VK_ESCAPE);
        });
    Track(menu, TPM_RETURNCMD, steps);
    EXPECT_EQ(first, last);
    DestroyMenu(menu);
    // A menu does not own the bitmaps set on its items, so this one is deleted separately, after
    // the menu that refers to it.
    DeleteObject(mark);
}

}  // namespace
