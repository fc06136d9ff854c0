#pragma once
// What the menus take from the theme's frame drawing: part backgrounds, the
// frame margins of a style and the caption icon of a window.

#include <windows.h>

class SkinSchema;
class SkinThemeData;

int DrawMenuThemePart(SkinThemeData* theme, HDC dc, int part, int state, const RECT& rect);
RECT MenuFrameMargins(SkinSchema* schema, DWORD style, DWORD exStyle);
HICON MenuCaptionIcon(HWND window);
