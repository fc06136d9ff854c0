// Editing, generation changes, deleting, moving and renumbering. Every change
// of stored records runs in one transaction that this handler owns: all its
// statements are written and checked first, and the tree follows only after
// the commit. A failure rolls the whole change back and is reported; the tree
// then still shows what the data file holds.

#include <utility>
#include <vector>

#include <sqlite3.h>

#include "app/AppState.h"
#include "app/Generation.h"
#include "app/NewRecords.h"
#include "app/dialogs/EditTextDialog.h"
#include "app/dialogs/InputDialog.h"
#include "app/tree/TreeEntryDialog.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/Statements.h"
#include "ui/framework/MessageBox.h"

namespace {

// The single %d takes the new generation, so the text must be formatted with exactly one int
// before it is shown.
const wchar_t kGenerationWillChange[] =
    L"注意：此人的世数将会自动改变为第 %d 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？";

// True on Yes. EditSelected and OnDetachToTop ask before they write or change anything, so a No
// leaves both file and tree as they were.
bool AskGenerationChange(int generation) {
    String question;
    question.Format(kGenerationWillChange, generation);
    return AppMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// A person's stored record into the edit dialog's fields (E3); false when
// there is none.
bool ReadEditedRecord(int id, EditTextDialog& edit) {
    // The fields are read by position, so the column order of E3 and the indexes below must change
    // together. A failed query and a missing record both give false, and the edit dialog then does
    // not open.
    DbStatement row(g_appState.database);
    if (!row.Prepare(DataFileSql::E3(g_appState.volumeName, id)) || row.IsEof()) return false;
    edit.puwen = row.GetString(0);
    edit.notes = row.GetString(1);
    row.GetBlob(2, edit.photo1);
    row.GetBlob(3, edit.photo2);
    edit.branchHouse = row.GetString(4);
    edit.branchLine = row.GetString(5);
    edit.sideTitle = row.GetString(6);
    edit.lineage = row.GetInt(7, 0);
    return true;
}

// The edit dialog's template. The old-book ones offer the lineage; in a
// lineage-limited volume only a top-level person's does, as changing it
// moves the person with all descendants.
UINT EditTemplate(bool topLevel) {
    // The tests run from general to special: without old-book mode the lineage limit is not even
    // looked at. With both modes on, a top-level person gets IDD_EDIT_TEXT_LIMITED_TOP and a
    // descendant IDD_EDIT_TEXT_LIMITED.
    return !g_appState.laopu            ? IDD_EDIT_TEXT
           : !g_appState.lineageLimited ? IDD_EDIT_TEXT_LAOPU
           : topLevel                   ? IDD_EDIT_TEXT_LIMITED_TOP
                                        : IDD_EDIT_TEXT_LIMITED;
}

}  // namespace

// The rollback comes before the message box, so the transaction is not held open while the user
// reads. The flag is what Begin returned; false means that no transaction was started here, as
// when OnSaveMovedNodes refuses before writing.
void TreeEntryDialog::ReportWriteFailure(bool began, const wchar_t* message) {
    g_appState.database.Rollback(began);
    AppMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

// ---- Editing

void TreeEntryDialog::OnEditButton() {
    EditSelected();
}

// A plain function pointer cannot carry the dialog object, so it comes back as the owner that
// EditSelected put into the edit dialog. The owner must therefore be a TreeEntryDialog.
void TreeEntryDialog::LineageAdded(void* owner, int id, int startGeneration, const wchar_t* name) {
    static_cast<TreeEntryDialog*>(owner)->AddLineageToCombo(id, startGeneration, name);
}

// Runs both as a tree notification and from the edit button, which passes no arguments; that is
// why the result pointer is tested. The record is read from the file, edited, committed by
// WriteEdit, and only then shown by ApplyEdit.
void TreeEntryDialog::EditSelected(NMHDR*, LRESULT* result) {
    // A double-click edits; it neither expands nor collapses, not even a header.
    if (result != nullptr) *result = 1;
    HTREEITEM item = TreeView_GetSelection(tree_.GetHwnd());
    TreeNodeData* data = Data(item);
    if (data == nullptr || data->unread) return;

    EditTextDialog edit;
    // A lineage header has no record.
    if (!ReadEditedRecord(data->id, edit)) return;
    // Must be saved before the dialog runs, because the dialog hands the chosen lineage back in
    // the same field.
    const int oldLineage = edit.lineage;
    // The absence of a parent item is what makes a person top-level. The template is kept because
    // it also decides below whether a lineage change takes the descendants along.
    const UINT templateId = EditTemplate(Next(item, TVGN_PARENT) == nullptr);
    edit.owner = this;
    edit.lineageAdded = &TreeEntryDialog::LineageAdded;
    if (edit.DoModal(templateId, templateId) != IDOK) return;

    // A top-level person of a lineage-limited volume that changes lineage
    // starts at the new lineage's first generation, with all descendants.
    // One that keeps its lineage keeps its generation, whatever it is.
    const bool lineageChanged = edit.lineage != oldLineage;
    // In old-book mode without the lineage limit a changed lineage is stored for this person
    // alone; generation, descendants and place in the tree stay as they are.
    const bool relined = templateId == IDD_EDIT_TEXT_LIMITED_TOP && lineageChanged;
    int start = data->generation;
    if (relined) {
        start = g_appState.database.QueryInt(DataFileSql::A2(edit.lineage));
        // The question comes only when the number really changes: generation 5 moving to a lineage
        // that starts at 1 asks about 1, while one already at 1 moves without asking. A No drops
        // the whole edit, text and photos included.
        if (data->generation != start && !AskGenerationChange(start)) return;
    }

    if (!WriteEdit(item, data->id, edit, relined, start)) return;
    ApplyEdit(item, data, edit, lineageChanged, relined, start);
    ::SetDlgItemTextW(GetHwnd(), IDC_TREE_PREVIEW, edit.puwen);
}

// Writes the person and, when relined, all descendants in one transaction. It reads the tree but
// leaves it unchanged, so after a failure there is nothing to undo there.
bool TreeEntryDialog::WriteEdit(HTREEITEM item, int id, const EditTextDialog& edit, bool relined, int start) {
    DbConnection& db = g_appState.database;
    const wchar_t* volume = g_appState.volumeName;
    const bool began = db.Begin();
    // If the transaction did not begin, the statement stays null, the binding test fails and the
    // code runs on to the common failure path without writing.
    sqlite3_stmt* update = !began    ? nullptr
                           : relined ? db.PrepareRaw(DataFileSql::E2(volume, id, edit.lineage, start))
                                     : db.PrepareRaw(DataFileSql::E1(volume, id, edit.lineage));
    // E1 and E2 number their seven parameters alike, which lets one chain of binds serve both. A
    // change to either statement must keep these positions.
    const bool bound = update != nullptr && DbConnection::BindText(update, 1, edit.puwen) &&
                       DbConnection::BindText(update, 2, edit.notes) &&
                       DbConnection::BindBuffer(update, 3, edit.photo1) &&
                       DbConnection::BindBuffer(update, 4, edit.photo2) &&
                       DbConnection::BindText(update, 5, edit.branchHouse) &&
                       DbConnection::BindText(update, 6, edit.branchLine) &&
                       DbConnection::BindText(update, 7, edit.sideTitle);
    // Covers a bind that failed halfway; finalizing a null statement does nothing. A fully bound
    // statement is left to StepAndFinalize instead.
    if (!bound) sqlite3_finalize(update);
    // The order matters: the chain stops at the first failure, so the commit is reached only when
    // the person and every descendant have been written.
    const bool written = bound && DbConnection::StepAndFinalize(update) &&
                         (!relined || RelineDescendants(item, edit.lineage, start, kWrite)) && db.Commit(began);
    if (!written) ReportWriteFailure(began, L"修改失败！");
    return written;
}

// Brings the tree in line with the committed edit. A relined person is also moved to the end of
// the new lineage's block, and a header left without persons is removed.
void TreeEntryDialog::ApplyEdit(HTREEITEM item, TreeNodeData* data, const EditTextDialog& edit, bool lineageChanged,
                                bool relined, int start) {
    // The label is built with the generation the node still has; if relining changes it, Relabel
    // corrects the label further down.
    tree_.SetItem(item, TVIF_TEXT, FormatTreeItemLabel(DisplayName(edit.puwen), data->generation), 0, 0, 0, 0, 0);
    if (!lineageChanged) return;
    data->lineage = edit.lineage;
    if (!relined) return;
    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    if (data->generation != start) {
        data->generation = start;
        Relabel(item, start);
    }
    // Must run while the person still stands in the old place, since the neighbours there tell
    // whether the old header loses its last person.
    PruneLineageNode(item);
    // The block is found by its header's lineage, so the person's own lineage, already changed
    // above, does not disturb the search. Null means that the new lineage has no header yet.
    HTREEITEM blockEnd = LineageBlockEnd(edit.lineage);
    if (blockEnd == nullptr) blockEnd = InsertLineageNode(edit.lineage);
    // With no callback given, MoveNode only refreshes the item handles. The person is not marked
    // as moved, because this change is already in the file and needs no later save.
    HTREEITEM moved = MoveNode(item, TVI_ROOT, blockEnd, nullptr);
    if (moved != nullptr) {
        // The move can replace the item by a new one, so the descendants and the final selection
        // must go by the returned handle.
        item = moved;
        RelineDescendants(item, edit.lineage, start, kApply);
    }
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);
    ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// ---- Generations and lineages of a subtree

bool TreeEntryDialog::RenumberDescendants(HTREEITEM item, int generation, Phase phase) {
    // Here the generation is that of the children, not of the item: for an item set to 5 the
    // caller passes ChildGeneration(5). RelineDescendants takes the item's own generation instead,
    // so the two calls must not be mixed up.
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT)) {
        TreeNodeData* data = Data(child);
        // The write phase touches only the file and the apply phase only the tree. Both take the
        // same walk, so the tree must not change between them, or file and tree would cover
        // different persons.
        if (phase == kWrite) {
            if (!g_appState.database.Exec(
                    DataFileSql::U1(g_appState.volumeName, data->id, generation)))
                return false;
        } else {
            data->generation = generation;
            Relabel(child, generation);
        }
        // A failed write ends the walk at once and is passed up through all levels; the caller
        // then rolls back what was already written. The apply phase cannot return false, so its
        // callers ignore the result.
        if (Next(child, TVGN_CHILD) != nullptr && !RenumberDescendants(child, ChildGeneration(generation), phase))
            return false;
    }
    return true;
}

