// Heir clauses of a genealogy text (立胞兄某甲之子某乙为嗣): finding them,
// reading their heirs into the heir lists and putting markers in the heirs'
// places.
//
// The text is checked on every keystroke, and a pasted text may hold many
// clauses or long lists of heirs: the text is changed in place (EditText), and
// no step starts again from the front of the text for each clause or heir.

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "genealogy/text/EditText.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/ParsePatterns.h"

namespace {

// What the heir-clause pattern needs besides its opener: a unit that is not
// one of these, then somewhere after it a heir suffix.
const wchar_t HeirOpeners[] = L"立抱以";
const wchar_t HeirNotAfterOpener[] = L"祠(有碑)茔，。！；※？,\\.";

bool HeirSuffixAt(const EditText& text, int at)
{
    wchar_t first = text.At(at);
    wchar_t second = text.At(at + 1);
    return (InSet(first, L"兼二两三四五六七八九") && second == L'祧') ||
           (InSet(first, L"为承继兼爲") && InSet(second, L"(祧*嗣)"));
}

// The last place at or before `bound` where a heir suffix begins, -1 for none.
int LastHeirSuffix(const EditText& text, int bound)
{
    for (int at = std::min(bound, text.Length() - 2); at >= 0; --at) {
        if (HeirSuffixAt(text, at))
            return at;
    }
    return -1;
}

// The first place at or after `from` where a heir suffix begins, -1 for none.
// The last answer is kept while the text stays as it is: a run of openers
// whose clauses all end at one far suffix asks for it again and again.
class SuffixFinder {
public:
    int Find(const EditText& text, int from)
    {
        if (asked_ < 0 || from < asked_ || (found_ >= 0 && from > found_)) {
            asked_ = from;
            found_ = -1;
            for (int at = from; at + 1 < text.Length(); ++at) {
                if (HeirSuffixAt(text, at)) {
                    found_ = at;
                    break;
                }
            }
        }
        return found_;
    }
    // The text changed.
    void Forget() { asked_ = -1; }

private:
    int asked_ = -1;
    int found_ = -1;
};

// RegExp::Search of HeirClausePattern over the whole text from `from`, with
// the same results in pattern, but found without running that pattern.
//
// Its wildcards take as few units as they can, so an attempt at a 立 with no
// heir suffix after it tries every split of the rest of the text, and a text
// with many openers before one far suffix tries them again for each opener.
// The pattern, [立抱以].*[^...].*(suffix), matches at s exactly when s holds
// an opener and a heir suffix begins after the first unit past s that its
// class refuses (`unit`); the fewest units first, its match runs to the first
// suffix after that unit, over the suffix's own match, and the wildcard span
// runs from behind the opener to that suffix. So one scan finds the first
// such s (every later opener lies beyond its unit, so when this one cannot
// match, none can), and the suffix pattern alone gives the match's end.
// lastSuffix may lie too far right: a start that then finds no suffix fails
// as the search would.
bool FindHeirClause(RegExp& pattern, EditText& text, int from, int lastSuffix, SuffixFinder& suffixes)
{
    const int length = text.Length();
    pattern.matchStart = pattern.matchEnd = -1;
    pattern.wildcardStart = pattern.wildcardEnd = -1;
    for (int s = from < 0 ? 0 : from; s < lastSuffix; ++s) {
        if (!InSet(text.At(s), HeirOpeners))
            continue;
        int unit = s + 1;
        while (unit < length && InSet(text.At(unit), HeirNotAfterOpener))
            ++unit;
        if (unit >= lastSuffix)
            return false;
        int suffix = suffixes.Find(text, unit + 1);
        if (suffix < 0)
            return false;
        RegExp& suffixPattern = Patterns().heirSuffix;
        if (!suffixPattern.Search(text.From(suffix), length - suffix, 0) || suffixPattern.matchStart != 0)
            return false;  // not reached: the suffix's first two units are all its pattern needs
        pattern.matchStart = s;
        pattern.matchEnd = suffix + suffixPattern.matchEnd;
        pattern.wildcardStart = s + 1;
        pattern.wildcardEnd = suffix;
        return true;
    }
    return false;
}

// First occurrence of word in the text at or after from, -1 for none.
int FindWord(EditText& text, int from, const wchar_t* word, int wordLength)
{
    const int length = text.Length();
    const wchar_t* rest = text.From(from);
    for (int at = 0; from + at + wordLength <= length; ++at) {
        if (wmemcmp(rest + at, word, static_cast<size_t>(wordLength)) == 0)
            return from + at;
    }
    return -1;
}

// A replacement at `at` put the unit before it next to a new one; notes in
// `pairMade` where that made a heir suffix (a marker begins with "*", which
// the suffix pattern's class holds).
void NotePairMade(const EditText& text, int at, int& pairMade)
{
    if (at >= 1 && at - 1 > pairMade && HeirSuffixAt(text, at - 1))
        pairMade = at - 1;
}

// EntryParser::ReplaceWordBefore; returns how many words it replaced. The
// search after a replacement begins behind the token, where the text is what
// it was behind the word, so the words replaced are those the text showed
// before, one after the other.
int ReplaceWords(EditText& text, int from, int& limit, const wchar_t* word, const wchar_t* token,
                 int& pairMade)
{
    const int wordLength = static_cast<int>(wcslen(word));
    const int tokenLength = static_cast<int>(wcslen(token));
    int count = 0;
    if (wordLength == 0)
        return 0;
    if (from < 0)
        from = 0;
    for (int at = from; at < limit && at + wordLength <= text.Length(); ++at) {
        if (text.At(at) != word[0])
            continue;
        int i = 1;
        while (i < wordLength && text.At(at + i) == word[i])
            ++i;
        if (i < wordLength)
            continue;
        text.Replace(at, at + wordLength, token, tokenLength);
        NotePairMade(text, at, pairMade);
        limit += tokenLength - wordLength;
        at += tokenLength - 1;
        ++count;
    }
    return count;
}

// ---- Relative words ----
// The words that StripRelativeWords cuts out, as RelativeWordsPattern spells
// them. The leftmost word is cut out each time; these tell where the next
// leftmost word can begin, so that its search need not start again from the
// front of the clause.

// A run of these units, then one of the last units: [...]*[兄弟], [女赘]*婿, 外*甥.
struct RelativeRun {
    const wchar_t* run;
    const wchar_t* last;
};
const RelativeRun RelativeRuns[] = {
    {L"胞亲族(从*堂)房内外义从长幼二三四五六七八九袂(出*继)嗣", L"兄弟"},
    {L"女赘", L"婿"},
    {L"外", L"甥"},
};
// Two units: [兼两二三四五六七八发]祧 and [胞亲族堂从房内外][子侄].
const RelativeRun RelativePairs[] = {
    {L"兼两二三四五六七八发", L"祧"},
    {L"胞亲族堂从房内外", L"子侄"},
};
const wchar_t RelativeLiteral[] = L"本姓侄";
// .*裔孙, .*后裔, .*支下: a word that takes in everything before these.
const wchar_t* const RelativeEndings[] = {L"裔孙", L"后裔", L"支下"};

// Where the leftmost word can begin once the one that began at `cut` (the
// leftmost one) is cut out. No word began before it, so one that does now
// runs across the cut: a word of a run begins where its run begins, and only
// when the run goes on after the cut to its last unit; a word of two or three
// units begins one or two units before the cut; a word that takes in all
// before an ending exists only when the cut made that ending, and begins at
// the front; a bracketed note gains no closing bracket from a cut.
int RelativeWordRestart(const EditText& text, int cut)
{
    if (cut == 0)
        return 0;
    const wchar_t before = text.At(cut - 1);
    const wchar_t after = text.At(cut);
    for (const wchar_t* ending : RelativeEndings) {
        if (before == ending[0] && after == ending[1])
            return 0;
    }
    int restart = cut;
    for (const RelativeRun& run : RelativeRuns) {
        if (!InSet(before, run.run))
            continue;
        int end = cut;
        while (InSet(text.At(end), run.run))
            ++end;
        if (!InSet(text.At(end), run.last))
            continue;
        int begin = cut - 1;
        while (begin > 0 && InSet(text.At(begin - 1), run.run))
            --begin;
        restart = std::min(restart, begin);
    }
    for (const RelativeRun& pair : RelativePairs) {
        if (InSet(before, pair.run) && InSet(after, pair.last))
            restart = std::min(restart, cut - 1);
    }
    for (int begin = cut - 2; begin < cut; ++begin) {
        bool same = begin >= 0;
        for (int i = 0; same && i < 3; ++i)
            same = text.At(begin + i) == RelativeLiteral[i];
        if (same)
            restart = std::min(restart, begin);
    }
    return restart;
}

// The markers put in the heirs' places, with the units each replaced and
// their origins, so that the live checker's reading can take them out again.
// The units of all markers share one buffer: a clause may name many heirs.
struct PlacedMarkers {
    struct Placed {
        int start;   // in the text
        int length;  // the marker's
        int first;   // its replaced units in `units` and `origins`
        int count;
    };
    std::vector<Placed> placed;
    std::wstring units;
    std::vector<int> origins;
};

// How many slashes each heir list held when the clause before left it, so
// that the next clause need not count it again: a text with many heir
// clauses builds one list a name at a time. A list changed in between (its
// length differs) is counted again.
class HeirListSlashes {
public:
    int Of(const String& list) const
    {
        for (const Entry& entry : entries_) {
            if (entry.list == &list && entry.length == list.GetLength())
                return entry.slashes;
        }
        return list.CountChar(L'/');
    }

