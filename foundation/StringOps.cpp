/*
 * Searches, cuts, edits and converts UTF-16 text held in reference-counted buffers. Searches and
 * extractions leave the string as it is, while edits avoid writing to a shared buffer, either
 * through CopyBeforeWrite or by building a separate result and assigning it. Positions and lengths
 * within a String are in 16-bit units, so a surrogate pair takes two; CountCodePoints counts it
 * once. The trimming methods measure what to cut and leave the cutting to Delete.
 */
#include "foundation/String.h"

#include <cstring>

#include "foundation/ModuleState.h"

namespace {

int TextLength(const wchar_t* text) { return text ? static_cast<int>(wcslen(text)) : 0; }

// The set ends at its terminator, so a 0 unit is never found in it.
bool InSet(const wchar_t* set, wchar_t ch) {
    for (; *set; ++set) {
        if (*set == ch) return true;
    }
    return false;
}

// The start-up ("C") locale's white space: below 256 exactly TAB..CR and SPACE
// (no-break space U+00A0 is not white space), above it what the system's
// character types call space, U+3000 among them.
bool IsWhiteSpace(wchar_t ch) {
    if (ch < 256) return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20;
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &ch, 1, &type) && (type & C1_SPACE);
}

// Index of the first occurrence of sub (subLength units) in text at or after start.
int FindUnits(const wchar_t* text, int length, int start, const wchar_t* sub, int subLength) {
    // A sub longer than the rest of the text never enters the loop, and an empty one matches at
    // start, provided start is not past length.
    for (int i = start; i + subLength <= length; ++i) {
        if (std::memcmp(text + i, sub, static_cast<size_t>(subLength) * sizeof(wchar_t)) == 0) return i;
    }
    return -1;
}

// Tests the whole allocation, spare units and terminator included, not just the text in use.
// Callers use it to avoid overwriting or releasing a buffer that an argument still points into.
bool InBuffer(const String& s, const void* p) {
    const StringData* data = s.GetData();
    const char* begin = reinterpret_cast<const char*>(s.c_str());
    const char* end = begin + (static_cast<size_t>(data->capacity) + 1) * sizeof(wchar_t);
    const char* q = static_cast<const char*>(p);
    return q >= begin && q < end;
}

}  // namespace

// ---- Search ----------------------------------------------------------------------

int String::Find(wchar_t ch, int start) const {
    int length = GetLength();
    if (start < 0) start = 0;
    for (int i = start; i < length; ++i) {
        if (data_[i] == ch) return i;
    }
    return -1;
}

int String::Find(const wchar_t* sub) const { return Find(sub, 0); }

int String::Find(const wchar_t* sub, int start) const {
    int length = GetLength();
    if (!sub) return -1;
    if (start < 0) start = 0;
    // A start equal to length is let through: an empty sub is found there.
    if (start > length) return -1;
    return FindUnits(data_, length, start, sub, TextLength(sub));
}

int String::FindOneOf(const wchar_t* set, int start) const {
    int length = GetLength();
    if (!set) return -1;
    if (start < 0) start = 0;
    for (int i = start; i < length; ++i) {
        if (InSet(set, data_[i])) return i;
    }
    return -1;
}

int String::ReverseFind(wchar_t ch, int start) const {
    int length = GetLength();
    if (length == 0) return -1;
    // A start outside the text means searching back from the last unit.
    int i = (start < 0 || start >= length) ? length - 1 : start;
    for (; i >= 0; --i) {
        if (data_[i] == ch) return i;
    }
    return -1;
}

int String::CountChar(wchar_t ch) const {
    int count = 0;
    int length = GetLength();
    for (int i = 0; i < length; ++i) {
        if (data_[i] == ch) ++count;
    }
    return count;
}

int String::GetCharCount() const { return CountCodePoints(data_, GetLength()); }

// ---- Extraction --------------------------------------------------------------------

String String::Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }

String String::Mid(int first, int count) const {
    int length = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > length) first = length;
    // Compared by subtraction, because first + count could overflow for a huge count. For "abcdef"
    // with first 4 and count 10, count becomes 2.
    if (count > length - first) count = length - first;
    if (first == 0 && count == length) return *this;
    String result;
    AllocCopy(result, count, first, 0);
    return result;
}

String String::Left(int count) const {
    int length = GetLength();
    if (count < 0) count = 0;
    if (count >= length) return *this;
    String result;
    AllocCopy(result, count, 0, 0);
    return result;
}

String String::Right(int count) const {
    int length = GetLength();
    if (count < 0) count = 0;
    if (count >= length) return *this;
    String result;
    AllocCopy(result, count, length - count, 0);
    return result;
}

String String::SpanExcluding(const wchar_t* set) const {
    if (!set) return *this;
    int length = GetLength();
    int i = 0;
    while (i < length && !InSet(set, data_[i])) ++i;
    // When no unit is in the set, i equals length and Left returns the whole string.
    return Left(i);
}

String String::Token(int index, wchar_t separator) const {
    if (index < 0) return *this;
    int length = GetLength();
    int start = 0;
    for (int field = 0;; ++field) {
        // A start equal to length still yields a token, the empty one after a trailing separator:
        // in "a," token 1 starts at 2. Only a start past that means there are too few tokens, and
        // the caller gets an empty string in both cases.
        if (start > length) return String();
        int end = Find(separator, start);
        if (end < 0) end = length;
        if (field == index) return Mid(start, end - start);
        start = end + 1;
    }
}

int String::TokenCount(wchar_t separator) const {
    // An empty string counts as no tokens, whereas "a,b," has three, the last one empty.
    if (GetLength() == 0) return 0;
    return CountChar(separator) + 1;
}

// Unlike Token, this tells a missing token from an empty one: it empties out and returns false. A
// null text also returns false but leaves out untouched.
bool TokenFromText(String& out, const wchar_t* text, int index, wchar_t separator) {
    if (!text) return false;
    if (index < 0) {
        out = text;
        return true;
    }
    const wchar_t* start = text;
    for (int field = 0;; ++field) {
        const wchar_t* end = start;
        while (*end && *end != separator) ++end;
        if (field == index) {
            out = String(start, static_cast<int>(end - start));
            return true;
        }
        if (*end == 0) break;
        start = end + 1;
    }
    out.Empty();
    return false;
}

// ---- Changes in place ------------------------------------------------------------------

void String::SetAt(int index, wchar_t ch) {
    if (index < 0 || index >= GetLength()) return;
    // Other Strings may share the buffer, so this one must have its own before the write.
    CopyBeforeWrite();
    data_[index] = ch;
}

int String::Insert(int index, const wchar_t* text, int count) {
    int length = GetLength();
    if (!text) return length;
    // A positive count is taken as given, so the text then needs no terminator; otherwise the text
    // is measured up to its terminator.
    if (count < 1) count = TextLength(text);
    if (count == 0) return length;
    if (index < 0) index = 0;
    if (index > length) index = length;
    int newLength = length + count;
    StringData* data = GetData();
    // Editing in place needs an unshared buffer with enough room, and a text outside it, since the
    // move below would shift the text before it is copied.
    if (data->refs > 1 || newLength > data->capacity || InBuffer(*this, text)) {
        // A new buffer of exactly the new length; the old one (and a text that
        // lies in it) stays valid until the copy is made.
        String result;
        result.AllocBuffer(newLength);
        std::memcpy(result.data_, data_, static_cast<size_t>(index) * sizeof(wchar_t));
        std::memcpy(result.data_ + index, text, static_cast<size_t>(count) * sizeof(wchar_t));
        // Only the units after index are copied, without the terminator, so the terminator and the
        // length of the result must come from AllocBuffer.
        std::memcpy(result.data_ + index + count, data_ + index,
                    static_cast<size_t>(length - index) * sizeof(wchar_t));
        *this = result;
        return newLength;
    }
    // The extra unit carries the terminator along. Inserting "XY" at 1 in "abc" moves three units,
    // "bc" and the 0, from 1 to 3.
    std::memmove(data_ + index + count, data_ + index, static_cast<size_t>(length - index + 1) * sizeof(wchar_t));
    std::memcpy(data_ + index, text, static_cast<size_t>(count) * sizeof(wchar_t));
    data->length = newLength;
    return newLength;
}

