/*
 * Gives a hooked window a themed non-client area: it sizes the frame, paints it through a schema,
 * hit-tests it, and runs the caption buttons, scroll bars and control colours itself. WindowProc
 * hands messages to handlers that call Default() where the system's own work is still needed. Size
 * calculation stores the margins and which bars are present, painting updates the buttons and
 * bars, and hit testing and hover then read the rectangles kept with them. Cached styles and
 * regionSize skip needless rebuilds, so resetting them forces one. While nestedRecalc is raised,
 * painting is off and size and style messages bypass the skin.
 */
#include "skin/window/frame/SkinWindow.h"

#include "skin/theme/GdiHelpers.h"
#include "skin/theme/PaintBuffer.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/HookedApi.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/SkinTab.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Gdi.h"

// Shared by all skinned windows: 1 from Alt going down until Alt comes up, another system key is
// pressed or a mouse button message arrives. It decides whether releasing Alt opens the menu.
LONG SkinWindow::menuKeyFlag = 0;

namespace {

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }
DWORD ExStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)); }

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; a plain nonzero test would also take a window
// with only a border for a captioned one.
bool IsCaptioned(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// A dead window gives an empty rectangle, so callers compute a size of 0 by 0 instead of using
// garbage.
RECT WindowRect(HWND window) {
    RECT r = {};
    if (IsWindow(window)) GetWindowRect(window, &r);
    return r;
}

// The range holds down, up and double-click of the left, right and middle buttons; moves, the
// wheel and the X buttons lie outside it.
bool IsMouseButtonMessage(UINT message) { return message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK; }

bool IsCtlColorMessage(UINT message) {
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORBTN ||
           message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC;
}

}  // namespace

// ---------------------------------------------------------------- helpers

HWND GetParentOrOwnerWindow(HWND window) {
    // GetParent answers with the owner only for popups, so top-level windows are asked for
    // GW_OWNER explicitly.
    if (Style(window) & WS_CHILD) return GetParent(window);
    return GetWindow(window, GW_OWNER);
}

// Climbs parents and owners alike until neither exists; a window with no parent or owner is its
// own root.
HWND GetRootOwner(HWND window) {
    HWND root = window;
    for (HWND next = GetParentOrOwnerWindow(root); next; next = GetParentOrOwnerWindow(root)) root = next;
    return root;
}

// Decides whether a control may be painted with the tab body brush and, if so, prepares the text
// colours of the DC as a side effect. colourType is the message's distance from WM_CTLCOLORMSGBOX,
// for example 3 for WM_CTLCOLORBTN and 6 for WM_CTLCOLORSTATIC. Types 0, 1 and 5 (message box,
// edit, scroll bar) are refused, and a list box passes only for certain combo boxes.
bool TabBodyBrushApplies(HDC dc, HWND child, int colourType, HBRUSH brush, COLORREF textColour) {
    if (!dc || !brush) return false;
    if (colourType == 0 || colourType == 1 || colourType == 5) return false;
    if (colourType == 2 && !IsComboBoxWithStyle(child, 2)) return false;
    LOGBRUSH log = {};
    if (GetObjectW(brush, sizeof(log), &log)) SetBkColor(dc, log.lbColor);
    // 0xFFFFFFFF means no colour was given and selects the system's window text colour; 0 is a
    // real colour, black.
    SetTextColor(dc, textColour == 0xFFFFFFFF ? ::GetSysColor(COLOR_WINDOWTEXT) : textColour);
    return true;
}

// ---------------------------------------------------------------- SkinWindow

SkinWindow::SkinWindow()
    : nestedRecalc(0),
      linkedMdiClient(nullptr),
      regionSize{0, 0},
      cachedStyle(0xFFFFFFFF),
      cachedExStyle(0xFFFFFFFF),
      regionGuard(0),
      ctlColorMessage(WM_CTLCOLORDLG) {
    SkinObject::classList = L"WINDOW";
}

// The button objects come from new in BuildCaptionButtons, so the list is cleared along with the
// window's skin.
SkinWindow::~SkinWindow() { ClearCaptionButtons(); }

bool SkinWindow::IsSkinEnabled() const { return IsSkinActive() != FALSE; }

// Every bit asked for must be set, not just one of them: asking for metrics and frames together
// fails if only frames are on. Without a manager nothing applies.
bool SkinWindow::HasApplyFlags(unsigned flags) const {
    return manager && (manager->applyFlags & flags) == flags;
}

bool SkinWindow::HasCaption() const { return IsCaptioned(Style(GetHwnd())); }

POINT SkinWindow::ScreenToWindow(POINT screen) const {
    ScreenToWindowPoint(GetHwnd(), screen);
    return screen;
}

HWND SkinWindow::GetLinkedMdiHwnd() const { return linkedMdiClient ? linkedMdiClient->GetHwnd() : nullptr; }

// The success of the property call is the answer, and the value it fetches is ignored. comctl32 is
// looked up but not loaded, since a process without it cannot have flat scroll bars. Where this is
// true the system keeps drawing and sizing the bars.
bool SkinWindow::HasFlatScrollBars() const {
    using GetPropFn = BOOL(WINAPI*)(HWND, int, LPINT);
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    if (!comctl) return false;
    GetPropFn getProp = FromFarProc<GetPropFn>(RealGetProcAddress(comctl, "FlatSB_GetScrollProp"));
    int value = 0;
    return getProp && getProp(GetHwnd(), 0x100 /* WSB_PROP_WINSTYLE */, &value);
}

void SkinWindow::KillHotTimer() { KillTimer(GetHwnd(), kHoverTimer); }

SkinThemeData* SkinWindow::OpenThemeData(const wchar_t* list) {
    return manager ? manager->OpenThemeData(this, String(list)) : nullptr;
}

UINT SkinWindow::GetCtlColorMessage() { return ctlColorMessage; }

HBRUSH SkinWindow::GetBackgroundBrush(HDC dc) { return GetParentCtlColorBrush(dc, GetCtlColorMessage()); }

