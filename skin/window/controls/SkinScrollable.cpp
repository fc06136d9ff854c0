/*
 * Lets each message run through the normal handling and then checks whether the scroll bars need
 * painting again. Two message lists decide this: after one kind a bar is repainted if its range or
 * position differs from the cached values, after the other it is repainted regardless. The derived
 * view class narrows the check to the 9x platform, while the list box uses it as it is.
 */
#include "skin/window/controls/SkinScrollable.h"

#include <cstring>
#include <new>

#include "skin/window/SkinManager.h"

namespace {

// Common controls 6.0 and later draw through the calls the skin replaces.
const DWORD kComCtl32Version6 = 0x60000;

// Messages after which the content may have moved; here an unchanged bar is left alone to avoid
// needless drawing.
bool CanScroll(UINT message) {
    switch (message) {
    case WM_ERASEBKGND:
    case WM_WINDOWPOSCHANGED:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// Messages with which the system's own list box and edit set their scroll
// bars while changing their content. The system redraws a visible bar in its
// own style at every such call, even when nothing about the bar changed.
bool SetsScrollBars(UINT message) {
    switch (message) {
    case WM_SETTEXT:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_SIZE:
    case EM_REPLACESEL:
    case EM_UNDO:
    case EM_SETSEL:
    case EM_SCROLL:
    case EM_LINESCROLL:
    case EM_SCROLLCARET:
    case EM_SETRECT:
    case EM_SETRECTNP:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETCOUNT:
    case LB_SETTOPINDEX:
    case LB_SETCURSEL:
    case LB_SETCARETINDEX:
    case LB_SETITEMHEIGHT:
    case LB_SETHORIZONTALEXTENT:
    case LB_DIR:
    case LB_ADDFILE:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The cache starts at zero, so a bar with a range of 0 to 100 counts as changed at the first look.
SkinScrollable::SkinScrollable() : redrawnBySystem(false) { std::memset(cachedInfo, 0, sizeof(cachedInfo)); }

SkinObject* SkinScrollable::CreateInstance() { return new (std::nothrow) SkinScrollable; }

LRESULT SkinScrollable::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
    // WM_KEYDOWN and WM_CHAR are in both lists; this one takes precedence, so they lead to a
    // repaint even without a change.
    const bool redrawn = SetsScrollBars(message);
    if (redrawn || CanScroll(message)) {
        redrawnBySystem = redrawn;
        UpdateScrollBars();
        redrawnBySystem = false;
    }
    return result;
}

void SkinScrollable::UpdateScrollBars() {
    HWND window = GetHwnd();
    // The message just handled may have destroyed the window, hence the test of the handle.
    if (!manager || manager->comCtl32Version >= kComCtl32Version6 || !IsWindow(window)) return;
    // SB_HORZ is 0 and SB_VERT is 1, so the bar's id also serves as the index into bars and
    // cachedInfo.
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        if (!bars[bar].present) continue;
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_POS)) continue;
        SCROLLINFO& cached = cachedInfo[bar];
        // The page size is neither requested nor compared, so a change of the page alone does not
        // count.
        const bool same = info.nMin == cached.nMin && info.nMax == cached.nMax && info.nPos == cached.nPos;
        if (same && !redrawnBySystem) continue;
        cached = info;
        DrawScrollBar(bars[bar]);
    }
}

SkinObject* SkinScrollableView::CreateInstance() { return new (std::nothrow) SkinScrollableView; }

void SkinScrollableView::UpdateScrollBars() {
    if (manager && manager->isWin9x) SkinScrollable::UpdateScrollBars();
}

SkinListBox::SkinListBox() {
    SkinObject::classList = L"LISTBOX";
    ctlColorMessage = WM_CTLCOLORLISTBOX;
}

SkinObject* SkinListBox::CreateInstance() { return new (std::nothrow) SkinListBox; }
