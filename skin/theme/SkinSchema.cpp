/*
 * Reads a theme's text line by line into a map of typed values and answers property queries from
 * it. Section headings and property names become numbers through ThemeVocabulary and are packed
 * into one 32-bit key, so loading and lookup must build keys alike. A query that misses falls back
 * to more general sections and last to the globals class. The property functions take no lock and
 * Load deletes the old values, so Load must not run while other threads query.
 */
#include "skin/theme/SkinSchema.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "skin/theme/SchemaLock.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeVocabulary.h"

namespace {

// Class, part and state ids get 6 bits each (0 to 63) and properties 14 (0 to 16383), which fills
// 32 bits exactly.
const int kFieldLimit = 1 << 6;
const int kPropertyLimit = 1 << 14;

bool InField(int value, int limit) { return value >= 0 && value < limit; }

wchar_t* CopyText(const String& text) {
    const int length = text.GetLength();
    wchar_t* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy) std::memcpy(copy, text.c_str(), (length + 1) * sizeof(wchar_t));
    return copy;
}

// Face, size in points and one style word ("宋体, 9" or "Tahoma, 8, Bold"),
// for the screen's character set and resolution.
LOGFONTW* ParseFont(const String& text) {
    LOGFONTW* font = new (std::nothrow) LOGFONTW;
    if (!font) return nullptr;
    std::memset(font, 0, sizeof(*font));
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        font->lfCharSet = static_cast<BYTE>(GetTextCharsetInfo(screen, nullptr, 0));
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    wchar_t face[LF_FACESIZE] = {};
    wchar_t style[46] = {};
    long points = 0;
    // Wide conversions spelled out: with MinGW's C99 scanf a plain %[ or %s
    // would store narrow characters.
    swscanf(text, L"%31l[^,], %ld, %45ls", face, &points, style);
    std::memcpy(font->lfFaceName, face, sizeof(face));
    // A negative height asks for character height rather than cell height: 9 points at 96 dpi
    // gives -MulDiv(9, 96, 72) = -12.
    font->lfHeight = -MulDiv(static_cast<int>(points), dpi, 72);
    font->lfWeight = String(style).CompareNoCase(L"BOLD") == 0 ? FW_BOLD : FW_NORMAL;
    return font;
}

}  // namespace

