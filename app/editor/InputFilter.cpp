#include "app/editor/InputFilter.h"

#include <cstdint>

#include "genealogy/text/LineageName.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/Controls.h"
#include "ui/framework/WindowBase.h"

namespace {

EntryInputFlags FlagsOf(SubclassNode* node) {
    return static_cast<EntryInputFlags>(reinterpret_cast<uintptr_t>(Subclass::Data(node)));
}

// What a plain edit takes as it is: Chinese characters (the basic block and
// extension A as far as GB 18030 maps it), private-use characters (the
// clans' own glyphs), surrogates, letters, digits and the circle forms of
// zero.
bool IsPlainCharacter(wchar_t ch) {
    return ch == 0x3000 || (ch >= 0x3400 && ch <= 0x4BD5) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
           (ch >= 0xE000 && ch <= 0xF8FF) || (ch >= 0xD800 && ch <= 0xDFFF) || IsAsciiLetter(ch) ||
           (ch >= L'0' && ch <= L'9') || IsFullWidthLetter(ch) || IsFullWidthDigit(ch) || ch == L' ' ||
           ch == 0x3007 || ch == 0x25CB;
}

// The punctuation of kInputPlainPunctuation: ASCII forms and what they become.
bool FilterPlainPunctuation(wchar_t& ch) {
    switch (ch) {
    case L'_': ch = 0x2014; return true;
    case L'"': case L'.': case L'<': case L'>': return true;
    case L'(': ch = 0xFF08; return true;
    case L')': ch = 0xFF09; return true;
    case L',': ch = 0xFF0C; return true;
    case L':': ch = 0xFF1A; return true;
    case L';': ch = 0xFF1B; return true;
    case L'?': ch = 0xFF1F; return true;
    case L'@': ch = 0x00B7; return true;
    case L'\\': ch = 0x3001; return true;
    // 《 》 、 。 · — “ ” （ ） ， ： ； ？
    case 0x300A: case 0x300B: case 0x3001: case 0x3002: case 0x00B7: case 0x2014: case 0x201C:
    case 0x201D: case 0xFF08: case 0xFF09: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF1F:
        return true;
    default:
        return false;
    }
}

// The clipboard's text through the filter, in place of the selection as one
// step the user can undo.
void PasteFiltered(SubclassNode* node) {
    String text;
    if (!GetClipboardText(text)) return;
    InputFilter::FilterPaste(FlagsOf(node), text);
    Subclass::CallNext(node, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

bool InputFilter::Attach(HWND edit, EntryInputFlags flags) {
    return Subclass::Add(edit, &InputFilter::WindowProc,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(flags))) != nullptr;
}

void InputFilter::PressParentOk(HWND window) {
    HWND parent = ::GetParent(window);
    if (!parent) return;
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(parent, IDOK)));
}

LRESULT InputFilter::DialogCode(EntryInputFlags flags, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
        (flags & (kInputEnterBreaksLine | kInputCtrlEnterPressesOk | kInputEnterInsertsMark)) != 0)
        return DLGC_WANTALLKEYS;
    // Characters too: a typed letter must not press the button whose
    // mnemonic it is.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

bool InputFilter::FilterChar(EntryInputFlags flags, HWND window, wchar_t& ch) {
    if (ch == L'\r') {
        if (flags & kInputEnterBreaksLine) return true;
        if (flags & kInputEnterInsertsMark) {
            ch = 0x203B;
            return true;
        }
        return false;
    }
    if (ch == L'\n') {
        if ((flags & kInputCtrlEnterPressesOk) && window) PressParentOk(window);
        return false;
    }
    if (flags & kInputNamePart) return !IsJoinComma(ch);
    if ((flags & kInputLineageField) && LineageName::IsDelimiter(ch)) return false;
    if (IsPlainCharacter(ch)) return true;
    if (flags & kInputPlainPunctuation) return FilterPlainPunctuation(ch);
    return false;
}

bool InputFilter::IsJoinComma(wchar_t ch) {
    return ch == 0xFF0C || ch == L',';
}

bool InputFilter::NamePartsAreJoinable(HWND dialog, std::initializer_list<int> editIds) {
    for (int id : editIds) {
        HWND edit = ::GetDlgItem(dialog, id);
        String text;
        GetWindowTextString(edit, text);
        if (text.FindOneOf(L"，,") < 0) continue;
        // Whatever way it came in (an input method, another program), the
        // comma is shown and left for the user to take out.
        ::SetFocus(edit);
        ShowBalloonTip(edit, L"此项中不能有逗号，请删去：保存时各项之间是用“，”分隔的。", 0, nullptr);
        return false;
    }
    return true;
}

void InputFilter::FilterPaste(EntryInputFlags flags, String& text) {
    String result;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const wchar_t unit = text[i];
        if (unit == L'\r' || unit == L'\n') {
            if (flags & kInputEnterBreaksLine) result += L"\r\n";
            const wchar_t pair = unit == L'\r' ? L'\n' : L'\r';
            if (i + 1 < length && text[i + 1] == pair) ++i;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            result += unit;
            if (i + 1 < length) result += text[++i];
        } else {
            wchar_t ch = unit;
            if (FilterChar(flags, nullptr, ch)) result += ch;
        }
    }
    text = result;
}

LRESULT InputFilter::WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        // Enter means only what its character means (※, a line break, OK).
        if (wParam == VK_RETURN) return 0;
        if (IsShiftInsertKey(wParam)) {
            PasteFiltered(node);
            return 0;
        }
        break;
    case WM_CHAR: {
        wchar_t ch = static_cast<wchar_t>(wParam);
        // Ctrl+V pastes here, whether or not the control would send itself WM_PASTE.
        if (ch == 22) {
            PasteFiltered(node);
            return 0;
        }
        // Copy, cut and undo keys, backspace and the point pass unchanged.
        if (ch == 3 || ch == 24 || ch == 26 || ch == L'\b' || ch == L'.') break;
        if (!FilterChar(FlagsOf(node), window, ch)) return 0;
        return Subclass::CallNext(node, WM_CHAR, ch, lParam);
    }
    case WM_GETDLGCODE:
        return DialogCode(FlagsOf(node), lParam);
    case WM_PASTE:
        PasteFiltered(node);
        return 0;
    default:
        break;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}
