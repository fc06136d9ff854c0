/*
 * Runs menus modally: one tracker owns the mouse capture, pumps the message queue and turns input
 * into selection, popups and a final command. The open menus form a chain from root through
 * openChild, and a menu bar can have a second root beside it, holding the system menu. SetRootMenu
 * comes first, then Begin, then RunLoop, which hands messages to DispatchInput until tracking
 * stops or the capture is lost. The handlers meet in SelectItem, OpenSubmenu and ClosePopup, and a
 * choice goes through ChooseMenuItem to End, which closes the popups and notifies the owner.
 * Delete finishes a tracker's life.
 */
#include "skin/window/menu/MenuTracker.h"

#include "skin/theme/SkinSchema.h"
#include "skin/window/MenuSound.h"
#include "skin/window/MultiMonitorApi.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinObject.h"
#include "skin/window/menu/SkinMenu.h"

namespace {

// Double clicks are not counted as presses, so RunLoop takes them off the queue as it reads them.
bool IsPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
           message == WM_NCRBUTTONDOWN;
}

// Disabled items pass this test: the keyboard can highlight them, and Activate and OnChar deal
// with the disabled state themselves.
bool IsSelectable(SkinMenu* menu, int index) {
    MenuItem* item = menu->GetItem(index);
    if (!item) return false;
    if (menu->bar && menu->systemMenu) return true;
    if (item->IsSeparator()) return false;
    return !(menu->bar && item->IsMdiSysButton());
}

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Popups can carry systemMenu as well, so both flags are needed to recognise the bar that stands
// for the system menu.
bool IsSystemModel(const SkinMenu* menu) { return menu && menu->bar && menu->systemMenu; }

// A popup taller than its monitor scrolls by this many pixels at each tick
// while the pointer rests on one of its arrows.
const int kScrollStep = 16;
// In milliseconds: 16 pixels every 30 ms is a little over 500 pixels a second.
const UINT kScrollInterval = 30;

int MonitorHeightAt(POINT point) {
    const RECT monitor = MultiMonitorApi::Instance().GetMonitorRectFromPoint(point);
    return monitor.bottom - monitor.top;
}

}  // namespace

MenuTracker::MenuTracker(HWND owner)
    : inputMode(kMouse),
      buttonDown(false),
      tracking(false),
      ended(false),
      captureWindow(nullptr),
      root(nullptr),
      secondRoot(nullptr),
      notifyByPosition(false),
      noNotify(false),
      lastMouse{-1, -1},
      begun(false),
      rightButton(false),
      result(0),
      returnCommand(false),
      startingButton(false),
      showDelay(400),
      schema(nullptr),
      owner_(owner),
      idleArmed_(true),
      pressQueued_(false),
      systemModelRoot_(false) {
    // The schema of the owner's own skin object wins; the manager's schema is the fallback when
    // the owner has no object or its object has no schema.
    SkinManager* manager = SkinManager::Current();
    SkinObject* object = manager && owner ? manager->FindSkinObject(owner) : nullptr;
    schema = object ? object->GetSchema() : nullptr;
    if (!schema && manager) schema = manager->GetSchema();
    UINT delay = 0;
    // If the system setting can't be read, the 400 ms from the initializer list stays in force.
    if (SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0)) showDelay = delay;
}

MenuTracker::~MenuTracker() = default;

// Takes a reference that Delete gives back. noNotify must be set before this call, because it
// decides whether the owner hears WM_ENTERMENULOOP. systemModelRoot_ records what the root was at
// the start, since SwitchRootMenu can later put another menu in its place.
void MenuTracker::SetRootMenu(SkinMenu* menu) {
    menu->AddRef();
    root = menu;
    systemModelRoot_ = IsSystemModel(menu);
    buttonDown = GetKeyState(VK_LBUTTON) < 0;
    menu->follow = false;
    if (!noNotify) SendMessageW(owner_, WM_ENTERMENULOOP, 0, 0);
}

// Needs root to be set. TrackPopup and OnKeyMenu call it themselves before RunLoop; begun tells
// RunLoop not to do it a second time and not to replay a starting click.
int MenuTracker::Begin(int mode) {
    begun = true;
    inputMode = mode;
    root->toggle = false;
    root->closing = false;
    captureWindow = root->owner;
    SetCapture(captureWindow);
    SendMessageW(owner_, WM_SETCURSOR, reinterpret_cast<WPARAM>(owner_), 2);
    if (root->bar && !root->systemMenu) {
        // An ordinary menu bar gets a companion bar for the owner's system menu, so that the arrow
        // keys and the mouse can cross between the two. Without a system menu secondRoot stays
        // null, and the code that switches roots has to allow for that.
        if (HMENU system = GetSystemMenu(owner_, FALSE)) {
            SetMenuDefaultItem(system, SC_CLOSE, FALSE);
            secondRoot = new SkinMenu;
            secondRoot->menu = system;
            secondRoot->bar = true;
            secondRoot->systemMenu = true;
            secondRoot->window = owner_;
            secondRoot->owner = owner_;
            secondRoot->tracker = this;
            secondRoot->PlaceSystemMenuItem();
        }
    }
    // This only ever turns the flag on. ChooseMenuItem reads it to report a choice by position
    // instead of by command id.
    if (LoadGetMenuInfo(root->menu) & MNS_NOTIFYBYPOS) notifyByPosition = true;
    if (!noNotify) SendMessageW(owner_, WM_INITMENU, reinterpret_cast<WPARAM>(root->menu), 0);
    return 1;
}

// The tracker destroys itself here, so no member or pointer to it may be used afterwards.
void MenuTracker::Delete() {
    if (secondRoot) {
        // Begin makes secondRoot as the system menu's bar. If it is no longer that, SwitchRootMenu
        // has exchanged the two, and they are swapped back so that the companion is released here
        // and root is again the menu given to SetRootMenu.
        if (!IsSystemModel(secondRoot)) {
            SkinMenu* swap = root;
            root = secondRoot;
            secondRoot = swap;
        }
        secondRoot->Release();
        secondRoot = nullptr;
    } else if (root && IsSystemModel(root)) {
        // A root that was the system menu's bar from the start is stripped of its menu, window and
        // items before the tracker lets go of it.
        root->systemMenu = false;
        root->menu = nullptr;
        root->window = nullptr;
        root->FreeItems();
    }
    if (root) {
        // The menu may outlive the tracker through other references, so its back pointer is
        // cleared, but only if it still points here.
        if (root->tracker == this) root->tracker = nullptr;
        root->Release();
    }
    delete this;
}

