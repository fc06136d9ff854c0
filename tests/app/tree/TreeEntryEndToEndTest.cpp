// The real program in each of its three tree builds, started from a fresh
// folder and driven from outside as a user drives it: persons are added,
// moved, renumbered and deleted in the tree-entry dialog, and the data file
// is read back with the store; the program is started again to see the same
// tree.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/DataFileFixtures.h"
#include "app/EntryDialogDriver.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/tree/TreeTestSupport.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;
using namespace treetest;
using testsupport::Utf8;

const std::wstring kAppName = std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";
const std::wstring kFile = L"宗谱.ZP";
const std::wstring kVolume = L"第一卷";

class TreeEntryRun : public testing::Test {
protected:
    explicit TreeEntryRun(const wchar_t* program) : run_(testsupport::ProgramFolder() + program) {}

    void SetUp() override {
        ASSERT_TRUE(appfixture::MakeDataFile(run_.PathOf(kFile), ZP_TEST_OWNER, 1, nullptr,
                                             appfixture::ProgramModes(run_.ExePath())));
        bookId_ = appfixture::AddVolume(run_.PathOf(kFile), kVolume);
        ASSERT_NE(0u, bookId_);
    }

    // Starts the program and opens the volume in the tree-entry dialog.
    HWND Open() {
        pid_ = run_.Start();
        HWND start = WaitForDialog(pid_, kAppName, IDC_DATA_FILE);
        if (!start) return nullptr;
        SelectComboItem(start, IDC_DATA_FILE, FindComboItem(start, IDC_DATA_FILE, kFile));
        SelectComboItem(start, IDC_VOLUME, FindComboItem(start, IDC_VOLUME, kVolume));
        Click(start, IDOK);
        entry_ = WaitForDialog(pid_, kAppName + L"  ——  " + kFile + L"（" + kVolume + L"）", IDC_TREE);
        return entry_;
    }

    // Closes the dialog with nothing left to save or give up: the program ends.
    bool Close() {
        Click(entry_, IDCANCEL);
        DWORD exitCode = 1;
        return run_.WaitForExit(pid_, kTimeoutMs, &exitCode) && exitCode == 0;
    }

    HWND Tree() const { return GetDlgItem(entry_, IDC_TREE); }

    void Select(const std::wstring& prefix) {
        HTREEITEM item = FindTreeItem(Tree(), prefix);
        ASSERT_NE(nullptr, item) << Utf8(prefix.c_str());
        SelectTreeItem(Tree(), item);
    }

    void SelectLineage(const std::wstring& text) {
        const int index = FindComboItem(entry_, IDC_ENTRY_LINEAGE, text);
        ASSERT_GE(index, 0) << Utf8(text.c_str());
        SelectComboItem(entry_, IDC_ENTRY_LINEAGE, index);
    }

    // Types a person's text and presses one of the add buttons.
    void Add(int button, const std::wstring& text, const std::wstring& name = L"") {
        if (!name.empty()) SetText(entry_, IDC_ENTRY_NAME, name);
        SetText(entry_, IDC_ENTRY_TEXT, text);
        // As for the user: the button is pressed only once the text is there.
        ASSERT_TRUE(IsEnabled(entry_, button));
        ASSERT_TRUE(SendCommand(entry_, button));
    }

