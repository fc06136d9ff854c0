#pragma once
// The system colours, brushes, fonts and sizes as the loaded theme wants them.
// The replaced system functions and the skins read the fields directly, from
// any thread, without a lock.

#include <windows.h>

class SkinSchema;

class SkinMetrics {
public:
    static const int kColorCount = 31;   // GetSysColor indexes 0 to 30

    // No fonts, no brushes, every colour 0xFFFFFFFF (not themed).
    explicit SkinMetrics(SkinSchema* schema);
    virtual ~SkinMetrics();
    SkinMetrics(const SkinMetrics&) = delete;
    SkinMetrics& operator=(const SkinMetrics&) = delete;

    // Recomputes everything from the system and the theme's [SysMetrics].
    virtual void Refresh();

    // The themed colour of a GetSysColor index, 0xFFFFFFFF when not themed,
    // 0 for an index outside 0-30.
    COLORREF GetColor(int index) const;
    // True for a live brush handle that this object made (DeleteObject on it
    // is refused).
    bool OwnsBrush(HGDIOBJ handle) const;
    // Deletes the fonts and brushes and zeroes their handles.
    void ReleaseAll();

    HFONT captionFont;
    HFONT menuFont;
    HFONT smallCaptionFont;
    SkinSchema* schema;
    HBRUSH btnFaceBrush;
    HBRUSH patternBrush;   // made and cached here by the tab skin
    HBRUSH windowBrush;
    COLORREF light3D;
    COLORREF btnHighlight;
    COLORREF btnShadow;
    COLORREF darkShadow3D;
    COLORREF colors[kColorCount];
    HBRUSH brushes[kColorCount];
    int border;
    int cxBorder, cyBorder;
    int cxEdge, cyEdge;
    int cxHScroll, cyHScroll;
    int cxVScroll, cyVScroll;
    int captionHeight;
    int smallCaptionHeight;
    int systemCaptionHeight;
    int systemSmallCaptionHeight;
    int systemVScrollWidth;
    // 1 while Refresh runs: the replaced metrics calls then answer with the
    // system's own values.
    volatile LONG refreshing;
};
