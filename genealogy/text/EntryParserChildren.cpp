// The body of a genealogy text after the name keywords: heir clauses, the
// 生子 and 生女 groups, the other child lists, the check that no two children
// share a name, and the see-table flag.

#include <cwchar>

#include "foundation/StringList.h"
#include "genealogy/text/ChineseNumber.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/ParsePatterns.h"

namespace {

bool InSet(wchar_t unit, const wchar_t* set)
{
    return unit != 0 && wcschr(set, unit) != nullptr;
}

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

// What the heir-clause pattern needs besides its opener: a unit that is not
// one of these, then somewhere after it a heir suffix.
const wchar_t HeirOpeners[] = L"立抱以";
const wchar_t HeirNotAfterOpener[] = L"祠(有碑)茔，。！；※？,\\.";

bool HeirSuffixAt(const wchar_t* text, int at)
{
    wchar_t first = text[at];
    wchar_t second = first ? text[at + 1] : 0;
    return (InSet(first, L"兼二两三四五六七八九") && second == L'祧') ||
           (InSet(first, L"为承继兼爲") && InSet(second, L"(祧*嗣)"));
}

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

String Marker(const wchar_t* format, unsigned number)
{
    String marker;
    marker.Format(format, number);
    return marker;
}

}  // namespace

// The wildcards of the heir-clause pattern take as few units as they can, so
// an attempt at a 立 with no heir suffix after it tries every split of the
// rest of the text, and a long text with many 立 or 以 takes seconds. The
// pattern matches at s exactly when s holds an opener and a heir suffix
// begins after the first unit past s that the pattern's class refuses: one
// scan finds the first such s, and the search starts there, where it finds
// the same match it would have found from the earlier start.
bool SearchHeirClause(RegExp& pattern, const String& text, int from)
{
    const wchar_t* chars = text;
    int length = text.GetLength();
    int lastSuffix = -1;
    for (int at = length - 2; at >= 0; --at) {
        if (HeirSuffixAt(chars, at)) {
            lastSuffix = at;
            break;
        }
    }
    for (int s = from < 0 ? 0 : from; s < lastSuffix; ++s) {
        if (!InSet(chars[s], HeirOpeners))
            continue;
        int unit = s + 1;
        while (unit < length && InSet(chars[unit], HeirNotAfterOpener))
            ++unit;
        // Every later opener lies beyond unit, so none of them can match
        // either when this one cannot.
        if (unit >= lastSuffix)
            break;
        return pattern.Search(chars, s);
    }
    pattern.matchStart = pattern.matchEnd = -1;
    pattern.wildcardStart = pattern.wildcardEnd = -1;
    return false;
}

