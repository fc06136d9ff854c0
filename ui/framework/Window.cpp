/*
 * Routes window messages to member functions through per-class message maps. A message enters at
 * WindowProc, goes to OnWndMsg, and falls to DefWindowProc when that returns FALSE. Commands and
 * notifications go through OnCmdMsg, which searches the maps directly; other messages are looked
 * up in one shared cache and called by signature code. The base handlers offer control messages
 * back to the control's own object, shifted by WM_REFLECT_BASE. Several of them read the thread's
 * current message instead of their arguments, so they depend on that message still being the one
 * in progress.
 */
#include "ui/framework/Window.h"

#include "ui/framework/FrameworkState.h"

namespace {

// The lookup cache of Window::OnWndMsg: every message of every framework
// window passes here, so a (message, class map) pair is searched only once.
struct CacheSlot {
    UINT message;
    const MessageMapEntry* entry;   // null: no handler
    const MessageMap* map;
};

// Must stay a power of two, because Lookup masks with kCacheSlots - 1 to get the index.
const int kCacheSlots = 512;

class MessageCache {
public:
    MessageCache() { InitializeCriticalSection(&lock_); }
    ~MessageCache() { DeleteCriticalSection(&lock_); }

    // Handlers run outside the lock, so one may dispatch further messages.
    const MessageMapEntry* Lookup(const MessageMap* map, UINT message) {
        EnterCriticalSection(&lock_);
        // The index mixes the message with the low bits of the map's address: an address ending in
        // 0x040 and message 0x00F give slot 0x04F. Pairs that collide simply overwrite each other,
        // so both message and map are compared before a slot is used.
        CacheSlot& slot =
            slots_[(message ^ static_cast<UINT>(reinterpret_cast<UINT_PTR>(map))) & (kCacheSlots - 1)];
        if (slot.message == message && slot.map == map) {
            const MessageMapEntry* entry = slot.entry;
            LeaveCriticalSection(&lock_);
            return entry;
        }
        slot.message = message;
        slot.map = map;
        const MessageMapEntry* found = nullptr;
        if (message < 0xC000) {
            // Searches the class's own map first and then its bases, so a derived handler hides
            // the one it replaces.
            for (const MessageMap* m = map; m != nullptr && found == nullptr; m = m->base)
                found = FindMessageEntry(m->entries, message, 0, 0);
        } else {
            for (const MessageMap* m = map; m != nullptr && found == nullptr; m = m->base) {
                for (const MessageMapEntry* e = m->entries; e->signature != 0; ++e) {
                    // Numbers from 0xC000 up come from RegisterWindowMessage and are known only at
                    // run time. Their entries all carry 0xC000 and keep the address of the
                    // variable holding the number in the signature field. That variable must be
                    // set before the number is first looked up, since a miss is cached too.
                    if (e->message == 0xC000 && *reinterpret_cast<const UINT*>(e->signature) == message) {
                        found = e;
                        break;
                    }
                }
            }
        }
        // Null is stored as well, so messages without a handler also skip the search next time.
        slot.entry = found;
        LeaveCriticalSection(&lock_);
        return found;
    }

private:
    CRITICAL_SECTION lock_;
    // Zeroed slots have a null map, which matches no real one, so an unused slot is never taken
    // for a hit on message 0.
    CacheSlot slots_[kCacheSlots] = {};
};

MessageCache& Cache() {
    // Built on first use, so windows created during static initialisation elsewhere still find a
    // constructed lock.
    static MessageCache cache;
    return cache;
}

// Mouse coordinates can be negative, for example on a monitor to the left of the primary one: the
// word 0xFFFB must become -5, not 65531.
inline int SignedLow(UINT_PTR value) { return static_cast<short>(LOWORD(value)); }
inline int SignedHigh(UINT_PTR value) { return static_cast<short>(HIWORD(value)); }

// Calls a handler found by OnWndMsg by its signature code. False only when a
// code-46 handler returned 0: the message then counts as unhandled.
bool CallMessageHandler(Window* object, const MessageMapEntry* entry, UINT message, WPARAM wParam,
                        LPARAM lParam, LRESULT& result) {
    WindowHandler h = entry->handler;
    result = 0;
    // Must come before the switch, since the signature of these entries is an address and not a
    // code.
    if (entry->message == 0xC000) {
        result = (object->*FromWindowHandler<RegisteredMessageHandler>(h))(wParam, lParam);
        return true;
    }
// Casts the stored pointer back to the member function type of the given code. Cases that share a
// label group are called through one code's type, so their handlers must have the same parameters
// and return type.
#define ZP_CALL(code) (object->*FromWindowHandler<WndSignature<code>::Type>(h))
    switch (entry->signature) {
    case 1: case 2:
        result = ZP_CALL(1)(wParam);
        break;
    case 3: case 8:
        result = ZP_CALL(3)(wParam, SignedLow(lParam), HIWORD(lParam));
        break;
    case 4: {
        // Here lParam is no longer a raw Windows value but points to the record made by
        // OnCtlColorMessage or OnChildNotify.
        const CtlColorRecord* record = reinterpret_cast<const CtlColorRecord*>(lParam);
        result = reinterpret_cast<LRESULT>(ZP_CALL(4)(record->dc, record->window, record->controlType));
        break;
    }
    case 6:
        result = ZP_CALL(6)(LOWORD(wParam), lParam, HIWORD(wParam));
        break;
    case 7: case 34:
        // The two codes differ only in their source: 7 splits wParam, 34 splits lParam.
        result = ZP_CALL(7)(LOWORD(entry->signature == 7 ? wParam : lParam),
                            HIWORD(entry->signature == 7 ? wParam : lParam));
        break;
    case 9: case 42:
        result = ZP_CALL(9)(lParam);
        break;
    case 10: case 33: case 45:
        result = ZP_CALL(10)(wParam, lParam);
        break;
    case 11:
        result = ZP_CALL(11)(LOWORD(wParam), HIWORD(wParam), lParam);
        break;
    case 35:
        result = ZP_CALL(35)();
        break;
    case 12:
        ZP_CALL(12)();
        break;
    case 13: case 20: case 21: case 23:
        ZP_CALL(13)(wParam);
        break;
    case 14: case 18: case 26: case 27: case 37: case 47:
        ZP_CALL(14)(wParam, lParam);
        break;
    case 15:
        ZP_CALL(15)(SignedLow(lParam), SignedHigh(lParam));
        break;
    case 16: case 17: case 22: case 24: case 25: case 49:
        ZP_CALL(16)(wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    case 19:
        // The first argument tells the handler whether lParam names this very window; the raw
        // parameters follow in swapped order.
        ZP_CALL(19)(reinterpret_cast<HWND>(lParam) == object->GetHwnd(), lParam, wParam);
        break;
    case 28:
        ZP_CALL(28)(LOWORD(wParam), lParam, HIWORD(wParam));
        break;
    case 29:
        ZP_CALL(29)(SignedLow(wParam), SignedHigh(wParam), lParam);
        break;
    case 30:
        ZP_CALL(30)(SignedLow(wParam), SignedHigh(wParam));
        break;
    case 31: case 36: case 44:
        ZP_CALL(31)(lParam);
        break;
    case 32: case 43:
        ZP_CALL(32)(wParam, lParam);
        // These handlers return nothing, so the message is reported as processed, as WM_DRAWITEM
        // and WM_MEASUREITEM expect.
        result = 1;
        break;
    case 46:
        result = ZP_CALL(46)(LOWORD(wParam), HIWORD(wParam), LOWORD(lParam), HIWORD(lParam));
        // Zero makes OnWndMsg return FALSE, so WindowProc goes on to DefWindowProc.
        return result != 0;
    case 48:
        ZP_CALL(48)(LOWORD(wParam), HIWORD(wParam), lParam);
        break;
    default:
        // Codes that take no call here (notification signatures and unknown ones).
        break;
    }
#undef ZP_CALL
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the base map

const MessageMap* Window::GetThisMessageMap() {
    typedef Window ThisClass;
    // Each number must fit its handler's parameters, because CallMessageHandler casts by it
    // unchecked. The closing entry's signature of 0 ends the scan in Lookup.
    static const MessageMapEntry entries[] = {
        ZP_ON_MESSAGE_SIG(WM_CTLCOLORMSGBOX, 10, OnCtlColorMessage)
        ZP_ON_MESSAGE_SIG(WM_CTLCOLOREDIT, 10, OnCtlColorMessage)
        ZP_ON_MESSAGE_SIG(WM_CTLCOLORLISTBOX, 10, OnCtlColorMessage)
        ZP_ON_MESSAGE_SIG(WM_CTLCOLORBTN, 10, OnCtlColorMessage)
        ZP_ON_MESSAGE_SIG(WM_CTLCOLORDLG, 10, OnCtlColorMessage)
        ZP_ON_MESSAGE_SIG(WM_CTLCOLORSCROLLBAR, 10, OnCtlColorMessage)
        ZP_ON_MESSAGE_SIG(WM_CTLCOLORSTATIC, 10, OnCtlColorMessage)
        ZP_ON_MESSAGE_SIG(WM_CTLCOLOR, 4, OnCtlColor)
        ZP_ON_MESSAGE_SIG(WM_CHARTOITEM, 6, OnCharToItem)
        ZP_ON_MESSAGE_SIG(WM_VKEYTOITEM, 6, OnCharToItem)
        ZP_ON_MESSAGE_SIG(WM_DRAWITEM, 32, OnDrawItem)
        ZP_ON_MESSAGE_SIG(WM_MEASUREITEM, 32, OnMeasureItem)
        ZP_ON_MESSAGE_SIG(WM_COMPAREITEM, 33, OnCompareItem)
        ZP_ON_MESSAGE_SIG(WM_DELETEITEM, 32, OnDeleteItem)
        ZP_ON_MESSAGE_SIG(WM_HSCROLL, 29, OnScroll)
        ZP_ON_MESSAGE_SIG(WM_VSCROLL, 29, OnScroll)
        ZP_ON_MESSAGE_SIG(WM_PARENTNOTIFY, 18, OnParentNotify)
        ZP_ON_MESSAGE_SIG(WM_ENTERIDLE, 27, OnEnterIdle)
        ZP_ON_MESSAGE_SIG(WM_SYSCOLORCHANGE, 12, OnSysColorChange)
        ZP_ON_MESSAGE_SIG(WM_DISPLAYCHANGE, 10, OnDisplayChange)
        ZP_ON_MESSAGE_SIG(WM_SETTINGCHANGE, 47, OnSettingChange)
        ZP_ON_MESSAGE_SIG(WM_DEVMODECHANGE, 31, OnDevModeChange)
        ZP_ON_MESSAGE_SIG(WM_NCDESTROY, 12, OnNcDestroy)
        ZP_ON_MESSAGE_SIG(WM_ACTIVATETOPLEVEL, 10, OnActivateTopLevel)
        {0, 0, 0, 0, 0, nullptr}};
    // The null base ends the walk through the maps; this is the root of every chain.
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* Window::GetMessageMap() const {
    return GetThisMessageMap();
}

// ---------------------------------------------------------------- Window

Window::Window() : toolTipsEnabled_(0) {}

Window::~Window() = default;

bool Window::Attach(HANDLE handle) {
    // The same kAttachWindow tag is used by FromHandlePermanent, which is how an attached object
    // is found again from its handle.
    return SubclassWindowAs(static_cast<HWND>(handle), kAttachWindow);
}

HANDLE Window::Detach() {
    return UnsubclassWindow();
}

BOOL Window::PreTranslateMessage(MSG* msg) {
    // Only observes the mouse for tooltips. FALSE lets the message be translated and dispatched as
    // usual.
    FilterToolTipMessage(msg);
    return FALSE;
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return DefWindowProc(message, wParam, lParam);
}

BOOL Window::IsFrameWindow() const {
    return FALSE;
}

BOOL Window::IsReserved() const {
    return FALSE;
}

INT_PTR Window::OnToolHitTest(int, int, TTTOOLINFOW*) const {
    // -1 means no tool at this point, the same value FilterToolTipMessage stores when no window
    // has tooltips enabled.
    return -1;
}

Window* Window::FromHandlePermanent(HWND window) {
    return static_cast<Window*>(Subclass::WindowObjectFromHandle(window, kAttachWindow));
}

BOOL Window::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* resultOut) {
    LRESULT result = 0;
    switch (message) {
    case WM_COMMAND:
        // An unhandled command returns here without looking at the map for WM_COMMAND itself;
        // OnCommand does its own routing.
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (resultOut != nullptr) *resultOut = 1;
        return TRUE;
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        // OnNotify needs the sender's handle to work out the control id.
        if (header == nullptr || header->hwndFrom == nullptr) return FALSE;
        LRESULT local = 0;
        return OnNotify(header, resultOut != nullptr ? resultOut : &local);
    }
    case WM_ACTIVATE:
        // Runs ahead of the map and does not consume the message, so a class may still handle
        // WM_ACTIVATE itself.
        HandleActivate(this, wParam, FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_SETCURSOR:
        if (HandleSetCursor(this, SignedLow(lParam), HIWORD(lParam))) {
            if (resultOut != nullptr) *resultOut = 1;
            return TRUE;
        }
        break;
    default:
        break;
    }

    // GetMessageMap is virtual in effect: the object's own class supplies the map, which is also
    // half of the cache key.
    const MessageMapEntry* entry = Cache().Lookup(GetMessageMap(), message);
    if (entry == nullptr) return FALSE;
    if (!CallMessageHandler(this, entry, message, wParam, lParam, result)) return FALSE;
    if (resultOut != nullptr) *resultOut = result;
    return TRUE;
}

BOOL Window::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    // No control handle means a menu item or an accelerator.
    if (control == nullptr) {
        if (id == 0) return FALSE;
        // Asks the command's handlers for its state before running it. A disabled command returns
        // TRUE, so it counts as handled and nothing runs.
        TestCommandUI probe(id);
        OnCmdMsg(id, kCommandStateQuery, &probe, nullptr);
        if (!probe.IsEnabled()) return TRUE;
        // Menus send code 0 and accelerators code 1. Passing 0 for both lets one map entry serve
        // either.
        return OnCmdMsg(id, 0, nullptr, nullptr);
    }
    if (Window* child = FromHandlePermanent(control)) {
        // The control's own object gets the first chance; only if it declines does this window
        // search its maps.
        if (child->SendChildNotifyLastMsg(nullptr)) return TRUE;
    }
    if (id == 0) return FALSE;
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL Window::OnNotify(NMHDR* header, LRESULT* result) {
    NotifyExtra extra = {result, header};
    UINT id = static_cast<UINT>(GetDlgCtrlID(header->hwndFrom));
    // Packs the message into the high word and the code into the low word. NM_CLICK is -2, so its
    // code is cut to 0xFFFE and the result is 0x004EFFFE.
    return OnCmdMsg(id, (WM_NOTIFY << 16) | (header->code & 0xFFFF), &extra, nullptr);
}

BOOL Window::OnCmdMsg(UINT id, UINT code, void* extra, CommandHandlerInfo* handlerInfo) {
    UINT message;
    UINT notification;
    // The query value is compared whole, before the code is split into message and notification.
    if (code == kCommandStateQuery) {
        message = WM_COMMAND;
        notification = kCommandStateQuery;
    } else {
        message = HIWORD(code);
        notification = LOWORD(code);
        // Plain command codes have an empty high word, so they are taken as WM_COMMAND.
        if (message == 0) message = WM_COMMAND;
    }
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        const MessageMapEntry* entry = FindMessageEntry(map->entries, message, notification, id);
        // The first match decides: if its handler reports the command as not handled, base class
        // maps are not tried.
        if (entry != nullptr)
            return DispatchCommandMessage(this, id, code, entry->handler, extra, entry->signature,
                                          handlerInfo);
    }
    return FALSE;
}

BOOL Window::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
        // The shift keeps a message about the control itself apart from the same message sent by
        // the control's own children, so both can have entries in one map.
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, result);
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        NotifyExtra extra = {result, header};
        // Reflected notifications are looked up with id 0, because the receiver is the control
        // itself and needs no id to tell senders apart.
        return OnCmdMsg(0, ((WM_REFLECT_BASE + WM_NOTIFY) << 16) | (header->code & 0xFFFF), &extra,
                        nullptr);
    }
    case WM_COMMAND:
        if (OnCmdMsg(0, ((WM_REFLECT_BASE + WM_COMMAND) << 16) | HIWORD(wParam), nullptr, nullptr)) {
            if (result != nullptr) *result = 1;
            return TRUE;
        }
        return FALSE;
    default:
        break;
    }
    // The seven colour messages are consecutive, so the type is the distance from the first:
    // WM_CTLCOLOREDIT gives 1 and WM_CTLCOLORSTATIC gives 6.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        CtlColorRecord record = {GetHwnd(), reinterpret_cast<HDC>(wParam),
                                 message - WM_CTLCOLORMSGBOX};
        LRESULT brush = 0;
        OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&record), &brush);
        // No brush means the control has no opinion, and the parent goes on to choose the colours.
        if (brush == 0) return FALSE;
        if (result != nullptr) *result = brush;
        return TRUE;
    }
    return FALSE;
}

