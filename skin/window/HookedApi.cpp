#include "skin/window/HookedApi.h"

#include <uxtheme.h>

#include <cstring>

#include "foundation/String.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeVocabulary.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/ModuleEnumerator.h"
#include "skin/window/OsVersion.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinObject.h"
#include "skin/window/frame/SkinDraw.h"
#include "skin/window/menu/MenuTracker.h"
#include "ui/framework/WindowBase.h"

namespace {

// The real function of a hooked id, else the program's own import (which is
// not patched while the id is not hooked).
template <class Fn>
Fn Original(int id, Fn import) {
    // The engine's own module is patched too, so calling the import while the id is hooked would
    // come straight back to the replacement. Inside HookedApi a plain name also means the
    // replacement, which is why callers pass &::Name.
    FARPROC real = GetOriginalFunction(id);
    return real ? FromFarProc<Fn>(real) : import;
}

// Null both without a manager and while the skin is switched off, so callers need one test for the
// two.
SkinManager* EnabledManager() {
    SkinManager* manager = SkinManager::Current();
    return manager && manager->enabled ? manager : nullptr;
}

SkinMetrics* EnabledMetrics() {
    SkinManager* manager = EnabledManager();
    return manager ? manager->GetMetrics() : nullptr;
}

// All the bits asked for must be set, not just one: for flags 6, an applyFlags of 4 is not enough.
// A null manager has none.
bool HasFlags(const SkinManager* manager, unsigned flags) {
    return manager && (manager->applyFlags & flags) == flags;
}

SkinObject* ObjectOf(HWND window) {
    SkinManager* manager = SkinManager::Current();
    return manager && window ? manager->FindSkinObject(window) : nullptr;
}

// A window's skin when it paints the window's scroll bars itself.
SkinObject* ScrollBarSkinOf(HWND window) {
    SkinObject* object = ObjectOf(window);
    return object && object->DrawsScrollBars() ? object : nullptr;
}

struct ModuleRange {
    HMODULE module;
    ULONG_PTR start;
    ULONG_PTR end;
};

// Filled on first use without a lock: a race only computes the same values.
ModuleRange g_user32Range;
// IsSystemWindowProc takes this range again whenever the handle of the loaded library changes.
ModuleRange g_comctl32Range;
ModuleRange g_ntdllRange;
bool g_rangesTaken;

void TakeRange(ModuleRange& range, HMODULE module) {
    // Stored even when the range cannot be found, so that the comparison of handles in
    // IsSystemWindowProc does not repeat the search at each call.
    range.module = module;
    range.start = range.end = 0;
    if (!module) return;
    MODULEINFO info = {};
    ModuleEnumerator modules(GetCurrentProcessId());
    if (!modules.GetModuleRange(module, info)) return;
    range.start = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
    // The end is exclusive: the first address behind the image.
    range.end = range.start + info.SizeOfImage;
}

bool InRange(const ModuleRange& range, ULONG_PTR address) {
    // An end of 0 marks a range that is not known. The start is left out as well, since the
    // image's headers lie there and no procedure.
    return range.end != 0 && address > range.start && address < range.end;
}

// A thread started through the CreateThread replacement.
struct ThreadStartThunk {
    // The CreateThread replacement allocates this on the process heap. SkinThreadStart frees it on
    // the new thread, or the creator does when no thread was started.
    LPTHREAD_START_ROUTINE routine;
    void* parameter;
};

bool CopyIfFits(wchar_t* buffer, int size, const String& text) {
    // The size counts the terminator, so a text of 5 characters needs a size of at least 6. When
    // the text does not fit, the buffer stays untouched.
    if (!buffer || text.GetLength() >= size) return false;
    memcpy(buffer, static_cast<const wchar_t*>(text), (text.GetLength() + 1) * sizeof(wchar_t));
    return true;
}

int SysMetricsClass() {
    // The class name is looked up once, at the first call, and the id is kept from then on.
    static const int id = ThemeVocabulary::ClassFromName(L"SYSMETRICS");
    return id;
}

// The font of a SysMetrics property into a LOGFONTW of the caller's; the
// system's answer stays when the theme has none.
void ThemeFontInto(SkinSchema* schema, int property, LOGFONTW* target) {
    LOGFONTW font;
    if (schema->GetFont(SysMetricsClass(), 0, 0, property, &font) == S_OK) *target = font;
}

// Declared here because the RegisterClass replacements need it, while its table can only be
// written after all the default procedures are declared.
bool IsEngineDefProc(WNDPROC procedure, bool unicode, int* id);

}  // namespace

// ---------------------------------------------------------------- system procedures

bool IsSystemWindowProc(WNDPROC procedure) {
    // A system procedure is told by the module that its address lies in, not by comparing it with
    // known functions.
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(procedure);
    // A procedure handle that stands for a procedure of the other character
    // set: its 32-bit value's high word is 0xFFFF.
    if ((value >> 16) == 0xFFFF) return true;
    if (!g_rangesTaken) {
        TakeRange(g_user32Range, GetModuleHandleW(L"USER32.DLL"));
        TakeRange(g_ntdllRange, GetModuleHandleW(L"NTDLL.DLL"));
        TakeRange(g_comctl32Range, GetModuleHandleW(L"COMCTL32.DLL"));
        g_rangesTaken = true;
    }
    if (InRange(g_user32Range, value)) return true;
    // The library may be loaded, or loaded in another place, after the first call, so its handle
    // is checked each time.
    const HMODULE comctl32 = GetModuleHandleW(L"COMCTL32.DLL");
    if (comctl32 != g_comctl32Range.module) TakeRange(g_comctl32Range, comctl32);
    if (InRange(g_comctl32Range, value)) return true;
    // Addresses in ntdll count from Windows XP on only.
    return OsVersion::Instance().IsXPOrLater() && InRange(g_ntdllRange, value);
}

