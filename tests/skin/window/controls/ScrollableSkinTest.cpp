// List boxes, edits, tree views and list views keep their skinned scroll bars
// in step with their content: after filling and scrolling each one through
// its own messages, the thumb on the screen lies where the control's scroll
// information puts it (under the fixture theme's bar colours), also after
// scrolling back.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/theme/SkinMetrics.h"
#include "skin/theme/ThemeResources.h"
#include "skin/window/SkinFixtureTheme.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/WindowCapture.h"
#include "skin/window/controls/SkinEdit.h"
#include "skin/window/frame/SkinWindow.h"
#include "ui/framework/FrameworkTestSupport.h"

using skintest::Hex;
namespace fx = skintest::fixture;

namespace {

// Real system controls are created as children of one popup window, driven by window messages, and
// compared with what the skin should show. The scroll test runs each control through fill, scroll
// down and scroll back, and after each step a shared helper lays the bar out afresh and compares
// captured pixels with it. The other tests ask controls or skin objects for colours, or compare
// two captures of the same strip. The theme has to be loaded before the controls are created,
// because the tests look for skins and colours attached at creation.
const int kItems = 40;

class ScrollableSkinTest : public skintest::SkinnedTest {
protected:
    // A failed ASSERT leaves SetUp early with parent still null, which TearDown allows for.
    void SetUp() override {
        SkinnedTest::SetUp();
        ASSERT_TRUE(skintest::LoadFixtureTheme());
        // Registers the tree view, list view and up-down classes, which the tests create by class
        // name.
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&init);
        parent = fwtest::CreateHost(L"滚动内容", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                                    [](HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; });
    }
    // Destroying the parent also destroys its remaining children, so a test that stopped at an
    // ASSERT leaves no control behind. The messages this causes are handled before the base class
    // takes its own state down.
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        fwtest::PumpPending();
        SkinnedTest::TearDown();
    }

    // Checks that the painted vertical bar shows the thumb where the
    // control's scroll information puts it now.
    void ExpectThumbInStep(HWND control) {
        // Pending messages and then any outstanding paint are dealt with first, so that the
        // capture shows the state after the last scroll and not an earlier one.
        fwtest::PumpPending();
        UpdateWindow(control);
        // The cast gives null for a skin object of another kind too. ASSERT in this helper returns
        // only from the helper, so the calling test goes on to its next step.
        SkinWindow* skin = dynamic_cast<SkinWindow*>(manager->FindSkinObject(control));
        ASSERT_NE(skin, nullptr);
        ASSERT_TRUE(skin->bars[SB_VERT].present);
        SCROLLINFO info = {sizeof(info), SIF_ALL};
        ASSERT_TRUE(GetScrollInfo(control, SB_VERT, &info));
        // The expected thumb is computed from the control's live scroll information, using only
        // the rectangle of the skin's stored bar. A stored thumb position that had gone stale
        // would therefore show up as a difference in the pixels.
        ScrollBarState expected = {};
        expected.vertical = 1;
        expected.barId = SB_VERT;
        expected.present = 1;
        skin->LayoutScrollBar(skin->bars[SB_VERT].rect, expected, info);
        const skintest::Capture c = skintest::CaptureWindow(control);
        // The samples are taken on the bar's centre line, and the thumb's at its middle, away from
        // its edges.
        const int x = (expected.rect.left + expected.rect.right) / 2;
        const int middle = (expected.thumbStart + expected.thumbEnd) / 2;
        SCOPED_TRACE("position " + std::to_string(info.nPos) + ", thumb " + std::to_string(expected.thumbStart) +
                     ".." + std::to_string(expected.thumbEnd));
        EXPECT_EQ(Hex(fx::ThumbVert(1)), Hex(c.At(x, middle)));
        // The track is sampled only where enough of it shows. With the track starting at 17 and
        // the thumb at 20, the gap is 3 and pixel 18 is read; with the thumb at the very start
        // there is no track before it and the check is skipped.
        if (expected.thumbStart - expected.trackStart > 2) {
            EXPECT_EQ(Hex(fx::TrackBeforeVert(1)), Hex(c.At(x, expected.thumbStart - 2)));
        }
        // The same rule holds after the thumb: with its end at 97 and the track's at 100, pixel 98
        // is read. A thumb resting at the end of the track leaves nothing to sample.
        if (expected.trackEnd - expected.thumbEnd > 2) {
            EXPECT_EQ(Hex(fx::TrackAfterVert(1)), Hex(c.At(x, expected.thumbEnd + 1)));
        }
    }

    // Owner of the controls the tests create; null until the last step of SetUp.
    HWND parent = nullptr;
};