int String::Delete(int index, int count) {
    int length = GetLength();
    if (index < 0) index = 0;
    if (count < 1 || index >= length) return length;
    if (count > length - index) count = length - index;
    // Done only once something is sure to be cut, and before data_ is used for the move, since it
    // may switch the string to another buffer.
    CopyBeforeWrite();
    // Deleting 2 units at 1 from "abcdef" moves four units, "def" and the terminator, from 3 to 1.
    std::memmove(data_ + index, data_ + index + count,
                 static_cast<size_t>(length - index - count + 1) * sizeof(wchar_t));
    GetData()->length = length - count;
    return length - count;
}

void String::ReplaceRange(int start, int end, const wchar_t* text) {
    // The inserted text may lie in this string's buffer, which the cut replaces.
    String keep;
    // The second reference keeps the old buffer alive through the assignment below; if nothing is
    // cut, it makes Insert build a new buffer.
    if (text && InBuffer(*this, text)) keep = *this;
    // The end is exclusive: replacing 1 to 3 of "abcdef" with "X" leaves "adef" after the cut and
    // "aXdef" after the insertion. An empty or reversed range cuts nothing, so the text is just
    // inserted.
    if (start >= 0 && end > start) *this = Left(start) + Mid(end);
    Insert(start, text);
}

int String::Replace(wchar_t oldCh, wchar_t newCh) {
    if (oldCh == newCh) return 0;
    // Counting first spares a shared buffer from being copied when there is nothing to replace.
    int count = CountChar(oldCh);
    if (count == 0) return 0;
    CopyBeforeWrite();
    int length = GetLength();
    for (int i = 0; i < length; ++i) {
        if (data_[i] == oldCh) data_[i] = newCh;
    }
    return count;
}

int String::Replace(const wchar_t* oldText, const wchar_t* newText) {
    int oldLength = TextLength(oldText);
    if (oldLength == 0) return 0;
    if (!newText) newText = L"";
    int newLength = TextLength(newText);
    int length = GetLength();

    // This pass counts matches that do not overlap, so "aa" occurs once in "aaa". The copying pass
    // below must step in the same way, or the computed length would not fit what is written.
    int count = 0;
    for (int i = FindUnits(data_, length, 0, oldText, oldLength); i >= 0;
         i = FindUnits(data_, length, i + oldLength, oldText, oldLength)) {
        ++count;
    }
    if (count == 0) return 0;
    // Replacing "-" with "--" in "a-b-c" gives 5 + 2 * 1 = 7.
    long long total = length + static_cast<long long>(count) * (newLength - oldLength);
    int resultLength = static_cast<int>(total);

    StringData* data = GetData();
    // Both texts are read again while the buffer is being rewritten, so neither may lie in it.
    bool inPlace = data->refs <= 1 && resultLength <= data->capacity && !InBuffer(*this, oldText) &&
                   !InBuffer(*this, newText);
    String result;
    const wchar_t* src = data_;
    wchar_t* dest;
    if (inPlace) {
        // A growing text is first moved to the end of the buffer, so that the
        // writing position never passes the reading position.
        int shift = resultLength > length ? resultLength - length : 0;
        std::memmove(data_ + shift, data_, static_cast<size_t>(length) * sizeof(wchar_t));
        // In the "a-b-c" example shift is 2: the source occupies units 2 to 6 while the result is
        // written from 0. After the first match write is 3 and the next source unit is at 4; after
        // the second both stand at 6.
        src = data_ + shift;
        dest = data_;
    } else {
        result.AllocBuffer(resultLength);
        dest = result.data_;
    }
    // read is an offset into src and write one into dest; they drift apart by the length
    // difference at each match.
    int read = 0;
    int write = 0;
    for (int i = FindUnits(src, length, 0, oldText, oldLength); i >= 0;
         i = FindUnits(src, length, read, oldText, oldLength)) {
        std::memmove(dest + write, src + read, static_cast<size_t>(i - read) * sizeof(wchar_t));
        write += i - read;
        std::memcpy(dest + write, newText, static_cast<size_t>(newLength) * sizeof(wchar_t));
        write += newLength;
        read = i + oldLength;
    }
    // Copies what follows the last match. In place, source and destination can overlap, hence
    // memmove.
    std::memmove(dest + write, src + read, static_cast<size_t>(length - read) * sizeof(wchar_t));
    if (inPlace) {
        data->length = resultLength;
        data_[resultLength] = 0;
    } else {
        *this = result;
    }
    return count;
}