// ---------------------------------------------------------------- default procedures

BOOL DispatchDefProc(HWND window, FARPROC realFunction, int kind, ULONG_PTR extra, UINT message,
                     WPARAM* wParam, LPARAM* lParam, LRESULT* result) {
    // TRUE means that *result holds the answer and the real procedure must not run. After FALSE
    // the caller runs it, with wParam and lParam as the skin left them, which is why they come as
    // pointers. The meaning of extra depends on kind: the MDI client for a frame, the previous
    // procedure for CallWindowProc, 0 for the rest.
    SkinManager* manager = EnabledManager();
    if (!manager) return FALSE;
    SkinObject* object = manager->FindSkinObject(window);
    // The update message gets through to a skin that is off: it is how the
    // window asks for the skin again.
    if (!object || (object->skinOff && message != g_skinUpdateStateMessage)) return FALSE;
    // The message that the skin has in hand already goes on to the real procedure, so a nested
    // call is not dispatched a second time.
    if (object->GetCurrentMessage() == message) return FALSE;
    // WM_NCDESTROY is the last message a window gets. An object that is not marked as subclassed
    // is unhooked here; it is not used afterwards, and the real procedure still receives the
    // message.
    if (message == WM_NCDESTROY && !object->subclassed) {
        manager->UnhookWindow(window, TRUE);
        return FALSE;
    }
    if (kind == DefProcCallWindowProc) {
        WNDPROC previous = reinterpret_cast<WNDPROC>(extra);
        // The framework subclasses a dialog after the skin: its chain ends in
        // SkinSubclassWndProc, which routes the message itself.
        if (previous == &SkinSubclassWndProc) return FALSE;
        // CallWindowProc also leads to the application's own procedures. A default message on its
        // way to one of these is let through, so that the application handles it first; taking it
        // here would skip that code. On Win9x only addresses below 0x70000000 count as such
        // procedures.
        if (object->IsDefaultMessage(message) && previous && !IsSystemWindowProc(previous) &&
            (!manager->isWin9x || reinterpret_cast<ULONG_PTR>(previous) < 0x70000000))
            return FALSE;
    }
    // Code that asks for the current message during the handler must see this one. The saved copy
    // brings the outer message back when dispatches are nested.
    MSG* current = ::GetCurrentMessage();
    const MSG saved = *current;
    current->hwnd = window;
    current->message = message;
    current->wParam = *wParam;
    current->lParam = *lParam;
    // Push and pop enclose the handler as a pair. The kind, the real function and extra go along,
    // which together is what a call of the real procedure takes.
    object->PushMessage(message, kind, realFunction, extra);
    const BOOL handled = object->OnHookDefWindowProc(message, wParam, lParam, result);
    object->PopMessage();
    *current = saved;
    return handled;
}

namespace HookedApi {

using WndProcFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using FrameProcFn = LRESULT(WINAPI*)(HWND, HWND, UINT, WPARAM, LPARAM);
using CallProcFn = LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM);

// The common body of the default procedures with four parameters. Id picks the recorded real
// function, and Kind tells the skin which sort of procedure it stands for.
template <int Id, int Kind>
LRESULT DefProc(WndProcFn import, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WndProcFn real = Original(Id, import);
    LRESULT result = 0;
    if (DispatchDefProc(window, ToFarProc(real), Kind, 0, message, &wParam, &lParam, &result))
        return result;
    return real(window, message, wParam, lParam);
}

// The A and W forms keep separate ids and real addresses, because messages that carry text, such
// as WM_SETTEXT, are read in the character set of the procedure.
LRESULT WINAPI DefWindowProcA(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefProc<HookDefWindowProcA, DefProcDefWindowProc>(&::DefWindowProcA, w, m, wp, lp);
}
LRESULT WINAPI DefWindowProcW(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefProc<HookDefWindowProcW, DefProcDefWindowProc>(&::DefWindowProcW, w, m, wp, lp);
}
LRESULT WINAPI DefMDIChildProcA(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefProc<HookDefMDIChildProcA, DefProcDefMDIChildProc>(&::DefMDIChildProcA, w, m, wp, lp);
}
LRESULT WINAPI DefMDIChildProcW(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefProc<HookDefMDIChildProcW, DefProcDefMDIChildProc>(&::DefMDIChildProcW, w, m, wp, lp);
}
LRESULT WINAPI DefDlgProcA(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefProc<HookDefDlgProcA, DefProcDefDlgProc>(&::DefDlgProcA, w, m, wp, lp);
}
LRESULT WINAPI DefDlgProcW(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefProc<HookDefDlgProcW, DefProcDefDlgProc>(&::DefDlgProcW, w, m, wp, lp);
}

// The same as DefProc for the frame procedures, whose second parameter, the MDI client window,
// travels in extra.
template <int Id>
LRESULT FrameProc(FrameProcFn import, HWND window, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    FrameProcFn real = Original(Id, import);
    LRESULT result = 0;
    if (DispatchDefProc(window, ToFarProc(real), DefProcDefFrameProc,
                        reinterpret_cast<ULONG_PTR>(client), message, &wParam, &lParam, &result))
        return result;
    return real(window, client, message, wParam, lParam);
}

