// The scroll-bar engine of SkinWindow: the layout of a bar (arrows, track and
// a thumb of a minimum size), its painting through the schema, and the short
// loop that turns a press and a drag into WM_HSCROLL and WM_VSCROLL messages
// with auto-repeat.

#include "skin/theme/PaintBuffer.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/window/frame/SkinWindow.h"
#include "ui/framework/Gdi.h"

namespace {

// Turns a scroll bar's range, page and position into pixel spans along its axis, paints them, and
// runs a modal loop that turns mouse input into scroll messages. UpdateScrollBar reads the scroll
// info and LayoutScrollBar derives arrows, track and thumb; hit-testing, drawing and tracking then
// work from those fields. TrackScrollBar creates the record in tracking, which the input, timer
// and drag handlers share, and pumps messages until EndScrollTracking clears the record's target
// or the capture is lost. The handlers never free the record; only TrackScrollBar does. Frame bars
// use window coordinates, a bar control its client coordinates.
int Along(const ScrollBarState& s, int x, int y) { return s.vertical ? y : x; }

}  // namespace

// Spans are half-open and tested from the start of the bar outwards, so each boundary pixel
// belongs to the later part. With the track at 16 to 216 and the thumb at 106 to 126, pixel 106 is
// the thumb and 126 the track after it.
int ScrollBarHitTest(const ScrollBarState& s, int x, int y) {
    const POINT p = {x, y};
    if (!s.present || !PtInRect(&s.rect, p)) return ScrollPartNone;
    const int along = Along(s, x, y);
    if (along < s.trackStart) return ScrollPartFirstArrow;
    if (along >= s.trackEnd) return ScrollPartSecondArrow;
    if (along < s.thumbStart) return ScrollPartTrackBefore;
    if (along < s.thumbEnd) return ScrollPartThumb;
    return ScrollPartTrackAfter;
}

RECT CalcThumbTrackRect(const ScrollTrackState& record) {
    const ScrollBarState& s = *record.state;
    RECT r = s.rect;
    // The tolerance around the bar during a thumb drag is eight bar thicknesses to either side, so
    // a bar 17 pixels wide accepts the pointer up to 136 pixels away. OnThumbTrackInput puts the
    // thumb back when the pointer leaves this area.
    const int across = 8 * (s.crossEnd - s.crossStart);
    if (s.vertical) {
        const int along = 2 * GetSystemMetrics(SM_CYVTHUMB);
        r.top -= along;
        r.bottom += along;
        r.left -= across;
        r.right += across;
    } else {
        const int along = 2 * GetSystemMetrics(SM_CXHTHUMB);
        r.left -= along;
        r.right += along;
        r.top -= across;
        r.bottom += across;
    }
    return r;
}

// The message is sent, not posted, so the target has handled it before the caller goes on. A null
// target, which marks a finished tracking, drops it.
void SendScrollMessage(LPARAM lParam, HWND target, int code, int position, bool vertical) {
    if (!target) return;
    SendMessageW(target, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position), lParam);
}

RECT SkinWindow::GetScrollBarRect(int bar) const {
    HWND window = GetHwnd();
    RECT client = {};
    if (!IsWindow(window) || !GetClientRect(window, &client)) return RECT{};
    // A bar control fills its own client area, so its rectangle stays in client coordinates. This
    // matches the client DC in DrawScrollBar and the client conversion in the tracking loop.
    if (bar == SB_CTL) return client;
    RECT w = {};
    GetWindowRect(window, &w);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // The window rectangle is now relative to the client origin, so subtracting its corner turns
    // client coordinates into window coordinates. With the client area 8 pixels in and 30 down, w
    // starts at (-8, -30), and a client height of 100 puts the horizontal bar's top at 130.
    OffsetRect(&w, -origin.x, -origin.y);
    SkinMetrics* metrics = GetMetrics();
    const int cx = metrics ? metrics->cxVScroll : GetSystemMetrics(SM_CXVSCROLL);
    const int cy = metrics ? metrics->cyHScroll : GetSystemMetrics(SM_CYHSCROLL);
    if (bar == SB_HORZ)
        return RECT{client.left - w.left, client.bottom - w.top, client.right - w.left, client.bottom - w.top + cy};
    RECT r;
    r.top = client.top - w.top;
    r.bottom = client.bottom - w.top;
    r.left = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) ? client.left - cx - w.left
                                                                           : client.right - w.left;
    r.right = r.left + cx;
    return r;
}

