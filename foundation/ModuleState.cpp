#include "foundation/ModuleState.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Path.h"
#include "foundation/ThreadLocal.h"

namespace {

alignas(ModuleState) unsigned char g_storage[sizeof(ModuleState)];
ModuleState* g_state = nullptr;
bool g_destroyed = false;

// Builds the state among the first static initialisers of the program (the
// pools of the string type may take priority 101), so that its exit handler is
// registered before the destructor of any ordinary static object.
struct ModuleStateStartup {
    ModuleStateStartup() { ModuleState::StaticInit(); }
};
ModuleStateStartup g_startup __attribute__((init_priority(102)));

}  // namespace

ModuleState::WindowPreTranslateHook ModuleState::preTranslateHook_ = nullptr;

void ModuleState::StaticInit() {
    if (g_state || g_destroyed) return;
    // Objects still held in thread-local slots at exit may hold strings: the
    // pools have to be built first so that they are destroyed after the state.
    StringPool64();
    StringPool128();
    StringPool256();
    StringPool512();
    ModuleState* state = new (g_storage) ModuleState;
    state->Init();
    atexit(&ModuleState::AtExit);
}

void ModuleState::Init() {
    slotData = nullptr;
    mainWindow = nullptr;
    currentDialog = nullptr;
    richEditModule = nullptr;
    appName = nullptr;
    instanceMapping = nullptr;
    g_state = this;
}

void ModuleState::AtExit() {
    if (!g_state) return;
    g_state->~ModuleState();
    g_destroyed = true;
}

ModuleState::~ModuleState() {
    delete[] appName;
    appName = nullptr;
    mainWindow = nullptr;
    currentDialog = nullptr;
    if (instanceMapping) {
        CloseHandle(instanceMapping);
        instanceMapping = nullptr;
    }
    if (richEditModule) {
        FreeLibrary(richEditModule);
        richEditModule = nullptr;
    }
    if (slotData) {
        // Objects deleted here may still look at the state; it stays
        // published until they are gone.
        delete slotData;
        slotData = nullptr;
    }
    g_state = nullptr;
}

ModuleState* GetModuleState() {
    if (!g_state && !g_destroyed) ModuleState::StaticInit();
    return g_state;
}

void ModuleState::SetAppName(const wchar_t* text) {
    delete[] appName;
    appName = nullptr;
    if (!text) return;
    size_t n = wcslen(text);
    appName = new wchar_t[n + 1];
    memcpy(appName, text, (n + 1) * sizeof(wchar_t));
}

void ModuleState::SetPreTranslateHook(WindowPreTranslateHook hook) {
    preTranslateHook_ = hook;
}

BOOL ModuleState::PreTranslateMessage(MSG* msg) {
    if (!msg || !msg->hwnd) return FALSE;
    WindowPreTranslateHook hook = preTranslateHook_;
    if (!hook) return FALSE;
    for (HWND window = msg->hwnd; window; window = GetParent(window)) {
        if (hook(window, msg)) return TRUE;
    }
    return FALSE;
}

HMODULE GetModuleInstance() {
    // The allocation base of an address inside this image is the image itself,
    // whether the code is linked into the program or into a DLL.
    static HMODULE instance = [] {
        MEMORY_BASIC_INFORMATION info = {};
        static const int marker = 0;
        if (VirtualQuery(&marker, &info, sizeof(info)) == 0) return GetModuleHandleW(nullptr);
        return static_cast<HMODULE>(info.AllocationBase);
    }();
    return instance;
}

HWND GetMainWindow() {
    ModuleState* state = GetModuleState();
    if (state && state->mainWindow) return state->mainWindow;
    return GetActiveWindow();
}

void SetMainWindow(HWND window) {
    while (window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
    ModuleState* state = GetModuleState();
    if (!state) return;
    state->mainWindow = window;
    if (state->instanceMapping) {
        void* view = MapViewOfFile(state->instanceMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(HWND));
        if (view) {
            *static_cast<HWND*>(view) = window;
            UnmapViewOfFile(view);
        }
    }
}

String GetAppName() {
    ModuleState* state = GetModuleState();
    if (state && state->appName) return String(state->appName);
    String name = GetModulePath(false);
    int dot = name.ReverseFind(L'.');
    if (dot >= 0) name = name.Left(dot);
    if (state) state->SetAppName(name);
    return name;
}

void SetAppName(const wchar_t* text) {
    if (ModuleState* state = GetModuleState()) state->SetAppName(text);
}

bool EnsureSingleInstance() {
    ModuleState* state = GetModuleState();
    if (!state) return false;
    String name = String(L"WSI_") + GetModulePath(false);

    // The mapping holds the first instance's main window: a whole handle, so
    // that it survives on 64-bit Windows.
    SetLastError(ERROR_SUCCESS);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HWND), name);
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (state->instanceMapping) CloseHandle(state->instanceMapping);
    state->instanceMapping = mapping;
    if (!mapping) return false;

    HWND* slot = static_cast<HWND*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(HWND)));
    if (!slot) {
        CloseHandle(mapping);
        state->instanceMapping = nullptr;
        return false;
    }
    if (!existed) {
        *slot = state->mainWindow;
        UnmapViewOfFile(slot);
        return true;
    }
    HWND first = *slot;
    if (first) {
        if (IsIconic(first)) ShowWindow(first, SW_RESTORE);
        if (!IsWindowVisible(first)) ShowWindow(first, SW_SHOW);
        SetForegroundWindow(GetLastActivePopup(first));
    }
    UnmapViewOfFile(slot);
    return false;
}
