/*
 * Works out which colour, strikeout and underline each stretch of an editor's text has, by walking
 * the RTF the editor streams out. Read collects that RTF in a string and hands it to Parse, which
 * runs a one-use Parser over it. The parser gathers text bytes and turns them into UTF-16 units
 * only when the look, the code page or the group is about to change, so that they are counted
 * under the look they were written in. Only the number of units matters; the characters themselves
 * are never stored. The final count is checked against the length the caller gave.
 */
#include "app/editor/RichEditLooks.h"

#include <richedit.h>

#include <cstdlib>
#include <cstring>

namespace {

// Groups whose text is not part of the document: tables of the header, the
// document's descriptions, the text of list numbers.
const char* const kSkippedDestinations[] = {
    "fonttbl",  "stylesheet", "info",      "listtable",   "listoverridetable", "revtbl",
    "rsidtbl",  "generator",  "xmlnstbl",  "pntext",      "pntxta",            "pntxtb",
    "listtext", "latentstyles", "themedata", "colorschememapping", "datastore", "filetbl",
};

// What the reader does not follow: characters of tables and sections,
// objects, pictures, fields, notes; and tabs, which Wine's editor writes in
// the look of the text before them (the entry filters keep tabs out of the
// text, so this costs nothing but in a text dropped in from elsewhere).
const char* const kRefused[] = {
    "pict", "object", "field", "fldinst", "fldrslt", "shp",   "shppict", "nonshppict", "cell",   "row",
    "nestcell", "nestrow", "trowd", "page", "sect", "footnote", "chftn", "header", "footer", "bin", "tab",
};

// Control words that stand for one character of the text.
const char* const kOneCharacter[] = {
    "par",    "line",    "emdash",  "endash", "bullet",  "lquote",  "rquote", "ldblquote",
    "rdblquote", "emspace", "enspace", "qmspace", "zwj",  "zwnj",    "zwbo",    "zwnbo",  "ltrmark", "rtlmark",
};

bool IsOneOf(const std::string& word, const char* const* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (word == words[i]) return true;
    }
    return false;
}

// N is deduced from the list, so a word can be added to a list without changing a count. The match
// is exact and case-sensitive.
template <size_t N>
bool IsOneOf(const std::string& word, const char* const (&words)[N]) {
    return IsOneOf(word, words, N);
}

// By prefix, so that variants such as uldb and ulwave count as well as ul. ulc starts the same way
// but sets the underline's colour.
bool IsUnderline(const std::string& word) {
    return word.compare(0, 2, "ul") == 0 && word != "ulnone" && word != "ulc";
}

// Holds references to the caller's string and runs, and its position is never rewound, so one
// parser serves one Run.
class Parser {
public:
    Parser(const std::string& rtf, int length, std::vector<LookRun>& runs) : rtf_(rtf), length_(length), runs_(runs) {}

    bool Run() {
        runs_.clear();
        while (at_ < rtf_.size() && !failed_) {
            const char ch = rtf_[at_++];
            if (ch == '{') {
                // Bytes still pending belong to the outer look, so they are counted before the
                // group can change it. The new group starts with a copy of the outer state,
                // destination included.
                Flush();
                stack_.push_back(state_);
                skip_ = 0;
                groupStart_ = true;
                continue;
            }
            if (ch == '}') {
                // Must come before the state is restored: the pending bytes have the look of the
                // group that is ending.
                Flush();
                if (stack_.empty()) {
                    failed_ = true;
                    break;
                }
                state_ = stack_.back();
                stack_.pop_back();
                // The document's own group has ended; what follows is not
                // the document.
                if (stack_.empty()) break;
                // Fallback bytes do not reach past a group's edge; a leftover count would swallow
                // real text after it.
                skip_ = 0;
                groupStart_ = false;
                continue;
            }
            if (ch == '\\') {
                Control();
                groupStart_ = false;
                continue;
            }
            groupStart_ = false;
            // Bare line ends only wrap the RTF; paragraphs come as control words.
            if (ch == '\r' || ch == '\n') continue;
            Byte(static_cast<unsigned char>(ch));
        }
        Flush();
        if (failed_) return false;
        // The editors end the document with the mark of its last paragraph,
        // which the text does not count.
        return position_ == length_ || (position_ == length_ + 1 && lastWasParagraph_);
    }

private:
    enum Destination { kText, kSkip, kColourTable };

