/*
 * Reads the entry tree of a running dialog from outside and turns it into plain text, so that a
 * test can compare a whole state with one expected list. Everything about the tree starts from a
 * fresh TreeItems snapshot, and a node's own data is then copied out of the window's process.
 * Records and buttons get the same treatment, as short lines and words.
 */
#include "app/TreeTestSupport.h"

#include <utility>

#include "app/GuiDriver.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace treetest {

using guidriver::ReadWindowProcessMemory;
using guidriver::TreeItem;
using guidriver::TreeItems;

// Two spaces per level and a trailing star for a moved node: a moved item "A" on level 2 becomes
// four spaces, then "A *".
std::vector<std::wstring> Outline(HWND tree) {
    std::vector<std::wstring> lines;
    for (const TreeItem& item : TreeItems(tree)) {
        TreeNodeData data = {};
        // item.data is an address in the process that owns the tree, so it is copied rather than
        // dereferenced here.
        ReadWindowProcessMemory(tree, item.data, &data, sizeof(data));
        lines.push_back(std::wstring(2 * item.level, L' ') + item.text + (data.moved ? L" *" : L""));
    }
    return lines;
}

// An unknown handle gives an empty string, the same as an item without text.
std::wstring ItemText(HWND tree, HTREEITEM item) {
    for (const TreeItem& one : TreeItems(tree)) {
        if (one.handle == item) return one.text;
    }
    return std::wstring();
}

// An unknown handle gives zeroed data, not an error.
TreeNodeData ItemData(HWND tree, HTREEITEM item) {
    TreeNodeData data = {};
    for (const TreeItem& one : TreeItems(tree)) {
        if (one.handle == item) ReadWindowProcessMemory(tree, one.data, &data, sizeof(data));
    }
    return data;
}

std::string Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\n";
    return testsupport::Utf8(text.c_str());
}

std::vector<std::wstring> RecordLines(const std::vector<appfixture::Record>& records) {
    std::vector<std::wstring> lines;
    for (const appfixture::Record& r : records) {
        // Without a comma find gives npos, and substr then keeps the whole text.
        const size_t comma = r.text.find(L'，');
        lines.push_back(std::to_wstring(r.id) + L" " + std::to_wstring(r.parent) + L" " +
                        std::to_wstring(r.generation) + L" " + std::to_wstring(r.lineage) + L" " +
                        r.text.substr(0, comma));
    }
    return lines;
}

// The words follow the order of the table, not the layout of the dialog. A button the template
// lacks is left out just like a hidden or disabled one.
std::wstring EnabledButtons(HWND dialog) {
    const std::pair<int, const wchar_t*> buttons[] = {
        {IDC_TREE_EXPAND_ALL, L"expand"}, {IDC_TREE_FIND, L"find"},       {IDC_TREE_EDIT, L"edit"},
        {IDC_TREE_DELETE, L"delete"},     {IDC_TREE_GENERATION, L"gen"},  {IDC_TREE_MOVE_UP, L"up"},
        {IDC_TREE_MOVE_DOWN, L"down"},    {IDC_TREE_LEVEL_UP, L"out"},    {IDC_TREE_LEVEL_DOWN, L"in"},
        {IDC_TREE_DETACH, L"top"},        {IDC_TREE_SAVE_MOVES, L"save"}, {IDC_ENTRY_ADD_ROOT, L"root"},
        {IDC_ENTRY_ADD_SIBLING, L"sibling"}, {IDOK, L"child"},
    };
    std::wstring enabled;
    for (const auto& button : buttons) {
        HWND window = GetDlgItem(dialog, button.first);
        if (window && IsWindowVisible(window) && IsWindowEnabled(window)) {
            if (!enabled.empty()) enabled += L" ";
            enabled += button.second;
        }
    }
    return enabled;
}

}  // namespace treetest