void OffsetRectBy(RECT& rect, int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

// The type tells which pointer is owned, so it must match what was stored; resetting it keeps a
// second Clear from freeing again.
void ThemeValue::Clear() {
    if (type == ThemeValueString) delete[] text;
    if (type == ThemeValueFont) delete font;
    type = 0;
    rect = RECT{};
}

SkinSchema::SkinSchema(ThemeResources* resources)
    : premultiply(1),
      manager(resources ? resources->manager : nullptr),
      source(resources),
      metrics(nullptr),
      globalsClass(ThemeVocabulary::ClassFromName(L"GLOBALS")),
      windowClass(ThemeVocabulary::ClassFromName(L"WINDOW")),
      applyFlags(SkinApplyAll) {
    properties.InitHashTable(199);
    InitializeCriticalSection(&lock);
    if (source) source->AddRef();
    metrics = new SkinMetrics(this);
}

SkinSchema::~SkinSchema() {
    ClearProperties();
    ClearRegionCache();
    for (auto* node = themeData.GetStartPosition(); node; node = themeData.GetNextNode(node)) delete node->value;
    themeData.RemoveAll();
    delete metrics;
    if (source) source->Release();
    DeleteCriticalSection(&lock);
}

void SkinSchema::ClearProperties() {
    for (auto* node = properties.GetStartPosition(); node; node = properties.GetNextNode(node)) delete node->value;
    properties.RemoveAll();
}

// Upper case makes differently cased names share one handle. An unknown class yields null and is
// not remembered. The schema deletes the data it returns, so callers must not.
SkinThemeData* SkinSchema::OpenThemeData(const String& classList) {
    String key(classList);
    key.MakeUpper();
    // Skin objects of every thread open their classes' handles.
    SchemaLock guard(lock);
    SkinThemeData* data = nullptr;
    if (themeData.Lookup(key, data)) return data;
    const int classId = ThemeVocabulary::ClassFromName(key);
    if (classId == 0) return nullptr;
    data = new SkinThemeData(this, key, classId);
    themeData[key] = data;
    return data;
}

// Class 3, part 2, state 1 and property 801 give 1 << 26 | 2 << 20 | 3 << 14 | 801 = 69255969. An
// id out of range gives 0, which Load takes as a section to skip.
uint32_t SkinSchema::MakeKey(int classId, int part, int state, int property) {
    if (!InField(classId, kFieldLimit) || !InField(part, kFieldLimit) || !InField(state, kFieldLimit) ||
        !InField(property, kPropertyLimit))
        return 0;
    return uint32_t(state) << 26 | uint32_t(part) << 20 | uint32_t(classId) << 14 | uint32_t(property);
}

// Splits a heading such as WINDOW.CAPTION(ACTIVE) into class, part and state. The state is cut off
// first, then the part at the dot; a name the vocabulary does not know makes the whole result 0.
// The property bits are left zero for Load to add.
uint32_t SkinSchema::ParseSectionName(const String& sectionText) {
    if (sectionText.Find(L':') >= 0) return 0;
    String section(sectionText);
    section.Remove(L' ');

    String state;
    const int paren = section.Find(L'(');
    if (paren >= 0) {
        // The state runs to the unit before the last, taken to be ')'; a
        // section ending at its '(' has none to give.
        const int count = section.GetLength() - 1 - (paren + 1);
        if (count < 0) return 0;
        // With '(' at 14 in a text of 22 units the count is 22 - 1 - 15 = 6, the length of ACTIVE.
        state = section.Mid(paren + 1, count);
        section = section.Left(paren);
    }
    String className(section);
    String part;
    const int dot = section.Find(L'.');
    if (dot >= 0) {
        className = section.Left(dot);
        part = section.Mid(dot + 1);
    }
    int partId = 0;
    if (!part.IsEmpty() && (partId = ThemeVocabulary::PartFromName(className, part)) == 0) return 0;
    int stateId = 0;
    // A state is looked up under its part when one is given, otherwise under the class.
    if (!state.IsEmpty() &&
        (stateId = ThemeVocabulary::StateFromName(part.IsEmpty() ? className : part, state)) == 0)
        return 0;
    const int classId = ThemeVocabulary::ClassFromName(className);
    if (classId == 0) return 0;
    return MakeKey(classId, partId, stateId, 0);
}

ThemeValue* SkinSchema::ParseValue(const String& name, int type, const String& text) {
    if (type < ThemeValueString || type > ThemeValuePosition || type == ThemeValueIntList) return nullptr;
    ThemeValue* value = new (std::nothrow) ThemeValue;
    if (!value) return nullptr;
    switch (type) {
    case ThemeValueString:
        value->text = CopyText(text);
        if (!value->text) {
            delete value;
            return nullptr;
        }
        break;
    case ThemeValueInt:
        value->number = _wtoi(text);
        break;
    case ThemeValueBool:
        value->number = text.CompareNoCase(L"TRUE") == 0 ? 1 : 0;
        break;
    case ThemeValueColor: {
        int red = 0, green = 0, blue = 0;
        swscanf(text, L"%i %i %i", &red, &green, &blue);
        // COLORREF keeps red in the low byte: 255 128 0 becomes 0x0080FF. The masks keep an
        // overlarge component out of its neighbour's byte.
        value->number = static_cast<int>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
        break;
    }
    case ThemeValueRect: {
        // Margins are written left, right, top, bottom.
        long left = 0, right = 0, top = 0, bottom = 0;
        swscanf(text, L"%ld,%ld,%ld,%ld", &left, &right, &top, &bottom);
        // RECT orders its fields left, top, right, bottom, so 3,4,5,6 is stored as left 3, top 5,
        // right 4, bottom 6.
        value->rect = RECT{left, top, right, bottom};
        break;
    }
    case ThemeValueFont:
        value->font = ParseFont(text);
        if (!value->font) {
            delete value;
            return nullptr;
        }
        break;
    case ThemeValueEnum:
        value->number = ThemeVocabulary::EnumValueFromName(name, text);
        break;
    case ThemeValuePosition: {
        int x = 0, y = 0;
        swscanf(text, L"%i,%i", &x, &y);
        value->position = POINT{x, y};
        break;
    }
    }
    value->type = type;
    return value;
}

int SkinSchema::Load() {
    ClearProperties();
    if (!source) return -1;
    uint32_t sectionKey = 0;
    String line;
    while (source->ReadLine(line)) {
        line.TrimLeft();
        const int comment = line.Find(L';');
        if (comment == 0) continue;
        if (comment > 0) line = line.Left(comment);
        if (line.IsEmpty()) continue;
        // Names, headings and values alike are upper-cased, so stored strings are upper case too.
        line.MakeUpper();

        if (line[0] == L'[') {
            // The last unit is taken to be the closing bracket.
            sectionKey = line.GetLength() < 2 ? 0 : ParseSectionName(line.Mid(1, line.GetLength() - 2));
            continue;
        }
        // Lines before the first heading, or under one that was not understood, are skipped.
        if (sectionKey == 0) continue;
        const int equals = line.Find(L'=');
        if (equals < 1) continue;
        String name = line.Left(equals);
        name.TrimRight();
        String text = line.Mid(equals + 1);
        text.TrimLeft();
        text.TrimRight();

        int type = 0;
        const int property = ThemeVocabulary::PropertyFromName(name, &type);
        if (property == 0 || type == 0) continue;
        // The section key has its low 14 bits clear, so adding the property gives the same key
        // that MakeKey builds for a lookup.
        const uint32_t key = sectionKey + static_cast<uint32_t>(property);
        ThemeValue* old = nullptr;
        // The last of duplicate lines wins. The old entry leaves the map before it is deleted, so
        // no dead pointer stays behind if ParseValue returns null.
        if (properties.Lookup(key, old)) {
            properties.RemoveKey(key);
            delete old;
        }
        ThemeValue* value = ParseValue(name, type, text);
        if (!value) continue;
        value->property = property;
        properties[key] = value;
    }
    int alphaLevel = 0;
    if (GetInt(ThemeVocabulary::ClassFromName(L"DOCUMENTATION"), 0, 0, 2402, &alphaLevel) == S_OK &&
        alphaLevel == 255)
        premultiply = 0;
    return properties.IsEmpty() ? -1 : 0;
}

// Tries the exact section, the part without state, the class with the state, the plain class, then
// globals, and returns the first hit. The tests for zero skip keys that another step covers: with
// part 2 and state 0 the order is part, class, globals. The value still belongs to the schema.
const ThemeValue* SkinSchema::FindProperty(int classId, int part, int state, int property) const {
    if (!InField(classId, kFieldLimit) || !InField(part, kFieldLimit) || !InField(state, kFieldLimit) ||
        !InField(property, kPropertyLimit) || properties.IsEmpty())
        return nullptr;
    ThemeValue* value = nullptr;
    if (state != 0 && properties.Lookup(MakeKey(classId, part, state, property), value)) return value;
    if (properties.Lookup(MakeKey(classId, part, 0, property), value)) return value;
    if (part != 0 && state != 0 && properties.Lookup(MakeKey(classId, 0, state, property), value)) return value;
    if (part != 0 && properties.Lookup(MakeKey(classId, 0, 0, property), value)) return value;
    if (properties.Lookup(MakeKey(globalsClass, 0, 0, property), value)) return value;
    return nullptr;
}

namespace {

// The common shape of the result-code getters.
template <class Read>
HRESULT GetTyped(const ThemeValue* value, int type, Read read) {
    // Null means no section had the property. A value of another type ends the query with
    // E_INVALIDARG; more general sections are not tried. The reader runs only on success, so
    // callers can preset a default.
    if (!value) return E_FAIL;
    if (value->type != type) return E_INVALIDARG;
    read(*value);
    return S_OK;
}

}  // namespace

// A null out is allowed and makes the call a test for presence and type.
HRESULT SkinSchema::GetInt(int classId, int part, int state, int property, int* out) const {
    return GetTyped(FindProperty(classId, part, state, property), ThemeValueInt,
                    [out](const ThemeValue& v) { if (out) *out = v.number; });
}

HRESULT SkinSchema::GetBool(int classId, int part, int state, int property, int* out) const {
    return GetTyped(FindProperty(classId, part, state, property), ThemeValueBool,
                    [out](const ThemeValue& v) { if (out) *out = v.number; });
}

HRESULT SkinSchema::GetColor(int classId, int part, int state, int property, COLORREF* out) const {
    return GetTyped(FindProperty(classId, part, state, property), ThemeValueColor,
                    [out](const ThemeValue& v) { if (out) *out = static_cast<COLORREF>(v.number); });
}

// The font is copied out, so the caller's LOGFONTW stays usable after a later Load.
HRESULT SkinSchema::GetFont(int classId, int part, int state, int property, LOGFONTW* out) const {
    return GetTyped(FindProperty(classId, part, state, property), ThemeValueFont,
                    [out](const ThemeValue& v) { if (out && v.font) *out = *v.font; });
}