void SkinWindow::UpdateScrollBar(ScrollBarState& s) {
    const RECT r = GetScrollBarRect(s.barId);
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Without scroll info the bar is laid out as an empty range with no page, rather than from
    // leftover values.
    if (!::GetScrollInfo(GetHwnd(), s.barId, &info)) info.nMin = info.nMax = info.nPage = info.nPos = 0;
    LayoutScrollBar(r, s, info);
}

void SkinWindow::LayoutScrollBar(const RECT& r, ScrollBarState& s, const SCROLLINFO& info) {
    SkinMetrics* metrics = GetMetrics();
    s.rect = r;
    int arrow;
    if (s.vertical) {
        s.start = r.top;
        s.end = r.bottom;
        s.crossStart = r.left;
        s.crossEnd = r.right;
        arrow = metrics ? metrics->cyVScroll : GetSystemMetrics(SM_CYVSCROLL);
    } else {
        s.start = r.left;
        s.end = r.right;
        s.crossStart = r.top;
        s.crossEnd = r.bottom;
        arrow = metrics ? metrics->cxHScroll : GetSystemMetrics(SM_CXHSCROLL);
    }
    // The thumb is one arrow long unless a page size is given below.
    s.size = arrow;
    s.minimum = info.nMin;
    s.maximum = info.nMax;
    s.page = static_cast<int>(info.nPage);
    s.position = info.nPos;

    const int range = s.maximum - s.minimum + 1;
    const int half = (s.end - s.start) / 2;
    // A bar too short for two full arrows is split between them: 20 pixels with 16-pixel arrows
    // gives 10 each and an empty track.
    const int a = half < arrow ? half : arrow;
    s.trackStart = s.start + a;
    s.trackEnd = s.end - a;
    if (s.page != 0 && range != 0) {
        // The thumb takes the page's share of the track, but at least 16 pixels or half an arrow.
        // A bar from 0 to 232 with 16-pixel arrows has a track of 200; a page of 10 in a range of
        // 0 to 99 gives a thumb of 20.
        const int t = MulDiv(s.trackEnd - s.trackStart, s.page, range);
        const int minimum = arrow / 2 > 16 ? arrow / 2 : 16;
        s.size = t > minimum ? t : minimum;
    }
    s.origin = s.trackStart;
    // Travel is the distance the thumb's leading edge can move, here 200 - 20 = 180. It is held at
    // zero when the thumb is longer than the track.
    const int room = s.trackEnd - s.trackStart - s.size;
    s.travel = room > 0 ? room : 0;
    const int p = s.page ? s.page : 1;
    // The number of scrollable steps, here 100 - 10 = 90, so position 45 puts the thumb at 16 + 45
    // * 180 / 90 = 106. Zero means the page covers the whole range, and the division must be
    // avoided.
    const int d = range - p;
    if (d == 0)
        s.thumbStart = s.trackStart - 1;
    else
        s.thumbStart = s.trackStart + MulDiv(s.position - s.minimum, s.travel, d);
    s.thumbEnd = s.thumbStart + s.size;
}

void SkinWindow::PaintScrollBar(HDC dc, ScrollBarState& s) {
    if (SkinSchema* schema = GetSchema()) schema->DrawScrollBar(dc, this, s);
}

