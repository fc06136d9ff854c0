#pragma once
// The era rows' patterns read as one automaton, so that the row a dating
// phrase names, and how many of its units the row takes, are found in one
// pass over the phrase whatever its length. Internal to genealogy/text (the
// era calendar); like the calendar, it belongs to the user-interface thread.

#include <memory>

class String;

class EraPatterns {
public:
    // Reads the pattern of every searched row. A row with a pattern RegExp
    // would refuse, or with a form no era pattern uses, is left out, as a
    // row that does not compile would be.
    EraPatterns();
    ~EraPatterns();
    EraPatterns(const EraPatterns&) = delete;
    EraPatterns& operator=(const EraPatterns&) = delete;

    // The row's pattern as RegExp reads it: optional dynasty, optional
    // emperor, required last part ("^(清)*(圣祖)*(康熙)").
    static String RowPattern(int row);

    // The row whose pattern takes the most units from the front of text as
    // a whole, the earliest row among equals; -1 (and 0 units) when no row
    // takes any.
    int FindRow(const wchar_t* text, int length, int& matchLength);
    // The most units from the front of text that row's pattern takes as a
    // whole; -1 when it takes none.
    int LongestMatch(int row, const wchar_t* text, int length);

private:
    class Automaton;
    std::unique_ptr<Automaton> automaton_;
};
