#pragma once
// The fixed vocabulary of genealogy texts that the entry parser and the live
// checker read: kinship keywords, name keywords, child-list keywords, and the
// patterns for heir clauses and see-table phrases.

#include "genealogy/text/ParsedEntry.h"

struct KinshipKeyword {
    const wchar_t* keyword;
    int code;   // relation code, see the table
};

// The row order breaks ties between keywords that begin at the same place.
const int KinshipKeywordCount = 102;
extern const KinshipKeyword KinshipKeywordTable[KinshipKeywordCount];

struct NameKeyword {
    const wchar_t* pattern;   // RegExp pattern
    unsigned code;            // NameKeywordBoundary for a row that only ends a value
};

const unsigned NameKeywordBoundary = 65535;
const int NameKeywordCount = 32;
extern const NameKeyword NameKeywordTable[NameKeywordCount];

// Label stored with an other-name keyword (codes 10 to 15 and 17 to 26); null
// for the other codes.
const wchar_t* OtherNameLabel(unsigned code);

// A child list read after the 生子 groups (sons) or after the 生女 groups
// (daughters); `field` is a ChildListField, or one of the two below.
struct ChildListKeyword {
    const wchar_t* keyword;
    int field;
    const wchar_t* token;     // what stands for the list in the rest text
    int secondListCode;       // a second list of the same keyword
};

const int ChildFieldSiSun = ChildListCount;        // ParsedEntry::siSun
const int ChildFieldTiaoSun = ChildListCount + 1;  // ParsedEntry::tiaoSun
const int SonListKeywordCount = 10;
extern const ChildListKeyword SonListKeywords[SonListKeywordCount];
const int DaughterListKeywordCount = 5;
extern const ChildListKeyword DaughterListKeywords[DaughterListKeywordCount];

// Words inside a heir clause that must not be read as child lists; each is
// hidden behind a token while the son lists are read. The tokens share no
// two-letter run with the list tokens, and the ones ending in Z are put back
// before ZZ, so putting them back cannot split another token.
struct HiddenWord {
    const wchar_t* word;
    const wchar_t* token;
};
const int HiddenWordCount = 10;
extern const HiddenWord HiddenWords[HiddenWordCount];

extern const wchar_t* const HeirClausePattern;
extern const wchar_t* const HeirSuffixPattern;
extern const wchar_t* const HeirClauseStopSet;
extern const wchar_t* const RelativeWordsPattern;
extern const wchar_t* const NextChildKeywordPattern;
extern const wchar_t* const MarriageMarks;         // 适盟嫁: a daughter's husband follows
extern const wchar_t* const NameNotePattern;
extern const wchar_t* const SeeTablePattern;

// Names that stand for a child without a name (殇, 失考, ○ ...).
const int PlaceholderNameCount = 10;
extern const wchar_t* const PlaceholderNames[PlaceholderNameCount];
