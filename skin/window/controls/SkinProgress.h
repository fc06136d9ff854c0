#pragma once
// The progress bar's skin ("msctls_progress32"): the bar and its chunks from
// the theme class "PROGRESS", and a marquee of its own on timer 102 that
// moves by whole chunk steps.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

// The marquee's timer on the progress bar.
const UINT_PTR kMarqueeTimer = 102;

class SkinProgress : public SkinWindow {
public:
    SkinProgress();
    static SkinObject* CreateInstance();

    void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintClient(HDC dc, LPARAM flags);
    LRESULT OnSetMarquee(WPARAM on, LPARAM interval);
    void OnTimer(UINT_PTR id);
    void AdvanceMarquee(int steps);
    void Paint(HDC dc);

    int marqueeOffset;     // pixels from the content's left edge
    int marqueeInterval;   // milliseconds

private:
    // The content rectangle: the client area inside the bar's sizing margins.
    RECT ContentRect(const RECT& client, bool vertical);
    void SetStaticEdge(bool wanted);
};
