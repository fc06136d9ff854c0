#pragma once
// The tab control's skin. For now the piece that every frame skin needs: the
// brush of a tab page's body, which the children of a property page are
// painted on.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinTab : public SkinWindow {
public:
    // The body brush for a child-colour message that `window` received from
    // `child`: the theme's tab-body image as a pattern continued across a
    // property page (kind 6), else the themed button face. colourType is the
    // message minus WM_CTLCOLORMSGBOX.
    static HBRUSH GetBodyBrush(SkinWindow* window, HDC dc, HWND child, int colourType);
};
