#pragma once
// The parser of one person's genealogy text (谱文): 谱名, then the father's
// name and the relation (李四长子), then name keywords (字, 号 ...), heir
// clauses (立胞兄某甲之子某乙为嗣), child groups (生子二/甲/乙/) and free text.
// It fills a ParsedEntry or stops at the first fault with one ParseErrorCode.
//
// Make one EntryParser per parse and give Parse a copy of the user's text:
// the parse rewrites the text it is given. The operations the live checker
// calls on its own (FindNameKeyword, ParseChildList, ParseHeirLists) are
// static and report through an error variable of the caller.
//
// Compiled patterns are kept per thread, so a parse compiles nothing after
// the first one on its thread.

#include <memory>
#include <vector>

#include "foundation/String.h"
#include "genealogy/text/ParsedEntry.h"
#include "genealogy/text/ParseTables.h"

class RegExp;
class StringList;

class EntryParser {
public:
    EntryParser() : code(0) {}

    // The ParseErrorCode of the last failure, 0 when there is none.
    int code;

    // Mode 0: the text must name the father and the relation. Any other mode:
    // a predecessor is known and only 谱名 is required.
    bool Parse(String& text, ParsedEntry& record, int mode);

    // The warning text of the current code, null when there is none.
    const wchar_t* ErrorText() const { return ParseErrorText(code); }
    // Shows that warning in the application's message box (OK, exclamation
    // icon); a code without a text shows nothing. It lives in zp_text_report,
    // apart from the parser, so that the parse itself needs no window.
    void ReportError() const;

    // Position of the earliest kinship keyword and its row in
    // KinshipKeywordTable; -1 (row -1) when there is none.
    static int FindKinshipKeyword(const String& text, int& row);
    // At most one each of "，", "。", "；", "：", "、", in this order.
    static void StripLeadingPunctuation(String& text);
    static void StripTrailingPunctuation(String& text);
    // 德G reads 德公 and 德Z reads 德祖: the book's shorthand for ancestors.
    static String ExpandAncestorSuffix(const String& name);

    // Start of the earliest name keyword or boundary at or after start, with
    // its NameKeywordTable row and code and the end of its match; -1 (row and
    // code -1) when there is none. A match right after a backslash is escaped.
    static int FindNameKeyword(const String& text, int& row, unsigned& code, int start, int& end);
    bool ParseNameKeywords(String& text, ParsedEntry& record);
    bool StoreKeywordValue(const String& value, ParsedEntry& record, int row, unsigned keywordCode);
    bool StoreSingleField(String& field, const String& value, int emptyCode, int twiceCode);

    bool ParseHeirAndChildren(String& text, ParsedEntry& record);
    // Reads the heirs of the heir clause [start, end) of text (the match of
    // HeirClausePattern) into their lists and puts markers in their place.
    // Returns where the search for the next clause resumes (the clause end
    // after the text changed), or -1 with error set.
    static int ParseHeirLists(String& text, int start, int end, ParsedEntry& record, int& error);
    static void StripRelativeWords(String& text);
    // Replaces each word that begins in [from, limit) by token; limit follows
    // the text as it changes.
    static void ReplaceWordBefore(String& text, int from, int& limit, const wchar_t* word,
                                  const wchar_t* token);
    // Reads the child list at start (二/甲/乙/) into list. Returns the units it
    // spans, or with error set: -1 no count, -2 bad slashes or count, -3 an
    // empty name, -4 a name too long. The search for the next child keyword,
    // which ends the list, stops at the first NUL of the text; a caller that
    // reads many lists of one text gives its position (searchLength), which
    // is otherwise measured on every call.
    static int ParseChildList(const String& text, int start, bool daughters, String& list,
                              int& error, int searchLength = -1);
    bool TakeChildList(String& text, const wchar_t* keyword, int keywordLength, String& field,
                       const wchar_t* token, int tokenLength, int secondListCode);
    // True when no two children (sons, heirs and daughters) share a name.
    static bool CheckChildNames(const ParsedEntry& record);
    static void CollectChildNames(const String& list, StringList& names, RegExp& notePattern,
                                  bool daughters);
    static bool IsSeeTableText(const String& text);

private:
    bool Fail(int error)
    {
        code = error;
        return false;
    }
};

// EntryParser::FindNameKeyword over one text that does not change, asked
// again and again from positions that mostly move forward, as a reading from
// left to right does: each row's last search is kept until the reading has
// passed its match.
class NameKeywordFinder {
public:
    explicit NameKeywordFinder(const String& text);

    // As EntryParser::FindNameKeyword (text, row, code, start, end).
    int Find(int start, int& row, unsigned& code, int& end);

private:
    // A row's first unescaped match at or after `from`, start -1 for none.
    struct Found {
        int from = -1;
        int start = -1;
        int end = -1;
    };

    String text_;
    Found found_[NameKeywordCount];
};

// The heir clauses of a text as the live checker reads them, one after the
// other from the front. The checker does not take a clause's heirs out of the
// text as the parser does; it asks whether the parser could read them, so
// each clause is read as on a copy of the text as it stands. Only the words
// that a clause hides stay hidden, as in the parser, so that they are not
// read as child lists afterwards. Each unit keeps the editor position it
// came from (a word's token that of the word's first unit), and the text's
// end keeps its own.
class HeirClauseReader {
public:
    // positions: one per unit of text, then one for its end.
    HeirClauseReader(const String& text, const std::vector<int>& positions);
    ~HeirClauseReader();
    HeirClauseReader(const HeirClauseReader&) = delete;
    HeirClauseReader& operator=(const HeirClauseReader&) = delete;

    int Length() const;
    wchar_t At(int index) const;
    // The editor position of the unit at index, or of the end at Length().
    int Position(int index) const;
    // The first match of HeirClausePattern at or after from in the text as
    // it stands: [start, end) and the end of the part that the pattern's "."
    // covered (end when none did).
    bool Find(int from, int& start, int& end, int& wildcardEnd);
    // EntryParser::ParseHeirLists (text, start, end, record, error) on a copy
    // of the text: its result, its error and what it adds to the record's heir
    // lists. The text itself only gets the clause's words hidden; hiddenEnd
    // is end moved by them, as the parse moves it before it reads the heirs.
    int Read(int start, int end, ParsedEntry& record, int& error, int& hiddenEnd);
    // The text as it stands, and its positions.
    String Text() const;
    std::vector<int> Positions() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
