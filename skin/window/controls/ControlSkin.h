#pragma once
// What the control skins share: the client rectangle of a window that may be
// gone, the request for WM_MOUSELEAVE behind every hot state, and the
// common-controls records the skins fill for the system.

#include <windows.h>

class String;

// The client rectangle, empty once the window no longer exists.
RECT SkinClientRect(HWND window);

// The window's style bits.
inline DWORD WindowStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }
// The font the control was given; null for the system font.
inline HFONT WindowFont(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }

// Repaints the window without erasing: every skin paints its whole client
// area itself.
inline void InvalidateNoErase(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Asks for one WM_MOUSELEAVE. The record's size is that of this build's
// TRACKMOUSEEVENT: a 32-bit size is refused on x64, no leave message ever
// comes and a hot state would stay lit.
BOOL RequestMouseLeave(HWND window);

// True when the point (client coordinates) lies in the client rectangle.
bool PointInClient(HWND window, int x, int y);

// The keyboard-cue bits (UISF_HIDEFOCUS, UISF_HIDEACCEL) the window reports.
LRESULT QueryUiState(HWND window);

// The text a control keeps without passing through its window procedure
// twice: WM_GETTEXT sized by WM_GETTEXTLENGTH.
void GetControlText(HWND window, String& text);

// The size of one space in the DC's font (height used for line metrics).
SIZE SpaceExtent(HDC dc);

class SkinMetrics;
class SkinThemeData;

// A part of the theme; a missing theme class draws nothing, as a part the
// theme does not define.
void DrawThemePart(SkinThemeData* theme, HDC dc, int part, int state, const RECT& rect);
// Theme text of the part; without theme data the text is drawn plainly in the
// DC's colours.
void DrawThemePartText(SkinThemeData* theme, HDC dc, int part, int state, const String& text, UINT format,
                       const RECT& rect);

// The themed border and edge sizes, the system's without metrics.
struct EdgeSizes {
    int cxBorder, cyBorder, cxEdge, cyEdge;
};
EdgeSizes GetEdgeSizes(const SkinMetrics* metrics);
// The themed brush of a system colour, the system's without metrics.
HBRUSH ThemedBrush(const SkinMetrics* metrics, int index);

// A monochrome mask (selected in `mask`) embossed at (x, y): its black pixels
// in the themed highlight one pixel down and right, then in the themed
// shadow in place; white pixels leave the target as it is.
void DrawEmbossedMask(HDC dc, HDC mask, int x, int y, int cx, int cy, const SkinMetrics* metrics);
// A disabled bitmap or icon, embossed as the system draws one: its dark
// pixels are the embossed ink, its light and transparent ones show the
// ground.
void DrawDisabledImage(HDC dc, HANDLE image, bool icon, int x, int y, int cx, int cy, const SkinMetrics* metrics);
