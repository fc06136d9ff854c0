/*
 * Passes menu part drawing and frame margin queries on to the skin schema, and finds a window's
 * caption icon. Each schema helper is a pair of overloads: callers pass the int 0, which matches
 * the int version exactly, so the long version is taken only when the schema lacks the method. A
 * null theme or schema gives 0 or zero margins.
 */
#include "skin/window/menu/MenuTheme.h"

#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"

namespace {

// The schema's frame and part drawing is joining the theme engine; until it
// is there, parts are not drawn and frames have no margins.
template <class Schema>
auto SchemaDrawBackground(Schema* schema, HDC dc, SkinThemeData* data, int part, int state, const RECT* rect, int)
    -> decltype(schema->DrawThemeBackground(dc, data, part, state, rect)) {
    return schema->DrawThemeBackground(dc, data, part, state, rect);
}
template <class Schema>
int SchemaDrawBackground(Schema*, HDC, SkinThemeData*, int, int, const RECT*, long) {
    return 0;
}

template <class Schema>
auto SchemaFrameMargins(Schema* schema, DWORD style, DWORD exStyle, RECT* margins, int)
    -> decltype(schema->CalcFrameMargins(style, exStyle), true) {
    *margins = schema->CalcFrameMargins(style, exStyle);
    return true;
}
template <class Schema>
bool SchemaFrameMargins(Schema*, DWORD, DWORD, RECT*, long) {
    return false;
}

}  // namespace

int DrawMenuThemePart(SkinThemeData* theme, HDC dc, int part, int state, const RECT& rect) {
    if (!theme || !theme->schema) return 0;
    return SchemaDrawBackground(theme->schema, dc, theme, part, state, &rect, 0);
}

RECT MenuFrameMargins(SkinSchema* schema, DWORD style, DWORD exStyle) {
    RECT margins = {};
    if (schema) SchemaFrameMargins(schema, style, exStyle, &margins, 0);
    return margins;
}

HICON MenuCaptionIcon(HWND window) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if ((ex & WS_EX_TOOLWINDOW) || !(style & WS_SYSMENU)) return nullptr;
    DWORD_PTR icon = 0;
    // The 100 ms limit keeps a window that does not answer from holding up the caller for long. A
    // failed call or a null icon moves on to the next source.
    if (SendMessageTimeoutW(window, WM_GETICON, ICON_SMALL, 0, SMTO_NORMAL, 100, &icon) && icon)
        return reinterpret_cast<HICON>(icon);
    if (SendMessageTimeoutW(window, WM_GETICON, ICON_BIG, 0, SMTO_NORMAL, 100, &icon) && icon)
        return reinterpret_cast<HICON>(icon);
    if (HICON small = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM))) return small;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so this matches a dialog frame without the
    // border bit.
    if ((style & WS_CAPTION) == WS_DLGFRAME || (ex & WS_EX_DLGMODALFRAME)) return nullptr;
    return LoadIconW(nullptr, IDI_WINLOGO);
}
