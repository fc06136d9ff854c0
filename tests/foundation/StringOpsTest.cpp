/*
 * Checks the edge behaviour of String's searching, extracting and changing methods and of the free
 * functions that convert, split, hash and count text. Most tests run a local table through one
 * loop and print the row's inputs when a check fails. Copies of a String share one buffer until
 * one of them changes, so many tests keep a second holder and check that it is untouched, or pass
 * text that lies inside the string being changed. Comparing c_str() pointers and buffer capacities
 * shows whether a buffer was shared, kept or replaced.
 */
#include <gtest/gtest.h>

#include "StringPrint.h"
#include "foundation/String.h"
#include "support/TestSupport.h"

namespace {

// Failure messages go to a narrow stream, so wide text is converted first; null gets a printable
// form because several tables contain it on purpose.
std::string U(const wchar_t* text) { return testsupport::Utf8(text ? text : L"(null)"); }

}  // namespace

TEST(StringSearch, Find) {
    String s(L"abcabc");
    // A start below 0 counts as 0, and a start past the end finds nothing. An empty text is found
    // at the start position itself as long as that isn't beyond the length: at 6 in these six
    // units, but not at 7.
    struct Case {
        const wchar_t* sub;   // null: search the unit
        wchar_t ch;
        int start;
        int expected;
    } cases[] = {
        {nullptr, L'b', 0, 1}, {nullptr, L'b', 2, 4}, {nullptr, L'b', 5, -1},
        {nullptr, L'b', 6, -1}, {nullptr, L'b', 60, -1}, {nullptr, L'z', 0, -1},
        {nullptr, L'a', -5, 0},
        {L"bc", 0, 0, 1}, {L"bc", 0, 2, 4}, {L"bc", 0, 5, -1},
        {L"abcabc", 0, 0, 0}, {L"abcabcd", 0, 0, -1}, {L"", 0, 6, 6}, {L"", 0, 7, -1},
    };
    for (const Case& c : cases) {
        int found = c.sub ? s.Find(c.sub, c.start) : s.Find(c.ch, c.start);
        EXPECT_EQ(found, c.expected) << U(c.sub) << " " << c.start;
    }
    EXPECT_EQ(s.Find(L"ca"), 2);
    // The cast selects the text overload; a null text is reported as not found.
    EXPECT_EQ(s.Find(static_cast<const wchar_t*>(nullptr)), -1);
    EXPECT_EQ(String().Find(L'a'), -1);
}

TEST(StringSearch, FindOneOfReverseFindAndCounts) {
    String s(L"abca");
    // The result is the first position holding any unit of the set. The x occurs nowhere, so c at
    // 2 is the answer.
    EXPECT_EQ(s.FindOneOf(L"xc"), 2);
    EXPECT_EQ(s.FindOneOf(L"a", 1), 3);
    EXPECT_EQ(s.FindOneOf(L"a", 4), -1);
    EXPECT_EQ(s.FindOneOf(L"xyz"), -1);

    // The search runs backwards and includes the start position. From 2 it passes c and b and
    // stops at 0; -1 or a start past the end means the last unit.
    struct Case {
        int start;
        int expected;
    } reverse[] = {{2, 0}, {-1, 3}, {3, 3}, {100, 3}, {0, 0}};
    for (const Case& c : reverse) EXPECT_EQ(s.ReverseFind(L'a', c.start), c.expected) << c.start;
    EXPECT_EQ(s.ReverseFind(L'z'), -1);
    EXPECT_EQ(String().ReverseFind(L'a'), -1);

    EXPECT_EQ(s.CountChar(L'a'), 2);
    EXPECT_EQ(s.CountChar(L'z'), 0);
    String pair(L"\U00020000a中");  // a surrogate pair, then two units
    EXPECT_EQ(pair.GetLength(), 4);
    EXPECT_EQ(pair.GetCharCount(), 3);
}

