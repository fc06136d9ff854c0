// The combo-box family on real controls under the colour-coded theme: the
// frame and drop-down button of a drop-down combo box, the pressed look only
// while the button is held, the parent's colour message, the border-fill
// frame, the simple combo box's edit frame, and the date-time picker and
// month calendar.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "ControlTestSupport.h"
#include "skin/theme/ThemeResources.h"
#include "skin/window/InputDriver.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/SkinComboBox.h"
#include "skin/window/controls/SkinDateTime.h"
#include "support/TestSupport.h"

using namespace ctltest;

namespace {

// LoadFixtureTheme has to run before CreateCombo, since it creates the parent that the combo boxes
// become children of. ButtonState and the tests' Pixel calls read the picture, width and height of
// the last Capture, so a change on screen needs a new Capture before it can be checked.
class ComboSkinTest : public ControlSkinTest {
protected:
    HWND CreateCombo(DWORD style, DWORD exStyle = 0) {
        // For a drop-down style the height of 200 takes in the list that opens below, so the
        // closed box is much lower; the probes therefore use the height that Capture measures.
        HWND combo = CreateControl(L"ComboBox", L"", style | WS_VSCROLL, 10, 10, 160, 200, 100, exStyle);
        for (const wchar_t* item : {L"长子", L"次子", L"三子"})
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        return combo;
    }
    SkinComboBox* SkinOf(HWND combo) { return dynamic_cast<SkinComboBox*>(manager->FindSkinObject(combo)); }
    // Compares the pixel at mid-height with the theme's colour for states 1 to 4 of part 1 and
    // returns the state that matches. An x outside the client area, or over anything but the
    // button, gives 0.
    int ButtonState(int x) const {
        for (int state = 1; state <= 4; ++state)
            if (Pixel(x, height / 2) == PartColor(kComboBox, 1, state)) return state;
        return 0;
    }
};

TEST_F(ComboSkinTest, ADropDownComboHasTheThemeFrameAndButtonOnItsSide) {
    ASSERT_TRUE(LoadFixtureTheme());
    struct Case {
        const char* name;
        DWORD style, exStyle;
        bool disabled;
        bool buttonLeft;
        int state;
    } const cases[] = {
        {"drop-down list", CBS_DROPDOWNLIST, 0, false, false, 1},
        {"drop-down with an edit", CBS_DROPDOWN, 0, false, false, 1},
        {"disabled drop-down list", CBS_DROPDOWNLIST, 0, true, false, 4},
        {"drop-down list with WS_EX_RIGHT", CBS_DROPDOWNLIST, WS_EX_RIGHT, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND combo = CreateCombo(c.style, c.exStyle);
        ASSERT_NE(SkinOf(combo), nullptr);
        if (c.disabled) EnableWindow(combo, FALSE);
        Capture(combo);
        // With a client width of 160 the button is probed at x 156 and the frame at x 0;
        // WS_EX_RIGHT swaps the sides, so there the probes are at x 4 and x 159.
        const int buttonX = c.buttonLeft ? 4 : width - 4;
        const int frameX = c.buttonLeft ? width - 1 : 0;
        EXPECT_EQ(Describe(Pixel(buttonX, height / 2)), Describe(PartColor(kComboBox, 1, c.state)));
        EXPECT_EQ(Describe(Pixel(frameX, height / 2)), Describe(PartColor(kComboBox, 0, c.state)));
        // The frame stops short of the text field, which the control drew.
        EXPECT_NE(Describe(Pixel(width / 2, height / 2)), Describe(PartColor(kComboBox, 0, c.state)));
        DestroyWindow(combo);
    }
}

TEST_F(ComboSkinTest, TheButtonLooksPressedOnlyWhileTheMouseButtonIsHeld) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND combo = CreateCombo(CBS_DROPDOWNLIST);
    // This first Capture only supplies the width and height that PointAt needs.
    Capture(combo);
    PointAt(combo, width - 6, height / 2);
    skintest::MouseButton(false, true);
    ASSERT_TRUE(skintest::WaitUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    Capture(combo);
    EXPECT_EQ(ButtonState(width - 4), 3);
    skintest::MouseButton(false, false);
    // GetKeyState is negative while the key is down and follows the messages this thread has
    // already taken from its queue. The wait thus ends only once the release has been retrieved,
    // and the Capture after it can't show the state from before.
    ASSERT_TRUE(skintest::WaitUntil([] { return GetKeyState(VK_LBUTTON) >= 0; }));
    Capture(combo);
    // The list stays open; the button is hot or normal, no longer pressed.
    EXPECT_NE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    const int state = ButtonState(width - 4);
    EXPECT_TRUE(state == 1 || state == 2) << "state " << state;
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

// A repaint of the combo box alone goes through a buffer of its whole client
// area; the edit field's typed text must stay on the screen, though the edit
// is not repainted with it.
TEST_F(ComboSkinTest, RepaintingTheComboAloneLeavesItsTypedTextShowing) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND combo = CreateCombo(CBS_DROPDOWN);
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"张三丰之子");
    // Focus in the edit field would add a blinking caret, and its dark pixels could differ between
    // the two counts.
    SetFocus(parent);
    Capture(combo);
    RECT field;
    GetWindowRect(edit, &field);
    MapWindowPoints(nullptr, combo, reinterpret_cast<POINT*>(&field), 2);
    const int ink = CountDark(field);
    // Without ink in the first picture the later comparison would pass with 0 on both sides.
    ASSERT_GT(ink, 10) << "the typed text shows";
    // The button lights under the pointer, and the combo box alone repaints.
    PointAt(combo, width - 4, height / 2);
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(combo)->hot != FALSE; }));
    // RDW_NOCHILDREN keeps the edit out of this repaint. The Settle inside Capture paints only
    // what is already invalid, so it doesn't redraw the edit and bring back text that was lost.
    RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
    Capture(combo);
    // State 2 proves that the repaint took place; equal ink counts alone would also result from no
    // repaint at all.
    EXPECT_EQ(ButtonState(width - 4), 2) << "the combo box repainted";
    EXPECT_EQ(ink, CountDark(field)) << "the repaint covered the typed text";
    PointAway();
}

