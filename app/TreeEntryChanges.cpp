// Editing, generation changes, deleting, moving and renumbering. Every change
// of stored records runs in one transaction that this handler owns: all its
// statements are written and checked first, and the tree follows only after
// the commit. A failure rolls the whole change back and is reported; the tree
// then still shows what the data file holds.

#include <vector>

#include "app/AppState.h"
#include "app/InputDialog.h"
#include "app/TreeEntryDialog.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/Statements.h"
#include "ui/framework/MessageBox.h"

namespace {

const wchar_t kGenerationWillChange[] =
    L"注意：此人的世数将会自动改变为第 %u 世，并且\n\n　　　他后代的世数也会自动跟着改变！！！\n\n\n您确定要继续吗？";

bool AskGenerationChange(int generation) {
    String question;
    question.Format(kGenerationWillChange, static_cast<unsigned>(generation));
    return AppMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace

// The rollback comes before the message box: the box is modal, and the transaction would otherwise
// stay open until the user answers. The flag is what Begin returned, so it tells the rollback
// whether this handler's transaction was started.
void TreeEntryDialog::ReportWriteFailure(bool began, const wchar_t* message) {
    g_appState.database.Rollback(began);
    AppMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

// ---- Generations and lineages of a subtree

bool TreeEntryDialog::RenumberDescendants(HTREEITEM item, int generation, Phase phase) {
    // The generation passed in is that of the item's children, not of the item: for a person of
    // generation 3 the caller passes 4, and grandchildren get 5. The write phase changes only the
    // file and the apply phase only the tree, both by the same walk.
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT)) {
        TreeNodeData* data = Data(child);
        if (phase == kWrite) {
            if (!g_appState.database.Exec(
                    DataFileSql::U1(g_appState.volumeName, data->id, static_cast<unsigned>(generation))))
                return false;
        } else {
            data->generation = generation;
            Relabel(child, generation);
        }
        if (Next(child, TVGN_CHILD) != nullptr && !RenumberDescendants(child, generation + 1, phase)) return false;
    }
    return true;
}

bool TreeEntryDialog::RelineDescendants(HTREEITEM item, int lineage, int generation, Phase phase) {
    // Here the generation passed in is the item's own, unlike in RenumberDescendants, and the
    // children's is derived from it.
    const int childGeneration = generation + 1;
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT)) {
        TreeNodeData* data = Data(child);
        if (phase == kWrite) {
            if (!g_appState.database.Exec(DataFileSql::U2(g_appState.volumeName, data->id, lineage,
                                                          static_cast<unsigned>(childGeneration))))
                return false;
        } else {
            // The label shows the generation but not the lineage, so it is rebuilt only when the
            // generation differs.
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
    if (g_appState.lineageLimited) return;
    HTREEITEM item = SelectedPerson();
    // Only a top-level person's generation can be typed; further down it follows from the parent.
    if (item == nullptr || Next(item, TVGN_PARENT) != nullptr) return;
    TreeNodeData* data = Data(item);
    InputDialog input;
    input.generation = data->generation;
    if (input.DoModal(IDD_INPUT, kInputChangeGeneration) != IDOK || input.generation == data->generation) return;
    const int value = input.generation;

    DbConnection& db = g_appState.database;
    const bool began = db.Begin();
    // The order is the person, the descendants, then the commit, and the first failure skips the
    // rest. The commit counts as part of the success, so one that fails is rolled back as well and
    // leaves the tree as it was.
    const bool written = began &&
                         db.Exec(DataFileSql::U1(g_appState.volumeName, data->id, static_cast<unsigned>(value))) &&
                         RenumberDescendants(item, value + 1, kWrite) && db.Commit(began);
    if (!written) {
        ReportWriteFailure(began, L"修改世数失败！");
        return;
    }
    data->generation = value;
    Relabel(item, value);
    // The result is not tested, because only the write phase can return false.
    RenumberDescendants(item, value + 1, kApply);
}

// ---- Deleting

bool TreeEntryDialog::DeleteDescendants(HTREEITEM item) {
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT)) {
        // Descendants go before their parent, the deepest first. The walk reads the tree, which
        // does not change while the records are deleted, so going on to the next sibling stays
        // valid.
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
    // Has to run while the item is still in the tree, because it judges the header by the item's
    // neighbours.
    if (g_appState.lineageLimited) PruneLineageNode(item);
    ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    // Headers count as items too. The count reaches 0 in lineage-limited mode only because the
    // header of the last person was removed just before.
    if (::SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 0) {
        for (int id : {IDC_TREE_EXPAND_ALL, IDC_TREE_FIND, IDC_TREE_EDIT, IDC_TREE_DELETE}) EnableItem(id, false);
    }
    ::SetFocus(tree);
}

// Deletes the header above an item that is the last person of its block: a header directly before
// it, and nothing or another header directly after it. In H1, A, H2, B deleting A removes H1 too;
// in H1, A, C it stays. For a person further down, the fallback to the parent finds a person, not
// a header, and nothing happens.
void TreeEntryDialog::PruneLineageNode(HTREEITEM item) {
    HTREEITEM before = Next(item, TVGN_PREVIOUS);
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
    // Only the low word holds the button, so the rest of the answer is masked off before the
    // comparison.
    return (answer & 0xFFFF) == IDOK;
}

