// Searches per second of the checker's and the parser's patterns over a
// 2,000-unit genealogy text, and compiles per second of era-row patterns.
// Run: scripts/wine-run <build>/tests/foundation/foundation_bench.exe

#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/RegExp.h"
#include "foundation/String.h"

namespace {

// One person's text, of the kind the live checker sees on every keystroke.
const wchar_t kPassage[] =
    L"张三，李四长子，字子明，号东山，行三。清康熙六十一年壬寅生，乾隆三年戊午卒，葬本里后山之原，"
    L"坐北朝南。少立志读书，邑庠生，性孝友，乡里称之。娶王氏，继配赵氏，生子二/甲/乙/，生女一/某适李氏/。"
    L"以胞弟乙之次子丙兼祧，详前世表。";

// The name is narrow text for printf and the pattern is wide for Compile. Both point at string
// literals, so copying or keeping a Bench needs no ownership.
struct Bench {
    const char* name;
    const wchar_t* pattern;
};

// The order matters: main picks rows 3 (punctuation boundary), 5 (heir clause) and 8 (relative
// words) by index for its later measurements. Add new rows at the end, or adjust those indices.
const Bench kBenches[] = {
    {"keyword [,]*名 (absent)", L"[，。、；]*名"},
    {"keyword [,]*[亦一]号", L"[，。、；]*[亦一]号"},
    {"keyword [,]*字", L"[，。、；]*字"},
    {"keyword boundary (row 26)",
     L"[※，。/|《》？；：‘’“”［］｛｝、（）\u3000…——－！～￥％·|]|(生[子女于於缺逸年庚卒终殁歿失不未])"},
    {"keyword boundary (row 28)", L"(([元原再继续又副一二三四五六付次发侧偏庶复]*[妣配娶妻室聘]))"},
    {"heir clause",
     L"[立抱以].*[^祠(有碑)(有茔)(有祠)，。！；※？,\\.].*"
     L"(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|([为承继兼爲][(祧*嗣)祧]曾*孙*))"},
    {"next child keyword", L"(([生养嗣祧继爱赘义]|(螟蛉))子)|([生养嗣祧继爱]女)"},
    {"see-table phrase",
     L"(表[详随])|([见详][前后])|([前后]详)|([名世细]表)|([详表]见)|(详情)|(详[生嗣]父)|"
     L"(详[^\n ，。！；※？、,\\.\\\\<^{&STYAMZJ\u0001殁葬/]+下)"},
    {"relative words",
     L"([胞亲族(从*堂)房内外义从长幼二三四五六七八九袂(出*继)嗣]*[兄弟])|([兼两二三四五六七八发]祧)|(（.*）)|"
     L"([女赘]*婿)|(外*甥)|([胞亲族堂从房内外][子侄])|(本姓侄)|(.*裔孙)|(.*后裔)|(.*支下)"},
    {"literal 螟蛉子 (absent)", L"螟蛉子"},
    {"era ^(清)*(圣祖)*(康熙)", L"^(清)*(圣祖)*(康熙)"},
};

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
    std::wstring built;
    while (built.size() < 2000) built += kPassage;
    // The loop overshoots by part of a passage; cutting back to exactly 2,000 units keeps the
    // figures comparable when the passage is edited.
    built.resize(2000);
    // The parsers hold their texts in String, searched over its length.
    const String text(built.c_str(), 2000);

    LARGE_INTEGER frequency, from, to;
    QueryPerformanceFrequency(&frequency);
    std::printf("text: %u UTF-16 units\n", static_cast<unsigned>(text.GetLength()));
    std::printf("A walk searches the whole text from 0, then on from each match's end, as the\n"
                "parser and the live checker do.\n\n");
    std::printf("%-28s %12s %12s %10s\n", "pattern", "us/walk", "searches/s", "matches");