    // 添加为根节点 with the generation asked for outside lineage-limited mode.
    void AddRoot(const std::wstring& text, const std::wstring& generation) {
        SetText(entry_, IDC_ENTRY_TEXT, text);
        PostCommand(entry_, IDC_ENTRY_ADD_ROOT);
        HWND input = WaitForDialog(pid_, L"指定世数", IDC_INPUT_TEXT);
        ASSERT_NE(nullptr, input);
        SetText(input, IDC_INPUT_TEXT, generation);
        Click(input, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); }));
        SendMessageW(entry_, WM_NULL, 0, 0);
    }

    // Presses a button that asks first and answers; the question.
    std::wstring Answer(int button, int answer) { return Answer(entry_, button, answer); }
    std::wstring Answer(HWND window, int button, int answer) {
        PostCommand(window, button);
        HWND box = WaitForMessageBox(pid_, kAppName);
        if (!box) return L"(no box)";
        const std::wstring text = MessageBoxText(box);
        EXPECT_TRUE(AnswerAndSettle(box, answer, entry_));
        return text;
    }

    void Move(int button) {
        EXPECT_EQ(L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。", Answer(button, IDOK));
    }

    void ChangeGeneration(const std::wstring& shown, const std::wstring& value) {
        PostCommand(entry_, IDC_TREE_GENERATION);
        HWND input = WaitForDialog(pid_, L"修改世数", IDC_INPUT_TEXT);
        ASSERT_NE(nullptr, input);
        EXPECT_EQ(shown, GetText(input, IDC_INPUT_TEXT));
        SetText(input, IDC_INPUT_TEXT, value);
        Click(input, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); }));
        SendMessageW(entry_, WM_NULL, 0, 0);
    }

    std::vector<std::wstring> Records() { return RecordLines(appfixture::Records(run_.PathOf(kFile), kVolume)); }

    int AddLineage(int start, const std::wstring& name) {
        return appfixture::AddLineage(run_.PathOf(kFile), bookId_, start, name);
    }

    ProgramRun run_;
    unsigned bookId_ = 0;
    DWORD pid_ = 0;
    HWND entry_ = nullptr;
};

class PlainBuild : public TreeEntryRun {
protected:
    PlainBuild() : TreeEntryRun(L"zupu_plain.exe") {}
};

class OldBookBuild : public TreeEntryRun {
protected:
    OldBookBuild() : TreeEntryRun(L"zupu_laopu.exe") {}
};

class LineageLimitedBuild : public TreeEntryRun {
protected:
    LineageLimitedBuild() : TreeEntryRun(L"zupu_laopu5.exe") {}
};

TEST_F(PlainBuild, AddsMovesRenumbersAndDeletes) {
    ASSERT_NE(nullptr, Open());
    const std::wstring v = std::to_wstring(bookId_);
    AddRoot(L"张始祖，张某长子", L"1");
    Select(L"张始祖");
    Add(IDOK, L"张长房，张始祖长子");
    Add(IDC_ENTRY_ADD_SIBLING, L"张二房，张始祖次子");
    Select(L"张长房");
    Add(IDOK, L"张孙甲，张长房长子");
    Select(L"张二房");
    Add(IDOK, L"张孙乙，张二房长子");
    // A root goes after the top-level ancestor of the selected person.
    AddRoot(L"李始祖，李某长子", L"2");
    Add(IDOK, L"李长子，李始祖长子");
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 " + v + L" 张始祖", L"2 1 2 " + v + L" 张长房", L"3 1 2 " + v + L" 张二房",
                                         L"4 2 3 " + v + L" 张孙甲", L"5 3 3 " + v + L" 张孙乙", L"6 -1 2 " + v + L" 李始祖",
                                         L"7 6 3 " + v + L" 李长子"}),
              Records());

    inprocess::KeepScreenshot(entry_, L"tree-entry-plain");

    // A root's generation change carries through its descendants.
    Select(L"李始祖");
    ChangeGeneration(L"2", L"4");
    EXPECT_EQ(L"  李长子【第5世】", Outline(Tree()).back());

    // All five moves, then saving renumbers the volume in tree order.
    Select(L"张二房");
    Move(IDC_TREE_LEVEL_DOWN);
    Select(L"张二房");
    Move(IDC_TREE_MOVE_UP);
    Select(L"张孙乙");
    Move(IDC_TREE_LEVEL_UP);
    Select(L"张二房");
    Move(IDC_TREE_MOVE_DOWN);
    Select(L"张孙甲");
    ASSERT_TRUE(SendCommand(entry_, IDC_TREE_DETACH));
    const std::vector<std::wstring> moved = Outline(Tree());
    EXPECT_EQ((std::vector<std::wstring>{L"张始祖【第1世】", L"  张长房【第2世】", L"    张孙乙【第3世】 *",
                                         L"    张二房【第3世】 *", L"张孙甲【第3世】 *", L"李始祖【第4世】",
                                         L"  李长子【第5世】"}),
              moved)
        << Joined(moved);
    ASSERT_TRUE(SendCommand(entry_, IDC_TREE_SAVE_MOVES));
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 " + v + L" 张始祖", L"2 1 2 " + v + L" 张长房", L"3 2 3 " + v + L" 张孙乙",
                                         L"4 2 3 " + v + L" 张二房", L"5 -1 3 " + v + L" 张孙甲", L"6 -1 4 " + v + L" 李始祖",
                                         L"7 6 5 " + v + L" 李长子"}),
              Records());

    // Deleting a person takes the whole subtree.
    Select(L"张长房");
    EXPECT_EQ(L"警告：您选择的节点包含子节点！\n\n确定要删除吗？", Answer(IDC_TREE_DELETE, IDOK));
    const std::vector<std::wstring> before = Outline(Tree());
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 " + v + L" 张始祖", L"5 -1 3 " + v + L" 张孙甲", L"6 -1 4 " + v + L" 李始祖",
                                         L"7 6 5 " + v + L" 李长子"}),
              Records());
    ASSERT_TRUE(Close());

    ASSERT_NE(nullptr, Open());
    EXPECT_EQ(before, Outline(Tree())) << Joined(Outline(Tree()));
    ASSERT_TRUE(Close());
}