// The generation passed in is the item's own; that of its children is worked out once here. The
// item itself is not touched, so the caller has to write and apply it.
bool TreeEntryDialog::RelineDescendants(HTREEITEM item, int lineage, int generation, Phase phase) {
    const int childGeneration = ChildGeneration(generation);
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT)) {
        TreeNodeData* data = Data(child);
        if (phase == kWrite) {
            // Each descendant is written even if its generation stays the same, because the
            // lineage changes as well.
            if (!g_appState.database.Exec(DataFileSql::U2(g_appState.volumeName, data->id, lineage, childGeneration)))
                return false;
        } else {
            if (data->generation != childGeneration) {
                data->generation = childGeneration;
                Relabel(child, childGeneration);
            }
            data->lineage = lineage;
        }
        if (Next(child, TVGN_CHILD) != nullptr && !RelineDescendants(child, lineage, childGeneration, phase))
            return false;
    }
    return true;
}

void TreeEntryDialog::OnChangeGeneration() {
    // In a lineage-limited volume a top-level person's generation comes from the start of the
    // lineage, so it is not changed by hand here.
    if (g_appState.lineageLimited) return;
    HTREEITEM item = SelectedPerson();
    // Below the top level a generation follows from the parent's, so only a top-level person can
    // be given a new one.
    if (item == nullptr || Next(item, TVGN_PARENT) != nullptr) return;
    TreeNodeData* data = Data(item);
    InputDialog input;
    input.generation = data->generation;
    if (input.DoModal(IDD_INPUT, kInputChangeGeneration) != IDOK || input.generation == data->generation) return;
    const int value = input.generation;

    DbConnection& db = g_appState.database;
    const bool began = db.Begin();
    // The person is written first and then the descendants, whose walk starts one generation
    // further down. The tree is changed after the commit by the same walk in the apply phase.
    const bool written = began &&
                         db.Exec(DataFileSql::U1(g_appState.volumeName, data->id, value)) &&
                         RenumberDescendants(item, ChildGeneration(value), kWrite) && db.Commit(began);
    if (!written) {
        ReportWriteFailure(began, L"修改世数失败！");
        return;
    }
    data->generation = value;
    Relabel(item, value);
    RenumberDescendants(item, ChildGeneration(value), kApply);
}

