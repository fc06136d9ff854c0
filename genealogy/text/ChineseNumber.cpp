#include "genealogy/text/ChineseNumber.h"

namespace {

// Every unit a numeral may be written with; 有 only joins (十有五).
const wchar_t kNumeralUnits[] = L"零Ｏ○一二三四五六七八九十廿卅百千万亿有";
const wchar_t kWrittenDigits[] = L"○一二三四五六七八九";

// Sums are kept in 64 bits and checked after every step, so that a value that
// leaves 32 bits is reported instead of wrapping into a plausible number.
const long long kMaxValue = 0x7FFFFFFF;

int DigitValue(wchar_t u) {
    static const wchar_t kDigits[] = L"一二三四五六七八九";
    for (int i = 0; kDigits[i]; ++i) {
        if (kDigits[i] == u) return i + 1;
    }
    return 0;
}

bool IsZero(wchar_t u) { return u == L'零' || u == L'○' || u == L'Ｏ'; }

long long MultiplierValue(wchar_t u) {
    switch (u) {
    case L'十': return 10;
    case L'廿': return 20;
    case L'卅': return 30;
    case L'百': return 100;
    case L'千': return 1000;
    case L'万': return 10000;
    case L'亿': return 100000000;
    default: return 0;
    }
}

// The multipliers that a single digit scales (二十, 三百); 廿 and 卅 already
// carry their digit.
long long PairMultiplier(wchar_t u) {
    return (u == L'廿' || u == L'卅') ? 0 : MultiplierValue(u);
}

bool IsNumeralUnit(wchar_t u) {
    for (const wchar_t* p = kNumeralUnits; *p; ++p) {
        if (*p == u) return true;
    }
    return false;
}

const wchar_t* FindUnit(const wchar_t* begin, const wchar_t* end, wchar_t u) {
    for (const wchar_t* p = begin; p < end; ++p) {
        if (*p == u) return p;
    }
    return nullptr;
}

// Joins the part after a separator (万 or 亿) with the part before it.
int Combine(int after, int before, long long scale) {
    if (after < 0 || before < 0) return -1;
    long long value = after + before * scale;
    return value > kMaxValue ? -1 : static_cast<int>(value);
}

}  // namespace

int ParseChineseNumberGroup(const wchar_t* begin, const wchar_t* end) {
    // A multiplier at the very start counts its value and the rest of the
    // range is read as a group of its own (十五, 百): a leading run of them is
    // added up here rather than one call deeper per unit, which a pasted run
    // of 十 would drive through the stack.
    long long lead = 0;
    while (begin < end && MultiplierValue(*begin)) {
        lead += MultiplierValue(*begin);
        ++begin;
        if (lead > kMaxValue) return -1;
    }
    long long sum = 0;
    bool positional = false;  // inside a run read digit by digit (一九八四)
    for (const wchar_t* p = begin; p < end;) {
        const wchar_t u = *p;
        if (int digit = DigitValue(u)) {
            if (!positional && p + 1 < end) {
                if (long long scale = PairMultiplier(p[1])) {
                    sum += digit * scale;
                    p += 2;
                    if (sum > kMaxValue) return -1;
                    continue;
                }
            }
            sum = positional ? sum * 10 + digit : sum + digit;
            positional = true;
            ++p;
        } else if (IsZero(u)) {
            // A zero is a place only inside a digit run; elsewhere (一百零八)
            // it merely stands between the parts.
            if (positional) sum *= 10;
            ++p;
        } else if (long long value = MultiplierValue(u)) {
            positional = false;
            const wchar_t prev = p[-1];  // p > begin: leading multipliers are counted above
            if (prev == L'有' || IsZero(prev) || prev == L'百' || prev == L'千' || prev == L'万' ||
                prev == L'亿') {
                sum += value;  // 三百十, 二十有五
            } else if (u == L'廿' || u == L'卅') {
                sum = sum * 10 + value;
            }
            ++p;
        } else {
            positional = false;
            ++p;
        }
        if (sum > kMaxValue) return -1;
    }
    sum += lead;
    return sum > kMaxValue ? -1 : static_cast<int>(sum);
}

int ParseChineseNumberWan(const wchar_t* begin, const wchar_t* end) {
    const wchar_t* wan = FindUnit(begin, end, L'万');
    if (!wan) return ParseChineseNumberGroup(begin, end);
    return Combine(ParseChineseNumberGroup(wan + 1, end), ParseChineseNumberGroup(begin, wan), 10000);
}

int ParseChineseNumber(const wchar_t* text) {
    if (!text) return 0;
    const wchar_t* end = text;
    while (*end && IsNumeralUnit(*end)) ++end;
    if (end == text) return 0;
    const wchar_t* yi = FindUnit(text, end, L'亿');
    if (!yi) return ParseChineseNumberWan(text, end);
    return Combine(ParseChineseNumberWan(yi + 1, end), ParseChineseNumberWan(text, yi), 100000000);
}

int FormatChineseNumber(int value, wchar_t* buffer, bool tens) {
    int n = 0;
    if (value < 0 || value > 99999) {
        buffer[0] = 0;
        return 0;
    }
    if (value >= 100) {
        wchar_t reversed[8];
        int count = 0;
        for (int v = value; v > 0; v /= 10) reversed[count++] = kWrittenDigits[v % 10];
        while (count > 0) buffer[n++] = reversed[--count];
    } else if (value >= 10) {
        const int tensDigit = value / 10;
        const int ones = value % 10;
        if (tensDigit == 1) {
            buffer[n++] = L'十';
            if (ones) buffer[n++] = kWrittenDigits[ones];
        } else if (tens || ones == 0) {
            buffer[n++] = kWrittenDigits[tensDigit];
            buffer[n++] = L'十';
            if (ones) buffer[n++] = kWrittenDigits[ones];
        } else {
            buffer[n++] = kWrittenDigits[tensDigit];
            buffer[n++] = kWrittenDigits[ones];
        }
    } else {
        buffer[n++] = kWrittenDigits[value];
    }
    buffer[n] = 0;
    return n;
}
