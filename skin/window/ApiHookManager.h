#pragma once
// The skin engine reaches the system functions that every module calls
// (colours, metrics, default window procedures, scroll bars, menus) by
// rewriting the modules' import address tables. ApiHookManager owns these
// patches: it resolves each function's real address, patches every loaded
// module except a few system ones, patches modules loaded later, and restores
// every slot when the skin is unloaded and at exit.

#include <windows.h>

#include <vector>

#include "foundation/String.h"

// Index of a replaced system function in the manager's table.
enum HookId : int {
    HookLoadLibraryA = 0,
    HookLoadLibraryW = 1,
    HookLoadLibraryExA = 2,
    HookLoadLibraryExW = 3,
    HookGetProcAddress = 4,
    HookGetModuleHandleA = 5,
    HookRegisterClassA = 6,
    HookRegisterClassW = 7,
    HookGetSysColor = 8,
    HookGetSysColorBrush = 9,
    HookDrawEdge = 10,
    HookDrawFrameControl = 11,
    HookSetScrollInfo = 12,
    HookSetScrollPos = 13,
    HookGetScrollInfo = 14,
    HookEnableScrollBar = 15,
    HookOpenThemeData = 16,
    HookDrawThemeBackground = 17,
    HookCloseThemeData = 18,
    HookGetThemeColor = 19,
    HookGetThemeInt = 20,
    HookIsAppThemed = 21,
    HookIsThemeActive = 22,
    HookGetCurrentThemeName = 23,
    HookGetThemeSysBool = 24,
    HookGetThemeSysColor = 25,
    HookGetThemePartSize = 26,
    HookSystemParametersInfoW = 27,
    HookDefWindowProcA = 28,
    HookDefWindowProcW = 29,
    HookDefMDIChildProcA = 30,
    HookDefMDIChildProcW = 31,
    HookDefFrameProcA = 32,
    HookDefFrameProcW = 33,
    HookDefDlgProcA = 34,
    HookDefDlgProcW = 35,
    HookCallWindowProcA = 36,
    HookCallWindowProcW = 37,
    HookCreateThread = 38,
    HookFillRect = 39,
    HookDeleteObject = 40,
    HookAdjustWindowRectEx = 41,
    HookAdjustWindowRect = 42,
    HookGetSystemMetrics = 43,
    HookTrackPopupMenu = 44,
    HookTrackPopupMenuEx = 45,
    HookDrawMenuBar = 46,
    HookApiSetLoadLibraryExW = 47,
    HookCount = 48,
};

// The module handle that the GetModuleHandleA replacement gives for the
// visual-style library: GetProcAddress on it hands out the engine's own
// visual-style functions.
extern const HMODULE kFakeUxThemeHandle;

class ApiHookManager;

// One replaced function, owned by its slot of the manager.
class ApiHook {
public:
    ApiHook(ApiHookManager* owner, const char* dll, const char* function, FARPROC real,
            FARPROC replacement);
    // Takes the patch out first.
    virtual ~ApiHook();
    ApiHook(const ApiHook&) = delete;
    ApiHook& operator=(const ApiHook&) = delete;

    // Patches every module; true when a slot was rewritten.
    bool Apply();
    // True when no patch of this hook is left.
    bool Remove();
    // Rewrites, in every module of the process but the excluded ones, the
    // import slots of this function that hold oldAddress; the engine's own
    // module last. True when any slot was rewritten.
    bool PatchAllModules(FARPROC oldAddress, FARPROC newAddress);
    // The same in one module.
    bool PatchModule(HMODULE module, FARPROC oldAddress, FARPROC newAddress);

    ApiHookManager* manager;
    LONG applied;
    char dllName[50];
    char functionName[30];
    FARPROC realAddress;     // null for the visual-style functions
    FARPROC replacement;
};

struct ExcludedModule {
    HMODULE module;   // null until known
    String name;      // a trailing '*' makes it a prefix of file names
    BOOL win9xOnly;
};

