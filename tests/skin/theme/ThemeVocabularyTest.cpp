// The theme vocabulary against the SDK's own numbers (MinGW-w64's vssym32.h):
// whatever the table says, a theme written for the visual-style schema must
// reach the same part, state and property numbers.

#include <gtest/gtest.h>
#include <windows.h>
#include <vssym32.h>

#include <set>
#include <string>

#include "skin/theme/ThemeVocabulary.h"
#include "skin/theme/ThemeVocabularyTables.h"
#include "support/TestSupport.h"

using testsupport::Utf8;
namespace tv = theme_vocabulary;

namespace {

// Pins the totals, so an entry lost or added in a table shows up even though the lookups of the
// remaining names still succeed. The property table is pinned by the ids at its two ends.
TEST(ThemeVocabulary, TablesHoldTheWholeSchema) {
    int parts = 0;
    for (const tv::NamedList& list : tv::kPartLists) parts += list.count;
    EXPECT_EQ(parts, 177);
    int values = 0;
    for (const tv::NamedList& list : tv::kEnumerations) values += list.count;
    EXPECT_EQ(values, 59);
    EXPECT_EQ(tv::kProperties[0].id, 201);
    EXPECT_EQ(tv::kProperties[tv::kPropertyCount - 1].id, 5003);

    // Every number fits its field of the property key: 6 bits for classes,
    // parts and states, 14 for property ids.
    for (const tv::NamedNumber& c : tv::kClasses) EXPECT_LT(c.number, 64);
    for (const tv::NamedList& list : tv::kPartLists)
        for (int i = 0; i < list.count; ++i) EXPECT_LT(list.entries[i].number, 64);
    for (const tv::NamedList& list : tv::kStateGroups)
        for (int i = 0; i < list.count; ++i) EXPECT_LT(list.entries[i].number, 64);
    for (const tv::PropertyName& p : tv::kProperties) EXPECT_LT(p.id, 1 << 14);
}

// Looks up each table entry by its lower-case name and expects its own number back. If two entries
// of one list shared a name but not a number, the lookup could return just one of them and the
// other would fail here.
TEST(ThemeVocabulary, EveryNameIsFoundInAnyCaseAndNoNameHidesAnother) {
    // Returns a changed copy, as the table names are constant. The temporary string lives until
    // the end of the full expression, so passing its c_str() straight into the lookup is fine.
    auto lower = [](const wchar_t* name) {
        std::wstring s(name);
        for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
        return s;
    };
    for (const tv::NamedNumber& c : tv::kClasses)
        EXPECT_EQ(ThemeVocabulary::ClassFromName(lower(c.name).c_str()), c.number) << Utf8(c.name);
    // A part name is unique just within its class, so the lookup takes the list's name as well.
    for (const tv::NamedList& list : tv::kPartLists)
        for (int i = 0; i < list.count; ++i)
            EXPECT_EQ(ThemeVocabulary::PartFromName(lower(list.name).c_str(), lower(list.entries[i].name).c_str()),
                      list.entries[i].number)
                << Utf8(list.name) << "." << Utf8(list.entries[i].name);
    for (const tv::NamedList& list : tv::kStateGroups)
        for (int i = 0; i < list.count; ++i)
            EXPECT_EQ(ThemeVocabulary::StateFromName(lower(list.name).c_str(), lower(list.entries[i].name).c_str()),
                      list.entries[i].number)
                << Utf8(list.name) << "(" << Utf8(list.entries[i].name) << ")";
    std::set<int> ids;
    for (const tv::PropertyName& p : tv::kProperties) {
        // Starts at a value that is not a property type, so a lookup that forgets to write the
        // type cannot pass.
        int type = -1;
        EXPECT_EQ(ThemeVocabulary::PropertyFromName(lower(p.name).c_str(), &type), p.id) << Utf8(p.name);
        EXPECT_EQ(type, p.type) << Utf8(p.name);
        // insert reports false in second when the id is already in the set, which would mean two
        // property names for one id.
        EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
    }
    // The list of values is chosen by a property's name, so each list name must itself be a
    // property, and one of type 8, the enum type. Otherwise its values could not be reached from a
    // theme's INI line.
    for (const tv::NamedList& list : tv::kEnumerations) {
        int type = 0;
        EXPECT_TRUE(ThemeVocabulary::PropertyFromName(list.name, &type) != 0 && type == 8)
            << "enumeration " << Utf8(list.name) << " is keyed by an enum property";
        for (int i = 0; i < list.count; ++i)
            EXPECT_EQ(ThemeVocabulary::EnumValueFromName(lower(list.name).c_str(), lower(list.entries[i].name).c_str()),
                      list.entries[i].number);
    }
}

// An id of 0 stands for a name that is no class.
struct ClassCase {
    const wchar_t* name;
    int id;
};

// The match ignores ASCII case but is otherwise exact: a trailing blank, a missing last letter or
// two names joined by a semicolon give 0, as do the empty and the null name.
TEST(ThemeVocabulary, ClassFromName) {
    const ClassCase cases[] = {
        {L"button", 7}, {L"Button", 7}, {L"BUTTON", 7}, {L"Window", 6}, {L"ListBox", 4},
        {L"LISTBOX", 4}, {L"globals", 1}, {L"SysMetrics", 3}, {L"MenuBand", 30},
        {L"BUTTON;WINDOW", 0}, {L"BUTTON ", 0}, {L"BUTTO", 0}, {L"", 0}, {nullptr, 0},
        {L"ＢＵＴＴＯＮ", 0},  // full-width letters are not ASCII
        {L"\u00e9dit", 0},
    };
    for (const ClassCase& c : cases)
        EXPECT_EQ(ThemeVocabulary::ClassFromName(c.name), c.id) << Utf8(c.name);
}

// For parts, first is the class name. For states, it is the name of the state group, which is a
// part such as PUSHBUTTON or a class such as SCROLLBAR. A number of 0 means not found.
struct TwoNameCase {
    const wchar_t* first;
    const wchar_t* second;
    int number;
};

// Expected numbers come from the SDK's constants where one is given, otherwise they are written
// out. MENUBAND's Seperator keeps the spelling of the schema, so the correctly spelled SEPARATOR
// must not be found. CAPTION belongs to WINDOW and gives 0 under BUTTON or GLOBALS.
TEST(ThemeVocabulary, PartFromNameMatchesTheSdk) {
    const TwoNameCase cases[] = {
        {L"WINDOW", L"CAPTION", WP_CAPTION},
        {L"window", L"SmallFrameBottomSizingTemplate", WP_SMALLFRAMEBOTTOMSIZINGTEMPLATE},
        {L"BUTTON", L"PushButton", BP_PUSHBUTTON},
        {L"BUTTON", L"UserButton", BP_USERBUTTON},
        {L"TAB", L"TABITEMBOTHEDGE", TABP_TABITEMBOTHEDGE},
        {L"TAB", L"TopTabItemBothEdge", TABP_TOPTABITEMBOTHEDGE},
        {L"TAB", L"Body", TABP_BODY},
        {L"MENU", L"MenuItem", 1},
        {L"MENU", L"Separator", 6},
        {L"MENU", L"BarBackground", MENU_BARBACKGROUND},
        {L"MENU", L"PopupItem", MENU_POPUPITEM},
        {L"MENU", L"SystemRestore", MENU_SYSTEMRESTORE},
        {L"SCROLLBAR", L"ArrowBtn", SBP_ARROWBTN},
        {L"SCROLLBAR", L"SizeBox", SBP_SIZEBOX},
        {L"TRACKBAR", L"TicsVert", TKP_TICSVERT},
        {L"EXPLORERBAR", L"SpecialGroupHead", EBP_SPECIALGROUPHEAD},
        {L"MENUBAND", L"Seperator", MDP_SEPERATOR},
        {L"COMBOBOX", L"DropDownButton", CP_DROPDOWNBUTTON},
        {L"STARTPANEL", L"Preview", 11},
        // Not parts.
        {L"LISTBOX", L"anything", 0},
        {L"GLOBALS", L"CAPTION", 0},
        {L"BUTTON", L"CAPTION", 0},
        {L"MENUBAND", L"SEPARATOR", 0},
        {L"PROGRESS", L"FILL", 0},  // Vista adds it; the XP schema has four parts
        {L"NOCLASS", L"CAPTION", 0},
        {L"WINDOW", L"", 0},
    };
    for (const TwoNameCase& c : cases)
        EXPECT_EQ(ThemeVocabulary::PartFromName(c.first, c.second), c.number)
            << Utf8(c.first) << "." << Utf8(c.second);
}

// The group name alone selects the states, without the class around it. BUTTON is a class whose
// states hang on its parts, so BUTTON with NORMAL gives 0 while PUSHBUTTON with Defaulted is
// found.
TEST(ThemeVocabulary, StateFromNameMatchesTheSdkWithTheEnginesDifferences) {
    const TwoNameCase cases[] = {
        {L"PUSHBUTTON", L"Defaulted", PBS_DEFAULTED},
        {L"CHECKBOX", L"MixedDisabled", CBS_MIXEDDISABLED},
        {L"CAPTION", L"Inactive", CS_INACTIVE},
        {L"SCROLLBAR", L"ACTIVE", 5},
        {L"SCROLLBAR", L"HOVER", 0},
        {L"SCROLLBAR", L"Disabled", SCRBS_DISABLED},
        {L"ARROWBTN", L"RightDisabled", ABS_RIGHTDISABLED},
        {L"ARROWBTN", L"UpHover", 0},           // Vista's 17-20 are not read
        {L"MENU", L"Demoted", 3},               // the Windows XP menu states
        {L"BARBACKGROUND", L"Inactive", MB_INACTIVE},
        {L"POPUPCHECK", L"BulletDisabled", MC_BULLETDISABLED},
        {L"POPUPCHECKBACKGROUND", L"Bitmap", MCB_BITMAP},
        {L"POPUPITEM", L"DisabledHot", MPI_DISABLEDHOT},
        {L"POPUPSUBMENU", L"Disabled", MSM_DISABLED},
        {L"COMBOBOX", L"Pressed", CBXS_PRESSED},
        {L"EDITTEXT", L"Assist", ETS_ASSIST},
        {L"MENUBAND", L"HotChecked", MDS_HOTCHECKED},
        {L"HEADERPIN", L"SelectedPressed", EBHP_SELECTEDPRESSED},
        // Groups that are no part or class name, and parts without states.
        {L"TABITEMBOTHEDGE", L"HOT", 0},
        {L"TABITEMBOTHEDGES", L"HOT", 0},
        {L"FRAME", L"ACTIVE", 0},
        {L"FRAMELEFT", L"ACTIVE", 0},
        {L"SMALLCAPTION", L"ACTIVE", 0},
        {L"THUMBBTNHORZ", L"NORMAL", 0},
        {L"BARITEM", L"HOT", 0},
        {L"BUTTON", L"NORMAL", 0},
    };
    // An unknown group and an unknown state in a known group both give 0, so the result does not
    // tell which name was wrong.
    for (const TwoNameCase& c : cases)
        EXPECT_EQ(ThemeVocabulary::StateFromName(c.first, c.second), c.number)
            << Utf8(c.first) << "(" << Utf8(c.second) << ")";
}

// The type says how a value is read. As the cases show, 1 is a string or file name, 2 a number, 3
// a bool, 4 a colour, 5 a rectangle or margins, 6 a font, 7 a list of numbers, 8 an enum and 9 a
// position.
struct PropertyCase {
    const wchar_t* name;
    int id;
    int type;
};

// The type cannot be guessed from the name: Scrollbar, MenuBar and HotTracking are colours, and
// DefaultPaneSize is read like margins. UserPicture is a bool, not a file name.
TEST(ThemeVocabulary, PropertyFromNameMatchesTheSdk) {
    const PropertyCase cases[] = {
        {L"ImageFile", TMT_IMAGEFILE, 1},
        {L"SizingMargins", TMT_SIZINGMARGINS, 5},
        {L"Width", TMT_WIDTH, 2},
        {L"IntList", TMT_INTLIST, 7},
        {L"Bool", TMT_BOOL, 3},
        {L"String", TMT_STRING, 1},
        {L"Position", TMT_POSITION, 9},
        {L"Rect", TMT_RECT, 5},
        {L"Font", TMT_FONT, 6},
        {L"TextColor", TMT_TEXTCOLOR, 4},
        {L"BgType", TMT_BGTYPE, 8},
        {L"CaptionFont", TMT_CAPTIONFONT, 6},
        {L"CaptionBarHeight", TMT_CAPTIONBARHEIGHT, 2},
        {L"FlatMenus", TMT_FLATMENUS, 3},
        {L"Scrollbar", TMT_SCROLLBAR, 4},
        {L"DkShadow3d", TMT_DKSHADOW3D, 4},
        {L"HotTracking", TMT_HOTTRACKING, 4},
        {L"MenuBar", TMT_MENUBAR, 4},
        {L"TextShadowOffset", TMT_TEXTSHADOWOFFSET, 9},
        {L"AlphaLevel", TMT_ALPHALEVEL, 2},
        {L"DefaultPaneSize", TMT_DEFAULTPANESIZE, 5},
        {L"BlendColor", TMT_BLENDCOLOR, 4},
        {L"TrueSizeScalingType", TMT_TRUESIZESCALINGTYPE, 8},
        {L"UserPicture", TMT_USERPICTURE, 3},
        {L"DisplayName", TMT_DISPLAYNAME, 1},
        {L"Charset", TMT_CHARSET, 2},
    };
    for (const PropertyCase& c : cases) {
        int type = 0;
        EXPECT_EQ(ThemeVocabulary::PropertyFromName(c.name, &type), c.id) << Utf8(c.name);
        EXPECT_EQ(type, c.type) << Utf8(c.name);
    }
    // Near misses must fail: a blank inside the name, a digit after it or another spelling does
    // not match ImageFile or a colour property.
    for (const wchar_t* name : {L"WinBool", L"Image File", L"ImageFile6", L"", L"Colour"}) {
        // 42 is no property type, so a write to the output on a failed lookup would show. Callers
        // can rely on their own default surviving a miss.
        int type = 42;
        EXPECT_EQ(ThemeVocabulary::PropertyFromName(name, &type), 0) << Utf8(name);
        EXPECT_EQ(type, 42) << "untouched for " << Utf8(name);
    }
    // The type pointer is optional: with null the id still comes back.
    EXPECT_EQ(ThemeVocabulary::PropertyFromName(L"ImageFile", nullptr), TMT_IMAGEFILE);
}

// A miss gives -1 here instead of 0, because 0 is a real value: BT_IMAGEFILE is 0. A caller that
// tests the result for zero would take the first value of an enumeration for a failure.
TEST(ThemeVocabulary, EnumValueFromName) {
    struct Case {
        const wchar_t* property;
        const wchar_t* value;
        int number;
    } cases[] = {
        {L"BGTYPE", L"IMAGEFILE", BT_IMAGEFILE},
        {L"BgType", L"BorderFill", BT_BORDERFILL},
        {L"BGTYPE", L"NONE", BT_NONE},
        {L"BGTYPE", L"IMAGE", -1},
        {L"SizingType", L"Tile", ST_TILE},
        {L"OffsetType", L"TopLeft", OT_TOPLEFT},
        {L"OffsetType", L"BelowLastButton", OT_BELOWLASTBUTTON},
        {L"ImageLayout", L"Vertical", IL_VERTICAL},
        {L"ImageLayout", L"Horizontal", IL_HORIZONTAL},
        {L"TextShadowType", L"Single", TST_SINGLE},
        {L"GlyphFontSizingType", L"Dpi", GFST_DPI},
        {L"ContentAlignment", L"Center", CA_CENTER},
        {L"BorderType", L"RoundRect", BT_ROUNDRECT},  // a BT_ value of another enumeration
        {L"ImageFile", L"IMAGEFILE", -1},             // not an enum property
        {L"", L"", -1},
    };
    // The property must pick the list before the value is looked up. BorderFill of BgType and
    // RoundRect of BorderType are both 1, so the number alone does not say which enumeration it
    // came from.
    for (const Case& c : cases)
        EXPECT_EQ(ThemeVocabulary::EnumValueFromName(c.property, c.value), c.number)
            << Utf8(c.property) << " = " << Utf8(c.value);
}

}  // namespace
