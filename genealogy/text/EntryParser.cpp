// The opening of a genealogy text: 谱名, the father and the relation, and the
// name keywords that may follow them.

#include "genealogy/text/EntryParser.h"

#include <cwchar>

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
    // Walking the positions in order and the rows in order at each position
    // finds the keyword whose first occurrence begins earliest, the earlier
    // row winning at the same place, without a search per row.
    const wchar_t* chars = text;
    int length = text.GetLength();
    for (int at = 0; at < length; ++at) {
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
    ParsePatterns& patterns = Patterns();
    const wchar_t* chars = text;
    int bestStart = -1;
    int bestLength = 0;
    int bestRow = -1;
    for (int r = 0; r < NameKeywordCount; ++r) {
        RegExp& pattern = patterns.nameKeywords[r];
        int from = start;
        while (pattern.Search(chars, from)) {
            int s = pattern.matchStart;
            if (s >= 1 && chars[s - 1] == L'\\') {
                from = s + 1;
                continue;
            }
            int length = pattern.matchEnd - s;
            if (bestStart < 0 || s < bestStart || (s == bestStart && length > bestLength)) {
                bestStart = s;
                bestLength = length;
                bestRow = r;
            }
            break;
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
    while (!text.IsEmpty()) {
        int row;
        unsigned keywordCode;
        int keywordEnd;
        int at = FindNameKeyword(text, row, keywordCode, 0, keywordEnd);
        if (at < 0)
            break;
        if (at != 0 || keywordCode == NameKeywordBoundary) {
            StripTrailingPunctuation(text);
            return ParseHeirAndChildren(text, record);
        }

        String value;
        int nextRow;
        unsigned nextCode;
        int nextEnd;
        int next = FindNameKeyword(text, nextRow, nextCode, keywordEnd, nextEnd);
        if (next < 0) {
            value = text.Mid(keywordEnd);
            text.Empty();
        } else if (next == keywordEnd) {
            // A value that itself begins like a keyword (字行之): it runs on to
            // the keyword after that one.
            int laterRow;
            unsigned laterCode;
            int laterEnd;
            int later = FindNameKeyword(text, laterRow, laterCode, next + 1, laterEnd);
            if (later >= 0 && laterCode == NameKeywordBoundary) {
                StripTrailingPunctuation(text);
                return ParseHeirAndChildren(text, record);
            }
            if (later < 0) {
                value = text.Mid(next);
                text.Empty();
            } else {
                value = text.Mid(next, later - next);
                text = text.Mid(later);
            }
        } else {
            value = text.Mid(keywordEnd, next - keywordEnd);
            text = text.Mid(next);
        }

        value.Remove(L'\\');
        StripTrailingPunctuation(value);
        if (!StoreKeywordValue(value, record, row, keywordCode))
            return false;
    }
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
