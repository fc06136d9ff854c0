// The tree-entry dialog run inside the test program on a data file made by
// the fixtures, in each of its three forms, driven from a second thread the
// way a user drives it; what it wrote is read back with the store.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/DataFileFixtures.h"
#include "app/EntryDialogDriver.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/tree/TreeEntryDialog.h"
#include "app/tree/TreeTestSupport.h"
#include "foundation/ModuleState.h"
#include "genealogy/text/ParsedEntry.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/FailingFileLayer.h"
#include "store/RowScan.h"
#include "store/Statements.h"
#include "support/TestSupport.h"
#include "ui/framework/Controls.h"

namespace {

using namespace guidriver;
using entrydriver::kDamageWarning;
using entrydriver::kUnreadable;
using entrydriver::kAddOnDamage;
using appfixture::Record;
using testsupport::Utf8;
using namespace treetest;

const std::wstring kAppName = inprocess::AppName();
const std::wstring kVolume = L"第一卷";

struct Mode {
    const char* name;
    int laopu;
    int generations;
    UINT templateId;
};
const Mode kPlain = {"plain", 0, 5, IDD_TREE_ENTRY};
const Mode kLaopu = {"laopu", 1, 0, IDD_TREE_ENTRY_LAOPU};
const Mode kLimited = {"limited", 1, 5, IDD_TREE_ENTRY_LIMITED};

class TreeDialogTest : public inprocess::DialogTest {
protected:
    void SetUp() override {
        inprocess::DialogTest::SetUp();
        // The editor of the templates is a RichEdit 4.1 control.
        ASSERT_TRUE(LoadRichEditLibrary(L"Msftedit.dll"));
        static int counter = 0;
        fileName_ = L"tree-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".ZP";
        path_ = testsupport::ProgramFolder() + fileName_;
        // One left behind by a run that was stopped.
        DeleteFileW(path_.c_str());
        ASSERT_TRUE(appfixture::MakeDataFile(path_, ZP_TEST_OWNER));
        bookId_ = appfixture::AddVolume(path_, kVolume);
        ASSERT_NE(0u, bookId_);
        UseMode(kPlain);
    }

    void TearDown() override {
        g_appState.database.Close();
        DeleteFileW(path_.c_str());
    }

    void UseMode(const Mode& mode) {
        mode_ = mode;
        g_appState.laopu = mode.laopu;
        g_appState.generationsPerLineage = mode.generations;
        g_appState.lineageLimited = mode.laopu && mode.generations ? 1 : 0;
    }

    int AddLineage(int start, const std::wstring& name) {
        return appfixture::AddLineage(path_, bookId_, start, name);
    }

    // The lineages 东房 (编号 1) and 西房 (编号 2) in lineage-limited mode,
    // starting at the first and the sixth generation.
    void UseLimitedWithTwoLineages() {
        UseMode(kLimited);
        ASSERT_EQ(east_, AddLineage(1, L"东房"));
        ASSERT_EQ(west_, AddLineage(6, L"西房"));
    }
    const int east_ = 1;
    const int west_ = 2;

    // 【1－5世】东房: 东祖 ── 东子 ── 东孙; 【6－10世】西房: 西祖.
    void AddTwoLineageFamily() {
        UseLimitedWithTwoLineages();
        AddPersons({{L"东祖", -1, 1, east_}, {L"东子", 1, 2, east_}, {L"东孙", 2, 3, east_}, {L"西祖", -1, 6, west_}});
    }

    int Add(const std::wstring& name, int parent, int generation, int lineage = 0) {
        const std::wstring text = name + L"，张某长子。";
        return appfixture::AddRecord(path_, kVolume, text, lineage ? lineage : static_cast<int>(bookId_), parent,
                                     generation, L"");
    }

    struct PersonRow {
        const wchar_t* name;
        int parent;
        int generation;
        int lineage;  // 0: the volume's id
    };
    // Adds the persons in order: their IDs are 1, 2, 3 ... in a new volume.
    void AddPersons(std::initializer_list<PersonRow> persons) {
        int id = static_cast<int>(Records().size());
        for (const PersonRow& person : persons)
            ASSERT_EQ(++id, Add(person.name, person.parent, person.generation, person.lineage)) << Utf8(person.name);
    }

    // 张始祖 1 ── 张长房 2 ── 张孙甲 4
    //         └── 张二房 3
    // 李始祖 5
    void AddFamily(int rootGeneration = 1, int lineage = 0) {
        ASSERT_EQ(1, Add(L"张始祖", -1, rootGeneration, lineage));
        ASSERT_EQ(2, Add(L"张长房", 1, rootGeneration + 1, lineage));
        ASSERT_EQ(3, Add(L"张二房", 1, rootGeneration + 1, lineage));
        ASSERT_EQ(4, Add(L"张孙甲", 2, rootGeneration + 2, lineage));
        ASSERT_EQ(5, Add(L"李始祖", -1, rootGeneration, lineage));
    }

    // 德G 1 ── 成Z 2; 孤儿 3 of a parent that is not in the volume; 无父 4 of
    // a parent stored as 4294967295; 简录 5 as the simple-entry dialog stores
    // it, with neither a parent nor a generation.
    void AddRecordsThatDoNotFit() {
        ASSERT_EQ(1, Add(L"德G", -1, 1));
        ASSERT_EQ(2, Add(L"成Z", 1, 2));
        ASSERT_EQ(3, Add(L"孤儿", 99, 4));
        const std::wstring lineage = std::to_wstring(bookId_);
        ASSERT_TRUE(appfixture::Exec(
            path_, L"INSERT INTO \"第一卷\"(PUWEN,卷系,父辈,世数) VALUES('无父，某子'," + lineage + L",4294967295,2)"));
        ASSERT_TRUE(
            appfixture::Exec(path_, L"INSERT INTO \"第一卷\"(PUWEN,卷系) VALUES('简录，某子'," + lineage + L")"));
    }

    std::vector<Record> Records() const { return appfixture::Records(path_, kVolume); }

    // Runs the dialog on the data file with the driver on a second thread;
    // the driver gets the dialog (null when it never came).
    int Run(const std::function<void(HWND dialog, DWORD self)>& driver, TreeEntryDialog* given = nullptr) {
        EXPECT_TRUE(g_appState.database.OpenExisting(path_.c_str()));
        g_appState.dataFileName = fileName_.c_str();
        g_appState.volumeName = kVolume.c_str();
        g_appState.volumeId = bookId_;
        TreeEntryDialog local;
        TreeEntryDialog& dialog = given ? *given : local;
        const int result = RunDriven(dialog, mode_.templateId, 0, [&](DWORD self) {
            HWND window = nullptr;
            WaitUntil([&] {
                std::vector<HWND> found =
                    TopLevelWindows(self, [](HWND w) { return GetDlgItem(w, IDC_TREE) != nullptr; });
                window = found.empty() ? nullptr : found.front();
                return window != nullptr;
            });
            driver(window, self);
            Close(window, self);
        });
        EXPECT_FALSE(g_appState.database.IsOpen()) << "the dialog closes the data file";
        return result;
    }

    // Closes the dialog whatever the driver left in it: unsaved moves are
    // dropped and typed input given up.
    static void Close(HWND dialog, DWORD self) {
        for (int attempt = 0; attempt < 5 && IsWindow(dialog) && IsWindowVisible(dialog); ++attempt) {
            if (HWND box = WaitForMessageBox(self, kAppName, 200)) {
                AnswerMessageBox(box, GetDlgItem(box, IDNO) ? IDNO : IDOK);
                continue;
            }
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            WaitUntil([&] { return !IsWindowVisible(dialog) || WaitForMessageBox(self, kAppName, 0); }, 3000);
        }
    }

    static HWND Tree(HWND dialog) { return GetDlgItem(dialog, IDC_TREE); }

    static void Select(HWND dialog, const std::wstring& prefix) {
        HTREEITEM item = FindTreeItem(Tree(dialog), prefix);
        ASSERT_NE(nullptr, item) << Utf8(prefix.c_str());
        SelectTreeItem(Tree(dialog), item);
    }

    // Posts a command that opens a box and answers it; the box's text.
    static std::wstring Answer(HWND dialog, DWORD self, int command, int answer) {
        PostCommand(dialog, command);
        return AnswerNext(dialog, self, answer);
    }

    static std::wstring AnswerNext(HWND dialog, DWORD self, int answer) {
        HWND box = WaitForMessageBox(self, kAppName, 5000);
        if (!box) return L"(no box)";
        std::wstring text = MessageBoxText(box);
        EXPECT_TRUE(AnswerAndSettle(box, answer, dialog));
        return text;
    }

    // A move button and its confirmation.
    static void Move(HWND dialog, DWORD self, int command) {
        EXPECT_EQ(L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。",
                  Answer(dialog, self, command, IDOK));
    }

