// The real program, started from a fresh folder of its own and driven as a
// user drives it: data files and volumes are created, listed, chosen and
// renamed through the start dialog, and what it wrote is read back with the
// store.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/DataFileFixtures.h"
#include "app/GuiDriver.h"
#include "image/ImageFixtures.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;
using testsupport::Utf8;

const std::wstring kAppName = std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";
const std::wstring kOwner = ZP_TEST_OWNER;
const wchar_t kNotPlainPrefix[] = L"数据文件名称只能是一个普通的文件名";
const wchar_t kNameInUse[] = L"数据文件名称已经被使用，请另用一个名称！";

std::wstring RealProgram() {
    return testsupport::ProgramFolder() + ZP_TEST_PROGRAM_DIR L"zupu.exe";
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> items) {
    std::sort(items.begin(), items.end());
    return items;
}

class StartDialogTest : public testing::Test {
protected:
    explicit StartDialogTest(const std::wstring& program = RealProgram(), const std::wstring& copyName = L"")
        : run_(program, copyName) {}

    // Starts the program and waits for its start dialog.
    bool Launch() {
        pid_ = run_.Start();
        if (pid_ == 0) return false;
        start_ = WaitForDialog(pid_, kAppName, IDC_DATA_FILE);
        return start_ != nullptr;
    }

    std::wstring PathOf(const std::wstring& name) const { return run_.PathOf(name); }

    // Hides a balloon still shown, so that the next one read is new.
    void DismissBalloon() {
        if (HWND balloon = FindBalloon(pid_)) {
            SendMessageW(balloon, WM_ACTIVATE, WA_INACTIVE, 0);
            WaitUntil([&] { return FindBalloon(pid_) == nullptr; });
        }
    }

    // Clicks a button and returns the balloon it brings up (empty: none).
    std::wstring BalloonAfterClick(HWND dialog, int buttonId) {
        DismissBalloon();
        Click(dialog, buttonId);
        return WaitForBalloon(pid_);
    }

    std::wstring BalloonAfterCommand(HWND dialog, int controlId) {
        DismissBalloon();
        PostCommand(dialog, controlId);
        return WaitForBalloon(pid_);
    }

    // Opens the input dialog through one of the start dialog's buttons.
    HWND OpenInput(int buttonId, const std::wstring& caption) {
        Click(start_, buttonId);
        return WaitForDialog(pid_, caption, IDC_INPUT_TEXT);
    }

    // Types into the input dialog and presses OK; true when it closed.
    bool SubmitInput(HWND input, const std::wstring& text) {
        DismissBalloon();
        SetText(input, IDC_INPUT_TEXT, text);
        Click(input, IDOK);
        if (!WaitUntil([&] { return !IsWindow(input); })) return false;
        // The start dialog creates the file or volume after the input dialog
        // has gone; its answer comes once that handler has run.
        return Settle(start_);
    }

    // Types into the input dialog, presses OK and answers the message box it
    // shows; the box's text, empty when none came.
    std::wstring MessageAfterSubmit(HWND input, const std::wstring& text) {
        DismissBalloon();
        SetText(input, IDC_INPUT_TEXT, text);
        Click(input, IDOK);
        HWND box = WaitForMessageBox(pid_, kAppName);
        if (!box) return std::wstring();
        std::wstring message = MessageBoxText(box);
        EXPECT_TRUE(AnswerMessageBox(box, IDOK));
        return message;
    }

    std::wstring BalloonAfterSubmit(HWND input, const std::wstring& text) {
        DismissBalloon();
        SetText(input, IDC_INPUT_TEXT, text);
        Click(input, IDOK);
        return WaitForBalloon(pid_);
    }

    void SelectFile(const std::wstring& name) {
        int index = FindComboItem(start_, IDC_DATA_FILE, name);
        ASSERT_GE(index, 0) << Utf8(name.c_str());
        SelectComboItem(start_, IDC_DATA_FILE, index);
    }

    void SelectVolume(const std::wstring& name) {
        int index = FindComboItem(start_, IDC_VOLUME, name);
        ASSERT_GE(index, 0) << Utf8(name.c_str());
        SelectComboItem(start_, IDC_VOLUME, index);
    }

    ProgramRun run_;
    DWORD pid_ = 0;
    HWND start_ = nullptr;
};

