#pragma once
// Edges, frame controls and the small fills the skins draw with, in the
// theme's colours and border sizes. While a theme is loaded every module's
// DrawEdge and DrawFrameControl come here.

#include <windows.h>

class SkinMetrics;
class SkinThemeData;

// Solid fills go through ExtTextOutW (FillSolidRect, ui/framework/Gdi.h): no
// brush is made.
void SkinFillRectXY(HDC dc, int x, int y, int width, int height, HBRUSH brush);
// A frame n pixels wide inside the rectangle: top and left strips stop n
// pixels short of the far corner, right and bottom run the full length.
void SkinFrameRectColor(HDC dc, const RECT& rect, int n, COLORREF colour);
void SkinFrameRectBrush(HDC dc, const RECT& rect, int n, HBRUSH brush);

// DrawEdge in the metrics' colours; 0 for an edge with both raised and sunken
// bits in one pass (the rectangle is then left alone), and for a diagonal
// edge asked to fill its middle.
BOOL SkinDrawEdge(const SkinMetrics& metrics, HDC dc, RECT* rect, UINT edge, UINT flags);

// One diagonal pass of a diagonal edge; moves the rectangle in by one block.
int DrawEdgeSides(HDC dc, RECT* rect, COLORREF topLeft, COLORREF bottomRight, UINT flags, int cxBorder,
                  int cyBorder);
// A diagonal line as a staircase of solid blocks; MAKELONG(block width, block
// height), 0 for an empty rectangle. direction 1 runs from the bottom-left up,
// -1 from the top-left down.
LONG DrawDiagonalEdge(HDC dc, const RECT& rect, int direction, int thickness, UINT flags, COLORREF colour,
                      int cxBorder, int cyBorder);

// DrawFrameControl for scroll-bar arrows, the size grip and plain push
// buttons, from the theme class "SCROLLBAR" (scrollBarTheme, null draws no
// part) and the metrics' colours: 1 when drawn, 0 when the system has to.
BOOL SkinDrawFrameControl(const SkinMetrics& metrics, SkinThemeData* scrollBarTheme, HDC dc, RECT* rect, UINT type,
                          UINT state);
// The same with the current theme.
BOOL SkinDrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
