// The button skin on real buttons under the colour-coded theme: the part and
// state each kind of button is drawn in, the group box's caption gap, hollow
// parents, owner-drawn buttons, the system's own painting kept off the screen,
// and the hot look following the real pointer.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "ControlTestSupport.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/SkinButton.h"

using namespace ctltest;

namespace {

class ButtonSkinTest : public ControlSkinTest {
protected:
    // Null when the window has no skin object or one of another class, so callers that go on to
    // use the skin check it first.
    SkinButton* SkinOf(HWND button) { return dynamic_cast<SkinButton*>(manager->FindSkinObject(button)); }

    // Points at the button until its skin sees the pointer.
    void Hover(HWND button) {
        RECT client;
        GetClientRect(button, &client);
        PointAt(button, client.right / 2, client.bottom / 2);
        // The hover flag is set by the skin as messages arrive, so the helper waits instead of
        // checking once. A fatal failure in here ends only this helper, not the test that called
        // it.
        ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(button)->hover != FALSE; }));
    }

    // The first row, from the top, where column x has the colour; -1 if none.
    int FirstRowWith(int x, COLORREF colour) const {
        // Scans the last captured picture, so Capture has to run first.
        for (int y = 0; y < height; ++y)
            if (Pixel(x, y) == colour) return y;
        return -1;
    }
};

