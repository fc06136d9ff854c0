#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>

#include "foundation/RegExp.h"
#include "foundation/String.h"
#include "support/TestSupport.h"

using testsupport::Utf8;

namespace {

// The heir-clause pattern of the entry parser and the live checker.
const wchar_t kHeirClause[] =
    L"[立抱以].*[^祠(有碑)(有茔)(有祠)，。！；※？,\\.].*"
    L"(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|([为承继兼爲][(祧*嗣)祧]曾*孙*))";

// The punctuation boundary of the name keywords (U+3000 after "（）").
const wchar_t kBoundary[] =
    L"[※，。/|《》？；：‘’“”［］｛｝、（）\u3000…——－！～￥％·|]|(生[子女于於缺逸年庚卒终殁歿失不未])";

// The lineage-name markup: an opener, then a closer of any kind.
const wchar_t kMarkup[] =
    L"(\\<|\\[|\\{|\\‘|\u0001|\u0003|\u0005|\u0007|\t).*(\\>|\\]|\\}|\\’|\u0002|\u0004|\u0006|\u0008|\n)";

// Runs far longer than the program's stack would allow one C++ frame per
// repetition: text pasted into the editor must give a result, not end it.
std::wstring Run(const wchar_t* head, const wchar_t* unit, int times, const wchar_t* tail) {
    std::wstring text = head;
    for (int i = 0; i < times; ++i) text += unit;
    return text + tail;
}

const std::wstring kHeirRun = Run(L"张三，李四长子，立某兼祧", L"嗣", 10000, L"");
const std::wstring kDynastyRun = Run(L"", L"北魏", 10000, L"太平真君五年");
const std::wstring kQingRun = Run(L"", L"清", 25000, L"康熙元年");
const std::wstring kCommaRun = Run(L"字甲", L"，", 10000, L"号乙");

struct SearchCase {
    const wchar_t* pattern;
    const wchar_t* text;
    int start;
    bool found;
    int matchStart, matchEnd;
    int wildcardStart, wildcardEnd;
};

const SearchCase kSearchCases[] = {
    // Single-unit repetitions take as few units as they can...
    {L"[，。、；]*名", L"张三，名甲", 0, true, 2, 4, -1, -1},
    {L"[，。、；]*名", L"名甲", 0, true, 0, 1, -1, -1},
    {L"[，。、；]*又名", L"甲，又名乙", 0, true, 1, 4, -1, -1},
    {L"a*a", L"aaa", 0, true, 0, 1, -1, -1},
    {L"a.*b", L"aXbYb", 0, true, 0, 3, 1, 2},
    {L"a+b", L"aaab", 0, true, 0, 4, -1, -1},
    {L"[^，。]+下", L"详生父下", 0, true, 0, 4, -1, -1},
    {L"[^，。]+下", L"详，下", 0, false, -1, -1, -1, -1},
    // ...except as the last node of the pattern.
    {L"a*", L"aaa", 0, true, 0, 3, -1, -1},
    {L"a+", L"aaa", 0, true, 0, 3, -1, -1},
    {L"x*", L"ab", 0, true, 0, 0, -1, -1},
    {L"a.*", L"abc", 0, true, 0, 3, 1, 3},
    // A starred group is greedy and backtracks.
    {L"(ab)*c", L"ababc", 0, true, 0, 5, -1, -1},
    {L"(a)*a", L"aaa", 0, true, 0, 3, -1, -1},
    {L"(ab)+", L"ababx", 0, true, 0, 4, -1, -1},
    {L"(ab)?c", L"abc", 0, true, 0, 3, -1, -1},
    {L"(ab)?c", L"xc", 0, true, 1, 2, -1, -1},
    // A quantifier after a literal run takes only its last unit.
    {L"abc*d", L"abd", 0, true, 0, 3, -1, -1},
    {L"abc*d", L"abcccd", 0, true, 0, 6, -1, -1},
    {L"ab?c", L"ac", 0, true, 0, 2, -1, -1},
    {L"ab+", L"abbb", 0, true, 0, 4, -1, -1},
    // "^" is where the search started, "$" the end of the text.
    {L"^b", L"ab", 1, true, 1, 2, -1, -1},
    {L"^b", L"ab", 0, false, -1, -1, -1, -1},
    {L"x|^b", L"ab", 1, true, 1, 2, -1, -1},
    {L"b$", L"ab", 0, true, 1, 2, -1, -1},
    {L"a$", L"ab", 0, false, -1, -1, -1, -1},
    {L"$", L"ab", 0, true, 2, 2, -1, -1},
    // Classes.
    {L"[a-c]", L"a", 0, true, 0, 1, -1, -1},
    {L"[a-c]", L"c", 0, true, 0, 1, -1, -1},
    {L"[a-c]", L"d", 0, false, -1, -1, -1, -1},
    {L"[-a]", L"x-", 0, true, 1, 2, -1, -1},
    {L"[a-]", L"x-", 0, true, 1, 2, -1, -1},
    {L"[a-]", L"xa", 0, true, 1, 2, -1, -1},
    {L"[]a]", L"x]", 0, true, 1, 2, -1, -1},
    {L"[^]a]", L"]ab", 0, true, 2, 3, -1, -1},
    {L"[\\.]", L"x\\", 0, true, 1, 2, -1, -1},
    {L"[\\.]", L"x.", 0, true, 1, 2, -1, -1},
    {L"[\\.]", L"xy", 0, false, -1, -1, -1, -1},
    {L"[(有碑)*|]", L"甲)", 0, true, 1, 2, -1, -1},
    {L"[(有碑)*|]", L"甲|", 0, true, 1, 2, -1, -1},
    {L"[(有碑)*|]", L"甲*", 0, true, 1, 2, -1, -1},
    {L"[(有碑)*|]", L"甲乙", 0, false, -1, -1, -1, -1},
    {L"[^a^]", L"^ab", 0, true, 2, 3, -1, -1},
    {L"[\\u4E00-\\u9FA5]+", L"ab中文", 0, true, 2, 4, -1, -1},
    {L"[\\u4e00-\\u4e01]", L"x丁", 0, true, 1, 2, -1, -1},
    {L"[\\u4e00-\\u4e01]", L"x七", 0, false, -1, -1, -1, -1},
    {L"[a-c]x", L"cxbx", 1, true, 2, 4, -1, -1},
    {L"(ab|[cd])*e", L"xxe", 0, true, 2, 3, -1, -1},
    {L"(ab|[cd])*e", L"xabdce", 0, true, 1, 6, -1, -1},
    {L"[\uFEFE\uFFEE]", L"x\uFFEE", 0, true, 1, 2, -1, -1},
    // Escapes.
    {L"\\u4E00", L"一二", 0, true, 0, 1, -1, -1},
    {L"\\u004a", L"xJ", 0, true, 1, 2, -1, -1},
    {L"\\q", L"pq", 0, true, 1, 2, -1, -1},
    {L"\\(\\*\\)", L"a(*)", 0, true, 1, 4, -1, -1},
    {L"\\u12", L"u12", 0, true, 0, 3, -1, -1},
    {L"\\‘.*\\’", L"甲‘乙丙’", 0, true, 1, 5, 2, 4},
    // Alternation and empty alternatives.
    {L"(表详)|(世表)|(详[前后])|([前后]详)", L"某某详后", 0, true, 2, 4, -1, -1},
    {L"(表详)|(世表)|(详[前后])|([前后]详)", L"见世表", 0, true, 1, 3, -1, -1},
    {L"a(|b)c", L"ac", 0, true, 0, 2, -1, -1},
    {L"a(|b)c", L"abc", 0, true, 0, 3, -1, -1},
    // The wildcard span: what "." covered in the successful attempt.
    {L"a.b", L"aXb", 0, true, 0, 3, 1, 2},
    {L"a.b.c", L"aXbYc", 0, true, 0, 5, 1, 4},
    {L"a.", L"ab", 0, true, 0, 2, 1, 2},
    {L"a.*b", L"ab", 0, true, 0, 2, 1, 1},
    {L"a.*bc", L"aXbYbc", 0, true, 0, 6, 1, 4},
    {L"(a.c|ab)", L"abd", 0, true, 0, 2, -1, -1},
    {L"x.y|a", L"xzza", 0, true, 3, 4, -1, -1},
    // Searching from a start index; the results index the whole text.
    {L"名", L"名甲名", 1, true, 2, 3, -1, -1},
    {L"ab", L"xxab", 0, true, 2, 4, -1, -1},
    {L"[，]*名字", L"名，名字", 0, true, 1, 4, -1, -1},
    {L"[，]*名字", L"名，名子", 0, false, -1, -1, -1, -1},
    // The system's own patterns.
    {L"^(清)*(圣祖)*(康熙)", L"康熙六十一年", 0, true, 0, 2, -1, -1},
    {L"^(清)*(圣祖)*(康熙)", L"清圣祖康熙元年", 0, true, 0, 5, -1, -1},
    {L"^(清)*(圣祖)*(康熙)", L"大清康熙元年", 0, false, -1, -1, -1, -1},
    {L"^(清)*(圣祖)*(康熙)", L"大清康熙元年", 1, true, 1, 4, -1, -1},
    {kHeirClause, L"立胞兄某甲之子某乙为嗣", 0, true, 0, 11, 1, 9},
    {kHeirClause, L"生子一/甲/，以胞弟乙之次子丙兼祧", 0, true, 7, 17, 8, 15},
    {kHeirClause, L"立，某乙为嗣", 0, true, 0, 6, 1, 4},
    {kHeirClause, L"立某乙", 0, false, -1, -1, -1, -1},
    {kHeirClause, L"以甲兼祧立某以乙立丙抱丁立", 0, true, 0, 4, 1, 2},
    {kHeirClause, L"以甲兼祧立某以乙立丙抱丁立", 1, false, -1, -1, -1, -1},
    {kHeirClause, L"立某立某乙为嗣", 2, true, 2, 7, 3, 5},
    {kHeirClause, kHeirRun.c_str(), 0, true, 8, 10012, 9, 10},
    {L"^(北*魏)*(太武帝)*(太平真君)", kDynastyRun.c_str(), 0, true, 0, 20004, -1, -1},
    {L"^(北*魏)*(孝文帝)*(太和)", kDynastyRun.c_str(), 0, false, -1, -1, -1, -1},
    {L"^(清)*(圣祖)*(康熙)", kQingRun.c_str(), 0, true, 0, 25002, -1, -1},
    {L"[，。、；]*号", kCommaRun.c_str(), 0, true, 2, 10003, -1, -1},
    {L"[，。、；]*[亦一]号", kCommaRun.c_str(), 0, false, -1, -1, -1, -1},
    {L"^(，)*[亦一]号", kCommaRun.c_str(), 2, false, -1, -1, -1, -1},
    {L"(，)*号", kCommaRun.c_str(), 1, true, 2, 10003, -1, -1},
    {L"甲.*，号", kCommaRun.c_str(), 0, true, 1, 10003, 2, 10001},
    {L"(a.*b)*c", L"axbaybc", 0, true, 0, 7, 1, 5},
    {L"(a.*b)*c", L"axbaybd", 0, false, -1, -1, -1, -1},
    {L"[ab].*x", L"abababx", 0, true, 0, 7, 1, 6},
    {L"[ab].*x.*y", L"abxbxy", 0, true, 0, 6, 1, 5},
    {kBoundary, L"字子明，号东山", 0, true, 3, 4, -1, -1},
    {kBoundary, L"子明\u3000号", 0, true, 2, 3, -1, -1},
    {kBoundary, L"葬某山生卒不详", 0, true, 3, 5, -1, -1},
    {L"(([元原再继续又副一二三四五六付次发侧偏庶复]*[妣配娶妻室聘]))", L"元配王氏", 0, true, 0, 2, -1, -1},
    {L"([胞亲族(从*堂)房内外义从长幼二三四五六七八九袂(出*继)嗣]*[兄弟])|(.*裔孙)", L"胞兄", 0, true, 0, 2, -1, -1},
    {L"([胞亲族(从*堂)房内外义从长幼二三四五六七八九袂(出*继)嗣]*[兄弟])|(.*裔孙)", L"某公裔孙", 0, true, 0, 4, 0, 2},
    {L"(详[^\n ，。！；※？、,\\.\\\\<^{&STYAMZJ\u0001殁葬/]+下)", L"详生父下", 0, true, 0, 4, -1, -1},
    {L"(详[^\n ，。！；※？、,\\.\\\\<^{&STYAMZJ\u0001殁葬/]+下)", L"详\\父下", 0, false, -1, -1, -1, -1},
    {kMarkup, L"张<a>三[b]", 0, true, 1, 4, 2, 3},
    {kMarkup, L"张\u0001甲\u0002", 0, true, 1, 4, 2, 3},
    // An empty text never matches.
    {L"a*", L"", 0, false, -1, -1, -1, -1},
    {L"$", L"", 0, false, -1, -1, -1, -1},
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << Utf8(c.pattern) << " on " << Utf8(c.text) << " from " << c.start;
}

class RegExpSearch : public testing::TestWithParam<SearchCase> {};

void CheckSearch(const SearchCase& c) {
    RegExp re;
    ASSERT_TRUE(re.Compile(c.pattern)) << Utf8(c.pattern);
    SCOPED_TRACE(Utf8(c.pattern) + " on " + Utf8(c.text));
    EXPECT_EQ(re.Search(c.text, c.start), c.found);
    EXPECT_EQ(re.matchStart, c.matchStart);
    EXPECT_EQ(re.matchEnd, c.matchEnd);
    EXPECT_EQ(re.wildcardStart, c.wildcardStart);
    EXPECT_EQ(re.wildcardEnd, c.wildcardEnd);

    // A String is searched over its length, with the same results.
    const String text(c.text);
    EXPECT_EQ(re.Search(text, c.start), c.found);
    EXPECT_EQ(re.matchStart, c.matchStart);
    EXPECT_EQ(re.matchEnd, c.matchEnd);
    EXPECT_EQ(re.wildcardStart, c.wildcardStart);
    EXPECT_EQ(re.wildcardEnd, c.wildcardEnd);
}

TEST_P(RegExpSearch, ReportsMatchAndWildcardSpans) {
    const SearchCase& c = GetParam();
    // A long text on the program's own stack, where one C++ frame per
    // repetition would overflow it; a thread for every row would cost more
    // than the table.
    if (std::wcslen(c.text) > 1000)
        ASSERT_TRUE(testsupport::RunOnProgramStack([&c] { CheckSearch(c); }));
    else
        CheckSearch(c);
}

INSTANTIATE_TEST_SUITE_P(Table, RegExpSearch, testing::ValuesIn(kSearchCases));

const wchar_t* const kBadPatterns[] = {
    L"*a", L"+", L"?", L"a**", L"a+*", L"a?+", L"(a", L"a)", L"((a)", L"(a*)*", L"(|a)*",
    L"(a?)+", L"^*", L"$+", L"a|*b", L"(*a)", L"[c-a]", L"[abc", L"[", L"[a-\\q]", L"a\\",
    L"\\", L"\\u0000", L"[\\u0000]", L"", nullptr,
};

TEST(RegExp, RefusesMalformedPatterns) {
    for (const wchar_t* pattern : kBadPatterns) {
        RegExp re;
        EXPECT_FALSE(re.Compile(pattern)) << (pattern ? Utf8(pattern) : "(null)");
        EXPECT_FALSE(re.Search(L"aaaa", 0));
    }
}

TEST(RegExp, AcceptsOptionalEmptyGroupsAndPlainBrackets) {
    const wchar_t* const good[] = {L"(a*)?", L"a?", L"^?a", L"]", L"{}", L"a-b", L"[-]", L"[\\u4E00-\\u9FA5]",
                                   L"[a-\\u0062]", kHeirClause, kBoundary, kMarkup};
    for (const wchar_t* pattern : good) {
        RegExp re;
        EXPECT_TRUE(re.Compile(pattern)) << Utf8(pattern);
    }
}

TEST(RegExp, HoldsAtMost99Groups) {
    std::wstring pattern;
    for (int i = 0; i < 99; ++i) pattern += L"(a)";
    RegExp re;
    EXPECT_TRUE(re.Compile(pattern.c_str()));
    std::wstring text(99, L'a');
    EXPECT_TRUE(re.Search(text.c_str(), 0));
    EXPECT_EQ(re.matchEnd, 99);
    // A hundredth group could never be matched: refused outright.
    EXPECT_FALSE(re.Compile((pattern + L"(a)").c_str()));
}

TEST(RegExp, RefusesAProgramTooLongForItsOffsets) {
    std::wstring pattern(40000, L'a');
    RegExp re;
    EXPECT_FALSE(re.Compile(pattern.c_str()));
    pattern.resize(20000);
    EXPECT_TRUE(re.Compile(pattern.c_str()));
    EXPECT_TRUE(re.Search(pattern.c_str(), 0));
    EXPECT_EQ(re.matchEnd, 20000);
}

TEST(RegExp, RefusesSearchesOutsideTheText) {
    RegExp re(L"a*");
    EXPECT_FALSE(re.Search(static_cast<const wchar_t*>(nullptr), 0));
    EXPECT_FALSE(re.Search(String(), 0));
    EXPECT_FALSE(re.Search(String(L"ab"), 2));
    EXPECT_FALSE(re.Search(L"ab", 2));
    EXPECT_FALSE(re.Search(L"ab", -1));
    EXPECT_TRUE(re.Search(L"ab", 1));
    EXPECT_EQ(re.matchStart, 1);
    EXPECT_EQ(re.matchEnd, 1);
}

TEST(RegExp, ResultsAreClearedByAFailedSearchAndByCompile) {
    RegExp re(L"a.c");
    ASSERT_TRUE(re.Search(L"xabc", 0));
    EXPECT_EQ(re.matchStart, 1);
    EXPECT_EQ(re.wildcardStart, 2);
    EXPECT_FALSE(re.Search(L"xyz", 0));
    EXPECT_EQ(re.matchStart, -1);
    EXPECT_EQ(re.matchEnd, -1);
    EXPECT_EQ(re.wildcardStart, -1);
    EXPECT_EQ(re.wildcardEnd, -1);

    ASSERT_TRUE(re.Search(L"abc", 0));
    EXPECT_TRUE(re.Compile(L"b"));
    EXPECT_EQ(re.matchStart, -1);
    EXPECT_EQ(re.matchEnd, -1);
    EXPECT_TRUE(re.Search(L"abc", 0));
    EXPECT_EQ(re.matchStart, 1);
}

TEST(RegExp, AFailedCompileDropsThePreviousProgram) {
    RegExp re(L"a");
    ASSERT_TRUE(re.Search(L"a", 0));
    EXPECT_FALSE(re.Compile(L"(a"));
    EXPECT_FALSE(re.Search(L"a", 0));
    re.Free();
    EXPECT_FALSE(re.Search(L"a", 0));
}

TEST(RegExp, SearchesAGivenLengthOfABuffer) {
    RegExp re(L"b.*d");
    const wchar_t text[] = L"abcd";
    EXPECT_TRUE(re.Search(text, 4, 0));
    EXPECT_EQ(re.matchStart, 1);
    EXPECT_EQ(re.matchEnd, 4);
    EXPECT_FALSE(re.Search(text, 4, 4));
    EXPECT_FALSE(re.Search(text, -1, 0));
    EXPECT_FALSE(re.Search(nullptr, 0, 0));
    EXPECT_EQ(re.matchStart, -1);
}

// What a search learnt stays for a search of the rest of the same text, but
// not for the units the caller says have changed, nor for another text.
TEST(RegExp, SearchRestKeepsOnlyWhatStillHolds) {
    // x.*y fails from every x here, and learns that the rest after its ".*"
    // fails from every place.
    wchar_t buffer[] = L"xaxaxaxa";
    RegExp re(L"x.*y");
    ASSERT_FALSE(re.Search(buffer, 8, 0));

    // A later place of the same text, unchanged: still nothing.
    EXPECT_FALSE(re.SearchRest(buffer + 2, 6, 0, 0));

    // The first units changed: what was learnt about them no longer holds.
    buffer[2] = L'x';
    buffer[3] = L'y';
    ASSERT_TRUE(re.SearchRest(buffer + 2, 6, 0, 2));
    EXPECT_EQ(re.matchStart, 0);
    EXPECT_EQ(re.matchEnd, 2);
    EXPECT_EQ(re.wildcardStart, 1);
    EXPECT_EQ(re.wildcardEnd, 1);

    // Another text (another end) is searched afresh.
    wchar_t other[] = L"xay";
    ASSERT_FALSE(re.Search(buffer + 4, 4, 0));
    EXPECT_TRUE(re.SearchRest(other, 3, 0, 0));
    EXPECT_EQ(re.matchEnd, 3);

    // With "^" what a search learns depends on its start: from index 0 the
    // rest after "a*" fails at 1, but from index 1 it matches there.
    wchar_t anchored[] = L"ab";
    RegExp bol(L"a*(^b|c)");
    ASSERT_FALSE(bol.Search(anchored, 2, 0));
    ASSERT_TRUE(bol.SearchRest(anchored + 1, 1, 0, 0));
    EXPECT_EQ(bol.matchStart, 0);
    EXPECT_EQ(bol.matchEnd, 1);
}

TEST(RegExp, SearchesManyTimesWithOneProgram) {
    // The way the entry parser walks a text: from the end of the last match.
    RegExp re(L"[，。、；]*[字号]");
    const wchar_t text[] = L"甲，字子明，号东山，字子亮";
    const int expected[][2] = {{1, 3}, {5, 7}, {9, 11}};
    int from = 0;
    for (const auto& span : expected) {
        ASSERT_TRUE(re.Search(text, from));
        EXPECT_EQ(re.matchStart, span[0]);
        EXPECT_EQ(re.matchEnd, span[1]);
        from = re.matchEnd;
    }
    EXPECT_FALSE(re.Search(text, from));
}

TEST(RegExp, OpenersWithoutAnyClauseEndAfterThem) {
    // Many openers behind the only heir suffix of a long text.
    std::wstring text = L"以甲兼祧";
    for (int i = 0; i < 1500; ++i) text += L"立某";
    RegExp re(kHeirClause);
    ASSERT_TRUE(re.Search(text.c_str(), 0));
    EXPECT_EQ(re.matchEnd, 4);
    EXPECT_FALSE(re.Search(text.c_str(), 4));
    text += L"为嗣";
    ASSERT_TRUE(re.Search(text.c_str(), 4));
    EXPECT_EQ(re.matchStart, 4);
    EXPECT_EQ(re.matchEnd, static_cast<int>(text.size()));
    EXPECT_EQ(re.wildcardStart, 5);
    EXPECT_EQ(re.wildcardEnd, static_cast<int>(text.size()) - 2);
}

TEST(RegExp, LongRepetitionsOverALongText) {
    std::wstring text(5000, L'甲');
    text += L"名";
    RegExp fewest(L"甲*名");
    ASSERT_TRUE(fewest.Search(text.c_str(), 0));
    EXPECT_EQ(fewest.matchStart, 0);
    EXPECT_EQ(fewest.matchEnd, 5001);

    RegExp group(L"(甲)*名");
    ASSERT_TRUE(group.Search(text.c_str(), 0));
    EXPECT_EQ(group.matchStart, 0);
    EXPECT_EQ(group.matchEnd, 5001);

    RegExp wild(L"^.*名");
    ASSERT_TRUE(wild.Search(text.c_str(), 0));
    EXPECT_EQ(wild.wildcardStart, 0);
    EXPECT_EQ(wild.wildcardEnd, 5000);
}

}  // namespace
