// The tree-entry dialog as a whole: initialisation, loading the tree from the
// volume table, lineage headers and the lineage combo box, the button states
// that follow the selection, drawing, finding, keyboard navigation, closing.

#include "app/tree/TreeEntryDialog.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>

#include <sqlite3.h>

#include "app/AppState.h"
#include "app/editor/EntryChecker.h"
#include "app/editor/EntryEdit.h"
#include "app/dialogs/FindDialog.h"
#include "app/editor/InputFilter.h"
#include "app/dialogs/LineageDialog.h"
#include "app/dialogs/PhotoDialog.h"
#include "foundation/HashMap.h"
#include "foundation/ModuleState.h"
#include "genealogy/text/LineageName.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/RowScan.h"
#include "store/Statements.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/ProgressDialog.h"

namespace {

const COLORREF kBackground = 0xE1FFFF;  // light yellow
const UINT kFindNextMessage = FindDialog::kFindNextMessage;
// Posted when the dialog first shows, after a load that found the file
// damaged, so that the warning stands over the dialog rather than before it.

struct ToolButton {
    int id;
    int icon;
    const wchar_t* tip;
};

// The last one exists only outside lineage-limited mode.
const ToolButton kToolButtons[] = {
    {IDC_TREE_EXPAND_ALL, IDI_TREE_EXPAND_ALL, L"将当前所选节点的子节点全部展开"},
    {IDC_TREE_FIND, IDI_TREE_FIND, L"从族丁结构图中当前选定的记录开始，向后查找族丁谱名"},
    {IDC_TREE_EDIT, IDI_TREE_EDIT, L"修改当前所选节点"},
    {IDC_TREE_DELETE, IDI_TREE_DELETE, L"删除当前所选节点"},
    {IDC_TREE_DETACH, IDI_TREE_DETACH, L"将当前所选节点从父节点断开，并移至顶层"},
    {IDC_TREE_MOVE_UP, IDI_TREE_MOVE_UP, L"将当前所选节点向上移"},
    {IDC_TREE_MOVE_DOWN, IDI_TREE_MOVE_DOWN, L"将当前所选节点向下移"},
    {IDC_TREE_LEVEL_UP, IDI_TREE_LEVEL_UP, L"将当前所选节点移至上一层"},
    {IDC_TREE_LEVEL_DOWN, IDI_TREE_LEVEL_DOWN, L"将当前所选节点移至下一层"},
    {IDC_TREE_SAVE_MOVES, IDI_TREE_SAVE_MOVES, L"保存所移动的节点"},
    {IDC_TREE_GENERATION, IDI_TREE_GENERATION, L"更改所选节点的世数"},
};
static_assert(sizeof(kToolButtons) / sizeof(kToolButtons[0]) == 11, "one icon per tool button");

}  // namespace

ZP_BEGIN_MESSAGE_MAP(TreeEntryDialog, ResizableDialog)
    ZP_ON_WM_CTLCOLOR(OnCtlColor)
    ZP_ON_CONTROL(CBN_SELENDOK, IDC_ENTRY_LINEAGE, OnLineageSelected)
    ZP_ON_NOTIFY(NM_CUSTOMDRAW, IDC_TREE, OnTreeCustomDraw)
    ZP_ON_NOTIFY(TVN_DELETEITEMW, IDC_TREE, OnTreeDeleteItem)
    ZP_ON_NOTIFY(TVN_SELCHANGEDW, IDC_TREE, OnTreeSelChanged)
    ZP_ON_CONTROL(EN_CHANGE, IDC_ENTRY_TEXT, OnTextChanged)
    ZP_ON_CONTROL(EN_CHANGE, IDC_ENTRY_NAME, OnTextChanged)
    ZP_ON_NOTIFY(NM_DBLCLK, IDC_TREE, EditSelected)
    ZP_ON_COMMAND(IDC_TREE_EDIT, OnEditButton)
    ZP_ON_COMMAND(IDC_ENTRY_ADD_ROOT, OnAddAsRoot)
    ZP_ON_COMMAND(IDC_ENTRY_ADD_SIBLING, OnAddAsSibling)
    ZP_ON_COMMAND(IDC_TREE_MOVE_UP, OnMoveUp)
    ZP_ON_COMMAND(IDC_TREE_MOVE_DOWN, OnMoveDown)
    ZP_ON_COMMAND(IDC_TREE_LEVEL_UP, OnMoveToUpperLevel)
    ZP_ON_COMMAND(IDC_TREE_LEVEL_DOWN, OnMoveToLowerLevel)
    ZP_ON_COMMAND(IDC_TREE_SAVE_MOVES, OnSaveMovedNodes)
    ZP_ON_COMMAND(IDC_TREE_DETACH, OnDetachToTop)
    ZP_ON_COMMAND(IDC_TREE_EXPAND_ALL, OnExpandAll)
    ZP_ON_COMMAND(IDC_TREE_DELETE, OnDelete)
    ZP_ON_COMMAND(IDC_TREE_GENERATION, OnChangeGeneration)
    ZP_ON_COMMAND(IDC_TREE_FIND, OnFind)
    ZP_ON_COMMAND(IDC_ENTRY_PHOTO, OnSetPhoto)
    ZP_ON_COMMAND(IDC_ENTRY_DIGITS, OnToggleDigitsToChinese)
    ZP_ON_COMMAND(IDC_ENTRY_NO_SPACES, OnToggleNoSpaces)
    ZP_ON_COMMAND(IDC_ENTRY_ADD_LINEAGE, OnAddLineage)
    ZP_ON_MESSAGE(kFindNextMessage, OnFindNext)
    ZP_ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
    ZP_ON_MESSAGE(DamageWarning::kMessage, OnDamaged)
    ZP_ON_WM_DESTROY(OnDestroy)
ZP_END_MESSAGE_MAP()

TreeEntryDialog::TreeEntryDialog() : selectedLineage(-1), topLevel_{}, icons_{}, volumeIncomplete_(false) {
    topLevel_.id = -1;
    topLevel_.item = TVI_ROOT;
    // The template names the tree view, which must be registered before the
    // dialog is created from it.
    InitCommonControlsClasses(ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES);
}

TreeEntryDialog::~TreeEntryDialog() {
    // Data of items whose deletion notice never reached the dialog.
    topLevel_.FreeChildren();
}