TEST_F(StartDialogTest, OpensWithTheBannerAndNothingToChooseYet) {
    ASSERT_TRUE(Launch());
    EXPECT_EQ(kAppName, WindowText(start_));
    EXPECT_TRUE(ComboItems(start_, IDC_DATA_FILE).empty());
    EXPECT_TRUE(IsEnabled(start_, IDC_NEW_DATA_FILE));
    EXPECT_FALSE(IsEnabled(start_, IDC_VOLUME));
    EXPECT_FALSE(IsEnabled(start_, IDC_NEW_VOLUME));
    EXPECT_FALSE(IsEnabled(start_, IDC_RENAME_VOLUME));

    // The picture is kept for a person to look at; the test checks that the
    // title is painted over the banner: white text with a black shadow on a
    // bitmap that has neither colour.
    const std::wstring shots = testsupport::ProgramFolder() + L"screenshots\\";
    CreateDirectoryW(shots.c_str(), nullptr);
    // The pixels are read from the screen: no other window may cover the dialog.
    SetWindowPos(start_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(start_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HWND banner = GetDlgItem(start_, IDC_BANNER);
    Pixels pixels;
    int white = 0, black = 0, red = 0;
    // The first frames may predate the banner's first paint.
    WaitUntil([&] {
        pixels = Screenshot(banner, shots + L"banner.bmp");
        white = black = red = 0;
        for (size_t i = 0; i + 2 < pixels.bgr.size(); i += 3) {
            const unsigned char b = pixels.bgr[i], g = pixels.bgr[i + 1], r = pixels.bgr[i + 2];
            if (r > 240 && g > 240 && b > 240) ++white;
            if (r < 20 && g < 20 && b < 20) ++black;
            if (r > 100 && g < 70 && b < 70) ++red;
        }
        return white > 100 && black > 100 && red > pixels.width * pixels.height / 2;
    }, 5000);
    Screenshot(start_, shots + L"start-dialog.bmp");
    EXPECT_GT(pixels.width, 0);
    EXPECT_GT(white, 100) << "the title's white text";
    EXPECT_GT(black, 100) << "the title's shadow";
    EXPECT_GT(red, pixels.width * pixels.height / 2) << "the banner bitmap";
}

TEST_F(StartDialogTest, ListsOnlyTheDataFilesOfThisBuild) {
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"本谱.ZP"), kOwner));
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"小写.zp"), kOwner));
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"他谱.ZP"), L"另一个族谱的录入组"));
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"两行.ZP"), kOwner, 2));
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"无行.ZP"), kOwner, 0));
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"别的密码.ZP"), kOwner, 1, "anotherPassPhrase42"));
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"旧.ZPX"), kOwner));
    HANDLE garbage = CreateFileW(PathOf(L"坏.ZP").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD written = 0;
    WriteFile(garbage, "not a data file at all", 22, &written, nullptr);
    CloseHandle(garbage);
    CreateDirectoryW(PathOf(L"文件夹.ZP").c_str(), nullptr);

    ASSERT_TRUE(Launch());
    EXPECT_EQ(Sorted({L"本谱.ZP", L"小写.zp"}), Sorted(ComboItems(start_, IDC_DATA_FILE)));
}

