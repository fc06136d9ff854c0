// Loading the tree-entry dialog's tree from the volume table: reading every
// record that can be read, in the order loading gives them, and building the
// tree from their parent links.

#include "app/tree/TreeEntryDialog.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <sqlite3.h>

#include "app/AppState.h"
#include "foundation/HashMap.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/RowScan.h"
#include "store/Statements.h"
#include "ui/framework/ProgressDialog.h"

namespace {

using TreeRow = TreeEntryDialog::TreeRow;

// ---- Reading the rows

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
                   std::vector<TreeRow>& rows) {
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
    std::vector<TreeRow> ordered;
    ordered.reserve(rows.size());
    for (int index : order) ordered.push_back(std::move(rows[static_cast<size_t>(index)]));
    rows.swap(ordered);
    return true;
}

// What the scan of a volume read, in ID order, before the rows take the
// loading order.
struct ScannedRows {
    std::vector<TreeRow> rows;
    std::vector<LoadKey> keys;  // keys[i] are the keys of rows[i]
    // SQLite's own values of 卷系 and 世数 of the rows where either is not an
    // integer; FreeStoredKeys frees them.
    StoredKeys stored;
    // Every 卷系 and 世数 read is an integer.
    bool integers = true;
    std::vector<UnreadIds> unread;
};

// Reads every row of the volume that can be read, going on past the parts
// of the file that cannot be: RowScan's result.
int ScanRows(DbConnection& database, const wchar_t* volume, ScannedRows& scanned) {
    std::vector<TreeRow>& read = scanned.rows;
    std::vector<LoadKey>& keys = scanned.keys;
    RowScan scan(database, DataFileSql::T5From(volume), volume);
    while (scan.Next()) {
        // Each call into SQLite takes the connection's lock: every value
        // is asked for once (a 32-bit read of a column is its 64-bit
        // value cut short).
        sqlite3_stmt* statement = scan.Row();
        if (sqlite3_column_type(statement, 3) != SQLITE_INTEGER ||
            sqlite3_column_type(statement, 4) != SQLITE_INTEGER) {
            scanned.integers = false;
            scanned.stored[read.size()] = {sqlite3_value_dup(sqlite3_column_value(statement, 3)),
                                           sqlite3_value_dup(sqlite3_column_value(statement, 4))};
        }
        const sqlite3_int64 lineage = sqlite3_column_int64(statement, 3);
        const sqlite3_int64 generation = sqlite3_column_int64(statement, 4);
        keys.push_back({lineage, generation, scan.Id(), read.size()});
        read.push_back({static_cast<int>(scan.Id()), IntOr(statement, 2, 0), static_cast<int>(lineage),
                        static_cast<int>(generation),
                        DisplayName(static_cast<const wchar_t*>(sqlite3_column_text16(statement, 1)))});
    }
    scanned.unread = scan.Unread();
    return scan.Result();
}

// A person whose parent lies in a part that could not be read would show
// at the top level as if a founder. The parent stands in instead, once,
// from the first of its persons in the loading order: that person's
// lineage and the generation before it.
void AddStandIns(ScannedRows& scanned) {
    if (scanned.unread.empty()) return;
    std::vector<TreeRow>& read = scanned.rows;
    std::vector<LoadKey>& keys = scanned.keys;
    std::unordered_set<int> readIds;
    readIds.reserve(read.size());
    for (const TreeRow& row : read) readIds.insert(row.id);
    std::unordered_map<int, std::pair<size_t, size_t>> standIns;  // parent ID: stand-in, its first person
    const size_t persons = read.size();
    for (size_t i = 0; i < persons; ++i) {
        const int parent = read[i].parent;
        if (parent == -1 || readIds.count(parent) != 0 || !IsUnread(scanned.unread, parent)) continue;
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
        const bool integral = scanned.stored.count(i) == 0;
        read[standIn].lineage = read[i].lineage;
        read[standIn].generation = read[i].generation - 1;
        keys[standIn].lineage = integral ? keys[i].lineage : read[i].lineage;
        keys[standIn].generation = (integral ? keys[i].generation : read[i].generation) - 1;
    }
}

// Rows whose keys are all integers, appended in the order of their keys.
void AppendByKeys(ScannedRows& scanned, std::vector<TreeRow>& rows) {
    std::sort(scanned.keys.begin(), scanned.keys.end());
    rows.reserve(rows.size() + scanned.rows.size());
    for (const LoadKey& key : scanned.keys) rows.push_back(std::move(scanned.rows[key.row]));
}

