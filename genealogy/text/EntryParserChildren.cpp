// The body of a genealogy text after the name keywords: the heir clauses
// (EntryParserHeirs.cpp), the 生子 and 生女 groups, the other child lists, the
// check that no two children share a name, and the see-table flag.

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "foundation/StringList.h"
#include "genealogy/text/ChineseNumber.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/ParsePatterns.h"

namespace {

// First occurrence of unit in [from, limit), or -1.
int FindUnit(const wchar_t* text, wchar_t unit, int from, int limit)
{
    for (int at = from; at < limit; ++at) {
        if (text[at] == unit)
            return at;
    }
    return -1;
}

int FindOneOfUnits(const wchar_t* text, const wchar_t* set, int from, int limit)
{
    for (int at = from; at < limit; ++at) {
        if (InSet(text[at], set))
            return at;
    }
    return -1;
}

const wchar_t NumeralUnits[] = L"零Ｏ○一二三四五六七八九十廿卅百千万亿有";

String& ChildListFieldOf(ParsedEntry& record, int field)
{
    if (field == ChildFieldSiSun)
        return record.siSun;
    if (field == ChildFieldTiaoSun)
        return record.tiaoSun;
    return record.childLists[field];
}

bool IsPlaceholderName(const String& name)
{
    for (const wchar_t* placeholder : PlaceholderNames) {
        if (name == placeholder)
            return true;
    }
    return false;
}

}  // namespace

bool EntryParser::ParseHeirAndChildren(String& text, ParsedEntry& record)
{
    if (text.IsEmpty())
        return true;
    text.Remove(L'|');

    if (int error = ReadHeirClauses(text, record))
        return Fail(error);

    int group = 0;
    int from = 0;
    for (int at; (at = text.Find(L"生子", from)) >= 0;) {
        if (group == 6)
            return Fail(ParseErrorTooManySonGroups);
        int error = 0;
        int used = ParseChildList(text, at + 2, false, record.sonGroups[group], error);
        if (used < 0)
            return Fail(error);
        ++group;
        String marker = Marker(L"<%u>", group);
        text.ReplaceRange(at, at + 2 + used, marker);
        from = at + marker.GetLength();
    }

    for (const ChildListKeyword& row : SonListKeywords) {
        if (!TakeChildList(text, row.keyword, static_cast<int>(wcslen(row.keyword)),
                           ChildListFieldOf(record, row.field), row.token,
                           static_cast<int>(wcslen(row.token)), row.secondListCode))
            return false;
    }

    for (const HiddenWord& hidden : HiddenWords)
        text.Replace(hidden.token, hidden.word);

    group = 0;
    from = 0;
    for (int at; (at = text.Find(L"生女", from)) >= 0;) {
        if (group == 6)
            return Fail(ParseErrorTooManyDaughterGroups);
        int error = 0;
        int used = ParseChildList(text, at + 2, true, record.daughterGroups[group], error);
        if (used < 0)
            return Fail(error);
        ++group;
        String marker = Marker(L"{%u}", group);
        text.ReplaceRange(at, at + 2 + used, marker);
        from = at + marker.GetLength();
    }

    for (const ChildListKeyword& row : DaughterListKeywords) {
        if (!TakeChildList(text, row.keyword, static_cast<int>(wcslen(row.keyword)),
                           ChildListFieldOf(record, row.field), row.token,
                           static_cast<int>(wcslen(row.token)), row.secondListCode))
            return false;
    }

    if (!CheckChildNames(record))
        return Fail(ParseErrorSameChildName);

    record.rest = text;
    record.seeTable = record.IsSeeTableOnly() ? 1 : 0;
    return true;
}

int EntryParser::ParseChildList(const String& text, int start, bool daughters, String& list,
                                int& error, int searchLength)
{
    const wchar_t* chars = text;
    int length = text.GetLength();
    if (start < 0 || start > length)
        start = length;

    // The list ends where the next child keyword begins.
    RegExp& next = Patterns().nextChildKeyword;
    if (searchLength < 0)
        searchLength = static_cast<int>(wcslen(chars));
    int bound = length;
    if (start < length && next.Search(chars, searchLength, start))
        bound = next.matchStart;

    if (start >= bound || !InSet(chars[start], NumeralUnits)) {
        error = ParseErrorNoChildCount;
        return -1;
    }
    // No keyword of the bound begins with a numeral, so the count cannot run
    // past it.
    int count = ParseChineseNumber(chars + start);

    int first = FindUnit(chars, L'/', start, bound);
    // A count of none (零, or one too large to read) cannot match any list.
    if (first < 0 || count < 1) {
        error = ParseErrorBadChildSlashes;
        return -2;
    }
    int previous = first;
    for (int i = 0; i < count; ++i) {
        int begin = previous + 1;
        int slash = FindUnit(chars, L'/', begin, bound);
        if (slash < 0) {
            error = ParseErrorBadChildSlashes;
            return -2;
        }
        if (slash == begin) {
            error = ParseErrorEmptyChildName;
            return -3;
        }
        int noteStart = -1;
        int noteLength = 0;
        int open = FindUnit(chars, L'（', begin, slash);
        if (open >= 0) {
            int close = FindUnit(chars, L'）', open + 1, slash);
            if (close >= 0) {
                noteStart = open;
                noteLength = close - open + 1;
            }
        }
        // A daughter's entry may go on with her husband: 某适王氏子名某某.
        int nameLength = slash - begin;
        if (daughters) {
            int mark = FindOneOfUnits(chars, MarriageMarks, begin, slash);
            if (mark >= 0) {
                nameLength = mark - begin;
                if (noteStart > mark)
                    noteLength = 0;
            }
        }
        if (nameLength - noteLength > 10) {
            error = ParseErrorBadChildSlashes;
            return -4;
        }
        previous = slash;
    }
    if (FindUnit(chars, L'/', previous + 1, bound) >= 0) {
        error = ParseErrorBadChildSlashes;
        return -2;
    }
    list = text.Mid(first, previous - first + 1);
    list.Remove(L'\\');
    return previous - start + 1;
}

