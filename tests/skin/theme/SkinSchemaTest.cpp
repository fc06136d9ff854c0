// The theme INI parser and property store: which lines become which values
// under which keys, and how a query falls back to them.

#include <gtest/gtest.h>
#include <windows.h>
#include <vssym32.h>

#include <array>
#include <cstdio>
#include <string>

#include "foundation/String.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeTestSupport.h"
#include "support/TestSupport.h"

using testsupport::Utf8;
using themetest::TextTheme;

namespace {

// Class ids of the engine's own numbering.
const int kGlobals = 1, kDocumentation = 2, kSysMetrics = 3, kWindow = 6, kButton = 7, kScrollbar = 21,
          kComboBox = 23;

// The arguments are class, part, state and property. From the top bit down, the key holds 6 bits
// of state, 6 of part, 6 of class and 14 of property, 32 in all, so the order in the key is not
// that of the arguments.
TEST(SkinSchema, MakeKeyPacksFieldsAndRefusesValuesOutOfRange) {
    EXPECT_EQ(SkinSchema::MakeKey(7, 1, 4, 0), (4u << 26) | (1u << 20) | (7u << 14));
    // The largest value of each field, 63 three times and 16383, fills every bit, which shows that
    // the fields neither overlap nor leave a gap.
    EXPECT_EQ(SkinSchema::MakeKey(63, 63, 63, 16383), 0xFFFFFFFFu);
    // Each row puts one field just outside its range, above or below. The result is 0 for the
    // whole key; the field is not masked, since a masked 64 would become 0 and name another, valid
    // key.
    for (auto fields : {std::array<int, 4>{64, 0, 0, 1}, {1, 64, 0, 1}, {1, 0, 64, 1}, {1, 0, 0, 16384},
                        {-1, 0, 0, 1}, {1, -1, 0, 1}, {1, 0, -1, 1}, {1, 0, 0, -1}})
        EXPECT_EQ(SkinSchema::MakeKey(fields[0], fields[1], fields[2], fields[3]), 0u)
            << fields[0] << " " << fields[1] << " " << fields[2] << " " << fields[3];
}

// A name turns into a key whose property field is 0, and key 0 means that the name was refused.
// BUTTON.PUSHBUTTON(DISABLED) is class 7, part 1, state 4: 0x1C000 + 0x100000 + 0x10000000 =
// 0x1011C000. Case does not matter, and blanks around each piece are dropped. A state needs a
// state group belonging to the named part, or to the class when no part is given, so
// COMBOBOX(DISABLED) works and BUTTON(NORMAL) does not.
TEST(SkinSchema, ParseSectionName) {
    struct Case {
        const wchar_t* text;
        uint32_t key;
    } cases[] = {
        {L"BUTTON.PUSHBUTTON(DISABLED)", SkinSchema::MakeKey(kButton, BP_PUSHBUTTON, PBS_DISABLED, 0)},
        {L"COMBOBOX(DISABLED)", SkinSchema::MakeKey(kComboBox, 0, CBXS_DISABLED, 0)},
        {L"GLOBALS", SkinSchema::MakeKey(kGlobals, 0, 0, 0)},
        {L"SYSMETRICS", SkinSchema::MakeKey(kSysMetrics, 0, 0, 0)},
        {L"DOCUMENTATION", SkinSchema::MakeKey(kDocumentation, 0, 0, 0)},
        {L"Window.Caption", SkinSchema::MakeKey(kWindow, WP_CAPTION, 0, 0)},
        {L" Scrollbar . ArrowBtn ( UpHot ) ", SkinSchema::MakeKey(kScrollbar, SBP_ARROWBTN, ABS_UPHOT, 0)},
        {L"BUTTON()", SkinSchema::MakeKey(kButton, 0, 0, 0)},  // an empty state is no state
        {L"WINDOW.FRAMELEFT(ACTIVE)", 0},   // FRAMELEFT has no states
        {L"WINDOW.FRAMELEFT", SkinSchema::MakeKey(kWindow, WP_FRAMELEFT, 0, 0)},
        {L"BUTTON(NORMAL)", 0},             // BUTTON is no state group
        {L"BUTTON.NOPART", 0},
        {L"NOCLASS", 0},
        {L"NOCLASS.CAPTION", 0},
        {L"GLOBALS]", 0},                   // a blank after ']' leaves the ']' in the text
        {L"BUTTON.PUSHBUTTON(HOT)]", 0},
        {L"BUTTON:VISTA", 0},
        {L"GLOBALS:", 0},
        {L"BUTTON.PUSHBUTTON(", 0},         // the state would end before it starts
        {L"BUTTON(", 0},
        {L"(", 0},
        {L"", 0},
        {L".", 0},
        {L"BUTTON.", SkinSchema::MakeKey(kButton, 0, 0, 0)},
    };
    // The whole text has to be understood: one unknown class, part or state, or a stray character,
    // makes the result 0 rather than a key for the part that was recognised.
    for (const auto& c : cases)
        EXPECT_EQ(SkinSchema::ParseSectionName(c.text), c.key) << Utf8(c.text);
}

// Parsing is lenient: a malformed number does not make the call fail. Integers stop at the first
// character that is no digit, so 12ABC gives 12 and ABC gives 0. A bool is 1 only for the exact
// word TRUE in either case, so both "1" and "TRUE " give 0. An enum word that is not known gives
// -1, which keeps it apart from the first word's 0.
TEST(SkinSchema, ParseValueByType) {
    struct Case {
        const wchar_t* name;
        int type;
        const wchar_t* text;
        RECT expected;  // number in left; rect or position as stored
    } cases[] = {
        {L"IMAGECOUNT", ThemeValueInt, L"12", {12}},
        {L"IMAGECOUNT", ThemeValueInt, L"12ABC", {12}},
        {L"IMAGECOUNT", ThemeValueInt, L"-5", {-5}},
        {L"IMAGECOUNT", ThemeValueInt, L"ABC", {0}},
        {L"TRANSPARENT", ThemeValueBool, L"TRUE", {1}},
        {L"TRANSPARENT", ThemeValueBool, L"true", {1}},
        {L"TRANSPARENT", ThemeValueBool, L"1", {0}},
        {L"TRANSPARENT", ThemeValueBool, L"TRUE ", {0}},
        {L"TEXTCOLOR", ThemeValueColor, L"255 0 0", {0x0000FF}},
        {L"TEXTCOLOR", ThemeValueColor, L"1 2 3", {0x030201}},
        {L"TEXTCOLOR", ThemeValueColor, L"1 2", {0x000201}},
        {L"TEXTCOLOR", ThemeValueColor, L"257 -1 0", {0x00FF01}},
        {L"TEXTCOLOR", ThemeValueColor, L"", {0}},
        {L"SIZINGMARGINS", ThemeValueRect, L"1,2,3,4", {1, 3, 2, 4}},
        {L"SIZINGMARGINS", ThemeValueRect, L"1, 2, 3, 4", {1, 3, 2, 4}},
        {L"SIZINGMARGINS", ThemeValueRect, L"7", {7, 0, 0, 0}},
        {L"OFFSET", ThemeValuePosition, L"3,4", {3, 4}},
        {L"OFFSET", ThemeValuePosition, L"-3,X", {-3, 0}},
        {L"BGTYPE", ThemeValueEnum, L"IMAGEFILE", {0}},
        {L"BGTYPE", ThemeValueEnum, L"BORDERFILL", {1}},
        {L"BGTYPE", ThemeValueEnum, L"IMAGE", {-1}},
        {L"SIZINGTYPE", ThemeValueEnum, L"TILE", {2}},
    };
    for (const auto& c : cases) {
        // The property name is passed along with the type because an enum word only has a meaning
        // within its own property. The caller owns the returned value and deletes it.
        ThemeValue* value = SkinSchema::ParseValue(c.name, c.type, c.text);
        ASSERT_NE(value, nullptr) << Utf8(c.text);
        EXPECT_EQ(value->type, c.type);
        // The text lists left, right, top, bottom, while RECT is ordered left, top, right, bottom.
        // So "1,2,3,4" is stored as {1, 3, 2, 4}, and numbers that are missing stay 0.
        if (c.type == ThemeValueRect) {
            EXPECT_TRUE(EqualRect(&value->rect, &c.expected)) << Utf8(c.text);
        } else if (c.type == ThemeValuePosition) {
            EXPECT_EQ(value->position.x, c.expected.left) << Utf8(c.text);
            EXPECT_EQ(value->position.y, c.expected.top) << Utf8(c.text);
        } else {
            // A colour is packed with red in the low byte, so "1 2 3" becomes 0x030201. Each
            // component keeps only its low 8 bits: in "257 -1 0" the 257 becomes 1 and the -1
            // becomes 0xFF, giving 0x00FF01.
            EXPECT_EQ(value->number, c.expected.left) << Utf8(c.name) << " = " << Utf8(c.text);
        }
        delete value;
    }
    // A string is kept as it stands, backslash and Chinese characters included.
    ThemeValue* text = SkinSchema::ParseValue(L"IMAGEFILE", ThemeValueString, L"BLUE\\宋体.PNG");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text, L"BLUE\\宋体.PNG");
    delete text;
    // Types without a parser, int lists among them, give null instead of an empty value. This fits
    // the load test below, where an IntList line leaves nothing stored.
    for (int type : {0, int(ThemeValueIntList), 10, -1})
        EXPECT_EQ(SkinSchema::ParseValue(L"X", type, L"1"), nullptr) << type;
}

