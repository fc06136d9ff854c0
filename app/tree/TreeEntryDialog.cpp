// The tree-entry dialog as a whole: initialisation, lineage headers and the
// lineage combo box, the button states that follow the selection, drawing,
// finding, keyboard navigation, closing. Loading the tree is in
// TreeEntryLoad.cpp.

#include "app/tree/TreeEntryDialog.h"

#include <climits>

#include "app/AppState.h"
#include "app/Generation.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/LineageDialog.h"
#include "app/dialogs/PhotoDialog.h"
#include "app/editor/EntryChecker.h"
#include "app/editor/EntryEdit.h"
#include "app/editor/InputFilter.h"
#include "foundation/ModuleState.h"
#include "genealogy/text/LineageName.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/Statements.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/ProgressDialog.h"

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so 0xE1FFFF is blue 0xE1, green 0xFF and red 0xFF. Read as
// an RGB web colour it would be pale cyan instead.
const COLORREF kBackground = 0xE1FFFF;  // light yellow
const UINT kFindNextMessage = FindDialog::kFindNextMessage;

// One row per button. The row's index is also the index of its loaded icon in icons_, so rows and
// icons stay in step.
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
// The same count is written out in SetUpToolButtons, and icons_ needs a slot for each row. A new
// row therefore means changing all three, and it must go before the generation row, which has to
// stay last.
static_assert(sizeof(kToolButtons) / sizeof(kToolButtons[0]) == 11, "one icon per tool button");

}  // namespace

// The text and name fields share OnTextChanged because the mode decides which of them is the
// required one. TVN_DELETEITEMW has to stay mapped, since its handler is what releases the data of
// an item the tree drops.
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

TreeEntryDialog::TreeEntryDialog()
    : selectedLineage(-1), topLevel_{}, icons_{}, volumeIncomplete_(false), fileUnreadable_(false) {
    // topLevel_ is the data side of the tree's invisible root. Holding TVI_ROOT as its item lets
    // InsertNode pass parent->item for a top-level node exactly as for a deeper one.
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

// The order counts: the tree has to be attached before ShowVolume inserts items into it, and the
// tooltip created before SetUpToolButtons adds to it. The button states at the end come after
// loading because selecting an item there can change them.
BOOL TreeEntryDialog::OnInitDialog() {
    // The dialog works on the shared connection and does not open it, so it must be open before
    // the dialog is created. OnDestroy closes it.
    DbConnection& db = g_appState.database;
    // The whole volume stays in memory for the dialog: loading reads every
    // record twice (count, then rows in tree order), and saving moves rewrites
    // every record twice; with SQLite's default 2 MB cache a large volume
    // went back to the file, through the page cipher, for nearly every row.
    db.Exec(DataFileSql::kEntryCacheSize);
    ::SetWindowTextW(GetHwnd(), EntryDialogTitle());

    // Both ways out of this method destroy the progress window, and the failing one does so before
    // its message box, which would otherwise share the screen with it.
    ProgressDialog progress;
    progress.Create(L"请稍候...", false, 3, 300);
    const int recordCount = db.QueryInt(DataFileSql::T2(g_appState.volumeName));
    progress.SetRange(0, recordCount > 0 ? recordCount : 0);
    progress.SetText(L"正在读取族丁结构图，请稍候...");

    toolTip_.Create(GetHwnd(), TTS_ALWAYSTIP);
    ResizableDialog::OnInitDialog();
    AnchorControls();
    // The enabled state of the save-moves button doubles as the record that unsaved moves exist:
    // UpdateSelectionState and OnCancel read it. It must therefore start disabled. The other
    // buttons here wait for a selected person.
    for (int id : {IDC_ENTRY_ADD_SIBLING, IDC_TREE_EDIT, IDC_TREE_DELETE, IDC_TREE_DETACH, IDC_TREE_MOVE_UP,
                   IDC_TREE_MOVE_DOWN, IDC_TREE_LEVEL_UP, IDC_TREE_LEVEL_DOWN, IDC_TREE_SAVE_MOVES})
        EnableItem(id, false);
    SetUpEditors();
    SetUpToolButtons();
    // -1 stands for no lineage chosen, the same value OnLineageSelected stores when the combo box
    // has no selection.
    selectedLineage = -1;
    SetUpTree();
    ShowVolume(progress, recordCount);
    if (fileUnreadable_) {
        // Nothing of the volume is shown: a part taken for the whole would
        // have persons typed again who are in the file.
        progress.Destroy();
        AppMessageBox(DamageWarning::UnreadableText(), MB_OK | MB_ICONSTOP);
        EndDialog(IDCANCEL);
        return TRUE;
    }

    AttachFieldFilters();
    // The adding buttons need the required field filled. OnTextChanged switches them on with the
    // first character typed.
    EnableItem(IDOK, false);
    EnableItem(IDC_ENTRY_ADD_ROOT, false);
    // Expanding and finding need an item in the tree but no selection: OnExpandAll falls back to
    // the first top-level item.
    const bool hasItems = ::SendMessageW(tree_.GetHwnd(), TVM_GETCOUNT, 0, 0) > 0;
    EnableItem(IDC_TREE_EXPAND_ALL, hasItems);
    EnableItem(IDC_TREE_FIND, hasItems);
    progress.Destroy();
    return TRUE;
}

// The tree is the one control that stretches in both directions, so it takes up the room gained
// when the dialog grows, while the other controls move, stay put or stretch one way.
void TreeEntryDialog::AnchorControls() {
    const bool laopu = g_appState.laopu != 0;
    const bool limited = g_appState.lineageLimited != 0;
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
        // The button starts disabled because nothing is selected yet. UpdateSelectionState enables
        // it for persons without a parent.
        AddAnchor(IDC_TREE_GENERATION, kAnchorMove, kAnchorFixed);
        EnableItem(IDC_TREE_GENERATION, false);
    }
}

