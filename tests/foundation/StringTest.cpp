/*
 * Checks how String shares, sizes and converts its text, looking both at the public methods and at
 * the StringData block behind them with its refs, length and capacity. Many tests keep an address
 * from before an operation and compare it afterwards, which tells a reused buffer from a new one.
 * Pattern rebuilds the texts expected from the string table, and staticText is built before main
 * to prove that the pools can serve static initialisers. The run needs that string table among its
 * resources and code page 936 as the ANSI code page.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/FixedAlloc.h"
#include "foundation/String.h"
#include "StringPrint.h"
#include "support/TestSupport.h"

namespace {

// Equal pointers mean that two strings share one block; equal texts alone would not show that.
const StringData* Rep(const String& s) { return s.GetData(); }

// The texts of the test string table (data/strings.rc): the pattern repeated.
String Pattern(int length) {
    // The pattern has 38 units, so Pattern(40) is the whole of it followed by its first two units
    // again.
    const wchar_t* pattern = L"宗谱0123456789abcdefghijklmnopqrstuvwxyz";
    int n = static_cast<int>(wcslen(pattern));
    String text;
    for (int i = 0; i < length; ++i) text += pattern[i % n];
    return text;
}

// Built during static initialisation, in another file than the pools.
String staticText(Pattern(100));

}  // namespace

TEST(String, EmptyStringsShareOneRepresentationAndAllocateNothing) {
    String def;
    String fromEmpty(L"");
    // A bare nullptr would fit both pointer constructors, so the casts choose the wide and the
    // narrow one.
    String fromNull(static_cast<const wchar_t*>(nullptr));
    String fromNullAnsi(static_cast<const char*>(nullptr));
    String fromEmptyAnsi("");
    String repeated(L'x', 0);
    String negative(L'x', -3);
    String counted(L"abc", 0);
    const StringData* empty = Rep(def);
    for (const String* s : {&fromEmpty, &fromNull, &fromNullAnsi, &fromEmptyAnsi, &repeated, &negative, &counted}) {
        EXPECT_EQ(Rep(*s), empty);
    }
    // The value -1 stands in place of a count: eight strings refer to this block here and it still
    // reads -1.
    EXPECT_EQ(empty->refs, -1);
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(empty->capacity, 0);
    EXPECT_EQ(def.c_str()[0], 0);
    {
        String copy(def);
        String assigned;
        assigned = def;
        EXPECT_EQ(Rep(copy), empty);
        EXPECT_EQ(Rep(assigned), empty);
    }
    EXPECT_EQ(empty->refs, -1);  // copying and destroying touched no counter
}

// Capacity counts units without the terminator. Length 64 therefore still fits the pool of 64 and
// 65 moves on to 128, while 513 is past the largest pool and gets exactly 513. The read of
// s[c.length] proves that the terminator has room even when length equals capacity.
TEST(String, CapacityComesFromThePoolOfTheLengthOrExactlyFromTheHeap) {
    struct Case {
        int length;
        int capacity;
    } cases[] = {{1, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256},
                 {256, 256}, {257, 512}, {512, 512}, {513, 513}, {2000, 2000}};
    for (const Case& c : cases) {
        String s(L'a', c.length);
        EXPECT_EQ(Rep(s)->capacity, c.capacity) << "length " << c.length;
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(Rep(s)->refs, 1);
        EXPECT_EQ(s[c.length], 0);
    }
}

// Relies on a pool handing out the item freed last. Lengths 100 and 70 both belong to the pool of
// 128, length 10 to the pool of 64. The pointer in freed is compared only as an address, since its
// block has been given back.
TEST(String, FreedBuffersGoBackToTheirOwnPool) {
    const StringData* freed;
    {
        String s(L'a', 100);
        freed = Rep(s);
    }
    String other(L'b', 10);    // another pool
    EXPECT_NE(Rep(other), freed);
    String same(L'c', 70);     // the pool of 128: the item just freed
    EXPECT_EQ(Rep(same), freed);
}

// C++ leaves the order of static initialisation between source files open, so a pool has to be
// ready whenever a static String first asks for it. Each item size is two bytes per unit plus 16,
// as in 64 * 2 + 16 = 144, which leaves room for the header fields and the terminator.
TEST(String, PoolsExistBeforeOtherStaticObjects) {
    EXPECT_EQ(staticText.GetLength(), 100);
    EXPECT_EQ(Rep(staticText)->capacity, 128);
    EXPECT_EQ(StringPool64().GetItemSize(), 144u);
    EXPECT_EQ(StringPool128().GetItemSize(), 272u);
    EXPECT_EQ(StringPool256().GetItemSize(), 528u);
    EXPECT_EQ(StringPool512().GetItemSize(), 1040u);
}

TEST(String, CopiesShareUntilOneIsChanged) {
    String a(L"abcdef");
    String b(a);
    EXPECT_EQ(b.c_str(), a.c_str());
    EXPECT_EQ(Rep(a)->refs, 2);

    // Writing to a shared string must first give it a block of its own, so the count of a falls
    // from 2 to 1 and its text stays.
    b.SetAt(0, L'X');
    EXPECT_NE(b.c_str(), a.c_str());
    EXPECT_EQ(Rep(a)->refs, 1);
    EXPECT_EQ(Rep(b)->refs, 1);
    EXPECT_STREQ(a, L"abcdef");
    EXPECT_STREQ(b, L"Xbcdef");

    String c;
    c = a;
    EXPECT_EQ(c.c_str(), a.c_str());
    EXPECT_EQ(Rep(a)->refs, 2);
    // Assigning a string to itself must leave the count at 2; a release without a matching new
    // reference would free text still in use.
    c = c;
    EXPECT_EQ(Rep(a)->refs, 2);
    // The buffer is shared with a at this point, so the new text may not be written into it.
    c = L"other";
    EXPECT_EQ(Rep(a)->refs, 1);
    EXPECT_STREQ(c, L"other");
}

TEST(String, AssigningATextReusesAPrivateBuffer) {
    String s(L"a longer text");
    const wchar_t* before = s.c_str();
    s = L"short";
    EXPECT_EQ(s.c_str(), before);
    EXPECT_STREQ(s, L"short");
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = s.c_str();  // its own text
    EXPECT_TRUE(s.IsEmpty());

    String t(L"abcdef");
    // Source and destination overlap: four units move from offset 2 to offset 0, so the copy must
    // neither release the buffer first nor overwrite units it has yet to read.
    t = t.c_str() + 2;  // a text inside its own buffer
    EXPECT_STREQ(t, L"cdef");
}

TEST(String, AppendGrowsToTheExactLengthOnlyWhenTheBufferIsFull) {
    String s(L'a', 60);
    const wchar_t* before = s.c_str();
    s += L"bcde";  // 64: still fits
    EXPECT_EQ(s.c_str(), before);
    EXPECT_EQ(Rep(s)->capacity, 64);

    String t(L'a', 60);
    t += L"0123456789";  // 70: moves to the pool of 128
    EXPECT_EQ(Rep(t)->capacity, 128);
    EXPECT_EQ(t.GetLength(), 70);
    EXPECT_EQ(t.Right(10), L"0123456789");

    // Above 512 there is no pool and no spare room, so each appended unit here needs a new buffer
    // of exactly the new length: 513, then 514.
    String heap(L'a', 512);
    heap += L'b';
    EXPECT_EQ(Rep(heap)->capacity, 513);
    heap += L'c';
    EXPECT_EQ(Rep(heap)->capacity, 514);  // no doubling
    EXPECT_EQ(heap.Right(2), L"bc");

    String shared(L"abc");
    String copy(shared);
    copy += L"d";
    EXPECT_STREQ(shared, L"abc");
    EXPECT_STREQ(copy, L"abcd");
    EXPECT_EQ(Rep(shared)->refs, 1);

    String self(L"ab");
    // The appended text is the string's own buffer, so its length must be taken before writing
    // begins: ab becomes abab, then abababab.
    self += self;
    self += self.c_str();
    EXPECT_STREQ(self, L"abababab");
    self += static_cast<const wchar_t*>(nullptr);
    self += L"";
    EXPECT_STREQ(self, L"abababab");
}

TEST(String, ConcatenationBuildsANewStringOrCopiesTheStringOperand) {
    String a(L"中");
    String b(L"文");
    EXPECT_EQ(a + b, L"中文");
    EXPECT_EQ(a + L"国", L"中国");
    EXPECT_EQ(L"国" + b, L"国文");
    // With a null operand the result shares the block of the other operand, which the equal
    // c_str() pointers below show.
    String left = a + static_cast<const wchar_t*>(nullptr);
    String right = static_cast<const wchar_t*>(nullptr) + b;
    EXPECT_EQ(left.c_str(), a.c_str());
    EXPECT_EQ(right.c_str(), b.c_str());
    String none = String() + String();
    EXPECT_EQ(Rep(none), Rep(String()));
}

TEST(String, GetBufferOnASharedStringMakesAPrivateCopyKeepingTheText) {
    String a(L'x', 20);
    String b(a);
    // The request for 10 units is smaller than the 20 in use. The private copy must still hold the
    // whole text, so the smaller figure does not cut it.
    wchar_t* p = b.GetBuffer(10);
    EXPECT_NE(p, a.c_str());
    EXPECT_EQ(Rep(b)->capacity, 64);
    EXPECT_EQ(b.GetLength(), 20);
    EXPECT_EQ(Rep(a)->refs, 1);
    p[0] = L'y';
    b.ReleaseBuffer();
    EXPECT_EQ(a[0], L'x');
    EXPECT_EQ(b[0], L'y');

    String grow(L"abc");
    p = grow.GetBuffer(300);
    EXPECT_EQ(Rep(grow)->capacity, 512);
    EXPECT_STREQ(p, L"abc");
    // Writing through the pointer leaves the stored length at 3; ReleaseBuffer(-1) then measures
    // up to the new terminator and sets 6.
    wcscpy(p + 3, L"def");
    grow.ReleaseBuffer(-1);
    EXPECT_EQ(grow, L"abcdef");

    String unchanged(L"abc");
    const wchar_t* before = unchanged.c_str();
    EXPECT_EQ(unchanged.GetBuffer(5), before);  // private and large enough
}

TEST(String, ReleaseBufferSetsTheLength) {
    struct Case {
        int write0At;    // -1: none written
        int release;
        int length;
    } cases[] = {
        {5, -1, 5},       // up to the first 0 unit
        {-1, 3, 3},
        {-1, 0, 0},
        {-1, 1000, 64},   // never past the buffer
    };
    // The request for 30 units gives a buffer of 64, and this is where a release length of 1000 is
    // cut off. Whatever the length, the unit after it must be 0.
    for (const Case& c : cases) {
        String s(L'a', 20);
        wchar_t* p = s.GetBuffer(30);
        if (c.write0At >= 0) p[c.write0At] = 0;
        s.ReleaseBuffer(c.release);
        EXPECT_EQ(s.GetLength(), c.length) << c.release;
        EXPECT_EQ(s[s.GetLength()], 0);
    }

    // No terminator anywhere in the buffer: the length stops at its end.
    String full;
    // All 64 usable units are overwritten, so the search for a 0 unit finds none and has to end at
    // the capacity.
    wchar_t* p = full.GetBuffer(64);
    for (int i = 0; i < 64; ++i) p[i] = L'z';
    full.ReleaseBuffer(-1);
    EXPECT_EQ(full.GetLength(), 64);

    String shared(L"abcdef");
    String copy(shared);
    copy.ReleaseBuffer(2);  // makes the buffer private first
    EXPECT_STREQ(shared, L"abcdef");
    EXPECT_STREQ(copy, L"ab");
}

TEST(String, GetBufferSetLengthAndEmpty) {
    String s;
    wchar_t* p = s.GetBufferSetLength(3);
    p[0] = L'a';
    p[1] = L'b';
    p[2] = L'c';
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_STREQ(s, L"abc");
    s.GetBufferSetLength(1);
    EXPECT_STREQ(s, L"a");

    s.Empty();
    EXPECT_EQ(Rep(s), Rep(String()));
    // Length 0 does not imply the shared empty block: after GetBufferSetLength(0) the string may
    // hold a buffer of its own, and Empty leaves that one in place.
    String zero(L"abc");
    zero.GetBufferSetLength(0);
    const StringData* before = Rep(zero);
    zero.Empty();  // length 0 already: unchanged
    EXPECT_EQ(Rep(zero), before);
}

TEST(String, AnsiTextIsConvertedWithTheAnsiCodePage) {
    // The byte strings below give the expected characters only under this code page, so the test
    // stops here under another one.
    ASSERT_EQ(GetACP(), 936u) << "the tests run under the Chinese ANSI code page";
    struct Case {
        const char* text;
        int count;   // -1: the constructor without a count
        const wchar_t* expected;
    } cases[] = {
        {"abc", -1, L"abc"},
        {"\xD6\xD0\xCE\xC4", -1, L"中文"},
        {"abc", 2, L"ab"},
        {"\xD6\xD0\xCE\xC4x", 4, L"中文"},
        {"abc", 0, L""},
    };
    for (const Case& c : cases) {
        // The count is in bytes of the narrow text, not in resulting units: 4 takes two
        // double-byte characters, giving length 2, and leaves the x out.
        String s = c.count < 0 ? String(c.text) : String(c.text, c.count);
        EXPECT_EQ(s, c.expected) << c.text;
        EXPECT_EQ(s.GetLength(), static_cast<int>(wcslen(c.expected)));
    }
    String assigned(L"old");
    assigned = "\xD6\xD0";
    EXPECT_EQ(assigned, L"中");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_TRUE(assigned.IsEmpty());
}

TEST(String, RepeatedUnitAndCountedText) {
    EXPECT_EQ(String(L'谱', 3), L"谱谱谱");
    EXPECT_EQ(String(L"abcdef", 4), L"abcd");
    // An explicit count is taken as given, so the 0 unit in the middle belongs to the text instead
    // of ending it.
    EXPECT_EQ(String(L"ab\0cd", 5).GetLength(), 5);
}

TEST(String, ResourceIdsBelow0x10000LoadTheStringTable) {
    // The pointer carries the number 3 and no address. The constructor must recognise such small
    // values before it reads through the pointer.
    String three(reinterpret_cast<const wchar_t*>(3));
    EXPECT_EQ(three, L"宗谱录入");
    String missing(MAKEINTRESOURCEW(999));
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(Rep(missing), Rep(String()));
}

TEST(String, LoadStringReadsLongTextsInStepsOf256Units) {
    // The capacity shows which step read the text: one read into 256 units,
    // or a buffer of 512, 768, ... units.
    struct Case {
        // LoadStringW returns at most the buffer size less one, so 255 units from a buffer of 256
        // may be a cut text and call for another read. The same holds for 511 out of 512. A buffer
        // of 768 units means a capacity of 767 plus the terminator, which is past the pools and
        // therefore exact.
        unsigned id;
        int length;
        int capacity;
    } cases[] = {
        {10, 254, 256},   // one read
        {11, 255, 512},   // may have been cut: read again with 512
        {12, 300, 512},
        {13, 511, 767},   // fills 512 exactly: read again with 768
        {14, 600, 767},
    };
    for (const Case& c : cases) {
        String s;
        EXPECT_TRUE(s.LoadString(c.id)) << c.id;
        EXPECT_EQ(s.GetLength(), c.length) << c.id;
        EXPECT_EQ(Rep(s)->capacity, c.capacity) << c.id;
        EXPECT_EQ(s, Pattern(c.length)) << c.id;
    }
    // A failed load must clear the earlier text rather than leave it to be taken for the result.
    String s(L"kept?");
    EXPECT_FALSE(s.LoadString(999));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(String, Comparison) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int compare;
        int noCase;
    } cases[] = {
        {L"abc", L"abc", 0, 0},
        {L"abc", L"abd", -1, -1},
        {L"abc", L"ab", 1, 1},
        {L"", L"a", -1, -1},
        {L"ABC", L"abc", -1, 0},
        {L"Ä", L"ä", -1, -1},      // only ASCII letters fold
        {L"\xFFFF", L"a", 1, 1},   // units compare unsigned
        {L"", nullptr, 0, 0},
    };
    // Only the sign of a comparison is relied on, so any negative or positive result is reduced to
    // -1 or 1.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        String a(c.a);
        EXPECT_EQ(sign(a.Compare(c.b)), c.compare) << testsupport::Utf8(c.a);
        EXPECT_EQ(sign(a.CompareNoCase(c.b)), c.noCase) << testsupport::Utf8(c.a);
        EXPECT_EQ(a == c.b, c.compare == 0);
        if (c.b) {
            EXPECT_EQ(a == String(c.b), c.compare == 0);
            EXPECT_EQ(a < String(c.b), c.compare < 0);
        }
    }
}

// Each round takes two references to the shared block and drops them again, so after the joins
// only the one held by shared may remain. A lost update would leave another count or free the text
// early. In every hundredth round the append must detach other, which also has the threads drawing
// on the pool at the same time.
TEST(String, CopiesOnManyThreadsKeepTheCountRight) {
    String shared(L"shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                String copy(shared);
                String other;
                other = copy;
                if (i % 100 == 0) other += L"!";  // a private buffer from the pool
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Rep(shared)->refs, 1);
    EXPECT_STREQ(shared, L"shared between threads");
}
