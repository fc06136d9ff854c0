#include "app/editor/EntryEdit.h"

#include <richedit.h>
#include <richole.h>

#include <cstdint>
#include <cwchar>

#include "app/editor/InputFilter.h"
#include "genealogy/text/ChineseNumber.h"
#include "genealogy/text/EraCalendar.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/Controls.h"
#include "ui/framework/WindowBase.h"

namespace {

EntryInputFlags FlagsOf(SubclassNode* node) {
    return static_cast<EntryInputFlags>(reinterpret_cast<uintptr_t>(Subclass::Data(node)));
}

void* AsData(EntryInputFlags flags) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(flags));
}

// ASCII and full-width punctuation that only kInputChinesePunctuation lets
// through, with the form the book uses (0: kept as it is).
struct PunctuationForm {
    wchar_t typed;
    wchar_t book;
};
const PunctuationForm kPunctuationForms[] = {
    {L'!', 0xFF01},   {L'$', 0xFFE5},   {L'%', 0xFF05},   {L'(', 0xFF08},   {L')', 0xFF09},
    {L',', 0xFF0C},   {L'-', 0x2014},   {L':', 0xFF1A},   {L';', 0xFF1B},   {L'<', 0x300A},
    {L'>', 0x300B},   {L'?', 0xFF1F},   {L'O', 0x25CB},   {L'[', 0xFF3B},   {L']', 0xFF3D},
    {L'_', 0x2014},   {L'{', 0xFF5B},   {L'}', 0xFF5D},   {L'~', 0xFF5E},   {0x3007, 0x25CB},
    {0xFF2F, 0x25CB}, {0xFF0E, 0x3002}, {0x2014, 0},      {0x2018, 0},      {0x2019, 0},
    {0x201C, 0},      {0x201D, 0},      {0x2026, 0},
};

const wchar_t kChineseDigits[] = L"○一二三四五六七八九";

// Every paste alike (Ctrl+V, Shift+Insert, WM_PASTE, EM_PASTESPECIAL): the
// clipboard's text converted and put in place of the selection as one step
// the user can undo.
void PasteConverted(SubclassNode* node, EntryInputFlags flags) {
    String text;
    if (!GetClipboardText(text)) return;
    EntryEdit::ConvertText(flags, text);
    Subclass::CallNext(node, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// The live checker keeps its marks out of the editor's undo history where
// the editor lets it suspend the history. Where a mark did get in, an undo
// would take back only the mark, the change notification after it would put
// the mark back, and the user could never undo past it. So an undo goes on
// until the text itself changes, with the notification held back until then.
LRESULT UndoTextChange(SubclassNode* node, HWND window) {
    String before;
    GetWindowTextString(window, before);
    const LRESULT events = ::SendMessageW(window, EM_GETEVENTMASK, 0, 0);
    ::SendMessageW(window, EM_SETEVENTMASK, 0, events & ~static_cast<LRESULT>(ENM_CHANGE));
    LRESULT undone = 0;
    String after = before;
    while (after == before && Subclass::CallNext(node, EM_UNDO, 0, 0)) {
        undone = 1;
        GetWindowTextString(window, after);
    }
    ::SendMessageW(window, EM_SETEVENTMASK, 0, events);
    if (after != before && (events & ENM_CHANGE)) {
        ::SendMessageW(::GetParent(window), WM_COMMAND,
                       MAKEWPARAM(::GetDlgCtrlID(window), EN_CHANGE), reinterpret_cast<LPARAM>(window));
    }
    return undone;
}

// The editor's OLE callback: what the editor imports on its own, a drop
// above all, goes through EntryEdit::ImportData. It makes no objects: the
// text holds text only.
class ImportCallback final : public IRichEditOleCallback {
public:
    explicit ImportCallback(HWND window) : window_(window), references_(1) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IRichEditOleCallback) {
            *object = static_cast<IRichEditOleCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT data, CLIPFORMAT* format, DWORD, BOOL really,
                                              HGLOBAL) override {
        return EntryEdit::ImportData(window_, data, format, really);
    }
    HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                                LPOLEINPLACEFRAMEINFO) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // The editor's own clipboard data, drag effects and (no) context menu.
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU* menu) override {
        if (menu) *menu = nullptr;
        return E_NOTIMPL;
    }

private:
    HWND window_;
    LONG references_;
};