namespace {

// Falls back to the system brush without metrics, for an index outside the table, or where the
// table has no brush, so callers needn't check any of these.
HBRUSH ThemedBrush(SkinMetrics* metrics, int index) {
    if (metrics && index >= 0 && index < SkinMetrics::kColorCount && metrics->brushes[index])
        return metrics->brushes[index];
    return GetSysColorBrush(index);
}

// Turns the answer to a WM_CTLCOLOR message into a brush. Values 1 to 30 are read as a colour
// index plus one, as in a window class: 6 becomes index 5, COLOR_WINDOW. From 31 up the value is a
// brush handle. An answer of 0 gives the window colour for edits and list boxes and the button
// face for the rest.
HBRUSH BrushFromAnswer(SkinMetrics* metrics, LRESULT answer, UINT message) {
    if (answer >= 31) return reinterpret_cast<HBRUSH>(answer);
    if (answer >= 1) return ThemedBrush(metrics, static_cast<int>(answer) - 1);
    return ThemedBrush(metrics, (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
                                                                                             : COLOR_BTNFACE);
}

}  // namespace

// The parent is asked as if the window were one of its controls, so it may also set colours in dc.
// A top-level window has nobody to ask and gets the button face brush.
HBRUSH SkinWindow::GetParentCtlColorBrush(HDC dc, UINT message) {
    HWND window = GetHwnd();
    HWND parent = (Style(window) & WS_CHILD) ? GetParent(window) : nullptr;
    if (!parent) return ThemedBrush(GetMetrics(), COLOR_BTNFACE);
    const LRESULT answer = SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window));
    return BrushFromAnswer(GetMetrics(), answer, message);
}

// Fills rect and returns a brush that matches the fill. Unlike GetParentCtlColorBrush, an answer
// of 0 leads to the button face whatever the message, even for WM_CTLCOLOREDIT.
HBRUSH SkinWindow::FillParentBackground(HDC dc, const RECT& rect, UINT message) {
    HWND window = GetHwnd();
    HWND parent = (Style(window) & WS_CHILD) ? GetParent(window) : nullptr;
    const LRESULT answer =
        parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)) : 0;
    if (answer) {
        HBRUSH brush = BrushFromAnswer(GetMetrics(), answer, message);
        FillRect(dc, &rect, brush);
        return brush;
    }
    FillSolidRect(dc, rect, GetSysColor(COLOR_BTNFACE));
    return ThemedBrush(GetMetrics(), COLOR_BTNFACE);
}

// Only dialogs keep a procedure at DWLP_DLGPROC; in other windows that offset may hold unrelated
// data or not exist, hence the test on kind. The result 0 also stands for a dialog without a
// procedure.
LRESULT SkinWindow::CallDialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (kind != SkinWindowDialog) return 0;
    // x64: the procedure is pointer-sized and may be a procedure handle that
    // only the system's CallWindowProcW resolves.
    WNDPROC procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(GetHwnd(), DWLP_DLGPROC));
    if (!procedure) return 0;
    return RealCallWindowProcW(procedure, GetHwnd(), message, wParam, lParam);
}

// ---------------------------------------------------------------- lifecycle

void SkinWindow::OnHookAttached(const CREATESTRUCTW* create, BOOL automatic) {
    // The frame state keeps its own copies of the window and class list, filled in before the base
    // class attaches.
    SkinFrameState::window = GetHwnd();
    SkinFrameState::classList = SkinObject::classList;
    SkinObject::OnHookAttached(create, automatic);
    // Without creation data the window already exists and no WM_CREATE will follow, so the frame
    // is fitted now. A window still being created gets this in OnCreate instead.
    if (!create) RecalcFrame();
}

void SkinWindow::OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) {
    HWND window = GetHwnd();
    if (isEnabled) {
        RecalcNcWithoutScrollBits();
        // The active flag is kept by OnNcActivate, which may not have run while the skin was off,
        // so the window is asked for its present state.
        if (!wasEnabled) active = SendMessageW(window, 0x35 /* WM_ISACTIVEICON */, 0, 0) ? 1 : 0;
    }
    // Nothing moves or resizes; SWP_FRAMECHANGED alone makes the system send WM_NCCALCSIZE, so the
    // client area is fitted to the new frame.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RefreshColors();
    // UpdateWindowRegion skips a size it has already handled. Here the size is the same but the
    // shape may differ, so the remembered size is dropped first.
    regionSize = SIZE{0, 0};
    const RECT r = WindowRect(window);
    UpdateWindowRegion(r.right - r.left, r.bottom - r.top);
    InvalidateRect(window, nullptr, TRUE);
}

void SkinWindow::RefreshColors() {
    regionSize = SIZE{0, 0};
    // Posted, not sent, so the window takes up the colours only after the current call has
    // finished.
    PostMessageW(GetHwnd(), WM_SYSCOLORCHANGE, 0, 0);
}