bool EntryParser::ParseHeirAndChildren(String& text, ParsedEntry& record)
{
    if (text.IsEmpty())
        return true;
    text.Remove(L'|');
    ParsePatterns& patterns = Patterns();

    RegExp& clause = patterns.heirClause;
    int from = 0;
    while (SearchHeirClause(clause, text, from)) {
        int s = clause.matchStart;
        int e = clause.matchEnd;
        if (s >= 1 && text[s - 1] == L'\\') {
            from = s + 1;
            continue;
        }
        // A clause does not run across a sentence.
        int stop = FindOneOfUnits(text, HeirClauseStopSet, s + 1, e);
        if (stop >= 0) {
            from = stop + 1;
            continue;
        }
        int error = 0;
        int resume = ParseHeirLists(text, s, e, record, error);
        if (resume < 0)
            return Fail(error);
        from = resume > s ? resume : s + 1;
    }

    int group = 0;
    from = 0;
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

bool EntryParser::FindHeirClause(const String& text, int from, int& start, int& end, int& wildcardEnd)
{
    RegExp& clause = Patterns().heirClause;
    if (!SearchHeirClause(clause, text, from))
        return false;
    start = clause.matchStart;
    end = clause.matchEnd;
    wildcardEnd = clause.wildcardEnd >= 0 ? clause.wildcardEnd : end;
    return true;
}

int EntryParser::ParseHeirLists(String& text, int start, int end, ParsedEntry& record, int& error)
{
    ParsePatterns& patterns = Patterns();
    // The clause is what lies between the opener and the match end; a clause
    // running on past the match would let a later 祧 turn a 嗣 heir into a 祧
    // heir.
    String clause = text.Mid(start + 1, end - start - 1);
    int suffix = clause.GetLength();
    if (patterns.heirSuffix.Search(clause, 0))
        suffix = patterns.heirSuffix.matchStart;
    bool grandson = text[end] == L'孙';
    bool great = text[end] == L'曾';
    bool tiao = clause.Find(L'祧', suffix) >= 0;
    clause = clause.Left(suffix);
    if (grandson && tiao && clause.GetLength() > 0) {
        wchar_t last = clause[clause.GetLength() - 1];
        if (last == L'为' || last == L'爲')
            clause = clause.Left(clause.GetLength() - 1);
    }

    // 立胞兄某甲之养子某乙为嗣 names no 养子 list of this person.
    for (const HiddenWord& hidden : HiddenWords)
        ReplaceWordBefore(text, start + 1, end, hidden.word, hidden.token);

    StripRelativeWords(clause);

    int position = start + 1;
    while (!clause.IsEmpty()) {
        int row;
        int keyword = FindKinshipKeyword(clause, row);
        if (keyword >= 0)
            clause = clause.Mid(keyword + static_cast<int>(wcslen(KinshipKeywordTable[row].keyword)));

        String name;
        int separator = clause.Find(L'、');
        if (separator >= 0) {
            name = clause.Left(separator);
            clause = clause.Mid(separator + 1);
        } else {
            name = clause;
            clause.Empty();
        }
        String raw = name;
        name.Remove(L'\\');

        int characters = name.GetCharCount();
        if (characters == 0) {
            error = ParseErrorNoHeirName;
            return -1;
        }
        if (characters > 2) {
            error = ParseErrorHeirNameTooLong;
            return -1;
        }

        String* list;
        const wchar_t* format;
        if (great) {
            list = &record.heirZeng;
            format = L"$%u$";
        } else if (tiao) {
            list = grandson ? &record.heirTiaoSun : &record.heirTiao;
            format = grandson ? L"@%u@" : L"*%u*";
        } else {
            list = grandson ? &record.heirSiSun : &record.heirSi;
            format = grandson ? L"!%u!" : L"#%u#";
        }
        if (list->IsEmpty())
            *list = L"/" + name + L"/";
        else
            *list += name + L"/";
        String marker = Marker(format, list->CountChar(L'/') - 1);

        // The name is found again as plain text: a name holding "(" or "*"
        // is a name, not a pattern.
        int found = text.Find(raw, position);
        if (found < 0) {
            error = ParseErrorHeirNameNotFound;
            return -1;
        }
        int replaceStart = found + raw.GetLength() - name.GetLength();
        text.ReplaceRange(replaceStart, found + raw.GetLength(), marker);
        position = replaceStart;
        end += marker.GetLength() - name.GetLength();
    }
    return end;
}

void EntryParser::StripRelativeWords(String& text)
{
    RegExp& pattern = Patterns().relativeWords;
    while (pattern.Search(text, 0) && pattern.matchEnd > pattern.matchStart)
        text.Delete(pattern.matchStart, pattern.matchEnd - pattern.matchStart);
    if (!text.IsEmpty() && InSet(text[0], L"兄弟侄女"))
        text.Delete(0, 1);
}

void EntryParser::ReplaceWordBefore(String& text, int from, int& limit, const wchar_t* word,
                                    const wchar_t* token)
{
    int wordLength = static_cast<int>(wcslen(word));
    int tokenLength = static_cast<int>(wcslen(token));
    for (int at; (at = text.Find(word, from)) >= 0 && at < limit;) {
        text.ReplaceRange(at, at + wordLength, token);
        limit += tokenLength - wordLength;
        from = at + tokenLength;
    }
}

int EntryParser::ParseChildList(const String& text, int start, bool daughters, String& list,
                                int& error)
{
    const wchar_t* chars = text;
    int length = text.GetLength();
    if (start < 0 || start > length)
        start = length;

    // The list ends where the next child keyword begins.
    RegExp& next = Patterns().nextChildKeyword;
    int bound = length;
    if (start < length && next.Search(chars, start))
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
    while (names.GetCount() > 0) {
        String name = names.RemoveHead();
        if (names.Find(name))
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
        while (notePattern.Search(name, 0) && notePattern.matchEnd > notePattern.matchStart)
            name.Delete(notePattern.matchStart, notePattern.matchEnd - notePattern.matchStart);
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
