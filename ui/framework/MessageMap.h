#pragma once
// Static message maps: each framework window class declares its handlers in
// one table that names its base class's table. A handler is a member of the
// class; the entry's signature code says how the message's parameters reach it
// and what becomes of its return value.

#include <windows.h>
#include <commctrl.h>

class Window;

// Any member of a Window class; cast back to its real type by signature code.
typedef void (Window::*WindowHandler)();

struct MessageMapEntry {
    UINT message;      // 0xC000 for a registered window message
    UINT code;         // notification code (low 16 bits for WM_NOTIFY)
    UINT firstId;
    UINT lastId;
    // Signature code; 0 ends a list. For a registered message: the address of
    // the variable that holds the id RegisterWindowMessageW returned.
    UINT_PTR signature;
    WindowHandler handler;
};

struct MessageMap {
    const MessageMap* base;   // null at the root
    const MessageMapEntry* entries;
};

// The first entry of one list with that message and code whose id range holds
// id (unsigned comparisons); null at the entry with signature code 0.
const MessageMapEntry* FindMessageEntry(const MessageMapEntry* entries, UINT message, UINT code,
                                        UINT id);

// The command-state probe offered before a menu or accelerator command runs: a
// handler that disables it swallows the command.
class TestCommandUI {
public:
    explicit TestCommandUI(UINT id) : id_(id) {}
    UINT GetId() const { return id_; }
    void Enable(bool enable = true) { enabled_ = enable; }
    bool IsEnabled() const { return enabled_; }
    // Lets the command travel on to the next handler.
    void ContinueRouting() { continueRouting_ = true; }
    bool TakeContinueRouting() {
        bool flag = continueRouting_;
        continueRouting_ = false;
        return flag;
    }

private:
    UINT id_;
    bool enabled_ = true;
    bool continueRouting_ = false;
};

// What OnCmdMsg writes when asked only which handler would run.
struct CommandHandlerInfo {
    Window* target;
    WindowHandler handler;
};

// The record that notification handlers receive as "extra".
struct NotifyExtra {
    LRESULT* result;
    NMHDR* header;
};

// The record behind a colour message passed as WM_CTLCOLOR.
struct CtlColorRecord {
    HWND window;
    HDC dc;
    UINT controlType;
};

// WM_CTLCOLOR: the old single colour message, still the way dialogs get their
// colours; and the private message that tells a top-level window about
// activation changes.
const UINT WM_CTLCOLOR = 0x0019;
const UINT WM_ACTIVATETOPLEVEL = 0x036E;
const UINT WM_KICKIDLE = 0x036A;
// Reflected messages arrive at the control's object as this base + message.
const UINT WM_REFLECT_BASE = 0xBC00;
// The code of OnCmdMsg that asks whether a command is enabled.
const UINT kCommandStateQuery = 0xFFFFFFFFu;

// Handler types by signature code, for messages dispatched by Window::OnWndMsg.
template <int Code> struct WndSignature;
#define ZP_WND_SIGNATURE(code, ...) \
    template <> struct WndSignature<code> { using Type = __VA_ARGS__; }
