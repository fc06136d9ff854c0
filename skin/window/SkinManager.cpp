/*
 * Builds and tears down the process's skin manager, loads themes into it, and gives windows their
 * skin objects. New windows arrive in CbtHookProc on a hooked thread and go to HookWindow, which
 * picks an object, enters it in windowMap and then attaches it. LoadSkin takes the replaced
 * functions and the old schema out, loads the new one, puts the functions back and tells the
 * mapped windows through OnSkinChanged. The map holds one reference to each object, given back
 * when the entry is unhooked. The critical section guards the map alone; walks that call into
 * objects work on a snapshot taken under it.
 */
#include "skin/window/SkinManager.h"

#include <prsht.h>

#include <cstdlib>
#include <cwchar>
#include <new>
#include <vector>

#include "foundation/ModuleState.h"
#include "foundation/ThreadLocal.h"
#include "skin/theme/SkinColors.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeVocabulary.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/MenuSound.h"
#include "skin/window/ModuleEnumerator.h"
#include "skin/window/OsVersion.h"
#include "skin/window/SkinClassRegistry.h"
#include "skin/window/SkinObject.h"

UINT g_skinQueryStateMessage = 0;
UINT g_skinUpdateStateMessage = 0;

// Instance assigns it once the constructor has returned, and the destructor clears it. The hook
// procedures read it and do nothing for the skin while it is null.
SkinManager* SkinManager::current_ = nullptr;
LONG SkinManager::builtCount = 0;

