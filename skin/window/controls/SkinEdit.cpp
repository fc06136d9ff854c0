#include "skin/window/controls/SkinEdit.h"

#include <new>

SkinEdit::SkinEdit() {
    SkinObject::classList = L"EDIT";
    ctlColorMessage = WM_CTLCOLOREDIT;
}

SkinObject* SkinEdit::CreateInstance() { return new (std::nothrow) SkinEdit; }

UINT SkinEdit::GetCtlColorMessage() {
    HWND window = GetHwnd();
    if (!IsWindowEnabled(window) || (GetWindowLongPtrW(window, GWL_STYLE) & ES_READONLY)) return WM_CTLCOLORSTATIC;
    return WM_CTLCOLOREDIT;
}

void SkinEdit::DrawNonClient(HDC dc) {
    HWND window = GetHwnd();
    HWND next = GetWindow(window, GW_HWNDNEXT);
    if (next && next != window) {
        RECT mine = {}, theirs = {}, overlap = {};
        GetWindowRect(window, &mine);
        GetWindowRect(next, &theirs);
        // An up-down control attached to the edit covers exactly two of its
        // pixels; the frame is not drawn under them.
        if (IntersectRect(&overlap, &mine, &theirs) && overlap.right - overlap.left == 2) {
            OffsetRect(&overlap, -mine.left, -mine.top);
            ExcludeClipRect(dc, overlap.left, overlap.top, overlap.right, overlap.bottom);
        }
    }
    SkinWindow::DrawNonClient(dc);
}
