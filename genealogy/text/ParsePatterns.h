#pragma once
// The parser's patterns, compiled once per thread. Internal to the parser's
// source files: a RegExp keeps its results in itself, so a thread must not
// share them with another.

#include "foundation/RegExp.h"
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