TEST_F(StartDialogTest, CreatesDataFilesWithAndWithoutTheExtension) {
    ASSERT_TRUE(Launch());
    struct NameCase {
        const wchar_t* typed;
        const wchar_t* listed;
    };
    const NameCase cases[] = {
        {L"张氏宗谱甲", L"张氏宗谱甲.ZP"},
        {L"张氏宗谱乙.zp", L"张氏宗谱乙.zp"},
        {L"Mixed.Zp", L"Mixed.Zp"},
        {L"zp", L"zp.ZP"},
        {L"宗谱.ZP.bak", L"宗谱.ZP.bak.ZP"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(Utf8(c.typed));
        HWND input = OpenInput(IDC_NEW_DATA_FILE, L"新建数据文件");
        ASSERT_NE(nullptr, input);
        EXPECT_EQ(L"数据文件名称:", GetText(input, IDC_INPUT_LABEL));
        ASSERT_TRUE(SubmitInput(input, c.typed));

        // The new file is listed, chosen, and has no volume yet.
        const int index = FindComboItem(start_, IDC_DATA_FILE, c.listed);
        ASSERT_GE(index, 0);
        EXPECT_EQ(index, ComboSelection(start_, IDC_DATA_FILE));
        EXPECT_TRUE(IsEnabled(start_, IDC_VOLUME));
        EXPECT_TRUE(IsEnabled(start_, IDC_NEW_VOLUME));
        EXPECT_FALSE(IsEnabled(start_, IDC_RENAME_VOLUME));
        EXPECT_TRUE(ComboItems(start_, IDC_VOLUME).empty());

        const std::wstring path = PathOf(c.listed);
        EXPECT_EQ((std::vector<std::wstring>{L"CONFIG", L"ZPBOOK", L"sqlite_sequence", L"原系表"}),
                  Sorted(appfixture::Tables(path)));
        const appfixture::Modes modes = appfixture::DefaultModes();
        EXPECT_EQ(std::vector<std::wstring>{std::to_wstring(modes.laopu) + L"," + std::to_wstring(modes.sushi) + L"," +
                                            std::to_wstring(modes.generations) + L"," + kOwner},
                  appfixture::ConfigRows(path));
        EXPECT_TRUE(appfixture::Volumes(path).empty());
    }
}

TEST_F(StartDialogTest, RefusesUsedEmptyAndUnsafeDataFileNames) {
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"已有.ZP"), kOwner));
    ASSERT_TRUE(Launch());
    const std::vector<std::wstring> listed = ComboItems(start_, IDC_DATA_FILE);
    HWND input = OpenInput(IDC_NEW_DATA_FILE, L"新建数据文件");
    ASSERT_NE(nullptr, input);

    EXPECT_EQ(L"请输入要新建的数据文件名称。", BalloonAfterSubmit(input, L""));
    EXPECT_EQ(kNameInUse, BalloonAfterSubmit(input, L"已有"));
    EXPECT_EQ(kNameInUse, BalloonAfterSubmit(input, L"已有.zp"));

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const wchar_t* unsafe[] = {L"..\\越界", L"../越界", L"子目录\\越界", L"C:\\越界", L"C:越界",
                               L"\\\\localhost\\share\\越界", L"\\越界", L"越界:流", L"CON", L"nul.txt", L"越*界"};
    for (const wchar_t* name : unsafe) {
        SCOPED_TRACE(Utf8(name));
        const std::wstring balloon = BalloonAfterSubmit(input, name);
        EXPECT_EQ(0u, balloon.find(kNotPlainPrefix)) << Utf8(balloon.c_str());
    }
    // Nothing was created, here or above.
    EXPECT_FALSE(appfixture::FileExists(std::wstring(temp) + L"越界.ZP"));
    EXPECT_FALSE(appfixture::FileExists(PathOf(L"越界.ZP")));
    EXPECT_FALSE(appfixture::FileExists(L"C:\\越界"));
    EXPECT_FALSE(appfixture::FileExists(L"C:\\越界.ZP"));
    EXPECT_TRUE(IsWindow(input));

    // Cancel leaves the list as it was.
    DismissBalloon();
    Click(input, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); }));
    EXPECT_EQ(listed, ComboItems(start_, IDC_DATA_FILE));
}

TEST_F(StartDialogTest, FailedInitialisationRemovesOnlyTheNewFile) {
    // SQLite cannot make the journal where a folder of its name stands, so the
    // first table of the new file cannot be created.
    ASSERT_TRUE(CreateDirectoryW(PathOf(L"半成.ZP-journal").c_str(), nullptr));
    ASSERT_TRUE(Launch());
    HWND input = OpenInput(IDC_NEW_DATA_FILE, L"新建数据文件");
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(L"初始化数据文件失败！", MessageAfterSubmit(input, L"半成"));
    EXPECT_FALSE(appfixture::FileExists(PathOf(L"半成.ZP")));
    EXPECT_TRUE(appfixture::FileExists(PathOf(L"半成.ZP-journal")));
    EXPECT_TRUE(IsWindow(input));
    EXPECT_TRUE(ComboItems(start_, IDC_DATA_FILE).empty());
}