    Mode mode_ = kPlain;
    std::wstring fileName_;
    std::wstring path_;
    unsigned bookId_ = 0;
};

const std::vector<std::wstring> kFamilyOutline = {
    L"张始祖【第1世】", L"  张长房【第2世】", L"    张孙甲【第3世】", L"  张二房【第2世】", L"李始祖【第1世】",
};

// ---------------------------------------------------------------- loading

TEST_F(TreeDialogTest, LoadsTheVolumeAsATreeAndSelectsTheNewestRecord) {
    AddFamily();
    std::wstring title, preview, buttons;
    std::vector<std::wstring> outline;
    std::vector<TreeItem> items;
    HTREEITEM selected = nullptr, newest = nullptr;
    const int result = Run([&](HWND dialog, DWORD) {
        title = WindowText(dialog);
        outline = Outline(Tree(dialog));
        items = TreeItems(Tree(dialog));
        selected = TreeSelection(Tree(dialog));
        newest = FindTreeItem(Tree(dialog), L"李始祖");
        preview = GetText(dialog, IDC_TREE_PREVIEW);
        buttons = EnabledButtons(dialog);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(kAppName + L"  ——  " + fileName_ + L"（第一卷）", title);
    EXPECT_EQ(kFamilyOutline, outline) << Joined(outline);
    EXPECT_EQ(newest, selected);
    EXPECT_EQ(L"李始祖，张某长子。", preview);
    // Top-level persons open expanded, everyone else collapsed.
    ASSERT_EQ(5u, items.size());
    EXPECT_TRUE(items[0].state & TVIS_EXPANDED);
    EXPECT_FALSE(items[1].state & TVIS_EXPANDED);
    EXPECT_EQ(L"expand find edit delete gen up in", buttons);
}

TEST_F(TreeDialogTest, RecordsThatDoNotFitTheTreeStillShow) {
    ASSERT_NO_FATAL_FAILURE(AddRecordsThatDoNotFit());
    std::vector<std::wstring> outline;
    std::wstring links;
    Run([&](HWND dialog, DWORD) {
        outline = Outline(Tree(dialog));
        links = LinkDisagreement(Tree(dialog));
    });
    EXPECT_EQ(L"", links);
    const std::vector<std::wstring> expected = {
        L"简录【第-1世】", L"德公【第1世】", L"  成祖【第2世】", L"无父【第2世】", L"孤儿【第4世】",
    };
    EXPECT_EQ(expected, outline) << Joined(outline);
}

TEST_F(TreeDialogTest, AChildOfAnotherLineageStaysUnderItsParent) {
    // Old-book mode stores the lineage chosen in the combo box, so a child may
    // belong to another lineage than its parent: it is read before the parent.
    UseMode(kLaopu);
    const int east = AddLineage(0, L"东房");
    const int west = AddLineage(0, L"西房");
    AddPersons({
        {L"西祖", -1, 1, west},
        {L"东子", 1, 2, east},
        {L"西子", 1, 2, west},
    });
    // Parent links that go round in a circle still show every record.
    ASSERT_EQ(4, Add(L"甲", 5, 3, east));
    ASSERT_EQ(5, Add(L"乙", 4, 3, east));
    std::vector<std::wstring> outline;
    std::wstring links;
    Run([&](HWND dialog, DWORD) {
        outline = Outline(Tree(dialog));
        links = LinkDisagreement(Tree(dialog));
    });
    EXPECT_EQ(L"", links);
    EXPECT_EQ((std::vector<std::wstring>{L"西祖【第1世】", L"  东子【第2世】", L"  西子【第2世】", L"甲【第3世】",
                                         L"  乙【第3世】"}),
              outline)
        << Joined(outline);
}

// The rows come in the order the file's own sorting gives, whatever the
// stored lineage and generation hold.
TEST_F(TreeDialogTest, RowsComeInTheFilesOrderOfLineageGenerationAndId) {
    struct OrderCase {
        const char* name;
        const wchar_t* rows;  // (PUWEN, 卷系, 世数) after 甲 (1, 2) and 乙 (1, 1)
    };
    const OrderCase cases[] = {
        {"integers", L"('丙，',3,2),('丁，',1,7),('戊，',2,-1),('己，',1,2),('庚，',3,1)"},
        {"past 32 bits", L"('丙，',1,4294967295),('丁，',1,-4294967296),('戊，',4294967297,1),('己，',1,3)"},
        {"NULL and text", L"('丙，',1,NULL),('丁，',NULL,2),('戊，',1,'七'),('己，',1,'2'),('庚，',1,2.5)"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        ASSERT_EQ(1, Add(L"甲", -1, 2, 1));
        ASSERT_EQ(2, Add(L"乙", 1, 1, 1));
        ASSERT_TRUE(appfixture::Exec(path_, std::wstring(L"INSERT INTO \"第一卷\"(PUWEN,卷系,世数) VALUES") + c.rows));
        DbConnection db;
        ASSERT_TRUE(db.OpenExisting(path_.c_str()));
        std::vector<int> expected;
        {
            DbStatement rows(db);
            ASSERT_TRUE(rows.Prepare(DataFileSql::T3(kVolume.c_str())));
            for (; !rows.IsEof(); rows.Step()) expected.push_back(rows.GetInt(0, 0));
        }
        std::vector<TreeEntryDialog::TreeRow> read;
        ASSERT_EQ(SQLITE_OK, TreeEntryDialog::ReadTreeRows(db, kVolume.c_str(), read));
        std::vector<std::wstring> names;
        std::vector<int> ids;
        for (const TreeEntryDialog::TreeRow& row : read) {
            ids.push_back(row.id);
            names.push_back(static_cast<const wchar_t*>(row.name));
        }
        EXPECT_EQ(expected, ids);
        ASSERT_EQ(expected.size(), names.size());
        for (size_t k = 0; k < ids.size(); ++k) {
            const wchar_t* own = ids[k] == 1 ? L"甲" : ids[k] == 2 ? L"乙" : nullptr;
            if (own != nullptr) {
                EXPECT_EQ(own, names[k]);
            }
        }
    }
}

TEST_F(TreeDialogTest, AnEmptyVolumeShowsNothingToWorkOn) {
    std::wstring buttons;
    size_t count = 1;
    std::wstring message;
    Run([&](HWND dialog, DWORD self) {
        count = TreeItems(Tree(dialog)).size();
        buttons = EnabledButtons(dialog);
        SetText(dialog, IDC_ENTRY_TEXT, L"张三，李四长子");
        message = Answer(dialog, self, IDOK, IDOK);
    });
    EXPECT_EQ(0u, count);
    EXPECT_EQ(L"", buttons);
    EXPECT_EQ(L"请从左侧的树形列表中选择一个参考节点！", message);
    EXPECT_TRUE(Records().empty());
}

TEST_F(TreeDialogTest, LineageHeadersAndTheLineageComboInLineageLimitedMode) {
    UseMode(kLimited);
    const int east = AddLineage(1, L"东房{东}<x>");
    const int west = AddLineage(6, L"西房");
    const int empty = AddLineage(11, L"南房");
    AddPersons({
        {L"东祖", -1, 1, east},
        {L"西祖", -1, 6, west},
        {L"东子", 1, 2, east},
        {L"东二祖", -1, 1, east},
    });
    std::vector<std::wstring> outline, combo;
    int selection = -1;
    LRESULT selectedData = 0;
    std::wstring headerButtons;
    Run([&](HWND dialog, DWORD) {
        outline = Outline(Tree(dialog));
        combo = ComboItems(dialog, IDC_ENTRY_LINEAGE);
        selection = ComboSelection(dialog, IDC_ENTRY_LINEAGE);
        selectedData = ComboItemData(dialog, IDC_ENTRY_LINEAGE, selection);
        Select(dialog, L"【6－10世】");
        headerButtons = EnabledButtons(dialog);
    });
    const std::vector<std::wstring> expected = {
        L"【1－5世】东房", L"东祖【第1世】", L"  东子【第2世】", L"东二祖【第1世】", L"【6－10世】西房", L"西祖【第6世】",
    };
    EXPECT_EQ(expected, outline) << Joined(outline);
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"【6－10世】西房", L"【11－15世】南房"}), combo);
    // The newest record's lineage is chosen.
    EXPECT_EQ(east, selectedData);
    EXPECT_NE(empty, selectedData);
    EXPECT_EQ(L"expand find", headerButtons) << "a header is nobody to work on";
}

TEST_F(TreeDialogTest, OldBookModeListsLineagesWithoutHeaders) {
    UseMode(kLaopu);
    const int east = AddLineage(0, L"东房{东}");
    const int west = AddLineage(0, L"西房");
    ASSERT_EQ(1, Add(L"西祖", -1, 1, west));
    ASSERT_EQ(2, Add(L"东祖", -1, 1, east));
    std::vector<std::wstring> outline, combo;
    LRESULT selectedData = 0;
    Run([&](HWND dialog, DWORD) {
        outline = Outline(Tree(dialog));
        combo = ComboItems(dialog, IDC_ENTRY_LINEAGE);
        selectedData = ComboItemData(dialog, IDC_ENTRY_LINEAGE, ComboSelection(dialog, IDC_ENTRY_LINEAGE));
    });
    EXPECT_EQ((std::vector<std::wstring>{L"东祖【第1世】", L"西祖【第1世】"}), outline) << Joined(outline);
    EXPECT_EQ((std::vector<std::wstring>{L"东房", L"西房"}), combo);
    EXPECT_EQ(east, selectedData);
}

TEST_F(TreeDialogTest, ButtonsFollowTheSelection) {
    AddFamily();
    struct Case {
        const wchar_t* item;
        const wchar_t* enabled;
    };
    const Case cases[] = {
        {L"张始祖", L"expand find edit delete gen down"},
        {L"张长房", L"expand find edit delete down out top"},
        {L"张二房", L"expand find edit delete up out in top"},
        {L"李始祖", L"expand find edit delete gen up in"},
    };
    std::vector<std::wstring> seen;
    Run([&](HWND dialog, DWORD) {
        for (const Case& c : cases) {
            Select(dialog, c.item);
            seen.push_back(EnabledButtons(dialog));
        }
    });
    ASSERT_EQ(4u, seen.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(cases[i].enabled, seen[i]) << Utf8(cases[i].item);
}

TEST_F(TreeDialogTest, ExpandAllTogglesTheSelectedSubtree) {
    AddFamily();
    auto expanded = [](HWND tree) {
        std::wstring names;
        for (const TreeItem& item : TreeItems(tree)) {
            if (item.state & TVIS_EXPANDED) names += item.text.substr(0, 3) + L" ";
        }
        return names;
    };
    std::vector<std::wstring> seen;
    Run([&](HWND window, DWORD) {
        seen.push_back(expanded(Tree(window)));
        Select(window, L"张始祖");
        ASSERT_TRUE(SendCommand(window, IDC_TREE_EXPAND_ALL));
        seen.push_back(expanded(Tree(window)));
        ASSERT_TRUE(SendCommand(window, IDC_TREE_EXPAND_ALL));
        seen.push_back(expanded(Tree(window)));
    });
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖 李始祖 ", L"李始祖 ", L"张始祖 张长房 李始祖 "}), seen);
}

TEST_F(TreeDialogTest, FindSearchesLabelsAfterTheStartAndSkipsHeaders) {
    UseMode(kLimited);
    const int east = AddLineage(1, L"东房");
    AddPersons({
        {L"张东", -1, 1, east},
        {L"张甲", 1, 2, east},
        {L"李东", -1, 1, east},
    });
    std::vector<std::wstring> found;
    Run([&](HWND dialog, DWORD) {
        HWND tree = Tree(dialog);
        auto find = [&](HTREEITEM start, const wchar_t* text) {
            LRESULT item = SendMessageW(dialog, WM_APP + 1, reinterpret_cast<WPARAM>(start),
                                        reinterpret_cast<LPARAM>(text));
            if (item == 0) return std::wstring(L"-");
            EXPECT_EQ(reinterpret_cast<HTREEITEM>(item), TreeSelection(tree));
            return ItemText(tree, reinterpret_cast<HTREEITEM>(item));
        };
        found.push_back(find(TVI_ROOT, L"东"));               // the header 【1－5世】东房 is skipped
        found.push_back(find(FindTreeItem(tree, L"张东"), L"东"));
        found.push_back(find(FindTreeItem(tree, L"李东"), L"东"));
        found.push_back(find(TVI_ROOT, L"第2世"));
    });
    EXPECT_EQ((std::vector<std::wstring>{L"张东【第1世】", L"李东【第1世】", L"-", L"张甲【第2世】"}), found);
}

// ---------------------------------------------------------------- adding

// Presses 添加为根节点 and answers the generation question with a number, or
// cancels it when none is given; false when the question never came.
bool AddRootAnswering(HWND window, DWORD self, const wchar_t* generation) {
    PostCommand(window, IDC_ENTRY_ADD_ROOT);
    HWND input = WaitForDialog(self, L"指定世数", IDC_INPUT_TEXT);
    if (input == nullptr) return false;
    if (generation != nullptr) {
        SetText(input, IDC_INPUT_TEXT, generation);
        Click(input, IDOK);
    } else {
        Click(input, IDCANCEL);
    }
    WaitUntil([&] { return !IsWindow(input); });
    SendMessageW(window, WM_NULL, 0, 0);
    return true;
}

TEST_F(TreeDialogTest, AddsChildrenSiblingsAndRoots) {
    AddFamily();
    std::vector<std::wstring> outline;
    std::wstring afterChild, rootCaption;
    TreeEntryDialog dialog;
    Run(
        [&](HWND window, DWORD self) {
            // A child of 张二房, with layout fields and a photo.
            Select(window, L"张二房");
            SetText(window, IDC_ENTRY_TEXT, L"张小明，张二房长子。");
            SetText(window, IDC_ENTRY_BRANCH, L"二支");
            SetText(window, IDC_ENTRY_HOUSE, L"二房");
            SetText(window, IDC_ENTRY_SIDE_TITLE, L"侧题");
            SetText(window, IDC_ENTRY_NOTES, L"图注");
            ASSERT_TRUE(SendCommand(window, IDOK));
            afterChild = ItemText(Tree(window), TreeSelection(Tree(window)));
            EXPECT_EQ(L"", GetText(window, IDC_ENTRY_TEXT));
            EXPECT_EQ(L"", GetText(window, IDC_ENTRY_NOTES));
            EXPECT_EQ(0u, dialog.photo1.size) << "the next person starts without photos";
            // A sibling of 张孙甲, right after it.
            Select(window, L"张孙甲");
            SetText(window, IDC_ENTRY_TEXT, L"张孙乙，张长房次子");
            ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_SIBLING));
            // A root: it asks for the generation and goes where the file
            // keeps it, after the roots of earlier generations.
            Select(window, L"张孙乙");
            SetText(window, IDC_ENTRY_TEXT, L"王始祖，王某长子");
            ASSERT_TRUE(AddRootAnswering(window, self, L"7"));
            outline = Outline(Tree(window));
        },
        &dialog);
    EXPECT_EQ(L"张小明【第3世】", afterChild);
    const std::vector<std::wstring> expected = {
        L"张始祖【第1世】", L"  张长房【第2世】", L"    张孙甲【第3世】", L"    张孙乙【第3世】",
        L"  张二房【第2世】", L"    张小明【第3世】", L"李始祖【第1世】", L"王始祖【第7世】",
    };
    EXPECT_EQ(expected, outline) << Joined(outline);
    const std::vector<Record> records = Records();
    ASSERT_EQ(8u, records.size());
    const std::vector<std::wstring> lines = RecordLines(records);
    EXPECT_EQ((std::vector<std::wstring>{L"6 3 3 1 张小明", L"7 2 3 1 张孙乙", L"8 -1 7 1 王始祖"}),
              std::vector<std::wstring>(lines.begin() + 5, lines.end()));
    EXPECT_EQ(L"张小明，张二房长子。", records[5].text);
    EXPECT_EQ(L"图注", records[5].note);
    const std::vector<std::wstring> dump = appfixture::RowDump(path_, kVolume);
    EXPECT_NE(std::wstring::npos, dump[5].find(L"'二房'|'二支'|'侧题'")) << Utf8(dump[5].c_str());
}

TEST_F(TreeDialogTest, StoresThePhotosWithThePersonAndForgetsThem) {
    AddFamily();
    TreeEntryDialog dialog;
    const unsigned char photo[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0xFF, 0xD9};
    dialog.photo1.Assign(photo, sizeof(photo));
    const unsigned char kept = 0x01;
    dialog.photo2.Assign(&kept, 1);
    Run(
        [&](HWND window, DWORD) {
            Select(window, L"李始祖");
            SetText(window, IDC_ENTRY_TEXT, L"李长子，李始祖长子");
            ASSERT_TRUE(SendCommand(window, IDOK));
        },
        &dialog);
    EXPECT_EQ(0u, dialog.photo1.size);
    EXPECT_EQ(0u, dialog.photo2.size);
    const std::vector<std::wstring> dump = appfixture::RowDump(path_, kVolume);
    ASSERT_EQ(6u, dump.size());
    EXPECT_NE(std::wstring::npos, dump[5].find(L"|X'FFD8FFE001FFD9'|X'01'|")) << Utf8(dump[5].c_str());
}

TEST_F(TreeDialogTest, WhatIsNotAddedLeavesNoRecord) {
    AddFamily();
    std::vector<std::wstring> messages;
    std::wstring textAfter;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张二房");
        // Without a kinship keyword the parser refuses the text.
        SetText(window, IDC_ENTRY_TEXT, L"张三李四长子");
        messages.push_back(Answer(window, self, IDOK, IDOK));
        // A cancelled generation stores no root.
        SetText(window, IDC_ENTRY_TEXT, L"王始祖，王某长子");
        ASSERT_TRUE(AddRootAnswering(window, self, nullptr));
        textAfter = GetText(window, IDC_ENTRY_TEXT);
    });
    EXPECT_EQ((std::vector<std::wstring>{ParseErrorText(ParseErrorNoName)}), messages);
    EXPECT_EQ(L"王始祖，王某长子", textAfter) << "what was typed stays";
    EXPECT_EQ(5u, Records().size());
}

TEST_F(TreeDialogTest, GenerationLimitStopsChildrenBelowTheLastGeneration) {
    // Levels 0 to 4: five generations, the limit of this build.
    AddPersons({
        {L"一世", -1, 1, 0},
        {L"二世", 1, 2, 0},
        {L"三世", 2, 3, 0},
        {L"四世", 3, 4, 0},
        {L"五世", 4, 5, 0},
    });
    std::wstring refused;
    Run([&](HWND window, DWORD self) {
        Select(window, L"五世");
        SetText(window, IDC_ENTRY_TEXT, L"六世，五世长子");
        refused = Answer(window, self, IDOK, IDOK);
        Select(window, L"四世");
        SetText(window, IDC_ENTRY_TEXT, L"五世乙，四世次子");
        ASSERT_TRUE(SendCommand(window, IDOK));
    });
    EXPECT_EQ(L"添加失败：您设定的宗谱为每个世系管理 5 世，不能再向下添加子女！\n\n　　如果要继续添加，请用“添加为根节点”添加！",
              refused);
    const std::vector<Record> records = Records();
    ASSERT_EQ(6u, records.size());
    EXPECT_EQ(L"6 4 5 1 五世乙", RecordLines(records)[5]);
}

TEST_F(TreeDialogTest, ASiblingBetweenRootsRenumbersTheVolumeInTreeOrder) {
    AddFamily();
    std::vector<std::wstring> outline;
    Run([&](HWND window, DWORD) {
        Select(window, L"张始祖");
        SetText(window, IDC_ENTRY_TEXT, L"赵始祖，赵某长子");
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_SIBLING));
        outline = Outline(Tree(window));
    });
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 张始祖", L"2 1 2 1 张长房", L"3 2 3 1 张孙甲", L"4 1 2 1 张二房",
                                         L"5 -1 1 1 赵始祖", L"6 -1 1 1 李始祖"}),
              RecordLines(Records()));
    // Loaded again, the volume gives the same tree.
    std::vector<std::wstring> reloaded;
    Run([&](HWND window, DWORD) { reloaded = Outline(Tree(window)); });
    EXPECT_EQ(outline, reloaded) << Joined(reloaded);
}

// Loading orders siblings by lineage, generation and ID, and a new person
// has the greatest ID: an add is shown where the file keeps it, and where
// only its ID would move it the volume is renumbered in tree order.
TEST_F(TreeDialogTest, AnAddedPersonStandsWhereTheFileKeepsIt) {
    // In tree order, as renumbering leaves a volume: a parent and its child
    // after the new person move together.
    const std::vector<std::wstring> family = {
        L"张始祖【第3世】", L"  张长房【第4世】", L"    张孙甲【第5世】", L"  张二房【第4世】", L"李始祖【第3世】",
        L"  李长子【第4世】",
    };
    struct AddCase {
        const char* name;
        const wchar_t* selected;
        int button;
        const wchar_t* generation;  // typed for a root
        const wchar_t* line;        // the new person's line in the outline
        size_t place;               // and where it stands
    };
    const AddCase cases[] = {
        {"root of an earlier generation", L"李长子", IDC_ENTRY_ADD_ROOT, L"1", L"新人【第1世】", 0},
        {"root between roots", L"张孙甲", IDC_ENTRY_ADD_ROOT, L"3", L"新人【第3世】", 4},
        {"root of a later generation", L"张孙甲", IDC_ENTRY_ADD_ROOT, L"7", L"新人【第7世】", 6},
        {"sibling between roots", L"张始祖", IDC_ENTRY_ADD_SIBLING, nullptr, L"新人【第3世】", 4},
        {"sibling between children", L"张长房", IDC_ENTRY_ADD_SIBLING, nullptr, L"  新人【第4世】", 3},
        {"last sibling", L"张二房", IDC_ENTRY_ADD_SIBLING, nullptr, L"  新人【第4世】", 4},
        {"first child", L"张二房", IDOK, nullptr, L"    新人【第5世】", 4},
        {"last child", L"张始祖", IDOK, nullptr, L"  新人【第4世】", 4},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        AddPersons({{L"张始祖", -1, 3, 0}, {L"张长房", 1, 4, 0}, {L"张孙甲", 2, 5, 0}, {L"张二房", 1, 4, 0},
                    {L"李始祖", -1, 3, 0}, {L"李长子", 5, 4, 0}});
        std::vector<std::wstring> shown;
        Run([&](HWND window, DWORD self) {
            Select(window, c.selected);
            SetText(window, IDC_ENTRY_TEXT, L"新人，某长子");
            ASSERT_TRUE(LeftClick(GetDlgItem(window, c.button)));
            if (c.generation != nullptr) {
                HWND input = WaitForDialog(self, L"指定世数", IDC_INPUT_TEXT);
                ASSERT_NE(nullptr, input);
                ASSERT_TRUE(FocusControl(input, IDC_INPUT_TEXT));
                TypeKeys(c.generation);
                PressKeys({}, VK_RETURN);
            }
            ASSERT_TRUE(WaitUntil([&] { return GetText(window, IDC_ENTRY_TEXT).empty(); }));
            SendMessageW(window, WM_NULL, 0, 0);
            shown = Outline(Tree(window));
        });
        std::vector<std::wstring> expected = family;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.place), c.line);
        EXPECT_EQ(expected, shown) << Joined(shown);
        std::vector<std::wstring> reloaded;
        Run([&](HWND window, DWORD) { reloaded = Outline(Tree(window)); });
        EXPECT_EQ(shown, reloaded) << Joined(reloaded);
    }
}

