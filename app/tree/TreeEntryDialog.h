#pragma once
// The main entry window of the default build: the current volume's family
// tree (族丁结构图) on the left, the editor of one person's text and the add
// buttons on the right. The tree mirrors the volume table: every add, edit,
// generation change and deletion is written at once; moves change only the
// tree until they are saved, which renumbers the whole volume in tree order.
//
// It runs modally on the data file open in g_appState.database, on the
// volume g_appState names, and closes the data file when it is destroyed.

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "app/DamageWarning.h"
#include "app/tree/RenumberingPlan.h"
#include "app/tree/TreeLabels.h"
#include "foundation/ByteBuffer.h"
#include "foundation/String.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Gdi.h"
#include "ui/framework/ResizableDialog.h"

class DbConnection;
class EditTextDialog;
class ProgressDialog;
struct UnreadIds;

class TreeEntryDialog : public ResizableDialog {
public:
    TreeEntryDialog();
    ~TreeEntryDialog() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    // 添加为子女项
    void OnOK() override;
    // 关闭, Escape
    void OnCancel() override;

    // One record as the tree needs it, in the order of the loading query.
    struct TreeRow {
        int id;
        int parent;
        int lineage;
        int generation;
        String name;
        // Stands for a record that could not be read, whose ID persons that
        // were read name as their 父辈: it takes their lineage and the
        // generation before theirs, and goes where loading puts such a
        // person at the top level.
        bool unread = false;
    };
    // Reads every record of the volume that can be read, for the tree, in
    // the order of the loading query: SQLITE_OK, or SQLite's error code when
    // a read failed for another reason than damage, after which rows hold
    // the records read before the error. Parts of the file that cannot be
    // read are passed over; unread (when given) receives their IDs, and rows
    // a stand-in for each of them that persons read name as their parent.
    static int ReadTreeRows(DbConnection& database, const wchar_t* volume, std::vector<TreeRow>& rows,
                            std::vector<UnreadIds>* unread = nullptr);

    // Inserts a header for the lineage at the top level, where loading puts
    // its block (the end, unless the lineage sorts before others).
    HTREEITEM InsertLineageNode(int lineage);
    // Offers a lineage just added in the combo box and selects it; its header
    // enters the tree with its first person.
    void AddLineageToCombo(int id, int startGeneration, const wchar_t* name);

    // The photos chosen for the person being entered; stored with it and then
    // emptied.
    ByteBuffer photo1;
    ByteBuffer photo2;
    // The 编号 of the lineage chosen in the combo box; -1 for none.
    int selectedLineage;

    ZP_DECLARE_MESSAGE_MAP()

protected:
    // Tree, loading and lineages
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT controlType);
    void OnLineageSelected();
    void OnTreeCustomDraw(NMHDR* header, LRESULT* result);
    void OnTreeDeleteItem(NMHDR* header, LRESULT* result);
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    void OnTextChanged();
    void OnExpandAll();
    void OnFind();
    LRESULT OnFindNext(WPARAM startItem, LPARAM text);
    // A damaged file: says so once the dialog shows.
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    LRESULT OnDamaged(WPARAM, LPARAM);
    void OnAddLineage();
    void OnToggleNoSpaces();
    void OnToggleDigitsToChinese();
    void OnSetPhoto();
    void OnDestroy();

    // Adding a person
    void OnAddAsRoot();
    void OnAddAsSibling();
    void AddRecord(bool siblingOrRoot, bool root);
    // Stores the person of the input fields; false when the INSERT failed.
    bool InsertRecord(const String& puwen, int lineage, int parentId, int generation);
    HTREEITEM InsertTreeItem(int id, int lineage, int generation, const wchar_t* name, HTREEITEM parent,
                             HTREEITEM insertAfter);

    // Editing, deleting, moving and renumbering
    void OnEditButton();
    // The tree's double-click (whose default expanding it suppresses) and the
    // edit button.
    void EditSelected(NMHDR* header = nullptr, LRESULT* result = nullptr);
    // The edit-text dialog tells about a lineage it added.
    static void LineageAdded(void* owner, int id, int startGeneration, const wchar_t* name);
    void OnChangeGeneration();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnMoveToUpperLevel();
    void OnMoveToLowerLevel();
    void OnDetachToTop();
    void OnSaveMovedNodes();
    static void OnItemMoved(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, void* dialog);
    bool ConfirmMove();
    void PruneLineageNode(HTREEITEM item);

