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

// RegExp::Search of HeirClausePattern from `from`, with the same result, but
// without the attempts that the scan before it shows to be hopeless.
bool SearchHeirClause(RegExp& pattern, const String& text, int from);