String SelectedText(HWND window, bool plainEdit, int& start, int& end) {
    String text;
    if (plainEdit) {
        DWORD from = 0, to = 0;
        ::SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        start = static_cast<int>(from);
        end = static_cast<int>(to);
        if (end <= start) return text;
        GetWindowTextString(window, text);
        return text.Mid(start, end - start);
    }
    CHARRANGE range = {};
    ::SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    start = range.cpMin;
    end = range.cpMax;
    if (end <= start) return text;
    wchar_t* buffer = text.GetBuffer(end - start + 1);
    const LRESULT copied = ::SendMessageW(window, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer(copied > 0 ? static_cast<int>(copied) : 0);
    return text;
}

POINT PositionOfChar(HWND window, bool plainEdit, int index) {
    POINT point = {};
    if (plainEdit) {
        const LRESULT packed = ::SendMessageW(window, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
        point.x = static_cast<short>(LOWORD(packed));
        point.y = static_cast<short>(HIWORD(packed));
    } else {
        POINTL at = {};
        ::SendMessageW(window, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), index);
        point.x = at.x;
        point.y = at.y;
    }
    return point;
}

int TextHeight(HWND window, bool plainEdit, const String& selected) {
    if (plainEdit) {
        HDC dc = ::GetDC(window);
        HGDIOBJ old = ::SelectObject(dc, GetWindowFont(window));
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, selected, selected.GetLength(), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(window, dc);
        return size.cy;
    }
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    ::SendMessageW(window, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return static_cast<int>(format.yHeight * 96 / 1440);
}

// The height of a line of the RichEdit's text, as the editor lays it out:
// the ascent and descent of its font. The point size alone is the font's em,
// and the glyphs and the line reach below it.
int LineHeight(HWND window) {
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    ::SendMessageW(window, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    HDC dc = ::GetDC(window);
    const int em = ::MulDiv(static_cast<int>(format.yHeight), ::GetDeviceCaps(dc, LOGPIXELSY), 1440);
    LOGFONTW font = {};
    font.lfHeight = -em;
    font.lfWeight = (format.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (format.dwEffects & CFE_ITALIC) ? TRUE : FALSE;
    font.lfCharSet = format.bCharSet;
    wcsncpy(font.lfFaceName, format.szFaceName, LF_FACESIZE - 1);
    HFONT made = ::CreateFontIndirectW(&font);
    HGDIOBJ old = ::SelectObject(dc, made);
    TEXTMETRICW metrics = {};
    const bool measured = ::GetTextMetricsW(dc, &metrics) != FALSE;
    ::SelectObject(dc, old);
    ::DeleteObject(made);
    ::ReleaseDC(window, dc);
    return measured && metrics.tmHeight > em ? static_cast<int>(metrics.tmHeight) : em;
}

}  // namespace

// ---- EntryEdit

bool EntryEdit::Attach(HWND richEdit, EntryInputFlags flags) {
    if (Subclass::Add(richEdit, &EntryEdit::WindowProc, AsData(flags)) == nullptr) return false;
    // A RichEdit takes drops and imports them itself; an edit control takes none.
    if (!IsWindowClass(richEdit, L"EDIT")) {
        ImportCallback* callback = new ImportCallback(richEdit);
        ::SendMessageW(richEdit, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(callback));
        callback->Release();
    }
    return true;
}

HRESULT EntryEdit::ImportData(HWND window, IDataObject* data, CLIPFORMAT* format, BOOL really) {
    FORMATETC text = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Pictures and objects have no place in the text.
    if (data == nullptr || data->QueryGetData(&text) != S_OK) return E_FAIL;
    if (!really) return S_OK;
    STGMEDIUM medium = {};
    if (FAILED(data->GetData(&text, &medium))) return E_FAIL;
    String imported;
    if (medium.tymed == TYMED_HGLOBAL) {
        if (const wchar_t* chars = static_cast<const wchar_t*>(::GlobalLock(medium.hGlobal))) {
            imported = chars;
            ::GlobalUnlock(medium.hGlobal);
        }
    }
    ::ReleaseStgMedium(&medium);
    String converted = imported;
    ConvertText(GetFlags(window), converted);
    if (converted == imported) {
        // Already in the book's forms (text moved within the editor, say):
        // the editor imports it itself, as plain text in its own format.
        if (format) *format = CF_UNICODETEXT;
        return S_OK;
    }
    ::SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(converted.c_str()));
    return S_FALSE;
}

SubclassNode* EntryEdit::FromWindow(HWND window) {
    return Subclass::Find(window, &EntryEdit::WindowProc);
}

EntryInputFlags EntryEdit::GetFlags(HWND window) {
    SubclassNode* node = FromWindow(window);
    return node ? FlagsOf(node) : 0;
}

bool EntryEdit::ToggleFlags(HWND window, EntryInputFlags bits) {
    SubclassNode* node = FromWindow(window);
    if (!node) return false;
    Subclass::SetData(node, AsData(FlagsOf(node) ^ bits));
    return true;
}

void EntryEdit::Setup(HWND richEdit, EntryInputFlags menuFlags) {
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE | CFM_BOLD | CFM_SIZE | CFM_CHARSET;
    format.dwEffects = CFE_BOLD;
    format.yHeight = 320;
    format.bCharSet = GB2312_CHARSET;
    wcscpy(format.szFaceName, L"宋体");
    ::SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    // The dialog's font reached the editor when it was made, and the empty
    // editor would type in it rather than in the default.
    ::SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    ::SendMessageW(richEdit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    ModifyWindowStyle(richEdit, WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    // With dual fonts the editor switches the font of Latin text typed among
    // Chinese characters, and the text would no longer look like one hand.
    const LRESULT options = ::SendMessageW(richEdit, EM_GETLANGOPTIONS, 0, 0);
    if (options & IMF_DUALFONT)
        ::SendMessageW(richEdit, EM_SETLANGOPTIONS, 0, options & ~static_cast<LRESULT>(IMF_DUALFONT));
    Subclass::Add(richEdit, &EntryEditMenu::WindowProc, AsData(menuFlags));
}

bool EntryEdit::ConvertChar(HWND window, EntryInputFlags flags, wchar_t& ch) {
    switch (ch) {
    // Characters with a meaning in the data or none in the book.
    case 0x0009: case 0x0022: case 0x0023: case 0x0026: case 0x0027: case 0x002A: case 0x002B:
    case 0x003D: case 0x005E: case 0x0060: case 0xFF03: case 0xFF0A: case 0xFF0B: case 0xFF1D:
        return false;
    case L'\n':
        if ((flags & kInputCtrlEnterPressesOk) && window) InputFilter::PressParentOk(window);
        return false;
    case L'\r':
        if (flags & kInputEnterBreaksLine) return true;
        if (flags & kInputEnterInsertsMark) {
            ch = 0x203B;
            return true;
        }
        return false;
    case L' ':
        if (flags & kInputRefuseSpaces) return false;
        if (!(flags & kInputKeepAsciiSpace)) ch = 0x3000;
        return true;
    case 0x3000:
        return !(flags & kInputRefuseSpaces) && (flags & kInputChinesePunctuation);
    case L'.':
        if (!(flags & kInputDigitsToChinese)) return true;
        if (!(flags & kInputChinesePunctuation)) return false;
        ch = 0x3002;
        return true;
    case L'/': case L'\\': case L'|':
        return (flags & kInputAllowSlashes) != 0;
    case 0xFF0F:
        ch = L'/';
        return (flags & kInputAllowSlashes) != 0;
    case 0xFF5C:
        ch = L'|';
        return (flags & kInputAllowSlashes) != 0;
    case L'@':
        ch = 0x00B7;
        return true;
    default:
        break;
    }
    for (const PunctuationForm& form : kPunctuationForms) {
        if (form.typed != ch) continue;
        if (!(flags & kInputChinesePunctuation)) return false;
        if (form.book) ch = form.book;
        return true;
    }
    const bool asciiDigit = ch >= L'0' && ch <= L'9';
    if ((asciiDigit || IsFullWidthDigit(ch)) && (flags & kInputDigitsToChinese)) {
        if (!asciiDigit) ch = static_cast<wchar_t>(L'0' + (ch - 0xFF10));
        if (!(flags & kInputKeepArabicDigits)) ch = kChineseDigits[ch - L'0'];
    }
    return true;
}

void EntryEdit::ConvertText(EntryInputFlags flags, String& text) {
    if (flags & kInputDigitsToChinese) {
        // Longer numbers first, so that 12月 is not read as 2月.
        wchar_t number[8];
        wchar_t chinese[8];
        for (int month = 12; month >= 1; --month) {
            swprintf(number, 8, L"%d月", month);
            FormatChineseNumber(month, chinese, true);
            text.Replace(number, String(chinese) + L"月");
        }
        for (int day = 31; day >= 1; --day) {
            swprintf(number, 8, L"%d日", day);
            FormatChineseNumber(day, chinese, true);
            text.Replace(number, String(chinese) + L"日");
        }
    }
    String result;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const wchar_t unit = text[i];
        if (unit == L'\r' || unit == L'\n') {
            if (flags & kInputEnterBreaksLine)
                result += L"\r\n";
            else if (flags & kInputEnterInsertsMark)
                result += static_cast<wchar_t>(0x203B);
            const wchar_t pair = unit == L'\r' ? L'\n' : L'\r';
            if (i + 1 < length && text[i + 1] == pair) ++i;
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            result += unit;
            result += text[++i];
        } else {
            wchar_t ch = unit;
            if (ConvertChar(nullptr, flags, ch)) result += ch;
        }
    }
    text = result;
}

bool EntryEdit::ImeResultNeedsConversion(const String& text) {
    if (text.IsEmpty()) return false;
    const wchar_t last = text[text.GetLength() - 1];
    return last == L' ' || last == L',' || (last >= L'0' && last <= L'9') || last == 0x3000 ||
           (last >= 0xFF0F && last <= 0xFF19) || last == 0xFF5C;
}

bool EntryEdit::GetImeResultString(HIMC context, DWORD which, String& text) {
    text.Empty();
    if (!context) return false;
    const LONG bytes = ::ImmGetCompositionStringW(context, which, nullptr, 0);
    if (bytes <= 0) return false;
    const int units = static_cast<int>(bytes / sizeof(wchar_t));
    wchar_t* buffer = text.GetBuffer(units);
    const LONG copied = ::ImmGetCompositionStringW(context, which, buffer, static_cast<DWORD>(units * sizeof(wchar_t)));
    text.ReleaseBuffer(copied > 0 ? static_cast<int>(copied / sizeof(wchar_t)) : 0);
    return !text.IsEmpty();
}

String EntryEdit::EraTooltipText(const wchar_t* phrase) {
    String text;
    DatePhrase date;
    const int year = EraCalendar::ParseDatePhrase(phrase, &date);
    if (year >= 0)
        text.Format(L"公元 %u 年【%s%s】", static_cast<unsigned>(year), date.eraText, date.sexagenary);
    else if (year > EraNoDate)
        text.Format(L"公元前 %u 年【%s%s】", static_cast<unsigned>(-year), date.eraText, date.sexagenary);
    else if (year == EraOutOfRange)
        text = L"无此年号或干支";
    return text;
}

void EntryEdit::ShowEraTooltip(HWND window) {
    const bool plainEdit = IsWindowClass(window, L"EDIT");
    int start = 0, end = 0;
    const String selected = SelectedText(window, plainEdit, start, end);
    if (selected.IsEmpty()) return;
    const String text = EraTooltipText(selected);
    if (text.IsEmpty()) return;
    POINT point = PositionOfChar(window, plainEdit, end);
    // At the very start of a line the end's position says nothing about
    // where the selection stands.
    if (point.x == 1) point = PositionOfChar(window, plainEdit, start + 3);
    point.y += TextHeight(window, plainEdit, selected) / 3;
    ::ClientToScreen(window, &point);
    ShowBalloonTip(window, text, 0, &point);
}

LRESULT EntryEdit::WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam) {
    const EntryInputFlags flags = FlagsOf(node);
    switch (message) {
    case WM_KEYDOWN:
        // Enter is only its character (※, or OK with Ctrl) unless it breaks lines.
        if (wParam == VK_RETURN && !(flags & kInputEnterBreaksLine)) return 0;
        // The editor would paste on its own, unconverted and in any format
        // (an edit control too, on Shift+Insert).
        if (IsShiftInsertKey(wParam) ||
            (wParam == 'V' && ::GetKeyState(VK_CONTROL) < 0 && !IsWindowClass(window, L"EDIT"))) {
            PasteConverted(node, flags);
            return 0;
        }
        if (wParam == 'Z' && ::GetKeyState(VK_CONTROL) < 0 && !IsWindowClass(window, L"EDIT")) {
            UndoTextChange(node, window);
            return 0;
        }
        break;
    case WM_UNDO:
    case EM_UNDO:
        if (!IsWindowClass(window, L"EDIT")) return UndoTextChange(node, window);
        break;
    case WM_CHAR: {
        wchar_t ch = static_cast<wchar_t>(wParam);
        if (!ConvertChar(window, flags, ch)) return 0;
        return Subclass::CallNext(node, WM_CHAR, ch, lParam);
    }
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR) {
            String text;
            HIMC context = ::ImmGetContext(window);
            GetImeResultString(context, GCS_RESULTSTR, text);
            ::ImmReleaseContext(window, context);
            // Otherwise the characters come one by one as WM_CHAR.
            if (ImeResultNeedsConversion(text)) {
                ConvertText(flags, text);
                Subclass::CallNext(node, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
                return 0;
            }
        }
        break;
    case WM_PASTE:
        PasteConverted(node, flags);
        return 0;
    case EM_PASTESPECIAL:
        if (IsWindowClass(window, L"EDIT")) break;
        PasteConverted(node, flags);
        return 0;
    case WM_GETDLGCODE:
        return InputFilter::DialogCode(flags, lParam);
    case WM_LBUTTONUP:
        ShowEraTooltip(window);
        break;
    default:
        break;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}

// ---- EntryEditMenu

HMENU EntryEditMenu::BuildMenu(HWND window) {
    CHARRANGE selection = {};
    ::SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const bool hasSelection = selection.cpMin != selection.cpMax;
    const bool hasText = ::GetWindowTextLengthW(window) > 0;
    const UINT selectionState = hasSelection ? MF_ENABLED : MF_GRAYED;
    const UINT pasteState = ::IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_ENABLED : MF_GRAYED;
    const UINT wholeState = hasSelection || hasText ? MF_ENABLED : MF_GRAYED;
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING | selectionState, kCut, L"剪切(&X)\tCtrl+X");
    ::AppendMenuW(menu, MF_STRING | selectionState, kCopy, L"复制(&C)\tCtrl+C");
    ::AppendMenuW(menu, MF_STRING | pasteState, kPaste, L"粘贴(&V)\tCtrl+V");
    ::AppendMenuW(menu, MF_STRING | selectionState, kDelete, L"删除(&D)\tDel");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING | wholeState, kSelectAll, L"全选(&A)\tCtrl+A");
    ::AppendMenuW(menu, MF_STRING | wholeState, kDeleteAll, L"全部删除");
    return menu;
}

void EntryEditMenu::RunCommand(HWND window, EntryInputFlags menuFlags, UINT command) {
    CHARRANGE all = {0, -1};
    switch (command) {
    case kCut:
        ::SendMessageW(window, WM_CUT, 0, 0);
        break;
    case kCopy:
        ::SendMessageW(window, WM_COPY, 0, 0);
        break;
    case kPaste: {
        String text;
        if (!GetClipboardText(text)) break;
        if (menuFlags != 0) EntryEdit::ConvertText(menuFlags, text);
        ::SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        break;
    }
    case kDelete:
        ::SendMessageW(window, WM_CLEAR, 0, 0);
        break;
    case kSelectAll:
        ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        break;
    case kDeleteAll:
        ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        ::SendMessageW(window, WM_CLEAR, 0, 0);
        break;
    default:
        break;
    }
}

POINT EntryEditMenu::KeyboardMenuPoint(HWND window) {
    CHARRANGE selection = {};
    ::SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Under the line of the selection's end, where the caret stands after
    // typing, so that the menu leaves the line being written in view: a few
    // pixels below the line, clear of its glyphs.
    const int kGap = 3;
    POINT point = PositionOfChar(window, false, selection.cpMax);
    point.y += LineHeight(window) + kGap;
    // The caret may have been scrolled out of view: the menu stays at the
    // nearest edge of the text.
    RECT client = {};
    ::GetClientRect(window, &client);
    if (point.x < client.left) point.x = client.left;
    if (point.x > client.right - 1) point.x = client.right - 1;
    if (point.y < client.top) point.y = client.top;
    if (point.y > client.bottom - 1) point.y = client.bottom - 1;
    ::ClientToScreen(window, &point);
    return point;
}

void EntryEditMenu::ShowMenu(HWND window, EntryInputFlags menuFlags, POINT screen) {
    ::SetFocus(window);
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    HMENU menu = BuildMenu(window);
    const UINT command = static_cast<UINT>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, window, nullptr));
    ::DestroyMenu(menu);
    RunCommand(window, menuFlags, command);
    ::SetCursor(previous);
}

LRESULT EntryEditMenu::WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
    switch (message) {
    case WM_RBUTTONUP: {
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ClientToScreen(window, &point);
        ShowMenu(window, FlagsOf(node), point);
        return 0;
    }
    case WM_CONTEXTMENU:
        // From the keyboard (the Apps key, Shift+F10) the point is -1, -1:
        // the menu opens at the caret, as the system's own edit menus do,
        // so that a keyboard user reaches 全部删除, which has no shortcut.
        // A click's menu came with WM_RBUTTONUP already; one on the
        // scroll bar is the scroll bar's.
        if (lParam == -1) {
            ShowMenu(window, FlagsOf(node), KeyboardMenuPoint(window));
            return 0;
        }
        break;
    default:
        break;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}