    void Note(const String& list, int slashes)
    {
        for (Entry& entry : entries_) {
            if (entry.list == &list) {
                entry = {&list, list.GetLength(), slashes};
                return;
            }
        }
        entries_.push_back({&list, list.GetLength(), slashes});
    }

private:
    struct Entry {
        const String* list;
        int length;
        int slashes;
    };
    std::vector<Entry> entries_;
};

// Appends to a list that grows a name at a time; its buffer grows by half
// again when full, where a String grows by a copy of itself each time.
void AppendToList(String& list, const wchar_t* units, int count)
{
    const int length = list.GetLength();
    const StringData* data = list.GetData();
    if (data->refs > 1 || length + count > data->capacity)
        list.GetBuffer(length + count + length / 2);
    wchar_t* buffer = list.GetBuffer(length + count);
    wmemcpy(buffer + length, units, static_cast<size_t>(count));
    list.ReleaseBuffer(length + count);
}

// EntryParser::ParseHeirLists on the text being changed; pairMade as for
// NotePairMade. hiddenEnd, when given, gets the clause end after the hidden
// words; markers, when given, every marker placed (the text must carry
// origins).
int ReadHeirLists(EditText& text, int start, int end, ParsedEntry& record, HeirListSlashes& counted, int& error,
                  int& pairMade, int* hiddenEnd = nullptr, PlacedMarkers* markers = nullptr)
{
    ParsePatterns& patterns = Patterns();
    // The clause is what lies between the opener and the match end; a clause
    // running on past the match would let a later 祧 turn a 嗣 heir into a 祧
    // heir.
    String clause = text.Mid(start + 1, end - start - 1);
    int suffix = clause.GetLength();
    if (patterns.heirSuffix.Search(clause, 0))
        suffix = patterns.heirSuffix.matchStart;
    bool grandson = text.At(end) == L'孙';
    bool great = text.At(end) == L'曾';
    bool tiao = clause.Find(L'祧', suffix) >= 0;
    clause = clause.Left(suffix);
    if (grandson && tiao && clause.GetLength() > 0) {
        wchar_t last = clause[clause.GetLength() - 1];
        if (last == L'为' || last == L'爲')
            clause = clause.Left(clause.GetLength() - 1);
    }

    // 立胞兄某甲之养子某乙为嗣 names no 养子 list of this person.
    for (const HiddenWord& hidden : HiddenWords)
        ReplaceWords(text, start + 1, end, hidden.word, hidden.token, pairMade);
    if (hiddenEnd)
        *hiddenEnd = end;

    EntryParser::StripRelativeWords(clause);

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
    int slashes = counted.Of(*list);
    auto finish = [&] { counted.Note(*list, slashes); };

    const int clauseLength = clause.GetLength();
    int keywordFrom = -1;  // where the last kinship-keyword search began,
    int keywordAt = -1;    // the earliest keyword it found, -1 for none,
    int keywordRow = -1;   // and its row
    int at = 0;            // the rest of the clause begins here
    int position = start + 1;
    while (at < clauseLength) {
        if (keywordFrom < 0 || (keywordAt >= 0 && at > keywordAt)) {
            keywordFrom = at;
            keywordAt = FindKinshipKeywordFrom(clause, at, keywordRow);
        }
        if (keywordAt >= 0)
            at = keywordAt + static_cast<int>(wcslen(KinshipKeywordTable[keywordRow].keyword));

        int separator = clause.Find(L'、', at);
        String raw = separator >= 0 ? clause.Mid(at, separator - at) : clause.Mid(at);
        at = separator >= 0 ? separator + 1 : clauseLength;
        String name = raw;
        name.Remove(L'\\');

        int characters = name.GetCharCount();
        if (characters == 0) {
            error = ParseErrorNoHeirName;
            finish();
            return -1;
        }
        if (characters > 2) {
            error = ParseErrorHeirNameTooLong;
            finish();
            return -1;
        }

        if (list->IsEmpty()) {
            AppendToList(*list, L"/", 1);
            ++slashes;
        }
        AppendToList(*list, name.c_str(), name.GetLength());
        AppendToList(*list, L"/", 1);
        slashes += 1 + name.CountChar(L'/');
        String marker = Marker(format, slashes - 1);

        // The name is found again as plain text: a name holding "(" or "*"
        // is a name, not a pattern.
        int found = FindWord(text, position, raw, raw.GetLength());
        if (found < 0) {
            error = ParseErrorHeirNameNotFound;
            finish();
            return -1;
        }
        int replaceStart = found + raw.GetLength() - name.GetLength();
        if (markers) {
            const int first = static_cast<int>(markers->units.size());
            for (int at = replaceStart; at < found + raw.GetLength(); ++at) {
                markers->units += text.At(at);
                markers->origins.push_back(text.Origin(at));
            }
            markers->placed.push_back(
                {replaceStart, marker.GetLength(), first, static_cast<int>(markers->units.size()) - first});
        }
        text.Replace(replaceStart, found + raw.GetLength(), marker, marker.GetLength());
        NotePairMade(text, replaceStart, pairMade);
        position = replaceStart;
        end += marker.GetLength() - name.GetLength();
    }
    finish();
    return end;
}

}  // namespace

