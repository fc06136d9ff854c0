// The opening of a genealogy text: 谱名, the father and the relation, and the
// name keywords that may follow them.

#include "genealogy/text/EntryParser.h"

#include <cstdint>
#include <cwchar>
#include <vector>

#include "genealogy/text/ParsePatterns.h"

ParsePatterns::ParsePatterns()
{
    for (int row = 0; row < NameKeywordCount; ++row)
        nameKeywords[row].Compile(NameKeywordTable[row].pattern);
    heirClause.Compile(HeirClausePattern);
    heirSuffix.Compile(HeirSuffixPattern);
    relativeWords.Compile(RelativeWordsPattern);
    nextChildKeyword.Compile(NextChildKeywordPattern);
    nameNote.Compile(NameNotePattern);
    seeTable.Compile(SeeTablePattern);
}

ParsePatterns& Patterns()
{
    // The text is checked on every keystroke: compiling some forty patterns
    // each time would cost more than the parse itself.
    thread_local ParsePatterns patterns;
    return patterns;
}

namespace {

const wchar_t* const Punctuation[] = {L"，", L"。", L"；", L"：", L"、"};

bool IsBlank(const String& text)
{
    String copy = text;
    copy.TrimLeft();
    return copy.IsEmpty();
}

bool StartsWith(const String& text, const String& prefix)
{
    return text.GetLength() >= prefix.GetLength() &&
           wcsncmp(text, prefix, prefix.GetLength()) == 0;
}

}  // namespace

NameKeywordFinder::NameKeywordFinder(const String& text)
    // The rows have always been searched up to the first NUL of the text.
    : text_(static_cast<int>(wcslen(text)) == text.GetLength() ? text : String(text.c_str()))
{
}

int NameKeywordFinder::Find(int start, int& row, unsigned& code, int& end)
{
    // Whether a row matches at a position does not depend on where its search
    // began, so each row's last search is kept: a text read from left to
    // right searches a row again only once the reading has passed its match,
    // and a run of keywords costs one pass per row instead of one per keyword.
    ParsePatterns& patterns = Patterns();
    const wchar_t* chars = text_;
    int bestStart = -1;
    int bestLength = 0;
    int bestRow = -1;
    for (int r = 0; r < NameKeywordCount; ++r) {
        Found& found = found_[r];
        if (found.from < 0 || start < found.from || (found.start >= 0 && start > found.start)) {
            found.from = start;
            found.start = -1;
            RegExp& pattern = patterns.nameKeywords[r];
            int from = start;
            while (pattern.Search(text_, from)) {
                int s = pattern.matchStart;
                // A backslash right before a keyword escapes it.
                if (s >= 1 && chars[s - 1] == L'\\') {
                    from = s + 1;
                    continue;
                }
                found.start = s;
                found.end = pattern.matchEnd;
                break;
            }
        }
        if (found.start < 0)
            continue;
        int length = found.end - found.start;
        if (bestStart < 0 || found.start < bestStart || (found.start == bestStart && length > bestLength)) {
            bestStart = found.start;
            bestLength = length;
            bestRow = r;
        }
    }
    if (bestStart < 0) {
        row = -1;
        code = static_cast<unsigned>(-1);
        return -1;
    }
    row = bestRow;
    code = NameKeywordTable[bestRow].code;
    end = bestStart + bestLength;
    return bestStart;
}

void EntryParser::StripLeadingPunctuation(String& text)
{
    for (const wchar_t* mark : Punctuation)
        text.TrimPrefix(mark);
}

void EntryParser::StripTrailingPunctuation(String& text)
{
    for (const wchar_t* mark : Punctuation)
        text.TrimSuffix(mark);
}

String EntryParser::ExpandAncestorSuffix(const String& name)
{
    int length = name.GetLength();
    if (length == 0)
        return name;
    wchar_t last = name[length - 1];
    if (last == L'G')
        return name.Left(length - 1) + L"公";
    if (last == L'Z')
        return name.Left(length - 1) + L"祖";
    return name;
}

