/*
 * Turns the items of a tree view, and the node data behind them, into text and plain structs that
 * tests can compare. The readers take a fresh list from TreeItems and copy node data with
 * ReadWindowProcessMemory, because an item's data value is an address in the process that owns the
 * window. LinkDisagreement goes further: it rebuilds the structure from item order and levels,
 * then holds the links stored in the copied nodes against it. RecordLines and EnabledButtons do
 * without the tree and reduce records and dialog buttons to short text in the same spirit.
 */
#include "app/tree/TreeTestSupport.h"

#include <utility>

#include "app/GuiDriver.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace treetest {

using guidriver::ReadWindowProcessMemory;
using guidriver::TreeItem;
using guidriver::TreeItems;

std::vector<std::wstring> Outline(HWND tree) {
    std::vector<std::wstring> lines;
    for (const TreeItem& item : TreeItems(tree)) {
        // Zeroed for each item, so the moved mark of one item cannot carry over to the next.
        TreeNodeData data = {};
        ReadWindowProcessMemory(tree, item.data, &data, sizeof(data));
        // An item "甲" at level 2 that was moved becomes four spaces, "甲" and " *".
        lines.push_back(std::wstring(2 * item.level, L' ') + item.text + (data.moved ? L" *" : L""));
    }
    return lines;
}

std::wstring ItemText(HWND tree, HTREEITEM item) {
    for (const TreeItem& one : TreeItems(tree)) {
        // An item without text and a handle that is not in the tree both give an empty string.
        if (one.handle == item) return one.text;
    }
    return std::wstring();
}

std::vector<ShownItem> ShownItems(HWND tree) {
    std::vector<ShownItem> shown;
    std::vector<int> open;  // the IDs of the current item's ancestors
    for (const TreeItem& item : TreeItems(tree)) {
        ShownItem one = {item.text, {}, 0};
        ReadWindowProcessMemory(tree, item.data, &one.data, sizeof(one.data));
        // Cuts the path back to this item's ancestors. With levels 0, 1, 2, 1 the fourth item
        // shrinks the path from three IDs to one, so its parent is the first item. This relies on
        // pre-order, where a level rises by at most one step at a time.
        open.resize(static_cast<size_t>(item.level));
        one.parentId = open.empty() ? 0 : open.back();
        open.push_back(one.data.id);
        shown.push_back(one);
    }
    return shown;
}

// A handle that is not in the tree gives an all-zero struct.
TreeNodeData ItemData(HWND tree, HTREEITEM item) {
    TreeNodeData data = {};
    for (const TreeItem& one : TreeItems(tree)) {
        if (one.handle == item) ReadWindowProcessMemory(tree, one.data, &data, sizeof(data));
    }
    return data;
}

