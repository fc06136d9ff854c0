/*
 * Carries a window's messages into its skin object and out again to the right default procedure.
 * AttachWindow saves the window's procedure and, for a system one, puts SkinSubclassWndProc in its
 * place. That procedure finds the object through the manager, pushes a record of the message,
 * offers it to OnHookMessage and pops the record. Default processing ends in DefWindowProc, which
 * reads the top record to choose the function to call. Pushes and pops must therefore pair up on
 * the same object, and the object's lock covers just this stack.
 */
#include "skin/window/SkinObject.h"

#include <new>

#include "skin/theme/SkinColors.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/HookedApi.h"
#include "skin/window/SkinManager.h"
#include "ui/framework/WindowBase.h"

// Records of the message stack come in blocks of ten.
struct RecordBlock {
    // Newest block first. Records are linked by address, so a block may be freed only while no
    // record in it is in use.
    RecordBlock* next;
    HookedMessage records[10];
};

namespace {

LRESULT CallProcOfCharset(bool unicode, WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
    if (unicode) return CallSavedWndProc(procedure, window, message, wParam, lParam);
    using Fn = LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM);
    // The original function is preferred so that the call does not enter the engine's replacement
    // again; if none is recorded the imported one is called.
    FARPROC real = GetOriginalFunction(HookCallWindowProcA);
    Fn call = real ? FromFarProc<Fn>(real) : &::CallWindowProcA;
    return call(procedure, window, message, wParam, lParam);
}

// The variant must match the window's character set, or the system may return a procedure handle
// instead of the address.
WNDPROC ReadProc(HWND window, bool unicode) {
    return reinterpret_cast<WNDPROC>(unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                             : GetWindowLongPtrA(window, GWLP_WNDPROC));
}

// Writing with the other variant would also switch the window to the other character set, so the
// one used for reading is kept.
void WriteProc(HWND window, bool unicode, WNDPROC procedure) {
    const LONG_PTR value = reinterpret_cast<LONG_PTR>(procedure);
    if (unicode) SetWindowLongPtrW(window, GWLP_WNDPROC, value);
    else SetWindowLongPtrA(window, GWLP_WNDPROC, value);
}

}  // namespace

LRESULT CallSavedWndProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A procedure read with the W function is either callable as it is or a
    // procedure handle that only CallWindowProcW resolves. The direct call
    // spares every message of a subclassed control the system's dispatch.
    if ((reinterpret_cast<ULONG_PTR>(procedure) >> 16) != 0xFFFF && procedure)
        return procedure(window, message, wParam, lParam);
    return RealCallWindowProcW(procedure, window, message, wParam, lParam);
}

// ---------------------------------------------------------------- SkinObject

SkinObject::SkinObject()
    : savedProc(nullptr),
      manager(nullptr),
      windowsForms(FALSE),
      skinOff(FALSE),
      unicode(FALSE),
      systemProc(FALSE),
      subclassed(FALSE),
      forceSubclass(FALSE),
      kind(SkinWindowOrdinary),
      top(nullptr),
      bottom(nullptr),
      count(0),
      freeRecords(nullptr),
      blocks(nullptr) {
    InitializeCriticalSection(&lock);
}

SkinObject::~SkinObject() {
    // Active and free records alike live in the blocks, so freeing these frees both lists.
    while (blocks) {
        RecordBlock* next = blocks->next;
        delete blocks;
        blocks = next;
    }
    DeleteCriticalSection(&lock);
    Detach();
}

// Runs when the last reference is released, so the objects must come from new.
void SkinObject::OnFinalRelease() { delete this; }

void SkinObject::AttachWindow(HWND window, const CREATESTRUCTW* create, BOOL automatic) {
    HandleHolder::Attach(window);
    // Read before the procedure, because the choice between the A and W functions depends on it
    // here and in every later read, write and call.
    unicode = IsWindowUnicode(window) ? TRUE : FALSE;
    savedProc = ReadProc(window, unicode);
    const bool win9x = manager && manager->isWin9x;
    systemProc = (IsSystemWindowProc(savedProc) ||
                  (win9x && reinterpret_cast<ULONG_PTR>(savedProc) > 0x70000000))
                     ? TRUE
                     : FALSE;
    // A window with a procedure of its own is not replaced unless forced, but its savedProc is
    // recorded all the same.
    if (systemProc || forceSubclass) Subclass();
    // Comes last, so that an override finds the handle, the saved procedure and the subclassing in
    // place.
    OnHookAttached(create, automatic);
}

