#pragma once
// The date-time picker drawn as a themed combo box (its check box from the
// theme class "BUTTON"), and the month calendar, of which only the colours are
// themed. Both push the themed colours into the calendar whenever the skin
// engine refreshes its colours.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"
#include "skin/window/controls/SkinComboBox.h"

class SkinDateTime : public SkinComboBox {
public:
    static SkinObject* CreateInstance();

    SkinDateTime();
    ~SkinDateTime() override;

    void RefreshColors() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawNonClient(HDC dc) override;
    void Paint(HDC dc) override;

    // The common controls before 6.0 (from 5.52) and from 6.10 on draw a flat
    // picker, which keeps its own button, unless it has a client edge.
    static bool IsFlatStyle(DWORD comCtl32Version, DWORD exStyle);
    bool IsFlatStyle() const;
    RECT GetDropButtonRect() const;
    // The drop-down calendar shows.
    bool IsCalendarOpen() const;

private:
    void OnLButtonDown(int x, int y);
};

class SkinMonthCal : public SkinWindow {
public:
    static SkinObject* CreateInstance();

    SkinMonthCal();
    ~SkinMonthCal() override;

    void RefreshColors() override;
};

// The six calendar colours in the themed system colours, through the message
// (DTM_SETMCCOLOR or MCM_SETCOLOR).
void PushCalendarColors(SkinObject* skin, UINT message);