// Lineage blocks stand in the order of their lineages in the file too: the
// first person of a lineage numbered before the others brings its header
// before theirs.
TEST_F(TreeDialogTest, ANewLineageBlockStandsWhereTheFileKeepsIt) {
    UseLimitedWithTwoLineages();
    ASSERT_EQ(1, Add(L"西祖", -1, 6, west_));
    std::vector<std::wstring> shown, reloaded;
    Run([&](HWND window, DWORD) {
        SelectComboItem(window, IDC_ENTRY_LINEAGE, FindComboItem(window, IDC_ENTRY_LINEAGE, L"【1－5世】东房"));
        SetText(window, IDC_ENTRY_NAME, L"东祖");
        ASSERT_TRUE(LeftClick(GetDlgItem(window, IDC_ENTRY_ADD_ROOT)));
        ASSERT_TRUE(WaitUntil([&] { return GetText(window, IDC_ENTRY_NAME).empty(); }));
        SendMessageW(window, WM_NULL, 0, 0);
        shown = Outline(Tree(window));
    });
    Run([&](HWND window, DWORD) { reloaded = Outline(Tree(window)); });
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"东祖【第1世】", L"【6－10世】西房", L"西祖【第6世】"}),
              shown)
        << Joined(shown);
    EXPECT_EQ(shown, reloaded) << Joined(reloaded);
}

TEST_F(TreeDialogTest, LineageLimitedEntryComposesTheTextAndKeepsLineagesInBlocks) {
    UseLimitedWithTwoLineages();
    ASSERT_EQ(1, Add(L"东祖", -1, 1, east_));
    std::vector<std::wstring> outline;
    std::wstring links;
    Run([&](HWND window, DWORD) {
        // The first person of 西房 brings its header to the end of the tree.
        SelectComboItem(window, IDC_ENTRY_LINEAGE, FindComboItem(window, IDC_ENTRY_LINEAGE, L"【6－10世】西房"));
        SetText(window, IDC_ENTRY_NAME, L"西祖");
        SetText(window, IDC_ENTRY_TEXT, L"配王氏");
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_ROOT));
        EXPECT_EQ(L"", GetText(window, IDC_ENTRY_NAME));
        // The next root of 东房 goes to the end of 东房's block.
        SelectComboItem(window, IDC_ENTRY_LINEAGE, FindComboItem(window, IDC_ENTRY_LINEAGE, L"【1－5世】东房"));
        SetText(window, IDC_ENTRY_NAME, L"东二祖");
        SetText(window, IDC_ENTRY_FATHER, L"始祖");
        SetText(window, IDC_ENTRY_REAL_NAME, L"东二");
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_ROOT));
        // A child takes its parent's lineage.
        Select(window, L"西祖");
        SetText(window, IDC_ENTRY_NAME, L"西子");
        ASSERT_TRUE(SendCommand(window, IDOK));
        outline = Outline(Tree(window));
        links = LinkDisagreement(Tree(window));
    });
    EXPECT_EQ(L"", links);
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"东祖【第1世】", L"东二祖【第1世】", L"【6－10世】西房",
                                         L"西祖【第6世】", L"  西子【第7世】"}),
              outline)
        << Joined(outline);
    const std::vector<Record> records = Records();
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(L"西祖，，，配王氏", records[1].text);
    EXPECT_EQ(L"东二祖，始祖，东二，", records[2].text);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 东祖", L"2 -1 6 2 西祖", L"3 -1 1 1 东二祖", L"4 2 7 2 西子"}),
              RecordLines(records));
}

TEST_F(TreeDialogTest, OldBookModeNeedsALineageFirst) {
    UseMode(kLaopu);
    std::wstring message;
    Run([&](HWND window, DWORD self) {
        SetText(window, IDC_ENTRY_TEXT, L"张三，李四长子");
        message = Answer(window, self, IDC_ENTRY_ADD_ROOT, IDOK);
    });
    EXPECT_EQ(L"请先依照老谱添加世系信息！", message);
    EXPECT_TRUE(Records().empty());
}

// ---------------------------------------------------------------- moves

TEST_F(TreeDialogTest, MovesChangeOnlyTheTreeUntilSaved) {
    struct MoveCase {
        const char* name;
        const wchar_t* item;
        int command;
        std::vector<std::wstring> outline;
    };
    const MoveCase cases[] = {
        {"up", L"张二房", IDC_TREE_MOVE_UP,
         {L"张始祖【第1世】", L"  张二房【第2世】 *", L"  张长房【第2世】", L"    张孙甲【第3世】", L"李始祖【第1世】"}},
        {"down", L"张长房", IDC_TREE_MOVE_DOWN,
         {L"张始祖【第1世】", L"  张二房【第2世】", L"  张长房【第2世】 *", L"    张孙甲【第3世】 *", L"李始祖【第1世】"}},
        {"one level up", L"张孙甲", IDC_TREE_LEVEL_UP,
         {L"张始祖【第1世】", L"  张长房【第2世】", L"  张孙甲【第2世】 *", L"  张二房【第2世】", L"李始祖【第1世】"}},
        {"one level up to the top", L"张长房", IDC_TREE_LEVEL_UP,
         {L"张始祖【第1世】", L"  张二房【第2世】", L"张长房【第1世】 *", L"  张孙甲【第2世】 *", L"李始祖【第1世】"}},
        {"one level down", L"张二房", IDC_TREE_LEVEL_DOWN,
         {L"张始祖【第1世】", L"  张长房【第2世】", L"    张孙甲【第3世】", L"    张二房【第3世】 *", L"李始祖【第1世】"}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        AddFamily();
        std::vector<std::wstring> outline;
        std::wstring buttons;
        Run([&](HWND window, DWORD self) {
            Select(window, c.item);
            Move(window, self, c.command);
            outline = Outline(Tree(window));
            buttons = EnabledButtons(window);
        });
        EXPECT_EQ(c.outline, outline) << Joined(outline);
        EXPECT_NE(std::wstring::npos, buttons.find(L"save"));
        EXPECT_EQ(std::wstring::npos, buttons.find(L"delete")) << "no deleting while moves are unsaved";
        EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 张始祖", L"2 1 2 1 张长房", L"3 1 2 1 张二房", L"4 2 3 1 张孙甲",
                                             L"5 -1 1 1 李始祖"}),
                  RecordLines(Records()))
            << "closing without saving keeps the file as it was";
    }
}

TEST_F(TreeDialogTest, SavedMovesRenumberTheVolumeAndLoadBack) {
    AddFamily();
    std::vector<std::wstring> saved;
    std::wstring buttons;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张二房");
        Move(window, self, IDC_TREE_MOVE_UP);
        Select(window, L"张孙甲");
        ASSERT_TRUE(SendCommand(window, IDC_TREE_DETACH));
        Select(window, L"李始祖");
        Move(window, self, IDC_TREE_MOVE_UP);
        ASSERT_TRUE(SendCommand(window, IDC_TREE_SAVE_MOVES));
        saved = Outline(Tree(window));
        buttons = EnabledButtons(window);
        // The items carry the new IDs.
        EXPECT_EQ(3, ItemData(Tree(window), FindTreeItem(Tree(window), L"张长房")).id);
    });
    const std::vector<std::wstring> expected = {
        L"张始祖【第1世】", L"  张二房【第2世】", L"  张长房【第2世】", L"李始祖【第1世】", L"张孙甲【第3世】",
    };
    EXPECT_EQ(expected, saved) << Joined(saved);
    EXPECT_EQ(L"expand find edit delete gen up down in", buttons) << "2243 off, deleting possible again";
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 张始祖", L"2 1 2 1 张二房", L"3 1 2 1 张长房", L"4 -1 1 1 李始祖",
                                         L"5 -1 3 1 张孙甲"}),
              RecordLines(Records()));
    std::vector<std::wstring> reloaded;
    Run([&](HWND window, DWORD) { reloaded = Outline(Tree(window)); });
    EXPECT_EQ(expected, reloaded) << Joined(reloaded);
}

// A volume entered generation by generation has its IDs far from tree
// order: its first renumbering moves records in many short runs, more than
// one update names, and every parent must follow its record.
TEST_F(TreeDialogTest, SavingRenumbersAVolumeEnteredGenerationByGeneration) {
    const wchar_t* const founders[] = {L"甲", L"乙", L"丙"};
    const wchar_t* const births[] = {L"一", L"二", L"三"};
    std::vector<std::wstring> names;
    std::vector<int> parents;
    for (const wchar_t* founder : founders) {
        names.push_back(std::wstring(founder) + L"祖");
        parents.push_back(-1);
    }
    for (int generation = 2; generation <= 3; ++generation) {
        const size_t previous = names.size();
        for (size_t parent = 0; parent < previous; ++parent) {
            if (parents[parent] == -1 && generation == 3) continue;
            if (generation == 2 && parents[parent] != -1) continue;
            for (const wchar_t* birth : births) {
                names.push_back(names[parent] + birth);
                parents.push_back(static_cast<int>(parent) + 1);
            }
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const int parent = parents[i];
        const int generation = parent == -1 ? 1 : parents[static_cast<size_t>(parent) - 1] == -1 ? 2 : 3;
        ASSERT_EQ(static_cast<int>(i) + 1, Add(names[i], parent, generation));
    }
    std::vector<std::wstring> saved;
    Run([&](HWND window, DWORD self) {
        Select(window, L"丙祖");
        Move(window, self, IDC_TREE_MOVE_UP);
        ASSERT_TRUE(LeftClick(GetDlgItem(window, IDC_TREE_SAVE_MOVES)));
        ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(window, IDC_TREE_SAVE_MOVES); }));
        SendMessageW(window, WM_NULL, 0, 0);
        saved = Outline(Tree(window));
    });
    ASSERT_EQ(names.size(), saved.size());
    std::vector<std::wstring> reloaded;
    Run([&](HWND window, DWORD) { reloaded = Outline(Tree(window)); });
    EXPECT_EQ(saved, reloaded) << Joined(reloaded);
    // IDs 1..n in tree order.
    const std::vector<Record> records = Records();
    ASSERT_EQ(saved.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i) + 1, records[i].id);
        const std::wstring name = records[i].text.substr(0, records[i].text.find(L'，'));
        EXPECT_NE(std::wstring::npos, saved[i].find(name + L"【")) << Utf8(saved[i].c_str());
    }
}

// A record stored by another tool with its own ID, as "ID,谱名,父辈,世数".
bool StoreWithId(const std::wstring& path, unsigned lineage, long long id, const std::wstring& name, int parent,
                 int generation) {
    return appfixture::Exec(path, L"INSERT INTO \"第一卷\"(ID,PUWEN,卷系,父辈,世数) VALUES(" + std::to_wstring(id) +
                                      L",'" + name + L"，某子'," + std::to_wstring(lineage) + L"," +
                                      std::to_wstring(parent) + L"," + std::to_wstring(generation) + L")");
}

// Presses 保存所移动的节点 and waits for it to end: the text of the message
// it showed, answered, or empty when it saved.
std::wstring SaveMoves(HWND window, DWORD self) {
    PostCommand(window, IDC_TREE_SAVE_MOVES);
    HWND box = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        box = WaitForMessageBox(self, kAppName, 0);
        return box != nullptr || !IsEnabled(window, IDC_TREE_SAVE_MOVES);
    }));
    if (box == nullptr) return L"";
    const std::wstring text = MessageBoxText(box);
    EXPECT_TRUE(AnswerAndSettle(box, IDOK, window));
    return text;
}

// Presses an add button and waits for it to end: the text of the message it
// showed, answered, or empty when it stored the person (the editor emptied).
std::wstring PressAdd(HWND window, DWORD self, int button) {
    if (!LeftClick(GetDlgItem(window, button))) return L"(not pressed)";
    HWND box = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        box = WaitForMessageBox(self, kAppName, 0);
        return box != nullptr || GetText(window, IDC_ENTRY_TEXT).empty();
    }));
    if (box == nullptr) return L"";
    const std::wstring text = MessageBoxText(box);
    EXPECT_TRUE(AnswerAndSettle(box, IDOK, window));
    return text;
}

// The greatest ID the volume's AUTOINCREMENT has given, as sqlite_sequence
// keeps it.
int IdCount(const std::wstring& path) {
    DbConnection db;
    if (!db.OpenExisting(path.c_str())) return -1;
    return db.QueryInt(L"SELECT seq FROM sqlite_sequence WHERE name='第一卷'");
}

// Moving records aside past every ID counts from the least one too: IDs at
// or below 0 must not meet the IDs of the others on the way.
TEST_F(TreeDialogTest, SavingRenumbersIdsAtOrBelowZero) {
    AddFamily();
    ASSERT_TRUE(StoreWithId(path_, bookId_, 0, L"零祖", -1, 1));
    ASSERT_TRUE(StoreWithId(path_, bookId_, -3, L"负子", 0, 2));
    std::wstring message;
    std::vector<std::wstring> saved;
    Run([&](HWND window, DWORD self) {
        Select(window, L"李始祖");
        Move(window, self, IDC_TREE_MOVE_UP);
        message = SaveMoves(window, self);
        saved = Outline(Tree(window));
    });
    EXPECT_EQ(L"", message);
    const std::vector<std::wstring> expected = {
        L"零祖【第1世】",   L"  负子【第2世】",     L"李始祖【第1世】", L"张始祖【第1世】",
        L"  张长房【第2世】", L"    张孙甲【第3世】", L"  张二房【第2世】",
    };
    EXPECT_EQ(expected, saved) << Joined(saved);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 零祖", L"2 1 2 1 负子", L"3 -1 1 1 李始祖", L"4 -1 1 1 张始祖",
                                         L"5 4 2 1 张长房", L"6 5 3 1 张孙甲", L"7 4 2 1 张二房"}),
              RecordLines(Records()));
    std::vector<std::wstring> reloaded;
    Run([&](HWND window, DWORD) { reloaded = Outline(Tree(window)); });
    EXPECT_EQ(expected, reloaded) << Joined(reloaded);
}

// The tree and the dialogs name records by 32-bit IDs, and AUTOINCREMENT
// counts on from the greatest ID a volume ever held. On a volume whose
// greatest ID is 2147483647 (only another tool writes one) a new person
// would get an ID past that: every add is refused with the reason and
// nothing is stored. Saving moves still works, brings the IDs back to 1..n
// and AUTOINCREMENT's count with them, so that persons can be added again.
TEST_F(TreeDialogTest, AVolumeAtTheIdLimitTakesNoNewPersonButRenumbers) {
    AddFamily();
    ASSERT_TRUE(StoreWithId(path_, bookId_, INT_MAX, L"末祖", -1, 1));
    ASSERT_EQ(INT_MAX, IdCount(path_));
    const std::vector<std::wstring> before = appfixture::RowDump(path_, kVolume);
    std::wstring sibling, child, text, saveMessage, addAfterSave;
    std::vector<std::wstring> fileAfterAdds, saved;
    int countAfterSave = 0;
    Run([&](HWND window, DWORD self) {
        // A sibling between founders, which renumbers the volume.
        Select(window, L"张始祖");
        SetText(window, IDC_ENTRY_TEXT, L"赵始祖，赵某长子");
        ASSERT_TRUE(LeftClick(GetDlgItem(window, IDC_ENTRY_ADD_SIBLING)));
        HWND box = WaitForMessageBox(self, kAppName, 5000);
        ASSERT_NE(nullptr, box);
        inprocess::KeepScreenshot(box, L"tree-id-limit");
        sibling = MessageBoxText(box);
        EXPECT_TRUE(AnswerAndSettle(box, IDOK, window));
        // A child, which does not.
        Select(window, L"李始祖");
        ASSERT_TRUE(LeftClick(GetDlgItem(window, IDOK)));
        child = AnswerNext(window, self, IDOK);
        text = GetText(window, IDC_ENTRY_TEXT);
        fileAfterAdds = appfixture::RowDump(path_, kVolume);
        Select(window, L"末祖");
        Move(window, self, IDC_TREE_MOVE_UP);
        saveMessage = SaveMoves(window, self);
        saved = Outline(Tree(window));
        countAfterSave = IdCount(path_);
        Select(window, L"李始祖");
        addAfterSave = PressAdd(window, self, IDOK);
    });
    const std::wstring refusal =
        L"保存失败！\n\n此卷记录的编号（ID）已用到上限 2147483647，不能再往后编号。\n\n数据没有任何改动。";
    EXPECT_EQ(refusal, sibling);
    EXPECT_EQ(refusal, child);
    EXPECT_EQ(L"赵始祖，赵某长子", text) << "what was typed is kept";
    EXPECT_EQ(before, fileAfterAdds);
    EXPECT_EQ(L"", saveMessage);
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第1世】", L"  张长房【第2世】", L"    张孙甲【第3世】",
                                         L"  张二房【第2世】", L"末祖【第1世】", L"李始祖【第1世】"}),
              saved)
        << Joined(saved);
    EXPECT_EQ(6, countAfterSave);
    EXPECT_EQ(L"", addAfterSave);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 张始祖", L"2 1 2 1 张长房", L"3 2 3 1 张孙甲", L"4 1 2 1 张二房",
                                         L"5 -1 1 1 末祖", L"6 -1 1 1 李始祖", L"7 6 2 1 赵始祖"}),
              RecordLines(Records()));
}