// The condition that keeps RunLoop going. It fails when End clears tracking, and also when another
// window takes the capture.
bool MenuTracker::HasCapture() const {
    return captureWindow && GetCapture() == captureWindow && root && tracking;
}

SkinMenu* MenuTracker::GetLastPopup() const {
    SkinMenu* menu = root;
    while (menu && menu->openChild) menu = menu->openChild;
    return menu;
}

// Searches the open chain only, so the window of secondRoot is not found unless root shares it.
SkinMenu* MenuTracker::FindPopupByWindow(HWND window) const {
    for (SkinMenu* menu = root; menu; menu = menu->openChild)
        if (menu->window == window) return menu;
    return nullptr;
}

// Compares addresses and never reads through the argument.
bool MenuTracker::IsInChain(SkinMenu* menu) const {
    for (SkinMenu* m = root; m; m = m->openChild)
        if (m == menu) return true;
    return false;
}

// Removes the message only if it is at the head of the queue. With another message in front it
// returns false and leaves the queue as it was, so a later press is not swallowed by mistake.
bool RemovePendingMessage(UINT message) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD) || msg.message != message) return false;
    PeekMessageW(&msg, nullptr, message, message, PM_REMOVE | PM_NOYIELD);
    return true;
}

// ------------------------------------------------------------------ the loop

void MenuTracker::RunLoop(POINT point) {
    // Expects a root menu. Control comes back only after the tracking is over, so callers can
    // treat the call as modal.
    tracking = true;
    ended = false;
    if (!begun) {
        Begin(kMouse);
        if (root->bar) {
            // The click on the menu bar that started the tracking opens its
            // item at once. It was handled by the system already, so nothing
            // of it is left in the queue to remove.
            MSG click = {};
            click.hwnd = root->window;
            click.message = WM_LBUTTONDOWN;
            click.wParam = MK_LBUTTON;
            click.pt = point;
            pressQueued_ = false;
            DispatchInput(click);
        }
    }
    while (HasCapture()) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD)) {
            // A press stays queued until the tracker uses it, so that a press
            // outside the menus ends the tracking and still reaches its window.
            pressQueued_ = IsPress(msg.message);
            if (!pressQueued_) {
                // The message seen by the first peek may be gone by now; the loop then starts over
                // instead of handling a message it did not remove.
                if (!PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE | PM_NOYIELD)) continue;
                if (IsPress(msg.message)) pressQueued_ = false;
            }
            if (msg.message == WM_QUIT) {
                if (pressQueued_) RemovePendingMessage(WM_QUIT);
                Cancel();
                // The quit message was taken off the queue above, so it is posted again for the
                // message loop outside the tracker.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // Timer ticks and paints do not count as activity. Otherwise a running scroll or
            // submenu timer would make the owner receive WM_ENTERIDLE again after each tick.
            if (msg.message != WM_TIMER && msg.message != WM_PAINT) idleArmed_ = true;
            if (!DispatchInput(msg)) {
                if (pressQueued_) {
                    // Never dispatch a message that is still queued.
                    RemovePendingMessage(msg.message);
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        } else {
            if (!noNotify && owner_ && idleArmed_) {
                // The owner hears of idleness once per burst of input. The loop then looks at the
                // queue and the capture again before it waits, because the owner's handler may
                // have posted messages or ended the tracking.
                idleArmed_ = false;
                SkinMenu* last = GetLastPopup();
                SendMessageW(owner_, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(last ? last->window : nullptr));
                continue;
            }
            WaitMessage();
        }
    }
    tracking = false;
    captureWindow = nullptr;
    Cancel();
    ReleaseCapture();
}

// True means the message is used up; false makes RunLoop translate and dispatch it. A press still
// in the queue must either be removed here or end the tracking, or else RunLoop would peek at the
// same press again and again.
bool MenuTracker::DispatchInput(const MSG& msg) {
    const POINT pt = msg.pt;
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
        // The current pointer position is used instead of the one in the message, so a move that
        // waited in the queue does not select an item the pointer has already left.
        POINT cursor;
        GetCursorPos(&cursor);
        OnMouseMove(cursor);
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: {
        inputMode = kMouse;
        int index = -1;
        SkinMenu* menu = HitTest(pt, root, &index);
        if (!menu) {
            Cancel();
            return true;   // the press stays queued for its window
        }
        // The rest of the code hangs selection and popups on root, so a hit on the companion bar
        // makes it the root first. The index stays valid, because the menu that was hit is the new
        // root.
        if (menu == secondRoot) {
            SwitchRootMenu();
            menu = root;
        }
        if (pressQueued_) RemovePendingMessage(msg.message);
        OnButtonDown(menu, index, true);
        return true;
    }
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        if (!rightButton) return true;   // never the owner's: it would open a context menu
        // fall through
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: {
        // A release whose press did not belong to the menus is swallowed without effect.
        if (!buttonDown) return true;
        int index = -1;
        SkinMenu* menu = HitTest(pt, root, &index);
        // A popup can be opened while the button is still held. The first release outside it then
        // only clears startingButton and buttonDown and leaves the popup up; a later press and
        // release outside cancels. Releasing over an item goes on to OnButtonUp, so press, drag
        // and release chooses in one gesture.
        if (!root->bar) {
            if (!menu && !startingButton) {
                Cancel();
                return true;
            }
            startingButton = false;
            if (!menu) {
                buttonDown = false;
                return true;
            }
        } else if (!menu) {
            Cancel();
            return true;
        }
        // OnButtonUp ignores the call unless buttonDown is still set, so the flag is cleared after
        // it.
        OnButtonUp(menu, index);
        buttonDown = false;
        return true;
    }
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        if (!rightButton) {
            inputMode = kMouse;
            int index = -1;
            if (HitTest(pt, root, &index)) {
                if (pressQueued_) RemovePendingMessage(msg.message);
            } else {
                Cancel();
            }
            return true;
        }
        // fall through
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: {
        int index = -1;
        SkinMenu* menu = HitTest(pt, root, &index);
        if (!menu) {
            Cancel();
            return true;
        }
        if (pressQueued_) RemovePendingMessage(msg.message);
        OnDoubleClick(menu, index);
        return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Keys are swallowed while a mouse button is held, so the two kinds of input can't move
        // the selection against each other.
        if (buttonDown) return true;
        inputMode = kKeyboard;
        const UINT key = static_cast<UINT>(msg.wParam);
        switch (key) {
        case VK_CANCEL:
        case VK_RETURN:
        case VK_MENU:
        case VK_ESCAPE:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_F1:
        case VK_F10:
            OnKeyDown(GetLastPopup(), key);
            break;
        case VK_TAB:
            if (root->bar && !root->openChild) Cancel();
            break;
        default:
            // Translating the key produces the WM_CHAR or WM_SYSCHAR that the loop later passes to
            // OnChar for mnemonics.
            TranslateMessage(&msg);
            break;
        }
        return true;
    }
    case WM_KEYUP:
        TranslateMessage(&msg);
        return true;
    case WM_SYSKEYUP:
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        OnChar(GetLastPopup(), static_cast<wchar_t>(msg.wParam));
        return true;
    case WM_TIMER: {
        SkinMenu* menu = FindPopupByWindow(msg.hwnd);
        // Ticks for windows outside the open chain are left to normal dispatching.
        if (!menu || menu->bar) return false;
        // KillTimer does not remove a WM_TIMER that is already queued. Open and close ticks
        // therefore count only while the menu's own field still holds that timer, and a late tick
        // does nothing.
        if (msg.wParam == kMenuScrollTimer) {
            // Scrolls on while the pointer rests on an arrow with more to show.
            POINT cursor;
            GetCursorPos(&cursor);
            const int direction = menu->ScrollArrowAt(cursor);
            if (!direction || !menu->ScrollBy(direction * kScrollStep)) KillTimer(menu->window, kMenuScrollTimer);
        } else if (msg.wParam == kSubmenuOpenTimer && menu->openTimer == kSubmenuOpenTimer) {
            menu->toggle = false;
            OpenSubmenu(menu);
        } else if (msg.wParam == kSubmenuCloseTimer && menu->closeTimer == kSubmenuCloseTimer) {
            menu->toggle = false;
            ClosePopup(menu);
        }
        return true;
    }
    default:
        return false;
    }
}

