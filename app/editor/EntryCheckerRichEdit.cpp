// The live checker's marks put on the RichEdit: only the ranges whose look
// differs are formatted, in one session that keeps the selection, the scroll
// position, the undo history and the drawing as the user had them.

#include "app/editor/EntryChecker.h"

#include <richedit.h>
#include <richole.h>
#include <tom.h>

#include <algorithm>

#include "app/editor/RichEditLooks.h"

namespace {

const DWORD kLookMask = CFM_COLOR | CFM_STRIKEOUT | CFM_UNDERLINE;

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