TEST_F(ScrollableSkinTest, ScrolledContentMovesTheSkinnedThumb) {
    struct Case {
        const char* name;
        const wchar_t* className;
        DWORD style;
        // The scroll steps differ in kind. LB_SETTOPINDEX names an absolute item, while
        // EM_LINESCROLL is relative: going back by 40 lines after 20 down overshoots, and the edit
        // stops at its first line.
        std::function<void(HWND)> fill, scrollDown, scrollHome;
    } const cases[] = {
        {"list box", L"ListBox", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT,
         [](HWND w) {
             // The temporary string lives until SendMessageW returns, which is long enough because
             // the list box stores its own copy.
             for (int i = 0; i < kItems; ++i)
                 SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
         },
         [](HWND w) { SendMessageW(w, LB_SETTOPINDEX, 20, 0); },
         [](HWND w) { SendMessageW(w, LB_SETTOPINDEX, 0, 0); }},
        {"edit", L"Edit", WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL,
         [](HWND w) {
             // Every line ends in a line break, so the edit holds 40 numbered lines and an empty
             // last one.
             std::wstring text;
             for (int i = 0; i < kItems; ++i) text += L"第" + std::to_wstring(i) + L"行\r\n";
             SetWindowTextW(w, text.c_str());
         },
         [](HWND w) { SendMessageW(w, EM_LINESCROLL, 0, 20); },
         [](HWND w) { SendMessageW(w, EM_LINESCROLL, 0, -kItems); }},
        {"tree view", WC_TREEVIEWW, WS_BORDER | TVS_HASLINES,
         [](HWND w) {
             for (int i = 0; i < kItems; ++i) {
                 std::wstring text = L"人" + std::to_wstring(i);
                 // The zeroed hParent inserts at the root, and TVI_LAST keeps the items in the
                 // order of the loop.
                 TVINSERTSTRUCTW insert = {};
                 insert.hInsertAfter = TVI_LAST;
                 insert.item.mask = TVIF_TEXT;
                 // pszText is not const, so the text is kept in a local variable that outlives the
                 // call.
                 insert.item.pszText = &text[0];
                 SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
             }
         },
         [](HWND w) { SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0); },
         [](HWND w) { SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0); }},
        {"list view", WC_LISTVIEWW, WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER,
         [](HWND w) {
             // Report view shows its items in columns, so one has to exist before the rows can
             // appear, even though its header is hidden.
             LVCOLUMNW column = {};
             column.mask = LVCF_WIDTH;
             column.cx = 100;
             SendMessageW(w, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
             for (int i = 0; i < kItems; ++i) {
                 std::wstring text = L"项" + std::to_wstring(i);
                 LVITEMW item = {};
                 item.mask = LVIF_TEXT;
                 item.iItem = i;
                 item.pszText = &text[0];
                 SendMessageW(w, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             }
         },
         [](HWND w) { SendMessageW(w, LVM_ENSUREVISIBLE, kItems / 2, FALSE); },
         [](HWND w) { SendMessageW(w, LVM_ENSUREVISIBLE, 0, FALSE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = CreateWindowExW(0, c.className, L"", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 160, 160, parent,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(control, nullptr);
        // The control handles its first messages while still empty, so the bar checked after
        // filling has to follow a real change of content.
        fwtest::PumpPending();
        c.fill(control);
        {
            SCOPED_TRACE("filled");
            ExpectThumbInStep(control);
        }
        c.scrollDown(control);
        // nPos starts at zero, so a failing GetScrollInfo also fails the check below.
        SCROLLINFO info = {sizeof(info), SIF_POS};
        GetScrollInfo(control, SB_VERT, &info);
        // Without this, a control that ignored the message would pass with its thumb still at the
        // top. Only a position above zero is asked for, since the controls land differently: the
        // list box puts item 20 on top, the tree moves by a page, and the list view scrolls just
        // far enough to show item 20.
        EXPECT_GT(info.nPos, 0) << "the control did not scroll";
        {
            SCOPED_TRACE("scrolled down");
            ExpectThumbInStep(control);
        }
        c.scrollHome(control);
        {
            SCOPED_TRACE("scrolled back");
            ExpectThumbInStep(control);
        }
        DestroyWindow(control);
    }
}

// The family tree and the lists take the theme's window colours when they
// are made and at every skin change, and the system's back when the skin
// goes off.
TEST_F(ScrollableSkinTest, TreeAndListViewsTakeTheThemesColoursAndGiveThemBack) {
    // The control skins' theme, whose window colour is not the system's white.
    ASSERT_TRUE(LoadSkinFromResource(L"SKIN", 240, L"Controls.ini", nullptr));
    // Both views live through all the cases, so the first case checks the colours given at
    // creation and the later ones those given to existing windows.
    HWND tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES, 10, 10, 160,
                                160, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 200, 10, 160, 160,
                                parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    // The cast to COLORREF cuts the result to 32 bits, so a returned -1 compares equal to
    // CLR_NONE.
    auto colour = [](HWND window, UINT message) { return Hex(static_cast<COLORREF>(SendMessageW(window, message, 0, 0))); };
    // The rows run in order and each builds on the state left by the one before. In the last row
    // the load is expected to fail, and that failure is what switches the skin off.
    const struct {
        const char* when;
        std::function<bool()> change;
        bool skinned;
    } cases[] = {
        {"made under the skin", [] { return true; }, true},
        {"after a change of theme", [] { return LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", nullptr) != 0; },
         true},
        {"after the skin went off",
         [] { return LoadSkinFromResource(L"SKIN", 240, L"NoSuchTheme.ini", nullptr) == 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_TRUE(c.change());
        if (c.skinned) {
            // Asked for again in each skinned case, so the expected colours belong to the theme
            // loaded at that moment.
            const SkinMetrics* m = manager->GetMetrics();
            ASSERT_NE(m, nullptr);
            const std::string window = Hex(m->GetColor(COLOR_WINDOW)), text = Hex(m->GetColor(COLOR_WINDOWTEXT));
            EXPECT_EQ(window, colour(tree, TVM_GETBKCOLOR));
            EXPECT_EQ(text, colour(tree, TVM_GETTEXTCOLOR));
            EXPECT_EQ(window, colour(list, LVM_GETBKCOLOR));
            EXPECT_EQ(window, colour(list, LVM_GETTEXTBKCOLOR));
            EXPECT_EQ(text, colour(list, LVM_GETTEXTCOLOR));
            // The tree shows it: below its (empty) items.
            fwtest::PumpPending();
            // RDW_UPDATENOW paints before the call returns, so the capture cannot show the
            // previous theme's background.
            RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            const skintest::Capture shown = skintest::CaptureWindow(tree);
            EXPECT_EQ(window, Hex(shown.At(shown.width / 2, shown.height / 2)));
        } else {
            // The tree view's own defaults; the list view is told the system's.
            EXPECT_EQ(Hex(CLR_NONE), colour(tree, TVM_GETBKCOLOR));
            EXPECT_EQ(Hex(CLR_NONE), colour(tree, TVM_GETTEXTCOLOR));
            EXPECT_EQ(Hex(GetSysColor(COLOR_WINDOW)), colour(list, LVM_GETBKCOLOR));
            EXPECT_EQ(Hex(GetSysColor(COLOR_WINDOWTEXT)), colour(list, LVM_GETTEXTCOLOR));
        }
        // Holds for the middle row only. The comparison goes through std::string because comparing
        // the two char pointers would compare addresses, not text.
        if (c.skinned && std::string(c.when) != "made under the skin") {
            EXPECT_EQ(Hex(manager->GetMetrics()->GetColor(COLOR_GRAYTEXT)), colour(tree, TVM_GETLINECOLOR));
        }
    }
    DestroyWindow(list);
    DestroyWindow(tree);
}

// An up-down control attached to an edit covers two pixels of the edit's
// frame. The frame is painted through a buffer kept from paint to paint; the
// strip must be left out of the buffer's copy as well, or it shows whatever
// the buffer held from an earlier paint (here a caption's).
TEST_F(ScrollableSkinTest, AnAttachedUpDownKeepsItsStripOfTheEditsFrame) {
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"12", WS_CHILD | WS_VISIBLE | ES_NUMBER, 10, 10, 80, 24,
                                parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0,
                                16, 24, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Attaching the buddy moves and resizes the windows, so the strip and the window rectangles
    // are read only after this.
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(spin, UDM_SETRANGE32, 0, 99);
    SkinEdit* skin = dynamic_cast<SkinEdit*>(manager->FindSkinObject(edit));
    ASSERT_NE(skin, nullptr);
    // The strip is in the edit's window coordinates. It must not be empty, or both pixel lists
    // below would be empty and compare equal without testing anything.
    const RECT strip = skin->OverlapStrip();
    ASSERT_FALSE(IsRectEmpty(&strip)) << "the up-down control overlaps its buddy by two pixels";
    fwtest::PumpPending();
    // Puts the up-down control's own painting into the strip before the first reading.
    RedrawWindow(spin, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    RECT editRect, spinRect;
    GetWindowRect(edit, &editRect);
    GetWindowRect(spin, &spinRect);
    // The strip as the up-down control painted it, in its own coordinates.
    const int x0 = editRect.left + strip.left - spinRect.left;
    // Each call takes a new capture and reads the strip's two columns row by row. For example, an
    // edit at 100 with the strip at 64 and the up-down control at 164 gives x0 = 0. The rows are
    // used unchanged, which relies on both windows sharing their top edge.
    auto stripPixels = [&] {
        const skintest::Capture c = skintest::CaptureWindow(spin);
        std::vector<COLORREF> pixels;
        for (int y = strip.top; y < strip.bottom; ++y)
            for (int x = x0; x < x0 + 2; ++x) pixels.push_back(c.At(x, y));
        return pixels;
    };
    const std::vector<COLORREF> before = stripPixels();
    // A captioned frame fills the kept buffer with its caption.
    HWND other = fwtest::CreateHost(L"别的窗口", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 400, 300);
    RedrawWindow(other, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    // The up-down control is a sibling of the edit and is not redrawn here, so anything the edit's
    // frame paints over it is still there for the second reading.
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN);
    const std::vector<COLORREF> after = stripPixels();
    DestroyWindow(other);
    EXPECT_EQ(before, after) << "the edit's frame copied old pixels over the up-down control";
    // Equality alone would also hold if both readings showed the caption colour, so that colour is
    // ruled out separately.
    for (COLORREF c : after) EXPECT_NE(Hex(fx::kCaptionActive), Hex(c));
    DestroyWindow(spin);
    DestroyWindow(edit);
}

// A read-only or disabled edit shows its parent's static colours, as the
// system's own edit does; an editable one the edit colours.
TEST_F(ScrollableSkinTest, AReadOnlyOrDisabledEditAsksForTheStaticColour) {
    // The last column is the message the skin should name for asking the parent for colours.
    const struct {
        const char* name;
        DWORD style;
        bool disabled;
        UINT message;
    } cases[] = {
        {"editable", 0, false, WM_CTLCOLOREDIT},
        {"read-only", ES_READONLY, false, WM_CTLCOLORSTATIC},
        {"disabled", 0, true, WM_CTLCOLORSTATIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"谱文", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 120, 24,
                                    parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        // The edit is disabled after creation, so the skin's answer has to follow the window's
        // present state and not just the style it was made with.
        if (c.disabled) EnableWindow(edit, FALSE);
        SkinWindow* skin = dynamic_cast<SkinWindow*>(manager->FindSkinObject(edit));
        ASSERT_NE(skin, nullptr);
        // The skin is asked directly, so nothing needs to be painted or captured.
        EXPECT_EQ(c.message, skin->GetCtlColorMessage());
        DestroyWindow(edit);
    }
}

}  // namespace