int String::Remove(wchar_t ch) {
    int count = CountChar(ch);
    if (count == 0) return 0;
    CopyBeforeWrite();
    int length = GetLength();
    int write = 0;
    for (int read = 0; read < length; ++read) {
        // write never gets ahead of read, so the text can be compacted within its own buffer:
        // "a-b-c" without "-" ends with write at 3.
        if (data_[read] != ch) data_[write++] = data_[read];
    }
    data_[write] = 0;
    GetData()->length = write;
    return count;
}

void String::MakeUpper() {
    CopyBeforeWrite();
    int length = GetLength();
    for (int i = 0; i < length; ++i) {
        // Only the ASCII letters change; accented and other letters stay as they are, whatever the
        // locale.
        if (data_[i] >= L'a' && data_[i] <= L'z') data_[i] = static_cast<wchar_t>(data_[i] - (L'a' - L'A'));
    }
}

void String::MakeLower() {
    CopyBeforeWrite();
    int length = GetLength();
    for (int i = 0; i < length; ++i) {
        if (data_[i] >= L'A' && data_[i] <= L'Z') data_[i] = static_cast<wchar_t>(data_[i] + (L'a' - L'A'));
    }
}

bool String::TrimLeft() {
    int length = GetLength();
    int n = 0;
    while (n < length && IsWhiteSpace(data_[n])) ++n;
    if (n == 0) return false;
    Delete(0, n);
    return true;
}

bool String::TrimRight() {
    int length = GetLength();
    int end = length;
    while (end > 0 && IsWhiteSpace(data_[end - 1])) --end;
    if (end == length) return false;
    Delete(end, length - end);
    return true;
}

bool String::TrimRight(wchar_t ch) {
    int length = GetLength();
    int end = length;
    while (end > 0 && data_[end - 1] == ch) --end;
    // The result tells whether anything was cut; a whole run of ch at the end goes at once.
    if (end == length) return false;
    Delete(end, length - end);
    return true;
}

bool String::TrimPrefix(const wchar_t* text) {
    int n = TextLength(text);
    if (n == 0 || n > GetLength()) return false;
    // Compares by the user's locale rules instead of unit by unit, but case still matters. Both
    // sides are n units long, so a match cuts exactly n. A failed call returns 0, which counts as
    // no match.
    if (CompareStringW(LOCALE_USER_DEFAULT, 0, data_, n, text, n) != CSTR_EQUAL) return false;
    Delete(0, n);
    return true;
}

bool String::TrimSuffix(const wchar_t* text) {
    int n = TextLength(text);
    int length = GetLength();
    if (n == 0 || n > length) return false;
    // For "file.txt" and ".txt" the comparison starts at 8 - 4 = 4.
    if (CompareStringW(LOCALE_USER_DEFAULT, 0, data_ + length - n, n, text, n) != CSTR_EQUAL) return false;
    Delete(length - n, n);
    return true;
}

// ---- Conversions and free functions ---------------------------------------------------