    // What a group saves and its closing brace brings back. The code page and the colour table are
    // outside it, being the whole document's.
    struct State {
        Destination destination = kText;
        int colour = 0;  // index into the colour table; 0 is the default
        bool strike = false;
        bool underline = false;
        int unicodeSkip = 1;  // \uc: fallback bytes after each \u
    };

    void Control() {
        if (at_ >= rtf_.size()) return;
        const char ch = rtf_[at_];
        if (!IsLetter(ch)) {
            ++at_;
            Symbol(ch);
            return;
        }
        const size_t start = at_;
        while (at_ < rtf_.size() && IsLetter(rtf_[at_])) ++at_;
        const std::string word = rtf_.substr(start, at_ - start);
        bool hasParameter = false;
        int parameter = 0;
        const size_t digits = at_;
        if (at_ < rtf_.size() && (rtf_[at_] == '-' || IsDigit(rtf_[at_]))) {
            ++at_;
            while (at_ < rtf_.size() && IsDigit(rtf_[at_])) ++at_;
            parameter = std::atoi(rtf_.substr(digits, at_ - digits).c_str());
            hasParameter = true;
        }
        // One space ends a control word and is not text; a second one is.
        if (at_ < rtf_.size() && rtf_[at_] == ' ') ++at_;
        Word(word, hasParameter, parameter);
    }

    void Symbol(char ch) {
        switch (ch) {
        case '\'': {
            if (at_ + 2 > rtf_.size()) {
                failed_ = true;
                return;
            }
            const std::string hex = rtf_.substr(at_, 2);
            at_ += 2;
            Byte(static_cast<unsigned char>(std::strtol(hex.c_str(), nullptr, 16)));
            return;
        }
        // Escaped characters go in as bytes, not through Character: they may be the second byte of
        // a pair in the code page, or fallback to be passed over.
        case '\\':
        case '{':
        case '}':
            Byte(static_cast<unsigned char>(ch));
            return;
        case '*':
            // A group opening with \* is optional to readers, so it is passed over whole.
            if (groupStart_) state_.destination = kSkip;
            return;
        case '~':
        case '-':
        case '_':
            Character(false);
            return;
        // A backslash before a line end means the same as \par.
        case '\r':
        case '\n':
            Character(true);
            return;
        default:
            return;
        }
    }

    void Word(const std::string& word, bool hasParameter, int parameter) {
        if (groupStart_) {
            if (IsOneOf(word, kSkippedDestinations)) {
                state_.destination = kSkip;
                return;
            }
            if (word == "colortbl") {
                state_.destination = kColourTable;
                colours_.clear();
                StartColour();
                return;
            }
        }
        // Ahead of the refusal, so that a refused word inside a skipped group does not fail the
        // document.
        if (state_.destination == kSkip) return;
        if (IsOneOf(word, kRefused)) {
            failed_ = true;
            return;
        }
        if (state_.destination == kColourTable) {
            int* channel = word == "red" ? &red_ : word == "green" ? &green_ : word == "blue" ? &blue_ : nullptr;
            if (channel) {
                *channel = parameter;
                colourGiven_ = true;
            }
            return;
        }
        if (IsOneOf(word, kOneCharacter)) {
            Character(word == "par");
        } else if (word == "u") {
            Character(false);
            skip_ = state_.unicodeSkip;
        } else if (word == "uc") {
            state_.unicodeSkip = parameter;
        } else if (word == "ansicpg") {
            Flush();
            codePage_ = static_cast<UINT>(parameter);
        } else if (word == "cf") {
            Flush();
            state_.colour = parameter;
        } else if (word == "strike") {
            Flush();
            state_.strike = !hasParameter || parameter != 0;
        } else if (word == "ulnone") {
            Flush();
            state_.underline = false;
        } else if (IsUnderline(word)) {
            Flush();
            state_.underline = !hasParameter || parameter != 0;
        } else if (word == "plain") {
            Flush();
            state_.colour = 0;
            state_.strike = state_.underline = false;
        }
    }