BOOL TreeEntryDialog::OnInitDialog() {
    const bool laopu = g_appState.laopu != 0;
    const bool limited = g_appState.lineageLimited != 0;
    DbConnection& db = g_appState.database;
    // The whole volume stays in memory for the dialog: loading reads every
    // record twice (count, then rows in tree order), and saving moves rewrites
    // every record twice; with SQLite's default 2 MB cache a large volume
    // went back to the file, through the page cipher, for nearly every row.
    db.Exec(DataFileSql::kEntryCacheSize);

    String bookName;
    {
        DbStatement row(db);
        if (row.Prepare(DataFileSql::T1(g_appState.volumeId)) && !row.IsEof()) bookName = row.GetString(0);
    }
    ::SetWindowTextW(GetHwnd(), GetAppName() + L"  ——  " + g_appState.dataFileName + L"（" + bookName + L"）");

    ProgressDialog progress;
    progress.Create(L"请稍候...", false, 3, 300);
    const int recordCount = db.QueryInt(DataFileSql::T2(g_appState.volumeName));
    progress.SetRange(0, recordCount > 0 ? recordCount : 0);
    progress.SetText(L"正在读取族丁结构图，请稍候...");

    toolTip_.Create(GetHwnd(), TTS_ALWAYSTIP);
    ResizableDialog::OnInitDialog();
    const int toolIds[] = {IDC_TREE_DETACH, IDC_TREE_MOVE_UP, IDC_TREE_MOVE_DOWN, IDC_TREE_LEVEL_UP,
                           IDC_TREE_LEVEL_DOWN, IDC_TREE_SAVE_MOVES, IDC_TREE_FIND, IDC_TREE_EXPAND_ALL,
                           IDC_TREE_EDIT, IDC_TREE_DELETE};
    for (int id : toolIds) AddAnchor(id, kAnchorMove, kAnchorFixed);
    AddAnchor(IDC_ENTRY_TEXT_GROUP, kAnchorMove, kAnchorStretch);
    const int otherIds[] = {IDC_ENTRY_OTHER_GROUP, IDC_ENTRY_BRANCH_LABEL, IDC_ENTRY_HOUSE_LABEL,
                            IDC_ENTRY_SIDE_TITLE_LABEL, IDC_ENTRY_NOTES_LABEL};
    for (int id : otherIds) AddAnchor(id, kAnchorMove, kAnchorMove);
    if (laopu) {
        for (int id : {IDC_ENTRY_LINEAGE_LABEL, IDC_ENTRY_LINEAGE, IDC_ENTRY_ADD_LINEAGE})
            AddAnchor(id, kAnchorMove, kAnchorFixed);
        if (g_appState.generationsPerLineage != 0) {
            for (int id : {IDC_ENTRY_FATHER, IDC_ENTRY_NAME, IDC_ENTRY_REAL_NAME, IDC_ENTRY_NAME_LABEL,
                           IDC_ENTRY_NAME_HINT, IDC_ENTRY_REAL_NAME_LABEL, IDC_ENTRY_REAL_NAME_HINT,
                           IDC_ENTRY_FATHER_LABEL, IDC_ENTRY_FATHER_HINT})
                AddAnchor(id, kAnchorMove, kAnchorFixed);
        }
    }
    AddAnchor(IDC_ENTRY_TEXT, kAnchorMove, kAnchorStretch);
    for (int id : {IDC_ENTRY_NOTES, IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE, IDC_ENTRY_ADD_SIBLING,
                   IDOK, IDC_ENTRY_PHOTO, IDC_ENTRY_ADD_ROOT, IDCANCEL, IDC_ENTRY_DIGITS, IDC_ENTRY_NO_SPACES})
        AddAnchor(id, kAnchorMove, kAnchorMove);
    AddAnchor(IDC_TREE, kAnchorStretch, kAnchorStretch);
    AddAnchor(IDC_TREE_PREVIEW, kAnchorStretch, kAnchorMove);
    if (limited) {
        ::ShowWindow(Item(IDC_TREE_GENERATION), SW_HIDE);
    } else {
        AddAnchor(IDC_TREE_GENERATION, kAnchorMove, kAnchorFixed);
        EnableItem(IDC_TREE_GENERATION, false);
    }

    for (int id : {IDC_ENTRY_ADD_SIBLING, IDC_TREE_EDIT, IDC_TREE_DELETE, IDC_TREE_DETACH, IDC_TREE_MOVE_UP,
                   IDC_TREE_MOVE_DOWN, IDC_TREE_LEVEL_UP, IDC_TREE_LEVEL_DOWN, IDC_TREE_SAVE_MOVES})
        EnableItem(id, false);

    HWND editor = Item(IDC_ENTRY_TEXT);
    EntryEdit::Setup(editor, kEntryTextFlags);
    EntryEdit::Attach(editor, kEntryTextFlags);
    InputFilter::Attach(Item(IDC_ENTRY_NOTES), kPlainFieldFlags | kInputEnterInsertsMark | kInputCtrlEnterPressesOk);
    editorFont_.CreatePointFont(115, L"宋体");
    backgroundBrush_.Attach(::CreateSolidBrush(kBackground));
    ::SendMessageW(Item(IDC_ENTRY_NOTES), WM_SETFONT, reinterpret_cast<WPARAM>(editorFont_.GetFont()), FALSE);
    ::SendMessageW(Item(IDC_TREE_PREVIEW), WM_SETFONT, reinterpret_cast<WPARAM>(editorFont_.GetFont()), FALSE);

    const int buttons = limited ? 10 : 11;
    for (int i = 0; i < buttons; ++i) {
        icons_[i] = static_cast<HICON>(::LoadImageW(GetModuleInstance(), MAKEINTRESOURCEW(kToolButtons[i].icon),
                                                    IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        HWND button = Item(kToolButtons[i].id);
        ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icons_[i]));
        toolTip_.AddTool(button, kToolButtons[i].tip, nullptr, 0);
    }
    selectedLineage = -1;
    if (imageList_.Create(20, 20, ILC_COLOR24 | ILC_MASK, 1, 1)) {
        GdiObject bitmap;
        if (bitmap.LoadBitmap(IDB_TREE_ITEM)) ImageList_AddMasked(imageList_.Get(), bitmap.GetBitmap(), RGB(0, 0, 0));
    }

    tree_.Attach(Item(IDC_TREE));
    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, TVM_SETITEMHEIGHT, 24, 0);
    ::SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList_.Get()));
    ::SendMessageW(tree, TVM_SETBKCOLOR, 0, kBackground);

    // The quick check finds a damaged page anywhere in the file, not only
    // where the tree reads. With the cache above, the pages it reads serve the
    // tree's read as well.
    bool damaged = damageWarning_.Check(db);
    HTREEITEM newest = LoadTree(progress, recordCount, damaged);
    if (damaged) damageWarning_.Note();
    if (laopu) FillLineageCombo();
    if (newest != nullptr) {
        ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(newest));
        ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(newest));
    }

    for (int id : {IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE})
        InputFilter::Attach(Item(id), kInputCtrlEnterPressesOk);
    if (limited) {
        for (int id : {IDC_ENTRY_NAME, IDC_ENTRY_FATHER, IDC_ENTRY_REAL_NAME})
            InputFilter::Attach(Item(id), kNamePartFlags);
    }
    EnableItem(IDOK, false);
    EnableItem(IDC_ENTRY_ADD_ROOT, false);
    const bool hasItems = ::SendMessageW(tree, TVM_GETCOUNT, 0, 0) > 0;
    EnableItem(IDC_TREE_EXPAND_ALL, hasItems);
    EnableItem(IDC_TREE_FIND, hasItems);
    progress.Destroy();
    return TRUE;
}