void FreeStoredKeys(StoredKeys& stored) {
    for (const auto& values : stored) {
        sqlite3_value_free(values.second.first);
        sqlite3_value_free(values.second.second);
    }
    stored.clear();
}

// A volume read whole, read again in SQLite's own order (T3): SQLITE_OK, or
// SQLite's error code.
int ReadInLoadOrder(DbConnection& database, const wchar_t* volume, std::vector<TreeRow>& rows) {
    DbStatement statement(database);
    if (!statement.Prepare(DataFileSql::T3(volume))) return sqlite3_errcode(database.Handle());
    while (!statement.IsEof()) {
        rows.push_back({statement.GetInt(0, 0), statement.GetInt(2, 0), statement.GetInt(3, 0), statement.GetInt(4, 0),
                        DisplayName(statement.GetText(1))});
        if (!statement.Step()) return sqlite3_errcode(database.Handle());
    }
    return SQLITE_OK;
}

// ---- Shaping the tree

// One item of the tree to be, before it goes into the tree view.
struct Shape {
    TreeNodeData* data;  // linked where the item goes
    int row;             // -1 for a lineage header
    int parent;          // the parent's shape; -1 at the top level
    UINT state;
    String label;  // a header's; a person's is made when it goes in
};

// The shape of the tree, in the items' data: which item goes under which, in
// the order the rows place them. The items themselves follow (TreeFill).
class TreeShape {
public:
    // A lineage header's data, not linked yet, and its label.
    using NewHeader = std::function<TreeNodeData*(int lineage, String& label)>;

    TreeShape(const std::vector<TreeRow>& rows, bool limited, TreeNodeData& topLevel, NewHeader newHeader);

    // Places every row under its parent, in reading order; in lineage-limited
    // mode a lineage's header goes before its first founder.
    void PlaceRows();
    // Indexes each shape's children, in their order.
    void IndexChildren();

    std::vector<Shape>& Shapes() { return shapes_; }
    const TreeRow& RowOf(const Shape& shape) const { return rows_[static_cast<size_t>(shape.row)]; }
    // The children of shape p are Children()[ChildStart(p)] up to
    // Children()[ChildStart(p + 1)].
    int ChildStart(size_t p) const { return childStart_[p]; }
    int ChildCount(size_t p) const { return childStart_[p + 1] - childStart_[p]; }
    const std::vector<int>& Children() const { return children_; }

    // The item of the newest record (the greatest ID read) that went in, and
    // its 卷系; null when none went in.
    HTREEITEM Newest(int& lineage) const;
    // Items the tree view refused take their subtree out of the links too:
    // their data are freed.
    void DropRefused();

private:
    // Children read before their parent wait for it, in reading order: the
    // rows come by lineage first, and in old-book mode a child may belong to
    // another lineage than its parent. Shown at the top level, such a child
    // would lose its parent the next time the tree order is saved.
    void Wait(int row, int parentRow);
    // Places a row under its parent (at the top level when it has none, or
    // when atTop is set), then every row that waited for it.
    void Place(int first, bool atTop);

    const std::vector<TreeRow>& rows_;
    const bool limited_;
    TreeNodeData& topLevel_;
    NewHeader newHeader_;
    const int count_;
    HashMap<int, int> rowOfId_;
    std::vector<Shape> shapes_;
    HashMap<int, int> shapeOfId_;
    std::vector<int> firstWaiting_;
    std::vector<int> lastWaiting_;
    std::vector<int> nextWaiting_;
    std::vector<char> placed_;
    bool haveRoot_ = false;
    int rootLineage_ = 0;
    std::vector<int> pending_;
    std::vector<int> childStart_;
    std::vector<int> children_;
};