// A renumbering (saving moves, or an add between founders) brings
// AUTOINCREMENT's count down to the new greatest ID where it brought the
// greatest ID down; otherwise the count stays as it was, never raised and
// not lowered below a greatest ID that deleted records left above the others.
TEST_F(TreeDialogTest, RenumberingBringsTheIdCountDownOnlyWithTheGreatestId) {
    struct Case {
        const char* name;
        const wchar_t* change;  // SQL after 末祖 is stored with ID 9
        bool addBetweenFounders;
        int countAfter;
        int nextId;
    };
    const Case cases[] = {
        {"IDs with a gap", L"", false, 6, 7},
        {"the greatest ID deleted", L"DELETE FROM \"第一卷\" WHERE ID = 9", false, 9, 10},
        {"a count below the greatest ID", L"UPDATE sqlite_sequence SET seq = 2 WHERE name = '第一卷'", false, 2, 7},
        {"an add between founders", L"", true, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        AddFamily();
        ASSERT_TRUE(StoreWithId(path_, bookId_, 9, L"末祖", -1, 1));
        if (*c.change != 0) {
            ASSERT_TRUE(appfixture::Exec(path_, c.change));
        }
        std::wstring renumbering, nextAdd;
        int countAfter = 0;
        Run([&](HWND window, DWORD self) {
            if (c.addBetweenFounders) {
                Select(window, L"张始祖");
                SetText(window, IDC_ENTRY_TEXT, L"赵始祖，赵某长子");
                renumbering = PressAdd(window, self, IDC_ENTRY_ADD_SIBLING);
            } else {
                Select(window, L"李始祖");
                Move(window, self, IDC_TREE_MOVE_UP);
                renumbering = SaveMoves(window, self);
            }
            countAfter = IdCount(path_);
            Select(window, L"李始祖");
            SetText(window, IDC_ENTRY_TEXT, L"李长子，李始祖长子");
            nextAdd = PressAdd(window, self, IDOK);
        });
        EXPECT_EQ(L"", renumbering);
        EXPECT_EQ(c.countAfter, countAfter);
        EXPECT_EQ(L"", nextAdd);
        const std::vector<appfixture::Record> records = Records();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(c.nextId, records.back().id);
        EXPECT_EQ(L"李长子，李始祖长子", records.back().text);
    }
}

TEST_F(TreeDialogTest, SavedMovesRewriteWhatTheTreeDoesNotShowAsStored) {
    // 无父 shows at the top level like a founder and keeps its ID when saved.
    ASSERT_NO_FATAL_FAILURE(AddRecordsThatDoNotFit());
    std::vector<std::wstring> saved;
    Run([&](HWND window, DWORD self) {
        Select(window, L"简录");
        Move(window, self, IDC_TREE_MOVE_DOWN);
        ASSERT_TRUE(SendCommand(window, IDC_TREE_SAVE_MOVES));
        saved = Outline(Tree(window));
    });
    EXPECT_EQ((std::vector<std::wstring>{L"德公【第1世】", L"  成祖【第2世】", L"简录【第-1世】", L"无父【第2世】",
                                         L"孤儿【第4世】"}),
              saved)
        << Joined(saved);
    const std::vector<std::wstring> dump = appfixture::RowDump(path_, kVolume);
    ASSERT_EQ(5u, dump.size());
    // ID ... 父辈|辈份|世数: the top level's persons have no parent.
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"1|'德G", L"|-1|-1|1"}, {L"2|'成Z", L"|1|-1|2"}, {L"3|'简录", L"|-1|-1|-1"},
        {L"4|'无父", L"|-1|-1|2"}, {L"5|'孤儿", L"|-1|-1|4"},
    };
    for (size_t i = 0; i < dump.size(); ++i) {
        const std::wstring& row = dump[i];
        EXPECT_EQ(0u, row.find(rows[i].first)) << Utf8(row.c_str());
        EXPECT_TRUE(row.size() >= wcslen(rows[i].second) &&
                    row.compare(row.size() - wcslen(rows[i].second), std::wstring::npos, rows[i].second) == 0)
            << Utf8(row.c_str());
    }
}

TEST_F(TreeDialogTest, LineageLimitedMovesKeepLineagesAndTheGenerationLimit) {
    UseLimitedWithTwoLineages();
    const int east = east_, west = west_;
    AddPersons({
        {L"东祖", -1, 1, east},
        {L"东子", 1, 2, east},
        {L"东孙", 2, 3, east},
        {L"东曾孙", 3, 4, east},
        {L"东玄孙", 4, 5, east},
        {L"东次子", 1, 2, east},
        {L"西祖", -1, 6, west},
    });
    std::vector<std::wstring> outline;
    std::wstring question;
    std::wstring links;
    Run([&](HWND window, DWORD self) {
        Select(window, L"东子");
        Move(window, self, IDC_TREE_MOVE_DOWN);
        // Under 东次子 the four generations of 东子 would end below the fifth.
        EXPECT_FALSE(IsEnabled(window, IDC_TREE_LEVEL_DOWN)) << "level 1 + depth 3 + 2 > 5";
        ASSERT_TRUE(SendCommand(window, IDC_TREE_LEVEL_DOWN));
        // To the top level: the generation of the topmost ancestor.
        Select(window, L"东孙");
        question = Answer(window, self, IDC_TREE_DETACH, IDYES);
        ASSERT_TRUE(SendCommand(window, IDC_TREE_SAVE_MOVES));
        outline = Outline(Tree(window));
        links += LinkDisagreement(Tree(window));
    });
    EXPECT_EQ(L"注意：此人的世数将会自动改变为第 1 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？",
              question);
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"东祖【第1世】", L"  东次子【第2世】", L"  东子【第2世】",
                                         L"东孙【第1世】", L"  东曾孙【第2世】", L"    东玄孙【第3世】", L"【6－10世】西房",
                                         L"西祖【第6世】"}),
              outline)
        << Joined(outline);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 东祖", L"2 1 2 1 东次子", L"3 1 2 1 东子", L"4 -1 1 1 东孙",
                                         L"5 4 2 1 东曾孙", L"6 5 3 1 东玄孙", L"7 -1 6 2 西祖"}),
              RecordLines(Records()));
    EXPECT_EQ(L"", links);
}

// The items' data keep the tree's shape beside the tree view (saving and
// loading walk it): after every kind of change both must agree.
TEST_F(TreeDialogTest, TheItemsKeepTheTreesShapeThroughEveryChange) {
    // 祖甲's children alternate between persons with and without children,
    // which the loading places in separate passes.
    AddPersons({
        {L"祖甲", -1, 1, 0},
        {L"子一", 1, 2, 0},
        {L"子二", 1, 2, 0},
        {L"子三", 1, 2, 0},
        {L"子四", 1, 2, 0},
        {L"子五", 1, 2, 0},
        {L"子六", 1, 2, 0},
        {L"孙一", 3, 3, 0},
        {L"孙二", 6, 3, 0},
        {L"祖乙", -1, 1, 0},
    });
    std::vector<std::wstring> loaded, saved, records, last, disagreements;
    Run([&](HWND window, DWORD self) {
        auto check = [&](const wchar_t* step) {
            const std::wstring problems = LinkDisagreement(Tree(window));
            if (!problems.empty()) disagreements.push_back(std::wstring(step) + L":\n" + problems);
        };
        loaded = Outline(Tree(window));
        check(L"loaded");
        const struct {
            const wchar_t* item;
            int command;
        } moves[] = {
            {L"子三", IDC_TREE_MOVE_UP},    {L"子一", IDC_TREE_MOVE_DOWN}, {L"孙一", IDC_TREE_LEVEL_UP},
            {L"子六", IDC_TREE_LEVEL_DOWN}, {L"孙二", IDC_TREE_DETACH},
        };
        for (const auto& move : moves) {
            Select(window, move.item);
            if (move.command == IDC_TREE_DETACH) {
                ASSERT_TRUE(SendCommand(window, move.command));
            } else {
                Move(window, self, move.command);
            }
            check(move.item);
        }
        ASSERT_TRUE(SendCommand(window, IDC_TREE_SAVE_MOVES));
        saved = Outline(Tree(window));
        records = RecordLines(Records());
        check(L"saved");

        Select(window, L"子四");
        SetText(window, IDC_ENTRY_TEXT, L"曾一，子四长子");
        ASSERT_TRUE(SendCommand(window, IDOK));
        check(L"child added");
        Select(window, L"曾一");
        SetText(window, IDC_ENTRY_TEXT, L"曾二，子四次子");
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_SIBLING));
        check(L"sibling added");
        Select(window, L"子一");
        SetText(window, IDC_ENTRY_TEXT, L"祖丙，某长子");
        ASSERT_TRUE(AddRootAnswering(window, self, L"1"));
        check(L"root added");
        Select(window, L"子五");
        Answer(window, self, IDC_TREE_DELETE, IDOK);
        check(L"subtree deleted");
        last = Outline(Tree(window));
    });
    EXPECT_EQ((std::vector<std::wstring>{L"祖甲【第1世】", L"  子一【第2世】", L"  子二【第2世】", L"    孙一【第3世】",
                                         L"  子三【第2世】", L"  子四【第2世】", L"  子五【第2世】", L"    孙二【第3世】",
                                         L"  子六【第2世】", L"祖乙【第1世】"}),
              loaded)
        << Joined(loaded);
    EXPECT_EQ((std::vector<std::wstring>{L"祖甲【第1世】", L"  子三【第2世】", L"  子一【第2世】", L"  子二【第2世】",
                                         L"  孙一【第2世】", L"  子四【第2世】", L"  子五【第2世】", L"    子六【第3世】",
                                         L"孙二【第3世】", L"祖乙【第1世】"}),
              saved)
        << Joined(saved);
    // Some records keep their ID, one keeps it under a new parent.
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 祖甲", L"2 1 2 1 子三", L"3 1 2 1 子一", L"4 1 2 1 子二",
                                         L"5 1 2 1 孙一", L"6 1 2 1 子四", L"7 1 2 1 子五", L"8 7 3 1 子六",
                                         L"9 -1 3 1 孙二", L"10 -1 1 1 祖乙"}),
              records);
    EXPECT_EQ((std::vector<std::wstring>{L"祖甲【第1世】", L"  子三【第2世】", L"  子一【第2世】", L"  子二【第2世】",
                                         L"  孙一【第2世】", L"  子四【第2世】", L"    曾一【第3世】", L"    曾二【第3世】",
                                         L"祖丙【第1世】", L"孙二【第3世】", L"祖乙【第1世】"}),
              last)
        << Joined(last);
    std::vector<std::wstring> reloaded;
    Run([&](HWND window, DWORD) {
        reloaded = Outline(Tree(window));
        const std::wstring problems = LinkDisagreement(Tree(window));
        if (!problems.empty()) disagreements.push_back(L"reloaded:\n" + problems);
    });
    // Loading orders the roots by generation and ID.
    EXPECT_EQ((std::vector<std::wstring>{L"祖甲【第1世】", L"  子三【第2世】", L"  子一【第2世】", L"  子二【第2世】",
                                         L"  孙一【第2世】", L"  子四【第2世】", L"    曾一【第3世】", L"    曾二【第3世】",
                                         L"祖乙【第1世】", L"祖丙【第1世】", L"孙二【第3世】"}),
              reloaded)
        << Joined(reloaded);
    EXPECT_TRUE(disagreements.empty()) << Joined(disagreements);
}

// ---------------------------------------------------------------- generations and deleting

TEST_F(TreeDialogTest, ChangingARootsGenerationRenumbersItsDescendants) {
    AddFamily(3);
    std::vector<std::wstring> outline;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张始祖");
        PostCommand(window, IDC_TREE_GENERATION);
        HWND input = WaitForDialog(self, L"修改世数", IDC_INPUT_TEXT);
        ASSERT_NE(nullptr, input);
        EXPECT_EQ(L"3", GetText(input, IDC_INPUT_TEXT));
        SetText(input, IDC_INPUT_TEXT, L"5");
        Click(input, IDOK);
        WaitUntil([&] { return !IsWindow(input); });
        SendMessageW(window, WM_NULL, 0, 0);
        outline = Outline(Tree(window));
    });
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第5世】", L"  张长房【第6世】", L"    张孙甲【第7世】",
                                         L"  张二房【第6世】", L"李始祖【第3世】"}),
              outline)
        << Joined(outline);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 5 1 张始祖", L"2 1 6 1 张长房", L"3 1 6 1 张二房", L"4 2 7 1 张孙甲",
                                         L"5 -1 3 1 李始祖"}),
              RecordLines(Records()));
}

// The generation inputs as a user types into them: what no book holds is
// refused with a balloon and the dialog stays; an accepted value is stored.
TEST_F(TreeDialogTest, GenerationInputsTakeOnlyWhatABookHolds) {
    struct Typed {
        const wchar_t* text;
        bool pasted;  // the edit takes digits only as typed; a paste brings anything
        const wchar_t* balloon;
    };
    const Typed refused[] = {
        {L"0", false, L"请输入有效的世数！"},
        {L"-5", true, L"请输入有效的世数！"},
        {L"1000", false, L"世数不能超过999！"},
        {L"99999999999", false, L"世数不能超过999！"},
    };
    struct Input {
        const char* name;
        int button;
        const wchar_t* title;
        std::vector<std::wstring> outline;  // loaded again, the roots in order of generation
    };
    const Input inputs[] = {
        {"a new root", IDC_ENTRY_ADD_ROOT, L"指定世数",
         {L"张始祖【第1世】", L"  张长房【第2世】", L"    张孙甲【第3世】", L"  张二房【第2世】", L"李始祖【第1世】",
          L"新人【第999世】"}},
        // The descendants follow past the bound: only what is typed is bounded.
        {"a changed generation", IDC_TREE_GENERATION, L"修改世数",
         {L"李始祖【第1世】", L"张始祖【第999世】", L"  张长房【第1000世】", L"    张孙甲【第1001世】",
          L"  张二房【第1000世】"}},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        AddFamily();
        std::vector<std::wstring> balloons;
        bool stayedOpen = true;
        Run([&](HWND window, DWORD self) {
            Select(window, L"张始祖");
            SetText(window, IDC_ENTRY_TEXT, L"新人，某长子");
            ASSERT_TRUE(LeftClick(GetDlgItem(window, in.button)));
            HWND input = WaitForDialog(self, in.title, IDC_INPUT_TEXT);
            ASSERT_NE(nullptr, input);
            for (const Typed& t : refused) {
                SetText(input, IDC_INPUT_TEXT, L"");
                ASSERT_TRUE(FocusControl(input, IDC_INPUT_TEXT));
                if (t.pasted) {
                    ASSERT_TRUE(SetClipboardText(t.text));
                    PressKeys({VK_CONTROL}, 'V');
                } else {
                    TypeKeys(t.text);
                }
                PressKeys({}, VK_RETURN);
                balloons.push_back(WaitForBalloon(self));
                Dismiss(self);
                stayedOpen = stayedOpen && IsWindowVisible(input);
            }
            SetText(input, IDC_INPUT_TEXT, L"");
            ASSERT_TRUE(FocusControl(input, IDC_INPUT_TEXT));
            TypeKeys(L"999");
            PressKeys({}, VK_RETURN);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); }));
            SendMessageW(window, WM_NULL, 0, 0);
        });
        ASSERT_EQ(sizeof(refused) / sizeof(refused[0]), balloons.size());
        for (size_t i = 0; i < balloons.size(); ++i)
            EXPECT_EQ(refused[i].balloon, balloons[i]) << Utf8(refused[i].text);
        EXPECT_TRUE(stayedOpen);
        std::vector<std::wstring> reloaded;
        Run([&](HWND window, DWORD) { reloaded = Outline(Tree(window)); });
        EXPECT_EQ(in.outline, reloaded) << Joined(reloaded);
    }
}

