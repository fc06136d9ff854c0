// Themed system colours, brushes, fonts and sizes, refreshed from a theme's
// [SysMetrics] over the system's own values.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeTestSupport.h"
#include "support/TestSupport.h"

using testsupport::Utf8;
using themetest::TextTheme;

namespace {

// The failure value 0xFFFFFFFF is no colour that RGB can give, since RGB leaves the top byte zero.
// A null handle or one that is no brush therefore never matches a themed colour.
COLORREF BrushColor(HBRUSH brush) {
    LOGBRUSH logBrush = {};
    if (!brush || GetObjectW(brush, sizeof(logBrush), &logBrush) != sizeof(logBrush)) return 0xFFFFFFFF;
    return logBrush.lbColor;
}

// The structure starts zeroed, so a handle that GetObjectW cannot read comes back with an empty
// face name and zero height and weight.
LOGFONTW FontOf(HFONT font) {
    LOGFONTW logFont = {};
    GetObjectW(font, sizeof(logFont), &logFont);
    return logFont;
}

NONCLIENTMETRICSW SystemFonts() {
    NONCLIENTMETRICSW ncm = {};
    // The size stops just before iPaddedBorderWidth, which gives the older, shorter form of the
    // structure that the call still accepts. The fonts lie ahead of that member and are filled;
    // the member itself stays 0.
    ncm.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0);
    return ncm;
}

// Compares face, height and weight only; other LOGFONT fields may differ unnoticed. The ASSERT
// leaves just this helper, so the calling test goes on after a null font.
void ExpectFont(HFONT font, const LOGFONTW& expected, const char* what) {
    ASSERT_NE(font, nullptr) << what;
    const LOGFONTW actual = FontOf(font);
    EXPECT_STREQ(actual.lfFaceName, expected.lfFaceName) << what;
    EXPECT_EQ(actual.lfHeight, expected.lfHeight) << what;
    EXPECT_EQ(actual.lfWeight, expected.lfWeight) << what;
}

// Every colour has its brush, in that colour.
void ExpectBrushesMatchColors(const SkinMetrics& m) {
    // Meant for metrics that have been refreshed: before that, a null brush reads as 0xFFFFFFFF,
    // which is also what an unset colour holds, and the two would compare equal.
    for (int i = 0; i < SkinMetrics::kColorCount; ++i) EXPECT_EQ(BrushColor(m.brushes[i]), m.colors[i]) << i;
    // These two are fields of their own beside the array, so a refresh has to keep them in step
    // with the entries for the same colours.
    EXPECT_EQ(BrushColor(m.btnFaceBrush), m.colors[COLOR_BTNFACE]);
    EXPECT_EQ(BrushColor(m.windowBrush), m.colors[COLOR_WINDOW]);
}

TEST(SkinMetrics, StartsUnthemedWithNothingMade) {
    SkinMetrics metrics(nullptr);
    for (int i = 0; i < SkinMetrics::kColorCount; ++i) {
        EXPECT_EQ(metrics.GetColor(i), 0xFFFFFFFFu) << i;
        EXPECT_EQ(metrics.brushes[i], nullptr);
    }
    EXPECT_EQ(metrics.captionFont, nullptr);
    EXPECT_EQ(metrics.refreshing, 0);
    // Out-of-range indexes answer 0, unlike a valid but unset index, which answers 0xFFFFFFFF. 31
    // is the first index after COLOR_MENUBAR, which is 30.
    for (int index : {31, -1, 1000}) EXPECT_EQ(metrics.GetColor(index), 0u) << index;
}