void SkinWindow::OnHookDetached(BOOL restore) {
    HWND window = GetHwnd();
    // The region belongs to the themed outline. It is removed here only if restore is false and
    // the window still lives, and the frame change then makes the window compute its non-client
    // area anew.
    if (regionSet && !restore && IsWindow(window)) {
        SetWindowRgn(window, nullptr, TRUE);
        regionSet = 0;
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    KillHotTimer();
    SkinObject::OnHookDetached(restore);
}

// ---------------------------------------------------------------- routing

LRESULT SkinWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(wParam, lParam);
    case WM_SETTEXT:
        return OnSetText(wParam, lParam);
    case WM_ERASEBKGND:
        return OnEraseBkgnd(wParam, lParam);
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_STYLECHANGED:
        OnStyleChanged(wParam, reinterpret_cast<STYLESTRUCT*>(lParam));
        return 0;
    case WM_SETICON: {
        const LRESULT result = Default();
        RedrawNonClient();
        return result;
    }
    // With flat scroll bars the system sizes the frame. Clearing both present flags keeps the skin
    // from drawing or hit-testing bars that aren't its own.
    case WM_NCCALCSIZE:
        if (HasFlatScrollBars()) {
            bars[0].present = bars[1].present = 0;
            return Default();
        }
        OnNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
        return 0;
    case WM_NCHITTEST:
        // The casts to short keep the sign: on a monitor left of the primary one, a low word of
        // 0xFFF6 is x = -10, not 65526.
        return OnNcHitTest(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    case WM_NCPAINT:
        OnNcPaint();
        return 0;
    case WM_NCACTIVATE:
        return OnNcActivate(static_cast<BOOL>(wParam));
    case WM_NCMOUSEMOVE:
        // TrackNcHover answers TRUE while something of the skin is lit or dragged; the system sees
        // the move only otherwise.
        if (!TrackNcHover(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))})) Default();
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        OnNcLButtonDown(static_cast<int>(wParam), POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_NCRBUTTONUP:
        OnNcRButtonUp(static_cast<int>(wParam), POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_SYSKEYDOWN:
        OnSysKeyDown(wParam, lParam);
        return 0;
    case WM_SYSKEYUP:
        OnSysKeyUp(wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_NCMOUSELEAVE:
        // The point (-1, -1) is the agreed sign for "pointer gone" and puts out whatever is lit.
        if (!TrackNcHover(POINT{-1, -1})) Default();
        return 0;
    case WM_PRINT:
        return OnPrint(reinterpret_cast<HDC>(wParam), lParam);
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

// Answers a control's colour request for the parent; false leaves the message on its usual way.
// Edits and list boxes get the window colours, while buttons, static controls and dialogs get the
// tab body brush. Combo boxes are left out, so the requests of their inner controls aren't
// answered here.
bool SkinWindow::AnswerCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (!IsCtlColorMessage(message) || SkinObject::classList.CompareNoCase(L"COMBOBOX") == 0) return false;
    HDC dc = reinterpret_cast<HDC>(wParam);
    HWND child = reinterpret_cast<HWND>(lParam);
    SkinMetrics* metrics = GetMetrics();
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        *result = reinterpret_cast<LRESULT>(ThemedBrush(metrics, COLOR_WINDOW));
        return true;
    }
    // Gives the type numbers TabBodyBrushApplies expects: WM_CTLCOLORDLG, 0x136, less
    // WM_CTLCOLORMSGBOX, 0x132, is 4.
    const int type = static_cast<int>(message - WM_CTLCOLORMSGBOX);
    // The button face brush serves only for this check and for the background colour; the brush
    // handed back comes from SkinTab. The 0 makes the text black.
    if (TabBodyBrushApplies(dc, child, type, ThemedBrush(metrics, COLOR_BTNFACE), 0)) {
        *result = reinterpret_cast<LRESULT>(SkinTab::GetBodyBrush(this, dc, child, type));
        return true;
    }
    return false;
}

BOOL SkinWindow::OnHookMessage(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) {
    if (!IsDefaultMessage(message)) {
        if (AnswerCtlColor(message, *wParam, *lParam, result)) return TRUE;
        // A property page is erased with the tab body so that it blends into the tab around it.
        // The 4 is the type number of WM_CTLCOLORDLG.
        if (message == WM_ERASEBKGND && kind == SkinWindowPropertyPage && !IsPassThrough(message)) {
            HDC dc = reinterpret_cast<HDC>(*wParam);
            RECT client = {};
            GetClientRect(GetHwnd(), &client);
            // Starts a patterned brush at the page's own corner, whatever origin the DC had
            // before.
            SetBrushOrgEx(dc, 0, 0, nullptr);
            FillRect(dc, &client, SkinTab::GetBodyBrush(this, dc, GetHwnd(), 4));
            *result = 1;
            return TRUE;
        }
    }
    return SkinObject::OnHookMessage(message, wParam, lParam, result);
}

// Colour requests are answered on this route too, without asking IsDefaultMessage first as
// OnHookMessage does.
BOOL SkinWindow::OnHookDefWindowProc(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) {
    if (AnswerCtlColor(message, *wParam, *lParam, result)) return TRUE;
    return SkinObject::OnHookDefWindowProc(message, wParam, lParam, result);
}

BOOL SkinWindow::IsDefaultMessage(UINT message) { return SkinObject::IsDefaultMessage(message); }

// TRUE keeps the skin's handlers away from the message. This is more than a query: it also
// repaints a minimized window's caption on WM_ENTERIDLE and forgets a pending Alt on a mouse
// button, so the calls can't be dropped or reordered freely.
BOOL SkinWindow::IsPassThrough(UINT message) {
    const bool frames = HasApplyFlags(SkinApplyFrames);
    if (message == WM_ENTERIDLE && frames) {
        HWND window = GetHwnd();
        if (IsIconic(window) && IsWindowVisible(window) && HasCaption()) RedrawNonClient();
    }
    // A click while Alt is held means Alt was not pressed alone, so its release must not open the
    // menu.
    if (IsMouseButtonMessage(message)) menuKeyFlag = 0;
    // During a nested recalculation these messages come from this class's own calls and are meant
    // for the system. Handled here, they would apply the themed margins and defeat the purpose.
    if (nestedRecalc && (message == WM_NCCALCSIZE || message == WM_STYLECHANGED || message == WM_STYLECHANGING))
        return TRUE;
    // Without themed frames all frame messages go to the system; handling only some of them would
    // mix two frames of different sizes.
    if (!frames) {
        switch (message) {
        case WM_NCPAINT:
        case WM_NCCALCSIZE:
        case WM_NCHITTEST:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_WINDOWPOSCHANGED:
        case WM_NCMOUSEMOVE:
        case WM_NCMOUSELEAVE:
        case WM_NCACTIVATE:
        case WM_WINDOWPOSCHANGING:
        case WM_PRINT:
            return TRUE;
        default:
            break;
        }
    }
    return SkinObject::IsPassThrough(message);
}

// Flat scroll bars are left to the system even when frames are themed.
BOOL SkinWindow::DrawsScrollBars() { return HasApplyFlags(SkinApplyFrames) && !HasFlatScrollBars(); }

void SkinWindow::RefreshScrollBar(int bar) {
    if (bar == SB_HORZ || bar == SB_VERT) DrawScrollBar(bars[bar]);
}

// While the thumb is dragged, this gives the position the tracking code has reached. FALSE means
// no drag on this bar, and position is then left untouched.
BOOL SkinWindow::GetScrollTrackPos(int bar, int* position) {
    if (!tracking || !tracking->dragging || tracking->barId != bar) return FALSE;
    *position = tracking->newPosition;
    return TRUE;
}

int SkinWindow::OnDrawMenuBar() {
    // Invalidating the cached styles forces a rebuild of the caption buttons. Buttons and menu bar
    // are brought up to date before the painting that shows them.
    cachedStyle = cachedExStyle = 0xFFFFFFFF;
    UpdateCaptionButtons();
    RecalcMenuBar();
    RedrawNonClient();
    return 1;
}

// There is no menu bar at this level; SkinFrame overrides this to lay out its own.
void SkinWindow::RecalcMenuBar() {}

// ---------------------------------------------------------------- timers

void SkinWindow::OnSkinTimer(UINT_PTR id) {
    HWND window = GetHwnd();
    if (id == kHoverTimer) {
        // During a capture, such as a button press or a drag, the tracking code owns the lit state
        // and the timer must not put it out.
        if (GetCapture()) return;
        POINT cursor;
        GetCursorPos(&cursor);
        const int code = NcHitTest(cursor);
        const RECT r = WindowRect(window);
        // The hover lives on while the pointer is over a button, a bar or another non-client part.
        // The two corner codes count as outside, because the box between the scroll bars has no
        // lit state.
        if (code && code != HTCLIENT && code != HTBOTTOMLEFT && code != HTBOTTOMRIGHT && PtInRect(&r, cursor)) return;
        TrackNcHover(POINT{-1, -1});
        KillHotTimer();
    } else if (id == kRecalcFrameTimer) {
        RecalcNcWithoutScrollBits();
        // Works once only: the timer is stopped after its first tick.
        KillTimer(window, id);
    } else {
        SkinObject::OnSkinTimer(id);
    }
}

// Has the system calculate the frame as if the window had no scroll bars and no caption, by taking
// those style bits away for one WM_NCCALCSIZE. Removing WS_DLGFRAME alone is enough to break the
// WS_CAPTION pair. The rectangle is a throwaway copy, so the window keeps its size.
void SkinWindow::RecalcNcWithoutScrollBits() {
    if (!HasApplyFlags(SkinApplyFrames)) return;
    HWND window = GetHwnd();
    // Must cover both style writes: each sends WM_STYLECHANGING and WM_STYLECHANGED, and
    // OnStyleChanged would otherwise take the short-lived style for a real change and rebuild the
    // region.
    ++nestedRecalc;
    const DWORD style = Style(window);
    const DWORD bits = WS_VSCROLL | WS_HSCROLL | WS_DLGFRAME;
    if (style & bits) {
        SetWindowLongPtrW(window, GWL_STYLE, style & ~bits);
        RECT r = WindowRect(window);
        SendMessageW(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
        SetWindowLongPtrW(window, GWL_STYLE, style);
    }
    --nestedRecalc;
}

// ---------------------------------------------------------------- non-client size and frame

LRESULT SkinWindow::OnCreate(WPARAM, LPARAM) {
    const LRESULT result = Default();
    // A refused creation stays refused.
    if (result == -1) return -1;
    // The window's own handling of WM_CREATE is over by now, so styles it changed there are taken
    // into account.
    RecalcFrame();
    return 0;
}

void SkinWindow::RecalcFrame() {
    HWND window = GetHwnd();
    if (!HasCaption() || !IsSkinEnabled()) return;
    const DWORD style = Style(window), ex = ExStyle(window);
    if (HasApplyFlags(SkinApplyMetrics) && !(style & WS_CHILD)) {
        // The client area keeps the size the system's frame gave it.
        RECT themed = {}, system = {};
        // The same calculation runs once through the themed route and once through the system's.
        // If the system frame adds 16 by 39 and the themed one 8 by 30, dw is -8 and dh is -9, and
        // the window shrinks by that much. The menu argument is FALSE in both calls, so menu
        // height never enters the difference.
        AdjustWindowRectEx(&themed, style, FALSE, ex);
        CallRealAdjustWindowRectEx(&system, style, FALSE, ex);
        const int dw = (themed.right - themed.left) - (system.right - system.left);
        const int dh = (themed.bottom - themed.top) - (system.bottom - system.top);
        if (dw || dh) {
            RECT r = WindowRect(window);
            if (Style(window) & WS_CHILD) MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
            MoveWindow(window, r.left, r.top, r.right - r.left + dw, r.bottom - r.top + dh, FALSE);
        }
    }
    // Read again because the window may just have been resized.
    const RECT r = WindowRect(window);
    UpdateWindowRegion(r.right - r.left, r.bottom - r.top);
}

// Takes the proposed window rectangle and leaves the client rectangle in its place. Both forms of
// WM_NCCALCSIZE work, because the structure used for TRUE begins with this same rectangle.
void SkinWindow::OnNcCalcSize(BOOL, RECT* rect) {
    if (!rect) return;
    HWND window = GetHwnd();
    // The margins are kept for later use in size limits and MDI placement. Without a schema the
    // previous values stay in force.
    if (SkinSchema* schema = GetSchema()) margins = schema->CalcFrameMarginsForWindow(this);
    rect->left += margins.left;
    rect->top += margins.top;
    rect->right -= margins.right;
    rect->bottom -= margins.bottom;
    const DWORD style = Style(window), ex = ExStyle(window);
    // Drawing and hit testing rely on these flags, so a bar counts from the size calculation on,
    // not from the style change.
    bars[SB_HORZ].present = (style & WS_HSCROLL) ? 1 : 0;
    bars[SB_VERT].present = (style & WS_VSCROLL) ? 1 : 0;
    SkinMetrics* metrics = GetMetrics();
    const int cx = metrics ? metrics->cxVScroll : GetSystemMetrics(SM_CXVSCROLL);
    const int cy = metrics ? metrics->cyHScroll : GetSystemMetrics(SM_CYHSCROLL);
    if (style & WS_VSCROLL) {
        if (ex & (WS_EX_LEFTSCROLLBAR | WS_EX_LAYOUTRTL))
            rect->left += cx;
        else
            rect->right -= cx;
    }
    if (style & WS_HSCROLL) rect->bottom -= cy;
    // Keeps a tiny window from getting an inverted client area: with a height of 20 and margins of
    // 30 and 4, top is 30 and bottom 16, so bottom is raised to 30 and the client is empty.
    if (rect->bottom < rect->top) rect->bottom = rect->top;
    if (rect->right < rect->left) rect->right = rect->left;
}

void SkinWindow::OnNcPaint() {
    if (HasFlatScrollBars()) {
        Default();
        return;
    }
    PaintNonClient();
}

void SkinWindow::RedrawNonClient() {
    HWND window = GetHwnd();
    if (!IsWindow(window)) return;
    if (HasApplyFlags(SkinApplyFrames))
        PaintNonClient();
    else
        SendMessageW(window, WM_NCPAINT, 1, 0);
}

void SkinWindow::PaintNonClient() {
    HWND window = GetHwnd();
    // Style bits may be missing during a nested recalculation, and a frame painted then would
    // flash without its caption or bars.
    if (nestedRecalc) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    RECT whole = {}, client = {};
    GetWindowRect(window, &whole);
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // A window DC has its origin at the window's corner, not the screen's. With the window at
    // (100, 100) and the client at (108, 130), the client rectangle starts at (8, 30).
    OffsetRect(&client, origin.x - whole.left, origin.y - whole.top);
    OffsetRect(&whole, -whole.left, -whole.top);
    ClipNonClient(dc);
    {
        // One buffer and one copy: Wine copies tall narrow pieces row by row,
        // so a buffer per scroll bar costs more than the whole frame.
        PaintBuffer buffer(dc, whole, &client);
        DrawNonClient(buffer.Get());
    }
    // The buffer works on this DC, so its scope has to close before the DC is released.
    ReleaseDC(window, dc);
}

// Draws in window coordinates, for the screen and for WM_PRINT alike. The caption buttons are
// brought up to date before the schema draws the frame, and the bars and their corner go on top of
// it.
void SkinWindow::DrawNonClient(HDC dc) {
    if (nestedRecalc) return;
    SkinSchema* schema = GetSchema();
    if (!schema) return;
    UpdateCaptionButtons();
    schema->DrawFrame(dc, this);
    for (int i = SB_VERT; i >= SB_HORZ; --i) {
        ScrollBarState& bar = bars[i];
        if (!bar.present) continue;
        // The bar being dragged keeps the state its tracking has set; refreshing it from the
        // window could pull the thumb away from the pointer.
        if (!(tracking && tracking->state == &bar && tracking->dragging)) UpdateScrollBar(bar);
        if (!IsRectEmpty(&bar.rect)) PaintScrollBar(dc, bar);
    }
    if (bars[SB_HORZ].present && bars[SB_VERT].present) {
        const RECT& h = bars[SB_HORZ].rect;
        const RECT& v = bars[SB_VERT].rect;
        // The box where the two bars meet. If the horizontal bar ends at x = 383, the vertical one
        // spans 383 to 400 and ends at y = 283, and the horizontal one's bottom is 300, it
        // measures 17 by 17.
        RECT corner = (ExStyle(GetHwnd()) & WS_EX_LEFTSCROLLBAR) ? RECT{v.left, v.bottom, h.left, h.bottom}
                                                                 : RECT{h.right, v.bottom, v.right, h.bottom};
        if (!IsRectEmpty(&corner)) {
            FillSolidRect(dc, corner, schema->GetBtnFaceColor());
            // The size grip appears only where dragging it could resize a window; elsewhere the
            // corner stays plain.
            if (IsInSizableCorner()) {
                if (SkinThemeData* theme = OpenThemeData(L"SCROLLBAR")) theme->DrawBackground(dc, 10, 1, &corner);
            }
        }
    }
}

// Climbs from the window through captionless children to the nearest one with a sizing border,
// then checks that the starting window reaches that one's client corner. A captioned or top-level
// window without such a border ends the search with false, as does a maximized one at its end.
bool SkinWindow::IsInSizableCorner() const {
    HWND start = GetHwnd();
    HWND window = start;
    while (window && !(Style(window) & WS_THICKFRAME)) {
        const DWORD style = Style(window);
        if (!(style & WS_CHILD) || IsCaptioned(style)) return false;
        window = GetParent(window);
    }
    if (!window || IsZoomed(window)) return false;
    RECT client = {};
    GetClientRect(window, &client);
    POINT corner = {client.right, client.bottom};
    ClientToScreen(window, &corner);
    const RECT r = WindowRect(start);
    SkinMetrics* metrics = GetMetrics();
    const int cxEdge = metrics ? metrics->cxEdge : GetSystemMetrics(SM_CXEDGE);
    const int cyEdge = metrics ? metrics->cyEdge : GetSystemMetrics(SM_CYEDGE);
    // One edge width of slack allows for a border around the control: with the corner at x = 800
    // and an edge of 2, a right side of 798 still counts.
    return r.right + cxEdge >= corner.x && r.bottom + cyEdge >= corner.y;
}

void SkinWindow::UpdateCaptionButtons() {
    HWND window = GetHwnd();
    const DWORD style = Style(window), ex = ExStyle(window);
    // The list is rebuilt only for changed styles. Pointers to buttons taken before this call may
    // be stale afterwards, so the close button is looked up after it.
    if (style != cachedStyle || ex != cachedExStyle) BuildCaptionButtons(style, ex);
    // A window greys and enables SC_CLOSE without a style change (a message
    // box counting down does), so its state is read at every paint.
    CaptionButton* close = FindCaptionButton(HTCLOSE);
    // Tool windows and MDI children aren't checked; their close button keeps the enabled state it
    // was built with.
    if (close && !(ex & (WS_EX_TOOLWINDOW | WS_EX_MDICHILD))) {
        HMENU system = GetSystemMenu(window, FALSE);
        // Removed from the system menu (or no system menu at all) counts as
        // disabled, as the system draws it.
        const UINT state = system ? GetMenuState(system, SC_CLOSE, MF_BYCOMMAND) : static_cast<UINT>(-1);
        close->enabled = state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
    }
}

// Builds the list from the outside in, starting with the close button; CaptionButtonAt relies on
// the first entry being the rightmost. Without a caption the list stays empty. The styles are
// stored first, so the next paint with the same styles finds nothing to do.
void SkinWindow::BuildCaptionButtons(DWORD style, DWORD ex) {
    cachedStyle = style;
    cachedExStyle = ex;
    ClearCaptionButtons();
    if (!IsCaptioned(style)) return;
    const bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
    const bool sysMenu = (style & WS_SYSMENU) != 0;
    const bool maximized = (style & WS_MAXIMIZE) != 0, minimized = (style & WS_MINIMIZE) != 0;
    // One of the two box styles is enough for both buttons, with the other one disabled. A normal
    // window with a system menu and only WS_MINIMIZEBOX gets close, a disabled maximize and an
    // enabled minimize button.
    const bool boxes = sysMenu && !tool && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    auto add = [&](int hit, int part, UINT command, bool enabled) {
        captionButtons.push_back(new CaptionButton(this, hit, part, command, enabled));
    };
    if (sysMenu) add(HTCLOSE, tool ? 19 : 18, SC_CLOSE, true);
    if (!maximized && boxes) add(HTMAXBUTTON, 17, SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) != 0);
    if (!minimized) {
        // In a maximized window the maximize button becomes restore; in a minimized one the
        // minimize button does, further down.
        if (maximized && boxes) add(HTMAXBUTTON, 21, SC_RESTORE, (style & WS_MAXIMIZEBOX) != 0);
    }
    if (boxes) {
        if (minimized)
            add(HTMINBUTTON, 21, SC_RESTORE, (style & WS_MINIMIZEBOX) != 0);
        else
            add(HTMINBUTTON, 15, SC_MINIMIZE, (style & WS_MINIMIZEBOX) != 0);
    }
    if ((ex & WS_EX_CONTEXTHELP) && sysMenu && !tool) add(HTHELP, 23, SC_CONTEXTHELP, true);
}

// Brings the window's shape in line with the theme for the given size. It does nothing for a size
// already handled, so callers that need a new shape at the same size must zero regionSize first.
void SkinWindow::UpdateWindowRegion(int width, int height) {
    // SetWindowRgn sends window position messages, whose handlers call this method again; the
    // guard ends that recursion.
    if (regionGuard) return;
    ++regionGuard;
    HWND window = GetHwnd();
    const bool captioned = HasCaption();
    // A window that has lost its caption goes back to a plain rectangle, whatever its size.
    if (!captioned && regionSet) {
        SetWindowRgn(window, nullptr, TRUE);
        regionSet = 0;
    }
    if (captioned && (width != regionSize.cx || height != regionSize.cy)) {
        SkinSchema* schema = GetSchema();
        if (IsSkinEnabled() && HasApplyFlags(SkinApplyFrames) && schema) {
            HRGN region = schema->GetWindowRegion(this, width, height);
            if (SetWindowRgn(window, region, TRUE)) {
                regionSet = region ? 1 : 0;
            } else if (region) {
                // The system owns a region only when it took it.
                DeleteObject(region);
            }
        } else if (regionSet) {
            SetWindowRgn(window, nullptr, TRUE);
            regionSet = 0;
        }
        // Stored even if no region was set, so a failure isn't repeated at every position message.
        regionSize = SIZE{width, height};
    }
    --regionGuard;
}

// ---------------------------------------------------------------- messages

LRESULT SkinWindow::OnSetText(WPARAM wParam, LPARAM lParam) {
    HWND window = GetHwnd();
    if (!HasCaption() || !HasApplyFlags(SkinApplyFrames)) return Default();
    const LRESULT result = DefWindowProc(WM_SETTEXT, wParam, lParam);
    // The new title has to be painted by the skin, since the caption on screen is its own drawing.
    RedrawNonClient();
    const DWORD style = Style(window);
    // A maximized MDI child shows its title in the caption of the frame window, so that one is
    // repainted as well.
    if ((ExStyle(window) & WS_EX_MDICHILD) && (style & WS_CHILD) && (style & WS_MAXIMIZE))
        SendMessageW(GetRootOwner(window), WM_NCPAINT, 1, 0);
    return result;
}

LRESULT SkinWindow::OnEraseBkgnd(WPARAM, LPARAM) {
    HWND window = GetHwnd();
    const ULONG_PTR background = GetClassLongPtrW(window, GCLP_HBRBACKGROUND);
    // A class background from 1 to 30 is a system colour index plus one, and the default erase
    // would use the unthemed colour. The themed brush is put in the class just for this erase: 6
    // becomes the brush for index 5, COLOR_WINDOW.
    if (background >= 1 && background <= 30) {
        SetClassLongPtrW(window, GCLP_HBRBACKGROUND,
                         reinterpret_cast<LONG_PTR>(ThemedBrush(GetMetrics(), static_cast<int>(background) - 1)));
        const LRESULT result = Default();
        // The class is shared by all its windows, so the old value must return at once.
        SetClassLongPtrW(window, GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(background));
        return result;
    }
    return Default();
}

void SkinWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
    Default();
    if (!info) return;
    HWND window = GetHwnd();
    if (HasApplyFlags(SkinApplyMetrics | SkinApplyFrames) && (ExStyle(window) & WS_EX_MDICHILD)) {
        // Pushes the caption of a maximized MDI child above the visible area and adds its height
        // back: with a top margin of 30, a height of 600 becomes 630, starting at y = -30.
        info->ptMaxPosition.y = -margins.top;
        info->ptMaxSize.y += margins.top;
    }
    if (HasApplyFlags(SkinApplyFrames) && HasCaption()) {
        SkinMetrics* metrics = GetMetrics();
        const int cxEdge = metrics ? metrics->cxEdge : GetSystemMetrics(SM_CXEDGE);
        // The minimum width leaves room for the buttons and a little more. With SM_CYSIZE 22,
        // three buttons, a top margin of 30 and edges of 2 it is 22 + 90 + 4 = 116.
        const int width = GetSystemMetrics(SM_CYSIZE) + static_cast<int>(captionButtons.size()) * margins.top + 2 * cxEdge;
        if (info->ptMinTrackSize.x < width) info->ptMinTrackSize.x = width;
        if (info->ptMinTrackSize.y < margins.top + margins.bottom) info->ptMinTrackSize.y = margins.top + margins.bottom;
    }
}

