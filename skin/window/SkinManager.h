#pragma once
// The one process-wide object of the skin engine: it loads a theme, switches
// skinning on or off, gives every new window a skin object through a
// per-thread creation hook, keeps the map from window to skin object, and
// takes everything down at exit. The program reaches it once, through the
// theme engine's load entry; after that everything happens in hooks and
// replaced system functions.

#include <windows.h>

#include "foundation/HashMap.h"
#include "foundation/String.h"

class SkinClassRegistry;
class SkinMetrics;
class SkinObject;
class SkinSchema;
class SkinThemeData;
class ThemeResources;

class SkinManager {
public:
    // The manager, built on first use (again after DeleteSkinManager).
    static SkinManager* Instance();
    // The manager when it exists, never building one: the replaced functions
    // ask this, so that nothing builds a manager at exit.
    static SkinManager* Current() { return current_; }
    // Deletes the manager; registered with atexit before the program starts.
    static void DeleteSkinManager();

    SkinManager();
    virtual ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    virtual SkinThemeData* OpenThemeData(SkinObject* object, const String& classList);
    virtual void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled);
    virtual SkinObject* HookWindow(HWND window, const wchar_t* className, const CREATESTRUCTW* create,
                                   BOOL automatic);

    // 1 when the theme in the mapped module loaded and skinning is on.
    int LoadSkin(HMODULE module, const wchar_t* iniName);
    int LoadSchema(HMODULE module, const wchar_t* iniName);
    void CloseResources();
    SkinMetrics* GetMetrics() const;
    // The handle itself when it is one of the current schema's theme-data
    // objects, else null.
    SkinThemeData* FindThemeData(const void* handle) const;
    BOOL GetThemeSysBool(int property) const;
    COLORREF GetThemeSysColor(int colorId) const;

    static void HookCurrentThread();
    static LRESULT CALLBACK CbtHookProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK WinEventProc(HWINEVENTHOOK hook, DWORD event, HWND window, LONG objectId,
                                      LONG childId, DWORD thread, DWORD time);

    SkinObject* FindSkinObject(HWND window);
    void UnhookWindow(HWND window, BOOL restore);
    void UnhookDeadWindow(HWND window) { UnhookWindow(window, FALSE); }
    void UnhookAllWindows(BOOL detach);

    SkinSchema* GetSchema() const { return schema; }
    SkinClassRegistry* GetRegistry() const { return registry; }
    BOOL IsEnabled() const { return enabled; }

    DWORD comCtl32Version;
    BOOL isWin9x;
    volatile BOOL enabled;
    BOOL autoSkin;
    BOOL hookNewThreads;
    SkinSchema* schema;
    ThemeResources* source;
    unsigned applyFlags;
    HWINEVENTHOOK winEventHook;
    HashMap<HWND, SkinObject*> windowMap;
    CRITICAL_SECTION lock;
    using SetWinEventHookFn = HWINEVENTHOOK(WINAPI*)(DWORD, DWORD, HMODULE, WINEVENTPROC, DWORD, DWORD, DWORD);
    using UnhookWinEventFn = BOOL(WINAPI*)(HWINEVENTHOOK);
    SetWinEventHookFn setWinEventHook;
    UnhookWinEventFn unhookWinEvent;
    SkinClassRegistry* registry;

    // How many managers this process has built (the exit checks read it).
    static LONG builtCount;

private:
    static SkinManager* current_;

    // The windows of the map with a reference held on each object, taken
    // under the lock so that handlers may destroy windows meanwhile.
    struct Entry {
        HWND window;
        SkinObject* object;
    };
    int SnapshotWindows(Entry*& entries);
};

// The timer that recalculates a window's non-client area after its z-order
// changed.
const UINT_PTR kRecalcFrameTimer = 2765;