void SkinWindow::DrawScrollBar(ScrollBarState& s) {
    HWND window = GetHwnd();
    if (!s.present || !IsWindow(window)) return;
    HDC dc = s.barId == SB_CTL ? GetDC(window) : GetWindowDC(window);
    if (!dc) return;
    {
        const RECT r = GetScrollBarRect(s.barId);
        PaintBuffer buffer(dc, r);
        // During a drag the thumb follows the pointer through OnThumbDrag. Reading the scroll info
        // again here would move it back to whatever position the program has set so far.
        if (!(tracking && tracking->dragging)) UpdateScrollBar(s);
        PaintScrollBar(buffer.Get(), s);
    }
    ReleaseDC(window, dc);
}

// The inverse of the thumb placement in LayoutScrollBar. With origin 16, travel 180, range 0 to 99
// and page 10, pixel 106 gives 90 * 90 / 180 = 45, and pixel 196 or beyond gives the last
// position, 90. When travel is zero one of the two early returns applies, so the division never
// sees a zero.
int SkinWindow::ThumbPosFromPoint(const ScrollBarState& s, int p) const {
    if (p < s.origin) return s.minimum;
    if (p >= s.origin + s.travel) return s.page ? s.maximum + 1 - s.page : s.maximum;
    return s.minimum + MulDiv(s.maximum - s.minimum - (s.page ? s.page - 1 : 0), p - s.origin, s.travel);
}

void SkinWindow::TrackScrollBar(int x, int y, ScrollBarState& s, bool shift) {
    HWND window = GetHwnd();
    // Messages dispatched by the loop below can lead back here, so a second press must not replace
    // the running record.
    if (tracking) return;
    const int p = s.vertical ? y : x;
    ScrollTrackState* record = new ScrollTrackState();
    record->vertical = s.vertical;
    // A control reports to its parent and identifies itself by its handle in lParam; a frame bar
    // reports to its own window with lParam zero.
    if (s.barId == SB_CTL) {
        record->messageLParam = reinterpret_cast<LPARAM>(window);
        record->target = GetParent(window);
        record->windowCoords = 0;
    } else {
        record->messageLParam = 0;
        record->target = window;
        record->windowCoords = 1;
    }
    record->scrollCode = -1;
    record->barId = s.barId;
    record->state = &s;
    tracking = record;

    // Narrowed along the bar to the pressed part; arrow and page presses repeat only while the
    // pointer is inside it.
    RECT r = s.rect;
    auto setAlong = [&](int from, int to) {
        if (s.vertical) {
            r.top = from;
            r.bottom = to;
        } else {
            r.left = from;
            r.right = to;
        }
    };
    const int start = s.vertical ? s.rect.top : s.rect.left;
    const int end = s.vertical ? s.rect.bottom : s.rect.right;
    bool thumb = false;
    if (p < s.trackStart) {
        s.hotPart = ScrollPartFirstArrow;
        record->scrollCode = SB_LINEUP;
        setAlong(start, s.trackStart);
    } else if (p >= s.trackEnd) {
        s.hotPart = ScrollPartSecondArrow;
        record->scrollCode = SB_LINEDOWN;
        setAlong(s.trackEnd, end);
    } else if (p < s.thumbStart) {
        s.hotPart = ScrollPartTrackBefore;
        record->scrollCode = SB_PAGEUP;
        setAlong(s.trackStart, s.thumbStart);
        // With Shift, a press in the track becomes a thumb drag, and the page code just set is
        // replaced below.
        thumb = shift;
    } else if (p < s.thumbEnd) {
        s.hotPart = ScrollPartThumb;
        thumb = true;
    } else {
        s.hotPart = ScrollPartTrackAfter;
        record->scrollCode = SB_PAGEDOWN;
        setAlong(s.thumbEnd, s.trackEnd);
        thumb = shift;
    }

    if (thumb) {
        if (s.trackEnd - s.trackStart <= s.size) {
            // No room to move: nothing to track.
            s.hotPart = ScrollPartNone;
            delete record;
            tracking = nullptr;
            return;
        }
        record->scrollCode = SB_THUMBTRACK;
        record->trackRect = CalcThumbTrackRect(*record);
        // Kept as the place the thumb returns to when the pointer strays too far.
        s.dragStart = s.thumbStart;
        record->lastPixel = s.thumbStart;
        record->position = record->newPosition = s.position;
        // The offset keeps the grabbed point under the pointer: a thumb at 106 pressed at 110
        // gives -4, so moving to 130 puts the thumb at 126.
        record->dragging = 1;
        // With Shift the thumb's centre jumps to the pointer.
        record->dragOffset = shift ? -(s.size / 2) : s.dragStart - p;
        s.hotPart = ScrollPartThumb;
        SetCapture(window);
        SendScrollMessage(record->messageLParam, record->target, SB_THUMBTRACK, record->position, s.vertical != 0);
    }
    SetCapture(window);
    if (!thumb) record->trackRect = r;

    if (record->dragging)
        OnThumbTrackInput(WM_LBUTTONDOWN, x, y);
    else
        OnScrollTrackInput(WM_LBUTTONDOWN, x, y);

    MSG msg;
    // The handlers end the loop by clearing the target through EndScrollTracking. Losing the
    // capture to another window ends it too.
    while (tracking && tracking->target && GetCapture() == window) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program's own loop has to see the quit.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kScrollRepeatTimer) {
            OnScrollRepeatTimer();
        } else if (msg.message >= WM_MOUSEFIRST && msg.message <= 0x209 && tracking) {
            // Mouse messages are consumed here and not dispatched. The message's screen point is
            // converted to the coordinates the bar was laid out in.
            POINT point = msg.pt;
            if (tracking->windowCoords)
                point = ScreenToWindow(point);
            else
                ::ScreenToClient(window, &point);
            if (tracking->dragging)
                OnThumbTrackInput(msg.message, point.x, point.y);
            else
                OnScrollTrackInput(msg.message, point.x, point.y);
        } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The record is freed on every way out of the loop; the timer is still set here when the loop
    // ended without EndScrollTracking.
    if (tracking) {
        if (tracking->timerId) KillTimer(window, tracking->timerId);
        delete tracking;
        tracking = nullptr;
    }
    if (GetCapture() == window) ReleaseCapture();
    s.hotPart = ScrollPartNone;
    // Drawn after tracking is cleared, so the layout is read afresh and the thumb settles where
    // the program really put it.
    DrawScrollBar(s);
}