void SkinWindow::OnWindowPosChanging(WINDOWPOS* pos) {
    Default();
    if (!pos) return;
    HWND window = GetHwnd();
    if (HasApplyFlags(SkinApplyMetrics | SkinApplyFrames) && (ExStyle(window) & WS_EX_MDICHILD) && IsZoomed(window)) {
        RECT client = {};
        GetClientRect(GetParent(window), &client);
        // A maximized MDI child sized for the system's wider frame is refitted so that only its
        // themed frame hangs outside the parent. With a client width of 800 and side margins of 4,
        // a cx of 816 becomes 808 and x becomes -4.
        if (pos->cx > client.right + margins.left + margins.right) {
            pos->x = -margins.left;
            pos->y = -margins.top;
            pos->cx = client.right + margins.left + margins.right;
            pos->cy = client.bottom + margins.top + margins.bottom;
        }
    }
    // The region is set before the new size takes effect. Right-to-left windows are left for
    // OnWindowPosChanged, which finds the size still unhandled and does it there.
    if (!(pos->flags & SWP_NOSIZE) && (pos->cx != regionSize.cx || pos->cy != regionSize.cy) &&
        !(ExStyle(window) & WS_EX_LAYOUTRTL))
        UpdateWindowRegion(pos->cx, pos->cy);
}

