#pragma once
// The theme-data handle of one theme class: typed property queries of the
// class's parts and states with the caller's default for what the theme does
// not define, every answer cached, the class's images, theme text and part
// sizes. It stands in for a system theme handle wherever the engine (or a
// replaced visual-style call) works with one.

#include <windows.h>

#include <cstdint>

#include "foundation/HashMap.h"
#include "foundation/String.h"

class SkinImageCache;
class SkinSchema;
struct ThemeValue;

class SkinThemeData {
public:
    // Made and owned by the schema (SkinSchema::OpenThemeData).
    SkinThemeData(SkinSchema* schema, const String& classList, int classId);
    virtual ~SkinThemeData();
    SkinThemeData(const SkinThemeData&) = delete;
    SkinThemeData& operator=(const SkinThemeData&) = delete;

    // The value of that type after the schema's fallbacks, or null (also for
    // a value of another type, and for fields out of range).
    const ThemeValue* GetProperty(int type, int part, int state, int property);

    // The value, or the default.
    void GetString(int part, int state, int property, const wchar_t* defaultText, String& value);
    int GetInt(int part, int state, int property, int defaultValue);
    int GetBool(int part, int state, int property, int defaultValue);
    COLORREF GetColor(int part, int state, int property, COLORREF defaultValue);
    // Margins come back as left, top, right, bottom like any rectangle.
    void GetRect(int part, int state, int property, int left, int top, int right, int bottom, RECT& value);
    int GetEnum(int part, int state, int property, int defaultValue);
    void GetPosition(int part, int state, int property, int x, int y, POINT& value);

    // Draws the text in the part's text colour, caption margins, alignment
    // and shadow. Result 1.
    int DrawText(HDC dc, int part, int state, const String& text, UINT flags, const RECT& rect);
    // The part's background (and glyph), drawn by the schema: its result.
    int DrawBackground(HDC dc, int part, int state, const RECT* rect);
    // The size of the part's image frame: 1 with size set, or 0 (no image
    // background, no image). kind: 0 minimum, 1 true size, 2 drawing size
    // (rect may be null).
    int GetPartSize(int part, int state, const RECT* rect, int kind, SIZE& size);

    SkinSchema* schema;          // not referenced: the schema owns this object
    String classList;            // upper-case
    int classId;
    SkinImageCache* imageCache;  // owned
    // Cache key (state, part, property) to the schema's value; null records
    // a miss.
    HashMap<uint32_t, const ThemeValue*> propertyCache;
};