BOOL Window::SendChildNotifyLastMsg(LRESULT* result) {
    // Takes the parent's message from the thread's record, not from arguments, so call it only
    // while that message is being handled.
    const MSG* current = GetCurrentMessage();
    return OnChildNotify(current->message, current->wParam, current->lParam, result);
}

// ---------------------------------------------------------------- base handlers

namespace {

// Offers the thread's current message to a control's own window object.
bool ReflectToControl(HWND control, LRESULT* result) {
    // A control without a window object gives false, and the caller falls back to its default
    // handling.
    Window* child = Window::FromHandlePermanent(control);
    return child != nullptr && child->SendChildNotifyLastMsg(result);
}

bool IsChildWindow(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0;
}

}  // namespace

LRESULT Window::OnCtlColorMessage(WPARAM wParam, LPARAM lParam) {
    CtlColorRecord record = {reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam),
                             GetCurrentMessage()->message - WM_CTLCOLORMSGBOX};
    // Going back through WindowProc lets a derived class catch all seven messages with a single
    // WM_CTLCOLOR entry.
    return WindowProc(WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&record));
}

HBRUSH Window::OnCtlColor(HDC, HWND control, UINT) {
    LRESULT result = 0;
    if (ReflectToControl(control, &result)) return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

LRESULT Window::OnCharToItem(UINT, LPARAM listBox, UINT) {
    LRESULT result = 0;
    if (ReflectToControl(reinterpret_cast<HWND>(listBox), &result)) return result;
    return Default();
}

void Window::OnDrawItem(WPARAM, LPARAM lParam) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Owner-drawn menu items would be looked up in a menu-object map that
    // nothing in this program fills; they end in Default like unknown controls.
    if (item->CtlType != ODT_MENU && ReflectToControl(item->hwndItem, nullptr)) return;
    Default();
}