// ---- Deleting

bool TreeEntryDialog::DeleteDescendants(HTREEITEM item) {
    // Deletes records from the deepest level upward and leaves the item itself to the caller. The
    // tree items stay until the commit, so the handles this walk uses remain valid and a failure
    // leaves the tree complete.
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT)) {
        if (Next(child, TVGN_CHILD) != nullptr && !DeleteDescendants(child)) return false;
        if (!g_appState.database.Exec(DataFileSql::D1(g_appState.volumeName, Data(child)->id))) return false;
    }
    return true;
}

void TreeEntryDialog::OnDelete() {
    HTREEITEM item = SelectedPerson();
    if (item == nullptr) return;
    HWND tree = tree_.GetHwnd();
    const bool hasChildren = Next(item, TVGN_CHILD) != nullptr;
    const wchar_t* question =
        hasChildren ? L"警告：您选择的节点包含子节点！\n\n确定要删除吗？" : L"您确定要删除选中的节点吗？";
    if (AppMessageBox(question, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;

    // The person and all descendants go together or not at all.
    DbConnection& db = g_appState.database;
    const bool began = db.Begin();
    const bool deleted = began && (!hasChildren || DeleteDescendants(item)) &&
                         db.Exec(DataFileSql::D1(g_appState.volumeName, Data(item)->id)) && db.Commit(began);
    if (!deleted) {
        ReportWriteFailure(began, L"删除失败！");
        ::SetFocus(tree);
        return;
    }
    // Has to come before the item is deleted, because the item's neighbours show whether its
    // lineage header is left without persons.
    if (g_appState.lineageLimited) PruneLineageNode(item);
    ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    // In a lineage-limited volume the last person and its header are two items. With the header
    // pruned above and the person deleted, the count reaches 0 and the buttons that need a tree go
    // off.
    if (::SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 0) {
        for (int id : {IDC_TREE_EXPAND_ALL, IDC_TREE_FIND, IDC_TREE_EDIT, IDC_TREE_DELETE}) EnableItem(id, false);
    }
    ::SetFocus(tree);
}

// Removes the header in front of a person who is the only one in the block and is about to leave.
// In header A, person, header B, A goes; in header A, P1, P2 it stays, since P1 is followed by a
// person and P2 is preceded by one. Call it before the person is moved or deleted.
void TreeEntryDialog::PruneLineageNode(HTREEITEM item) {
    HTREEITEM before = Next(item, TVGN_PREVIOUS);
    // A first child has no previous sibling. Its parent is a person and not a header, so the next
    // test ends the call and nothing is removed.
    if (before == nullptr) before = Next(item, TVGN_PARENT);
    if (before == nullptr || !IsHeader(before)) return;
    HTREEITEM after = Next(item, TVGN_NEXT);
    if (after == nullptr || IsHeader(after))
        ::SendMessageW(tree_.GetHwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(before));
}

// ---- Moves

bool TreeEntryDialog::ConfirmMove() {
    const DWORD answer = ExtMessageBox(L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。",
                                       MB_OKCANCEL | MB_ICONQUESTION | kExtMbDontAsk);
    // The pressed button is in the low 16 bits; the mask keeps other bits of the answer from
    // spoiling the comparison.
    return (answer & 0xFFFF) == IDOK;
}

// Moves the person in the tree only; the file stays unchanged until OnSaveMovedNodes. Drawing is
// off during the move because items may be taken out and created again.
void TreeEntryDialog::MoveSelected(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter) {
    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM moved = MoveNode(item, newParent, insertAfter, &TreeEntryDialog::OnItemMoved);
    if (moved != nullptr) ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(moved));
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);
    if (moved != nullptr) {
        // From here until ApplyTreeOrder the tree is ahead of the file, and the save button shows
        // it.
        EnableItem(IDC_TREE_SAVE_MOVES, true);
        // Selecting the moved item enabled deleting before the moves counted
        // as unsaved.
        EnableItem(IDC_TREE_DELETE, false);
    }
    ::SetFocus(tree);
}

