/*
 * Picks the colour message for an edit control and keeps its frame from being drawn under an
 * adjoining up-down control.
 */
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

RECT SkinEdit::OverlapStrip() const {
    HWND window = GetHwnd();
    HWND next = GetWindow(window, GW_HWNDNEXT);
    RECT mine = {}, theirs = {}, overlap = {};
    // With no next window, or an overlap of another width, the result is an empty rectangle and
    // nothing gets clipped.
    if (!next || next == window || !GetWindowRect(window, &mine) || !GetWindowRect(next, &theirs)) return RECT{};
    // An up-down control attached to the edit covers exactly two of its
    // pixels; the frame is not drawn under them.
    if (!IntersectRect(&overlap, &mine, &theirs) || overlap.right - overlap.left != 2) return RECT{};
    // An edit at x 100 to 200 and a neighbour starting at 198 give a strip from 98 to 100.
    OffsetRect(&overlap, -mine.left, -mine.top);
    return overlap;
}

void SkinEdit::ClipNonClient(HDC dc) {
    const RECT strip = OverlapStrip();
    if (!IsRectEmpty(&strip)) ExcludeClipRect(dc, strip.left, strip.top, strip.right, strip.bottom);
}

void SkinEdit::DrawNonClient(HDC dc) {
    ClipNonClient(dc);
    SkinWindow::DrawNonClient(dc);
}
