// The simple-entry dialog run inside the test program, so that a file layer
// that fails reads can be put under it: a data file with a page whose every
// read fails (a bad sector), and one that does not answer at all any more
// (its drive or share went away), loaded as a user opens them.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/DataFileFixtures.h"
#include "app/EntryDialogDriver.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/dialogs/SimpleEntryDialog.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/FailingFileLayer.h"
#include "support/TestSupport.h"
#include "ui/framework/Controls.h"

namespace {

using namespace guidriver;
using entrydriver::kDamageWarning;
using entrydriver::kUnreadable;
using testsupport::Utf8;
using File = storetest::FailingFileLayer::File;
using Call = storetest::FailingFileLayer::Call;

const std::wstring kAppName = inprocess::AppName();
const std::wstring kVolume = L"第一卷";

// 300 persons as the dialog stores them (neither parent nor generation),
// three or four to a page of the volume's records.
class SimpleDialogTest : public inprocess::DialogTest {
protected:
    static constexpr int kPersons = 300;

    void SetUp() override {
        inprocess::DialogTest::SetUp();
        ASSERT_TRUE(LoadRichEditLibrary(L"Msftedit.dll"));
        ASSERT_TRUE(disk_.Installed());
        static int counter = 0;
        fileName_ = L"simple-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".ZP";
        path_ = testsupport::ProgramFolder() + fileName_;
        DeleteFileW(path_.c_str());
        ASSERT_TRUE(appfixture::MakeDataFile(path_, ZP_TEST_OWNER));
        bookId_ = appfixture::AddVolume(path_, kVolume);
        ASSERT_NE(0u, bookId_);
        ASSERT_TRUE(appfixture::AddFamily(path_, kVolume, static_cast<int>(bookId_), kPersons, 12, false));
        g_appState.laopu = 0;
    }

    void TearDown() override {
        disk_.FailPage(0);
        disk_.FailEveryRead(false);
        g_appState.database.Close();
        DeleteFileW(path_.c_str());
    }

    // Opens the data file as the start dialog leaves it, then runs the
    // dialog with the driver on a second thread; the driver gets the dialog
    // once it shows (null when it never does). DoModal's result.
    int Run(const std::function<void(HWND dialog, DWORD self)>& driver,
            const std::function<void()>& opened = nullptr) {
        EXPECT_TRUE(g_appState.database.OpenExisting(path_.c_str()));
        g_appState.dataFileName = fileName_.c_str();
        g_appState.volumeName = kVolume.c_str();
        g_appState.volumeId = bookId_;
        if (opened) opened();
        SimpleEntryDialog dialog;
        const int result = RunDriven(dialog, IDD_SIMPLE_ENTRY, 0, [&](DWORD self) {
            HWND window = nullptr;
            WaitUntil([&] {
                std::vector<HWND> found = TopLevelWindows(self, [](HWND w) {
                    return GetDlgItem(w, IDC_SIMPLE_RECENT) != nullptr && IsWindowVisible(w);
                });
                window = found.empty() ? nullptr : found.front();
                return window != nullptr || WaitForMessageBox(self, kAppName, 0) != nullptr;
            });
            driver(window, self);
        });
        EXPECT_FALSE(g_appState.database.IsOpen()) << "the dialog closes the data file";
        return result;
    }

    static std::wstring OpeningWarning(HWND dialog, DWORD self) {
        return entrydriver::OpeningWarning(self, dialog, [&] { PostCommand(dialog, IDC_SIMPLE_FIND); });
    }

    // Every record listed under 全部显示.
    static std::vector<std::wstring> ShowAll(HWND dialog) {
        EXPECT_TRUE(SendCommand(dialog, IDC_SIMPLE_SHOW_ALL));
        return ListBoxItems(dialog, IDC_SIMPLE_RECENT);
    }