// Moves a person in both structures that hold the order: the items of the tree control and the
// linked TreeNodeData. It returns null on failure and the same handle if nothing had to move; in
// both cases the links stay as they were.
HTREEITEM TreeEntryDialog::MoveNode(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter,
                                    TreeCtrl::MoveCallback callback) {
    TreeNodeData* data = Data(item);
    TreeNodeData* parentNode = Node(newParent);
    if (data == nullptr || parentNode == nullptr) return nullptr;
    // Resolved before the control moves anything: the handle given may be the moved item's own,
    // which is no longer valid once the item has been recreated.
    TreeNodeData* after = insertAfter == TVI_FIRST  ? nullptr
                          : insertAfter == TVI_LAST ? parentNode->lastChild
                                                    : Data(insertAfter);
    // The callback is set for this one move and cleared right after, so a later move does not run
    // with a stale one.
    tree_.SetMoveCallback(callback != nullptr ? callback : &TreeEntryDialog::OnItemRecreated, this);
    HTREEITEM moved = tree_.MoveItem(item, newParent, insertAfter);
    tree_.SetMoveCallback(nullptr, nullptr);
    // The descendants went along under the same data, in the same order.
    if (moved != nullptr && moved != item) {
        // Placed right after itself: the copy took the place the item leaves.
        if (after == data) after = data->previous;
        // The node leaves its old chain before it enters the new one; its children hang on the
        // node and go along without being relinked.
        data->Unlink();
        data->LinkAfter(parentNode, after);
    }
    return moved;
}

