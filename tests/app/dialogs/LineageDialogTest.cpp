// The lineage dialog on a real data file: the row it inserts into 原系表 and
// the refusals of each mode.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/DataFileFixtures.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/dialogs/LineageDialog.h"
#include "genealogy/text/LineageName.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;

// Gives each test its own data file with one volume and an open connection to it. The dialog
// writes through that connection, while the tests read the rows back by path. The two global modes
// the tests change are put back afterwards.
class LineageDialogTest : public inprocess::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Saved before the first ASSERT: TearDown runs even when SetUp fails part way, and would
        // otherwise write zeros into the global state.
        savedLaopu_ = g_appState.laopu;
        savedLimited_ = g_appState.lineageLimited;
        // The process id keeps test programs running at the same time from sharing a file.
        path_ = testsupport::ProgramFolder() + L"lineage-" + std::to_wstring(GetCurrentProcessId()) + L".ZP";
        ASSERT_TRUE(appfixture::MakeDataFile(path_, ZP_TEST_OWNER));
        bookId_ = appfixture::AddVolume(path_, L"第一卷");
        ASSERT_NE(0u, bookId_);
        ASSERT_TRUE(db_.OpenExisting(path_.c_str()));
    }
    void TearDown() override {
        g_appState.laopu = savedLaopu_;
        g_appState.lineageLimited = savedLimited_;
        // The connection has to be closed before the delete, because Windows normally refuses to
        // delete a file that is still open.
        db_.Close();
        DeleteFileW(path_.c_str());
    }

    // Sets the global modes the dialog depends on. The tests call it before they construct the
    // dialog.
    void SetModes(int laopu, int limited) {
        g_appState.laopu = laopu;
        g_appState.lineageLimited = limited;
    }

    int Run(LineageDialog& lineage, const std::function<void(DWORD, HWND)>& driver) {
        return RunDriven(lineage, IDD_LINEAGE, 0, [&](DWORD self) {
            HWND dialog = WaitForDialog(self, L"添加世系信息", IDC_LINEAGE_NAME);
            if (dialog) driver(self, dialog);
        });
    }

    // Fills every text field but leaves the start generation alone, since only the limited mode
    // asks for it and its test types the values itself. The description contains a line break so
    // that multi-line text is covered.
    static void FillFields(HWND dialog) {
        SetText(dialog, IDC_LINEAGE_NAME, L"清河张村支");
        SetText(dialog, IDC_LINEAGE_RESIDENCE, L"张村");
        SetText(dialog, IDC_LINEAGE_SIDE_TITLE, L"张村支谱");
        SetText(dialog, IDC_LINEAGE_TOP_TITLE, L"清河堂");
        SetText(dialog, IDC_LINEAGE_PREFIX, L"第");
        SetText(dialog, IDC_LINEAGE_SUFFIX, L"世");
        SetText(dialog, IDC_LINEAGE_DESCRIPTION, L"明初由清河迁来。\r\n居张村。");
    }

    std::wstring path_;
    unsigned bookId_ = 0;
    DbConnection db_;
    int savedLaopu_ = 0;
    int savedLimited_ = 0;
};

