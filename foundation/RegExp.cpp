#include "foundation/RegExp.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "foundation/String.h"

// A program is a chain of three-unit nodes: opcode, signed offset to the next
// node (0: none), a reserved 0; some nodes carry an operand after them.
namespace {

enum : uint16_t {
    END = 0,      // the match succeeds
    BOL = 1,      // at the search start
    EOL = 2,      // at the end of the text
    ANY = 3,      // any one unit; feeds the wildcard span
    ANYOF = 4,    // one unit of the class list
    ANYBUT = 5,   // one unit outside the class list
    BRANCH = 6,   // try the operand, else the next BRANCH
    BACK = 7,     // nothing; the offset points backwards
    EXACTLY = 8,  // the 0-terminated literal operand
    NOTHING = 9,  // the empty string
    STAR = 10,    // operand (one single-unit node) zero or more times
    PLUS = 11,    // operand one or more times
    OPEN = 20,    // + group number; records nothing
    CLOSE = 120,  // + group number; records nothing
    NO_OPCODE = 220,
};

const int kNodeSize = 3;
const int kMaxGroups = 99;
const int kMaxProgram = 32768;  // offsets are 16-bit

// A class range lo..hi is stored in the class list as this six-unit record.
const uint16_t kRangeOpen1 = 0xFEFE, kRangeOpen2 = 0xFFEE;
const uint16_t kRangeClose1 = 0xEEFF, kRangeClose2 = 0xEFEF;

// Flags of a parsed piece.
enum {
    WORST = 0,
    HAS_WIDTH = 1,  // never matches the empty string
    SIMPLE = 2,     // matches exactly one unit
    SP_START = 4,   // starts with a repetition
};

bool IsQuantifier(wchar_t c) { return c == L'*' || c == L'+' || c == L'?'; }

bool IsMeta(wchar_t c) { return c && std::wcschr(L"^$.[()|?+*\\", c) != nullptr; }

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

inline const uint16_t* Next(const uint16_t* node) {
    int16_t offset = static_cast<int16_t>(node[1]);
    return offset ? node + offset : nullptr;
}

int LiteralLength(const uint16_t* literal) {
    int n = 0;
    while (literal[n]) ++n;
    return n;
}

// Whether the literal occurs in [from, end).
bool ContainsLiteral(const wchar_t* from, const wchar_t* end, const uint16_t* literal, int length) {
    const wchar_t first = static_cast<wchar_t>(literal[0]);
    while (end - from >= length) {
        const wchar_t* hit = std::wmemchr(from, first, static_cast<size_t>(end - from - length + 1));
        if (!hit) return false;
        int i = 1;
        while (i < length && hit[i] == static_cast<wchar_t>(literal[i])) ++i;
        if (i == length) return true;
        from = hit + 1;
    }
    return false;
}

}  // namespace

// A choice point still open: a run of BRANCH nodes whose later alternatives
// are untried, or a repetition whose larger counts are. The wildcard
// positions are part of what an alternative changes, so each choice point
// puts them back before it tries the next one.
// Offsets rather than pointers keep a record small: a long run of text opens
// one choice per unit or so.
struct RegExp::Choice {
    // Program offset of the alternative being tried (a BRANCH node) or of the
    // STAR/PLUS node; offsets stay below 32768, so the top bit can keep the
    // pending flag of the wildcard.
    int node;
    int input;      // text offset where the choice was made
    int wildStart;  // text offsets, -1 for none
    int wildEnd;
    int count;      // repetitions: the count being tried, and the largest one
    int maximum;

    static const int kPending = 1 << 30;
    int Node() const { return node & ~kPending; }
    bool Pending() const { return (node & kPending) != 0; }
};

// A search never runs inside another on the same thread, so one stack serves
// every RegExp of a thread. One per pattern would keep, for each of the era
// calendar's two thousand patterns, the memory of the longest text it saw.
struct RegExp::ChoiceStack {
    Choice* items = nullptr;
    int count = 0;
    int capacity = 0;
    ~ChoiceStack() { std::free(items); }
};

namespace {
// A stack grown past this (6 MB) by a pasted run of text is given back after
// the search.
const int kKeptChoices = 1 << 18;
}  // namespace

