// Speed of the genealogy-text parser, which the entry editor runs on every
// keystroke: a typical text and a long one, the throughput over many
// generated texts, the worst case of a long text full of 立 and 以 that
// never reaches a heir suffix, and the shapes of text that a naive reading
// makes quadratic (runs of one keyword or comma, long heir lists), at 2,000
// units and beyond.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/RegExp.h"
#include "foundation/String.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/ParseTables.h"
#include "support/TestSupport.h"
#include "TextShapes.h"

namespace {

// A fixed generator, so that every run measures the same texts.
unsigned g_seed = 19491001;
unsigned Next(unsigned range)
{
    g_seed = g_seed * 1103515245u + 12345u;
    return (g_seed >> 8) % range;
}

const wchar_t kNameUnits[] = L"德文承启绍光宗世永嘉泽瑞祥华彬炳志远明昌茂林宽厚润福寿康宁安国邦家兴";
const wchar_t kDaughterUnits[] = L"秀淑英兰梅玉珍凤桂芳";
const wchar_t* const kSurnames[] = {L"王", L"李", L"张", L"刘", L"陈", L"杨", L"赵", L"周", L"吴", L"徐"};
const wchar_t* const kOrders[] = {L"长子", L"次子", L"三子", L"四子", L"幼子", L"长女", L"次女", L"嗣子"};
const wchar_t* const kCounts[] = {L"一", L"二", L"三", L"四", L"五"};
const wchar_t* const kEras[] = {L"乾隆", L"嘉庆", L"道光", L"咸丰", L"同治", L"光绪", L"宣统", L"民国"};
// Sentences of a life story, free text to the parser.
const wchar_t* const kStory[] = {
    L"公少孤，事母至孝，晨昏定省，未尝少懈。家贫，昼耕夜读，手不释卷。",
    L"道光年间，岁大饥，公倾家所有，设粥厂于村口，全活甚众，乡人至今称道不衰。",
    L"咸丰初，粤匪窜扰，公率族中子弟筑堡自卫，保全一方，邑侯嘉之，给匾旌表。",
    L"晚年杜门谢客，以课子孙为乐，常训之曰：读书明理，耕田养家，勿负祖宗之训。",
    L"性慷慨，乐善好施，族中贫乏者多赖其周济，乡里称之。",
};

String Unit(const wchar_t* units)
{
    return String(units[Next(static_cast<unsigned>(wcslen(units)))], 1);
}

// Two-unit names that differ from every name given so far in this text.
String FreshName(std::vector<String>& used, const wchar_t* units)
{
    for (;;) {
        String name = Unit(units) + Unit(units);
        bool seen = false;
        for (const String& other : used)
            seen = seen || other == name;
        if (!seen) {
            used.push_back(name);
            return name;
        }
    }
}

String Date()
{
    return String(kEras[Next(8)]) + kCounts[Next(5)] + L"年" + kCounts[Next(5)] + L"月初" +
           kCounts[Next(5)] + L"日";
}

String ChildGroup(const wchar_t* keyword, int count, std::vector<String>& used, const wchar_t* units,
                  bool married)
{
    String group = keyword;
    group += kCounts[count - 1];
    group += L"/";
    for (int i = 0; i < count; ++i) {
        group += FreshName(used, units);
        if (married && Next(2))
            group += String(L"适") + kSurnames[Next(10)];
        group += L"/";
    }
    return group;
}

// One person's text as clan books have them: name, father and relation,
// perhaps courtesy names, dates, a wife, children and a heir clause.
String GeneratedText()
{
    std::vector<String> used;
    String text = FreshName(used, kNameUnits);
    text += L"，";
    text += FreshName(used, kNameUnits);
    text += kOrders[Next(8)];
    if (Next(3))
        text += String(L"，字") + FreshName(used, kNameUnits);
    if (Next(2))
        text += String(L"，号") + FreshName(used, kNameUnits);
    if (Next(4) == 0)
        text += String(L"，行") + kCounts[Next(5)];
    text += L"。";
    if (Next(3))
        text += String(L"生于") + Date() + L"，殁于" + Date() + L"，葬本村后山。";
    for (unsigned i = Next(3); i > 0; --i)
        text += kStory[Next(5)];
    if (Next(4)) {
        text += String(L"配") + kSurnames[Next(10)] + L"氏";
        if (Next(2))
            text += String(L"，生于") + Date();
        text += L"。";
    }
    unsigned shape = Next(6);
    if (shape == 0) {
        text += L"无出，立胞弟";
        text += FreshName(used, kNameUnits);
        text += L"之子";
        text += FreshName(used, kNameUnits);
        text += L"为嗣。";
    } else if (shape == 1) {
        text += L"详见下表。";
    } else {
        text += ChildGroup(L"生子", 1 + Next(4), used, kNameUnits, false);
        if (Next(2))
            text += String(L"，") + ChildGroup(L"生女", 1 + Next(3), used, kDaughterUnits, true);
        if (Next(5) == 0)
            text += String(L"，继配") + kSurnames[Next(10)] + L"氏" +
                    ChildGroup(L"生子", 1 + Next(2), used, kNameUnits, false);
        text += L"。";
    }
    return text;
}

// About 300 characters: a full entry with dates, burial, two wives and
// children.
const wchar_t kTypical[] =
    L"世昌，德茂长子，字永兴，号松亭，行三。生于清道光十二年壬辰三月初六日辰时，"
    L"殁于光绪二十年甲午九月十二日戌时，享年六十三岁，葬本村后山祖茔之侧，坐北朝南。"
    L"公幼而颖悟，长而好学，屡试不售，遂弃儒经商，往来于汉口、九江之间，家道由是日隆。"
    L"性慷慨，乐善好施，族中贫乏者多赖其周济，乡里称之。修宗祠，置祭田，族人德之。"
    L"元配王氏，生于道光十五年乙未五月十八日，殁于光绪三十年甲辰，葬同穴。"
    L"继配李氏，生于咸丰三年癸丑，殁于民国五年丙辰。"
    L"王氏生子三/文华/文彬/文炳/，生女二/秀英适李/秀兰适张/；"
    L"李氏生子一/文焕/，生女一/秀梅适本邑刘氏/。"
    L"文彬出继胞兄世隆为嗣，文炳早殇，详见下表。";

String LongText()
{
    // A long life story (about 2,000 characters) with the children at the end.
    String text = L"德润，茂林长子，字泽民，号松涛。"
                  L"生于清嘉庆二十年乙亥正月十五日，殁于光绪五年己卯八月初三日，享寿六十五岁。";
    while (text.GetLength() < 1880)
        text += kStory[Next(5)];
    text += L"配王氏，生子三/承志/承德/承业/，生女二/淑贞适周/淑英适吴/。";
    return text;
}

// 2,000 units with 200 立 and 以 and no heir suffix anywhere: every 立 opens
// a clause attempt that never closes.
String WorstText()
{
    String text = L"德润，茂林长子，";
    // Ten units each, the opener first, so that cutting the last piece short
    // keeps it.
    const wchar_t* const pieces[] = {L"立志于学，乡里称善。", L"以孝闻名，族人敬之。",
                                     L"立品端方，人皆称之。", L"以德服人，远近咸服。"};
    for (int i = 0; i < 200; ++i)
        text += pieces[Next(4)];
    return text.Left(2000);
}

double ParseSeconds(const String& source, int repeats, bool* parsed, int* code);

double BestParseSeconds(const String& text)
{
    bool parsed = false;
    int code = 0;
    return textshapes::BestSeconds([&] { ParseSeconds(text, 1, &parsed, &code); });
}

void ReportShapes()
{
    std::printf("shapes (goal: < 5 ms at 2,000 units, time growing no faster than n log n, about 2.2x "
                "per doubling):\n");
    for (int i = 0; i < textshapes::kShapeCount; ++i) {
        const textshapes::Shape& shape = textshapes::kShapes[i];
        std::printf("  %s:", shape.name);
        double previous = 0;
        for (int units : {2000, 4000, 8000, 16000}) {
            String text = shape.make(units);
            bool parsed = false;
            int code = 0;
            if (ParseSeconds(text, 1, &parsed, &code) > 1.0) {
                std::printf(" %d: over 1 s, stopped\n", text.GetLength());
                break;
            }
            double each = BestParseSeconds(text);
            std::printf(" %d: %.3f ms", text.GetLength(), each * 1000.0);
            if (previous > 0)
                std::printf(" (x%.1f)", each / previous);
            if (units == 2000)
                std::printf(" [%s]", parsed ? "parsed" : ("error " + std::to_string(code)).c_str());
            std::printf(units == 16000 ? "\n" : ";");
            previous = each;
        }
    }
}

double ParseSeconds(const String& source, int repeats, bool* parsed, int* code)
{
    double start = testsupport::NowSeconds();
    for (int i = 0; i < repeats; ++i) {
        String text = source;
        ParsedEntry record;
        EntryParser parser;
        *parsed = parser.Parse(text, record, 0);
        *code = parser.code;
    }
    return (testsupport::NowSeconds() - start) / repeats;
}

void Report(const char* label, const String& text, int repeats, double goalMs)
{
    bool parsed = false;
    int code = 0;
    double each = ParseSeconds(text, repeats, &parsed, &code);
    std::printf("%s: %d units, %s, %.3f ms per parse (goal < %.0f ms)\n", label, text.GetLength(),
                parsed ? "parsed" : (code ? "refused" : "failed"), each * 1000.0, goalMs);
    if (!parsed)
        std::printf("  (error %d)\n", code);
}

}  // namespace