void SkinWindow::OnWindowPosChanged(WINDOWPOS* pos) {
    Default();
    // For most windows the size was handled while it was still changing and this does nothing; it
    // catches right-to-left windows and sizes altered since.
    if (pos && !(pos->flags & SWP_NOSIZE) && (pos->cx != regionSize.cx || pos->cy != regionSize.cy))
        UpdateWindowRegion(pos->cx, pos->cy);
}

void SkinWindow::OnStyleChanged(WPARAM which, STYLESTRUCT* styles) {
    Default();
    if (SkinSchema* schema = GetSchema()) margins = schema->CalcFrameMarginsForWindow(this);
    if (!styles) return;
    // XOR leaves exactly the bits that differ. Only those that alter the outline matter for the
    // region; a change of WS_VISIBLE, say, passes by.
    const DWORD changed = styles->styleOld ^ styles->styleNew;
    const DWORD watched = which == static_cast<WPARAM>(GWL_EXSTYLE) ? WS_EX_TOOLWINDOW : (WS_CAPTION | WS_THICKFRAME);
    if (changed & watched) {
        regionSize = SIZE{0, 0};
        const RECT r = WindowRect(GetHwnd());
        UpdateWindowRegion(r.right - r.left, r.bottom - r.top);
    }
    // Posted, so the repaint comes after the code that is changing the style has had its turn.
    if (HasCaption()) PostMessageW(GetHwnd(), WM_NCPAINT, 1, 0);
}