void TreeEntryDialog::SetUpEditors() {
    HWND editor = Item(IDC_ENTRY_TEXT);
    EntryEdit::Setup(editor, kEntryTextFlags);
    EntryEdit::Attach(editor, kEntryTextFlags);
    InputFilter::Attach(Item(IDC_ENTRY_NOTES), kPlainFieldFlags | kInputEnterInsertsMark | kInputCtrlEnterPressesOk);
    // WM_SETFONT hands over a handle without ownership, so the font has to outlive the notes and
    // preview controls that draw with it. It is a member for that reason and is deleted in
    // OnDestroy.
    editorFont_.CreatePointFont(115, L"宋体");
    // Kept for the life of the dialog because OnCtlColor returns this same brush at each repaint.
    backgroundBrush_.Attach(::CreateSolidBrush(kBackground));
    ::SendMessageW(Item(IDC_ENTRY_NOTES), WM_SETFONT, reinterpret_cast<WPARAM>(editorFont_.GetFont()), FALSE);
    ::SendMessageW(Item(IDC_TREE_PREVIEW), WM_SETFONT, reinterpret_cast<WPARAM>(editorFont_.GetFont()), FALSE);
}

void TreeEntryDialog::SetUpToolButtons() {
    // Ten leaves out the last row, the generation button, which AnchorControls hides in this mode.
    // Its icon slot then stays null, and OnDestroy passes over it.
    const int buttons = g_appState.lineageLimited != 0 ? 10 : 11;
    for (int i = 0; i < buttons; ++i) {
        // Loaded without LR_SHARED, so the dialog owns each icon. BM_SETIMAGE does not take it
        // over either, which is why OnDestroy destroys them.
        icons_[i] = static_cast<HICON>(::LoadImageW(GetModuleInstance(), MAKEINTRESOURCEW(kToolButtons[i].icon),
                                                    IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        HWND button = Item(kToolButtons[i].id);
        ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icons_[i]));
        toolTip_.AddTool(button, kToolButtons[i].tip, nullptr, 0);
    }
}

