/*
 * Moves and stretches a dialog's controls as its client area changes. OnInitDialog records the
 * opening sizes, AddAnchor stores each control's rectangle with a percentage for each edge, and
 * OnSize passes the growth since opening to ArrangeControls. A client width of -1 means no size is
 * recorded, and both resizing and the minimum size are then inactive.
 */
#include "ui/framework/ResizableDialog.h"

namespace {

// Percentages of the far and near edge for one axis mode.
void ModePercent(int mode, BYTE& nearEdge, BYTE& farEdge) {
    switch (mode) {
    case ResizableDialog::kAnchorStretch:
        nearEdge = 0;
        farEdge = 100;
        break;
    case ResizableDialog::kAnchorMove:
        nearEdge = 100;
        farEdge = 100;
        break;
    case ResizableDialog::kAnchorCenter:
        nearEdge = 50;
        farEdge = 50;
        break;
    // kAnchorFixed and unknown modes both end here, leaving the control where it was.
    default:
        nearEdge = 0;
        farEdge = 0;
        break;
    }
}

}  // namespace

ZP_BEGIN_MESSAGE_MAP(ResizableDialog, Dialog)
    ZP_ON_WM_SIZE(OnSize)
    ZP_ON_WM_GETMINMAXINFO(OnGetMinMaxInfo)
    ZP_ON_WM_NCDESTROY(OnNcDestroy)
ZP_END_MESSAGE_MAP()

ResizableDialog::ResizableDialog()
    : anchors_(nullptr), anchorCount_(0), initialWindowSize_{0, 0}, initialClientSize_{-1, -1} {}

ResizableDialog::~ResizableDialog() {
    RemoveAllAnchors();
}

BOOL ResizableDialog::OnInitDialog() {
    RECT client = {};
    GetClientRect(GetHwnd(), &client);
    initialClientSize_.cx = client.right - client.left;
    initialClientSize_.cy = client.bottom - client.top;
    WINDOWPLACEMENT placement = {};
    // The normal position gives the restored size even if the dialog is minimised or maximised at
    // this moment.
    GetWindowPlacement(&placement);
    initialWindowSize_.cx = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
    initialWindowSize_.cy = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
    return TRUE;
}

bool ResizableDialog::AddAnchor(int controlId, int xMode, int yMode) {
    HWND control = GetDlgItem(GetHwnd(), controlId);
    if (control == nullptr) return false;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    ::GetWindowPlacement(control, &placement);
    // The rectangle is paired with the opening client size when controls are arranged, so anchor
    // controls while the dialog still has that size.
    Anchor* anchor = new Anchor{control, placement.rcNormalPosition, {0, 0, 0, 0}, anchors_};
    ModePercent(xMode, anchor->percent[0], anchor->percent[2]);
    ModePercent(yMode, anchor->percent[1], anchor->percent[3]);
    anchors_ = anchor;
    ++anchorCount_;
    return true;
}

void ResizableDialog::RemoveAllAnchors() {
    while (anchors_ != nullptr) {
        Anchor* next = anchors_->next;
        delete anchors_;
        anchors_ = next;
    }
    anchorCount_ = 0;
    // Also switches off resizing and the minimum size until OnInitDialog records them again.
    initialClientSize_.cx = -1;
    initialClientSize_.cy = -1;
}

void ResizableDialog::ArrangeControls(int dx, int dy) {
    // Batches the moves so that they take effect together. DeferWindowPos may return a different
    // handle, and null on failure; the loop then stops and the batch is not ended.
    HDWP defer = BeginDeferWindowPos(anchorCount_);
    // Always from the anchoring-time rectangles, so repeated resizing does not
    // accumulate rounding.
    for (Anchor* a = anchors_; a != nullptr && defer != nullptr; a = a->next) {
        // With dx = 41, a stretched control keeps its left edge and gains 41 on the right, a moved
        // one shifts both edges by 41, and a centred one shifts both by 50 * 41 / 100 = 20.
        int left = a->rect.left + a->percent[0] * dx / 100;
        int top = a->rect.top + a->percent[1] * dy / 100;
        int right = a->rect.right + a->percent[2] * dx / 100;
        int bottom = a->rect.bottom + a->percent[3] * dy / 100;
        defer = DeferWindowPos(defer, a->control, nullptr, left, top, right - left, bottom - top,
                               SWP_NOZORDER | SWP_NOREDRAW);
    }
    if (defer != nullptr) EndDeferWindowPos(defer);
}

void ResizableDialog::OnSize(WPARAM type, UINT cx, UINT cy) {
    // A minimised window reports an empty client area, which would squash the controls. Sizes can
    // also arrive before OnInitDialog.
    if (type == SIZE_MINIMIZED || initialClientSize_.cx == -1) return;
    ArrangeControls(static_cast<int>(cx) - initialClientSize_.cx,
                    static_cast<int>(cy) - initialClientSize_.cy);
    // The moves were made with SWP_NOREDRAW, so the whole dialog is repainted here.
    RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void ResizableDialog::OnGetMinMaxInfo(LPARAM minMaxInfo) {
    // Windows sends this message during creation too, before there is an opening size to enforce.
    if (initialClientSize_.cx == -1) return;
    MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(minMaxInfo);
    info->ptMinTrackSize.x = initialWindowSize_.cx;
    info->ptMinTrackSize.y = initialWindowSize_.cy;
}

void ResizableDialog::OnNcDestroy() {
    Window::OnNcDestroy();
    RemoveAllAnchors();
}