// Keeps the handle stored in the node current. LineageBlockEnd returns that handle and
// ApplyTreeOrder relabels through it, so a stale one would reach the control.
void TreeEntryDialog::OnItemRecreated(HTREEITEM, HTREEITEM, HTREEITEM newItem, void* context) {
    TreeNodeData* data = static_cast<TreeEntryDialog*>(context)->Data(newItem);
    if (data != nullptr) data->item = newItem;
}

// Marks the node as moved and takes its generation, and in a limited volume its lineage, from the
// new parent. For descendants this relies on the parent being reported first, since its generation
// must already be the new one.
void TreeEntryDialog::OnItemMoved(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, void* context) {
    OnItemRecreated(oldItem, newParent, newItem, context);
    TreeEntryDialog* self = static_cast<TreeEntryDialog*>(context);
    TreeNodeData* data = self->Data(newItem);
    if (data == nullptr) return;
    data->moved = 1;
    const TreeNodeData* parent = self->Data(newParent);
    // With no parent data there is nothing to derive from, so a person arriving at the top level
    // keeps the values already in the node. OnMoveToUpperLevel, and OnDetachToTop in a limited
    // volume, set them before the move.
    if (parent == nullptr) return;
    const int generation = ChildGeneration(parent->generation);
    if (data->generation != generation) {
        data->generation = generation;
        self->Relabel(newItem, generation);
    }
    if (g_appState.lineageLimited) data->lineage = parent->lineage;
}

// The control reports no parent for a top-level item but wants TVI_ROOT as the parent when
// inserting there.
HTREEITEM TreeEntryDialog::ParentOrRoot(HTREEITEM item) const {
    HTREEITEM parent = Next(item, TVGN_PARENT);
    return parent != nullptr ? parent : TVI_ROOT;
}

void TreeEntryDialog::OnMoveUp() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM previous = item != nullptr ? Next(item, TVGN_PREVIOUS) : nullptr;
    // A header as neighbour means that the person is first in the lineage block; moving above it
    // would put the person into another lineage's block.
    if (previous == nullptr || IsHeader(previous) || !ConfirmMove()) return;
    HTREEITEM before = Next(previous, TVGN_PREVIOUS);
    // The control can insert only after an item, so the target is the one before the previous. In
    // A, B, C, moving C up inserts it after A and gives A, C, B; moving B up finds nothing before
    // A and uses TVI_FIRST.
    MoveSelected(item, ParentOrRoot(item), before != nullptr ? before : TVI_FIRST);
}

void TreeEntryDialog::OnMoveDown() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM next = item != nullptr ? Next(item, TVGN_NEXT) : nullptr;
    if (next == nullptr || IsHeader(next) || !ConfirmMove()) return;
    MoveSelected(item, ParentOrRoot(item), next);
}

void TreeEntryDialog::OnMoveToUpperLevel() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM parent = item != nullptr ? Next(item, TVGN_PARENT) : nullptr;
    if (parent == nullptr || !ConfirmMove()) return;
    HTREEITEM grandparent = Next(parent, TVGN_PARENT);
    // The person becomes top-level, where OnItemMoved finds no parent to count from, so the
    // generation is lowered here: a child of generation 4 becomes 3. With a grandparent,
    // OnItemMoved sets it.
    if (grandparent == nullptr) {
        TreeNodeData* data = Data(item);
        data->generation -= 1;
        Relabel(item, data->generation);
    }
    // The old parent is the insertion point, so the person becomes its next sibling.
    MoveSelected(item, grandparent != nullptr ? grandparent : TVI_ROOT, parent);
}

void TreeEntryDialog::OnMoveToLowerLevel() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM previous = item != nullptr ? Next(item, TVGN_PREVIOUS) : nullptr;
    if (previous == nullptr || IsHeader(previous)) return;
    // Checked before the confirmation, so the user is not asked about a move that would then be
    // refused.
    if (g_appState.lineageLimited && !FitsUnder(previous, item)) return;
    if (!ConfirmMove()) return;
    MoveSelected(item, previous, TVI_LAST);
}