bool EntryParser::TakeChildList(String& text, const wchar_t* keyword, int keywordLength,
                                String& field, const wchar_t* token, int tokenLength,
                                int secondListCode)
{
    int at = text.Find(keyword);
    if (at < 0)
        return true;
    int error = 0;
    int used = ParseChildList(text, at + keywordLength, false, field, error);
    if (used < 0)
        return Fail(error);
    text.ReplaceRange(at, at + keywordLength + used, token);
    if (text.Find(keyword, at + tokenLength) >= 0)
        return Fail(secondListCode);
    return true;
}

bool EntryParser::CheckChildNames(const ParsedEntry& record)
{
    // Brothers, sisters and heirs share one name space.
    String sons;
    for (const String& group : record.sonGroups)
        sons += group;
    sons += record.heirSi;
    sons += record.heirTiao;
    sons.Replace(L"//", L"/");
    String daughters;
    for (const String& group : record.daughterGroups)
        daughters += group;

    StringList names(10);
    RegExp& note = Patterns().nameNote;
    CollectChildNames(sons, names, note, false);
    CollectChildNames(daughters, names, note, true);

    // Names are the same when the user's locale compares them equal
    // (lstrcmpW). Sorted in that order, two such names stand next to each
    // other, so a long list costs no comparison of every name with every
    // other. Merge sorts, which stay within the list whatever the comparisons
    // say. Names equal unit for unit are found first, by the cheaper order.
    std::vector<const wchar_t*> sorted;
    sorted.reserve(static_cast<size_t>(names.GetCount()));
    for (StringList::Node* node = names.head; node; node = node->next)
        sorted.push_back(node->string.c_str());
    auto unitOrder = [](const wchar_t* a, const wchar_t* b) { return wcscmp(a, b) < 0; };
    std::stable_sort(sorted.begin(), sorted.end(), unitOrder);
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (wcscmp(sorted[i - 1], sorted[i]) == 0)
            return false;
    }
    auto localeOrder = [](const wchar_t* a, const wchar_t* b) { return lstrcmpW(a, b) < 0; };
    std::stable_sort(sorted.begin(), sorted.end(), localeOrder);
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (lstrcmpW(sorted[i - 1], sorted[i]) == 0)
            return false;
    }
    return true;
}

void EntryParser::CollectChildNames(const String& list, StringList& names, RegExp& notePattern,
                                    bool daughters)
{
    // The names are the fields between the slashes; the text before the first
    // slash and after the last is no name.
    const wchar_t* chars = list;
    int first = list.Find(L'/');
    if (first < 0)
        return;
    for (int begin = first + 1, slash; (slash = list.Find(L'/', begin)) >= 0; begin = slash + 1) {
        String name(chars + begin, slash - begin);
        name.Remove(L'\x3000');
        // Notes are cut out from the left; no note can begin before the one
        // just cut (it would have been the leftmost), so the search goes on
        // behind it.
        if (notePattern.Search(name, 0) && notePattern.matchEnd > notePattern.matchStart) {
            std::wstring kept;
            int from = 0;
            do {
                kept.append(name.c_str() + from, name.c_str() + notePattern.matchStart);
                from = notePattern.matchEnd;
            } while (notePattern.Search(name, from) && notePattern.matchEnd > notePattern.matchStart);
            kept.append(name.c_str() + from, name.c_str() + name.GetLength());
            name = String(kept.data(), static_cast<int>(kept.size()));
        }
        if (daughters) {
            int mark = name.FindOneOf(MarriageMarks);
            if (mark >= 0)
                name = name.Left(mark);
        }
        if (name.IsEmpty() || IsPlaceholderName(name))
            continue;
        names.AddTail(name);
    }
}

bool EntryParser::IsSeeTableText(const String& text)
{
    return Patterns().seeTable.Search(text, 0);
}

bool ParsedEntry::IsSeeTableOnly() const
{
    if (!sonGroups[0].IsEmpty() || !daughterGroups[0].IsEmpty())
        return false;
    if (!heirTiao.IsEmpty() || !heirSi.IsEmpty() || !heirSiSun.IsEmpty() ||
        !heirTiaoSun.IsEmpty() || !heirZeng.IsEmpty())
        return false;
    if (!siSun.IsEmpty() || !tiaoSun.IsEmpty())
        return false;
    for (const String& childList : childLists) {
        if (!childList.IsEmpty())
            return false;
    }
    return EntryParser::IsSeeTableText(rest);
}