ZP_WND_SIGNATURE(1, LRESULT (Window::*)(WPARAM));
ZP_WND_SIGNATURE(2, LRESULT (Window::*)(WPARAM));
ZP_WND_SIGNATURE(3, LRESULT (Window::*)(WPARAM, int, UINT));
ZP_WND_SIGNATURE(8, LRESULT (Window::*)(WPARAM, int, UINT));
ZP_WND_SIGNATURE(4, HBRUSH (Window::*)(HDC, HWND, UINT));
ZP_WND_SIGNATURE(6, LRESULT (Window::*)(UINT, LPARAM, UINT));
ZP_WND_SIGNATURE(7, LRESULT (Window::*)(UINT, UINT));
ZP_WND_SIGNATURE(9, LRESULT (Window::*)(LPARAM));
ZP_WND_SIGNATURE(42, LRESULT (Window::*)(LPARAM));
ZP_WND_SIGNATURE(10, LRESULT (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(33, LRESULT (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(45, LRESULT (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(11, LRESULT (Window::*)(UINT, UINT, LPARAM));
ZP_WND_SIGNATURE(34, LRESULT (Window::*)(UINT, UINT));
ZP_WND_SIGNATURE(35, LRESULT (Window::*)());
ZP_WND_SIGNATURE(12, void (Window::*)());
ZP_WND_SIGNATURE(13, void (Window::*)(WPARAM));
ZP_WND_SIGNATURE(20, void (Window::*)(WPARAM));
ZP_WND_SIGNATURE(21, void (Window::*)(WPARAM));
ZP_WND_SIGNATURE(23, void (Window::*)(WPARAM));
ZP_WND_SIGNATURE(14, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(18, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(26, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(27, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(37, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(47, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(15, void (Window::*)(int, int));
ZP_WND_SIGNATURE(30, void (Window::*)(int, int));
ZP_WND_SIGNATURE(16, void (Window::*)(WPARAM, UINT, UINT));
ZP_WND_SIGNATURE(17, void (Window::*)(WPARAM, UINT, UINT));
ZP_WND_SIGNATURE(22, void (Window::*)(WPARAM, UINT, UINT));
ZP_WND_SIGNATURE(24, void (Window::*)(WPARAM, UINT, UINT));
ZP_WND_SIGNATURE(25, void (Window::*)(WPARAM, UINT, UINT));
ZP_WND_SIGNATURE(49, void (Window::*)(WPARAM, UINT, UINT));
ZP_WND_SIGNATURE(19, void (Window::*)(BOOL, LPARAM, WPARAM));
ZP_WND_SIGNATURE(28, void (Window::*)(UINT, LPARAM, UINT));
ZP_WND_SIGNATURE(29, void (Window::*)(int, int, LPARAM));
ZP_WND_SIGNATURE(31, void (Window::*)(LPARAM));
ZP_WND_SIGNATURE(36, void (Window::*)(LPARAM));
ZP_WND_SIGNATURE(44, void (Window::*)(LPARAM));
ZP_WND_SIGNATURE(32, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(43, void (Window::*)(WPARAM, LPARAM));
ZP_WND_SIGNATURE(46, LRESULT (Window::*)(UINT, UINT, UINT, UINT));
ZP_WND_SIGNATURE(48, void (Window::*)(UINT, UINT, LPARAM));
#undef ZP_WND_SIGNATURE

// Handler types by signature code, for commands and notifications dispatched
// by Window::OnCmdMsg.
template <int Code> struct CmdSignature;
#define ZP_CMD_SIGNATURE(code, ...) \
    template <> struct CmdSignature<code> { using Type = __VA_ARGS__; }
ZP_CMD_SIGNATURE(2, BOOL (Window::*)(UINT));
ZP_CMD_SIGNATURE(12, void (Window::*)());
ZP_CMD_SIGNATURE(13, void (Window::*)(UINT));
ZP_CMD_SIGNATURE(35, BOOL (Window::*)());
ZP_CMD_SIGNATURE(38, void (Window::*)(NMHDR*, LRESULT*));
ZP_CMD_SIGNATURE(39, BOOL (Window::*)(NMHDR*, LRESULT*));
ZP_CMD_SIGNATURE(40, void (Window::*)(UINT, NMHDR*, LRESULT*));
ZP_CMD_SIGNATURE(41, BOOL (Window::*)(UINT, NMHDR*, LRESULT*));
ZP_CMD_SIGNATURE(44, void (Window::*)(TestCommandUI*));
ZP_CMD_SIGNATURE(45, void (Window::*)(TestCommandUI*, UINT));
ZP_CMD_SIGNATURE(46, void (Window::*)(void*));
ZP_CMD_SIGNATURE(47, BOOL (Window::*)(void*));
#undef ZP_CMD_SIGNATURE

// Registered window messages.
typedef LRESULT (Window::*RegisteredMessageHandler)(WPARAM, LPARAM);

// A handler is stored as WindowHandler and cast back to its own type by its
// signature code; the round trip gives back the original member.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class Member>
inline WindowHandler ToWindowHandler(Member member) {
    return reinterpret_cast<WindowHandler>(member);
}
template <class Member>
inline Member FromWindowHandler(WindowHandler handler) {
    return reinterpret_cast<Member>(handler);
}
#pragma GCC diagnostic pop

// ---- Declaring and defining maps
// ZP_DECLARE_MESSAGE_MAP() goes inside the class and leaves it in public
// access; the map itself is written in the .cpp between ZP_BEGIN_MESSAGE_MAP
// (class, base class) and ZP_END_MESSAGE_MAP(), one entry macro per line.

#define ZP_DECLARE_MESSAGE_MAP()                                 \
protected:                                                       \
    static const MessageMap* GetThisMessageMap();                \
    const MessageMap* GetMessageMap() const override;            \
                                                                 \
public:

#define ZP_BEGIN_MESSAGE_MAP(theClass, baseClass)                            \
    const MessageMap* theClass::GetMessageMap() const {                      \
        return GetThisMessageMap();                                          \
    }                                                                        \
    const MessageMap* theClass::GetThisMessageMap() {                        \
        typedef theClass ThisClass;                                          \
        typedef baseClass TheBaseClass;                                      \
        static const MessageMapEntry entries[] = {
#define ZP_END_MESSAGE_MAP()                                                 \
        {0, 0, 0, 0, 0, nullptr}};                                           \
        static const MessageMap map = {TheBaseClass::GetThisMessageMap(), entries}; \
        return &map;                                                         \
    }

// A message entry with an explicit signature code.
#define ZP_ON_MESSAGE_SIG(message, sig, fn)                                          \
    {(message), 0, 0, 0, (sig),                                                      \
     ToWindowHandler(static_cast<WndSignature<sig>::Type>(&ThisClass::fn))},
// A command or notification entry with an explicit signature code.
#define ZP_ON_COMMAND_SIG(message, code, firstId, lastId, sig, fn)                   \
    {(message), static_cast<UINT>(code), static_cast<UINT>(firstId),                 \
     static_cast<UINT>(lastId), (sig),                                               \
     ToWindowHandler(static_cast<CmdSignature<sig>::Type>(&ThisClass::fn))},

// LRESULT fn(WPARAM, LPARAM)
#define ZP_ON_MESSAGE(message, fn) ZP_ON_MESSAGE_SIG(message, 10, fn)
// LRESULT fn(WPARAM, LPARAM) for a message id kept in a variable.
#define ZP_ON_REGISTERED_MESSAGE(idVariable, fn)                                     \
    {0xC000, 0, 0, 0, reinterpret_cast<UINT_PTR>(&(idVariable)),                     \
     ToWindowHandler(static_cast<RegisteredMessageHandler>(&ThisClass::fn))},
// void fn() for a menu item, accelerator or button click.
#define ZP_ON_COMMAND(id, fn) ZP_ON_COMMAND_SIG(WM_COMMAND, 0, id, id, 12, fn)
// void fn(UINT id) for a block of ids.
#define ZP_ON_COMMAND_RANGE(firstId, lastId, fn) \
    ZP_ON_COMMAND_SIG(WM_COMMAND, 0, firstId, lastId, 13, fn)
// void fn() for one notification code of a control.
#define ZP_ON_CONTROL(code, id, fn) ZP_ON_COMMAND_SIG(WM_COMMAND, code, id, id, 12, fn)
// void fn(UINT id) for one notification code of a block of controls.
#define ZP_ON_CONTROL_RANGE(code, firstId, lastId, fn) \
    ZP_ON_COMMAND_SIG(WM_COMMAND, code, firstId, lastId, 13, fn)
// void fn(NMHDR*, LRESULT*); the code is matched on its low 16 bits.
#define ZP_ON_NOTIFY(code, id, fn) \
    ZP_ON_COMMAND_SIG(WM_NOTIFY, static_cast<UINT>(code) & 0xFFFF, id, id, 38, fn)
// void fn(UINT id, NMHDR*, LRESULT*)
#define ZP_ON_NOTIFY_RANGE(code, firstId, lastId, fn) \
    ZP_ON_COMMAND_SIG(WM_NOTIFY, static_cast<UINT>(code) & 0xFFFF, firstId, lastId, 40, fn)
// void fn(TestCommandUI*)
#define ZP_ON_UPDATE_COMMAND_UI(id, fn) ZP_ON_COMMAND_SIG(WM_COMMAND, 0xFFFFFFFFu, id, id, 44, fn)

// Messages the application's dialogs handle.
// HBRUSH fn(HDC, HWND, UINT controlType)
#define ZP_ON_WM_CTLCOLOR(fn) ZP_ON_MESSAGE_SIG(WM_CTLCOLOR, 4, fn)
// void fn(WPARAM type, UINT cx, UINT cy)
#define ZP_ON_WM_SIZE(fn) ZP_ON_MESSAGE_SIG(WM_SIZE, 17, fn)
// void fn(LPARAM minMaxInfo)
#define ZP_ON_WM_GETMINMAXINFO(fn) ZP_ON_MESSAGE_SIG(WM_GETMINMAXINFO, 31, fn)
// void fn()
#define ZP_ON_WM_NCDESTROY(fn) ZP_ON_MESSAGE_SIG(WM_NCDESTROY, 12, fn)
#define ZP_ON_WM_DESTROY(fn) ZP_ON_MESSAGE_SIG(WM_DESTROY, 12, fn)
// void fn(WPARAM timerId)
#define ZP_ON_WM_TIMER(fn) ZP_ON_MESSAGE_SIG(WM_TIMER, 13, fn)
// void fn(int code, int position, LPARAM scrollBar)
#define ZP_ON_WM_HSCROLL(fn) ZP_ON_MESSAGE_SIG(WM_HSCROLL, 29, fn)
#define ZP_ON_WM_VSCROLL(fn) ZP_ON_MESSAGE_SIG(WM_VSCROLL, 29, fn)
// void fn(WPARAM, LPARAM); the message returns 1.
#define ZP_ON_WM_DRAWITEM(fn) ZP_ON_MESSAGE_SIG(WM_DRAWITEM, 32, fn)