void TreeEntryDialog::SetUpTree() {
    if (imageList_.Create(20, 20, ILC_COLOR24 | ILC_MASK, 1, 1)) {
        GdiObject bitmap;
        // Black is the mask colour, so black pixels of the bitmap come out transparent. The image
        // list keeps its own copy, and the bitmap object need not outlive this block.
        if (bitmap.LoadBitmap(IDB_TREE_ITEM)) ImageList_AddMasked(imageList_.Get(), bitmap.GetBitmap(), RGB(0, 0, 0));
    }
    // Everything that goes through tree_ depends on this attachment. Before it there is no window
    // behind the wrapper.
    tree_.Attach(Item(IDC_TREE));
    HWND tree = tree_.GetHwnd();
    ::SendMessageW(tree, TVM_SETITEMHEIGHT, 24, 0);
    ::SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList_.Get()));
    ::SendMessageW(tree, TVM_SETBKCOLOR, 0, kBackground);
}

// Checks the file, loads the tree, then fills the lineage list and selects the node LoadTree
// returned. That selection raises TVN_SELCHANGED, which brings the preview and the buttons into
// line; with a null node nothing is selected here.
void TreeEntryDialog::ShowVolume(ProgressDialog& progress, int recordCount) {
    // The quick check finds a damaged page anywhere in the file, not only
    // where the tree reads. With the cache OnInitDialog sets, the pages it
    // reads serve the tree's read as well.
    bool damaged = damageWarning_.Check(g_appState.database);
    HTREEITEM newest = LoadTree(progress, recordCount, damaged);
    // OnInitDialog reports this case itself and closes the dialog, so neither the damage note nor
    // the combo box is wanted.
    if (fileUnreadable_) return;
    if (damaged) damageWarning_.Note();
    if (g_appState.laopu != 0) FillLineageCombo();
    if (newest != nullptr) {
        HWND tree = tree_.GetHwnd();
        ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(newest));
        ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(newest));
    }
}

void TreeEntryDialog::AttachFieldFilters() {
    for (int id : {IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE})
        InputFilter::Attach(Item(id), kInputCtrlEnterPressesOk);
    if (g_appState.lineageLimited != 0) {
        for (int id : {IDC_ENTRY_NAME, IDC_ENTRY_FATHER, IDC_ENTRY_REAL_NAME})
            InputFilter::Attach(Item(id), kNamePartFlags);
    }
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

// Builds the data and label for a lineage's header bar. If the lineage has no row, or the query
// fails, the label is still made, from generation 0 and an empty name. The caller owns the
// returned node until it has been inserted in the tree.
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
    // This mark keeps the node out of what is meant for persons: SelectedPerson and
    // UpdateSelectionState turn it away, OnFindNext steps over it, and OnTreeCustomDraw paints it
    // as a grey bar.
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
    // A failed insertion leaves the node in neither the tree nor the list of children, so nothing
    // else would free it.
    if (header == nullptr) delete data;
    return header;
}

// Adds a node to the tree view and to the TreeNodeData links together, so both keep the same
// order. A null after means first place. With children A, B and C, after C gives TVI_LAST and
// after A gives A's own item. On failure it returns null and the data still belongs to the caller.
HTREEITEM TreeEntryDialog::InsertNode(TreeNodeData* data, const wchar_t* label, UINT state, TreeNodeData* parent,
                                      TreeNodeData* after) {
    // The tree view finds TVI_FIRST and TVI_LAST without searching its items.
    HTREEITEM insertAfter = after == nullptr ? TVI_FIRST : after == parent->lastChild ? TVI_LAST : after->item;
    // TVIS_EXPANDED is the state mask, so of the bits in state the expanded one alone takes
    // effect.
    HTREEITEM item = tree_.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE, label, 0,
                                      0, state, TVIS_EXPANDED, reinterpret_cast<LPARAM>(data), parent->item,
                                      insertAfter);
    if (item == nullptr) return nullptr;
    data->item = item;
    // Linking moves parent->lastChild when the node goes to the end, so it has to follow the
    // choice of insertAfter, which compares against the old last child.
    data->LinkAfter(parent, after);
    return item;
}