// A file written before generations were bounded may hold one at the top of
// the 32-bit range, and its child one past it, which reads back negative.
// Nothing computed from them wraps round: a child is refused, and saving
// moves writes no negative generation.
TEST_F(TreeDialogTest, GenerationsComputedFromAHugeOneDoNotWrapRound) {
    const std::wstring lineage = std::to_wstring(bookId_);
    ASSERT_TRUE(appfixture::Exec(path_, L"INSERT INTO \"第一卷\"(ID,PUWEN,卷系,父辈,世数) VALUES"
                                        L"(1,'张始祖，某子'," + lineage + L",-1,2147483647),"
                                        L"(2,'张长房，张始祖长子'," + lineage + L",1,2147483648),"
                                        L"(3,'李始祖，某子'," + lineage + L",-1,1)"));
    std::wstring refused;
    std::vector<std::wstring> saved;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张始祖");
        SetText(window, IDC_ENTRY_TEXT, L"张二房，张始祖次子");
        ASSERT_TRUE(LeftClick(GetDlgItem(window, IDOK)));
        refused = AnswerNext(window, self, IDOK);
        // Loaded after 李始祖 by its generation, 张始祖 moves before it.
        Select(window, L"张始祖");
        Move(window, self, IDC_TREE_MOVE_UP);
        ASSERT_TRUE(SendCommand(window, IDC_TREE_SAVE_MOVES));
        saved = Outline(Tree(window));
    });
    EXPECT_EQ(L"添加失败：世数不能超过999！", refused);
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第2147483647世】", L"  张长房【第2147483647世】", L"李始祖【第1世】"}),
              saved)
        << Joined(saved);
    const std::vector<std::wstring> dump = appfixture::RowDump(path_, kVolume);
    ASSERT_EQ(3u, dump.size());
    for (const std::wstring& row : dump) EXPECT_EQ(std::wstring::npos, row.find(L"|-2147483648")) << Utf8(row.c_str());
    EXPECT_EQ(L"|2147483647", dump[1].substr(dump[1].rfind(L'|'))) << Utf8(dump[1].c_str());
}

TEST_F(TreeDialogTest, DeletingTakesTheWholeSubtree) {
    AddFamily();
    std::wstring askedWithChildren, askedLeaf;
    std::vector<std::wstring> afterCancel, outline;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张长房");
        askedWithChildren = Answer(window, self, IDC_TREE_DELETE, IDCANCEL);
        afterCancel = Outline(Tree(window));
        Answer(window, self, IDC_TREE_DELETE, IDOK);
        Select(window, L"李始祖");
        askedLeaf = Answer(window, self, IDC_TREE_DELETE, IDOK);
        outline = Outline(Tree(window));
    });
    EXPECT_EQ(L"警告：您选择的节点包含子节点！\n\n确定要删除吗？", askedWithChildren);
    EXPECT_EQ(kFamilyOutline, afterCancel);
    EXPECT_EQ(L"您确定要删除选中的节点吗？", askedLeaf);
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第1世】", L"  张二房【第2世】"}), outline) << Joined(outline);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 张始祖", L"3 1 2 1 张二房"}), RecordLines(Records()));
}

TEST_F(TreeDialogTest, TheLastPersonOfALineageTakesItsHeaderAlong) {
    UseLimitedWithTwoLineages();
    const int east = east_, west = west_;
    AddPersons({
        {L"东祖", -1, 1, east},
        {L"西祖", -1, 6, west},
        {L"西子", 2, 7, west},
    });
    std::vector<std::wstring> afterWest;
    std::wstring buttons;
    std::wstring links;
    size_t left = 1;
    Run([&](HWND window, DWORD self) {
        Select(window, L"西祖");
        Answer(window, self, IDC_TREE_DELETE, IDOK);
        afterWest = Outline(Tree(window));
        links += LinkDisagreement(Tree(window));
        Select(window, L"东祖");
        Answer(window, self, IDC_TREE_DELETE, IDOK);
        left = TreeItems(Tree(window)).size();
        buttons = EnabledButtons(window);
    });
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"东祖【第1世】"}), afterWest) << Joined(afterWest);
    EXPECT_EQ(0u, left);
    EXPECT_EQ(L"", buttons);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(L"", links);
}

// ---------------------------------------------------------------- editing

HWND WaitForEdit(DWORD self) {
    return WaitForDialog(self, L"修改谱文", IDC_EDIT_TEXT_TEXT, 5000);
}

// Selects a person and opens the edit-text dialog on it with the edit button.
HWND OpenEdit(HWND window, DWORD self, const wchar_t* person) {
    SelectTreeItem(GetDlgItem(window, IDC_TREE), FindTreeItem(GetDlgItem(window, IDC_TREE), person));
    PostCommand(window, IDC_TREE_EDIT);
    return WaitForEdit(self);
}

TEST_F(TreeDialogTest, EditingRewritesTheRecordAndItsLabel) {
    AddFamily();
    std::wstring label, preview;
    Run([&](HWND window, DWORD self) {
        HWND edit = OpenEdit(window, self, L"张二房");
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(L"张二房，张某长子。", GetText(edit, IDC_EDIT_TEXT_TEXT));
        SetText(edit, IDC_EDIT_TEXT_TEXT, L"张仲房，张始祖次子。");
        SetText(edit, IDC_EDIT_TEXT_NOTES, L"迁居");
        Click(edit, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }));
        SendMessageW(window, WM_NULL, 0, 0);
        label = ItemText(Tree(window), TreeSelection(Tree(window)));
        preview = GetText(window, IDC_TREE_PREVIEW);
    });
    EXPECT_EQ(L"张仲房【第2世】", label);
    EXPECT_EQ(L"张仲房，张始祖次子。", preview);
    const std::vector<Record> records = Records();
    EXPECT_EQ(L"张仲房，张始祖次子。", records[2].text);
    EXPECT_EQ(L"迁居", records[2].note);
    EXPECT_EQ(L"3 1 2 1 张仲房", RecordLines(records)[2]);
}

TEST_F(TreeDialogTest, ADoubleClickEditsAndNeitherExpandsNorCollapses) {
    AddFamily();
    bool opened = false, expandedAfter = false;
    Run([&](HWND window, DWORD self) {
        HWND tree = Tree(window);
        HTREEITEM root = FindTreeItem(tree, L"张始祖");
        SelectTreeItem(tree, root);
        // TVM_GETITEMRECT takes the item in the rectangle it fills.
        RECT rect = {};
        memcpy(&rect, &root, sizeof(root));
        ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
        POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(tree, &point);
        SetForegroundWindow(window);
        SetCursorPos(point.x, point.y);
        INPUT clicks[4] = {};
        for (int i = 0; i < 4; ++i) {
            clicks[i].type = INPUT_MOUSE;
            clicks[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
        }
        SendInput(4, clicks, sizeof(INPUT));
        HWND edit = WaitForEdit(self);
        opened = edit != nullptr;
        if (edit) {
            Click(edit, IDCANCEL);
            WaitUntil([&] { return !IsWindow(edit); });
        }
        SendMessageW(window, WM_NULL, 0, 0);
        for (const TreeItem& item : TreeItems(tree)) {
            if (item.handle == root) expandedAfter = (item.state & TVIS_EXPANDED) != 0;
        }
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(expandedAfter);
}

TEST_F(TreeDialogTest, EditingARootIntoAnotherLineageMovesItsSubtree) {
    AddTwoLineageFamily();
    std::wstring question;
    std::vector<std::wstring> outline;
    std::wstring links;
    Run([&](HWND window, DWORD self) {
        HWND edit = OpenEdit(window, self, L"东祖");
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(L"东祖", GetText(edit, IDC_EDIT_TEXT_NAME));
        SelectComboItem(edit, IDC_EDIT_TEXT_LINEAGE, FindComboItem(edit, IDC_EDIT_TEXT_LINEAGE, L"【6－10世】西房"));
        PostCommand(edit, IDOK);
        question = AnswerNext(window, self, IDYES);
        outline = Outline(Tree(window));
        links += LinkDisagreement(Tree(window));
    });
    EXPECT_EQ(L"注意：此人的世数将会自动改变为第 6 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？",
              question);
    EXPECT_EQ((std::vector<std::wstring>{L"【6－10世】西房", L"西祖【第6世】", L"东祖【第6世】", L"  东子【第7世】",
                                         L"    东孙【第8世】"}),
              outline)
        << Joined(outline);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 6 2 东祖", L"2 1 7 2 东子", L"3 2 8 2 东孙", L"4 -1 6 2 西祖"}),
              RecordLines(Records()));
    EXPECT_EQ(L"", links);
}

// A top-level person of a lineage-limited volume need not stand at its
// lineage's first generation (a person detached to the top takes its top
// ancestor's). Editing its text keeps its generation and its descendants'.
TEST_F(TreeDialogTest, EditingATopLevelPersonKeepsItsGenerationWithItsLineage) {
    UseLimitedWithTwoLineages();
    AddPersons({{L"东祖", -1, 3, east_}, {L"东子", 1, 4, east_}});
    std::wstring label;
    bool asked = true;
    Run([&](HWND window, DWORD self) {
        HWND edit = OpenEdit(window, self, L"东祖");
        ASSERT_NE(nullptr, edit);
        SetText(edit, IDC_EDIT_TEXT_NAME, L"东始祖");
        ASSERT_TRUE(LeftClick(GetDlgItem(edit, IDOK)));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }));
        // Returns once the edit is written, or while a question waits.
        SendMessageW(window, WM_NULL, 0, 0);
        asked = WaitForMessageBox(self, kAppName, 0) != nullptr;
        label = ItemText(Tree(window), TreeSelection(Tree(window)));
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(L"东始祖【第3世】", label);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 3 1 东始祖", L"2 1 4 1 东子"}), RecordLines(Records()));
}

// ---------------------------------------------------------------- failures

// A statement that fails part-way: the trigger aborts one UPDATE, INSERT or
// DELETE of the given record.
std::wstring FailOn(const wchar_t* event, const std::wstring& condition) {
    return std::wstring(L"CREATE TRIGGER fault BEFORE ") + event + L" ON \"第一卷\" WHEN " + condition +
           L" BEGIN SELECT RAISE(ABORT, 'fault'); END";
}

TEST_F(TreeDialogTest, AFailureWhileSavingMovesChangesNothing) {
    AddFamily();
    const std::vector<std::wstring> before = appfixture::RowDump(path_, kVolume);
    // The third record renumbered fails, after M2 and two others were written.
    ASSERT_TRUE(appfixture::Exec(path_, FailOn(L"UPDATE", L"NEW.ID = 3")));
    std::wstring message;
    std::vector<std::wstring> afterFailure, afterRetry;
    int idAfterFailure = 0;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张二房");
        Move(window, self, IDC_TREE_MOVE_UP);
        message = Answer(window, self, IDC_TREE_SAVE_MOVES, IDOK);
        afterFailure = Outline(Tree(window));
        idAfterFailure = ItemData(Tree(window), FindTreeItem(Tree(window), L"张二房")).id;
        EXPECT_EQ(before, appfixture::RowDump(path_, kVolume)) << "nothing of the save is left";
        EXPECT_TRUE(IsEnabled(window, IDC_TREE_SAVE_MOVES)) << "the moves are still to be saved";
        ASSERT_TRUE(appfixture::Exec(path_, L"DROP TRIGGER fault"));
        ASSERT_TRUE(SendCommand(window, IDC_TREE_SAVE_MOVES));
        afterRetry = Outline(Tree(window));
    });
    EXPECT_EQ(L"保存所移动的节点失败！", message);
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第1世】", L"  张二房【第2世】 *", L"  张长房【第2世】",
                                         L"    张孙甲【第3世】", L"李始祖【第1世】"}),
              afterFailure)
        << Joined(afterFailure);
    EXPECT_EQ(3, idAfterFailure) << "the items keep the IDs the file still has";
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 张始祖", L"2 1 2 1 张二房", L"3 1 2 1 张长房", L"4 3 3 1 张孙甲",
                                         L"5 -1 1 1 李始祖"}),
              RecordLines(Records()));
}

// The add and the renumbering that keeps its place are one change: when
// the renumbering fails, neither is stored, the tree and an unsaved move
// stay as they were, and what was typed is kept for another try.
TEST_F(TreeDialogTest, AnAddWhoseRenumberingFailsStoresNothing) {
    AddFamily();
    const std::vector<std::wstring> before = appfixture::RowDump(path_, kVolume);
    // The INSERT goes through; the first record renumbered fails.
    ASSERT_TRUE(appfixture::Exec(path_, FailOn(L"UPDATE", L"1")));
    std::wstring message, text, buttons;
    std::vector<std::wstring> afterFailure, afterRetry;
    std::vector<std::wstring> fileAfterFailure;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张二房");
        Move(window, self, IDC_TREE_MOVE_UP);
        Select(window, L"张始祖");
        SetText(window, IDC_ENTRY_TEXT, L"赵始祖，赵某长子");
        ASSERT_TRUE(LeftClick(GetDlgItem(window, IDC_ENTRY_ADD_SIBLING)));
        message = AnswerNext(window, self, IDOK);
        afterFailure = Outline(Tree(window));
        text = GetText(window, IDC_ENTRY_TEXT);
        buttons = EnabledButtons(window);
        fileAfterFailure = appfixture::RowDump(path_, kVolume);
        ASSERT_TRUE(appfixture::Exec(path_, L"DROP TRIGGER fault"));
        ASSERT_TRUE(LeftClick(GetDlgItem(window, IDC_ENTRY_ADD_SIBLING)));
        ASSERT_TRUE(WaitUntil([&] { return GetText(window, IDC_ENTRY_TEXT).empty(); }));
        SendMessageW(window, WM_NULL, 0, 0);
        afterRetry = Outline(Tree(window));
    });
    EXPECT_EQ(L"保存失败！", message);
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第1世】", L"  张二房【第2世】 *", L"  张长房【第2世】",
                                         L"    张孙甲【第3世】", L"李始祖【第1世】"}),
              afterFailure)
        << Joined(afterFailure);
    EXPECT_EQ(L"赵始祖，赵某长子", text);
    EXPECT_NE(std::wstring::npos, buttons.find(L"save")) << "the move is still to be saved";
    EXPECT_EQ(before, fileAfterFailure);
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第1世】", L"  张二房【第2世】", L"  张长房【第2世】",
                                         L"    张孙甲【第3世】", L"赵始祖【第1世】", L"李始祖【第1世】"}),
              afterRetry)
        << Joined(afterRetry);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 1 张始祖", L"2 1 2 1 张二房", L"3 1 2 1 张长房", L"4 3 3 1 张孙甲",
                                         L"5 -1 1 1 赵始祖", L"6 -1 1 1 李始祖"}),
              RecordLines(Records()));
}

TEST_F(TreeDialogTest, AFileLockedByAnotherConnectionKeepsItsRecords) {
    AddFamily();
    const std::vector<std::wstring> before = appfixture::RowDump(path_, kVolume);
    std::wstring message;
    Run([&](HWND window, DWORD self) {
        Select(window, L"张二房");
        Move(window, self, IDC_TREE_MOVE_UP);
        // Another program reads the file: the commit cannot take it.
        DbConnection reader;
        ASSERT_TRUE(reader.OpenExisting(path_.c_str()));
        ASSERT_TRUE(reader.Exec(L"BEGIN; SELECT count(*) FROM \"第一卷\";"));
        message = Answer(window, self, IDC_TREE_SAVE_MOVES, IDOK);
        reader.Exec(L"COMMIT");
    });
    EXPECT_EQ(L"保存所移动的节点失败！", message);
    EXPECT_EQ(before, appfixture::RowDump(path_, kVolume));
}

