#pragma once
// What every item of the family tree carries and how its label reads.

#include <windows.h>
#include <commctrl.h>

#include "foundation/String.h"

// The item data (lParam) of every tree item. It is allocated when the item is
// inserted and freed when the tree deletes the item.
//
// Each also holds the item's place in the tree: its handle and the links the
// tree view keeps for it. Every message about an item costs the tree view a
// search of all its items under Wine, so walking a volume of 100,000 persons
// through messages took seconds; the links let saving and loading walk the
// tree without asking it. They change only together with the tree view.
struct TreeNodeData {
    int id;          // the record's ID; -1 for a lineage header
    int lineage;     // 卷系: the 原系表 编号, or the volume id outside old-book mode
    int generation;  // 世数; -1 for a lineage header
    int moved;       // moved in the tree and not saved yet (drawn red)
    int header;      // a lineage header
    // Stands for a record that could not be read (a damaged part of the
    // file), under the persons read whose 父辈 names it; id is its ID.
    int unread;

    HTREEITEM item;            // TVI_ROOT for the node that stands for the top level
    TreeNodeData* parent;      // the top level's node for a top-level item; null when not in a tree
    TreeNodeData* firstChild;
    TreeNodeData* lastChild;
    TreeNodeData* previous;
    TreeNodeData* next;

    // A person's data, every flag clear, not linked yet.
    static TreeNodeData* Create(int id, int lineage, int generation);

    // Links this node among the children of parent, right after `after`, or
    // first when `after` is null.
    void LinkAfter(TreeNodeData* parentNode, TreeNodeData* after);
    void LinkLast(TreeNodeData* parentNode) { LinkAfter(parentNode, parentNode->lastChild); }
    // Takes this node with its subtree out of its parent's children.
    void Unlink();
    // Unlinks this node and frees it; children still linked under it are left
    // unlinked (the tree deletes them too, each with its own notice).
    void Release();
    // Frees the children still linked under it, with their subtrees.
    void FreeChildren();
    // Number of ancestors below the top level.
    int Level() const;
    // 0 for a leaf, else 1 + the deepest child's depth.
    int SubtreeDepth() const;
    // The next node of a pre-order walk of the subtree of `top`; null at its
    // end. NextOutside skips this node's own subtree.
    TreeNodeData* NextInPreOrder(const TreeNodeData* top) const;
    TreeNodeData* NextOutside(const TreeNodeData* top) const;

    // Loading a volume orders siblings by 卷系, then 世数, then ID, and puts
    // a lineage header before the persons of its lineage. Where this node
    // goes against a person of that lineage and generation: negative before
    // it, positive after it, 0 when their IDs decide.
    int CompareLoadOrder(int lineage, int generation) const;
    // Where a person of that lineage and generation, stored with a new
    // (greatest) ID, goes among the children of this node so that loading
    // the volume again puts it there: right after `wanted` (first when null)
    // when the order allows it, else where loading puts it. renumber is set
    // when it keeps that place only once the volume's IDs are renumbered in
    // tree order (a sibling of the same order follows it). The node to place
    // it after; null for first.
    TreeNodeData* PlaceInLoadOrder(TreeNodeData* wanted, int lineage, int generation, bool& renumber);
};

// "%s【第%d世】": a person's label.
String FormatTreeItemLabel(const wchar_t* name, int generation);
// The label of a record that could not be read: its ID, and the generation
// its persons below tell.
String FormatUnreadLabel(int id, int generation);
// What the text of such a record reads as where a person's would show.
String UnreadRecordText(int id);
// The name a person's label shows: the stored text before its first "，",
// with the book's ancestor shorthand (德G, 德Z) read out.
String DisplayName(const wchar_t* storedText);
// The name of an existing label: its text before "【".
String LabelName(const wchar_t* label);