LRESULT TreeEntryDialog::OnShowWindow(WPARAM shown, LPARAM) {
    const LRESULT result = Default();
    damageWarning_.OnShown(GetHwnd(), shown != 0);
    return result;
}

LRESULT TreeEntryDialog::OnDamaged(WPARAM, LPARAM) {
    damageWarning_.Show();
    return 0;
}

namespace {

// DbStatement::GetInt on a raw statement: the default for NULL.
int IntOr(sqlite3_stmt* statement, int column, int defaultValue) {
    return sqlite3_column_type(statement, column) == SQLITE_NULL ? defaultValue : sqlite3_column_int(statement, column);
}

// Whether an ID lies in one of the runs, which are in ascending order.
bool IsUnread(const std::vector<UnreadIds>& unread, sqlite3_int64 id) {
    auto above = std::upper_bound(unread.begin(), unread.end(), id,
                                  [](sqlite3_int64 value, const UnreadIds& run) { return value < run.first; });
    return above != unread.begin() && id <= (above - 1)->last;
}

// The keys of one record in the loading order, as whole 64-bit values (as
// SQLite compares integers).
struct LoadKey {
    sqlite3_int64 lineage;
    sqlite3_int64 generation;
    sqlite3_int64 id;
    size_t row;
    bool operator<(const LoadKey& other) const {
        if (lineage != other.lineage) return lineage < other.lineage;
        if (generation != other.generation) return generation < other.generation;
        return id < other.id;
    }
};

// T3's order of rows whose keys are not all integers, over a volume that
// could not be read whole: SQLite orders the keys of the records read and of
// the stand-ins, copied into its temporary database (in memory), and never
// reads the damaged volume again. keys[i] are the keys of rows[i]; stored
// holds SQLite's own values of 卷系 and 世数 of the rows where either is not
// an integer. False when it could not; rows then stay as they are.
using StoredKeys = std::unordered_map<size_t, std::pair<sqlite3_value*, sqlite3_value*>>;
bool OrderBySqlite(DbConnection& database, const std::vector<LoadKey>& keys, const StoredKeys& stored,
                   std::vector<TreeEntryDialog::TreeRow>& rows) {
    database.Exec(DataFileSql::LoadOrderDrop());
    if (!database.Exec(DataFileSql::LoadOrderCreate())) return false;
    HashMap<int, int> rowOfId;
    rowOfId.InitHashTable(rows.size() > 17 ? static_cast<unsigned>(rows.size()) : 17u, false);
    rowOfId.blockSize = 256;
    sqlite3_stmt* add = database.PrepareRaw(DataFileSql::LoadOrderAdd());
    bool ok = add != nullptr;
    for (size_t i = 0; i < rows.size() && ok; ++i) {
        const LoadKey& key = keys[i];
        rowOfId[rows[i].id] = static_cast<int>(i);
        sqlite3_bind_int(add, 1, rows[i].id);
        auto values = stored.find(i);
        if (values != stored.end()) {
            sqlite3_bind_value(add, 2, values->second.first);
            sqlite3_bind_value(add, 3, values->second.second);
        } else {
            sqlite3_bind_int64(add, 2, key.lineage);
            sqlite3_bind_int64(add, 3, key.generation);
        }
        ok = sqlite3_step(add) == SQLITE_DONE;
        sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    std::vector<int> order;
    if (ok) {
        order.reserve(rows.size());
        sqlite3_stmt* ids = database.PrepareRaw(DataFileSql::LoadOrderRead());
        int result = ids != nullptr ? SQLITE_ROW : SQLITE_ERROR;
        while (ids != nullptr && (result = sqlite3_step(ids)) == SQLITE_ROW) {
            int index = -1;
            if (rowOfId.Lookup(sqlite3_column_int(ids, 0), index)) order.push_back(index);
        }
        sqlite3_finalize(ids);
        ok = result == SQLITE_DONE && order.size() == rows.size();
    }
    database.Exec(DataFileSql::LoadOrderDrop());
    if (!ok) return false;
    std::vector<TreeEntryDialog::TreeRow> ordered;
    ordered.reserve(rows.size());
    for (int index : order) ordered.push_back(std::move(rows[static_cast<size_t>(index)]));
    rows.swap(ordered);
    return true;
}

}  // namespace

int TreeEntryDialog::ReadTreeRows(DbConnection& database, const wchar_t* volume, std::vector<TreeRow>& rows,
                                  std::vector<UnreadIds>* unreadIds) {
    // SQLite's sorter took about as long as reading the rows: when every
    // 卷系 and 世数 is an integer they are sorted here, by the same keys
    // (whole 64-bit values, as SQLite compares them); any other stored value
    // leaves the order to SQLite.
    std::vector<TreeRow> read;
    std::vector<LoadKey> keys;
    // Room for as many as the caller made room for in rows (the records it
    // counted): growing the two by doubling copied them over and over.
    read.reserve(rows.capacity() - rows.size());
    keys.reserve(rows.capacity() - rows.size());
    StoredKeys stored;
    bool integers = true;
    std::vector<UnreadIds> unread;
    int result;
    {
        RowScan scan(database, DataFileSql::T5From(volume), volume);
        while (scan.Next()) {
            // Each call into SQLite takes the connection's lock: every value
            // is asked for once (a 32-bit read of a column is its 64-bit
            // value cut short).
            sqlite3_stmt* statement = scan.Row();
            if (sqlite3_column_type(statement, 3) != SQLITE_INTEGER ||
                sqlite3_column_type(statement, 4) != SQLITE_INTEGER) {
                integers = false;
                stored[read.size()] = {sqlite3_value_dup(sqlite3_column_value(statement, 3)),
                                       sqlite3_value_dup(sqlite3_column_value(statement, 4))};
            }
            const sqlite3_int64 lineage = sqlite3_column_int64(statement, 3);
            const sqlite3_int64 generation = sqlite3_column_int64(statement, 4);
            keys.push_back({lineage, generation, scan.Id(), read.size()});
            read.push_back({static_cast<int>(scan.Id()), IntOr(statement, 2, 0), static_cast<int>(lineage),
                            static_cast<int>(generation),
                            DisplayName(static_cast<const wchar_t*>(sqlite3_column_text16(statement, 1)))});
        }
        result = scan.Result();
        unread = scan.Unread();
    }

    // A person whose parent lies in a part that could not be read would
    // show at the top level as if a founder. The parent stands in instead,
    // once, from the first of its persons in the loading order: that
    // person's lineage and the generation before it.
    if (!unread.empty()) {
        std::unordered_set<int> readIds;
        readIds.reserve(read.size());
        for (const TreeRow& row : read) readIds.insert(row.id);
        std::unordered_map<int, std::pair<size_t, size_t>> standIns;  // parent ID: stand-in, its first person
        const size_t persons = read.size();
        for (size_t i = 0; i < persons; ++i) {
            const int parent = read[i].parent;
            if (parent == -1 || readIds.count(parent) != 0 || !IsUnread(unread, parent)) continue;
            auto found = standIns.find(parent);
            if (found != standIns.end() && !(keys[i] < keys[found->second.second])) continue;
            size_t standIn;
            if (found == standIns.end()) {
                standIn = read.size();
                read.push_back({parent, -1, 0, 0, String(), true});
                keys.push_back({0, 0, parent, standIn});
                standIns[parent] = {standIn, i};
            } else {
                standIn = found->second.first;
                found->second.second = i;
            }
            // Where the person's keys are not integers, the stand-in's are
            // those the tree shows.
            const bool integral = stored.count(i) == 0;
            read[standIn].lineage = read[i].lineage;
            read[standIn].generation = read[i].generation - 1;
            keys[standIn].lineage = integral ? keys[i].lineage : read[i].lineage;
            keys[standIn].generation = (integral ? keys[i].generation : read[i].generation) - 1;
        }
    }
    if (unreadIds != nullptr) *unreadIds = unread;

    if (integers) {
        std::sort(keys.begin(), keys.end());
        rows.reserve(rows.size() + read.size());
        for (const LoadKey& key : keys) rows.push_back(std::move(read[key.row]));
        return result;
    }
    // In SQLite's own order. A volume read whole is read again in it (T3);
    // a damaged one is not, lest the read stop at the damage again.
    if (!unread.empty()) OrderBySqlite(database, keys, stored, read);
    for (const auto& values : stored) {
        sqlite3_value_free(values.second.first);
        sqlite3_value_free(values.second.second);
    }
    if (!unread.empty()) {
        rows.reserve(rows.size() + read.size());
        for (TreeRow& row : read) rows.push_back(std::move(row));
        return result;
    }
    DbStatement statement(database);
    if (!statement.Prepare(DataFileSql::T3(volume))) return sqlite3_errcode(database.Handle());
    while (!statement.IsEof()) {
        rows.push_back({statement.GetInt(0, 0), statement.GetInt(2, 0), statement.GetInt(3, 0), statement.GetInt(4, 0),
                        DisplayName(statement.GetText(1))});
        if (!statement.Step()) return sqlite3_errcode(database.Handle());
    }
    return SQLITE_OK;
}

HTREEITEM TreeEntryDialog::LoadTree(ProgressDialog& progress, int recordCount, bool& damaged) {
    const bool laopu = g_appState.laopu != 0;
    const bool limited = g_appState.lineageLimited != 0;
    std::vector<TreeRow> rows;
    rows.reserve(recordCount > 0 ? static_cast<size_t>(recordCount) : 0);
    // Reading goes on past a damaged part of the file: every record that
    // can be read is shown, and the user is told which could not.
    std::vector<UnreadIds> unread;
    const int result = ReadTreeRows(g_appState.database, g_appState.volumeName, rows, &unread);
    if (DbConnection::IsDamage(result) || !unread.empty()) damaged = true;
    volumeIncomplete_ = result != SQLITE_OK || !unread.empty();
    const int count = static_cast<int>(rows.size());

    // Sized from the record count: with a fixed small table every parent
    // lookup walked a chain that grew with the volume, and a large volume
    // loaded in quadratic time.
    const unsigned buckets = count > 17 ? static_cast<unsigned>(count) : 17u;
    HashMap<int, int> rowOfId;
    rowOfId.InitHashTable(buckets, false);
    rowOfId.blockSize = 256;
    for (int i = 0; i < count; ++i) rowOfId[rows[i].id] = i;

    // First the shape of the tree, in the items' data: which item goes under
    // which, in the order the rows place them. The items themselves follow.
    struct Shape {
        TreeNodeData* data;
        int row;          // -1 for a lineage header
        int parent;       // the parent's shape; -1 at the top level
        UINT state;
        String label;     // a header's; a person's is made when it goes in
    };
    std::vector<Shape> shapes;
    shapes.reserve(static_cast<size_t>(count) + 16);
    HashMap<int, int> shapeOfId;
    shapeOfId.InitHashTable(buckets, false);
    shapeOfId.blockSize = 256;
    // Children read before their parent wait for it, in reading order: the
    // rows come by lineage first, and in old-book mode a child may belong to
    // another lineage than its parent. Shown at the top level, such a child
    // would lose its parent the next time the tree order is saved.
    std::vector<int> firstWaiting(static_cast<size_t>(count), -1);
    std::vector<int> lastWaiting(static_cast<size_t>(count), -1);
    std::vector<int> nextWaiting(static_cast<size_t>(count), -1);
    std::vector<char> placed(static_cast<size_t>(count), 0);
    bool haveRoot = false;
    int rootLineage = 0;
    std::vector<int> pending;
    // Places a row under its parent (at the top level when it has none, or
    // when atTop is set), then every row that waited for it.
    auto place = [&](int first, bool atTop) {
        pending.push_back(first);
        while (!pending.empty()) {
            const int i = pending.back();
            pending.pop_back();
            if (placed[i]) continue;
            placed[i] = 1;
            const TreeRow& row = rows[i];
            int parent = -1;
            UINT state = 0;
            if (row.parent == -1) {
                state = TVIS_EXPANDED;
                if (limited && (!haveRoot || row.lineage != rootLineage)) {
                    Shape header = {nullptr, -1, -1, 0, String()};
                    header.data = NewLineageNode(row.lineage, header.label);
                    header.data->LinkLast(&topLevel_);
                    shapes.push_back(header);
                }
                haveRoot = true;
                rootLineage = row.lineage;
            } else if (!(atTop && i == first)) {
                shapeOfId.Lookup(row.parent, parent);
            }
            TreeNodeData* data = TreeNodeData::Create(row.id, row.lineage, row.generation);
            data->unread = row.unread ? 1 : 0;
            data->LinkLast(parent >= 0 ? shapes[static_cast<size_t>(parent)].data : &topLevel_);
            shapeOfId[row.id] = static_cast<int>(shapes.size());
            shapes.push_back({data, i, parent, state, String()});
            // Pushed last first, so that the waiting children keep their order.
            const size_t mark = pending.size();
            for (int child = firstWaiting[i]; child != -1; child = nextWaiting[child]) pending.push_back(child);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
        }
    };
    for (int i = 0; i < count; ++i) {
        const TreeRow& row = rows[i];
        int parentRow = -1;
        if (row.parent != -1 && rowOfId.Lookup(row.parent, parentRow) && !placed[parentRow] && parentRow != i) {
            if (firstWaiting[parentRow] == -1) {
                firstWaiting[parentRow] = i;
            } else {
                nextWaiting[lastWaiting[parentRow]] = i;
            }
            lastWaiting[parentRow] = i;
            continue;
        }
        place(i, false);
    }
    // Parents that never came (a cycle of parent links): shown at the top level.
    for (int i = 0; i < count; ++i) {
        if (!placed[i]) place(i, true);
    }

    // Each shape's children, in their order.
    const size_t shapeCount = shapes.size();
    std::vector<int> childStart(shapeCount + 1, 0);
    for (const Shape& shape : shapes) {
        if (shape.parent >= 0) ++childStart[static_cast<size_t>(shape.parent) + 1];
    }
    for (size_t i = 0; i < shapeCount; ++i) childStart[i + 1] += childStart[i];
    std::vector<int> children(static_cast<size_t>(childStart[shapeCount]));
    {
        std::vector<int> filled(childStart.begin(), childStart.end() - 1);
        for (size_t i = 0; i < shapeCount; ++i) {
            if (shapes[i].parent < 0) continue;
            int& slot = filled[static_cast<size_t>(shapes[i].parent)];
            children[static_cast<size_t>(slot++)] = static_cast<int>(i);
        }
    }
    auto childCount = [&](size_t i) { return childStart[i + 1] - childStart[i]; };

    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    // The bar moves by twentieths of the volume: every step repaints it at
    // once (about 2 ms under Wine), a step per record took longer than the
    // whole tree, and a hundred steps still a fifth of a large one.
    int done = 0;
    int shown = 0;
    const int stride = count / 20 > 1 ? count / 20 : 1;
    auto put = [&](Shape& shape, HTREEITEM insertAfter) {
        TreeNodeData* data = shape.data;
        const TreeRow* row = shape.row < 0 ? nullptr : &rows[static_cast<size_t>(shape.row)];
        const String label = row == nullptr ? shape.label
                             : row->unread  ? FormatUnreadLabel(row->id, row->generation)
                                            : FormatTreeItemLabel(row->name, row->generation);
        data->item = tree_.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE, label, 0,
                                      0, shape.state, TVIS_EXPANDED, reinterpret_cast<LPARAM>(data),
                                      data->parent->item, insertAfter);
        if (shape.row < 0) return;
        if (++done - shown < stride && done != count) return;
        ::SendDlgItemMessageW(progress.GetHwnd(), ProgressDialog::kBarId, PBM_SETPOS, static_cast<WPARAM>(done), 0);
        shown = done;
    };
    // Under Wine every item the tree view is told about, a parent or an item
    // to insert after, is looked for among all its items in the order they
    // went in; that search was nearly all of the time a large volume took to
    // load. So the items that others are placed by go in first: the top
    // level, then every person with children, parents before children; the
    // persons without children, most of a book, come last, each placed by
    // its parent and, between two siblings with children, by the one before.
    for (Shape& shape : shapes) {
        if (shape.parent < 0) put(shape, TVI_LAST);
    }
    for (size_t i = 0; i < shapeCount; ++i) {
        Shape& shape = shapes[i];
        if (shape.parent >= 0 && childCount(i) > 0 && shape.data->parent->item != nullptr) put(shape, TVI_LAST);
    }
    std::vector<int> run;
    for (size_t p = 0; p < shapeCount; ++p) {
        if (childCount(p) == 0 || shapes[p].data->item == nullptr) continue;
        // From the last child back: each run of childless siblings goes in
        // after the sibling with children before it (first when none), nearest
        // first; the run at the end simply goes last, in order.
        bool atEnd = true;
        run.clear();
        for (int k = childStart[p + 1] - 1; k >= childStart[p] - 1; --k) {
            const int c = k >= childStart[p] ? children[static_cast<size_t>(k)] : -1;
            if (c >= 0 && childCount(static_cast<size_t>(c)) == 0) {
                run.push_back(c);
                continue;
            }
            // A sibling with children that could not go in is passed over.
            if (c >= 0 && shapes[static_cast<size_t>(c)].data->item == nullptr) continue;
            if (atEnd) {
                for (auto it = run.rbegin(); it != run.rend(); ++it) put(shapes[static_cast<size_t>(*it)], TVI_LAST);
            } else {
                HTREEITEM after = c >= 0 ? shapes[static_cast<size_t>(c)].data->item : TVI_FIRST;
                for (int leaf : run) put(shapes[static_cast<size_t>(leaf)], after);
            }
            atEnd = false;
            run.clear();
        }
    }
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);

    // Items the tree view refused take their subtree out of the links too.
    std::vector<TreeNodeData*> refused;
    for (const Shape& shape : shapes) {
        if (shape.data->item == nullptr &&
            (shape.parent < 0 || shapes[static_cast<size_t>(shape.parent)].data->item != nullptr))
            refused.push_back(shape.data);
    }
    HTREEITEM newest = nullptr;
    int newestId = INT_MIN;
    for (const Shape& shape : shapes) {
        if (shape.row < 0 || shape.data->item == nullptr) continue;
        const TreeRow& row = rows[static_cast<size_t>(shape.row)];
        if (!row.unread && row.id > newestId) {
            newestId = row.id;
            newest = shape.data->item;
            if (laopu) selectedLineage = row.lineage;
        }
    }
    for (TreeNodeData* data : refused) {
        data->FreeChildren();
        data->Unlink();
        delete data;
    }

    if (damaged) damageWarning_.SetDetail(DamageDetail(rows, unread));
    return newest;
}

