#pragma once
// The list view's skin ("SysListView32"): the theme's window and text colours
// set on the control, and on the 9x platform thumb drags that scroll the view
// by the distance the thumb moved.

#include <windows.h>

#include "skin/window/controls/SkinScrollable.h"

class SkinListView : public SkinScrollableView {
public:
    SkinListView();
    static SkinObject* CreateInstance();

    void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    void OnHScroll(int code, int position, LPARAM lParam);
    void OnVScroll(int code, int position, LPARAM lParam);

private:
    void SetColors(COLORREF background, COLORREF text);
};
