// The open and save dialogs are driven for real: a second thread waits for the
// dialog of the test's thread, types a file name and presses a button.

#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <string>

#include "foundation/FileDialog.h"
#include "TempFolder.h"
#include "support/TestSupport.h"

namespace {

// Lies under HKEY_CURRENT_USER. The asterisk at the end is the literal name of a key, not a
// pattern.
const wchar_t kMruKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\*";

// Comparing as UTF-8 keeps Chinese captions and paths readable in failure messages.
std::string Narrow(const std::wstring& s) { return testsupport::Utf8(s.c_str()); }

// Types a name into the dialog that appears on the given thread and presses
// OK (or Cancel when the name is empty); remembers the dialog's caption.
class DialogDriver {
public:
    // Must be constructed on the thread that will open the dialog, and before the call that opens
    // it, since that call blocks until the dialog closes. The thread is started in the body, when
    // the members it uses are already initialised.
    DialogDriver(std::wstring name) : name_(std::move(name)), owner_(GetCurrentThreadId()) {
        thread_ = CreateThread(nullptr, 0, &DialogDriver::Run, this, 0, nullptr);
    }
    // The thread works on this object, so the object must not go away before the thread has ended.
    ~DialogDriver() {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    // Waiting for the thread to end is what makes its results readable without a lock. Ask after
    // the dialog call has returned: before that, this wait would keep the owner thread from
    // showing the dialog at all.
    bool found() {
        WaitForSingleObject(thread_, INFINITE);
        return dialog_ != nullptr;
    }
    const std::wstring& caption() {
        WaitForSingleObject(thread_, INFINITE);
        return caption_;
    }
    bool refused() {
        WaitForSingleObject(thread_, INFINITE);
        return refused_;
    }

private:
    static BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
        wchar_t cls[32] = {};
        GetClassNameW(window, cls, 32);
        // "#32770" is the window class of standard Windows dialogs. Returning FALSE ends the
        // enumeration at the first match.
        if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(param) = window;
            return FALSE;
        }
        return TRUE;
    }