TEST(SkinSchema, FontValuesTakeFaceSizeAndBoldOnTheScreensResolution) {
    // The expected heights and character set depend on the machine, so both are read from the
    // screen's device context before the cases run.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    const BYTE charset = static_cast<BYTE>(GetTextCharsetInfo(screen, nullptr, 0));
    ReleaseDC(nullptr, screen);
    struct Case {
        const wchar_t* text;
        const wchar_t* face;
        int points;
        int weight;
    } cases[] = {
        {L"TAHOMA, 8, BOLD", L"TAHOMA", 8, FW_BOLD},
        {L"Tahoma, 8, bold", L"Tahoma", 8, FW_BOLD},
        {L"TAHOMA, 8", L"TAHOMA", 8, FW_NORMAL},
        {L"TAHOMA, 8, ITALIC", L"TAHOMA", 8, FW_NORMAL},
        {L"宋体, 9", L"宋体", 9, FW_NORMAL},
        {L"微软雅黑, 10, BOLD", L"微软雅黑", 10, FW_BOLD},
        // The face stops at 31 characters; the rest no longer reads as a size.
        {L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789, 9", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 0, FW_NORMAL},
        {L"TAHOMA, 8, BOLDANDMOREWORDSTHANASTYLEWORDCANHOLDINITSBUFFERWHICHISFORTYSIX", L"TAHOMA", 8, FW_NORMAL},
        {L"", L"", 0, FW_NORMAL},
    };
    // The face keeps its case here, as Tahoma does, because ParseValue itself does not upper-case.
    // Only the whole word BOLD, in either case, changes the weight: ITALIC is ignored, and an
    // overlong word that merely starts with BOLD leaves the weight normal. An empty text still
    // gives a font value, with no face and height 0.
    for (const auto& c : cases) {
        ThemeValue* value = SkinSchema::ParseValue(L"CAPTIONFONT", ThemeValueFont, c.text);
        ASSERT_NE(value, nullptr);
        ASSERT_NE(value->font, nullptr);
        EXPECT_STREQ(value->font->lfFaceName, c.face) << Utf8(c.text);
        // A negative lfHeight asks GDI for a character height rather than a cell height. Points
        // are turned into pixels at 72 points to the inch, rounded: 9 points at 96 dpi give 9 * 96
        // / 72 = 12, stored as -12.
        EXPECT_EQ(value->font->lfHeight, -MulDiv(c.points, dpi, 72)) << Utf8(c.text);
        EXPECT_EQ(value->font->lfWeight, c.weight) << Utf8(c.text);
        EXPECT_EQ(value->font->lfCharSet, charset);
        EXPECT_EQ(value->font->lfItalic, 0);
        delete value;
    }
    // A check against a plain number that does not repeat the formula: 8 * 96 / 72 is 10.67, which
    // rounds to 11. It holds only at 96 dpi, hence the condition.
    if (dpi == 96) {
        ThemeValue* tahoma = SkinSchema::ParseValue(L"CAPTIONFONT", ThemeValueFont, L"TAHOMA, 8, BOLD");
        EXPECT_EQ(tahoma->font->lfHeight, -11);
        delete tahoma;
    }
}

// The value stored for (class, part, state, property) of a theme, as text.
std::string Stored(const SkinSchema& schema, int classId, int part, int state, int property) {
    ThemeValue* value = nullptr;
    // This looks up the exact key, without the fallback of FindProperty. "none" therefore means
    // that nothing is stored under this very key, even if a query would find a value in the class
    // or in Globals.
    if (!schema.properties.Lookup(SkinSchema::MakeKey(classId, part, state, property), value)) return "none";
    switch (value->type) {
    case ThemeValueString: return Utf8(value->text);
    case ThemeValueColor: {
        char text[32];
        snprintf(text, sizeof text, "%u %u %u", unsigned(GetRValue(value->number)),
                 unsigned(GetGValue(value->number)), unsigned(GetBValue(value->number)));
        return text;
    }
    // Other types show as one number, so a value with several fields is not checked in full
    // through this helper.
    default: return std::to_string(value->number);
    }
}

// Each case loads a complete text and then asks for one key. Two cases may share a text and ask
// for different keys, to show that a class section and a part section are stored side by side and
// do not overwrite each other.
TEST(SkinSchema, LoadKeepsRecognisedLinesAndDropsTheRest) {
    struct Case {
        const char* what;
        std::wstring ini;
        int classId, part, state, property;
        const char* stored;
    } cases[] = {
        {"value", L"[Globals]\r\nTextColor = 1 2 3\r\n", kGlobals, 0, 0, TMT_TEXTCOLOR, "1 2 3"},
        {"names and values are upper-cased", L"[button]\r\nimagefile=blue\\a.png\r\n", kButton, 0, 0,
         TMT_IMAGEFILE, "BLUE\\A.PNG"},
        {"comment after the value", L"[Button]\r\nImageFile = a.png ; the normal one\r\n", kButton, 0, 0,
         TMT_IMAGEFILE, "A.PNG"},
        {"blank line and comment lines", L"[Button]\r\n\r\n   ; note\r\n;ImageCount = 2\r\n  ImageCount=3\r\n", kButton,
         0, 0, TMT_IMAGECOUNT, "3"},
        {"the last line for a key wins", L"[Button]\r\nImageCount = 2\r\nImageCount = 4\r\n", kButton, 0, 0,
         TMT_IMAGECOUNT, "4"},
        {"class and part are two keys", L"[Button]\r\nImageCount = 2\r\n[Button.PushButton]\r\nImageCount = 5\r\n",
         kButton, 0, 0, TMT_IMAGECOUNT, "2"},
        {"class and part are two keys", L"[Button]\r\nImageCount = 2\r\n[Button.PushButton]\r\nImageCount = 5\r\n",
         kButton, BP_PUSHBUTTON, 0, TMT_IMAGECOUNT, "5"},
        {"state section", L"[Button.PushButton(Disabled)]\r\nTextColor = 128 128 128\r\n", kButton, BP_PUSHBUTTON,
         PBS_DISABLED, TMT_TEXTCOLOR, "128 128 128"},
        {"properties before the first section", L"ImageCount = 2\r\n[Button]\r\n", kButton, 0, 0, TMT_IMAGECOUNT, "none"},
        {"a dropped section takes its properties along",
         L"[Window.FrameLeft]\r\nImageCount = 1\r\n[Window.FrameLeft(Active)]\r\nImageCount = 2\r\n", kWindow,
         WP_FRAMELEFT, 0, TMT_IMAGECOUNT, "1"},
        {"a dropped section takes its properties along",
         L"[Window.FrameLeft(Active)]\r\nImageCount = 2\r\n[Globals]\r\nImageCount = 9\r\n", kWindow,
         WP_FRAMELEFT, 1, TMT_IMAGECOUNT, "none"},
        {"a lone '[' ends the section", L"[Button]\r\nImageCount = 1\r\n[\r\nImageCount = 2\r\n", kButton, 0, 0,
         TMT_IMAGECOUNT, "1"},
        {"'[]' ends the section", L"[Button]\r\nImageCount = 1\r\n[]\r\nImageCount = 2\r\n", kButton, 0, 0,
         TMT_IMAGECOUNT, "1"},
        {"a state ending at its '(' ends the section",
         L"[Button]\r\nImageCount = 1\r\n[Button(]\r\nImageCount = 2\r\n", kButton, 0, 0, TMT_IMAGECOUNT, "1"},
        {"no '='", L"[Button]\r\nImageCount 2\r\n", kButton, 0, 0, TMT_IMAGECOUNT, "none"},
        {"'=' first", L"[Button]\r\n=2\r\n", kButton, 0, 0, TMT_IMAGECOUNT, "none"},
        {"blanks around the name", L"[Button]\r\n   ImageCount   =   7   \r\n", kButton, 0, 0, TMT_IMAGECOUNT, "7"},
        {"int lists are dropped", L"[Button]\r\nIntList = 1, 2\r\n", kButton, 0, 0, TMT_INTLIST, "none"},
        {"unknown enum value", L"[Button]\r\nBgType = Image\r\n", kButton, 0, 0, TMT_BGTYPE, "-1"},
        {"CJK text", L"[Documentation]\r\nDisplayName = 浅蓝\r\n", kDocumentation, 0, 0, TMT_DISPLAYNAME, "浅蓝"},
    };
    // A section header that is refused must still end the section before it. With [Button],
    // ImageCount = 1, then [Button(] and ImageCount = 2, the stored count stays 1; if the bad
    // header were merely skipped, the 2 would overwrite it. For the same reason, lines ahead of
    // the first header belong to no section and are dropped.
    for (const auto& c : cases) {
        TextTheme theme(c.ini);
        ASSERT_NE(theme.schema, nullptr) << c.what;
        // The expected texts are upper case because loading converts names and values alike, so
        // a.png is stored as A.PNG. A value also loses its trailing comment and the blanks around
        // it.
        EXPECT_EQ(Stored(*theme.schema, c.classId, c.part, c.state, c.property), c.stored) << c.what;
    }
}

// Recognised sections alone are not enough: Load succeeds only if at least one property is stored.
// The schema object exists even after a failed load, so it can be checked before the result.
TEST(SkinSchema, LoadFailsOnATextThatGivesNoProperty) {
    const std::wstring empty[] = {
        L"",
        L"; comments only\r\n",
        L"[Globals]\r\n[Button]\r\n",
        L"[Globals]\r\nNoSuchProperty = 1\r\n",
        L"[NoClass]\r\nTextColor = 1 2 3\r\n",
        L"TextColor = 1 2 3\r\n",
    };
    for (const std::wstring& ini : empty) {
        TextTheme theme(ini);
        ASSERT_NE(theme.schema, nullptr);
        EXPECT_EQ(theme.loadResult, -1) << Utf8(ini.c_str());
    }
    // The counterpart to the failing texts: a single property is enough for success.
    TextTheme good(L"[Globals]\r\nTextColor = 1 2 3\r\n");
    EXPECT_EQ(good.loadResult, 0);

    // A module text without any CR yields no line at all.
    const std::wstring noCr = L"[Globals]\nTextColor = 1 2 3\n";
    // The source is built by hand so that the text can be given to it directly. It only points
    // into the string's buffer, so that string has to outlive the load.
    ThemeResources* source = new ThemeResources(nullptr);
    source->textCursor = noCr.data();
    source->textEnd = noCr.data() + noCr.size();
    SkinSchema* schema = source->CreateSchema();
    // Lines end at a CR, so a text with only LF never completes a line, although its section and
    // property would otherwise be valid.
    EXPECT_EQ(schema->Load(), -1);
    // The test holds a reference of its own on the source besides the schema's, which is why the
    // source can still be used after this and needs its own Release.
    schema->Release();
    // The text belongs to the string in this test, so the source's pointer to it is cleared before
    // the source is let go.
    source->textCursor = nullptr;
    source->Release();
}

// Each section has its own colour, so the result tells which step of the fallback answered. A
// pressed push button has no section of its own and gets 2 2 2 from its part; a check box gets 4 4
// 4 from the class. A hot drop-down button gets 3 3 3 from [ComboBox(Hot)], so the class with the
// state is tried before the class alone, which holds 6 6 6. Window has no section at all and ends
// at the 5 5 5 of Globals.
TEST(SkinSchema, FindPropertyFallsBackFromStateToPartToClassToGlobals) {
    TextTheme theme(
        L"[Globals]\r\nTextColor = 5 5 5\r\nImageCount = 50\r\n"
        L"[Button]\r\nTextColor = 4 4 4\r\n"
        L"[Button.PushButton]\r\nTextColor = 2 2 2\r\n"
        L"[Button.PushButton(Hot)]\r\nTextColor = 1 1 1\r\n"
        L"[ComboBox(Hot)]\r\nTextColor = 3 3 3\r\n"
        L"[ComboBox]\r\nTextColor = 6 6 6\r\n");
    ASSERT_EQ(theme.loadResult, 0);
    struct Case {
        int classId, part, state, property;
        COLORREF color;  // 0xFFFFFFFF: nothing found
    } cases[] = {
        {kButton, BP_PUSHBUTTON, PBS_HOT, TMT_TEXTCOLOR, RGB(1, 1, 1)},
        {kButton, BP_PUSHBUTTON, PBS_PRESSED, TMT_TEXTCOLOR, RGB(2, 2, 2)},
        {kButton, BP_PUSHBUTTON, 0, TMT_TEXTCOLOR, RGB(2, 2, 2)},
        {kButton, BP_CHECKBOX, CBS_CHECKEDHOT, TMT_TEXTCOLOR, RGB(4, 4, 4)},
        {kButton, 0, 0, TMT_TEXTCOLOR, RGB(4, 4, 4)},
        {kComboBox, CP_DROPDOWNBUTTON, CBXS_HOT, TMT_TEXTCOLOR, RGB(3, 3, 3)},
        {kComboBox, CP_DROPDOWNBUTTON, CBXS_PRESSED, TMT_TEXTCOLOR, RGB(6, 6, 6)},
        {kComboBox, 0, CBXS_HOT, TMT_TEXTCOLOR, RGB(3, 3, 3)},
        {kWindow, WP_CAPTION, CS_ACTIVE, TMT_TEXTCOLOR, RGB(5, 5, 5)},
        {kWindow, 0, 0, TMT_BORDERCOLOR, 0xFFFFFFFF},
        // Fields out of range find nothing, not another key's value: part 64
        // added into the key would have reached [ComboBox(Hot)] (state 1 + 1).
        {kComboBox, 64, 0, TMT_TEXTCOLOR, 0xFFFFFFFF},
        {kComboBox, 64, 1, TMT_TEXTCOLOR, 0xFFFFFFFF},
        {kButton, -1, 0, TMT_TEXTCOLOR, 0xFFFFFFFF},
        {kButton, 0, 64, TMT_TEXTCOLOR, 0xFFFFFFFF},
        {kButton + 64, 0, 0, TMT_TEXTCOLOR, 0xFFFFFFFF},
        {kButton, 0, 0, TMT_TEXTCOLOR + 16384, 0xFFFFFFFF},
        {kButton, 0, 0, 0, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // The out-of-range rows ask for TextColor, which Globals does define. Finding nothing
        // shows that such a query is refused as a whole and does not go on to the fallback. The
        // pointer belongs to the schema, so it is not deleted here.
        const ThemeValue* value = theme.schema->FindProperty(c.classId, c.part, c.state, c.property);
        // 0xFFFFFFFF can stand for "nothing found" because a parsed colour fills only the low 24
        // bits.
        const COLORREF found = value ? static_cast<COLORREF>(value->number) : 0xFFFFFFFF;
        EXPECT_EQ(found, c.color) << c.classId << "." << c.part << "(" << c.state << ") " << c.property;
    }
}

// The three outcomes are kept apart: S_OK for a value of the right type, E_INVALIDARG for a value
// of another type, and E_FAIL when the fallback ends without finding one.
TEST(SkinSchema, GettersReportFoundMissingAndMistypedValues) {
    TextTheme theme(
        L"[Globals]\r\nImageCount = 3\r\nTransparent = True\r\nTextColor = 10 20 30\r\n"
        L"[SysMetrics]\r\nCaptionFont = 宋体, 9, Bold\r\n");
    ASSERT_EQ(theme.loadResult, 0);
    const SkinSchema& s = *theme.schema;
    // The starting values differ from anything the theme holds, so a getter that reports success
    // without writing its result is noticed.
    int number = -7;
    COLORREF color = 77;
    LOGFONTW font = {};
    font.lfHeight = 99;
    // Button has no section in this text, so these values come from Globals: the getters use the
    // same fallback as FindProperty.
    EXPECT_EQ(s.GetInt(kButton, 0, 0, TMT_IMAGECOUNT, &number), S_OK);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(s.GetBool(kButton, 0, 0, TMT_TRANSPARENT, &number), S_OK);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(s.GetColor(kButton, 0, 0, TMT_TEXTCOLOR, &color), S_OK);
    EXPECT_EQ(color, RGB(10, 20, 30));
    // The font is asked for under SysMetrics because it is stored there, and Button would not fall
    // back to that class.
    EXPECT_EQ(s.GetFont(kSysMetrics, 0, 0, TMT_CAPTIONFONT, &font), S_OK);
    EXPECT_STREQ(font.lfFaceName, L"宋体");
    EXPECT_EQ(font.lfWeight, FW_BOLD);

    // The successful calls have overwritten the outputs, so they are set again before the failing
    // ones.
    number = -7;
    color = 77;
    font.lfHeight = 99;
    // A colour is also held as a number, yet it is not handed out as an int; the stored type has
    // to match the getter.
    EXPECT_EQ(s.GetInt(kButton, 0, 0, TMT_TEXTCOLOR, &number), E_INVALIDARG);
    EXPECT_EQ(s.GetBool(kButton, 0, 0, TMT_IMAGECOUNT, &number), E_INVALIDARG);
    EXPECT_EQ(s.GetColor(kButton, 0, 0, TMT_IMAGECOUNT, &color), E_INVALIDARG);
    EXPECT_EQ(s.GetFont(kButton, 0, 0, TMT_IMAGECOUNT, &font), E_INVALIDARG);
    EXPECT_EQ(s.GetInt(kButton, 0, 0, TMT_BORDERSIZE, &number), E_FAIL);
    EXPECT_EQ(s.GetColor(kButton, 0, 0, TMT_BORDERCOLOR, &color), E_FAIL);
    EXPECT_EQ(s.GetFont(kButton, 0, 0, TMT_MENUFONT, &font), E_FAIL);
    EXPECT_EQ(s.GetBool(kButton, 0, 0, TMT_FLATMENUS, &number), E_FAIL);
    // Checked once after all the failing calls: neither a wrong type nor a missing value may touch
    // the caller's variable, so a default set beforehand survives.
    EXPECT_EQ(number, -7);
    EXPECT_EQ(color, 77u);
    EXPECT_EQ(font.lfHeight, 99);
}

// Premultiplication is on unless the level is exactly 255, so 254 or a missing entry leaves it at
// 1. The value is looked for in Documentation or Globals; an entry under Button has no effect.
TEST(SkinSchema, AlphaLevel255InDocumentationOrGlobalsTurnsPremultiplicationOff) {
    struct Case {
        const wchar_t* ini;
        int premultiply;
    } cases[] = {
        {L"[Documentation]\r\nAlphaLevel = 255\r\n", 0},
        {L"[Globals]\r\nAlphaLevel = 255\r\n", 0},
        {L"[Documentation]\r\nAlphaLevel = 254\r\n", 1},
        {L"[Button]\r\nAlphaLevel = 255\r\n", 1},
        {L"[Documentation]\r\nAlphaLevel = 0377\r\n", 1},  // read as decimal
        {L"[Documentation]\r\nDisplayName = x\r\n", 1},
    };
    for (const auto& c : cases) {
        TextTheme theme(c.ini);
        ASSERT_NE(theme.schema, nullptr);
        // 0377 would be 255 if read as octal; read as decimal it is 377, so the flag stays 1.
        EXPECT_EQ(theme.schema->premultiply, c.premultiply) << Utf8(c.ini);
    }
}

TEST(SkinSchema, TheFixtureModuleLoadsThroughItsMapping) {
    void* base = nullptr;
    // The base address is fetched as well, so that the test can check the mapping after the schema
    // is gone.
    SkinSchema* schema = themetest::LoadModuleTheme(themetest::FixtureModule(), &base);
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(Stored(*schema, kGlobals, 0, 0, TMT_IMAGEFILE), "BLUE\\GLOBALS.PNG");
    EXPECT_EQ(Stored(*schema, kDocumentation, 0, 0, TMT_DISPLAYNAME), "浅蓝");
    EXPECT_EQ(Stored(*schema, kSysMetrics, 0, 0, TMT_BTNFACE), "236 244 252");
    EXPECT_EQ(Stored(*schema, kButton, BP_PUSHBUTTON, PBS_DISABLED, TMT_TEXTCOLOR), "128 128 128");
    EXPECT_EQ(Stored(*schema, kScrollbar, SBP_ARROWBTN, ABS_UPHOT, TMT_OFFSET), "3");
    EXPECT_EQ(Stored(*schema, kWindow, WP_FRAMELEFT, 0, TMT_IMAGEFILE), "none");
    // The exact count also catches lines that were stored although they should have been dropped,
    // which the single lookups above would miss. A change to the fixture's properties has to be
    // matched here.
    EXPECT_EQ(schema->properties.GetCount(), 14);
    schema->Release();  // releases the source, which releases the mapping
    // The address is only asked about, not read, since by now nothing may be mapped there. A
    // reference left over on the source would keep the mapping alive and fail this check.
    EXPECT_TRUE(themetest::AddressIsFree(base));
}

}  // namespace
