#pragma once
// One modal menu tracking in place of the system's menu loop: for a skinned
// frame's menu bar and system menu, and for every TrackPopupMenu(Ex) of the
// process while menus are skinned. It holds the capture on the owner window,
// runs its own message loop, routes mouse and keyboard input to the chain of
// skinned popups, opens and closes submenus after the system's menu show
// delay, and sends the owner the notifications of the system's menu loop.

#include <windows.h>

class SkinMenu;
class SkinSchema;

class MenuTracker {
public:
    enum InputMode { kMouse = 0, kKeyboard = 1 };

    explicit MenuTracker(HWND owner);
    ~MenuTracker();
    MenuTracker(const MenuTracker&) = delete;
    MenuTracker& operator=(const MenuTracker&) = delete;

    void SetRootMenu(SkinMenu* menu);
    int Begin(int mode);
    // The loop; point is where the click that started a bar tracking was.
    void RunLoop(POINT point);
    // Frees the tracker; a bar model that served as system-menu model turns
    // back into the bar model.
    void Delete();

    UINT_PTR TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude);
    // Keyboard access to a frame's menus (Alt, F10, Alt+letter, Alt+Space).
    void OnKeyMenu(wchar_t character);

    bool HasCapture() const;
    void Cancel() { End(0, 0, 0); }
    UINT_PTR End(UINT message, WPARAM wParam, LPARAM lParam);
    SkinMenu* GetLastPopup() const;
    SkinMenu* FindPopupByWindow(HWND window) const;

    bool DispatchInput(const MSG& msg);
    SkinMenu* HitTest(POINT point, SkinMenu* menu, int* index);
    void OnMouseMove(POINT point);
    void OnButtonDown(SkinMenu* menu, int index, bool click);
    void OnButtonUp(SkinMenu* menu, int index);
    void OnDoubleClick(SkinMenu* menu, int index);
    void OnKeyDown(SkinMenu* menu, UINT key);
    void OnChar(SkinMenu* menu, wchar_t character);
    int FindMnemonic(SkinMenu* menu, wchar_t character, int start);

    void SelectItem(SkinMenu* menu, int index);
    void NotifySelect(SkinMenu* menu);
    bool StartOpenTimer(SkinMenu* menu);
    void StartCloseTimer(SkinMenu* menu);
    HWND OpenSubmenu(SkinMenu* menu);
    void ClosePopup(SkinMenu* menu);
    bool CloseChildren(SkinMenu* menu);
    bool SwitchRootMenu();
    void ChooseItem(SkinMenu* menu, int position);
    void ChooseMenuItem(HMENU menu, int position);

    // Where a submenu goes beside (or below) its item; marks it leftward when
    // it opens to the left.
    static POINT PlaceSubmenu(SkinMenu* child, SkinMenu* parent, const RECT& item, SIZE size);

    int inputMode;
    bool buttonDown;
    bool tracking;
    bool ended;
    HWND captureWindow;
    SkinMenu* root;
    SkinMenu* secondRoot;
    bool notifyByPosition;
    bool noNotify;
    POINT lastMouse;
    bool begun;
    bool rightButton;
    UINT_PTR result;
    bool returnCommand;
    bool startingButton;
    UINT showDelay;
    SkinSchema* schema;

private:
    // Activates the selected item as Enter does: chooses it, or opens its
    // submenu; false when the tracking was cancelled.
    void Activate(SkinMenu* menu);
    void OnHorizontalKey(SkinMenu* menu, bool next, bool reopen);
    void KillTimers(SkinMenu* menu);
    bool IsInChain(SkinMenu* menu) const;

    HWND owner_;
    bool idleArmed_;
    // The press being handled is still in the queue.
    bool pressQueued_;
    // The root came from the frame's own system-menu model.
    bool systemModelRoot_;
};

// TrackPopupMenuEx of a skinned process: a tracker for the owner runs the
// menu; with TPM_RETURNCMD the chosen command (0 when cancelled), else 1; 0
// for a null owner or an empty menu.
UINT_PTR SkinTrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude);

// Places a popup tracked at the point on the monitor; marks the menu leftward
// when it moves to the left of the point.
POINT AdjustPopupPosition(SkinMenu* menu, POINT point, int width, int height, UINT flags, const RECT* exclude);

// Steps from an item to the next one that can be selected; -1 when none.
int FindNextSelectableItem(SkinMenu* menu, int from, bool forward, bool noWrap);

// True when the next queued message is that one; it is then removed.
bool RemovePendingMessage(UINT message);