namespace {

// The creation hook of one thread; it goes with the thread's slot.
struct CbtHookHolder : ThreadLocalObject {
    HHOOK hook = nullptr;
    ~CbtHookHolder() override {
        if (hook) UnhookWindowsHookEx(hook);
    }
};

// Defined before the exit handler below is registered, so that the creation
// hooks are removed after the manager is deleted.
ThreadLocal g_cbtHookSlot;

// Runs during static initialisation, so both message numbers exist before any window is skinned. A
// registered message has the same number wherever the same text is registered, so other modules
// can take part by registering these strings.
const bool g_staticsReady = [] {
    g_skinUpdateStateMessage = RegisterWindowMessageW(L"WM_SKINENGINE_UPDATESTATE");
    g_skinQueryStateMessage = RegisterWindowMessageW(L"WM_SKINENGINE_QUERYSTATE");
    atexit(&SkinManager::DeleteSkinManager);
    return true;
}();

CbtHookHolder* ThreadHookHolder() { return g_cbtHookSlot.Get<CbtHookHolder>(); }

// EnumWindows passes the top-level windows of other processes too, hence the process test. The
// message is posted, so a window that is slow to answer does not hold up the theme change; TRUE
// keeps the enumeration going.
BOOL CALLBACK PostSysColorChangeProc(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) PostMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

bool ContainsText(const wchar_t* text, const wchar_t* part) { return wcsstr(text, part) != nullptr; }

// The limit is the largest int, so whole names are compared and not just a prefix.
bool EqualsNoCase(const wchar_t* a, const wchar_t* b) {
    return WideCompareNoCaseN(a, b, 0x7FFFFFFF) == 0;
}

// A window that answers PSM_GETTABCONTROL with a visible tab control of its
// own is a tabbed property sheet; a wizard hides its tab control. The sheet's
// private window data is not read: it is the system's, and differs between
// versions.
bool IsTabbedPropertySheet(HWND parent) {
    // Messages in the WM_USER range mean something else to other window classes, so the answer may
    // be any number. It counts only when it is a live window, a direct child of the parent and of
    // the tab control class.
    HWND tab = reinterpret_cast<HWND>(SendMessageW(parent, PSM_GETTABCONTROL, 0, 0));
    if (!tab || !IsWindow(tab) || GetParent(tab) != parent) return false;
    wchar_t className[32];
    // The expected name has 15 characters, so 32 are enough: a longer name is cut but still
    // compares unequal.
    if (!GetClassNameW(tab, className, 32) || lstrcmpiW(className, L"SysTabControl32") != 0) return false;
    // The control's own style bit is read because IsWindowVisible also needs the parents to be
    // visible, and a sheet may still be hidden while its pages are created.
    return (GetWindowLongPtrW(tab, GWL_STYLE) & WS_VISIBLE) != 0;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

SkinManager* SkinManager::Instance() {
    if (!current_) current_ = new SkinManager;
    return current_;
}

// The destructor clears current_, so a second call deletes null, which does nothing.
void SkinManager::DeleteSkinManager() { delete current_; }

// Leaves skinning off but the creation hook on: windows made before LoadSkin get their objects now
// and are switched over later by OnSkinChanged.
SkinManager::SkinManager()
    : comCtl32Version(0),
      isWin9x(FALSE),
      enabled(FALSE),
      autoSkin(TRUE),
      hookNewThreads(TRUE),
      schema(nullptr),
      source(nullptr),
      applyFlags(SkinApplyAll),
      winEventHook(nullptr),
      setWinEventHook(nullptr),
      unhookWinEvent(nullptr),
      registry(nullptr) {
    InterlockedIncrement(&builtCount);
    windowMap.InitHashTable(199, false);
    windowMap.blockSize = 10;
    InitializeCriticalSection(&lock);
    source = new ThemeResources(this);
    registry = new SkinClassRegistry;
    comCtl32Version = GetComCtl32Version();
    isWin9x = OsVersion::Instance().IsWin9x() ? TRUE : FALSE;
    ApiHookManager::Instance();
    // Both functions are looked up at run time. If either is missing the event hook is not set,
    // since it could not be removed again, and the rest works without it.
    if (HMODULE user32 = GetModuleHandleW(L"USER32")) {
        setWinEventHook = FromFarProc<SetWinEventHookFn>(RealGetProcAddress(user32, "SetWinEventHook"));
        unhookWinEvent = FromFarProc<UnhookWinEventFn>(RealGetProcAddress(user32, "UnhookWinEvent"));
    }
    if (setWinEventHook && unhookWinEvent) {
        // The range is a single event, limited to this process but covering all its threads.
        // Out-of-context events are delivered through the message loop of the thread that sets the
        // hook, so this thread has to pump messages.
        winEventHook = setWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER, nullptr, &WinEventProc,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    }
    // A creation hook serves one thread; other threads are covered once they call
    // HookCurrentThread themselves.
    HookCurrentThread();
}

SkinManager::~SkinManager() {
    // From here on subclassed windows send their messages straight to their saved procedures, so
    // no skin code runs on a schema that is being taken down.
    enabled = FALSE;
    // The hooks go first: the schema's brushes must reach the real
    // DeleteObject, which the replacement refuses for them.
    if (ApiHookManager* hooks = ApiHookManager::Current()) hooks->RemoveAll();
    CloseResources();
    if (schema) schema->Release();
    schema = nullptr;
    if (source) source->Release();
    source = nullptr;
    delete registry;
    registry = nullptr;
    // Needs the lock and current_ still in place: detaching can send messages, and the window
    // procedure looks up its object through both.
    UnhookAllWindows(TRUE);
    if (winEventHook && GetModuleHandleW(L"USER32") && unhookWinEvent) unhookWinEvent(winEventHook);
    winEventHook = nullptr;
    if (current_ == this) current_ = nullptr;
    DeleteCriticalSection(&lock);
    windowMap.RemoveAll();
}

// ---------------------------------------------------------------- themes

int SkinManager::LoadSkin(HMODULE module, const wchar_t* iniName) {
    // Kept so that the windows can be told both the old and the new state at the end.
    const BOOL previous = enabled;
    enabled = FALSE;
    // Every load starts from the system's look: the hooks come out before the
    // old schema is released, so that its brushes are really deleted.
    ApiHookManager::Instance().RemoveAll();
    MenuSound::Instance().Stop();
    if (schema) schema->Release();
    schema = nullptr;

    // The tests stop at the first failure, so on a low-colour display LoadSchema is not run and
    // the source is left as it was.
    const bool loaded = !IsLowColorDisplay(nullptr) && ModuleEnumerator::IsAvailable() &&
                        LoadSchema(module, iniName);
    if (loaded) {
        // The windows are told last: they repaint in answer, and by then the functions, metrics
        // and colours must be those of the new theme.
        enabled = TRUE;
        ApiHookManager::Instance().InstallHooks();
        schema->RefreshMetrics();
        SkinColors::Instance().Refresh();
        OnSkinChanged(previous, TRUE);
        return 1;
    }
    enabled = FALSE;
    // LoadSchema can fail after it has stored a schema, when Load returns an error, so the
    // half-loaded one is released here.
    if (schema) schema->Release();
    schema = nullptr;
    SkinColors::Instance().Refresh();
    // A failed load is announced as well, because windows that were skinned before must return to
    // the system's look.
    OnSkinChanged(previous, FALSE);
    return 0;
}

// Overwrites the schema pointer without releasing it, so the caller must have released the old
// schema. After a 0 the pointer may be set or null, and the caller cleans up.
int SkinManager::LoadSchema(HMODULE module, const wchar_t* iniName) {
    CloseResources();
    source->givenModule = module;
    if (!source->Open(nullptr, iniName)) return 0;
    schema = source->CreateSchema();
    if (!schema) return 0;
    // Set before Load, so that the flags are already in the schema while it loads.
    schema->applyFlags = applyFlags;
    return schema->Load() >= 0 ? 1 : 0;
}

void SkinManager::CloseResources() {
    if (source) source->Close();
}

SkinMetrics* SkinManager::GetMetrics() const { return schema ? schema->metrics : nullptr; }

SkinThemeData* SkinManager::OpenThemeData(SkinObject*, const String& classList) {
    return schema ? schema->OpenThemeData(classList) : nullptr;
}

// Compares pointers and does not read through the handle, so a value that is not theme data gives
// null. The walk is linear over the schema's open theme data.
SkinThemeData* SkinManager::FindThemeData(const void* handle) const {
    if (!schema || !handle) return nullptr;
    for (auto* node = schema->themeData.GetStartPosition(); node; node = schema->themeData.GetNextNode(node)) {
        if (node->value == handle) return node->value;
    }
    return nullptr;
}

BOOL SkinManager::GetThemeSysBool(int property) const {
    if (!schema) return FALSE;
    int value = 0;
    // The class number is looked up on the first call that finds a schema and is kept from then
    // on.
    static const int sysMetrics = ThemeVocabulary::ClassFromName(L"SYSMETRICS");
    return schema->GetBool(sysMetrics, 0, 0, property, &value) == S_OK ? value : FALSE;
}

// Ids count from 1601, so 1606 asks for system colour 5. With a schema only 1601 to 1631 (indexes
// 0 to 30) are answered, and other ids give 0xFFFFFFFF; without one the index goes to the system
// unchecked.
COLORREF SkinManager::GetThemeSysColor(int colorId) const {
    if (!schema) return ::GetSysColor(colorId - 1601);
    SkinMetrics* metrics = schema->metrics;
    if (metrics && colorId >= 1601 && colorId <= 1631) return metrics->GetColor(colorId - 1601);
    return 0xFFFFFFFF;
}

// ---------------------------------------------------------------- hooks

void SkinManager::HookCurrentThread() {
    CbtHookHolder* holder = ThreadHookHolder();
    // Calling this twice on a thread sets one hook. If setting it failed the handle stays null,
    // and the next call tries again.
    if (holder && !holder->hook)
        holder->hook = SetWindowsHookExW(WH_CBT, &CbtHookProc, nullptr, GetCurrentThreadId());
}

LRESULT CALLBACK SkinManager::CbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
    CbtHookHolder* holder = ThreadHookHolder();
    // The other hooks go first and their answer is returned unchanged, so the skin itself does not
    // block a creation.
    const LRESULT result = CallNextHookEx(holder ? holder->hook : nullptr, code, wParam, lParam);
    SkinManager* manager = current_;
    // At this point the window exists but has not yet received WM_NCCREATE, so a skin attached
    // here sees its messages from the first one. The enabled flag is not asked, so windows are
    // mapped while skinning is off.
    if (code == HCBT_CREATEWND && manager && manager->autoSkin) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t className[50];
        if (GetClassNameW(window, className, 50)) {
            const CBT_CREATEWNDW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
            manager->HookWindow(window, className, create ? create->lpcs : nullptr, TRUE);
        }
    }
    return result;
}

