/*
 * Checks the text and length that Format produces for printf-style conversions in the Microsoft
 * dialect. Two table tests pair an expected text with a lambda making one Format call, and a
 * shared loop runs each lambda on a string that already holds text, so old content left behind
 * would show. The other tests call Format directly where the buffer size matters, where the
 * destination's own text is an argument or the format, and for String and pointer arguments.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StringPrint.h"
#include "foundation/String.h"
#include "support/TestSupport.h"

namespace {

struct FormatCase {
    const wchar_t* expected;
    // Holds the whole call, because the rows pass different numbers and types of arguments.
    std::function<void(String&)> format;
};

void ExpectFormats(const FormatCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        String s(L"previous text");
        cases[i].format(s);
        EXPECT_EQ(s, cases[i].expected) << "case " << i;
        // wcslen stops at the first null, so an expected text can't contain one.
        EXPECT_EQ(s.GetLength(), static_cast<int>(wcslen(cases[i].expected))) << "case " << i;
    }
}

}  // namespace

TEST(StringFormat, MicrosoftTextConversions) {
    // The narrow rows hold code page 936 bytes, so another ANSI code page would give other text;
    // the assertion ends the test before they run.
    ASSERT_EQ(GetACP(), 936u) << "the tests run under the Chinese ANSI code page";
    // An h or l prefix fixes the argument's width whatever the letter's case, so %hS reads narrow
    // text and %lS wide text. "%*.*s" takes width 5 and precision 2 from the arguments before the
    // text: two units, padded on the left to five.
    const FormatCase cases[] = {
        {L"[宗谱]", [](String& s) { s.Format(L"[%s]", L"宗谱"); }},                 // %s is UTF-16
        {L"[中文]", [](String& s) { s.Format(L"[%S]", "\xD6\xD0\xCE\xC4"); }},     // %S is ANSI
        {L"[ab|cd]", [](String& s) { s.Format(L"[%hs|%ls]", "ab", L"cd"); }},
        {L"[ab|cd]", [](String& s) { s.Format(L"[%hS|%lS]", "ab", L"cd"); }},
        {L"[谱|x]", [](String& s) { s.Format(L"[%c|%C]", L'谱', 'x'); }},
        {L"[x|y]", [](String& s) { s.Format(L"[%hc|%lc]", 'x', L'y'); }},
        {L"[(null)]", [](String& s) { s.Format(L"[%s]", static_cast<const wchar_t*>(nullptr)); }},
        {L"[(null)]", [](String& s) { s.Format(L"[%S]", static_cast<const char*>(nullptr)); }},
        {L"[ab]", [](String& s) { s.Format(L"[%.2s]", L"abcdef"); }},
        {L"[    ab]", [](String& s) { s.Format(L"[%6s]", L"ab"); }},
        {L"[ab    ]", [](String& s) { s.Format(L"[%-6s]", L"ab"); }},
        {L"[   ab]", [](String& s) { s.Format(L"[%*.*s]", 5, 2, L"abcdef"); }},
        {L"[]", [](String& s) { s.Format(L"[%s]", L""); }},
        {L"100%", [](String& s) { s.Format(L"%d%%", 100); }},
    };
    ExpectFormats(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(StringFormat, NumbersWidthsAndPrecisions) {
    // A star takes an int from the arguments, and the "%s" behind it shows that later arguments
    // stay in step. A negative star width pads on the right, so -5 gives "42   ". With %u, -7
    // prints as 2^32 - 7 = 4294967289. Exponents have three digits.
    const FormatCase cases[] = {
        {L"42", [](String& s) { s.Format(L"%d", 42); }},
        {L"[   42]", [](String& s) { s.Format(L"[%5d]", 42); }},
        {L"[42   ]", [](String& s) { s.Format(L"[%-5d]", 42); }},
        {L"[00042]", [](String& s) { s.Format(L"[%05d]", 42); }},
        {L"[+42| 42]", [](String& s) { s.Format(L"[%+d|% d]", 42, 42); }},
        {L"[-7|4294967289]", [](String& s) { s.Format(L"[%i|%u]", -7, -7); }},
        {L"ff|FF|0xff|17", [](String& s) { s.Format(L"%x|%X|%#x|%o", 255, 255, 255, 15); }},
        {L"1234567890123", [](String& s) { s.Format(L"%I64d", 1234567890123LL); }},
        {L"-9223372036854775808", [](String& s) { s.Format(L"%I64d", static_cast<long long>(0x8000000000000000ULL)); }},
        {L"ffffffffffffffff", [](String& s) { s.Format(L"%I64x", ~0ULL); }},
        {L"[   42|x]", [](String& s) { s.Format(L"[%*d|%s]", 5, 42, L"x"); }},
        {L"[42   |x]", [](String& s) { s.Format(L"[%*d|%s]", -5, 42, L"x"); }},
        {L"[00042]", [](String& s) { s.Format(L"[%.5d]", 42); }},
        {L"3.14", [](String& s) { s.Format(L"%.2f", 3.14159); }},
        {L"[  3.142]", [](String& s) { s.Format(L"[%7.3f]", 3.14159); }},
        {L"3.14|x", [](String& s) { s.Format(L"%.*f|%s", 2, 3.14159, L"x"); }},
        {L"1.500000", [](String& s) { s.Format(L"%f", 1.5); }},
        {L"1.50e+003", [](String& s) { s.Format(L"%.2e", 1500.0); }},
        {L"0.25|1e+010", [](String& s) { s.Format(L"%g|%g", 0.25, 1e10); }},
        {L"1.5|7", [](String& s) { s.Format(L"%lg|%ld", 1.5, 7L); }},
        {L"12 ab 3.5 x", [](String& s) { s.Format(L"%I64d %s %.1f %c", 12LL, L"ab", 3.5, L'x'); }},
    };
    ExpectFormats(cases, sizeof(cases) / sizeof(cases[0]));
}

// The walk counts two units for a "%c" whatever its width; the buffer must
// hold the padded unit all the same.
TEST(StringFormat, WidthOnAUnitIsCountedInTheBuffer) {
    String s;
    s.Format(L"%10c", L'x');
    EXPECT_EQ(s, L"         x");
    s.Format(L"%-10c|", L'x');
    EXPECT_EQ(s, L"x         |");
    s.Format(L"%*c", 300, L'y');
    EXPECT_EQ(s.GetLength(), 300);
    EXPECT_EQ(s, String(L' ', 299) + L"y");
    // The padded unit is followed by another conversion, so the result is 99 spaces, a and b, 101
    // units.
    s.Format(L"%100C%c", 'a', L'b');
    EXPECT_EQ(s, String(L' ', 99) + L"ab");
}

TEST(StringFormat, ResultsLongerThanTheFirstEstimate) {
    String s;
    if (testsupport::IsWine()) {
        // Wine's msvcrt overruns an internal buffer when an integer has a
        // precision above about 22 digits and corrupts the process, so the
        // call itself is left out there.
    } else {
        // Precision 40 gives 39 zeros and the 7, so the result has 41 units with the sign.
        s.Format(L"%+.40d", 7);   // the sign comes on top of the precision
        EXPECT_EQ(s, L"+" + String(L'0', 39) + L"7");
    }
    s.Format(L"%.200e", 1.0);
    // 207 is the digit 1, the point, 200 decimals and the five units of "e+000".
    EXPECT_EQ(s.GetLength(), 207);
    EXPECT_EQ(s.Right(5), L"e+000");
    s.Format(L"%400.1f|", 2.5);
    EXPECT_EQ(s, String(L' ', 397) + L"2.5|");

    String big(L'字', 5000);
    s.Format(L"<%s>", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s.Mid(1, 5000), big);
}

TEST(StringFormat, OwnTextMayBeAnArgumentOrTheFormat) {
    String s(L"ab");
    // Both arguments point into the string being formatted, so its old text must stay readable
    // until the result is complete.
    s.Format(L"%s-%s", s.c_str(), s.c_str());
    EXPECT_EQ(s, L"ab-ab");
    String f(L"<%d>");
    f.Format(f, 5);
    EXPECT_EQ(f, L"<5>");
    String shared(L"keep");
    String copy(shared);
    copy.Format(L"%d", 1);
    EXPECT_EQ(shared, L"keep");
    EXPECT_EQ(&copy.Format(L"x"), &copy);
    copy.Format(L"");
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(StringFormat, StringArgumentsPassTheirText) {
    String a(L"宗");
    String b(L"谱");
    String s;
    // The Strings go to %s without a cast, and the 3 at the end prints correctly only if each one
    // takes up a single argument. The temporary a + b lives until the end of the statement, so its
    // text is still there while Format reads it.
    s.Format(L"%s%s|%s|%d", a, a + b, static_cast<const wchar_t*>(b), 3);
    EXPECT_EQ(s, L"宗宗谱|谱|3");
    s.Format(L"%s", s);
    EXPECT_EQ(s, L"宗宗谱|谱|3");
}

TEST(StringFormat, PointersPrintAllTheirDigits) {
    String s;
    s.Format(L"%p", reinterpret_cast<void*>(0x1234));
    // Two hex digits for each byte of a pointer, leading zeros included: 8 in a 32-bit build, 16
    // in a 64-bit one.
    EXPECT_EQ(s.GetLength(), static_cast<int>(sizeof(void*) * 2));
    EXPECT_EQ(s.Right(4), L"1234");
}