TEST_F(StartDialogTest, CreatesVolumesWithAnyNameButTakenOnes) {
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"分卷.ZP"), kOwner));
    ASSERT_TRUE(Launch());
    SelectFile(L"分卷.ZP");

    HWND input = OpenInput(IDC_NEW_VOLUME, L"新建分卷");
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(L"分卷名称：", GetText(input, IDC_INPUT_LABEL));
    EXPECT_EQ(L"请输入要新建的分卷名称。", BalloonAfterSubmit(input, L""));
    ASSERT_TRUE(SubmitInput(input, L"第一卷"));
    // The new volume is chosen, so it can be renamed at once.
    EXPECT_TRUE(IsEnabled(start_, IDC_RENAME_VOLUME));

    // Names that SQL would take apart work like any other.
    const wchar_t* quoted[] = {L"O'Neil]卷", L"说 \"你好\"", L"[x]; DROP TABLE ZPBOOK; --"};
    for (const wchar_t* name : quoted) {
        SCOPED_TRACE(Utf8(name));
        input = OpenInput(IDC_NEW_VOLUME, L"新建分卷");
        ASSERT_NE(nullptr, input);
        ASSERT_TRUE(SubmitInput(input, name));
        EXPECT_EQ(FindComboItem(start_, IDC_VOLUME, name), ComboSelection(start_, IDC_VOLUME));
        EXPECT_TRUE(IsEnabled(start_, IDC_RENAME_VOLUME));
    }

    // Every item carries its volume's bookid.
    const std::vector<appfixture::Volume> volumes = appfixture::Volumes(PathOf(L"分卷.ZP"));
    ASSERT_EQ(4u, volumes.size());
    const std::vector<std::wstring> tables = appfixture::Tables(PathOf(L"分卷.ZP"));
    for (const appfixture::Volume& volume : volumes) {
        SCOPED_TRACE(Utf8(volume.name.c_str()));
        const int index = FindComboItem(start_, IDC_VOLUME, volume.name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(static_cast<LRESULT>(volume.bookId), ComboItemData(start_, IDC_VOLUME, index));
        EXPECT_NE(tables.end(), std::find(tables.begin(), tables.end(), volume.name));
    }

    // Taken names: another volume's and the file's own tables.
    input = OpenInput(IDC_NEW_VOLUME, L"新建分卷");
    ASSERT_NE(nullptr, input);
    for (const wchar_t* name : {L"第一卷", L"O'Neil]卷", L"ZPBOOK", L"CONFIG", L"原系表", L"sqlite_sequence"}) {
        SCOPED_TRACE(Utf8(name));
        EXPECT_EQ(L"分卷已经存在！", MessageAfterSubmit(input, name));
    }
    // SQLite refuses a table named like its own: no ZPBOOK row may stay behind.
    EXPECT_EQ(L"创建分卷失败！", MessageAfterSubmit(input, L"sqlite_卷"));
    EXPECT_EQ(4u, appfixture::Volumes(PathOf(L"分卷.ZP")).size());
    EXPECT_EQ(4u, ComboItems(start_, IDC_VOLUME).size());
}

TEST_F(StartDialogTest, RenamedVolumeKeepsItsRecords) {
    const std::wstring path = PathOf(L"改名.ZP");
    ASSERT_TRUE(appfixture::MakeDataFile(path, kOwner));
    const unsigned bookId = appfixture::AddVolume(path, L"旧卷");
    ASSERT_NE(0u, appfixture::AddVolume(path, L"别卷"));
    const int root = appfixture::AddRecord(path, L"旧卷", L"张大，始祖。", 1, -1, 1, L"始祖");
    const int child = appfixture::AddRecord(path, L"旧卷", L"张二，大之子。", 1, root, 2, L"");
    appfixture::AddRecord(path, L"旧卷", L"张三，二之子。", 1, child, 3, L"三");
    const std::vector<std::wstring> before = appfixture::RowDump(path, L"旧卷");
    ASSERT_EQ(3u, before.size());

    ASSERT_TRUE(Launch());
    SelectFile(L"改名.ZP");
    EXPECT_FALSE(IsEnabled(start_, IDC_RENAME_VOLUME));
    SelectVolume(L"旧卷");
    EXPECT_TRUE(IsEnabled(start_, IDC_RENAME_VOLUME));
    const int index = ComboSelection(start_, IDC_VOLUME);

    HWND input = OpenInput(IDC_RENAME_VOLUME, L"修改分卷名称");
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(L"旧卷", GetText(input, IDC_INPUT_TEXT));
    EXPECT_EQ(L"请输入修改后的分卷名称！", BalloonAfterSubmit(input, L""));
    EXPECT_EQ(L"分卷已经存在！", MessageAfterSubmit(input, L"别卷"));
    const std::wstring newName = L"新]卷'名";
    ASSERT_TRUE(SubmitInput(input, newName));

    // The item changed in place and stays chosen.
    EXPECT_EQ(newName, ComboItems(start_, IDC_VOLUME)[index]);
    EXPECT_EQ(index, ComboSelection(start_, IDC_VOLUME));
    EXPECT_EQ(static_cast<LRESULT>(bookId), ComboItemData(start_, IDC_VOLUME, index));

    const std::vector<std::wstring> tables = appfixture::Tables(path);
    EXPECT_EQ(tables.end(), std::find(tables.begin(), tables.end(), L"旧卷"));
    EXPECT_EQ(before, appfixture::RowDump(path, newName));
    bool renamedRow = false;
    for (const appfixture::Volume& volume : appfixture::Volumes(path)) {
        if (volume.bookId == bookId) renamedRow = volume.name == newName;
    }
    EXPECT_TRUE(renamedRow);

    // Renaming to the unchanged name closes the dialog and touches nothing.
    input = OpenInput(IDC_RENAME_VOLUME, L"修改分卷名称");
    ASSERT_NE(nullptr, input);
    ASSERT_TRUE(SubmitInput(input, newName));
    EXPECT_EQ(before, appfixture::RowDump(path, newName));
}