int EntryParser::FindKinshipKeyword(const String& text, int& row)
{
    return FindKinshipKeywordFrom(text, 0, row);
}

int FindKinshipKeywordFrom(const String& text, int start, int& row)
{
    // Walking the positions in order and the rows in order at each position
    // finds the keyword whose first occurrence begins earliest, the earlier
    // row winning at the same place, without a search per row. Most units
    // begin no keyword, which one bit of a table says.
    static const std::vector<bool> firstUnits = [] {
        std::vector<bool> units(0x10000);
        for (const KinshipKeyword& keyword : KinshipKeywordTable)
            units[static_cast<uint16_t>(keyword.keyword[0])] = true;
        return units;
    }();
    const wchar_t* chars = text;
    int length = text.GetLength();
    for (int at = start < 0 ? 0 : start; at < length; ++at) {
        if (!firstUnits[static_cast<uint16_t>(chars[at])])
            continue;
        for (int r = 0; r < KinshipKeywordCount; ++r) {
            const wchar_t* keyword = KinshipKeywordTable[r].keyword;
            if (keyword[0] != chars[at])
                continue;
            size_t n = wcslen(keyword);
            if (wcsncmp(chars + at, keyword, n) == 0) {
                row = r;
                return at;
            }
        }
    }
    row = -1;
    return -1;
}

int EntryParser::FindNameKeyword(const String& text, int& row, unsigned& code, int start, int& end)
{
    return NameKeywordFinder(text).Find(start, row, code, end);
}

bool EntryParser::Parse(String& text, ParsedEntry& record, int mode)
{
    record.Reset();
    code = 0;

    StripLeadingPunctuation(text);
    int comma = text.FindOneOf(L"，,");
    if (comma < 0)
        return Fail(ParseErrorNoName);
    record.name = text.Left(comma);
    record.name.Remove(L'\\');
    StripTrailingPunctuation(record.name);
    // A text that opens with its comma names nobody; stored, it would make a
    // person without a name in the tree.
    if (IsBlank(record.name))
        return Fail(ParseErrorNoName);
    text = text.Mid(comma + 1);

    if (mode == 0) {
        StripLeadingPunctuation(text);
        int row;
        int at = FindKinshipKeyword(text, row);
        if (at <= 0)
            return Fail(ParseErrorNoFather);
        record.father = text.Left(at);
        record.father.Remove(L'\\');
        StripTrailingPunctuation(record.father);
        const KinshipKeyword& keyword = KinshipKeywordTable[row];
        // 公子 took the father's honorific 公 with it.
        if (wcscmp(keyword.keyword, L"公子") == 0)
            record.father += L"公";
        record.kinshipCode = static_cast<short>(keyword.code);
        text = text.Mid(at + static_cast<int>(wcslen(keyword.keyword)));
    }

    if (text.IsEmpty())
        return true;

    int row;
    unsigned keywordCode;
    int end;
    int at = FindNameKeyword(text, row, keywordCode, 0, end);
    if (at < 0) {
        StripLeadingPunctuation(text);
        if (text == record.name)
            return true;
        if (StartsWith(text, record.name)) {
            text = text.Mid(record.name.GetLength());
            StripLeadingPunctuation(text);
        }
        StripTrailingPunctuation(text);
        return ParseHeirAndChildren(text, record);
    }
    if (at == 0)
        return ParseNameKeywords(text, record);

    // The rest may repeat the name and go straight on with a keyword; name
    // keywords after any other text are free text.
    if (text.Left(at) == record.name) {
        text = text.Mid(at);
        if (text.IsEmpty())
            return true;
        return ParseNameKeywords(text, record);
    }
    return ParseHeirAndChildren(text, record);
}