TEST_F(ComboSkinTest, TheParentIsAskedForTheColourOfWhatTheFieldShows) {
    ASSERT_TRUE(LoadFixtureTheme());
    struct Case {
        const char* name;
        DWORD style;
        bool readOnly, disabled;
        UINT message;
    } const cases[] = {
        {"editable field", CBS_DROPDOWN, false, false, WM_CTLCOLOREDIT},
        {"read-only field", CBS_DROPDOWN, true, false, WM_CTLCOLORSTATIC},
        {"drop-down list", CBS_DROPDOWNLIST, false, false, WM_CTLCOLOREDIT},
        {"disabled drop-down list", CBS_DROPDOWNLIST, false, true, WM_CTLCOLORSTATIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND combo = CreateCombo(c.style);
        if (c.readOnly) SendMessageW(GetWindow(combo, GW_CHILD), EM_SETREADONLY, TRUE, 0);
        if (c.disabled) EnableWindow(combo, FALSE);
        EXPECT_EQ(SkinOf(combo)->GetCtlColorMessage(), c.message);
        DestroyWindow(combo);
    }
}

TEST_F(ComboSkinTest, ABorderFillFrameIsOneBorderPixelAndTwoOfTheParentsBrush) {
    ASSERT_TRUE(LoadFixtureTheme(L"Borderfill.ini"));
    const COLORREF parentColour = RGB(0, 120, 240);
    HBRUSH brush = CreateSolidBrush(parentColour);
    // The answer has to be in place before the combo box first paints. Returning true tells the
    // host that result holds the reply, here the brush to fill with; false leaves the message to
    // the host.
    answer = [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CTLCOLOREDIT) return false;
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    };
    HWND combo = CreateCombo(CBS_DROPDOWNLIST);
    Capture(combo);
    // Read from the left at mid-height, x 0 is the border line and x 1 and 2 show the parent's
    // brush. On the right the border line is the last column, and the button already covers width
    // - 4, for instance x 156 of 160.
    const int y = height / 2;
    EXPECT_EQ(Describe(Pixel(0, y)), Describe(PartColor(kComboBox, 0, 15)));
    EXPECT_EQ(Describe(Pixel(1, y)), Describe(parentColour));
    EXPECT_EQ(Describe(Pixel(2, y)), Describe(parentColour));
    EXPECT_EQ(Describe(Pixel(width / 2, 0)), Describe(PartColor(kComboBox, 0, 15)));
    EXPECT_EQ(Describe(Pixel(width - 1, y)), Describe(PartColor(kComboBox, 0, 15)));
    EXPECT_EQ(Describe(Pixel(width - 4, y)), Describe(PartColor(kComboBox, 1, 1)));
    // The combo box goes before the brush, because painting it asks for the brush through answer.
    DestroyWindow(combo);
    DeleteObject(brush);
}

