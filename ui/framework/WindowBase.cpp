/*
 * Binds C++ window objects to Win32 windows and runs the chain of subclass procedures each bound
 * window carries. CreateEx puts the object in the thread's creation hook, which attaches it before
 * the new window gets its first message; SubclassWindow does the same for a window that already
 * exists. From then on a message enters Subclass::WindowProc, which finds the window's record and
 * calls the newest node; StaticWindowProc turns that node back into an object, and Default or
 * DefWindowProc passes the message to older nodes and finally to the original procedure.
 * WM_NCDESTROY undoes the binding and frees what is left of the chain.
 */
#include "ui/framework/WindowBase.h"

#include <cstdlib>
#include <new>

#include "foundation/HashMap.h"
#include "foundation/ModuleState.h"
#include "ui/framework/Controls.h"
#include "ui/framework/FrameworkState.h"

const wchar_t kFrameworkWindowClass[] = L"ORBLIB_WindowClass";

namespace {

// One per subclassed window: the procedure the window had before it entered
// the chain, and the newest node.
struct SubclassRecord {
    // Set once, when the record is made. Add copies it into each node, so it must not change while
    // nodes exist.
    WNDPROC baseProc;
    SubclassNode* head;
};

// HWND -> record, built on first use and freed at exit. The map has no lock:
// every window of the program lives on the one user-interface thread.
class SubclassMap {
public:
    ~SubclassMap() {
        map_.RemoveAll();
    }
    SubclassRecord* Find(HWND window) {
        SubclassRecord* record = nullptr;
        return map_.Lookup(window, record) ? record : nullptr;
    }
    void Insert(HWND window, SubclassRecord* record) { map_.SetAt(window, record); }
    void Erase(HWND window) { map_.RemoveKey(window); }
    int Count() const { return map_.count; }

private:
    HashMap<HWND, SubclassRecord*> map_;
};

SubclassMap& Records() {
    static SubclassMap* map = [] {
        static SubclassMap instance;
        return &instance;
    }();
    return *map;
}

// Each thread has its own hook state, current message and tooltip state. Get can yield null once
// the module state is gone, so callers test the pointer before use.
ThreadLocal cbtHookSlot;
ThreadLocal currentMessageSlot;
ThreadLocal toolTipSlot;

LRESULT CALLBACK CbtHookProc(int code, WPARAM wParam, LPARAM lParam);

// The class style is tested first, then the class name, which may be an atom instead of a string.
// The five-element buffer holds "ime", one further character and the terminator, so a longer atom
// name cut to fit still compares as different.
bool IsInputMethodWindow(HWND window, const CREATESTRUCTW* create) {
    if (GetClassLongPtrW(window, GCL_STYLE) & CS_IME) return true;
    if (create == nullptr || create->lpszClass == nullptr) return false;
    const wchar_t* name = create->lpszClass;
    wchar_t atomName[5] = {};
    if (IS_INTRESOURCE(name)) {
        if (GlobalGetAtomNameW(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name)), atomName, 5) == 0)
            return false;
        name = atomName;
    }
    return lstrcmpiW(name, L"ime") == 0;
}

// Code page 932 has a MaxCharSize of 2 and gives true; code page 437 has 1 and gives false.
// CbtHookProc makes the input method test only when this is true.
bool OemCodePageIsMultiByte() {
    CPINFO info = {};
    return GetCPInfo(GetOEMCP(), &info) && info.MaxCharSize > 1;
}

// Installed by the first SubclassWindow call. Kind 0 accepts an object of either attach kind, and
// a window without an object returns FALSE, so its message goes on untranslated.
BOOL PreTranslateForBoundObject(HWND window, MSG* msg) {
    WindowBase* object = Subclass::WindowObjectFromHandle(window, 0);
    return object != nullptr ? object->PreTranslateMessage(msg) : FALSE;
}

void FreeChain(SubclassNode* node) {
    while (node != nullptr) {
        SubclassNode* next = node->next;
        delete node;
        node = next;
    }
}

}  // namespace

// ---------------------------------------------------------------- per thread

CbtHookState::~CbtHookState() {
    if (hook != nullptr) UnhookWindowsHookEx(hook);
}

CbtHookState* GetCbtHookState() {
    return cbtHookSlot.Get<CbtHookState>();
}

ToolTipState* GetToolTipState() {
    return toolTipSlot.Get<ToolTipState>();
}