String TreeEntryDialog::DamageDetail(const std::vector<TreeRow>& rows, const std::vector<UnreadIds>& unread) {
    int persons = 0;
    for (const TreeRow& row : rows) persons += row.unread ? 0 : 1;
    if (unread.empty()) return DamageWarning::WholeVolumeText(persons);
    std::unordered_map<sqlite3_int64, size_t> rowOfId;
    for (size_t i = 0; i < rows.size(); ++i) rowOfId[rows[i].id] = i;
    int underStandIns = 0;
    for (const TreeRow& row : rows) {
        auto parent = row.unread || row.parent == -1 ? rowOfId.end() : rowOfId.find(row.parent);
        if (parent != rowOfId.end() && rows[parent->second].unread) ++underStandIns;
    }
    // The persons read whose IDs come right before and after the part that
    // could not be read tell the user where in the book it was.
    auto nameOf = [&](sqlite3_int64 id) {
        auto found = rowOfId.find(id);
        return found == rowOfId.end() || rows[found->second].unread ? String() : rows[found->second].name;
    };
    String detail = DamageWarning::UnreadText(unread, String(), String());
    if (unread.size() == 1) {
        const UnreadIds& only = unread.front();
        detail = DamageWarning::UnreadText(unread, nameOf(only.first - 1),
                                           only.last == kUnreadToTheEnd ? String() : nameOf(only.last + 1));
    }
    if (persons > 0) {
        String shown;
        shown.Format(L"\n\n其余 %d 条谱文都已读出，全部列在族丁结构图中。", persons);
        detail += shown;
    }
    if (underStandIns > 0) {
        String placed;
        placed.Format(L"\n父辈谱文未能读出的 %d 人，\n列在灰色的“谱文未能读出”项下。", underStandIns);
        detail += placed;
    }
    return detail;
}

