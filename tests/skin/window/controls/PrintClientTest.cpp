// WM_PRINTCLIENT on the skinned controls: with PRF_CLIENT the skin paints
// into the given DC and answers 1, so that a parent that prints its children
// gets the themed look.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "ControlTestSupport.h"
#include "support/TestSupport.h"
#include "ui/framework/FrameworkTestSupport.h"

using namespace ctltest;

namespace {

TEST_F(ControlSkinTest, PrintedControlsCarryTheirThemedLook) {
    ASSERT_TRUE(LoadFixtureTheme());
    struct Case {
        const wchar_t* className;
        DWORD style;
        POINT at;
        COLORREF colour;
    } const cases[] = {
        {L"Button", BS_PUSHBUTTON, {2, 2}, PartColor(kButton, 1, 1)},
        {L"Button", BS_AUTOCHECKBOX, {6, 15}, PartColor(kButton, 3, 1)},
        {L"ComboBox", CBS_DROPDOWNLIST, {0, 10}, PartColor(kComboBox, 0, 1)},
        {WC_HEADERW, 0, {2, 2}, PartColor(kHeader, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.className));
        HWND control = CreateControl(c.className, L"", c.style, 10, 10, 120, 30);
        Settle();
        fwtest::Canvas canvas(120, 30, RGB(1, 2, 3));
        EXPECT_EQ(SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc), PRF_CLIENT), 1);
        EXPECT_EQ(Describe(canvas.Pixel(c.at.x, c.at.y)), Describe(c.colour));
        // Nothing to print into: still answered.
        EXPECT_EQ(SendMessageW(control, WM_PRINTCLIENT, 0, PRF_CLIENT), 1);
        DestroyWindow(control);
    }
}

}  // namespace