LRESULT WINAPI DefFrameProcA(HWND w, HWND c, UINT m, WPARAM wp, LPARAM lp) {
    return FrameProc<HookDefFrameProcA>(&::DefFrameProcA, w, c, m, wp, lp);
}
LRESULT WINAPI DefFrameProcW(HWND w, HWND c, UINT m, WPARAM wp, LPARAM lp) {
    return FrameProc<HookDefFrameProcW>(&::DefFrameProcW, w, c, m, wp, lp);
}

template <int Id>
LRESULT CallProc(CallProcFn import, WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CallProcFn real = Original(Id, import);
    LRESULT result = 0;
    // A null procedure is not offered to the skin; the real function deals with it.
    if (previous &&
        DispatchDefProc(window, ToFarProc(real), DefProcCallWindowProc,
                        reinterpret_cast<ULONG_PTR>(previous), message, &wParam, &lParam, &result))
        return result;
    // Reached when the skin declined the message. The previous procedure is called through the
    // real function, which also resolves the handles that stand for procedures of the other
    // character set.
    return real(previous, window, message, wParam, lParam);
}

LRESULT WINAPI CallWindowProcA(WNDPROC p, HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return CallProc<HookCallWindowProcA>(&::CallWindowProcA, p, w, m, wp, lp);
}
LRESULT WINAPI CallWindowProcW(WNDPROC p, HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return CallProc<HookCallWindowProcW>(&::CallWindowProcW, p, w, m, wp, lp);
}

// ---------------------------------------------------------------- loader

void AfterLoad(HMODULE module, DWORD flags) {
    if (!module) return;
    ApiHookManager* hooks = ApiHookManager::Current();
    // Current() and not Instance(): a load during exit must not build the manager again.
    if (!hooks) return;
    // The patching calls system functions that may change the last error, while the caller of
    // LoadLibrary expects the value that the load left.
    const DWORD error = GetLastError();
    hooks->OnModuleLoaded(module, flags);
    SetLastError(error);
}

// The imports are patched only after the real call returns, so the start-up code of a new library
// has already run with the real functions.
HMODULE WINAPI LoadLibraryA(LPCSTR name) {
    HMODULE module = Original(HookLoadLibraryA, &::LoadLibraryA)(name);
    AfterLoad(module, 0);
    return module;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
    HMODULE module = Original(HookLoadLibraryW, &::LoadLibraryW)(name);
    AfterLoad(module, 0);
    return module;
}

// The flags are passed on so that OnModuleLoaded can leave modules mapped only as data alone.
HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
    HMODULE module = Original(HookLoadLibraryExA, &::LoadLibraryExA)(name, file, flags);
    AfterLoad(module, flags);
    return module;
}

HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    HMODULE module = Original(HookLoadLibraryExW, &::LoadLibraryExW)(name, file, flags);
    AfterLoad(module, flags);
    return module;
}

// The same signature as LoadLibraryExW, but for modules that import it from the API set DLL. That
// import has its own hook id, and so its own recorded address.
HMODULE WINAPI ApiSetLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    HMODULE module = Original(HookApiSetLoadLibraryExW, &::LoadLibraryExW)(name, file, flags);
    AfterLoad(module, flags);
    return module;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    auto real = Original(HookGetProcAddress, &::GetProcAddress);
    // Anything below 0x10000 is an ordinal, never a name.
    if (reinterpret_cast<ULONG_PTR>(name) < 0x10000) return real(module, name);
    ApiHookManager* hooks = ApiHookManager::Current();
    if (!hooks) return real(module, name);
    // No module has this handle, so the name is looked up among the hooks. Asking it for
    // "DrawThemeBackground" gives the engine's function when that hook is installed.
    if (module == kFakeUxThemeHandle) {
        ApiHook* hook = hooks->FindHook("UXTHEME.DLL", name);
        return hook ? hook->replacement : real(module, name);
    }
    // Hooks are filed under the DLL's file name, which is taken from the module here. A lookup of
    // GetSysColor in user32.dll at run time thus gets the same replacement as an import slot.
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A path that fails or is cut cannot name the DLL, so the real address is given.
    if (length == 0 || length >= MAX_PATH) return real(module, name);
    const char* slash = strrchr(path, '\\');
    const char* fileName = slash ? slash + 1 : path;
    // The real visual-style library keeps its real functions.
    if (AnsiCompareNoCase(fileName, "UxTheme.dll") == 0) return real(module, name);
    ApiHook* hook = hooks->FindHook(fileName, name);
    return hook ? hook->replacement : real(module, name);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    SkinManager* manager = SkinManager::Current();
    // Only the bare file name matches, in any case. A full path, or the name without its
    // extension, goes to the real function.
    if (name && manager && (manager->applyFlags & SkinApplyColors) && AnsiCompareNoCase(name, "UxTheme.dll") == 0)
        return kFakeUxThemeHandle;
    return Original(HookGetModuleHandleA, &::GetModuleHandleA)(name);
}