TreeNodeData* TreeEntryDialog::NewLineageNode(int lineage, String& label) {
    int start = 0;
    String name;
    DbStatement row(g_appState.database);
    if (row.Prepare(DataFileSql::T4(lineage)) && !row.IsEof()) {
        start = row.GetInt(0, 0);
        name = row.GetString(1);
    }
    label = FormatLineageLabel(start, name);
    TreeNodeData* data = TreeNodeData::Create(-1, lineage, -1);
    data->header = 1;
    return data;
}

HTREEITEM TreeEntryDialog::InsertLineageNode(int lineage) {
    String label;
    TreeNodeData* data = NewLineageNode(lineage, label);
    // Where loading puts the lineage's block: the end of the top level but
    // for a lineage that the file orders before others.
    bool renumber = false;
    TreeNodeData* after = topLevel_.PlaceInLoadOrder(topLevel_.lastChild, lineage, INT_MIN, renumber);
    HTREEITEM header = InsertNode(data, label, 0, &topLevel_, after);
    if (header == nullptr) delete data;
    return header;
}

HTREEITEM TreeEntryDialog::InsertNode(TreeNodeData* data, const wchar_t* label, UINT state, TreeNodeData* parent,
                                      TreeNodeData* after) {
    // The tree view finds TVI_FIRST and TVI_LAST without searching its items.
    HTREEITEM insertAfter = after == nullptr ? TVI_FIRST : after == parent->lastChild ? TVI_LAST : after->item;
    HTREEITEM item = tree_.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE, label, 0,
                                      0, state, TVIS_EXPANDED, reinterpret_cast<LPARAM>(data), parent->item,
                                      insertAfter);
    if (item == nullptr) return nullptr;
    data->item = item;
    data->LinkAfter(parent, after);
    return item;
}

