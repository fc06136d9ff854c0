#pragma once
// The trackbar's skin ("msctls_trackbar32"): it lays the control out as the
// system does, draws the tics, the channel and the thumb from the theme class
// "TRACKBAR", and sends the parent the custom-draw notifications the control
// would send itself, so that a parent can still draw over it.

#include <windows.h>
#include <commctrl.h>

#include "skin/window/frame/SkinWindow.h"

class SkinTrackBar : public SkinWindow {
public:
    SkinTrackBar();
    static SkinObject* CreateInstance();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnMouseMove(int x, int y);
    LRESULT OnPrintClient(HDC dc, LPARAM flags);
    // The pixel along the channel of a position of the range.
    int PositionToPixel(int position) const;
    static void CalcThumbSize(DWORD style, int& length, int& width);
    void UpdateLayout();
    void DrawTic(HDC dc, int x, int y, int direction, COLORREF colour) const;
    void DrawTicRow(HDC dc, int direction, int y);
    void DrawTics(HDC dc);
    void DrawChannel(HDC dc);
    void DrawThumb(HDC dc);
    void Paint(HDC dc);

    int hot;
    int ticFrequency;
    // In a horizontal frame: x and y exchanged for TBS_VERT.
    RECT travel;
    int thumbWidth;    // along the channel
    int thumbLength;   // across it
    int travelLength;
    DWORD style;

private:
    bool IsVertical() const { return (style & TBS_VERT) != 0; }
    LRESULT Notify(NMCUSTOMDRAW& draw);
};

// FillSolidRectXY of (x, y, width, height), or of (y, x, height, width) for a
// vertical control: the trackbar lays itself out in a horizontal frame.
void FillSolidRectOriented(HDC dc, int x, int y, int width, int height, bool vertical, COLORREF colour);