// ---------------------------------------------------------------- classes and threads

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    auto real = Original(HookRegisterClassA, &::RegisterClassA);
    int id = 0;
    // A module whose import of a default procedure is patched passes the engine's replacement as
    // its window procedure. The class would keep that address even after the hooks are removed, so
    // the real one is registered in its place.
    if (wc && IsEngineDefProc(wc->lpfnWndProc, false, &id)) {
        if (FARPROC original = GetOriginalFunction(id)) {
            // The caller's structure is const and stays as it is; the changed copy needs to live
            // only for the call.
            WNDCLASSA copy = *wc;
            copy.lpfnWndProc = FromFarProc<WNDPROC>(original);
            return real(&copy);
        }
    }
    return real(wc);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    auto real = Original(HookRegisterClassW, &::RegisterClassW);
    int id = 0;
    // The same exchange as in RegisterClassA, made against the wide procedures.
    if (wc && IsEngineDefProc(wc->lpfnWndProc, true, &id)) {
        if (FARPROC original = GetOriginalFunction(id)) {
            WNDCLASSW copy = *wc;
            copy.lpfnWndProc = FromFarProc<WNDPROC>(original);
            return real(&copy);
        }
    }
    return real(wc);
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE routine,
                           LPVOID parameter, DWORD flags, LPDWORD threadId) {
    auto real = Original(HookCreateThread, &::CreateThread);
    SkinManager* manager = EnabledManager();
    if (!manager || !manager->hookNewThreads || !routine) return real(security, stack, routine, parameter, flags, threadId);
    ThreadStartThunk* thunk =
        static_cast<ThreadStartThunk*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStartThunk)));
    // Without memory for the thunk the thread is still started, only without the skin's hook.
    if (!thunk) return real(security, stack, routine, parameter, flags, threadId);
    thunk->routine = routine;
    thunk->parameter = parameter;
    // The new thread may run and free the thunk before this call returns, so it is filled in
    // beforehand and not touched again after a success.
    HANDLE thread = real(security, stack, SkinThreadStart, thunk, flags, threadId);
    // No thread took the thunk over, so it is freed here. The error of the failed start is kept
    // across HeapFree for the caller.
    if (!thread) {
        const DWORD error = GetLastError();
        HeapFree(GetProcessHeap(), 0, thunk);
        SetLastError(error);
    }
    return thread;
}

// ---------------------------------------------------------------- colours

DWORD WINAPI GetSysColor(int index) {
    if (index >= 0 && index < SkinMetrics::kColorCount) {
        if (SkinMetrics* metrics = EnabledMetrics()) {
            // -1 marks a colour that a refresh is computing.
            const COLORREF color = metrics->colors[index];
            // A COLORREF has a zero high byte, so 0xFFFFFFFF cannot be mistaken for a colour.
            // While an entry holds it, the system's colour is given.
            if (color != 0xFFFFFFFF) return color;
        }
    }
    return Original(HookGetSysColor, &::GetSysColor)(index);
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    // Unlike GetSysColor this begins at 1: the brush of index 0, COLOR_SCROLLBAR, is left to the
    // system.
    if (index >= 1 && index < SkinMetrics::kColorCount) {
        if (SkinMetrics* metrics = EnabledMetrics()) {
            if (HBRUSH brush = metrics->brushes[index]) return brush;
        }
    }
    return Original(HookGetSysColorBrush, &::GetSysColorBrush)(index);
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    auto real = Original(HookFillRect, &::FillRect);
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(brush);
    // FillRect also takes a colour index plus 1 in place of a brush. COLOR_WINDOW is 5, so a
    // caller passes 6 and gets brushes[5]. Larger values are real handles and pass unchanged.
    if (value >= 1 && value <= 30) {
        if (SkinMetrics* metrics = EnabledMetrics()) {
            if (HBRUSH themed = metrics->brushes[value - 1]) return real(dc, rect, themed);
        }
    }
    return real(dc, rect, brush);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    // Taken without asking whether the skin is enabled, because a brush handed out earlier may
    // still be in use after the skin is switched off.
    SkinManager* manager = SkinManager::Current();
    SkinMetrics* metrics = manager ? manager->GetMetrics() : nullptr;
    // The brushes handed out by GetSysColorBrush belong to the theme: a
    // caller that deletes them must not take them from every other window.
    // The metrics replace their own brushes while they refresh.
    if (metrics && !metrics->refreshing && metrics->OwnsBrush(object)) return FALSE;
    return Original(HookDeleteObject, &::DeleteObject)(object);
}

BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    // With metrics at hand the skin's answer is final; unlike DrawFrameControl there is no return
    // to the system.
    if (SkinMetrics* metrics = EnabledMetrics()) return SkinDrawEdge(*metrics, dc, rect, edge, flags);
    return Original(HookDrawEdge, &::DrawEdge)(dc, rect, edge, flags);
}

// The kinds the skin declines are the system's to draw.
BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
    if (EnabledManager() && SkinDrawFrameControl(dc, rect, type, state)) return TRUE;
    return Original(HookDrawFrameControl, &::DrawFrameControl)(dc, rect, type, state);
}

// ---------------------------------------------------------------- scroll bars and menus

int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
    auto real = Original(HookSetScrollInfo, &::SetScrollInfo);
    SkinObject* object = ScrollBarSkinOf(window);
    // SB_CTL means that the window is itself a scroll bar control and not a window with bars in
    // its frame. Without a redraw there is nothing for the skin to paint.
    if (!object || bar == SB_CTL || !redraw) return real(window, bar, info, redraw);
    // The system stores the new values but must not paint, or its own bar would appear over the
    // skin's. The skin paints afterwards, from the values now in place.
    const int result = real(window, bar, info, FALSE);
    object->RefreshScrollBar(bar);
    return result;
}

