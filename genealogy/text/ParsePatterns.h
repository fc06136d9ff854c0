#pragma once
// The parser's patterns, compiled once per thread. Internal to the parser's
// source files: a RegExp keeps its results in itself, so a thread must not
// share them with another.

#include <cwchar>

#include "foundation/RegExp.h"
#include "foundation/String.h"
#include "genealogy/text/ParseTables.h"

struct ParsePatterns {
    ParsePatterns();

    RegExp nameKeywords[NameKeywordCount];
    RegExp heirClause;
    RegExp heirSuffix;
    RegExp relativeWords;
    RegExp nextChildKeyword;
    RegExp nameNote;
    RegExp seeTable;
};

ParsePatterns& Patterns();

inline bool InSet(wchar_t unit, const wchar_t* set)
{
    return unit != 0 && wcschr(set, unit) != nullptr;
}

// The text put in place of a list that was read out of it: format with the
// list's number.
inline String Marker(const wchar_t* format, unsigned number)
{
    String marker;
    marker.Format(format, number);
    return marker;
}

// RegExp::Search of HeirClausePattern from `from`, with the same results in
// pattern, but found by a scan and the heir-suffix pattern alone: the clause
// pattern's wildcards would try every split of the rest of the text.
bool SearchHeirClause(RegExp& pattern, const String& text, int from);

// The heir clauses of the body of a text: their heirs into the record's heir
// lists and markers into the text in their place. The error code, 0 when
// every clause was read.
int ReadHeirClauses(String& text, ParsedEntry& record);

// EntryParser::FindKinshipKeyword of what follows `start`, as a position in
// the whole text: a keyword is compared within the text, so one that begins
// at or after start is found there as it is in that rest.
int FindKinshipKeywordFrom(const String& text, int start, int& row);