void TreeEntryDialog::OnDetachToTop() {
    HTREEITEM item = SelectedPerson();
    if (item == nullptr || Next(item, TVGN_PARENT) == nullptr) return;
    HTREEITEM top = item;
    // Climbs to the top-level ancestor. The person has a parent at this point, so the ancestor
    // found is a different item and can serve as the insertion point.
    for (HTREEITEM up = Next(top, TVGN_PARENT); up != nullptr; up = Next(up, TVGN_PARENT)) top = up;
    // In a limited volume the person takes over the ancestor's generation and lineage, and landing
    // right behind it stays in the same block. Otherwise the person keeps the generation it had.
    if (g_appState.lineageLimited) {
        const TreeNodeData* topData = Data(top);
        if (!AskGenerationChange(topData->generation)) return;
        TreeNodeData* data = Data(item);
        data->generation = topData->generation;
        data->lineage = topData->lineage;
        Relabel(item, data->generation);
    }
    MoveSelected(item, TVI_ROOT, top);
}

// ---- Saving the moves: the whole volume renumbered in tree order

void TreeEntryDialog::RenumberIds(TreeNodeData* first, TreeOrder& order) const {
    const bool limited = g_appState.lineageLimited != 0;
    // The places of the current node's ancestors, nearest last.
    std::vector<std::pair<const TreeNodeData*, size_t>> ancestors;
    // Numbers the persons from 1 in pre-order, parents before children, so a parent's new ID is
    // known when its children need it. For A with child B, followed by C, A gets 1, B gets 2 with
    // parent 1, and C gets 3 with parent -1.
    for (TreeNodeData* node = first; node != nullptr;) {
        // A lineage header stands for no record.
        if (node->header) {
            node = node->NextOutside(&topLevel_);
            continue;
        }
        while (!ancestors.empty() && ancestors.back().first != node->parent) ancestors.pop_back();
        // The old ID is kept beside the new one so that the plan can match the place with its
        // stored record. The new ID is the place's index plus 1, so the list must start empty.
        TreePlace place = {node->id, static_cast<int>(order.places.size()) + 1, -1, node->lineage, node->generation};
        // Top-level persons keep their own generation and lineage.
        if (!ancestors.empty()) {
            // The parent's planned values are used, not those in its node, so a corrected
            // generation carries on down the branch. The reference must not be used after the
            // push_back below, which may move the vector's contents.
            const TreePlace& parent = order.places[ancestors.back().second];
            place.parentId = parent.id;
            place.generation = ChildGeneration(parent.generation);
            if (limited) place.lineage = parent.lineage;
        }
        // Nodes and places run in parallel: the same index means the same person. Whoever removes
        // an entry from one must remove it from the other.
        order.nodes.push_back(node);
        order.places.push_back(place);
        // An index is stored and not a pointer, since the places may be relocated as the list
        // grows.
        ancestors.emplace_back(node, order.places.size() - 1);
        node = node->NextInPreOrder(&topLevel_);
    }
}

