#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/RegExp.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/ParsePatterns.h"
#include "genealogy/text/ParseTables.h"
#include "genealogy/text/EntryDescribe.h"
#include "support/TestSupport.h"

namespace {

using testsupport::Utf8;

// One whole text and what the parse must give: the record as
// DescribeEntry writes it (every field that is not empty), or an error code.
struct TextCase {
    const wchar_t* text;
    int mode;
    int error;            // 0: the parse succeeds
    const char* record;   // checked when error is 0
};

void CheckCasesHere(const TextCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const TextCase& c = cases[i];
        SCOPED_TRACE(Utf8(c.text));
        String text = c.text;
        ParsedEntry record;
        EntryParser parser;
        bool parsed = parser.Parse(text, record, c.mode);
        if (c.error) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(c.error, parser.code);
        } else {
            EXPECT_TRUE(parsed) << "error " << parser.code;
            EXPECT_EQ(0, parser.code);
            std::string got = DescribeEntry(record);
            EXPECT_EQ(std::string(c.record), got) << "\n  expected: " << c.record
                                                  << "\n  got:      " << got;
        }
    }
}

// On the program's own stack, so that a text deep enough to overflow it fails
// here as it would end the program.
void CheckCases(const TextCase* cases, size_t count)
{
    ASSERT_TRUE(testsupport::RunOnProgramStack([=] { CheckCasesHere(cases, count); }));
}

template <size_t N>
void CheckCases(const TextCase (&cases)[N])
{
    CheckCases(cases, N);
}

// A run of one piece, as a paste may bring: far longer than the program's
// stack would allow one C++ frame per repetition.
std::wstring Run(const wchar_t* head, const wchar_t* unit, int times, const wchar_t* tail)
{
    std::wstring text = head;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text + tail;
}

std::string Utf8Run(const char* head, const char* unit, int times, const char* tail)
{
    std::string text = head;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text + tail;
}

// Two-unit names that all differ; no unit of them begins a keyword, a
// relative word or a heir suffix.
std::wstring DistinctName(int i)
{
    static const wchar_t units[] = L"德文启绍光宗永嘉泽瑞祥华彬炳志远明昌茂林宽厚润福寿康宁安国邦家秀淑英兰梅";
    const int count = static_cast<int>(wcslen(units));
    return std::wstring(1, units[i / count % count]) + units[i % count];
}

// A text and the record it gives, built from pieces repeated `times` times:
// piece(i) into the text, record(i) into the expected list or rest.
struct LongCase {
    std::wstring text;
    std::string record;
};

std::string Narrow(const std::wstring& text)
{
    return Utf8(text.c_str());
}

// ---------------------------------------------------------------- name, father, relation