// Within one search, whether the program matches from a node onwards depends
// only on the position (nothing is captured, and "^" is the fixed search
// start). So what one attempt learns about a repetition holds for every later
// attempt of the same search, and a long run is not counted again and again.
struct RegExp::RepeatMemo {
    const uint16_t* node;
    // Every position in [spanFrom, spanEnd] repeats the operand up to spanEnd.
    const wchar_t* spanFrom;
    const wchar_t* spanEnd;
    // The rest of the program after the repetition fails from every position
    // in [failFrom, failTo]; null when nothing is known.
    const wchar_t* failFrom;
    const wchar_t* failTo;
};

RegExp::RegExp(const wchar_t* pattern)
    : wildcardStart(-1),
      wildcardEnd(-1),
      matchStart(-1),
      matchEnd(-1),
      wildcardPending_(false),
      nextGroup_(1),
      programSize_(0),
      text_(nullptr),
      textEnd_(nullptr),
      wildStart_(nullptr),
      wildEnd_(nullptr),
      firstUnit_(0),
      anchored_(false),
      must_(nullptr),
      mustLength_(0),
      hasStartUnits_(false),
      startUnits_(),
      repeats_(nullptr),
      repeatCount_(0),
      hasBol_(false),
      learntEnd_(nullptr),
      program_(nullptr),
      parse_(nullptr),
      emit_(0),
      sizing_(false),
      input_(nullptr),
      searchStart_(nullptr),
      choices_(nullptr) {
    if (pattern) Compile(pattern);
}

RegExp::~RegExp() { Free(); }

void RegExp::Free() {
    std::free(program_);
    program_ = nullptr;
    programSize_ = 0;
    firstUnit_ = 0;
    anchored_ = false;
    must_ = nullptr;
    mustLength_ = 0;
    hasStartUnits_ = false;
    std::memset(startUnits_, 0, sizeof(startUnits_));
    std::free(repeats_);
    repeats_ = nullptr;
    repeatCount_ = 0;
    hasBol_ = false;
    learntEnd_ = nullptr;
}

bool RegExp::Fail() {
    Free();
    return false;
}

bool RegExp::Compile(const wchar_t* pattern) {
    Free();
    matchStart = matchEnd = -1;
    if (!pattern || !*pattern) return false;

    // Sizing pass: the same parser, writing nothing.
    int flags;
    sizing_ = true;
    parse_ = pattern;
    nextGroup_ = 1;
    emit_ = 0;
    if (ParseExpression(false, &flags) < 0) return Fail();
    programSize_ = emit_;
    if (programSize_ >= kMaxProgram) return Fail();

    program_ = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(programSize_), sizeof(uint16_t)));
    if (!program_) return Fail();
    sizing_ = false;
    parse_ = pattern;
    nextGroup_ = 1;
    emit_ = 0;
    if (ParseExpression(false, &flags) < 0) return Fail();

    // Facts that let a search skip positions, for a single top-level alternative.
    if (program_[NextNode(0)] == END) {
        const uint16_t* first = program_ + kNodeSize;  // the alternative's first node
        if (first[0] == EXACTLY)
            firstUnit_ = first[kNodeSize];
        else if (first[0] == BOL)
            anchored_ = true;
        if (first[0] == STAR || first[0] == PLUS) {
            for (const uint16_t* node = first; node; node = Next(node)) {
                if (node[0] != EXACTLY) continue;
                int length = LiteralLength(node + kNodeSize);
                if (length >= mustLength_) {
                    must_ = node + kNodeSize;
                    mustLength_ = length;
                }
            }
        }
    }
    if (!anchored_ && !firstUnit_) {
        hasStartUnits_ = AddStartUnits(program_, 0);
        if (!hasStartUnits_) std::memset(startUnits_, 0, sizeof(startUnits_));
    }
    if (!FindRepeats()) return Fail();
    return true;
}

// Makes a memo for every repetition node of the program, in program order.
bool RegExp::FindRepeats() {
    repeatCount_ = 0;
    for (int pass = 0; pass < 2; ++pass) {
        int count = 0;
        for (int at = 0; at < programSize_;) {
            const uint16_t op = program_[at];
            if (op == STAR || op == PLUS) {
                if (pass == 1) repeats_[count].node = program_ + at;
                ++count;
            }
            if (op == BOL) hasBol_ = true;
            at += kNodeSize;
            if (op == EXACTLY || op == ANYOF || op == ANYBUT) {
                while (program_[at]) ++at;
                ++at;
            }
        }
        if (pass == 0) {
            if (count == 0) return true;
            repeats_ = static_cast<RepeatMemo*>(std::calloc(static_cast<size_t>(count), sizeof(RepeatMemo)));
            if (!repeats_) return false;
        }
        repeatCount_ = count;
    }
    return true;
}

