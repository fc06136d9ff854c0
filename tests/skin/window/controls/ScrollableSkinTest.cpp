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

#include "skin/window/SkinFixtureTheme.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/WindowCapture.h"
#include "skin/window/frame/SkinWindow.h"
#include "ui/framework/FrameworkTestSupport.h"

using skintest::Hex;
namespace fx = skintest::fixture;

namespace {

const int kItems = 40;

class ScrollableSkinTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        ASSERT_TRUE(skintest::LoadFixtureTheme());
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
        parent = fwtest::CreateHost(L"滚动内容", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                                    [](HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; });
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        fwtest::PumpPending();
        SkinnedTest::TearDown();
    }

    // Checks that the painted vertical bar shows the thumb where the
    // control's scroll information puts it now.
    void ExpectThumbInStep(HWND control) {
        fwtest::PumpPending();
        UpdateWindow(control);
        SkinWindow* skin = dynamic_cast<SkinWindow*>(manager->FindSkinObject(control));
        ASSERT_NE(skin, nullptr);
        ASSERT_TRUE(skin->bars[SB_VERT].present);
        SCROLLINFO info = {sizeof(info), SIF_ALL};
        ASSERT_TRUE(GetScrollInfo(control, SB_VERT, &info));
        ScrollBarState expected = {};
        expected.vertical = 1;
        expected.barId = SB_VERT;
        expected.present = 1;
        skin->LayoutScrollBar(skin->bars[SB_VERT].rect, expected, info);
        const skintest::Capture c = skintest::CaptureWindow(control);
        const int x = (expected.rect.left + expected.rect.right) / 2;
        const int middle = (expected.thumbStart + expected.thumbEnd) / 2;
        SCOPED_TRACE("position " + std::to_string(info.nPos) + ", thumb " + std::to_string(expected.thumbStart) +
                     ".." + std::to_string(expected.thumbEnd));
        EXPECT_EQ(Hex(fx::ThumbVert(1)), Hex(c.At(x, middle)));
        if (expected.thumbStart - expected.trackStart > 2) {
            EXPECT_EQ(Hex(fx::TrackBeforeVert(1)), Hex(c.At(x, expected.thumbStart - 2)));
        }
        if (expected.trackEnd - expected.thumbEnd > 2) {
            EXPECT_EQ(Hex(fx::TrackAfterVert(1)), Hex(c.At(x, expected.thumbEnd + 1)));
        }
    }

    HWND parent = nullptr;
};

TEST_F(ScrollableSkinTest, ScrolledContentMovesTheSkinnedThumb) {
    struct Case {
        const char* name;
        const wchar_t* className;
        DWORD style;
        std::function<void(HWND)> fill, scrollDown, scrollHome;
    } const cases[] = {
        {"list box", L"ListBox", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT,
         [](HWND w) {
             for (int i = 0; i < kItems; ++i)
                 SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
         },
         [](HWND w) { SendMessageW(w, LB_SETTOPINDEX, 20, 0); },
         [](HWND w) { SendMessageW(w, LB_SETTOPINDEX, 0, 0); }},
        {"edit", L"Edit", WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL,
         [](HWND w) {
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
                 TVINSERTSTRUCTW insert = {};
                 insert.hInsertAfter = TVI_LAST;
                 insert.item.mask = TVIF_TEXT;
                 insert.item.pszText = &text[0];
                 SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
             }
         },
         [](HWND w) { SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0); },
         [](HWND w) { SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0); }},
        {"list view", WC_LISTVIEWW, WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER,
         [](HWND w) {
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
        fwtest::PumpPending();
        c.fill(control);
        {
            SCOPED_TRACE("filled");
            ExpectThumbInStep(control);
        }
        c.scrollDown(control);
        SCROLLINFO info = {sizeof(info), SIF_POS};
        GetScrollInfo(control, SB_VERT, &info);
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

}  // namespace
