/*
 * Works out fonts, sizes, colours and brushes by laying the theme's values over the system's.
 * Refresh goes in a fixed order: it raises the refreshing flag, reads the system, applies the
 * sizes and fonts the theme gives, then rebuilds colours and brushes and lowers the flag. A size
 * or font the theme lacks keeps the system's value, a colour the classic default. The object owns
 * its GDI handles, and Refresh may delete ones that callers have read from the fields, so they
 * must not be kept across it.
 */
#include "skin/theme/SkinMetrics.h"

#include <cstddef>

#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeVocabulary.h"

namespace {

// The classic Windows colours, for every system colour the theme leaves out.
const COLORREF kDefaultColors[SkinMetrics::kColorCount] = {
    RGB(192, 192, 192), RGB(58, 110, 165),  RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(180, 180, 180), RGB(0, 0, 255),     RGB(16, 132, 208),  RGB(181, 181, 181), RGB(0, 0, 128),
    RGB(192, 192, 192),
};

// Property ids of [SysMetrics].
const int kCaptionFont = 801, kSmallCaptionFont = 802, kMenuFont = 803;
const int kScrollbarWidth = 1202, kScrollbarHeight = 1203, kCaptionBarHeight = 1205, kSmCaptionBarHeight = 1207;
// Colour properties follow GetSysColor order: index 5, COLOR_WINDOW, is property 1601 + 5 = 1606.
const int kFirstColor = 1601;

// Taking the handle by reference lets it be nulled here, so a second release finds nothing to
// delete.
template <class Handle>
void DeleteHandle(Handle& handle) {
    if (handle) DeleteObject(handle);
    handle = nullptr;
}

void ReplaceFont(HFONT& font, const LOGFONTW& logFont) {
    DeleteHandle(font);
    font = CreateFontIndirectW(&logFont);
}

}  // namespace

SkinMetrics::SkinMetrics(SkinSchema* owner)
    : captionFont(nullptr),
      menuFont(nullptr),
      smallCaptionFont(nullptr),
      schema(owner),
      btnFaceBrush(nullptr),
      patternBrush(nullptr),
      windowBrush(nullptr),
      light3D(0),
      btnHighlight(0),
      btnShadow(0),
      darkShadow3D(0),
      border(1),
      cxBorder(0), cyBorder(0),
      cxEdge(0), cyEdge(0),
      cxHScroll(0), cyHScroll(0),
      cxVScroll(0), cyVScroll(0),
      captionHeight(0),
      smallCaptionHeight(0),
      systemCaptionHeight(0),
      systemSmallCaptionHeight(0),
      systemVScrollWidth(0),
      refreshing(0) {
    // The null brushes make the first Refresh with a schema create one for every slot, whatever
    // its colour.
    for (int i = 0; i < kColorCount; ++i) {
        colors[i] = 0xFFFFFFFF;
        brushes[i] = nullptr;
    }
}

SkinMetrics::~SkinMetrics() { ReleaseAll(); }

COLORREF SkinMetrics::GetColor(int index) const {
    // As unsigned, -1 becomes 4294967295, so one comparison rejects both negative and too large
    // indexes.
    return static_cast<unsigned>(index) < static_cast<unsigned>(kColorCount) ? colors[index] : 0;
}

bool SkinMetrics::OwnsBrush(HGDIOBJ handle) const {
    // Null is turned away first because empty slots hold null and would match it; GetObjectType
    // then rejects handles that are no longer brushes.
    if (!handle || GetObjectType(handle) != OBJ_BRUSH) return false;
    if (handle == btnFaceBrush || handle == patternBrush || handle == windowBrush) return true;
    for (HBRUSH brush : brushes)
        if (handle == brush) return true;
    return false;
}

void SkinMetrics::ReleaseAll() {
    DeleteHandle(captionFont);
    DeleteHandle(menuFont);
    DeleteHandle(smallCaptionFont);
    for (HBRUSH& brush : brushes) DeleteHandle(brush);
    DeleteHandle(btnFaceBrush);
    DeleteHandle(patternBrush);
    DeleteHandle(windowBrush);
}