void SkinObject::Subclass() {
    // A second pass would save SkinSubclassWndProc as the window's own procedure, and each
    // unhandled message would then call itself without end.
    if (subclassed) return;
    HWND window = GetHwnd();
    // Read again because the procedure may have been changed since AttachWindow; the one in place
    // now is what must be called and restored.
    savedProc = ReadProc(window, unicode);
    WriteProc(window, unicode, &SkinSubclassWndProc);
    subclassed = TRUE;
}

void SkinObject::Unsubclass(BOOL restore) {
    if (subclassed) {
        // Without restore the procedure stays on the window, as when the window is dead or
        // somebody else has subclassed it on top.
        if (restore) WriteProc(GetHwnd(), unicode, savedProc);
        subclassed = FALSE;
    }
    // Called for windows that were not subclassed too, so an override must not rely on that.
    OnHookDetached(restore);
}

void SkinObject::QuerySkinState() {
    // The question passes through the window's own procedure, which can refuse with a non-zero
    // answer. If it falls through to the default handling, the answer is 0 and the skin stays.
    skinOff = SendMessageW(GetHwnd(), g_skinQueryStateMessage, 0, 0) != 0 ? TRUE : FALSE;
}

void SkinObject::OnSkinChanged(BOOL, BOOL) { RefreshColors(); }

void SkinObject::RefreshColors() {}

void SkinObject::OnHookAttached(const CREATESTRUCTW*, BOOL automatic) {
    QuerySkinState();
    // CbtHookProc attaches with automatic set, before the window has had its creation messages, so
    // colours are not refreshed on that road.
    if (!automatic) RefreshColors();
}

void SkinObject::OnHookDetached(BOOL) {}

LRESULT SkinObject::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetHwnd();
    int recordKind = DefProcSubclass;
    FARPROC real = nullptr;
    ULONG_PTR extra = 0;
    // The record is copied and the lock left before the call, since the called procedure can send
    // messages that push and pop records on this same stack.
    EnterCriticalSection(&lock);
    // With an empty stack the kind stays DefProcSubclass, so the message goes to the saved
    // procedure.
    if (top) {
        recordKind = top->kind;
        real = top->realFunction;
        extra = top->extra;
    }
    LeaveCriticalSection(&lock);

    switch (recordKind) {
    case DefProcSubclass:
        return CallProcOfCharset(unicode != FALSE, savedProc, window, message, wParam, lParam);
    case DefProcCallWindowProc:
        return FromFarProc<LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM)>(real)(
            reinterpret_cast<WNDPROC>(extra), window, message, wParam, lParam);
    // These three share one signature and need nothing from extra.
    case DefProcDefWindowProc:
    case DefProcDefMDIChildProc:
    case DefProcDefDlgProc:
        return FromFarProc<LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM)>(real)(window, message, wParam, lParam);
    case DefProcDefFrameProc:
        return FromFarProc<LRESULT(WINAPI*)(HWND, HWND, UINT, WPARAM, LPARAM)>(real)(
            window, reinterpret_cast<HWND>(extra), message, wParam, lParam);
    default:
        return 0;
    }
}

LRESULT SkinObject::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(message, wParam, lParam);
}

BOOL SkinObject::OnHookMessage(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) {
    // IsPassThrough is asked first because it also does work: it repeats the skin query on the
    // update message. FALSE sends the message on to the saved procedure.
    if (IsPassThrough(message) || IsDefaultMessage(message)) return FALSE;
    *result = WindowProc(message, *wParam, *lParam);
    return TRUE;
}