void TreeEntryDialog::FillLineageCombo() {
    HWND combo = Item(IDC_ENTRY_LINEAGE);
    SetComboItemHeight(combo, 18);
    DbStatement rows(g_appState.database);
    if (!rows.Prepare(DataFileSql::T5(g_appState.volumeId))) return;
    // Prepare already stands on the first row, so IsEof is tested before the first Step. An empty
    // result leaves the combo box empty.
    for (; !rows.IsEof(); rows.Step()) {
        const int id = rows.GetInt(0, 0);
        const int index = AddComboLineage(id, rows.GetInt(1, 0), rows.GetText(2));
        if (id == selectedLineage && index >= 0) ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    }
}

// Returns the new entry's index, or a negative value if the combo box refused it; callers must
// test for that before selecting. Lineage-limited mode shows the starting generation with the
// name, the other mode the name without markup, where a null name becomes an empty text.
int TreeEntryDialog::AddComboLineage(int id, int startGeneration, const wchar_t* name) {
    const String text = g_appState.lineageLimited ? FormatLineageLabel(startGeneration, name)
                                                  : LineageName::StripMarkup(name ? name : L"");
    HWND combo = Item(IDC_ENTRY_LINEAGE);
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // An entry's index says nothing about which lineage it is, so the id travels as item data.
    // OnLineageSelected reads it back from there.
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, index, id);
    return static_cast<int>(index);
}

void TreeEntryDialog::AddLineageToCombo(int id, int startGeneration, const wchar_t* name) {
    const int index = AddComboLineage(id, startGeneration, name);
    if (index >= 0) ::SendMessageW(Item(IDC_ENTRY_LINEAGE), CB_SETCURSEL, index, 0);
    // CB_SETCURSEL sends no selection notice to the dialog, so OnLineageSelected does not run and
    // the id is stored by hand. It is stored even if the combo box could not take the entry.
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

// Sets the preview and the buttons from the given item alone. No item, a header and an unreadable
// record are handled alike, since none of them offers a person to edit, move or add beside.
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
        // The full text is read from the database, as the tree label holds just the name and
        // generation. If the row cannot be read, the preview is emptied rather than left with
        // another person's text.
        DbStatement row(g_appState.database);
        if (row.Prepare(DataFileSql::T6(g_appState.volumeName, data->id)) && !row.IsEof()) text = row.GetString(0);
    }
    ::SetDlgItemTextW(GetHwnd(), IDC_TREE_PREVIEW, text);
    EnableItem(IDC_TREE_EDIT, true);
    // Deleting renumbers nothing, but unsaved moves would be saved over a
    // volume that no longer holds the deleted records' places.
    EnableItem(IDC_TREE_DELETE, !::IsWindowEnabled(Item(IDC_TREE_SAVE_MOVES)));
    // Headers are siblings on the top level, not parents, so a person directly below a header bar
    // has no parent here. Detaching and moving up a level need a parent; changing the generation
    // needs there to be none.
    const bool hasParent = Next(item, TVGN_PARENT) != nullptr;
    EnableItem(IDC_TREE_DETACH, hasParent);
    EnableItem(IDC_TREE_LEVEL_UP, hasParent);
    if (!limited) EnableItem(IDC_TREE_GENERATION, !hasParent);
    HTREEITEM next = Next(item, TVGN_NEXT);
    HTREEITEM previous = Next(item, TVGN_PREVIOUS);
    // A header marks where another lineage's block begins, and a move must not cross it. With
    // header, A, B, header, C on the top level, A cannot go up and B cannot go down, but A and B
    // can change places.
    EnableItem(IDC_TREE_MOVE_DOWN, next != nullptr && !IsHeader(next));
    const bool up = previous != nullptr && !IsHeader(previous);
    EnableItem(IDC_TREE_MOVE_UP, up);
    // Moving down a level makes the item a child of the sibling before it, hence the same
    // condition as for moving up. Lineage-limited mode also requires that the whole subtree still
    // fits below that sibling.
    EnableItem(IDC_TREE_LEVEL_DOWN, up && (!limited || FitsUnder(previous, item)));
    const bool present = HasRequiredText();
    EnableItem(IDOK, present);
    EnableItem(IDC_ENTRY_ADD_SIBLING, present);
}