int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    auto real = Original(HookSetScrollPos, &::SetScrollPos);
    SkinObject* object = ScrollBarSkinOf(window);
    if (!object) return real(window, bar, position, redraw);
    const int result = real(window, bar, position, FALSE);
    if (redraw) {
        // A scroll bar control is repainted through its own paint message, whereas a bar in the
        // frame has to be drawn by the skin.
        if (bar == SB_CTL) InvalidateRect(window, nullptr, FALSE);
        else object->RefreshScrollBar(bar);
    }
    return result;
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    const BOOL result = Original(HookGetScrollInfo, &::GetScrollInfo)(window, bar, info);
    // Only callers that ask for the track position are concerned. When the skin reports one, it
    // replaces the system's; the other fields stay as the system filled them.
    if (info && (info->fMask & SIF_TRACKPOS)) {
        if (SkinObject* object = ObjectOf(window)) {
            int position = 0;
            if (object->GetScrollTrackPos(bar, &position)) info->nTrackPos = position;
        }
    }
    return result;
}

BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) {
    const BOOL result = Original(HookEnableScrollBar, &::EnableScrollBar)(window, bar, arrows);
    if (SkinObject* object = ScrollBarSkinOf(window)) {
        // SB_HORZ is 0, SB_VERT 1 and SB_BOTH 3. They are values and not bits, so each test has to
        // name SB_BOTH as well.
        if (bar == SB_HORZ || bar == SB_BOTH) object->RefreshScrollBar(SB_HORZ);
        if (bar == SB_VERT || bar == SB_BOTH) object->RefreshScrollBar(SB_VERT);
    }
    return result;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect) {
    // With TPM_RETURNCMD the BOOL carries the chosen command's id, so the skin's answer is passed
    // on as it is and not reduced to TRUE or FALSE.
    if (HasFlags(EnabledManager(), SkinApplyMenus))
        return static_cast<BOOL>(SkinTrackPopupMenu(menu, flags, x, y, owner, rect));
    return Original(HookTrackPopupMenu, &::TrackPopupMenu)(menu, flags, x, y, reserved, owner, rect);
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    // The skin takes only the rectangle to keep clear of from the parameters; without them it gets
    // null.
    if (HasFlags(EnabledManager(), SkinApplyMenus))
        return static_cast<BOOL>(SkinTrackPopupMenu(menu, flags, x, y, owner, params ? &params->rcExclude : nullptr));
    return Original(HookTrackPopupMenuEx, &::TrackPopupMenuEx)(menu, flags, x, y, owner, params);
}

BOOL WINAPI DrawMenuBar(HWND window) {
    SkinManager* manager = EnabledManager();
    if (HasFlags(manager, SkinApplyFrames)) {
        if (SkinObject* object = manager->FindSkinObject(window)) {
            const int drawn = object->OnDrawMenuBar();
            // -1 means that the skin did not draw and the system has to. Any other value, 0
            // included, is the answer.
            if (drawn != -1) return drawn;
        }
    }
    return Original(HookDrawMenuBar, &::DrawMenuBar)(window);
}

// ---------------------------------------------------------------- visual styles

HTHEME WINAPI OpenThemeData(HWND window, LPCWSTR classList) {
    SkinManager* manager = EnabledManager();
    // Null is how OpenThemeData says that there is no theme, and callers then draw in the classic
    // way.
    if (!manager) return nullptr;
    // The handle stands for the manager's own theme data and means nothing to the real
    // visual-style library. The functions below turn it back with FindThemeData.
    return reinterpret_cast<HTHEME>(manager->OpenThemeData(ObjectOf(window), String(classList)));
}

HRESULT WINAPI DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
    SkinManager* manager = SkinManager::Current();
    SkinThemeData* data = manager && theme ? manager->FindThemeData(theme) : nullptr;
    if (!data || !rect) return E_FAIL;
    HRGN saved = nullptr;
    bool clipped = false;
    // A clip equal to the rectangle is treated like no clip, which spares the saving and restoring
    // of the DC's region.
    if (clip && !EqualRect(rect, clip)) {
        // GetClipRgn copies into a region that must exist already, hence the empty one. It returns
        // 1 only when the DC has a clip region.
        saved = CreateRectRgn(0, 0, 0, 0);
        if (saved && GetClipRgn(dc, saved) != 1) {
            // The DC had no clip region: none is put back afterwards.
            Original(HookDeleteObject, &::DeleteObject)(saved);
            saved = nullptr;
        }
        // Narrows whatever clip the DC has already, so drawing never reaches outside the caller's
        // own region.
        IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
        clipped = true;
    }
    const int drawn = data->schema->DrawThemeBackground(dc, data, part, state, rect);
    if (clipped) {
        // With a null region RGN_COPY removes the clip altogether, which is right for a DC that
        // had none.
        ExtSelectClipRgn(dc, saved, RGN_COPY);
        if (saved) Original(HookDeleteObject, &::DeleteObject)(saved);
    }
    return drawn ? S_OK : E_FAIL;
}

// Nothing is released here, so a handle is not used up by closing it.
HRESULT WINAPI CloseThemeData(HTHEME) { return S_OK; }