std::wstring LinkDisagreement(HWND tree) {
    const std::vector<TreeItem> items = TreeItems(tree);
    const size_t count = items.size();
    // The tree view's structure from the pre-order and the levels; the top
    // level is index `count`.
    const size_t top = count;
    // The index `top` also means "none": a sibling slot that still holds it has no neighbour on
    // that side.
    std::vector<size_t> parent(count, top), previous(count, top), next(count, top);
    // The extra slot at index `count` collects the children of the top level.
    std::vector<size_t> firstChild(count + 1, top), lastChild(count + 1, top);
    std::vector<size_t> open;  // the current item's ancestors, nearest last
    for (size_t i = 0; i < count; ++i) {
        open.resize(static_cast<size_t>(items[i].level));
        const size_t up = open.empty() ? top : open.back();
        parent[i] = up;
        // The first item seen under a parent is its first child; a later one is linked to the
        // parent's last child so far, before it takes that place itself.
        if (firstChild[up] == top) {
            firstChild[up] = i;
        } else {
            previous[i] = lastChild[up];
            next[lastChild[up]] = i;
        }
        lastChild[up] = i;
        open.push_back(i);
    }
    std::vector<TreeNodeData> nodes(count);
    for (size_t i = 0; i < count; ++i) ReadWindowProcessMemory(tree, items[i].data, &nodes[i], sizeof(TreeNodeData));
    // Maps `top` to 0, so a missing sibling or child is expected to be a null link in the node.
    auto address = [&](size_t i) { return i == top ? LPARAM(0) : items[i].data; };
    // The links inside a copied node are addresses in the dialog's process. They are compared as
    // numbers and not followed here.
    auto linked = [](const TreeNodeData* node) { return reinterpret_cast<LPARAM>(node); };

    std::wstring problems;
    auto expect = [&](LPARAM want, LPARAM have, size_t i, const wchar_t* what) {
        if (want == have) return;
        problems += (i == top ? std::wstring(L"top level") : items[i].text) + L": " + what + L" differs\n";
    };
    for (size_t i = 0; i < count; ++i) {
        const TreeNodeData& node = nodes[i];
        expect(reinterpret_cast<LPARAM>(items[i].handle), reinterpret_cast<LPARAM>(node.item), i, L"handle");
        // The parent of a top-level item is left for later, since the tree view has no item whose
        // data gives the address of the top level's node.
        if (parent[i] != top) expect(address(parent[i]), linked(node.parent), i, L"parent");
        expect(address(previous[i]), linked(node.previous), i, L"previous");
        expect(address(next[i]), linked(node.next), i, L"next");
        expect(address(firstChild[i]), linked(node.firstChild), i, L"first child");
        expect(address(lastChild[i]), linked(node.lastChild), i, L"last child");
    }
    if (count > 0) {
        // Every top-level item links to one node that stands for the top level.
        const LPARAM topNode = linked(nodes[firstChild[top]].parent);
        TreeNodeData topLevel = {};
        // Without a readable top-level node the remaining checks have nothing to compare, so the
        // problems found so far are returned with one more line.
        if (topNode == 0 || !ReadWindowProcessMemory(tree, topNode, &topLevel, sizeof(topLevel)))
            return problems + L"no top level\n";
        // The expected address comes from the first top-level item, so this loop really checks
        // that its siblings link to the same node.
        for (size_t i = firstChild[top]; i != top; i = next[i]) expect(topNode, linked(nodes[i].parent), i, L"parent");
        expect(reinterpret_cast<LPARAM>(TVI_ROOT), reinterpret_cast<LPARAM>(topLevel.item), top, L"handle");
        expect(0, linked(topLevel.parent), top, L"parent");
        expect(address(firstChild[top]), linked(topLevel.firstChild), top, L"first child");
        expect(address(lastChild[top]), linked(topLevel.lastChild), top, L"last child");
    }
    return problems;
}

std::string Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    // The last line ends with a line break too; an empty list gives empty text.
    for (const std::wstring& line : lines) text += line + L"\n";
    return testsupport::Utf8(text.c_str());
}

std::vector<std::wstring> RecordLines(const std::vector<appfixture::Record>& records) {
    std::vector<std::wstring> lines;
    for (const appfixture::Record& r : records) {
        // Keeps the part before the first full-width comma: "甲，字乙" gives "甲". Without a comma,
        // find returns npos and substr keeps the whole text.
        const size_t comma = r.text.find(L'，');
        lines.push_back(std::to_wstring(r.id) + L" " + std::to_wstring(r.parent) + L" " +
                        std::to_wstring(r.generation) + L" " + std::to_wstring(r.lineage) + L" " +
                        r.text.substr(0, comma));
    }
    return lines;
}

std::wstring EnabledButtons(HWND dialog) {
    // The order of this table fixes the order of the words in the result, whatever the layout of
    // the dialog.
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
        // A button missing from the dialog is skipped. IsWindowVisible also looks at the parents,
        // so a hidden dialog yields an empty string.
        if (window && IsWindowVisible(window) && IsWindowEnabled(window)) {
            if (!enabled.empty()) enabled += L" ";
            enabled += button.second;
        }
    }
    return enabled;
}

}  // namespace treetest