// Tells whether the item, with everything below it, stays within the generations a lineage may
// hold once it hangs under newParent. With a parent level of 2 and a subtree depth of 1 the sum is
// 5, which fits a limit of 5 but not one of 4.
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

// Adding a root needs text alone; adding a child or sibling also needs a selected person.
// UpdateSelectionState applies the same rule when the selection changes, so the two must agree.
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
    // The tree sends notices for single items only if this first stage asks for them. Without that
    // answer the colours below would never be applied.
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
        // The tree can send this for an item with no visible area, and then there is nothing to
        // paint.
        if (::IsRectEmpty(&rect)) return;
        HDC dc = draw->nmcd.hdc;
        FillSolidRect(dc, rect, RGB(0xC0, 0xC0, 0xC0));
        Draw3dRect(dc, rect, RGB(0x80, 0x80, 0x80), RGB(0x80, 0x80, 0x80));
        const String label = tree_.GetItemText(item);
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, label, label.GetLength(), &size);
        // The device context is the tree's own and goes on to draw the following items, so the
        // mode and colour changed here are put back afterwards.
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
        // Red marks a node whose move is unsaved. A selected one goes on black when the tree lacks
        // the focus; with the focus, the background is left as the tree set it.
        draw->clrText = RGB(0xFF, 0, 0);
        if (selected && !focused) draw->clrTextBk = RGB(0, 0, 0);
        *result = CDRF_NEWFONT;
    } else if (selected && !focused) {
        // The selection has to stay easy to see while the focus is in the editor, because
        // Ctrl+arrows move it from there.
        draw->clrText = RGB(0xFF, 0xFF, 0xFF);
        draw->clrTextBk = RGB(0, 0, 0);
        *result = CDRF_NEWFONT;
    }
}

// The item is on its way out, so its data pointer is taken from itemOld in the notice and not
// asked of the tree. Each node in the tree gives up its data through this one place.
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
    // The item's own state decides the direction for its whole subtree: if it is open, everything
    // under it is closed, even where some branches were closed already.
    if (tree_.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) {
        tree_.CollapseAll(item);
    } else {
        tree_.ExpandAll(item);
    }
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);
}

// Answers the find dialog's request: wParam is the item to search on from, lParam the wanted text.
// The result is the item found, or 0 when there is no further match, in which case the selection
// stays where it was.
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

// The find dialog does not search by itself. It sends kFindNextMessage back while it is running,
// and OnFindNext does the work on the tree.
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

// The result of DoModal is not looked at. Photos held in photo1 or photo2 count as entered data
// when OnCancel decides whether to ask.
void TreeEntryDialog::OnSetPhoto() {
    PhotoDialog photos(photo1, photo2);
    photos.DoModal(IDD_PHOTO, 0);
}

// Each click flips the editor's flag; the check box itself is not read.
void TreeEntryDialog::OnToggleNoSpaces() {
    EntryEdit::ToggleFlags(Item(IDC_ENTRY_TEXT), kInputRefuseSpaces);
    ::SetFocus(Item(IDC_ENTRY_TEXT));
}

