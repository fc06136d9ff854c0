#include "genealogy/text/EraCalendar.h"

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RegExp.h"
#include "genealogy/text/ChineseNumber.h"
#include "genealogy/text/EraPatterns.h"
#include "genealogy/text/EraTable.h"

namespace {

// Indexed by (year + 840) mod 10 and mod 12: 1 BC (-1) is 庚申.
const wchar_t kStemNames[] = L"庚辛壬癸甲乙丙丁戊己";
const wchar_t kBranchNames[] = L"申酉戌亥子丑寅卯辰巳午未";
// In cycle order, 甲子 first.
const wchar_t kCycleStems[] = L"甲乙丙丁戊己庚辛壬癸";
const wchar_t kCycleBranches[] = L"子丑寅卯辰巳午未申酉戌亥";

const wchar_t kYearMarkerPattern[] =
    L"(([甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]年?)|年)(岁次)?"
    L"([甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥])?";
const wchar_t kStemBranchPattern[] = L"[甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]";

const wchar_t kGregorianUnits[] = L"123456789１２３４５６７８９0０O○Ｏ〇一二三四五六七八九零";
const wchar_t kChineseDigits[] = L"一二三四五六七八九";
const wchar_t kYearNumberStarts[] = L"元十一二三四五六七八九廿卅";
// The units a year number, Chinese or Gregorian, may end with.
const wchar_t kYearNumberEnds[] = L"元十廿卅百零〇○Ｏ一二三四五六七八九0123456789０１２３４５６７８９O";
// The zeros of a year number written digit by digit.
const wchar_t kZeros[] = L"零〇○Ｏ";

// Years past this are outside every era; it keeps a long digit run from
// overflowing on its way to the bound check.
const long long kYearNumberLimit = 100000;

int NonNegativeMod(int value, int divisor) {
    int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

bool IsEmpty(const wchar_t* text) { return !text || !*text; }

bool Contains(const wchar_t* set, wchar_t unit) {
    for (; *set; ++set) {
        if (*set == unit) return true;
    }
    return false;
}

EraPatterns& Patterns() {
    static std::unique_ptr<EraPatterns> patterns(new EraPatterns);
    return *patterns;
}

// The row a text names, and how many of its units the era takes. Rows are
// searched in table order, but an earlier row that takes fewer units does not
// hide a later one that reads more of what was written (太平 and 太平真君):
// the longest match wins, and among equals the earliest row, as before.
int FindEraRow(const String& text, int& matchLength) {
    return Patterns().FindRow(text.c_str(), text.GetLength(), matchLength);
}

RegExp& CachedRegex(int which) {
    static RegExp yearMarker(kYearMarkerPattern);
    static RegExp stemBranch(kStemBranchPattern);
    return which == 0 ? yearMarker : stemBranch;
}

// Whether first and second, followed by after, are a noise word of a dating
// phrase (公元, 公历, 农历, 岁次). 公元年 is a duke's first year (鲁隐公元年),
// not the Gregorian prefix.
bool IsNoiseWord(wchar_t first, wchar_t second, wchar_t after) {
    switch (first) {
    case L'公': return (second == L'元' && after != L'年') || second == L'历';
    case L'农': return second == L'历';
    case L'岁': return second == L'次';
    default: return false;
    }
}

// Cuts the noise words and the bracketed notes (from a "（" to the first "）"
// after it) out of text and returns how many units went. A cut can join the
// units around it into a new word (公（注）元), so the leftmost is cut again
// and again; the units before a cut stay as they were, except the one right
// before it, and a "（" with no "）" after it never gets one. So one scan
// does it: each unit is taken when it begins nothing, and a word made across
// a cut is seen when its second unit comes.
int CutNoise(String& text) {
    const int length = text.GetLength();
    std::vector<int> closeAfter(static_cast<size_t>(length), -1);  // the first "）" behind each unit
    for (int at = length - 1, close = -1; at >= 0; --at) {
        closeAfter[at] = close;
        if (text[at] == L'）') close = at;
    }
    std::wstring kept;
    kept.reserve(static_cast<size_t>(length));
    int cut = 0;
    for (int at = 0; at < length;) {
        const wchar_t unit = text[at];
        if (!kept.empty() && IsNoiseWord(kept.back(), unit, text[at + 1])) {
            kept.pop_back();
            cut += 2;
            ++at;
        } else if (unit == L'（' && closeAfter[at] >= 0) {
            cut += closeAfter[at] - at + 1;
            at = closeAfter[at] + 1;
        } else {
            kept += unit;
            ++at;
        }
    }
    if (cut > 0) text = String(kept.data(), static_cast<int>(kept.size()));
    return cut;
}

bool IsOpening(wchar_t unit) { return unit == L'（' || unit == L'('; }
bool IsClosing(wchar_t unit) { return unit == L'）' || unit == L')'; }

// Whether a year marker, a 年 or a stem-branch pair, begins before end.
bool MarkerBefore(const String& text, int end) {
    for (int at = 0; at < end; ++at) {
        if (text[at] == L'年' || (Contains(kCycleStems, text[at]) && Contains(kCycleBranches, text[at + 1]))) {
            return true;
        }
    }
    return false;
}

// Whether the units before end are an era's name and nothing more (开元,
// 唐开元, 元至元). A 元 ends era names as well as year numbers: 开元 holds
// no number, 开元元 holds 元. The name is read as the era text will be.
bool EraNameAlone(const String& text, int end) {
    String name = text.Left(end);
    CutNoise(name);
    String simplified;
    ToSimplifiedChinese(simplified, name, name.GetLength());
    int length = 0;
    return FindEraRow(simplified, length) >= 0 && length == simplified.GetLength();
}

// Cuts what stands between a year number and its 年, a run of spaces and
// bracketed notes (康熙六十一（壬寅）年, 康熙六十一 年), and returns how many
// units went. Left in, the sexagenary of such a note would be taken for the
// year marker and the number would never be read. A note runs to the
// bracket that closes it, either kind closing either kind, as people type
// them. Only the run before the first 年 outside a note goes, and only when
// a year number ends right before it and no marker comes before the run: a
// note anywhere else keeps the reading it had (开元（癸丑）年 is read by its
// sexagenary, as 乾隆（丙辰）年 is). The ideographic space is no such space:
// these texts leave it where a character is not known.
int CutNoteBeforeYear(String& text) {
    const wchar_t* units = text.c_str();
    int depth = 0;  // brackets open at the unit
    int run = -1;   // where the run of spaces and notes began, -1 outside one
    for (int at = 0; units[at]; ++at) {
        const wchar_t unit = units[at];
        if (depth > 0) {
            if (IsOpening(unit)) ++depth;
            else if (IsClosing(unit)) --depth;
        } else if (unit == L'年') {
            if (run <= 0 || !Contains(kYearNumberEnds, text[run - 1]) || MarkerBefore(text, run) ||
                EraNameAlone(text, run)) {
                return 0;
            }
            text = text.Left(run) + text.Mid(at);
            return at - run;
        } else if (IsOpening(unit) || unit == L' ' || unit == L'\u00A0') {
            if (run < 0) run = at;
            if (IsOpening(unit)) depth = 1;
        } else {
            run = -1;
        }
    }
    return 0;
}

// 1 to 9 for 一 to 九, 0 for any other unit.
int DigitValue(wchar_t unit) {
    const wchar_t* digit = unit ? wcschr(kChineseDigits, unit) : nullptr;
    return digit ? static_cast<int>(digit - kChineseDigits) + 1 : 0;
}

bool IsZero(wchar_t unit) { return unit && wcschr(kZeros, unit) != nullptr; }

// The value of a whole year number: 元; digits one place each, with the
// zeros among them (二○ is 20, 一〇〇 is 100, as the editor writes typed
// digits); or 十, 廿 or 卅 with a digit before and after (六十一, 廿三, 十有五),
// after a number of hundreds (一百零一, 一百二十). False for anything else: a
// number read only in part is a smaller year, which a user takes for the
// right one.
bool ReadYearNumber(const String& t, long long& value) {
    const int length = t.GetLength();
    if (t == L"元") {
        value = 1;
        return true;
    }
    if (DigitValue(t[0])) {
        int at = 0;
        value = 0;
        for (; at < length && (DigitValue(t[at]) || IsZero(t[at])); ++at) {
            if (value < kYearNumberLimit) value = value * 10 + DigitValue(t[at]);
        }
        if (at == length) return true;
    }

    int at = 0;
    value = 0;
    bool hundreds = false;
    if (DigitValue(t[0]) && t[1] == L'百') {
        value = 100 * DigitValue(t[0]);
        at = 2;
        hundreds = true;
        if (at == length) return true;
        if (IsZero(t[at])) {  // 一百零五
            value += DigitValue(t[at + 1]);
            return at + 2 == length && DigitValue(t[at + 1]);
        }
    }
    int tens = 0;
    if (t[at] == L'十' || t[at] == L'廿' || t[at] == L'卅') {
        tens = t[at] == L'十' ? 1 : t[at] == L'廿' ? 2 : 3;
        ++at;
    } else if (DigitValue(t[at]) && t[at + 1] == L'十') {
        tens = DigitValue(t[at]);
        at += 2;
    }
    // After hundreds a lone digit (一百五) could be 105 or 150.
    if (!tens && hundreds) return false;
    value += 10 * tens;
    if (at < length && t[at] == L'有') ++at;
    if (at < length && DigitValue(t[at])) {
        value += DigitValue(t[at]);
        ++at;
    } else if (at > 0 && t[at - 1] == L'有') {
        return false;
    }
    return tens && at == length;
}

String SexagenaryName(int year) {
    String name;
    EraCalendar::FormatSexagenary(year, name);
    return name;
}

// The year of t, Gregorian digits (a PRC form already made so); t is no
// longer than a year's four digits.
int GregorianYear(const String& t, const wchar_t* sexagenary, DatePhrase* out) {
    // 建国年 holds no year at all; reading its empty digits as year 0
    // would put a made-up date into the genealogy.
    if (t.IsEmpty()) return sexagenary ? EraBadNumber : EraVague;
    if (t.GetLength() > 4) return EraNoDate;
    int year = 0;
    for (int i = 0; i < t.GetLength(); ++i) {
        const wchar_t u = t[i];
        if (!Contains(kGregorianUnits, u)) return EraBadNumber;
        int digit = 0;
        if (u >= L'1' && u <= L'9') digit = u - L'0';
        else if (u >= L'１' && u <= L'９') digit = u - L'０';
        else if (const wchar_t* d = wcschr(kChineseDigits, u)) digit = static_cast<int>(d - kChineseDigits) + 1;
        year = year * 10 + digit;
    }
    if (out) {
        out->eraText = String(L"公元") + t + L"年";
        out->gregorian = 1;
    }
    return year;
}

// The year of t, which begins with 民国.
int MinguoYear(const String& t, const wchar_t* sexagenary, DatePhrase* out) {
    const int year = EraCalendar::ParseYearNumber(t.Mid(2), 1911, sexagenary, 1949);
    if (year > EraNoDate && out) {
        out->eraText = String(L"民国") + EraCalendar::FormatEraYear(year, EraRowMinguo);
        out->gregorian = 0;
    }
    return year;
}

// The year of t by row's years, the row's pattern taking length units.
int YearInRow(const String& t, int length, int row, const wchar_t* sexagenary) {
    const EraRow& r = EraTable[row];
    return EraCalendar::ParseYearNumber(t.Mid(length), r.first - 1, sexagenary, r.last + r.grace);
}

// The year of t read against the era rows.
int EraRowYear(const String& t, const wchar_t* sexagenary, DatePhrase* out) {
    if (sexagenary && wcsncmp(sexagenary, L"壬寅", 2) == 0 && (t == L"康熙" || t == L"清康熙")) {
        return EraAmbiguous;
    }
    int length = 0;
    int row = FindEraRow(t, length);
    if (row < 0) return EraNoDate;
    int year = YearInRow(t, length, row, sexagenary);
    // The same name again, later in history: an era of another dynasty (天禧
    // of 北宋 and of 西辽), a later ruler of one state (燕文公 of 春秋 and of
    // 战国). A year past one row goes on to the next row of the name, as far
    // as the links lead; a link back to an earlier row is not followed.
    for (int from = row; year == EraOutOfRange && EraTable[from].link > from;) {
        const int next = EraTable[from].link;
        const int nextLength = Patterns().LongestMatch(next, t.c_str(), t.GetLength());
        if (nextLength <= 0) break;
        const int nextYear = YearInRow(t, nextLength, next, sexagenary);
        if (nextYear > EraNoDate) {
            year = nextYear;
            row = next;
            length = nextLength;
        } else if (nextYear != EraOutOfRange) {
            break;
        }
        from = next;
    }
    if (year > EraNoDate && out) {
        out->eraText = t.Left(length) + EraCalendar::FormatEraYear(year, row);
        out->gregorian = 0;
    }
    return year;
}

}  // namespace

int EraCalendar::ParseDatePhrase(const wchar_t* phrase, DatePhrase* out) {
    String eraText;
    String sexagenary;
    int consumed = SplitDatePhrase(phrase, eraText, sexagenary);
    if (consumed < 0) return consumed;
    int year = ParseEraYear(eraText, sexagenary.IsEmpty() ? nullptr : sexagenary.c_str(), out);
    if (year > EraNoDate && out) {
        out->matchedLength = eraText.GetLength() + sexagenary.GetLength() + consumed;
    }
    return year;
}

int EraCalendar::SplitDatePhrase(const wchar_t* phrase, String& eraText, String& sexagenary) {
    eraText.Empty();
    sexagenary.Empty();
    if (IsEmpty(phrase)) return EraNoDate;
    String copy = phrase;
    int count = CutNoteBeforeYear(copy);

    // Whatever follows the year marker (生, 卒, a note) is not part of the date.
    RegExp& yearMarker = CachedRegex(0);
    bool markerBeforeJian = false;
    if (yearMarker.Search(copy, 0)) {
        const int end = yearMarker.matchEnd;
        markerBeforeJian = copy[end - 1] == L'年' && copy[end] == L'间';
        copy = copy.Left(end);
    }

    count += CutNoise(copy);

    int p;
    RegExp& stemBranch = CachedRegex(1);
    if (stemBranch.Search(copy, 0)) {
        const int at = stemBranch.matchStart;
        sexagenary = copy.Mid(at, 2);
        copy.Delete(at, 2);
        p = copy.FindOneOf(L"年岁");
        if (p < 0) {
            p = at;
        } else {
            ++count;
        }
    } else {
        p = copy.FindOneOf(L"年岁");
        if (p < 0) return EraNoDate;
        // 康熙年间 is a span of years, not a date. The cut above has already
        // dropped the 间, so it is looked for where the marker stood.
        if (markerBeforeJian || copy[p + 1] == L'间') return EraVague;
        ++count;
    }

    eraText = copy.Left(p);
    if (eraText.FindOneOf(L"吉某约\u3000") >= 0) return EraVague;
    return count;
}

int EraCalendar::ParseEraYear(const wchar_t* eraText, const wchar_t* sexagenary, DatePhrase* out) {
    if (IsEmpty(sexagenary)) sexagenary = nullptr;
    String t;
    if (eraText) ToSimplifiedChinese(t, eraText, -1);
    if (t.IsEmpty()) return EraNoDate;

    int year;
    if (Contains(L"一二12１２", t[0]) || NormalizePrcYear(t, sexagenary)) {
        year = GregorianYear(t, sexagenary, out);
    } else if (t.Find(L"民国") == 0) {
        year = MinguoYear(t, sexagenary, out);
    } else {
        year = EraRowYear(t, sexagenary, out);
    }
    if (year > EraNoDate && out) FormatSexagenary(year, out->sexagenary);
    return year;
}

bool EraCalendar::NormalizePrcYear(String& eraText, const wchar_t* sexagenary) {
    String& t = eraText;
    if (t.Find(L"中华人民共和国") == 0) {
        t.Delete(0, 7);
    } else if (t.Find(L"共和国") == 0) {
        t.Delete(0, 3);
    } else if (t.Find(L"建国") == 0) {
        t.Delete(0, 2);
    } else if (t.Find(L"共和") == 0) {
        // 共和 is also the era of 西周 (共和十年): a short text with 十 where
        // the year's digits would stand is left to the era table.
        const int n = t.GetLength();
        if (n < 4) return false;
        if (n < 6 && (t[2] == L'十' || t[3] == L'十')) return false;
        t.Delete(0, 2);
    } else {
        return false;
    }

    if (t.IsEmpty()) {
        const int index = sexagenary ? SexagenaryIndex(sexagenary) : -1;
        if (index >= 0) {
            wchar_t digits[8];
            FormatChineseNumber(1924 + index, digits, true);
            t = digits;
        }
    } else if (t.GetLength() == 2) {
        t = (Contains(L"一二三四", t[0]) ? String(L"二零") : String(L"一九")) + t;
    }
    return true;
}

int EraCalendar::ParseYearNumber(const wchar_t* text, int base, const wchar_t* sexagenary, int bound) {
    int length = text ? static_cast<int>(wcslen(text)) : 0;
    while (length > 0 && text[length - 1] == L'年') --length;
    const String t(text ? text : L"", length);

    if (!t.IsEmpty() && Contains(kYearNumberStarts, t[0])) {
        long long n;
        if (!ReadYearNumber(t, n)) return EraBadNumber;
        // 十, 廿 and 卅 alone are year numbers like any other and stay
        // inside the era.
        if (base + n >= bound) return EraOutOfRange;
        return static_cast<int>(base + n);
    }

    if (sexagenary) {
        const int i = SexagenaryIndex(SexagenaryName(base));
        const int j = SexagenaryIndex(sexagenary);
        if (i < 0 || j < 0) return EraBadNumber;
        const int year = j > i ? base + (j - i) : base + (j - i) + 60;
        return year >= bound ? EraOutOfRange : year;
    }
    return t.IsEmpty() ? EraVague : EraBadNumber;
}

bool EraCalendar::BuildEraRegex(int row, RegExp& regex) {
    if (row < 0 || row >= EraTableSize) {
        regex.Free();
        return false;
    }
    return regex.Compile(EraPatterns::RowPattern(row));
}

String EraCalendar::FormatEraYear(int year, int row) {
    if (row < 0 || row >= EraTableSize) return String();
    int n = year - EraTable[row].first + 1;
    if (n == 1) return String(L"元年");
    String text;
    if (n < 0) {
        text = L"前";
        n = -n;
    }
    wchar_t digits[8];
    FormatChineseNumber(n, digits, true);
    return text + digits + L"年";
}

void EraCalendar::FormatSexagenary(int year, String& out) {
    // Years BC reach negative offsets before -840 (共和 starts at -841); a
    // plain % would index before the names.
    const int offset = year + 840 + (year < 1 ? 1 : 0);
    const wchar_t name[3] = {kStemNames[NonNegativeMod(offset, 10)], kBranchNames[NonNegativeMod(offset, 12)], 0};
    out = name;
}

int EraCalendar::SexagenaryIndex(const wchar_t* text) {
    if (!text || !text[0] || !text[1]) return -1;
    const wchar_t* stem = wcschr(kCycleStems, text[0]);
    const wchar_t* branch = wcschr(kCycleBranches, text[1]);
    if (!stem || !branch) return -1;
    const int s = static_cast<int>(stem - kCycleStems);
    const int b = static_cast<int>(branch - kCycleBranches);
    for (int i = s; i < 60; i += 10) {
        if (i % 12 == b) return i;
    }
    return -1;
}