TEST_F(StartDialogTest, MissingChoicesAreShownByBalloons) {
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"甲.ZP"), kOwner));
    ASSERT_NE(0u, appfixture::AddVolume(PathOf(L"甲.ZP"), L"甲一"));
    ASSERT_NE(0u, appfixture::AddVolume(PathOf(L"甲.ZP"), L"甲二"));
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"乙.ZP"), kOwner));
    ASSERT_NE(0u, appfixture::AddVolume(PathOf(L"乙.ZP"), L"乙一"));
    ASSERT_TRUE(Launch());

    EXPECT_EQ(L"请选择新录入的资料要保存到哪个数据文件！", BalloonAfterClick(start_, IDOK));
    // 改名... is disabled until a volume is chosen; its handler checks anyway.
    EXPECT_EQ(L"请选择要改名的分卷属于哪个数据文件！", BalloonAfterCommand(start_, IDC_RENAME_VOLUME));

    SelectFile(L"甲.ZP");
    EXPECT_EQ((std::vector<std::wstring>{L"甲一", L"甲二"}), ComboItems(start_, IDC_VOLUME));
    EXPECT_EQ(L"请选择新录入的资料要保存到数据文件中的哪个分卷！", BalloonAfterClick(start_, IDOK));
    EXPECT_EQ(L"请选择要改名的分卷！", BalloonAfterCommand(start_, IDC_RENAME_VOLUME));

    // Another file empties and refills the volume list and disables 改名....
    SelectVolume(L"甲二");
    EXPECT_TRUE(IsEnabled(start_, IDC_RENAME_VOLUME));
    SelectFile(L"乙.ZP");
    EXPECT_EQ(std::vector<std::wstring>{L"乙一"}, ComboItems(start_, IDC_VOLUME));
    EXPECT_EQ(-1, ComboSelection(start_, IDC_VOLUME));
    EXPECT_FALSE(IsEnabled(start_, IDC_RENAME_VOLUME));

    // Without a file chosen the volume list is empty and disabled again.
    SelectComboItem(start_, IDC_DATA_FILE, -1);
    EXPECT_TRUE(ComboItems(start_, IDC_VOLUME).empty());
    EXPECT_FALSE(IsEnabled(start_, IDC_VOLUME));
    EXPECT_FALSE(IsEnabled(start_, IDC_NEW_VOLUME));
}