// ------------------------------------------------------------------ hit test

SkinMenu* MenuTracker::HitTest(POINT point, SkinMenu* menu, int* index) {
    *index = -1;
    // Null means the point is outside the menus. A menu with index -1 means it is inside a popup
    // but on no item, which must not be treated as a click outside.
    if (!menu) return nullptr;
    // Submenus overlap their parents, so the deepest popup is asked first and its answer wins.
    if (menu->openChild) {
        if (SkinMenu* hit = HitTest(point, menu->openChild, index)) return hit;
        *index = -1;
    }
    if (IsSystemModel(menu)) {
        if (!GetWindowIconHandle(menu->window, true)) return nullptr;
        RECT window = {};
        GetWindowRect(menu->window, &window);
        if (IsIconic(menu->window)) {
            // A minimized window has no separate place for the item, so its whole rectangle counts
            // as item 0.
            if (PtInRect(&window, point)) return *index = 0, menu;
            return nullptr;
        }
        menu->GetItemCount();
        const RECT r = menu->items[0]->GetRect();
        if (PtInRect(&r, point)) return *index = 0, menu;
        // With the system menu as root, the ordinary bar is the second root and can still be
        // reached with the mouse.
        if (secondRoot && secondRoot != menu) {
            const int i = ItemFromScreenPoint(point, secondRoot);
            if (i >= 0) return *index = i, secondRoot;
        }
        return nullptr;
    }
    if (menu->bar) {
        if (IsIconic(menu->window)) return nullptr;
    } else {
        RECT window = {};
        GetWindowRect(menu->window, &window);
        if (!PtInRect(&window, point)) return nullptr;
    }
    const int i = ItemFromScreenPoint(point, menu);
    if (i >= 0) return *index = i, menu;
    if (menu->bar) {
        if (secondRoot && secondRoot != menu) {
            const int j = ItemFromScreenPoint(point, secondRoot);
            // The same icon test as for a system menu that is root: without an icon there is
            // nothing to hit.
            if (j >= 0 && (!IsSystemModel(secondRoot) || GetWindowIconHandle(secondRoot->window, true)))
                return *index = j, secondRoot;
        }
        return nullptr;
    }
    return menu;   // inside the popup, on no item
}

// ------------------------------------------------------------------ mouse

void MenuTracker::OnMouseMove(POINT point) {
    // Windows also sends mouse moves when the pointer has not moved, for example when a popup
    // appears under it. Acting on those would take the selection away from the keyboard.
    if (point.x == lastMouse.x && point.y == lastMouse.y) return;
    lastMouse = point;
    int index = -1;
    SkinMenu* menu = HitTest(point, root, &index);
    if (inputMode == kKeyboard) {
        // While the keyboard is in charge, a pointer outside the menus does not clear the
        // selection; moving onto a menu hands control back to the mouse.
        if (!menu) return;
        inputMode = kMouse;
    }
    if (menu && menu == secondRoot) {
        // Hovering over the companion bar only clears the selection of the last popup. The roots
        // are exchanged when the button is held, as in a drag along the bar.
        if (!buttonDown) {
            SelectItem(GetLastPopup(), -1);
            return;
        }
        SwitchRootMenu();
        menu = root;
    }
    if (!menu) {
        SkinMenu* last = GetLastPopup();
        if (last) SelectItem(last, -1);
        return;
    }
    if (menu->bar) {
        OnButtonDown(menu, index, false);
        return;
    }
    // Setting a timer with an id already in use on the window replaces it, so repeated moves over
    // the arrow keep a single timer.
    if (index < 0 && menu->ScrollArrowAt(point)) SetTimer(menu->window, kMenuScrollTimer, kScrollInterval, nullptr);
    MenuItem* item = menu->GetItem(index);
    SelectItem(menu, index);
    if (item && item->IsEnabled() && item->GetSubMenu()) {
        if (!StartOpenTimer(menu)) CloseChildren(menu);
    }
}

