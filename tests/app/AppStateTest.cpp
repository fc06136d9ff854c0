// Build settings, the choice of the entry dialog, the names a new data file
// may take, and the resources each linked program carries.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/dialogs/InputDialog.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using testsupport::Utf8;

struct ChoiceCase {
    int laopu, sushi, generations;
    bool simpleEntry;
    UINT templateId;
    int generationsPerLineage, lineageLimited;
};

// The rows pin down an order of decisions: a non-zero sushi picks simple entry, and laopu then
// only chooses between its two templates. With sushi at 0, the limited tree template needs both
// laopu and the generation count to be non-zero. The count is passed on even where it limits
// nothing, as 0, 0, 5 shows with 5 and 0.
TEST(EntryDialogChoice, FollowsTheBuildSettings) {
    const ChoiceCase cases[] = {
        {1, 0, 5, false, IDD_TREE_ENTRY_LIMITED, 5, 1},
        {1, 0, 0, false, IDD_TREE_ENTRY_LAOPU, 0, 0},
        // Without old-book mode the generation count does not limit anything.
        {0, 0, 5, false, IDD_TREE_ENTRY, 5, 0},
        {0, 0, 0, false, IDD_TREE_ENTRY, 0, 0},
        // Settings are tested for being non-zero, never for their sign.
        {1, 0, -3, false, IDD_TREE_ENTRY_LIMITED, -3, 1},
        {-1, 0, 0, false, IDD_TREE_ENTRY_LAOPU, 0, 0},
        // Simple entry never reads the generation count.
        {1, 1, 5, true, IDD_SIMPLE_ENTRY_LAOPU, 0, 0},
        {0, 1, 5, true, IDD_SIMPLE_ENTRY, 0, 0},
        {0, 7, 0, true, IDD_SIMPLE_ENTRY, 0, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.laopu << "," << c.sushi << "," << c.generations);
        EntryDialogChoice choice = ChooseEntryDialog(c.laopu, c.sushi, c.generations);
        EXPECT_EQ(c.simpleEntry, choice.simpleEntry);
        EXPECT_EQ(c.templateId, choice.templateId);
        EXPECT_EQ(c.generationsPerLineage, choice.generationsPerLineage);
        EXPECT_EQ(c.lineageLimited, choice.lineageLimited);
    }
}

// The ID 77 used below must stay free in the string table, since it stands for a setting that is
// missing.
TEST(BuildSettings, ReadFromTheStringTable) {
    // The test program carries the resources with the settings 1, 0, 5.
    EXPECT_EQ(std::wstring(ZP_TEST_BOOK_TITLE), BuildSetting(IDS_BOOK_TITLE).c_str());
    EXPECT_EQ(std::wstring(ZP_TEST_OWNER), BuildSetting(IDS_OWNER).c_str());
    EXPECT_EQ(1, NumericBuildSetting(IDS_LAOPU_MODE));
    EXPECT_EQ(0, NumericBuildSetting(IDS_SUSHI_MODE));
    EXPECT_EQ(5, NumericBuildSetting(IDS_GENERATIONS_PER_LINEAGE));
    // A setting that is missing reads as empty, and as 0.
    EXPECT_TRUE(BuildSetting(77).IsEmpty());
    EXPECT_EQ(0, NumericBuildSetting(77));
}

// LoadStringW returns the number of characters copied, 0 for a missing string, which so reads as
// empty. A text longer than 511 characters would be cut off.
std::wstring LoadText(HMODULE module, UINT id) {
    wchar_t buffer[512] = {};
    int n = LoadStringW(module, id, buffer, 512);
    return std::wstring(buffer, n > 0 ? n : 0);
}

// The settings are kept as text because they are compared with the string table unconverted: "05"
// would not match "5".
struct ProgramCase {
    const wchar_t* file;
    const wchar_t* laopu;
    const wchar_t* sushi;
    const wchar_t* generations;
};

