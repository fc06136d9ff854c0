#pragma once
// The skin of scroll-bar controls ("ScrollBar"): painted from the theme's
// "SCROLLBAR" class and tracked by the frame skins' scroll-bar engine; its
// messages go to the parent with the control as lParam.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinScrollBar : public SkinWindow {
public:
    SkinScrollBar();
    static SkinObject* CreateInstance();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsSizeBox() const;
    void Paint(HDC dc);
    void OnMouseMove(int x, int y);
    LRESULT OnSetScrollInfo(WPARAM redraw, LPARAM info);
    LRESULT OnSetPos(WPARAM position, LPARAM redraw);
    LRESULT OnGetScrollInfo(WPARAM wParam, LPARAM info);
    // The system's own bar paints at once when asked to redraw, not at the
    // next WM_PAINT.
    void PaintNowIfVisible();

    ScrollBarState own;   // the control's own bar (SB_CTL)
};
