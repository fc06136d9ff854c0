#pragma once
// The MDI client's skin ("MDIClient"): a maximized child's skinned frame is
// kept outside the client area, tiling and cascading let the system lay the
// children out with its own frames before the skinned frames return, and the
// client's own scroll bars are repainted after the system scrolls.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinMDIClient : public SkinWindow {
public:
    SkinMDIClient();
    ~SkinMDIClient() override;
    static SkinObject* CreateInstance();

    void OnHookAttached(const CREATESTRUCTW* create, BOOL automatic) override;
    void OnHookDetached(BOOL restore) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL IsDefaultMessage(UINT message) override;

    void OnSize(UINT type, int cx, int cy);
    LRESULT RelayoutChildren();

    int busy;
    SkinObject* linkedFrame;   // the MDI frame's skin object, one reference held

private:
    void ReleaseFrame();
};
