#pragma once
// Thin wrappers of the common controls the dialogs use, two input filters on
// the subclass chain, the library loaders and window utilities.

#include <windows.h>
#include <commctrl.h>

#include "foundation/String.h"
#include "ui/framework/Gdi.h"
#include "ui/framework/WindowHandle.h"

// ---- Tree view

class TreeCtrl : public HandleHolder {
public:
    // Reports each item that a move re-created: the old item, its new parent
    // and the new item.
    typedef void (*MoveCallback)(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem,
                                 void* context);

    TreeCtrl() : moveCallback_(nullptr), moveContext_(nullptr) {}
    explicit TreeCtrl(HWND tree) : TreeCtrl() { Attach(tree); }

    HWND GetHwnd() const { return static_cast<HWND>(handle_); }

    String GetItemText(HTREEITEM item) const;
    bool GetItemTextInto(HTREEITEM item, String& text) const;
    UINT GetItemState(HTREEITEM item, UINT stateMask) const;
    LPARAM GetItemData(HTREEITEM item) const;
    int GetItemChildrenFlag(HTREEITEM item) const;
    BOOL SetItem(HTREEITEM item, UINT mask, const wchar_t* text, int image, int selectedImage,
                 UINT state, UINT stateMask, LPARAM lParam);
    HTREEITEM InsertItem(UINT mask, const wchar_t* text, int image, int selectedImage, UINT state,
                         UINT stateMask, LPARAM lParam, HTREEITEM parent, HTREEITEM insertAfter);
    // Pre-order walk from the item after start; start itself is never tested
    // and the walk does not wrap.
    HTREEITEM FindItemByText(const wchar_t* text, HTREEITEM start) const;
    void ExpandAll(HTREEITEM item);
    void CollapseAll(HTREEITEM item);
    // The item to select after deleting item.
    HTREEITEM GetPreviousOrParent(HTREEITEM item) const;
    void SetMoveCallback(MoveCallback callback, void* context);
    // Moves the item with its subtree; null when newParent lies in it.
    HTREEITEM MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter);
    int SubtreeDepth(HTREEITEM item) const;
    int GetLevel(HTREEITEM item) const;

private:
    HTREEITEM Parent(HTREEITEM item) const;
    HTREEITEM FirstChild(HTREEITEM item) const;
    HTREEITEM NextSibling(HTREEITEM item) const;
    void ExpandRecursive(HTREEITEM item, UINT action);

    MoveCallback moveCallback_;
    void* moveContext_;
};

// ---- Combo box and list box

class ComboBox : public HandleHolder {
public:
    ComboBox() = default;
    explicit ComboBox(HWND combo) { Attach(combo); }
    HWND GetHwnd() const { return static_cast<HWND>(handle_); }

    // The first index after `after` whose item data equals data; -1 when none.
    int FindItemData(LPARAM data, int after = -1) const;
    // Replaces an item's text, keeping its data and the selection.
    bool SetItemText(int index, const wchar_t* text);
};

class ListBox : public HandleHolder {
public:
    ListBox() = default;
    explicit ListBox(HWND list) { Attach(list); }
    HWND GetHwnd() const { return static_cast<HWND>(handle_); }

    void GetText(int index, String& text) const;
};

// ---- Image list and tooltips

class ImageList : public GdiHandle {
public:
    ImageList() = default;
    ~ImageList() { Destroy(); }
    HIMAGELIST Get() const { return static_cast<HIMAGELIST>(handle_); }

    bool Create(int cx, int cy, UINT flags, int initial, int grow);
    bool Destroy();
};

class ToolTipWindow {
public:
    ToolTipWindow() : window_(nullptr) {}
    ~ToolTipWindow() { Destroy(); }
    ToolTipWindow(const ToolTipWindow&) = delete;
    ToolTipWindow& operator=(const ToolTipWindow&) = delete;

    HWND GetHwnd() const { return window_; }
    bool Create(HWND owner, DWORD style);
    bool Destroy();
    // toolId 0: the tool is the window itself (TTF_IDISHWND on its parent).
    BOOL AddTool(HWND window, const wchar_t* text, const RECT* rect, UINT_PTR toolId);
    static void FillToolInfo(TTTOOLINFOW& info, HWND window, const wchar_t* text, const RECT* rect,
                             UINT_PTR toolId);

private:
    HWND window_;
};

// ---- Input filters

class NumericEdit {
public:
    // Only for an edit control; the input method is switched off for it.
    // maxIntegerDigits -1: unlimited; decimals 0: integers only.
    static bool Attach(HWND edit, int decimals, int maxIntegerDigits);

    NumericEdit() = delete;
};

// Sets the selection field's height and draws the owner-drawn combo box's
// items from its parent.
void SetComboItemHeight(HWND combo, int height);

// ---- Libraries

bool LoadRichEditLibrary(const wchar_t* fileName);
bool InitCommonControlsClasses(DWORD classes);

// ---- Window utilities

bool IsWindowClass(HWND window, const wchar_t* name);
bool IsComboBoxWithStyle(HWND window, DWORD type);
HWND ChildWindowAtPoint(HWND window, int x, int y);
bool GetClipboardText(String& text);
// A key-down of Shift+Insert, with which edit controls paste on their own,
// without WM_PASTE.
bool IsShiftInsertKey(WPARAM key);
bool ModifyWindowStyle(HWND window, DWORD remove, DWORD add, UINT swpFlags);
bool ModifyWindowExStyle(HWND window, DWORD remove, DWORD add, UINT swpFlags);
bool RegisterWindowClass(const wchar_t* name, WNDPROC procedure, int windowExtraBytes,
                         UINT classStyle, HBRUSH background, HICON icon, HICON smallIcon,
                         const wchar_t* menuName);
HFONT GetWindowFont(HWND window);
// Centred on the parent's client area (a child), else on a visible owner,
// else on the work area of the window's monitor; kept inside.
void CenterWindow(HWND window);
bool GetMonitorWorkArea(HWND window, DWORD flags, MONITORINFO* info);
