// The tab, header and status-bar skins on real controls under the
// colour-coded theme: tab parts by position, the selected tab on top, button
// tabs, hot tabs and items following the real pointer, header arrows, images,
// owner-drawn items and the filter row.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "ControlTestSupport.h"
#include "support/TestSupport.h"
#include "skin/window/InputDriver.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/SkinHeader.h"
#include "skin/window/controls/SkinTab.h"

using namespace ctltest;

namespace {

// Tabs, headers and a status bar are created under a theme whose parts each have a telling colour,
// and the tests read back which part and state was painted where. A test loads the theme, creates
// the control, changes it by message or by the real pointer, and captures it. Pixel reads and
// colour counts refer to the latest capture, so every change needs a new one before the next
// check. Pointer input arrives later than the call that causes it, so those tests first wait until
// the skin object's own state has changed. The parent's replies are supplied through a callback
// where the painting depends on them.
const COLORREF kImageColour = RGB(250, 30, 140);

class TabSkinTest : public ControlSkinTest {
protected:
    // count may be at most 4, the number of names in the table. The const_cast is sound because
    // inserting an item only reads the text.
    HWND CreateTabs(DWORD style, int count = 3) {
        HWND tabs = CreateControl(WC_TABCONTROLW, L"", style | WS_CLIPSIBLINGS, 10, 10, 320, 160);
        const wchar_t* names[] = {L"世系", L"谱文", L"照片", L"附注"};
        for (int i = 0; i < count; ++i) {
            TCITEMW item = {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(names[i]);
            SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
        return tabs;
    }
    // The rectangle stays all zero if the control does not know the index.
    RECT TabRect(HWND tabs, int index) {
        RECT rect = {};
        SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    // A pixel inside the tab, clear of its text.
    COLORREF TabPixel(HWND tabs, int index) {
        const RECT rect = TabRect(tabs, index);
        return Pixel(rect.left + 3, rect.top + 3);
    }
    SkinTab* SkinOf(HWND tabs) { return dynamic_cast<SkinTab*>(manager->FindSkinObject(tabs)); }
};

// The same control is used for all three selections, so each round also shows that the tab
// selected before went back to its normal state.
TEST_F(TabSkinTest, EdgeTabsAndTheSelectedTabTakeTheirOwnParts) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND tabs = CreateTabs(0);
    ASSERT_NE(SkinOf(tabs), nullptr);
    struct Case {
        int selected;
        // Both arrays are indexed by tab. With tab 1 selected, tabs 0, 1 and 2 are expected as
        // parts 6, 5 and 7 in states 1, 3 and 1.
        int part[3], state[3];
    } const cases[] = {
        {0, {6, 5, 7}, {3, 1, 1}},
        {1, {6, 5, 7}, {1, 3, 1}},
        // The last tab loses its right-edge part while selected.
        {2, {6, 5, 5}, {1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        SendMessageW(tabs, TCM_SETCURSEL, c.selected, 0);
        Capture(tabs);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Describe(TabPixel(tabs, i)), Describe(PartColor(kTab, c.part[i], c.state[i]))) << "tab " << i;
        // The selected tab is 2 pixels larger on every side and drawn last,
        // over its neighbours.
        const RECT rect = TabRect(tabs, c.selected);
        // For the last tab selected this is part 5 in state 3, not part 7.
        const COLORREF selected = PartColor(kTab, c.part[c.selected], 3);
        // rect.right is exclusive, so growing by 2 pixels covers the columns right and right + 1,
        // and the outer one is read. On the left the outer column is left - 2.
        EXPECT_EQ(Describe(Pixel(rect.left - 2, rect.top + 3)), Describe(selected));
        EXPECT_EQ(Describe(Pixel(rect.right + 1, rect.top + 3)), Describe(selected));
        // A row of tabs closer than 2 pixels to the window's top has no such pixel to read.
        if (rect.top >= 2) {
            EXPECT_EQ(Describe(Pixel(rect.left + 3, rect.top - 2)), Describe(selected));
        }
        // Near the bottom left corner, well below the tabs, the pane shows.
        EXPECT_EQ(Describe(Pixel(5, height - 5)), Describe(PartColor(kTab, 9, 1)));
    }
}

TEST_F(TabSkinTest, ButtonTabsHaveNoPaneAndLookLikeButtons) {
    ASSERT_TRUE(LoadFixtureTheme());
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 10));
    // Set before the control is created so that its first paint already gets this brush. Returning
    // false leaves the other messages unanswered by the test.
    answer = [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CTLCOLORSTATIC) return false;
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    };
    HWND tabs = CreateTabs(TCS_BUTTONS);
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    Capture(tabs);
    // Tab 1 is the selected one and looks like a pressed button, in state 3, while tab 0 stays in
    // state 1.
    EXPECT_EQ(Describe(TabPixel(tabs, 0)), Describe(PartColor(kButton, 1, 1)));
    EXPECT_EQ(Describe(TabPixel(tabs, 1)), Describe(PartColor(kButton, 1, 3)));
    // Where ordinary tabs show the pane's part, button tabs show the brush the parent returned.
    EXPECT_EQ(Describe(Pixel(5, height - 5)), Describe(RGB(10, 200, 10)));
    // The control goes before the brush it paints with.
    DestroyWindow(tabs);
    DeleteObject(brush);
}

TEST_F(TabSkinTest, TheTabUnderThePointerIsHotUntilThePointerLeaves) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND tabs = CreateTabs(0);
    const RECT rect = TabRect(tabs, 1);
    // The middle of the tab keeps the pointer clear of its neighbours.
    PointAt(tabs, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // The pointer's message has to arrive before hotTab changes, so capturing at once could still
    // show the old state.
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(tabs)->hotTab == 1; }));
    Capture(tabs);
    EXPECT_EQ(Describe(TabPixel(tabs, 1)), Describe(PartColor(kTab, 5, 2)));
    PointAway();
    // -1 means that no tab is hot.
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(tabs)->hotTab == -1; }));
    Capture(tabs);
    EXPECT_EQ(Describe(TabPixel(tabs, 1)), Describe(PartColor(kTab, 5, 1)));
}