// The programs have to be built before this runs. A file that does not load ends the whole test at
// the ASSERT, so the programs after it go unchecked.
TEST(LinkedPrograms, CarryTheirSettingsAndResources) {
    const std::wstring folder = testsupport::ProgramFolder();
    const ProgramCase cases[] = {
        {L"zupu_laopu5.exe", L"1", L"0", L"5"},
        {L"zupu_laopu.exe", L"1", L"0", L"0"},
        {L"zupu_plain.exe", L"0", L"0", L"5"},
        {L"zupu_simple_laopu.exe", L"1", L"1", L"5"},
        {L"zupu_simple.exe", L"0", L"1", L"5"},
        // The real program, with the settings it was configured with.
        {ZP_TEST_PROGRAM_DIR L"zupu.exe", ZP_TEST_LAOPU_MODE, ZP_TEST_SUSHI_MODE, ZP_TEST_GENERATIONS},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(Utf8(c.file));
        const std::wstring path = folder + c.file;
        // Loading as a data file maps the program for its resources alone: none of its code runs
        // and its imports are not resolved.
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        // The Chinese texts survive the resource compiler as UTF-16.
        EXPECT_EQ(std::wstring(ZP_TEST_BOOK_TITLE), LoadText(module, IDS_BOOK_TITLE));
        EXPECT_EQ(std::wstring(ZP_TEST_OWNER), LoadText(module, IDS_OWNER));
        EXPECT_NE(LoadText(module, IDS_BOOK_TITLE), LoadText(module, IDS_OWNER));
        EXPECT_EQ(std::wstring(c.laopu), LoadText(module, IDS_LAOPU_MODE));
        EXPECT_EQ(std::wstring(c.sushi), LoadText(module, IDS_SUSHI_MODE));
        EXPECT_EQ(std::wstring(c.generations), LoadText(module, IDS_GENERATIONS_PER_LINEAGE));
        const LANGID chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
        // String resources are stored in blocks of 16 and found by block number, counted from 1:
        // IDs 0 to 15 are in block 1, and an ID of 100 would be in block 100 / 16 + 1 = 7.
        EXPECT_NE(nullptr, FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(IDS_BOOK_TITLE / 16 + 1), chinese));
        EXPECT_NE(nullptr, FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_START), chinese));
        EXPECT_NE(nullptr, FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_INPUT), chinese));
        EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(IDB_BANNER), RT_BITMAP));
        // An icon's ID names its group entry; the single images are separate RT_ICON resources
        // with numbers of their own.
        EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(IDI_APP), RT_GROUP_ICON));
        FreeLibrary(module);
    }
}

// Device names are refused in any case, with an extension or a trailing space, but only as the
// whole base name, so CONSOLE passes, and so does COM0. Leading dots are fine as long as something
// else follows. A colon is refused both after a drive letter and before a stream name.
TEST(NewDataFileName, OnlyAPlainFileNameIsTaken) {
    struct NameCase {
        const wchar_t* name;
        bool plain;
    };
    const NameCase cases[] = {
        {L"张氏宗谱", true},
        {L"宗谱.ZP", true},
        {L"清河 支谱.2024", true},
        {L"...谱", true},
        {L"CONSOLE", true},
        {L"COM0", true},
        {L"", false},
        {L"..\\宗谱", false},
        {L"../宗谱", false},
        {L"子目录\\宗谱", false},
        {L"C:\\宗谱", false},
        {L"C:宗谱", false},
        {L"\\\\server\\share\\宗谱", false},
        {L"\\宗谱", false},
        {L"宗谱.ZP:stream", false},
        {L"宗*谱", false},
        {L"宗?谱", false},
        {L"宗\"谱", false},
        {L"宗<谱>", false},
        {L"宗|谱", false},
        {L"宗\t谱", false},
        {L".", false},
        {L"..", false},
        {L" . ", false},
        {L"CON", false},
        {L"con.zp", false},
        {L"NUL ", false},
        {L"Aux.txt", false},
        {L"prn", false},
        {L"COM1", false},
        {L"lpt9.ZP", false},
        {L"CONOUT$", false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(c.plain, InputDialog::IsPlainFileName(c.name)) << Utf8(c.name);
    }
    // Null is tried outside the table because the loop also passes each name to Utf8 for its
    // message.
    EXPECT_FALSE(InputDialog::IsPlainFileName(nullptr));
}

}  // namespace