TEST_F(OldBookBuild, PersonsTakeTheChosenLineage) {
    const int east = AddLineage(0, L"东房");
    const int west = AddLineage(0, L"西房");
    const std::wstring e = std::to_wstring(east), w = std::to_wstring(west);
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ((std::vector<std::wstring>{L"东房", L"西房"}), ComboItems(entry_, IDC_ENTRY_LINEAGE));
    SelectLineage(L"西房");
    AddRoot(L"西祖，西某长子", L"3");
    Add(IDOK, L"西子，西祖长子");
    // Outside lineage-limited mode the lineage comes from the combo box; a
    // sibling of an earlier lineage stands where loading puts it, before.
    SelectLineage(L"东房");
    Add(IDC_ENTRY_ADD_SIBLING, L"西次子，西祖次子");
    inprocess::KeepScreenshot(entry_, L"tree-entry-old-book");
    Select(L"西祖");
    ChangeGeneration(L"3", L"5");
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 5 " + w + L" 西祖", L"2 1 6 " + w + L" 西子", L"3 1 6 " + e + L" 西次子"}),
              Records());
    const std::vector<std::wstring> before = Outline(Tree());
    EXPECT_EQ((std::vector<std::wstring>{L"西祖【第5世】", L"  西次子【第6世】", L"  西子【第6世】"}), before)
        << Joined(before);
    ASSERT_TRUE(Close());

    ASSERT_NE(nullptr, Open());
    EXPECT_EQ(before, Outline(Tree())) << Joined(Outline(Tree()));
    ASSERT_TRUE(Close());
}

