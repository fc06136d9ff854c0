/*
 * Helpers that query a control's window, draw theme parts and emboss disabled images, keeping no
 * state between calls. Theme and metrics pointers may be null: drawing then does nothing or turns
 * to plain GDI, and sizes and brushes come from the system. The longest path is DrawDisabledImage,
 * which renders the image over white, thresholds its pixels into a monochrome mask and hands that
 * to DrawEmbossedMask, whose two brushes come from ThemedBrush.
 */
#include "skin/window/controls/ControlSkin.h"

#include <commctrl.h>

#include <vector>

#include "foundation/String.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinThemeData.h"

RECT SkinClientRect(HWND window) {
    RECT rect = {0, 0, 0, 0};
    if (IsWindow(window)) GetClientRect(window, &rect);
    return rect;
}

BOOL RequestMouseLeave(HWND window) {
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    track.dwHoverTime = HOVER_DEFAULT;
    return _TrackMouseEvent(&track);
}

// PtInRect leaves out the right and bottom edges: in a client 100 wide, x = 99 is inside and x =
// 100 is not. A window that is gone gives false.
bool PointInClient(HWND window, int x, int y) {
    const RECT client = SkinClientRect(window);
    const POINT point = {x, y};
    return PtInRect(&client, point) != FALSE;
}

LRESULT QueryUiState(HWND window) { return SendMessageW(window, WM_QUERYUISTATE, 0, 0); }

void GetControlText(HWND window, String& text) {
    text.Empty();
    const int length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    if (length <= 0) return;
    wchar_t* buffer = text.GetBuffer(length + 1);
    if (!buffer) return;
    // The count passed includes the terminating null, the answer does not: for 5 characters the
    // buffer holds 6 and at most 5 are reported. An answer outside 0 to length leaves the text
    // empty.
    const int copied = static_cast<int>(SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer)));
    text.ReleaseBuffer(copied >= 0 && copied <= length ? copied : 0);
}

SIZE SpaceExtent(HDC dc) {
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, L" ", 1, &size);
    return size;
}

void DrawThemePart(SkinThemeData* theme, HDC dc, int part, int state, const RECT& rect) {
    if (theme) theme->DrawBackground(dc, part, state, &rect);
}

void DrawThemePartText(SkinThemeData* theme, HDC dc, int part, int state, const String& text, UINT format,
                       const RECT& rect) {
    if (theme) {
        theme->DrawText(dc, part, state, text, format, rect);
        return;
    }
    RECT area = rect;
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, text.GetLength(), &area, format);
}

EdgeSizes GetEdgeSizes(const SkinMetrics* metrics) {
    if (metrics) return {metrics->cxBorder, metrics->cyBorder, metrics->cxEdge, metrics->cyEdge};
    return {GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER), GetSystemMetrics(SM_CXEDGE),
            GetSystemMetrics(SM_CYEDGE)};
}

HBRUSH ThemedBrush(const SkinMetrics* metrics, int index) {
    // A bad index or an empty slot falls through to the system brush. Either brush is borrowed, so
    // callers must not delete it.
    if (metrics && index >= 0 && index < SkinMetrics::kColorCount && metrics->brushes[index])
        return metrics->brushes[index];
    return GetSysColorBrush(index);
}

void DrawEmbossedMask(HDC dc, HDC mask, int x, int y, int cx, int cy, const SkinMetrics* metrics) {
    // The brush where the mask is black, the target kept where it is white.
    const DWORD kRopPSDPxax = 0x00B8074A;
    // A blit from a monochrome DC turns 0 bits into the text colour and 1 bits into the background
    // colour. The raster operation needs all zeros and all ones there, hence black and white.
    const COLORREF oldText = SetTextColor(dc, 0);
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(dc, ThemedBrush(metrics, COLOR_BTNHIGHLIGHT));
    BitBlt(dc, x + 1, y + 1, cx, cy, mask, 0, 0, kRopPSDPxax);
    SelectObject(dc, ThemedBrush(metrics, COLOR_BTNSHADOW));
    BitBlt(dc, x, y, cx, cy, mask, 0, 0, kRopPSDPxax);
    SelectObject(dc, oldBrush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

void DrawDisabledImage(HDC dc, HANDLE image, bool icon, int x, int y, int cx, int cy, const SkinMetrics* metrics) {
    if (!image || cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return;
    // The image over white in true colour, where an icon's alpha blends as it
    // should (Wine's DrawState draws an alpha icon into its monochrome mask
    // as a solid square).
    BITMAPINFO info = {};
    // The negative height stores rows top down, the order in which the mask is built, and 32-bit
    // pixels leave no row padding, so row * cx + column finds a pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour || !bits) {
        if (colour) DeleteObject(colour);
        return;
    }
    HDC colourDc = CreateCompatibleDC(dc);
    HGDIOBJ oldColour = SelectObject(colourDc, colour);
    PatBlt(colourDc, 0, 0, cx, cy, WHITENESS);
    if (icon) {
        DrawIconEx(colourDc, 0, 0, static_cast<HICON>(image), cx, cy, 0, nullptr, DI_NORMAL);
    } else {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ oldSource = SelectObject(source, image);
        BitBlt(colourDc, 0, 0, cx, cy, source, 0, 0, SRCCOPY);
        SelectObject(source, oldSource);
        DeleteDC(source);
    }
    // GDI may still hold drawing calls in its batch; they must be finished before the pixels are
    // read directly.
    GdiFlush();
    // Dark pixels are the ink the embossed image shows, light ones the
    // ground: black and white of a monochrome mask, rows of whole words.
    const int stride = (cx + 15) / 16 * 2;
    // CreateBitmap expects rows padded to 16 bits: 17 pixels take (17 + 15) / 16 * 2 = 4 bytes.
    // Bits start at 0, which is ink.
    std::vector<BYTE> maskBits(static_cast<size_t>(stride) * cy, 0);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    for (int row = 0; row < cy; ++row) {
        for (int column = 0; column < cx; ++column) {
            const DWORD p = pixels[static_cast<size_t>(row) * cx + column];
            const int luminance = (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF)) / 1000;
            // The leftmost pixel is the highest bit: column 10 sets 0x20 in byte 1. Pure yellow
            // has luminance 225 and becomes ground; pure green has 149 and stays ink.
            if (luminance >= 192) maskBits[static_cast<size_t>(row) * stride + column / 8] |= 0x80 >> (column % 8);
        }
    }
    // A bitmap cannot be deleted while selected into a DC, so it is taken out first; the same DC
    // then carries the mask.
    SelectObject(colourDc, oldColour);
    DeleteObject(colour);
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, maskBits.data());
    if (mask) {
        HGDIOBJ oldMask = SelectObject(colourDc, mask);
        DrawEmbossedMask(dc, colourDc, x, y, cx, cy, metrics);
        SelectObject(colourDc, oldMask);
        DeleteObject(mask);
    }
    DeleteDC(colourDc);
}
