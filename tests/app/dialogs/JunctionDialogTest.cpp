// The junction dialog of a broken-lineage text: what it shows, its numeric
// fields, and the checks of its OK.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/dialogs/JunctionDialog.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;

class JunctionDialogTest : public inprocess::DialogTest {
protected:
    // Returns the dialog's result. A driver may return with the dialog still open; the run then
    // ends with IDCANCEL, which the refused rows of the OK test rely on.
    int Run(JunctionDialog& junction, const std::function<void(DWORD, HWND)>& driver) {
        return RunDriven(junction, IDD_JUNCTION, 0, [&](DWORD self) {
            HWND dialog = WaitForDialog(self, L"定位断代谱文衔接点", IDC_JUNCTION_PREDECESSOR);
            if (dialog) driver(self, dialog);
        });
    }
};

// The dialog only displays the caller's values here. The three rows are all fields filled, none
// filled, and one missing generation, which alone is enough to keep OK disabled.
TEST_F(JunctionDialogTest, ShowsTheGivenValuesAndEnablesOkOnlyWhenAllAreFilled) {
    struct ShownCase {
        int generation1;
        const wchar_t* predecessor;
        int generation2;
        const wchar_t* shown1;
        const wchar_t* shown2;
        bool okEnabled;
    };
    const ShownCase cases[] = {
        {3, L"张文", 5, L"3", L"5", true},
        {0, L"", 0, L"", L"", false},
        // A generation of 0 is shown as nothing.
        {0, L"张文", 5, L"", L"5", false},
    };
    for (const ShownCase& c : cases) {
        // SCOPED_TRACE output is narrow text, so the wide strings are converted to UTF-8 first.
        SCOPED_TRACE(testsupport::Utf8(c.shown1) + "/" + testsupport::Utf8(c.shown2));
        JunctionDialog junction;
        junction.generation1 = c.generation1;
        junction.predecessor = c.predecessor;
        junction.generation2 = c.generation2;
        std::wstring shown1, name, shown2;
        // Starts as the opposite of what the row expects, so a driver that never ran cannot pass.
        bool okEnabled = !c.okEnabled;
        Run(junction, [&](DWORD, HWND dialog) {
            shown1 = GetText(dialog, IDC_JUNCTION_GENERATION1);
            name = GetText(dialog, IDC_JUNCTION_PREDECESSOR);
            shown2 = GetText(dialog, IDC_JUNCTION_GENERATION2);
            okEnabled = IsEnabled(dialog, IDOK);
            // Only the first row enables OK, so one picture is kept, with every field filled.
            if (c.okEnabled) inprocess::KeepScreenshot(dialog, L"junction-dialog");
        });
        EXPECT_EQ(c.shown1, shown1);
        EXPECT_EQ(c.predecessor, name);
        EXPECT_EQ(c.shown2, shown2);
        EXPECT_EQ(c.okEnabled, okEnabled);
    }
}

// Follows the state of OK through one run: one field filled, all filled, then the name emptied
// again. The flags start opposite to the expected values.
TEST_F(JunctionDialogTest, OkFollowsTheFieldsAsTheyAreTyped) {
    JunctionDialog junction;
    bool afterFirst = true, afterAll = false, afterEmptied = true;
    std::wstring typed1, typed2;
    Run(junction, [&](DWORD, HWND dialog) {
        // Digits only, at most three of them.
        TypeChars(GetDlgItem(dialog, IDC_JUNCTION_GENERATION1), L"1a2-345");
        // Of "1a2-345" the letter and the minus are refused, 1, 2 and 3 fill the field, and 4 and
        // 5 exceed its length, which leaves "123".
        typed1 = GetText(dialog, IDC_JUNCTION_GENERATION1);
        afterFirst = IsEnabled(dialog, IDOK);
        SetText(dialog, IDC_JUNCTION_PREDECESSOR, L"张文");
        // The point is refused and the digits join, so this becomes 25 and not 2.
        TypeChars(GetDlgItem(dialog, IDC_JUNCTION_GENERATION2), L"2.5");
        typed2 = GetText(dialog, IDC_JUNCTION_GENERATION2);
        afterAll = IsEnabled(dialog, IDOK);
        // OK must be disabled again when a field is emptied, not only enabled when the last one is
        // filled.
        SetText(dialog, IDC_JUNCTION_PREDECESSOR, L"");
        afterEmptied = IsEnabled(dialog, IDOK);
    });
    EXPECT_EQ(L"123", typed1);
    EXPECT_EQ(L"25", typed2);
    EXPECT_FALSE(afterFirst);
    EXPECT_TRUE(afterAll);
    EXPECT_FALSE(afterEmptied);
}