TEST_F(TreeDialogTest, FailedChangesLeaveTreeAndFileAsTheyWere) {
    struct FailureCase {
        const char* name;
        const wchar_t* event;
        const wchar_t* condition;
        const wchar_t* item;
        int command;
        const wchar_t* message;
    };
    // Each fails on its last statement, after earlier ones were written.
    const FailureCase cases[] = {
        {"delete", L"DELETE", L"OLD.ID = 2", L"张长房", IDC_TREE_DELETE, L"删除失败！"},
        {"generation", L"UPDATE", L"NEW.世数 = 9", L"张始祖", IDC_TREE_GENERATION, L"修改世数失败！"},
        {"add", L"INSERT", L"1", L"张二房", IDOK, L"保存失败！"},
        {"edit", L"UPDATE", L"NEW.PUWEN = '张仲房，张始祖次子。'", L"张二房", IDC_TREE_EDIT, L"修改失败！"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        AddFamily();
        const std::vector<std::wstring> before = appfixture::RowDump(path_, kVolume);
        ASSERT_TRUE(appfixture::Exec(path_, FailOn(c.event, c.condition)));
        std::wstring message, text;
        std::vector<std::wstring> outline;
        Run([&](HWND window, DWORD self) {
            Select(window, c.item);
            SetText(window, IDC_ENTRY_TEXT, L"张小明，张二房长子");
            PostCommand(window, c.command);
            if (c.command == IDC_TREE_GENERATION) {
                HWND input = WaitForDialog(self, L"修改世数", IDC_INPUT_TEXT);
                ASSERT_NE(nullptr, input);
                SetText(input, IDC_INPUT_TEXT, L"7");
                Click(input, IDOK);
            } else if (c.command == IDC_TREE_DELETE) {
                AnswerNext(window, self, IDOK);
            } else if (c.command == IDC_TREE_EDIT) {
                HWND edit = WaitForEdit(self);
                ASSERT_NE(nullptr, edit);
                SetText(edit, IDC_EDIT_TEXT_TEXT, L"张仲房，张始祖次子。");
                Click(edit, IDOK);
            }
            message = AnswerNext(window, self, IDOK);
            outline = Outline(Tree(window));
            text = GetText(window, IDC_ENTRY_TEXT);
        });
        EXPECT_EQ(c.message, message);
        EXPECT_EQ(kFamilyOutline, outline) << Joined(outline);
        EXPECT_EQ(L"张小明，张二房长子", text);
        ASSERT_TRUE(appfixture::Exec(path_, L"DROP TRIGGER fault"));
        EXPECT_EQ(before, appfixture::RowDump(path_, kVolume));
    }
}

// A disk that fails one write of the data file during an add that changes
// more of the file than the cache holds (a person with a photo, the cache
// shrunk to a few pages), so that SQLite writes pages before the commit: each
// write of the save fails in turn, and the user tries again after each failure.
// Every failure says so, stores nothing and keeps the typed text and the
// photo; once the save no longer meets the failure it is stored whole.
TEST_F(TreeDialogTest, AnAddOnADiskThatFailsAWriteSaysSoAndStoresNothing) {
    AddFamily();
    const std::vector<std::wstring> before = appfixture::RowDump(path_, kVolume);
    TreeEntryDialog dialog;
    std::vector<unsigned char> photo(96 * 1024);
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<unsigned char>(i * 7 + i / 1024);
    dialog.photo1.Assign(photo.data(), photo.size());
    storetest::FailingFileLayer disk;
    ASSERT_TRUE(disk.Installed());
    using File = storetest::FailingFileLayer::File;
    using Call = storetest::FailingFileLayer::Call;
    int failures = 0;
    bool stored = false;
    std::vector<std::string> faults;
    Run(
        [&](HWND window, DWORD self) {
            // The dialog keeps up to 64 MB of the file in memory.
            ASSERT_TRUE(g_appState.database.Exec(L"PRAGMA cache_size=5"));
            SetText(window, IDC_ENTRY_TEXT, L"李长子，李始祖长子");
            for (int n = 1; n <= 100 && !stored; ++n) {
                const std::string at = "write " + std::to_string(n) + ": ";
                Select(window, L"李始祖");
                disk.FailNth(File::Database, Call::Write, n);
                ASSERT_TRUE(LeftClick(GetDlgItem(window, IDOK)));
                HWND box = nullptr;
                ASSERT_TRUE(WaitUntil([&] {
                    box = WaitForMessageBox(self, kAppName, 0);
                    return box != nullptr || GetText(window, IDC_ENTRY_TEXT).empty();
                }));
                const bool failed = disk.Failed();
                disk.FailNth(File::Database, Call::Write, 0);
                if (!box) {
                    stored = true;
                    if (failed) faults.push_back(at + "failed, and the add was stored");
                    break;
                }
                ++failures;
                const std::wstring message = MessageBoxText(box);
                EXPECT_TRUE(AnswerAndSettle(box, IDOK, window));
                if (message != L"保存失败！") faults.push_back(at + Utf8(message.c_str()));
                if (GetText(window, IDC_ENTRY_TEXT) != L"李长子，李始祖长子") faults.push_back(at + "the text is gone");
                if (dialog.photo1.size != photo.size()) faults.push_back(at + "the photo is gone");
                if (appfixture::RowDump(path_, kVolume) != before) faults.push_back(at + "the file changed");
            }
        },
        &dialog);
    std::string listed;
    for (const std::string& fault : faults) listed += fault + "\n";
    EXPECT_TRUE(faults.empty()) << listed;
    EXPECT_GT(failures, 2) << "the save wrote pages before its commit";
    EXPECT_TRUE(stored);

    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path_.c_str()));
    {
        DbStatement check(db);
        ASSERT_TRUE(check.Prepare(L"PRAGMA integrity_check"));
        EXPECT_STREQ(L"ok", check.GetText(0));
    }
    EXPECT_EQ(static_cast<int>(photo.size()), db.QueryInt(L"SELECT length(相片1) FROM \"第一卷\" WHERE ID = 6"));
    db.Close();
    const std::vector<std::wstring> lines = RecordLines(Records());
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(L"6 5 2 1 李长子", lines[5]);
}

// ---------------------------------------------------------------- the editor and the small dialogs

COLORREF TextColour(HWND richEdit, int position) {
    CHARRANGE range = {position, position + 1};
    SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    SendMessageW(richEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format.crTextColor;
}

TEST_F(TreeDialogTest, TypingEnablesTheAddButtonsAndChecksTheText) {
    struct TypingCase {
        Mode mode;
        int field;  // the field whose text the adds need
        COLORREF colour;  // of a text without a comma: checked outside lineage-limited mode
    };
    const TypingCase cases[] = {
        {kPlain, IDC_ENTRY_TEXT, RGB(0xFF, 0, 0)},
        {kLimited, IDC_ENTRY_NAME, RGB(0, 0, 0)},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.mode.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        UseMode(c.mode);
        const int lineage = c.mode.laopu ? AddLineage(1, L"东房") : 0;
        ASSERT_EQ(1, Add(L"张始祖", -1, 1, lineage));
        std::wstring empty, typed, cleared;
        COLORREF colour = 0x123456;
        Run([&](HWND window, DWORD) {
            Select(window, L"张始祖");
            empty = EnabledButtons(window);
            SetText(window, c.field, L"张三");
            SetText(window, IDC_ENTRY_TEXT, L"张三李四长子");
            typed = EnabledButtons(window);
            colour = TextColour(GetDlgItem(window, IDC_ENTRY_TEXT), 1);
            SetText(window, c.field, L"");
            cleared = EnabledButtons(window);
        });
        EXPECT_EQ(std::wstring::npos, empty.find(L"root"));
        EXPECT_NE(std::wstring::npos, typed.find(L"root sibling child")) << Utf8(typed.c_str());
        EXPECT_EQ(empty, cleared);
        EXPECT_EQ(c.colour, colour);
    }
}

TEST_F(TreeDialogTest, TheCheckBoxesToggleTheEditorsDigitsAndSpaces) {
    std::wstring text;
    Run([&](HWND window, DWORD) {
        HWND editor = GetDlgItem(window, IDC_ENTRY_TEXT);
        TypeChars(editor, L"1 ");
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_DIGITS));
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_NO_SPACES));
        TypeChars(editor, L"2 ");
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_DIGITS));
        TypeChars(editor, L"3");
        text = GetText(window, IDC_ENTRY_TEXT);
    });
    EXPECT_EQ(L"1\x3000二3", text);
}

TEST_F(TreeDialogTest, FindPhotoAndLineageButtonsOpenTheirDialogs) {
    UseMode(kLimited);
    const int east = AddLineage(1, L"东房");
    ASSERT_EQ(1, Add(L"张东", -1, 1, east));
    ASSERT_EQ(2, Add(L"张甲", 1, 2, east));
    TreeEntryDialog dialog;
    std::wstring found, photoCaption;
    std::vector<std::wstring> combo, outline;
    Run(
        [&](HWND window, DWORD self) {
            Select(window, L"张东");
            PostCommand(window, IDC_TREE_FIND);
            HWND find = WaitForDialog(self, L"查找", IDC_FIND_TEXT);
            ASSERT_NE(nullptr, find);
            SetText(find, IDC_FIND_TEXT, L"甲");
            SendCommand(find, IDC_FIND_NEXT);
            found = ItemText(Tree(window), TreeSelection(Tree(window)));
            Click(find, IDCANCEL);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(find); }));

            PostCommand(window, IDC_ENTRY_PHOTO);
            HWND photos = WaitForDialog(self, L"设置谱文相片", IDC_PHOTO_LOAD1);
            ASSERT_NE(nullptr, photos);
            Click(photos, IDCANCEL);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(photos); }));

            // A new lineage is offered and chosen; its header comes with its
            // first person.
            PostCommand(window, IDC_ENTRY_ADD_LINEAGE);
            HWND lineage = WaitForDialog(self, L"添加世系信息", IDC_LINEAGE_NAME);
            ASSERT_NE(nullptr, lineage);
            SetText(lineage, IDC_LINEAGE_START, L"6");
            SetText(lineage, IDC_LINEAGE_NAME, L"西房");
            Click(lineage, IDOK);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(lineage); }));
            SendMessageW(window, WM_NULL, 0, 0);
            combo = ComboItems(window, IDC_ENTRY_LINEAGE);
            EXPECT_EQ(1, ComboSelection(window, IDC_ENTRY_LINEAGE));
            EXPECT_EQ(3u, TreeItems(Tree(window)).size()) << "no header before the lineage has a person";
            SetText(window, IDC_ENTRY_NAME, L"西祖");
            ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_ROOT));
            outline = Outline(Tree(window));
        },
        &dialog);
    EXPECT_EQ(L"张甲【第2世】", found);
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"【6－10世】西房"}), combo);
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"张东【第1世】", L"  张甲【第2世】", L"【6－10世】西房",
                                         L"西祖【第6世】"}),
              outline)
        << Joined(outline);
    EXPECT_EQ(L"3 -1 6 2 西祖", RecordLines(Records()).back());
}

// ---------------------------------------------------------------- damaged files


// Persons 1 .. N, named 族 and the digits of their number in 甲乙丙…, each the
// child of the one numbered half its own, with texts long enough that the
// volume's records take a page for every two or three.
class DamagedFileTest : public TreeDialogTest {
protected:
    static constexpr int kPersons = 40;

    static std::wstring NameOf(int n) { return appfixture::FamilyName(n); }

    // The data file anew: the family in 第一卷 (of the lineage given, else
    // of the volume), two records in 第二卷.
    void MakeFile(int persons = kPersons, int lineage = 0) {
        g_appState.database.Close();
        DeleteFileW(path_.c_str());
        ASSERT_TRUE(appfixture::MakeDataFile(path_, ZP_TEST_OWNER));
        ASSERT_EQ(bookId_, appfixture::AddVolume(path_, kVolume));
        const unsigned second = appfixture::AddVolume(path_, kSecondVolume);
        ASSERT_NE(0u, second);
        if (lineage != 0) {
            ASSERT_EQ(lineage, AddLineage(1, L"东房"));
        }
        ASSERT_TRUE(appfixture::AddFamily(path_, kVolume, lineage != 0 ? lineage : static_cast<int>(bookId_), persons,
                                          120, true));
        for (int n = 1; n <= 2; ++n)
            ASSERT_NE(0, appfixture::AddRecord(path_, kSecondVolume, L"别卷" + std::to_wstring(n) + L"，某子。",
                                               static_cast<int>(second), -1, 1, L""));
    }

    // A page of the records of 第一卷 a third of the way in, far from the
    // last one, where new records go.
    unsigned AVolumePage() const {
        const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(path_, kVolume);
        EXPECT_GE(leaves.size(), 8u);
        return leaves.empty() ? 0 : leaves[leaves.size() / 3];
    }

    // The IDs of the records under a page of 第一卷's tree: first and last.
    std::pair<int, int> IdsUnder(unsigned page) const {
        const std::vector<unsigned> leaves = appfixture::LeavesUnder(path_, page);
        if (leaves.empty()) return {0, -1};
        const std::vector<long long> first = appfixture::LeafPageIds(path_, leaves.front());
        const std::vector<long long> last = appfixture::LeafPageIds(path_, leaves.back());
        if (first.empty() || last.empty()) return {0, -1};
        return {static_cast<int>(first.front()), static_cast<int>(last.back())};
    }

    // Stored bytes that decipher to nonsense, in place of the page.
    void Damage(unsigned page) {
        ASSERT_NE(0u, page);
        ASSERT_TRUE(appfixture::PutStoredPage(path_, page, appfixture::DamagedPage()));
    }

    static std::wstring OpeningWarning(HWND dialog, DWORD self) {
        return entrydriver::OpeningWarning(self, dialog, [&] { PostCommand(dialog, IDC_TREE_FIND); });
    }

    static const wchar_t kSecondVolume[];
};

const wchar_t DamagedFileTest::kSecondVolume[] = L"第二卷";

// Reading goes on past a damaged part of the volume's tree: a leaf (a few
// records), a page above leaves (a run of them) or the root (all). Every
// record off the damaged part is read, the IDs passed over are exactly the
// damaged part's, and a parent that could not be read stands in, once, for
// the persons read who name it, in the loading order.
TEST_F(DamagedFileTest, ReadingTheTreeGoesOnPastTheDamage) {
    enum Part { kNone, kLeaf, kBelowRoot, kRoot };
    struct Case {
        const char* name;
        int persons;
        Part damaged;
        bool textGeneration;  // the founder's 世数 is text: SQLite orders the keys
    };
    const Case cases[] = {
        {"sound, keys sorted in memory", kPersons, kNone, false},
        {"sound, keys sorted by SQLite", kPersons, kNone, true},
        {"a leaf, keys sorted in memory", kPersons, kLeaf, false},
        {"a leaf, keys sorted by SQLite", kPersons, kLeaf, true},
        {"a page above leaves", 900, kBelowRoot, false},
        {"a page above leaves, keys sorted by SQLite", 900, kBelowRoot, true},
        {"the root", kPersons, kRoot, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeFile(c.persons));
        if (c.textGeneration) {
            ASSERT_TRUE(appfixture::Exec(path_, L"UPDATE \"第一卷\" SET 世数 = 'x' WHERE ID = 1"));
        }
        std::pair<int, int> lost = {0, -1};
        if (c.damaged != kNone) {
            unsigned page = 0;
            if (c.damaged == kLeaf) page = AVolumePage();
            const std::vector<unsigned> interior = appfixture::VolumeInteriorPages(path_, kVolume);
            ASSERT_FALSE(interior.empty());
            if (c.damaged == kRoot) page = interior.front();
            if (c.damaged == kBelowRoot) {
                ASSERT_GE(interior.size(), 3u) << "a tree of three levels";
                page = interior[interior.size() / 2];
            }
            lost = IdsUnder(page);
            ASSERT_LE(lost.first, lost.second);
            ASSERT_NO_FATAL_FAILURE(Damage(page));
        }
        auto isLost = [&](int id) { return id >= lost.first && id <= lost.second; };

        DbConnection db;
        ASSERT_TRUE(db.OpenExisting(path_.c_str()));
        std::vector<TreeEntryDialog::TreeRow> rows;
        std::vector<UnreadIds> unread;
        EXPECT_EQ(SQLITE_OK, TreeEntryDialog::ReadTreeRows(db, kVolume.c_str(), rows, &unread));
        std::vector<std::pair<long long, long long>> passed;
        for (const UnreadIds& part : unread) passed.emplace_back(part.first, part.last);
        if (c.damaged == kNone) {
            EXPECT_TRUE(passed.empty());
        } else {
            EXPECT_EQ((std::vector<std::pair<long long, long long>>{{lost.first, lost.second}}), passed);
        }

        // What the rows should be, in the loading order: the persons read and
        // one stand-in for each unread parent of a person read, by
        // generation (a text after every number), then ID.
        struct Expected {
            int id;
            int generation;  // 1000 for the text
            bool unread;
        };
        std::vector<Expected> expected;
        for (int n = 1; n <= c.persons; ++n) {
            const int generation = n == 1 && c.textGeneration ? 1000 : appfixture::FamilyGeneration(n);
            if (!isLost(n)) {
                expected.push_back({n, generation, false});
            } else if ((2 * n <= c.persons && !isLost(2 * n)) || (2 * n + 1 <= c.persons && !isLost(2 * n + 1))) {
                expected.push_back({n, generation, true});
            }
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Expected& a, const Expected& b) { return a.generation < b.generation; });
        std::vector<std::wstring> want, got;
        for (const Expected& e : expected) {
            want.push_back(std::to_wstring(e.id) + (e.unread ? L" unread" : L" " + NameOf(e.id)));
        }
        for (const TreeEntryDialog::TreeRow& row : rows) {
            got.push_back(std::to_wstring(row.id) + (row.unread ? L" unread" : L" " + std::wstring(row.name.c_str())));
            if (row.unread) {
                EXPECT_EQ(-1, row.parent) << row.id;
                EXPECT_EQ(appfixture::FamilyGeneration(row.id), row.generation) << row.id;
                EXPECT_EQ(static_cast<int>(bookId_), row.lineage) << row.id;
            } else if (!(row.id == 1 && c.textGeneration)) {
                EXPECT_EQ(appfixture::FamilyGeneration(row.id), row.generation) << row.id;
            }
        }
        EXPECT_EQ(want, got) << Joined(got);
    }
}