void Window::OnMeasureItem(WPARAM, LPARAM lParam) {
    const MEASUREITEMSTRUCT* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
    // WM_MEASUREITEM carries only a control id, so the window has to be searched for among the
    // descendants.
    if (item->CtlType != ODT_MENU &&
        ReflectToControl(FindDescendantById(GetHwnd(), static_cast<int>(item->CtlID)), nullptr))
        return;
    Default();
}

LRESULT Window::OnCompareItem(WPARAM, LPARAM lParam) {
    const COMPAREITEMSTRUCT* item = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
    LRESULT result = 0;
    if (ReflectToControl(item->hwndItem, &result)) return result;
    return Default();
}

void Window::OnDeleteItem(WPARAM, LPARAM lParam) {
    const DELETEITEMSTRUCT* item = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
    if (ReflectToControl(item->hwndItem, nullptr)) return;
    Default();
}

void Window::OnScroll(int, int, LPARAM scrollBar) {
    if (ReflectToControl(reinterpret_cast<HWND>(scrollBar), nullptr)) return;
    Default();
}

void Window::OnParentNotify(WPARAM wParam, LPARAM lParam) {
    UINT event = LOWORD(wParam);
    // Only these two events carry a child handle in lParam; for mouse clicks it holds coordinates.
    if ((event == WM_CREATE || event == WM_DESTROY) &&
        ReflectToControl(reinterpret_cast<HWND>(lParam), nullptr))
        return;
    Default();
}

