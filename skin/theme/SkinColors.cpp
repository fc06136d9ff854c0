/*
 * Fills a table of colour slots from the Windows system colours and moves derived colours apart or
 * together until they keep set distances. Refresh finds the visual style, reads the system colours
 * and hands them to Derive, then lays the style accent and the tree border over the result. That
 * order matters, because Derive rewrites every slot. Distances are measured in a space that
 * weights green most and blue least, and results are converted back to whole channels. There is
 * one shared instance, and nothing here locks its slots.
 */
#include "skin/theme/SkinColors.h"

#include <algorithm>
#include <cmath>

#include "foundation/String.h"
#include "skin/theme/UxThemeApi.h"

namespace {

struct Point3 {
    double x, y, z;
};

// White in the weighted space, which also gives the range of each axis when converting back.
const Point3 kWhitePoint = {195.0, 390.0, 65.0};

Point3 Weighted(COLORREF c) {
    return {GetRValue(c) * 195.0 / 255.0, GetGValue(c) * 390.0 / 255.0, GetBValue(c) * 65.0 / 255.0};
}

Point3 Sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 Add(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 Scale(const Point3& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Point3& a) { return std::sqrt(Dot(a, a)); }

// Values are clamped first, since moving a colour can carry it out of the valid range, and then
// rounded to the nearest step: 97.5 in a range of 195 gives 128.
int Channel(double value, double range) {
    const double clamped = std::min(std::max(value, 0.0), range);
    const int channel = static_cast<int>(clamped * 255.0 / range + 0.5);
    return std::min(std::max(channel, 0), 255);
}

COLORREF FromWeighted(const Point3& p) {
    return RGB(Channel(p.x, kWhitePoint.x), Channel(p.y, kWhitePoint.y), Channel(p.z, kWhitePoint.z));
}

// The threshold of a reference colour, raised near black.
double AdaptiveThreshold(COLORREF ref, double threshold) {
    // Both arguments are cut to whole numbers. A threshold of 35 becomes 70 against black and
    // stays at about 35 from a distance of 220 on.
    return SkinColors::Factor(static_cast<int>(SkinColors::Distance(ref, 0)), static_cast<int>(threshold));
}

COLORREF Grey(int level) { return RGB(level, level, level); }

}  // namespace

bool IsLowColorDisplay(HDC dc) {
    // Set only when the DC is obtained here, so a DC passed in by the caller is never released.
    HWND desktop = nullptr;
    if (!dc) {
        desktop = GetDesktopWindow();
        dc = GetDC(desktop);
        if (!dc) return false;
    }
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    if (desktop) ReleaseDC(desktop, dc);
    return bits >= 1 && bits <= 8;
}

// The setting has to be in place before Refresh runs, because the accent colour is chosen through
// GetStyle.
SkinColors::SkinColors() : slots(), schemeSetting(6), detectedStyle(0) { Refresh(); }

SkinColors& SkinColors::Instance() {
    static SkinColors colors;
    return colors;
}

COLORREF SkinColors::GetColor(UINT n) const { return n < static_cast<UINT>(kSlotCount) ? slots[n] : n; }

int SkinColors::GetStyle() const {
    // Settings 6 and 7 both follow the detected style, and any other setting is itself the style
    // number.
    return schemeSetting == 6 || schemeSetting == 7 ? detectedStyle : schemeSetting;
}

double SkinColors::DistanceSquared(COLORREF a, COLORREF b) {
    const Point3 d = Sub(Weighted(a), Weighted(b));
    return Dot(d, d);
}

double SkinColors::Distance(COLORREF a, COLORREF b) { return std::sqrt(DistanceSquared(a, b)); }

COLORREF SkinColors::Blend(COLORREF c1, COLORREF c2, int w) {
    auto mix = [w](int a, int b) {
        // Both forms round to nearest. With w = 30, channels 100 and 200 give 170; with w = 165,
        // channels 0 and 255 give 213.
        return w < 100 ? (a * w + b * (100 - w) + 50) / 100 : (a * w + b * (1000 - w) + 500) / 1000;
    };
    return RGB(mix(GetRValue(c1), GetRValue(c2)), mix(GetGValue(c1), GetGValue(c2)),
               mix(GetBValue(c1), GetBValue(c2)));
}

double SkinColors::Factor(int x, int y) {
    const float f = 1.0f / 220.0f;
    // The cap at 220 keeps the factor from falling below about 1. A distance of 110 with y = 100
    // gives 150.
    return (2.0 - static_cast<float>(std::min(x, 220)) * f) * y;
}

// The arguments are not interchangeable when adaptive is set, as the threshold is then raised by
// the darkness of a alone. Comparing squares spares the root.
bool SkinColors::IsFar(COLORREF a, COLORREF b, bool adaptive, double threshold) {
    const double t = adaptive ? AdaptiveThreshold(a, threshold) : threshold;
    return DistanceSquared(a, b) > t * t;
}

// Call only when c is too far away: at a smaller distance the factor turns negative and c would
// move away from ref. A distance of 100 with a threshold of 40 moves c by 60 percent of the way.
COLORREF SkinColors::PullToward(COLORREF ref, COLORREF c, double threshold) {
    const double t = AdaptiveThreshold(ref, threshold);
    const Point3 r = Weighted(ref), p = Weighted(c);
    const double d = Length(Sub(r, p));
    if (d <= 0.0) return c;
    return FromWeighted(Add(p, Scale(Sub(r, p), (d - t) / d)));
}

COLORREF SkinColors::PushAway(COLORREF ref, COLORREF c, double threshold) {
    const double dR = Distance(ref, 0);
    const double t = AdaptiveThreshold(ref, threshold);
    const double dC = Distance(c, 0);
    // A colour lighter than ref goes toward white and a darker one toward black, as long as there
    // is room on that side. With a threshold of 100 and ref at 400 from black, less than 100 is
    // left up to white (442), so even a lighter colour goes toward black.
    const bool whiteOrigin = dC > dR ? !(442.0 - t < dR) : dR <= t;
    Point3 r = Weighted(ref), p = Weighted(c);
    if (whiteOrigin) {
        r = Sub(kWhitePoint, r);
        p = Sub(kWhitePoint, p);
    }
    // The floor avoids a division by zero when c is the origin itself.
    const double len = std::max(Length(p), 0.001);
    const double projection = Dot(r, p) / len;
    // The foot is the point on the ray nearest to ref. The ray enters the sphere of radius t
    // around ref at a distance of s before that point, and c is placed there. With ref at 300 and
    // c at 290 on the same axis from black and t = 100, c lands at 200.
    const Point3 foot = Scale(p, Dot(r, p) / (len * len));
    const Point3 across = Sub(r, foot);
    // Rounding can take the root's argument a little below 0 for a colour
    // right at the threshold; its square root would be NaN.
    const double s = std::sqrt(std::max(t * t - Dot(across, across), 0.0));
    Point3 moved = Scale(p, (projection - s) / len);
    if (whiteOrigin) moved = Sub(kWhitePoint, moved);
    return FromWeighted(moved);
}

int SkinColors::StyleFromThemeName(const wchar_t* themeFile, const wchar_t* colorName) {
    String file(themeFile ? themeFile : L""), color(colorName ? colorName : L"");
    file.MakeLower();
    color.MakeLower();
    auto has = [&file](const wchar_t* part) { return file.Find(part) >= 0; };
    // A Luna file with a colour name other than these three falls through to the tests below.
    if (has(L"luna.msstyles") || has(L"winxp.luna.skinstyles")) {
        if (color == L"normalcolor") return 1;
        if (color == L"homestead") return 2;
        if (color == L"metallic") return 3;
    }
    if (has(L"royale.msstyles") || has(L"winxp.royale.skinstyles")) return 4;
    if (has(L"aero.msstyles")) return 5;
    return 0;
}

int SkinColors::DetectWindowsStyle() {
    UxThemeHandle handle(1);
    // Without an active theme, or at 8 bits per pixel or fewer, the style is 0.
    if (!UxThemeApi::IsThemeActive(handle) || IsLowColorDisplay(nullptr)) return 0;
    wchar_t file[260] = {}, color[260] = {}, size[260] = {};
    if (FAILED(UxThemeApi::GetCurrentThemeName(handle, file, 260, color, 260, size, 260))) return 0;
    return StyleFromThemeName(file, color);
}

void SkinColors::Refresh() {
    detectedStyle = DetectWindowsStyle();
    COLORREF system[kSystemSlots];
    for (int i = 0; i < kSystemSlots; ++i) system[i] = GetSysColor(i);
    const bool lowColor = IsLowColorDisplay(nullptr);
    Derive(system, lowColor);
    ApplyStyleAccent();
    if (!lowColor) ReadVisualStyleBorder();
}

void SkinColors::Derive(const COLORREF system[kSystemSlots], bool lowColor) {
    COLORREF* c = slots;
    c[0] = 0;
    for (int i = 1; i < kSystemSlots; ++i) c[i] = system[i];

    // Every derived slot starts as a plain system colour.
    static const signed char kDefaults[] = {
        15, 5, 13, 13, 16, 17, 5, 13, 16, 16, 16, 5, 16, 16, 8, 7, 18, 14, 16, 14, 13, 15, 16, 15, 16,
        15, 15, 16, 17, -1, 16, 16,
    };
    static_assert(sizeof(kDefaults) == 32, "slots 30 to 61");
    // Entry i belongs to slot 30 + i, and -1 (slot 59) means black. The entries name system slots
    // only, so none reads a slot that is still to be filled.
    for (int i = 0; i < 32; ++i) c[30 + i] = kDefaults[i] < 0 ? 0 : c[kDefaults[i]];
    if (lowColor) return;

    // High contrast is recognised by slots 15 and 18 being pure black and pure white, either way
    // round. Plain colours are then used in place of blends.
    const bool highContrast = (c[15] == Grey(0) && c[18] == Grey(255)) || (c[15] == Grey(255) && c[18] == Grey(0));
    if (highContrast) {
        c[31] = c[13];
        c[36] = c[13];
        c[45] = c[14];
        c[32] = c[18];
        c[37] = c[18];
        c[50] = c[13];
        c[43] = c[18];
        c[38] = c[18];
    } else {
        // The blends read only system slots and slot 46, which no blend writes, so the order of
        // the rows is free.
        static const struct {
            int slot, a, b, w;
        } kBlends[] = {
            {30, 5, 15, 165}, {31, 13, 5, 30}, {33, 13, 5, 50}, {41, 15, 5, 143}, {35, 17, 5, 70}, {38, 16, 5, 75},
            {39, 16, 5, 70},  {43, 46, 16, 20}, {61, 46, 16, 15}, {40, 16, 5, 90}, {42, 15, 16, 90},
        };
        for (const auto& b : kBlends) c[b.slot] = Blend(c[b.a], c[b.b], b.w);
    }

    // Slot 30 is settled first, since many of the separations below measure against it.
    if (IsFar(c[15], c[30], true, 35.0)) c[30] = PullToward(c[15], c[30], 35.0);
    // The order of the rows matters where one uses another's result: 31 is settled before 45, and
    // 33 before 37 and 47. Slot 32 is written only if slot 13 lies too close to slot 30, and
    // otherwise keeps its earlier value.
    static const struct {
        int slot, ref, col, threshold;
    } kSeparations[] = {
        {31, 30, 31, 50},  {32, 30, 13, 100}, {33, 30, 33, 30},  {35, 41, 35, 80},  {37, 33, 37, 100},
        {38, 30, 38, 85},  {39, 30, 39, 50},  {43, 41, 43, 100}, {61, 30, 61, 100}, {40, 30, 40, 80},
        {44, 41, 44, 180}, {45, 31, 45, 180}, {46, 30, 46, 180}, {47, 33, 47, 180},
    };
    for (const auto& s : kSeparations)
        if (!IsFar(c[s.ref], c[s.col], true, s.threshold)) c[s.slot] = PushAway(c[s.ref], c[s.col], s.threshold);
    // Together with its row above, this holds slot 35 within a band around slot 41, no nearer than
    // 80 and no farther than 145 before the adaptive raise.
    if (IsFar(c[41], c[35], true, 145.0)) c[35] = PullToward(c[41], c[35], 145.0);

    if (!highContrast) {
        // Each term is truncated by itself, so three channels of 255 give 127 + 102 + 25 = 254.
        auto mix = [](int a, int b, int d) { return a * 50 / 100 + b * 40 / 100 + d * 10 / 100; };
        c[36] = RGB(mix(GetRValue(c[30]), GetRValue(c[5]), GetRValue(c[13])),
                    mix(GetGValue(c[30]), GetGValue(c[5]), GetGValue(c[13])),
                    mix(GetBValue(c[30]), GetBValue(c[5]), GetBValue(c[13])));
    }

    // A lighter and a darker shade of the face, readable on black too.
    const int faceMax = std::max({GetRValue(c[15]), GetGValue(c[15]), GetBValue(c[15])});
    // Black has no brightest channel to scale by and would divide by zero, so it gets a fixed
    // grey.
    if (faceMax == 0) {
        c[48] = Grey(35);
    } else {
        // All channels are scaled by the same ratio, which keeps the hue: (200, 100, 50) has k =
        // 235 and becomes (235, 117, 58).
        const int k = faceMax + std::min(255 - faceMax, 35);
        c[48] = RGB(GetRValue(c[15]) * k / faceMax, GetGValue(c[15]) * k / faceMax, GetBValue(c[15]) * k / faceMax);
    }
    const int shadowMax = std::max({GetRValue(c[16]), GetGValue(c[16]), GetBValue(c[16])});
    if (c[15] == 0) {
        c[49] = Grey(127);
    } else if (shadowMax == 0) {
        c[49] = 0;
    } else {
        // The brightest channel drops by 43 but not below 0, so a maximum of 128 becomes 85 and
        // the others follow in proportion.
        const int k = std::max(shadowMax - 43, 0);
        c[49] = RGB(GetRValue(c[16]) * k / shadowMax, GetGValue(c[16]) * k / shadowMax,
                    GetBValue(c[16]) * k / shadowMax);
    }

    c[34] = RGB(static_cast<int>(GetRValue(c[31]) * 0.75), static_cast<int>(GetGValue(c[31]) * 0.75),
                static_cast<int>(GetBValue(c[31]) * 0.75));
    c[22] = RGB(std::min(GetRValue(c[15]) + 15, 255), std::min(GetGValue(c[15]) + 15, 255),
                std::min(GetBValue(c[15]) + 15, 255));
    // Copied last, because slots 30 and 40 have changed since the defaults were laid out.
    c[53] = c[30];
    c[58] = c[40];
    c[60] = c[40];
}

// Styles without a case here keep the colour that Derive gave slot 54.
void SkinColors::ApplyStyleAccent() {
    switch (GetStyle()) {
    case 1:
    case 4:
    case 5: slots[54] = RGB(0, 45, 150); break;
    case 2: slots[54] = RGB(96, 128, 88); break;
    case 3: slots[54] = RGB(124, 124, 148); break;
    default: break;
    }
}

// If no theme opens or the colour cannot be read, slot 57 keeps its derived value. The handle is
// closed on every path.
void SkinColors::ReadVisualStyleBorder() {
    UxThemeHandle handle(1);
    UxThemeApi::OpenThemeData(handle, nullptr, L"TREEVIEW");
    if (handle.theme && UxThemeApi::IsAppThemed(handle)) {
        COLORREF border;
        if (SUCCEEDED(UxThemeApi::GetThemeColor(handle, 0, 0, 3801, &border))) slots[57] = border;
    }
    UxThemeApi::CloseThemeData(handle);
}