TreeShape::TreeShape(const std::vector<TreeRow>& rows, bool limited, TreeNodeData& topLevel, NewHeader newHeader)
    : rows_(rows),
      limited_(limited),
      topLevel_(topLevel),
      newHeader_(std::move(newHeader)),
      count_(static_cast<int>(rows.size())),
      firstWaiting_(static_cast<size_t>(count_), -1),
      lastWaiting_(static_cast<size_t>(count_), -1),
      nextWaiting_(static_cast<size_t>(count_), -1),
      placed_(static_cast<size_t>(count_), 0) {
    // Sized from the record count: with a fixed small table every parent
    // lookup walked a chain that grew with the volume, and a large volume
    // loaded in quadratic time.
    const unsigned buckets = count_ > 17 ? static_cast<unsigned>(count_) : 17u;
    rowOfId_.InitHashTable(buckets, false);
    rowOfId_.blockSize = 256;
    for (int i = 0; i < count_; ++i) rowOfId_[rows_[i].id] = i;
    shapes_.reserve(static_cast<size_t>(count_) + 16);
    shapeOfId_.InitHashTable(buckets, false);
    shapeOfId_.blockSize = 256;
}

void TreeShape::PlaceRows() {
    for (int i = 0; i < count_; ++i) {
        const TreeRow& row = rows_[i];
        int parentRow = -1;
        if (row.parent != -1 && rowOfId_.Lookup(row.parent, parentRow) && !placed_[parentRow] && parentRow != i) {
            Wait(i, parentRow);
            continue;
        }
        Place(i, false);
    }
    // Parents that never came (a cycle of parent links): shown at the top level.
    for (int i = 0; i < count_; ++i) {
        if (!placed_[i]) Place(i, true);
    }
}

void TreeShape::Wait(int row, int parentRow) {
    if (firstWaiting_[parentRow] == -1) {
        firstWaiting_[parentRow] = row;
    } else {
        nextWaiting_[lastWaiting_[parentRow]] = row;
    }
    lastWaiting_[parentRow] = row;
}

void TreeShape::Place(int first, bool atTop) {
    pending_.push_back(first);
    while (!pending_.empty()) {
        const int i = pending_.back();
        pending_.pop_back();
        if (placed_[i]) continue;
        placed_[i] = 1;
        const TreeRow& row = rows_[i];
        int parent = -1;
        UINT state = 0;
        if (row.parent == -1) {
            state = TVIS_EXPANDED;
            if (limited_ && (!haveRoot_ || row.lineage != rootLineage_)) {
                Shape header = {nullptr, -1, -1, 0, String()};
                header.data = newHeader_(row.lineage, header.label);
                header.data->LinkLast(&topLevel_);
                shapes_.push_back(header);
            }
            haveRoot_ = true;
            rootLineage_ = row.lineage;
        } else if (!(atTop && i == first)) {
            shapeOfId_.Lookup(row.parent, parent);
        }
        TreeNodeData* data = TreeNodeData::Create(row.id, row.lineage, row.generation);
        data->unread = row.unread ? 1 : 0;
        data->LinkLast(parent >= 0 ? shapes_[static_cast<size_t>(parent)].data : &topLevel_);
        shapeOfId_[row.id] = static_cast<int>(shapes_.size());
        shapes_.push_back({data, i, parent, state, String()});
        // Pushed last first, so that the waiting children keep their order.
        const size_t mark = pending_.size();
        for (int child = firstWaiting_[i]; child != -1; child = nextWaiting_[child]) pending_.push_back(child);
        std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    }
}

void TreeShape::IndexChildren() {
    const size_t shapeCount = shapes_.size();
    childStart_.assign(shapeCount + 1, 0);
    for (const Shape& shape : shapes_) {
        if (shape.parent >= 0) ++childStart_[static_cast<size_t>(shape.parent) + 1];
    }
    for (size_t i = 0; i < shapeCount; ++i) childStart_[i + 1] += childStart_[i];
    children_.assign(static_cast<size_t>(childStart_[shapeCount]), 0);
    std::vector<int> filled(childStart_.begin(), childStart_.end() - 1);
    for (size_t i = 0; i < shapeCount; ++i) {
        if (shapes_[i].parent < 0) continue;
        int& slot = filled[static_cast<size_t>(shapes_[i].parent)];
        children_[static_cast<size_t>(slot++)] = static_cast<int>(i);
    }
}

HTREEITEM TreeShape::Newest(int& lineage) const {
    HTREEITEM newest = nullptr;
    int newestId = INT_MIN;
    for (const Shape& shape : shapes_) {
        if (shape.row < 0 || shape.data->item == nullptr) continue;
        const TreeRow& row = RowOf(shape);
        if (!row.unread && row.id > newestId) {
            newestId = row.id;
            newest = shape.data->item;
            lineage = row.lineage;
        }
    }
    return newest;
}