HRESULT WINAPI GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* color) {
    SkinManager* manager = SkinManager::Current();
    SkinThemeData* data = manager && theme ? manager->FindThemeData(theme) : nullptr;
    if (!data) return E_FAIL;
    // 0xFFFFFFFF is passed as the default, so that a property the theme lacks can be told from a
    // colour. The caller's variable is written only when a value was found.
    const COLORREF value = data->GetColor(part, state, property, 0xFFFFFFFF);
    if (value == 0xFFFFFFFF) return E_FAIL;
    if (color) *color = value;
    return S_OK;
}

HRESULT WINAPI GetThemeInt(HTHEME theme, int part, int state, int property, int* value) {
    SkinManager* manager = SkinManager::Current();
    SkinThemeData* data = manager && theme ? manager->FindThemeData(theme) : nullptr;
    if (!data) return E_FAIL;
    const ThemeValue* found = data->GetProperty(ThemeValueInt, part, state, property);
    // A missing property is an error and not 0, since 0 may be a real value.
    if (!found) return E_FAIL;
    if (value) *value = found->number;
    return S_OK;
}

// Answers without looking at the skin, so that a caller who got these functions from the engine
// goes on to open theme data.
BOOL WINAPI IsAppThemed() { return TRUE; }
BOOL WINAPI IsThemeActive() { return TRUE; }

HRESULT WINAPI GetCurrentThemeName(LPWSTR fileName, int fileSize, LPWSTR colorName, int colorSize,
                                   LPWSTR, int) {
    SkinManager* manager = SkinManager::Current();
    ThemeResources* source = manager ? manager->source : nullptr;
    if (!source) return E_FAIL;
    if (fileName) CopyIfFits(fileName, fileSize, source->GetPath());
    if (!colorName) return S_OK;
    String name = source->GetIniName();
    name.MakeUpper();
    // The word must stand behind at least one other character, as Find gives its position and 0
    // does not count: in "NORMALBLUE" it finds BLUE at 6, and the answer is "normalcolor". A name
    // with none of the three words is handed out in upper case.
    if (name.Find(L"METALLIC") > 0) name = L"metallic";
    else if (name.Find(L"BLUE") > 0) name = L"normalcolor";
    else if (name.Find(L"HOMESTEAD") > 0) name = L"homestead";
    CopyIfFits(colorName, colorSize, name);
    return S_OK;
}

BOOL WINAPI GetThemeSysBool(HTHEME, int property) {
    SkinManager* manager = SkinManager::Current();
    return manager ? manager->GetThemeSysBool(property) : FALSE;
}

COLORREF WINAPI GetThemeSysColor(HTHEME, int colorId) {
    SkinManager* manager = SkinManager::Current();
    if (manager) return manager->GetThemeSysColor(colorId);
    // Theme colour ids start at 1601 where system colours start at 0: 1606 becomes 5,
    // COLOR_WINDOW.
    return Original(HookGetSysColor, &::GetSysColor)(colorId - 1601);
}

HRESULT WINAPI GetThemePartSize(HTHEME theme, HDC, int part, int state, LPCRECT rect, THEMESIZE kind, SIZE* size) {
    SkinManager* manager = SkinManager::Current();
    SkinThemeData* data = manager && theme ? manager->FindThemeData(theme) : nullptr;
    if (!data) return E_FAIL;
    SIZE found = {0, 0};
    // 0 or less means that no size was found, and the caller's SIZE then stays untouched.
    if (data->GetPartSize(part, state, rect, static_cast<int>(kind), found) <= 0) return E_FAIL;
    if (size) *size = found;
    return S_OK;
}

// ---------------------------------------------------------------- metrics

int WINAPI GetSystemMetrics(int index) {
    // Asked first, since it is the answer wherever the skin does not apply and for each index not
    // listed below.
    const int real = Original(HookGetSystemMetrics, &::GetSystemMetrics)(index);
    SkinManager* manager = EnabledManager();
    SkinMetrics* metrics = manager ? manager->GetMetrics() : nullptr;
    // During a refresh the theme's values are in the making, so callers get the system's. All
    // three flags must be set for the theme's sizes to count.
    if (!metrics || metrics->refreshing || !HasFlags(manager, SkinApplyMetrics | SkinApplyFrames | SkinApplyColors))
        return real;
    switch (index) {
    case SM_CXVSCROLL: return metrics->cxVScroll;
    case SM_CYHSCROLL: return metrics->cyHScroll;
    case SM_CYCAPTION: return metrics->captionHeight;
    case SM_CXBORDER: return metrics->cxBorder;
    case SM_CYBORDER: return metrics->cyBorder;
    case SM_CYVSCROLL: return metrics->cyVScroll;
    case SM_CXHSCROLL: return metrics->cxHScroll;
    case SM_CXEDGE: return metrics->cxEdge;
    case SM_CYEDGE: return metrics->cyEdge;
    case SM_CYSMCAPTION: return metrics->smallCaptionHeight;
    default: return real;
    }
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT parameter, PVOID buffer, UINT flags) {
    // The system fills the buffer first and the theme then replaces single fonts, so all the other
    // fields keep the system's values.
    const BOOL result = Original(HookSystemParametersInfoW, &::SystemParametersInfoW)(action, parameter, buffer, flags);
    SkinManager* manager = EnabledManager();
    SkinMetrics* metrics = manager ? manager->GetMetrics() : nullptr;
    if (!result || !buffer || !metrics || metrics->refreshing ||
        !HasFlags(manager, SkinApplyMetrics | SkinApplyFrames | SkinApplyColors))
        return result;
    SkinSchema* schema = manager->GetSchema();
    // The size must match, because the buffer is written as a whole LOGFONTW.
    if (action == SPI_GETICONTITLELOGFONT && parameter == sizeof(LOGFONTW)) {
        ThemeFontInto(schema, 806, static_cast<LOGFONTW*>(buffer));   // ICONTITLEFONT
    } else if (action == SPI_GETNONCLIENTMETRICS &&
               (parameter == 500 || parameter == sizeof(NONCLIENTMETRICSW))) {
        // 500 bytes before Vista, 504 with the padded border: the fonts sit
        // at the same places in both.
        NONCLIENTMETRICSW* ncm = static_cast<NONCLIENTMETRICSW*>(buffer);
        // Only these three fonts are replaced; the small caption font and the message font stay
        // the system's.
        ThemeFontInto(schema, 803, &ncm->lfMenuFont);      // MENUFONT
        ThemeFontInto(schema, 804, &ncm->lfStatusFont);    // STATUSFONT
        ThemeFontInto(schema, 801, &ncm->lfCaptionFont);   // CAPTIONFONT
    }
    return result;
}