MSG* GetCurrentMessage() {
    CurrentMessageState* state = currentMessageSlot.Get<CurrentMessageState>();
    if (state != nullptr) return &state->msg;
    // Only after the module state is gone at exit; nothing reads it then.
    static thread_local MSG orphan;
    return &orphan;
}

// ---------------------------------------------------------------- creation hook

void CbtHook::Install(WindowBase* object, bool removeAfterFirst) {
    // Creations can nest: a window made while another is being created raises nesting from 1 to 2,
    // and its Remove brings it back to 1 with the hook still in place. There is one waiting slot,
    // which a nested Install overwrites; that works because the outer object normally left the
    // slot when its own window was hooked, before that window's messages could create another.
    CbtHookState* state = GetCbtHookState();
    if (state == nullptr) return;
    if (state->nesting == 0) {
        state->hook = SetWindowsHookExW(WH_CBT, CbtHookProc, nullptr, GetCurrentThreadId());
        state->nesting = 1;
    } else {
        ++state->nesting;
    }
    state->waiting = object;
    state->removeAfterFirst = removeAfterFirst;
}

void CbtHook::Remove() {
    // Balances one Install. With removeAfterFirst the hook procedure makes this call itself once
    // it has bound the object, so a second call by the installer would take a count that belongs
    // to an outer Install.
    CbtHookState* state = GetCbtHookState();
    if (state == nullptr || state->nesting == 0) return;
    if (--state->nesting == 0 && state->hook != nullptr) {
        UnhookWindowsHookEx(state->hook);
        state->hook = nullptr;
    }
}

namespace {

LRESULT CALLBACK CbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
    CbtHookState* state = GetCbtHookState();
    // The other hooks are asked first, because a nonzero result from one of them forbids the
    // window. In that case the object stays in the waiting slot and is not attached to a window
    // that will never exist.
    LRESULT result = CallNextHookEx(state != nullptr ? state->hook : nullptr, code, wParam, lParam);
    if (state == nullptr || code != HCBT_CREATEWND || state->waiting == nullptr) return result;

    HWND window = reinterpret_cast<HWND>(wParam);
    // The input method makes its own windows while our dialog is being
    // created; they must not take the object that waits for the dialog.
    if (OemCodePageIsMultiByte()) {
        const CBT_CREATEWNDW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        if (IsInputMethodWindow(window, create != nullptr ? create->lpcs : nullptr)) return result;
    }
    if (result == 0) {
        WindowBase* object = state->waiting;
        // Cleared before Attach, so that a window created from within Attach, for example by an
        // OnSubclassed override, cannot take the same object again.
        state->waiting = nullptr;
        object->Attach(window);
        if (state->removeAfterFirst) CbtHook::Remove();
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------- subclass chain

SubclassNode* Subclass::Add(HWND window, SubclassProc proc, void* data) {
    // Nodes are pushed at the head: adding A and then B gives B, A, base procedure, and B sees
    // each message first. The window procedure is replaced only for the first node; later ones
    // join the existing record. Each failure path frees what was allocated and leaves the window
    // as it was.
    SubclassNode* node = new (std::nothrow) SubclassNode{window, data, nullptr, proc, nullptr};
    if (node == nullptr) return nullptr;

    if (SubclassRecord* record = Records().Find(window)) {
        node->next = record->head;
        node->baseProc = record->baseProc;
        record->head = node;
        return node;
    }

    SubclassRecord* record = new (std::nothrow) SubclassRecord{nullptr, node};
    if (record == nullptr) {
        delete node;
        return nullptr;
    }
    WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass::WindowProc)));
    if (previous == nullptr) {
        delete record;
        delete node;
        return nullptr;
    }
    // A window of a framework class starts on the common procedure already:
    // its chain ends in the default procedure.
    record->baseProc = previous == &Subclass::WindowProc ? DefWindowProcW : previous;
    Records().Insert(window, record);
    node->baseProc = record->baseProc;
    return node;
}

bool Subclass::Remove(SubclassNode* node) {
    if (node == nullptr) return false;
    HWND window = node->window;
    SubclassRecord* record = Records().Find(window);
    if (record == nullptr) return false;

    // Walks the links instead of the nodes, so that removing the head and removing a middle node
    // are the same assignment. A node that is not in the chain returns false and is not freed.
    SubclassNode** link = &record->head;
    while (*link != nullptr && *link != node) link = &(*link)->next;
    if (*link == nullptr) return false;
    *link = node->next;

    WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (record->head != nullptr || current != &Subclass::WindowProc) {
        // Someone subclassed the window above us: the empty record keeps the
        // common procedure passing messages to the base until WM_NCDESTROY.
        delete node;
        return true;
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->baseProc));
    Records().Erase(window);
    delete record;
    delete node;
    return true;
}

