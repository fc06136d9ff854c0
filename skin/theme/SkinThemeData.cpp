/*
 * Answers typed property queries for one theme class, and builds text drawing and image part sizes
 * on top of them. The typed getters go through GetProperty, which looks in this handle's cache,
 * asks the schema's fallback lookup when there is no entry, and yields null where the getter then
 * gives the caller's default. The cache holds bare pointers to values the schema owns, so an entry
 * is good only as long as the schema keeps that value. Background drawing goes back to the schema
 * with this handle as an argument.
 */
#include "skin/theme/SkinThemeData.h"

#include "skin/theme/SkinImage.h"
#include "skin/theme/SchemaLock.h"
#include "skin/theme/SkinSchema.h"

namespace {

// Property ids read here.
const int kUniformSizing = 2210, kImageCount = 2401, kImageFile = 3001, kImageFile1 = 3002;
const int kTextShadowOffset = 3402, kCaptionMargins = 3603, kTextColor = 3803, kTextShadowColor = 3818;
const int kBgType = 4001, kSizingType = 4004, kContentAlignment = 4006, kTextShadowType = 4010;
const int kImageLayout = 4011, kGlyphType = 4012, kImageSelectType = 4013;

// state << 20 | part << 14 | property, or 0 when a field is out of range (no
// stored value has property 0).
uint32_t CacheKey(int part, int state, int property) {
    // Part and state must fit in 6 bits and the property in 14, or the fields would overlap and
    // two properties could share a key. Part 1, state 2, property 3803 gives 2097152 + 16384 +
    // 3803 = 2117339.
    if (part < 0 || part >= 64 || state < 0 || state >= 64 || property <= 0 || property >= (1 << 14)) return 0;
    return uint32_t(state) << 20 | uint32_t(part) << 14 | uint32_t(property);
}

}  // namespace

SkinThemeData::SkinThemeData(SkinSchema* owner, const String& classes, int id)
    : schema(owner), classList(classes), classId(id), imageCache(new SkinImageCache) {
    propertyCache.InitHashTable(199);
}

// The cached property values belong to the schema, so the image cache is the one thing to delete
// here.
SkinThemeData::~SkinThemeData() { delete imageCache; }

const ThemeValue* SkinThemeData::GetProperty(int type, int part, int state, int property) {
    const uint32_t key = CacheKey(part, state, property);
    if (key == 0 || !schema) return nullptr;
    // Windows of every thread query one handle while its cache fills.
    SchemaLock guard(schema->lock);
    const ThemeValue* value = nullptr;
    if (propertyCache.Lookup(key, value)) {
        // A value cached for one type must not answer a query for another:
        // an int would be handed out as a text pointer.
        return value && value->type == type ? value : nullptr;
    }
    value = schema->FindProperty(classId, part, state, property);
    if (!value) {
        // A miss is recorded as null, so the next query for this key skips the schema's fallback
        // search.
        propertyCache[key] = nullptr;
        return nullptr;
    }
    // Not recorded as a miss: a null under this key would hide the value from a later query that
    // asks for its real type.
    if (value->type != type) return nullptr;
    propertyCache[key] = value;
    return value;
}

void SkinThemeData::GetString(int part, int state, int property, const wchar_t* defaultText, String& out) {
    const ThemeValue* value = GetProperty(ThemeValueString, part, state, property);
    out = value ? value->text : (defaultText ? defaultText : L"");
}

int SkinThemeData::GetInt(int part, int state, int property, int defaultValue) {
    const ThemeValue* value = GetProperty(ThemeValueInt, part, state, property);
    return value ? value->number : defaultValue;
}

int SkinThemeData::GetBool(int part, int state, int property, int defaultValue) {
    const ThemeValue* value = GetProperty(ThemeValueBool, part, state, property);
    return value ? value->number : defaultValue;
}

COLORREF SkinThemeData::GetColor(int part, int state, int property, COLORREF defaultValue) {
    const ThemeValue* value = GetProperty(ThemeValueColor, part, state, property);
    return value ? static_cast<COLORREF>(value->number) : defaultValue;
}

void SkinThemeData::GetRect(int part, int state, int property, int left, int top, int right, int bottom,
                            RECT& out) {
    const ThemeValue* value = GetProperty(ThemeValueRect, part, state, property);
    out = value ? value->rect : RECT{left, top, right, bottom};
}