TEST_F(ComboSkinTest, ASimpleComboGetsAnEditFrame) {
    struct Case {
        const wchar_t* ini;
        // CLR_INVALID for inner means that the case makes no claim about the pixel at 1, 1. Under
        // Controls.ini the corners expect a sunken edge: shadow at the top left, highlight at the
        // top right.
        COLORREF topLeft, inner, topRight;
    } const cases[] = {
        {L"Controls.ini", kBtnShadow, kDkShadow3d, kBtnHighlight},
        {L"Borderfill.ini", PartColor(kEdit, 0, 15), CLR_INVALID, PartColor(kEdit, 0, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.ini));
        ASSERT_TRUE(LoadFixtureTheme(c.ini));
        HWND combo = CreateCombo(CBS_SIMPLE);
        Capture(combo);
        EXPECT_EQ(Describe(Pixel(0, 0)), Describe(c.topLeft));
        EXPECT_EQ(Describe(Pixel(width - 1, 0)), Describe(c.topRight));
        if (c.inner != CLR_INVALID) {
            EXPECT_EQ(Describe(Pixel(1, 1)), Describe(c.inner));
        }
        DestroyWindow(combo);
        // LoadFixtureTheme creates a new parent in each round and stores it over the old one, so
        // the old one is destroyed here; TearDown only destroys the window that parent holds last.
        DestroyWindow(parent);
        parent = nullptr;
    }
}

