#pragma once
// The era rows' patterns read as one automaton, so that the row a dating
// phrase names, and how many of its units the row takes, are found in one
// pass over the phrase whatever its length. Internal to genealogy/text (the
// era calendar); like the calendar, it belongs to the user-interface thread.

#include <map>
#include <string>
#include <tuple>
#include <vector>

class String;

class EraPatterns {
public:
    EraPatterns();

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
    struct Fragment;
    class PartReader;

    // One part of a row pattern (a dynasty, an emperor or an era pattern)
    // following the same parts before it. Rows that begin alike share their
    // first parts, so a long run of one dynasty is walked once, not once for
    // every row of that dynasty.
    struct Node {
        int parent;
        bool starred;           // every part but a row's last may repeat or be left out
        std::vector<int> first;  // positions a match of the part begins with
        std::vector<int> last;   // positions a match of the part ends with
        std::vector<int> children;
        int firstRow;            // for a row's last part: the earliest row it ends
    };

    bool AddRow(int row);
    int NodeFor(int parent, const wchar_t* pattern, bool starred);
    int NewPosition(const std::vector<wchar_t>& units, int node);
    void Link(const std::vector<int>& from, const std::vector<int>& to);
    void Finish();
    bool OnRowPath(int position, int row) const;
    int Run(const wchar_t* text, int length, int onlyRow, int& matchLength);

    std::vector<Node> nodes_;
    std::map<std::tuple<int, std::wstring, bool>, int> nodeIndex_;
    // Per position: the node it belongs to, and while building, the units it
    // takes and the positions that may follow it. Position 0 stands before
    // the text.
    std::vector<int> nodeOf_;
    std::vector<std::vector<wchar_t>> unitsOf_;
    std::vector<std::vector<int>> follows_;
    // Per position, its moves sorted by unit: moves_[moveStart_[p] ..
    // moveStart_[p + 1]) are (unit, next position) pairs.
    std::vector<std::pair<wchar_t, int>> moves_;
    std::vector<int> moveStart_;
    std::vector<int> acceptingNode_;  // per position: the last part it ends, -1 for none
    std::vector<std::vector<int>> rowNodes_;  // per row: its parts' nodes, empty for a row left out

    // Scratch of Run.
    std::vector<int> current_;
    std::vector<int> next_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
};