void CALLBACK SkinManager::WinEventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG, DWORD,
                                        DWORD) {
    SkinManager* manager = current_;
    if (event != EVENT_OBJECT_REORDER || objectId != OBJID_WINDOW || !manager) return;
    if (!(manager->applyFlags & SkinApplyFrames) || !manager->enabled) return;
    // Windows the engine does not know are left alone, because the timer's work is done by their
    // skin object.
    if (!manager->FindSkinObject(window) || !IsWindow(window)) return;
    // The two caption bits, WS_VSCROLL and WS_HSCROLL.
    if ((GetWindowLongPtrW(window, GWL_STYLE) & 0x00F00000) == 0) return;
    // Setting a timer with the same window and id restarts it, so a burst of z-order changes ends
    // in one tick, a second after the last of them.
    SetTimer(window, kRecalcFrameTimer, 1000, &SkinTimerProc);
}

// ---------------------------------------------------------------- windows

SkinObject* SkinManager::FindSkinObject(HWND window) {
    SkinObject* object = nullptr;
    EnterCriticalSection(&lock);
    // A window that is not in the map leaves the null in place. No reference is added for the
    // caller, who must take one to keep the object beyond its map entry.
    windowMap.Lookup(window, object);
    LeaveCriticalSection(&lock);
    return object;
}

