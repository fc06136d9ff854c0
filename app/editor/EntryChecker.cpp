// The live checker's reading of the text: the look of every unit, worked
// out without a window. Putting the looks on the editor is in
// EntryCheckerRichEdit.cpp.

#include "app/editor/EntryChecker.h"

#include <algorithm>
#include <cwchar>

#include "genealogy/text/EntryParser.h"
#include "genealogy/text/ParseTables.h"

namespace {

// A heir clause does not run across a sentence: a match whose "." parts
// cover one of these is no clause.
const wchar_t kClauseStops[] = L"，。（/！“”《》()）※";

enum class Next { kFinish, kKeywords, kTail };

bool BeginsWith(const String& text, const String& prefix) {
    return text.GetLength() >= prefix.GetLength() &&
           wcsncmp(text, prefix, static_cast<size_t>(prefix.GetLength())) == 0;
}

}  // namespace

// ---- The copy and its positions

void EntryChecker::Copy::DropFront(int count) {
    if (count <= 0) return;
    if (count > Length()) count = Length();
    text = text.Mid(count);
    at.erase(at.begin(), at.begin() + count);
}

void EntryChecker::Copy::KeepFront(int count) {
    if (count >= Length()) return;
    text = text.Left(count);
    at.resize(static_cast<size_t>(count) + 1);
}

void EntryChecker::Copy::StripLeadingPunctuation() {
    const int before = Length();
    EntryParser::StripLeadingPunctuation(text);
    at.erase(at.begin(), at.begin() + (before - Length()));
}

void EntryChecker::Copy::StripTrailingPunctuation() {
    EntryParser::StripTrailingPunctuation(text);
    at.resize(static_cast<size_t>(Length()) + 1);
}

void EntryChecker::Copy::RemoveAll(wchar_t unit) {
    if (text.Find(unit) < 0) return;
    String kept;
    std::vector<int> keptAt;
    keptAt.reserve(at.size());
    for (int i = 0; i < Length(); ++i) {
        if (text[i] == unit) continue;
        kept += text[i];
        keptAt.push_back(at[i]);
    }
    keptAt.push_back(at.back());
    text = kept;
    at.swap(keptAt);
}

bool EntryChecker::Copy::StartsWith(const String& prefix) const {
    return BeginsWith(text, prefix);
}

// ---- The check

EntryChecker::EntryChecker(int textLength)
    : looks_(static_cast<size_t>(textLength), kPlain), finished_(false), tailPending_(false), searchLength_(0) {}

void EntryChecker::Mark(int start, int end, Look look) {
    if (start < 0) start = 0;
    if (end > static_cast<int>(looks_.size())) end = static_cast<int>(looks_.size());
    for (int i = start; i < end; ++i) looks_[static_cast<size_t>(i)] = look;
}

void EntryChecker::MarkCopy(int start, int end, Look look) {
    if (start >= end) return;
    if (end > copy_.Length()) end = copy_.Length();
    Mark(copy_.at[static_cast<size_t>(start)], copy_.at[static_cast<size_t>(end)], look);
}

void EntryChecker::Run(const String& text, int checkHead, int predecessorMode) {
    copy_.text = text;
    copy_.at.resize(static_cast<size_t>(text.GetLength()) + 1);
    for (int i = 0; i <= text.GetLength(); ++i) copy_.at[static_cast<size_t>(i)] = i;
    scratch_.Reset();
    if (checkHead) {
        CheckHead(predecessorMode);
    } else {
        tailPending_ = true;
    }
    if (!finished_ && !tailPending_) CheckNameKeywords();
    if (!finished_ && tailPending_) CheckTail();
}