bool SearchHeirClause(RegExp& pattern, const String& text, int from)
{
    EditText edit(text);
    SuffixFinder suffixes;
    return FindHeirClause(pattern, edit, from, LastHeirSuffix(edit, edit.Length()), suffixes);
}

int ReadHeirClauses(String& text, ParsedEntry& record)
{
    RegExp& clause = Patterns().heirClause;
    EditText edit(text);
    SuffixFinder suffixes;
    HeirListSlashes counted;
    int lastSuffix = LastHeirSuffix(edit, edit.Length());
    int from = 0;
    int error = 0;
    while (FindHeirClause(clause, edit, from, lastSuffix, suffixes)) {
        int s = clause.matchStart;
        int e = clause.matchEnd;
        if (s >= 1 && edit.At(s - 1) == L'\\') {
            from = s + 1;
            continue;
        }
        // A clause does not run across a sentence.
        int stop = -1;
        for (int at = s + 1; at < e && stop < 0; ++at) {
            if (InSet(edit.At(at), HeirClauseStopSet))
                stop = at;
        }
        if (stop >= 0) {
            from = stop + 1;
            continue;
        }
        const int grown = edit.Grown();
        int pairMade = -1;
        int resume = ReadHeirLists(edit, s, e, record, counted, error, pairMade);
        suffixes.Forget();
        if (resume < 0)
            break;
        // The last suffix is where it was, moved right by at most what the
        // text grew, or a replacement took it and it is found further left;
        // or a marker made a later one. A later replacement may have taken
        // that one again, which leaves the bound too far right: the scan
        // before the search then prunes less, and the search finds the same.
        lastSuffix = std::max(LastHeirSuffix(edit, lastSuffix + edit.Grown() - grown), pairMade);
        from = resume > s ? resume : s + 1;
    }
    text = edit.Text();
    return error;
}