void TreeShape::DropRefused() {
    // All are found before any is freed: freeing a subtree frees the data of
    // shapes further on.
    std::vector<TreeNodeData*> refused;
    for (const Shape& shape : shapes_) {
        if (shape.data->item == nullptr &&
            (shape.parent < 0 || shapes_[static_cast<size_t>(shape.parent)].data->item != nullptr))
            refused.push_back(shape.data);
    }
    for (TreeNodeData* data : refused) {
        data->FreeChildren();
        data->Unlink();
        delete data;
    }
}

// ---- Putting the items into the tree view

// Under Wine every item the tree view is told about, a parent or an item to
// insert after, is looked for among all its items in the order they went in;
// that search was nearly all of the time a large volume took to load. So the
// items that others are placed by go in first: the top level, then every
// person with children, parents before children; the persons without
// children, most of a book, come last, each placed by its parent and,
// between two siblings with children, by the one before.
class TreeFill {
public:
    // count: the shapes that stand for rows, which the progress bar counts.
    TreeFill(TreeCtrl& tree, ProgressDialog& progress, TreeShape& shape, int count)
        : tree_(tree), progress_(progress), shape_(shape), count_(count), stride_(count / 20 > 1 ? count / 20 : 1) {}

    // The items of the shape, in that order; each item's data learns its
    // handle (null where the tree view refused it).
    void PutAll();

private:
    void PutTopLevel();
    void PutParents();
    // The children without children of one person, after its children with
    // children are in.
    void PutChildless(size_t parent, std::vector<int>& run);
    // One item, under its parent's item after insertAfter; the progress bar
    // follows the persons.
    void Put(Shape& shape, HTREEITEM insertAfter);

    TreeCtrl& tree_;
    ProgressDialog& progress_;
    TreeShape& shape_;
    const int count_;
    // The bar moves by twentieths of the volume: every step repaints it at
    // once (about 2 ms under Wine), a step per record took longer than the
    // whole tree, and a hundred steps still a fifth of a large one.
    const int stride_;
    int done_ = 0;
    int shown_ = 0;
};

void TreeFill::PutAll() {
    PutTopLevel();
    PutParents();
    std::vector<int> run;
    std::vector<Shape>& shapes = shape_.Shapes();
    for (size_t p = 0; p < shapes.size(); ++p) {
        if (shape_.ChildCount(p) == 0 || shapes[p].data->item == nullptr) continue;
        PutChildless(p, run);
    }
}

void TreeFill::PutTopLevel() {
    for (Shape& shape : shape_.Shapes()) {
        if (shape.parent < 0) Put(shape, TVI_LAST);
    }
}

void TreeFill::PutParents() {
    std::vector<Shape>& shapes = shape_.Shapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        Shape& shape = shapes[i];
        if (shape.parent >= 0 && shape_.ChildCount(i) > 0 && shape.data->parent->item != nullptr) Put(shape, TVI_LAST);
    }
}

void TreeFill::PutChildless(size_t p, std::vector<int>& run) {
    std::vector<Shape>& shapes = shape_.Shapes();
    const std::vector<int>& children = shape_.Children();
    const int first = shape_.ChildStart(p);
    // From the last child back: each run of childless siblings goes in after
    // the sibling with children before it (first when none), nearest first;
    // the run at the end simply goes last, in order.
    bool atEnd = true;
    run.clear();
    for (int k = shape_.ChildStart(p + 1) - 1; k >= first - 1; --k) {
        const int c = k >= first ? children[static_cast<size_t>(k)] : -1;
        if (c >= 0 && shape_.ChildCount(static_cast<size_t>(c)) == 0) {
            run.push_back(c);
            continue;
        }
        // A sibling with children that could not go in is passed over.
        if (c >= 0 && shapes[static_cast<size_t>(c)].data->item == nullptr) continue;
        if (atEnd) {
            for (auto it = run.rbegin(); it != run.rend(); ++it) Put(shapes[static_cast<size_t>(*it)], TVI_LAST);
        } else {
            HTREEITEM after = c >= 0 ? shapes[static_cast<size_t>(c)].data->item : TVI_FIRST;
            for (int leaf : run) Put(shapes[static_cast<size_t>(leaf)], after);
        }
        atEnd = false;
        run.clear();
    }
}