TEST_F(StartDialogTest, StartingEntryOpensTheChosenFile) {
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"录入.ZP"), kOwner));
    ASSERT_NE(0u, appfixture::AddVolume(PathOf(L"录入.ZP"), L"卷一"));
    ASSERT_TRUE(Launch());
    SelectFile(L"录入.ZP");
    SelectVolume(L"卷一");

    // A file spoilt after it was listed does not open.
    std::vector<unsigned char> bytes(4096, 0x5A);
    HANDLE file = CreateFileW(PathOf(L"录入.ZP").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    Click(start_, IDOK);
    HWND box = WaitForMessageBox(pid_, kAppName);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"打开数据文件失败！", MessageBoxText(box));
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    EXPECT_TRUE(IsWindowVisible(start_));

    // A sound file opens in the tree-entry dialog; closing it ends the program.
    ASSERT_TRUE(appfixture::MakeDataFile(PathOf(L"好.ZP"), kOwner));
    ASSERT_NE(0u, appfixture::AddVolume(PathOf(L"好.ZP"), L"卷二"));
    run_.KillAll();
    ASSERT_TRUE(Launch());
    SelectFile(L"好.ZP");
    SelectVolume(L"卷二");
    Click(start_, IDOK);
    HWND entry = WaitForDialog(pid_, kAppName + L"  ——  好.ZP（卷二）", IDC_TREE);
    ASSERT_NE(nullptr, entry);
    Click(entry, IDCANCEL);
    DWORD exitCode = 1;
    ASSERT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &exitCode));
    EXPECT_EQ(0u, exitCode);
}

TEST_F(StartDialogTest, CancelEndsTheProgram) {
    ASSERT_TRUE(Launch());
    Click(start_, IDCANCEL);
    DWORD exitCode = 1;
    ASSERT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &exitCode));
    EXPECT_EQ(0u, exitCode);
}

TEST_F(StartDialogTest, SecondInstanceEndsSilently) {
    ASSERT_TRUE(Launch());
    const DWORD second = run_.Start();
    ASSERT_NE(0u, second);
    DWORD exitCode = 1;
    ASSERT_TRUE(run_.WaitForExit(second, kTimeoutMs, &exitCode));
    EXPECT_EQ(0u, exitCode);
    EXPECT_TRUE(TopLevelWindows(second, [](HWND) { return true; }).empty());
    EXPECT_TRUE(run_.IsRunning(pid_));
    EXPECT_TRUE(IsWindowVisible(start_));
}

// Wine takes WINEDLLOVERRIDES from the Unix environment that a process
// inherits, not from the environment block a Windows parent passes on, so the
// library is disabled for this program name through Wine's per-program
// registry settings instead (on Windows there is nothing to disable: the test
// needs Wine).
class NoRichEditTest : public StartDialogTest {
protected:
    NoRichEditTest() : StartDialogTest(RealProgram(), L"zupu_no_richedit.exe") {}
    void SetUp() override {
        if (!testsupport::IsWine()) GTEST_SKIP() << "Msftedit.dll can be disabled only under Wine";
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kOverrides, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                                 &key, nullptr));
        const wchar_t disabled[] = L"";
        RegSetValueExW(key, L"msftedit", 0, REG_SZ, reinterpret_cast<const BYTE*>(disabled), sizeof(disabled));
        RegCloseKey(key);
    }
    void TearDown() override {
        run_.KillAll();
        RegDeleteTreeW(HKEY_CURRENT_USER, kAppDefaults);
    }

    static constexpr const wchar_t* kAppDefaults = L"Software\\Wine\\AppDefaults\\zupu_no_richedit.exe";
    static constexpr const wchar_t* kOverrides = L"Software\\Wine\\AppDefaults\\zupu_no_richedit.exe\\DllOverrides";
};

TEST_F(NoRichEditTest, OffersTheDownloadPageAndEnds) {
    pid_ = run_.Start();
    ASSERT_NE(0u, pid_);
    HWND box = WaitForMessageBox(pid_, kAppName);
    ASSERT_NE(nullptr, box);
    const std::wstring text = MessageBoxText(box);
    EXPECT_NE(std::wstring::npos, text.find(L"本软件需要用到 RichEdit 4.0 或以上版本，由于您的系统没有提供，")) << Utf8(text.c_str());
    EXPECT_NE(std::wstring::npos, text.find(std::wstring(L"请从我们的网站 ") + ZP_TEST_WEB_SITE + L" 下载！"));
    EXPECT_NE(std::wstring::npos, text.find(L"您想现在就访问我们的网站吗？"));
    EXPECT_NE(nullptr, GetDlgItem(box, IDYES));
    ASSERT_NE(nullptr, GetDlgItem(box, IDNO));
    EXPECT_EQ(nullptr, FindDialog(pid_, kAppName, IDC_DATA_FILE));
    ASSERT_TRUE(AnswerMessageBox(box, IDNO));
    DWORD exitCode = 1;
    ASSERT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &exitCode));
    EXPECT_EQ(0u, exitCode);
}

// Each linked program writes its own modes into the data files it creates.
struct ModeCase {
    const wchar_t* program;
    const wchar_t* config;
};