TEST_F(LineageLimitedBuild, LineageHeadersComeAndGoWithTheirPersons) {
    const int east = AddLineage(1, L"东房");
    const int west = AddLineage(6, L"西房");
    const std::wstring e = std::to_wstring(east), w = std::to_wstring(west);
    ASSERT_NE(nullptr, Open());
    EXPECT_TRUE(TreeItems(Tree()).empty());

    SelectLineage(L"【6－10世】西房");
    SetText(entry_, IDC_ENTRY_FATHER, L"始迁祖");
    Add(IDC_ENTRY_ADD_ROOT, L"迁居西村。", L"西祖");
    SelectLineage(L"【1－5世】东房");
    Add(IDC_ENTRY_ADD_ROOT, L"", L"东祖");
    // A lineage's header goes where its block loads.
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"东祖【第1世】", L"【6－10世】西房", L"西祖【第6世】"}),
              Outline(Tree()));

    // Five generations fit in a lineage, a sixth does not.
    std::wstring parent = L"东祖";
    for (const wchar_t* name : {L"东一", L"东二", L"东三", L"东四"}) {
        Select(parent);
        Add(IDOK, L"", name);
        parent = name;
    }
    Select(L"东四");
    SetText(entry_, IDC_ENTRY_NAME, L"东五");
    EXPECT_EQ(L"添加失败：您设定的宗谱为每个世系管理 5 世，不能再向下添加子女！\n\n　　如果要继续添加，请用“添加为根节点”添加！",
              Answer(IDOK, IDOK));
    SetText(entry_, IDC_ENTRY_NAME, L"");

    // The last person of 西房 takes its header along.
    Select(L"西祖");
    EXPECT_EQ(L"您确定要删除选中的节点吗？", Answer(IDC_TREE_DELETE, IDOK));

    // To the top level with the generation of the topmost ancestor.
    Select(L"东二");
    EXPECT_EQ(L"注意：此人的世数将会自动改变为第 1 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？",
              Answer(IDC_TREE_DETACH, IDYES));
    ASSERT_TRUE(SendCommand(entry_, IDC_TREE_SAVE_MOVES));
    const std::vector<std::wstring> saved = Outline(Tree());
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"东祖【第1世】", L"  东一【第2世】", L"东二【第1世】",
                                         L"  东三【第2世】", L"    东四【第3世】"}),
              saved)
        << Joined(saved);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 " + e + L" 东祖", L"2 1 2 " + e + L" 东一", L"3 -1 1 " + e + L" 东二",
                                         L"4 3 2 " + e + L" 东三", L"5 4 3 " + e + L" 东四"}),
              Records());
    const std::vector<appfixture::Record> records = appfixture::Records(run_.PathOf(kFile), kVolume);
    EXPECT_EQ(L"东祖，，，", records[0].text);

    // Edited into 西房, a root takes its descendants to that lineage's block,
    // from its start generation; 西房's header comes back with them.
    Select(L"东二");
    PostCommand(entry_, IDC_TREE_EDIT);
    HWND edit = WaitForDialog(pid_, L"修改谱文", IDC_EDIT_TEXT_TEXT);
    ASSERT_NE(nullptr, edit);
    SelectComboItem(edit, IDC_EDIT_TEXT_LINEAGE, FindComboItem(edit, IDC_EDIT_TEXT_LINEAGE, L"【6－10世】西房"));
    EXPECT_EQ(L"注意：此人的世数将会自动改变为第 6 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？",
              Answer(edit, IDOK, IDYES));
    const std::vector<std::wstring> before = Outline(Tree());
    EXPECT_EQ((std::vector<std::wstring>{L"【1－5世】东房", L"东祖【第1世】", L"  东一【第2世】", L"【6－10世】西房",
                                         L"东二【第6世】", L"  东三【第7世】", L"    东四【第8世】"}),
              before)
        << Joined(before);
    EXPECT_EQ((std::vector<std::wstring>{L"1 -1 1 " + e + L" 东祖", L"2 1 2 " + e + L" 东一", L"3 -1 6 " + w + L" 东二",
                                         L"4 3 7 " + w + L" 东三", L"5 4 8 " + w + L" 东四"}),
              Records());
    ASSERT_TRUE(Close());

    ASSERT_NE(nullptr, Open());
    EXPECT_EQ(before, Outline(Tree())) << Joined(Outline(Tree()));
    ASSERT_TRUE(Close());
}

// ---------------------------------------------------------------- a damaged volume

// 300 persons of one family (person n the child of person n / 2), one page of
// their records overwritten the way a bad sector or a torn copy leaves it.
class DamagedVolume : public PlainBuild {
protected:
    static constexpr int kPersons = 300;

    void SetUp() override {
        PlainBuild::SetUp();
        const std::wstring file = run_.PathOf(kFile);
        ASSERT_TRUE(appfixture::AddFamily(file, kVolume, static_cast<int>(bookId_), kPersons, 12, true));
        const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(file, kVolume);
        ASSERT_GE(leaves.size(), 10u);
        // A page a third of the way in, whose persons' sons are in the
        // volume, away from the last page, where new records go.
        page_ = leaves[leaves.size() / 3];
        const std::vector<long long> ids = appfixture::LeafPageIds(file, page_);
        ASSERT_GE(ids.size(), 5u);
        first_ = static_cast<int>(ids.front());
        last_ = static_cast<int>(ids.back());
        ASSERT_EQ(ids.size(), static_cast<size_t>(last_ - first_ + 1));
        stored_ = appfixture::StoredPage(file, page_);
        ASSERT_TRUE(appfixture::PutStoredPage(file, page_, appfixture::DamagedPage()));
    }

