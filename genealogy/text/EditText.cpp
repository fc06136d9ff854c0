/*
 * Implements a gap buffer: the text lies in two runs with unused room between them, and the
 * terminator closes the second. Replace brings the gap to the edit, widens it over the removed
 * units and writes the new ones at its front. Origins sit in a parallel buffer with the same gap,
 * so one index mapping serves both.
 */
#include "genealogy/text/EditText.h"

#include <cstring>

EditText::EditText(const String& text)
    : units_(text.c_str(), text.c_str() + text.GetLength() + 1),
      gapStart_(0),
      gapEnd_(0),
      length_(text.GetLength()),
      grown_(0)
{
}

EditText::EditText(const String& text, const std::vector<int>& origins) : EditText(text)
{
    // Needs at least length_ + 1 origins; the last belongs to the terminator.
    origins_.assign(origins.begin(), origins.begin() + (length_ + 1));
}

wchar_t EditText::At(int index) const
{
    if (index < 0 || index >= length_)
        return 0;
    return units_[Slot(index)];
}

const wchar_t* EditText::From(int index)
{
    if (index < 0)
        index = 0;
    if (index > length_)
        index = length_;
    // Moving the gap shifts units, so a pointer from an earlier call does not survive this one or
    // a Replace.
    MoveGap(index);
    return units_.data() + gapEnd_;
}

namespace {

template <class T>
void MoveRun(std::vector<T>& buffer, int to, int from, int count)
{
    // The runs overlap when more units move than the gap is wide, hence memmove.
    if (!buffer.empty())
        std::memmove(buffer.data() + to, buffer.data() + from, count * sizeof(T));
}

// The buffer again with a gap of `gap` units at gapStart; after: the units
// behind the old gap, terminator included.
template <class T>
void Regap(std::vector<T>& buffer, int gapStart, int gapEnd, int gap, int after)
{
    if (buffer.empty())
        return;
    std::vector<T> grown(static_cast<size_t>(gapStart + gap + after));
    std::memcpy(grown.data(), buffer.data(), gapStart * sizeof(T));
    std::memcpy(grown.data() + gapStart + gap, buffer.data() + gapEnd, after * sizeof(T));
    buffer.swap(grown);
}

}  // namespace

void EditText::MoveGap(int index)
{
    if (index < gapStart_) {
        // With the gap at [4, 6) and index 1, units 1 to 3 move to 3 to 5 and the gap becomes [1,
        // 3).
        const int moved = gapStart_ - index;
        MoveRun(units_, gapEnd_ - moved, index, moved);
        MoveRun(origins_, gapEnd_ - moved, index, moved);
        gapEnd_ -= moved;
    } else if (index > gapStart_) {
        const int moved = index - gapStart_;
        MoveRun(units_, gapStart_, gapEnd_, moved);
        MoveRun(origins_, gapStart_, gapEnd_, moved);
        gapEnd_ += moved;
    }
    gapStart_ = index;
}

void EditText::Replace(int start, int end, const wchar_t* units, int count, const int* origins)
{
    // Read before the gap swallows the unit at start. The range must satisfy 0 <= start <= end <=
    // Length(); nothing here checks it.
    const int origin = origins_.empty() ? 0 : Origin(start);
    MoveGap(start);
    gapEnd_ += end - start;
    length_ -= end - start;
    if (gapEnd_ - gapStart_ < count) {
        // A gap of half the text again, so that growing is paid for once in a
        // while, not at every marker.
        const int after = length_ - gapStart_ + 1;  // with the terminator
        // With 100 units left and 4 to insert, the gap is 4 + 50 + 16 = 70, leaving 66 free
        // afterwards.
        const int gap = count + length_ / 2 + 16;
        Regap(units_, gapStart_, gapEnd_, gap, after);
        Regap(origins_, gapStart_, gapEnd_, gap, after);
        // Updated last, because both Regap calls still need the old gap end.
        gapEnd_ = gapStart_ + gap;
    }
    if (count > 0) {
        std::memcpy(units_.data() + gapStart_, units, count * sizeof(wchar_t));
        if (!origins_.empty()) {
            for (int i = 0; i < count; ++i)
                origins_[static_cast<size_t>(gapStart_ + i)] = origins ? origins[i] : origin;
        }
    }
    gapStart_ += count;
    length_ += count;
    if (count > end - start)
        grown_ += count - (end - start);
}

String EditText::Mid(int start, int count) const
{
    if (start < 0)
        start = 0;
    // A negative start became 0 without shortening count: Mid(-2, 5) yields units 0 to 4.
    if (count > length_ - start)
        count = length_ - start;
    if (count <= 0)
        return String();
    String text;
    wchar_t* out = text.GetBufferSetLength(count);
    for (int i = 0; i < count; ++i)
        out[i] = At(start + i);
    return text;
}

String EditText::Text() const
{
    String text;
    if (length_ == 0)
        return text;
    wchar_t* out = text.GetBufferSetLength(length_);
    std::memcpy(out, units_.data(), gapStart_ * sizeof(wchar_t));
    std::memcpy(out + gapStart_, units_.data() + gapEnd_, (length_ - gapStart_) * sizeof(wchar_t));
    return text;
}

std::vector<int> EditText::Origins() const
{
    std::vector<int> origins;
    if (origins_.empty())
        return origins;
    origins.reserve(static_cast<size_t>(length_) + 1);
    origins.insert(origins.end(), origins_.begin(), origins_.begin() + gapStart_);
    // The extra one is the end's origin: 5 units with the gap at 2 give 2 + 3 + 1 entries.
    origins.insert(origins.end(), origins_.begin() + gapEnd_, origins_.begin() + gapEnd_ + (length_ - gapStart_) + 1);
    return origins;
}
