#pragma once
// One loaded theme: its INI text parsed into typed values keyed by class,
// part, state and property, with the lookup that falls back from a state to
// its part, its class and the theme's [Globals].

#include <windows.h>

#include <cstdint>
#include <vector>

#include "foundation/HashMap.h"
#include "foundation/RefObject.h"
#include "foundation/String.h"

class SkinFrameState;
class SkinManager;
class SkinMetrics;
class SkinThemeData;
class ThemeResources;
struct RegionCacheSet;
struct RegionCacheEntry;
struct ScrollBarState;

// The value type codes of theme properties.
enum ThemeValueType {
    ThemeValueString = 1,
    ThemeValueInt = 2,
    ThemeValueBool = 3,
    ThemeValueColor = 4,
    ThemeValueRect = 5,     // margins are stored as a RECT too
    ThemeValueFont = 6,
    ThemeValueIntList = 7,  // never stored
    ThemeValueEnum = 8,
    ThemeValuePosition = 9,
};

// What the skin manager applies of a loaded theme.
enum SkinApplyFlags : unsigned {
    SkinApplyMetrics = 1,
    SkinApplyFrames = 2,     // frames and scroll bars
    SkinApplyColors = 4,     // colours and visual-style emulation
    SkinApplyMenus = 8,
    SkinApplyAll = 15,
};

// One typed property value. Text and font are owned.
struct ThemeValue {
    int type;       // ThemeValueType, 0 when cleared
    int property;   // property id
    union {
        wchar_t* text;
        LOGFONTW* font;
        int number;     // int, bool, colour (COLORREF) and enum
        RECT rect;      // left, top, right, bottom
        POINT position;
    };

    ThemeValue() : type(0), property(0), rect{} {}
    ~ThemeValue() { Clear(); }
    ThemeValue(const ThemeValue&) = delete;
    ThemeValue& operator=(const ThemeValue&) = delete;

    // Frees the owned text or font; the type becomes 0.
    void Clear();
};

// Moves a rectangle by dx, dy.
void OffsetRectBy(RECT& rect, int dx, int dy);

class SkinSchema : public RefObject {
public:
    // Holds a reference to the source. Made by ThemeResources::CreateSchema.
    explicit SkinSchema(ThemeResources* source);
    ~SkinSchema() override;

    // Drawing from the theme, in slot order from slot 2.
    // A part's background (and glyph): 1 when drawn or of type NONE, the
    // border fill's result, 0 when an image part has no usable image or
    // there is no theme data.
    virtual int DrawThemeBackground(HDC dc, SkinThemeData* theme, int part, int state, const RECT* rect);
    // The whole non-client frame of the window, in window coordinates.
    virtual void DrawFrame(HDC dc, SkinFrameState* window);
    virtual RECT CalcFrameMargins(DWORD style, DWORD exStyle);
    virtual RECT CalcFrameMarginsForWindow(SkinFrameState* window);
    // A new region owned by the caller.
    virtual HRGN GetWindowRegion(SkinFrameState* window, int width, int height);
    virtual void RefreshMetrics();
    virtual void DrawScrollBar(HDC dc, SkinFrameState* window, const ScrollBarState& bar);
    virtual COLORREF GetBtnFaceColor();

    int DrawBorderFill(HDC dc, SkinThemeData* theme, int part, int state, const RECT* rect);
    // 1 when a glyph image was drawn.
    int DrawGlyph(HDC dc, SkinThemeData* theme, int part, int state, const RECT* rect);
    // The property id (3001-3006) of the image that fits the rectangle, or -1.
    int SelectImageBySize(SkinThemeData* theme, int part, int state, const RECT& rect, int frameCount,
                          bool horizontal);

    COLORREF GetSysColorEntry(int index);
    int GetFrameBorderCount(DWORD style, DWORD exStyle, bool edges, bool clientEdge);
    void DrawFrameEdges(HDC dc, RECT rect, SkinFrameState* window);
    void DrawClientEdge(HDC dc, RECT rect, SkinFrameState* window);
    // Places and draws the caption buttons; the x of the leftmost one.
    int LayoutCaptionButtons(HDC dc, SkinFrameState* window);
    SIZE GetCaptionButtonSize(SkinThemeData* theme, int buttonHeight);

    // The region pieces for this frame geometry, cached or temporary.
    RegionCacheSet* BuildFrameRegions(SkinFrameState* window, int width, int height);
    int RenderFramePart(SkinFrameState* window, HBITMAP& holder, int part, bool vertical, int size, RECT* rect,
                        RECT* margins, COLORREF* key);
    // kind: 0 left frame, 1 caption, 2 right frame, 3 bottom frame.
    void RegionFromBitmap(HBITMAP bitmap, int kind, RegionCacheEntry& entry, const RECT& rect, COLORREF key);
    void ClearRegionCache();

    // Parses the whole INI text of the source: 0, or -1 when the text gave no
    // property at all (a missing line end, another encoding), which is no
    // theme.
    int Load();

    // The property key; 0 when a field is out of its range (class, part and
    // state 0-63, property 0-16383), which no stored value has.
    static uint32_t MakeKey(int classId, int part, int state, int property);
    // The key of the section text between the brackets, or 0 when it is not
    // recognised.
    static uint32_t ParseSectionName(const String& section);
    // A new value of the type from its text (name is the property's name,
    // upper-case), or null for int lists and unknown types.
    static ThemeValue* ParseValue(const String& name, int type, const String& text);

    // The value found after the fallbacks, or null.
    const ThemeValue* FindProperty(int classId, int part, int state, int property) const;
    // S_OK with the value; E_FAIL when none is found, E_INVALIDARG when the
    // one found has another type. The out-parameter is untouched on failure.
    HRESULT GetInt(int classId, int part, int state, int property, int* value) const;
    HRESULT GetBool(int classId, int part, int state, int property, int* value) const;
    HRESULT GetColor(int classId, int part, int state, int property, COLORREF* value) const;
    HRESULT GetFont(int classId, int part, int state, int property, LOGFONTW* value) const;

    void ClearProperties();

    // The theme-data handle of a class list, made on first request and kept
    // under the list upper-cased; null when the whole list is no class name.
    SkinThemeData* OpenThemeData(const String& classList);

    // 1 while images with alpha are premultiplied on load; a theme turns it
    // off with AlphaLevel = 255 in [Documentation] (or [Globals]).
    int premultiply;
    // Window-region pieces per frame geometry, in creation order; owned and
    // guarded by the lock, since windows of every thread ask for them.
    std::vector<RegionCacheSet*> regionCache;
    // Class list (upper-case) to its theme-data handle; owned.
    HashMap<String, SkinThemeData*> themeData;
    HashMap<uint32_t, ThemeValue*> properties;
    SkinManager* manager;
    ThemeResources* source;
    SkinMetrics* metrics;
    // Taken by the drawing: windows of every thread paint from one schema,
    // and its images and caches fill as they are first used.
    CRITICAL_SECTION lock;
    int globalsClass;
    int windowClass;
    // The skin manager's SkinApplyFlags, copied in when it loads the theme;
    // the metrics read them here.
    unsigned applyFlags;
};

// The icon of a window: for its caption (none for tool windows and windows
// without a system menu), else any icon it has.
HICON GetWindowIconHandle(HWND window, bool forCaption);