class ApiHookManager {
public:
    // The manager, built on first use; its exit handler restores every patch.
    static ApiHookManager& Instance();
    // The manager when it exists, without building it (null at exit).
    static ApiHookManager* Current();

    ApiHookManager();
    virtual ~ApiHookManager();
    ApiHookManager(const ApiHookManager&) = delete;
    ApiHookManager& operator=(const ApiHookManager&) = delete;

    // Installs the whole table once, by the skin manager's flags.
    void InstallHooks();
    void RemoveAll();
    void DeleteAllHooks();

    // Hooks a function of a DLL by name; null when it is hooked already or
    // cannot be resolved.
    ApiHook* HookImport(int id, const char* dll, const char* function, FARPROC replacement);
    ApiHook* CreateHook(int id, const char* dll, const char* function, FARPROC real,
                        FARPROC replacement);
    ApiHook* GetHook(int id) const;
    ApiHook* FindHook(const char* dll, const char* function) const;

    bool IsExcludedModule(HMODULE module) const;
    // After a library load by one of the LoadLibrary replacements.
    void OnModuleLoaded(HMODULE module, DWORD flags);

    // The module that holds the engine's code (patched after all others).
    static HMODULE OwnModule();

    // The modules of the process while the whole table is installed or
    // removed: listing them is the costly part of a patch, and one list
    // serves all 48 hooks. Null otherwise.
    std::vector<HMODULE>* batchModules;

    // The loader's count of library loads when the last pass over all
    // modules began; a library load that brought nothing new is then
    // recognised without listing the modules again.
    LONG passLoads;
    void* loadNotification;   // the loader's registration, null when it has none

    ApiHook* hooks[HookCount];
    BOOL installed;
    std::vector<ExcludedModule> excluded;
    CRITICAL_SECTION lock;   // every rewrite of an import slot

private:
    void RefreshExcludedHandles(bool onlyUnknown);
    // Patches, in one module, every hook's slots that still hold its real
    // address; true when any was rewritten.
    bool PatchModuleForAllHooks(HMODULE module);
};

// Function addresses travel as FARPROC; these convert without the compiler's
// function-type warnings.
template <class Fn>
FARPROC ToFarProc(Fn function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}
template <class Fn>
Fn FromFarProc(FARPROC address) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

// The real address recorded for a hooked id; null when the id is not hooked.
FARPROC GetOriginalFunction(int id);

// The real GetProcAddress and CallWindowProcW, never the engine's
// replacements: the engine calls these where it must not reach itself.
FARPROC RealGetProcAddress(HMODULE module, const char* name);
LRESULT RealCallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam);

// 0 when equal; only the ASCII letters are folded.
int AnsiCompareNoCase(const char* a, const char* b);
// The same over at most n UTF-16 units.
int WideCompareNoCaseN(const wchar_t* a, const wchar_t* b, int n);

// Calls fn(dllName, slot) for every import slot of the module that imports
// from the DLL `dll` (null: from any DLL). The walk stays within the module's
// import directory and image, so a damaged module cannot make it read outside;
// a false answer of fn stops it. False when the module has no readable import
// directory.
template <class Fn>
bool ForEachImportSlot(HMODULE module, const char* dll, Fn fn);

// Implementation of ForEachImportSlot: the callback gets the DLL name and the
// slot; a false answer stops the walk.
using ImportSlotVisitor = bool (*)(void* context, const char* dllName, FARPROC* slot);
bool WalkImportSlots(HMODULE module, const char* dll, ImportSlotVisitor visit, void* context);

template <class Fn>
bool ForEachImportSlot(HMODULE module, const char* dll, Fn fn) {
    return WalkImportSlots(
        module, dll,
        [](void* context, const char* dllName, FARPROC* slot) {
            return (*static_cast<Fn*>(context))(dllName, slot);
        },
        &fn);
}
