#pragma once
// The balloon that points at a control to report missing or wrong input. One
// per process; it goes at its time-out, at a key or click, on deactivation or
// with the next balloon. Its window text is the message it shows.

#include <windows.h>

extern const wchar_t kBalloonTipClass[];

// Nothing for a null control or an empty text. point: where the pointer
// points, in screen coordinates (the centre of the control when null);
// seconds 0: no time-out.
void ShowBalloonTip(HWND control, const wchar_t* text, UINT seconds, const POINT* point);
void HideBalloonTip();
// The balloon's window, null when none is shown.
HWND GetBalloonTipWindow();