// Serves both real presses and, with click false, moves along a menu bar. The toggle flag makes a
// second click close a bar item. The first click selects it, clears toggle and opens the popup,
// and the release leaves it open. The second finds the item selected and its popup open, so toggle
// stays true and OnButtonUp cancels.
void MenuTracker::OnButtonDown(SkinMenu* menu, int index, bool click) {
    if (index >= 0 && index == menu->selected) {
        if (click) menu->toggle = true;
        const bool had = CloseChildren(menu);
        // If nothing was open, for instance on an item selected by keyboard, the press opens the
        // submenu and takes toggle back, or the release would close it at once.
        if (!had && click && OpenSubmenu(menu)) menu->toggle = false;
    } else {
        // Once a bar has opened a popup its follow flag is set, and moving to a neighbouring item
        // opens that one without a click.
        const bool open = click || menu->follow;
        if (click) menu->toggle = false;
        SelectItem(menu, index);
        MenuItem* item = menu->GetItem(index);
        if (open && item && item->GetSubMenu()) OpenSubmenu(menu);
    }
    if (click) buttonDown = true;
}

void MenuTracker::OnButtonUp(SkinMenu* menu, int index) {
    // Press and release must agree: letting go over anything but the selected item does nothing.
    if (!buttonDown || index < 0 || index != menu->selected) return;
    MenuItem* item = menu->GetItem(index);
    if (!item) return;
    // The open delay is still running, so the release opens the submenu now instead of waiting for
    // the timer.
    if (!menu->bar && menu->openTimer) {
        menu->toggle = false;
        OpenSubmenu(menu);
    } else if (menu->bar && menu->openChild) {
        if (menu->toggle) {
            menu->toggle = false;
            Cancel();
        }
    } else if (item->IsEnabled() && !item->IsSeparator() && !item->GetSubMenu()) {
        ChooseItem(menu, index);
    }
}

void MenuTracker::OnDoubleClick(SkinMenu* menu, int index) {
    MenuItem* item = menu->GetItem(index);
    // Empty popup space and separators choose nothing.
    if (!item || !item->IsEnabled() || item->IsSeparator()) return;
    if (HMENU sub = item->GetSubMenu()) {
        // A submenu's default item is looked up by position, which is what ChooseMenuItem expects;
        // with flags 0 a disabled default is not returned. -1 means there is no default, and then
        // nothing is chosen.
        const UINT position = GetMenuDefaultItem(sub, TRUE, 0);
        if (position != static_cast<UINT>(-1)) ChooseMenuItem(sub, static_cast<int>(position));
    } else {
        ChooseItem(menu, index);
    }
}

// ------------------------------------------------------------------ selection

void MenuTracker::KillTimers(SkinMenu* menu) {
    if (!menu) return;
    if (menu->openTimer) KillTimer(menu->window, menu->openTimer);
    if (menu->closeTimer) KillTimer(menu->window, menu->closeTimer);
    // The zeroed fields also make DispatchInput ignore a tick that was queued before the timer was
    // killed.
    menu->openTimer = 0;
    menu->closeTimer = 0;
}

// Selection changes from mouse and keyboard come through here, so timers, open submenus and the
// owner's WM_MENUSELECT stay in step. An index of -1 clears the selection; the index already
// selected returns early.
void MenuTracker::SelectItem(SkinMenu* menu, int index) {
    if (!menu || index == menu->selected) return;
    if (menu->openTimer) {
        KillTimer(menu->window, menu->openTimer);
        menu->openTimer = 0;
    }
    if (menu->closing) {
        // Moving back into a submenu keeps it open.
        SkinMenu* parent = menu->parent;
        // Say item 2 of the parent opened this popup and the pointer crosses item 3 on its way in.
        // The parent then has 3 selected and a close timer running. Selecting an item here kills
        // that timer and puts the parent's selection back on 2.
        if (parent) {
            KillTimers(parent);
            if (parent->selected != parent->open) {
                parent->selected = parent->open;
                parent->Redraw();
                NotifySelect(parent);
            }
        }
        menu->closing = false;
    }
    // This compares the old selection with the item that owns the open submenu, so it has to run
    // before selected changes. A bar closes the popup at once; a popup gives the pointer the show
    // delay to reach the submenu.
    if (menu->openChild && menu->open == menu->selected) {
        if (menu->bar)
            ClosePopup(menu);
        else
            StartCloseTimer(menu);
    }
    menu->selected = index;
    // The keyboard brings an item scrolled out of a tall popup into view.
    if (inputMode == kKeyboard && !menu->bar) menu->ScrollIntoView(index);
    menu->Redraw();
    NotifySelect(menu);
}

void MenuTracker::NotifySelect(SkinMenu* menu) {
    MenuItem* item = menu->GetItem(menu->selected);
    WPARAM wParam = 0;
    // With a mouse, no other flags and a submenu at position 2, the low word is 2 and the high
    // word is MF_POPUP | MF_MOUSESELECT, 0x8010. An item without a submenu sends its command id in
    // the low word instead. With no item selected wParam stays 0.
    if (item) {
        UINT flags = item->GetType() | item->GetState();
        UINT id;
        if (item->GetSubMenu()) {
            flags |= MF_POPUP;
            id = static_cast<UINT>(menu->selected);
        } else {
            id = item->GetId();
        }
        if (inputMode == kMouse) flags |= MF_MOUSESELECT;
        if (menu->systemMenu) flags |= MF_SYSMENU;
        wParam = MAKEWPARAM(id & 0xFFFF, flags & 0xFFFF);
    }
    SendMessageW(owner_, WM_MENUSELECT, wParam, reinterpret_cast<LPARAM>(menu->menu));
}

bool MenuTracker::StartOpenTimer(SkinMenu* menu) {
    if (!menu->GetItem(menu->selected)) return false;
    // True covers a submenu that is on its way as well as one already open for this item, so
    // repeated mouse moves do not restart the delay.
    if (menu->openTimer || (menu->openChild && menu->open == menu->selected)) return true;
    if (!SetTimer(menu->window, kSubmenuOpenTimer, showDelay, nullptr)) return false;
    menu->openTimer = kSubmenuOpenTimer;
    return true;
}

void MenuTracker::StartCloseTimer(SkinMenu* menu) {
    if (!menu->openChild || menu->closeTimer) return;
    if (!SetTimer(menu->window, kSubmenuCloseTimer, showDelay, nullptr)) return;
    menu->closeTimer = kSubmenuCloseTimer;
    // Tells SelectItem, when the pointer enters the child in time, that there is a close to call
    // off.
    menu->openChild->closing = true;
}

