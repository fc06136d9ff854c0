#pragma once
// The skin engine's palette: the system colours and colours derived from them
// (lighter and darker shades, hot and pressed tints, borders), kept readable
// against each other by a perceptual distance rule, with the Windows visual
// style that the desktop shows.

#include <windows.h>

// True when the device (the desktop's when null) has 1 to 8 bits per pixel.
bool IsLowColorDisplay(HDC dc);

class SkinColors {
public:
    static const int kSlotCount = 63;
    static const int kSystemSlots = 30;   // slots 0 to 29: GetSysColor 0 to 29

    // The one palette, built and refreshed on first use.
    static SkinColors& Instance();

    // Slot n for n up to 62; any larger n is a COLORREF and returned as it is.
    COLORREF GetColor(UINT n) const;
    // The scheme setting, or the detected style when the setting follows it.
    int GetStyle() const;
    // Recomputes every slot from the current system colours.
    void Refresh();
    // Slots 0 to 53 and 55 to 62 from the given system colours (slot 0 is
    // taken as 0); a low-colour display gets only the plain copies. Slots 54
    // (the style accent) and 57 (the visual style's tree border) are
    // Refresh's.
    void Derive(const COLORREF system[kSystemSlots], bool lowColor);
    // 0 none, 1 Luna blue, 2 Luna olive, 3 Luna silver, 4 Royale, 5 Aero.
    static int DetectWindowsStyle();
    // The style of a visual-style file and colour name.
    static int StyleFromThemeName(const wchar_t* themeFile, const wchar_t* colorName);

    // Colour arithmetic in the weighted space (R*195/255, G*390/255,
    // B*65/255), where white lies about 441 from black.
    static double Distance(COLORREF a, COLORREF b);
    static double DistanceSquared(COLORREF a, COLORREF b);
    // Per channel: w percent of c1 below 100, w per mille from 100 on.
    static COLORREF Blend(COLORREF c1, COLORREF c2, int w);
    // A threshold y raised by up to a factor of 2 for colours near black
    // (x: distance from black).
    static double Factor(int x, int y);
    static bool IsFar(COLORREF a, COLORREF b, bool adaptive, double threshold);
    // c moved along the ray from black or white through it until it lies the
    // adaptive threshold away from ref; used when c is too close to ref.
    static COLORREF PushAway(COLORREF ref, COLORREF c, double threshold);
    // c moved toward ref until it lies the adaptive threshold away from it;
    // used when c is too far from ref.
    static COLORREF PullToward(COLORREF ref, COLORREF c, double threshold);

    // The two steps of Refresh after Derive: slot 54 from the style, and
    // slot 57 from the visual style's TREEVIEW border colour.
    void ApplyStyleAccent();
    void ReadVisualStyleBorder();

    COLORREF slots[kSlotCount];
    int schemeSetting;   // 6: follow the detected Windows style
    int detectedStyle;

private:
    SkinColors();
};
