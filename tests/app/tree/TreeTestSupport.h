#pragma once
// Reading the tree-entry dialog's tree and the records it wrote as text, for
// the in-process and the end-to-end tests alike (the tree is read through
// the memory of the dialog's own process).

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/DataFileFixtures.h"
#include "app/tree/TreeLabels.h"

namespace treetest {

// One line per item, indented two spaces per level, " *" after an item that
// is moved and not saved.
std::vector<std::wstring> Outline(HWND tree);
std::wstring ItemText(HWND tree, HTREEITEM item);
// Every item in pre-order with its data and its parent's ID (0 at the top
// level).
struct ShownItem {
    std::wstring text;
    TreeNodeData data;
    int parentId;
};
std::vector<ShownItem> ShownItems(HWND tree);
TreeNodeData ItemData(HWND tree, HTREEITEM item);
// Where the links the items' data keep (handle, parent, siblings, first and
// last child, and the top level's node) differ from the tree view's own
// structure, one line per difference; empty when they agree.
std::wstring LinkDisagreement(HWND tree);
// The lines joined, as UTF-8 for a failure message.
std::string Joined(const std::vector<std::wstring>& lines);
// Records as "ID 父辈 世数 卷系 谱名" lines, in ID order.
std::vector<std::wstring> RecordLines(const std::vector<appfixture::Record>& records);
// The tool and add buttons that are shown and enabled, by short names.
std::wstring EnabledButtons(HWND dialog);

}  // namespace treetest