void SkinManager::UnhookWindow(HWND window, BOOL restore) {
    SkinObject* object = nullptr;
    EnterCriticalSection(&lock);
    // Whoever removes the key owns the map's reference, so two threads unhooking one window
    // release it once. The detaching is done outside the lock, as it runs overridable code.
    if (windowMap.Lookup(window, object)) windowMap.RemoveKey(window);
    LeaveCriticalSection(&lock);
    if (!object) return;
    object->Unsubclass(restore);
    object->Release();
}

int SkinManager::SnapshotWindows(Entry*& entries) {
    entries = nullptr;
    EnterCriticalSection(&lock);
    const int count = windowMap.GetCount();
    // The allocation must not throw, because the lock is held here. When it fails the result is 0
    // entries, the same as for an empty map.
    if (count > 0) entries = new (std::nothrow) Entry[count];
    int n = 0;
    if (entries) {
        for (auto* node = windowMap.GetStartPosition(); node && n < count; node = windowMap.GetNextNode(node)) {
            entries[n].window = node->key;
            entries[n].object = node->value;
            // Each reference taken here belongs to the caller, who releases every entry and then
            // deletes the array.
            node->value->AddRef();
            ++n;
        }
    }
    LeaveCriticalSection(&lock);
    return n;
}

void SkinManager::OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) {
    // The main window is told at once by a sent message; the other top-level windows get theirs
    // from their queues.
    if (HWND main = GetMainWindow()) SendMessageW(main, WM_SYSCOLORCHANGE, 0, 0);
    EnumWindows(&PostSysColorChangeProc, 0);
    // Handlers may destroy windows: the walk goes over a copy, each object
    // held until it is done with.
    Entry* entries = nullptr;
    const int n = SnapshotWindows(entries);
    for (int i = 0; i < n; ++i) {
        // A dead window's entry is removed only if it still holds the same object: the system may
        // have reused the handle for a new window with an object of its own.
        if (IsWindow(entries[i].window)) {
            entries[i].object->OnSkinChanged(wasEnabled, isEnabled);
        } else if (FindSkinObject(entries[i].window) == entries[i].object) {
            UnhookDeadWindow(entries[i].window);
        }
        entries[i].object->Release();
    }
    delete[] entries;
}