class ProgramModeTest : public StartDialogTest, public testing::WithParamInterface<ModeCase> {
protected:
    ProgramModeTest() : StartDialogTest(testsupport::ProgramFolder() + GetParam().program) {}
};

TEST_P(ProgramModeTest, NewDataFileRecordsTheBuildsModes) {
    ASSERT_TRUE(Launch());
    HWND input = OpenInput(IDC_NEW_DATA_FILE, L"新建数据文件");
    ASSERT_NE(nullptr, input);
    ASSERT_TRUE(SubmitInput(input, L"模式"));
    EXPECT_EQ(std::vector<std::wstring>{GetParam().config + kOwner}, appfixture::ConfigRows(PathOf(L"模式.ZP")));
}

// A simple-entry build keeps no generation count: it has no tree.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramModeTest,
                         testing::Values(ModeCase{L"zupu_laopu5.exe", L"1,0,5,"}, ModeCase{L"zupu_laopu.exe", L"1,0,0,"},
                                         ModeCase{L"zupu_plain.exe", L"0,0,5,"},
                                         ModeCase{L"zupu_simple_laopu.exe", L"1,1,0,"},
                                         ModeCase{L"zupu_simple.exe", L"0,1,0,"}));

// Data files of the same owner made by builds of other modes: each is listed,
// and choosing it says how it differs; none of its volumes is offered, no
// volume can be added, 开始录入 refuses it, and nothing is written to it.
struct FileOfABuild {
    const wchar_t* name;
    appfixture::Modes modes;
    // The lines naming the differences; none: the build works on the file.
    std::vector<std::wstring> differences;
};

struct ForeignFilesCase {
    const wchar_t* program;
    std::vector<FileOfABuild> files;
};

void PrintTo(const ForeignFilesCase& c, std::ostream* os) {
    *os << Utf8(c.program);
}

const wchar_t kOtherLaopu[] = L"它按老谱世系录入，本程序不按老谱世系录入。";
const wchar_t kOtherSimple[] = L"它是简易录入的（不建族丁结构图），本程序按族丁结构图录入。";
const wchar_t kOtherTree[] = L"它按族丁结构图录入，本程序是简易录入的（不建族丁结构图）。";
const int kOlder = appfixture::kNoGenerations;

class ForeignFileTest : public StartDialogTest, public testing::WithParamInterface<ForeignFilesCase> {
protected:
    ForeignFileTest() : StartDialogTest(testsupport::ProgramFolder() + GetParam().program) {}

    static std::wstring Refusal(const FileOfABuild& file) {
        std::wstring text = std::wstring(L"数据文件“") + file.name + L"”是由设置不同的录入程序建立的：\n\n";
        for (const std::wstring& line : file.differences) text += L"　　" + line + L"\n";
        return text + L"\n为免弄乱其中的资料，本程序不能打开，也不会改动这个数据文件，请用建立它的录入程序打开。";
    }

