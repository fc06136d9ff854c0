#pragma once
// The live checker of a person's genealogy text: on every change of the
// editor it walks the text with the parser's own pieces and marks what the
// parser would refuse: a bad span red, a repeated name keyword or child list
// red with strikeout. It never changes the text and says nothing in words;
// the caret, the selection and the scroll position survive every check.
//
// A check first works out the marks, reads the looks the text has in one
// pass, then formats only the ranges whose look differs from what they
// should be, with change notifications off, so that a keystroke costs no
// formatting at all where the marks stay as they were.

#include <windows.h>
#include <richedit.h>

#include <vector>

#include "foundation/String.h"
#include "genealogy/text/ParsedEntry.h"

class EntryChecker {
public:
    // Mark colours and effects of one range.
    enum Look : unsigned char {
        kPlain = 0,       // black, no strikeout, no underline
        kError = 1,       // red
        kRepeated = 2,    // red with strikeout
    };
    static const COLORREF kRed = 0x0000FF;

    // Checks and marks the editor's text. checkHead: the text opens with
    // 谱名, and with predecessorMode 0 with the father and the relation (both
    // entry dialogs pass 1 and 0). A call made while a check of this thread
    // runs (a notification sent from within a formatting change) does nothing.
    static void CheckText(HWND richEdit, int checkHead, const String& text, int predecessorMode);
    // The editor's text with one CR per paragraph, as its character
    // positions count it.
    static String EditorText(HWND richEdit);

    // Formats [start, end) unless it already looks like that; false when it
    // had to be formatted.
    static bool MarkSpan(HWND window, int start, int end, bool strikeout, bool underline,
                         COLORREF colour);

    // The marks a check makes, without a window: the look of every unit of
    // the text (kPlain, kError, kRepeated). For the tests and the benchmark.
    static std::vector<unsigned char> ComputeLooks(const String& text, int checkHead,
                                                   int predecessorMode);
    // The look the next check will give a character typed at the caret, as
    // far as it can be told before it is typed; looks are the text's own.
    static Look TypedLook(const String& text, const std::vector<unsigned char>& looks, int caret, int checkHead,
                          int predecessorMode);

private:
    class FormatSession;

    // The part of the text not yet checked, with the editor position of each
    // of its units (and one past its end), so that marks land where the text
    // stands even after the copy was shortened, cleaned of "|" or had words
    // hidden behind tokens.
    struct Copy {
        String text;
        std::vector<int> at;

        int Length() const { return text.GetLength(); }
        void DropFront(int count);
        void KeepFront(int count);
        void StripLeadingPunctuation();
        void StripTrailingPunctuation();
        void RemoveAll(wchar_t unit);
        bool StartsWith(const String& prefix) const;
    };

    explicit EntryChecker(int textLength);

    void Mark(int start, int end, Look look);           // in editor positions
    void MarkCopy(int start, int end, Look look);       // in positions of the copy
    void CheckHead(int predecessorMode);
    void CheckNameKeywords();
    void MarkKeywordValue(int keywordStart, int valueEnd, const String& value, unsigned code,
                          int keywordLength);
    void CheckTail();
    void CheckHeirClauses();
    void CheckGroups(const wchar_t* keyword, bool daughters, String* groups);
    void MarkChildLists(const wchar_t* keyword, int keywordLength);
    void Run(const String& text, int checkHead, int predecessorMode);
    // Formats the ranges whose look differs from what the check wants.
    void Apply(FormatSession& session) const;

    std::vector<unsigned char> looks_;
    Copy copy_;
    String name_;         // 谱名, empty when it was not found
    bool finished_;       // a step found the end of what can be checked
    bool tailPending_;    // the head left the copy for the tail checks
    ParsedEntry scratch_; // remembered keyword values and the child groups
    int searchLength_;    // the copy's units up to its first NUL, for the child lists
};