BOOL SkinObject::OnHookDefWindowProc(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) {
    // IsDefaultMessage is not asked here: a window with its own procedure has already had its turn
    // when the message reaches the default procedure, so the skin may take it now.
    if (IsPassThrough(message)) return FALSE;
    if (message == g_skinQueryStateMessage) {
        // A window that leaves the question to the default procedure keeps
        // the skin.
        *result = 0;
        return TRUE;
    }
    *result = WindowProc(message, *wParam, *lParam);
    return TRUE;
}

WNDPROC* SkinObject::GetSavedWndProcPtr() { return &savedProc; }

BOOL SkinObject::IsDefaultMessage(UINT message) {
    // For a system procedure the skin takes messages at the subclass. A window subclassed by force
    // gives it just WM_TIMER there; the rest wait until the window passes them to a default
    // procedure.
    if (message == WM_TIMER || systemProc) return FALSE;
    return TRUE;
}

BOOL SkinObject::IsPassThrough(UINT message) {
    switch (message) {
    case WM_SETCURSOR:
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_ACTIVATE:
        return TRUE;
    default:
        // The window is asked again, but the message itself still goes on like any other.
        if (message == g_skinUpdateStateMessage) QuerySkinState();
        return FALSE;
    }
}

BOOL SkinObject::DrawsScrollBars() { return FALSE; }

void SkinObject::RefreshScrollBar(int) {}

BOOL SkinObject::GetScrollTrackPos(int, int*) { return FALSE; }

int SkinObject::OnDrawMenuBar() { return -1; }

// The base object has no use for a timer, so one that ends up here ticks once and stops.
void SkinObject::OnSkinTimer(UINT_PTR id) { KillTimer(GetHwnd(), id); }

BOOL SkinObject::IsSkinActive() const {
    return !skinOff && GetHwnd() && manager && manager->enabled ? TRUE : FALSE;
}

void SkinObject::PushMessage(UINT message, int recordKind, FARPROC realFunction, ULONG_PTR extra) {
    // Balanced by the Release in PopMessage: a handler may destroy the window, which drops the
    // map's reference, and the object must outlive the message.
    AddRef();
    EnterCriticalSection(&lock);
    if (!freeRecords) {
        RecordBlock* block = new RecordBlock;
        block->next = blocks;
        blocks = block;
        // Filled from the end, so that the records are handed out in order from index 0.
        for (int i = 9; i >= 0; --i) {
            block->records[i].older = freeRecords;
            freeRecords = &block->records[i];
        }
    }
    HookedMessage* record = freeRecords;
    // In a free record the older link leads to the next free one; once taken, it leads to the
    // message beneath on the stack.
    freeRecords = record->older;
    record->older = top;
    record->newer = nullptr;
    record->kind = recordKind;
    record->realFunction = realFunction;
    record->extra = extra;
    record->message = message;
    if (top) top->newer = record;
    else bottom = record;
    top = record;
    ++count;
    LeaveCriticalSection(&lock);
}

void SkinObject::PopMessage() {
    EnterCriticalSection(&lock);
    if (HookedMessage* record = top) {
        top = record->older;
        if (top) top->newer = nullptr;
        else bottom = nullptr;
        record->older = freeRecords;
        freeRecords = record;
        if (--count == 0) {
            // Kept at one block: nearly every message comes back to an
            // empty stack, and a block per message costs more than it keeps.
            while (blocks && blocks->next) {
                RecordBlock* next = blocks->next;
                delete blocks;
                blocks = next;
            }
            // The free list may still point into the deleted blocks, so it is rebuilt from the
            // block that is left. After a depth of 11, for instance, two blocks exist; the newer
            // is deleted and the ten records of the first are linked afresh.
            freeRecords = nullptr;
            if (blocks) {
                for (int i = 9; i >= 0; --i) {
                    blocks->records[i].older = freeRecords;
                    freeRecords = &blocks->records[i];
                }
            }
        }
    }
    LeaveCriticalSection(&lock);
    // Comes after the lock is left, because this may be the last reference, and deleting the
    // object deletes its lock.
    Release();
}

UINT SkinObject::GetCurrentMessage() {
    EnterCriticalSection(&lock);
    // The 0 for an empty stack is also the number of WM_NULL, so the two cannot be told apart.
    const UINT message = top ? top->message : 0;
    LeaveCriticalSection(&lock);
    return message;
}

