#include "genealogy/text/EraPatterns.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/String.h"
#include "genealogy/text/EraTable.h"

// A row pattern, ^(dynasty)*(emperor)*(era), stands for the texts it takes
// as a whole. Each unit a part's pattern spells (a letter or a class) is one
// position; a text is read one unit at a time, keeping every position the
// units so far can end on. The editor hands the calendar whatever the user
// selected, a pasted run of one dynasty's name included, so the reading
// must not start again for every length or every row: one pass follows all
// rows at once, and rows that begin alike walk their shared parts once.

namespace {

bool IsEmpty(const wchar_t* text) { return !text || !*text; }

void Append(std::vector<int>& to, const std::vector<int>& from) { to.insert(to.end(), from.begin(), from.end()); }

int HexValue(wchar_t unit) {
    if (unit >= L'0' && unit <= L'9') return unit - L'0';
    if (unit >= L'a' && unit <= L'f') return unit - L'a' + 10;
    if (unit >= L'A' && unit <= L'F') return unit - L'A' + 10;
    return -1;
}

// What one piece of a pattern reads to: the positions a match may begin
// and end with.
struct Fragment {
    bool nullable = true;    // it may take no unit at all
    std::vector<int> first;  // positions its matches begin with
    std::vector<int> last;   // positions its matches end with
};

}  // namespace

class EraPatterns::Automaton {
public:
    Automaton();

    // Reads text until no position is left; every length at which some
    // row's last part ends is a match, and the longest one wins. onlyRow >= 0
    // follows that row alone.
    int Run(const wchar_t* text, int length, int onlyRow, int& matchLength);
    // Whether the row was read (and not left out).
    bool HasRow(int row) const { return !rowNodes_[row].empty(); }

private:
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

// Reads one part's pattern in RegExp's syntax into positions of the
// automaton (or, without an owner, only checks it). It refuses what RegExp
// refuses to compile, a repetition of what can match nothing among them, and
// the forms no era pattern uses (".", anchors, negated classes and ranges):
// a row with such a part is left out, as a row that does not compile would be.
class EraPatterns::Automaton::PartReader {
public:
    PartReader(const wchar_t* pattern, Automaton* owner, int node) : p_(pattern), owner_(owner), node_(node) {}

    bool Read(Fragment& out) {
        if (IsEmpty(p_)) return false;
        return Expression(out) && *p_ == 0;
    }

private:
    bool Expression(Fragment& out) {
        if (!Branch(out)) return false;
        while (*p_ == L'|') {
            ++p_;
            Fragment other;
            if (!Branch(other)) return false;
            out.nullable = out.nullable || other.nullable;
            Append(out.first, other.first);
            Append(out.last, other.last);
        }
        return true;
    }

    bool Branch(Fragment& out) {
        out = Fragment();
        while (*p_ && *p_ != L'|' && *p_ != L')') {
            Fragment piece;
            if (!Piece(piece)) return false;
            Link(out.last, piece.first);
            if (out.nullable) Append(out.first, piece.first);
            if (piece.nullable) {
                Append(out.last, piece.last);
            } else {
                out.last = piece.last;
                out.nullable = false;
            }
        }
        return true;
    }

    bool Piece(Fragment& out) {
        if (!Atom(out)) return false;
        const wchar_t quantifier = *p_;
        if (quantifier != L'*' && quantifier != L'+' && quantifier != L'?') return true;
        ++p_;
        if (*p_ == L'*' || *p_ == L'+' || *p_ == L'?') return false;
        if (quantifier != L'?') {
            if (out.nullable) return false;
            Link(out.last, out.first);
        }
        if (quantifier != L'+') out.nullable = true;
        return true;
    }

    bool Atom(Fragment& out) {
        const wchar_t c = *p_;
        if (!c || c == L'|' || c == L')' || c == L'*' || c == L'+' || c == L'?') return false;
        ++p_;
        std::vector<wchar_t> units;
        switch (c) {
        case L'(':
            if (!Expression(out) || *p_ != L')') return false;
            ++p_;
            return true;
        case L'[':
            if (!Class(units)) return false;
            break;
        case L'\\':
            if (!Escape(units)) return false;
            break;
        case L'^':
        case L'$':
        case L'.':
            return false;
        default:
            units.push_back(c);
            break;
        }
        out.nullable = false;
        out.first.clear();
        out.last.clear();
        if (owner_) {
            const int position = owner_->NewPosition(units, node_);
            out.first.push_back(position);
            out.last.push_back(position);
        }
        return true;
    }

