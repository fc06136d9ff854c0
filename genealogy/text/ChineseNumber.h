#pragma once
// Chinese numerals as old genealogy books write them: counts of child lists
// (生子二), era years (康熙六十一年) and Gregorian years digit by digit (一九八四).

// Value of the leading run of numeral units of a NUL-terminated text: 0 when
// the text does not begin with a numeral, -1 when the value does not fit in
// 32 bits (三十亿 and above): a wrapped count would pass for a real one.
int ParseChineseNumber(const wchar_t* text);

// Value of the range [begin, end) read as a number below 亿 (万 groups);
// -1 on overflow.
int ParseChineseNumberWan(const wchar_t* begin, const wchar_t* end);

// Value of the range [begin, end) read as a number below 万; -1 on overflow.
int ParseChineseNumberGroup(const wchar_t* begin, const wchar_t* end);

// Writes 0 to 99999 in Chinese digits into buffer (at least 6 units, always
// terminated) and returns the number of units written. Values from 100 up are
// written digit by digit with ○ for zero; with tens set, 20 to 99 are written
// with 十 (二十五), otherwise digit by digit (二五). A value outside 0..99999
// writes nothing and returns 0.
int FormatChineseNumber(int value, wchar_t* buffer, bool tens);