int RunParserBench()
{
    double start = testsupport::NowSeconds();
    {
        String text = L"张三，李四长子";
        ParsedEntry record;
        EntryParser parser;
        parser.Parse(text, record, 0);
    }
    std::printf("first parse (compiles the patterns): %.2f ms\n", (testsupport::NowSeconds() - start) * 1000.0);

    Report("typical text", kTypical, 2000, 1);
    Report("long text", LongText(), 200, 10);

    const int kCount = 50000;
    std::vector<String> texts;
    texts.reserve(kCount);
    long long units = 0;
    for (int i = 0; i < kCount; ++i) {
        texts.push_back(GeneratedText());
        units += texts.back().GetLength();
    }
    int accepted = 0;
    int sons = 0;
    start = testsupport::NowSeconds();
    for (const String& source : texts) {
        String text = source;
        ParsedEntry record;
        EntryParser parser;
        if (parser.Parse(text, record, 0)) {
            ++accepted;
            sons += record.sonGroups[0].CountChar(L'/');
        }
    }
    double elapsed = testsupport::NowSeconds() - start;
    std::printf("generated texts: %d (%.0f units on average) in %.3f s: %.0f texts per second "
                "(goal > 20000); %d parsed (checksum %d)\n",
                kCount, static_cast<double>(units) / kCount, elapsed, kCount / elapsed, accepted, sons);

    String worst = WorstText();
    int openers = worst.CountChar(L'立') + worst.CountChar(L'以');
    bool parsed = false;
    int code = 0;
    double each = ParseSeconds(worst, 20, &parsed, &code);
    std::printf("worst case: %d units, %d of 立/以, no heir suffix: %s, %.3f ms per parse (goal < 50 ms)\n",
                worst.GetLength(), openers, parsed ? "parsed" : "refused", each * 1000.0);

    // What the pre-check saves: the heir-clause search alone, without it, on
    // the same text (each opener costs the square of the rest of the text).
    RegExp clause(HeirClausePattern);
    for (int length : {500, 1000, 2000}) {
        String part = worst.Left(length);
        start = testsupport::NowSeconds();
        bool found = clause.Search(part, 0);
        std::printf("  without the pre-check, one heir-clause search over the first %d units "
                    "(%d of 立/以): %.1f ms%s\n",
                    part.GetLength(), part.CountChar(L'立') + part.CountChar(L'以'),
                    (testsupport::NowSeconds() - start) * 1000.0, found ? " (found a clause!)" : "");
    }

    ReportShapes();

    // Every clause adds one heir to the same list, far past any real text.
    std::printf("many heir clauses of one list (立某兼祧 again and again; growing linearly):");
    double previous = 0;
    for (int units : {16000, 64000, 256000}) {
        const String text = String(L"张三，李四长子，") + textshapes::Repeat(L"立某兼祧", (units - 8) / 4);
        const double each = ParseSeconds(text, 1, &parsed, &code);
        std::printf(" %d: %.1f ms", text.GetLength(), each * 1000.0);
        if (previous > 0)
            std::printf(" (x%.1f)", each / previous);
        std::printf(units == 256000 ? " [error %d]\n" : ";", code);
        previous = each;
        if (each > 5.0) {
            std::printf(" over 5 s, stopped\n");
            break;
        }
    }
    return 0;
}