void SkinWindow::OnScrollTrackInput(UINT message, int x, int y) {
    ScrollTrackState* record = tracking;
    if (!record) return;
    // Zero is let through because the repeat timer uses it to refresh the inside state without a
    // mouse message.
    if (message && (message < 0x200 || message > 0x2FF)) return;
    ScrollBarState& s = *record->state;
    // The thumb moves as pages are scrolled, so the live part of the track is cut back to its
    // current edge. Once the thumb reaches the pointer, the point is outside and the paging stops.
    if (record->scrollCode == SB_PAGEUP) {
        if (s.vertical)
            record->trackRect.bottom = s.thumbStart;
        else
            record->trackRect.right = s.thumbStart;
    } else if (record->scrollCode == SB_PAGEDOWN) {
        if (s.vertical)
            record->trackRect.top = s.thumbEnd;
        else
            record->trackRect.left = s.thumbEnd;
    }
    const POINT p = {x, y};
    const int inside = PtInRect(&record->trackRect, p) ? 1 : 0;
    const bool changed = inside != record->pressedLook;
    if (changed) {
        record->pressedLook = inside;
        DrawScrollBar(s);
    }
    UINT delay = 0;
    if (message == WM_LBUTTONDOWN) {
        record->timerId = 0;
        // The first repeat waits longer than the later ones: with a double-click time of 500 ms it
        // comes after 400 ms, the rest every 50 ms.
        delay = GetDoubleClickTime() * 4 / 5;
    } else if (message == WM_MOUSEMOVE) {
        delay = GetDoubleClickTime() / 10;
    } else if (message == WM_LBUTTONUP) {
        EndScrollTracking();
        return;
    } else {
        return;
    }
    // Only entering the part sends a message from here; moving within it leaves the repeats to the
    // timer. Leaving does not stop the timer, which then ticks without sending.
    if (inside && changed) {
        record->timerId = SetTimer(GetHwnd(), kScrollRepeatTimer, delay, nullptr);
        SendScrollMessage(record->messageLParam, record->target, record->scrollCode, 0, s.vertical != 0);
    }
}