TEST(StringExtraction, MidLeftRight) {
    String s(L"abcde");
    // Mid treats a negative start as 0 but keeps the count, so Mid(-2, 2) is "ab" and not empty. A
    // count past the end is cut to what is left, and a negative one gives an empty string.
    // SpanExcluding stops at the first unit found in the set: with "dc" that is c at 2, which
    // leaves "ab".
    struct Case {
        String result;
        const wchar_t* expected;
    } cases[] = {
        {s.Mid(2, 10), L"cde"}, {s.Mid(1, 2), L"bc"}, {s.Mid(5, 1), L""}, {s.Mid(9, 1), L""},
        {s.Mid(-2, 2), L"ab"},  {s.Mid(2, -1), L""},  {s.Mid(3), L"de"},  {s.Mid(7), L""},
        {s.Left(2), L"ab"},     {s.Left(-1), L""},    {s.Right(2), L"de"}, {s.Right(0), L""},
        {s.SpanExcluding(L"dc"), L"ab"}, {s.SpanExcluding(L"xy"), L"abcde"}, {s.SpanExcluding(L"a"), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);

    // The whole string is shared, not copied.
    EXPECT_EQ(s.Left(10).c_str(), s.c_str());
    EXPECT_EQ(s.Right(5).c_str(), s.c_str());
    EXPECT_EQ(s.Mid(0, 5).c_str(), s.c_str());
    EXPECT_EQ(s.Mid(0).c_str(), s.c_str());
    // A shorter part can't share the buffer, because its terminator would have to stand inside the
    // other string's text.
    EXPECT_NE(s.Left(4).c_str(), s.c_str());
}

TEST(StringExtraction, Tokens) {
    String s(L"a//b");
    // Neighbouring separators enclose an empty token, so "a//b" has the tokens a, empty and b.
    // Index -1 gives the whole string. An index past the last token also gives an empty string, so
    // Token alone can't tell a missing token from an empty one.
    struct Case {
        int index;
        const wchar_t* expected;
    } cases[] = {{-1, L"a//b"}, {0, L"a"}, {1, L""}, {2, L"b"}, {3, L""}, {9, L""}};
    for (const Case& c : cases) EXPECT_EQ(s.Token(c.index, L'/'), c.expected) << c.index;
    EXPECT_EQ(s.TokenCount(L'/'), 3);
    // The count is the number of separators plus one, except that an empty string has no tokens.
    EXPECT_EQ(String(L"/").TokenCount(L'/'), 2);
    EXPECT_EQ(String(L"abc").TokenCount(L'/'), 1);
    EXPECT_EQ(String().TokenCount(L'/'), 0);
    EXPECT_EQ(String(L"/x/").Token(2, L'/'), L"");
    EXPECT_EQ(String(L"/x/").Token(1, L'/'), L"x");

    // Here the return value tells an empty token from a missing one: token 1 of "a,,b" is found
    // and empty, while token 3 of three names is not found. Unlike TokenCount, this function sees
    // one empty token in an empty text. A missing token still clears the output.
    struct TextCase {
        const wchar_t* text;
        int index;
        bool found;
        const wchar_t* out;
    } texts[] = {
        {L"张三,李四,王五", 1, true, L"李四"},
        {L"张三,李四,王五", 2, true, L"王五"},
        {L"张三,李四,王五", 3, false, L""},
        {L"a,,b", 1, true, L""},
        {L"", 0, true, L""},
        {L"", 1, false, L""},
        {L"a,", 1, true, L""},
    };
    for (const TextCase& c : texts) {
        String out(L"before");
        EXPECT_EQ(TokenFromText(out, c.text, c.index, L','), c.found) << U(c.text) << " " << c.index;
        EXPECT_EQ(out, c.out) << U(c.text) << " " << c.index;
    }
    // With a null text the output keeps its old content, unlike with an index that is too high.
    String untouched(L"before");
    EXPECT_FALSE(TokenFromText(untouched, nullptr, 0, L','));
    EXPECT_EQ(untouched, L"before");
}

TEST(StringChange, SetAtMakesTheBufferPrivate) {
    String a(L"abc");
    String b(a);
    b.SetAt(1, L'谱');
    EXPECT_EQ(a, L"abc");
    EXPECT_EQ(b, L"a谱c");
    b.SetAt(3, L'x');   // outside the text: ignored
    b.SetAt(-1, L'x');
    EXPECT_EQ(b, L"a谱c");
}

TEST(StringChange, Insert) {
    // The result is the new length. An index outside the text moves to the nearer end, and a
    // positive count limits how much is inserted: two units of "xyz" make 5 + 2 = 7.
    struct Case {
        int index;
        const wchar_t* text;
        int count;
        const wchar_t* expected;
        int result;
    } cases[] = {
        {0, L"xy", -1, L"xyabcde", 7},
        {2, L"xy", -1, L"abxycde", 7},
        {100, L"xy", -1, L"abcdexy", 7},   // past the end: appends
        {-3, L"xy", -1, L"xyabcde", 7},
        {1, L"xyz", 2, L"axybcde", 7},
        {1, L"xyz", 0, L"axyzbcde", 8},    // count < 1: the whole text
        {1, L"", -1, L"abcde", 5},
        {1, nullptr, 3, L"abcde", 5},
    };
    for (const Case& c : cases) {
        String s(L"abcde");
        // The second holder forces Insert to build the result in another buffer; writing in place
        // would change this string too.
        String shared(s);
        EXPECT_EQ(s.Insert(c.index, c.text, c.count), c.result) << c.index << U(c.text);
        EXPECT_EQ(s, c.expected) << c.index << U(c.text);
        EXPECT_EQ(shared, L"abcde");
    }

    // 60 + 4 units still fit the first buffer. The 65th does not, and the new buffer has room for
    // 128, not for exactly 65.
    String fits(L'a', 60);
    const wchar_t* before = fits.c_str();
    fits.Insert(0, L"1234");
    EXPECT_EQ(fits.c_str(), before);   // in place
    fits.Insert(0, L"5");
    EXPECT_EQ(fits.GetData()->capacity, 128);

    String heap(L'a', 600);
    heap.Insert(300, L"bbbbb");
    EXPECT_EQ(heap.GetData()->capacity, 605);   // exactly the new length
    EXPECT_EQ(heap.Mid(300, 5), L"bbbbb");

    String self(L"abc");
    // The inserted text is the string itself as it was before the call: "abc" goes in after the
    // first a, giving a, abc, bc.
    self.Insert(1, self);
    EXPECT_EQ(self, L"aabcbc");
    // The source is the "bc" at index 4 of the same buffer, whose units have to move to make room
    // at the front.
    self.Insert(0, self.c_str() + 4);
    EXPECT_EQ(self, L"bcaabcbc");
}

TEST(StringChange, Delete) {
    // Returns the new length. A negative index counts as 0 with the count unchanged, so (-2, 2)
    // removes "ab". A count below 1, or an index at or past the end, changes nothing.
    struct Case {
        int index;
        int count;
        const wchar_t* expected;
    } cases[] = {
        {3, 10, L"abc"}, {1, 2, L"ade"}, {0, 1, L"bcde"}, {-2, 2, L"cde"},
        {1, 0, L"abcde"}, {1, -4, L"abcde"}, {5, 1, L"abcde"}, {9, 1, L"abcde"},
    };
    for (const Case& c : cases) {
        String s(L"abcde");
        String shared(s);
        EXPECT_EQ(s.Delete(c.index, c.count), static_cast<int>(wcslen(c.expected)));
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
        EXPECT_EQ(shared, L"abcde");
    }
}

TEST(StringChange, ReplaceRange) {
    // The end is exclusive: 1 to 3 removes b and c. An end past the text is cut to its length, and
    // a start past it appends. A negative start is not handled as in Delete: -1 to 2 inserts at
    // the front and removes nothing.
    struct Case {
        int start;
        int end;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {1, 3, L"XY", L"aXYde"},
        {1, 3, L"", L"ade"},
        {0, 5, L"new", L"new"},
        {2, 2, L"+", L"ab+cde"},     // empty range: inserts only
        {2, -1, L"+", L"ab+cde"},    // an end below 0 only inserts
        {3, 99, L"!", L"abc!"},
        {-1, 2, L"+", L"+abcde"},
        {9, 12, L"+", L"abcde+"},
    };
    for (const Case& c : cases) {
        String s(L"abcde");
        s.ReplaceRange(c.start, c.end, c.text);
        EXPECT_EQ(s, c.expected) << c.start << "," << c.end;
    }
    String self(L"abcde");
    // The new text "de" lies in the string itself. Removing "ab" in place first would leave "cde"
    // with the pointer on its terminator, and nothing would be inserted.
    self.ReplaceRange(0, 2, self.c_str() + 3);
    EXPECT_EQ(self, L"decde");
}

TEST(StringChange, ReplaceUnits) {
    String s(L"a.b.c");
    String shared(s);
    EXPECT_EQ(s.Replace(L'.', L'/'), 2);
    EXPECT_EQ(s, L"a/b/c");
    EXPECT_EQ(shared, L"a.b.c");
    // Replacing a unit by itself counts as no replacement, although two slashes are present.
    EXPECT_EQ(s.Replace(L'/', L'/'), 0);
    EXPECT_EQ(s.Replace(L'x', L'y'), 0);
    EXPECT_EQ(s.Remove(L'/'), 2);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(s.Remove(L'z'), 0);
}

TEST(StringChange, ReplaceTexts) {
    // The search goes on behind the text just inserted, so "ab" replaced by "abab" counts once and
    // does not repeat. In "aaa" the first two units match and the third is left over. An empty or
    // null old text matches nothing.
    struct Case {
        const wchar_t* text;
        const wchar_t* oldText;
        const wchar_t* newText;
        const wchar_t* expected;
        int count;
    } cases[] = {
        {L"aaa", L"aa", L"b", L"ba", 1},            // left to right, no overlap
        {L"aaaa", L"aa", L"b", L"bb", 2},
        {L"abcabc", L"b", L"xyz", L"axyzcaxyzc", 2},  // grows
        {L"abcabc", L"bc", L"", L"aa", 2},
        {L"abcabc", L"bc", nullptr, L"aa", 2},      // null: removes
        {L"abc", L"x", L"y", L"abc", 0},
        {L"abc", L"", L"y", L"abc", 0},
        {L"abc", nullptr, L"y", L"abc", 0},
        {L"一二一", L"一", L"三四", L"三四二三四", 2},
        {L"ab", L"ab", L"abab", L"abab", 1},
    };
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.Replace(c.oldText, c.newText), c.count) << U(c.text) << " " << U(c.oldText);
        EXPECT_EQ(s, c.expected) << U(c.text) << " " << U(c.oldText);
    }

    // Growth that still fits the buffer happens in place; growth past it, or
    // a shared buffer, gives a new buffer of exactly the new length.
    String fits(L"x-x-x");
    const wchar_t* before = fits.c_str();
    // Three matches grow by two units each, from 5 units to 11.
    EXPECT_EQ(fits.Replace(L"x", L"yyy"), 3);
    EXPECT_EQ(fits.c_str(), before);
    EXPECT_EQ(fits, L"yyy-yyy-yyy");

    String heap(L'a', 600);
    EXPECT_EQ(heap.Replace(L"a", L"bb"), 600);
    EXPECT_EQ(heap.GetData()->capacity, 1200);
    EXPECT_EQ(heap, String(L'b', 1200));

    String a(L"one two");
    String b(a);
    EXPECT_EQ(b.Replace(L"two", L"three"), 1);
    EXPECT_EQ(a, L"one two");
    EXPECT_EQ(b, L"one three");
    String c(a);
    // A Replace without a match must leave the buffer alone, or it would cost a copy for nothing.
    EXPECT_EQ(c.Replace(L"none", L"x"), 0);
    EXPECT_EQ(c.c_str(), a.c_str());   // nothing found: still shared

    String self(L"abab");
    // Each a becomes the old text "abab", so that text must be read as it was before the first
    // replacement: abab, b, abab, b.
    EXPECT_EQ(self.Replace(L"a", self.c_str()), 2);
    EXPECT_EQ(self, L"ababbababb");
}

