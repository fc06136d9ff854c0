// The dialogs run inside the test program, driven from a second thread: the
// generation modes of the input dialog, which only the entry dialogs use, and
// what the start dialog leaves in g_appState for them.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/DataFileFixtures.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/dialogs/InputDialog.h"
#include "app/dialogs/StartDialog.h"
#include "foundation/ModuleState.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;

const std::wstring kAppName = inprocess::AppName();

using InProcessDialogTest = inprocess::DialogTest;

// Goes through two refusals and one acceptance in a single run, which also shows that a refused OK
// keeps the dialog open for another try.
TEST_F(InProcessDialogTest, RootGenerationTakesOnlyAPositiveNumber) {
    InputDialog input;
    std::wstring label, balloonEmpty, balloonZero;
    LONG_PTR editStyle = 0;
    int result = RunDriven(input, IDD_INPUT, kInputRootGeneration, [&](DWORD self) {
        HWND dialog = WaitForDialog(self, L"指定世数", IDC_INPUT_TEXT);
        // Returning early leaves the captured strings empty, so the expectations after the run
        // fail and no wait hangs on a missing window.
        if (!dialog) return;
        label = GetText(dialog, IDC_INPUT_LABEL);
        editStyle = GetWindowLongPtrW(GetDlgItem(dialog, IDC_INPUT_TEXT), GWL_STYLE);
        Click(dialog, IDOK);
        balloonEmpty = WaitForBalloon(self);
        // Each balloon is dismissed before the next OK, so that the following wait cannot pick up
        // the old one.
        Dismiss(self);
        // Zero consists of digits, so the edit's number style does not stop it; the check behind
        // OK has to.
        SetText(dialog, IDC_INPUT_TEXT, L"0");
        Click(dialog, IDOK);
        balloonZero = WaitForBalloon(self);
        Dismiss(self);
        SetText(dialog, IDC_INPUT_TEXT, L"12");
        Click(dialog, IDOK);
        // Holds the driver until OK has been handled and the window is gone, so the run ends
        // through the dialog's own result.
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    EXPECT_EQ(L"请输入此人的世数：", label);
    EXPECT_TRUE(editStyle & ES_NUMBER);
    EXPECT_EQ(L"请输入要添加的这个人的世数。", balloonEmpty);
    EXPECT_EQ(L"请输入有效的世数！", balloonZero);
    EXPECT_EQ(IDOK, result);
    // An accepted entry is handed back in two forms, the parsed number and the text as typed.
    EXPECT_EQ(12, input.generation);
    EXPECT_EQ(L"12", std::wstring(input.text));
}

// The mode shows whatever number the caller stored, even -1, which is no valid generation. The
// field is therefore filled from the start, and both rows then replace the value with 3.
TEST_F(InProcessDialogTest, ChangeGenerationShowsTheStoredValueAsItIs) {
    struct ShownCase {
        int generation;
        const wchar_t* shown;
    };
    const ShownCase cases[] = {{7, L"7"}, {-1, L"-1"}};
    for (const ShownCase& c : cases) {
        InputDialog input;
        input.generation = c.generation;
        std::wstring shown, balloonEmpty;
        int result = RunDriven(input, IDD_INPUT, kInputChangeGeneration, [&](DWORD self) {
            HWND dialog = WaitForDialog(self, L"修改世数", IDC_INPUT_TEXT);
            if (!dialog) return;
            shown = GetText(dialog, IDC_INPUT_TEXT);
            // The prefilled value has to be removed first, or OK would never reach the check for
            // an empty field.
            SetText(dialog, IDC_INPUT_TEXT, L"");
            Click(dialog, IDOK);
            balloonEmpty = WaitForBalloon(self);
            Dismiss(self);
            SetText(dialog, IDC_INPUT_TEXT, L"3");
            Click(dialog, IDOK);
            WaitUntil([&] { return !IsWindow(dialog); });
        });
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(L"请输入修改后的世数。", balloonEmpty);
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(3, input.generation);
    }
}

TEST_F(InProcessDialogTest, RenameToTheSameNameEndsWithCancel) {
    InputDialog input(L"C:\\no-such-folder\\none.ZP");
    // Set before the run because it is both the name shown and the one the entry is compared with.
    input.text = L"第一卷";
    std::wstring caption, shown;
    int result = RunDriven(input, IDD_INPUT, kInputRenameVolume, [&](DWORD self) {
        HWND dialog = WaitForDialog(self, L"修改分卷名称", IDC_INPUT_TEXT);
        if (!dialog) return;
        caption = WindowText(dialog);
        shown = GetText(dialog, IDC_INPUT_TEXT);
        // The file is never opened: an unchanged name needs no work.
        Click(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    EXPECT_EQ(L"修改分卷名称", caption);
    EXPECT_EQ(L"第一卷", shown);
    // Although OK was pressed, the result is cancel, which tells the caller that nothing was
    // renamed.
    EXPECT_EQ(IDCANCEL, result);
}

// Builds a data file with two volumes, picks the file and the second volume, and checks that the
// name, the volume id and an open database are left in the global state.
TEST_F(InProcessDialogTest, StartDialogLeavesTheChoiceInTheAppState) {
    // The start dialog lists the data files of the running program's folder.
    const std::wstring name = L"app-tests-" + std::to_wstring(GetCurrentProcessId()) + L".ZP";
    const std::wstring path = testsupport::ProgramFolder() + name;
    // The destructor also runs when an ASSERT leaves the test early. The database is closed first
    // because Windows normally refuses to delete a file that is still open, and closing it also
    // keeps later tests from inheriting the connection.
    struct Cleanup {
        const std::wstring& path;
        ~Cleanup() {
            g_appState.database.Close();
            DeleteFileW(path.c_str());
        }
    } cleanup{path};
    // Made for the settings that the test program carries (1, 0, 5).
    ASSERT_TRUE(appfixture::MakeDataFile(path, ZP_TEST_OWNER, 1, nullptr, {1, 0, 5}));
    // A first volume exists only so that choosing the second proves the selection is followed, and
    // not simply the first entry.
    ASSERT_NE(0u, appfixture::AddVolume(path, L"第一卷"));
    const unsigned bookId = appfixture::AddVolume(path, L"第二卷");
    ASSERT_NE(0u, bookId);

    StartDialog start;
    int result = RunDriven(start, IDD_START, 0, [&](DWORD self) {
        HWND dialog = WaitForDialog(self, kAppName, IDC_DATA_FILE);
        if (!dialog) return;
        // The file is chosen before the volume because the volume's name is looked up in the list
        // as it stands at that moment.
        SelectComboItem(dialog, IDC_DATA_FILE, FindComboItem(dialog, IDC_DATA_FILE, name));
        SelectComboItem(dialog, IDC_VOLUME, FindComboItem(dialog, IDC_VOLUME, L"第二卷"));
        Click(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(name, std::wstring(g_appState.dataFileName));
    EXPECT_EQ(L"第二卷", std::wstring(g_appState.volumeName));
    EXPECT_EQ(bookId, g_appState.volumeId);
    // Fatal on failure, since the table query that follows needs an open connection.
    ASSERT_TRUE(g_appState.database.IsOpen());
    // The volume's name is also the name of its table, so finding it shows that the connection
    // belongs to the chosen file.
    EXPECT_TRUE(g_appState.database.TableExists(L"第二卷"));
}

}  // namespace