void EntryChecker::CheckHead(int predecessorMode) {
    copy_.StripLeadingPunctuation();
    const int comma = copy_.text.FindOneOf(L"，,");
    if (comma < 0) {
        Mark(0, static_cast<int>(looks_.size()), kError);
        finished_ = true;
        return;
    }
    if (comma < 1 || comma > 10)
        MarkCopy(0, comma, kError);
    else
        name_ = copy_.text.Left(comma);
    copy_.DropFront(comma + 1);

    if (predecessorMode == 0) {
        copy_.StripLeadingPunctuation();
        int row = -1;
        const int keyword = EntryParser::FindKinshipKeyword(copy_.text, row);
        if (keyword < 0) {
            Mark(copy_.at[0], static_cast<int>(looks_.size()), kError);
            finished_ = true;
            return;
        }
        const int keywordEnd = keyword + static_cast<int>(wcslen(KinshipKeywordTable[row].keyword));
        // No father's name before the relation, or one too long for a name.
        if (keyword < 1 || keyword > 10) MarkCopy(0, keywordEnd, kError);
        copy_.DropFront(keywordEnd);
    }

    if (copy_.text.IsEmpty()) {
        finished_ = true;
        return;
    }
    int row = -1;
    unsigned code = 0;
    int end = 0;
    const int keyword = EntryParser::FindNameKeyword(copy_.text, row, code, 0, end);
    if (keyword < 0) {
        copy_.StripLeadingPunctuation();
        if (copy_.text == name_) {
            finished_ = true;
            return;
        }
        if (copy_.StartsWith(name_)) {
            copy_.DropFront(name_.GetLength());
            copy_.StripLeadingPunctuation();
        }
        copy_.StripTrailingPunctuation();
        if (copy_.text.IsEmpty())
            finished_ = true;
        else
            tailPending_ = true;
        return;
    }
    if (keyword == 0) return;
    // Text before the first keyword: the name said again, or free text after
    // which keywords are free text too.
    String before = copy_.text.Left(keyword);
    EntryParser::StripLeadingPunctuation(before);
    if (before != name_) {
        if (BeginsWith(before, name_)) before = before.Mid(name_.GetLength());
        EntryParser::StripLeadingPunctuation(before);
        EntryParser::StripTrailingPunctuation(before);
        if (!before.IsEmpty()) {
            tailPending_ = true;
            return;
        }
    }
    copy_.DropFront(keyword);
}

void EntryChecker::CheckNameKeywords() {
    // The copy is read from the front; `base` is where its unread rest
    // begins, so that one finder keeps its searches over the whole of it. A
    // keyword at base is never escaped: base is the copy's front, or the
    // start of an unescaped keyword.
    NameKeywordFinder finder(copy_.text);
    const int length = copy_.Length();
    int base = 0;
    for (;;) {
        int row = -1;
        unsigned code = 0;
        int keywordEnd = 0;
        const int keyword = finder.Find(base, row, code, keywordEnd);
        if (keyword != base || code == NameKeywordBoundary) {
            tailPending_ = true;
            break;
        }
        int nextRow = -1;
        unsigned nextCode = 0;
        int nextEnd = 0;
        const int next = finder.Find(keywordEnd, nextRow, nextCode, nextEnd);
        int valueStart = keywordEnd;
        int valueEnd = length;
        if (next == keywordEnd) {
            // The value itself begins like a keyword (字行之): it runs on to
            // the keyword after that one.
            int laterRow = -1;
            unsigned laterCode = 0;
            int laterEnd = 0;
            const int later = finder.Find(next + 1, laterRow, laterCode, laterEnd);
            if (later >= 0 && laterCode == NameKeywordBoundary) {
                tailPending_ = true;
                break;
            }
            valueStart = next;
            if (later >= 0) valueEnd = later;
        } else if (next >= 0) {
            valueEnd = next;
        }
        String value = copy_.text.Mid(valueStart, valueEnd - valueStart);
        value.Remove(L'\\');
        EntryParser::StripTrailingPunctuation(value);
        MarkKeywordValue(keyword, valueEnd, value, code, keywordEnd - keyword);
        if (next < 0) {
            // The last keyword's value is the rest of the text.
            finished_ = true;
            return;
        }
        base = valueEnd;
        if (base >= length) {
            finished_ = true;
            return;
        }
    }
    copy_.DropFront(base);
}

