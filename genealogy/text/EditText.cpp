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

wchar_t EditText::At(int index) const
{
    if (index < 0 || index >= length_)
        return 0;
    return index < gapStart_ ? units_[index] : units_[gapEnd_ + (index - gapStart_)];
}

const wchar_t* EditText::From(int index)
{
    if (index < 0)
        index = 0;
    if (index > length_)
        index = length_;
    MoveGap(index);
    return units_.data() + gapEnd_;
}

void EditText::MoveGap(int index)
{
    wchar_t* data = units_.data();
    if (index < gapStart_) {
        const int moved = gapStart_ - index;
        std::memmove(data + gapEnd_ - moved, data + index, moved * sizeof(wchar_t));
        gapEnd_ -= moved;
    } else if (index > gapStart_) {
        const int moved = index - gapStart_;
        std::memmove(data + gapStart_, data + gapEnd_, moved * sizeof(wchar_t));
        gapEnd_ += moved;
    }
    gapStart_ = index;
}

void EditText::Replace(int start, int end, const wchar_t* units, int count)
{
    MoveGap(start);
    gapEnd_ += end - start;
    length_ -= end - start;
    if (gapEnd_ - gapStart_ < count) {
        // A gap of half the text again, so that growing is paid for once in a
        // while, not at every marker.
        const int after = length_ - gapStart_ + 1;  // with the terminator
        const int gap = count + length_ / 2 + 16;
        std::vector<wchar_t> grown(static_cast<size_t>(gapStart_ + gap + after));
        std::memcpy(grown.data(), units_.data(), gapStart_ * sizeof(wchar_t));
        std::memcpy(grown.data() + gapStart_ + gap, units_.data() + gapEnd_, after * sizeof(wchar_t));
        units_.swap(grown);
        gapEnd_ = gapStart_ + gap;
    }
    if (count > 0)
        std::memcpy(units_.data() + gapStart_, units, count * sizeof(wchar_t));
    gapStart_ += count;
    length_ += count;
    if (count > end - start)
        grown_ += count - (end - start);
}

String EditText::Mid(int start, int count) const
{
    if (start < 0)
        start = 0;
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