bool EntryParser::ParseNameKeywords(String& text, ParsedEntry& record)
{
    // The text is read from the front: `base` is where the unread rest begins,
    // so that the finder keeps its searches over the one text.
    const String source = text;
    const int length = source.GetLength();
    NameKeywordFinder finder(source);
    int base = 0;
    while (base < length) {
        int row;
        unsigned keywordCode;
        int keywordEnd;
        int at = finder.Find(base, row, keywordCode, keywordEnd);
        if (at < 0)
            break;
        if (at != base || keywordCode == NameKeywordBoundary) {
            text = source.Mid(base);
            StripTrailingPunctuation(text);
            return ParseHeirAndChildren(text, record);
        }

        String value;
        int nextRow;
        unsigned nextCode;
        int nextEnd;
        int next = finder.Find(keywordEnd, nextRow, nextCode, nextEnd);
        if (next < 0) {
            value = source.Mid(keywordEnd);
            base = length;
        } else if (next == keywordEnd) {
            // A value that itself begins like a keyword (字行之): it runs on to
            // the keyword after that one.
            int laterRow;
            unsigned laterCode;
            int laterEnd;
            int later = finder.Find(next + 1, laterRow, laterCode, laterEnd);
            if (later >= 0 && laterCode == NameKeywordBoundary) {
                text = source.Mid(base);
                StripTrailingPunctuation(text);
                return ParseHeirAndChildren(text, record);
            }
            if (later < 0) {
                value = source.Mid(next);
                base = length;
            } else {
                value = source.Mid(next, later - next);
                base = later;
            }
        } else {
            value = source.Mid(keywordEnd, next - keywordEnd);
            base = next;
        }

        value.Remove(L'\\');
        StripTrailingPunctuation(value);
        if (!StoreKeywordValue(value, record, row, keywordCode)) {
            text = source.Mid(base);
            return false;
        }
    }
    text = source.Mid(base);
    if (text.IsEmpty())
        return true;
    StripTrailingPunctuation(text);
    return ParseHeirAndChildren(text, record);
}

bool EntryParser::StoreKeywordValue(const String& value, ParsedEntry& record, int row,
                                    unsigned keywordCode)
{
    switch (keywordCode) {
    case 1: return StoreSingleField(record.ming, value, ParseErrorEmptyMing, ParseErrorTwiceMing);
    case 2: return StoreSingleField(record.youMing, value, ParseErrorEmptyYouMing, ParseErrorTwiceYouMing);
    case 3: return StoreSingleField(record.yiMing, value, ParseErrorEmptyYiMing, ParseErrorTwiceYiMing);
    case 4: return StoreSingleField(record.zi, value, ParseErrorEmptyZi, ParseErrorTwiceZi);
    case 5: return StoreSingleField(record.youZi, value, ParseErrorEmptyYouZi, ParseErrorTwiceYouZi);
    case 6: return StoreSingleField(record.yiZi, value, ParseErrorEmptyYiZi, ParseErrorTwiceYiZi);
    case 7: return StoreSingleField(record.hao, value, ParseErrorEmptyHao, ParseErrorTwiceHao);
    case 8: return StoreSingleField(record.youHao, value, ParseErrorEmptyYouHao, ParseErrorTwiceYouHao);
    case 9: return StoreSingleField(record.yiHao, value, ParseErrorEmptyYiHao, ParseErrorTwiceYiHao);
    case 16: return StoreSingleField(record.hang, value, ParseErrorEmptyHang, ParseErrorTwiceHang);
    default: break;
    }
    const wchar_t* label = OtherNameLabel(keywordCode);
    if (!label)
        return true;
    if (value.IsEmpty())
        return Fail(ParseErrorEmptyOtherName);
    // A later other name replaces an earlier one.
    record.otherNames = L"\x0001" L"d";
    record.otherNames += label;
    record.otherNames += L"\x0002" L"d" L"\x0001" L"e";
    record.otherNames += value;
    record.otherNames += L"\x0002" L"e";
    return true;
}

bool EntryParser::StoreSingleField(String& field, const String& value, int emptyCode, int twiceCode)
{
    if (value.IsEmpty())
        return Fail(emptyCode);
    if (field.IsEmpty()) {
        field = value;
        return true;
    }
    if (field == value)
        return true;
    return Fail(twiceCode);
}
