// Adding a person: as a new top-level person, as the next sibling or as the
// last child of the selected person. The record is stored first; only a
// stored record enters the tree.

#include <sqlite3.h>

#include "app/AppState.h"
#include "app/InputDialog.h"
#include "app/InputFilter.h"
#include "app/TreeEntryDialog.h"
#include "genealogy/text/EntryParser.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/Statements.h"
#include "ui/framework/MessageBox.h"

namespace {

// In old-book mode every person belongs to a lineage of the old book.
bool LineageChosen(int selectedLineage) {
    // -1 stands for no lineage chosen, which matters only in old-book mode.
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

// The flags choose the place: (true, true) adds a top-level person, (true, false) a sibling after
// the selection, and (false, false) a last child. The steps are to build the text, find the place,
// store the record and then extend the tree. The input fields are cleared only at the very end, so
// a refused or failed add leaves what was typed for another try.
void TreeEntryDialog::AddRecord(bool siblingOrRoot, bool root) {
    const bool limited = g_appState.lineageLimited != 0;
    DbConnection& db = g_appState.database;

    String text;
    GetWindowTextString(Item(IDC_ENTRY_TEXT), text);
    String stored;
    String name;
    if (limited) {
        name = GetDlgItemText(IDC_ENTRY_NAME);
        if (name.IsEmpty()) return;
        if (!InputFilter::NamePartsAreJoinable(GetHwnd(), {IDC_ENTRY_NAME, IDC_ENTRY_FATHER, IDC_ENTRY_REAL_NAME}))
            return;
        // The stored text starts with name, father and real name in this order, followed by the
        // entry text. Whoever reads it relies on that order, so the parts are checked before they
        // are joined.
        stored = name + L"，" + GetDlgItemText(IDC_ENTRY_FATHER) + L"，" + GetDlgItemText(IDC_ENTRY_REAL_NAME) +
                 L"，" + text;
    } else {
        // The parse rewrites the text it is given.
        String copy = text;
        EntryParser parser;
        ParsedEntry entry;
        if (!parser.Parse(copy, entry, 0)) {
            parser.ReportError();
            ::SetFocus(Item(IDC_ENTRY_TEXT));
            return;
        }
        // The text goes to the file as typed; the parse only rejects bad input and yields the name
        // for the tree label.
        stored = text;
        name = entry.name;
    }

    // -1 marks a record without a parent. The renumbering of the volume uses the same value for
    // top-level persons.
    int parentId = -1;
    bool renumberAfter = false;
    // Outside old-book mode no lineage is chosen, and the column holds the volume's ID instead.
    int lineage = g_appState.laopu ? selectedLineage : static_cast<int>(g_appState.volumeId);
    int generation = 0;
    HTREEITEM parentItem = TVI_ROOT;
    HTREEITEM insertAfter = TVI_LAST;
    if (root) {
        if (!limited) {
            InputDialog input;
            if (input.DoModal(IDD_INPUT, kInputRootGeneration) != IDOK) return;
            generation = input.generation;
            HTREEITEM top = TreeView_GetSelection(tree_.GetHwnd());
            // Climbs from the selection to its top-level ancestor, so that the new root goes in
            // after that whole tree. With nothing selected, top stays null and the item goes to
            // the end.
            for (HTREEITEM up = top; up != nullptr; up = Next(up, TVGN_PARENT)) top = up;
            if (top != nullptr) insertAfter = top;
        } else {
            generation = db.QueryInt(DataFileSql::A2(selectedLineage));
            // The end of the lineage's block, found when the item goes in.
            parentItem = nullptr;
        }
    } else {
        HTREEITEM selected = SelectedPerson();
        if (selected == nullptr) {
            AppMessageBox(L"请从左侧的树形列表中选择一个参考节点！", MB_OK | MB_ICONEXCLAMATION);
            ::SetFocus(tree_.GetHwnd());
            return;
        }
        const TreeNodeData* self = Data(selected);
        if (siblingOrRoot) {
            HTREEITEM parent = Next(selected, TVGN_PARENT);
            insertAfter = selected;
            if (parent != nullptr) {
                const TreeNodeData* parentData = Data(parent);
                parentId = parentData->id;
                // Taken from the parent rather than the selected sibling, as for any child: a
                // parent of generation 4 gives 5.
                generation = parentData->generation + 1;
                parentItem = parent;
                if (limited) lineage = parentData->lineage;
            } else {
                generation = self->generation;
                // The new root stands between two others: only renumbering
                // the volume keeps it there when the tree is loaded again.
                renumberAfter = Next(selected, TVGN_NEXT) != nullptr;
                if (limited) lineage = self->lineage;
            }
        } else {
            const int limit = g_appState.generationsPerLineage;
            // With a limit of 5, a person at level 3 may still get a child (3 + 2 = 5), but one at
            // level 4 may not (4 + 2 = 6).
            if (limit != 0 && tree_.GetLevel(selected) + 2 > limit) {
                String message;
                message.Format(L"添加失败：您设定的宗谱为每个世系管理 %u 世，不能再向下添加子女！\n\n"
                               L"　　如果要继续添加，请用“添加为根节点”添加！",
                               static_cast<unsigned>(limit));
                AppMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            parentId = self->id;
            generation = self->generation + 1;
            parentItem = selected;
            if (limited) lineage = self->lineage;
        }
    }

    const String notes = GetDlgItemText(IDC_ENTRY_NOTES);
    const String house = GetDlgItemText(IDC_ENTRY_HOUSE);
    const String branch = GetDlgItemText(IDC_ENTRY_BRANCH);
    const String sideTitle = GetDlgItemText(IDC_ENTRY_SIDE_TITLE);
    sqlite3_stmt* insert = db.PrepareRaw(
        DataFileSql::A1(g_appState.volumeName, lineage, parentId, generation));
    // The numbers are the parameter positions of the insert statement, so a change to either has
    // to be made in both. The chain stops at the first bind that fails.
    const bool bound = insert != nullptr && DbConnection::BindText(insert, 1, stored) &&
                       DbConnection::BindBuffer(insert, 2, photo1) && DbConnection::BindBuffer(insert, 3, photo2) &&
                       DbConnection::BindText(insert, 4, notes) && DbConnection::BindText(insert, 5, house) &&
                       DbConnection::BindText(insert, 6, branch) && DbConnection::BindText(insert, 7, sideTitle);
    // Finalized here only when the step below is not reached, since a statement must not be
    // finalized twice. A null statement from a failed prepare is fine.
    if (!bound) sqlite3_finalize(insert);
    if (!bound || !DbConnection::StepAndFinalize(insert)) {
        AppMessageBox(L"保存失败！", MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return;
    }

    // Read right after the insert, because a further insert on this connection would replace the
    // value.
    const int id = static_cast<int>(db.LastInsertRowid());
    InsertTreeItem(id, lineage, generation, EntryParser::ExpandAncestorSuffix(name), parentItem, insertAfter);
    // Has to follow the insertion into the tree: the renumbering walks the tree and numbers
    // persons in its order. It also replaces the ID just given, in the file and in the item's
    // data, and saves any moves still pending.
    if (renumberAfter) OnSaveMovedNodes();
    // The photos are released only once the record is stored, so a failed add can be repeated with
    // them.
    photo1.Free();
    photo2.Free();
    ClearInput();
    ::SetFocus(Item(limited ? IDC_ENTRY_NAME : IDC_ENTRY_TEXT));
}

// A null parent asks for the end of the lineage's block, whose header is created when the lineage
// has none yet. Otherwise parent and insertAfter name the place directly. The new item becomes the
// selection; null is returned when it could not be inserted.
HTREEITEM TreeEntryDialog::InsertTreeItem(int id, int lineage, int generation, const wchar_t* name,
                                          HTREEITEM parent, HTREEITEM insertAfter) {
    if (parent == nullptr) {
        insertAfter = LineageBlockEnd(lineage);
        if (insertAfter == nullptr) insertAfter = InsertLineageNode(lineage);
        parent = TVI_ROOT;
    }
    TreeNodeData* parentNode = Node(parent);
    // TVI_LAST and TVI_FIRST are markers, not items, and are turned into a preceding sibling
    // before any item data is looked up. Among the children A and B, TVI_LAST gives B and
    // TVI_FIRST gives null, meaning no predecessor.
    TreeNodeData* after = insertAfter == TVI_LAST    ? parentNode->lastChild
                          : insertAfter == TVI_FIRST ? nullptr
                                                     : Data(insertAfter);
    TreeNodeData* data = TreeNodeData::Create(id, lineage, generation);
    HTREEITEM item = InsertNode(data, FormatTreeItemLabel(name, generation), 0, parentNode, after);
    if (item == nullptr) {
        // A node that did not get into the tree has no other owner.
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

// The top level is a flat list in which each header is followed by the persons of its lineage. For
// H1, A, B, H2, C the block of H1 ends at B. A header with nobody after it is its own end, and
// null tells the caller that the lineage has no header yet.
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