    bool Lost(int id) const { return id >= first_ && id <= last_; }

    static std::wstring Label(const std::wstring& name, int generation) {
        return name + L"【第" + std::to_wstring(generation) + L"世】";
    }

    std::wstring OpeningWarning(const wchar_t* screenshot = nullptr) {
        return entrydriver::OpeningWarning(pid_, entry_, [&] { PostCommand(entry_, IDC_TREE_FIND); }, screenshot);
    }

    unsigned page_ = 0;
    int first_ = 0;
    int last_ = 0;
    std::vector<unsigned char> stored_;
};

TEST_F(DamagedVolume, EveryRecordOffTheDamagedPageIsShownAndOpeningChangesNothing) {
    const std::wstring file = run_.PathOf(kFile);
    const std::vector<unsigned char> before = appfixture::FileBytes(file);
    ASSERT_NE(nullptr, Open());
    const std::wstring warning = OpeningWarning(L"tree-entry-damaged-volume-warning");

    std::vector<int> readable, orphans, standIns;
    for (int n = 1; n <= kPersons; ++n) {
        if (Lost(n)) {
            if (2 * n <= kPersons) standIns.push_back(n);
            continue;
        }
        readable.push_back(n);
        if (n > 1 && Lost(n / 2)) orphans.push_back(n);
    }
    ASSERT_FALSE(orphans.empty()) << "the damaged page holds parents";
    const std::wstring expected =
        L"数据文件已损坏，部分谱文未能读出。\n\n本分卷编号 " + std::to_wstring(first_) + L" 至 " + std::to_wstring(last_) +
        L" 的谱文未能读出（至多 " + std::to_wstring(last_ - first_ + 1) + L"\u00A0条）。\n这些谱文的编号在“" +
        appfixture::FamilyName(first_ - 1) + L"”与“" + appfixture::FamilyName(last_ + 1) + L"”之间。\n\n其余 " +
        std::to_wstring(readable.size()) + L"\u00A0条谱文都已读出，全部列在族丁结构图中。\n父辈谱文未能读出的 " +
        std::to_wstring(orphans.size()) + L"\u00A0人，\n列在灰色的“谱文未能读出”项下。";
    EXPECT_EQ(expected, warning) << Utf8(warning.c_str());

    // Every person read, under its parent; the persons whose parent could not
    // be read under a grey stand-in for it at the top level, which carries
    // the parent's ID and generation.
    std::vector<int> shown, shownStandIns;
    for (const ShownItem& item : ShownItems(Tree())) {
        const int id = item.data.id;
        if (item.data.unread) {
            shownStandIns.push_back(id);
            EXPECT_EQ(0, item.parentId) << "a stand-in stands at the top level";
            EXPECT_EQ(L"〔谱文未能读出，编号 " + std::to_wstring(id) + L"〕" + Label(L"", appfixture::FamilyGeneration(id)),
                      item.text);
            continue;
        }
        shown.push_back(id);
        EXPECT_EQ(Label(appfixture::FamilyName(id), appfixture::FamilyGeneration(id)), item.text);
        EXPECT_EQ(id == 1 ? 0 : id / 2, item.parentId) << Utf8(item.text.c_str());
        EXPECT_EQ(appfixture::FamilyGeneration(id), item.data.generation);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(readable, shown);
    EXPECT_EQ(standIns, shownStandIns) << "one stand-in for each unread parent, in the order of their IDs";

    // A stand-in is no person: it says why its text is missing, and nothing
    // that edits, moves or adds by it is offered.
    Select(Label(appfixture::FamilyName(orphans.front()), appfixture::FamilyGeneration(orphans.front())));
    inprocess::KeepScreenshot(entry_, L"tree-entry-damaged-volume");
    Select(L"〔谱文未能读出，编号 " + std::to_wstring(standIns.front()) + L"〕");
    EXPECT_EQ(L"编号 " + std::to_wstring(standIns.front()) +
                  L" 的谱文在数据文件的损坏处，未能读出。下面列出的是父辈为它、已经读出的族丁。",
              GetText(entry_, IDC_TREE_PREVIEW));
    EXPECT_EQ(L"expand find", EnabledButtons(entry_));
    inprocess::KeepScreenshot(entry_, L"tree-entry-damaged-volume-stand-in");

    ASSERT_TRUE(Close());
    EXPECT_TRUE(before == appfixture::FileBytes(file)) << "opening the volume and closing it changed the file";
}

// What the user writes on a damaged volume keeps every record where the file
// has it: with the damaged page put back, the volume is whole, and only the
// new person is new.
TEST_F(DamagedVolume, WritesKeepEveryRecordWhereTheFileHasIt) {
    const std::wstring file = run_.PathOf(kFile);
    int parent = 0;  // an unread parent with two readable sons
    for (int n = first_; n <= last_ && parent == 0; ++n) {
        if (2 * n + 1 <= kPersons && !Lost(2 * n)) parent = n;
    }
    ASSERT_NE(0, parent);
    ASSERT_NE(nullptr, Open());
    EXPECT_NE(L"", OpeningWarning());

    // A brother after the last son of the unread parent is its son too.
    Select(appfixture::FamilyName(2 * parent + 1) + L"【");
    Add(IDC_ENTRY_ADD_SIBLING, L"族新，" + appfixture::FamilyName(parent) + L"三子");
    // Between the two, he would keep his place only by renumbering the volume.
    Select(appfixture::FamilyName(2 * parent) + L"【");
    SetText(entry_, IDC_ENTRY_TEXT, L"族次，" + appfixture::FamilyName(parent) + L"四子");
    EXPECT_EQ(L"保存失败！\n\n本分卷有谱文未能读出，而添加在这个位置要重排整个分卷的编号。",
              Answer(IDC_ENTRY_ADD_SIBLING, IDOK));
    SetText(entry_, IDC_ENTRY_TEXT, L"");
    // Moves show, but saving them would renumber the volume.
    Select(appfixture::FamilyName(3) + L"【");
    Move(IDC_TREE_MOVE_UP);
    EXPECT_EQ(L"保存所移动的节点失败！\n\n本分卷有谱文未能读出，而保存移动要重排整个分卷的编号。",
              Answer(IDC_TREE_SAVE_MOVES, IDOK));
    EXPECT_EQ(L"您已经改变了族丁结构图中的节点，需要保存吗？", Answer(IDCANCEL, IDNO));
    DWORD exitCode = 1;
    ASSERT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &exitCode));

    ASSERT_NE(nullptr, Open());
    EXPECT_NE(L"", OpeningWarning());
    std::vector<std::wstring> sons;
    for (const ShownItem& item : ShownItems(Tree())) {
        if (item.parentId == parent) sons.push_back(item.text);
    }
    const int generation = appfixture::FamilyGeneration(2 * parent);
    EXPECT_EQ((std::vector<std::wstring>{Label(appfixture::FamilyName(2 * parent), generation),
                                         Label(appfixture::FamilyName(2 * parent + 1), generation),
                                         Label(L"族新", generation)}),
              sons);
    ASSERT_TRUE(Close());

    ASSERT_TRUE(appfixture::PutStoredPage(file, page_, stored_));
    const std::vector<appfixture::Record> records = appfixture::Records(file, kVolume);
    ASSERT_EQ(static_cast<size_t>(kPersons + 1), records.size());
    for (int n = 1; n <= kPersons; ++n) {
        const appfixture::Record& record = records[static_cast<size_t>(n - 1)];
        EXPECT_EQ(n, record.id);
        EXPECT_EQ(n == 1 ? -1 : n / 2, record.parent);
        EXPECT_EQ(appfixture::FamilyGeneration(n), record.generation);
        EXPECT_EQ(0u, record.text.find(appfixture::FamilyName(n) + L"，"));
    }
    EXPECT_EQ(kPersons + 1, records.back().id);
    EXPECT_EQ(parent, records.back().parent);
    EXPECT_EQ(generation, records.back().generation);
}

}  // namespace