    storetest::FailingFileLayer disk_;
    std::wstring fileName_;
    std::wstring path_;
    unsigned bookId_ = 0;
};

// A page whose every read fails while the rest of the file reads is read past
// as an overwritten page is: the same warning, the same records listed; it is
// read a few times, not once for every ID it hides; the file stays as it was.
TEST_F(SimpleDialogTest, APageWhoseReadKeepsFailingIsReadPastAsAnOverwrittenOne) {
    const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(path_, kVolume);
    ASSERT_GE(leaves.size(), 10u);
    const struct {
        const char* name;
        unsigned page;
    } cases[] = {{"a page in the middle", leaves[leaves.size() / 2]}, {"the last page", leaves.back()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> stored = appfixture::StoredPage(path_, c.page);
        std::wstring overwritten;
        std::vector<std::wstring> overwrittenList;
        ASSERT_TRUE(appfixture::PutStoredPage(path_, c.page, appfixture::DamagedPage()));
        Run([&](HWND dialog, DWORD self) {
            ASSERT_NE(nullptr, dialog);
            overwritten = OpeningWarning(dialog, self);
            overwrittenList = ShowAll(dialog);
        });
        ASSERT_TRUE(appfixture::PutStoredPage(path_, c.page, stored));
        ASSERT_EQ(0u, overwritten.find(kDamageWarning)) << Utf8(overwritten.c_str());
        ASSERT_LT(overwrittenList.size(), static_cast<size_t>(kPersons));

        const std::vector<unsigned char> before = appfixture::FileBytes(path_);
        std::wstring warning;
        std::vector<std::wstring> list;
        disk_.FailPage(c.page);
        Run([&](HWND dialog, DWORD self) {
            ASSERT_NE(nullptr, dialog);
            warning = OpeningWarning(dialog, self);
            list = ShowAll(dialog);
        });
        const int reads = disk_.PageReads();
        disk_.FailPage(0);
        EXPECT_EQ(overwritten, warning) << Utf8(warning.c_str());
        EXPECT_EQ(overwrittenList, list);
        // Twice at most for each statement that reaches it: the file's check,
        // the newest records, the read of the volume and the search past the
        // page, and the same two under 全部显示.
        EXPECT_GE(reads, 1);
        EXPECT_LE(reads, 16);
        EXPECT_TRUE(before == appfixture::FileBytes(path_)) << "opening the volume changed the file";
    }
}

// A data file that does not answer at all any more is not read past as a
// damaged one: the dialog says that the file cannot be read now and that
// nothing was changed, lists nothing and closes.
TEST_F(SimpleDialogTest, AFileThatNoLongerAnswersIsSaidSoAndTheDialogCloses) {
    const std::vector<unsigned char> before = appfixture::FileBytes(path_);
    std::wstring message;
    HWND shown = nullptr;
    const int result = Run(
        [&](HWND dialog, DWORD self) {
            shown = dialog;
            // Long enough for a reading that tried every ID to come to its end.
            HWND box = WaitForMessageBox(self, kAppName, 120000);
            ASSERT_NE(nullptr, box);
            message = MessageBoxText(box);
            AnswerMessageBox(box, IDOK);
        },
        [&] {
            disk_.FailNth(File::Database, Call::Read, 0);
            disk_.FailEveryRead(true);
        });
    const int reads = disk_.Count(File::Database, Call::Read);
    disk_.FailEveryRead(false);
    EXPECT_EQ(kUnreadable, message) << Utf8(message.c_str());
    EXPECT_EQ(nullptr, shown) << "nothing of the volume is shown";
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_LE(reads, 10) << "the file is asked a few times, not for every ID";
    EXPECT_TRUE(before == appfixture::FileBytes(path_)) << "the file changed";
}

// 全部显示 while the file does not answer: the message, and the button
// stays for another try, which lists every record once the file is back.
TEST_F(SimpleDialogTest, ShowAllOnAFileThatNoLongerAnswersSaysSoAndCanBeTriedAgain) {
    std::wstring message;
    bool enabled = false;
    std::vector<std::wstring> list;
    Run([&](HWND dialog, DWORD self) {
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(L"", OpeningWarning(dialog, self));
        disk_.FailEveryRead(true);
        PostCommand(dialog, IDC_SIMPLE_SHOW_ALL);
        HWND box = WaitForMessageBox(self, kAppName);
        ASSERT_NE(nullptr, box);
        message = MessageBoxText(box);
        EXPECT_TRUE(AnswerAndSettle(box, IDOK, dialog));
        disk_.FailEveryRead(false);
        enabled = IsEnabled(dialog, IDC_SIMPLE_SHOW_ALL);
        list = ShowAll(dialog);
    });
    EXPECT_EQ(kUnreadable, message) << Utf8(message.c_str());
    EXPECT_TRUE(enabled);
    ASSERT_EQ(static_cast<size_t>(kPersons), list.size());
    EXPECT_EQ(appfixture::FamilyName(1), list.front());
    EXPECT_EQ(appfixture::FamilyName(kPersons), list.back());
}

}  // namespace