void TreeEntryDialog::FillLineageCombo() {
    HWND combo = Item(IDC_ENTRY_LINEAGE);
    SetComboItemHeight(combo, 18);
    DbStatement rows(g_appState.database);
    if (!rows.Prepare(DataFileSql::T5(g_appState.volumeId))) return;
    for (; !rows.IsEof(); rows.Step()) {
        const int id = rows.GetInt(0, 0);
        const int index = AddComboLineage(id, rows.GetInt(1, 0), rows.GetText(2));
        if (id == selectedLineage && index >= 0) ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    }
}

int TreeEntryDialog::AddComboLineage(int id, int startGeneration, const wchar_t* name) {
    const String text = g_appState.lineageLimited ? FormatLineageLabel(startGeneration, name)
                                                  : LineageName::StripMarkup(name ? name : L"");
    HWND combo = Item(IDC_ENTRY_LINEAGE);
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, index, id);
    return static_cast<int>(index);
}

void TreeEntryDialog::AddLineageToCombo(int id, int startGeneration, const wchar_t* name) {
    const int index = AddComboLineage(id, startGeneration, name);
    if (index >= 0) ::SendMessageW(Item(IDC_ENTRY_LINEAGE), CB_SETCURSEL, index, 0);
    selectedLineage = id;
}

void TreeEntryDialog::OnLineageSelected() {
    HWND combo = Item(IDC_ENTRY_LINEAGE);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    selectedLineage = index == CB_ERR ? -1 : static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, index, 0));
}

