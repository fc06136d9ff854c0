/*
 * Keeps a tree view's own colour settings in step with the skin: they are sent when the control is
 * created and again when the skin is switched, since the control stores the values and would
 * otherwise keep old ones.
 */
#include "skin/window/controls/SkinTreeView.h"

#include <commctrl.h>

#include <new>

#include "skin/window/SkinManager.h"

SkinTreeView::SkinTreeView() {
    SkinObject::classList = L"TREEVIEW";
    ctlColorMessage = WM_CTLCOLORLISTBOX;
}

SkinObject* SkinTreeView::CreateInstance() { return new (std::nothrow) SkinTreeView; }

LRESULT SkinTreeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = SkinScrollable::WindowProc(message, wParam, lParam);
    // The base class runs first, so the control has finished its own creation; a result of -1
    // means creation failed and there is nothing to colour.
    if (message == WM_CREATE && result != -1 && manager && manager->enabled) {
        HWND window = GetHwnd();
        SendMessageW(window, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
        SendMessageW(window, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOWTEXT)));
    }
    return result;
}

// Only isEnabled decides the colours; wasEnabled is just passed on.
void SkinTreeView::OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) {
    HWND window = GetHwnd();
    // -1 and CLR_DEFAULT give the control back its own colours.
    SendMessageW(window, TVM_SETBKCOLOR, 0, isEnabled ? static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)) : -1);
    SendMessageW(window, TVM_SETTEXTCOLOR, 0, isEnabled ? static_cast<LPARAM>(GetSysColor(COLOR_WINDOWTEXT)) : -1);
    SendMessageW(window, TVM_SETLINECOLOR, 0,
                 isEnabled ? static_cast<LPARAM>(GetSysColor(COLOR_GRAYTEXT)) : static_cast<LPARAM>(CLR_DEFAULT));
    SkinWindow::OnSkinChanged(wasEnabled, isEnabled);
}
