/*
 * Builds repetitive genealogy texts of roughly a requested length and times a callable on them.
 * Each builder joins a fixed head to a repeated or numbered piece, subtracting the fixed part's
 * length from the request first. The table at the end pairs builders with printable names, so a
 * caller can run each at growing lengths and compare the times.
 */
#include "TextShapes.h"

#include <cwchar>

#include "support/TestSupport.h"

namespace textshapes {

String Repeat(const wchar_t* unit, int times)
{
    String text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// Treats i as a two-digit number in base count, so names repeat only from count * count on. For i
// = count + 2 the result is units[1] then units[2], 文启.
String DistinctName(int i)
{
    static const wchar_t units[] = L"德文启绍光宗永嘉泽瑞祥华彬炳志远明昌茂林宽厚润福寿康宁安国邦家秀淑英兰梅"
                                   L"玉珍凤桂芳春夏秋冬松竹菊金银铜铁山川河海云雨风雷星月晴霞虹峰岭江湖溪泉岩柏"
                                   L"桐杨柳桃杏梨荷莲葵蕙芝芸荣耀辉煌";
    const int count = static_cast<int>(wcslen(units));
    return String(units[i / count % count], 1) + String(units[i % count], 1);
}

double BestSeconds(const std::function<void()>& once)
{
    auto secondsEach = [&](int repeats) {
        const double start = testsupport::NowSeconds();
        for (int i = 0; i < repeats; ++i)
            once();
        return (testsupport::NowSeconds() - start) / repeats;
    };
    const double first = secondsEach(1);
    // Aims at about 0.02 s per round: a first call of 3 ms gives 6 + 1 = 7 repeats. The 1e-6 floor
    // avoids dividing by zero and caps the repeats near 20,000.
    const int repeats = first > 0.02 ? 1 : static_cast<int>(0.02 / (first > 1e-6 ? first : 1e-6)) + 1;
    double best = first;
    // Keeps the minimum, since interruptions by other work only lengthen a round.
    for (int round = 0; round < 3; ++round) {
        const double each = secondsEach(repeats);
        if (each < best)
            best = each;
    }
    return best;
}

namespace {

// Each shape builds a text of about `units` units.
String KeywordsThenCommas(int units)
{
    return String(L"张三，李四长子，字甲号乙行丙讳丁名戊") + Repeat(L"，", units - 21) + L"号乙";
}

String HeirNameList(int units)
{
    return String(L"张三，李四长子，立") + Repeat(L"某、", (units - 14) / 2) + L"某为嗣";
}

String DistinctHeirNames(int units)
{
    String text = L"张三，李四长子，立";
    // The margin of 5 leaves room for the four closing units; the result ends at most one unit
    // over the request.
    for (int i = 0; text.GetLength() < units - 5; ++i)
        text += DistinctName(i) + L"、";
    return text + L"某某为嗣";
}

String KeywordRun(int units)
{
    return String(L"张三，李四长子，") + Repeat(L"字", units - 8);
}

String RepeatedKeywordValues(int units)
{
    return String(L"张三，李四长子") + Repeat(L"，号松亭", (units - 7) / 4);
}

String CommaRun(int units)
{
    return String(L"张三，李四长子") + Repeat(L"，", units - 9) + L"字甲";
}

String HeirSuffixRun(int units)
{
    return String(L"张三，李四长子，立某兼祧") + Repeat(L"嗣", units - 12);
}

String ManyHeirClauses(int units)
{
    String text = L"张三，李四长子";
    for (int i = 0; text.GetLength() < units - 7; ++i)
        text += String(L"，立") + DistinctName(i) + L"为嗣";
    return text;
}

String LongChildList(int units)
{
    // 16 covers the ten-unit head, the slash and up to five digits; each son takes three units.
    // For 2,000 units that is 661 sons, written 六六一.
    const int count = (units - 16) / 3;
    wchar_t number[16];
    // The count in Chinese digits, position by position (一二三 for 123).
    const wchar_t digits[] = L"○一二三四五六七八九";
    // Division yields the lowest digit first, hence the reversal below.
    int n = 0;
    wchar_t reversed[16];
    for (int v = count; v > 0; v /= 10)
        reversed[n++] = digits[v % 10];
    for (int i = 0; i < n; ++i)
        number[i] = reversed[n - 1 - i];
    number[n] = 0;
    String text = String(L"张三，李四长子，生子") + number + L"/";
    for (int i = 0; i < count; ++i)
        text += DistinctName(i) + L"/";
    return text;
}

String SeeTableRun(int units)
{
    return String(L"张三，李四长子，") + Repeat(L"详某", (units - 8) / 2);
}

}  // namespace

const Shape kShapes[] = {
    {"keywords, then a run of commas, then a keyword", KeywordsThenCommas},
    {"heir clause naming 某 again and again", HeirNameList},
    {"heir clause naming many different heirs", DistinctHeirNames},
    {"a run of one keyword (字字字...)", KeywordRun},
    {"one keyword with the same value again and again", RepeatedKeywordValues},
    {"a run of commas before a keyword", CommaRun},
    {"heir suffix with a run of 嗣", HeirSuffixRun},
    {"many heir clauses", ManyHeirClauses},
    {"a child list of many sons", LongChildList},
    {"a run of 详 without its 下", SeeTableRun},
};

// Derived from the table, so a new row needs no other edit here.
const int kShapeCount = static_cast<int>(sizeof(kShapes) / sizeof(kShapes[0]));

}  // namespace textshapes
