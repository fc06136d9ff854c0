/*
 * Draws the progress bar from the theme while the control itself keeps the range and position,
 * which Paint asks back by message. Painting is buffered and covers the whole client area, in one
 * of two ways: a marquee placed by marqueeOffset, or a bar filled in proportion to the position.
 * PBM_SETMARQUEE resets the offset and starts the timer; its ticks and PBM_STEPIT advance the
 * offset and invalidate the window. AdvanceMarquee and Paint must read chunk and gap sizes alike,
 * or the steps would no longer match the chunks drawn.
 */
#include "skin/window/controls/SkinProgress.h"

#include <commctrl.h>

#include <new>

#include "skin/theme/SkinThemeData.h"
#include "skin/window/controls/ControlSkin.h"
#include "skin/theme/UxThemeApi.h"
#include "skin/window/SkinManager.h"
#include "ui/framework/Gdi.h"

namespace {

enum ProgressPart { kBar = 1, kBarVert = 2, kChunk = 3, kChunkVert = 4 };
const int kSizingMargins = 3601;
const int kChunkSize = 2411;
const int kSpaceSize = 2412;
// The control's own marquee period when the caller leaves it to the control.
const int kDefaultMarqueeMs = 30;
// A marquee of one smooth block: its length, and how far it moves per step.
const int kSmoothBlock = 40;
const int kSmoothStep = 8;
const UINT kFrameChanged = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;

}  // namespace

SkinProgress::SkinProgress() : marqueeOffset(0), marqueeInterval(0) { SkinObject::classList = L"PROGRESS"; }

SkinObject* SkinProgress::CreateInstance() { return new (std::nothrow) SkinProgress; }

LRESULT SkinProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(wParam, lParam);
    case WM_PAINT: {
        PaintDC dc(GetHwnd(), reinterpret_cast<HDC>(wParam));
        Paint(dc.Get());
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint fills the whole client area itself and a
        // separate erase would flicker.
        return 1;
    case WM_TIMER:
        OnTimer(wParam);
        return SkinWindow::WindowProc(message, wParam, lParam);
    case WM_PRINTCLIENT:
        // Not as WM_PRINT: the system's WM_PRINT sends WM_PRINTCLIENT back,
        // and the two would call each other until the stack ran out.
        return OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
    case PBM_SETPOS: {
        // The control stores the new position first; the later paint reads it back with
        // PBM_GETPOS.
        const LRESULT result = Default();
        InvalidateNoErase(GetHwnd());
        return result;
    }
    case PBM_STEPIT:
        if (WindowStyle(GetHwnd()) & PBS_MARQUEE) {
            AdvanceMarquee(1);
            return 1;
        }
        return Default();
    case PBM_SETMARQUEE:
        return OnSetMarquee(wParam, lParam);
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

LRESULT SkinProgress::OnCreate(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = SkinWindow::OnCreate(wParam, lParam);
    if (result == -1) return -1;
    HWND window = GetHwnd();
    if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_STATICEDGE) && manager && manager->enabled)
        SetStaticEdge(false);
    return 0;
}

void SkinProgress::SetStaticEdge(bool wanted) {
    HWND window = GetHwnd();
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, wanted ? (ex | WS_EX_STATICEDGE) : (ex & ~WS_EX_STATICEDGE));
    // A changed edge style takes effect on the window's frame only after SWP_FRAMECHANGED makes
    // the system recalculate the non-client area.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, kFrameChanged);
}

