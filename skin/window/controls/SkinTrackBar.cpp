/*
 * Paints a trackbar in the control's place, while range, tics, selection and thumb position stay
 * with the control and are asked for by message. Paint drives the work: it notifies the parent,
 * fills the background, runs UpdateLayout and then draws tics, channel and thumb into one buffer.
 * UpdateLayout has to come before the drawing methods, because they read the style, travel and
 * travelLength it stores. Tics are placed in a horizontal frame and turned only at the moment of
 * filling. Mouse messages maintain the hot flag that helps choose the thumb's state.
 */
#include "skin/window/controls/SkinTrackBar.h"

#include <new>

#include "skin/theme/SkinThemeData.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

namespace {

// These values go straight to the theme as part numbers, so they can't be renumbered or reordered
// freely.
enum TrackBarPart {
    kTrack = 1,
    kTrackVert = 2,
    kThumb = 3,
    kThumbBottom = 4,
    kThumbTop = 5,
    kThumbVert = 6,
    kThumbLeft = 7,
    kThumbRight = 8,
    kTics = 9,
    kTicsVert = 10,
};
const int kColorProperty = 204;

// Focus counts only while the window's UI state allows focus marks, so a mouse user may see
// neither the focus rectangle nor the focused thumb.
bool FocusShown(HWND window) {
    return GetFocus() == window && !(QueryUiState(window) & UISF_HIDEFOCUS);
}

// Mirrors a rectangle between the real and the horizontal frame; applying it twice gives the
// original back.
RECT Exchanged(const RECT& r) { return RECT{r.top, r.left, r.bottom, r.right}; }

}  // namespace

// For a vertical control a tic at (10, 4) of size 1 by 3 is filled at (4, 10) with size 3 by 1.
void FillSolidRectOriented(HDC dc, int x, int y, int width, int height, bool vertical, COLORREF colour) {
    if (vertical) FillSolidRectXY(dc, y, x, height, width, colour);
    else FillSolidRectXY(dc, x, y, width, height, colour);
}

SkinTrackBar::SkinTrackBar()
    : hot(0), ticFrequency(1), travel{0, 0, 0, 0}, thumbWidth(0), thumbLength(0), travelLength(1), style(0) {
    SkinObject::classList = L"TRACKBAR";
}

SkinObject* SkinTrackBar::CreateInstance() { return new (std::nothrow) SkinTrackBar; }

LRESULT SkinTrackBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PaintDC dc(GetHwnd(), reinterpret_cast<HDC>(wParam));
        Paint(dc.Get());
        return 0;
    }
    // Reports the background as erased: Paint fills the whole client area itself, and a separate
    // erase would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return SkinWindow::WindowProc(message, wParam, lParam);
    case WM_MOUSELEAVE:
        OnMouseMove(-1, -1);
        return 0;
    case WM_PRINTCLIENT:
        return OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
    // The frequency is copied on its way to the control because no trackbar message reads it back,
    // and DrawTicRow needs it to thin out the tics.
    case TBM_SETTICFREQ:
        ticFrequency = static_cast<int>(wParam);
        return Default();
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