void TreeEntryDialog::OnTreeSelChanged(NMHDR* header, LRESULT*) {
    UpdateSelectionState(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
}

void TreeEntryDialog::UpdateSelectionState(HTREEITEM item) {
    const bool limited = g_appState.lineageLimited != 0;
    TreeNodeData* data = Data(item);
    if (data == nullptr || data->header || data->unread) {
        for (int id : {IDC_TREE_EDIT, IDC_TREE_DELETE, IDC_TREE_DETACH, IDC_TREE_MOVE_UP, IDC_TREE_MOVE_DOWN,
                       IDC_TREE_LEVEL_UP, IDC_TREE_LEVEL_DOWN, IDOK, IDC_ENTRY_ADD_SIBLING})
            EnableItem(id, false);
        if (!limited) EnableItem(IDC_TREE_GENERATION, false);
        // A record that could not be read says so where its text would show.
        if (data != nullptr && data->unread) ::SetDlgItemTextW(GetHwnd(), IDC_TREE_PREVIEW, UnreadRecordText(data->id));
        return;
    }
    String text;
    {
        DbStatement row(g_appState.database);
        if (row.Prepare(DataFileSql::T6(g_appState.volumeName, data->id)) && !row.IsEof()) text = row.GetString(0);
    }
    ::SetDlgItemTextW(GetHwnd(), IDC_TREE_PREVIEW, text);
    EnableItem(IDC_TREE_EDIT, true);
    // Deleting renumbers nothing, but unsaved moves would be saved over a
    // volume that no longer holds the deleted records' places.
    EnableItem(IDC_TREE_DELETE, !::IsWindowEnabled(Item(IDC_TREE_SAVE_MOVES)));
    const bool hasParent = Next(item, TVGN_PARENT) != nullptr;
    EnableItem(IDC_TREE_DETACH, hasParent);
    EnableItem(IDC_TREE_LEVEL_UP, hasParent);
    if (!limited) EnableItem(IDC_TREE_GENERATION, !hasParent);
    HTREEITEM next = Next(item, TVGN_NEXT);
    HTREEITEM previous = Next(item, TVGN_PREVIOUS);
    EnableItem(IDC_TREE_MOVE_DOWN, next != nullptr && !IsHeader(next));
    const bool up = previous != nullptr && !IsHeader(previous);
    EnableItem(IDC_TREE_MOVE_UP, up);
    EnableItem(IDC_TREE_LEVEL_DOWN, up && (!limited || FitsUnder(previous, item)));
    const bool present = HasRequiredText();
    EnableItem(IDOK, present);
    EnableItem(IDC_ENTRY_ADD_SIBLING, present);
}

bool TreeEntryDialog::FitsUnder(HTREEITEM newParent, HTREEITEM item) const {
    const TreeNodeData* parent = Data(newParent);
    const TreeNodeData* data = Data(item);
    if (parent == nullptr || data == nullptr) return false;
    return parent->Level() + data->SubtreeDepth() + 2 <= g_appState.generationsPerLineage;
}

bool TreeEntryDialog::HasRequiredText() const {
    const int id = g_appState.lineageLimited ? IDC_ENTRY_NAME : IDC_ENTRY_TEXT;
    return ::GetWindowTextLengthW(Item(id)) > 0;
}

void TreeEntryDialog::OnTextChanged() {
    if (!g_appState.lineageLimited) {
        HWND editor = Item(IDC_ENTRY_TEXT);
        EntryChecker::CheckText(editor, 1, EntryChecker::EditorText(editor), 0);
    }
    const bool present = HasRequiredText();
    EnableItem(IDC_ENTRY_ADD_ROOT, present);
    if (SelectedPerson() != nullptr) {
        EnableItem(IDOK, present);
        EnableItem(IDC_ENTRY_ADD_SIBLING, present);
    }
}

void TreeEntryDialog::OnTreeCustomDraw(NMHDR* header, LRESULT* result) {
    NMTVCUSTOMDRAW* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
    const TreeNodeData* data = reinterpret_cast<const TreeNodeData*>(draw->nmcd.lItemlParam);
    const bool selected = (tree_.GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    const bool focused = ::GetFocus() == tree_.GetHwnd();
    if (data != nullptr && data->header) {
        const RECT& rect = draw->nmcd.rc;
        if (::IsRectEmpty(&rect)) return;
        HDC dc = draw->nmcd.hdc;
        FillSolidRect(dc, rect, RGB(0xC0, 0xC0, 0xC0));
        Draw3dRect(dc, rect, RGB(0x80, 0x80, 0x80), RGB(0x80, 0x80, 0x80));
        const String label = tree_.GetItemText(item);
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, label, label.GetLength(), &size);
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::SetTextColor(dc, RGB(0, 0, 0));
        ::TextOutW(dc, (rect.left + rect.right - size.cx) / 2, (rect.top + rect.bottom - size.cy) / 2, label,
                   label.GetLength());
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
        *result = CDRF_SKIPDEFAULT;
    } else if (data != nullptr && data->unread && !selected) {
        // Grey like text that is not there: the record could not be read.
        draw->clrText = RGB(0x80, 0x80, 0x80);
        *result = CDRF_NEWFONT;
    } else if (data != nullptr && data->moved) {
        draw->clrText = RGB(0xFF, 0, 0);
        if (selected && !focused) draw->clrTextBk = RGB(0, 0, 0);
        *result = CDRF_NEWFONT;
    } else if (selected && !focused) {
        draw->clrText = RGB(0xFF, 0xFF, 0xFF);
        draw->clrTextBk = RGB(0, 0, 0);
        *result = CDRF_NEWFONT;
    }
}

void TreeEntryDialog::OnTreeDeleteItem(NMHDR* header, LRESULT*) {
    TreeNodeData* data = reinterpret_cast<TreeNodeData*>(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
    if (data != nullptr) data->Release();
}

void TreeEntryDialog::OnExpandAll() {
    HWND tree = tree_.GetHwnd();
    HTREEITEM item = TreeView_GetSelection(tree);
    if (item == nullptr) item = TreeView_GetRoot(tree);
    if (item == nullptr) return;
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    if (tree_.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) {
        tree_.CollapseAll(item);
    } else {
        tree_.ExpandAll(item);
    }
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);
}

LRESULT TreeEntryDialog::OnFindNext(WPARAM startItem, LPARAM text) {
    const wchar_t* wanted = reinterpret_cast<const wchar_t*>(text);
    HTREEITEM item = tree_.FindItemByText(wanted, reinterpret_cast<HTREEITEM>(startItem));
    // A lineage header's label holds the lineage's name, not a person's.
    while (item != nullptr && IsHeader(item)) item = tree_.FindItemByText(wanted, item);
    if (item != nullptr) {
        HWND tree = tree_.GetHwnd();
        ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
    return reinterpret_cast<LRESULT>(item);
}

void TreeEntryDialog::OnFind() {
    FindDialog find(GetHwnd(), reinterpret_cast<LPARAM>(TreeView_GetSelection(tree_.GetHwnd())),
                    reinterpret_cast<LPARAM>(TVI_ROOT), 0);
    find.DoModal(IDD_FIND, 0);
}

void TreeEntryDialog::OnAddLineage() {
    LineageDialog lineage(g_appState.database, g_appState.volumeId);
    if (lineage.DoModal(IDD_LINEAGE, 0) == IDOK)
        AddLineageToCombo(lineage.newId, lineage.startGeneration, lineage.lineageName);
}

void TreeEntryDialog::OnSetPhoto() {
    PhotoDialog photos(photo1, photo2);
    photos.DoModal(IDD_PHOTO, 0);
}

// Each click flips the editor's flag; the check box itself is not read.
void TreeEntryDialog::OnToggleNoSpaces() {
    EntryEdit::ToggleFlags(Item(IDC_ENTRY_TEXT), kInputRefuseSpaces);
    ::SetFocus(Item(IDC_ENTRY_TEXT));
}

void TreeEntryDialog::OnToggleDigitsToChinese() {
    EntryEdit::ToggleFlags(Item(IDC_ENTRY_TEXT), kInputDigitsToChinese);
    ::SetFocus(Item(IDC_ENTRY_TEXT));
}

BOOL TreeEntryDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP) {
        // Alt alone would put the dialog into menu mode, and it has no menu.
        switch (msg->wParam) {
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_F10:
            return TRUE;
        default:
            break;
        }
    }
    if (msg->message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_SHIFT) >= 0) {
        // Ctrl+arrows walk the tree wherever the focus is, so the editor keeps
        // the focus while the next person's place is chosen.
        UINT relation = 0;
        switch (msg->wParam) {
        case VK_LEFT:
            relation = TVGN_PARENT;
            break;
        case VK_UP:
            relation = TVGN_PREVIOUSVISIBLE;
            break;
        case VK_RIGHT:
            relation = TVGN_CHILD;
            break;
        case VK_DOWN:
            relation = TVGN_NEXTVISIBLE;
            break;
        default:
            break;
        }
        if (relation != 0) {
            HWND tree = tree_.GetHwnd();
            HTREEITEM selected = TreeView_GetSelection(tree);
            HTREEITEM target = selected != nullptr ? Next(selected, relation) : nullptr;
            if (target != nullptr) ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
            return TRUE;
        }
    }
    return ResizableDialog::PreTranslateMessage(msg);
}

