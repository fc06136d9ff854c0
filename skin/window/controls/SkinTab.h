#pragma once
// The skin of "SysTabControl32": the pane and every tab drawn from the theme
// class "TAB" (button-like tabs from "BUTTON"), the selected tab last so that
// it lies over its neighbours, with the tab's image and text. It also gives
// the brush of a tab page's body, which the children of a property page are
// painted on.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class String;

class SkinTab : public SkinWindow {
public:
    static SkinObject* CreateInstance();

    SkinTab();
    ~SkinTab() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The body brush for a child-colour message that `window` received from
    // `child`: the theme's tab-body image as a pattern continued across a
    // property page (kind 6), else the themed button face. colourType is the
    // message minus WM_CTLCOLORMSGBOX.
    static HBRUSH GetBodyBrush(SkinWindow* window, HDC dc, HWND child, int colourType);

    // The theme part and state of tab index of count.
    static void TabPartAndState(int index, int count, bool selected, bool hot, int& part, int& state);

    RECT GetStripRect();
    void DrawPane(HDC dc, const RECT& rect);
    void PaintTabs(HDC dc);
    void DrawTab(HDC dc, int index);

    int hotTab;   // -1 for none

private:
    void OnMouseMove(int x, int y);
    LRESULT OnEraseBkgnd(HDC dc);
    void OnPaint(HDC given);
    int Orientation() const;
    void DrawTabBackground(HDC dc, RECT rect, int index, int count, bool selected);
    void DrawItemImage(HDC dc, RECT& rect, int index);
    void DrawItemText(HDC dc, RECT rect, int index, int count, bool selected);
    bool GetItemText(int index, String& text);
};