// Counts the mouse messages a control relays to its tooltip (TTM_RELAYEVENT
// sent to the tooltip window) for one window.
class RelayCount {
public:
    // A hook procedure gets no pointer of the caller's, so the two windows and the count are
    // static, and only one RelayCount may exist at a time. They are set before the hook is
    // installed. The hook covers this thread only; if it cannot be installed, the count stays at
    // zero.
    RelayCount(HWND tooltip, HWND from) {
        tooltip_ = tooltip;
        from_ = from;
        count_ = 0;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &Proc, nullptr, GetCurrentThreadId());
    }
    ~RelayCount() {
        if (hook_) UnhookWindowsHookEx(hook_);
        tooltip_ = from_ = nullptr;
    }
    // A copy would remove the same hook a second time when destroyed.
    RelayCount(const RelayCount&) = delete;
    RelayCount& operator=(const RelayCount&) = delete;
    int Count() const { return count_; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // lParam points to a CWPSTRUCT only for HC_ACTION, so the code is tested before anything
        // is read through it. The relayed MSG names the window the mouse message was meant for,
        // which tells this control's relays from others. The hook runs before the tooltip gets the
        // message, so a relay counts even if no tooltip appears.
        if (code == HC_ACTION && sent->hwnd == tooltip_ && sent->message == TTM_RELAYEVENT && sent->lParam &&
            reinterpret_cast<const MSG*>(sent->lParam)->hwnd == from_)
            ++count_;
        // Every call is passed on, counted or not. The first argument is ignored by the system, so
        // null will do.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static HWND tooltip_, from_;
    static int count_;
    HHOOK hook_;
};
HWND RelayCount::tooltip_ = nullptr;
HWND RelayCount::from_ = nullptr;
int RelayCount::count_ = 0;

