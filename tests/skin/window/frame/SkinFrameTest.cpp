// Skinned frames on real windows: the default frame skin with its menu bar,
// caption buttons, hit testing, keyboard menu access and scroll bars, in the
// program's LightBlue theme.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/window/InputDriver.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/WindowCapture.h"
#include "skin/window/frame/SkinFrame.h"
#include "skin/window/menu/MenuTracker.h"
#include "skin/window/menu/SkinMenu.h"
#include "ui/framework/FrameworkTestSupport.h"

using skintest::Centre;
using skintest::Steps;

namespace {

struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

BOOL CALLBACK CollectPopup(HWND window, LPARAM list) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (IsWindowVisible(window) && lstrcmpW(name, kSkinPopupMenuClass) == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The popup at a level of the open chain (0 the first popup), or null.
SkinMenu* OpenPopup(int level = 0) {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), &CollectPopup, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        SkinMenu* menu = SkinMenu::FromWindow(window);
        if (!menu) continue;
        while (menu->parent && !menu->parent->bar) menu = menu->parent;
        for (int i = 0; i < level && menu; ++i) menu = menu->openChild;
        return menu;
    }
    return nullptr;
}

POINT ItemPoint(SkinMenu* menu, int index) { return Centre(menu->items[index]->GetRect()); }

const UINT kOpen = 11, kSave = 12, kRecent1 = 13, kExit = 14, kCopy = 21, kAbout = 31;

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
    AppendMenuW(edit, MF_STRING, kCopy, L"复制(&C)\tCtrl+C");
    AppendMenuW(edit, MF_STRING | MF_GRAYED, kCopy + 1, L"粘贴(&P)\tCtrl+V");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, kAbout, L"关于(&A)");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"文件(&F)");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"编辑(&E)");
    AppendMenuW(bar, MF_POPUP | MF_RIGHTJUSTIFY, reinterpret_cast<UINT_PTR>(help), L"帮助(&H)");
    return bar;
}

class FrameTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        ASSERT_TRUE(LoadTheme());
        SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &savedDelay_, 0);
        skintest::MouseMove(POINT{2, 1000});
    }

    void TearDown() override {
        SystemParametersInfoW(SPI_SETMENUSHOWDELAY, savedDelay_, nullptr, 0);
        for (HWND window : windows_) DestroyWindow(window);
        fwtest::PumpPending();
        fwtest::TakeQuit();
        SkinnedTest::TearDown();
    }

    HWND Create(DWORD style, HMENU menu = nullptr, int x = 60, int y = 60, int width = 480, int height = 360,
                DWORD exStyle = 0) {
        HWND window = fwtest::CreateHost(L"张氏宗谱 - 录入", style, x, y, width, height, nullptr,
                                         [this](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
                                             log.push_back(Note{message, wParam, lParam});
                                             return false;
                                         });
        if (exStyle) {
            SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | exStyle);
        }
        if (menu) SetMenu(window, menu);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        windows_.push_back(window);
        return window;
    }

    static SkinFrame* FrameOf(HWND window) {
        return dynamic_cast<SkinFrame*>(SkinManager::Current()->FindSkinObject(window));
    }

    static POINT ToScreen(HWND window, POINT windowPoint) {
        RECT r;
        GetWindowRect(window, &r);
        return POINT{r.left + windowPoint.x, r.top + windowPoint.y};
    }

    // A point of a bar item in screen coordinates.
    static POINT BarItemPoint(HWND window, int index) {
        SkinFrame* frame = FrameOf(window);
        return ToScreen(window, Centre(frame->barModel->items[index]->rect));
    }

    int Count(UINT message, WPARAM wParam) const {
        int n = 0;
        for (const Note& note : log) n += note.message == message && note.wParam == wParam;
        return n;
    }

    std::vector<Note> log;

private:
    std::vector<HWND> windows_;
    UINT savedDelay_ = 400;
};

TEST_F(FrameTest, ScreenshotOfAWindowWithMenuBarScrollBarsAndAnOpenSubmenu) {
    HWND window = Create(WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, MakeMenuBar());
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 99, 20, 30, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    info.nMax = 199;
    info.nPos = 0;
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    ASSERT_TRUE(fwtest::Activate(window));
    SystemParametersInfoW(SPI_SETMENUSHOWDELAY, 30, nullptr, 0);
    bool saved = false;
    Steps steps;
    steps.Do([&] { skintest::Click(BarItemPoint(window, 0)); })
        .WaitFor([] { return OpenPopup() != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(), 2)); })
        .WaitFor([] { return OpenPopup(1) != nullptr; })
        .Do([] { skintest::MouseMove(ItemPoint(OpenPopup(1), 1)); })
        .Then([] { return OpenPopup(1)->selected == 1; },
              [&] {
                  fwtest::Pump(50);
                  saved = skintest::SaveScreenshot(L"skin_frame_menu",
                                                   {window, OpenPopup()->window, OpenPopup(1)->window});
                  skintest::PressKey(VK_ESCAPE);
                  skintest::PressKey(VK_ESCAPE);
                  skintest::PressKey(VK_ESCAPE);
              })
        .WaitFor([] { return OpenPopup() == nullptr; });
    steps.Pump();
    EXPECT_TRUE(saved);
}

}  // namespace
