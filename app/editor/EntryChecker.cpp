#include "app/editor/EntryChecker.h"

#include <richedit.h>
#include <richole.h>
#include <tom.h>

#include <algorithm>
#include <cwchar>

#include "app/editor/RichEditLooks.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/ParseTables.h"

namespace {

// A heir clause does not run across a sentence: a match whose "." parts
// cover one of these is no clause.
const wchar_t kClauseStops[] = L"，。（/！“”《》()）※";

const DWORD kLookMask = CFM_COLOR | CFM_STRIKEOUT | CFM_UNDERLINE;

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

// ---- The editor

namespace {

// The editor's text object model, through which its undo history can be
// suspended; null when the editor offers none.
ITextDocument* TextDocumentOf(HWND editor) {
    static const IID kTextDocument = {0x8CC497C0, 0xA1DF, 0x11CE, {0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D}};
    IRichEditOle* ole = nullptr;
    if (!::SendMessageW(editor, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)) || ole == nullptr)
        return nullptr;
    ITextDocument* document = nullptr;
    if (FAILED(ole->QueryInterface(kTextDocument, reinterpret_cast<void**>(&document)))) document = nullptr;
    ole->Release();
    return document;
}

int LineHeight(HWND editor) {
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    ::SendMessageW(editor, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return static_cast<int>(format.yHeight) * 96 / 1440 + 4;
}

}  // namespace

// One round of formatting on the editor: the selection, the scroll
// position and the notifications are saved and given back, and the
// selection is hidden meanwhile. The marks stay out of the editor's undo
// history: there an undo would take back a mark instead of the user's last
// step, and a mark made after an undo would throw away everything the user
// could still redo. The looks the text has are read in one pass from the
// editor's RTF where it can be followed, else range by range; each range to
// format is selected. A selection whose end lies outside the part of the text
// in view makes the editor scroll there (and back), which costs more than the
// whole check, so before the first such selection drawing is turned off.
class EntryChecker::FormatSession {
public:
    explicit FormatSession(HWND editor);
    ~FormatSession();
    FormatSession(const FormatSession&) = delete;
    FormatSession& operator=(const FormatSession&) = delete;

    void Select(int start, int end);
    // Whether [start, end) reads all in one look, and that look.
    bool ReadLook(int start, int end, COLORREF& colour, DWORD& effects);
    void SetLook(int start, int end, COLORREF colour, DWORD effects);
    // Adds the parts of [start, end) that do not look as wanted to `wrong`.
    void FindWrongParts(int start, int end, COLORREF colour, DWORD effects, std::vector<CHARRANGE>& wrong);
    // The caret (or selection) the session gives back at its end.
    const CHARRANGE& Selection() const { return selection_; }
    // The look the caret's typing format gets at the end (plain unless set).
    void SetTypingLook(COLORREF colour, DWORD effects) {
        typingColour_ = colour;
        typingEffects_ = effects;
    }
    // The looks of the whole text in one pass; false when the editor's RTF
    // cannot be followed.
    bool ReadLooks(int length, std::vector<LookRun>& runs) const { return RichEditLooks::Read(editor_, length, runs); }

    std::vector<CHARRANGE> changed;

private:
    bool ReadSelectionLook(COLORREF& colour, DWORD& effects) const;
    void SetSelectionLook(COLORREF colour, DWORD effects) const;
    void StopDrawing();
    void InvalidateChanged() const;