void SkinWindow::OnScrollRepeatTimer() {
    ScrollTrackState* record = tracking;
    if (!record) return;
    POINT p;
    GetCursorPos(&p);
    if (record->windowCoords)
        p = ScreenToWindow(p);
    else
        ::ScreenToClient(GetHwnd(), &p);
    // The pointer may be still while the bar changes beneath it, so the inside state is worked out
    // again before each repeat.
    OnScrollTrackInput(0, p.x, p.y);
    if (tracking && record->pressedLook) {
        // Setting the same timer again replaces the long first delay with the short one.
        record->timerId = SetTimer(GetHwnd(), kScrollRepeatTimer, GetDoubleClickTime() / 10, nullptr);
        SendScrollMessage(record->messageLParam, record->target, record->scrollCode, 0, record->state->vertical != 0);
    }
}

void SkinWindow::OnThumbTrackInput(UINT message, int x, int y) {
    ScrollTrackState* record = tracking;
    if (!record || !record->state) return;
    if (message < 0x200 || message > 0x2FF) return;
    ScrollBarState& s = *record->state;
    const POINT point = {x, y};
    int p;
    if (PtInRect(&record->trackRect, point)) {
        p = record->dragOffset + (s.vertical ? y : x);
        if (p < s.origin) p = s.origin;
        if (p > s.origin + s.travel) p = s.origin + s.travel;
    } else {
        p = s.dragStart;
    }
    OnThumbDrag(p);
    record->pressedLook = 1;
    // The key state also ends the drag when the button is up but its release message was not seen
    // here.
    if (message == WM_LBUTTONUP || GetKeyState(VK_LBUTTON) >= 0) EndScrollTracking();
}

void SkinWindow::OnThumbDrag(int p) {
    ScrollTrackState* record = tracking;
    if (!record || p == record->lastPixel) return;
    ScrollBarState& s = *record->state;
    record->newPosition = ThumbPosFromPoint(s, p);
    // A message goes out only when the position changes, so several pixels may share one. At the
    // end of the travel the limits are read again after each send, since the target may have
    // changed the bar while handling it; the loop stops once the position holds.
    while (record->newPosition != record->position) {
        SendScrollMessage(record->messageLParam, record->target, SB_THUMBTRACK, record->newPosition, s.vertical != 0);
        record->position = record->newPosition;
        if (p < s.origin + s.travel) break;
        p = s.origin + s.travel;
        record->newPosition = ThumbPosFromPoint(s, p);
    }
    s.thumbStart = p;
    s.thumbEnd = p + s.size;
    record->lastPixel = p;
    DrawScrollBar(s);
}

// Finishes the tracking but leaves the record for TrackScrollBar to free. A drag reports its last
// position first, then both kinds of tracking send SB_ENDSCROLL. The target is cleared last
// because these sends still need it.
void SkinWindow::EndScrollTracking() {
    ScrollTrackState* record = tracking;
    if (!record) return;
    HWND window = GetHwnd();
    record->scrollCode = 0;
    if (GetCapture() == window) ReleaseCapture();
    const bool vertical = record->state->vertical != 0;
    if (record->dragging) {
        SendScrollMessage(record->messageLParam, record->target, SB_THUMBPOSITION, record->position, vertical);
        DrawScrollBar(*record->state);
    } else if (record->timerId) {
        KillTimer(window, record->timerId);
        record->timerId = 0;
    }
    SendScrollMessage(record->messageLParam, record->target, SB_ENDSCROLL, 0, vertical);
    record->target = nullptr;
}