private:
    // ---- Opening: the steps of OnInitDialog, in its order
    void AnchorControls();
    // The genealogy-text editor and the notes field: their filters and font.
    void SetUpEditors();
    // Icons and tooltips; 更改世数 has none in lineage-limited mode.
    void SetUpToolButtons();
    // The tree's image list, item height and background.
    void SetUpTree();
    // After the quick check of the file: the tree loaded, the lineage combo
    // filled, the newest record selected; a damaged file is warned of once
    // the dialog shows. Nothing is shown of a file that could not be read
    // now (fileUnreadable_).
    void ShowVolume(ProgressDialog& progress, int recordCount);
    // The layout fields' filters, and the name fields' in lineage-limited mode.
    void AttachFieldFilters();
    // Reads every record of the volume that can be read into the tree; the
    // newest record's item. Sets damaged when a damaged part of the file
    // kept records from being read, and tells the damage warning what was
    // read and what was not. A file that could not be read now fills no tree
    // and sets fileUnreadable_.
    HTREEITEM LoadTree(ProgressDialog& progress, int recordCount, bool& damaged);
    // What the damage warning says of the volume after loading it.
    static String DamageDetail(const std::vector<TreeRow>& rows, const std::vector<UnreadIds>& unread);

    // ---- Changes of stored records
    // Each change is first written inside a transaction, item by item,
    // without touching the tree; only after the commit is it applied to the
    // tree. A failure rolls the whole change back and leaves the tree as it
    // was, so tree and data file always agree.
    enum Phase { kWrite, kApply };
    bool RenumberDescendants(HTREEITEM item, int generation, Phase phase);
    bool RelineDescendants(HTREEITEM item, int lineage, int generation, Phase phase);
    bool DeleteDescendants(HTREEITEM item);
    // A failed change of stored records: rolled back and reported.
    void ReportWriteFailure(bool began, const wchar_t* message);

    // ---- Saving the tree order, which renumbers the volume
    // The tree in pre-order as saving renumbers it: each person's data and
    // the place it takes, one for one.
    struct TreeOrder {
        std::vector<TreeNodeData*> nodes;
        std::vector<TreePlace> places;
    };
    // Appends the persons of the tree in pre-order from `first`, each with the
    // ID, parent, lineage and generation that saving gives it.
    void RenumberIds(TreeNodeData* first, TreeOrder& order) const;
    // How writing a tree order ended. kIdsExhausted: refused before anything
    // was written, since some record would be left with an ID past 32 bits.
    enum Written { kWritten, kWriteFailed, kIdsExhausted };
    // Runs the plan's statements inside the open transaction, in its order;
    // false when one failed.
    bool WriteRenumbering(const RenumberingPlan& plan, const std::vector<TreePlace>& places);
    // The whole tree order worked out and written inside the open transaction.
    Written WriteTreeOrder(TreeOrder& order);
    // After the commit: the items take their new IDs, parents and
    // generations, and no move is left unsaved.
    void ApplyTreeOrder(const TreeOrder& order);
    // The first top-level item that is a person; null when none is.
    TreeNodeData* FirstPerson() const;
    // ReportWriteFailure for a change that renumbers: a refusal also says why.
    void ReportWriteFailure(bool began, Written written, const wchar_t* message);

    // ---- Adding: the steps of AddRecord
    // A person being added: where it goes and what it is stored with.
    struct NewPerson {
        int id = 0;  // once stored
        int parentId = -1;
        int lineage = 0;
        int generation = 0;
        // Among the children of `parent`, right after `after` (first when null).
        TreeNodeData* parent = nullptr;
        TreeNodeData* after = nullptr;
        // The first person of a lineage without a header in the tree yet:
        // the header comes in with it.
        bool newHeader = false;
        // It keeps its place only once the volume is renumbered in tree order.
        bool renumber = false;
    };
    // Each false when the add stops there (said to the user where there is
    // something to say). The text to store and the name the tree shows,
    // from the input fields.
    bool ComposeEntry(String& puwen, String& name);
    // Parent, lineage, generation and place from the button and the
    // selection; `wanted` is the place asked for, before the load order.
    bool PlaceNewPerson(bool siblingOrRoot, bool root, NewPerson& person);
    bool PlaceRoot(NewPerson& person, TreeNodeData*& wanted);
    bool PlaceBesideSelected(bool sibling, NewPerson& person, TreeNodeData*& wanted);
    // Stores the record, with the renumbering that keeps its place, in one
    // transaction; a failure is rolled back and reported. The order holds
    // the renumbering for ApplyTreeOrder, without the new person.
    bool StoreNewPerson(const String& puwen, NewPerson& person, TreeOrder& order);

    // ---- Editing: the steps of EditSelected once the edit dialog ended
    // with OK. relined: a top-level person of a lineage-limited volume moves
    // to its new lineage, starting at generation `start` with all its
    // descendants. The record (and the descendants' lineage and generation)
    // written in one transaction; false when that failed, rolled back and
    // reported.
    bool WriteEdit(HTREEITEM item, int id, const EditTextDialog& edit, bool relined, int start);
    // After the commit: the item's label, lineage and place follow.
    void ApplyEdit(HTREEITEM item, TreeNodeData* data, const EditTextDialog& edit, bool lineageChanged, bool relined,
                   int start);

    // ---- Items and their data, which keep the tree view's links
    // A header's data, not linked yet, and its label.
    TreeNodeData* NewLineageNode(int lineage, String& label);
    // Inserts an item for data under parent right after `after` (first when
    // null) and links the data there; null, and nothing linked, on failure.
    HTREEITEM InsertNode(TreeNodeData* data, const wchar_t* label, UINT state, TreeNodeData* parent,
                         TreeNodeData* after);
    // Moves an item with its subtree as TreeCtrl::MoveItem does and keeps the
    // data's links with it; callback as there (null: only the links follow).
    HTREEITEM MoveNode(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter, TreeCtrl::MoveCallback callback);
    static void OnItemRecreated(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, void* dialog);
    // The data of an item; the top level's node for TVI_ROOT or null.
    TreeNodeData* Node(HTREEITEM item);
    TreeNodeData* Data(HTREEITEM item) const;
    HTREEITEM Next(HTREEITEM item, UINT relation) const;
    HTREEITEM ParentOrRoot(HTREEITEM item) const;
    bool IsHeader(HTREEITEM item) const;
    // The last item of a lineage's header block (the header itself when the
    // block is empty); null when the tree has no header for it.
    HTREEITEM LineageBlockEnd(int lineage) const;
    // Whether the item's subtree stays within the generations per lineage
    // chart as the last child of newParent.
    bool FitsUnder(HTREEITEM newParent, HTREEITEM item) const;
    // The selected item when it is a person whose record was read, else null.
    HTREEITEM SelectedPerson() const;
    // Runs one move of the selected item with its subtree.
    void MoveSelected(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter);
    void Relabel(HTREEITEM item, int generation);

    // ---- Buttons, fields and the lineage combo
    void FillLineageCombo();
    // Appends a lineage to the combo box; its index.
    int AddComboLineage(int id, int startGeneration, const wchar_t* name);
    void UpdateSelectionState(HTREEITEM item);
    bool HasRequiredText() const;
    void ClearInput();
    void EnableItem(int id, bool enable) const;
    HWND Item(int id) const { return ::GetDlgItem(GetHwnd(), id); }

    GdiObject editorFont_;
    GdiObject backgroundBrush_;
    ImageList imageList_;
    TreeCtrl tree_;
    // Stands for the tree's top level: its children are the top-level items.
    TreeNodeData topLevel_;
    ToolTipWindow toolTip_;
    HICON icons_[11];
    DamageWarning damageWarning_;
    // Some records of the volume could not be read: nothing may rewrite the
    // whole volume (saving moves, an add that renumbers), which would give
    // them IDs and places from a tree that lacks them.
    bool volumeIncomplete_;
    // The data file could not be read now while the volume was read (its
    // drive or share went away, or another program held it): the dialog
    // says so and ends as it opens.
    bool fileUnreadable_;
};