    // Inside a class ( ) * | are plain members, and a leading ] is one.
    bool Class(std::vector<wchar_t>& units) {
        if (*p_ == L'^') return false;
        if (*p_ == L']') units.push_back(*p_++);
        while (*p_ && *p_ != L']') {
            if (*p_ == L'-' || *p_ == L'\\') return false;
            units.push_back(*p_++);
        }
        if (*p_ != L']') return false;
        ++p_;
        return !units.empty();
    }

    // "\uXXXX" is one unit, "\x" any other unit as it is.
    bool Escape(std::vector<wchar_t>& units) {
        if (!*p_) return false;
        if (p_[0] == L'u') {
            unsigned value = 0;
            int i = 1;
            for (; i <= 4; ++i) {
                const int digit = HexValue(p_[i]);
                if (digit < 0) break;
                value = value * 16 + static_cast<unsigned>(digit);
            }
            if (i > 4) {
                if (value == 0) return false;
                units.push_back(static_cast<wchar_t>(value));
                p_ += 5;
                return true;
            }
        }
        units.push_back(*p_++);
        return true;
    }

    void Link(const std::vector<int>& from, const std::vector<int>& to) {
        if (owner_) owner_->Link(from, to);
    }

    const wchar_t* p_;
    Automaton* owner_;
    int node_;
};

EraPatterns::Automaton::Automaton() {
    nodes_.push_back(Node{-1, false, {}, {}, {}, -1});
    NewPosition({}, 0);  // before the text
    rowNodes_.resize(EraSearchedRows);
    for (int row = 0; row < EraSearchedRows; ++row) AddRow(row);
    Finish();
}

bool EraPatterns::Automaton::AddRow(int row) {
    const EraRow& r = EraTable[row];
    const wchar_t* parts[3];
    int count = 0;
    if (!IsEmpty(r.dynasty)) parts[count++] = r.dynasty;
    if (r.emperor) parts[count++] = r.emperor;
    if (r.era) parts[count++] = r.era;
    if (count == 0) return false;
    // Every part is checked before any is added, so that a row left out
    // leaves no part behind. A last part that may match nothing would make
    // the row take texts without its era; no row is written so.
    for (int i = 0; i < count; ++i) {
        Fragment part;
        if (!PartReader(parts[i], nullptr, -1).Read(part) || part.nullable) return false;
    }
    int node = 0;
    for (int i = 0; i < count; ++i) {
        node = NodeFor(node, parts[i], i + 1 < count);
        rowNodes_[row].push_back(node);
    }
    if (nodes_[node].firstRow < 0) nodes_[node].firstRow = row;
    return true;
}

int EraPatterns::Automaton::NodeFor(int parent, const wchar_t* pattern, bool starred) {
    const auto key = std::make_tuple(parent, std::wstring(pattern), starred);
    const auto found = nodeIndex_.find(key);
    if (found != nodeIndex_.end()) return found->second;
    const int node = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{parent, starred, {}, {}, {}, -1});
    Fragment part;
    PartReader(pattern, this, node).Read(part);
    if (starred) Link(part.last, part.first);
    nodes_[node].first = part.first;
    nodes_[node].last = part.last;
    nodes_[parent].children.push_back(node);
    nodeIndex_.emplace(key, node);
    return node;
}

int EraPatterns::Automaton::NewPosition(const std::vector<wchar_t>& units, int node) {
    nodeOf_.push_back(node);
    unitsOf_.push_back(units);
    follows_.emplace_back();
    return static_cast<int>(nodeOf_.size()) - 1;
}

void EraPatterns::Automaton::Link(const std::vector<int>& from, const std::vector<int>& to) {
    for (int position : from) Append(follows_[position], to);
}

