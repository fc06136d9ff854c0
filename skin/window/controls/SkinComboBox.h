#pragma once
// The skin of the "ComboBox" class. A drop-down combo box is painted in one
// off-screen pass: the control's own procedure paints its text field into the
// skin's buffer, then the skin draws the frame and the drop-down button of the
// theme class "COMBOBOX" over it. A simple combo box gets an edit frame.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinComboBox : public SkinWindow {
public:
    static SkinObject* CreateInstance();

    SkinComboBox();
    ~SkinComboBox() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    UINT GetCtlColorMessage() override;
    // Slot 23: the whole control into the DC.
    virtual void Paint(HDC dc);

    BOOL hot;        // the pointer is over the client area
    BOOL painting;   // the control's own procedure paints into the skin's buffer

protected:
    void OnMouseMove(int x, int y);
    LRESULT OnPrintClient(HDC dc, LPARAM flags);

private:
    void PaintDropDown(HDC dc);
    // The drop-down look drawn into the buffer over the client rectangle.
    void PaintDropDownInto(HDC target, RECT client);
    void PaintSimple(HDC dc);
};