    void Byte(unsigned char byte) {
        if (state_.destination == kSkip) return;
        if (state_.destination == kColourTable) {
            if (byte == ';') {
                // With the table "\colortbl ;\red255\green0\blue0;" the first semicolon, with no
                // channel given, stores CLR_INVALID at index 0, and the second stores red at index
                // 1, which \cf1 then picks.
                colours_.push_back(colourGiven_ ? RGB(red_, green_, blue_) : CLR_INVALID);
                StartColour();
            }
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        bytes_ += static_cast<char>(byte);
    }

    // A character the RTF names by a control word.
    void Character(bool paragraph) {
        if (state_.destination != kText) return;
        Flush();
        Emit(1);
        lastWasParagraph_ = paragraph;
    }

    // The bytes of text read so far become characters of the current look;
    // a byte pair of the code page is one character.
    void Flush() {
        if (bytes_.empty()) return;
        // Asks for the length only. In code page 936 the bytes D6 D0 make one unit, which is why a
        // pair has to be gathered before it is converted.
        const int units =
            ::MultiByteToWideChar(codePage_, 0, bytes_.data(), static_cast<int>(bytes_.size()), nullptr, 0);
        bytes_.clear();
        if (units <= 0) {
            failed_ = true;
            return;
        }
        Emit(units);
        lastWasParagraph_ = false;
    }

    void Emit(int units) {
        // An index with no entry in the table counts as the automatic colour.
        const COLORREF colour = state_.colour >= 0 && static_cast<size_t>(state_.colour) < colours_.size()
                                    ? colours_[static_cast<size_t>(state_.colour)]
                                    : CLR_INVALID;
        const DWORD effects = (state_.strike ? CFE_STRIKEOUT : 0) | (state_.underline ? CFE_UNDERLINE : 0);
        // Extends the last run when the look is unchanged, so neighbouring runs always differ and
        // each starts where the one before ended.
        if (!runs_.empty() && runs_.back().end == position_ && runs_.back().colour == colour &&
            runs_.back().effects == effects) {
            runs_.back().end += units;
        } else {
            runs_.push_back(LookRun{position_, position_ + units, colour, effects});
        }
        position_ += units;
    }

    void StartColour() {
        red_ = green_ = blue_ = 0;
        colourGiven_ = false;
    }

    static bool IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
    static bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

    const std::string& rtf_;
    size_t at_ = 0;
    const int length_;
    std::vector<LookRun>& runs_;
    std::vector<State> stack_;
    State state_;
    std::vector<COLORREF> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourGiven_ = false;
    UINT codePage_ = CP_ACP;
    std::string bytes_;
    int position_ = 0;
    int skip_ = 0;  // fallback bytes of the last \u still to pass over
    bool groupStart_ = false;
    bool lastWasParagraph_ = false;
    bool failed_ = false;
};

// The editor calls this repeatedly with successive pieces; the cookie is the address of the string
// in Read. Returning 0 lets the stream go on.
DWORD CALLBACK Collect(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* written) {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
    *written = count;
    return 0;
}

}  // namespace

// On false, runs may hold what was read up to the failure, so the result must be checked before
// they are used.
bool RichEditLooks::Parse(const std::string& rtf, int length, std::vector<LookRun>& runs) {
    Parser parser(rtf, length, runs);
    return parser.Run();
}

bool RichEditLooks::Read(HWND richEdit, int length, std::vector<LookRun>& runs) {
    std::string rtf;
    // About eight bytes of RTF for each character of Chinese text.
    rtf.reserve(static_cast<size_t>(length) * 8 + 512);
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&rtf), 0, &Collect};
    ::SendMessageW(richEdit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    if (stream.dwError != 0) return false;
    return Parse(rtf, length, runs);
}