int EntryParser::ParseHeirLists(String& text, int start, int end, ParsedEntry& record, int& error)
{
    EditText edit(text);
    HeirListSlashes counted;
    int pairMade = -1;
    int result = ReadHeirLists(edit, start, end, record, counted, error, pairMade);
    text = edit.Text();
    return result;
}

struct HeirClauseReader::State {
    State(const String& text, const std::vector<int>& positions)
        : edit(text, positions), lastSuffix(LastHeirSuffix(edit, edit.Length()))
    {
    }

    EditText edit;
    SuffixFinder suffixes;
    HeirListSlashes counted;
    int lastSuffix;  // no heir suffix begins after this
    PlacedMarkers markers;  // those of the clause being read
};

HeirClauseReader::HeirClauseReader(const String& text, const std::vector<int>& positions)
    : state_(new State(text, positions))
{
}

HeirClauseReader::~HeirClauseReader() = default;

int HeirClauseReader::Length() const
{
    return state_->edit.Length();
}

wchar_t HeirClauseReader::At(int index) const
{
    return state_->edit.At(index);
}

int HeirClauseReader::Position(int index) const
{
    return state_->edit.Origin(index);
}

bool HeirClauseReader::Find(int from, int& start, int& end, int& wildcardEnd)
{
    RegExp& clause = Patterns().heirClause;
    if (!FindHeirClause(clause, state_->edit, from, state_->lastSuffix, state_->suffixes))
        return false;
    start = clause.matchStart;
    end = clause.matchEnd;
    wildcardEnd = clause.wildcardEnd >= 0 ? clause.wildcardEnd : end;
    return true;
}