void SkinProgress::OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) {
    SkinWindow::OnSkinChanged(wasEnabled, isEnabled);
    // The sunken edge belongs only to the system's classic look.
    bool unwanted = manager && manager->enabled;
    // With the skin off, the edge is still unwanted while the system's own visual style is active.
    if (!unwanted) {
        UxThemeHandle system;
        unwanted = UxThemeApi::IsThemeActive(system) != FALSE;
    }
    const bool present = (GetWindowLongPtrW(GetHwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE) != 0;
    // Equality is the mismatch here: an edge present but unwanted is removed, and one absent but
    // wanted is put back. Otherwise the style is left alone.
    if (present == unwanted) SetStaticEdge(!unwanted);
}

LRESULT SkinProgress::OnPrintClient(HDC dc, LPARAM flags) {
    // A request that does not include the client area is left to the control. A null device
    // context is answered with 1 and nothing is drawn.
    if (!(flags & PRF_CLIENT)) return Default();
    if (dc) Paint(dc);
    return 1;
}

LRESULT SkinProgress::OnSetMarquee(WPARAM on, LPARAM interval) {
    HWND window = GetHwnd();
    marqueeOffset = 0;
    marqueeInterval = 0;
    if (!(WindowStyle(window) & PBS_MARQUEE)) return Default();
    // The old timer goes first, so a call that switches the marquee off needs nothing more, and a
    // new period does not run beside the old one.
    KillTimer(window, kMarqueeTimer);
    // An interval of 0 asks for the control's default period, as the system
    // control reads it.
    int period = static_cast<int>(interval);
    if (period == 0) period = kDefaultMarqueeMs;
    // A negative interval leaves the marquee stopped, just as a zero in on does.
    if (on && period >= 1) {
        marqueeInterval = period;
        SetTimer(window, kMarqueeTimer, static_cast<UINT>(period), nullptr);
    }
    return 1;
}

void SkinProgress::OnTimer(UINT_PTR id) {
    // Ticks of other timers, and a late tick after the marquee style was taken away, move nothing.
    if (id != kMarqueeTimer || !(WindowStyle(GetHwnd()) & PBS_MARQUEE)) return;
    // A fast period moves two steps a tick, so the marquee keeps its pace.
    AdvanceMarquee(marqueeInterval < 51 ? 2 : 1);
}

RECT SkinProgress::ContentRect(const RECT& client, bool vertical) {
    RECT content = client;
    if (SkinThemeData* theme = OpenThemeData()) {
        // The rectangle holds four widths to take off the sides, not coordinates. Without a theme
        // the client area is returned whole.
        RECT m = {0, 0, 0, 0};
        theme->GetRect(vertical ? kBarVert : kBar, 0, kSizingMargins, 0, 0, 0, 0, m);
        content.left += m.left;
        content.top += m.top;
        content.right -= m.right;
        content.bottom -= m.bottom;
    }
    return content;
}

void SkinProgress::AdvanceMarquee(int steps) {
    HWND window = GetHwnd();
    const RECT c = ContentRect(SkinClientRect(window), (WindowStyle(window) & PBS_VERTICAL) != 0);
    SkinThemeData* theme = OpenThemeData();
    // The fallback is two thirds of the content height: a height of 12 gives a chunk of 8, which
    // with a gap of 2 makes a step of 10 pixels.
    int chunk = theme ? theme->GetInt(0, 0, kChunkSize, (c.bottom - c.top) * 2 / 3) : (c.bottom - c.top) * 2 / 3;
    const int space = theme ? theme->GetInt(0, 0, kSpaceSize, 2) : 2;
    // A chunk of 1 without a gap selects the smooth block, which would crawl if it moved by its
    // chunk size.
    if (chunk == 1 && space == 0) chunk = kSmoothStep;
    marqueeOffset += (chunk + space) * steps;
    // The overrun is carried over to the left side: with c.left at 3 and c.right at 197, an offset
    // of 200 becomes 6.
    if (marqueeOffset > c.right) marqueeOffset = marqueeOffset - c.right + c.left;
    InvalidateNoErase(window);
}

void SkinProgress::Paint(HDC target) {
    HWND window = GetHwnd();
    const RECT k = SkinClientRect(window);
    BufferedDC buffer(target, &k);
    HDC dc = buffer.Get();
    FillSolidRect(dc, k, GetSysColor(COLOR_BTNFACE));
    const DWORD style = WindowStyle(window);
    const bool vertical = (style & PBS_VERTICAL) != 0;
    const int chunkPart = vertical ? kChunkVert : kChunk;
    SkinThemeData* theme = OpenThemeData();
    // Without a theme, painting ends with the plain face colour.
    if (!theme) return;
    theme->DrawBackground(dc, vertical ? kBarVert : kBar, 0, &k);
    const RECT c = ContentRect(k, vertical);
    auto draw = [&](const RECT& r) { theme->DrawBackground(dc, chunkPart, 0, &r); };

    if (style & PBS_MARQUEE) {
        // The marquee runs along x, also on a vertical bar.
        const int chunk = theme->GetInt(0, 0, kChunkSize, (c.bottom - c.top) * 2 / 3);
        const int space = theme->GetInt(0, 0, kSpaceSize, 2);
        int x = c.left + marqueeOffset;
        if (chunk == 1 && space == 0) {
            // A block that runs over the right edge is split and its rest drawn at the left. For
            // content from 3 to 197 and x at 170, the overflow is 13: one piece covers 3 to 16,
            // the other 170 to 197, together 40 pixels.
            const int overflow = x + kSmoothBlock - c.right;
            if (overflow > 0) draw(RECT{c.left, c.top, c.left + overflow, c.bottom});
            draw(RECT{x, c.top, overflow > 0 ? c.right : x + kSmoothBlock, c.bottom});
            return;
        }
        // Five chunks form the marquee. One that reaches the right edge is cut off there, and the
        // next starts at the left: with chunk 8, gap 2 and content from 3 to 197, x at 183 gives
        // 183 to 191, 193 to 197, then 3 to 11.
        for (int i = 0; i < 5; ++i) {
            if (x >= c.right) x = c.left;
            const int end = x + chunk < c.right ? x + chunk : c.right;
            draw(RECT{x, c.top, end, c.bottom});
            x = end + space;
        }
        return;
    }

    PBRANGE range = {};
    SendMessageW(window, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    const int pos = static_cast<int>(SendMessageW(window, PBM_GETPOS, 0, 0));
    const int extent = vertical ? c.bottom - c.top : c.right - c.left;
    // Equal limits give 0 instead of a division by zero. MulDiv keeps a 64-bit product, so large
    // ranges do not overflow midway: an extent of 194 at position 50 of 0 to 100 gives 97. The two
    // tests below hold positions outside the range to an empty or a full bar.
    int filled = range.iHigh != range.iLow ? MulDiv(extent, pos - range.iLow, range.iHigh - range.iLow) : 0;
    if (filled < 0) filled = 0;
    if (filled > extent) filled = extent;
    int chunk = theme->GetInt(0, 0, kChunkSize, vertical ? (k.right - k.left) * 2 / 3 : (k.bottom - k.top) * 2 / 3);
    const int space = theme->GetInt(0, 0, kSpaceSize, 2);
    if (chunk <= 1 && space == 0) {
        // A vertical bar grows upwards from the bottom edge.
        draw(vertical ? RECT{c.left, c.bottom - filled, c.right, c.bottom} : RECT{c.left, c.top, c.left + filled, c.bottom});
        return;
    }
    // A chunk of 0 beside a real gap would be drawn with no width.
    if (chunk == 0) chunk = 1;
    // Rounds up, so a chunk that is begun is shown whole: 97 pixels with chunk 8 and gap 2 give
    // 106 / 10 = 10 chunks, 1 pixel gives one and 0 gives none.
    const int n = (filled + space + chunk - 1) / (chunk + space);
    if (vertical) {
        int bottom = c.bottom;
        for (int i = 0; i < n && bottom > k.top; ++i) {
            const int top = bottom - chunk <= k.top ? k.top + 1 : bottom - chunk;
            draw(RECT{c.left, top, c.right, bottom});
            bottom = top - space;
        }
    } else {
        int left = c.left;
        for (int i = 0; i < n && left < k.right; ++i) {
            // The limit is the client edge k, not the content edge c, and the last chunk stops one
            // pixel short of it: with k.right at 200, a chunk of 8 from 193 ends at 199.
            const int right = left + chunk >= k.right ? k.right - 1 : left + chunk;
            draw(RECT{left, c.top, right, c.bottom});
            left = right + space;
        }
    }
}