SubclassNode* Subclass::Find(HWND window, SubclassProc proc) {
    SubclassRecord* record = Records().Find(window);
    if (record == nullptr) return nullptr;
    for (SubclassNode* node = record->head; node != nullptr; node = node->next)
        if (node->proc == proc) return node;
    return nullptr;
}

void* Subclass::SetData(SubclassNode* node, void* data) {
    void* previous = node->data;
    node->data = data;
    return previous;
}

// Publishes the arguments as the thread's current message during the call, so that Default in an
// older procedure passes on these values and not the caller's. After the call the node is not read
// again, since the inner procedure may have removed it.
LRESULT Subclass::CallNext(SubclassNode* node, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG* current = GetCurrentMessage();
    MSG saved = *current;
    current->hwnd = node->window;
    current->message = message;
    current->wParam = wParam;
    current->lParam = lParam;
    LRESULT result;
    if (node->next != nullptr)
        result = node->next->proc(node->next, node->window, message, wParam, lParam);
    else
        result = CallWindowProcW(node->baseProc, node->window, message, wParam, lParam);
    *current = saved;
    return result;
}

LRESULT Subclass::CallNextCurrent(SubclassNode* node) {
    // The message is copied to locals first, because the procedures called below write to the same
    // per-thread MSG.
    const MSG* current = GetCurrentMessage();
    UINT message = current->message;
    WPARAM wParam = current->wParam;
    LPARAM lParam = current->lParam;
    if (node->next != nullptr)
        return node->next->proc(node->next, node->window, message, wParam, lParam);
    return CallWindowProcW(node->baseProc, node->window, message, wParam, lParam);
}

WindowBase* Subclass::WindowObjectFromHandle(HWND window, int kind) {
    if (window == nullptr) return nullptr;
    SubclassRecord* record = Records().Find(window);
    if (record == nullptr) return nullptr;
    // The procedure pointer marks the nodes whose data is a WindowBase; data of other nodes has an
    // unknown type and is skipped. The cast relies on SubclassWindow storing the pointer as a
    // WindowBase*. With several matches the newest wins.
    for (SubclassNode* node = record->head; node != nullptr; node = node->next) {
        if (node->proc != &WindowBase::StaticWindowProc) continue;
        WindowBase* object = static_cast<WindowBase*>(node->data);
        if (kind == 0 || object->GetAttachKind() == kind) return object;
    }
    return nullptr;
}

int Subclass::WindowCount() {
    return Records().Count();
}

LRESULT CALLBACK Subclass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SubclassRecord* record = Records().Find(window);
    // A window of a framework class has this procedure from the start, so messages that arrive
    // before its first node is added, or after its record is gone, end here.
    if (record == nullptr) return DefWindowProcW(window, message, wParam, lParam);

    WNDPROC procAtDestroy = nullptr;
    if (message == WM_NCDESTROY) {
        // Remembered so that the cleanup below can tell whether a handler replaced the window
        // procedure during this message. If one did, the new procedure is left in place.
        procAtDestroy = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        CbtHookState* state = GetCbtHookState();
        // The main window pointers are cleared before the chain runs, so handlers of this last
        // message no longer find the dying window there.
        if (state != nullptr && state->mainWindow != nullptr &&
            state->mainWindow->GetHwnd() == window) {
            state->mainWindow = nullptr;
            SetMainWindow(nullptr);
        }
    }

    MSG* current = GetCurrentMessage();
    MSG saved = *current;
    current->hwnd = window;
    current->message = message;
    current->wParam = wParam;
    current->lParam = lParam;
    LRESULT result;
    if (record->head != nullptr)
        result = record->head->proc(record->head, window, message, wParam, lParam);
    else
        result = CallWindowProcW(record->baseProc, window, message, wParam, lParam);
    *current = saved;

    if (message != WM_NCDESTROY) return result;

    // The nodes may have removed themselves (and the record) meanwhile.
    record = Records().Find(window);
    if (record != nullptr) {
        Records().Erase(window);
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == procAtDestroy)
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->baseProc));
        FreeChain(record->head);
        delete record;
    }
    return result;
}

// ---------------------------------------------------------------- WindowBase

WindowBase::WindowBase() : node_(nullptr), ownerOverride_(nullptr), attachKind_(kAttachPlain) {}

