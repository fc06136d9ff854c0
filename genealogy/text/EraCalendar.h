#pragma once
// Dating phrases of genealogy texts (康熙六十一年, 乾隆壬寅年, 民国十年,
// 一九五〇年) turned into signed Gregorian years: positive AD, negative BC
// (-841 is 841 BC).

#include "foundation/String.h"

class RegExp;

// Every result above EraNoDate is a year.
const int EraNoDate = -100000;       // empty, no year marker, no era matched, Gregorian text too long
const int EraVague = -100001;        // 吉, 某, 约, an ideographic space, 年间, or no year at all
const int EraBadNumber = -100002;    // year text not a numeral, sexagenary not a stem-branch pair
const int EraOutOfRange = -100003;   // the year lies outside the era (and its linked row)
const int EraAmbiguous = -100004;    // 康熙 with 壬寅: 康熙 has two 壬寅 years

struct DatePhrase {
    String eraText;      // normalised date: 康熙六十一年, 民国十年, 公元一九八四年
    String sexagenary;   // stem-branch name of the year
    int matchedLength;   // units of the input that the phrase covered
    int gregorian;       // 1 when the year came from Gregorian digits or a PRC form
};

// The era rows are compiled once, on first use; like the editor that calls it,
// the calendar belongs to the user-interface thread.
class EraCalendar {
public:
    // Year of a dating phrase, or a result code; out may be null.
    static int ParseDatePhrase(const wchar_t* phrase, DatePhrase* out);
    // Splits a phrase into the era text (with its year number) and the
    // sexagenary; returns the units consumed beyond those two (noise words,
    // notes, the spaces and notes between the year number and its 年), or a
    // result code.
    static int SplitDatePhrase(const wchar_t* phrase, String& eraText, String& sexagenary);
    // Year of an era text with its year number; sexagenary and out may be null.
    static int ParseEraYear(const wchar_t* eraText, const wchar_t* sexagenary, DatePhrase* out);
    // True when eraText was a Gregorian or PRC form (建国一〇, 共和国) and now
    // holds the Chinese digits of the year; empty when there is no year in it.
    static bool NormalizePrcYear(String& eraText, const wchar_t* sexagenary);
    // base + the year number of text (元, 十, 六十一, 二○, 一百零一), read whole
    // or refused, or the first year after base with the given sexagenary
    // name; bound is the first year past the era.
    static int ParseYearNumber(const wchar_t* text, int base, const wchar_t* sexagenary, int bound);
    // Compiles row's pattern: optional dynasty, optional emperor, required last part.
    static bool BuildEraRegex(int row, RegExp& regex);
    // 元年 for the row's first year, else the era year in Chinese digits + 年.
    static String FormatEraYear(int year, int row);
    static void FormatSexagenary(int year, String& out);
    // 0 (甲子) to 59 (癸亥) for the first two units of text, -1 when they are
    // not a stem-branch pair.
    static int SexagenaryIndex(const wchar_t* text);
};
