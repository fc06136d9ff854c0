#include "skin/window/controls/ControlSkin.h"

#include <commctrl.h>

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
    if (metrics && index >= 0 && index < SkinMetrics::kColorCount && metrics->brushes[index])
        return metrics->brushes[index];
    return GetSysColorBrush(index);
}
