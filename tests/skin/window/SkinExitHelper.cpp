// Loads the skin as the program does, leaves skinned windows open, starts the
// menu-sound worker and returns from main. Its last exit handler checks that
// the exit handlers took the skin down: no import slot of any module holds a
// replacement, no window is left on the skin's procedure, and exactly one
// manager was built and is gone. Exit code 0 when all holds.

#include <windows.h>

#include <cstdio>

#include "skin/theme/ThemeResources.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/HookedApi.h"
#include "skin/window/MenuSound.h"
#include "skin/window/ModuleEnumerator.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinObject.h"

#include "SkinTestIds.h"

namespace {

int g_failures = 0;

void Report(const char* what) {
    char line[300];
    const int n = snprintf(line, sizeof(line), "exit check: %s\r\n", what);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
    ++g_failures;
}

BOOL CALLBACK CheckWindow(HWND window, LPARAM) {
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SkinSubclassWndProc))
        Report("a window is still on the skin's procedure");
    return TRUE;
}

BOOL CALLBACK CheckTopWindow(HWND window, LPARAM) {
    CheckWindow(window, 0);
    EnumChildWindows(window, &CheckWindow, 0);
    return TRUE;
}

void LastExitCheck() {
    ModuleEnumerator modules(GetCurrentProcessId());
    for (HMODULE module = modules.First(); module; module = modules.Next()) {
        ForEachImportSlot(module, nullptr, [](const char*, FARPROC* slot) {
            for (int id = 0; id < HookCount; ++id) {
                if (*slot == HookedApiReplacement(id)) Report("an import slot still holds a replacement");
            }
            return true;
        });
    }
    EnumThreadWindows(GetCurrentThreadId(), &CheckTopWindow, 0);
    if (SkinManager::builtCount != 1) Report("not exactly one skin manager was built");
    if (SkinManager::Current()) Report("the skin manager was not deleted");
    if (ApiHookManager::Current()) Report("the hook manager was not deleted");
    if (MenuSound::Instance().HasThread()) Report("the menu-sound worker still runs");
    if (g_failures) TerminateProcess(GetCurrentProcess(), 3);
}

// Registered before any other exit handler of the program, so it runs last.
struct LastExitCheckRegistrar {
    LastExitCheckRegistrar() { atexit(&LastExitCheck); }
} g_registrar __attribute__((init_priority(101)));

INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

int main() {
    if (!LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", nullptr)) return 2;
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SKIN_DIALOG), nullptr,
                                     &DialogProc, 0);
    HWND button = CreateWindowExW(0, L"Button", L"left open", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, dialog,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!dialog || !button) return 4;
    if (GetWindowLongPtrW(button, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&SkinSubclassWndProc)) return 5;
    MenuSound::Instance().Play(MenuSound::kCommand);
    return 0;
}
