/*
 * Checks the conversion between Chinese numerals and int in both directions, mainly from tables.
 * Parsing reads the numeral run at the start of a text and yields 0 if there is none and -1 if the
 * value does not fit an int. The group and wan functions read a pointer range instead of a
 * terminated text. Formatting fills a buffer of six units, five digits and the terminator, and its
 * output is parsed again to close the circle.
 */
#include <gtest/gtest.h>

#include "genealogy/text/ChineseNumber.h"
#include "support/TestSupport.h"

#include <cwchar>
#include <string>

namespace {

struct ParseCase {
    const wchar_t* text;
    int value;
};

// A pasted run, longer than the program's stack would allow one C++ frame
// per unit: each leading 十 counts ten.
const std::wstring kTenRun(30000, L'十');
const std::wstring kTenRunAndFive = std::wstring(30000, L'十') + L"五";
const std::wstring kYiRun(30, L'亿');

// Mixes digits by position, as in 一九八四, with numerals built from units, as in 三万五千 = 3 * 10000 + 5
// * 1000. A unit without a digit before it counts once, so 三百十 is 310. The long runs are defined
// above the table because its c_str() pointers need them constructed first.
const ParseCase kParseCases[] = {
    {L"二/甲/乙/", 2},
    {L"十二人", 12},
    {L"一百零八", 108},
    {L"三万五千", 35000},
    {L"两", 0},
    {L"", 0},
    {L"甲", 0},
    {L"二○", 20},
    {L"一○○", 100},
    {L"一○二", 102},
    {L"二○○", 200},
    {L"一九八四", 1984},
    {L"一九Ｏ四年", 1904},
    {L"十", 10},
    {L"十五", 15},
    {L"廿三", 23},
    {L"卅一", 31},
    {L"百", 100},
    {L"二十", 20},
    {L"二十五", 25},
    {L"六十一", 61},
    {L"三百十", 310},
    {L"二十有五", 25},
    {L"十有五", 15},
    {L"三百零五", 305},
    {L"一千九百八十四", 1984},
    {L"十万", 100000},
    {L"一万零五", 10005},
    {L"一亿", 100000000},
    {L"二十一亿四千七百四十八万三千六百四十七", 2147483647},
    {kTenRun.c_str(), 300000},
    {kTenRunAndFive.c_str(), 300005},
};

TEST(ChineseNumberTest, ParsesTheLeadingNumeralRun) {
    ASSERT_TRUE(testsupport::RunOnProgramStack([] {
        for (const ParseCase& c : kParseCases) {
            EXPECT_EQ(c.value, ParseChineseNumber(c.text)) << testsupport::Utf8(c.text);
        }
    }));
    EXPECT_EQ(0, ParseChineseNumber(nullptr));
}

// Values past 32 bits used to wrap into ordinary-looking numbers.
TEST(ChineseNumberTest, ReportsOverflowInsteadOfWrapping) {
    // The largest int, 2147483647, still parses in the table above; the first text here is one
    // more and must give -1.
    const wchar_t* const kTooLarge[] = {
        L"二十一亿四千七百四十八万三千六百四十八",  // 2^31
        L"三十亿",
        L"一万亿",
        L"一二三四五六七八九一二",                 // positional run past 32 bits
        L"九九九九九九九九九九万",
        kYiRun.c_str(),                          // 29 leading 亿 after the first
    };
    for (const wchar_t* text : kTooLarge) {
        EXPECT_EQ(-1, ParseChineseNumber(text)) << testsupport::Utf8(text);
    }
}

TEST(ChineseNumberTest, GroupAndWanReadTheirRangeOnly) {
    const wchar_t text[] = L"三万五千";
    // The end pointer is exclusive: text + 4 covers all four units, and equal pointers form an
    // empty range with the value 0.
    EXPECT_EQ(35000, ParseChineseNumberWan(text, text + 4));
    EXPECT_EQ(3, ParseChineseNumberGroup(text, text + 1));
    EXPECT_EQ(5000, ParseChineseNumberGroup(text + 2, text + 4));
    EXPECT_EQ(0, ParseChineseNumberGroup(text, text));
}

struct FormatCase {
    int value;
    // Matters only from 21 to 99 outside the multiples of ten: 61 is 六十一 with it and 六一 without.
    // From 100 on digits are written by position either way.
    bool tens;
    const wchar_t* text;
};

const FormatCase kFormatCases[] = {
    {61, true, L"六十一"},   {61, false, L"六一"},   {60, true, L"六十"},
    {60, false, L"六十"},    {0, true, L"○"},        {7, false, L"七"},
    {10, false, L"十"},      {15, false, L"十五"},   {15, true, L"十五"},
    {20, true, L"二十"},     {99, true, L"九十九"},  {100, true, L"一○○"},
    {105, true, L"一○五"},   {1949, true, L"一九四九"}, {2012, false, L"二○一二"},
    {10000, true, L"一○○○○"}, {99999, true, L"九九九九九"},
};

TEST(ChineseNumberTest, FormatsBothWays) {
    for (const FormatCase& c : kFormatCases) {
        // Filled with x so that a missing terminator or an untouched buffer shows up in the
        // comparison.
        wchar_t buffer[6] = {L'x', L'x', L'x', L'x', L'x', L'x'};
        int n = FormatChineseNumber(c.value, buffer, c.tens);
        EXPECT_STREQ(c.text, buffer) << c.value;
        EXPECT_EQ(static_cast<int>(wcslen(c.text)), n) << c.value;
        // What is written reads back as the same value.
        EXPECT_EQ(c.value, ParseChineseNumber(buffer)) << c.value;
    }
}

TEST(ChineseNumberTest, FormatRefusesValuesOutOfRange) {
    // The value 100000 would need a sixth digit. A refusal must still leave an empty text in the
    // buffer, not the old contents.
    for (int value : {100000, -1}) {
        wchar_t buffer[6] = {L'x', L'x', L'x', L'x', L'x', L'x'};
        EXPECT_EQ(0, FormatChineseNumber(value, buffer, true)) << value;
        EXPECT_EQ(0, buffer[0]) << value;
    }
}

}  // namespace