LRESULT SkinWindow::OnNcActivate(BOOL isActive) {
    if (!HasCaption()) return Default();
    HWND window = GetHwnd();
    // Default() isn't called, because the system would paint its own caption. The dialog procedure
    // is told directly instead, and its answer is ignored.
    CallDialogProc(WM_NCACTIVATE, isActive, 0);
    if (HWND mdi = GetLinkedMdiHwnd()) {
        HWND child = reinterpret_cast<HWND>(SendMessageW(mdi, WM_MDIGETACTIVE, 0, 0));
        // The active MDI child follows its frame's state. Comparing it with this window prevents
        // sending the message back to ourselves.
        if (child && child != window) {
            SendMessageW(child, WM_NCACTIVATE, isActive, 0);
            SendMessageW(child, WM_NCPAINT, 1, 0);
        }
    }
    active = isActive ? 1 : 0;
    RedrawNonClient();
    // TRUE lets the change of activation go ahead.
    return TRUE;
}

LRESULT SkinWindow::OnPrint(HDC dc, LPARAM flags) {
    LRESULT result = 1;
    // Unless exactly the frame is asked for, the system prints first. The raised counter keeps the
    // skin's painting still during that call; the themed frame is drawn afterwards, over anything
    // the system printed there.
    if (flags != PRF_NONCLIENT) {
        ++nestedRecalc;
        result = DefWindowProc(WM_PRINT, reinterpret_cast<WPARAM>(dc), flags);
        --nestedRecalc;
    }
    if (flags & PRF_NONCLIENT) {
        const DWORD style = Style(GetHwnd());
        // Bars whose style bit has gone since the last size calculation are dropped; none is
        // added, because no space was set aside for it.
        if (!(style & WS_HSCROLL)) bars[SB_HORZ].present = 0;
        if (!(style & WS_VSCROLL)) bars[SB_VERT].present = 0;
        // A printing DC needn't be mirrored as the window's own would be, so right-to-left layout
        // is switched on if the DC has none.
        if ((ExStyle(GetHwnd()) & WS_EX_LAYOUTRTL) && DynGetLayout(dc) == 0) DynSetLayout(dc, LAYOUT_RTL);
        DrawNonClient(dc);
    }
    return result;
}