LRESULT SkinObject::CallDefWindowProcW(UINT message, WPARAM wParam, LPARAM lParam) {
    // The record marks the message as already in the skin, so that the replaced DefWindowProcW
    // does not route it back into the object.
    PushMessage(message, DefProcSubclass, nullptr, 0);
    const LRESULT result = ::DefWindowProcW(GetHwnd(), message, wParam, lParam);
    PopMessage();
    return result;
}

LRESULT SkinObject::Default() {
    // This is the thread's message from the framework, not the member of the same name.
    // SkinSubclassWndProc fills it in before the skin sees a message.
    const MSG* current = ::GetCurrentMessage();
    return DefWindowProc(current->message, current->wParam, current->lParam);
}

SkinThemeData* SkinObject::OpenThemeData() {
    return manager ? manager->OpenThemeData(this, classList) : nullptr;
}

SkinSchema* SkinObject::GetSchema() const { return manager ? manager->GetSchema() : nullptr; }

SkinMetrics* SkinObject::GetMetrics() const {
    SkinSchema* schema = GetSchema();
    return schema ? schema->metrics : nullptr;
}

COLORREF SkinObject::GetSysColor(int index) const {
    // The theme's colours win; without a manager or schema the index goes to SkinColors.
    if (SkinMetrics* metrics = GetMetrics()) return metrics->GetColor(index);
    return SkinColors::Instance().GetColor(static_cast<UINT>(index));
}

// ---------------------------------------------------------------- window procedures

LRESULT CALLBACK SkinSubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Current is used because a message that arrives after the teardown must not build a new
    // manager.
    SkinManager* manager = SkinManager::Current();
    SkinObject* object = manager ? manager->FindSkinObject(window) : nullptr;
    // The object went without giving the procedure back: the window is left
    // with the system's default behaviour rather than none.
    if (!object) return DefWindowProcW(window, message, wParam, lParam);

    // Copied now because the object may be deleted before the last line that needs them: unhooking
    // or the message handler can release it.
    const WNDPROC saved = object->savedProc;
    const bool unicode = object->unicode != FALSE;
    if (!manager->enabled) {
        // While skinning is off a dying window is still unhooked, or the map would keep an entry
        // for a dead handle.
        if (message == WM_NCDESTROY) manager->UnhookWindow(window, TRUE);
        return CallProcOfCharset(unicode, saved, window, message, wParam, lParam);
    }

    MSG* current = GetCurrentMessage();
    // Messages nest when a handler sends another one, so the outer message is put back at the end
    // and the code that was interrupted finds its own again.
    const MSG savedMessage = *current;
    current->hwnd = window;
    current->message = message;
    current->wParam = wParam;
    current->lParam = lParam;

    LRESULT result = 0;
    BOOL handled = FALSE;
    if (message == WM_NCDESTROY) {
        // The procedure goes back before it sees its last message.
        manager->UnhookWindow(window, TRUE);
    } else if (!object->skinOff || message == g_skinUpdateStateMessage) {
        // A window that refused the skin gets here just for the update message, which is what lets
        // it change its mind.
        object->PushMessage(message, DefProcSubclass, nullptr, 0);
        // The parameters go by address, so a handler that declines the message can still alter
        // them for the saved procedure below.
        handled = object->OnHookMessage(message, &wParam, &lParam, &result);
        object->PopMessage();
    }
    // WM_NCDESTROY always ends here, since nothing sets handled for it. The copies are used
    // because the object may already be gone.
    if (!handled) result = CallProcOfCharset(unicode, saved, window, message, wParam, lParam);

    *current = savedMessage;
    return result;
}

void CALLBACK SkinTimerProc(HWND window, UINT message, UINT_PTR id, DWORD) {
    if (message != WM_TIMER) return;
    SkinManager* manager = SkinManager::Current();
    SkinObject* object = manager ? manager->FindSkinObject(window) : nullptr;
    if (!object) {
        KillTimer(window, id);
        return;
    }
    // The timer work may unhook the window and drop the map's reference, so one is held across the
    // call.
    object->AddRef();
    object->OnSkinTimer(id);
    object->Release();
}
