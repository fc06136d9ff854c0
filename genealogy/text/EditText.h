#pragma once
// A text that the parser changes again and again at places that mostly move
// forward (heirs replaced by markers, relative words cut out): one buffer with
// a gap at the place last changed, so that a change costs the units it moves
// rather than a copy of the whole text. Internal to the entry parser.

#include <vector>

#include "foundation/String.h"

class EditText {
public:
    explicit EditText(const String& text);

    int Length() const { return length_; }
    // The unit at index; 0 outside the text.
    wchar_t At(int index) const;
    // The text from index on, as one run of Length() - index units followed
    // by a 0; the gap moves before index.
    const wchar_t* From(int index);
    // Replaces the units [start, end) by count units.
    void Replace(int start, int end, const wchar_t* units, int count);
    String Mid(int start, int count) const;
    String Text() const;
    // Units the replacements have added so far, those they removed not
    // subtracted: no unit of the text has moved further right than this.
    int Grown() const { return grown_; }

private:
    void MoveGap(int index);

    std::vector<wchar_t> units_;
    int gapStart_;  // the text's units [0, gapStart_) come first in the buffer
    int gapEnd_;    // the rest of them begin here, with the terminator after them
    int length_;
    int grown_;
};
