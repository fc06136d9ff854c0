// Speed of the era calendar on the phrases the entry editor sees: how many
// dating phrases it converts per second, the slowest phrase of an unknown
// era (one that no row takes, so that every candidate row is tried), and the
// shapes of a long pasted selection: a run of one dynasty's name before its
// era and a long tail, and runs of brackets and noise words.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "foundation/RegExp.h"
#include "foundation/String.h"
#include "genealogy/text/ChineseNumber.h"
#include "genealogy/text/EraCalendar.h"
#include "genealogy/text/EraTable.h"
#include "support/TestSupport.h"
#include "TextShapes.h"

namespace {

// A fixed generator, so that every run measures the same phrases.
unsigned g_seed = 20240601;
unsigned Next(unsigned range) {
    g_seed = g_seed * 1103515245u + 12345u;
    return (g_seed >> 8) % range;
}

String Digits(int value, bool tens) {
    wchar_t buffer[8];
    FormatChineseNumber(value, buffer, tens);
    return String(buffer);
}

const wchar_t* const kSuffixes[] = {L"", L"生", L"卒", L"（壬寅）生", L"娶"};

String QingWithNumber() {
    const int row = 94 + static_cast<int>(Next(13));  // 天命 to 宣统
    const EraRow& r = EraTable[row];
    const int year = r.first + static_cast<int>(Next(r.last - r.first + 1));
    return String(r.era) + EraCalendar::FormatEraYear(year, row) + kSuffixes[Next(5)];
}

String Sexagenary() {
    static const wchar_t* const kEras[] = {L"乾隆", L"嘉庆", L"道光", L"光绪", L"同治", L"咸丰", L"顺治", L"万历"};
    String name;
    EraCalendar::FormatSexagenary(1900 + static_cast<int>(Next(60)), name);
    return String(kEras[Next(8)]) + name + L"年" + kSuffixes[Next(3)];
}

String Minguo() {
    return String(L"民国") + Digits(1 + static_cast<int>(Next(37)), Next(2) == 0) + L"年" + kSuffixes[Next(3)];
}

String Gregorian() {
    return Digits(1900 + static_cast<int>(Next(120)), false) + L"年";
}

String UnknownOrVague() {
    static const wchar_t* const kPhrases[] = {
        L"某年", L"康熙年间", L"约乾隆十年", L"吉日年", L"大哈哈三年", L"无名十年", L"甲乙年间",
        L"公元", L"太阳五年", L"王某元年", L"生于某年", L"民年",
    };
    return kPhrases[Next(12)];
}

std::vector<String> MixedPhrases(int count) {
    std::vector<String> phrases;
    phrases.reserve(count);
    for (int i = 0; i < count; ++i) {
        const unsigned kind = Next(10);
        if (kind < 4) phrases.push_back(QingWithNumber());
        else if (kind < 6) phrases.push_back(Sexagenary());
        else if (kind < 7) phrases.push_back(Minguo());
        else if (kind < 8) phrases.push_back(Gregorian());
        else phrases.push_back(UnknownOrVague());
    }
    return phrases;
}

// Phrases no row takes, each beginning with a unit that starts some row, so
// that every row that could begin there is tried and fails.
std::vector<String> UnknownEraPhrases() {
    std::vector<String> phrases;
    std::vector<wchar_t> seen;
    for (int row = 0; row < EraSearchedRows; ++row) {
        for (const wchar_t* part : {EraTable[row].dynasty, EraTable[row].emperor, EraTable[row].era}) {
            if (!part || !part[0]) continue;
            wchar_t first = part[0];
            if (first == L'(' || first == L'[') first = part[1];
            bool known = false;
            for (wchar_t s : seen) known = known || s == first;
            if (known) continue;
            seen.push_back(first);
            phrases.push_back(String(first, 1) + L"哈哈哈三年");
        }
    }
    return phrases;
}

// dynasty again and again over half the units, its era, then a run of 元
// that no year number reads, up to the year marker.
String DynastyRun(const wchar_t* dynasty, const wchar_t* era, int units) {
    const int dynastyLength = static_cast<int>(wcslen(dynasty));
    String text = textshapes::Repeat(dynasty, units / 2 / dynastyLength) + era;
    return text + textshapes::Repeat(L"元", units - text.GetLength() - 1) + L"年";
}

String SongRun(int units) { return DynastyRun(L"宋", L"建隆", units); }
String QingRun(int units) { return DynastyRun(L"清", L"康熙", units); }
String WeiRun(int units) { return DynastyRun(L"北魏", L"太平真君", units); }

// A run of 唐 before 开元, whose 元 ends the name, and a long note with the
// sexagenary before 年: the whole name is read to see that no year number
// follows it.
String TangNote(int units) {
    const String text = textshapes::Repeat(L"唐", units / 2) + L"开元（癸丑";
    return text + textshapes::Repeat(L"注", units - text.GetLength() - 2) + L"）年";
}

// Brackets that no "）" closes, then noise words, each of which a cut of the
// one before it brings to the front.
String NoiseRun(int units) {
    return textshapes::Repeat(L"（", units / 2) + textshapes::Repeat(L"公元", units / 4) + L"年";
}

// A note between the year number and its 年: long, deep, and one that
// nothing closes.
String LongNote(int units) {
    return L"康熙六十一（" + textshapes::Repeat(L"注", units - 8) + L"）年";
}
String DeepNote(int units) {
    return L"康熙六十一" + textshapes::Repeat(L"（", (units - 6) / 2) + textshapes::Repeat(L"）", (units - 6) / 2) + L"年";
}
String UnclosedNote(int units) {
    return L"康熙六十一" + textshapes::Repeat(L"（", units - 6) + L"年";
}

int Convert(const String& phrase) {
    DatePhrase out{};
    return EraCalendar::ParseDatePhrase(phrase, &out);
}

void ReportShapes() {
    const struct {
        const char* name;
        String (*make)(int units);
    } kShapes[] = {
        {"宋 run, 建隆, a run of 元", SongRun},
        {"清 run, 康熙, a run of 元", QingRun},
        {"北魏 run, 太平真君, a run of 元", WeiRun},
        {"唐 run, 开元, a long note, 年", TangNote},
        {"unclosed （ run, 公元 run", NoiseRun},
        {"康熙六十一, a long note, 年", LongNote},
        {"康熙六十一, nested notes, 年", DeepNote},
        {"康熙六十一, unclosed （ run, 年", UnclosedNote},
    };
    std::printf("phrase shapes (goal: < 1 ms at 2,000 units, about 2x per doubling):\n");
    for (const auto& shape : kShapes) {
        std::printf("  %s:", shape.name);
        double previous = 0;
        for (int units : {2000, 4000, 8000, 16000}) {
            const String phrase = shape.make(units);
            const double start = testsupport::NowSeconds();
            const int result = Convert(phrase);
            if (testsupport::NowSeconds() - start > 2.0) {
                std::printf(" %d: over 2 s, stopped\n", phrase.GetLength());
                break;
            }
            const double each = textshapes::BestSeconds([&] { Convert(phrase); });
            std::printf(" %d: %.3f ms", phrase.GetLength(), each * 1000.0);
            if (previous > 0) std::printf(" (x%.1f)", each / previous);
            if (units == 2000) std::printf(" [%d]", result);
            std::printf(units == 16000 ? "\n" : ";");
            previous = each;
        }
    }
}

}  // namespace

