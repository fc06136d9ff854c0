/*
 * Answers monitor and work-area questions through user32 functions that are looked up once, when
 * the shared instance is first used. The point and window queries first turn their argument into a
 * monitor handle, then join the queries by handle. A null handle, a missing function or a failed
 * call all lead to the same fallback, the primary screen.
 */
#include "skin/window/MultiMonitorApi.h"

#include "skin/window/OsVersion.h"

MultiMonitorApi::MultiMonitorApi() {
    bool ok = user32_.Load(L"User32.dll") &&
              user32_.GetProc("MonitorFromWindow", monitorFromWindow_) &&
              user32_.GetProc("MonitorFromRect", monitorFromRect_) &&
              user32_.GetProc("MonitorFromPoint", monitorFromPoint_);
    if (ok) {
        // The ANSI record has the same first 40 bytes, which is all we ask for.
        ok = OsVersion::Instance().IsNT4OrLater() ? user32_.GetProc("GetMonitorInfoW", getMonitorInfo_)
                                                   : user32_.GetProc("GetMonitorInfoA", getMonitorInfo_);
    }
    if (!ok) {
        // All or nothing: one failed lookup clears the pointers that were found too, so the
        // methods never work with a partial set.
        monitorFromWindow_ = nullptr;
        monitorFromRect_ = nullptr;
        monitorFromPoint_ = nullptr;
        getMonitorInfo_ = nullptr;
    }
}

MultiMonitorApi::~MultiMonitorApi() { user32_.Free(); }

MultiMonitorApi& MultiMonitorApi::Instance() {
    static MultiMonitorApi instance;
    return instance;
}

bool MultiMonitorApi::GetMonitorInfo(HMONITOR monitor, MONITORINFO& info) const {
    if (!monitor || !getMonitorInfo_) return false;
    // The function reads cbSize to learn which record it was given, and fails when it is not set.
    info.cbSize = sizeof(MONITORINFO);
    return getMonitorInfo_(monitor, &info) != FALSE;
}

RECT MultiMonitorApi::GetWorkArea(HMONITOR monitor) const {
    MONITORINFO info;
    if (GetMonitorInfo(monitor, info)) return info.rcWork;
    RECT work = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

RECT MultiMonitorApi::GetMonitorRect(HMONITOR monitor) const {
    MONITORINFO info;
    if (GetMonitorInfo(monitor, info)) return info.rcMonitor;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

RECT MultiMonitorApi::GetMonitorRectFromPoint(POINT point) const {
    // A point outside every monitor gives null here, not the nearest monitor, and so ends up with
    // the primary screen's rectangle.
    HMONITOR monitor = monitorFromPoint_ ? monitorFromPoint_(point, MONITOR_DEFAULTTONULL) : nullptr;
    return GetMonitorRect(monitor);
}

RECT MultiMonitorApi::GetWindowWorkArea(HWND window) const {
    HMONITOR monitor = monitorFromWindow_ ? monitorFromWindow_(window, MONITOR_DEFAULTTONULL) : nullptr;
    return GetWorkArea(monitor);
}