    static DWORD WINAPI Run(void* p) {
        DialogDriver* self = static_cast<DialogDriver*>(p);
        HWND dialog = nullptr;
        // Looks every 50 ms for up to 300 rounds, about 15 seconds, then gives up and leaves
        // found() false.
        for (int i = 0; i < 300 && !dialog; ++i) {
            Sleep(50);
            EnumThreadWindows(self->owner_, &FindDialog, reinterpret_cast<LPARAM>(&dialog));
        }
        if (!dialog) return 0;
        Sleep(200);   // let the dialog finish its initialisation
        wchar_t caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        self->caption_ = caption;
        // Kept as a sign that a dialog appeared; the window may be long closed when found() looks
        // at it.
        self->dialog_ = dialog;
        if (self->name_.empty()) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return 0;
        }
        // The file-name box of the explorer-style dialog is a combo box
        // (cmb13) in newer templates and an edit (edt1) in older ones.
        HWND box = GetDlgItem(dialog, cmb13);
        if (!box) box = GetDlgItem(dialog, edt1);
        // Sent, not posted, so that the name is in the box before OK is handled.
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(self->name_.c_str()));
        // Posted, because a sent click would hold this thread inside the dialog's handling, for
        // example while a message box is open, and the loop below could not step in.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        // A dialog that refuses the name (it shows a message box) must not
        // keep the test waiting: close what it shows, then cancel it.
        for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(50);
        // Still open after 100 * 50 ms, about 5 seconds, counts as a refusal of the name.
        if (IsWindow(dialog)) {
            self->refused_ = true;
            HWND other = nullptr;
            // Messages may follow one another, so the search is repeated until no other dialog is
            // left. The pause gives a closing one time to vanish before the next look.
            while ((other = FindOther(self->owner_, dialog)) != nullptr) {
                PostMessageW(other, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                Sleep(200);
            }
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        return 0;
    }

    // A visible dialog of the thread other than the given one.
    static HWND FindOther(DWORD thread, HWND dialog) {
        // A Windows callback cannot be a lambda with captures, so the window to skip and the
        // result travel through the LPARAM.
        struct Search {
            HWND skip;
            HWND found;
        } search = {dialog, nullptr};
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM param) -> BOOL {
                Search* s = reinterpret_cast<Search*>(param);
                wchar_t cls[32] = {};
                GetClassNameW(window, cls, 32);
                if (window != s->skip && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    std::wstring name_;
    DWORD owner_;
    HANDLE thread_;
    HWND dialog_ = nullptr;
    bool refused_ = false;
    std::wstring caption_;
};

// Saves the shell's remembered folder and restores it after the test.
class FileDialogTest : public testing::Test {
protected:
    void SetUp() override {
        HKEY key;
        // Remembers whether the key was there at all, because TearDown has to tell a missing key
        // from a key without the value.
        existed_ = RegOpenKeyExW(HKEY_CURRENT_USER, kMruKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
        if (existed_) {
            wchar_t value[MAX_PATH] = {};
            // Holds back one character of the zeroed array, so the text ends in a zero even if the
            // stored value lacks one.
            DWORD bytes = sizeof(value) - sizeof(wchar_t);
            hadValue_ = RegQueryValueExW(key, L"LastVisitedFolder", nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                         &bytes) == ERROR_SUCCESS;
            saved_ = value;
            RegCloseKey(key);
        }
    }
    void TearDown() override {
        // The key was missing before the test, so whatever the test created is deleted with
        // everything below it.
        if (!existed_) {
            RegDeleteTreeW(HKEY_CURRENT_USER, kMruKey);
            return;
        }
        HKEY key;
        // Creates the key if needed, because a test may have deleted it.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kMruKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        if (hadValue_)
            RegSetValueExW(key, L"LastVisitedFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                           static_cast<DWORD>((saved_.size() + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, L"LastVisitedFolder");
        RegCloseKey(key);
    }

    // Creates the key when it is missing, so a test that calls this runs with the key present. The
    // byte count includes the terminator: "C:\" is 3 characters and is stored as (3 + 1) * 2 = 8
    // bytes.
    static void SetRemembered(const std::wstring& folder) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kMruKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"LastVisitedFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    static bool KeyExists() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kMruKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // The two markers keep a missing key apart from a missing value in a failure message. Neither
    // can be mistaken for a folder, as "<" is not allowed in Windows file names.
    static std::wstring Remembered() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kMruKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return L"<no key>";
        wchar_t value[MAX_PATH] = {};
        DWORD bytes = sizeof(value) - sizeof(wchar_t);
        LONG result =
            RegQueryValueExW(key, L"LastVisitedFolder", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? value : L"<no value>";
    }

    bool existed_ = false;
    bool hadValue_ = false;
    std::wstring saved_;
};

// Pairs of a description and its patterns, separated by "|" and closed by "||".
const wchar_t kPhotoFilter[] = L"所有相片|*.jpeg;*.jpg;*.gif;*.bmp|BMP 位图|*.bmp|JPEG 图像|*.jpeg;*.jpg||";

}  // namespace

TEST_F(FileDialogTest, SaveRemembersTheChosenFolderAndReturnsTheWholePath) {
    TempFolder folder;
    // Starts from a folder other than the one chosen, so the last check can tell that the value
    // was really updated.
    SetRemembered(L"C:\\");
    std::wstring chosen = folder / L"f.jpg";
    wchar_t path[kFileDialogPathSize] = {};
    bool ok;
    // The driver has to be watching before the next line, which does not return until the dialog
    // is closed.
    DialogDriver driver(chosen);
    ok = RunFileDialog(nullptr, kPhotoFilter, OFN_PATHMUSTEXIST, nullptr, true, path, nullptr);
    ASSERT_TRUE(driver.found()) << "no dialog appeared";
    EXPECT_EQ(Narrow(driver.caption()), Narrow(L"另存为"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(Narrow(path), Narrow(chosen));
    EXPECT_EQ(Narrow(Remembered()), Narrow(folder.Path()));
}

TEST_F(FileDialogTest, OpenStartsInTheRememberedFolder) {
    TempFolder folder;
    // The file must exist, since the test picks it by name in an open dialog.
    folder.Write(L"photo.bmp", "BM");
    SetRemembered(folder.Path());
    String chosen;
    // Just the name, without a folder: it can be resolved to the expected path if the dialog
    // starts in the remembered folder.
    DialogDriver driver(L"photo.bmp");
    chosen = PromptFileName(nullptr, kPhotoFilter, nullptr);
    ASSERT_TRUE(driver.found()) << "no dialog appeared";
    EXPECT_FALSE(driver.refused()) << "the dialog did not find the file in the remembered folder";
    EXPECT_EQ(Narrow(driver.caption()), Narrow(L"打开"));
    EXPECT_EQ(Narrow(chosen.c_str()), Narrow(folder / L"photo.bmp"));
    EXPECT_EQ(Narrow(Remembered()), Narrow(folder.Path()));
}

TEST_F(FileDialogTest, NothingIsRememberedWithoutTheShellsKey) {
    // Takes the key away for this test; TearDown puts back the key and its saved value if they
    // existed before.
    RegDeleteTreeW(HKEY_CURRENT_USER, kMruKey);
    ASSERT_FALSE(KeyExists());
    TempFolder folder;
    std::wstring chosen = folder / L"new.jpg";
    wchar_t path[kFileDialogPathSize] = {};
    bool ok;
    DialogDriver driver(chosen);
    ok = RunFileDialog(nullptr, L"JPEG|*.jpg", 0, L"jpg", true, path, L"保存相片");
    ASSERT_TRUE(driver.found()) << "no dialog appeared";
    EXPECT_EQ(Narrow(driver.caption()), Narrow(L"保存相片"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(Narrow(path), Narrow(chosen));
    // A successful choice must leave the key missing, in contrast to the first test, where the key
    // exists and is updated.
    EXPECT_FALSE(KeyExists()) << "the key is never created";
}

TEST_F(FileDialogTest, CancelRemembersNothing) {
    SetRemembered(L"C:\\windows");
    wchar_t path[kFileDialogPathSize] = L"start.jpg";
    bool ok;
    // An empty name tells the driver to press Cancel.
    DialogDriver driver(L"");
    ok = RunFileDialog(nullptr, kPhotoFilter, 0, nullptr, false, path, nullptr);
    ASSERT_TRUE(driver.found()) << "no dialog appeared";
    EXPECT_FALSE(ok);
    // This function returns 0 after a cancel and an error code after a failed dialog, a difference
    // that the false result alone does not show.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel, not a failure";
    EXPECT_EQ(Narrow(Remembered()), Narrow(L"C:\\windows"));
}
