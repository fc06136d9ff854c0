// Skinned dialogs with a control of every skinned class, each created,
// shown, painted and closed: afterwards the GDI objects, the thread's windows
// and the skin objects in the manager's map are what they were before. Fifty
// rounds show a leak of even one object per dialog; the skin bench runs the
// same check over a thousand of the program's own dialogs.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "support/TestSupport.h"
#include "ui/framework/DialogTemplate.h"
#include "ui/framework/FrameworkTestSupport.h"

namespace {

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class DialogReliabilityTest : public skintest::SkinnedTest {};

TEST_F(DialogReliabilityTest, SkinnedDialogsGiveBackEverythingTheyTake) {
    ASSERT_TRUE(LoadTheme());
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_BAR_CLASSES |
                                                   ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);

    DialogTemplate dialog(L"可靠性", 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME, 20, 20, 300,
                          200);
    const struct {
        const wchar_t* className;
        DWORD style;
        short x, y, cx, cy;
    } controls[] = {
        {L"Button", BS_PUSHBUTTON, 5, 5, 50, 14},
        {L"Button", BS_AUTOCHECKBOX, 60, 5, 50, 12},
        {L"Button", BS_AUTORADIOBUTTON, 115, 5, 50, 12},
        {L"Button", BS_GROUPBOX, 170, 5, 120, 40},
        {L"Edit", ES_MULTILINE | WS_VSCROLL | WS_BORDER, 5, 25, 80, 40},
        {L"ListBox", WS_VSCROLL | WS_BORDER | LBS_NOTIFY, 90, 25, 70, 40},
        {L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 5, 70, 80, 60},
        {L"ScrollBar", SBS_HORZ, 90, 70, 70, 10},
        {WC_LISTVIEWW, LVS_REPORT | WS_BORDER, 5, 90, 90, 50},
        {WC_TREEVIEWW, TVS_HASLINES | WS_BORDER, 100, 90, 70, 50},
        {PROGRESS_CLASSW, 0, 175, 50, 110, 10},
        {TRACKBAR_CLASSW, TBS_AUTOTICKS, 175, 65, 110, 20},
        {UPDOWN_CLASSW, 0, 175, 90, 10, 20},
        {WC_TABCONTROLW, 0, 190, 90, 100, 50},
        {DATETIMEPICK_CLASSW, 0, 5, 145, 90, 14},
        {STATUSCLASSNAMEW, 0, 0, 0, 0, 0},
    };
    WORD id = 100;
    for (const auto& c : controls)
        ASSERT_TRUE(dialog.AddControlByClassName(c.className, L"", WS_CHILD | WS_VISIBLE | c.style, 0, c.x, c.y, c.cx,
                                                 c.cy, id++));

    auto openAndClose = [&] {
        HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), nullptr, &PlainDialogProc, 0);
        if (!window) return false;
        HWND list = GetDlgItem(window, 105);
        for (int i = 0; i < 8; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"条目"));
        SendMessageW(GetDlgItem(window, 110), PBM_SETPOS, 40, 0);
        ShowWindow(window, SW_SHOWNA);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        fwtest::PumpPending();
        const bool skinned = manager->FindSkinObject(window) && manager->FindSkinObject(list);
        DestroyWindow(window);
        fwtest::PumpPending();
        return skinned;
    };
    // The first dialogs fill the caches that live as long as the theme.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(openAndClose());
    const int gdiBefore = testsupport::LiveGdiObjects();
    const int windowsBefore = testsupport::ThreadWindows();
    const int objectsBefore = manager->windowMap.GetCount();

    for (int i = 0; i < 50; ++i) ASSERT_TRUE(openAndClose()) << "dialog " << i;

    EXPECT_EQ(testsupport::ThreadWindows(), windowsBefore);
    EXPECT_EQ(manager->windowMap.GetCount(), objectsBefore);
    if (gdiBefore < 0) {
        GTEST_SKIP() << "no GDI object count on this system";
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), gdiBefore);
}

}  // namespace
