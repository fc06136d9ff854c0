#pragma once
// Process-wide state of the foundation library and the process helpers.

#include <windows.h>

#include "foundation/String.h"

class ThreadSlotData;

// The one process-wide state object. It is built before any other static
// object of the program can ask for it and torn down after them: the first
// call of GetModuleState builds it and registers its exit handler with atexit,
// and an early static initialiser makes that first call during start-up. An
// exit handler registered earlier runs later, so every static object that is
// built after it (everything that uses a thread-local slot included) is
// destroyed before it. The string pools are touched before the state is built,
// so that they outlive it too.
class ModuleState {
public:
    ThreadSlotData* slotData;   // built by the first ThreadLocal::GetData
    HWND mainWindow;            // null unless SetMainWindow stored one
    HWND currentDialog;         // modeless dialog whose keys go through IsDialogMessageW
    HMODULE richEditModule;     // loaded once for the editor, freed at exit
    wchar_t* appName;           // heap copy, null until set or first asked for
    HANDLE instanceMapping;     // the single-instance mapping, null when none

    // Builds the state in its static storage and registers AtExit.
    static void StaticInit();
    static void AtExit();
    ~ModuleState();

    void SetAppName(const wchar_t* text);

    // Offers a queued message to the framework window objects bound to its
    // target window and to the target's parents; non-zero when one consumed it.
    BOOL PreTranslateMessage(MSG* msg);

    // The foundation knows nothing of window objects: the window framework
    // installs this hook once, and it answers for one window whether an object
    // is bound to it and, if so, what that object's PreTranslateMessage says
    // (0 when no object is bound or the object did not consume the message).
    using WindowPreTranslateHook = BOOL (*)(HWND window, MSG* msg);
    static void SetPreTranslateHook(WindowPreTranslateHook hook);

private:
    ModuleState() = default;
    void Init();

    static WindowPreTranslateHook preTranslateHook_;
};

// The live state; null after it was destroyed at exit.
ModuleState* GetModuleState();

// The program's own module: every resource, string-table and dialog load uses it.
HMODULE GetModuleInstance();

// The registered main window, else the active window of the calling thread.
HWND GetMainWindow();
// Stores the top-level window that holds the given one (or null), also into
// the single-instance mapping so that a second start can bring it forward.
void SetMainWindow(HWND window);

// The application name: the caption of message boxes and the program's
// registry key; the program file's name without its extension until set.
String GetAppName();
void SetAppName(const wchar_t* text);

// True when no other instance of this program file runs. A second instance
// brings the first one's registered main window forward and gets false.
bool EnsureSingleInstance();
