/*
 * Turns window messages to trees, combos, lists, image lists and tooltips into plain calls, limits
 * edits to numeric input, draws combo items, and adds helpers for styles, classes, fonts, the
 * clipboard and placement. The control methods ask the live control for its data, so what they
 * return reflects the control at that moment. Two features work by subclassing: the numeric filter
 * sits on the edit itself, the combo drawing on the combo's parent. Both keep a heap state in the
 * subclass node's data, which their procedure frees when the subclassed window gets WM_NCDESTROY.
 * The rich edit library is instead remembered once in the shared module state.
 */
#include "ui/framework/Controls.h"

#include <imm.h>

#include "foundation/DllLoader.h"
#include "foundation/ModuleState.h"
#include "ui/framework/WindowBase.h"

// ================================================================ TreeCtrl

HTREEITEM TreeCtrl::Parent(HTREEITEM item) const {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(GetHwnd(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM TreeCtrl::FirstChild(HTREEITEM item) const {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(GetHwnd(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM TreeCtrl::NextSibling(HTREEITEM item) const {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(GetHwnd(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

String TreeCtrl::GetItemText(HTREEITEM item) const {
    String text;
    GetItemTextInto(item, text);
    return text;
}

// Fetches the text with a buffer that doubles from 256 until the text surely fits. False, with an
// empty text, when the control does not know the item.
bool TreeCtrl::GetItemTextInto(HTREEITEM item, String& text) const {
    for (int size = 256;; size *= 2) {
        TVITEMW query = {};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = text.GetBuffer(size);
        // A control that reports success but writes nothing then yields an empty text rather than
        // stale buffer content.
        query.pszText[0] = 0;
        query.cchTextMax = size;
        if (!SendMessageW(GetHwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) {
            text.ReleaseBuffer(0);
            return false;
        }
        // The control may answer with its own buffer instead of filling ours.
        if (query.pszText != text.c_str()) {
            // Our own buffer is closed before the assignment, which replaces the content that the
            // buffer belongs to.
            text.ReleaseBuffer(0);
            text = query.pszText;
            return true;
        }
        int length = lstrlenW(query.pszText);
        text.ReleaseBuffer(length);
        // A text that fills the buffer to the last place may have been cut, so it is read again.
        // With 300 characters, at most 255 come back at size 256, and 255 < 255 fails; at size
        // 512, 300 < 511 ends the loop.
        if (length < size - 1) return true;
    }
}

// Masks the answer again, so that bits the caller did not ask for cannot leak out of the control's
// reply. An item that cannot be read gives 0, as the query starts zeroed.
UINT TreeCtrl::GetItemState(HTREEITEM item, UINT stateMask) const {
    TVITEMW query = {};
    query.mask = TVIF_STATE;
    query.hItem = item;
    query.stateMask = stateMask;
    SendMessageW(GetHwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return query.state & stateMask;
}

// Gives 0 both for an item whose data is 0 and for one that cannot be read; callers cannot tell
// the two apart.
LPARAM TreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEMW query = {};
    query.mask = TVIF_PARAM;
    query.hItem = item;
    SendMessageW(GetHwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return query.lParam;
}

int TreeCtrl::GetItemChildrenFlag(HTREEITEM item) const {
    TVITEMW query = {};
    query.mask = TVIF_CHILDREN;
    query.hItem = item;
    SendMessageW(GetHwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return query.cChildren;
}

// The control takes over just the fields named in mask, so arguments for the others may be 0 or
// null. Of the state, only bits set in stateMask change.
BOOL TreeCtrl::SetItem(HTREEITEM item, UINT mask, const wchar_t* text, int image,
                       int selectedImage, UINT state, UINT stateMask, LPARAM lParam) {
    TVITEMW change = {};
    change.mask = mask;
    change.hItem = item;
    change.pszText = const_cast<wchar_t*>(text);
    change.iImage = image;
    change.iSelectedImage = selectedImage;
    change.state = state;
    change.stateMask = stateMask;
    change.lParam = lParam;
    return static_cast<BOOL>(SendMessageW(GetHwnd(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
}

HTREEITEM TreeCtrl::InsertItem(UINT mask, const wchar_t* text, int image, int selectedImage,
                               UINT state, UINT stateMask, LPARAM lParam, HTREEITEM parent,
                               HTREEITEM insertAfter) {
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = insertAfter;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<wchar_t*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = lParam;
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(GetHwnd(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Walks the tree in display order, children before siblings, and returns the first item after
// start whose text contains the given one. start itself is not tested, so passing the last hit
// finds the next. The walk goes on past the subtree of start to the end of the tree, without
// wrapping round.
HTREEITEM TreeCtrl::FindItemByText(const wchar_t* text, HTREEITEM start) const {
    if (text == nullptr || start == nullptr) return nullptr;
    HTREEITEM current = start;
    for (;;) {
        HTREEITEM next = FirstChild(current);
        if (next == nullptr) next = NextSibling(current);
        // With no child and no sibling left, climbs until an ancestor has a next sibling. Running
        // out of parents means that the last item of the tree has been passed.
        for (HTREEITEM up = current; next == nullptr;) {
            up = Parent(up);
            if (up == nullptr) return nullptr;
            next = NextSibling(up);
        }
        current = next;
        if (GetItemText(current).Find(text) >= 0) return current;
    }
}

void TreeCtrl::ExpandRecursive(HTREEITEM item, UINT action) {
    // The item comes before its children. When the control answers zero, the descent ends here and
    // the items below keep their state.
    if (!SendMessageW(GetHwnd(), TVM_EXPAND, action, reinterpret_cast<LPARAM>(item))) return;
    for (HTREEITEM child = FirstChild(item); child != nullptr; child = NextSibling(child))
        ExpandRecursive(child, action);
}

void TreeCtrl::ExpandAll(HTREEITEM item) {
    ExpandRecursive(item, TVE_EXPAND);
}

void TreeCtrl::CollapseAll(HTREEITEM item) {
    ExpandRecursive(item, TVE_COLLAPSE);
}

// For the first item under a parent this is the parent, and for the very first top-level item
// null.
HTREEITEM TreeCtrl::GetPreviousOrParent(HTREEITEM item) const {
    HTREEITEM previous = reinterpret_cast<HTREEITEM>(
        SendMessageW(GetHwnd(), TVM_GETNEXTITEM, TVGN_PREVIOUS, reinterpret_cast<LPARAM>(item)));
    return previous != nullptr ? previous : Parent(item);
}

// The callback runs once for each item copied by MoveItem, descendants included, so that the owner
// can replace old handles it has stored. The context is handed back unchanged.
void TreeCtrl::SetMoveCallback(MoveCallback callback, void* context) {
    moveCallback_ = callback;
    moveContext_ = context;
}

// Moves by copying the item, moving its children under the copy and deleting the original, so the
// handle changes: callers must go on with the returned one. An item already in place comes back as
// it is. Null means that nothing was copied.
HTREEITEM TreeCtrl::MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter) {
    if (item == nullptr) return nullptr;
    if (newParent == nullptr) newParent = TVI_ROOT;

    // Top-level items have a null parent, while callers may pass TVI_ROOT; both are brought to
    // TVI_ROOT so that the comparison below works.
    HTREEITEM parent = Parent(item);
    if (parent == nullptr) parent = TVI_ROOT;
    if (parent == newParent) {
        bool inPlace;
        // Whether the item already stands where it is wanted: first child, last child, or directly
        // behind insertAfter. TVI_ROOT and TVI_SORT name no fixed neighbour, so under the same
        // parent they count as in place.
        if (insertAfter == TVI_FIRST)
            inPlace = FirstChild(newParent == TVI_ROOT ? nullptr : newParent) == item;
        else if (insertAfter == TVI_LAST)
            inPlace = NextSibling(item) == nullptr;
        else if (insertAfter == TVI_ROOT || insertAfter == TVI_SORT)
            inPlace = true;
        else
            inPlace = NextSibling(insertAfter) == item;
        if (inPlace) return item;
    }

    // An item cannot move into its own subtree.
    for (HTREEITEM up = newParent; up != nullptr && up != TVI_ROOT; up = Parent(up))
        if (up == item) return nullptr;

    wchar_t text[256] = {};
    TVINSERTSTRUCTW insert = {};
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_HANDLE |
                       TVIF_SELECTEDIMAGE;
    insert.item.hItem = item;
    // Selection, drop highlight and expansion belong to the old place.
    insert.item.stateMask = 0xFFFFFF15;
    insert.item.pszText = text;
    insert.item.cchTextMax = 256;
    if (!SendMessageW(GetHwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&insert.item)))
        return nullptr;
    LPARAM data = insert.item.lParam;
    // The same structure now describes a new item; the old handle was needed only for reading.
    insert.item.mask &= ~TVIF_HANDLE;
    insert.item.hItem = nullptr;
    insert.hParent = newParent;
    insert.hInsertAfter = insertAfter;
    HTREEITEM copy = reinterpret_cast<HTREEITEM>(
        SendMessageW(GetHwnd(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (copy == nullptr) return nullptr;

    // Called while the old item still exists and before its children move, so a parent is reported
    // ahead of its descendants and both handles are valid.
    if (moveCallback_ != nullptr) moveCallback_(item, newParent, copy, moveContext_);
    // A moved child is deleted from the item, so the first child is asked for afresh each time.
    // With children A and B, A moves, then B is first and lands behind A, which keeps the order. A
    // child that fails to move would come up again for ever, hence the break.
    for (HTREEITEM child = FirstChild(item); child != nullptr; child = FirstChild(item)) {
        if (MoveItem(child, copy, TVI_LAST) == nullptr) break;
    }
    // The data now belongs to the copy: the deletion's notification must not
    // release it.
    if (data != 0) SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, 0);
    SendMessageW(GetHwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    return copy;
}

// Number of levels below the item: 0 for a leaf, since deepest stays -1, and 2 for an item with a
// child that has children of its own but no grandchildren.
int TreeCtrl::SubtreeDepth(HTREEITEM item) const {
    int deepest = -1;
    for (HTREEITEM child = FirstChild(item); child != nullptr; child = NextSibling(child)) {
        int depth = SubtreeDepth(child);
        if (depth > deepest) deepest = depth;
    }
    return deepest + 1;
}

int TreeCtrl::GetLevel(HTREEITEM item) const {
    // TVI_ROOT is a marker and not an item, so it is not sent to the control. Top-level items are
    // at level 0 too.
    if (item == TVI_ROOT) return 0;
    int level = 0;
    for (HTREEITEM up = Parent(item); up != nullptr; up = Parent(up)) ++level;
    return level;
}

// ================================================================ ComboBox, ListBox

int ComboBox::FindItemData(LPARAM data, int after) const {
    int count = static_cast<int>(SendMessageW(GetHwnd(), CB_GETCOUNT, 0, 0));
    // The search starts behind after, so passing the last hit finds the next one. With -1, or
    // anything lower, it starts at item 0.
    for (int i = after + 1 > 0 ? after + 1 : 0; i < count; ++i) {
        if (SendMessageW(GetHwnd(), CB_GETITEMDATA, i, 0) == data) return i;
    }
    return -1;
}

// A combo has no message that changes an item's text, so the item is deleted and inserted again at
// the same index. Its data and the selection are saved before that and put back after it. False
// for an index out of range.
bool ComboBox::SetItemText(int index, const wchar_t* text) {
    HWND combo = GetHwnd();
    int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) return false;
    LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    LRESULT data = SendMessageW(combo, CB_GETITEMDATA, index, 0);
    // Zeroed first, so that a delete handler does not release the data.
    SendMessageW(combo, CB_SETITEMDATA, index, 0);
    SendMessageW(combo, CB_DELETESTRING, index, 0);
    SendMessageW(combo, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text));
    SendMessageW(combo, CB_SETITEMDATA, index, data);
    // Deleting the selected item clears the selection. If nothing was selected, the saved value is
    // -1, which leaves the combo without a selection.
    SendMessageW(combo, CB_SETCURSEL, selection, 0);
    return true;
}

void ListBox::GetText(int index, String& text) const {
    LRESULT length = SendMessageW(GetHwnd(), LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) {
        text.Empty();
        return;
    }
    // The length reported by the list box leaves out the terminating null, which LB_GETTEXT writes
    // as well.
    wchar_t* buffer = text.GetBuffer(static_cast<int>(length) + 1);
    buffer[0] = 0;
    LRESULT copied = SendMessageW(GetHwnd(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer(copied == LB_ERR ? 0 : static_cast<int>(copied));
}

// ================================================================ ImageList, ToolTipWindow

bool ImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    // The list held so far is destroyed first; attaching the new one would otherwise lose its
    // handle.
    Destroy();
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

bool ImageList::Destroy() {
    // Detached before it is destroyed, so that the object never holds a dead handle. False when
    // there was no list.
    HIMAGELIST list = static_cast<HIMAGELIST>(Detach());
    if (list == nullptr) return false;
    return ImageList_Destroy(list) != FALSE;
}

bool ToolTipWindow::Create(HWND owner, DWORD style) {
    // The tooltip window class has to be registered before a window of it can be created.
    InitCommonControlsClasses(ICC_BAR_CLASSES);
    window_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleInstance(),
                              nullptr);
    return window_ != nullptr;
}

// Clears the handle, so a second call does nothing and still returns true.
bool ToolTipWindow::Destroy() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    return true;
}

// Describes a tool in one of two forms. A non-zero toolId names an area of the window, given by
// rect; with 0 the whole window is the tool, identified by its own handle and reported to its
// parent.
void ToolTipWindow::FillToolInfo(TTTOOLINFOW& info, HWND window, const wchar_t* text,
                                 const RECT* rect, UINT_PTR toolId) {
    ZeroMemory(&info, sizeof(info));
    // The first version of the structure: every comctl32 accepts it.
    info.cbSize = TTTOOLINFOW_V1_SIZE;
    if (toolId != 0) {
        // TTF_SUBCLASS makes the tooltip watch the window's mouse messages itself, so nobody has
        // to relay them.
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = window;
        info.uId = toolId;
    } else {
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = GetParent(window);
        info.uId = reinterpret_cast<UINT_PTR>(window);
    }
    if (rect != nullptr) info.rect = *rect;
    info.lpszText = const_cast<wchar_t*>(text);
}

BOOL ToolTipWindow::AddTool(HWND window, const wchar_t* text, const RECT* rect, UINT_PTR toolId) {
    TTTOOLINFOW info;
    FillToolInfo(info, window, text, rect, toolId);
    return static_cast<BOOL>(SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

// ================================================================ NumericEdit

namespace {

// One for each attached edit. Owned by the subclass, and deleted by NumericEditProc.
struct NumericEditState {
    // Known only once the subclass is installed, so Attach fills it in afterwards.
    SubclassNode* node;
    // Places allowed behind the point; with 0 a point cannot be typed at all.
    int decimals;
    int maxIntegerDigits;   // -1: unlimited
};

// Only ASCII digits count; full-width digits, for example, are refused.
bool IsDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

// Integer digits of a text, without a leading minus sign, up to the point.
int IntegerDigits(const wchar_t* text, int point) {
    // For "-12.5" the point is at index 3, which makes 2 integer digits; for "12.5" it is at 2,
    // also 2 digits.
    return text[0] == L'-' ? point - 1 : point;
}

// Checks a text set by the program. A text with a foreign character or too many integer digits is
// refused with 0 and the edit keeps its content; surplus decimals are cut off instead.
LRESULT NumericEditSetText(NumericEditState* state, const wchar_t* text) {
    SubclassNode* node = state->node;
    // An empty text passes unchecked, so the edit can always be cleared.
    if (text == nullptr || text[0] == 0)
        return Subclass::CallNext(node, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    int length = lstrlenW(text);
    int point = -1;
    for (int i = 0; i < length; ++i) {
        wchar_t ch = text[i];
        if (ch == L'.') {
            if (point < 0) point = i;
        } else if (!IsDigit(ch) && !(ch == L'-' && i == 0)) {
            return 0;
        }
    }
    // Without a point the whole text is the integer part, so its length stands in for the point's
    // position.
    if (point < 0) {
        if (state->maxIntegerDigits != -1 && IntegerDigits(text, length) > state->maxIntegerDigits)
            return 0;
        return Subclass::CallNext(node, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    if (state->maxIntegerDigits != -1 && IntegerDigits(text, point) > state->maxIntegerDigits)
        return 0;
    // With 2 decimals, "12.345" has its point at 2 and keeps 2 + 1 + 2 = 5 characters, "12.34".
    // With 0 decimals the point goes as well: "12.9" becomes "12".
    int keep = state->decimals == 0 ? point : point + 1 + state->decimals;
    String cut(text, keep < length ? keep : length);
    return Subclass::CallNext(node, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cut.c_str()));
}

// True when the typed character may reach the edit; ch may be rewritten.
bool NumericEditAccepts(NumericEditState* state, HWND edit, wchar_t& ch) {
    // Backspace, like the other control characters below 0x20, is an editing command and not text,
    // so the rules for numbers do not apply to it.
    if (ch == 8) return true;
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0xFF)) return true;

    // The text as it will be once the typed character replaces the selection,
    // and where the character lands in it.
    String text;
    GetWindowTextString(edit, text);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int length = text.GetLength();
    // Both ends are held within the text, so that the deletion below stays in range.
    int selStart = static_cast<int>(start) < length ? static_cast<int>(start) : length;
    int selEnd = (end == static_cast<DWORD>(-1) || static_cast<int>(end) > length) ? length
                                                                                 : static_cast<int>(end);
    // Only the copy changes. With "123" fully selected and a limit of 3 digits, typing 4 is judged
    // against an empty text and passes.
    if (selEnd > selStart) text.Delete(selStart, selEnd - selStart);
    int caret = selStart;
    length = text.GetLength();
    int point = text.Find(L'.');
    bool hasPoint = point >= 0;
    // A missing point is taken to stand at the end, so a digit typed anywhere then counts as an
    // integer digit.
    if (!hasPoint) point = length;

    // The full-width point of the Chinese input methods counts as a point.
    if (ch == 0x3002) ch = L'.';
    if (ch == L'.') {
        // All characters behind the caret would become decimals. With 2 allowed, "1234" takes a
        // point at caret 2, giving "12.34", but not at caret 1, which would leave 3.
        if (state->decimals == 0 || hasPoint || length - caret > state->decimals) return false;
        return true;
    }
    if (ch == L'-') {
        // A minus sign fits only at the very front and only once. The length is tested first, so
        // text[0] is read only when there is one.
        return length == 0 || (caret == 0 && text[0] != L'-');
    }
    if (!IsDigit(ch)) return false;
    int max = state->maxIntegerDigits;
    if (state->decimals == 0) return max == -1 || length < max;
    // At or before the point the digit lengthens the integer part. With a limit of 2, "12.5" takes
    // no digit there, since its point already stands at 2.
    if (caret <= point) {
        if (max != -1) {
            if (!hasPoint && length >= max) return false;
            if (hasPoint && point >= max) return false;
        }
        return true;
    }
    // The difference counts the point plus the decimals present. With 2 allowed, "1.2" gives 3 - 1
    // = 2 and takes one more digit; "1.23" gives 3 and does not.
    return length - point <= state->decimals;
}

// Guards the ways into the edit: text set by the program, typed characters and pasting.
LRESULT NumericEditProc(SubclassNode* node, HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    NumericEditState* state = static_cast<NumericEditState*>(node->data);
    switch (message) {
    case WM_SETTEXT:
        return NumericEditSetText(state, reinterpret_cast<const wchar_t*>(lParam));
    // A paste would bring in text that skips the check on typed characters, so it is dropped,
    // together with the context menu that offers it.
    case WM_CONTEXTMENU:
    case WM_PASTE:
        return 0;
    case WM_KEYDOWN:
        // Shift+Insert is the keyboard form of paste.
        if (IsShiftInsertKey(wParam)) return 0;
        return Subclass::CallNext(node, message, wParam, lParam);
    case WM_CHAR: {
        wchar_t ch = static_cast<wchar_t>(wParam);
        // Passes ch and not wParam, because the check may have turned a full-width point into a
        // plain one.
        if (NumericEditAccepts(state, edit, ch)) Subclass::CallNext(node, WM_CHAR, ch, lParam);
        return 0;
    }
    case WM_NCDESTROY: {
        // The rest of the chain runs first, so the state is still there for any message that
        // arrives meanwhile. It is deleted last, and not used after that.
        LRESULT result = Subclass::CallNext(node, message, wParam, lParam);
        delete state;
        return result;
    }
    default:
        return Subclass::CallNext(node, message, wParam, lParam);
    }
}

}  // namespace

// Puts the number filter on an edit; false for null, for a window of another class or when
// subclassing fails. Text already in the edit is not checked.
bool NumericEdit::Attach(HWND edit, int decimals, int maxIntegerDigits) {
    if (edit == nullptr || !IsWindowClass(edit, L"EDIT")) return false;
    NumericEditState* state = new NumericEditState{nullptr, decimals, maxIntegerDigits};
    state->node = Subclass::Add(edit, &NumericEditProc, state);
    if (state->node == nullptr) {
        // Without a node no WM_NCDESTROY will reach the procedure, so the state has to be freed
        // here.
        delete state;
        return false;
    }
    // Numbers only: no composition window for this edit.
    ImmAssociateContext(edit, nullptr);
    return true;
}

// ================================================================ owner-drawn combo

namespace {

// Hangs on the combo's parent, because owner-draw requests go to the parent and not to the combo.
struct ComboOwnerDrawState {
    // The message that fetches an item's text into a buffer, with the item index as wParam.
    UINT getTextMessage;
    HWND combo;
};

LRESULT ComboParentProc(SubclassNode* node, HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboOwnerDrawState* state = static_cast<ComboOwnerDrawState*>(node->data);
    if (message == WM_DRAWITEM) {
        DRAWITEMSTRUCT* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Other controls of the same parent send WM_DRAWITEM as well; theirs are passed on down
        // the chain.
        if (item != nullptr && item->hwndItem == state->combo) {
            HDC dc = item->hDC;
            int oldMode = SetBkMode(dc, TRANSPARENT);
            bool selected = (item->itemState & ODS_SELECTED) != 0;
            COLORREF oldText =
                SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            FillSolidRect(dc, item->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            // The focus frame is drawn by XOR, so it has to come after the fill.
            if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
            // An item of -1 means that there is nothing to show, as in an empty combo; background
            // and focus frame are still drawn.
            if (item->itemID != static_cast<UINT>(-1)) {
                wchar_t text[256] = {};
                LRESULT length = SendMessageW(state->combo, CB_GETLBTEXTLEN, item->itemID, 0);
                // Longer texts would overrun the buffer; they are drawn cut.
                if (length != CB_ERR && length < 256) {
                    SendMessageW(state->combo, state->getTextMessage, item->itemID,
                                 reinterpret_cast<LPARAM>(text));
                } else if (length != CB_ERR) {
                    // The full text goes into a buffer of its own size, and its first 255
                    // characters are copied from there.
                    String full;
                    wchar_t* buffer = full.GetBuffer(static_cast<int>(length) + 1);
                    SendMessageW(state->combo, state->getTextMessage, item->itemID,
                                 reinterpret_cast<LPARAM>(buffer));
                    full.ReleaseBuffer();
                    lstrcpynW(text, full, 256);
                }
                RECT rect = item->rcItem;
                rect.left += 5;
                DrawTextW(dc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER);
            }
            // The device context belongs to the sender of the message and is given back with its
            // old settings.
            SetTextColor(dc, oldText);
            SetBkMode(dc, oldMode);
            return 0;
        }
    }
    if (message == WM_NCDESTROY) {
        LRESULT result = Subclass::CallNext(node, message, wParam, lParam);
        delete state;
        return result;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}

}  // namespace

void SetComboItemHeight(HWND combo, int height) {
    // Index -1 addresses the selection field; the height of the items in the list stays as it is.
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    ComboOwnerDrawState* state = new ComboOwnerDrawState{CB_GETLBTEXT, combo};
    if (Subclass::Add(GetParent(combo), &ComboParentProc, state) == nullptr) delete state;
}

// ================================================================ libraries

bool LoadRichEditLibrary(const wchar_t* fileName) {
    ModuleState* state = GetModuleState();
    if (state == nullptr) return false;
    // Once a library is loaded, later calls succeed without looking at fileName.
    if (state->richEditModule != nullptr) return true;
    state->richEditModule = LoadLibraryW(fileName);
    return state->richEditModule != nullptr;
}

bool InitCommonControlsClasses(DWORD classes) {
    // Has to be asked before LoadLibraryA, which would make the answer true in any case.
    bool wasLoaded = GetModuleHandleA("COMCTL32.DLL") != nullptr;
    HMODULE library = LoadLibraryA("COMCTL32.DLL");
    if (library == nullptr) return false;
    typedef BOOL(WINAPI * InitEx)(const INITCOMMONCONTROLSEX*);
    InitEx initEx = reinterpret_cast<InitEx>(
        reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
    bool result = false;
    if (initEx != nullptr) {
        INITCOMMONCONTROLSEX init = {sizeof(INITCOMMONCONTROLSEX), classes};
        if (initEx(&init)) {
            if (!wasLoaded) InitCommonControls();
            result = true;
        }
    } else if ((classes & ~0x3FC0u) == 0) {
        InitCommonControls();
        result = true;
    }
    // Gives back the reference taken by LoadLibraryA on both the successful and the failed path;
    // initEx must not be called after this.
    FreeLibrary(library);
    return result;
}

// ================================================================ window utilities

bool IsShiftInsertKey(WPARAM key) {
    // GetKeyState is negative while a key is down, as of the message being handled, so this
    // belongs in the handling of a key message. With Ctrl held as well, it is not the paste key.
    return key == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0;
}

// Compares without regard to case. The buffer holds 31 characters, so a longer name cannot match.
bool IsWindowClass(HWND window, const wchar_t* name) {
    wchar_t className[32] = {};
    if (GetClassNameW(window, className, 32) == 0) return false;
    return lstrcmpiW(className, name) == 0;
}

bool IsComboBoxWithStyle(HWND window, DWORD type) {
    if (window == nullptr) return false;
    // The low bits hold the type as a number and are compared whole: CBS_DROPDOWNLIST is 3 and
    // does not pass for CBS_DROPDOWN, 2, though it contains that bit. Other classes use these bits
    // differently, hence the class test.
    if ((GetWindowLongPtrW(window, GWL_STYLE) & 0xF) != static_cast<LONG_PTR>(type)) return false;
    return IsWindowClass(window, L"combobox");
}

// x and y are client coordinates of window. Children are tried from the top of the z-order, so the
// uppermost wins where they overlap; null when none is hit.
HWND ChildWindowAtPoint(HWND window, int x, int y) {
    POINT point = {x, y};
    ClientToScreen(window, &point);
    for (HWND child = GetTopWindow(window); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // Tests the child's own style bit, which stays set even while the parent is hidden.
        if (!(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE)) continue;
        // Passes over children with the id -1, whose low word is 0xFFFF, as is usual for static
        // labels.
        if (LOWORD(GetDlgCtrlID(child)) >= 0xFFFF) continue;
        RECT rect;
        GetWindowRect(child, &rect);
        if (PtInRect(&rect, point)) return child;
    }
    return nullptr;
}

// On false the caller's text is left as it was.
bool GetClipboardText(String& text) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr)) return false;
    bool got = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The handle stays the property of the clipboard, so the characters are copied while
            // it is locked and it is not freed.
            text = chars;
            GlobalUnlock(data);
            got = true;
        }
    }
    // Reached on every path after a successful open; other programs cannot open the clipboard
    // until then.
    CloseClipboard();
    return got;
}

namespace {

// Returns whether anything changed, not whether a bit was asked for; without a change the window
// is left alone.
bool ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT swpFlags) {
    LONG_PTR old = GetWindowLongPtrW(window, index);
    // Removal comes first, so a bit named in both remove and add ends up set.
    LONG_PTR changed = (old & ~static_cast<LONG_PTR>(remove)) | static_cast<LONG_PTR>(add);
    if (changed == old) return false;
    SetWindowLongPtrW(window, index, changed);
    // Frame styles take visible effect only through SetWindowPos, for which callers pass
    // SWP_FRAMECHANGED. The fixed flags make it ignore the zero position and size.
    if (swpFlags != 0)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

}  // namespace

bool ModifyWindowStyle(HWND window, DWORD remove, DWORD add, UINT swpFlags) {
    return ModifyLong(window, GWL_STYLE, remove, add, swpFlags);
}

bool ModifyWindowExStyle(HWND window, DWORD remove, DWORD add, UINT swpFlags) {
    return ModifyLong(window, GWL_EXSTYLE, remove, add, swpFlags);
}

bool RegisterWindowClass(const wchar_t* name, WNDPROC procedure, int windowExtraBytes,
                         UINT classStyle, HBRUSH background, HICON icon, HICON smallIcon,
                         const wchar_t* menuName) {
    if (name == nullptr) return false;
    HINSTANCE instance = GetModuleInstance();
    WNDCLASSEXW found = {};
    found.cbSize = sizeof(found);
    // A class already registered counts as success and keeps its own procedure and settings; the
    // arguments are then ignored.
    if (GetClassInfoExW(instance, name, &found)) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = procedure != nullptr ? procedure : DefWindowProcW;
    wc.cbWndExtra = windowExtraBytes;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszMenuName = menuName;
    wc.lpszClassName = name;
    wc.hIconSm = smallIcon;
    return RegisterClassExW(&wc) != 0;
}

// A control without a font of its own answers null, and stock fonts step in. The result is
// borrowed, so the caller must not delete it.
HFONT GetWindowFont(HWND window) {
    HFONT font = reinterpret_cast<HFONT>(
        SendMessageW(window != nullptr ? window : GetDesktopWindow(), WM_GETFONT, 0, 0));
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    return font;
}

void CenterWindow(HWND window) {
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // reference is what the window is centred on, area what it must stay within.
    RECT reference = {};
    RECT area = {};
    if (style & WS_CHILD) {
        HWND parent = GetParent(window);
        GetClientRect(parent, &area);
        // A child is positioned in its parent's client coordinates, so the client rectangle serves
        // without conversion.
        reference = area;
    } else {
        HWND owner = GetWindow(window, GW_OWNER);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        // A hidden or minimised owner has no useful place on the screen; the work area of a
        // monitor is used instead.
        if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
            GetWindowRect(owner, &reference);
            GetMonitorWorkArea(owner, MONITOR_DEFAULTTONEAREST, &monitor);
            area = monitor.rcWork;
        } else {
            GetMonitorWorkArea(window, MONITOR_DEFAULTTOPRIMARY, &monitor);
            area = monitor.rcWork;
            reference = area;
        }
    }
    RECT rect;
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    int left = (reference.left + reference.right) / 2 - width / 2;
    int top = (reference.top + reference.bottom) / 2 - height / 2;
    // Pushes the window back inside. In an area from 0 to 1920, a window 400 wide centred on 1900
    // would start at 1700 and end at 2100, so it moves to 1520.
    if (left < area.left)
        left = area.left;
    else if (left + width > area.right)
        left = area.right - width;
    if (top < area.top)
        top = area.top;
    else if (top + height > area.bottom)
        top = area.bottom - height;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The caller must set info->cbSize first: the system call requires it, and so does the fallback.
bool GetMonitorWorkArea(HWND window, DWORD flags, MONITORINFO* info) {
    typedef HMONITOR(WINAPI * FromWindow)(HWND, DWORD);
    typedef BOOL(WINAPI * GetInfo)(HMONITOR, MONITORINFO*);
    DllLoader user32;
    FromWindow fromWindow = nullptr;
    GetInfo getInfo = nullptr;
    // The monitor functions are looked up at run time, so the code still works where USER32 does
    // not export them.
    if (user32.Load("USER32.DLL") && user32.GetProc("MonitorFromWindow", fromWindow) &&
        user32.GetProc("GetMonitorInfoW", getInfo)) {
        bool ok = getInfo(fromWindow(window, flags), info) != FALSE;
        user32.Free();
        return ok;
    }
    user32.Free();
    // Without them the primary screen is reported as the only monitor, whatever window and flags
    // say.
    if (info->cbSize < sizeof(MONITORINFO)) return false;
    SetRect(&info->rcMonitor, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &info->rcWork, 0);
    info->dwFlags = MONITORINFOF_PRIMARY;
    return true;
}