    // Chooses the file as the user's pick does. A refused file brings up a
    // message box from within the choice, so the choice is posted and not
    // waited for; any other is sent and has been handled on return, so that
    // what the test reads next is this file's volume list and not the last
    // one's (two files of this build list the same volume), and the next
    // choice cannot overtake it.
    void ChooseFile(const std::wstring& name, bool refused) {
        const int index = FindComboItem(start_, IDC_DATA_FILE, name);
        ASSERT_GE(index, 0) << Utf8(name.c_str());
        SendMessageW(GetDlgItem(start_, IDC_DATA_FILE), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        if (refused) {
            PostCommand(start_, IDC_DATA_FILE, CBN_SELENDOK);
        } else {
            EXPECT_TRUE(SendCommand(start_, IDC_DATA_FILE, CBN_SELENDOK)) << "the choice of a file of this build";
        }
    }

    // The text of the message box the last action brought up, answered.
    std::wstring TakeMessage() {
        HWND box = WaitForMessageBox(pid_, kAppName);
        if (!box) return L"(no message)";
        const std::wstring text = MessageBoxText(box);
        EXPECT_TRUE(AnswerMessageBox(box, IDOK));
        return text;
    }
};

TEST_P(ForeignFileTest, FilesOfOtherModesAreRefusedWithTheDifference) {
    std::vector<fixtures::Bytes> before;
    for (const FileOfABuild& file : GetParam().files) {
        ASSERT_TRUE(appfixture::MakeDataFile(PathOf(file.name), kOwner, 1, nullptr, file.modes));
        ASSERT_NE(0u, appfixture::AddVolume(PathOf(file.name), L"第一卷"));
        before.push_back(fixtures::ReadFileBytes(PathOf(file.name)));
    }
    ASSERT_TRUE(Launch());
    EXPECT_EQ(GetParam().files.size(), ComboItems(start_, IDC_DATA_FILE).size());

    const FileOfABuild* refused = nullptr;
    for (const FileOfABuild& file : GetParam().files) {
        SCOPED_TRACE(Utf8(file.name));
        ChooseFile(file.name, !file.differences.empty());
        if (file.differences.empty()) {
            // Its volumes are offered, which a refusal never does.
            EXPECT_TRUE(WaitUntil([&] { return ComboItems(start_, IDC_VOLUME) == std::vector<std::wstring>{L"第一卷"}; }));
            EXPECT_EQ(nullptr, WaitForMessageBox(pid_, kAppName, 0));
            EXPECT_TRUE(IsEnabled(start_, IDC_VOLUME));
            EXPECT_TRUE(IsEnabled(start_, IDC_NEW_VOLUME));
            continue;
        }
        refused = &file;
        EXPECT_EQ(Refusal(file), TakeMessage());
        EXPECT_TRUE(ComboItems(start_, IDC_VOLUME).empty());
        EXPECT_FALSE(IsEnabled(start_, IDC_VOLUME));
        EXPECT_FALSE(IsEnabled(start_, IDC_NEW_VOLUME));
        EXPECT_FALSE(IsEnabled(start_, IDC_RENAME_VOLUME));
    }
    // 开始录入, and a new volume asked for by its command, on the last
    // refused file: the same message, and the start dialog stays.
    ASSERT_NE(nullptr, refused);
    ChooseFile(refused->name, true);
    EXPECT_EQ(Refusal(*refused), TakeMessage());
    Click(start_, IDOK);
    EXPECT_EQ(Refusal(*refused), TakeMessage());
    PostCommand(start_, IDC_NEW_VOLUME);
    EXPECT_EQ(Refusal(*refused), TakeMessage());
    EXPECT_EQ(nullptr, FindDialog(pid_, L"新建分卷"));
    EXPECT_TRUE(IsWindowVisible(start_));

    Click(start_, IDCANCEL);
    DWORD exitCode = 1;
    ASSERT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &exitCode));
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(Utf8(GetParam().files[i].name));
        EXPECT_TRUE(before[i] == fixtures::ReadFileBytes(PathOf(GetParam().files[i].name))) << "the file changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ForeignFileTest,
    testing::Values(
        ForeignFilesCase{L"zupu_laopu5.exe",
                         {{L"本版.ZP", {1, 0, 5}, {}},
                          // A file made before the count was kept is judged by the two modes.
                          {L"旧版.ZP", {1, 0, kOlder}, {}},
                          {L"不限世数.ZP", {1, 0, 0}, {L"它每个世系不限世数，本程序每个世系管理 5 世。"}},
                          {L"八世.ZP", {1, 0, 8}, {L"它每个世系管理 8 世，本程序每个世系管理 5 世。"}},
                          {L"简易老谱.ZP", {1, 1, 0}, {kOtherSimple}}}},
        // A simple-entry file in a tree build: its persons would all show at
        // the top level without a generation.
        ForeignFilesCase{L"zupu_plain.exe",
                         {{L"简易.ZP", {0, 1, 0}, {kOtherSimple}},
                          {L"老谱.ZP", {1, 0, 5}, {kOtherLaopu}},
                          {L"旧版老谱.ZP", {1, 1, kOlder}, {kOtherLaopu, kOtherSimple}},
                          {L"本版.ZP", {0, 0, 5}, {}}}},
        ForeignFilesCase{L"zupu_simple.exe",
                         {{L"树.ZP", {0, 0, 5}, {kOtherTree}},
                          {L"本版.ZP", {0, 1, 0}, {}},
                          {L"简易老谱.ZP", {1, 1, 0}, {kOtherLaopu}}}}),
    [](const testing::TestParamInfo<ForeignFilesCase>& info) {
        std::string name = Utf8(info.param.program);
        return name.substr(0, name.find('.'));
    });

}  // namespace