const TextCase kHeadCases[] = {
    {L"张三，李四长子", 0, 0, "name=张三 | father=李四 | kin=1"},
    {L"张三，李四公子", 0, 0, "name=张三 | father=李四公 | kin=0"},
    {L"张三，李四之女", 0, 0, "name=张三 | father=李四 | kin=100"},
    {L"张三，李四幼女", 0, 0, "name=张三 | father=李四 | kin=199"},
    {L"张三,李四长子", 0, 0, "name=张三 | father=李四 | kin=1"},
    // 二十子 begins before 十子, 承祧孙 before 祧孙, 兼祧嗣子 before 嗣子.
    {L"张三，李四二十子", 0, 0, "name=张三 | father=李四 | kin=20"},
    {L"张三，李四承祧孙", 0, 0, "name=张三 | father=李四 | kin=4000"},
    {L"张三，李四兼祧嗣子", 0, 0, "name=张三 | father=李四 | kin=2001"},
    {L"张三，李四五十子", 0, 0, "name=张三 | father=李四 | kin=50"},
    // The father's name is everything before the keyword, commas included.
    {L"张三，李，四长子", 0, 0, "name=张三 | father=李，四 | kin=1"},
    {L"张三，李四。长子", 0, 0, "name=张三 | father=李四 | kin=1"},
    {L"张三，李\\四长子", 0, 0, "name=张三 | father=李四 | kin=1"},
    {L"张三，长子", 0, ParseErrorNoFather, nullptr},
    {L"张三，李四", 0, ParseErrorNoFather, nullptr},
    {L"张三，", 0, ParseErrorNoFather, nullptr},
    {L"张三李四长子", 0, ParseErrorNoName, nullptr},
    {L"", 0, ParseErrorNoName, nullptr},
    {L"张三\\，李四长子", 0, 0, "name=张三 | father=李四 | kin=1"},
    {L"，张三，李四长子", 0, 0, "name=张三 | father=李四 | kin=1"},
    {L"张三。，李四长子", 0, 0, "name=张三 | father=李四 | kin=1"},
    // A predecessor is known: only 谱名 is required.
    {L"张三，字子明", 1, 0, "name=张三 | kin=-1 | zi=子明"},
    {L"张三，", 1, 0, "name=张三 | kin=-1"},
    {L"张三，李四长子", 1, 0, "name=张三 | kin=-1 | rest=李四长子"},
    {L"张三", 1, ParseErrorNoName, nullptr},
    // The rest only repeats the name.
    {L"张三，李四长子张三", 0, 0, "name=张三 | father=李四 | kin=1"},
    {L"张三，李四长子，张三", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，张三"},
    {L"张三，李四长子张三，配王氏", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，配王氏"},
    {L"张三，李四长子，", 0, 0, "name=张三 | father=李四 | kin=1"},
};

TEST(EntryParserHead, NameFatherAndRelation)
{
    CheckCases(kHeadCases);
}

// A text that opens with its comma would store a person without a name.
const TextCase kMissingNameCases[] = {
    {L",李四长子", 0, ParseErrorNoName, nullptr},
    {L"，，李四长子", 0, ParseErrorNoName, nullptr},
    {L"\\，李四长子", 0, ParseErrorNoName, nullptr},
    {L"　，李四长子", 0, ParseErrorNoName, nullptr},
    {L",字子明", 1, ParseErrorNoName, nullptr},
};

TEST(EntryParserHead, EmptyNameIsRefused)
{
    CheckCases(kMissingNameCases);
}

TEST(EntryParserHead, KinshipKeywordSearch)
{
    int row;
    EXPECT_EQ(2, EntryParser::FindKinshipKeyword(L"李四二十子", row));
    EXPECT_STREQ(L"二十子", KinshipKeywordTable[row].keyword);
    EXPECT_EQ(2, EntryParser::FindKinshipKeyword(L"李四承祧孙", row));
    EXPECT_STREQ(L"承祧孙", KinshipKeywordTable[row].keyword);
    EXPECT_EQ(0, EntryParser::FindKinshipKeyword(L"十一子", row));
    EXPECT_STREQ(L"十一子", KinshipKeywordTable[row].keyword);
    EXPECT_EQ(-1, EntryParser::FindKinshipKeyword(L"李四", row));
    EXPECT_EQ(-1, row);
    EXPECT_EQ(-1, EntryParser::FindKinshipKeyword(L"", row));
}

TEST(EntryParserHead, PunctuationHelpers)
{
    String text = L"，，甲";
    EntryParser::StripLeadingPunctuation(text);
    EXPECT_EQ(Utf8(L"，甲"), Utf8(text));
    text = L"，。；：、甲，。；：、";
    EntryParser::StripLeadingPunctuation(text);
    EXPECT_EQ(Utf8(L"甲，。；：、"), Utf8(text));
    EntryParser::StripTrailingPunctuation(text);
    // Each mark is looked for once, in the order ， 。 ； ： 、, so at the end
    // of this text only the final 、 goes.
    EXPECT_EQ(Utf8(L"甲，。；："), Utf8(text));
    text = L"甲、：；。，";
    EntryParser::StripTrailingPunctuation(text);
    EXPECT_EQ(Utf8(L"甲"), Utf8(text));
    text = L"。";
    EntryParser::StripLeadingPunctuation(text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(EntryParserHead, AncestorSuffix)
{
    EXPECT_EQ(Utf8(L"德公"), Utf8(EntryParser::ExpandAncestorSuffix(L"德G")));
    EXPECT_EQ(Utf8(L"德祖"), Utf8(EntryParser::ExpandAncestorSuffix(L"德Z")));
    EXPECT_EQ(Utf8(L"德g"), Utf8(EntryParser::ExpandAncestorSuffix(L"德g")));
    EXPECT_EQ(Utf8(L""), Utf8(EntryParser::ExpandAncestorSuffix(L"")));
}

// ---------------------------------------------------------------- name keywords

// One keyword again and again with the same value, and a keyword after a
// long run of commas: each once took a search of the whole rest per keyword.
const std::wstring kSameHaoRun = Run(L"张三，李四长子", L"，号松亭", 500, L"");
const std::wstring kCommaRunKeywords = Run(L"张三，李四长子，字甲", L"，", 3000, L"号乙");

const TextCase kNameKeywordCases[] = {
    {kSameHaoRun.c_str(), 0, 0, "name=张三 | father=李四 | kin=1 | hao=松亭"},
    {kCommaRunKeywords.c_str(), 0, 0, "name=张三 | father=李四 | kin=1 | zi=甲 | hao=乙"},
    {L"张三，李四长子，字子明，号东山", 0, 0, "name=张三 | father=李四 | kin=1 | zi=子明 | hao=东山"},
    {L"张三，李四长子，字子明，字子亮", 0, ParseErrorTwiceZi, nullptr},
    {L"张三，李四长子，字子明，字子明", 0, 0, "name=张三 | father=李四 | kin=1 | zi=子明"},
    {L"张三，李四长子，字。", 0, ParseErrorEmptyZi, nullptr},
    {L"张三，李四长子\\字子明", 0, 0, "name=张三 | father=李四 | kin=1 | rest=\\字子明"},
    {L"张三，李四长子，原名某某", 0, 0,
     "name=张三 | father=李四 | kin=1 | other=‹d原名›d‹e某某›e"},
    // Every keyword to its field.
    {L"张三，李四长子，名甲，又名乙，亦名丙", 0, 0,
     "name=张三 | father=李四 | kin=1 | ming=甲 | youMing=乙 | yiMing=丙"},
    {L"张三，李四长子，一名丙", 0, 0, "name=张三 | father=李四 | kin=1 | yiMing=丙"},
    {L"张三，李四长子，又字乙，一字丙，号丁，又号戊，亦号己，行三", 0, 0,
     "name=张三 | father=李四 | kin=1 | youZi=乙 | yiZi=丙 | hao=丁 | youHao=戊 | yiHao=己 | hang=三"},
    // A later other name replaces an earlier one; 原派名 outranks 原派.
    {L"张三，李四长子，讳甲，原派名乙", 0, 0,
     "name=张三 | father=李四 | kin=1 | other=‹d原派名›d‹e乙›e"},
    {L"张三，李四长子，官讳甲", 0, 0, "name=张三 | father=李四 | kin=1 | other=‹d官讳›d‹e甲›e"},
    // A value that begins like a keyword runs on to the keyword after it.
    {L"张三，李四长子，字行之", 0, 0, "name=张三 | father=李四 | kin=1 | zi=行之"},
    {L"张三，李四长子，字行之，号东山", 0, 0,
     "name=张三 | father=李四 | kin=1 | zi=行之 | hao=东山"},
    // ... unless a boundary follows: then the whole rest is free text.
    {L"张三，李四长子，字行之，生子一/甲/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲/ | rest=，字行之，<1>"},
    // A value ends at the first punctuation mark.
    {L"张三，李四长子，号东山。配王氏", 0, 0,
     "name=张三 | father=李四 | kin=1 | hao=东山 | rest=。配王氏"},
    {L"张三，李四长子，字子明\\号东山", 0, 0, "name=张三 | father=李四 | kin=1 | zi=子明号东山"},
    // Empty and repeated values.
    {L"张三，李四长子，字子明，行", 0, ParseErrorEmptyHang, nullptr},
    {L"张三，李四长子，行三，行四", 0, ParseErrorTwiceHang, nullptr},
    {L"张三，李四长子，又字", 0, ParseErrorEmptyYouZi, nullptr},
    {L"张三，李四长子，又字甲，又字乙", 0, ParseErrorTwiceYouZi, nullptr},
    {L"张三，李四长子，亦字", 0, ParseErrorEmptyYiZi, nullptr},
    {L"张三，李四长子，名", 0, ParseErrorEmptyMing, nullptr},
    {L"张三，李四长子，名甲，名乙", 0, ParseErrorTwiceMing, nullptr},
    {L"张三，李四长子，亦名甲，一名乙", 0, ParseErrorTwiceYiMing, nullptr},
    {L"张三，李四长子，号", 0, ParseErrorEmptyHao, nullptr},
    {L"张三，李四长子，亦号甲，亦号乙", 0, ParseErrorTwiceYiHao, nullptr},
    {L"张三，李四长子，讳。", 0, ParseErrorEmptyOtherName, nullptr},
    {L"张三，李四长子，学名", 0, ParseErrorEmptyOtherName, nullptr},
    // Keywords after free text stay in the rest.
    {L"张三，李四长子，张三字子明", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，张三字子明"},
    {L"张三，李四长子，配王氏，字子明", 0, 0,
     "name=张三 | father=李四 | kin=1 | rest=，配王氏，字子明"},
};

TEST(EntryParserNameKeywords, Table)
{
    CheckCases(kNameKeywordCases);
}

TEST(EntryParserNameKeywords, FindNameKeyword)
{
    int row;
    unsigned code;
    int end = -7;
    // The comma joins 号's match, which is longer than the comma alone.
    EXPECT_EQ(2, EntryParser::FindNameKeyword(L"子明，号东山", row, code, 0, end));
    EXPECT_EQ(7u, code);
    EXPECT_EQ(4, end);
    // An escaped keyword does not count; the next one does.
    EXPECT_EQ(3, EntryParser::FindNameKeyword(L"\\字甲号乙", row, code, 0, end));
    EXPECT_EQ(7u, code);
    // Boundary rows.
    EXPECT_EQ(1, EntryParser::FindNameKeyword(L"甲配王氏", row, code, 0, end));
    EXPECT_EQ(NameKeywordBoundary, code);
    EXPECT_EQ(28, row);
    EXPECT_EQ(0, EntryParser::FindNameKeyword(L"生子二/甲/乙/", row, code, 0, end));
    EXPECT_EQ(26, row);
    EXPECT_EQ(2, end);
    // From a later start.
    EXPECT_EQ(2, EntryParser::FindNameKeyword(L"字甲，号乙", row, code, 1, end));
    EXPECT_EQ(4, end);
    EXPECT_EQ(-1, EntryParser::FindNameKeyword(L"甲乙丙", row, code, 0, end));
    EXPECT_EQ(-1, row);
}

// ---------------------------------------------------------------- child groups and lists

const std::wstring kTenRunCount = Run(L"张三，李四长子，生子", L"十", 30000, L"/甲/");

const TextCase kChildCases[] = {
    {L"张三，李四长子，生子二/甲/乙/", 0, 0, "name=张三 | father=李四 | kin=1 | son1=/甲/乙/ | rest=，<1>"},
    {L"张三，李四长子，生子二/甲/", 0, ParseErrorBadChildSlashes, nullptr},
    {L"张三，李四长子，生子/甲/", 0, ParseErrorNoChildCount, nullptr},
    {L"张三，李四长子，生子二/甲//", 0, ParseErrorEmptyChildName, nullptr},
    {L"张三，李四长子，生子一/甲/乙/", 0, ParseErrorBadChildSlashes, nullptr},
    {L"张三，李四长子，生子一甲", 0, ParseErrorBadChildSlashes, nullptr},
    // A count of 30,000 十 reads 300,000: not the one name given.
    {kTenRunCount.c_str(), 0, ParseErrorBadChildSlashes, nullptr},
    {L"张三，李四长子，生子二/甲乙丙丁戊己庚辛壬癸/乙/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲乙丙丁戊己庚辛壬癸/乙/ | rest=，<1>"},
    {L"张三，李四长子，生子一/甲乙丙丁戊己庚辛壬癸子/", 0, ParseErrorBadChildSlashes, nullptr},
    {L"张三，李四长子，生子一/甲乙丙丁戊己庚辛壬癸（早卒）/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲乙丙丁戊己庚辛壬癸（早卒）/ | rest=，<1>"},
    // Only the units before 适 count for a daughter.
    {L"张三，李四长子，生女一/某适王氏子名某某某某/", 0, 0,
     "name=张三 | father=李四 | kin=1 | dau1=/某适王氏子名某某某某/ | rest=，{1}"},
    {L"张三，李四长子，生女一/某某王氏之子名某某某某/", 0, ParseErrorBadChildSlashes, nullptr},
    // A count of none cannot match a list.
    {L"张三，李四长子，生子零/", 0, ParseErrorBadChildSlashes, nullptr},
    {L"张三，李四长子，生子十/甲/乙/丙/丁/戊/己/庚/辛/壬/癸/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲/乙/丙/丁/戊/己/庚/辛/壬/癸/ | rest=，<1>"},
    // Groups end at the next child keyword.
    {L"张三，李四长子，生子二/甲/乙/生女一/丙/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲/乙/ | dau1=/丙/ | rest=，<1>{1}"},
    {L"张三，李四长子，生子一/甲\\乙/", 0, 0, "name=张三 | father=李四 | kin=1 | son1=/甲乙/ | rest=，<1>"},
    {L"张三，李四长子。继配王氏生子一/甲/，三配李氏生子二/乙/丙/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲/ | son2=/乙/丙/ | rest=。继配王氏<1>，三配李氏<2>"},
    {L"张三，李四长子，生子一/甲/，生子一/乙/，生子一/丙/，生子一/丁/，生子一/戊/，生子一/己/，生子一/庚/",
     0, ParseErrorTooManySonGroups, nullptr},
    {L"张三，李四长子，生女一/甲/，生女一/乙/，生女一/丙/，生女一/丁/，生女一/戊/，生女一/己/，生女一/庚/",
     0, ParseErrorTooManyDaughterGroups, nullptr},
    // The other lists, each to its field.
    {L"张三，李四长子，嗣子一/甲/，祧子一/乙/，养子一/丙/，爱子一/丁/，义子一/戊/，螟蛉子一/己/，继子一/庚/，赘子一/辛/",
     0, 0,
     "name=张三 | father=李四 | kin=1 | siZi=/甲/ | tiaoZi=/乙/ | yangZi=/丙/ | aiZi=/丁/ | yiZiList=/戊/ | "
     "mingLingZi=/己/ | jiZi=/庚/ | zhuiZi=/辛/ | "
     "rest=，SIZI，TIAOZI，YANGZI，AIZI，YIZI，MIZI，JIZI，ZHUIZI"},
    {L"张三，李四长子，嗣女一/甲/，祧女一/乙/，养女一/丙/，爱女一/丁/，继女一/戊/", 0, 0,
     "name=张三 | father=李四 | kin=1 | siNv=/甲/ | tiaoNv=/乙/ | yangNv=/丙/ | aiNv=/丁/ | jiNv=/戊/ | "
     "rest=，SINV，TIAONV，YANGNV，AINV，JINV"},
    {L"张三，李四长子，嗣孙一/甲/，祧孙一/乙/", 0, 0,
     "name=张三 | father=李四 | kin=1 | siSun=/甲/ | tiaoSun=/乙/ | rest=，SISUN，TIAOSUN"},
    {L"张三，李四长子，养子一/甲/，养子一/乙/", 0, ParseErrorTwoYangZiLists, nullptr},
    {L"张三，李四长子，嗣子一/甲/，嗣子一/乙/", 0, ParseErrorTwoSiZiLists, nullptr},
    {L"张三，李四长子，祧子一/甲/，祧子一/乙/", 0, ParseErrorTwoSiZiLists, nullptr},
    {L"张三，李四长子，爱子一/甲/，爱子一/乙/", 0, ParseErrorTwoAiZiLists, nullptr},
    {L"张三，李四长子，义子一/甲/，义子一/乙/", 0, ParseErrorTwoYiZiLists, nullptr},
    {L"张三，李四长子，螟蛉子一/甲/，螟蛉子一/乙/", 0, ParseErrorTwoMingLingZiLists, nullptr},
    {L"张三，李四长子，继子一/甲/，继子一/乙/", 0, ParseErrorTwoJiZiLists, nullptr},
    {L"张三，李四长子，赘子一/甲/，赘子一/乙/", 0, ParseErrorTwoZhuiZiLists, nullptr},
    {L"张三，李四长子，嗣孙一/甲/，嗣孙一/乙/", 0, ParseErrorTwoSiSunLists, nullptr},
    {L"张三，李四长子，祧孙一/甲/，祧孙一/乙/", 0, ParseErrorTwoTiaoSunLists, nullptr},
    {L"张三，李四长子，养女一/甲/，养女一/乙/", 0, ParseErrorTwoYangNvLists, nullptr},
    {L"张三，李四长子，嗣女一/甲/，嗣女一/乙/", 0, ParseErrorTwoSiNvLists, nullptr},
    {L"张三，李四长子，祧女一/甲/，祧女一/乙/", 0, ParseErrorTwoSiNvLists, nullptr},
    {L"张三，李四长子，爱女一/甲/，爱女一/乙/", 0, ParseErrorTwoAiNvLists, nullptr},
    {L"张三，李四长子，继女一/甲/，继女一/乙/", 0, ParseErrorTwoJiNvLists, nullptr},
    {L"张三，李四长子，养子甲", 0, ParseErrorNoChildCount, nullptr},
    // 嗣孙 ends a son group like any other child keyword, in either order.
    {L"张三，李四长子，生子一/甲/，嗣孙一/乙/", 0, 0,
     "name=张三 | father=李四 | kin=1 | siSun=/乙/ | son1=/甲/ | rest=，<1>，SISUN"},
    {L"张三，李四长子，嗣孙一/乙/，生子一/甲/", 0, 0,
     "name=张三 | father=李四 | kin=1 | siSun=/乙/ | son1=/甲/ | rest=，SISUN，<1>"},
    {L"张三，李四长子，生子一/甲/，祧孙一/乙/", 0, 0,
     "name=张三 | father=李四 | kin=1 | tiaoSun=/乙/ | son1=/甲/ | rest=，<1>，TIAOSUN"},
};

TEST(EntryParserChildren, Table)
{
    CheckCases(kChildCases);
}

TEST(EntryParserChildren, ParseChildListReportsThroughItsVariable)
{
    struct ListCase {
        const wchar_t* text;
        bool daughters;
        int result;
        int error;
        const wchar_t* list;
    };
    const ListCase cases[] = {
        {L"二/甲/乙/，配王氏", false, 6, 0, L"/甲/乙/"},
        {L"/甲/", false, -1, ParseErrorNoChildCount, nullptr},
        {L"", false, -1, ParseErrorNoChildCount, nullptr},
        {L"二甲乙", false, -2, ParseErrorBadChildSlashes, nullptr},
        {L"二/甲/", false, -2, ParseErrorBadChildSlashes, nullptr},
        {L"一/甲/乙/", false, -2, ParseErrorBadChildSlashes, nullptr},
        {L"二//乙/", false, -3, ParseErrorEmptyChildName, nullptr},
        {L"一/甲乙丙丁戊己庚辛壬癸子/", false, -4, ParseErrorBadChildSlashes, nullptr},
        // A note counts only when it is closed within the name.
        {L"一/甲乙丙丁戊己庚辛壬（癸子/", false, -4, ParseErrorBadChildSlashes, nullptr},
        {L"一/甲乙丙丁戊己庚辛壬癸子（早卒）/", false, -4, ParseErrorBadChildSlashes, nullptr},
        {L"一/甲乙丙丁戊己庚辛壬癸（早卒）/", false, 17, 0, L"/甲乙丙丁戊己庚辛壬癸（早卒）/"},
        // For a daughter a note after her mark is not taken off.
        {L"一/甲乙丙丁戊己庚辛壬癸适（某）/", true, 17, 0, L"/甲乙丙丁戊己庚辛壬癸适（某）/"},
        {L"一/甲乙丙丁戊己庚辛壬癸子适（某）/", true, -4, ParseErrorBadChildSlashes, nullptr},
        {L"一/甲乙丙丁戊己庚辛壬癸子适某/", false, -4, ParseErrorBadChildSlashes, nullptr},
        {L"一/甲适王某某某某某某某某某某/", true, 16, 0, L"/甲适王某某某某某某某某某某/"},
        // A later slash beyond the next child keyword is no concern of this list.
        {L"一/甲/养子一/乙/", false, 4, 0, L"/甲/"},
        {L"一/甲/嗣孙一/乙/", false, 4, 0, L"/甲/"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        String text = c.text;
        String list = L"unchanged";
        int error = 0;
        EXPECT_EQ(c.result, EntryParser::ParseChildList(text, 0, c.daughters, list, error));
        EXPECT_EQ(c.error, error);
        if (c.list) {
            EXPECT_EQ(Utf8(c.list), Utf8(list));
        }
        EXPECT_EQ(Utf8(c.text), Utf8(text));
    }
}

// ---------------------------------------------------------------- heir clauses

const std::wstring kHeirSuffixRun = Run(L"张三，李四长子，立某兼祧", L"嗣", 10000, L"");
const std::string kHeirSuffixRunRecord =
    Utf8Run("name=张三 | father=李四 | kin=1 | heirTiao=/某/ | rest=，立*1*兼祧", "嗣", 10000, "");

// Long lists of heirs, each heir found again in the text and given its
// marker: one clause naming many heirs (with relative words before them or
// not), and many clauses naming one each.
LongCase ManyHeirs(int count, const wchar_t* relative)
{
    std::wstring text = L"张三，李四长子，立";
    std::wstring list = L"/";
    std::wstring rest = L"，立";
    for (int i = 0; i < count; ++i) {
        const wchar_t* separator = i ? L"、" : L"";
        text += separator + std::wstring(relative) + DistinctName(i);
        list += DistinctName(i) + L"/";
        rest += separator + std::wstring(relative) + L"#" + std::to_wstring(i + 1) + L"#";
    }
    text += L"为嗣";
    rest += L"为嗣";
    return {text, "name=张三 | father=李四 | kin=1 | heirSi=" + Narrow(list) + " | rest=" + Narrow(rest)};
}

LongCase ManyHeirClauses(int count)
{
    std::wstring text = L"张三，李四长子";
    std::wstring list = L"/";
    std::wstring rest;
    for (int i = 0; i < count; ++i) {
        text += L"，立" + DistinctName(i) + L"为嗣";
        list += DistinctName(i) + L"/";
        rest += L"，立#" + std::to_wstring(i + 1) + L"#为嗣";
    }
    return {text, "name=张三 | father=李四 | kin=1 | heirSi=" + Narrow(list) + " | rest=" + Narrow(rest)};
}

const LongCase kManyHeirs = ManyHeirs(600, L"");
const LongCase kManyBrothersHeirs = ManyHeirs(300, L"胞兄");
const LongCase kManyHeirClauses = ManyHeirClauses(300);

const TextCase kHeirCases[] = {
    {kManyHeirs.text.c_str(), 0, 0, kManyHeirs.record.c_str()},
    {kManyBrothersHeirs.text.c_str(), 0, 0, kManyBrothersHeirs.record.c_str()},
    {kManyHeirClauses.text.c_str(), 0, 0, kManyHeirClauses.record.c_str()},
    {L"张三，李四长子，立胞兄某甲之子某乙为嗣", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，立胞兄某甲之子#1#为嗣"},
    {L"张三，李四长子，立胞兄某甲之子为嗣", 0, ParseErrorNoHeirName, nullptr},
    {L"张三，李四长子，立胞兄某甲之子某乙丙为嗣", 0, ParseErrorHeirNameTooLong, nullptr},
    // A backslash escapes the clause, also at the very start of the rest.
    {L"张三，李四长子\\立某乙为嗣", 0, 0, "name=张三 | father=李四 | kin=1 | rest=\\立某乙为嗣"},
    {L"张三，李四长子，\\立某乙为嗣", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，\\立某乙为嗣"},
    // A clause does not run across a sentence.
    {L"张三，李四长子，立，某乙为嗣", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，立，某乙为嗣"},
    {L"张三，李四长子，立（某乙）为嗣", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，立（某乙）为嗣"},
    // Words of the clause are not child lists of this person.
    {L"张三，李四长子，立胞兄某甲之养子某乙为嗣", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，立胞兄某甲之养子#1#为嗣"},
    {L"张三，李四长子，立胞弟某甲之螟蛉子某乙为嗣", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，立胞弟某甲之螟蛉子#1#为嗣"},
    {L"张三，李四长子，立某乙为嗣孙", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSiSun=/某乙/ | rest=，立!1!为嗣孙"},
    // The list follows the suffix and the unit after the clause.
    {L"张三，李四长子，以某乙兼祧", 0, 0, "name=张三 | father=李四 | kin=1 | heirTiao=/某乙/ | rest=，以*1*兼祧"},
    {L"张三，李四长子，立某乙为兼祧孙", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirTiaoSun=/某乙/ | rest=，立@1@为兼祧孙"},
    {L"张三，李四长子，立某乙为嗣曾孙", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirZeng=/某乙/ | rest=，立$1$为嗣曾孙"},
    {L"张三，李四长子，抱某乙承祧", 0, 0, "name=张三 | father=李四 | kin=1 | heirTiao=/某乙/ | rest=，抱*1*承祧"},
    // The suffix's starred group repeated once per 嗣.
    {kHeirSuffixRun.c_str(), 0, 0, kHeirSuffixRunRecord.c_str()},
    // Several heirs, and several clauses.
    {L"张三，李四长子，立胞兄某甲之子乙、丙为嗣", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/乙/丙/ | rest=，立胞兄某甲之子#1#、#2#为嗣"},
    {L"张三，李四长子，立某甲为嗣，以某乙兼祧", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirTiao=/某乙/ | heirSi=/某甲/ | rest=，立#1#为嗣，以*1*兼祧"},
    {L"张三，李四长子，立甲为嗣，以乙兼祧，立丙、丁为嗣，以戊兼祧", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirTiao=/乙/戊/ | heirSi=/甲/丙/丁/ | "
     "rest=，立#1#为嗣，以*1*兼祧，立#2#、#3#为嗣，以*2*兼祧"},
    // Relatives before the heir's name are taken off.
    {L"张三，李四长子，立胞兄某甲次子某乙为嗣", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，立胞兄某甲次子#1#为嗣"},
    {L"张三，李四长子，立本族某公裔孙某乙为嗣", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，立本族某公裔孙#1#为嗣"},
    {L"张三，李四长子，立侄某乙为嗣", 0, 0, "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，立侄#1#为嗣"},
    // A name that cannot be found again: 养子 was hidden in the text.
    {L"张三，李四长子，立某甲之子养子为嗣", 0, ParseErrorHeirNameNotFound, nullptr},
    // The clause is the text between the opener and the match end: a 祧 after
    // it does not make the 嗣 heir a 祧 heir.
    {L"张三，李四长子，娶王氏，立某乙为嗣，兼祧", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，娶王氏，立#1#为嗣，兼祧"},
    {L"张三，李四长子，娶王氏生卒未详，立某乙为嗣，另兼祧叔父", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，娶王氏生卒未详，立#1#为嗣，另兼祧叔父"},
    // Heir names are plain text, not patterns.
    {L"张三，李四长子，立胞弟甲*为嗣", 0, 0, "name=张三 | father=李四 | kin=1 | heirSi=/甲*/ | rest=，立胞弟#1#为嗣"},
    {L"张三，李四长子，立胞弟甲[为嗣", 0, 0, "name=张三 | father=李四 | kin=1 | heirSi=/甲[/ | rest=，立胞弟#1#为嗣"},
    {L"张三，李四长子，立胞弟甲+为嗣，生子一/甲+/", 0, ParseErrorSameChildName, nullptr},
    // 立 with no heir suffix anywhere is no clause.
    {L"张三，李四长子，立志读书，以孝闻", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，立志读书，以孝闻"},
};

TEST(EntryParserHeirs, Table)
{
    CheckCases(kHeirCases);
}

TEST(EntryParserHeirs, ParseHeirListsReportsThroughItsVariable)
{
    String text = L"立胞兄某甲之子为嗣";
    ParsedEntry record;
    int error = 0;
    EXPECT_EQ(-1, EntryParser::ParseHeirLists(text, 0, text.GetLength(), record, error));
    EXPECT_EQ(ParseErrorNoHeirName, error);

    text = L"立某乙为嗣，配王氏";
    error = 0;
    EXPECT_EQ(6, EntryParser::ParseHeirLists(text, 0, 5, record, error));
    EXPECT_EQ(0, error);
    EXPECT_EQ(Utf8(L"立#1#为嗣，配王氏"), Utf8(text));
    EXPECT_EQ(Utf8(L"/某乙/"), Utf8(record.heirSi));

    // A list that already holds heirs goes on with them; a copy of it that
    // shares its text keeps what it was.
    const String before = record.heirSi;
    text = L"立某丙、某丁为嗣";
    EXPECT_EQ(10, EntryParser::ParseHeirLists(text, 0, 8, record, error));
    EXPECT_EQ(Utf8(L"立#2#、#3#为嗣"), Utf8(text));
    EXPECT_EQ(Utf8(L"/某乙/某丙/某丁/"), Utf8(record.heirSi));
    EXPECT_EQ(Utf8(L"/某乙/"), Utf8(before));
}

TEST(EntryParserHeirs, RelativeWords)
{
    struct Case {
        const wchar_t* clause;
        const wchar_t* stripped;
    };
    const Case cases[] = {
        {L"胞兄某甲之子某乙", L"某甲之子某乙"},
        {L"堂弟某甲", L"某甲"},
        {L"兄某甲", L"某甲"},
        {L"侄某乙", L"某乙"},
        {L"某甲（已故）之子某乙", L"某甲之子某乙"},
        {L"本族某公裔孙某乙", L"某乙"},
        {L"外甥某乙", L"某乙"},
        {L"女婿某乙", L"某乙"},
        {L"某乙", L"某乙"},
    };
    for (const Case& c : cases) {
        String text = c.clause;
        EntryParser::StripRelativeWords(text);
        EXPECT_EQ(Utf8(c.stripped), Utf8(text)) << Utf8(c.clause);
    }
}

uint32_t NextRandom(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

String RandomText(uint32_t& seed, const wchar_t* alphabet, int maxLength)
{
    const int units = static_cast<int>(wcslen(alphabet));
    int length = static_cast<int>(NextRandom(seed) % (maxLength + 1));
    String text;
    for (int i = 0; i < length; ++i)
        text += alphabet[NextRandom(seed) % units];
    return text;
}

// Relative words are cut out one by one, the leftmost each time; the search
// for the next one does not start from the front again. Random clauses over
// the units of the words must give what cutting and searching from the front
// gives.
TEST(EntryParserHeirs, RelativeWordsAsCutFromTheFront)
{
    const wchar_t alphabet[] = L"胞亲族(从*堂)房内外义长幼二袂出继嗣兄弟兼两祧女赘婿甥子侄本姓裔孙后支下（）甲、";
    RegExp pattern(RelativeWordsPattern);
    uint32_t seed = 4242;
    int cuts = 0;
    for (int round = 0; round < 20000; ++round) {
        String clause = RandomText(seed, alphabet, 1 + round % 24);
        String plain = clause;
        while (pattern.Search(plain, 0) && pattern.matchEnd > pattern.matchStart) {
            plain.Delete(pattern.matchStart, pattern.matchEnd - pattern.matchStart);
            ++cuts;
        }
        if (!plain.IsEmpty() && wcschr(L"兄弟侄女", plain[0]))
            plain.Delete(0, 1);
        String stripped = clause;
        EntryParser::StripRelativeWords(stripped);
        ASSERT_EQ(Utf8(plain), Utf8(stripped)) << Utf8(clause);
    }
    EXPECT_GT(cuts, 10000);
}

TEST(EntryParserHeirs, ReplaceWordBeforeFollowsTheText)
{
    String text = L"螟蛉子螟蛉子甲螟蛉子";
    int limit = 7;
    EntryParser::ReplaceWordBefore(text, 0, limit, L"螟蛉子", L"MZ");
    EXPECT_EQ(Utf8(L"MZMZ甲螟蛉子"), Utf8(text));
    EXPECT_EQ(5, limit);
    // A word that begins before the limit is replaced even when it runs past.
    text = L"为嗣孙";
    limit = 2;
    EntryParser::ReplaceWordBefore(text, 0, limit, L"嗣孙", L"CS");
    EXPECT_EQ(Utf8(L"为CS"), Utf8(text));
}

// SearchHeirClause finds a clause without running the heir-clause pattern
// over the text; it must find exactly what the pattern finds. Random texts
// over the units that matter are compared with the plain search from every
// start.
// The live checker's reading of heir clauses: each clause is read as
// ParseHeirLists reads it on a copy of the text, but the text keeps its heirs
// (also when a later heir of the clause fails), gets only the clause's words
// hidden, and every unit keeps the position it came from.
TEST(EntryParserHeirs, ClauseReaderReadsAsOnACopy)
{
    struct ReaderCase {
        const wchar_t* text;
        const wchar_t* after;   // the text after the first clause is read
        const char* positions;  // of each unit after it, and of the end
    };
    // Positions are those of the units' source text times two: a = 0, b = 2, ...
    const ReaderCase cases[] = {
        {L"立胞兄某甲之养子某乙、某丙为嗣，配王氏", L"立胞兄某甲之YZ某乙、某丙为嗣，配王氏",
         "abcdefggijklmnopqrst"},
        {L"立螟蛉子某乙为嗣", L"立MZ某乙为嗣", "abbefghi"},
        {L"立某乙、丙兄丁为嗣", L"立某乙、丙兄丁为嗣", "abcdefghij"},
        {L"立丁丁丁为嗣", L"立丁丁丁为嗣", "abcdefg"},
        {L"立胞兄某甲之子为嗣", L"立胞兄某甲之子为嗣", "abcdefghij"},
    };
    for (const ReaderCase& c : cases) {
        const String text = c.text;
        std::vector<int> positions;
        for (int i = 0; i <= text.GetLength(); ++i)
            positions.push_back(2 * i);
        HeirClauseReader reader(text, positions);
        int start = 0, end = 0, wildcardEnd = 0;
        ASSERT_TRUE(reader.Find(0, start, end, wildcardEnd)) << Utf8(text);

        String copy = text;
        ParsedEntry expected, record;
        int expectedError = 0, error = 0, hiddenEnd = 0;
        const int expectedResult = EntryParser::ParseHeirLists(copy, start, end, expected, expectedError);
        const int result = reader.Read(start, end, record, error, hiddenEnd);
        EXPECT_EQ(result, expectedResult) << Utf8(text);
        EXPECT_EQ(error, expectedError) << Utf8(text);
        EXPECT_EQ(Utf8(record.heirSi), Utf8(expected.heirSi)) << Utf8(text);

        EXPECT_EQ(Utf8(reader.Text()), Utf8(c.after)) << Utf8(text);
        EXPECT_EQ(hiddenEnd, end + reader.Length() - text.GetLength()) << Utf8(text);
        std::string read;
        for (int i = 0; i <= reader.Length(); ++i)
            read += static_cast<char>('a' + reader.Position(i) / 2);
        EXPECT_EQ(read, c.positions) << Utf8(text);
        std::string all;
        for (int position : reader.Positions())
            all += static_cast<char>('a' + position / 2);
        EXPECT_EQ(all, c.positions) << Utf8(text);
    }
}

TEST(EntryParserHeirs, ClausePrecheckKeepsTheSearchResult)
{
    const wchar_t alphabet[] = L"立以抱某甲为嗣兼祧孙曾，祠有。承二(*)继";
    const int units = static_cast<int>(wcslen(alphabet));
    RegExp plain(HeirClausePattern);
    RegExp checked(HeirClausePattern);
    uint32_t seed = 12345;
    int matches = 0;
    for (int round = 0; round < 3000; ++round) {
        seed = seed * 1103515245u + 12345u;
        int length = 1 + (seed >> 16) % 14;
        String text;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % units];
        }
        for (int from = 0; from < length; ++from) {
            bool expected = plain.Search(text, from);
            bool found = SearchHeirClause(checked, text, from);
            ASSERT_EQ(expected, found) << Utf8(text) << " from " << from;
            if (expected) {
                ++matches;
                ASSERT_EQ(plain.matchStart, checked.matchStart) << Utf8(text) << " from " << from;
                ASSERT_EQ(plain.matchEnd, checked.matchEnd) << Utf8(text) << " from " << from;
                ASSERT_EQ(plain.wildcardStart, checked.wildcardStart) << Utf8(text) << " from " << from;
                ASSERT_EQ(plain.wildcardEnd, checked.wildcardEnd) << Utf8(text) << " from " << from;
            }
        }
    }
    // The alphabet must make clauses often enough for the comparison to mean
    // something.
    EXPECT_GT(matches, 300);
}

// ---------------------------------------------------------------- names of siblings

// A son group of 301 names, all different or the last one the first again.
LongCase ManySons(bool lastIsFirst)
{
    std::wstring text = L"张三，李四长子，生子三百零一/";
    std::wstring list = L"/";
    for (int i = 0; i < 301; ++i) {
        std::wstring name = DistinctName(lastIsFirst && i == 300 ? 0 : i);
        text += name + L"/";
        list += name + L"/";
    }
    return {text, "name=张三 | father=李四 | kin=1 | son1=" + Narrow(list) + " | rest=，<1>"};
}

const LongCase kManySons = ManySons(false);
const LongCase kManySonsOneTwice = ManySons(true);

const TextCase kSiblingCases[] = {
    {kManySons.text.c_str(), 0, 0, kManySons.record.c_str()},
    {kManySonsOneTwice.text.c_str(), 0, ParseErrorSameChildName, nullptr},
    {L"张三，李四长子，生子二/甲/乙/，生女一/甲/", 0, ParseErrorSameChildName, nullptr},
    {L"张三，李四长子，生子二/殇/殇/", 0, 0, "name=张三 | father=李四 | kin=1 | son1=/殇/殇/ | rest=，<1>"},
    {L"张三，李四长子，生子二/甲/乙/，生子一/甲/", 0, ParseErrorSameChildName, nullptr},
    {L"张三，李四长子，生子二/甲（早卒）/甲/", 0, ParseErrorSameChildName, nullptr},
    {L"张三，李四长子，生子二/甲　/甲/", 0, ParseErrorSameChildName, nullptr},
    {L"张三，李四长子，生女二/甲适王/甲适李/", 0, ParseErrorSameChildName, nullptr},
    {L"张三，李四长子，生子一/甲/，立胞兄某之子甲为嗣", 0, ParseErrorSameChildName, nullptr},
    {L"张三，李四长子，生子二/○/○/，生女二/□/□/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/○/○/ | dau1=/□/□/ | rest=，<1>，{1}"},
    // Only the 生子 and 生女 groups and the 嗣 and 祧 heirs share the check.
    {L"张三，李四长子，生子一/甲/，养子一/甲/", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲/ | yangZi=/甲/ | rest=，<1>，YANGZI"},
};

TEST(EntryParserSiblings, Table)
{
    CheckCases(kSiblingCases);
}

// ---------------------------------------------------------------- see-table phrase

const TextCase kSeeTableCases[] = {
    {L"张三，李四长子，详见下表", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，详见下表 | seeTable=1"},
    {L"张三，李四长子，表详", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，表详 | seeTable=1"},
    {L"张三，李四长子，事详某某公下", 0, 0,
     "name=张三 | father=李四 | kin=1 | rest=，事详某某公下 | seeTable=1"},
    {L"张三，李四长子，详某，某下", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，详某，某下"},
    {L"张三，李四长子，生子一/甲/，详见下表", 0, 0,
     "name=张三 | father=李四 | kin=1 | son1=/甲/ | rest=，<1>，详见下表"},
    {L"张三，李四长子，立某乙为嗣，详见下表", 0, 0,
     "name=张三 | father=李四 | kin=1 | heirSi=/某乙/ | rest=，立#1#为嗣，详见下表"},
    {L"张三，李四长子，配王氏", 0, 0, "name=张三 | father=李四 | kin=1 | rest=，配王氏"},
};

TEST(EntryParserSeeTable, Table)
{
    CheckCases(kSeeTableCases);
}

// ---------------------------------------------------------------- record and errors

TEST(ParsedEntry, ResetGivesAFreshRecord)
{
    ParsedEntry fresh;
    EXPECT_EQ(-1, fresh.kinshipCode);
    EXPECT_EQ(0, fresh.seeTable);
    EXPECT_EQ("kin=-1", DescribeEntry(fresh));

    ParsedEntry used;
    String text = L"张三，李四长子，字子明，号东山，生子二/甲/乙/，生女一/丙/，养子一/丁/，立某戊为嗣，详见下表";
    EntryParser parser;
    ASSERT_TRUE(parser.Parse(text, used, 0)) << parser.code;
    EXPECT_NE(DescribeEntry(fresh), DescribeEntry(used));
    used.Reset();
    EXPECT_EQ(DescribeEntry(fresh), DescribeEntry(used));
    EXPECT_EQ(-1, used.kinshipCode);
}

TEST(ParsedEntry, ParseStartsFromAnEmptyRecord)
{
    ParsedEntry record;
    EntryParser first;
    String text = L"张三，李四长子，字子明，生子一/甲/";
    ASSERT_TRUE(first.Parse(text, record, 0));
    EntryParser second;
    text = L"王五，赵六次子";
    ASSERT_TRUE(second.Parse(text, record, 0));
    EXPECT_EQ("name=王五 | father=赵六 | kin=2", DescribeEntry(record));
}

TEST(ParseErrors, WarningTexts)
{
    EXPECT_STREQ(L"未检测到谱名。请在最开始输入谱名，并且紧跟一个逗号！", ParseErrorText(1));
    EXPECT_STREQ(L"系统检查到父名及父子关系后有重复的“字”，请检查是否是重复输入了！\n\n"
                 L"如果该人确实有两个字，请在“字”前面加个“又”或“亦”字！",
                 ParseErrorText(6));
    EXPECT_STREQ(L"系统检测到父名及父子关系后有“讳”关键字，但是未说明“讳什么”，请检查是否遗漏！",
                 ParseErrorText(23));
    EXPECT_STREQ(L"输入的螟蛉子信息个数太多，请合并成一个！如：螟蛉子二/XX/YY/", ParseErrorText(68));
    EXPECT_EQ(nullptr, ParseErrorText(0));

    // Exactly the codes the parser can set have a text.
    const int codes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                         16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31,
                         32, 33, 34, 37, 38, 39, 55, 56, 57, 58, 59, 64, 65, 67, 68};
    std::vector<int> withText;
    for (int code = -1; code <= 100; ++code) {
        if (ParseErrorText(code))
            withText.push_back(code);
    }
    EXPECT_EQ(std::vector<int>(std::begin(codes), std::end(codes)), withText);

    // The pairs of codes 3 to 22: the odd one for an empty value, the even one
    // for a second value.
    for (int code = 3; code <= 22; code += 2) {
        EXPECT_NE(nullptr, wcsstr(ParseErrorText(code), L"未")) << code;
        EXPECT_NE(nullptr, wcsstr(ParseErrorText(code + 1), L"重复")) << code + 1;
    }

    EntryParser parser;
    EXPECT_EQ(nullptr, parser.ErrorText());
    String text = L"张三，李四长子，字子明，字子亮";
    ParsedEntry record;
    ASSERT_FALSE(parser.Parse(text, record, 0));
    EXPECT_STREQ(ParseErrorText(6), parser.ErrorText());
}

TEST(ParseTables, EveryPatternCompiles)
{
    RegExp pattern;
    for (int row = 0; row < NameKeywordCount; ++row)
        EXPECT_TRUE(pattern.Compile(NameKeywordTable[row].pattern)) << row;
    EXPECT_TRUE(pattern.Compile(HeirClausePattern));
    EXPECT_TRUE(pattern.Compile(HeirSuffixPattern));
    EXPECT_TRUE(pattern.Compile(RelativeWordsPattern));
    EXPECT_TRUE(pattern.Compile(NextChildKeywordPattern));
    EXPECT_TRUE(pattern.Compile(NameNotePattern));
    EXPECT_TRUE(pattern.Compile(SeeTablePattern));
}

// ---------------------------------------------------------------- texts from clan books

// data/*.txt: blocks of "text:", optional "mode:", and "expect:" lines (the
// record as DescribeEntry writes it, or "error N"); '#' starts a comment.
std::wstring Wide(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

void CheckBookFile(const wchar_t* name)
{
    std::wstring path = testsupport::ProgramFolder() + L"data\\" + name;
    std::ifstream file(path.c_str(), std::ios::binary);
    ASSERT_TRUE(file.is_open()) << Utf8(path.c_str());
    std::string line;
    std::string text;
    int mode = 0;
    int checked = 0;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("text: ", 0) == 0) {
            text = line.substr(6);
            mode = 0;
        } else if (line.rfind("mode: ", 0) == 0) {
            mode = std::stoi(line.substr(6));
        } else if (line.rfind("expect: ", 0) == 0) {
            std::string expect = line.substr(8);
            SCOPED_TRACE(text);
            std::wstring wide = Wide(text);
            String input = wide.c_str();
            ParsedEntry record;
            EntryParser parser;
            bool parsed = parser.Parse(input, record, mode);
            if (expect.rfind("error ", 0) == 0) {
                EXPECT_FALSE(parsed);
                EXPECT_EQ(std::stoi(expect.substr(6)), parser.code);
            } else {
                EXPECT_TRUE(parsed) << "error " << parser.code;
                std::string got = DescribeEntry(record);
                EXPECT_EQ(expect, got) << "\n  expected: " << expect << "\n  got:      " << got;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(EntryParserBooks, Texts)
{
    CheckBookFile(L"book-texts.txt");
}

}  // namespace