namespace {

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present. A window
// with only a border has no caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The common body of both AdjustWindowRect replacements. Sizable windows without a menu get the
// theme's margins directly; the others get the system's result, corrected by the difference in
// caption height. The real call comes as a functor, because the two functions take different
// parameters.
template <class RealCall>
BOOL AdjustRect(RECT* rect, DWORD style, BOOL menu, DWORD marginExStyle, bool childException,
                bool smallCaption, RealCall real) {
    SkinManager* manager = EnabledManager();
    RECT margins;
    // CalcFrameMargins is not told of a menu, so a window that has one goes through the system's
    // calculation.
    if (HasFlags(manager, SkinApplyMetrics | SkinApplyFrames) && rect && !menu && (style & WS_THICKFRAME)) {
        const bool maximizedCaption = (style & WS_MAXIMIZE) && HasCaption(style);
        // A maximized window with a caption goes the system's way too, except a child window when
        // the caller allows that exception.
        if (!maximizedCaption || (childException && (style & WS_CHILD))) {
            margins = manager->GetSchema()->CalcFrameMargins(style, marginExStyle);
            // The rectangle grows outwards from the client area: margins of 4, 30, 4 and 4 turn
            // (0, 0, 100, 100) into (-4, -30, 104, 104).
            rect->left -= margins.left;
            rect->top -= margins.top;
            rect->right += margins.right;
            rect->bottom += margins.bottom;
            return TRUE;
        }
    }
    const BOOL result = real();
    // Read again, not reused, so that the correction goes by the skin's state after the system
    // call.
    manager = EnabledManager();
    SkinMetrics* metrics = manager ? manager->GetMetrics() : nullptr;
    if (result && metrics && rect && HasFlags(manager, SkinApplyMetrics | SkinApplyFrames) && HasCaption(style)) {
        // The system made room for its own caption; the theme's is taller.
        if (smallCaption)
            rect->top += metrics->systemSmallCaptionHeight - metrics->smallCaptionHeight;
        else
            rect->top += metrics->systemCaptionHeight - metrics->captionHeight;
    }
    return result;
}

}  // namespace

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    // Tool windows have the small caption, so their correction uses the small heights.
    return AdjustRect(rect, style, menu, exStyle, true, (exStyle & WS_EX_TOOLWINDOW) != 0,
                      [&] { return CallRealAdjustWindowRectEx(rect, style, menu, exStyle); });
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    // This form has no extended style: the margins are worked out as for WS_EX_WINDOWEDGE, and the
    // normal caption height applies.
    return AdjustRect(rect, style, menu, WS_EX_WINDOWEDGE, false, false,
                      [&] { return Original(HookAdjustWindowRect, &::AdjustWindowRect)(rect, style, menu); });
}

}  // namespace HookedApi

namespace {

bool IsEngineDefProc(WNDPROC procedure, bool unicode, int* id) {
    // Built for one character set per call, so an A procedure passed to RegisterClassW is not
    // recognised. The id is written only on a match.
    const struct {
        FARPROC replacement;
        int id;
    } table[] = {
        {ToFarProc(unicode ? &HookedApi::DefWindowProcW : &HookedApi::DefWindowProcA),
         unicode ? HookDefWindowProcW : HookDefWindowProcA},
        {ToFarProc(unicode ? &HookedApi::DefFrameProcW : &HookedApi::DefFrameProcA),
         unicode ? HookDefFrameProcW : HookDefFrameProcA},
        {ToFarProc(unicode ? &HookedApi::DefMDIChildProcW : &HookedApi::DefMDIChildProcA),
         unicode ? HookDefMDIChildProcW : HookDefMDIChildProcA},
        {ToFarProc(unicode ? &HookedApi::DefDlgProcW : &HookedApi::DefDlgProcA),
         unicode ? HookDefDlgProcW : HookDefDlgProcA},
    };
    for (const auto& entry : table) {
        if (ToFarProc(procedure) == entry.replacement) {
            *id = entry.id;
            return true;
        }
    }
    return false;
}

}  // namespace

// For code that needs the system's own result while the hook is in place.
BOOL CallRealAdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    return Original(HookAdjustWindowRectEx, &::AdjustWindowRectEx)(rect, style, menu, exStyle);
}

// Gives the system's colour even where the theme has another for the same index.
DWORD CallRealGetSysColor(int index) { return Original(HookGetSysColor, &::GetSysColor)(index); }

