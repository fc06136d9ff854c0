#pragma once
// The tree view's skin ("SysTreeView32"): the theme's window, text and line
// colours set on the control, which paints its items itself.

#include <windows.h>

#include "skin/window/controls/SkinScrollable.h"

class SkinTreeView : public SkinScrollableView {
public:
    SkinTreeView();
    static SkinObject* CreateInstance();

    void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