// The skin tracks the hot tab from the moves, and the control still sees
// them: it relays them to its tooltip, which shows.
TEST_F(TabSkinTest, TheTabsTooltipHearsOfThePointer) {
    ASSERT_TRUE(LoadFixtureTheme());
    HWND tabs = CreateTabs(0);
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(tip, nullptr);
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    // With TTF_IDISHWND, uId holds a window handle. TTF_SUBCLASS is left out, so the tooltip does
    // not pick up the mouse messages by itself and depends on the control's relay.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(tabs);
    tool.lpszText = const_cast<wchar_t*>(L"世系与谱文");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    // An initial delay of one millisecond lets the tooltip appear almost at once.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 1);
    SendMessageW(tabs, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip), 0);
    // Counting starts once everything is attached and before the pointer moves.
    RelayCount relays(tip, tabs);
    const RECT rect = TabRect(tabs, 1);
    PointAt(tabs, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    EXPECT_TRUE(skintest::WaitUntil([&] { return SkinOf(tabs)->hotTab == 1; }));
    EXPECT_TRUE(skintest::WaitUntil([&] { return relays.Count() > 0; }))
        << "no move reached the tab control's own relay to its tooltip";
    // Wine's tab control relays a move as a button press, which keeps its
    // tooltip hidden, skinned or not: that the tooltip shows is checked on
    // Windows only.
    if (!testsupport::IsWine()) {
        EXPECT_TRUE(skintest::WaitUntil([&] { return IsWindowVisible(tip) != FALSE; }));
    }
    PointAway();
    DestroyWindow(tip);
}