DWORD WINAPI SkinThreadStart(void* parameter) {
    ThreadStartThunk* thunk = static_cast<ThreadStartThunk*>(parameter);
    // Both values are copied out before the thunk is freed; this thread is its only owner now.
    const LPTHREAD_START_ROUTINE routine = thunk->routine;
    void* routineParameter = thunk->parameter;
    HeapFree(GetProcessHeap(), 0, thunk);
    // Must run on the new thread itself and before its routine, so that windows made by the
    // routine meet the hook from the start.
    SkinManager::HookCurrentThread();
    return routine(routineParameter);
}

// Each row of kHookSpecs needs its case here, with exactly the signature of the system function,
// since callers reach the address through their import slots. An id without a case gives null, and
// HookImport then refuses it.
FARPROC HookedApiReplacement(int id) {
    switch (id) {
    case HookLoadLibraryA: return ToFarProc(&HookedApi::LoadLibraryA);
    case HookLoadLibraryW: return ToFarProc(&HookedApi::LoadLibraryW);
    case HookLoadLibraryExA: return ToFarProc(&HookedApi::LoadLibraryExA);
    case HookLoadLibraryExW: return ToFarProc(&HookedApi::LoadLibraryExW);
    case HookGetProcAddress: return ToFarProc(&HookedApi::GetProcAddress);
    case HookGetModuleHandleA: return ToFarProc(&HookedApi::GetModuleHandleA);
    case HookRegisterClassA: return ToFarProc(&HookedApi::RegisterClassA);
    case HookRegisterClassW: return ToFarProc(&HookedApi::RegisterClassW);
    case HookGetSysColor: return ToFarProc(&HookedApi::GetSysColor);
    case HookGetSysColorBrush: return ToFarProc(&HookedApi::GetSysColorBrush);
    case HookDrawEdge: return ToFarProc(&HookedApi::DrawEdge);
    case HookDrawFrameControl: return ToFarProc(&HookedApi::DrawFrameControl);
    case HookSetScrollInfo: return ToFarProc(&HookedApi::SetScrollInfo);
    case HookSetScrollPos: return ToFarProc(&HookedApi::SetScrollPos);
    case HookGetScrollInfo: return ToFarProc(&HookedApi::GetScrollInfo);
    case HookEnableScrollBar: return ToFarProc(&HookedApi::EnableScrollBar);
    case HookOpenThemeData: return ToFarProc(&HookedApi::OpenThemeData);
    case HookDrawThemeBackground: return ToFarProc(&HookedApi::DrawThemeBackground);
    case HookCloseThemeData: return ToFarProc(&HookedApi::CloseThemeData);
    case HookGetThemeColor: return ToFarProc(&HookedApi::GetThemeColor);
    case HookGetThemeInt: return ToFarProc(&HookedApi::GetThemeInt);
    case HookIsAppThemed: return ToFarProc(&HookedApi::IsAppThemed);
    case HookIsThemeActive: return ToFarProc(&HookedApi::IsThemeActive);
    case HookGetCurrentThemeName: return ToFarProc(&HookedApi::GetCurrentThemeName);
    case HookGetThemeSysBool: return ToFarProc(&HookedApi::GetThemeSysBool);
    case HookGetThemeSysColor: return ToFarProc(&HookedApi::GetThemeSysColor);
    case HookGetThemePartSize: return ToFarProc(&HookedApi::GetThemePartSize);
    case HookSystemParametersInfoW: return ToFarProc(&HookedApi::SystemParametersInfoW);
    case HookDefWindowProcA: return ToFarProc(&HookedApi::DefWindowProcA);
    case HookDefWindowProcW: return ToFarProc(&HookedApi::DefWindowProcW);
    case HookDefMDIChildProcA: return ToFarProc(&HookedApi::DefMDIChildProcA);
    case HookDefMDIChildProcW: return ToFarProc(&HookedApi::DefMDIChildProcW);
    case HookDefFrameProcA: return ToFarProc(&HookedApi::DefFrameProcA);
    case HookDefFrameProcW: return ToFarProc(&HookedApi::DefFrameProcW);
    case HookDefDlgProcA: return ToFarProc(&HookedApi::DefDlgProcA);
    case HookDefDlgProcW: return ToFarProc(&HookedApi::DefDlgProcW);
    case HookCallWindowProcA: return ToFarProc(&HookedApi::CallWindowProcA);
    case HookCallWindowProcW: return ToFarProc(&HookedApi::CallWindowProcW);
    case HookCreateThread: return ToFarProc(&HookedApi::CreateThread);
    case HookFillRect: return ToFarProc(&HookedApi::FillRect);
    case HookDeleteObject: return ToFarProc(&HookedApi::DeleteObject);
    case HookAdjustWindowRectEx: return ToFarProc(&HookedApi::AdjustWindowRectEx);
    case HookAdjustWindowRect: return ToFarProc(&HookedApi::AdjustWindowRect);
    case HookGetSystemMetrics: return ToFarProc(&HookedApi::GetSystemMetrics);
    case HookTrackPopupMenu: return ToFarProc(&HookedApi::TrackPopupMenu);
    case HookTrackPopupMenuEx: return ToFarProc(&HookedApi::TrackPopupMenuEx);
    case HookDrawMenuBar: return ToFarProc(&HookedApi::DrawMenuBar);
    case HookApiSetLoadLibraryExW: return ToFarProc(&HookedApi::ApiSetLoadLibraryExW);
    default: return nullptr;
    }
}
