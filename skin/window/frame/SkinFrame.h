#pragma once
// The skin of every window whose class has no skin of its own: top-level
// windows, dialogs and unknown classes. Besides the frame it draws the
// window's menu bar itself (rows, right-justified items, the buttons of a
// maximized MDI child) and runs the skinned menu tracking for clicks on the
// bar, the keyboard (Alt, F10, Alt+letter, Alt+Space, Alt+minus) and the
// system menu.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class MenuTracker;
class SkinMenu;

class SkinFrame : public SkinWindow {
public:
    SkinFrame();
    ~SkinFrame() override;
    static SkinObject* CreateInstance();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void RecalcMenuBar() override;
    void DrawNonClient(HDC dc) override;
    BOOL OnSysCommandMenus(UINT command, LPARAM lParam) override;
    BOOL TrackNcHover(POINT screen) override;
    int NcHitTest(POINT screen) override;

    bool HasMenuBar() const;
    void LayoutMenuBar();
    void DrawMenuBar(HDC dc);
    void RedrawMenuBar();
    int MenuBarItemFromPoint(POINT windowPoint);
    // A tracker whose root is the bar model, made a system-menu model when
    // the window has no menu bar; null without a system menu.
    MenuTracker* CreateSystemMenuTracker();

    RECT menuBarRect;   // window coordinates, empty without a menu bar
    SkinMenu* barModel;

private:
    void OnFrameNcCalcSize(BOOL calcValidRects, RECT* rect);
    void OnContextMenu(HWND window, POINT screen);
};