void TreeFill::Put(Shape& shape, HTREEITEM insertAfter) {
    TreeNodeData* data = shape.data;
    const TreeRow* row = shape.row < 0 ? nullptr : &shape_.RowOf(shape);
    const String label = row == nullptr ? shape.label
                         : row->unread  ? FormatUnreadLabel(row->id, row->generation)
                                        : FormatTreeItemLabel(row->name, row->generation);
    data->item = tree_.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE, label, 0, 0,
                                  shape.state, TVIS_EXPANDED, reinterpret_cast<LPARAM>(data), data->parent->item,
                                  insertAfter);
    if (shape.row < 0) return;
    if (++done_ - shown_ < stride_ && done_ != count_) return;
    ::SendDlgItemMessageW(progress_.GetHwnd(), ProgressDialog::kBarId, PBM_SETPOS, static_cast<WPARAM>(done_), 0);
    shown_ = done_;
}

}  // namespace

int TreeEntryDialog::ReadTreeRows(DbConnection& database, const wchar_t* volume, std::vector<TreeRow>& rows,
                                  std::vector<UnreadIds>* unreadIds) {
    ScannedRows scanned;
    // Room for as many as the caller made room for in rows (the records it
    // counted): growing the two by doubling copied them over and over.
    scanned.rows.reserve(rows.capacity() - rows.size());
    scanned.keys.reserve(rows.capacity() - rows.size());
    const int result = ScanRows(database, volume, scanned);
    AddStandIns(scanned);
    if (unreadIds != nullptr) *unreadIds = scanned.unread;

    // SQLite's sorter took about as long as reading the rows: when every
    // 卷系 and 世数 is an integer they are sorted here, by the same keys
    // (whole 64-bit values, as SQLite compares them); any other stored value
    // leaves the order to SQLite.
    if (scanned.integers) {
        AppendByKeys(scanned, rows);
        return result;
    }
    // In SQLite's own order. A volume read whole is read again in it (T3);
    // a damaged one is not, lest the read stop at the damage again.
    const bool whole = scanned.unread.empty();
    if (!whole) OrderBySqlite(database, scanned.keys, scanned.stored, scanned.rows);
    FreeStoredKeys(scanned.stored);
    if (whole) return ReadInLoadOrder(database, volume, rows);
    rows.reserve(rows.size() + scanned.rows.size());
    for (TreeRow& row : scanned.rows) rows.push_back(std::move(row));
    return result;
}

HTREEITEM TreeEntryDialog::LoadTree(ProgressDialog& progress, int recordCount, bool& damaged) {
    std::vector<TreeRow> rows;
    rows.reserve(recordCount > 0 ? static_cast<size_t>(recordCount) : 0);
    // Reading goes on past a damaged part of the file: every record that
    // can be read is shown, and the user is told which could not.
    std::vector<UnreadIds> unread;
    const int result = ReadTreeRows(g_appState.database, g_appState.volumeName, rows, &unread);
    // A file that does not answer is not read past: trying on would only
    // wait on it, and what was read is not the volume.
    if (DbConnection::IsUnreadableNow(result)) {
        fileUnreadable_ = true;
        return nullptr;
    }
    if (DbConnection::IsDamage(result) || !unread.empty()) damaged = true;
    volumeIncomplete_ = result != SQLITE_OK || !unread.empty();

    TreeShape shape(rows, g_appState.lineageLimited != 0, topLevel_,
                    [this](int lineage, String& label) { return NewLineageNode(lineage, label); });
    shape.PlaceRows();
    shape.IndexChildren();

    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    TreeFill(tree_, progress, shape, static_cast<int>(rows.size())).PutAll();
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);

    int lineage = 0;
    HTREEITEM newest = shape.Newest(lineage);
    if (newest != nullptr && g_appState.laopu != 0) selectedLineage = lineage;
    // Only now: the search above reads the data that dropping frees.
    shape.DropRefused();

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
    String detail = DamageWarning::UnreadText(unread, [&](int64_t id) {
        auto found = rowOfId.find(id);
        return found == rowOfId.end() || rows[found->second].unread ? String() : rows[found->second].name;
    });
    if (persons > 0)
        detail += L"\n\n其余 " + DamageWarning::Counted(persons, L"条") + L"谱文都已读出，全部列在族丁结构图中。";
    if (underStandIns > 0)
        detail += L"\n父辈谱文未能读出的 " + DamageWarning::Counted(underStandIns, L"人") +
                  L"，\n列在灰色的“谱文未能读出”项下。";
    return detail;
}
