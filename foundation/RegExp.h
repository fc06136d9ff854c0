#pragma once
// The small regular-expression engine of the text checks: UTF-16 patterns
// compiled into a program of 16-bit units and run by a backtracking matcher.
//
// It is not a common engine and must not be replaced by one:
// - "*" and "+" on a single-unit atom ("x", ".", a class, an escape) take as
//   few units as they can, unless the repetition is the last node of the
//   pattern, where they take all they can. "*", "+" and "?" on a group or a
//   longer atom are greedy and backtrack.
// - Groups only group; they capture nothing.
// - "^" matches where the search started, "$" at the end of the text.
// - A search also reports the span that the "." parts of the pattern covered.
// - An empty text never matches.
// Syntax: meta units are ^ $ . [ ( ) | ? + * \ ; "\uXXXX" is one unit, "\x"
// any other unit literally. Inside [...] a backslash is itself a member
// (unless it starts \uXXXX) and ( ) * | are plain members.
//
// Compile once, search many times. The matcher keeps its backtracking state
// on the heap, never one C++ frame per repetition, so a text of any length
// gives a result; a search allocates only when that state outgrows what an
// earlier search on the same thread needed.

#include <cstdint>

class String;

class RegExp {
public:
    // Results of the last Search, as indexes of UTF-16 units into the whole
    // searched text; -1 when unset (after a compile, or when a search fails).
    // The spans are half-open: [matchStart, matchEnd).
    int wildcardStart;  // first unit that a "." of the match covered
    int wildcardEnd;    // one past the last unit that a "." covered. Both stay -1
                        // when no "." took part in the match; a ".*" that took
                        // nothing leaves an empty span where it stood.
    int matchStart;     // first unit of the match
    int matchEnd;       // one past the last unit of the match

    explicit RegExp(const wchar_t* pattern = nullptr);
    ~RegExp();
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    // Frees the previous program first. A null or empty pattern or a syntax
    // error leaves no program and returns false.
    bool Compile(const wchar_t* pattern);
    // Searches text from the unit index start. False without a program, for
    // a null or empty text, or a start outside the text.
    bool Search(const wchar_t* text, int start = 0);
    // The same over a String's units, without measuring the text again on
    // every search (the parsers search one text many times).
    bool Search(const String& text, int start = 0);
    // The same over `length` units of a buffer; text[length] must be 0.
    bool Search(const wchar_t* text, int length, int start);
    // The same, for a search of what is left of the text the last search was
    // given: `text` lies in the same buffer and ends where that text ended,
    // and only its first `changed` units (and what lies before it) may have
    // changed since. What the last search learnt about the units after those
    // is kept, so cutting words out of a text one by one costs no pass over
    // the rest of it for each. When the end differs, or the pattern has a
    // "^", this is an ordinary search.
    bool SearchRest(const wchar_t* text, int length, int start, int changed);
    void Free();

private:
    struct Choice;       // one open choice point of the matcher
    struct ChoiceStack;  // the open choice points, one stack per thread
    struct RepeatMemo;   // what a search has learnt about one STAR or PLUS node

    int ParseExpression(bool paren, int* flags);
    int ParseBranch(int* flags);
    int ParsePiece(int* flags);
    int ParseAtom(int* flags);
    int ParseClass(int* flags);
    bool ParseUnicodeEscape(const wchar_t* at, uint16_t* unit) const;
    int EmitNode(uint16_t op);
    void EmitUnit(uint16_t unit);
    void InsertNode(uint16_t op, int operand);
    void SetTail(int node, int target);
    void SetOperandTail(int node, int target);
    int NextNode(int node) const;
    bool Fail();

    bool SearchIn(const wchar_t* text, size_t length, int start, int kept);
    bool TryAt(const wchar_t* position);
    bool Match(const uint16_t* node);
    const uint16_t* EnterRepeat(const uint16_t* node, const uint16_t* next);
    const uint16_t* NextRepeatCount(Choice& choice);
    const uint16_t* Backtrack();
    bool PushChoice(const Choice& choice);
    static ChoiceStack& ThreadChoices();
    int Repeat(const uint16_t* node) const;
    bool FindRepeats();
    RepeatMemo* FindRepeat(const uint16_t* node);
    bool AddStartUnits(const uint16_t* node, int depth);
    void AddStartUnit(uint16_t unit);
    void AddStartClass(const uint16_t* list);
    bool MayStartWith(wchar_t unit) const {
        return (startUnits_[(unit & 0xFF) >> 5] >> (unit & 31)) & 1;
    }
    static bool InClass(const uint16_t* list, wchar_t unit);
    static int SpanInClass(const wchar_t* text, const uint16_t* list);
    static int SpanNotInClass(const wchar_t* text, const uint16_t* list);

    bool wildcardPending_;  // a "." matched; its end is the next node's position

    // Compile state
    int nextGroup_;
    int programSize_;  // in units, counted by the sizing pass

    // Match state
    const wchar_t* text_;
    const wchar_t* textEnd_;  // the terminator
    const wchar_t* wildStart_;
    const wchar_t* wildEnd_;

    // Program facts
    uint16_t firstUnit_;  // 0 when unknown
    bool anchored_;
    const uint16_t* must_;  // a literal every match contains, or null
    int mustLength_;
    // Low bytes of the units a match can begin with (256 bits), when every
    // match begins with a unit of a literal or a class.
    bool hasStartUnits_;
    uint32_t startUnits_[8];
    RepeatMemo* repeats_;  // one per STAR or PLUS node, in program order
    int repeatCount_;
    bool hasBol_;                // what a search learns depends on where it started
    const wchar_t* learntEnd_;   // the end of the text the memos describe

    uint16_t* program_;

    const wchar_t* parse_;  // compile time
    int emit_;
    bool sizing_;
    const wchar_t* input_;  // match time
    const wchar_t* searchStart_;
    ChoiceStack* choices_;  // the searching thread's, during a search
};