TEST_F(TabSkinTest, ATabsImageSitsBeforeItsText) {
    ASSERT_TRUE(LoadFixtureTheme());
    HIMAGELIST images = ImageListOf(kImageColour);
    HWND tabs = CreateTabs(0);
    SendMessageW(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TCITEMW item = {};
    // Only the image is set, so the tab keeps its text.
    item.mask = TCIF_IMAGE;
    item.iImage = 0;
    SendMessageW(tabs, TCM_SETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    Capture(tabs);
    const RECT one = TabRect(tabs, 1), two = TabRect(tabs, 2);
    // All 256 pixels of the 16 by 16 picture must be there, so a clipped image or one with text
    // over it fails too.
    EXPECT_EQ(CountColor(one, kImageColour), 16 * 16);
    EXPECT_EQ(CountColor(two, kImageColour), 0);
    DestroyWindow(tabs);
    // The tab control does not own its image list, so the test destroys it, after the control.
    ImageList_Destroy(images);
}

class HeaderSkinTest : public ControlSkinTest {
protected:
    // The two items cover 0 to 100 and 100 to 200 of a header 320 wide. That is why the tests read
    // x = 3 for the first item, x = 103 for the second and width - 3 for the empty rest.
    HWND CreateHeader(DWORD style, int height = 24) {
        HWND header = CreateControl(WC_HEADERW, L"", style, 10, 10, 320, height);
        for (int i = 0; i < 2; ++i) AddItem(header, i, L"姓名", HDF_LEFT | HDF_STRING, 100);
        return header;
    }
    void AddItem(HWND header, int index, const wchar_t* text, int format, int width, int image = -1) {
        HDITEMW item = {};
        // Without an image HDI_IMAGE stays out of the mask, and the -1 in iImage is not looked at.
        item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH | (image >= 0 ? HDI_IMAGE : 0);
        item.pszText = const_cast<wchar_t*>(text);
        item.fmt = format;
        item.cxy = width;
        item.iImage = image;
        SendMessageW(header, HDM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    }
    // Replaces the whole format, so callers repeat HDF_LEFT and HDF_STRING along with the flag
    // they add.
    void SetFormat(HWND header, int index, int format, int image = -1) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT | HDI_IMAGE;
        item.fmt = format;
        item.iImage = image;
        SendMessageW(header, HDM_SETITEMW, index, reinterpret_cast<LPARAM>(&item));
    }
    RECT ItemRect(HWND header, int index) {
        RECT rect = {};
        SendMessageW(header, HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    SkinHeader* SkinOf(HWND header) { return dynamic_cast<SkinHeader*>(manager->FindSkinObject(header)); }
};

TEST_F(HeaderSkinTest, ItemsFollowThePointerAndTheButton) {
    ASSERT_TRUE(LoadFixtureTheme());
    // HDS_BUTTONS makes the items behave as push buttons, which the pressed state below depends
    // on.
    HWND header = CreateHeader(HDS_BUTTONS);
    ASSERT_NE(SkinOf(header), nullptr);
    Capture(header);
    EXPECT_EQ(Describe(Pixel(3, 3)), Describe(PartColor(kHeader, 1, 1)));
    EXPECT_EQ(Describe(Pixel(103, 3)), Describe(PartColor(kHeader, 1, 1)));
    // Right of the last item: part 0.
    EXPECT_EQ(Describe(Pixel(width - 3, 3)), Describe(PartColor(kHeader, 0, 1)));

    // x = 150 lies in the middle of the second item.
    PointAt(header, 150, 12);
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(header)->hotItem == 1; }));
    Capture(header);
    EXPECT_EQ(Describe(Pixel(103, 3)), Describe(PartColor(kHeader, 1, 2)));
    EXPECT_EQ(Describe(Pixel(3, 3)), Describe(PartColor(kHeader, 1, 1)));

    // The pointer stays where it is, so after the release the item returns to the hot state 2 and
    // not to the normal state 1.
    skintest::MouseButton(false, true);
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(header)->pressed != FALSE; }));
    Capture(header);
    EXPECT_EQ(Describe(Pixel(103, 3)), Describe(PartColor(kHeader, 1, 3)));
    skintest::MouseButton(false, false);
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(header)->pressed == FALSE; }));
    Capture(header);
    EXPECT_EQ(Describe(Pixel(103, 3)), Describe(PartColor(kHeader, 1, 2)));

    PointAway();
    ASSERT_TRUE(skintest::WaitUntil([&] { return SkinOf(header)->hotItem == -1; }));
    Capture(header);
    EXPECT_EQ(Describe(Pixel(103, 3)), Describe(PartColor(kHeader, 1, 1)));
}