// Changes the tree alone; the file keeps the old order and parents until the moves are saved. The
// moved item comes back as the returned handle, which is the one to use afterwards. Redrawing is
// switched off for the duration and has to be switched on again whether or not the move succeeded.
void TreeEntryDialog::MoveSelected(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter) {
    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    tree_.SetMoveCallback(&TreeEntryDialog::OnItemMoved, this);
    HTREEITEM moved = tree_.MoveItem(item, newParent, insertAfter);
    if (moved != nullptr) ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(moved));
    // The callback holds a pointer to this dialog and is meant for this one move, so it is taken
    // out again.
    tree_.SetMoveCallback(nullptr, nullptr);
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);
    if (moved != nullptr) {
        EnableItem(IDC_TREE_SAVE_MOVES, true);
        // Selecting the moved item enabled deleting before the moves counted
        // as unsaved.
        EnableItem(IDC_TREE_DELETE, false);
    }
    ::SetFocus(tree);
}

// Marks the item as moved and fits it to its new parent: under a parent of generation 4 it becomes
// 5. Without a parent's data the item keeps its generation and lineage, so a handler that moves a
// person to the top level sets them before the move.
void TreeEntryDialog::OnItemMoved(HTREEITEM, HTREEITEM newParent, HTREEITEM newItem, void* context) {
    TreeEntryDialog* self = static_cast<TreeEntryDialog*>(context);
    TreeNodeData* data = self->Data(newItem);
    if (data == nullptr) return;
    data->moved = 1;
    const TreeNodeData* parent = self->Data(newParent);
    if (parent == nullptr) return;
    const int generation = parent->generation + 1;
    if (data->generation != generation) {
        data->generation = generation;
        self->Relabel(newItem, generation);
    }
    if (g_appState.lineageLimited) data->lineage = parent->lineage;
}

HTREEITEM TreeEntryDialog::ParentOrRoot(HTREEITEM item) const {
    HTREEITEM parent = Next(item, TVGN_PARENT);
    // A top-level item has no parent handle, and the move needs TVI_ROOT in its place.
    return parent != nullptr ? parent : TVI_ROOT;
}

void TreeEntryDialog::OnMoveUp() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM previous = item != nullptr ? Next(item, TVGN_PREVIOUS) : nullptr;
    // A header directly above means the person is already first in its lineage; going past it
    // would put the person into another lineage's block.
    if (previous == nullptr || IsHeader(previous) || !ConfirmMove()) return;
    HTREEITEM before = Next(previous, TVGN_PREVIOUS);
    // Items are inserted after another, so moving up means going after the one before the
    // previous. In A, B, C moving C inserts it after A, giving A, C, B. Moving B finds nothing
    // before A and uses TVI_FIRST.
    MoveSelected(item, ParentOrRoot(item), before != nullptr ? before : TVI_FIRST);
}

void TreeEntryDialog::OnMoveDown() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM next = item != nullptr ? Next(item, TVGN_NEXT) : nullptr;
    // A header below ends the lineage's block, just as one above starts it.
    if (next == nullptr || IsHeader(next) || !ConfirmMove()) return;
    MoveSelected(item, ParentOrRoot(item), next);
}

void TreeEntryDialog::OnMoveToUpperLevel() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM parent = item != nullptr ? Next(item, TVGN_PARENT) : nullptr;
    if (parent == nullptr || !ConfirmMove()) return;
    HTREEITEM grandparent = Next(parent, TVGN_PARENT);
    if (grandparent == nullptr) {
        TreeNodeData* data = Data(item);
        // The person becomes top-level, where the move callback has no parent to count from. A
        // child of a generation 3 person therefore goes from 4 to 3 here, after the confirmation,
        // so that a refusal changes nothing. With a grandparent the callback does it.
        data->generation -= 1;
        Relabel(item, data->generation);
    }
    MoveSelected(item, grandparent != nullptr ? grandparent : TVI_ROOT, parent);
}

void TreeEntryDialog::OnMoveToLowerLevel() {
    HTREEITEM item = SelectedPerson();
    HTREEITEM previous = item != nullptr ? Next(item, TVGN_PREVIOUS) : nullptr;
    if (previous == nullptr || IsHeader(previous)) return;
    // Tested before the question, so that the user is not asked to confirm a move that would be
    // refused.
    if (g_appState.lineageLimited && !FitsUnder(previous, item)) return;
    if (!ConfirmMove()) return;
    // The person becomes the last child of the sibling above it; the callback sets the generation
    // from that new parent.
    MoveSelected(item, previous, TVI_LAST);
}