void SkinManager::UnhookAllWindows(BOOL detach) {
    Entry* entries = nullptr;
    const int n = SnapshotWindows(entries);
    for (int i = 0; i < n; ++i) {
        SkinObject* object = entries[i].object;
        HWND window = entries[i].window;
        if (detach) {
            // A window still on the skin's procedure gets its own back: left
            // there, it would lose its class's behaviour once the manager is
            // gone. One subclassed again by somebody else keeps the chain.
            const bool ours =
                object->subclassed && IsWindow(window) &&
                reinterpret_cast<WNDPROC>(object->unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                                          : GetWindowLongPtrA(window, GWLP_WNDPROC)) ==
                    &SkinSubclassWndProc;
            // With FALSE the object just clears its subclassed flag and the window's procedure
            // stays as it is.
            object->Unsubclass(ours ? TRUE : FALSE);
        }
        bool wasMapped = false;
        EnterCriticalSection(&lock);
        SkinObject* mapped = nullptr;
        // While the objects are detached the entry may have been removed or replaced. The map's
        // reference is released only if this object was still in it.
        if (windowMap.Lookup(window, mapped) && mapped == object) {
            windowMap.RemoveKey(window);
            wasMapped = true;
        }
        LeaveCriticalSection(&lock);
        if (wasMapped) object->Release();   // the map's reference
        object->Release();                  // the snapshot's
    }
    delete[] entries;
    EnterCriticalSection(&lock);
    windowMap.RemoveAll();
    LeaveCriticalSection(&lock);
}

SkinObject* SkinManager::HookWindow(HWND window, const wchar_t* className, const CREATESTRUCTW* create,
                                    BOOL automatic) {
    if (!window || !className) return nullptr;
    if (wcscmp(className, L"tooltips_class32") == 0 || EqualsNoCase(className, L"IME") ||
        EqualsNoCase(className, L"CicMarshalWndClass") || EqualsNoCase(className, L"MSCTFIME UI"))
        return nullptr;

    SkinObject* object = nullptr;
    if (ContainsText(className, L"WindowsForms")) {
        // WindowsForms10.BUTTON.app.0.1: the text between the first two dots
        // names the control.
        const wchar_t* first = wcschr(className, L'.');
        // In WindowsForms10.BUTTON.app.0.1 the dots are at 14 and 21, so 21 - 14 - 1 = 6
        // characters are taken: BUTTON.
        const wchar_t* second = first ? wcschr(first + 1, L'.') : nullptr;
        if (second) {
            String middle(first + 1, static_cast<int>(second - first - 1));
            if (SkinClassFactory* factory = registry->Find(middle))
                object = factory->CreateObject(className, create);
        }
        // Without a second dot, a registered control or an object from the factory, a Windows
        // Forms window is given a frame skin.
        if (!object) object = NewFrameSkin();
        if (!object) return nullptr;
        object->windowsForms = TRUE;
    } else if (SkinClassFactory* factory = registry->Find(className)) {
        object = factory->CreateObject(className, create);
        // A registered class whose factory returns nothing stays without a skin; the frame skin
        // does not step in here as it does for Windows Forms.
        if (!object) return nullptr;
    } else {
        if (ContainsText(className, L"Internet Explorer") || ContainsText(className, L"OleMainThread"))
            return nullptr;
        object = NewFrameSkin();
        if (!object) return nullptr;
    }

    if (wcscmp(className, L"#32770") == 0) {
        int dialogKind = SkinWindowDialog;
        // Both style bits are needed: a child dialog without DS_CONTROL stays an ordinary dialog.
        // A page inside a known page takes its parent's kind, and only otherwise is the parent
        // asked whether it is a tabbed sheet.
        if (create && create->hwndParent && (create->style & (DS_CONTROL | WS_CHILD)) == (DS_CONTROL | WS_CHILD)) {
            SkinObject* parent = FindSkinObject(create->hwndParent);
            if ((parent && parent->kind == SkinWindowPropertyPage) || IsTabbedPropertySheet(create->hwndParent))
                dialogKind = SkinWindowPropertyPage;
        }
        object->kind = dialogKind;
    }

    // Set before AttachWindow, which reads the manager's isWin9x flag.
    object->manager = this;
    // A handle already in the map belonged to a window that died without
    // WM_NCDESTROY reaching the engine: its object is unhooked, not lost.
    UnhookWindow(window, FALSE);
    EnterCriticalSection(&lock);
    // There is no AddRef: the map takes over the reference the object was created with. The entry
    // must exist before AttachWindow, because a subclassed window's messages find their object
    // through the map, and attaching already sends one.
    windowMap[window] = object;
    LeaveCriticalSection(&lock);
    object->AttachWindow(window, create, automatic);
    return object;
}