TEST(StringChange, CaseMappingTouchesAsciiLettersOnly) {
    // Only a to z and A to Z change. A locale-aware mapping would turn é into É and fail the first
    // row.
    struct Case {
        const wchar_t* text;
        const wchar_t* upper;
        const wchar_t* lower;
    } cases[] = {
        {L"aé", L"Aé", L"aé"},
        {L"ÀbC", L"ÀBC", L"Àbc"},
        {L"ａｂ Zz", L"ａｂ ZZ", L"ａｂ zz"},   // full-width letters stay
        {L"宗谱1", L"宗谱1", L"宗谱1"},
    };
    for (const Case& c : cases) {
        String up(c.text);
        String low(c.text);
        // Shares its buffer with the string that is upper-cased, so a change written in place
        // would show here.
        String shared(up);
        up.MakeUpper();
        low.MakeLower();
        EXPECT_EQ(up, c.upper);
        EXPECT_EQ(low, c.lower);
        EXPECT_EQ(shared, c.text);
    }
}

TEST(StringChange, TrimmingCutsTheProgramsWhiteSpaceOnly) {
    // Each row gives the result of trimming one end alone; white space at the other end must stay.
    struct Case {
        const wchar_t* text;
        const wchar_t* left;
        const wchar_t* right;
    } cases[] = {
        {L"\t\n\v\f\r x \t", L"x \t", L"\t\n\v\f\r x"},
        {L"\x3000 中 \x3000", L"中 \x3000", L"\x3000 中"},   // ideographic space
        {L"\xA0x\xA0", L"\xA0x\xA0", L"\xA0x\xA0"},         // no-break space is not white space
        {L"\x85x", L"\x85x", L"\x85x"},
        {L"x", L"x", L"x"},
        {L"   ", L"", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        String left(c.text);
        String right(c.text);
        // The return value tells whether anything was cut, so the expected flag follows from
        // comparing the result with the source.
        EXPECT_EQ(left.TrimLeft(), wcscmp(c.left, c.text) != 0) << U(c.text);
        EXPECT_EQ(right.TrimRight(), wcscmp(c.right, c.text) != 0) << U(c.text);
        EXPECT_EQ(left, c.left) << U(c.text);
        EXPECT_EQ(right, c.right) << U(c.text);
    }
    String s(L"ab,,,");
    EXPECT_TRUE(s.TrimRight(L','));
    EXPECT_EQ(s, L"ab");
    // The first call removed all three commas, so this one finds nothing to cut.
    EXPECT_FALSE(s.TrimRight(L','));
    String all(L",,");
    EXPECT_TRUE(all.TrimRight(L','));
    EXPECT_TRUE(all.IsEmpty());
}

TEST(StringChange, TrimPrefixAndSuffix) {
    // An empty affix reports false, although any text could be said to begin with it; null does
    // the same.
    struct Case {
        const wchar_t* text;
        const wchar_t* affix;
        bool prefix;
        bool removed;
        const wchar_t* expected;
    } cases[] = {
        {L"，", L"，", false, true, L""},
        {L"，", L"，，", false, false, L"，"},   // longer than the string
        {L"张三，", L"，", false, true, L"张三"},
        {L"张三，", L"张", true, true, L"三，"},
        {L"Abc", L"a", true, false, L"Abc"},     // letter case matters
        {L"abc", L"bc", false, true, L"a"},
        {L"abc", L"", true, false, L"abc"},
        {L"abc", nullptr, false, false, L"abc"},
        {L"", L"a", true, false, L""},
    };
    for (const Case& c : cases) {
        String s(c.text);
        bool removed = c.prefix ? s.TrimPrefix(c.affix) : s.TrimSuffix(c.affix);
        EXPECT_EQ(removed, c.removed) << U(c.text) << " " << U(c.affix);
        EXPECT_EQ(s, c.expected) << U(c.text) << " " << U(c.affix);
    }
    // Full-width and half-width forms differ without NORM_IGNOREWIDTH.
    String wide(L"Ａbc");
    EXPECT_FALSE(wide.TrimPrefix(L"A"));
}

TEST(StringConversion, AnsiToWide) {
    ASSERT_EQ(GetACP(), 936u) << "the tests run under the Chinese ANSI code page";
    // The count is in bytes, or -1 to read up to the terminator, and the result is in UTF-16 units
    // without the terminator. So "ab" gives 2 whether the count is 2 or 3, and four bytes of
    // Chinese give 2.
    struct Case {
        const char* text;
        int count;
        int result;
        const wchar_t* expected;
    } cases[] = {
        {"ab", -1, 2, L"ab"},
        {"ab", 2, 2, L"ab"},        // no terminator in the count: one is written
        {"ab", 3, 2, L"ab"},        // the count ends with the terminator
        {"abc", 1, 1, L"a"},
        {"\xD6\xD0\xCE\xC4", -1, 2, L"中文"},
        {"\xD6\xD0\xCE\xC4", 4, 2, L"中文"},
        {"ab", 0, 0, L""},
        {nullptr, -1, 0, L""},
    };
    for (const Case& c : cases) {
        wchar_t out[16];
        // The filler shows whether the call writes a terminator, as a missing one would let the
        // comparison run on into it. The first unit is cleared so that rows converting nothing
        // compare as empty even if the call leaves the buffer alone.
        for (wchar_t& u : out) u = L'#';
        out[0] = 0;
        EXPECT_EQ(AnsiToWide(out, 16, c.text, c.count), c.result) << (c.text ? c.text : "null") << " " << c.count;
        EXPECT_STREQ(out, c.expected);
    }
    // Size queries.
    EXPECT_EQ(AnsiToWide(nullptr, 0, "\xD6\xD0\xCE\xC4", -1), 2);
    // The reported size leaves out the terminator, so a buffer for this text needs three units.
    EXPECT_EQ(AnsiToWide(nullptr, 0, "\xD6\xD0\xCE\xC4", 4), 2);

    // The terminator must fit too: nothing is written past the buffer.
    wchar_t small[4] = {L'#', L'#', L'#', L'#'};
    // Two units hold "ab" but not its terminator, so the call returns 0, and the unit just behind
    // the stated size must keep its filler. Three units are enough.
    EXPECT_EQ(AnsiToWide(small, 2, "ab", 2), 0);
    EXPECT_EQ(small[2], L'#');
    EXPECT_EQ(AnsiToWide(small, 3, "ab", 2), 2);
    EXPECT_STREQ(small, L"ab");
}

TEST(StringConversion, WideToAnsiRoundTripsChinese) {
    // The count is in UTF-16 units and the result in bytes: the first two units of "中文x" become
    // four bytes. A count that takes in the terminator, as 3 does for "ab", does not add it to the
    // result.
    struct Case {
        const wchar_t* text;
        int count;
        int result;
        const char* expected;
    } cases[] = {
        {L"中文", -1, 4, "\xD6\xD0\xCE\xC4"},
        {L"中文x", 2, 4, "\xD6\xD0\xCE\xC4"},
        {L"ab", 3, 2, "ab"},
        {L"ab", 0, 0, ""},
        {nullptr, -1, 0, ""},
    };
    for (const Case& c : cases) {
        char out[16] = {};
        EXPECT_EQ(WideToAnsi(out, 16, c.text, c.count), c.result) << U(c.text);
        EXPECT_STREQ(out, c.expected);
    }
    const wchar_t* text = L"宗谱录入：张三，字子明";
    char ansi[64];
    int bytes = WideToAnsi(ansi, 64, text, -1);
    EXPECT_EQ(bytes, static_cast<int>(strlen(ansi)));
    // The bytes return through both narrow constructors, one reading to the terminator and one
    // given the length, and both must restore the text.
    EXPECT_EQ(String(ansi), text);
    EXPECT_EQ(String(ansi, bytes), text);
}

TEST(StringConversion, LoadResourceString) {
    wchar_t buffer[16];
    EXPECT_EQ(LoadResourceString(3, buffer, 16), 4);
    EXPECT_STREQ(buffer, L"宗谱录入");
    // A size of 3 leaves room for two units and the terminator, and the result is the number of
    // units actually copied.
    EXPECT_EQ(LoadResourceString(3, buffer, 3), 2);   // cut to the buffer
    EXPECT_STREQ(buffer, L"宗谱");
    // Old content is put in first, so the check below proves that a missing string empties the
    // buffer.
    buffer[0] = L'x';
    EXPECT_EQ(LoadResourceString(999, buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(StringConversion, HashString) {
    // Starting from 0, each step multiplies the hash by 33 and adds the unit, in unsigned 32-bit
    // arithmetic. For "abc" that is 105633 + 3234 + 99 = 108966. A single unit hashes to its own
    // value, and null to the same 0 as an empty text.
    struct Case {
        const wchar_t* text;
        unsigned hash;
    } cases[] = {
        {L"abc", 108966u},              // 97*33*33 + 98*33 + 99
        {L"", 0u},
        {nullptr, 0u},
        {L"中", 0x4E2Du},
        {L"abcdefghijklmnop", 977873800u},   // wraps around 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(HashString(c.text), c.hash) << U(c.text);
}

TEST(StringConversion, CountCodePoints) {
    // The literal is split because the a would otherwise be read as one more digit of the hex
    // escape.
    const wchar_t* pairThenA = L"\xD840\xDC00" L"a";
    // The count is in units, with -1 meaning up to the terminator. A count of 1 cuts the pair in
    // half, and the lone high surrogate still counts as one; a count of 9 stops at the terminator.
    struct Case {
        const wchar_t* text;
        int count;
        int expected;
    } cases[] = {
        {pairThenA, -1, 2}, {pairThenA, 1, 1}, {pairThenA, 2, 1}, {pairThenA, 3, 2}, {pairThenA, 9, 2},
        {L"abc", 2, 2}, {L"abc", 0, 0}, {L"", -1, 0},
        {L"a\xD840", -1, 2},     // a high surrogate before the end counts alone
        {L"\xD840" L"bc", -1, 2},  // a high surrogate takes the unit after it
    };
    for (const Case& c : cases) EXPECT_EQ(CountCodePoints(c.text, c.count), c.expected) << c.count;
    EXPECT_EQ(CountCodePoints(nullptr, -1), 0);
}

TEST(StringConversion, ToSimplifiedChinese) {
    String out(L"old");
    ToSimplifiedChinese(out, L"民國萬歲", -1);
    // Each of these characters maps to one unit, so the length holds whether or not the conversion
    // has a table to work with.
    EXPECT_EQ(out.GetLength(), 4);
    if (testsupport::IsWine()) {
        // Wine's LCMapStringW has no Traditional-to-Simplified table and returns the text unchanged.
        EXPECT_EQ(out, L"民國萬歲");
    } else {
        EXPECT_EQ(out, L"民国万岁");
    }
    ToSimplifiedChinese(out, L"民國萬歲", 2);
    EXPECT_EQ(out.GetLength(), 2);
    ToSimplifiedChinese(out, L"", -1);
    EXPECT_TRUE(out.IsEmpty());
    out = L"old";
    // A null text clears the output, where TokenFromText would have left it alone.
    ToSimplifiedChinese(out, nullptr, -1);
    EXPECT_TRUE(out.IsEmpty());
    String self(L"漢字");
    // Source and destination are the same string, so the source must remain readable until it is
    // converted. Only the length is checked, as the text depends on the platform.
    ToSimplifiedChinese(self, self, -1);
    EXPECT_EQ(self.GetLength(), 2);
}