// Walks one table of button kinds; each row names the part and state whose colour must appear at
// one sample point. Because every part and state has its own colour in the fixture theme, a single
// pixel tells which one was drawn.
TEST_F(ButtonSkinTest, EachKindOfButtonIsDrawnInItsPartAndState) {
    ASSERT_TRUE(LoadFixtureTheme());
    enum Where { Face, Glyph, GlyphRight, FrameEdge };
    // For the check box (part 3) and radio button (part 2) the states run in groups of four:
    // normal, hot, pushed, disabled. Unchecked starts at 1, checked at 5 and mixed at 9, so a
    // mixed disabled box is 9 + 3 = 12 and a checked radio button under the pointer 5 + 1 = 6. A
    // two-state box asked for mixed counts as checked and gives 5.
    struct Case {
        const char* name;
        DWORD style;
        WPARAM check;
        bool disabled, pushed, hot;
        int part, state;
        Where where;
    } const cases[] = {
        {"push button", BS_PUSHBUTTON, 0, false, false, false, 1, 1, Face},
        {"default push button", BS_DEFPUSHBUTTON, 0, false, false, false, 1, 5, Face},
        {"default push button under the pointer", BS_DEFPUSHBUTTON, 0, false, false, true, 1, 2, Face},
        {"pushed push button", BS_PUSHBUTTON, 0, false, true, false, 1, 3, Face},
        {"disabled push button", BS_PUSHBUTTON, 0, true, false, false, 1, 4, Face},
        {"checked push-like check box", BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_CHECKED, false, false, false, 1, 3, Face},
        {"check box", BS_AUTOCHECKBOX, 0, false, false, false, 3, 1, Glyph},
        {"check box under the pointer", BS_AUTOCHECKBOX, 0, false, false, true, 3, 2, Glyph},
        {"pushed check box", BS_AUTOCHECKBOX, 0, false, true, false, 3, 3, Glyph},
        {"checked check box", BS_AUTOCHECKBOX, BST_CHECKED, false, false, false, 3, 5, Glyph},
        {"checked disabled check box", BS_AUTOCHECKBOX, BST_CHECKED, true, false, false, 3, 8, Glyph},
        {"mixed three-state box", BS_AUTO3STATE, BST_INDETERMINATE, false, false, false, 3, 9, Glyph},
        {"mixed disabled three-state box", BS_3STATE, BST_INDETERMINATE, true, false, false, 3, 12, Glyph},
        {"two-state box asked for mixed", BS_AUTOCHECKBOX, BST_INDETERMINATE, false, false, false, 3, 5, Glyph},
        {"check box with its text on the left", BS_AUTOCHECKBOX | BS_LEFTTEXT, BST_CHECKED, false, false, false, 3, 5,
         GlyphRight},
        {"radio button", BS_AUTORADIOBUTTON, 0, false, false, false, 2, 1, Glyph},
        {"checked radio button under the pointer", BS_AUTORADIOBUTTON, BST_CHECKED, false, false, true, 2, 6, Glyph},
        {"disabled radio button", BS_RADIOBUTTON, 0, true, false, false, 2, 4, Glyph},
        {"group box", BS_GROUPBOX, 0, false, false, false, 4, 1, FrameEdge},
        {"disabled group box", BS_GROUPBOX, 0, true, false, false, 4, 2, FrameEdge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND button = CreateControl(L"Button", L"按钮", c.style, 10, 10, 140, 40);
        ASSERT_NE(SkinOf(button), nullptr);
        // The states are set up through the same messages and calls a program would use, and
        // before the capture, so the picture shows the final combination. Hover comes last because
        // it also waits for the skin to react.
        if (c.check) SendMessageW(button, BM_SETCHECK, c.check, 0);
        if (c.pushed) SendMessageW(button, BM_SETSTATE, TRUE, 0);
        if (c.disabled) EnableWindow(button, FALSE);
        if (c.hot) Hover(button);
        Capture(button);
        // The sample column depends on what is looked for: 2 lies on a push button's face near its
        // edge, 6 inside a glyph on the left, and width - 7 is its mirror image on the right, 133
        // for a width of 140. Column 0 is the group box's frame line.
        const int x = c.where == Face ? 2 : c.where == Glyph ? 6 : c.where == GlyphRight ? width - 7 : 0;
        EXPECT_EQ(Describe(Pixel(x, height / 2)), Describe(PartColor(kButton, c.part, c.state)));
        DestroyWindow(button);
        // Takes the pointer off the button's place, since the next case creates its button at the
        // same position and must not start out hot.
        if (c.hot) PointAway();
    }
}

// A 16 x 16 image: a dark 8 x 8 square at (4, 4) on a transparent ground (an
// icon with an alpha channel, as the program's tool buttons have) or on
// white (a bitmap).
const COLORREF kInk = RGB(40, 60, 120);

// Builds the icon from a 32-bit DIB whose pixels carry alpha in the top byte: the ink is written
// as 0xFF283C78, opaque, and the ground as 0, fully transparent. The caller destroys the icon.
HICON InkIcon() {
    BITMAPINFO info = {};
    // Negative height for top-down rows, so pixels[y * 16 + x] addresses the image from its top
    // left corner.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    DWORD* pixels = static_cast<DWORD*>(bits);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[y * 16 + x] = (x >= 4 && x < 12 && y >= 4 && y < 12)
                                     ? 0xFF000000 | GetRValue(kInk) << 16 | GetGValue(kInk) << 8 | GetBValue(kInk)
                                     : 0;
    // IconOf deletes the colour bitmap, so there is nothing left to free here.
    return skintest::IconOf(colour);
}

// A disabled image button shows its image embossed, as the system draws one:
// the ink in the shadow colour with the highlight one pixel down and right,
// the ground of the image the button's own face.
TEST_F(ButtonSkinTest, ADisabledImageButtonShowsItsImageEmbossed) {
    ASSERT_TRUE(LoadFixtureTheme());
    HICON icon = InkIcon();
    // The same square as in the icon, but on opaque white: here the ground can be told from the
    // ink only by its colour, not by alpha.
    HBITMAP bitmap = skintest::FilledBitmap(16, RGB(255, 255, 255), kInk, RECT{4, 4, 12, 12});
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(bitmap, nullptr);
    struct Case {
        const char* name;
        DWORD style;
        UINT type;
        HANDLE image;
    } const cases[] = {
        {"icon with an alpha channel", BS_ICON, IMAGE_ICON, icon},
        {"bitmap", BS_BITMAP, IMAGE_BITMAP, bitmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND button = CreateControl(L"Button", L"", BS_PUSHBUTTON | c.style, 10, 10, 40, 36);
        SendMessageW(button, BM_SETIMAGE, c.type, reinterpret_cast<LPARAM>(c.image));
        EnableWindow(button, FALSE);
        Capture(button);
        // The image is expected in the centre: in a 40 x 36 button it starts at (12, 10). All
        // sample points below are relative to that corner.
        const int x = (width - 16) / 2, y = (height - 16) / 2;
        // State 4 of the push button part is the disabled face; it must show wherever the image
        // has only ground.
        const COLORREF face = PartColor(kButton, 1, 4);
        EXPECT_EQ(Describe(Pixel(x + 1, y + 1)), Describe(face)) << "the image's ground";
        EXPECT_EQ(Describe(Pixel(x + 14, y + 8)), Describe(face)) << "the image's ground";
        // The ink covers columns and rows 4 to 11 and its highlight copy 5 to 12. At (6, 6) both
        // overlap and the shadow colour has to win, so it must be painted after the highlight.
        EXPECT_EQ(Describe(Pixel(x + 6, y + 6)), Describe(kBtnShadow)) << "the ink";
        // Column 12 lies just past the ink, where only the shifted copy reaches; the same holds
        // for row 12 in the next check.
        EXPECT_EQ(Describe(Pixel(x + 12, y + 8)), Describe(kBtnHighlight)) << "the highlight right of the ink";
        EXPECT_EQ(Describe(Pixel(x + 8, y + 12)), Describe(kBtnHighlight)) << "the highlight below the ink";
        // Enabled, the image shows as it is.
        EnableWindow(button, TRUE);
        // Captured again with the same button and image, which shows that the embossing depends on
        // the disabled state alone and did not alter the image.
        Capture(button);
        EXPECT_EQ(Describe(Pixel(x + 6, y + 6)), Describe(kInk));
        DestroyWindow(button);
    }
    // The button does not take ownership of an image set with BM_SETIMAGE, and both cases are
    // finished by now, so no button still refers to these handles.
    DestroyIcon(icon);
    DeleteObject(bitmap);
}

// Checks the top frame line with and without a caption. The line's row is found first, then the
// stretch where the caption would stand is counted for line pixels.
TEST_F(ButtonSkinTest, TheGroupBoxFrameLineStopsForTheCaptionOnly) {
    ASSERT_TRUE(LoadFixtureTheme());
    const COLORREF line = PartColor(kButton, 4, 1);
    for (const wchar_t* caption : {L"", L"宗谱 Caption"}) {
        SCOPED_TRACE(caption[0] ? "with a caption" : "without a caption");
        HWND group = CreateControl(L"Button", caption, BS_GROUPBOX, 10, 10, 220, 90);
        Capture(group);
        // Column 3 lies left of the caption and the last column right of it, so the line must be
        // found at the same row in both. It has to be below row 0, because the frame starts
        // partway down the caption's height.
        const int top = FirstRowWith(3, line);
        ASSERT_GT(top, 0);
        EXPECT_EQ(FirstRowWith(width - 1, line), top);
        // The caption starts 8 pixels in (less the edge cleared before it).
        const RECT band = {12, top, 40, top + 1};
        // The band is one pixel high and 40 - 12 = 28 wide: an unbroken line fills all 28 pixels,
        // and a caption leaves none.
        EXPECT_EQ(CountColor(band, line), caption[0] ? 0 : 28);
        // The inside of the frame is never painted by the theme.
        EXPECT_EQ(CountColor(RECT{1, top + 1, width - 1, height - 1}, kGroupInside), 0);
        DestroyWindow(group);
    }
}

// The caption is drawn partly above the frame line, so shortening it has to clear the old text and
// also restore the line where the gap used to be.
TEST_F(ButtonSkinTest, AShorterGroupCaptionLeavesNoTraceOfTheOldOne) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND group = CreateControl(L"Button", L"一个相当长的分组标题文字", BS_GROUPBOX, 10, 10, 300, 90);
    Capture(group);
    const int top = FirstRowWith(3, PartColor(kButton, 4, 1));
    ASSERT_GT(top, 0);
    // The area above the line from column 120 to 280, which the long caption reaches and the
    // single new character does not.
    const RECT oldTail = {120, 0, 280, top};
    // Without dark pixels here at first, the zero expected after the change would prove nothing.
    ASSERT_GT(CountDark(oldTail), 0) << "the long caption was drawn";
    SetWindowTextW(group, L"短");
    Capture(group);
    EXPECT_EQ(CountDark(oldTail), 0);
    // One row of 280 - 120 = 160 pixels must be line again from end to end.
    EXPECT_EQ(CountColor(RECT{120, top, 280, top + 1}, PartColor(kButton, 4, 1)), 160);
}

// The brush that the parent returns for WM_CTLCOLORBTN decides the ground of a check box: a solid
// brush fills it, a hollow one leaves the parent's pixels. The test draws the same box both ways.
TEST_F(ButtonSkinTest, AButtonOnAHollowParentIsDrawnWithoutBackground) {
    ASSERT_TRUE(LoadFixtureTheme());
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    HBRUSH answerBrush = red;
    // The lambda refers to answerBrush itself, so assigning another brush later changes the
    // parent's answer without installing a new function.
    answer = [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CTLCOLORBTN) return false;
        result = reinterpret_cast<LRESULT>(answerBrush);
        return true;
    };
    HWND box = CreateControl(L"Button", L"复选", BS_AUTOCHECKBOX, 10, 10, 200, 30);
    Capture(box);
    // Two pixels from the right edge is far beyond the short text, so only the ground can show
    // there.
    EXPECT_EQ(Describe(Pixel(width - 2, height / 2)), Describe(RGB(200, 0, 0)));

    answerBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    // Nothing tells the windows that the brush changed. Parent and children are invalidated
    // together, so that the parent's ground is painted anew and the box is drawn again on top of
    // it.
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Capture(box);
    // The parent's own pixels show through; the glyph is still drawn.
    EXPECT_EQ(Describe(Pixel(width - 2, height / 2)), Describe(kWindow));
    EXPECT_EQ(Describe(Pixel(6, height / 2)), Describe(PartColor(kButton, 3, 1)));
    DestroyWindow(box);
    DeleteObject(red);
}