namespace {

// What the file holds, in ID order: saving writes only the records whose
// values change, since a record rewritten costs its page in the journal and
// in the file, and once a volume is in tree order a move changes few.
bool ReadStoredRecords(DbConnection& db, const wchar_t* volume, bool limited, std::vector<StoredRecord>& stored) {
    sqlite3_stmt* rows = db.PrepareRaw(DataFileSql::M5(volume));
    if (rows == nullptr) return false;
    int result;
    while ((result = sqlite3_step(rows)) == SQLITE_ROW) {
        // The types are asked before the values are read, as SQLite leaves a column's type
        // undefined after a conversion. A text '5' would also read as the number 5; the flag tells
        // the plan that it was not stored as an integer.
        const bool integers = sqlite3_column_type(rows, 1) == SQLITE_INTEGER &&
                              sqlite3_column_type(rows, 2) == SQLITE_INTEGER &&
                              (!limited || sqlite3_column_type(rows, 3) == SQLITE_INTEGER);
        stored.push_back({sqlite3_column_int64(rows, 0), sqlite3_column_int64(rows, 1),
                          sqlite3_column_int64(rows, 2), sqlite3_column_int64(rows, 3), integers});
    }
    sqlite3_finalize(rows);
    // Any other end of the loop is an error, and a plan made from a partial list would miss
    // records.
    return result == SQLITE_DONE;
}

// Steps a statement of many runs and makes it ready for the next.
bool StepAndReset(sqlite3_stmt* statement) {
    // The result is kept before the reset. Bindings survive a reset, so each run has to bind all
    // its values again, as the callers do.
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
}

// A ranged update: ?1 the number added to the IDs, ?2 and ?3 the first and
// the last ID.
bool MoveIds(sqlite3_stmt* statement, long long by, long long first, long long last) {
    sqlite3_bind_int64(statement, 1, by);
    sqlite3_bind_int64(statement, 2, first);
    sqlite3_bind_int64(statement, 3, last);
    return StepAndReset(statement);
}

// Every record that leaves its ID first moves aside, so that no new ID meets
// an old one.
bool MoveAside(DbConnection& db, const wchar_t* volume, const RenumberingPlan& plan) {
    // One prepared statement serves all ranges. With a shift of 100, the range 3 to 5 goes to 103
    // to 105.
    sqlite3_stmt* moveIds = db.PrepareRaw(DataFileSql::M2Range(volume));
    if (moveIds == nullptr) return false;
    bool written = true;
    for (size_t i = 0; i < plan.asides.size() && written; ++i)
        written = MoveIds(moveIds, plan.shift, plan.asides[i].first, plan.asides[i].last);
    sqlite3_finalize(moveIds);
    return written;
}

bool MoveBack(DbConnection& db, const wchar_t* volume, const RenumberingPlan& plan) {
    // The parent moves are built into the statement itself, while each run binds its own range and
    // distance.
    sqlite3_stmt* moveBack = db.PrepareRaw(DataFileSql::M6(volume, plan.parentMoves.data(), plan.parentMoves.size()));
    if (moveBack == nullptr) return false;
    bool written = true;
    for (size_t i = 0; i < plan.backs.size() && written; ++i)
        written = MoveIds(moveBack, plan.backs[i].by, plan.backs[i].first, plan.backs[i].last);
    sqlite3_finalize(moveBack);
    return written;
}

// Writes the records that the plan lists one by one. Each entry holds the ID where the record
// stands now and an index into the places, so these must be the very places the plan was made
// from.
bool WriteAlone(DbConnection& db, const wchar_t* volume, bool limited, const RenumberingPlan& plan,
                const std::vector<TreePlace>& places) {
    sqlite3_stmt* update =
        db.PrepareRaw(limited ? DataFileSql::M3Prepared(volume) : DataFileSql::M4Prepared(volume));
    if (update == nullptr) return false;
    bool written = true;
    for (size_t i = 0; i < plan.singles.size() && written; ++i) {
        const TreePlace& place = places[plan.singles[i].place];
        sqlite3_bind_int64(update, 1, plan.singles[i].at);
        sqlite3_bind_int(update, 2, place.id);
        sqlite3_bind_int(update, 3, place.parentId);
        sqlite3_bind_int(update, 4, place.generation);
        // Only the lineage-limited statement has a fifth parameter.
        if (limited) sqlite3_bind_int(update, 5, place.lineage);
        written = StepAndReset(update);
    }
    sqlite3_finalize(update);
    return written;
}

// AUTOINCREMENT counts on from the greatest ID the volume ever gave, and
// renumbering does not change that count by itself: a volume renumbered
// down from the ID limit would still take no new person. Where renumbering
// brought the greatest ID down, the count comes down to it in the same
// transaction; otherwise it stays as it was.
bool FollowGreatestId(DbConnection& db, const wchar_t* volume, long long greatestBefore) {
    // Read after the renumbering, inside the same transaction, so this is the new greatest ID. If
    // it was 50 and is now 40, the count is lowered to 40; if it is still 50, nothing is written.
    sqlite3_stmt* query = db.PrepareRaw(DataFileSql::M1(volume));
    if (query == nullptr) return false;
    const bool read = sqlite3_step(query) == SQLITE_ROW;
    const long long greatest = read ? sqlite3_column_int64(query, 0) : 0;
    sqlite3_finalize(query);
    if (!read) return false;
    if (greatest >= greatestBefore) return true;
    sqlite3_stmt* lower = db.PrepareRaw(DataFileSql::LowerSequence());
    if (lower == nullptr) return false;
    if (sqlite3_bind_int64(lower, 1, greatest) != SQLITE_OK || !DbConnection::BindText(lower, 2, volume)) {
        sqlite3_finalize(lower);
        return false;
    }
    return DbConnection::StepAndFinalize(lower);
}

}  // namespace

// Carries out the plan inside the caller's transaction. The first step that fails skips the rest
// and leaves the rollback to the caller.
bool TreeEntryDialog::WriteRenumbering(const RenumberingPlan& plan, const std::vector<TreePlace>& places) {
    DbConnection& db = g_appState.database;
    const wchar_t* volume = g_appState.volumeName;
    return MoveAside(db, volume, plan) && MoveBack(db, volume, plan) &&
           WriteAlone(db, volume, g_appState.lineageLimited != 0, plan, places);
}