// Each row sets all three fields and sends OK. A row with a message must leave the dialog open and
// the caller's values untouched; the one without must close it and hand the new values over.
TEST_F(JunctionDialogTest, OkChecksTheGenerationsAndTheName) {
    struct OkCase {
        const wchar_t* generation1;
        const wchar_t* predecessor;
        const wchar_t* generation2;
        const wchar_t* message;  // null: accepted
    };
    // The rows also fix the order of the checks. With 3 and 0, or 3 and -5, the second generation
    // is also not greater than the first, yet the zero or invalid message is expected, so those
    // checks come before the comparison. Equal generations such as 5 and 5 are refused too: the
    // second must be strictly greater.
    const OkCase cases[] = {
        {L"5", L"张文", L"5", L"当前谱文所对应的世数应大于其前辈的世数！"},
        {L"9", L"张文", L"5", L"当前谱文所对应的世数应大于其前辈的世数！"},
        {L"0", L"张文", L"5", L"世数不能为0！"},
        {L"3", L"张文", L"0", L"世数不能为0！"},
        // The edits let a leading minus sign through: no generation is negative.
        {L"-3", L"张文", L"5", L"请输入有效的世数！"},
        {L"3", L"张文", L"-5", L"请输入有效的世数！"},
        {L"3", L"", L"5", L"请输入其前辈的谱名！"},
        {L"3", L"张文", L"12", nullptr},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.generation1) + " " + testsupport::Utf8(c.predecessor) + " " +
                     testsupport::Utf8(c.generation2));
        JunctionDialog junction;
        // None of these starting values occurs in the table, so a value written by a refused OK
        // would be noticed.
        junction.generation1 = 1;
        junction.predecessor = L"原来的";
        junction.generation2 = 2;
        std::wstring message;
        bool stayed = false;
        int result = Run(junction, [&](DWORD self, HWND dialog) {
            SetText(dialog, IDC_JUNCTION_GENERATION1, c.generation1);
            SetText(dialog, IDC_JUNCTION_PREDECESSOR, c.predecessor);
            SetText(dialog, IDC_JUNCTION_GENERATION2, c.generation2);
            // Sent straight to the dialog: an empty name disables the button.
            PostCommand(dialog, IDOK);
            // An accepted entry brings no message box, so the driver only waits for the window to
            // go.
            if (!c.message) {
                WaitUntil([&] { return !IsWindow(dialog); });
                return;
            }
            HWND box = WaitForMessageBox(self, inprocess::AppName());
            if (!box) return;
            message = MessageBoxText(box);
            AnswerMessageBox(box, IDOK);
            // Read after the box is answered: the refusal must return to the dialog, not end it.
            stayed = IsWindow(dialog) != FALSE;
        });
        if (c.message) {
            EXPECT_EQ(c.message, message);
            EXPECT_TRUE(stayed);
            // The driver returned without closing the dialog, so this is the result of a run that
            // was never accepted.
            EXPECT_EQ(IDCANCEL, result);
            // A refused OK leaves the caller's values alone.
            EXPECT_EQ(1, junction.generation1);
            EXPECT_EQ(L"原来的", std::wstring(junction.predecessor));
            EXPECT_EQ(2, junction.generation2);
        } else {
            EXPECT_EQ(IDOK, result);
            // These values belong to the table's single accepted row. Another accepted row would
            // need its expected values in the table.
            EXPECT_EQ(3, junction.generation1);
            EXPECT_EQ(L"张文", std::wstring(junction.predecessor));
            EXPECT_EQ(12, junction.generation2);
        }
    }
}

}  // namespace