void SkinMetrics::Refresh() {
    // Without a schema only the colours are taken from the system and their brushes dropped; fonts
    // and sizes stay as they were.
    if (!schema) {
        for (int i = 0; i < kColorCount; ++i) {
            colors[i] = GetSysColor(i);
            DeleteHandle(brushes[i]);
        }
        return;
    }
    // Raised before the first system call below, which could otherwise get back themed sizes from
    // an earlier Refresh.
    refreshing = 1;
    const int sysMetrics = ThemeVocabulary::ClassFromName(L"SYSMETRICS");

    // The Windows XP size of the structure, which every system accepts.
    NONCLIENTMETRICSW ncm = {};
    ncm.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0);
    ReplaceFont(captionFont, ncm.lfCaptionFont);
    ReplaceFont(smallCaptionFont, ncm.lfSmCaptionFont);
    ReplaceFont(menuFont, ncm.lfMenuFont);

    int borderWidth = 1;
    border = SystemParametersInfoW(SPI_GETBORDER, 0, &borderWidth, 0) ? borderWidth : 1;
    cxBorder = GetSystemMetrics(SM_CXBORDER);
    cyBorder = GetSystemMetrics(SM_CYBORDER);
    cxEdge = GetSystemMetrics(SM_CXEDGE);
    cyEdge = GetSystemMetrics(SM_CYEDGE);
    cxHScroll = GetSystemMetrics(SM_CXHSCROLL);
    cyHScroll = GetSystemMetrics(SM_CYHSCROLL);
    // The system fields keep the unthemed sizes, because the working ones beside them may be
    // overwritten by the theme below.
    cxVScroll = systemVScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    cyVScroll = GetSystemMetrics(SM_CYVSCROLL);
    captionHeight = systemCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    smallCaptionHeight = systemSmallCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);

    // The flag covers sizes and fonts only; the colours further down are applied regardless.
    if (schema->applyFlags & SkinApplyMetrics) {
        int value = 0;
        if (schema->GetInt(sysMetrics, 0, 0, kCaptionBarHeight, &value) == S_OK) captionHeight = value;
        ++captionHeight;
        if (schema->GetInt(sysMetrics, 0, 0, kSmCaptionBarHeight, &value) == S_OK) smallCaptionHeight = value;
        ++smallCaptionHeight;
        if (schema->GetInt(sysMetrics, 0, 0, kScrollbarWidth, &value) == S_OK && value > 0)
            cxVScroll = cxHScroll = value;
        if (schema->GetInt(sysMetrics, 0, 0, kScrollbarHeight, &value) == S_OK && value > 0)
            cyVScroll = cyHScroll = value;
        LOGFONTW font;
        if (schema->GetFont(sysMetrics, 0, 0, kCaptionFont, &font) == S_OK) ReplaceFont(captionFont, font);
        if (schema->GetFont(sysMetrics, 0, 0, kSmallCaptionFont, &font) == S_OK) ReplaceFont(smallCaptionFont, font);
        if (schema->GetFont(sysMetrics, 0, 0, kMenuFont, &font) == S_OK) ReplaceFont(menuFont, font);
    }

    for (int i = 0; i < kColorCount; ++i) {
        const COLORREF previous = colors[i];
        // Readers on other threads see "not themed" while the slot changes.
        colors[i] = 0xFFFFFFFF;
        COLORREF color = kDefaultColors[i];
        // A missing or mistyped property leaves color at its default, so the result code can be
        // ignored.
        schema->GetColor(sysMetrics, 0, 0, kFirstColor + i, &color);
        // A brush is kept while its colour is unchanged, so its handle survives a Refresh; after
        // ReleaseAll the slot is null and the brush is made again even for the same colour.
        if (color != previous || !brushes[i]) {
            DeleteHandle(brushes[i]);
            brushes[i] = CreateSolidBrush(color);
        }
        colors[i] = color;
    }
    light3D = colors[COLOR_3DLIGHT];
    btnHighlight = colors[COLOR_BTNHIGHLIGHT];
    btnShadow = colors[COLOR_BTNSHADOW];
    darkShadow3D = colors[COLOR_3DDKSHADOW];
    DeleteHandle(btnFaceBrush);
    btnFaceBrush = CreateSolidBrush(colors[COLOR_BTNFACE]);
    // Only dropped, not rebuilt: the field stays null until the tab skin fills it again.
    DeleteHandle(patternBrush);
    DeleteHandle(windowBrush);
    windowBrush = CreateSolidBrush(colors[COLOR_WINDOW]);
    refreshing = 0;
}