// With the limited mode off, the start generation and its label are disabled and the row is stored
// with a start of 0.
TEST_F(LineageDialogTest, StoresTheMarkedNameInOldBookMode) {
    SetModes(1, 0);
    LineageDialog lineage(db_, bookId_);
    bool startEnabled = true, labelEnabled = true;
    int result = Run(lineage, [&](DWORD, HWND dialog) {
        startEnabled = IsEnabled(dialog, IDC_LINEAGE_START);
        labelEnabled = IsEnabled(dialog, IDC_LINEAGE_START_LABEL);
        FillFields(dialog);
        inprocess::KeepScreenshot(dialog, L"lineage-dialog");
        Click(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(labelEnabled);
    ASSERT_EQ(IDOK, result);

    // The shown name, then the book's fields in their stored order.
    const String expected = LineageName::Join(L"清河张村支", L"清河张村支", L"张村支谱", L"张村支谱", L"清河堂",
                                              L"清河张村支", L"清河张村支", L"张村", L"第", L"世");
    EXPECT_EQ(std::wstring(expected), std::wstring(lineage.lineageName));
    // Stripping the markup from the stored name must give back exactly what was typed in the name
    // field.
    EXPECT_EQ(L"清河张村支", std::wstring(LineageName::StripMarkup(lineage.lineageName)));
    EXPECT_EQ(0, lineage.startGeneration);

    // Read from the file, so the checks cover what was really stored and not only what the dialog
    // object reports.
    const std::vector<appfixture::Lineage> rows = appfixture::Lineages(path_);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(lineage.newId, rows[0].id);
    EXPECT_EQ(0, rows[0].start);
    // The test enters neither a descent nor a branch; a new row is expected to hold -1 and 0 for
    // them.
    EXPECT_EQ(-1, rows[0].descent);
    EXPECT_EQ(0, rows[0].branch);
    EXPECT_EQ(std::wstring(expected), rows[0].name);
    EXPECT_EQ(bookId_, rows[0].volume);
    EXPECT_EQ(L"明初由清河迁来。\r\n居张村。", rows[0].description);
}

TEST_F(LineageDialogTest, TextFieldsTakeTheBooksPunctuation) {
    SetModes(1, 0);
    LineageDialog lineage(db_, bookId_);
    std::vector<std::wstring> typed;
    Run(lineage, [&](DWORD, HWND dialog) {
        // The description and two of the name's fields are tried with the same input: the comma is
        // replaced by its Chinese form and the asterisk dropped, so five typed characters leave
        // four. OK is never pressed, so nothing is stored.
        for (int id : {IDC_LINEAGE_NAME, IDC_LINEAGE_DESCRIPTION, IDC_LINEAGE_SUFFIX}) {
            TypeChars(GetDlgItem(dialog, id), L"张,村*支");
            typed.push_back(GetText(dialog, id));
        }
    });
    // Commas become Chinese, characters with no place in the book are refused.
    EXPECT_EQ(std::vector<std::wstring>(3, L"张，村支"), typed);
}

// The fields of the stored name refuse the delimiters that enclose its
// fields, typed or pasted; the description, stored apart, keeps them. One
// that comes in another way stops the save with a balloon.
TEST_F(LineageDialogTest, TheNameFieldsCannotCarryTheNamesDelimiters) {
    SetModes(1, 0);
    LineageDialog lineage(db_, bookId_);
    // Holds all three kinds of ASCII delimiters. The six name fields must reduce it to the four
    // characters between them, while the description loses only the brackets and braces.
    const std::wstring withDelimiters = L"东<房>[甲]{乙}";
    std::vector<std::wstring> typed, pasted;
    std::wstring balloon;
    bool storedTooEarly = true;
    int result = Run(lineage, [&](DWORD self, HWND dialog) {
        // The description must stay last: the expected list is six equal results followed by its
        // different one.
        const int fields[] = {IDC_LINEAGE_NAME,      IDC_LINEAGE_SIDE_TITLE, IDC_LINEAGE_TOP_TITLE,
                              IDC_LINEAGE_RESIDENCE, IDC_LINEAGE_PREFIX,     IDC_LINEAGE_SUFFIX,
                              IDC_LINEAGE_DESCRIPTION};
        // A failed ASSERT here leaves only the driver, not the test. The lists then stay empty and
        // the comparisons after the run fail as well.
        ASSERT_TRUE(SetClipboardText(withDelimiters));
        for (int id : fields) {
            HWND edit = GetDlgItem(dialog, id);
            SetText(dialog, id, L"");
            TypeChars(edit, withDelimiters);
            typed.push_back(GetText(dialog, id));
            // Emptied again before the paste, so the text read next comes from the clipboard and
            // not from the typing before.
            SetText(dialog, id, L"");
            SendMessageW(edit, WM_PASTE, 0, 0);
            pasted.push_back(GetText(dialog, id));
        }
        FillFields(dialog);
        // Setting the text directly passes by both the typing and the paste filter, so the
        // delimiter really reaches the check behind OK.
        SetText(dialog, IDC_LINEAGE_TOP_TITLE, L"清河<堂");
        Click(dialog, IDOK);
        balloon = WaitForBalloon(self);
        Dismiss(self);
        // Taken between the refused OK and the accepted one, the only moment when an early insert
        // can be told from the proper one.
        storedTooEarly = !appfixture::Lineages(path_).empty();
        SetText(dialog, IDC_LINEAGE_TOP_TITLE, L"清河堂");
        Click(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    std::vector<std::wstring> expected(6, L"东房甲乙");
    // The plain punctuation keeps < and > and refuses brackets and braces.
    expected.push_back(L"东<房>甲乙");
    EXPECT_EQ(expected, typed);
    EXPECT_EQ(expected, pasted);
    EXPECT_EQ(L"此项中不能有 < > [ ] { } ‘ ’ 等符号，请删去：它们是世系名称各项的分隔符。", balloon);
    EXPECT_FALSE(storedTooEarly);
    ASSERT_EQ(IDOK, result);
    const std::vector<appfixture::Lineage> rows = appfixture::Lineages(path_);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(L"清河张村支", std::wstring(LineageName::StripMarkup(rows[0].name.c_str())));
}

// With both modes on, a start generation from 1 to 999 is required. Five bad entries are refused
// in one run, then 7 is accepted and stored.
TEST_F(LineageDialogTest, LineageLimitedModeNeedsAStartGeneration) {
    SetModes(1, 1);
    // An empty field and 0 share one message, as both mean that no generation was given. The
    // eleven-digit entry does not fit in 32 bits and must still be reported as over the limit.
    struct Refused {
        const wchar_t* typed;
        const wchar_t* balloon;
    };
    // No generation is negative, and none past the bound that no book reaches.
    const Refused refused[] = {
        {L"", L"请输入世系起始世数！"},   {L"0", L"请输入世系起始世数！"},    {L"-3", L"请输入有效的世数！"},
        {L"1000", L"世数不能超过999！"}, {L"99999999999", L"世数不能超过999！"},
    };
    LineageDialog lineage(db_, bookId_);
    std::vector<std::wstring> balloons;
    bool storedTooEarly = true;
    int result = Run(lineage, [&](DWORD self, HWND dialog) {
        FillFields(dialog);
        // The other fields are filled once, before the loop. A refused OK leaves the dialog open
        // with its contents, so only the start generation changes between attempts.
        for (const Refused& r : refused) {
            SetText(dialog, IDC_LINEAGE_START, r.typed);
            Click(dialog, IDOK);
            balloons.push_back(WaitForBalloon(self));
            Dismiss(self);
        }
        storedTooEarly = !appfixture::Lineages(path_).empty();
        SetText(dialog, IDC_LINEAGE_START, L"7");
        Click(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    // Fatal on a mismatch because the loop below uses one index for both lists; a dialog that
    // never appeared would leave the balloons empty.
    ASSERT_EQ(sizeof(refused) / sizeof(refused[0]), balloons.size());
    for (size_t i = 0; i < balloons.size(); ++i)
        EXPECT_EQ(refused[i].balloon, balloons[i]) << testsupport::Utf8(refused[i].typed);
    EXPECT_FALSE(storedTooEarly);
    ASSERT_EQ(IDOK, result);
    EXPECT_EQ(7, lineage.startGeneration);
    const std::vector<appfixture::Lineage> rows = appfixture::Lineages(path_);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(7, rows[0].start);
    EXPECT_EQ(lineage.newId, rows[0].id);
}

// Two different causes must end alike: the same message, the dialog still open and no row in the
// file. The first has a working connection but the wrong mode, the second the right mode but no
// open database.
TEST_F(LineageDialogTest, NothingIsStoredWhenTheLineageCannotBeAdded) {
    struct FailureCase {
        const char* name;
        int laopu;
        bool databaseOpen;
    };
    const FailureCase cases[] = {
        {"outside old-book mode", 0, true},
        {"insert fails", 1, false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetModes(c.laopu, 0);
        // Never opened, so the insert has nothing to write to. The test's own file stays available
        // for checking that no row arrived.
        DbConnection closed;
        // Both operands are lvalues of the same type, so the conditional selects one of the two
        // connections without making a copy.
        LineageDialog lineage(c.databaseOpen ? db_ : closed, bookId_);
        std::wstring message;
        bool stayed = false;
        int result = Run(lineage, [&](DWORD self, HWND dialog) {
            FillFields(dialog);
            Click(dialog, IDOK);
            HWND box = WaitForMessageBox(self, inprocess::AppName());
            if (!box) return;
            message = MessageBoxText(box);
            AnswerMessageBox(box, IDOK);
            stayed = IsWindow(dialog) != FALSE;
        });
        EXPECT_EQ(L"添加老谱的世系信息失败！", message);
        EXPECT_TRUE(stayed);
        // The driver leaves the dialog open after the message, so the run must not report success.
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_TRUE(appfixture::Lineages(path_).empty());
    }
}

}  // namespace