// MAKELONG takes the minor version first, so MAKELONG(81, 5) is 5.81. The flat look doesn't simply
// come with a higher version: 5.52 and 5.81 have it, 6.0 and 6.9 don't, 6.10 has it again. A
// client edge turns it off even where the version alone would give it.
TEST(DateTimeSkin, TheFlatLookFollowsTheCommonControlsVersion) {
    struct Case {
        DWORD version, exStyle;
        bool flat;
    } const cases[] = {
        {MAKELONG(81, 5), 0, true},                   // Wine 8 without a manifest
        {MAKELONG(52, 5), 0, true},
        {MAKELONG(50, 5), 0, false},
        {MAKELONG(0, 6), 0, false},
        {MAKELONG(9, 6), 0, false},
        {MAKELONG(10, 6), 0, true},
        {MAKELONG(16, 6), 0, true},
        {MAKELONG(81, 5), WS_EX_CLIENTEDGE, false},
        {MAKELONG(10, 6), WS_EX_CLIENTEDGE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinDateTime::IsFlatStyle(c.version, c.exStyle), c.flat)
            << HIWORD(c.version) << "." << LOWORD(c.version) << " ex " << c.exStyle;
}

class DateTimeSkinTest : public ComboSkinTest {
protected:
    // Gives screen coordinates, which skintest::Click is called with here, unlike PointAt, which
    // converts by itself.
    static POINT PointOf(HWND window, int x, int y) {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return p;
    }
    HWND CreatePicker(DWORD style) {
        // A client edge keeps the picker out of the flat look on every
        // version, so that the skin draws its own button.
        return CreateControl(DATETIMEPICK_CLASSW, L"", style, 10, 10, 180, 26, 100, WS_EX_CLIENTEDGE);
    }
};

TEST_F(DateTimeSkinTest, TheNoneCheckBoxAndTheDropButtonComeFromTheTheme) {
    ASSERT_TRUE(LoadFixtureTheme());
    struct Case {
        const char* name;
        DWORD style;
        bool dateSet;
        int checkState;   // 0: no check box
        bool dropButton;
    } const cases[] = {
        {"show-none without a date", DTS_SHOWNONE, false, 1, true},
        {"show-none with a date", DTS_SHOWNONE, true, 5, true},
        {"up-down picker", DTS_UPDOWN, true, 0, false},
        {"plain picker", 0, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND picker = CreatePicker(c.style);
        SYSTEMTIME date = {1911, 10, 0, 10, 0, 0, 0, 0};
        SendMessageW(picker, DTM_SETSYSTEMTIME, c.dateSet ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(&date));
        Capture(picker);
        // The client edge is the theme's frame.
        EXPECT_EQ(Describe(surface.At(0, surface.height / 2)), Describe(PartColor(kComboBox, 0, 1)));
        if (c.checkState) {
            // The probe takes the check box to fill a square at the left end, so half the height
            // gives its centre in both directions: a client height of 22 is probed at 11, 11.
            EXPECT_EQ(Describe(Pixel(height / 2, height / 2)), Describe(PartColor(kButton, 3, c.checkState)));
        }
        const RECT client = {0, 0, width, height};
        int dropPixels = 0;
        // The four states are counted over the whole client area, so a button with a hot or
        // pressed look, or in another place, would also be found on the up-down picker.
        for (int state = 1; state <= 4; ++state) dropPixels += CountColor(client, PartColor(kComboBox, 1, state));
        if (c.dropButton) {
            EXPECT_EQ(Describe(Pixel(width - 4, height / 2)), Describe(PartColor(kComboBox, 1, 1)));
        } else {
            EXPECT_EQ(dropPixels, 0);
        }
        DestroyWindow(picker);
    }
}

// A click on the drop-down button opens the calendar, and a second one closes
// it: on the skin's own button the skin asks the keyboard's way and, where
// the control ignores that (Wine's), passes the click on; the flat look's
// button is the control's own and takes the click itself.
TEST_F(DateTimeSkinTest, ClicksOnTheDropButtonOpenAndCloseTheCalendar) {
    ASSERT_TRUE(LoadFixtureTheme());
    struct Case {
        const char* name;
        bool flat;
    } const cases[] = {
        {"the skin's button", false},
        {"the flat look's own button", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Notes left from the case before would satisfy notified at once.
        notes.clear();
        HWND picker = CreatePicker(0);
        SkinDateTime* skin = dynamic_cast<SkinDateTime*>(manager->FindSkinObject(picker));
        ASSERT_NE(skin, nullptr);
        if (c.flat) {
            // Without its client edge the picker takes the flat look where the
            // common controls draw one.
            SetWindowLongPtrW(picker, GWL_EXSTYLE, GetWindowLongPtrW(picker, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
            // The system only works out the frame again on SWP_FRAMECHANGED; changing the style
            // bits alone would leave the old client area in place.
            SetWindowPos(picker, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            if (!skin->IsFlatStyle()) {
                SCOPED_TRACE("these common controls draw no flat picker");
                DestroyWindow(picker);
                continue;
            }
        }
        Capture(picker);
        auto notified = [&](int code) {
            for (const Note& note : notes)
                if (note.message == WM_NOTIFY && note.code == static_cast<UINT>(code)) return true;
            return false;
        };
        PointAt(picker, width - 4, height / 2);
        skintest::MouseButton(false, true);
        skintest::MouseButton(false, false);
        EXPECT_TRUE(skintest::WaitUntil([&] { return notified(DTN_DROPDOWN); })) << "the calendar did not open";
        EXPECT_TRUE(skin->IsCalendarOpen());
        skintest::Click(PointOf(picker, width - 4, height / 2));
        EXPECT_TRUE(skintest::WaitUntil([&] { return notified(DTN_CLOSEUP); })) << "the calendar did not close";
        EXPECT_FALSE(skin->IsCalendarOpen());
        DestroyWindow(picker);
    }
}

// The second load calls LoadSkinFromResource itself, because LoadFixtureTheme would also create a
// new parent and lose the one that holds these two controls.
TEST_F(DateTimeSkinTest, CalendarsTakeTheThemedColoursWhenTheSkinRefreshesThem) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND picker = CreatePicker(0);
    HWND calendar = CreateControl(MONTHCAL_CLASSW, L"", 0, 10, 50, 220, 160, 101);
    // Loading the theme again refreshes every skinned window's colours.
    ASSERT_TRUE(LoadSkinFromResource(L"SKIN", kFixtureThemeId, L"Controls.ini", nullptr));
    struct Case {
        int slot;
        COLORREF colour;
    } const cases[] = {
        {MCSC_BACKGROUND, kWindow}, {MCSC_MONTHBK, kWindow},          {MCSC_TEXT, RGB(0, 0, 0)},
        {MCSC_TITLEBK, RGB(40, 80, 160)}, {MCSC_TITLETEXT, RGB(255, 255, 255)}, {MCSC_TRAILINGTEXT, kGrayText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(Describe(static_cast<COLORREF>(SendMessageW(picker, DTM_GETMCCOLOR, c.slot, 0))),
                  Describe(c.colour));
        EXPECT_EQ(Describe(static_cast<COLORREF>(SendMessageW(calendar, MCM_GETCOLOR, c.slot, 0))),
                  Describe(c.colour));
    }
}

}  // namespace