// ---------------------------------------------------------------- hit testing and hover

CaptionButton* SkinWindow::CaptionButtonAt(POINT p, bool enabledOnly) {
    HWND window = GetHwnd();
    // On a maximized top-level window the buttons reach two pixels further up, and the first one
    // two further right, so that a pointer pushed against the screen edge still hits them.
    const bool widen = IsZoomed(window) && !(Style(window) & WS_CHILD);
    for (size_t i = 0; i < captionButtons.size(); ++i) {
        CaptionButton* button = captionButtons[i];
        if (enabledOnly && !button->enabled) continue;
        RECT r = button->rect;
        if (widen) {
            r.top -= 2;
            if (i == 0) r.right += 2;
        }
        if (PtInRect(&r, p)) return button;
    }
    return nullptr;
}

ScrollBarState* SkinWindow::ScrollBarAt(POINT p) {
    for (ScrollBarState& bar : bars)
        if (ScrollBarHitTest(bar, p.x, p.y)) return &bar;
    return nullptr;
}

// Returns the hit code for a part the skin has drawn, or 0 if the point belongs to none and the
// system's answer should count. Disabled buttons aren't reported.
int SkinWindow::NcHitTest(POINT screen) {
    HWND window = GetHwnd();
    const POINT p = ScreenToWindow(screen);
    const DWORD style = Style(window);
    const ScrollBarState& h = bars[SB_HORZ];
    const ScrollBarState& v = bars[SB_VERT];
    if (v.present && (style & WS_VSCROLL) && PtInRect(&v.rect, p)) return HTVSCROLL;
    if (h.present && (style & WS_HSCROLL) && PtInRect(&h.rect, p)) return HTHSCROLL;
    if (h.present && v.present && IsInSizableCorner()) {
        const RECT corner = {h.rect.right, v.rect.bottom, v.rect.right, h.rect.bottom};
        if (PtInRect(&corner, p)) return (ExStyle(window) & WS_EX_LAYOUTRTL) ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
    }
    if (CaptionButton* button = CaptionButtonAt(p, true)) return button->hitCode;
    return 0;
}

LRESULT SkinWindow::OnNcHitTest(POINT screen) {
    const LRESULT system = Default();
    if (const int own = NcHitTest(screen)) return own;
    // The system places buttons and bars by its own metrics, and its hits no longer match the
    // picture. Its button and menu codes become plain caption, its scroll bar codes client area.
    switch (system) {
    case HTCLOSE:
    case HTMAXBUTTON:
    case HTMINBUTTON:
    case HTHELP:
    case HTMENU:
        return HTCAPTION;
    case HTVSCROLL:
    case HTHSCROLL:
        return HasFlatScrollBars() ? system : HTCLIENT;
    default:
        return system;
    }
}

BOOL SkinWindow::TrackNcHover(POINT screen) {
    HWND window = GetHwnd();
    const bool clear = screen.x == -1 && screen.y == -1;
    // The far-off point misses every scroll bar, so the loop below puts them all out without a
    // special case.
    const POINT p = clear ? POINT{-100000, -100000} : ScreenToWindow(screen);
    CaptionButton* button = clear ? nullptr : CaptionButtonAt(p, false);
    if (button != hotButton) {
        const bool wasHot = hotButton != nullptr;
        hotButton = button;
        if (wasHot && !button) KillHotTimer();
        RedrawNonClient();
    }
    if (hotButton) {
        // Setting the same timer again just restarts it. Its ticks notice when the pointer has
        // left without any message telling so.
        SetTimer(window, kHoverTimer, 50, &SkinTimerProc);
        return TRUE;
    }
    // A drag freezes the bars' lit parts until it ends.
    if (tracking && tracking->dragging) return TRUE;
    bool started = false, hot = false;
    for (ScrollBarState& bar : bars) {
        const int part = ScrollBarHitTest(bar, p.x, p.y);
        if (part != bar.hotPart && bar.present) {
            // The started flag protects a timer set for the bar before: when the pointer goes from
            // the vertical bar to the horizontal one, the latter starts the timer first and the
            // former must not stop it.
            if (bar.hotPart && !part && !started) KillHotTimer();
            bar.hotPart = part;
            DrawScrollBar(bar);
        }
        if (bar.hotPart) {
            SetTimer(window, kHoverTimer, 50, &SkinTimerProc);
            started = hot = true;
        }
    }
    return hot ? TRUE : FALSE;
}

// ---------------------------------------------------------------- clicks

void SkinWindow::OnNcLButtonDown(int hitCode, POINT screen) {
    const POINT p = ScreenToWindow(screen);
    // The button under the press, hot or not: a window that appeared under a
    // resting pointer has had no move to light one.
    if (CaptionButton* button = CaptionButtonAt(p, true)) {
        TrackCaptionButton(button->hitCode);
        return;
    }
    if (ScrollBarState* bar = ScrollBarAt(p)) {
        TrackScrollBar(p.x, p.y, *bar, GetKeyState(VK_SHIFT) < 0);
        return;
    }
    // The skin has no live button here, for example because it is disabled. Passed on, the press
    // would start the system's own button tracking.
    if (hitCode == HTMAXBUTTON || hitCode == HTMINBUTTON || hitCode == HTCLOSE || hitCode == HTHELP) return;
    Default();
}