int AnsiToWide(wchar_t* out, int outSize, const char* text, int count) {
    if (!text || count == 0) return 0;
    // A negative count means the text runs to its terminator; a positive one may or may not
    // include it. Either way the result leaves the terminator out.
    bool terminated = count < 0 || text[count - 1] == 0;
    // Without a terminator in the input, the 0 unit written after the text
    // must fit in the buffer too.
    int room = (!terminated && out) ? outSize - 1 : outSize;
    // A size of 0 would make MultiByteToWideChar measure the text instead of writing it, and
    // return a length for a buffer left unfilled.
    if (out && room <= 0) return 0;
    int n = MultiByteToWideChar(CP_ACP, 0, text, count, out, out ? room : 0);
    if (n <= 0) return n;
    // The system's count includes a terminator that was part of the input: "abc" with count -1
    // gives 4, returned as 3. With count 3 it gives 3, and the 0 is added at out[3], so out needs
    // four units. A null out only measures, so a caller must add one for the terminator.
    if (terminated) return n - 1;
    if (out) out[n] = 0;
    return n;
}

// Mirrors AnsiToWide, with sizes and the result in bytes, which can outnumber the units: a Chinese
// character takes two bytes in a double-byte code page.
int WideToAnsi(char* out, int outSize, const wchar_t* text, int count) {
    if (!text || count == 0) return 0;
    bool terminated = count < 0 || text[count - 1] == 0;
    int room = (!terminated && out) ? outSize - 1 : outSize;
    if (out && room <= 0) return 0;
    int n = WideCharToMultiByte(CP_ACP, 0, text, count, out, out ? room : 0, nullptr, nullptr);
    if (n <= 0) return n;
    if (terminated) return n - 1;
    if (out) out[n] = 0;
    return n;
}

int LoadResourceString(unsigned id, wchar_t* buffer, int size) {
    int n = LoadStringW(GetModuleInstance(), id, buffer, size);
    if (n <= 0) {
        // The buffer is left as an empty string, so it can be read even when the result is
        // ignored.
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    return n;
}

unsigned HashString(const wchar_t* text) {
    unsigned h = 0;
    if (!text) return h;
    // Unsigned arithmetic wraps around on long texts, which is well defined. "ab" gives 97 * 33 +
    // 98 = 3299; null and empty texts both give 0.
    for (; *text; ++text) h = h * 33 + static_cast<unsigned>(*text);
    return h;
}

int CountCodePoints(const wchar_t* text, int count) {
    if (!text) return 0;
    int characters = 0;
    // Settled before the loop, because a pair that straddles the limit takes count from 1 to -1,
    // which must end the loop and not read as "no limit". A terminator ends the count early in
    // either case.
    bool all = count < 0;
    const wchar_t* p = text;
    while (*p && (all || count > 0)) {
        ++characters;
        // A pair counts once; a high surrogate just before the terminator is
        // counted alone rather than stepping over the end.
        if (*p >= 0xD800 && *p <= 0xDBFF && p[1] != 0) {
            p += 2;
            count -= 2;
        } else {
            p += 1;
            count -= 1;
        }
    }
    return characters;
}

void ToSimplifiedChinese(String& out, const wchar_t* text, int count) {
    if (!text || count == 0) {
        out.Empty();
        return;
    }
    if (count < 0) count = TextLength(text);
    if (count == 0) {
        out.Empty();
        return;
    }
    // Mapped into a fresh string: the text may be out's own buffer.
    String mapped;
    // Leaves two units of room for each source unit.
    int size = count * 2;
    wchar_t* buffer = mapped.GetBuffer(size);
    int n = LCMapStringW(MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT),
                         LCMAP_SIMPLIFIED_CHINESE, text, count, buffer, size);
    // The source length excludes the terminator, so n is the bare text length. When the mapping
    // fails, n is 0 and out ends up empty.
    mapped.ReleaseBuffer(n > 0 ? n : 0);
    out = mapped;
}