void Window::OnEnterIdle(WPARAM, LPARAM) {
    // Idle notifications pile up while a menu or dialog is open; one is enough.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_ENTERIDLE, WM_ENTERIDLE, PM_REMOVE))
        DispatchMessageW(&msg);
    Default();
}

void Window::OnSysColorChange() {
    // Windows sends this to top-level windows only, so they pass it down. Child windows do not
    // forward, or deeper ones would receive it repeatedly.
    if (!IsChildWindow(GetHwnd()))
        SendMessageToDescendants(GetHwnd(), WM_SYSCOLORCHANGE, 0, 0, true, true);
    Default();
}

LRESULT Window::OnDisplayChange(WPARAM, LPARAM) {
    if (!IsChildWindow(GetHwnd())) {
        // Forwards the message actually in progress, because OnSettingChange comes through here
        // too and its descendants must get WM_SETTINGCHANGE with the real parameters.
        const MSG* current = GetCurrentMessage();
        SendMessageToDescendants(GetHwnd(), current->message, current->wParam, current->lParam,
                                 true, true);
    }
    return Default();
}

void Window::OnSettingChange(WPARAM, LPARAM) {
    // The zeros are placeholders, as OnDisplayChange ignores its arguments.
    OnDisplayChange(0, 0);
}

void Window::OnDevModeChange(LPARAM) {
    if (!IsChildWindow(GetHwnd())) {
        const MSG* current = GetCurrentMessage();
        SendMessageToDescendants(GetHwnd(), current->message, current->wParam, current->lParam,
                                 true, true);
    }
}