HBRUSH TreeEntryDialog::OnCtlColor(HDC dc, HWND control, UINT controlType) {
    if (control == Item(IDC_TREE_PREVIEW) || controlType == CTLCOLOR_LISTBOX) {
        ::SetBkColor(dc, kBackground);
        return backgroundBrush_.GetBrush();
    }
    return Window::OnCtlColor(dc, control, controlType);
}

void TreeEntryDialog::OnCancel() {
    const bool limited = g_appState.lineageLimited != 0;
    if (::IsWindowEnabled(Item(IDC_TREE_SAVE_MOVES))) {
        const int answer = AppMessageBox(L"您已经改变了族丁结构图中的节点，需要保存吗？", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            ::SetFocus(tree_.GetHwnd());
            return;
        }
        if (answer == IDYES) {
            OnSaveMovedNodes();
            // A save that failed keeps the moves, and the dialog, for another try.
            if (::IsWindowEnabled(Item(IDC_TREE_SAVE_MOVES))) return;
        }
    }
    bool empty = photo1.size == 0 && photo2.size == 0;
    for (int id : {IDC_ENTRY_TEXT, IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE, IDC_ENTRY_NOTES})
        empty = empty && ::GetWindowTextLengthW(Item(id)) == 0;
    if (limited) {
        for (int id : {IDC_ENTRY_FATHER, IDC_ENTRY_NAME, IDC_ENTRY_REAL_NAME})
            empty = empty && ::GetWindowTextLengthW(Item(id)) == 0;
    }
    if (!empty && AppMessageBox(L"您确定要放弃当前窗口中录入的资料吗？", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return;
    }
    EndDialog(IDCANCEL);
}

void TreeEntryDialog::OnDestroy() {
    Default();
    // The items' data are freed by the tree's deletion notices, which must
    // reach this dialog while it still handles them.
    HWND tree = tree_.GetHwnd();
    if (tree != nullptr) {
        ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
        ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        ::SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    }
    tree_.Detach();
    editorFont_.DeleteObject();
    backgroundBrush_.DeleteObject();
    imageList_.Destroy();
    for (HICON& icon : icons_) {
        if (icon != nullptr) ::DestroyIcon(icon);
        icon = nullptr;
    }
    g_appState.database.Close();
}

// ---- Helpers

TreeNodeData* TreeEntryDialog::Data(HTREEITEM item) const {
    if (item == nullptr || item == TVI_ROOT) return nullptr;
    return reinterpret_cast<TreeNodeData*>(tree_.GetItemData(item));
}

TreeNodeData* TreeEntryDialog::Node(HTREEITEM item) {
    return item == nullptr || item == TVI_ROOT ? &topLevel_ : Data(item);
}

HTREEITEM TreeEntryDialog::Next(HTREEITEM item, UINT relation) const {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree_.GetHwnd(), TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

bool TreeEntryDialog::IsHeader(HTREEITEM item) const {
    const TreeNodeData* data = Data(item);
    return data != nullptr && data->header;
}

HTREEITEM TreeEntryDialog::SelectedPerson() const {
    HTREEITEM item = TreeView_GetSelection(tree_.GetHwnd());
    const TreeNodeData* data = Data(item);
    return data != nullptr && !data->header && !data->unread ? item : nullptr;
}

void TreeEntryDialog::EnableItem(int id, bool enable) const {
    ::EnableWindow(Item(id), enable ? TRUE : FALSE);
}

void TreeEntryDialog::Relabel(HTREEITEM item, int generation) {
    const String name = LabelName(tree_.GetItemText(item));
    tree_.SetItem(item, TVIF_TEXT, FormatTreeItemLabel(name, generation), 0, 0, 0, 0, 0);
}
