// The derived palette over chosen system colours: plain desktops, high
// contrast, a black face, and the separation rule that keeps derived colours
// readable against their references.

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>

#include "skin/theme/SkinColors.h"
#include "support/TestSupport.h"

using testsupport::Utf8;

namespace {

using SystemColors = COLORREF[SkinColors::kSystemSlots];

// Each desktop helper fills an array of system colours, which a test passes to Derive together
// with a low-colour flag before reading the resulting slots by number. The palette is a single
// shared instance, so tests that call Derive or write slots hold a Restore to put the slots back.
// The colour arithmetic (Blend, Distance, Factor, IsFar, PushAway, PullToward) is static and is
// tested first without a palette. The separation checks then reuse Distance and Factor to work out
// how far apart two slots must be.
COLORREF Grey(int level) { return RGB(level, level, level); }

// A Windows classic desktop.
void Classic(SystemColors& c) {
    // The fill has to come first: it gives every slot a defined value, and the lines below
    // overwrite some of them. COLOR_BTNFACE is not set again, so the face is this 192.
    for (COLORREF& color : c) color = Grey(192);
    c[COLOR_BACKGROUND] = RGB(58, 110, 165);
    c[COLOR_ACTIVECAPTION] = RGB(10, 36, 106);
    c[COLOR_INACTIVECAPTION] = Grey(128);
    c[COLOR_WINDOW] = Grey(255);
    c[COLOR_WINDOWFRAME] = Grey(0);
    c[COLOR_MENUTEXT] = Grey(0);
    c[COLOR_WINDOWTEXT] = Grey(0);
    c[COLOR_CAPTIONTEXT] = Grey(255);
    c[COLOR_APPWORKSPACE] = Grey(128);
    c[COLOR_HIGHLIGHT] = RGB(10, 36, 106);
    c[COLOR_HIGHLIGHTTEXT] = Grey(255);
    c[COLOR_BTNSHADOW] = Grey(128);
    c[COLOR_GRAYTEXT] = Grey(128);
    c[COLOR_BTNTEXT] = Grey(0);
    c[COLOR_BTNHIGHLIGHT] = Grey(255);
    c[COLOR_3DDKSHADOW] = Grey(64);
    c[COLOR_3DLIGHT] = Grey(223);
    c[COLOR_INFOTEXT] = Grey(0);
    c[COLOR_INFOBK] = RGB(255, 255, 225);
    c[COLOR_HOTLIGHT] = RGB(0, 0, 128);
}

// Windows XP's Luna blue desktop.
void Luna(SystemColors& c) {
    // Starts from Classic, so whatever is not overwritten here, such as the white window and black
    // text, keeps its Classic value.
    Classic(c);
    c[COLOR_BTNFACE] = RGB(236, 233, 216);
    c[COLOR_BTNSHADOW] = RGB(172, 168, 153);
    c[COLOR_GRAYTEXT] = RGB(172, 168, 153);
    c[COLOR_HIGHLIGHT] = RGB(49, 106, 197);
    c[COLOR_3DLIGHT] = RGB(241, 239, 226);
    c[COLOR_3DDKSHADOW] = RGB(113, 111, 100);
}

// High contrast black, with a highlight far enough from black and white that
// no derived colour needs separating.
void HighContrastBlack(SystemColors& c) {
    // This makes the face black, and the white button text below completes the pair that Derive
    // treats as high contrast. BlackFace has the same face but text of 160, and so stays outside
    // that case.
    for (COLORREF& color : c) color = Grey(0);
    c[COLOR_BTNTEXT] = Grey(255);
    c[COLOR_WINDOWTEXT] = Grey(255);
    c[COLOR_MENUTEXT] = Grey(255);
    c[COLOR_HIGHLIGHT] = RGB(0, 160, 0);
    c[COLOR_HIGHLIGHTTEXT] = Grey(255);
    c[COLOR_BTNSHADOW] = Grey(128);
    c[COLOR_GRAYTEXT] = RGB(0, 255, 0);
}

// A black face that is not high contrast: the text is grey, not white.
void BlackFace(SystemColors& c) {
    Classic(c);
    c[COLOR_BTNFACE] = Grey(0);
    c[COLOR_BTNTEXT] = Grey(160);
    c[COLOR_BTNSHADOW] = Grey(64);
}

SkinColors& Palette() { return SkinColors::Instance(); }

// Saves the slots on construction and puts them back on destruction, even when a failed ASSERT
// leaves the test early. It covers the slots alone: a test that changes schemeSetting or
// detectedStyle must reset them itself.
struct Restore {
    Restore() { std::copy(std::begin(Palette().slots), std::end(Palette().slots), saved); }
    ~Restore() { std::copy(std::begin(saved), std::end(saved), Palette().slots); }
    COLORREF saved[SkinColors::kSlotCount];
};

TEST(SkinColors, BlendTakesPercentBelowAHundredAndPerMilleFromThere) {
    struct Case {
        COLORREF a, b;
        // The share of a in the mix. The unit changes at 100, so the result is not monotonic: 99
        // gives (255*99 + 50) / 100 = 252, while 100 gives (255*100 + 500) / 1000 = 26.
        int w;
        COLORREF expected;
    } cases[] = {
        {Grey(255), Grey(0), 30, Grey(77)},      // (255*30 + 50) / 100
        {Grey(255), Grey(0), 50, Grey(128)},
        {Grey(255), Grey(0), 99, Grey(252)},
        {Grey(255), Grey(0), 100, Grey(26)},     // 100 per mille
        {Grey(255), Grey(0), 165, Grey(42)},
        {Grey(255), Grey(0), 1000, Grey(255)},
        {RGB(10, 20, 30), RGB(10, 20, 30), 143, RGB(10, 20, 30)},
        {RGB(255, 0, 0), RGB(0, 0, 255), 50, RGB(128, 0, 128)},
        {Grey(0), Grey(255), 0, Grey(255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinColors::Blend(c.a, c.b, c.w), c.expected) << std::hex << c.a << " " << c.b << " " << std::dec << c.w;
}

TEST(SkinColors, DistanceAndThresholds) {
    // The channels are weighted: a full difference counts 195 in red, 390 in green and 65 in blue,
    // and the three combine as a Euclidean length.
    EXPECT_NEAR(SkinColors::Distance(Grey(255), Grey(0)), std::sqrt(195.0 * 195 + 390.0 * 390 + 65.0 * 65), 1e-9);
    EXPECT_NEAR(SkinColors::Distance(RGB(0, 255, 0), 0), 390.0, 1e-9);
    EXPECT_DOUBLE_EQ(SkinColors::DistanceSquared(RGB(255, 0, 0), 0), 195.0 * 195);
    EXPECT_DOUBLE_EQ(SkinColors::Factor(0, 35), 70.0);
    // The multiplier falls linearly from 2 at distance 0 to 1 at distance 220, then stays at 1, as
    // the 440 case shows. Halfway, at 110, a threshold of 100 becomes 100 * 1.5 = 150.
    EXPECT_DOUBLE_EQ(SkinColors::Factor(220, 35), 35.0 * (2.0 - 220 * (1.0f / 220.0f)));
    EXPECT_DOUBLE_EQ(SkinColors::Factor(440, 35), SkinColors::Factor(220, 35));
    EXPECT_NEAR(SkinColors::Factor(110, 100), 150.0, 1e-4);
    // Near black the threshold doubles: 10 grey is within 70 of black.
    EXPECT_FALSE(SkinColors::IsFar(Grey(0), Grey(40), true, 35.0));
    // Same colours and threshold as the line above, but the flag is false, so the plain 35 applies
    // instead of the 70 that scaling gives for a black reference.
    EXPECT_TRUE(SkinColors::IsFar(Grey(0), Grey(40), false, 35.0));
    EXPECT_TRUE(SkinColors::IsFar(Grey(255), Grey(200), true, 35.0));
    EXPECT_FALSE(SkinColors::IsFar(Grey(255), Grey(240), true, 35.0));
}

TEST(SkinColors, PushAwayAndPullTowardLandAtTheThreshold) {
    struct Case {
        COLORREF ref, c;
        int threshold;
    } pushes[] = {
        {Grey(192), Grey(200), 50},        {Grey(192), Grey(180), 50},     {RGB(10, 36, 106), RGB(20, 40, 120), 100},
        {Grey(255), Grey(250), 85},        {Grey(0), Grey(5), 50},         {RGB(236, 233, 216), RGB(240, 240, 230), 30},
        {RGB(49, 106, 197), RGB(60, 110, 190), 180}, {Grey(128), Grey(128), 80},
    };
    for (const auto& p : pushes) {
        // A push is meaningful only for a colour that starts too close, so each row is checked for
        // that first. The last row has identical colours, which give no direction to move in, yet
        // the result must still reach the threshold.
        ASSERT_FALSE(SkinColors::IsFar(p.ref, p.c, true, p.threshold));
        // The scaled threshold, from the reference's distance to black cut to an int. For the
        // black reference with 50 it is 50 * 2 = 100. The 1.5 allowed below absorbs rounding to
        // whole channel values.
        const double t = SkinColors::Factor(static_cast<int>(SkinColors::Distance(p.ref, 0)), p.threshold);
        const COLORREF pushed = SkinColors::PushAway(p.ref, p.c, p.threshold);
        EXPECT_GE(SkinColors::Distance(p.ref, pushed), t - 1.5) << std::hex << p.ref << " " << p.c;
    }
    struct Pull {
        COLORREF ref, c;
        int threshold;
    } pulls[] = {{Grey(192), Grey(0), 35}, {Grey(0), Grey(255), 145}, {RGB(10, 36, 106), RGB(255, 255, 225), 35}};
    for (const auto& p : pulls) {
        // The mirror case: the colour starts beyond the threshold and must be brought back to it,
        // so the result is checked from both sides, not just for a minimum.
        ASSERT_TRUE(SkinColors::IsFar(p.ref, p.c, true, p.threshold));
        const double t = SkinColors::Factor(static_cast<int>(SkinColors::Distance(p.ref, 0)), p.threshold);
        EXPECT_NEAR(SkinColors::Distance(p.ref, SkinColors::PullToward(p.ref, p.c, p.threshold)), t, 1.5)
            << std::hex << p.ref << " " << p.c;
    }
}

// Far beyond the threshold the push's square root had a negative argument,
// and its NaN came out as black.
TEST(SkinColors, PushAwayOfAFarColourIsNoNaN) {
    // Both pairs are about 440 apart, well past the scaled thresholds of 70 and 35, so the colour
    // must come back unchanged.
    EXPECT_EQ(SkinColors::PushAway(Grey(0), Grey(255), 35), Grey(255));
    EXPECT_EQ(SkinColors::PushAway(Grey(255), Grey(0), 35), Grey(0));
}

// Both slot and ref index the palette's slots, and a reference can itself be a separated slot: 31
// is held away from 30 and is the reference for 45. Changing how 31 is derived therefore affects
// both rows.
struct SeparationRow {
    int slot, ref, threshold;
};
const SeparationRow kSeparated[] = {
    {31, 30, 50}, {33, 30, 30}, {35, 41, 80}, {37, 33, 100}, {38, 30, 85}, {39, 30, 50}, {43, 41, 100},
    {61, 30, 100}, {40, 30, 80}, {44, 41, 180}, {45, 31, 180}, {46, 30, 180}, {47, 33, 180},
};

// After a refresh every separated slot stands at least its threshold (less
// rounding) from its reference.
void ExpectSeparated(const SkinColors& p, const char* what) {
    for (const SeparationRow& row : kSeparated) {
        // The reference is read after Derive has finished, so a reference that moves after its
        // dependent slot was placed shows up as a failure here.
        const COLORREF ref = p.slots[row.ref];
        const double t = SkinColors::Factor(static_cast<int>(SkinColors::Distance(ref, 0)), row.threshold);
        EXPECT_GE(SkinColors::Distance(ref, p.slots[row.slot]), t - 1.5)
            << what << ": slot " << row.slot << " against " << row.ref;
    }
}

TEST(SkinColors, DerivedSlotsOfPlainDesktopsAreSeparated) {
    Restore restore;
    SkinColors& p = Palette();
    for (auto fill : {Classic, Luna, BlackFace}) {
        SystemColors system;
        fill(system);
        p.Derive(system, false);
        ExpectSeparated(p, "desktop");
        // Slot 0 is always 0 and not a copy of system colour 0, which is 192 in these desktops;
        // the loop below therefore starts at 1. It also skips COLOR_3DLIGHT, whose slot holds a
        // lifted face instead.
        EXPECT_EQ(p.slots[0], 0u);
        for (int i = 1; i < SkinColors::kSystemSlots; ++i)
            if (i != COLOR_3DLIGHT) { EXPECT_EQ(p.slots[i], system[i]) << i; }
        // Slots 53, 58 and 60 repeat the final values of 30 and 40, so they must be taken after
        // any separation of slot 40.
        EXPECT_EQ(p.slots[53], p.slots[30]);
        EXPECT_EQ(p.slots[58], p.slots[40]);
        EXPECT_EQ(p.slots[60], p.slots[40]);
        EXPECT_EQ(p.slots[59], 0u);
        EXPECT_EQ(p.slots[62], 0u);
    }
    // Classic: the selection tint is the highlight blended into the window.
    SystemColors classic;
    Classic(classic);
    p.Derive(classic, false);
    EXPECT_EQ(p.slots[22], Grey(207)) << "the face lifted by 15";
    // Slot 33 also falls under the separation rule, so this equality holds only while the blend
    // needs no push. Its red is (10*50 + 255*50 + 50) / 100 = 133.
    EXPECT_EQ(p.slots[33], SkinColors::Blend(classic[COLOR_HIGHLIGHT], classic[COLOR_WINDOW], 50));
    EXPECT_EQ(p.slots[48], Grey(227)) << "the face 35 lighter";
    EXPECT_EQ(p.slots[49], Grey(85)) << "the shadow 43 darker";
    // Three quarters of each channel of slot 31, multiplied before the integer division, so
    // fractions are cut off: 133 would give 399 / 4 = 99.
    EXPECT_EQ(p.slots[34], RGB(GetRValue(p.slots[31]) * 3 / 4, GetGValue(p.slots[31]) * 3 / 4,
                               GetBValue(p.slots[31]) * 3 / 4));
}

TEST(SkinColors, RandomDesktopsStaySeparated) {
    Restore restore;
    SkinColors& p = Palette();
    // A fixed seed makes every run produce the same sequence, so a failing set can be reproduced
    // by its number. The generator relies on unsigned wrap-around and returns bits 8 to 15, since
    // the lowest bits of such a generator repeat quickly.
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) & 0xFF;
    };
    for (int set = 0; set < 300; ++set) {
        SystemColors system;
        for (COLORREF& c : system) c = RGB(next(), next(), next());
        p.Derive(system, false);
        ExpectSeparated(p, ("random set " + std::to_string(set)).c_str());
        // Stops at the first bad set, so one broken rule does not report failures for the rest of
        // the 300.
        if (HasFailure()) break;
    }
}

TEST(SkinColors, HighContrastKeepsTheSystemColoursAndSkipsTheBlends) {
    Restore restore;
    SkinColors& p = Palette();
    SystemColors c;
    HighContrastBlack(c);
    p.Derive(c, false);
    for (int slot : {31, 36, 50}) EXPECT_EQ(p.slots[slot], c[COLOR_HIGHLIGHT]) << slot;
    EXPECT_EQ(p.slots[45], c[COLOR_HIGHLIGHTTEXT]);
    for (int slot : {32, 37, 38, 43}) EXPECT_EQ(p.slots[slot], c[COLOR_BTNTEXT]) << slot;
    // A plain desktop would mix the highlight half and half with the window here.
    EXPECT_EQ(p.slots[33], c[COLOR_HIGHLIGHT]) << "no blend";
    EXPECT_EQ(p.slots[39], c[COLOR_BTNSHADOW]) << "no blend";
    EXPECT_EQ(p.slots[48], Grey(35));
    EXPECT_EQ(p.slots[49], Grey(127));

    // White face with black text counts as high contrast too.
    SystemColors white;
    // Swaps face and text but leaves the rest of the black scheme, so the result depends on the
    // face and text pair.
    HighContrastBlack(white);
    white[COLOR_BTNFACE] = Grey(255);
    white[COLOR_BTNTEXT] = Grey(0);
    p.Derive(white, false);
    EXPECT_EQ(p.slots[39], white[COLOR_BTNSHADOW]) << "no blend";
}

TEST(SkinColors, ABlackFaceGetsVisibleShades) {
    Restore restore;
    SkinColors& p = Palette();
    SystemColors c;
    BlackFace(c);
    p.Derive(c, false);
    EXPECT_EQ(p.slots[48], Grey(35));
    // The shadow is 64 here and 128 in the high contrast test, yet both expect 127: with a black
    // face this slot does not follow the shadow, where 43 darker would give 21.
    EXPECT_EQ(p.slots[49], Grey(127));
    EXPECT_EQ(p.slots[22], Grey(15));
}

TEST(SkinColors, ALowColourDisplayGetsOnlyThePlainCopies) {
    Restore restore;
    SkinColors& p = Palette();
    SystemColors c;
    Luna(c);
    p.Derive(c, true);
    const struct {
        // The second number is a COLOR_ index, for example 5 for the window, 13 for the highlight,
        // 15 for the face and 16 for the shadow. Several slots share a source, so the separation
        // rule is not checked in this mode.
        int slot, system;
    } copies[] = {{30, 15}, {31, 5}, {32, 13}, {33, 13}, {34, 16}, {35, 17}, {36, 5}, {41, 5}, {44, 8}, {45, 7},
                  {46, 18}, {47, 14}, {49, 14}, {53, 15}, {58, 17}, {61, 16}};
    for (const auto& copy : copies) EXPECT_EQ(p.slots[copy.slot], c[copy.system]) << copy.slot;
    // Luna's own RGB(241, 239, 226) stays, where lifting the face by 15 would give RGB(251, 248,
    // 231).
    EXPECT_EQ(p.slots[22], c[22]) << "no lifted face";
    EXPECT_EQ(p.slots[59], 0u);
}

TEST(SkinColors, GetColorReadsSlotsAndPassesLiteralColoursThrough) {
    SkinColors& p = Palette();
    EXPECT_EQ(p.GetColor(0x00FF0000), 0x00FF0000u);
    EXPECT_EQ(p.GetColor(62), 0u);
    // 62 is the last slot, and from 63 up a value is returned as a colour. A literal below 63, a
    // very dark red, cannot be passed this way because it reads a slot.
    EXPECT_EQ(p.GetColor(63), 63u);
    // The comparison must be unsigned, or -1 would index in front of the array.
    EXPECT_EQ(p.GetColor(static_cast<UINT>(-1)), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetColor(COLOR_WINDOW), p.slots[COLOR_WINDOW]);
}

TEST(SkinColors, RefreshReadsTheSystemColours) {
    SkinColors& p = Palette();
    // Loads the real colours of the machine running the test, so the expected values come from
    // GetSysColor. There is no Restore, and later tests start from this palette.
    p.Refresh();
    for (int i = 1; i < SkinColors::kSystemSlots; ++i)
        if (i != COLOR_3DLIGHT) { EXPECT_EQ(p.GetColor(i), GetSysColor(i)) << i; }
    EXPECT_EQ(p.schemeSetting, 6);
    EXPECT_EQ(p.GetStyle(), p.detectedStyle);
    EXPECT_FALSE(IsLowColorDisplay(nullptr)) << "the test display has 24 bits";
}

TEST(SkinColors, StyleFromThemeName) {
    // The file is recognised without regard to case, under either its Windows or its skin file
    // name. Luna also needs a known colour scheme and gives 0 without one, while Royale gives 4
    // even for an empty scheme.
    struct Case {
        const wchar_t* file;
        const wchar_t* color;
        int style;
    } cases[] = {
        {L"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", L"NormalColor", 1},
        {L"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", L"HomeStead", 2},
        {L"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", L"Metallic", 3},
        {L"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", L"Other", 0},
        {L"D:\\Skins\\WinXP.Luna.SkinStyles", L"normalcolor", 1},
        {L"C:\\WINDOWS\\Resources\\Themes\\Royale\\Royale.msstyles", L"NormalColor", 4},
        {L"x\\WINXP.ROYALE.SKINSTYLES", L"", 4},
        {L"C:\\Windows\\Resources\\Themes\\Aero\\Aero.msstyles", L"NormalColor", 5},
        {L"C:\\Windows\\Resources\\Themes\\Classic.msstyles", L"NormalColor", 0},
        {L"", L"", 0},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinColors::StyleFromThemeName(c.file, c.color), c.style) << Utf8(c.file) << " " << Utf8(c.color);
}

TEST(SkinColors, TheStyleAccentFollowsTheDetectedStyle) {
    Restore restore;
    SkinColors& p = Palette();
    // Kept by hand because Restore does not cover this field.
    const int detected = p.detectedStyle;
    struct Case {
        int style;
        COLORREF accent;
    } cases[] = {{1, RGB(0, 45, 150)}, {2, RGB(96, 128, 88)}, {3, RGB(124, 124, 148)}, {4, RGB(0, 45, 150)},
                 {5, RGB(0, 45, 150)}};
    for (const auto& c : cases) {
        p.detectedStyle = c.style;
        // Overwrites the slot with a value that is no accent. Styles 4 and 5 share one colour, so
        // without this the last case would pass even if nothing were written.
        p.slots[54] = 1;
        p.ApplyStyleAccent();
        EXPECT_EQ(p.slots[54], c.accent) << c.style;
    }
    p.detectedStyle = 0;
    p.slots[54] = 1;
    p.ApplyStyleAccent();
    EXPECT_EQ(p.slots[54], 1u) << "no style leaves the slot";
    // A setting of 3 wins over the detected style, which is 0 at this point. With 7, as with 6,
    // GetStyle returns the detected style.
    p.schemeSetting = 3;
    EXPECT_EQ(p.GetStyle(), 3);
    p.schemeSetting = 7;
    p.detectedStyle = 2;
    EXPECT_EQ(p.GetStyle(), 2);
    // 6 is the setting that the refresh test expects, so it must be back in place before another
    // test reads it.
    p.schemeSetting = 6;
    p.detectedStyle = detected;
}

}  // namespace
