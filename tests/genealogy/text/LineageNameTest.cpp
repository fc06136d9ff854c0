/*
 * Pins the stored layout that Join writes and the plain name that StripMarkup gets back from it,
 * first on joined strings, then on hand-written text whose brackets are absent, unclosed or
 * mismatched.
 */
#include <gtest/gtest.h>

#include "genealogy/text/LineageName.h"
#include "support/TestSupport.h"

namespace {

TEST(LineageNameTest, JoinsFieldsInStoredOrder) {
    String empty;
    String joined = LineageName::Join(L"甲", empty, empty, empty, empty, empty, empty, empty, empty, empty);
    // Empty fields still leave their delimiters behind, so the layout is the same however few are
    // filled.
    EXPECT_STREQ(L"甲\u0005\u0006[]{}<>\u0007\u0008\u2018\u2019\u0001\u0002\u0003\u0004\t\n", joined.c_str());

    // Ten different values show where each argument lands: the fourth, 四, comes last, between tab
    // and newline.
    joined = LineageName::Join(L"长房", L"二", L"三", L"四", L"五", L"六", L"七", L"八", L"九", L"十");
    EXPECT_STREQ(L"长房\u0005二\u0006[三]{五}<六>\u0007七\u0008\u2018八\u2019\u0001九\u0002\u0003十\u0004\t四\n",
                 joined.c_str());
}

TEST(LineageNameTest, StripMarkupGivesTheShownName) {
    String empty;
    EXPECT_STREQ(L"甲", LineageName::StripMarkup(LineageName::Join(L"甲", empty, empty, empty, empty, empty,
                                                                      empty, empty, empty, empty)).c_str());
    // 长房 recurs in later fields, yet only the leading one may survive.
    String full = LineageName::Join(L"长房", L"长房", L"页边", L"页边", L"顶栏", L"长房", L"长房", L"居住地",
                                    L"第", L"世");
    EXPECT_STREQ(L"长房", LineageName::StripMarkup(full).c_str());
}

TEST(LineageNameTest, StripMarkupLeavesPlainAndUnclosedTextAlone) {
    const struct {
        const wchar_t* text;
        const wchar_t* stripped;
    } kCases[] = {
        {L"长房", L"长房"},
        {L"", L""},
        {L"长房<未完", L"长房<未完"},
        {L"长房[a>b", L"长房b"},      // a pair runs to the first closer of any kind
        {L"<a>长<b>房", L"长房"},
    };
    for (const auto& c : kCases) {
        EXPECT_STREQ(c.stripped, LineageName::StripMarkup(c.text).c_str()) << testsupport::Utf8(c.text);
    }
}

}  // namespace