bool WindowBase::Attach(HANDLE handle) {
    return SubclassWindow(static_cast<HWND>(handle));
}

HANDLE WindowBase::Detach() {
    return UnsubclassWindow();
}

WindowBase::~WindowBase() {
    // The derived part of the object is already gone, so virtual calls made from here on reach the
    // WindowBase versions. A class that must handle its own destruction messages has to destroy
    // the window in its own destructor, and a window meant to outlive the object has to be
    // detached first.
    HWND window = GetHwnd();
    INT_PTR value = reinterpret_cast<INT_PTR>(window);
    if (window != nullptr && value != 1 && value != -1 && value != -2) DestroyWindow();
}

bool WindowBase::Create(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                        DWORD style, int x, int y, int width, int height, HWND parent,
                        HMENU menuOrId, void* param) {
    return CreateEx(exStyle, className, windowName, style, x, y, width, height, parent, menuOrId,
                    param);
}

bool WindowBase::SubclassWindow(HWND window) {
    static const bool hookInstalled = [] {
        ModuleState::SetPreTranslateHook(&PreTranslateForBoundObject);
        return true;
    }();
    (void)hookInstalled;

    SubclassNode* node = Subclass::Add(window, &WindowBase::StaticWindowProc, this);
    if (node == nullptr) return false;
    // Both members are set before OnSubclassed, so an override can already use the handle and pass
    // messages down the chain.
    node_ = node;
    handle_ = window;
    OnSubclassed();
    return true;
}

HWND WindowBase::UnsubclassWindow() {
    HWND window = GetHwnd();
    // The handle is cleared even when Remove fails, and the old handle is returned in either case.
    // OnUnsubclassed runs only after the node has really left the chain, with the handle as its
    // argument because the object no longer holds it.
    handle_ = nullptr;
    if (!Subclass::Remove(node_)) return window;
    node_ = nullptr;
    OnUnsubclassed(window);
    return window;
}

bool WindowBase::SubclassWindowAs(HWND window, int kind) {
    int previous = attachKind_;
    // Set before subclassing because OnSubclassed runs inside that call and may look the object up
    // by kind. A failure puts the old kind back.
    attachKind_ = kind;
    if (SubclassWindow(window)) return true;
    attachKind_ = previous;
    return false;
}

bool WindowBase::PreCreateWindow(CREATESTRUCTW&) {
    return true;
}

void WindowBase::OnSubclassed() {}

void WindowBase::OnUnsubclassed(HWND) {}

BOOL WindowBase::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Needs a bound object, since CallNext dereferences node_. Unlike Default, it passes on the
// arguments given here, so an override can alter a message before older procedures see it.
LRESULT WindowBase::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return Subclass::CallNext(node_, message, wParam, lParam);
}

LRESULT WindowBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(message, wParam, lParam);
}

LRESULT WindowBase::Default() {
    return Subclass::CallNextCurrent(node_);
}

bool WindowBase::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                          DWORD style, int x, int y, int width, int height, HWND parent,
                          HMENU menuOrId, void* param) {
    // An object holds one window at a time, so a bound object is refused. A null className is
    // refused too; the fallback class below applies only when PreCreateWindow sets lpszClass to
    // null.
    if (handle_ != nullptr || className == nullptr) return false;
    CREATESTRUCTW create = {};
    create.dwExStyle = exStyle;
    create.lpszClass = className;
    create.lpszName = windowName;
    create.style = static_cast<LONG>(style);
    create.x = x;
    create.y = y;
    create.cx = width;
    create.cy = height;
    create.hwndParent = parent;
    create.hMenu = menuOrId;
    create.lpCreateParams = param;
    create.hInstance = GetModuleInstance();
    if (!PreCreateWindow(create)) return false;

    if (create.lpszClass == nullptr) {
        RegisterFrameworkWindowClass(kFrameworkWindowClass, nullptr, nullptr,
                                     reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                                     CS_HREDRAW | CS_VREDRAW, nullptr);
        create.lpszClass = kFrameworkWindowClass;
    }

    // Installed only after PreCreateWindow has agreed, so that a refusal leaves no hook behind.
    // Passing false keeps the count until the Remove below, which also runs when creation fails
    // before any window reaches the hook.
    CbtHook::Install(this, false);
    HWND window = CreateWindowExW(create.dwExStyle, create.lpszClass, create.lpszName,
                                  static_cast<DWORD>(create.style), create.x, create.y, create.cx,
                                  create.cy, create.hwndParent, create.hMenu, create.hInstance,
                                  create.lpCreateParams);
    CbtHook::Remove();
    // A handle alone is not enough: the hook must also have bound this object to that same window,
    // and the object must not have been detached again during creation.
    return window != nullptr && GetHwnd() == window;
}

