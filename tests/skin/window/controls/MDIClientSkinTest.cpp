// The MDI client's skin on a real MDI frame: it is linked to its frame while
// it lives, keeps a maximized child's skinned frame outside the client area,
// and lets the system tile the children with the system's frame sizes, the
// skinned frames coming back on the recalculation timer.

#include <gtest/gtest.h>
#include <windows.h>

#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/controls/SkinMDIClient.h"
#include "skin/window/frame/SkinWindow.h"
#include "support/TestSupport.h"
#include "ui/framework/FrameworkTestSupport.h"

namespace {

const wchar_t kFrameClass[] = L"ZpMdiFrameTest";
const wchar_t kChildClass[] = L"ZpMdiChildTest";

HWND g_client = nullptr;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefFrameProcW(window, g_client, message, wParam, lParam);
}

class MDIClientSkinTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        ASSERT_TRUE(LoadTheme());
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW frameClass = {};
        frameClass.lpfnWndProc = &FrameProc;
        frameClass.hInstance = instance;
        frameClass.lpszClassName = kFrameClass;
        frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        RegisterClassW(&frameClass);
        WNDCLASSW childClass = {};
        childClass.lpfnWndProc = &DefMDIChildProcW;
        childClass.hInstance = instance;
        childClass.lpszClassName = kChildClass;
        childClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&childClass);
        g_client = nullptr;
        frame = CreateWindowExW(0, kFrameClass, L"多文档", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 40, 40,
                                500, 400, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(frame, nullptr);
        CLIENTCREATESTRUCT create = {};
        create.idFirstChild = 50000;
        g_client = CreateWindowExW(WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
                                   WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 480, 340,
                                   frame, nullptr, instance, &create);
        ASSERT_NE(g_client, nullptr);
        fwtest::PumpPending();
    }
    void TearDown() override {
        if (frame) DestroyWindow(frame);
        g_client = nullptr;
        fwtest::PumpPending();
        UnregisterClassW(kFrameClass, GetModuleHandleW(nullptr));
        UnregisterClassW(kChildClass, GetModuleHandleW(nullptr));
        SkinnedTest::TearDown();
    }

    HWND CreateChild(const wchar_t* title, DWORD style) {
        MDICREATESTRUCTW create = {};
        create.szClass = kChildClass;
        create.szTitle = title;
        create.hOwner = GetModuleHandleW(nullptr);
        create.x = create.y = CW_USEDEFAULT;
        create.cx = 200;
        create.cy = 150;
        create.style = style;
        HWND child = reinterpret_cast<HWND>(SendMessageW(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
        fwtest::PumpPending();
        return child;
    }
    SkinWindow* SkinOf(HWND window) { return dynamic_cast<SkinWindow*>(manager->FindSkinObject(window)); }

    HWND frame = nullptr;
};

TEST_F(MDIClientSkinTest, TheClientIsLinkedToItsFrameWhileItLives) {
    SkinMDIClient* client = dynamic_cast<SkinMDIClient*>(manager->FindSkinObject(g_client));
    ASSERT_NE(client, nullptr);
    SkinWindow* frameSkin = SkinOf(frame);
    ASSERT_NE(frameSkin, nullptr);
    EXPECT_EQ(client->linkedFrame, frameSkin);
    EXPECT_EQ(frameSkin->linkedMdiClient, client);
    DestroyWindow(g_client);
    fwtest::PumpPending();
    EXPECT_EQ(frameSkin->linkedMdiClient, nullptr);
}

TEST_F(MDIClientSkinTest, AMaximizedChildHasItsSkinnedFrameOutsideTheClient) {
    HWND child = CreateChild(L"子窗口", WS_MAXIMIZE);
    ASSERT_NE(child, nullptr);
    SkinWindow* skin = SkinOf(child);
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->IsSkinActive());
    // A size of the client lays the maximized child out again.
    SetWindowPos(g_client, nullptr, 0, 0, 470, 330, SWP_NOMOVE | SWP_NOZORDER);
    fwtest::PumpPending();
    RECT client = {}, window = {};
    GetClientRect(g_client, &client);
    GetWindowRect(child, &window);
    MapWindowPoints(nullptr, g_client, reinterpret_cast<POINT*>(&window), 2);
    const RECT& m = skin->margins;
    EXPECT_GT(m.left + m.top, 0);
    EXPECT_EQ(window.left, -m.left);
    EXPECT_EQ(window.top, -m.top);
    EXPECT_EQ(window.right, client.right + m.right);
    EXPECT_EQ(window.bottom, client.bottom + m.bottom);
    // Its client area fills the MDI client's exactly.
    RECT childClient = {};
    GetClientRect(child, &childClient);
    EXPECT_EQ(childClient.right, client.right);
    EXPECT_EQ(childClient.bottom, client.bottom);
}

TEST_F(MDIClientSkinTest, TilingLeavesTheLayoutToTheSystemAndSetsTheRecalculationTimer) {
    HWND first = CreateChild(L"甲", 0);
    HWND second = CreateChild(L"乙", 0);
    ASSERT_TRUE(first && second);
    const LRESULT tiled = SendMessageW(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    // The system's answer reaches the caller; Wine's MDI client answers 0
    // where Windows answers TRUE, so the answer is checked on Windows only.
    if (!testsupport::IsWine()) {
        EXPECT_TRUE(tiled);
    }
    fwtest::PumpPending();
    RECT a = {}, b = {};
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    // Side by side, as the system tiles them.
    EXPECT_EQ(a.top, b.top);
    EXPECT_NE(a.left, b.left);
    for (HWND child : {first, second}) {
        SkinWindow* skin = SkinOf(child);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->nestedRecalc, 0);
        // The timer that restores the skinned frame is pending on each child.
        EXPECT_TRUE(KillTimer(child, kRecalcFrameTimer));
    }
}

}  // namespace