// As with the spaces option, the flag is flipped and not set, so the check box and the editor's
// flag must start out in agreement or they will stay opposite.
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
        // F10 arrives as a system key too and would start menu mode just as Alt does. Alt with a
        // letter carries the letter in wParam, so it reaches the default case and is passed on.
        case VK_F10:
            return TRUE;
        default:
            break;
        }
    }
    // A negative GetKeyState means the key is down. Shift must be up, which leaves
    // Ctrl+Shift+arrows to the editor for selecting by word.
    if (msg->message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_SHIFT) >= 0) {
        // Ctrl+arrows walk the tree wherever the focus is, so the editor keeps
        // the focus while the next person's place is chosen.
        UINT relation = 0;
        switch (msg->wParam) {
        case VK_LEFT:
            relation = TVGN_PARENT;
            break;
        // Up and down follow the rows as shown, so the children of a collapsed node are skipped.
        // Ctrl+Right does enter a collapsed node, because selecting a hidden child makes the tree
        // open its parent.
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
        // Zero can mean that no arrow was pressed, since none of the four relations used above has
        // that value.
        if (relation != 0) {
            HWND tree = tree_.GetHwnd();
            HTREEITEM selected = TreeView_GetSelection(tree);
            HTREEITEM target = selected != nullptr ? Next(selected, relation) : nullptr;
            if (target != nullptr) ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
            // The key is used up even at the end of the tree or with nothing selected. Otherwise
            // the caret in the editor would jump instead.
            return TRUE;
        }
    }
    return ResizableDialog::PreTranslateMessage(msg);
}

// The brush fills the area around the text, while the text itself is drawn on the context's
// background colour, so both are needed for an even surface. CTLCOLOR_LISTBOX covers the drop-down
// list of the lineage combo box.
HBRUSH TreeEntryDialog::OnCtlColor(HDC dc, HWND control, UINT controlType) {
    if (control == Item(IDC_TREE_PREVIEW) || controlType == CTLCOLOR_LISTBOX) {
        ::SetBkColor(dc, kBackground);
        return backgroundBrush_.GetBrush();
    }
    return Window::OnCtlColor(dc, control, controlType);
}

// Asks up to two questions in turn, first about unsaved moves and then about typed data. Answering
// No to the first drops the moves and goes on to the second; the dialog closes only after both are
// settled.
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
    // One filled field or one photo is enough to bring up the question. The three name fields are
    // added to the test in lineage-limited mode, where they are in use.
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
    // The handle is null if the dialog goes away before SetUpTree has attached the tree.
    if (tree != nullptr) {
        ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
        ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        ::SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    }
    tree_.Detach();
    editorFont_.DeleteObject();
    backgroundBrush_.DeleteObject();
    // The tree was told to let go of the image list above, so it can be destroyed without leaving
    // the control a dead handle.
    imageList_.Destroy();
    for (HICON& icon : icons_) {
        if (icon != nullptr) ::DestroyIcon(icon);
        icon = nullptr;
    }
    // Closed last, because a selection notice raised while the items are deleted would still read
    // a record through UpdateSelectionState. Code that runs after the dialog has to open the
    // connection again before using it.
    g_appState.database.Close();
}

// ---- Helpers

TreeNodeData* TreeEntryDialog::Data(HTREEITEM item) const {
    // TVI_ROOT is a marker and not an item of the tree, so there is no data to ask for.
    if (item == nullptr || item == TVI_ROOT) return nullptr;
    return reinterpret_cast<TreeNodeData*>(tree_.GetItemData(item));
}

// Unlike Data, this gives a node for the top level too. Next returns null as the parent of a
// top-level item, and here that null becomes &topLevel_, so callers can handle the children of any
// parent alike.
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

// Returns the selected item if it is a person whose record could be read, otherwise null. Callers
// need no further test for headers or unread records.
HTREEITEM TreeEntryDialog::SelectedPerson() const {
    HTREEITEM item = TreeView_GetSelection(tree_.GetHwnd());
    const TreeNodeData* data = Data(item);
    return data != nullptr && !data->header && !data->unread ? item : nullptr;
}

void TreeEntryDialog::EnableItem(int id, bool enable) const {
    ::EnableWindow(Item(id), enable ? TRUE : FALSE);
}

// The name is taken back out of the present label, so LabelName has to understand what
// FormatTreeItemLabel writes. TVIF_TEXT limits the change to the text, and the zeros that follow
// are ignored.
void TreeEntryDialog::Relabel(HTREEITEM item, int generation) {
    const String name = LabelName(tree_.GetItemText(item));
    tree_.SetItem(item, TVIF_TEXT, FormatTreeItemLabel(name, generation), 0, 0, 0, 0, 0);
}
