/*
 * Keeps the MDI client and its frame's skin object linked while the client is hooked, and steps in
 * where the system would place children by its own frame size. Attaching takes a reference on the
 * frame's object and enters this object there; detaching or destruction undoes both. Scroll and
 * activation messages run the normal handling first and then repaint the bars. Arranging goes over
 * the children twice, once before the system's layout and once after it.
 */
#include "skin/window/controls/SkinMDIClient.h"

#include <new>

#include "skin/theme/SkinSchema.h"
#include "skin/window/SkinManager.h"

namespace {

// Gives null for a null object as well as for one of another type, so callers need a single test
// after a lookup.
SkinWindow* AsSkinWindow(SkinObject* object) { return dynamic_cast<SkinWindow*>(object); }

}  // namespace

SkinMDIClient::SkinMDIClient() : busy(0), linkedFrame(nullptr) {
    active = 1;
    // The client keeps the system's procedure or one of the program's; the
    // skin must see its messages either way.
    forceSubclass = TRUE;
}

SkinMDIClient::~SkinMDIClient() { ReleaseFrame(); }

SkinObject* SkinMDIClient::CreateInstance() { return new (std::nothrow) SkinMDIClient; }

void SkinMDIClient::OnHookAttached(const CREATESTRUCTW* create, BOOL automatic) {
    if (create && create->hwndParent && manager) {
        if (SkinObject* frame = manager->FindSkinObject(create->hwndParent)) {
            // An earlier link is dropped first, so attaching twice does not leave a reference
            // behind on the old frame.
            ReleaseFrame();
            frame->AddRef();
            linkedFrame = frame;
            if (SkinWindow* window = AsSkinWindow(frame)) window->linkedMdiClient = this;
        }
    }
    SkinWindow::OnHookAttached(create, automatic);
}

void SkinMDIClient::OnHookDetached(BOOL restore) {
    ReleaseFrame();
    SkinWindow::OnHookDetached(restore);
}

// May be called repeatedly: without a link it does nothing. The frame's pointer is cleared only if
// it still names this client, since another may have taken its place, and this happens before
// Release, which may end the frame object's life.
void SkinMDIClient::ReleaseFrame() {
    if (!linkedFrame) return;
    SkinWindow* window = AsSkinWindow(linkedFrame);
    if (window && window->linkedMdiClient == this) window->linkedMdiClient = nullptr;
    linkedFrame->Release();
    linkedFrame = nullptr;
}

LRESULT SkinMDIClient::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
        SkinWindow::WindowProc(message, wParam, lParam);
        RefreshScrollBar(SB_HORZ);
        return 0;
    case WM_VSCROLL:
        SkinWindow::WindowProc(message, wParam, lParam);
        RefreshScrollBar(SB_VERT);
        return 0;
    case 0x003F:   // the MDI client's own recalculation of its scroll bars
    case WM_NCACTIVATE: {
        // The answer is kept across the repainting because the sender of WM_NCACTIVATE acts on it.
        const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
        RefreshScrollBar(SB_VERT);
        RefreshScrollBar(SB_HORZ);
        return result;
    }
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_MDITILE:
    case WM_MDICASCADE:
    case WM_MDIICONARRANGE:
        // The system's answer (TRUE when it arranged the children) is kept
        // for the caller.
        return RelayoutChildren();
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

BOOL SkinMDIClient::IsDefaultMessage(UINT message) { return message == g_skinQueryStateMessage; }

void SkinMDIClient::OnSize(UINT type, int cx, int cy) {
    HWND window = GetHwnd();
    if (HasApplyFlags(SkinApplyMetrics | SkinApplyFrames) && manager) {
        HWND child = reinterpret_cast<HWND>(SendMessageW(window, WM_MDIGETACTIVE, 0, 0));
        if (child && (GetWindowLongPtrW(child, GWL_STYLE) & WS_MAXIMIZE)) {
            SkinWindow* skin = AsSkinWindow(manager->FindSkinObject(child));
            if (skin && skin->IsSkinActive()) {
                // The skinned frame lies outside the client area, as the
                // system's frame of a maximized child does.
                const RECT& m = skin->margins;
                // With margins of 4, 30, 4 and 4 and a client of 800 by 600, the child goes to -4,
                // -30 with a size of 808 by 634. Returning afterwards keeps the default handling
                // from placing it again.
                MoveWindow(child, -m.left, -m.top, cx + m.left + m.right, cy + m.top + m.bottom, TRUE);
                return;
            }
        }
    }
    SkinWindow::WindowProc(WM_SIZE, type, MAKELPARAM(cx, cy));
}

LRESULT SkinMDIClient::RelayoutChildren() {
    // An arranging message that arrives while one is being handled goes straight to the system, so
    // the children are not prepared a second time.
    if (busy) return Default();
    busy = 1;
    HWND window = GetHwnd();
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SkinWindow* skin = manager ? AsSkinWindow(manager->FindSkinObject(child)) : nullptr;
        if (!skin) continue;
        // The system arranges the children by its own frame size; the skinned
        // frame comes back with the recalculation timer.
        ++skin->nestedRecalc;
        RECT r = {};
        GetWindowRect(child, &r);
        SendMessageW(child, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
        --skin->nestedRecalc;
        // Setting the timer again under the same id restarts it, so repeated arranging within a
        // second leads to one wait and not to several.
        SetTimer(child, kRecalcFrameTimer, 1000, &SkinTimerProc);
    }
    const LRESULT result = Default();
    busy = 0;
    // The skins are looked up afresh, as no pointer from the first pass is kept over the system's
    // layout.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SkinWindow* skin = manager ? AsSkinWindow(manager->FindSkinObject(child)) : nullptr)
            skin->RedrawNonClient();
    }
    return result;
}
