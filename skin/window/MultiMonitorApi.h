/*
 * Gives callers one shared object to ask for a rectangle by monitor handle, point or window. The
 * rectangle queries have no failure result, since they fall back to the primary screen, while
 * GetMonitorInfo returns false instead.
 */
#pragma once
// Monitor and work-area rectangles. The multi-monitor functions are resolved
// by name; without them every window lives on the one primary screen.

#include <windows.h>

#include "foundation/DllLoader.h"

class MultiMonitorApi {
public:
    static MultiMonitorApi& Instance();
    ~MultiMonitorApi();
    MultiMonitorApi(const MultiMonitorApi&) = delete;
    MultiMonitorApi& operator=(const MultiMonitorApi&) = delete;

    // One pointer can speak for all four because the constructor clears them together when any
    // lookup fails.
    bool HasMonitorFunctions() const { return monitorFromWindow_ != nullptr; }

    bool GetMonitorInfo(HMONITOR monitor, MONITORINFO& info) const;
    RECT GetWorkArea(HMONITOR monitor) const;
    RECT GetMonitorRect(HMONITOR monitor) const;
    RECT GetMonitorRectFromPoint(POINT point) const;
    RECT GetWindowWorkArea(HWND window) const;

private:
    MultiMonitorApi();

    using MonitorFromWindowFn = HMONITOR(WINAPI*)(HWND, DWORD);
    using MonitorFromRectFn = HMONITOR(WINAPI*)(LPCRECT, DWORD);
    using MonitorFromPointFn = HMONITOR(WINAPI*)(POINT, DWORD);
    using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);

    MonitorFromWindowFn monitorFromWindow_ = nullptr;
    MonitorFromRectFn monitorFromRect_ = nullptr;
    MonitorFromPointFn monitorFromPoint_ = nullptr;
    GetMonitorInfoFn getMonitorInfo_ = nullptr;
    // Keeps loaded the library that the pointers above lead into; they must not be called once it
    // is freed.
    DllLoader user32_;
};