int RunEraBench() {
    double start = testsupport::NowSeconds();
    EraCalendar::ParseDatePhrase(L"康熙元年", nullptr);
    std::printf("first conversion (compiles the %d era rows): %.2f ms\n", EraSearchedRows,
                (testsupport::NowSeconds() - start) * 1000.0);

    const int kCount = 100000;
    std::vector<String> phrases = MixedPhrases(kCount);
    long long checksum = 0;
    int years = 0;
    start = testsupport::NowSeconds();
    for (const String& phrase : phrases) {
        DatePhrase out{};
        int year = EraCalendar::ParseDatePhrase(phrase, &out);
        if (year > -100000) {
            ++years;
            checksum += year;
        }
    }
    const double elapsed = testsupport::NowSeconds() - start;
    std::printf("mixed phrases: %d converted in %.3f s: %.0f conversions per second (goal > 50000); "
                "%d gave a year (checksum %lld)\n",
                kCount, elapsed, kCount / elapsed, years, checksum);

    std::vector<String> unknown = UnknownEraPhrases();
    double worst = 0;
    String worstPhrase;
    const int kRepeats = 200;
    for (const String& phrase : unknown) {
        start = testsupport::NowSeconds();
        int result = 0;
        for (int i = 0; i < kRepeats; ++i) result = EraCalendar::ParseDatePhrase(phrase, nullptr);
        const double each = (testsupport::NowSeconds() - start) / kRepeats;
        if (result > -100000) std::printf("unexpected year %d for an unknown era\n", result);
        if (each > worst) {
            worst = each;
            worstPhrase = phrase;
        }
    }
    char utf8[64] = {};
    WideCharToMultiByte(CP_UTF8, 0, worstPhrase, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
    std::printf("unknown-era phrases: %zu tried; worst %s: %.1f us per phrase (goal < 1000 us)\n",
                unknown.size(), utf8, worst * 1e6);

    // The calendar skips rows whose first unit cannot begin the phrase. Without
    // that, an unknown era runs every row's program: the bound it stays under.
    std::vector<RegExp> rows(EraSearchedRows);
    for (int row = 0; row < EraSearchedRows; ++row) EraCalendar::BuildEraRegex(row, rows[row]);
    double worstAll = 0;
    for (const String& phrase : unknown) {
        start = testsupport::NowSeconds();
        int matches = 0;
        for (int i = 0; i < kRepeats; ++i) {
            for (RegExp& regex : rows) matches += regex.Search(phrase, 0) ? 1 : 0;
        }
        const double each = (testsupport::NowSeconds() - start) / kRepeats;
        if (matches) std::printf("unexpected row match for an unknown era\n");
        if (each > worstAll) worstAll = each;
    }
    std::printf("unknown era against every row's program: worst %.1f us per phrase\n", worstAll * 1e6);

    ReportShapes();
    return 0;
}