LRESULT WindowBase::StaticWindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam) {
    return RouteMessage(static_cast<WindowBase*>(node->data), window, message, wParam, lParam);
}

LRESULT WindowBase::RouteMessage(WindowBase* object, HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
    MSG* current = GetCurrentMessage();
    MSG saved = *current;
    current->hwnd = window;
    current->message = message;
    current->wParam = wParam;
    current->lParam = lParam;

    LRESULT result;
    if (message != WM_INITDIALOG) {
        result = object->WindowProc(message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            try {
                // Runs after WindowProc so that handlers of the last message still have their
                // node. The object must therefore outlive its own WM_NCDESTROY handling, and must
                // not delete itself there.
                object->Detach();
            } catch (...) {
                // The window is gone either way; nothing may escape a window procedure.
            }
        }
    } else {
        // Position and visibility are taken before the handler for comparison afterwards. Only
        // left and top count: a dialog that goes from (100,100) to (100,100) with a new size is
        // still centred, while one moved to (120,100) stays put. A dialog whose owner is still
        // enabled is not centred.
        RECT before = {};
        GetWindowRect(window, &before);
        bool wasVisible = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
        result = object->WindowProc(message, wParam, lParam);
        RECT after = {};
        GetWindowRect(window, &after);
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        HWND owner = GetWindow(window, GW_OWNER);
        // Dialogs open centred on their (disabled) owner unless their
        // initialisation moved or showed them.
        if (!wasVisible && !(style & (WS_VISIBLE | WS_CHILD)) && before.left == after.left &&
            before.top == after.top && (owner == nullptr || !IsWindowEnabled(owner)))
            ::CenterWindow(window);
    }
    *current = saved;
    return result;
}

// ---------------------------------------------------------------- helpers

bool RegisterFrameworkWindowClass(const wchar_t* className, HICON icon, const wchar_t* menuName,
                                  HBRUSH background, UINT classStyle, HICON smallIcon) {
    // With the common procedure as the class procedure, Add finds it already in place on such a
    // window and ends the chain in DefWindowProcW; calling it as the base would lead back into the
    // chain without end.
    return RegisterWindowClass(className, &Subclass::WindowProc, 0, classStyle, background, icon,
                               smallIcon, menuName);
}

HWND GetParentOrOwner(HWND window) {
    if (WindowBase* object = Subclass::WindowObjectFromHandle(window, 0)) {
        if (object->GetOwnerOverride() != nullptr) return object->GetOwnerOverride();
        return GetParent(window);
    }
    // GW_OWNER gives nothing for a child window, and GetParent gives nothing for an owned window
    // without WS_POPUP, so the style decides which call to use.
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) return GetParent(window);
    return GetWindow(window, GW_OWNER);
}

HWND FindDescendantById(HWND window, int id) {
    // GetDlgItem looks at direct children only. If child 5 itself contains a child 5, the inner
    // one is returned; if no direct child matches, each child's subtree is searched in turn and
    // the first match ends the search.
    HWND item = GetDlgItem(window, id);
    if (item != nullptr) {
        if (GetTopWindow(item) != nullptr) {
            if (HWND deeper = FindDescendantById(item, id)) return deeper;
        }
        return item;
    }
    for (HWND child = GetTopWindow(window); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (HWND found = FindDescendantById(child, id)) return found;
    }
    return nullptr;
}

void SendMessageToDescendants(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool deep,
                              bool frameworkOnly) {
    // A child gets the message before its own descendants. The walk continues from the child's
    // handle, so a handler that destroys or reorders children can cut it short or make it skip
    // some.
    for (HWND child = GetTopWindow(window); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (frameworkOnly) {
            // The object is called directly, past any newer nodes in the child's chain. A child
            // without a framework object gets nothing, but a deep walk still goes into its
            // descendants.
            if (WindowBase* object = Subclass::WindowObjectFromHandle(child, WindowBase::kAttachWindow))
                WindowBase::RouteMessage(object, child, message, wParam, lParam);
        } else {
            SendMessageW(child, message, wParam, lParam);
        }
        if (deep && GetTopWindow(child) != nullptr)
            SendMessageToDescendants(child, message, wParam, lParam, deep, frameworkOnly);
    }
}