void TreeEntryDialog::OnDetachToTop() {
    HTREEITEM item = SelectedPerson();
    if (item == nullptr || Next(item, TVGN_PARENT) == nullptr) return;
    HTREEITEM top = item;
    // Climbs to the top-level ancestor. The person is placed right after it, which in
    // lineage-limited mode keeps it within the same lineage's block.
    for (HTREEITEM up = Next(top, TVGN_PARENT); up != nullptr; up = Next(up, TVGN_PARENT)) top = up;
    if (g_appState.lineageLimited) {
        const TreeNodeData* topData = Data(top);
        if (!AskGenerationChange(topData->generation)) return;
        TreeNodeData* data = Data(item);
        // In this mode the detached person starts at the generation of its former top-level
        // ancestor, and the question above replaces the usual move question. In the other modes
        // the person keeps its generation.
        data->generation = topData->generation;
        data->lineage = topData->lineage;
        Relabel(item, data->generation);
    }
    MoveSelected(item, TVI_ROOT, top);
}

// ---- Saving the moves: the whole volume renumbered in tree order

bool TreeEntryDialog::RenumberIds(HTREEITEM item, int parentId, int lineage, int generation, int& counter, int shift,
                                  std::vector<Renumbering>& plan) {
    // Walks the item, its following siblings and all their descendants, each parent before its
    // children, so a parent's new ID is known when its children are written. The counter is shared
    // by reference through the recursion: A with children B and C, followed by D, get 1, 2, 3 and
    // 4, and B and C get 1 as parent.
    const bool limited = g_appState.lineageLimited != 0;
    DbConnection& db = g_appState.database;
    for (; item != nullptr; item = Next(item, TVGN_NEXT)) {
        const TreeNodeData* data = Data(item);
        // A header has no record of its own and uses up no ID.
        if (data->header) continue;
        int ownLineage = data->lineage;
        int ownGeneration = data->generation;
        // Top-level persons keep their own generation and lineage.
        if (parentId != -1) {
            ownGeneration = generation;
            if (limited) ownLineage = lineage;
        }
        ++counter;
        // The rows have already been shifted in the file, while the tree still holds the old IDs.
        // With a greatest ID of 10 the shift is 11, so person 4 is found at 15.
        const int oldId = data->id + shift;
        const bool written =
            limited ? db.Exec(DataFileSql::M3(g_appState.volumeName, oldId, counter, ownLineage, parentId, ownGeneration))
                    : db.Exec(DataFileSql::M4(g_appState.volumeName, oldId, counter, parentId, ownGeneration));
        if (!written) return false;
        // The new values are only noted here; the tree takes them over after the commit, so a
        // failure part-way leaves it unchanged.
        plan.push_back({item, counter, ownLineage, ownGeneration});
        HTREEITEM child = Next(item, TVGN_CHILD);
        if (child != nullptr && !RenumberIds(child, counter, ownLineage, ownGeneration + 1, counter, shift, plan))
            return false;
    }
    return true;
}

// Gives every person of the volume a new ID in tree order, which also brings parents, generations
// and, in lineage-limited mode, lineages in the file up to date. Adding a root between two others
// ends here too, not just the saving of moves.
void TreeEntryDialog::OnSaveMovedNodes() {
    HWND tree = tree_.GetHwnd();
    HTREEITEM first = TreeView_GetRoot(tree);
    while (first != nullptr && IsHeader(first)) first = Next(first, TVGN_NEXT);
    if (first == nullptr) return;
    const TreeNodeData* firstData = Data(first);

    DbConnection& db = g_appState.database;
    const int greatestId = db.QueryInt(DataFileSql::M1(g_appState.volumeName));
    // Every ID first moves past the greatest, so that no new ID meets an old one.
    const int shift = greatestId + 1;
    std::vector<Renumbering> plan;
    // The count includes headers, so it is enough for all persons.
    plan.reserve(static_cast<size_t>(::SendMessageW(tree, TVM_GETCOUNT, 0, 0)));
    int counter = 0;
    // A negative greatest ID stops the work before a transaction is opened.
    const bool began = greatestId >= 0 && db.Begin();
    // The shift has to come first: without it, giving a person ID 1 could collide with the record
    // that still holds 1. With -1 as parent, the lineage and generation passed on are not used, as
    // top-level persons keep their own.
    const bool written = began && db.Exec(DataFileSql::M2(g_appState.volumeName, shift)) &&
                         RenumberIds(first, -1, firstData->lineage, firstData->generation, counter, shift, plan) &&
                         db.Commit(began);
    if (!written) {
        ReportWriteFailure(began, L"保存所移动的节点失败！");
        return;
    }
    for (const Renumbering& change : plan) {
        TreeNodeData* data = Data(change.item);
        data->moved = 0;
        // IDs can change for persons who were not moved as well, so an ID remembered elsewhere
        // from before this point may name someone else.
        data->id = change.id;
        data->lineage = change.lineage;
        if (data->generation != change.generation) {
            data->generation = change.generation;
            Relabel(change.item, change.generation);
        }
    }
    EnableItem(IDC_TREE_SAVE_MOVES, false);
    ::InvalidateRect(tree, nullptr, TRUE);
    // A move switched deleting off; the selection's state is worked out again now that the moves
    // are stored.
    UpdateSelectionState(TreeView_GetSelection(tree));
}