// The point is tested against the thumb as the control reports it now. WM_MOUSELEAVE carries no
// position and passes (-1, -1), which lies off the thumb and so clears the flag. Only a change
// repaints, and the leave message is requested just on entering the thumb.
void SkinTrackBar::OnMouseMove(int x, int y) {
    HWND window = GetHwnd();
    RECT thumb = {0, 0, 0, 0};
    if (IsWindow(window)) SendMessageW(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int now = PtInRect(&thumb, POINT{x, y}) ? 1 : 0;
    if (now == hot) return;
    hot = now;
    InvalidateNoErase(window);
    if (hot) RequestMouseLeave(window);
}

LRESULT SkinTrackBar::OnPrintClient(HDC dc, LPARAM flags) {
    if (!(flags & PRF_CLIENT)) return Default();
    if (dc) Paint(dc);
    return 1;
}

// Needs a current travel and travelLength. The last position falls on the last pixel inside
// travel, hence travelLength - 1: with left 10, length 101 and range 0 to 10, position 5 gives 10
// + 5 * 100 / 10 = 60. An empty range returns the left end and avoids a division by zero.
int SkinTrackBar::PositionToPixel(int position) const {
    HWND window = GetHwnd();
    const int lo = static_cast<int>(SendMessageW(window, TBM_GETRANGEMIN, 0, 0));
    const int hi = static_cast<int>(SendMessageW(window, TBM_GETRANGEMAX, 0, 0));
    if (lo == hi) return travel.left;
    return travel.left + MulDiv(position - lo, travelLength - 1, hi - lo);
}

// The length is both input and output. The "| 1" keeps the width odd, so the thumb has a middle
// pixel: length 20 gives width 11. With a selection range, a fixed length of 20 keeps its length
// and gets width 9, while a free one keeps width 11 and grows by 2 * 11 / 9 = 2 to 22.
void SkinTrackBar::CalcThumbSize(DWORD trackStyle, int& length, int& width) {
    const int edges = 2 * GetSystemMetrics(SM_CXEDGE);
    if (length < edges) length = edges;
    width = (length / 2) | 1;
    if (trackStyle & TBS_ENABLESELRANGE) {
        if (trackStyle & TBS_FIXEDLENGTH) width = (9 * length / 20) | 1;
        else length += 2 * width / 9;
    }
}

void SkinTrackBar::UpdateLayout() {
    HWND window = GetHwnd();
    style = WindowStyle(window);
    RECT r = SkinClientRect(window);
    // From here on r.bottom is the extent across the channel, whichever way the control lies.
    if (IsVertical()) r = Exchanged(r);
    int length = 0, width = 0;
    if (style & TBS_FIXEDLENGTH) {
        length = static_cast<int>(SendMessageW(window, TBM_GETTHUMBLENGTH, 0, 0));
        CalcThumbSize(style, length, width);
    } else {
        length = 4 * GetSystemMetrics(SM_CYHSCROLL) / 3;
        if (length > 2 * GetSystemMetrics(SM_CXEDGE) && r.bottom < length) {
            length = r.bottom - 3 * GetSystemMetrics(SM_CYEDGE);
            if (style & TBS_ENABLESELRANGE) length = length * 3 / 4;
            CalcThumbSize(style, length, width);
        }
        CalcThumbSize(style, length, width);
    }
    // Tics above the thumb need a strip of 8 pixels, which pushes the thumb down; tics below need
    // no offset.
    const bool ticsAbove = (style & (TBS_TOP | TBS_BOTH)) && !(style & TBS_NOTICKS);
    const int thumbTop = (ticsAbove ? r.top + 8 : r.top) + 2;
    // Leaves a thumb's width plus 2 pixels free at both ends: a client 200 wide with a thumb 11
    // wide gives travel from 13 to 187, so travelLength is 174. The length is kept at 1 or more
    // for very narrow controls.
    travel = RECT{r.left + width + 2, thumbTop, r.right - 2 - width, thumbTop + length};
    travelLength = travel.right - travel.left > 1 ? travel.right - travel.left : 1;
    thumbWidth = width;
    thumbLength = length;
}

// y is the edge nearest the thumb, so an upward tic starts 3 pixels higher and both directions
// grow away from it.
void SkinTrackBar::DrawTic(HDC dc, int x, int y, int direction, COLORREF colour) const {
    FillSolidRectOriented(dc, x, direction < 0 ? y - 3 : y, 1, 3, IsVertical(), colour);
}

void SkinTrackBar::DrawTicRow(HDC dc, int direction, int y) {
    HWND window = GetHwnd();
    SkinThemeData* theme = OpenThemeData();
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const COLORREF colour = theme ? theme->GetColor(IsVertical() ? kTicsVert : kTics, 1, kColorProperty, text) : text;
    // The end tics are a pixel longer than the others.
    for (int x : {travel.left, travel.right - 1}) {
        // The second tic is shifted by one pixel along the direction, so the two overlap into one
        // of 4 pixels.
        DrawTic(dc, x, y, direction, colour);
        DrawTic(dc, x, y + direction, direction, colour);
    }
    // The control counts its two end tics in TBM_GETNUMTICS; the array holds
    // only the others. Its private block may be larger than the tics in it.
    const DWORD* tics = reinterpret_cast<const DWORD*>(SendMessageW(window, TBM_GETPTICS, 0, 0));
    const int count = static_cast<int>(SendMessageW(window, TBM_GETNUMTICS, 0, 0)) - 2;
    if (tics && ticFrequency != 0) {
        for (int k = 0; k < count; ++k) {
            // The array starts at the first inner tic, so k + 1 is the tic's number from the
            // start: with frequency 5, entries 4 and 9 are drawn.
            if ((k + 1) % ticFrequency == 0)
                DrawTic(dc, PositionToPixel(static_cast<int>(tics[k])), y, direction, colour);
        }
    }
    if (!(style & TBS_ENABLESELRANGE)) return;
    const int selStart = static_cast<int>(SendMessageW(window, TBM_GETSELSTART, 0, 0));
    const int selEnd = static_cast<int>(SendMessageW(window, TBM_GETSELEND, 0, 0));
    if (selStart >= selEnd || selEnd < static_cast<int>(SendMessageW(window, TBM_GETRANGEMIN, 0, 0))) return;
    // Two wedges that open toward the selection's inside.
    const int x0 = PositionToPixel(selStart), x1 = PositionToPixel(selEnd);
    // The columns at distance 0, 1 and 2 outside each end are 3, 2 and 1 pixels tall. Below the
    // thumb their tops move down with k; above it they share the top row.
    for (int k = 0; k < 3; ++k) {
        const int top = direction > 0 ? y + k : y - 3;
        FillSolidRectOriented(dc, x0 - k, top, 1, 3 - k, IsVertical(), text);
        FillSolidRectOriented(dc, x1 + k, top, 1, 3 - k, IsVertical(), text);
    }
}

void SkinTrackBar::DrawTics(HDC dc) {
    if (style & TBS_NOTICKS) return;
    if ((style & TBS_BOTH) || !(style & TBS_TOP)) DrawTicRow(dc, 1, travel.bottom + 1);
    if (style & (TBS_TOP | TBS_BOTH)) DrawTicRow(dc, -1, travel.top - 1);
}

void SkinTrackBar::DrawChannel(HDC dc) {
    RECT channel = {0, 0, 0, 0};
    // Unlike the channel, the thumb rectangle that DrawThumb asks for is used without an exchange.
    SendMessageW(GetHwnd(), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // The control reports a vertical channel as if it lay horizontally.
    if (IsVertical()) channel = Exchanged(channel);
    if (SkinThemeData* theme = OpenThemeData())
        theme->DrawBackground(dc, IsVertical() ? kTrackVert : kTrack, 1, &channel);
}

void SkinTrackBar::DrawThumb(HDC dc) {
    if (style & TBS_NOTHUMB) return;
    HWND window = GetHwnd();
    RECT thumb = {0, 0, 0, 0};
    SendMessageW(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int part;
    if (style & TBS_BOTH) part = IsVertical() ? kThumbVert : kThumb;
    else if (IsVertical()) part = (style & TBS_LEFT) ? kThumbLeft : kThumbRight;
    else part = (style & TBS_TOP) ? kThumbTop : kThumbBottom;
    // Later tests override earlier ones: disabled (5) beats captured (3), which beats focused (4),
    // which beats hot (2). Capture stands for a thumb being dragged.
    int state = hot ? 2 : 1;
    if (GetCapture() == window) state = 3;
    else if (FocusShown(window)) state = 4;
    if (!IsWindowEnabled(window)) state = 5;
    if (SkinThemeData* theme = OpenThemeData()) theme->DrawBackground(dc, part, state, &thumb);
}

// Without a parent the answer is 0, which equals CDRF_DODEFAULT, so painting goes on with no
// further notifications.
LRESULT SkinTrackBar::Notify(NMCUSTOMDRAW& draw) {
    HWND window = GetHwnd();
    HWND parent = GetParent(window);
    if (!parent) return 0;
    draw.hdr.hwndFrom = window;
    draw.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
    draw.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
    return SendMessageW(parent, WM_NOTIFY, draw.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
}

void SkinTrackBar::Paint(HDC target) {
    HWND window = GetHwnd();
    const RECT k = SkinClientRect(window);
    BufferedDC buffer(target, &k);
    HDC dc = buffer.Get();
    // x64: the record is this build's NMCUSTOMDRAW; a 32-bit-sized one would
    // leave the parent reading past its end.
    NMCUSTOMDRAW draw = {};
    draw.dwDrawStage = CDDS_PREPAINT;
    draw.hdc = dc;
    // The answer is kept for the whole paint: it decides whether the parent hears about the single
    // pieces and about the end.
    const LRESULT answer = Notify(draw);

    FillParentBackground(dc, k, WM_CTLCOLORSTATIC);
    if (FocusShown(window)) {
        SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawFocusRect(dc, &k);
    }
    // Recomputed at every paint, so size, style and metric changes need no tracking of their own.
    UpdateLayout();
    // The order is the stacking order: the thumb comes last and covers the channel.
    const struct {
        DWORD_PTR item;
        void (SkinTrackBar::*draw)(HDC);
    } pieces[] = {{TBCD_TICS, &SkinTrackBar::DrawTics},
                  {TBCD_CHANNEL, &SkinTrackBar::DrawChannel},
                  {TBCD_THUMB, &SkinTrackBar::DrawThumb}};
    const bool items = (answer & CDRF_NOTIFYITEMDRAW) != 0;
    for (const auto& piece : pieces) {
        if (items) {
            NMCUSTOMDRAW item = {};
            item.dwDrawStage = CDDS_ITEMPREPAINT;
            item.hdc = dc;
            item.dwItemSpec = piece.item;
            Notify(item);
        }
        (this->*piece.draw)(dc);
        if (items) {
            // Sent after the piece is drawn and into the same buffer, so what the parent adds lies
            // on top of that piece.
            NMCUSTOMDRAW item = {};
            item.dwDrawStage = CDDS_ITEMPOSTPAINT;
            item.hdc = dc;
            item.dwItemSpec = piece.item;
            Notify(item);
        }
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        NMCUSTOMDRAW post = {};
        post.dwDrawStage = CDDS_POSTPAINT;
        post.hdc = dc;
        Notify(post);
    }
}
