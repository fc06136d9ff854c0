// A second program for the module-state tests; it runs the single-instance
// guard in a process of its own and reports through its exit code.
//   hold <ready event> <release event> [window title]: guard, optionally
//       register a hidden main window, signal ready, wait for release;
//       exit code 1 when the guard said this was the only instance.
//   probe: exit code 1 when the guard said this was the only instance.
//   exit: checks at exit that ordinary static objects are destroyed while the
//       module state and the string pools still live (exit code 40 when so).

#include <windows.h>

#include <cwchar>

#include "foundation/ModuleState.h"
#include "foundation/String.h"
#include "foundation/ThreadLocal.h"

namespace {

bool g_checkAtExit = false;
bool g_objectDeletedWhileStateLived = false;

// Declared before the slot below, so destroyed after it.
struct ExitCheck {
    ~ExitCheck() {
        if (!g_checkAtExit) return;
        int code = 40;
        if (!GetModuleState()) code = 41;
        else if (!g_objectDeletedWhileStateLived) code = 42;
        else {
            // A string long enough to come from a pool, then freed into it.
            String text(L'x', 100);
            text += L"y";
            if (text.GetLength() != 101) code = 43;
        }
        _exit(code);
    }
} g_exitCheck;

struct Probe : ThreadLocalObject {
    ~Probe() override { g_objectDeletedWhileStateLived = GetModuleState() != nullptr; }
};
ThreadLocal g_probeSlot;

int Hold(const wchar_t* readyName, const wchar_t* releaseName, const wchar_t* title) {
    bool only = EnsureSingleInstance();
    if (only && title) {
        HWND window = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                      nullptr, nullptr);
        SetMainWindow(window);
    }
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, releaseName);
    if (!ready || !release) return 3;
    SetEvent(ready);
    // The window must answer the second instance's ShowWindow meanwhile.
    while (MsgWaitForMultipleObjects(1, &release, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return only ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 4 && wcscmp(argv[1], L"hold") == 0) return Hold(argv[2], argv[3], argc >= 5 ? argv[4] : nullptr);
    if (argc >= 2 && wcscmp(argv[1], L"probe") == 0) return EnsureSingleInstance() ? 1 : 0;
    if (argc >= 2 && wcscmp(argv[1], L"exit") == 0) {
        g_probeSlot.Get<Probe>();
        g_checkAtExit = true;
        return 0;
    }
    return 2;
}
