/*
 * Drawing code reads one property of a part and state through these functions, each of which hands
 * SkinThemeData a property id together with a value to fall back on. The enumerations name the ids
 * and some of the values such reads return. No state is kept here: each call goes to the theme
 * object again, and its pointer must not be null.
 */
#pragma once
// Internal to the schema's drawing: the properties it reads, by id, and
// short readers over SkinThemeData's getters.

#include <windows.h>

#include "foundation/String.h"
#include "skin/theme/SkinThemeData.h"

namespace themeprops {

enum Id {
    kTransparent = 2201,
    kBorderOnly = 2203,
    kGlyphTransparent = 2206,
    kMirrorImage = 2209,
    kImageCount = 2401,
    kBorderSize = 2403,
    kTrueSizeStretchMark = 2419,
    kImageFile = 3001,
    kImageFile1 = 3002,
    kGlyphImageFile = 3008,
    kSizingMargins = 3601,
    kContentMargins = 3602,
    kBorderColor = 3801,
    kFillColor = 3802,
    kTransparentColor = 3809,
    kGlyphTransparentColor = 3820,
    kBgType = 4001,
    kSizingType = 4004,
    kVAlign = 4007,
    kImageLayout = 4011,
    kGlyphType = 4012,
    kImageSelectType = 4013,
};

enum { BgImageFile = 0, BgBorderFill = 1, BgNone = 2 };
enum { LayoutVertical = 0, LayoutHorizontal = 1 };
enum { VAlignBottom = 2 };
enum { GlyphImage = 1 };
enum { SelectBySize = 1 };

// RGB() leaves the top byte zero, so this value cannot equal a colour built with it.
const COLORREF kNone = 0xFFFFFFFF;
const COLORREF kMagenta = RGB(255, 0, 255);

inline int Int(SkinThemeData* t, int part, int state, int id, int def) { return t->GetInt(part, state, id, def); }
inline int Enum(SkinThemeData* t, int part, int state, int id, int def) { return t->GetEnum(part, state, id, def); }
inline bool Bool(SkinThemeData* t, int part, int state, int id, bool def) {
    return t->GetBool(part, state, id, def ? 1 : 0) != 0;
}
inline COLORREF Color(SkinThemeData* t, int part, int state, int id, COLORREF def) {
    return t->GetColor(part, state, id, def);
}
inline RECT Margins(SkinThemeData* t, int part, int state, int id) {
    RECT r = {0, 0, 0, 0};
    t->GetRect(part, state, id, 0, 0, 0, 0, r);
    return r;
}
inline String Text(SkinThemeData* t, int part, int state, int id) {
    String s;
    t->GetString(part, state, id, L"", s);
    return s;
}

// ImageCount, at least 1.
inline int FrameCount(SkinThemeData* t, int part, int state) {
    // A count of 0 or -3 becomes 1, so a caller can divide an image's width or height by it.
    const int n = Int(t, part, state, kImageCount, 1);
    return n < 1 ? 1 : n;
}

}  // namespace themeprops