int SkinThemeData::GetEnum(int part, int state, int property, int defaultValue) {
    const ThemeValue* value = GetProperty(ThemeValueEnum, part, state, property);
    return value ? value->number : defaultValue;
}

void SkinThemeData::GetPosition(int part, int state, int property, int x, int y, POINT& out) {
    const ThemeValue* value = GetProperty(ThemeValuePosition, part, state, property);
    out = value ? value->position : POINT{x, y};
}

int SkinThemeData::DrawBackground(HDC dc, int part, int state, const RECT* rect) {
    return schema ? schema->DrawThemeBackground(dc, this, part, state, rect) : 0;
}

// The DC is left in transparent mode with the part's text colour set; a caller that needs its old
// settings must save them.
int SkinThemeData::DrawText(HDC dc, int part, int state, const String& text, UINT flags, const RECT& rect) {
    SetBkMode(dc, TRANSPARENT);
    RECT margins;
    GetRect(part, state, kCaptionMargins, 0, 0, 0, 0, margins);
    RECT area = rect;
    // Margins of 8 and 8 turn a span of 0 to 100 into 8 to 92. The top and bottom margins are not
    // applied.
    area.left += margins.left;
    area.right -= margins.right;
    if (GetEnum(part, state, kContentAlignment, 0) == 1) flags |= DT_CENTER;
    SetTextColor(dc, GetColor(part, state, kTextColor, GetTextColor(dc)));
    if (GetEnum(part, state, kTextShadowType, 0) == 1) {
        POINT offset;
        GetPosition(part, state, kTextShadowOffset, 0, 0, offset);
        if (offset.x != 0 || offset.y != 0) {
            // SetTextColor returns the colour it replaces, here the part's text colour, which is
            // put back after the shadow. The shadow is drawn first so that the text lies over it.
            const COLORREF textColor = SetTextColor(dc, GetColor(part, state, kTextShadowColor, 0xFFFFFFFF));
            RECT shadow = area;
            OffsetRect(&shadow, offset.x, offset.y);
            ::DrawTextW(dc, text, text.GetLength(), &shadow, flags);
            SetTextColor(dc, textColor);
        }
    }
    ::DrawTextW(dc, text, text.GetLength(), &area, flags);
    return 1;
}

int SkinThemeData::GetPartSize(int part, int state, const RECT* rect, int kind, SIZE& size) {
    if (GetEnum(part, state, kBgType, 0) != 0) return 0;
    String name;
    // With image selection on and no glyph, the first of the numbered images stands for the part;
    // the plain image file is the fallback when that name is empty.
    if (GetEnum(part, state, kImageSelectType, 0) != 0 && GetEnum(part, state, kGlyphType, 0) == 0)
        GetString(part, state, kImageFile1, L"", name);
    if (name.IsEmpty()) GetString(part, state, kImageFile, L"", name);
    if (name.IsEmpty()) return 0;
    SkinImage* image = imageCache->Get(schema->source, name);
    if (!image) return 0;

    int count = GetInt(part, state, kImageCount, 1);
    // Keeps the divisions below from dividing by zero or a negative count.
    if (count < 1) count = 1;
    SIZE frame = {image->GetWidth(), image->GetHeight()};
    // Layout 1 has the frames side by side, otherwise they are stacked: an 80 x 20 image of 4
    // frames gives 20 x 20 or 80 x 5.
    if (GetEnum(part, state, kImageLayout, 1) == 1)
        frame.cx /= count;
    else
        frame.cy /= count;

    if (kind == 1) {
        size = frame;
    } else if (kind == 2) {
        if (GetEnum(part, state, kSizingType, 1) == 0) {
            size = frame;
        } else {
            size = rect ? SIZE{rect->right - rect->left, rect->bottom - rect->top} : SIZE{0, 0};
            // Uniform sizing keeps the frame's proportions from the height: a 20 x 10 frame in a
            // rectangle 30 high becomes 60 wide.
            if (GetBool(part, state, kUniformSizing, 0)) size.cx = MulDiv(size.cy, frame.cx, frame.cy);
        }
    }
    return 1;
}
