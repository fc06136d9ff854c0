/*
 * Maintains a tree of heap nodes through doubly linked sibling lists, walks and orders those
 * nodes, and builds or cuts the text shown for them. LinkAfter and Unlink keep both ends of a
 * sibling list right, and the walks rely on parent, child and sibling links agreeing. The walks
 * climb through parent instead of recursing, so a deep tree costs no stack. PlaceInLoadOrder only
 * picks a position by means of CompareLoadOrder; linking the node there is a separate step.
 */
#include "app/tree/TreeLabels.h"

#include <climits>

#include "genealogy/text/EntryParser.h"

TreeNodeData* TreeNodeData::Create(int id, int lineage, int generation) {
    // The values are positional: the three zeros fill moved, header and unread, so a field added
    // or reordered in the struct must be matched here.
    return new TreeNodeData{id, lineage, generation, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The node must not be linked anywhere yet, and a non-null `after` must already be a child of
// parentNode; neither is checked.
void TreeNodeData::LinkAfter(TreeNodeData* parentNode, TreeNodeData* after) {
    parent = parentNode;
    previous = after;
    // Taken before after->next or firstChild is overwritten below, otherwise the rest of the list
    // would be lost.
    next = after != nullptr ? after->next : parentNode->firstChild;
    if (next != nullptr) {
        next->previous = this;
    } else {
        parentNode->lastChild = this;
    }
    if (after != nullptr) {
        after->next = this;
    } else {
        parentNode->firstChild = this;
    }
}

void TreeNodeData::Unlink() {
    if (parent == nullptr) return;
    if (previous != nullptr) {
        previous->next = next;
    } else {
        parent->firstChild = next;
    }
    if (next != nullptr) {
        next->previous = previous;
    } else {
        parent->lastChild = previous;
    }
    parent = previous = next = nullptr;
}

void TreeNodeData::Release() {
    Unlink();
    // The tree may tell about a parent before its children: they must not
    // point back at freed data when their own notices come.
    for (TreeNodeData* child = firstChild; child != nullptr;) {
        TreeNodeData* following = child->next;
        child->parent = child->previous = child->next = nullptr;
        child = following;
    }
    delete this;
}

void TreeNodeData::FreeChildren() {
    // Leaves first, without recursion, whatever the depth.
    TreeNodeData* node = firstChild;
    while (node != nullptr) {
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            continue;
        }
        TreeNodeData* up = node->parent;
        node->Unlink();
        delete node;
        // Back at the parent, the loop takes its next child, or deletes the parent once it is
        // empty. For A with children B and C the order is B, C, A. The node being emptied is not
        // deleted itself; its next child is taken instead.
        node = up == this ? firstChild : up;
    }
}

int TreeNodeData::Level() const {
    int level = 0;
    // A top-level item gives 0, because its parent, the top level's node, has no parent; its child
    // gives 1.
    for (const TreeNodeData* up = parent; up != nullptr && up->parent != nullptr; up = up->parent) ++level;
    return level;
}

int TreeNodeData::SubtreeDepth() const {
    int deepest = 0;
    int depth = 0;
    const TreeNodeData* node = this;
    for (;;) {
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            if (++depth > deepest) deepest = depth;
            continue;
        }
        // Climbs to the nearest ancestor with a sibling still to visit. Testing for the starting
        // node first keeps the walk from running into that node's own siblings.
        while (node != this && node->next == nullptr) {
            node = node->parent;
            --depth;
        }
        if (node == this) return deepest;
        node = node->next;
    }
}

TreeNodeData* TreeNodeData::NextInPreOrder(const TreeNodeData* top) const {
    return firstChild != nullptr ? firstChild : NextOutside(top);
}

TreeNodeData* TreeNodeData::NextOutside(const TreeNodeData* top) const {
    // `top` is tested before its next is read, so the walk ends there and does not leave the
    // subtree.
    for (const TreeNodeData* node = this; node != nullptr && node != top; node = node->parent) {
        if (node->next != nullptr) return node->next;
    }
    return nullptr;
}

int TreeNodeData::CompareLoadOrder(int otherLineage, int otherGeneration) const {
    if (lineage != otherLineage) return lineage < otherLineage ? -1 : 1;
    // A generation of INT_MIN asks on behalf of a header: it ties with a header and comes before
    // persons of the same lineage.
    if (header) return otherGeneration == INT_MIN ? 0 : -1;
    if (generation != otherGeneration) return generation < otherGeneration ? -1 : 1;
    return 0;
}

TreeNodeData* TreeNodeData::PlaceInLoadOrder(TreeNodeData* wanted, int newLineage, int newGeneration,
                                             bool& renumber) {
    renumber = false;
    TreeNodeData* following = wanted != nullptr ? wanted->next : firstChild;
    const int before = wanted != nullptr ? wanted->CompareLoadOrder(newLineage, newGeneration) : -1;
    const int after = following != nullptr ? following->CompareLoadOrder(newLineage, newGeneration) : 1;
    // A missing neighbour counts as -1 or 1 and so never objects. Among generations 3, 5, 5, a new
    // 5 wanted after the 3 gives -1 and 0: it stays, with renumber set. A new 4 wanted first meets
    // the 3, which gives -1, so the scan below steps back over both 5s and returns the 3.
    if (before <= 0 && after >= 0) {
        renumber = after == 0;
        return wanted;
    }
    // Past every sibling that loads before it or level with it: its ID, the
    // greatest, puts it after the level ones.
    TreeNodeData* place = lastChild;
    while (place != nullptr && place->CompareLoadOrder(newLineage, newGeneration) > 0) place = place->previous;
    return place;
}

String FormatTreeItemLabel(const wchar_t* name, int generation) {
    String label;
    label.Format(L"%s【第%d世】", name ? name : L"", generation);
    return label;
}

String FormatUnreadLabel(int id, int generation) {
    String label;
    label.Format(L"〔谱文未能读出，编号 %d〕【第%d世】", id, generation);
    return label;
}

String UnreadRecordText(int id) {
    String text;
    text.Format(L"编号 %d 的谱文在数据文件的损坏处，未能读出。下面列出的是父辈为它、已经读出的族丁。", id);
    return text;
}

String DisplayName(const wchar_t* storedText) {
    const String text(storedText ? storedText : L"");
    const int comma = text.Find(L'，');
    // The cut comes first, so the expansion sees only the name and not the text behind the comma.
    return EntryParser::ExpandAncestorSuffix(comma < 0 ? text : text.Left(comma));
}

String LabelName(const wchar_t* label) {
    const String text(label ? label : L"");
    // Reverses FormatTreeItemLabel: "甲【第5世】" gives "甲". A label without the mark comes back whole.
    const int mark = text.Find(L'【');
    return mark < 0 ? text : text.Left(mark);
}
