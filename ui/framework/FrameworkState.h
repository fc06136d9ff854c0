#pragma once
// Per-thread state of the window framework; included by the framework's own
// sources only.

#include <windows.h>

#include "foundation/ThreadLocal.h"

class WindowBase;

// The creation hook of one thread and the window object that waits for the
// next window created on it.
struct CbtHookState : ThreadLocalObject {
    bool removeAfterFirst = false;
    int nesting = 0;
    HHOOK hook = nullptr;
    WindowBase* waiting = nullptr;
    WindowBase* mainWindow = nullptr;   // nothing in this program stores one
    ~CbtHookState() override;
};

// The message that the window procedures of one thread are handling.
struct CurrentMessageState : ThreadLocalObject {
    MSG msg = {};
};

// What the tooltip filter found last on one thread. No window of the program
// enables tooltips, so the tool stays empty.
struct ToolTipState : ThreadLocalObject {
    HWND toolTip = nullptr;      // the thread's tooltip control, none here
    HWND lastHitWindow = nullptr;
    INT_PTR lastHit = -1;
    bool keepLastTool = false;
};

CbtHookState* GetCbtHookState();
ToolTipState* GetToolTipState();
