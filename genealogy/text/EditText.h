#pragma once
// A text that the parser changes again and again at places that mostly move
// forward (heirs replaced by markers, relative words cut out): one buffer with
// a gap at the place last changed, so that a change costs the units it moves
// rather than a copy of the whole text. Internal to the entry parser.
//
// A text may also carry an origin for each unit and one for its end: the
// live checker's copy of the editor's text keeps, for every unit, the editor
// position it came from, so that its marks land on the characters the editor
// shows however the copy was changed.

#include <vector>

#include "foundation/String.h"

class EditText {
public:
    explicit EditText(const String& text);
    // origins: one per unit of the text, then one for its end.
    EditText(const String& text, const std::vector<int>& origins);

    int Length() const { return length_; }
    // The unit at index; 0 outside the text.
    wchar_t At(int index) const;
    // The text from index on, as one run of Length() - index units followed
    // by a 0; the gap moves before index.
    const wchar_t* From(int index);
    // Replaces the units [start, end) by count units. With origins, the new
    // units take `origins` when given, else the origin of the first unit
    // they replace (of the unit at start when they replace none).
    void Replace(int start, int end, const wchar_t* units, int count, const int* origins = nullptr);
    String Mid(int start, int count) const;
    String Text() const;
    // Units the replacements have added so far, those they removed not
    // subtracted: no unit of the text has moved further right than this.
    int Grown() const { return grown_; }

    // The origin of the unit at index, or of the end at Length(); only for a
    // text made with origins.
    int Origin(int index) const { return origins_[Slot(index)]; }
    std::vector<int> Origins() const;

private:
    void MoveGap(int index);
    // Where the unit at index (0 to Length(), the terminator last) lies in the buffer.
    size_t Slot(int index) const
    {
        return static_cast<size_t>(index < gapStart_ ? index : gapEnd_ + (index - gapStart_));
    }

    std::vector<wchar_t> units_;
    std::vector<int> origins_;  // beside units_, empty for a text without origins
    int gapStart_;  // the text's units [0, gapStart_) come first in the buffer
    int gapEnd_;    // the rest of them begin here, with the terminator after them
    int length_;
    int grown_;
};