void EraPatterns::Automaton::Finish() {
    // After a part come its next parts; a next part that may be left out
    // lets the ones after it come as well. A child always has a higher
    // index than its parent.
    const int nodeCount = static_cast<int>(nodes_.size());
    std::vector<std::vector<int>> entry(nodeCount);
    for (int node = nodeCount - 1; node >= 0; --node) {
        for (int child : nodes_[node].children) {
            Append(entry[node], nodes_[child].first);
            if (nodes_[child].starred) Append(entry[node], entry[child]);
        }
    }
    Link({0}, entry[0]);
    for (int node = 1; node < nodeCount; ++node) Link(nodes_[node].last, entry[node]);

    const int positions = static_cast<int>(nodeOf_.size());
    acceptingNode_.assign(positions, -1);
    for (int node = 1; node < nodeCount; ++node) {
        if (nodes_[node].starred) continue;
        for (int position : nodes_[node].last) acceptingNode_[position] = node;
    }

    moveStart_.assign(positions + 1, 0);
    std::vector<std::pair<wchar_t, int>> moves;
    for (int position = 0; position < positions; ++position) {
        moves.clear();
        for (int next : follows_[position]) {
            for (wchar_t unit : unitsOf_[next]) moves.emplace_back(unit, next);
        }
        std::sort(moves.begin(), moves.end());
        moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
        moveStart_[position] = static_cast<int>(moves_.size());
        moves_.insert(moves_.end(), moves.begin(), moves.end());
    }
    moveStart_[positions] = static_cast<int>(moves_.size());
    follows_ = {};
    unitsOf_ = {};
    seen_.assign(positions, 0);
}

bool EraPatterns::Automaton::OnRowPath(int position, int row) const {
    const std::vector<int>& path = rowNodes_[row];
    return std::find(path.begin(), path.end(), nodeOf_[position]) != path.end();
}

int EraPatterns::Automaton::Run(const wchar_t* text, int length, int onlyRow, int& matchLength) {
    int best = -1;
    matchLength = 0;
    const int onlyLast = onlyRow >= 0 ? rowNodes_[onlyRow].back() : -1;
    current_.assign(1, 0);
    for (int i = 0; i < length && !current_.empty(); ++i) {
        const wchar_t unit = text[i];
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0u);
            stamp_ = 1;
        }
        next_.clear();
        int row = -1;
        for (int position : current_) {
            const auto end = moves_.begin() + moveStart_[position + 1];
            auto move = std::lower_bound(moves_.begin() + moveStart_[position], end, std::make_pair(unit, 0));
            for (; move != end && move->first == unit; ++move) {
                const int next = move->second;
                if (seen_[next] == stamp_) continue;
                if (onlyRow >= 0 && !OnRowPath(next, onlyRow)) continue;
                seen_[next] = stamp_;
                next_.push_back(next);
                const int accepting = acceptingNode_[next];
                if (accepting < 0) continue;
                const int ended = onlyRow >= 0 ? (accepting == onlyLast ? onlyRow : -1) : nodes_[accepting].firstRow;
                if (ended >= 0 && (row < 0 || ended < row)) row = ended;
            }
        }
        if (row >= 0) {
            best = row;
            matchLength = i + 1;
        }
        current_.swap(next_);
    }
    return best;
}

EraPatterns::EraPatterns() : automaton_(new Automaton) {}

EraPatterns::~EraPatterns() = default;

String EraPatterns::RowPattern(int row) {
    const EraRow& r = EraTable[row];
    String pattern = L"^";
    if (!IsEmpty(r.dynasty)) pattern = pattern + L"(" + r.dynasty + L")*";
    if (r.emperor) pattern = pattern + L"(" + r.emperor + L")*";
    if (r.era) pattern = pattern + L"(" + r.era + L")*";
    return pattern.Left(pattern.GetLength() - 1);
}

int EraPatterns::FindRow(const wchar_t* text, int length, int& matchLength) {
    return automaton_->Run(text, length, -1, matchLength);
}

int EraPatterns::LongestMatch(int row, const wchar_t* text, int length) {
    if (row < 0 || row >= EraSearchedRows || !automaton_->HasRow(row)) return -1;
    int matchLength = 0;
    return automaton_->Run(text, length, row, matchLength) >= 0 ? matchLength : -1;
}