    HWND editor_;
    ITextDocument* document_;  // suspends the undo history; may be null
    CHARRANGE selection_;
    POINT scroll_;
    LRESULT events_;
    int firstInView_;
    int lastInView_;
    bool drawingStopped_;
    HRGN pending_;  // what waited to be painted when drawing stopped
    COLORREF typingColour_;
    DWORD typingEffects_;
};


EntryChecker::FormatSession::FormatSession(HWND editor)
    : editor_(editor),
      document_(TextDocumentOf(editor)),
      selection_(),
      scroll_(),
      drawingStopped_(false),
      pending_(nullptr),
      typingColour_(RGB(0, 0, 0)),
      typingEffects_(0) {
    if (document_) {
        long count = 0;
        document_->Undo(tomSuspend, &count);
    }
    ::SendMessageW(editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection_));
    ::SendMessageW(editor, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll_));
    events_ = ::SendMessageW(editor, EM_GETEVENTMASK, 0, 0);
    ::SendMessageW(editor, EM_SETEVENTMASK, 0, events_ & ~static_cast<LRESULT>(ENM_CHANGE | ENM_SELCHANGE));
    // The characters at the top left and, a line and a half above the bottom,
    // at the right of the text's rectangle: a selection ending between them
    // needs no scrolling.
    RECT view = {};
    ::SendMessageW(editor, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&view));
    POINTL topLeft = {view.left + 1, view.top + 1};
    POINTL bottomRight = {view.right - 1, view.bottom - LineHeight(editor) * 3 / 2};
    firstInView_ = static_cast<int>(::SendMessageW(editor, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&topLeft)));
    lastInView_ = bottomRight.y > topLeft.y
                      ? static_cast<int>(::SendMessageW(editor, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&bottomRight)))
                      : firstInView_;
    ::SendMessageW(editor, EM_HIDESELECTION, TRUE, 0);
}

EntryChecker::FormatSession::~FormatSession() {
    ::SendMessageW(editor_, EM_HIDESELECTION, FALSE, 0);
    ::SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection_));
    // What is typed at the caret takes the caret's typing format, which the
    // editor takes from the character before it. A typed character whose
    // look the next check changes costs that check a format change of the
    // text, and under Wine that rewraps the whole paragraph; so the caret
    // gets the look the check expects a typed character to have. Setting the
    // caret's typing format changes no text, and is left out when the caret
    // already has that look.
    if (selection_.cpMin == selection_.cpMax) {
        COLORREF colour;
        DWORD effects;
        if (!ReadSelectionLook(colour, effects) || colour != typingColour_ || effects != typingEffects_)
            SetSelectionLook(typingColour_, typingEffects_);
    }
    POINT now = {};
    ::SendMessageW(editor_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&now));
    if (now.x != scroll_.x || now.y != scroll_.y)
        ::SendMessageW(editor_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll_));
    if (drawingStopped_) {
        ::SendMessageW(editor_, WM_SETREDRAW, TRUE, 0);
        if (pending_) {
            ::InvalidateRgn(editor_, pending_, FALSE);
            ::DeleteObject(pending_);
        }
        InvalidateChanged();
    }
    ::SendMessageW(editor_, EM_SETEVENTMASK, 0, events_);
    if (document_) {
        long count = 0;
        document_->Undo(tomResume, &count);
        document_->Release();
    }
}

void EntryChecker::FormatSession::StopDrawing() {
    if (drawingStopped_ || !::IsWindowVisible(editor_)) return;
    // Turning drawing off also forgets what waits to be painted (the
    // character just typed): it is invalidated again at the end.
    pending_ = ::CreateRectRgn(0, 0, 0, 0);
    if (pending_ && ::GetUpdateRgn(editor_, pending_, FALSE) <= NULLREGION) {
        ::DeleteObject(pending_);
        pending_ = nullptr;
    }
    ::SendMessageW(editor_, WM_SETREDRAW, FALSE, 0);
    drawingStopped_ = true;
}

// Repaints the lines of the ranges whose look changed while nothing was drawn.
void EntryChecker::FormatSession::InvalidateChanged() const {
    if (changed.empty()) return;
    RECT client;
    ::GetClientRect(editor_, &client);
    // A line is at most twice the default height (a larger font pasted in).
    const int line = 2 * LineHeight(editor_);
    for (const CHARRANGE& range : changed) {
        POINTL first = {}, last = {};
        ::SendMessageW(editor_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), range.cpMin);
        ::SendMessageW(editor_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), range.cpMax - 1);
        RECT rows = {client.left, first.y, client.right, last.y + line};
        if (rows.bottom < client.top || rows.top > client.bottom) continue;
        ::InvalidateRect(editor_, &rows, FALSE);
    }
}