void Window::OnNcDestroy() {
    if (toolTipsEnabled_) {
        ToolTipState* state = GetToolTipState();
        if (state != nullptr && state->toolTip != nullptr) {
            TTTOOLINFOW info = {};
            info.cbSize = sizeof(info);
            // A tool is identified by its hwnd and uId together. With TTF_IDISHWND the id is the
            // window handle, here paired with its parent. Without the removal the tooltip control
            // would keep a tool for a dead window.
            info.uFlags = TTF_IDISHWND;
            info.hwnd = GetParent(GetHwnd());
            info.uId = reinterpret_cast<UINT_PTR>(GetHwnd());
            SendMessageW(state->toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
    Default();
}

LRESULT Window::OnActivateTopLevel(WPARAM wParam, LPARAM) {
    // The high word holds the minimised state, so only the low word is compared. An open tip is
    // hidden on deactivation unless keepLastTool is set.
    if (LOWORD(wParam) == WA_INACTIVE) {
        ToolTipState* state = GetToolTipState();
        if (state != nullptr && state->toolTip != nullptr && !state->keepLastTool)
            SendMessageW(state->toolTip, TTM_POP, 0, 0);
    }
    return 0;
}

BOOL Window::FilterToolTipMessage(MSG* msg) {
    // Two separate ranges are needed, one for the client area and one for the frame and caption.
    bool mouse = (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) ||
                 (msg->message >= WM_NCMOUSEMOVE && msg->message <= WM_NCMBUTTONDBLCLK);
    if (!mouse) return FALSE;
    // A held button means a click or drag is under way, so the recorded hit is left as it is.
    if (GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0 || GetKeyState(VK_MBUTTON) < 0)
        return FALSE;
    Window* owner = nullptr;
    // The nearest ancestor with tooltips enabled answers for the window under the mouse.
    for (HWND window = msg->hwnd; window != nullptr; window = GetParent(window)) {
        Window* object = FromHandlePermanent(window);
        if (object != nullptr && object->GetToolTipsEnabled()) {
            owner = object;
            break;
        }
    }
    ToolTipState* state = GetToolTipState();
    if (state == nullptr) return FALSE;
    if (owner == nullptr) {
        // Forgets the last hit, so that a tool left earlier is not still taken as current.
        state->lastHitWindow = nullptr;
        state->lastHit = -1;
        return FALSE;
    }
    POINT point = msg->pt;
    ::ScreenToClient(owner->GetHwnd(), &point);
    state->lastHitWindow = owner->GetHwnd();
    state->lastHit = owner->OnToolHitTest(point.x, point.y, nullptr);
    return FALSE;
}

// ---------------------------------------------------------------- activation

void HandleActivate(Window* window, WPARAM wParam, Window* other) {
    // Activation concerns top-level windows; a child passes nothing on.
    if (GetWindowLongPtrW(window->GetHwnd(), GWL_STYLE) & WS_CHILD) return;
    HWND top = window->GetTopLevelParent();
    HWND otherTop = other != nullptr ? other->GetTopLevelParent() : nullptr;
    // Nothing is sent when activation moves between windows under the same top-level parent, or
    // when that parent has no window object to receive it.
    if (top == nullptr || top == otherTop || Window::FromHandlePermanent(top) == nullptr) return;
    // Lives on the stack, which is enough because SendMessageW returns only after the receiver is
    // done. Receivers must not keep the pointer.
    struct {
        HWND window;
        HWND other;
    } record = {window->GetHwnd(), other != nullptr ? other->GetHwnd() : nullptr};
    SendMessageW(top, WM_ACTIVATETOPLEVEL, wParam, reinterpret_cast<LPARAM>(&record));
}

bool HandleSetCursor(Window* window, int hitTest, UINT mouseMessage) {
    // Windows reports HTERROR when the mouse is over a disabled window, typically one blocked by a
    // modal dialog.
    if (hitTest != HTERROR) return false;
    if (mouseMessage != WM_LBUTTONDOWN && mouseMessage != WM_MBUTTONDOWN &&
        mouseMessage != WM_RBUTTONDOWN)
        return false;
    HWND top = window->GetTopLevelParent();
    // Gives the top-level window itself if it has no active popup. Clicking the blocked window
    // thus brings its dialog forward, unless that is already in front or disabled.
    HWND popup = top != nullptr ? GetLastActivePopup(top) : nullptr;
    if (popup == nullptr || popup == GetForegroundWindow() || !IsWindowEnabled(popup)) return false;
    SetForegroundWindow(popup);
    // True makes OnWndMsg answer WM_SETCURSOR with 1 and skip the map and the default handling.
    return true;
}