// The warning says what could not be read and that every other record is
// shown; the tree shows every record read, the persons whose parent could
// not be read under a grey stand-in for it at the top level (in
// lineage-limited mode in their lineage's block); the file is as it was.
TEST_F(DamagedFileTest, TheDialogSaysWhatItCouldNotReadAndShowsAllElse) {
    enum Where { kNowhere, kVolumePage, kOtherVolume };
    struct Case {
        const char* name;
        const Mode& mode;
        Where damage;
    };
    const Case cases[] = {
        {"a sound file", kPlain, kNowhere},
        {"a page of the volume's records", kPlain, kVolumePage},
        {"a page of the volume's records, lineage-limited", kLimited, kVolumePage},
        // The tree never reads it; only the check of the whole file finds it.
        {"a page of another volume", kPlain, kOtherVolume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseMode(c.mode);
        const bool limited = &c.mode == &kLimited;
        ASSERT_NO_FATAL_FAILURE(MakeFile(kPersons, limited ? east_ : 0));
        std::pair<int, int> lost = {0, -1};
        if (c.damage == kVolumePage) {
            const unsigned page = AVolumePage();
            lost = IdsUnder(page);
            ASSERT_NO_FATAL_FAILURE(Damage(page));
        } else if (c.damage == kOtherVolume) {
            ASSERT_NO_FATAL_FAILURE(Damage(appfixture::RootPage(path_, kSecondVolume)));
        }
        const std::vector<unsigned char> before = appfixture::FileBytes(path_);
        auto isLost = [&](int id) { return id >= lost.first && id <= lost.second; };
        std::wstring warning;
        std::vector<std::wstring> outline;
        std::vector<ShownItem> items;
        Run([&](HWND window, DWORD self) {
            warning = OpeningWarning(window, self);
            outline = Outline(Tree(window));
            items = ShownItems(Tree(window));
        });
        EXPECT_TRUE(before == appfixture::FileBytes(path_)) << "opening the volume changed the file";

        std::wstring expected;
        int persons = 0, orphans = 0;
        std::vector<std::wstring> standIns;
        for (int n = 1; n <= kPersons; ++n) {
            if (isLost(n)) {
                if (2 * n <= kPersons)
                    standIns.push_back(L"〔谱文未能读出，编号 " + std::to_wstring(n) + L"〕【第" +
                                       std::to_wstring(appfixture::FamilyGeneration(n)) + L"世】");
                continue;
            }
            ++persons;
            if (n > 1 && isLost(n / 2)) ++orphans;
        }
        if (c.damage == kVolumePage) {
            expected = std::wstring(kDamageWarning) + L"\n\n本分卷编号 " + std::to_wstring(lost.first) + L" 至 " +
                       std::to_wstring(lost.second) + L" 的谱文未能读出（至多 " +
                       std::to_wstring(lost.second - lost.first + 1) + L"\u00A0条）。\n这些谱文的编号在“" +
                       NameOf(lost.first - 1) + L"”与“" + NameOf(lost.second + 1) + L"”之间。\n\n其余 " +
                       std::to_wstring(persons) + L"\u00A0条谱文都已读出，全部列在族丁结构图中。\n父辈谱文未能读出的 " +
                       std::to_wstring(orphans) + L"\u00A0人，\n列在灰色的“谱文未能读出”项下。";
        } else if (c.damage == kOtherVolume) {
            expected = std::wstring(kDamageWarning) + L"\n\n本分卷的 40\u00A0条谱文都已读出，损坏处在数据文件的其它部分。";
        }
        EXPECT_EQ(expected, warning) << Utf8(warning.c_str());

        // The top level: the lineage's header, the founder, then the
        // stand-ins in the order of their IDs (all of one generation here).
        std::vector<std::wstring> top;
        for (const std::wstring& line : outline) {
            if (line.compare(0, 1, L" ") != 0) top.push_back(line);
        }
        std::vector<std::wstring> wantTop;
        if (limited) wantTop.push_back(L"【1－5世】东房");
        wantTop.push_back(NameOf(1) + L"【第1世】");
        wantTop.insert(wantTop.end(), standIns.begin(), standIns.end());
        EXPECT_EQ(wantTop, top) << Joined(outline);
        size_t shown = 0;
        for (const ShownItem& item : items) {
            if (item.data.header || item.data.unread) continue;
            ++shown;
            EXPECT_EQ(item.data.id == 1 ? 0 : item.data.id / 2, item.parentId) << Utf8(item.text.c_str());
        }
        EXPECT_EQ(static_cast<size_t>(persons), shown);
    }
}

// Whatever the dialog writes after a short read leaves the records it could
// not read as they were: with the damaged page put back, the volume is whole.
TEST_F(DamagedFileTest, LaterWritesKeepTheRecordsThatCouldNotBeRead) {
    ASSERT_NO_FATAL_FAILURE(MakeFile());
    const std::vector<std::wstring> before = appfixture::RowDump(path_, kVolume);
    ASSERT_EQ(static_cast<size_t>(kPersons), before.size());
    const unsigned page = AVolumePage();
    const std::vector<unsigned char> stored = appfixture::StoredPage(path_, page);
    ASSERT_NO_FATAL_FAILURE(Damage(page));
    std::wstring warning, saveMessage;
    std::vector<std::wstring> outline;
    Run([&](HWND window, DWORD self) {
        warning = OpeningWarning(window, self);
        Select(window, NameOf(1) + L"【");
        SetText(window, IDC_ENTRY_TEXT, L"族新，" + NameOf(1) + L"长子。");
        ASSERT_TRUE(SendCommand(window, IDOK));
        Select(window, L"族新");
        Move(window, self, IDC_TREE_MOVE_UP);
        saveMessage = Answer(window, self, IDC_TREE_SAVE_MOVES, IDOK);
        outline = Outline(Tree(window));
    });
    EXPECT_EQ(0u, warning.find(kDamageWarning));
    EXPECT_EQ(L"保存所移动的节点失败！\n\n本分卷有谱文未能读出，而保存移动要重排整个分卷的编号。", saveMessage)
        << "moves cannot be saved without every record";
    EXPECT_NE(outline.end(), std::find(outline.begin(), outline.end(), L"  族新【第2世】 *")) << Joined(outline);

    ASSERT_TRUE(appfixture::PutStoredPage(path_, page, stored));
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path_.c_str()));
    EXPECT_TRUE(db.QuickCheck());
    db.Close();
    const std::vector<std::wstring> after = appfixture::RowDump(path_, kVolume);
    ASSERT_EQ(before.size() + 1, after.size());
    EXPECT_EQ(before, std::vector<std::wstring>(after.begin(), after.end() - 1));
    EXPECT_EQ(L"41 1 2 1 族新", RecordLines(Records()).back());
}

// Damage where new records go, on the right edge of the volume's b-tree (its
// last leaf, or the page above that), fails every add: the message says
// why, what was typed stays for another try, and the file is as it was.
TEST_F(DamagedFileTest, AnAddWhereNewRecordsGoSaysTheFileIsDamagedThere) {
    const struct {
        const char* name;
        int persons;
        bool aboveLastLeaf;
    } cases[] = {{"the last leaf", kPersons, false}, {"the page above the last leaf", 900, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeFile(c.persons));
        const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(path_, kVolume);
        ASSERT_FALSE(leaves.empty());
        unsigned page = leaves.back();
        if (c.aboveLastLeaf) {
            // Below the root: the pages are listed each before those under it.
            const std::vector<unsigned> interior = appfixture::VolumeInteriorPages(path_, kVolume);
            page = 0;
            for (size_t i = 1; i < interior.size(); ++i) {
                if (appfixture::LeavesUnder(path_, interior[i]).back() == leaves.back()) page = interior[i];
            }
            ASSERT_NE(0u, page) << "a tree of three levels";
        }
        ASSERT_NO_FATAL_FAILURE(Damage(page));
        const std::vector<unsigned char> before = appfixture::FileBytes(path_);
        const std::wstring typed = L"族新，" + NameOf(1) + L"长子。";
        std::wstring warning, message, text;
        std::vector<std::wstring> outlineBefore, outlineAfter;
        Run([&](HWND window, DWORD self) {
            warning = OpeningWarning(window, self);
            outlineBefore = Outline(Tree(window));
            Select(window, NameOf(1) + L"【");
            SetText(window, IDC_ENTRY_TEXT, typed);
            message = PressAdd(window, self, IDOK);
            text = GetText(window, IDC_ENTRY_TEXT);
            outlineAfter = Outline(Tree(window));
        });
        EXPECT_EQ(0u, warning.find(kDamageWarning));
        EXPECT_EQ(kAddOnDamage, message);
        EXPECT_EQ(typed, text);
        EXPECT_EQ(outlineBefore, outlineAfter);
        EXPECT_TRUE(before == appfixture::FileBytes(path_)) << "the failed add changed the file";
    }
}

// The warning's counts ("至多 155 条", "其余 745 条谱文", "78 人") stay on one
// line with their units, at whatever width the message box lays it out.
TEST_F(DamagedFileTest, TheWarningKeepsEveryCountOnOneLineWithItsUnit) {
    ASSERT_NO_FATAL_FAILURE(MakeFile());
    ASSERT_NO_FATAL_FAILURE(Damage(AVolumePage()));
    std::wstring warning;
    std::vector<std::string> split;
    size_t counts = 0;
    int widths = 0;
    Run([&](HWND window, DWORD self) {
        warning = entrydriver::OpeningWarning(
            self, window, [&] { PostCommand(window, IDC_TREE_FIND); }, nullptr, [&](HWND box) {
                // The box's text: its longest static control.
                HWND shown = nullptr;
                for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child;
                     child = FindWindowExW(box, child, L"Static", nullptr)) {
                    if (shown == nullptr || WindowText(child).size() > WindowText(shown).size()) shown = child;
                }
                ASSERT_NE(nullptr, shown);
                const std::wstring text = WindowText(shown);
                // Each count: its last digit and the unit after the space.
                std::vector<size_t> positions;
                for (size_t i = 0; i + 2 < text.size(); ++i) {
                    const bool digit = text[i] >= L'0' && text[i] <= L'9';
                    const bool space = text[i + 1] == L' ' || text[i + 1] == 0xA0;
                    if (digit && space && std::wcschr(L"条人处", text[i + 2]) != nullptr) {
                        positions.push_back(i);
                        positions.push_back(i + 2);
                    }
                }
                counts = positions.size() / 2;
                RECT rect = {};
                GetWindowRect(shown, &rect);
                // Tall enough for every line at the narrowest width.
                for (int width = 100; width <= 400; width += 2, ++widths) {
                    SetWindowPos(shown, nullptr, 0, 0, width, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    const std::vector<int> lines = DrawnLines(shown, positions);
                    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
                        if (lines[i] >= 0 && lines[i] == lines[i + 1]) continue;
                        split.push_back(Utf8(text.substr(positions[i], 3).c_str()) + " at " +
                                        std::to_string(width) + " px: lines " + std::to_string(lines[i]) + ", " +
                                        std::to_string(lines[i + 1]));
                    }
                }
                SetWindowPos(shown, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            });
    });
    EXPECT_EQ(0u, warning.find(kDamageWarning));
    EXPECT_EQ(3u, counts) << Utf8(warning.c_str());
    std::string listed;
    for (const std::string& line : split) listed += line + "\n";
    EXPECT_TRUE(split.empty()) << split.size() << " of " << widths << " widths:\n" << listed;
}

// A page whose every read fails while the rest of the file reads (a bad
// sector) is read past as an overwritten page is: the same warning and the
// same tree. It is read a few times (twice at most for each of the few
// statements of opening that reach it: the file's check, the count, the
// read of the records and the search past the page, the newest record's
// preview), not once for every ID it hides; and the file stays as it was.
TEST_F(DamagedFileTest, APageWhoseReadKeepsFailingIsReadPastAsAnOverwrittenOne) {
    storetest::FailingFileLayer disk;
    ASSERT_TRUE(disk.Installed());
    enum Part { kLeaf, kAboveLeaves, kRoot };
    struct Case {
        const char* name;
        int persons;
        Part part;
    };
    const Case cases[] = {
        {"a leaf", kPersons, kLeaf},
        {"a page above leaves", 900, kAboveLeaves},
        {"the root", kPersons, kRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeFile(c.persons));
        const std::vector<unsigned> interior = appfixture::VolumeInteriorPages(path_, kVolume);
        ASSERT_FALSE(interior.empty());
        unsigned page = c.part == kLeaf ? AVolumePage() : interior.front();
        if (c.part == kAboveLeaves) {
            ASSERT_GE(interior.size(), 3u) << "a tree of three levels";
            page = interior[interior.size() / 2];
        }
        const std::vector<unsigned char> stored = appfixture::StoredPage(path_, page);

        std::wstring overwritten;
        std::vector<std::wstring> overwrittenOutline;
        ASSERT_NO_FATAL_FAILURE(Damage(page));
        Run([&](HWND window, DWORD self) {
            overwritten = OpeningWarning(window, self);
            overwrittenOutline = Outline(Tree(window));
        });
        ASSERT_TRUE(appfixture::PutStoredPage(path_, page, stored));
        ASSERT_EQ(0u, overwritten.find(kDamageWarning)) << Utf8(overwritten.c_str());

        const std::vector<unsigned char> before = appfixture::FileBytes(path_);
        std::wstring warning;
        std::vector<std::wstring> outline;
        disk.FailPage(page);
        Run([&](HWND window, DWORD self) {
            warning = OpeningWarning(window, self);
            outline = Outline(Tree(window));
        });
        const int reads = disk.PageReads();
        disk.FailPage(0);
        EXPECT_EQ(overwritten, warning) << Utf8(warning.c_str());
        EXPECT_EQ(overwrittenOutline, outline) << Joined(outline);
        EXPECT_GE(reads, 1);
        EXPECT_LE(reads, 16);
        EXPECT_TRUE(before == appfixture::FileBytes(path_)) << "opening the volume changed the file";
    }
}

// A data file that does not answer at all any more (its drive or share went
// away) is not read past as a damaged one, which would try every ID and
// wait on the file for each: the dialog says that the file cannot be read
// now and that nothing was changed, shows nothing of the volume and closes.
TEST_F(DamagedFileTest, AFileThatNoLongerAnswersIsSaidSoAndTheDialogCloses) {
    using File = storetest::FailingFileLayer::File;
    using Call = storetest::FailingFileLayer::Call;
    ASSERT_NO_FATAL_FAILURE(MakeFile());
    const std::vector<unsigned char> before = appfixture::FileBytes(path_);
    storetest::FailingFileLayer disk;
    ASSERT_TRUE(disk.Installed());
    ASSERT_TRUE(g_appState.database.OpenExisting(path_.c_str()));
    g_appState.dataFileName = fileName_.c_str();
    g_appState.volumeName = kVolume.c_str();
    g_appState.volumeId = bookId_;
    disk.FailNth(File::Database, Call::Read, 0);
    disk.FailEveryRead(true);
    std::wstring message;
    bool shown = false;
    TreeEntryDialog dialog;
    const int result = RunDriven(dialog, mode_.templateId, 0, [&](DWORD self) {
        // Long enough for a reading that tried every ID to come to its end.
        HWND box = WaitForMessageBox(self, kAppName, 120000);
        ASSERT_NE(nullptr, box);
        shown = !TopLevelWindows(self, [](HWND w) {
                     return GetDlgItem(w, IDC_TREE) != nullptr && IsWindowVisible(w);
                 }).empty();
        message = MessageBoxText(box);
        AnswerMessageBox(box, IDOK);
    });
    const int reads = disk.Count(File::Database, Call::Read);
    disk.FailEveryRead(false);
    EXPECT_EQ(kUnreadable, message)
        << Utf8(message.c_str());
    EXPECT_FALSE(shown) << "nothing of the volume is shown";
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(g_appState.database.IsOpen()) << "the dialog closes the data file";
    EXPECT_LE(reads, 10) << "the file is asked a few times, not for every ID";
    EXPECT_TRUE(before == appfixture::FileBytes(path_)) << "the file changed";
}