// Runs each action twice, first with the skin switched off and then with it on. The first run
// proves that the system's button really asks its parent for colours during the action; only then
// does silence in the second run mean that its painting was suppressed.
TEST_F(ButtonSkinTest, TheSystemsOwnHandlingPaintsNothingOnTheScreen) {
    ASSERT_TRUE(LoadFixtureTheme());
    // The system's button asks its parent for colours whenever it paints;
    // the skin only repaints later, through WM_PAINT.
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
    } const cases[] = {
        {"BM_SETSTATE", [](HWND b) { SendMessageW(b, BM_SETSTATE, TRUE, 0); }},
        {"WM_SETTEXT", [](HWND b) { SetWindowTextW(b, L"新文字"); }},
        {"WM_ENABLE", [](HWND b) { EnableWindow(b, FALSE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool skinned : {false, true}) {
            HWND button = CreateControl(L"Button", L"按钮", BS_PUSHBUTTON, 10, 10, 120, 30);
            SkinButton* skin = SkinOf(button);
            ASSERT_NE(skin, nullptr);
            skin->skinOff = skinned ? FALSE : TRUE;
            // Painting still due from creation would also produce colour requests. It is let
            // through and the notes are cleared, so that only what the action itself causes is
            // counted.
            Settle();
            notes.clear();
            c.act(button);
            // WM_CTLCOLORBTN carries the button's handle in lParam, which limits the count to this
            // button. It is read right after the action, before a capture could cause further
            // painting.
            const int asked = NotesOf(WM_CTLCOLORBTN, reinterpret_cast<LPARAM>(button));
            if (skinned) {
                EXPECT_EQ(asked, 0);
                // Keeping the system's painting away must not leave the button without its visible
                // style once the call has returned.
                EXPECT_TRUE(GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE);
            } else {
                EXPECT_GT(asked, 0) << "the system's button paints at once (the check above relies on it)";
            }
            DestroyWindow(button);
        }
    }
}

TEST_F(ButtonSkinTest, AfterBmSetStateTheButtonShowsThePushedPartAndStaysVisible) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND button = CreateControl(L"Button", L"按钮", BS_PUSHBUTTON, 10, 10, 120, 30);
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(IsWindowVisible(button));
    // The system's own state has to change as well as the look: the message still reaches the
    // button's original handling.
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    Capture(button);
    EXPECT_EQ(Describe(Pixel(2, 15)), Describe(PartColor(kButton, 1, 3)));
    // Releasing goes through the same message, and the face must return from state 3 to state 1.
    SendMessageW(button, BM_SETSTATE, FALSE, 0);
    Capture(button);
    EXPECT_EQ(Describe(Pixel(2, 15)), Describe(PartColor(kButton, 1, 1)));
}