TEST_F(HeaderSkinTest, SortArrowsAndImages) {
    ASSERT_TRUE(LoadFixtureTheme());
    HIMAGELIST images = ImageListOf(kImageColour);
    struct Case {
        const char* name;
        int format;
        bool arrow;
        bool image;
        bool imageRight;
    } const cases[] = {
        {"sorted up", HDF_LEFT | HDF_STRING | HDF_SORTUP, true, false, false},
        {"sorted down", HDF_LEFT | HDF_STRING | HDF_SORTDOWN, true, false, false},
        {"image", HDF_LEFT | HDF_STRING | HDF_IMAGE, false, true, false},
        {"image takes the place of the arrow", HDF_LEFT | HDF_STRING | HDF_IMAGE | HDF_SORTUP, false, true, false},
        {"image on the right", HDF_LEFT | HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT, false, true, true},
        {"plain", HDF_LEFT | HDF_STRING, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND header = CreateHeader(0);
        SendMessageW(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        // Every case passes image 0, so only HDF_IMAGE in the format decides whether the picture
        // shows.
        SetFormat(header, 0, c.format, 0);
        Capture(header);
        const RECT item = ItemRect(header, 0);
        // The arrow is recognised by its colour, kBtnShadow, which must be absent from the item
        // when no arrow is drawn.
        EXPECT_EQ(CountColor(item, kBtnShadow) > 0, c.arrow);
        EXPECT_EQ(CountColor(item, kImageColour), c.image ? 16 * 16 : 0);
        // A left image starts a margin in; a right one after the text.
        if (c.image) {
            // The limit of 20 pixels tells the two places apart: with the item starting at 0, a
            // left image has to begin at column 20 or before, and a right one beyond it.
            EXPECT_EQ(LeftmostColumn(item, kImageColour) > item.left + 20, c.imageRight);
        }
        DestroyWindow(header);
    }
    ImageList_Destroy(images);
}

TEST_F(HeaderSkinTest, AnOwnerDrawnItemIsDrawnByTheSkinWhenItsParentDeclines) {
    ASSERT_TRUE(LoadFixtureTheme());
    // The parent's result decides who draws. On 0 the skin draws the text and dark pixels appear;
    // on 1 the parent claims to have drawn it, and as it drew nothing the item stays without text.
    for (LRESULT parentDraws : {0, 1}) {
        SCOPED_TRACE(parentDraws);
        answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (message != WM_DRAWITEM) return false;
            EXPECT_EQ(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType, static_cast<UINT>(ODT_HEADER));
            result = parentDraws;
            return true;
        };
        // Drops the messages noted in the previous round, so the count below belongs to this
        // header.
        notes.clear();
        HWND header = CreateHeader(0);
        SetFormat(header, 0, HDF_LEFT | HDF_STRING | HDF_OWNERDRAW);
        Capture(header);
        EXPECT_GT(NotesOf(WM_DRAWITEM), 0);
        const RECT first = ItemRect(header, 0), second = ItemRect(header, 1);
        // Two rows at the top and bottom are left out of the count, so edge lines are not taken
        // for text.
        EXPECT_EQ(CountDark(RECT{first.left, 2, first.right, height - 2}) > 0, parentDraws == 0);
        // The second item is not owner-drawn and has its text in both rounds, which shows that the
        // first one's missing text comes from the parent's answer.
        EXPECT_GT(CountDark(RECT{second.left, 2, second.right, height - 2}), 0);
        DestroyWindow(header);
    }
}

TEST_F(HeaderSkinTest, AFilterBarKeepsTheControlsOwnLowerHalf) {
    ASSERT_TRUE(LoadFixtureTheme());
    // The height of 44 in place of the usual 24 makes room for the filter row under the titles.
    HWND header = CreateHeader(HDS_FILTERBAR, 44);
    Capture(header);
    EXPECT_EQ(Describe(Pixel(3, 3)), Describe(PartColor(kHeader, 1, 1)));
    // The lower half is the control's own painting, so the test asks only that it differ from the
    // theme's item part.
    EXPECT_NE(Describe(Pixel(3, height - 3)), Describe(PartColor(kHeader, 1, 1)));
    // Right of the last item part 0 covers the full height.
    EXPECT_EQ(Describe(Pixel(width - 3, height - 3)), Describe(PartColor(kHeader, 0, 1)));
}

TEST_F(ControlSkinTest, TheStatusBarUsesTheStatusThemeClass) {
    ASSERT_TRUE(LoadFixtureTheme());
    // A status bar places and sizes itself along its parent's bottom edge, so the zero position
    // and size do not matter.
    HWND bar = CreateControl(STATUSCLASSNAMEW, L"就绪", SBARS_SIZEGRIP, 0, 0, 0, 0);
    SkinStatusBar* skin = dynamic_cast<SkinStatusBar*>(manager->FindSkinObject(bar));
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(skin->SkinObject::classList), L"STATUS");
    // Shows that the class name is not just stored but also finds data in the loaded theme.
    EXPECT_NE(skin->OpenThemeData(), nullptr);
    Capture(bar);
    EXPECT_GT(CountDark(RECT{0, 0, width, height}), 0) << "the bar drew its text";
}

}  // namespace