void EntryChecker::MarkKeywordValue(int keywordStart, int valueEnd, const String& value, unsigned code,
                                    int keywordLength) {
    (void)keywordLength;  // the mark covers the keyword and its value
    String* remembered = nullptr;
    int limit = 4;
    switch (code) {
    case 1: remembered = &scratch_.ming; limit = 2; break;
    case 2: remembered = &scratch_.youMing; limit = 2; break;
    case 3: remembered = &scratch_.yiMing; limit = 2; break;
    case 4: remembered = &scratch_.zi; limit = 3; break;
    case 5: remembered = &scratch_.youZi; limit = 3; break;
    case 6: remembered = &scratch_.yiZi; limit = 3; break;
    case 7: remembered = &scratch_.hao; limit = 10; break;
    case 8: remembered = &scratch_.youHao; limit = 10; break;
    case 9: remembered = &scratch_.yiHao; limit = 10; break;
    case 16: remembered = &scratch_.hang; limit = 3; break;
    default: break;
    }
    const int characters = value.GetCharCount();
    if (remembered && !remembered->IsEmpty()) {
        MarkCopy(keywordStart, valueEnd, kRepeated);
    } else if (characters == 0 || characters > limit) {
        MarkCopy(keywordStart, valueEnd, kError);
    } else if (remembered) {
        *remembered = value;
    }
}

void EntryChecker::CheckTail() {
    if (copy_.text.IsEmpty()) return;
    copy_.RemoveAll(L'|');
    CheckHeirClauses();
    // The copy does not change any more; every child list searches it for
    // the keyword that ends the list, up to its first NUL.
    searchLength_ = static_cast<int>(wcslen(copy_.text));
    CheckGroups(L"生子", false, scratch_.sonGroups);
    for (const ChildListKeyword& row : SonListKeywords)
        MarkChildLists(row.keyword, static_cast<int>(wcslen(row.keyword)));
    CheckGroups(L"生女", true, scratch_.daughterGroups);
    for (const ChildListKeyword& row : DaughterListKeywords)
        MarkChildLists(row.keyword, static_cast<int>(wcslen(row.keyword)));
}

void EntryChecker::CheckHeirClauses() {
    HeirClauseReader clauses(copy_.text, copy_.at);
    int from = 0;
    int start = 0, end = 0, spanEnd = 0;
    while (from < clauses.Length() && clauses.Find(from, start, end, spanEnd)) {
        if (spanEnd <= start) spanEnd = end;
        if (start >= 1 && clauses.At(start - 1) == L'\\') {
            from = start + 1;
            continue;
        }
        int stop = start + 1;
        while (stop < spanEnd && !(clauses.At(stop) && wcschr(kClauseStops, clauses.At(stop)))) ++stop;
        if (stop < spanEnd) {
            from = stop + 1;
            continue;
        }
        // The parser puts markers in place of the heirs' names; the copy
        // keeps its units where the text has them, so it only gets what the
        // parser does to the words of the clause: they are hidden, and not
        // read as child lists.
        int error = 0;
        int limit = spanEnd;
        const int resumed = clauses.Read(start, spanEnd, scratch_, error, limit);
        if (resumed < 0) Mark(clauses.Position(start), clauses.Position(std::min(limit, clauses.Length())), kError);
        from = limit > start ? limit : start + 1;
    }
    copy_.text = clauses.Text();
    copy_.at = clauses.Positions();
}

void EntryChecker::CheckGroups(const wchar_t* keyword, bool daughters, String* groups) {
    int count = 0;
    for (int from = 0, at; (at = copy_.text.Find(keyword, from)) >= 0; ++count) {
        String beyondSix;
        String& list = count < 6 ? groups[count] : beyondSix;
        int error = 0;
        const int used = EntryParser::ParseChildList(copy_.text, at + 2, daughters, list, error, searchLength_);
        const int end = used < 0 ? at + 2 : at + 2 + used;
        if (count >= 6)
            MarkCopy(at, end, kRepeated);
        else if (used < 0)
            MarkCopy(at, at + 2, kError);
        from = end;
    }
}

void EntryChecker::MarkChildLists(const wchar_t* keyword, int keywordLength) {
    bool first = true;
    for (int from = 0, at; (at = copy_.text.Find(keyword, from)) >= 0; first = false) {
        String list;
        int error = 0;
        const int used =
            EntryParser::ParseChildList(copy_.text, at + keywordLength, false, list, error, searchLength_);
        const int end = used < 0 ? at + keywordLength : at + keywordLength + used;
        if (!first)
            MarkCopy(at, end, kRepeated);
        else if (used < 0)
            MarkCopy(at, at + keywordLength, kError);
        from = end;
    }
}

std::vector<unsigned char> EntryChecker::ComputeLooks(const String& text, int checkHead, int predecessorMode) {
    EntryChecker checker(text.GetLength());
    checker.Run(text, checkHead, predecessorMode);
    return checker.looks_;
}