RegExp::RepeatMemo* RegExp::FindRepeat(const uint16_t* node) {
    int lo = 0, hi = repeatCount_ - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (repeats_[mid].node == node) return &repeats_[mid];
        if (repeats_[mid].node < node)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// Collects the units with which a match of the chain from `node` can begin.
// False when a match may begin otherwise: with any unit, with nothing
// consumed, or at a position-only node.
bool RegExp::AddStartUnits(const uint16_t* node, int depth) {
    if (depth > 32) return false;
    for (const uint16_t* scan = node; scan;) {
        const uint16_t op = scan[0];
        const uint16_t* operand = scan + kNodeSize;
        switch (op) {
        case EXACTLY:
            AddStartUnit(operand[0]);
            return true;
        case ANYOF:
            AddStartClass(operand);
            return true;
        case NOTHING:
            scan = Next(scan);
            break;
        case BRANCH: {
            const uint16_t* next = Next(scan);
            if (!next || next[0] != BRANCH) {
                scan = operand;
                break;
            }
            for (; scan && scan[0] == BRANCH; scan = Next(scan))
                if (!AddStartUnits(scan + kNodeSize, depth + 1)) return false;
            return true;
        }
        case STAR:
        case PLUS:
            if (operand[0] == EXACTLY)
                AddStartUnit(operand[kNodeSize]);
            else if (operand[0] == ANYOF)
                AddStartClass(operand + kNodeSize);
            else
                return false;
            if (op == PLUS) return true;
            scan = Next(scan);
            break;
        default:
            if (op >= OPEN && op < NO_OPCODE) {
                scan = Next(scan);
                break;
            }
            return false;  // END, BOL, EOL, ANY, ANYBUT, BACK
        }
    }
    return false;
}

void RegExp::AddStartUnit(uint16_t unit) { startUnits_[(unit & 0xFF) >> 5] |= 1u << (unit & 31); }

void RegExp::AddStartClass(const uint16_t* list) {
    for (const uint16_t* p = list; *p;) {
        if (p[0] == kRangeOpen1 && p[1] == kRangeOpen2) {
            if (p[3] - p[2] >= 0xFF) {
                std::memset(startUnits_, 0xFF, sizeof(startUnits_));
            } else {
                for (unsigned u = p[2]; u <= p[3]; ++u) AddStartUnit(static_cast<uint16_t>(u));
            }
            p += 6;
        } else {
            AddStartUnit(*p++);
        }
    }
}

// ---- Compiling ----

int RegExp::EmitNode(uint16_t op) {
    int node = emit_;
    if (!sizing_) {
        program_[node] = op;
        program_[node + 1] = 0;
        program_[node + 2] = 0;
    }
    emit_ += kNodeSize;
    return node;
}

void RegExp::EmitUnit(uint16_t unit) {
    if (!sizing_) program_[emit_] = unit;
    ++emit_;
}

// Puts a node in front of the operand that starts at `operand`, moving it up.
void RegExp::InsertNode(uint16_t op, int operand) {
    if (!sizing_) {
        std::memmove(program_ + operand + kNodeSize, program_ + operand,
                     static_cast<size_t>(emit_ - operand) * sizeof(uint16_t));
        program_[operand] = op;
        program_[operand + 1] = 0;
        program_[operand + 2] = 0;
    }
    emit_ += kNodeSize;
}

int RegExp::NextNode(int node) const {
    int16_t offset = static_cast<int16_t>(program_[node + 1]);
    return offset ? node + offset : -1;
}

// Links the last node of the chain that starts at `node` to `target`.
void RegExp::SetTail(int node, int target) {
    if (sizing_) return;
    int scan = node;
    for (int next; (next = NextNode(scan)) >= 0;) scan = next;
    program_[scan + 1] = static_cast<uint16_t>(static_cast<int16_t>(target - scan));
}

// SetTail on the operand of a BRANCH node; other nodes are left alone.
void RegExp::SetOperandTail(int node, int target) {
    if (sizing_ || node < 0 || program_[node] != BRANCH) return;
    SetTail(node + kNodeSize, target);
}

// The top level or one parenthesised group: alternatives separated by "|".
int RegExp::ParseExpression(bool paren, int* flags) {
    *flags = HAS_WIDTH;
    int ret = -1;
    int group = 0;
    if (paren) {
        if (nextGroup_ > kMaxGroups) return -1;
        group = nextGroup_++;
        ret = EmitNode(static_cast<uint16_t>(OPEN + group));
    }

    int branchFlags;
    int branch = ParseBranch(&branchFlags);
    if (branch < 0) return -1;
    if (ret >= 0)
        SetTail(ret, branch);
    else
        ret = branch;
    if (!(branchFlags & HAS_WIDTH)) *flags &= ~HAS_WIDTH;
    *flags |= branchFlags & SP_START;
    while (*parse_ == L'|') {
        ++parse_;
        branch = ParseBranch(&branchFlags);
        if (branch < 0) return -1;
        SetTail(ret, branch);
        if (!(branchFlags & HAS_WIDTH)) *flags &= ~HAS_WIDTH;
        *flags |= branchFlags & SP_START;
    }

    // Every alternative goes on with the node after the group.
    int ender = EmitNode(static_cast<uint16_t>(paren ? CLOSE + group : END));
    SetTail(ret, ender);
    if (!sizing_)
        for (int node = ret; node >= 0; node = NextNode(node)) SetOperandTail(node, ender);

    if (paren) {
        if (*parse_ != L')') return -1;  // "(" without ")"
        ++parse_;
    } else if (*parse_) {
        return -1;  // ")" without "("
    }
    return ret;
}

// One alternative: a BRANCH node whose operand is the chain of its pieces.
int RegExp::ParseBranch(int* flags) {
    *flags = WORST;
    int ret = EmitNode(BRANCH);
    int chain = -1;
    while (*parse_ && *parse_ != L'|' && *parse_ != L')') {
        int pieceFlags;
        int latest = ParsePiece(&pieceFlags);
        if (latest < 0) return -1;
        *flags |= pieceFlags & HAS_WIDTH;
        if (chain < 0)
            *flags |= pieceFlags & SP_START;
        else
            SetTail(chain, latest);
        chain = latest;
    }
    if (chain < 0) EmitNode(NOTHING);
    return ret;
}

// An atom with its quantifier, if any.
int RegExp::ParsePiece(int* flags) {
    int atomFlags;
    int ret = ParseAtom(&atomFlags);
    if (ret < 0) return -1;
    wchar_t op = *parse_;
    if (!IsQuantifier(op)) {
        *flags = atomFlags;
        return ret;
    }
    // A repeated atom that can match nothing would loop without end.
    if (!(atomFlags & HAS_WIDTH) && op != L'?') return -1;
    *flags = op != L'+' ? (WORST | SP_START) : (WORST | HAS_WIDTH);

    if (op == L'*' && (atomFlags & SIMPLE)) {
        InsertNode(STAR, ret);
    } else if (op == L'*') {
        // x* as BRANCH(x BACK-to-self) BRANCH(NOTHING)
        InsertNode(BRANCH, ret);
        SetOperandTail(ret, EmitNode(BACK));
        SetOperandTail(ret, ret);
        SetTail(ret, EmitNode(BRANCH));
        SetTail(ret, EmitNode(NOTHING));
    } else if (op == L'+' && (atomFlags & SIMPLE)) {
        InsertNode(PLUS, ret);
    } else if (op == L'+') {
        // x+ as x BRANCH(BACK-to-x) BRANCH(NOTHING)
        int next = EmitNode(BRANCH);
        SetTail(ret, next);
        SetTail(EmitNode(BACK), ret);
        SetTail(next, EmitNode(BRANCH));
        SetTail(ret, EmitNode(NOTHING));
    } else {
        // x? as BRANCH(x) BRANCH(NOTHING)
        InsertNode(BRANCH, ret);
        SetTail(ret, EmitNode(BRANCH));
        int next = EmitNode(NOTHING);
        SetTail(ret, next);
        SetOperandTail(ret, next);
    }
    ++parse_;
    if (IsQuantifier(*parse_)) return -1;  // "a**", "a+?"
    return ret;
}

// `at` points at the "u" of a "\uXXXX" escape.
bool RegExp::ParseUnicodeEscape(const wchar_t* at, uint16_t* unit) const {
    if (at[0] != L'u') return false;
    unsigned value = 0;
    for (int i = 1; i <= 4; ++i) {
        int digit = HexValue(at[i]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    *unit = static_cast<uint16_t>(value);
    return true;
}

int RegExp::ParseAtom(int* flags) {
    *flags = WORST;
    wchar_t c = *parse_;
    if (!c || c == L'|' || c == L')' || IsQuantifier(c)) return -1;  // a quantifier with nothing before it
    ++parse_;
    int ret;
    switch (c) {
    case L'^':
        ret = EmitNode(BOL);
        break;
    case L'$':
        ret = EmitNode(EOL);
        break;
    case L'.':
        ret = EmitNode(ANY);
        *flags |= HAS_WIDTH | SIMPLE;
        break;
    case L'[':
        ret = ParseClass(flags);
        break;
    case L'(': {
        int groupFlags;
        ret = ParseExpression(true, &groupFlags);
        if (ret < 0) return -1;
        *flags |= groupFlags & (HAS_WIDTH | SP_START);
        break;
    }
    case L'\\': {
        if (!*parse_) return -1;  // a pattern ending in a backslash
        uint16_t unit;
        if (ParseUnicodeEscape(parse_, &unit)) {
            // The text cannot hold a 0 unit before its end; a 0 here would
            // also end the literal and make it match nothing.
            if (!unit) return -1;
            parse_ += 5;
        } else {
            unit = *parse_++;
        }
        ret = EmitNode(EXACTLY);
        EmitUnit(unit);
        EmitUnit(0);
        *flags |= HAS_WIDTH | SIMPLE;
        break;
    }
    default: {
        // The longest run of plain units; a quantifier after it takes only
        // its last unit, which becomes an atom of its own.
        const wchar_t* run = parse_ - 1;
        int length = 0;
        while (run[length] && !IsMeta(run[length])) ++length;
        if (length > 1 && IsQuantifier(run[length])) --length;
        ret = EmitNode(EXACTLY);
        for (int i = 0; i < length; ++i) EmitUnit(run[i]);
        EmitUnit(0);
        parse_ = run + length;
        *flags |= HAS_WIDTH;
        if (length == 1) *flags |= SIMPLE;
        break;
    }
    }
    return ret;
}

// After "[": the members up to "]". A backslash is a member itself unless it
// starts \uXXXX; ( ) * | and the like are plain members.
int RegExp::ParseClass(int* flags) {
    uint16_t op = ANYOF;
    if (*parse_ == L'^') {
        op = ANYBUT;
        ++parse_;
    }
    int ret = EmitNode(op);
    auto emitRange = [this](uint16_t lo, uint16_t hi) {
        EmitUnit(kRangeOpen1);
        EmitUnit(kRangeOpen2);
        EmitUnit(lo);
        EmitUnit(hi);
        EmitUnit(kRangeClose1);
        EmitUnit(kRangeClose2);
    };
    // A plain member that could be read as the start of a range record is
    // stored as a one-unit range.
    auto emitMember = [&](uint16_t unit) {
        if (unit == kRangeOpen1)
            emitRange(unit, unit);
        else
            EmitUnit(unit);
    };

    int previous = -1;  // the member before a "-"
    if (*parse_ == L']' || *parse_ == L'-') {
        previous = *parse_;
        emitMember(*parse_++);
    }
    while (*parse_ && *parse_ != L']') {
        uint16_t unit;
        if (*parse_ == L'-') {
            ++parse_;
            if (*parse_ == L']' || !*parse_) {
                emitMember(L'-');
                previous = L'-';
                continue;
            }
            uint16_t hi;
            if (*parse_ == L'\\') {
                if (!ParseUnicodeEscape(parse_ + 1, &hi)) return -1;
                parse_ += 6;
            } else {
                hi = *parse_++;
            }
            if (!hi || previous < 0 || previous > hi) return -1;  // a range that runs backwards
            emitRange(static_cast<uint16_t>(previous), hi);
            previous = hi;
        } else if (*parse_ == L'\\' && ParseUnicodeEscape(parse_ + 1, &unit)) {
            if (!unit) return -1;
            emitMember(unit);
            previous = unit;
            parse_ += 6;
        } else {
            previous = *parse_;
            emitMember(*parse_++);
        }
    }
    EmitUnit(0);
    if (*parse_ != L']') return -1;
    ++parse_;
    *flags |= HAS_WIDTH | SIMPLE;
    return ret;
}

// ---- Searching ----

bool RegExp::Search(const wchar_t* text, int start) {
    if (!text) {
        wildcardStart = wildcardEnd = matchStart = matchEnd = -1;
        return false;
    }
    return SearchIn(text, std::wcslen(text), start, -1);
}

bool RegExp::Search(const String& text, int start) {
    return SearchIn(text.c_str(), static_cast<size_t>(text.GetLength()), start, -1);
}

bool RegExp::Search(const wchar_t* text, int length, int start) {
    if (!text || length < 0) {
        wildcardStart = wildcardEnd = matchStart = matchEnd = -1;
        return false;
    }
    return SearchIn(text, static_cast<size_t>(length), start, -1);
}

bool RegExp::SearchRest(const wchar_t* text, int length, int start, int changed) {
    if (!text || length < 0 || changed < 0) {
        wildcardStart = wildcardEnd = matchStart = matchEnd = -1;
        return false;
    }
    return SearchIn(text, static_cast<size_t>(length), start, changed < length ? changed : length);
}

// kept: -1 for a fresh search; else the memos stay for the units of the text
// from this index on.
bool RegExp::SearchIn(const wchar_t* text, size_t length, int start, int kept) {
    wildcardStart = wildcardEnd = matchStart = matchEnd = -1;
    if (!program_ || start < 0 || length == 0 || static_cast<size_t>(start) >= length) return false;

    text_ = text;
    textEnd_ = text + length;
    searchStart_ = text + start;
    // A memo holds facts about the units from a place to the end of the
    // text, each true while none of those units changes; with "^" they would
    // depend on the start as well.
    if (kept < 0 || hasBol_ || learntEnd_ != textEnd_) {
        for (int i = 0; i < repeatCount_; ++i) {
            RepeatMemo& memo = repeats_[i];
            memo.spanFrom = memo.spanEnd = memo.failFrom = memo.failTo = nullptr;
        }
    } else {
        const wchar_t* unchanged = text + kept;
        for (int i = 0; i < repeatCount_; ++i) {
            RepeatMemo& memo = repeats_[i];
            if (memo.spanFrom && memo.spanFrom < unchanged) {
                memo.spanFrom = unchanged;
                if (memo.spanFrom > memo.spanEnd) memo.spanFrom = memo.spanEnd = nullptr;
            }
            if (memo.failFrom && memo.failFrom < unchanged) {
                memo.failFrom = unchanged;
                if (memo.failFrom > memo.failTo) memo.failFrom = memo.failTo = nullptr;
            }
        }
    }
    learntEnd_ = textEnd_;
    if (must_ && !ContainsLiteral(searchStart_, textEnd_, must_, mustLength_)) return false;

    choices_ = &ThreadChoices();
    const wchar_t* at = searchStart_;
    bool found = false;
    if (anchored_) {
        found = TryAt(at);
    } else if (firstUnit_) {
        const wchar_t unit = static_cast<wchar_t>(firstUnit_);
        while ((at = std::wmemchr(at, unit, static_cast<size_t>(textEnd_ - at))) != nullptr) {
            if (TryAt(at)) {
                found = true;
                break;
            }
            ++at;
        }
    } else if (hasStartUnits_) {
        // Every match begins with a unit, so the terminator need not be tried.
        for (; at < textEnd_; ++at) {
            if (MayStartWith(*at) && TryAt(at)) {
                found = true;
                break;
            }
        }
    } else {
        for (;; ++at) {
            if (TryAt(at)) {
                found = true;
                break;
            }
            if (at == textEnd_) break;  // the terminator was the last position to try
        }
    }
    if (choices_->capacity > kKeptChoices) {
        std::free(choices_->items);
        choices_->items = nullptr;
        choices_->capacity = 0;
    }
    choices_ = nullptr;
    if (!found) return false;

    matchStart = static_cast<int>(at - text);
    matchEnd = static_cast<int>(input_ - text);
    if (wildStart_) {
        wildcardStart = static_cast<int>(wildStart_ - text);
        wildcardEnd = static_cast<int>((wildEnd_ ? wildEnd_ : input_) - text);
    }
    return true;
}

// One attempt at one position; the wildcard span is that attempt's own.
bool RegExp::TryAt(const wchar_t* position) {
    wildStart_ = wildEnd_ = nullptr;
    wildcardPending_ = false;
    input_ = position;
    if (!Match(program_)) return false;
    if (wildcardPending_) {
        wildEnd_ = input_;
        wildcardPending_ = false;
    }
    return true;
}

RegExp::ChoiceStack& RegExp::ThreadChoices() {
    thread_local ChoiceStack stack;
    return stack;
}

// Walks the chain from `node`. Where there is a choice, the untried ways are
// pushed on the heap stack, and a failure resumes the latest of them: the
// order in which ways are tried, and so the first match found, is that of a
// recursive matcher, but no input drives the C++ stack deep.
bool RegExp::Match(const uint16_t* node) {
    choices_->count = 0;
    const uint16_t* scan = node;
    for (;;) {
        bool failed = false;
        if (!scan) {
            failed = true;  // a chain without END: a broken program
        } else {
            // A "." ends where the node after it begins.
            if (wildcardPending_) {
                wildEnd_ = input_;
                wildcardPending_ = false;
            }
            const uint16_t* next = Next(scan);
            const uint16_t op = scan[0];
            switch (op) {
            case END:
                choices_->count = 0;
                return true;
            case BOL:
                failed = input_ != searchStart_;
                break;
            case EOL:
                failed = input_ != textEnd_;
                break;
            case ANY:
                if (input_ == textEnd_) {
                    failed = true;
                    break;
                }
                if (!wildStart_) wildStart_ = input_;
                wildcardPending_ = true;
                ++input_;
                break;
            case ANYOF:
                failed = input_ == textEnd_ || !InClass(scan + kNodeSize, *input_);
                if (!failed) ++input_;
                break;
            case ANYBUT:
                failed = input_ == textEnd_ || InClass(scan + kNodeSize, *input_);
                if (!failed) ++input_;
                break;
            case EXACTLY: {
                // The text's terminator never equals a literal unit, so the
                // comparison stops there by itself.
                const uint16_t* literal = scan + kNodeSize;
                const wchar_t* in = input_;
                for (; *literal; ++literal, ++in)
                    if (static_cast<uint16_t>(*in) != *literal) break;
                failed = *literal != 0;
                if (!failed) input_ = in;
                break;
            }
            case NOTHING:
            case BACK:
                break;
            case BRANCH:
                if (next && next[0] == BRANCH) {
                    Choice choice = {};
                    choice.node = static_cast<int>(scan - program_);
                    if (!PushChoice(choice)) return false;
                }
                next = scan + kNodeSize;  // go on inside the operand
                break;
            case STAR:
            case PLUS:
                next = EnterRepeat(scan, next);
                failed = !next;
                break;
            default:
                failed = op < OPEN || op >= NO_OPCODE;
                break;  // OPEN and CLOSE record nothing
            }
            if (!failed) {
                scan = next;
                continue;
            }
        }
        scan = Backtrack();
        if (!scan) return false;
    }
}

// Pushes a choice made at the current input, with the wildcard state to put
// back when it is resumed.
bool RegExp::PushChoice(const Choice& choice) {
    ChoiceStack& stack = *choices_;
    if (stack.count == stack.capacity) {
        // Out of memory the attempt fails rather than the program.
        if (stack.capacity > (1 << 28)) return false;
        const int capacity = stack.capacity ? stack.capacity * 2 : 256;
        void* grown = std::realloc(stack.items, static_cast<size_t>(capacity) * sizeof(Choice));
        if (!grown) return false;
        stack.items = static_cast<Choice*>(grown);
        stack.capacity = capacity;
    }
    Choice& pushed = stack.items[stack.count++];
    pushed = choice;
    pushed.input = static_cast<int>(input_ - text_);
    pushed.wildStart = wildStart_ ? static_cast<int>(wildStart_ - text_) : -1;
    pushed.wildEnd = wildEnd_ ? static_cast<int>(wildEnd_ - text_) : -1;
    if (wildcardPending_) pushed.node |= Choice::kPending;
    return true;
}

// Resumes the latest open choice with its next way; null when none is left.
const uint16_t* RegExp::Backtrack() {
    ChoiceStack& stack = *choices_;
    while (stack.count > 0) {
        Choice& choice = stack.items[stack.count - 1];
        const uint16_t* node = program_ + choice.Node();
        if (node[0] != BRANCH) {
            if (const uint16_t* resume = NextRepeatCount(choice)) return resume;
            --stack.count;
            continue;
        }
        const uint16_t* alternative = Next(node);
        if (!alternative || alternative[0] != BRANCH) {
            --stack.count;
            continue;
        }
        wildcardPending_ = choice.Pending();
        choice.node = static_cast<int>(alternative - program_) | (choice.node & Choice::kPending);
        input_ = text_ + choice.input;
        wildStart_ = choice.wildStart >= 0 ? text_ + choice.wildStart : nullptr;
        wildEnd_ = choice.wildEnd >= 0 ? text_ + choice.wildEnd : nullptr;
        // The last alternative leaves no choice behind it.
        const uint16_t* later = Next(alternative);
        if (!later || later[0] != BRANCH) --stack.count;
        return alternative + kNodeSize;
    }
    return nullptr;
}

// A repetition of a single-unit node takes as few units as it can, except
// as the last node of the pattern, where it takes all it can. Returns the
// node to go on with, null when the repetition fails at once.
const uint16_t* RegExp::EnterRepeat(const uint16_t* node, const uint16_t* next) {
    const uint16_t* operand = node + kNodeSize;
    const int minimum = node[0] == STAR ? 0 : 1;
    RepeatMemo* memo = FindRepeat(node);
    if (!memo) return nullptr;  // every repetition has one: a broken program
    if (operand[0] == ANY) {
        if (!wildStart_) wildStart_ = input_;
        wildcardPending_ = true;
    }
    int maximum;
    if (memo->spanFrom && input_ >= memo->spanFrom && input_ <= memo->spanEnd) {
        maximum = static_cast<int>(memo->spanEnd - input_);
    } else {
        maximum = Repeat(operand);
        memo->spanFrom = input_;
        memo->spanEnd = input_ + maximum;
    }
    if (minimum > maximum || !next) return nullptr;
    if (next[0] == END) {
        input_ += maximum;
        return next;
    }

    Choice choice = {};
    choice.node = static_cast<int>(node - program_);
    choice.count = minimum - 1;
    choice.maximum = maximum;
    if (!PushChoice(choice)) return nullptr;
    ChoiceStack& stack = *choices_;
    if (const uint16_t* resume = NextRepeatCount(stack.items[stack.count - 1])) return resume;
    --stack.count;
    return nullptr;
}

// Moves a repetition on to its next count worth trying and sets the input
// after it; null, with what was learnt noted, when no count is left.
const uint16_t* RegExp::NextRepeatCount(Choice& choice) {
    const uint16_t* node = program_ + choice.Node();
    const uint16_t* next = Next(node);
    const int minimum = node[0] == STAR ? 0 : 1;
    const wchar_t* from = text_ + choice.input;
    RepeatMemo& memo = *FindRepeat(node);
    // A literal after the repetition rules out every count not followed by
    // its first unit.
    const wchar_t nextUnit = next[0] == EXACTLY ? static_cast<wchar_t>(next[kNodeSize]) : 0;
    for (int count = choice.count + 1; count <= choice.maximum; ++count) {
        const wchar_t* at = from + count;
        if (memo.failFrom && at >= memo.failFrom && at <= memo.failTo) {
            count = static_cast<int>(memo.failTo - from);  // the loop steps past it
            continue;
        }
        if (nextUnit && *at != nextUnit) continue;
        choice.count = count;
        input_ = at;
        wildStart_ = choice.wildStart >= 0 ? text_ + choice.wildStart : nullptr;
        wildEnd_ = choice.wildEnd >= 0 ? text_ + choice.wildEnd : nullptr;
        wildcardPending_ = choice.Pending();
        return next;
    }
    // Every count failed: the rest fails from each position they reach.
    const wchar_t* failFrom = from + minimum;
    const wchar_t* failTo = from + choice.maximum;
    if (memo.failFrom && failFrom <= memo.failTo + 1 && memo.failFrom <= failTo + 1) {
        if (memo.failFrom < failFrom) failFrom = memo.failFrom;
        if (memo.failTo > failTo) failTo = memo.failTo;
    }
    memo.failFrom = failFrom;
    memo.failTo = failTo;
    return nullptr;
}

// How many units in a row from the input the single-unit node matches.
int RegExp::Repeat(const uint16_t* node) const {
    const uint16_t* operand = node + kNodeSize;
    switch (node[0]) {
    case ANY:
        return static_cast<int>(textEnd_ - input_);
    case EXACTLY: {
        int count = 0;
        while (static_cast<uint16_t>(input_[count]) == operand[0]) ++count;
        return count;
    }
    case ANYOF:
        return SpanInClass(input_, operand);
    case ANYBUT:
        return SpanNotInClass(input_, operand);
    default:
        return 0;
    }
}

bool RegExp::InClass(const uint16_t* list, wchar_t unit) {
    const uint16_t u = static_cast<uint16_t>(unit);
    for (const uint16_t* p = list; *p;) {
        if (p[0] == kRangeOpen1 && p[1] == kRangeOpen2) {
            if (u >= p[2] && u <= p[3]) return true;
            p += 6;
        } else {
            if (*p == u) return true;
            ++p;
        }
    }
    return false;
}

int RegExp::SpanInClass(const wchar_t* text, const uint16_t* list) {
    int n = 0;
    while (text[n] && InClass(list, text[n])) ++n;
    return n;
}

int RegExp::SpanNotInClass(const wchar_t* text, const uint16_t* list) {
    int n = 0;
    while (text[n] && !InClass(list, text[n])) ++n;
    return n;
}