int HeirClauseReader::Read(int start, int end, ParsedEntry& record, int& error, int& hiddenEnd)
{
    State& state = *state_;
    const int grown = state.edit.Grown();
    int pairMade = -1;
    PlacedMarkers& markers = state.markers;
    markers.placed.clear();
    markers.units.clear();
    markers.origins.clear();
    hiddenEnd = end;
    const int result =
        ReadHeirLists(state.edit, start, end, record, state.counted, error, pairMade, &hiddenEnd, &markers);
    // The heirs stay where they were: the last marker out first puts back
    // the text the one before it was put into.
    for (auto placed = markers.placed.rbegin(); placed != markers.placed.rend(); ++placed) {
        state.edit.Replace(placed->start, placed->start + placed->length, markers.units.data() + placed->first,
                           placed->count, markers.origins.data() + placed->first);
    }
    state.suffixes.Forget();
    // As in ReadHeirClauses; a hidden word makes no heir suffix, and the
    // markers are gone again, so the last suffix only moves with the text.
    state.lastSuffix = std::max(LastHeirSuffix(state.edit, state.lastSuffix + state.edit.Grown() - grown), pairMade);
    return result;
}

String HeirClauseReader::Text() const
{
    return state_->edit.Text();
}

std::vector<int> HeirClauseReader::Positions() const
{
    return state_->edit.Origins();
}

void EntryParser::StripRelativeWords(String& text)
{
    RegExp& pattern = Patterns().relativeWords;
    // The leftmost word is cut out again and again; the search goes on from
    // where the next one can begin, not from the front.
    // The units after a cut stay where they are in the buffer, so each later
    // search keeps what the earlier ones learnt about them; only the units
    // that a search from before the cut moves back are new there.
    EditText cut(text);
    bool searched = false;
    for (int from = 0, moved = 0;;) {
        const wchar_t* rest = cut.From(from);
        const int restLength = cut.Length() - from;
        bool found = searched ? pattern.SearchRest(rest, restLength, 0, moved) : pattern.Search(rest, restLength, 0);
        searched = true;
        if (!found || pattern.matchEnd <= pattern.matchStart)
            break;
        const int start = from + pattern.matchStart;
        cut.Replace(start, from + pattern.matchEnd, nullptr, 0);
        from = RelativeWordRestart(cut, start);
        moved = start - from;
    }
    text = cut.Text();
    if (!text.IsEmpty() && InSet(text[0], L"兄弟侄女"))
        text.Delete(0, 1);
}

void EntryParser::ReplaceWordBefore(String& text, int from, int& limit, const wchar_t* word,
                                    const wchar_t* token)
{
    EditText edit(text);
    int pairMade = -1;
    if (ReplaceWords(edit, from, limit, word, token, pairMade) > 0)
        text = edit.Text();
}