// ---------------------------------------------------------------- keyboard

HWND CaptureOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndCapture : nullptr;
}

TEST_F(TreeDialogTest, CtrlArrowsWalkTheTreeWhileTypingInTheEditor) {
    AddFamily();
    std::vector<std::wstring> visited;
    HWND focusAfter = nullptr, editor = nullptr;
    Run([&](HWND window, DWORD) {
        HWND tree = Tree(window);
        editor = GetDlgItem(window, IDC_ENTRY_TEXT);
        Select(window, L"张始祖");
        SetForegroundWindow(window);
        PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(editor), TRUE);
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window && FocusOf(window) == editor; }, 5000));
        auto step = [&](std::initializer_list<WORD> held, WORD key, const wchar_t* expected) {
            PressKeys(held, key);
            WaitUntil([&] { return FindTreeItem(tree, expected) == TreeSelection(tree); }, 3000);
            visited.push_back(ItemText(tree, TreeSelection(tree)));
        };
        step({VK_CONTROL}, VK_DOWN, L"张长房");
        // With Shift the keys stay the editor's: the next step starts from 张长房.
        PressKeys({VK_CONTROL, VK_SHIFT}, VK_DOWN);
        step({VK_CONTROL}, VK_RIGHT, L"张孙甲");
        // Alt alone and F10 would take the keys into the system menu.
        PressKeys({}, VK_MENU);
        step({VK_CONTROL}, VK_LEFT, L"张长房");
        PressKeys({}, VK_F10);
        step({VK_CONTROL}, VK_UP, L"张始祖");
        focusAfter = FocusOf(window);
    });
    EXPECT_EQ((std::vector<std::wstring>{L"张长房【第2世】", L"张孙甲【第3世】", L"张长房【第2世】", L"张始祖【第1世】"}),
              visited);
    EXPECT_EQ(editor, focusAfter) << "the editor keeps the focus";
}

// The editor writes typed digits as numerals with ○ for 0 (二○) and typed
// brackets as full-width ones; the era balloon must read them as the year the
// user typed, a note between the number and its 年 passed over.
TEST_F(TreeDialogTest, TypedDigitsOfAnEraYearShowTheirYearInTheBalloon) {
    const struct {
        const wchar_t* keys;
        const wchar_t* text;
        const wchar_t* balloon;
    } kTyped[] = {
        {L"光绪20年", L"光绪二○年", L"公元 1894 年【光绪二十年甲午】"},
        {L"康熙61(壬寅)年", L"康熙六一（壬寅）年", L"公元 1722 年【康熙六十一年壬寅】"},
    };
    // Each in a dialog of its own, with an empty editor. The two drags start
    // at one place: MouseButton keeps the second from being taken as a double
    // click with the first, which would select by words.
    for (const auto& t : kTyped) {
        SCOPED_TRACE(Utf8(t.keys));
        const int length = static_cast<int>(wcslen(t.text));
        std::wstring typed, balloon;
        Run([&](HWND window, DWORD self) {
            HWND editor = GetDlgItem(window, IDC_ENTRY_TEXT);
            HWND digits = GetDlgItem(window, IDC_ENTRY_DIGITS);
            SetForegroundWindow(window);
            ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }, 5000));
            // 录入时数字转汉字, clicked.
            RECT box;
            GetClientRect(digits, &box);
            MoveMouseTo(digits, POINT{6, box.bottom / 2});
            MouseButton(MOUSEEVENTF_LEFTDOWN);
            MouseButton(MOUSEEVENTF_LEFTUP);
            ASSERT_TRUE(WaitUntil([&] { return SendMessageW(digits, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));

            PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(editor), TRUE);
            ASSERT_TRUE(WaitUntil([&] { return FocusOf(window) == editor; }, 5000));
            TypeKeys(t.keys);
            WaitUntil([&] { return GetText(window, IDC_ENTRY_TEXT).size() >= static_cast<size_t>(length); }, 5000);
            typed = GetText(window, IDC_ENTRY_TEXT);

            // Dragged over with the mouse, from the first character to past the last.
            POINTL first = {}, last = {}, beforeLast = {};
            SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), 0);
            SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&beforeLast), length - 2);
            SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), length - 1);
            const LONG middle = first.y + 8;
            auto selectionEnd = [&] {
                CHARRANGE range = {};
                SendMessageW(editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
                return range.cpMax;
            };
            MoveMouseTo(editor, POINT{first.x + 1, middle});
            MouseButton(MOUSEEVENTF_LEFTDOWN);
            ASSERT_TRUE(WaitUntil([&] { return CaptureOf(window) == editor; }, 5000));
            MoveMouseTo(editor, POINT{last.x + 2 * (last.x - beforeLast.x), middle});
            ASSERT_TRUE(WaitUntil([&] { return selectionEnd() == length; }, 5000));
            MouseButton(MOUSEEVENTF_LEFTUP);
            balloon = WaitForBalloon(self, 5000);
            Dismiss(self);
        });
        EXPECT_EQ(t.text, typed);
        EXPECT_EQ(t.balloon, balloon);
    }
}

// ---------------------------------------------------------------- name parts

enum class Way { kTyped, kPasted, kSetByAnotherProgram };

// Puts the text into an empty field the given way; the field's text after.
std::wstring Enter(HWND dialog, int field, Way way, const std::wstring& text, const std::wstring& shown) {
    SetText(dialog, field, L"");
    if (way == Way::kSetByAnotherProgram) {
        SetText(dialog, field, text);
    } else {
        if (!FocusControl(dialog, field)) return L"(no focus)";
        if (way == Way::kTyped) {
            TypeKeys(text);
        } else {
            EXPECT_TRUE(SetClipboardText(text));
            PressKeys({VK_CONTROL}, 'V');
        }
        WaitUntil([&] { return GetText(dialog, field) == shown; }, 3000);
    }
    return GetText(dialog, field);
}

const wchar_t kNoCommaHere[] = L"此项中不能有逗号，请删去：保存时各项之间是用“，”分隔的。";

// In the lineage-limited build the stored text is 谱名，父名及关系，实名，
// text: a comma in one of the parts would shift the ones after it. Typed or
// pasted, the comma does not go in; put in another way, it keeps the person
// from being stored, in the entry dialog and in 修改谱文 alike. What is stored
// reads back into the same fields.
TEST_F(TreeDialogTest, NamePartsCannotCarryTheCommaThatJoinsThem) {
    UseLimitedWithTwoLineages();
    struct CommaCase {
        Way way;
        int field;
        const wchar_t* input;
        const wchar_t* shown;  // the field's text once the input came in
        // 谱名, 父名及关系, 实名 as stored; empty when nothing may be stored.
        std::vector<std::wstring> parts;
    };
    const CommaCase cases[] = {
        {Way::kTyped, IDC_ENTRY_NAME, L"东，祖", L"东祖", {L"东祖", L"", L""}},
        {Way::kTyped, IDC_ENTRY_FATHER, L"始祖,之子", L"始祖之子", {L"东一", L"始祖之子", L""}},
        {Way::kPasted, IDC_ENTRY_REAL_NAME, L"东，二", L"东二", {L"东二", L"", L"东二"}},
        {Way::kPasted, IDC_ENTRY_NAME, L"东,三，祖", L"东三祖", {L"东三祖", L"", L""}},
        {Way::kSetByAnotherProgram, IDC_ENTRY_FATHER, L"甲，乙", L"甲，乙", {}},
        {Way::kSetByAnotherProgram, IDC_ENTRY_NAME, L"东，四", L"东，四", {}},
    };
    std::vector<std::wstring> shown, balloons;
    Run([&](HWND window, DWORD self) {
        SelectComboItem(window, IDC_ENTRY_LINEAGE, FindComboItem(window, IDC_ENTRY_LINEAGE, L"【1－5世】东房"));
        for (const CommaCase& c : cases) {
            for (int id : {IDC_ENTRY_NAME, IDC_ENTRY_FATHER, IDC_ENTRY_REAL_NAME}) SetText(window, id, L"");
            if (c.field != IDC_ENTRY_NAME) SetText(window, IDC_ENTRY_NAME, c.parts.empty() ? L"东五" : c.parts[0]);
            shown.push_back(Enter(window, c.field, c.way, c.input, c.shown));
            Dismiss(self);
            ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_ROOT));
            balloons.push_back(c.parts.empty() ? WaitForBalloon(self, 5000) : L"");
        }
    });
    std::vector<std::wstring> expectedShown, expectedBalloons, expectedTexts;
    for (const CommaCase& c : cases) {
        expectedShown.push_back(c.shown);
        expectedBalloons.push_back(c.parts.empty() ? kNoCommaHere : L"");
        if (!c.parts.empty()) expectedTexts.push_back(c.parts[0] + L"，" + c.parts[1] + L"，" + c.parts[2] + L"，");
    }
    EXPECT_EQ(expectedShown, shown) << Joined(shown);
    EXPECT_EQ(expectedBalloons, balloons) << Joined(balloons);
    std::vector<std::wstring> texts;
    for (const Record& record : Records()) texts.push_back(record.text);
    EXPECT_EQ(expectedTexts, texts) << Joined(texts);

    // Read back by 修改谱文, whose fields keep the comma out the same way.
    std::vector<std::wstring> readBack, expectedReadBack;
    std::wstring editShown, editBalloon;
    Run([&](HWND window, DWORD self) {
        for (const CommaCase& c : cases) {
            if (c.parts.empty()) continue;
            HWND edit = OpenEdit(window, self, (c.parts[0] + L"【").c_str());
            ASSERT_NE(nullptr, edit);
            readBack.push_back(GetText(edit, IDC_EDIT_TEXT_NAME) + L"|" + GetText(edit, IDC_EDIT_TEXT_FATHER) + L"|" +
                               GetText(edit, IDC_EDIT_TEXT_REAL_NAME));
            Click(edit, IDCANCEL);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }));
        }
        HWND edit = OpenEdit(window, self, L"东祖【");
        ASSERT_NE(nullptr, edit);
        editShown = Enter(edit, IDC_EDIT_TEXT_FATHER, Way::kTyped, L"始，祖", L"始祖");
        SetText(edit, IDC_EDIT_TEXT_REAL_NAME, L"东，大");
        Dismiss(self);
        Click(edit, IDOK);
        editBalloon = WaitForBalloon(self, 5000);
        Dismiss(self);
        EXPECT_TRUE(IsWindow(edit));
        SetText(edit, IDC_EDIT_TEXT_REAL_NAME, L"东大");
        Click(edit, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }));
    });
    for (const CommaCase& c : cases) {
        if (!c.parts.empty()) expectedReadBack.push_back(c.parts[0] + L"|" + c.parts[1] + L"|" + c.parts[2]);
    }
    EXPECT_EQ(expectedReadBack, readBack) << Joined(readBack);
    EXPECT_EQ(L"始祖", editShown);
    EXPECT_EQ(kNoCommaHere, editBalloon);
    EXPECT_EQ(L"东祖，始祖，东大，", Records()[0].text);
}

// A balloon still up when the dialog is closed from outside (from the taskbar,
// say) goes with it, and the keys that it swallows while it shows (Enter,
// Tab, Esc, the arrows) work in the dialog opened next.
TEST_F(TreeDialogTest, ABalloonUpWhenTheDialogClosesLeavesTheKeysToTheNextOne) {
    AddTwoLineageFamily();
    std::wstring balloon;
    Run([&](HWND window, DWORD self) {
        SelectComboItem(window, IDC_ENTRY_LINEAGE, FindComboItem(window, IDC_ENTRY_LINEAGE, L"【1－5世】东房"));
        SetText(window, IDC_ENTRY_NAME, L"东，四");
        ASSERT_TRUE(SendCommand(window, IDC_ENTRY_ADD_ROOT));
        balloon = WaitForBalloon(self, 5000);
    });
    EXPECT_EQ(kNoCommaHere, balloon);
    EXPECT_EQ(nullptr, FindBalloon(GetCurrentProcessId()));
    std::wstring selected;
    Run([&](HWND window, DWORD) {
        Select(window, L"东祖");
        HWND editor = GetDlgItem(window, IDC_ENTRY_TEXT);
        SetForegroundWindow(window);
        PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(editor), TRUE);
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window && FocusOf(window) == editor; }, 5000));
        PressKeys({VK_CONTROL}, VK_DOWN);
        HWND tree = Tree(window);
        WaitUntil([&] { return ItemText(tree, TreeSelection(tree)).compare(0, 2, L"东子") == 0; }, 5000);
        selected = ItemText(tree, TreeSelection(tree));
    });
    EXPECT_EQ(0u, selected.find(L"东子")) << Utf8(selected.c_str());
}

// ---------------------------------------------------------------- drawing

TEST_F(TreeDialogTest, HeadersAreGreyBarsAndMovedPersonsRed) {
    AddTwoLineageFamily();
    const std::wstring shots = inprocess::ScreenshotFolder();
    int grey = 0, red = 0;
    Run([&](HWND window, DWORD self) {
        Select(window, L"东孙");
        Move(window, self, IDC_TREE_LEVEL_UP);
        Select(window, L"东祖");
        SetText(window, IDC_ENTRY_NAME, L"东曾孙");
        SetText(window, IDC_ENTRY_TEXT, L"字子明，号东山。");
        inprocess::KeepScreenshot(window, L"tree-entry-dialog");
        WaitUntil(
            [&] {
                Pixels pixels = Screenshot(Tree(window), shots + L"tree-items.bmp");
                grey = red = 0;
                for (size_t i = 0; i + 2 < pixels.bgr.size(); i += 3) {
                    const unsigned char b = pixels.bgr[i], g = pixels.bgr[i + 1], r = pixels.bgr[i + 2];
                    if (r == 0xC0 && g == 0xC0 && b == 0xC0) ++grey;
                    if (r > 180 && g < 80 && b < 80) ++red;
                }
                return grey > 1000 && red > 20;
            },
            5000);
        inprocess::KeepScreenshot(window, L"tree-entry-dialog");
    });
    EXPECT_GT(grey, 1000) << "the two header bars";
    EXPECT_GT(red, 20) << "the moved person's label";
}

// ---------------------------------------------------------------- closing

TEST_F(TreeDialogTest, ClosingOffersToSaveMovesAndToKeepTypedInput) {
    struct CloseCase {
        const char* name;
        bool move;
        const wchar_t* text;
        bool photo;
        std::vector<int> answers;  // to the boxes, in order
        std::vector<std::wstring> asked;
        bool closed;
        bool saved;
    };
    const std::wstring saveQuestion = L"您已经改变了族丁结构图中的节点，需要保存吗？";
    const std::wstring dropQuestion = L"您确定要放弃当前窗口中录入的资料吗？";
    const CloseCase cases[] = {
        {"nothing typed", false, L"", false, {}, {}, true, false},
        {"moves saved", true, L"", false, {IDYES}, {saveQuestion}, true, true},
        {"moves dropped", true, L"", false, {IDNO}, {saveQuestion}, true, false},
        {"moves kept open", true, L"", false, {IDCANCEL}, {saveQuestion}, false, false},
        {"text given up", false, L"张三，李四长子", false, {IDOK}, {dropQuestion}, true, false},
        {"text kept", false, L"张三，李四长子", false, {IDCANCEL}, {dropQuestion}, false, false},
        {"only a photo", false, L"", true, {IDCANCEL}, {dropQuestion}, false, false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(path_.c_str()));
        SetUp();
        AddFamily();
        TreeEntryDialog dialog;
        if (c.photo) dialog.photo1.Assign("\x01", 1);
        std::vector<std::wstring> asked;
        bool closed = false;
        Run(
            [&](HWND window, DWORD self) {
                if (c.move) {
                    Select(window, L"张二房");
                    Move(window, self, IDC_TREE_MOVE_UP);
                }
                SetText(window, IDC_ENTRY_TEXT, c.text);
                if (c.answers.empty()) {
                    SendCommand(window, IDCANCEL);
                } else {
                    PostCommand(window, IDCANCEL);
                    for (int answer : c.answers) asked.push_back(AnswerNext(window, self, answer));
                }
                closed = !IsWindowVisible(window);
            },
            &dialog);
        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.closed, closed);
        EXPECT_EQ(c.saved ? L"2 1 2 1 张二房" : L"2 1 2 1 张长房", RecordLines(Records())[1]);
    }
}

}  // namespace
