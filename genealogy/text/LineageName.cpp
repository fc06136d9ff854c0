/*
 * Packs ten name fields into one string and takes the shown name back out of it. The shown part
 * can be told apart only by the delimiters, so the pairs Join writes, the pattern StripMarkup
 * searches and the units IsDelimiter accepts must stay the same set. A pair added to one has to be
 * added to the other two.
 */
#include "genealogy/text/LineageName.h"

#include "foundation/ByteBuffer.h"
#include "foundation/RegExp.h"

namespace {

// An empty field still gets its pair, so all nine pairs stand in every joined name.
void AppendEnclosed(ByteBuffer& buffer, wchar_t open, const String& field, wchar_t close) {
    buffer.AppendWide(&open, 1);
    buffer.AppendWide(field, field.GetLength());
    buffer.AppendWide(&close, 1);
}

// An opener, the fewest units, then a closer of any kind: the pairs never
// nest, and a field holds no delimiter.
const wchar_t kMarkupPattern[] =
    L"(\\<|\\[|\\{|\\‘|\u0001|\u0003|\u0005|\u0007|\t).*(\\>|\\]|\\}|\\’|\u0002|\u0004|\u0006|\u0008|\n)";

}  // namespace

String LineageName::Join(const String& f1, const String& f2, const String& f3, const String& f4,
                         const String& f5, const String& f6, const String& f7, const String& f8,
                         const String& f9, const String& f10) {
    ByteBuffer buffer;
    buffer.AppendWide(f1, f1.GetLength());
    AppendEnclosed(buffer, L'\u0005', f2, L'\u0006');
    AppendEnclosed(buffer, L'[', f3, L']');
    AppendEnclosed(buffer, L'{', f5, L'}');
    AppendEnclosed(buffer, L'<', f6, L'>');
    AppendEnclosed(buffer, L'\u0007', f7, L'\u0008');
    AppendEnclosed(buffer, L'\u2018', f8, L'\u2019');
    AppendEnclosed(buffer, L'\u0001', f9, L'\u0002');
    AppendEnclosed(buffer, L'\u0003', f10, L'\u0004');
    AppendEnclosed(buffer, L'\t', f4, L'\n');
    if (!buffer.data) return String();
    return String(reinterpret_cast<const wchar_t*>(buffer.data), static_cast<int>(buffer.size / sizeof(wchar_t)));
}

String LineageName::StripMarkup(const String& text) {
    String copy = text;
    RegExp markup(kMarkupPattern);
    // Each search starts at 0 again because Delete moves the rest forward. A match holds at least
    // an opener and a closer, so the copy shrinks and the loop ends: 甲[乙]{} becomes 甲{}, then 甲.
    while (markup.Search(copy, 0)) {
        copy.Delete(markup.matchStart, markup.matchEnd - markup.matchStart);
    }
    return copy;
}

bool LineageName::IsDelimiter(wchar_t unit) {
    switch (unit) {
    case L'<': case L'>': case L'[': case L']': case L'{': case L'}': case L'\u2018': case L'\u2019':
    case L'\t': case L'\n':
        return true;
    default:
        return unit >= 1 && unit <= 8;
    }
}