// ------------------------------------------------------------------ popups

HWND MenuTracker::OpenSubmenu(SkinMenu* menu) {
    MenuItem* item = menu->GetItem(menu->selected);
    if (!item) return nullptr;
    if (menu->openChild) {
        // An open child without a close timer is still wanted, so nothing new opens. With the
        // timer running it belongs to an item the selection has left, and it is closed now to make
        // room.
        if (!menu->closeTimer) return nullptr;
        ClosePopup(menu);
    }
    if (menu->openTimer) {
        KillTimer(menu->window, menu->openTimer);
        menu->openTimer = 0;
    }
    HMENU sub = item->GetSubMenu();
    if (!sub) return nullptr;
    // Each WM_INITMENUPOPUP sent here is to be matched by one WM_UNINITMENUPOPUP. If the popup
    // appears, the child carries the debt in uninitOwed and ClosePopup pays it; if not, the end of
    // this method does.
    const bool notified = !noNotify;
    if (notified)
        SendMessageW(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                     MAKELPARAM(menu->selected, menu->systemMenu ? 1 : 0));
    if (IsSystemModel(menu)) UpdateSystemMenuStates(owner_, sub);
    HWND shown = nullptr;
    // The owner may have ended the tracking or changed the menu meanwhile.
    item = menu->GetItem(menu->selected);
    // The item count is taken after WM_INITMENUPOPUP, so an owner may fill the menu in its
    // handler. A menu that is still empty shows no popup.
    if (begun && !ended && item && item->IsEnabled() && GetMenuItemCount(sub) > 0) {
        SkinMenu* child = new SkinMenu;
        child->tracker = this;
        if (child->CreatePopupWindow(menu->owner)) {
            child->menu = sub;
            child->owner = menu->owner;
            child->systemMenu = menu->systemMenu;
            child->uninitOwed = notified;
            child->parent = menu;
            // The link in openChild takes over the reference from new; ClosePopup releases it.
            menu->openChild = child;
            if (menu->bar) menu->follow = true;
            UpdateWindow(owner_);
            const RECT anchor = item->GetRect();
            const SIZE size = child->LimitHeight(child->MeasurePopup(), MonitorHeightAt(POINT{anchor.left, anchor.top}));
            const POINT at = PlaceSubmenu(child, menu, anchor, size);
            PlayMenuSound(MenuSound::kPopup);
            SetWindowPos(child->window, HWND_TOPMOST, at.x, at.y, size.cx, size.cy,
                         SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            // Opened by keyboard, the popup starts on its first selectable item; opened by mouse,
            // it starts with none.
            if (inputMode == kKeyboard) SelectItem(child, FindNextSelectableItem(child, -1, true, false));
            menu->open = menu->selected;
            UpdateWindow(child->window);
            shown = child->window;
        } else {
            child->Release();
        }
    }
    if (!shown && notified)
        SendMessageW(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                     menu->systemMenu ? MAKELPARAM(0, MF_SYSMENU) : 0);
    return shown;
}

// Closes what is open below menu, not menu itself. The recursion goes down first, so the deepest
// popup is taken apart first and no popup loses its parent while it is still open.
void MenuTracker::ClosePopup(SkinMenu* menu) {
    if (!menu) return;
    if (menu->closeTimer) {
        KillTimer(menu->window, menu->closeTimer);
        menu->closeTimer = 0;
    }
    SkinMenu* child = menu->openChild;
    if (child) {
        ClosePopup(child);
        KillTimers(child);
        if (!child->bar) {
            // The owner is told while child->menu can still be read, before the window is
            // destroyed and the reference dropped.
            if (!noNotify && child->uninitOwed)
                SendMessageW(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(child->menu),
                             child->systemMenu ? MAKELPARAM(0, MF_SYSMENU) : 0);
            child->uninitOwed = false;
            child->DestroyPopupWindow();
            child->parent = nullptr;
            child->Release();
        }
    }
    menu->openChild = nullptr;
    menu->open = -1;
    // The owner's last WM_MENUSELECT was about the closed popup, so the item selected here is
    // reported again.
    if (menu->selected >= 0) NotifySelect(menu);
}

// The direct child stays open; only popups below it are closed and its selection is cleared. The
// result says whether there was a child, which OnButtonDown uses to choose between opening and
// toggling.
bool MenuTracker::CloseChildren(SkinMenu* menu) {
    SkinMenu* child = menu->openChild;
    if (!child) return false;
    if (child->openChild) ClosePopup(child);
    SelectItem(child, -1);
    return true;
}

// ------------------------------------------------------------------ keyboard

void MenuTracker::Activate(SkinMenu* menu) {
    MenuItem* item = menu->GetItem(menu->selected);
    if (!item) return;
    // Confirming a disabled item ends the tracking without a command.
    if (!item->IsEnabled()) {
        Cancel();
        return;
    }
    if (item->GetSubMenu()) {
        OpenSubmenu(menu);
    } else if (!item->IsSeparator()) {
        ChooseItem(menu, menu->selected);
    }
}

void MenuTracker::OnKeyDown(SkinMenu* menu, UINT key) {
    if (buttonDown || !menu) return;
    // In a mirrored popup submenus open to the left, so Left and Right swap roles: there VK_RIGHT
    // gives true != true, that is false, and steps back.
    bool rtl = !menu->bar && menu->window && (GetWindowLongPtrW(menu->window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    switch (key) {
    case VK_RETURN:
        Activate(menu);
        break;
    case VK_MENU:
    case VK_F10:
        Cancel();
        break;
    case VK_ESCAPE:
        if (!menu->bar && menu->parent) {
            // Escape closes one level only. Clearing follow on the parent keeps a bar from
            // reopening a popup at the next arrow key.
            SkinMenu* parent = menu->parent;
            ClosePopup(parent);
            parent->follow = false;
        } else {
            Cancel();
        }
        break;
    case VK_UP:
    case VK_DOWN:
        if (menu->bar) {
            OpenSubmenu(menu);
        } else {
            const int next = FindNextSelectableItem(menu, menu->selected, key == VK_DOWN, false);
            if (next >= 0) SelectItem(menu, next);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
        OnHorizontalKey(menu, (key == VK_RIGHT) != rtl, false);
        break;
    default:
        break;
    }
}

// Tries to open or close a submenu first and otherwise climbs through the parents to the bar.
// Right on a plain item in the first bar popup goes to the bar, which finds a child open, sets
// reopen, moves to the next item and opens that one. Left in a nested popup just closes it. The
// climb can release the popup it started from, so nothing may touch menu after the recursive call.
void MenuTracker::OnHorizontalKey(SkinMenu* menu, bool next, bool reopen) {
    if (!menu->bar && next && !menu->openChild) {
        MenuItem* item = menu->GetItem(menu->selected);
        if (item && item->IsEnabled() && item->GetSubMenu() && OpenSubmenu(menu)) return;
    }
    if (menu->openChild) {
        reopen = true;
        if (!menu->bar && !next) {
            ClosePopup(menu);
            return;
        }
    }
    if (menu->bar && menu->follow) reopen = true;
    if (menu->parent) {
        OnHorizontalKey(menu->parent, next, reopen);
        return;
    }
    if (!menu->bar) return;
    SkinMenu* target = menu;
    // The first search does not wrap, because the end of a bar leads to the other root. That one
    // is entered at its near end: from -1 going forward, or from its item count going back. Only
    // without a second root does the selection wrap round the same bar.
    int index = FindNextSelectableItem(menu, menu->selected, next, true);
    if (index < 0) {
        if (SwitchRootMenu()) {
            target = root;
            index = FindNextSelectableItem(target, next ? -1 : target->GetItemCount(), next, false);
        } else {
            index = FindNextSelectableItem(menu, menu->selected, next, false);
        }
    }
    if (index < 0) return;
    if (target->openChild) ClosePopup(target);
    SelectItem(target, index);
    if (reopen) OpenSubmenu(target);
}

// The search starts beside from, not on it: -1 going forward begins with item 0, and the count
// going back begins with the last item. With three items, 2 going forward wraps to 0, or gives -1
// when noWrap is set. At most count steps are taken, so a menu with nothing selectable ends with
// -1.
int FindNextSelectableItem(SkinMenu* menu, int from, bool forward, bool noWrap) {
    const int count = menu ? menu->GetItemCount() : 0;
    if (count <= 0) return -1;
    int i = from;
    if (forward && i < -1) i = -1;
    if (!forward && i > count) i = count;
    for (int step = 0; step < count; ++step) {
        i += forward ? 1 : -1;
        if (i >= count) {
            if (noWrap) return -1;
            i = 0;
        } else if (i < 0) {
            if (noWrap) return -1;
            i = count - 1;
        }
        if (IsSelectable(menu, i)) return i;
    }
    return -1;
}

// Looks for the next item after start that answers to the character, going round once and testing
// start itself last. A marked letter wins over the first letter of an unmarked text, even if the
// unmarked item comes earlier. Only A to Z are matched without regard to case, and disabled items
// are returned too.
int MenuTracker::FindMnemonic(SkinMenu* menu, wchar_t character, int start) {
    const int count = menu->GetItemCount();
    if (count <= 0) return -1;
    character = LowerAscii(character);
    // With no selection the scan begins after the last selectable item, which brings it round to
    // the top of the menu.
    if (start < 0) {
        start = FindNextSelectableItem(menu, count, false, true);
        if (start < 0) return -1;
    }
    int fallback = -1;
    for (int k = 1; k <= count; ++k) {
        const int i = (start + k) % count;
        if (!IsSelectable(menu, i)) continue;
        String text = menu->GetItemText(i);
        const wchar_t* p = text.c_str();
        const wchar_t* amp = nullptr;
        for (const wchar_t* q = p; *q; ++q) {
            if (*q != L'&') continue;
            if (q[1] == L'&') {   // "&&" is a literal ampersand
                ++q;
                continue;
            }
            amp = q;
            break;
        }
        if (amp) {
            if (amp[1] && LowerAscii(amp[1]) == character) return i;
        } else if (*p && LowerAscii(*p) == character && fallback < 0) {
            fallback = i;
        }
    }
    return fallback;
}

void MenuTracker::OnChar(SkinMenu* menu, wchar_t character) {
    if (!menu) return;
    const int first = FindMnemonic(menu, character, menu->selected);
    if (first >= 0) {
        int index = first;
        // Steps over disabled matches. Coming back to the first one means that all matches are
        // disabled, and the tracking is cancelled; the count on n stops a cycle that does not pass
        // through first again.
        for (int n = 0; !menu->GetItem(index)->IsEnabled(); ++n) {
            index = FindMnemonic(menu, character, index);
            if (index < 0 || index == first || n > menu->GetItemCount()) {
                Cancel();
                return;
            }
        }
        SelectItem(menu, index);
        // Another enabled item with the same key is reached by pressing it
        // again; a single one acts at once.
        bool only = true;
        const int count = menu->GetItemCount();
        int other = index;
        for (int n = 0; n < count; ++n) {
            other = FindMnemonic(menu, character, other);
            if (other < 0 || other == index) break;
            if (menu->GetItem(other)->IsEnabled()) {
                only = false;
                break;
            }
        }
        if (only) Activate(menu);
        return;
    }
    // Space on a bar opens the system menu, after exchanging the roots if it belongs to the
    // companion bar.
    if (character == L' ' && menu->bar) {
        if (secondRoot && IsSystemModel(secondRoot) && menu == root) SwitchRootMenu();
        if (IsSystemModel(root)) {
            SelectItem(root, 0);
            Activate(root);
            return;
        }
    }
    if (noNotify) return;
    UINT flags = 0;
    if (menu->systemMenu) flags |= MF_SYSMENU;
    if (!menu->bar) flags |= MF_POPUP;
    // No item matched, so the owner decides: the high word of its answer is the action and the low
    // word an item position, used only if it lies within the menu.
    const LRESULT answer = SendMessageW(owner_, WM_MENUCHAR, MAKEWPARAM(character, flags),
                                        reinterpret_cast<LPARAM>(menu->menu));
    switch (HIWORD(answer)) {
    case MNC_IGNORE:
        MessageBeep(0);
        if (menu->bar) Cancel();
        break;
    case MNC_CLOSE:
        Cancel();
        break;
    case MNC_EXECUTE:
    case MNC_SELECT: {
        const int position = LOWORD(answer);
        if (position < menu->GetItemCount()) {
            SelectItem(menu, position);
            if (HIWORD(answer) == MNC_EXECUTE) Activate(menu);
        }
        break;
    }
    default:
        break;
    }
}

// Only the pointers change places, no references, and Delete relies on that to put them back.
// Clearing the old root's selection also closes the popup of its selected item. The follow flag
// moves along, so a bar that was opening popups by hovering goes on doing so.
bool MenuTracker::SwitchRootMenu() {
    if (!root || !root->bar || !secondRoot) return false;
    SelectItem(root, -1);
    SkinMenu* old = root;
    root = secondRoot;
    secondRoot = old;
    root->follow = old->follow;
    return true;
}

// ------------------------------------------------------------------ ending

void MenuTracker::ChooseItem(SkinMenu* menu, int position) { ChooseMenuItem(menu->menu, position); }

void MenuTracker::ChooseMenuItem(HMENU menu, int position) {
    if (!menu || position < 0 || position >= GetMenuItemCount(menu)) return;
    const UINT id = GetMenuItemID(menu, position);
    // The root decides, so an item in a nested popup of the system menu is a system command too.
    // With returnCommand the position form is passed over, because TrackPopup has to hand back the
    // command id.
    if (root && root->systemMenu)
        End(WM_SYSCOMMAND, id, 0);
    else if (notifyByPosition && !returnCommand)
        End(WM_MENUCOMMAND, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(menu));
    else
        End(WM_COMMAND, id, 0);
}

UINT_PTR MenuTracker::End(UINT message, WPARAM wParam, LPARAM lParam) {
    // Closing the popups sends messages to the owner, whose handlers may end the tracking again.
    // The first call wins and later ones just get its result.
    if (ended) return result;
    ended = true;
    tracking = false;
    buttonDown = false;
    if (root) {
        ClosePopup(root);
        if (root->selected != -1) {
            root->selected = -1;
            root->Redraw();
        }
    }
    ReleaseCapture();
    if (owner_) {
        if (root && !root->bar) root->DestroyPopupWindow();
        // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed.
        SendMessageW(owner_, WM_MENUSELECT, 0xFFFF0000, 0);
        if (!noNotify) SendMessageW(owner_, WM_EXITMENULOOP, 0, 0);
    }
    result = wParam;
    // A message of 0 ends the tracking without a command and without the sound.
    if (message) {
        PlayMenuSound(MenuSound::kCommand);
        if (!returnCommand && owner_) {
            // WM_COMMAND is posted, so its handler runs after this call chain has unwound; the
            // other messages are delivered at once.
            if (message == WM_COMMAND)
                PostMessageW(owner_, message, wParam, lParam);
            else
                SendMessageW(owner_, message, wParam, lParam);
            // The system command may have closed the window, hence the check before its whole
            // frame is repainted.
            if (message == WM_SYSCOMMAND && IsWindow(owner_)) SendMessageW(owner_, WM_NCPAINT, 1, 0);
        }
    }
    return result;
}

// ------------------------------------------------------------------ keyboard access

void MenuTracker::OnKeyMenu(wchar_t character) {
    if (buttonDown) return;
    // Beginning here in keyboard mode keeps RunLoop from treating the start as a click on the bar.
    Begin(kKeyboard);
    const POINT none = {};
    if (character == 0) {
        SelectItem(root, FindNextSelectableItem(root, -1, true, false));
        RunLoop(none);
        return;
    }
    const bool child = (GetWindowLongPtrW(owner_, GWL_STYLE) & WS_CHILD) != 0;
    // Space means the system menu; for a child window the hyphen does too.
    if (character == L' ' || (character == L'-' && child)) {
        if (!secondRoot && !IsSystemModel(root)) {
            Cancel();
            return;
        }
        ClosePopup(root);
        // Afterwards root is the system menu's bar whichever way the tracking began, and its only
        // entry is item 0.
        if (!IsSystemModel(root)) SwitchRootMenu();
        SelectItem(root, 0);
        OpenSubmenu(root);
        root->toggle = false;
        RunLoop(none);
        return;
    }
    if (systemModelRoot_) {
        if (root->selected >= 0)
            RunLoop(none);
        else
            Cancel();
        return;
    }
    OnChar(root, character);
    // OnChar may already have chosen a command or cancelled. RunLoop resets ended, so this has to
    // be checked before entering it.
    if (ended) return;
    if (root->selected < 0)
        Cancel();
    else
        RunLoop(none);
}

// ------------------------------------------------------------------ TrackPopupMenu

UINT_PTR MenuTracker::TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude) {
    // The count is taken before the owner gets WM_INITMENUPOPUP, so unlike a submenu this menu
    // must already contain an item.
    if (!owner || !menu || GetMenuItemCount(menu) <= 0) return 0;
    const int button = (flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    const bool down = GetKeyState(button) < 0;
    SkinMenu* popup = new SkinMenu;
    popup->tracker = this;
    if (!popup->CreatePopupWindow(owner)) {
        popup->Release();
        return 0;
    }
    popup->menu = menu;
    popup->owner = owner;
    popup->systemMenu = (flags & kTrackSystemMenu) != 0;
    // These three must be set before SetRootMenu and Begin, which read noNotify when they notify
    // the owner.
    returnCommand = (flags & TPM_RETURNCMD) != 0;
    rightButton = (flags & TPM_RIGHTBUTTON) != 0;
    noNotify = (flags & TPM_NONOTIFY) != 0;
    // The root now has two references: the one from new, released at the end of this method, and
    // the tracker's own, released in Delete.
    SetRootMenu(popup);

    Begin(kMouse);
    startingButton = down;
    if (!noNotify)
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, popup->systemMenu ? 1 : 0));
    popup->uninitOwed = true;
    if (popup->systemMenu) UpdateSystemMenuStates(owner, menu);

    const SIZE size = popup->LimitHeight(popup->MeasurePopup(), MonitorHeightAt(POINT{x, y}));
    // For a right-to-left owner left and right alignment trade places; centred popups are
    // unaffected.
    if ((GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) && !(flags & TPM_CENTERALIGN))
        flags ^= TPM_RIGHTALIGN;
    if (flags & TPM_RIGHTALIGN) {
        x -= size.cx;
        // Submenus of a popup that extends to the left try the left side first as well.
        popup->leftward = true;
    } else if (flags & TPM_CENTERALIGN) {
        x -= size.cx / 2;
    }
    if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    const POINT at = AdjustPopupPosition(popup, POINT{x, y}, size.cx, size.cy, flags, exclude);
    PlayMenuSound(MenuSound::kPopup);
    SetWindowPos(popup->window, HWND_TOPMOST, at.x, at.y, size.cx, size.cy,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);

    // SetRootMenu looked at the left button only; this puts in the state of the button the caller
    // asked for.
    buttonDown = down;
    RunLoop(POINT{0, 0});
    ClosePopup(popup);
    // ClosePopup deals with the popups below the root, so the root's own WM_UNINITMENUPOPUP is
    // sent here.
    if (!noNotify && popup->uninitOwed)
        SendMessageW(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     popup->systemMenu ? MAKELPARAM(0, MF_SYSMENU) : 0);
    popup->uninitOwed = false;
    popup->DestroyPopupWindow();
    popup->Release();
    return returnCommand ? result : 1;
}

// Blocks until the menu is closed. The tracker lives just for this call, and the result is held in
// a local because Delete destroys it.
UINT_PTR SkinTrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude) {
    MenuTracker* tracker = new MenuTracker(owner);
    const UINT_PTR result = tracker->TrackPopup(menu, flags, x, y, owner, exclude);
    tracker->Delete();
    return result;
}

// ------------------------------------------------------------------ placement

POINT MenuTracker::PlaceSubmenu(SkinMenu* child, SkinMenu* parent, const RECT& item, SIZE size) {
    const int width = size.cx, height = size.cy;
    // Below a bar item, or to the right of a popup item with 3 pixels of overlap.
    POINT p = parent->bar ? POINT{item.left, item.bottom} : POINT{item.right - 3, item.top - 3};
    const RECT mon = MultiMonitorApi::Instance().GetMonitorRectFromPoint(p);
    if (parent->bar) {
        HWND frame = parent->window;
        // A minimized window opens its menu above the item, or below it if there is no room above.
        if (frame && IsIconic(frame)) {
            p.y = item.top - height;
            if (p.y < mon.top) p.y = item.bottom;
        }
        if (frame && (GetWindowLongPtrW(frame, GWL_EXSTYLE) & (WS_EX_LAYOUTRTL | WS_EX_RIGHT))) {
            p.x = item.right - width;
            child->leftward = true;
        }
        if (p.x > mon.right - width) p.x = mon.right - width;
    } else {
        if (parent->leftward && item.left - width + 3 >= mon.left) {
            p.x = item.left - width + 3;
            child->leftward = true;
        }
        // With an item from 200 to 300, a width of 150 and the monitor ending at 400, the right
        // side would reach 297 + 150 = 447. The popup goes to 200 - 150 + 3 = 53 instead, ending
        // at 203 with the same overlap.
        if (p.x + width > mon.right) {
            p.x = item.left - width + 3;
            child->leftward = true;
        }
    }
    // For a popup item the sums come to item.bottom - height, so the bottoms line up: an item from
    // 700 to 720 and a height of 300 give 697 - 300 + 23 = 420. If neither direction fits, the
    // popup rests on the monitor's lower edge.
    if (p.y + height > mon.bottom) {
        p.y -= height;
        if (parent->bar)
            p.y -= GetSystemMetrics(SM_CYMENUSIZE);
        else
            p.y += (item.bottom - item.top) + 3;
        if (p.y < mon.top || p.y + height > mon.bottom) p.y = mon.bottom - height;
    }
    // The left and top limits come last, so a popup too large for the monitor keeps its upper left
    // corner visible.
    if (p.x < mon.left) p.x = mon.left;
    if (p.y < mon.top) p.y = mon.top;
    // Shrinking by 3 pixels keeps the intended overlap from counting. A popup that still covers
    // its item after the clamping moves beside it, if either side has room.
    RECT placed = {p.x + 3, p.y + 3, p.x + width - 3, p.y + height - 3}, overlap;
    if (IntersectRect(&overlap, &placed, &item)) {
        if (item.right + width <= mon.right)
            p.x = item.right;
        else if (item.left - width >= mon.left)
            p.x = item.left - width;
    }
    return p;
}

POINT AdjustPopupPosition(SkinMenu* menu, POINT point, int width, int height, UINT flags, const RECT* exclude) {
    const RECT mon = MultiMonitorApi::Instance().GetMonitorRectFromPoint(point);
    RECT ex = {};
    // Only the part of the excluded area on this monitor matters; without one the rectangle is
    // empty and the overlap test fails.
    if (exclude) IntersectRect(&ex, exclude, &mon);
    const bool hasExclusion = !IsRectEmpty(&ex);
    auto overlapsExclusion = [&](int x, int y) {
        RECT r = {x, y, x + width, y + height}, o;
        return hasExclusion && IntersectRect(&o, &r, &ex);
    };
    int x = point.x, y = point.y;
    if (x + width > mon.right) {
        // Flips to the other side of the point if there is room, else rests on the edge. At x 1900
        // with width 200 on a monitor from 0 to 1920, the popup moves to 1700.
        if (!(flags & TPM_CENTERALIGN) && x - width >= mon.left && point.x < mon.right)
            x -= width;
        else
            x = mon.right - width;
        if (menu) menu->leftward = true;
        if (overlapsExclusion(x, y)) x = ex.left - width;
    }
    if (x < mon.left) {
        // Adding the width undoes a right alignment that ran off the left edge, provided the popup
        // then fits.
        if (!(flags & TPM_CENTERALIGN) && x + width >= mon.left && x + 2 * width <= mon.right)
            x += width;
        else
            x = mon.left;
    }
    if (y + height > mon.bottom) {
        if (!(flags & TPM_VCENTERALIGN) && y - height >= mon.top && point.y < mon.bottom)
            y -= height;
        else
            y = mon.bottom - height;
        if (overlapsExclusion(x, y)) y = ex.top - height;
    }
    // This follows the step that lifts the popup above the excluded area, so a top edge pushed off
    // the monitor is caught as well.
    if (y < mon.top) {
        if (!(flags & TPM_VCENTERALIGN) && y + height >= mon.top && y + 2 * height <= mon.bottom)
            y += height;
        else
            y = mon.top;
    }
    return POINT{x, y};
}
