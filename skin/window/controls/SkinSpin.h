#pragma once
// The up-down control's skin ("msctls_updown32"): the two arrow halves from
// the theme class "SPIN", and next to an edit buddy with a sunken edge a frame
// in the edit's border colour that stays open toward the buddy, so that the
// two look like one field.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinSpin : public SkinWindow {
public:
    // The halves: the down arrow is the lower (or, with UDS_HORZ, the left)
    // one.
    enum Half { HalfNone = 0, HalfDown = 1, HalfUp = 2 };

    SkinSpin();
    static SkinObject* CreateInstance();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int HitTest(int x, int y) const;
    void OnMouseMove(int x, int y);
    void OnLButtonDown(WPARAM wParam, int x, int y);
    void OnLButtonUp(WPARAM wParam, int x, int y);
    void Paint(HDC dc);
    LRESULT OnPrintClient(HDC dc, LPARAM flags);

    int hotHalf;
    int pressedHalf;

private:
    int HalfState(int half, bool enabled) const;
};