void TreeEntryDialog::ReportWriteFailure(bool began, Written written, const wchar_t* message) {
    if (written == kIdsExhausted) {
        // The joined text is a temporary that lives until the call returns, which is long enough
        // for the message box.
        ReportWriteFailure(began, String(message) + L"\n\n" + kIdLimitReason);
    } else {
        ReportWriteFailure(began, message);
    }
}

TreeNodeData* TreeEntryDialog::FirstPerson() const {
    // Headers can stand before the first person in a lineage-limited volume. Null means that there
    // is no person at the top level, and so nothing to renumber.
    TreeNodeData* first = topLevel_.firstChild;
    while (first != nullptr && first->header) first = first->next;
    return first;
}

// Works out the new order and writes it, but neither begins nor commits and does not change the
// nodes. The caller must hold the transaction and, after the commit, pass the filled order to
// ApplyTreeOrder.
TreeEntryDialog::Written TreeEntryDialog::WriteTreeOrder(TreeOrder& order) {
    TreeNodeData* first = FirstPerson();
    if (first == nullptr) return kWritten;
    const bool limited = g_appState.lineageLimited != 0;
    // The extra one is room for the new person that StoreNewPerson links into the nodes before the
    // control has an item for it. Headers are counted too, so this may reserve more than is used.
    const size_t items = static_cast<size_t>(::SendMessageW(tree_.GetHwnd(), TVM_GETCOUNT, 0, 0)) + 1;
    order.nodes.reserve(order.nodes.size() + items);
    order.places.reserve(order.places.size() + items);
    RenumberIds(first, order);
    std::vector<StoredRecord> stored;
    stored.reserve(order.places.size());
    if (!ReadStoredRecords(g_appState.database, g_appState.volumeName, limited, stored)) return kWriteFailed;
    RenumberingPlan plan;
    // Nothing has been written by this method yet; a plan that cannot be made is reported as
    // exhausted IDs, not as a failed write.
    if (!PlanRenumbering(stored, order.places, limited, plan)) return kIdsExhausted;
    // The records are read in ID order: the last holds the greatest.
    const long long greatestBefore = stored.empty() ? 0 : stored.back().id;
    return WriteRenumbering(plan, order.places) &&
                   FollowGreatestId(g_appState.database, g_appState.volumeName, greatestBefore)
               ? kWritten
               : kWriteFailed;
}

// Copies the committed places into the nodes. Before the commit this would leave the tree with IDs
// the file does not hold if the transaction were rolled back.
void TreeEntryDialog::ApplyTreeOrder(const TreeOrder& order) {
    for (size_t i = 0; i < order.nodes.size(); ++i) {
        TreeNodeData* data = order.nodes[i];
        const TreePlace& place = order.places[i];
        data->moved = 0;
        data->id = place.id;
        data->lineage = place.lineage;
        // Only a changed generation needs a new label, as the ID and the lineage are copied
        // without relabeling.
        if (data->generation != place.generation) {
            data->generation = place.generation;
            Relabel(data->item, place.generation);
        }
    }
    HWND tree = tree_.GetHwnd();
    EnableItem(IDC_TREE_SAVE_MOVES, false);
    ::InvalidateRect(tree, nullptr, TRUE);
    // MoveSelected switched deleting off while moves were unsaved, so the state of the selection
    // is worked out again now that the moved marks are cleared.
    UpdateSelectionState(TreeView_GetSelection(tree));
}

void TreeEntryDialog::OnSaveMovedNodes() {
    if (FirstPerson() == nullptr) return;
    // Renumbering hands out IDs from the tree alone, so a record that is not in the tree would get
    // no place in the new order.
    if (volumeIncomplete_) {
        ReportWriteFailure(false, L"保存所移动的节点失败！\n\n本分卷有谱文未能读出，而保存移动要重排整个分卷的编号。");
        return;
    }
    DbConnection& db = g_appState.database;
    TreeOrder order;
    const bool began = db.Begin();
    Written written = began ? WriteTreeOrder(order) : kWriteFailed;
    // A failed commit counts as a failed write, so the rollback and the message follow and the
    // moves stay unsaved in the tree.
    if (written == kWritten && !db.Commit(began)) written = kWriteFailed;
    if (written != kWritten) {
        ReportWriteFailure(began, written, L"保存所移动的节点失败！");
        return;
    }
    ApplyTreeOrder(order);
}