// Starts with an owner-drawn button, turns it into a push button and back again, and checks each
// time who painted it. The owner's fill is a green that the test recognises at the sample point.
TEST_F(ButtonSkinTest, OwnerDrawnButtonsAreLeftToTheirOwners) {
    ASSERT_TRUE(LoadFixtureTheme());
    // Plays the owner: it fills the item's rectangle and answers TRUE. The brush is created and
    // deleted on each call, so nothing has to be freed at the end.
    answer = [](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_DRAWITEM) return false;
        const DRAWITEMSTRUCT* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
        FillRect(draw->hDC, &draw->rcItem, green);
        DeleteObject(green);
        result = TRUE;
        return true;
    };
    HWND button = CreateControl(L"Button", L"自绘", BS_OWNERDRAW, 10, 10, 120, 30);
    Capture(button);
    EXPECT_GT(NotesOf(WM_DRAWITEM), 0);
    EXPECT_EQ(Describe(Pixel(2, 15)), Describe(RGB(0, 160, 0)));
    // The skin follows the type as it changes, however it is changed.
    const struct {
        const char* how;
        std::function<void()> change;
        COLORREF look;
    } changes[] = {
        {"made a push button with BM_SETSTYLE", [&] { SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE); },
         PartColor(kButton, 1, 1)},
        {"made owner-drawn with SetWindowLongPtr",
         [&] {
             // The button type is a number in the low bits and not a set of flags, so the old type
             // is masked out before the new one is put in; the other style bits are kept.
             SetWindowLongPtrW(button, GWL_STYLE,
                               (GetWindowLongPtrW(button, GWL_STYLE) & ~BS_TYPEMASK) | BS_OWNERDRAW);
             // SetWindowLongPtr does not repaint the window by itself, whereas BM_SETSTYLE in the
             // first entry asks for a redraw with its TRUE.
             InvalidateRect(button, nullptr, TRUE);
         },
         RGB(0, 160, 0)},
    };
    // The entries depend on their order: the second one turns the push button left by the first
    // into an owner-drawn button again.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.how);
        c.change();
        Capture(button);
        EXPECT_EQ(Describe(Pixel(2, 15)), Describe(c.look));
    }
}

