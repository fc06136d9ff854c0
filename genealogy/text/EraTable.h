#pragma once
// The Chinese eras and reigns that dating phrases are matched against, in the
// order they are searched. Internal to genealogy/text (the era calendar).

struct EraRow {
    const wchar_t* dynasty;  // RegExp pattern
    const wchar_t* emperor;  // RegExp pattern, null when the row has none
    const wchar_t* era;      // RegExp pattern, null for rulers counted by reign years
    short first;             // first year; negative years are BC
    short last;              // the year the era gave way to the next
    short link;              // a row with the same era name, or the next ruler of the
                             // same name in the state; -1 for none
    short grace;             // a year y is in the row when first <= y < last + grace
};

const int EraTableSize = 989;
// Rows from here on are never searched: 民国 and the PRC forms have paths of
// their own, and the 民国 row only formats 民国 years.
const int EraRowMinguo = 987;
const int EraRowPrc = 988;
const int EraSearchedRows = 987;

extern const EraRow EraTable[EraTableSize];