TEST(SkinMetrics, AThemeWithoutSysMetricsGetsTheClassicColoursAndTheSystemsSizes) {
    // The text needs at least one recognised property, because Load returns -1 for a theme that
    // yields none. This one says nothing about system colours or sizes.
    TextTheme theme(L"[Globals]\r\nTextColor = 1 2 3\r\n");
    ASSERT_EQ(theme.loadResult, 0);
    SkinMetrics& m = *theme.schema->metrics;
    m.Refresh();
    EXPECT_EQ(m.refreshing, 0);
    struct {
        int index;
        COLORREF color;
    } classic[] = {
        {COLOR_SCROLLBAR, RGB(192, 192, 192)}, {COLOR_BACKGROUND, RGB(58, 110, 165)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)}, {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},   {COLOR_3DLIGHT, RGB(223, 223, 223)},
        {COLOR_INFOBK, RGB(255, 255, 225)},    {COLOR_HOTLIGHT, RGB(0, 0, 255)},
        {COLOR_GRADIENTACTIVECAPTION, RGB(16, 132, 208)}, {COLOR_MENUBAR, RGB(192, 192, 192)},
    };
    // The expected colours are fixed numbers rather than GetSysColor results, so they hold under
    // whatever colour scheme the machine runs.
    for (const auto& c : classic) EXPECT_EQ(m.GetColor(c.index), c.color) << c.index;
    ExpectBrushesMatchColors(m);
    EXPECT_EQ(m.light3D, RGB(223, 223, 223));
    EXPECT_EQ(m.btnHighlight, RGB(255, 255, 255));
    EXPECT_EQ(m.btnShadow, RGB(128, 128, 128));
    EXPECT_EQ(m.darkShadow3D, RGB(0, 0, 0));

    const NONCLIENTMETRICSW ncm = SystemFonts();
    ExpectFont(m.captionFont, ncm.lfCaptionFont, "caption");
    ExpectFont(m.smallCaptionFont, ncm.lfSmCaptionFont, "small caption");
    ExpectFont(m.menuFont, ncm.lfMenuFont, "menu");
    // Both caption heights are one more than the system metric, while the system* fields below
    // keep the plain metric. The scroll bar sizes get no such addition.
    EXPECT_EQ(m.captionHeight, GetSystemMetrics(SM_CYCAPTION) + 1);
    EXPECT_EQ(m.smallCaptionHeight, GetSystemMetrics(SM_CYSMCAPTION) + 1);
    EXPECT_EQ(m.systemCaptionHeight, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(m.systemSmallCaptionHeight, GetSystemMetrics(SM_CYSMCAPTION));
    EXPECT_EQ(m.cxVScroll, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(m.systemVScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(m.cyHScroll, GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(m.cxEdge, GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(m.cyBorder, GetSystemMetrics(SM_CYBORDER));
    int border = 0;
    // The border is compared only when the system call succeeds; otherwise there is no value to
    // hold it against.
    if (SystemParametersInfoW(SPI_GETBORDER, 0, &border, 0)) { EXPECT_EQ(m.border, border); }
}

// Shared by several tests below, which repeat its numbers as literals, so a change here has to be
// made there too. The four sizes 22, 17, 20 and 21 differ from one another, so that a value
// landing in the wrong field shows up.
const wchar_t kSysMetricsTheme[] =
    L"[SysMetrics]\r\n"
    L"BtnFace = 236 244 252\r\nWindow = 250 251 252\r\nLight3d = 1 2 3\r\nDkShadow3d = 4 5 6\r\n"
    L"BtnShadow = 7 8 9\r\nBtnHighlight = 10 11 12\r\nMenuBar = 13 14 15\r\nScrollbar = 16 17 18\r\n"
    L"CaptionBarHeight = 22\r\nSmCaptionBarHeight = 17\r\nScrollbarWidth = 20\r\nScrollbarHeight = 21\r\n"
    L"CaptionFont = 宋体, 9, Bold\r\nSmallCaptionFont = Tahoma, 8\r\nMenuFont = 微软雅黑, 10\r\n";

TEST(SkinMetrics, SysMetricsGivesColoursSizesAndFonts) {
    TextTheme theme(kSysMetricsTheme);
    ASSERT_EQ(theme.loadResult, 0);
    SkinMetrics& m = *theme.schema->metrics;
    m.Refresh();
    EXPECT_EQ(m.GetColor(COLOR_BTNFACE), RGB(236, 244, 252));
    EXPECT_EQ(m.GetColor(COLOR_WINDOW), RGB(250, 251, 252));
    EXPECT_EQ(m.GetColor(COLOR_MENUBAR), RGB(13, 14, 15));
    EXPECT_EQ(m.GetColor(COLOR_SCROLLBAR), RGB(16, 17, 18));
    EXPECT_EQ(m.GetColor(COLOR_BACKGROUND), RGB(58, 110, 165)) << "not in the theme: the classic colour";
    EXPECT_EQ(m.light3D, RGB(1, 2, 3));
    EXPECT_EQ(m.darkShadow3D, RGB(4, 5, 6));
    EXPECT_EQ(m.btnShadow, RGB(7, 8, 9));
    EXPECT_EQ(m.btnHighlight, RGB(10, 11, 12));
    ExpectBrushesMatchColors(m);
    // The theme's heights get the same extra pixel as the system's: 22 becomes 23 and 17 becomes
    // 18.
    EXPECT_EQ(m.captionHeight, 23);
    EXPECT_EQ(m.smallCaptionHeight, 18);
    // One theme value feeds two fields: ScrollbarWidth sets both cx members and ScrollbarHeight
    // both cy members, without any addition.
    EXPECT_EQ(m.cxVScroll, 20);
    EXPECT_EQ(m.cxHScroll, 20);
    EXPECT_EQ(m.cyVScroll, 21);
    EXPECT_EQ(m.cyHScroll, 21);
    // The system* fields go on holding the system's own numbers even when the theme overrides the
    // working ones.
    EXPECT_EQ(m.systemCaptionHeight, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(m.systemVScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_STREQ(FontOf(m.captionFont).lfFaceName, L"宋体");
    EXPECT_EQ(FontOf(m.captionFont).lfWeight, FW_BOLD);
    // Loading upper-cases values, so the "Tahoma" of the text arrives as "TAHOMA". ExpectFont's
    // case-sensitive comparison would matter here as well.
    EXPECT_STREQ(FontOf(m.smallCaptionFont).lfFaceName, L"TAHOMA");
    EXPECT_STREQ(FontOf(m.menuFont).lfFaceName, L"微软雅黑");
    EXPECT_EQ(FontOf(m.menuFont).lfWeight, FW_NORMAL);
}

// Zero and negative sizes are ignored, and 1 is the smallest that counts. Width and height are
// judged apart: a theme giving only the width 1 still gets the system's height.
TEST(SkinMetrics, ScrollBarSizesMustBePositive) {
    struct Case {
        const wchar_t* ini;
        int cx, cy;  // 0: the system's
    } cases[] = {
        {L"[SysMetrics]\r\nScrollbarWidth = 0\r\nScrollbarHeight = 0\r\n", 0, 0},
        {L"[SysMetrics]\r\nScrollbarWidth = -3\r\nScrollbarHeight = -1\r\n", 0, 0},
        {L"[SysMetrics]\r\nScrollbarWidth = 1\r\n", 1, 0},
        {L"[SysMetrics]\r\nScrollbarHeight = 30\r\n", 0, 30},
        {L"[Globals]\r\nScrollbarWidth = 25\r\n", 25, 0},  // found through the fallback to [Globals]
    };
    for (const auto& c : cases) {
        TextTheme theme(c.ini);
        ASSERT_EQ(theme.loadResult, 0);
        SkinMetrics& m = *theme.schema->metrics;
        m.Refresh();
        // Each field falls back to its own system metric, so the two widths are checked against
        // SM_CXVSCROLL and SM_CXHSCROLL separately.
        EXPECT_EQ(m.cxVScroll, c.cx ? c.cx : GetSystemMetrics(SM_CXVSCROLL)) << Utf8(c.ini);
        EXPECT_EQ(m.cxHScroll, c.cx ? c.cx : GetSystemMetrics(SM_CXHSCROLL)) << Utf8(c.ini);
        EXPECT_EQ(m.cyVScroll, c.cy ? c.cy : GetSystemMetrics(SM_CYVSCROLL)) << Utf8(c.ini);
        EXPECT_EQ(m.cyHScroll, c.cy ? c.cy : GetSystemMetrics(SM_CYHSCROLL)) << Utf8(c.ini);
    }
}

TEST(SkinMetrics, WithoutTheMetricsFlagOnlyTheColoursAreThemed) {
    TextTheme theme(kSysMetricsTheme);
    ASSERT_EQ(theme.loadResult, 0);
    // The flag has to be cleared before Refresh, which is where it takes effect. The other flags
    // stay set.
    theme.schema->applyFlags = SkinApplyAll & ~SkinApplyMetrics;
    SkinMetrics& m = *theme.schema->metrics;
    m.Refresh();
    // No extra pixel here: without the flag the caption heights equal the system metrics exactly,
    // and the theme's 22 and 17 are not used.
    EXPECT_EQ(m.captionHeight, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(m.smallCaptionHeight, GetSystemMetrics(SM_CYSMCAPTION));
    EXPECT_EQ(m.cxVScroll, GetSystemMetrics(SM_CXVSCROLL));
    ExpectFont(m.captionFont, SystemFonts().lfCaptionFont, "caption");
    EXPECT_EQ(m.GetColor(COLOR_BTNFACE), RGB(236, 244, 252));
}

TEST(SkinMetrics, ARefreshKeepsTheBrushOfEveryColourThatStayed) {
    TextTheme theme(kSysMetricsTheme);
    ASSERT_EQ(theme.loadResult, 0);
    SkinMetrics& m = *theme.schema->metrics;
    m.Refresh();
    // The handles are copied because the next Refresh updates the array in place.
    std::vector<HBRUSH> before(m.brushes, m.brushes + SkinMetrics::kColorCount);

    ThemeValue* btnFace = nullptr;
    // This is an exact-key lookup in class 3, the SysMetrics section. Colour properties follow the
    // COLOR_ indexes from 1601, so COLOR_BTNFACE, 15, gives property 1616.
    ASSERT_TRUE(theme.schema->properties.Lookup(SkinSchema::MakeKey(3, 0, 0, 1601 + COLOR_BTNFACE), btnFace));
    // The store hands out a pointer to its own value, so this edit is what the next Refresh reads,
    // as if the theme had said 200 100 50.
    btnFace->number = RGB(200, 100, 50);
    m.Refresh();
    for (int i = 0; i < SkinMetrics::kColorCount; ++i) {
        // The changed colour is left out because its brush has to be replaced; for the others the
        // very same handle must survive, since a new brush of equal colour would fail the
        // comparison.
        if (i == COLOR_BTNFACE) continue;
        EXPECT_EQ(m.brushes[i], before[i]) << i;
        EXPECT_TRUE(m.OwnsBrush(before[i])) << i;
    }
    EXPECT_EQ(m.GetColor(COLOR_BTNFACE), RGB(200, 100, 50));
    EXPECT_EQ(BrushColor(m.brushes[COLOR_BTNFACE]), RGB(200, 100, 50));
    // The separate button-face field must move to the new colour too, not keep the replaced brush.
    EXPECT_EQ(BrushColor(m.btnFaceBrush), RGB(200, 100, 50));
}

TEST(SkinMetrics, OwnsExactlyItsOwnLiveBrushes) {
    TextTheme theme(kSysMetricsTheme);
    ASSERT_EQ(theme.loadResult, 0);
    SkinMetrics& m = *theme.schema->metrics;
    m.Refresh();
    // Assigning the handle hands it over to the metrics, so the test does not delete it.
    m.patternBrush = CreateSolidBrush(RGB(1, 1, 1));
    for (HBRUSH brush : m.brushes) EXPECT_TRUE(m.OwnsBrush(brush));
    EXPECT_TRUE(m.OwnsBrush(m.btnFaceBrush));
    EXPECT_TRUE(m.OwnsBrush(m.windowBrush));
    EXPECT_TRUE(m.OwnsBrush(m.patternBrush));

    // The foreign brush has the same colour as an owned one, which shows that ownership goes by
    // handle and not by colour. It stays the test's to delete.
    HBRUSH foreign = CreateSolidBrush(m.GetColor(COLOR_BTNFACE));
    EXPECT_FALSE(m.OwnsBrush(foreign));
    DeleteObject(foreign);
    EXPECT_FALSE(m.OwnsBrush(m.captionFont)) << "a font is no brush";
    // Null must be refused outright, because brush fields that are not set hold null as well.
    EXPECT_FALSE(m.OwnsBrush(nullptr));
    EXPECT_FALSE(m.OwnsBrush(GetStockObject(WHITE_BRUSH)));

    // A refresh drops the pattern brush; its old handle is dead and not owned.
    HBRUSH pattern = m.patternBrush;
    m.Refresh();
    EXPECT_EQ(m.patternBrush, nullptr);
    EXPECT_FALSE(m.OwnsBrush(pattern));

    // Releasing has to clear the fields as well as delete the objects, since the metrics object
    // can still be used afterwards and would otherwise hold dead handles.
    m.ReleaseAll();
    for (HBRUSH brush : m.brushes) EXPECT_EQ(brush, nullptr);
    EXPECT_EQ(m.btnFaceBrush, nullptr);
    EXPECT_EQ(m.windowBrush, nullptr);
    EXPECT_EQ(m.captionFont, nullptr);
    EXPECT_EQ(m.menuFont, nullptr);
    EXPECT_EQ(m.smallCaptionFont, nullptr);
}

TEST(SkinMetrics, WithoutASchemaTheColoursAreTheSystemsAndThereAreNoBrushes) {
    TextTheme theme(kSysMetricsTheme);
    ASSERT_EQ(theme.loadResult, 0);
    SkinMetrics& m = *theme.schema->metrics;
    m.Refresh();
    // The first Refresh made brushes, so this second one, with no schema, has to drop them and not
    // merely skip making new ones.
    m.schema = nullptr;
    m.Refresh();
    for (int i = 0; i < SkinMetrics::kColorCount; ++i) {
        EXPECT_EQ(m.GetColor(i), GetSysColor(i)) << i;
        EXPECT_EQ(m.brushes[i], nullptr) << i;
    }
    // The pointer is put back so that the theme is torn down with its metrics attached as before.
    m.schema = theme.schema;
}

TEST(SkinMetrics, FiveHundredThemeLoadsLeaveNoGdiObjectBehind) {
    const int baseline = testsupport::LiveGdiObjects();
    // A negative count means that the number could not be read; the test is then skipped, as it
    // would have nothing to compare.
    if (baseline < 0) GTEST_SKIP() << "the PEB's GDI handle table cannot be read here";
    const std::vector<BYTE> image = themetest::FixtureModule();
    // A single object lost per load would raise the final count by 500. The second Refresh in each
    // round covers replacing resources that already exist, not just making them.
    for (int load = 0; load < 500; ++load) {
        SkinSchema* schema = themetest::LoadModuleTheme(image);
        ASSERT_NE(schema, nullptr);
        schema->metrics->Refresh();
        schema->metrics->Refresh();
        // The tab skin's brush, which the metrics delete with the rest.
        schema->metrics->patternBrush = CreateSolidBrush(RGB(load % 256, 0, 0));
        // The pattern brush is still set here, so this release must free it along with the
        // colours' brushes and the fonts.
        schema->Release();
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), baseline);
}

}  // namespace