void EntryChecker::FormatSession::Select(int start, int end) {
    if (end < firstInView_ || end > lastInView_) StopDrawing();
    CHARRANGE range = {start, end};
    ::SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

bool EntryChecker::FormatSession::ReadLook(int start, int end, COLORREF& colour, DWORD& effects) {
    Select(start, end);
    return ReadSelectionLook(colour, effects);
}

bool EntryChecker::FormatSession::ReadSelectionLook(COLORREF& colour, DWORD& effects) const {
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    ::SendMessageW(editor_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // An automatic colour is the window's text colour, not a black of ours.
    colour = (format.dwEffects & CFE_AUTOCOLOR) ? CLR_INVALID : format.crTextColor;
    effects = format.dwEffects & (CFE_STRIKEOUT | CFE_UNDERLINE);
    return (format.dwMask & kLookMask) == kLookMask;
}

void EntryChecker::FormatSession::SetLook(int start, int end, COLORREF colour, DWORD effects) {
    Select(start, end);
    SetSelectionLook(colour, effects);
}

void EntryChecker::FormatSession::SetSelectionLook(COLORREF colour, DWORD effects) const {
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    format.dwMask = kLookMask;
    format.dwEffects = effects;
    format.crTextColor = colour;
    ::SendMessageW(editor_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

// A range of mixed looks is halved until its parts read in one look each,
// so that a mark that goes or comes changes only its own characters.
void EntryChecker::FormatSession::FindWrongParts(int start, int end, COLORREF colour, DWORD effects,
                                   std::vector<CHARRANGE>& wrong) {
    COLORREF hasColour;
    DWORD hasEffects;
    const bool uniform = ReadLook(start, end, hasColour, hasEffects);
    if (uniform && hasColour == colour && hasEffects == effects) return;
    if (uniform || end - start <= 8) {
        if (!wrong.empty() && wrong.back().cpMax == start)
            wrong.back().cpMax = end;
        else
            wrong.push_back(CHARRANGE{start, end});
        return;
    }
    const int middle = start + (end - start) / 2;
    FindWrongParts(start, middle, colour, effects, wrong);
    FindWrongParts(middle, end, colour, effects, wrong);
}

bool EntryChecker::MarkSpan(HWND window, int start, int end, bool strikeout, bool underline,
                            COLORREF colour) {
    if (start >= end) return true;
    const DWORD wanted = (strikeout ? CFE_STRIKEOUT : 0) | (underline ? CFE_UNDERLINE : 0);
    CHARRANGE range = {start, end};
    ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    ::SendMessageW(window, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    if ((format.dwMask & kLookMask) == kLookMask && !(format.dwEffects & CFE_AUTOCOLOR) &&
        format.crTextColor == colour && (format.dwEffects & (CFE_STRIKEOUT | CFE_UNDERLINE)) == wanted)
        return true;
    format.dwMask = kLookMask;
    format.dwEffects = wanted;
    format.crTextColor = colour;
    ::SendMessageW(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return false;
}

namespace {

// The parts of [start, end) whose runs do not look as wanted; `next` is the
// first run not wholly before start, kept from one call to the next.
void AddWrongParts(const std::vector<LookRun>& runs, size_t& next, int start, int end, COLORREF colour,
                   DWORD effects, std::vector<CHARRANGE>& wrong) {
    while (next < runs.size() && runs[next].end <= start) ++next;
    for (size_t i = next; i < runs.size() && runs[i].start < end; ++i) {
        if (runs[i].colour == colour && runs[i].effects == effects) continue;
        const CHARRANGE part = {std::max(start, runs[i].start), std::min(end, runs[i].end)};
        if (!wrong.empty() && wrong.back().cpMax == part.cpMin)
            wrong.back().cpMax = part.cpMax;
        else
            wrong.push_back(part);
    }
}

}  // namespace

void EntryChecker::Apply(FormatSession& session) const {
    const int length = static_cast<int>(looks_.size());
    // Reading the marks the text has costs one pass instead of a selection
    // and a query per run of marks.
    std::vector<LookRun> current;
    const bool read = session.ReadLooks(length, current);
    size_t next = 0;
    for (int start = 0; start < length;) {
        const Look look = static_cast<Look>(looks_[static_cast<size_t>(start)]);
        int end = start + 1;
        while (end < length && looks_[static_cast<size_t>(end)] == look) ++end;
        const COLORREF colour = look == kPlain ? RGB(0, 0, 0) : kRed;
        const DWORD effects = look == kRepeated ? CFE_STRIKEOUT : 0;
        std::vector<CHARRANGE> wrong;
        if (read)
            AddWrongParts(current, next, start, end, colour, effects, wrong);
        else
            session.FindWrongParts(start, end, colour, effects, wrong);
        for (const CHARRANGE& part : wrong) {
            session.SetLook(part.cpMin, part.cpMax, colour, effects);
            session.changed.push_back(part);
        }
        start = end;
    }
}

EntryChecker::Look EntryChecker::TypedLook(const String& text, const std::vector<unsigned char>& looks, int caret,
                                           int checkHead, int predecessorMode) {
    // After plain text, typed text is plain nearly always. After a mark it
    // may take the mark (the value of a keyword runs on to the next one) or
    // not (a child list ends at its last "/"): the text is checked once more
    // with an ordinary character at the caret, one that has no part in any
    // keyword or pattern, as most of what is typed is.
    if (caret <= 0 || caret > static_cast<int>(looks.size()) || caret > text.GetLength() ||
        looks[static_cast<size_t>(caret - 1)] == kPlain)
        return kPlain;
    const String typed = text.Left(caret) + L"田" + text.Mid(caret);
    EntryChecker checker(typed.GetLength());
    checker.Run(typed, checkHead, predecessorMode);
    return static_cast<Look>(checker.looks_[static_cast<size_t>(caret)]);
}

std::vector<unsigned char> EntryChecker::ComputeLooks(const String& text, int checkHead, int predecessorMode) {
    EntryChecker checker(text.GetLength());
    checker.Run(text, checkHead, predecessorMode);
    return checker.looks_;
}

void EntryChecker::CheckText(HWND richEdit, int checkHead, const String& text, int predecessorMode) {
    // Windows may notify a change from within the formatting below; the
    // notification would run this check again inside itself.
    static thread_local bool checking = false;
    if (checking) return;
    checking = true;

    EntryChecker checker(text.GetLength());
    checker.Run(text, checkHead, predecessorMode);

    {
        FormatSession session(richEdit);
        checker.Apply(session);
        const CHARRANGE& caret = session.Selection();
        if (caret.cpMin == caret.cpMax) {
            const Look typed = TypedLook(text, checker.looks_, caret.cpMin, checkHead, predecessorMode);
            session.SetTypingLook(typed == kPlain ? RGB(0, 0, 0) : kRed, typed == kRepeated ? CFE_STRIKEOUT : 0);
        }
    }
    checking = false;
}

String EntryChecker::EditorText(HWND richEdit) {
    GETTEXTLENGTHEX length = {GTL_NUMCHARS, 1200};
    const LRESULT units = ::SendMessageW(richEdit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    String text;
    if (units <= 0) return text;
    wchar_t* buffer = text.GetBuffer(static_cast<int>(units) + 1);
    GETTEXTEX get = {};
    get.cb = static_cast<DWORD>((units + 1) * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    const LRESULT copied = ::SendMessageW(richEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                          reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer(copied > 0 ? static_cast<int>(copied) : 0);
    return text;
}