CaptionButton* SkinWindow::FindCaptionButton(int hitCode) const {
    for (CaptionButton* button : captionButtons)
        if (button->hitCode == hitCode) return button;
    return nullptr;
}

void SkinWindow::TrackCaptionButton(int hitCode) {
    HWND window = GetHwnd();
    // The loop dispatches the thread's other messages, and a style change
    // among them rebuilds the buttons: only the hit code is kept across a
    // dispatch, and the button is looked up again after each one.
    CaptionButton* button = FindCaptionButton(hitCode);
    if (!button) return;
    SetCapture(window);
    hotButton = pressedButton = button;
    RedrawNonClient();
    bool click = false, over = true;
    if (GetCapture() == window) {
        MSG msg;
        for (;;) {
            if (GetCapture() != window) break;
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                // The loop has taken the quit message out of the queue; it is posted again so that
                // the thread's main loop ends too.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (got == -1) break;
            button = FindCaptionButton(hitCode);
            if (msg.message == WM_LBUTTONUP) {
                // The command counts only if the button is released over the button and it is
                // still there and enabled. Losing the capture ends the loop without one.
                click = over && button && button->enabled;
                break;
            }
            // Dispatched, this message would run the hover code, which puts out the button under
            // tracking.
            if (msg.message == WM_NCMOUSELEAVE) continue;
            if (msg.message == WM_MOUSEMOVE) {
                const POINT p = ScreenToWindow(msg.pt);
                const bool now = button && PtInRect(&button->rect, p);
                // The second test also catches a button that was rebuilt or has vanished while the
                // pointer stayed where it was.
                if (now != over || pressedButton != (now ? button : nullptr)) {
                    over = now;
                    hotButton = pressedButton = now ? button : nullptr;
                    RedrawNonClient();
                }
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            button = FindCaptionButton(hitCode);
            hotButton = pressedButton = over ? button : nullptr;
        }
    }
    hotButton = nullptr;
    pressedButton = nullptr;
    // Another window may have taken the capture meanwhile, and that one must keep it.
    if (GetCapture() == window) ReleaseCapture();
    RedrawNonClient();
    if (click) SendMessageW(window, WM_SYSCOMMAND, button->command, 0);
}

void SkinWindow::OnNcRButtonUp(int, POINT screen) {
    HWND window = GetHwnd();
    if (!ScrollBarAt(ScreenToWindow(screen))) {
        Default();
        return;
    }
    // The opposite of RecalcNcWithoutScrollBits: the system calculates the frame with the scroll
    // bits in place, so it knows the bars while the context menu is handled. The call at the end
    // takes them away again.
    ++nestedRecalc;
    RECT r = WindowRect(window);
    SendMessageW(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    --nestedRecalc;
    SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(screen.x, screen.y));
    RecalcNcWithoutScrollBits();
}

// ---------------------------------------------------------------- keyboard and system commands

void SkinWindow::OnSysKeyDown(WPARAM key, LPARAM flags) {
    // Bit 30 is set if the key was already down, so the repeats of a held Alt don't set the flag
    // anew.
    if (key == VK_MENU && !(flags & (1 << 30))) {
        HWND top = GetTopLevelWindow();
        if (top && GetMenu(top)) {
            // The press is kept from the system, which would otherwise begin its own menu
            // handling; OnSysKeyUp takes over when Alt is released.
            menuKeyFlag = 1;
            return;
        }
    } else if (key != VK_MENU) {
        // Alt counts as pressed alone only until another key comes.
        menuKeyFlag = 0;
    }
    Default();
}

void SkinWindow::OnSysKeyUp(WPARAM key, LPARAM) {
    if (key == VK_MENU && menuKeyFlag) {
        menuKeyFlag = 0;
        // The command goes to the top-level window, as the focus may be in a child without a menu.
        SendMessageW(GetTopLevelWindow(), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return;
    }
    Default();
}

void SkinWindow::OnSysCommand(UINT command, LPARAM lParam) {
    HWND window = GetHwnd();
    // The system uses the low four bits of the command for itself: 0xF012 is still SC_MOVE,
    // 0xF010.
    const UINT code = command & 0xFFF0;
    if (HasApplyFlags(SkinApplyMetrics | SkinApplyFrames) && (ExStyle(window) & WS_EX_MDICHILD) &&
        code == SC_MAXIMIZE && !IsZoomed(window)) {
        // The system maximizes first; the move then corrects the result, so that the child's
        // themed frame lies just outside the parent's client area.
        Default();
        RECT client = {};
        GetClientRect(GetParent(window), &client);
        MoveWindow(window, -margins.left, -margins.top, client.right + margins.left + margins.right,
                   client.bottom + margins.top + margins.bottom, TRUE);
        return;
    }
    if (OnSysCommandMenus(command, lParam)) return;
    const bool frames = HasApplyFlags(SkinApplyFrames);
    if (code == SC_MOVE && frames && IsIconic(window)) {
        // The system paints the minimized window's caption before the move, and the skin then
        // covers it with its own.
        CallDefWindowProcW(WM_NCPAINT, 1, 0);
        RedrawNonClient();
    }
    Default();
    if (code == SC_MINIMIZE && frames) RedrawNonClient();
}

// TRUE means the command is dealt with and must not reach the system, whose unskinned menus would
// open. Here mouse menus are simply swallowed, and keyboard menus are passed from a child to the
// window that owns a menu.
BOOL SkinWindow::OnSysCommandMenus(UINT command, LPARAM lParam) {
    if (!HasApplyFlags(SkinApplyMenus)) return FALSE;
    const UINT code = command & 0xFFF0;
    if (code == SC_MOUSEMENU) return TRUE;
    if (code != SC_KEYMENU) return FALSE;
    HWND window = GetHwnd();
    // A top-level window has nowhere to pass the command; opening menus is left to overrides such
    // as the one in SkinFrame.
    if (!(Style(window) & WS_CHILD)) return TRUE;
    HWND target = window;
    while (target && (Style(target) & WS_CHILD) && !(Style(target) & WS_SYSMENU)) target = GetParent(target);
    // The climb stops at the first window that has a system menu or isn't a child. If that is this
    // window itself, nothing is forwarded, which would only recurse.
    if (target && target != window && (GetMenu(target) || (Style(target) & WS_SYSMENU)) && manager) {
        if (SkinObject* object = manager->FindSkinObject(target)) {
            // Other skin objects aren't windows with menus, so only a SkinWindow is asked. Its
            // answer doesn't matter, as the command counts as handled either way.
            if (SkinWindow* skin = dynamic_cast<SkinWindow*>(object)) skin->OnSysCommandMenus(command, lParam);
        }
    }
    return TRUE;
}
