#pragma once
// The engine's replacements of system functions, written into the import
// tables of the process's modules by ApiHookManager (the visual-style ones are
// handed out only through the GetProcAddress replacement). Each has exactly
// the signature of the function it stands for; when its id is not hooked it
// calls the program's own import, so a missing hook never breaks a call.

#include <windows.h>

// The replacement of a HookId; null outside 0-47.
FARPROC HookedApiReplacement(int id);

// True for a window procedure of the system: a procedure handle, or an
// address inside USER32, COMCTL32 or (XP and later) NTDLL.
bool IsSystemWindowProc(WNDPROC procedure);

// The shared body of the ten replaced default procedures: true when the
// window's skin object handled the message, with its result.
BOOL DispatchDefProc(HWND window, FARPROC realFunction, int kind, ULONG_PTR extra, UINT message,
                     WPARAM* wParam, LPARAM* lParam, LRESULT* result);

// AdjustWindowRectEx as the system computes it, for sizing frames the
// system's way.
BOOL CallRealAdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// The system's own colour, which the system's drawing in its own modules
// uses.
DWORD CallRealGetSysColor(int index);

// The thread entry of threads started through the CreateThread replacement:
// the new thread gets the creation hook before its routine runs.
DWORD WINAPI SkinThreadStart(void* thunk);