TEST_F(ButtonSkinTest, MouseLeaveClearsTheHotLook) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND button = CreateControl(L"Button", L"按钮", BS_PUSHBUTTON, 10, 10, 120, 30);
    Hover(button);
    Capture(button);
    // Proves that the button was hot (state 2) first, so that the normal look at the end is a real
    // change.
    EXPECT_EQ(Describe(Pixel(2, 15)), Describe(PartColor(kButton, 1, 2)));
    // Only WM_MOUSELEAVE tells the skin that the pointer went: it comes when
    // the request for it had the right record size.
    PointAway();
    // The leave message arrives some time after the pointer has gone, so the flag is awaited
    // before the picture is taken.
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(button)->hover == FALSE; }));
    Capture(button);
    EXPECT_EQ(Describe(Pixel(2, 15)), Describe(PartColor(kButton, 1, 1)));
}

// Checks the divider's two columns, the arrow's area and the face around it. With a width of 120
// and a height of 30 the divider is at column 120 - 4 - 12 = 104.
TEST_F(ButtonSkinTest, ASplitButtonHasItsDividerAndArrowAtTheRight) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND button = CreateControl(L"Button", L"拆分", BS_SPLITBUTTON, 10, 10, 120, 30);
    Capture(button);
    // The split area is the last 12 pixels inside a 4-pixel inset.
    const int divider = width - 4 - 12;
    EXPECT_EQ(Describe(Pixel(divider, height / 2)), Describe(kBtnShadow));
    EXPECT_EQ(Describe(Pixel(divider + 1, height / 2)), Describe(kBtnHighlight));
    // The centre of the split area: (104 + 116) / 2 = 110 across and 15 down. The arrow only has
    // to leave some text-coloured pixels in columns 108 to 114 and rows 13 to 16, so its exact
    // shape stays free.
    const int cx = (divider + width - 4) / 2, cy = (4 + height - 4) / 2;
    EXPECT_GT(CountColor(RECT{cx - 2, cy - 2, cx + 5, cy + 2}, kBtnText), 0);
    // Column 107, row 5 lies in the split area but above the arrow: the normal push button face
    // continues there.
    EXPECT_EQ(Describe(Pixel(divider + 3, 5)), Describe(PartColor(kButton, 1, 1)));
}

}  // namespace
