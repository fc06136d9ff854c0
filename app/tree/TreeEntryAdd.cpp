// Adding a person: as a new top-level person, as the next sibling or as the
// last child of the selected person. The record is stored first; only a
// stored record enters the tree.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sqlite3.h>

#include "app/AppState.h"
#include "app/Generation.h"
#include "app/NewRecords.h"
#include "app/dialogs/InputDialog.h"
#include "app/editor/InputFilter.h"
#include "app/tree/TreeEntryDialog.h"
#include "genealogy/text/EntryParser.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/Statements.h"
#include "ui/framework/MessageBox.h"

namespace {

// In old-book mode every person belongs to a lineage of the old book.
bool LineageChosen(int selectedLineage) {
    if (g_appState.laopu == 0 || selectedLineage != -1) return true;
    AppMessageBox(L"请先依照老谱添加世系信息！", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

}  // namespace

void TreeEntryDialog::OnAddAsRoot() {
    if (LineageChosen(selectedLineage)) AddRecord(true, true);
}

void TreeEntryDialog::OnAddAsSibling() {
    if (LineageChosen(selectedLineage)) AddRecord(true, false);
}

void TreeEntryDialog::OnOK() {
    if (LineageChosen(selectedLineage)) AddRecord(false, false);
}

void TreeEntryDialog::AddRecord(bool siblingOrRoot, bool root) {
    String puwen;
    String name;
    NewPerson person;
    TreeOrder order;
    if (!ComposeEntry(puwen, name) || !PlaceNewPerson(siblingOrRoot, root, person)) return;
    // Renumbering needs every record of the volume in the tree.
    if (person.renumber && volumeIncomplete_) {
        AppMessageBox(L"保存失败！\n\n本分卷有谱文未能读出，而添加在这个位置要重排整个分卷的编号。",
                      MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return;
    }
    if (!StoreNewPerson(puwen, person, order)) {
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return;
    }

    if (person.renumber) ApplyTreeOrder(order);
    InsertTreeItem(person.id, person.lineage, person.generation, EntryParser::ExpandAncestorSuffix(name),
                   person.newHeader ? nullptr : person.parent->item,
                   person.after != nullptr ? person.after->item : TVI_FIRST);
    photo1.Free();
    photo2.Free();
    ClearInput();
    ::SetFocus(Item(g_appState.lineageLimited ? IDC_ENTRY_NAME : IDC_ENTRY_TEXT));
}

bool TreeEntryDialog::ComposeEntry(String& puwen, String& name) {
    String text;
    GetWindowTextString(Item(IDC_ENTRY_TEXT), text);
    if (g_appState.lineageLimited) {
        name = GetDlgItemText(IDC_ENTRY_NAME);
        if (name.IsEmpty()) return false;
        if (!InputFilter::NamePartsAreJoinable(GetHwnd(), {IDC_ENTRY_NAME, IDC_ENTRY_FATHER, IDC_ENTRY_REAL_NAME}))
            return false;
        puwen = name + L"，" + GetDlgItemText(IDC_ENTRY_FATHER) + L"，" + GetDlgItemText(IDC_ENTRY_REAL_NAME) +
                L"，" + text;
        return true;
    }
    // The parse rewrites the text it is given.
    String copy = text;
    EntryParser parser;
    ParsedEntry entry;
    if (!parser.Parse(copy, entry, 0)) {
        parser.ReportError();
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return false;
    }
    puwen = text;
    name = entry.name;
    return true;
}

bool TreeEntryDialog::PlaceNewPerson(bool siblingOrRoot, bool root, NewPerson& person) {
    person.lineage = g_appState.laopu ? selectedLineage : static_cast<int>(g_appState.volumeId);
    person.parent = &topLevel_;
    TreeNodeData* wanted = topLevel_.lastChild;
    if (root ? !PlaceRoot(person, wanted) : !PlaceBesideSelected(siblingOrRoot, person, wanted)) return false;
    // A new person is stored with the greatest ID, and loading orders
    // siblings by lineage, generation and ID: where that would put it
    // elsewhere than asked, it is shown where the file keeps it; where only
    // its ID is in the way, the volume is renumbered in tree order with it.
    person.after = person.newHeader ? nullptr
                                    : person.parent->PlaceInLoadOrder(wanted, person.lineage, person.generation,
                                                                      person.renumber);
    return true;
}

bool TreeEntryDialog::PlaceRoot(NewPerson& person, TreeNodeData*& wanted) {
    if (!g_appState.lineageLimited) {
        InputDialog input;
        if (input.DoModal(IDD_INPUT, kInputRootGeneration) != IDOK) return false;
        person.generation = input.generation;
        HTREEITEM top = TreeView_GetSelection(tree_.GetHwnd());
        for (HTREEITEM up = top; up != nullptr; up = Next(up, TVGN_PARENT)) top = up;
        if (top != nullptr) wanted = Data(top);
        return true;
    }
    person.generation = g_appState.database.QueryInt(DataFileSql::A2(selectedLineage));
    HTREEITEM blockEnd = LineageBlockEnd(person.lineage);
    person.newHeader = blockEnd == nullptr;
    if (blockEnd != nullptr) wanted = Data(blockEnd);
    return true;
}

bool TreeEntryDialog::PlaceBesideSelected(bool sibling, NewPerson& person, TreeNodeData*& wanted) {
    const bool limited = g_appState.lineageLimited != 0;
    HTREEITEM selected = SelectedPerson();
    if (selected == nullptr) {
        AppMessageBox(L"请从左侧的树形列表中选择一个参考节点！", MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(tree_.GetHwnd());
        return false;
    }
    TreeNodeData* self = Data(selected);
    if (sibling) {
        wanted = self;
        if (self->parent != &topLevel_) {
            person.parent = self->parent;
            person.parentId = self->parent->id;
            person.generation = ChildGeneration(self->parent->generation);
            if (limited) person.lineage = self->parent->lineage;
        } else {
            person.generation = self->generation;
            if (limited) person.lineage = self->lineage;
        }
    } else {
        const int limit = g_appState.generationsPerLineage;
        if (limit != 0 && tree_.GetLevel(selected) + 2 > limit) {
            String message;
            message.Format(L"添加失败：您设定的宗谱为每个世系管理 %u 世，不能再向下添加子女！\n\n"
                           L"　　如果要继续添加，请用“添加为根节点”添加！",
                           static_cast<unsigned>(limit));
            AppMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        person.parent = self;
        wanted = self->lastChild;
        person.parentId = self->id;
        person.generation = ChildGeneration(self->generation);
        if (limited) person.lineage = self->lineage;
    }
    // Only a file written before generations were bounded holds a person
    // whose child or sibling would pass the bound.
    if (person.generation > kMaxGeneration) {
        AppMessageBox(String(L"添加失败：") + GenerationTooLargeMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool TreeEntryDialog::StoreNewPerson(const String& puwen, NewPerson& person, TreeOrder& order) {
    // The record and the renumbering that keeps its place go together or
    // not at all.
    DbConnection& db = g_appState.database;
    const bool began = db.Begin();
    // AUTOINCREMENT counts on from the greatest ID the volume ever gave; the
    // tree names a record by an int: refused before anything is written.
    bool fits = false;
    int result = began ? CheckNextId(db, g_appState.volumeName, fits) : SQLITE_OK;
    Written written = !began || result != SQLITE_OK ? kWriteFailed : fits ? kWritten : kIdsExhausted;
    if (written == kWritten && !InsertRecord(puwen, person.lineage, person.parentId, person.generation)) {
        written = kWriteFailed;
        result = sqlite3_errcode(db.Handle());
    }
    const int64_t rowid = written == kWritten ? db.LastInsertRowid() : 0;
    if (rowid > INT_MAX) written = kIdsExhausted;
    person.id = static_cast<int>(rowid);
    if (written == kWritten && person.renumber) {
        // The new person stands in the tree order while that is worked out.
        TreeNodeData* probe = TreeNodeData::Create(person.id, person.lineage, person.generation);
        probe->LinkAfter(person.parent, person.after);
        written = WriteTreeOrder(order);
        probe->Unlink();
        for (size_t i = 0; i < order.nodes.size(); ++i) {
            if (order.nodes[i] != probe) continue;
            person.id = order.places[i].id;
            order.nodes.erase(order.nodes.begin() + static_cast<std::ptrdiff_t>(i));
            order.places.erase(order.places.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        delete probe;
    }
    if (written == kWritten && !db.Commit(began)) written = kWriteFailed;
    // Only the insert and the check before it are where new records go.
    if (written != kWritten) ReportWriteFailure(began, written, AddFailedMessage(result));
    return written == kWritten;
}

bool TreeEntryDialog::InsertRecord(const String& puwen, int lineage, int parentId, int generation) {
    DbConnection& db = g_appState.database;
    const String notes = GetDlgItemText(IDC_ENTRY_NOTES);
    const String house = GetDlgItemText(IDC_ENTRY_HOUSE);
    const String branch = GetDlgItemText(IDC_ENTRY_BRANCH);
    const String sideTitle = GetDlgItemText(IDC_ENTRY_SIDE_TITLE);
    sqlite3_stmt* insert = db.PrepareRaw(
        DataFileSql::A1(g_appState.volumeName, lineage, parentId, generation));
    const bool bound = insert != nullptr && DbConnection::BindText(insert, 1, puwen) &&
                       DbConnection::BindBuffer(insert, 2, photo1) && DbConnection::BindBuffer(insert, 3, photo2) &&
                       DbConnection::BindText(insert, 4, notes) && DbConnection::BindText(insert, 5, house) &&
                       DbConnection::BindText(insert, 6, branch) && DbConnection::BindText(insert, 7, sideTitle);
    if (!bound) {
        sqlite3_finalize(insert);
        return false;
    }
    return DbConnection::StepAndFinalize(insert);
}

HTREEITEM TreeEntryDialog::InsertTreeItem(int id, int lineage, int generation, const wchar_t* name,
                                          HTREEITEM parent, HTREEITEM insertAfter) {
    if (parent == nullptr) {
        insertAfter = LineageBlockEnd(lineage);
        if (insertAfter == nullptr) insertAfter = InsertLineageNode(lineage);
        parent = TVI_ROOT;
    }
    TreeNodeData* parentNode = Node(parent);
    TreeNodeData* after = insertAfter == TVI_LAST    ? parentNode->lastChild
                          : insertAfter == TVI_FIRST ? nullptr
                                                     : Data(insertAfter);
    TreeNodeData* data = TreeNodeData::Create(id, lineage, generation);
    HTREEITEM item = InsertNode(data, FormatTreeItemLabel(name, generation), 0, parentNode, after);
    if (item == nullptr) {
        delete data;
        return nullptr;
    }
    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // The first person of an empty tree; in lineage-limited mode its header
    // came with it, so the tree holds two items then.
    if (parent == TVI_ROOT) {
        EnableItem(IDC_TREE_EXPAND_ALL, true);
        EnableItem(IDC_TREE_FIND, true);
    }
    return item;
}

HTREEITEM TreeEntryDialog::LineageBlockEnd(int lineage) const {
    for (const TreeNodeData* node = topLevel_.firstChild; node != nullptr; node = node->next) {
        if (!node->header || node->lineage != lineage) continue;
        const TreeNodeData* end = node;
        while (end->next != nullptr && !end->next->header) end = end->next;
        return end->item;
    }
    return nullptr;
}

void TreeEntryDialog::ClearInput() {
    const bool limited = g_appState.lineageLimited != 0;
    for (int id : {IDC_ENTRY_TEXT, IDC_ENTRY_NOTES, IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE})
        ::SetDlgItemTextW(GetHwnd(), id, L"");
    if (limited) {
        for (int id : {IDC_ENTRY_FATHER, IDC_ENTRY_NAME, IDC_ENTRY_REAL_NAME}) ::SetDlgItemTextW(GetHwnd(), id, L"");
    }
}
