#pragma once
// The skins of "SysHeader32", which paints every column header from the theme
// class "HEADER" with its image, sort arrow and text (owner-drawn items asked
// of the parent first), and of "msctls_statusbar32", which paints itself and
// only re-reads the replaced system metrics.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinHeader : public SkinWindow {
public:
    static SkinObject* CreateInstance();

    SkinHeader();
    ~SkinHeader() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int HitTest(int x, int y, UINT* flags = nullptr);
    void PaintItems(HDC dc);
    void DrawItemContent(HDC dc, int index, const RECT& rect, int state);

    BOOL pressed;   // the left button went down on an item
    int hotItem;    // -1 for none

private:
    void OnMouseMove(int x, int y);
};

class SkinStatusBar : public SkinWindow {
public:
    static SkinObject* CreateInstance();

    SkinStatusBar();
    ~SkinStatusBar() override;

    void RefreshColors() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