    double walkTotal = 0;
    for (const Bench& bench : kBenches) {
        RegExp re;
        if (!re.Compile(bench.pattern)) {
            std::printf("%-28s does not compile\n", bench.name);
            return 1;
        }
        // Compiling stays outside the timed part. The clock is read once per 20 walks, so its own
        // cost hardly counts, and batches repeat until 0.3 seconds have passed. As the loop body
        // runs at least once, walks is 20 or more and the divisions below are sound.
        long searches = 0, matches = 0, walks = 0;
        double elapsed = 0;
        QueryPerformanceCounter(&from);
        do {
            for (int i = 0; i < 20; ++i) {
                int start = 0;
                while (start < text.GetLength() && re.Search(text, start)) {
                    ++matches;
                    ++searches;
                    // An empty match would leave the start where it is and loop forever, so the
                    // walk then steps one unit on: a match at 5 to 5 continues from 6, a match at
                    // 5 to 7 from 7.
                    start = re.matchEnd > re.matchStart ? re.matchEnd : re.matchStart + 1;
                }
                ++searches;  // the last, failing search
                ++walks;
            }
            QueryPerformanceCounter(&to);
            elapsed = Seconds(from, to, frequency);
        } while (elapsed < 0.3);
        // Average time of one walk in microseconds: 0.3 seconds over 6,000 walks gives 50. These
        // averages add up to the closing total for all patterns.
        double perWalk = elapsed / walks * 1e6;
        walkTotal += perWalk;
        std::printf("%-28s %12.1f %12.0f %10ld\n", bench.name, perWalk, searches / elapsed, matches / walks);
    }
    std::printf("\nall %u patterns once over the text: %.0f us\n",
                static_cast<unsigned>(sizeof(kBenches) / sizeof(kBenches[0])), walkTotal);

    // The same walk over a plain wide text, measured on every search.
    {
        // The constructor's compile needs no check here, since the table loop has already compiled
        // the same pattern and ends the program on a failure.
        RegExp re(kBenches[3].pattern);
        long walks = 0;
        double elapsed = 0;
        QueryPerformanceCounter(&from);
        do {
            for (int i = 0; i < 20; ++i, ++walks)
                for (int start = 0; start < 2000 && re.Search(built.c_str(), start);)
                    start = re.matchEnd > re.matchStart ? re.matchEnd : re.matchStart + 1;
            QueryPerformanceCounter(&to);
            elapsed = Seconds(from, to, frequency);
        } while (elapsed < 0.3);
        std::printf("%s over a wchar_t text: %.1f us/walk\n", kBenches[3].name, elapsed / walks * 1e6);
    }
    // The heir clause's worst case: many openers and no clause end after them.
    {
        RegExp re(kBenches[5].pattern);
        std::wstring openers = L"以甲兼祧";
        while (openers.size() < 2000) openers += L"立某";
        // The text is 4 units plus 998 times 2, which makes 2,000 and explains the 998 in the
        // printed line. Searching from index 4 skips the one complete clause at the front; from 0
        // the search would succeed at once.
        const String hopeless(openers.c_str());
        long searches = 0;
        double elapsed = 0;
        QueryPerformanceCounter(&from);
        do {
            for (int i = 0; i < 20; ++i, ++searches) re.Search(hopeless, 4);
            QueryPerformanceCounter(&to);
            elapsed = Seconds(from, to, frequency);
        } while (elapsed < 0.3);
        std::printf("heir clause, 998 openers and no clause end: %.1f us/search\n", elapsed / searches * 1e6);
    }
    // The relative words are stripped from a short clause, not a whole text.
    {
        RegExp re(kBenches[8].pattern);
        const String clause(L"立胞兄某甲之子某乙为嗣");
        long searches = 0;
        double elapsed = 0;
        QueryPerformanceCounter(&from);
        do {
            // A search of 11 units is short, so a batch holds 1,000 of them between two clock
            // readings instead of 20.
            for (int i = 0; i < 1000; ++i, ++searches) re.Search(clause, 0);
            QueryPerformanceCounter(&to);
            elapsed = Seconds(from, to, frequency);
        } while (elapsed < 0.3);
        std::printf("%s over an 11-unit clause: %.2f us/search\n", kBenches[8].name, elapsed / searches * 1e6);
    }

    // The era lookup compiles a row's pattern and tries it at one position.
    const wchar_t* era = L"^(大清|清)*(圣祖|仁皇帝)*(康熙)";
    long compiles = 0;
    QueryPerformanceCounter(&from);
    double elapsed = 0;
    do {
        // The RegExp is built and destroyed inside the loop on purpose, so compiling and freeing
        // are part of the measured time. The text starts with the era name itself, so both
        // optional groups match nothing and the anchored search succeeds at index 0.
        for (int i = 0; i < 1000; ++i) {
            RegExp re(era);
            re.Search(L"康熙六十一年壬寅生", 0);
            ++compiles;
        }
        QueryPerformanceCounter(&to);
        elapsed = Seconds(from, to, frequency);
    } while (elapsed < 0.4);
    // The second figure scales the rate to 800 rows in milliseconds: at 100,000 per second, 800
    // rows take 8 ms.
    std::printf("compile + anchored search of an era row: %.0f per second (%.1f ms for 800 rows)\n",
                compiles / elapsed, 800.0 / (compiles / elapsed) * 1e3);
    return 0;
}
