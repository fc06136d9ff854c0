// The input conversions of the entry dialogs: tables of typed character ->
// result per flag set, then the same conversions on a real RichEdit 4.1 and
// edit control: typing, Enter and Ctrl+Enter, pasting through the clipboard,
// the dialog code, the era balloon and the right-button menu.

#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>
#include <ole2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/GuiDriver.h"
#include "app/editor/EntryEdit.h"
#include "app/editor/InputFilter.h"
#include "support/TestSupport.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/WindowBase.h"

namespace {

using guidriver::ClearClipboard;
using guidriver::PressKeys;
using guidriver::WaitUntil;
using guidriver::SetClipboardText;
using testsupport::Utf8;

std::string Hex(wchar_t ch) {
    char text[16];
    snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
    return text;
}

// One typed character and what comes of it; 0 for a refused one.
struct CharCase {
    EntryInputFlags flags;
    wchar_t typed;
    wchar_t result;
};

const wchar_t kRefused = 0;

template <size_t N, class Filter>
void ExpectChars(const CharCase (&cases)[N], Filter filter) {
    for (const CharCase& c : cases) {
        wchar_t ch = c.typed;
        const bool accepted = filter(c.flags, ch);
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " typed " << Hex(c.typed));
        EXPECT_EQ(accepted, c.result != kRefused);
        if (accepted && c.result != kRefused) {
            EXPECT_EQ(Hex(ch), Hex(c.result));
        }
    }
}

struct TextCase {
    EntryInputFlags flags;
    const wchar_t* pasted;
    const wchar_t* result;
};

template <size_t N>
void ExpectTexts(const TextCase (&cases)[N], void (*convert)(EntryInputFlags, String&)) {
    for (const TextCase& c : cases) {
        String text(c.pasted);
        convert(c.flags, text);
        EXPECT_EQ(std::wstring(text.c_str()), c.result) << "flags " << c.flags << " " << Utf8(c.pasted);
    }
}

TEST(EntryEditConvertChar, TypedCharactersPerFlagSet) {
    const CharCase cases[] = {
        // The entry dialogs' editor (0x95).
        {0x95, L',', L'，'}, {0x95, L'!', L'！'}, {0x95, L'$', L'￥'}, {0x95, L'%', L'％'},
        {0x95, L'(', L'（'}, {0x95, L')', L'）'}, {0x95, L'-', L'—'}, {0x95, L'_', L'—'},
        {0x95, L':', L'：'}, {0x95, L';', L'；'}, {0x95, L'<', L'《'}, {0x95, L'>', L'》'},
        {0x95, L'?', L'？'}, {0x95, L'[', L'［'}, {0x95, L']', L'］'}, {0x95, L'{', L'｛'},
        {0x95, L'}', L'｝'}, {0x95, L'~', L'～'}, {0x95, L'O', L'○'}, {0x95, L'〇', L'○'},
        {0x95, L'Ｏ', L'○'}, {0x95, L'．', L'。'}, {0x95, L'—', L'—'}, {0x95, L'“', L'“'},
        {0x95, L'…', L'…'}, {0x95, L'@', L'·'}, {0x95, L'·', L'·'}, {0x95, L'/', L'/'},
        {0x95, L'\\', L'\\'}, {0x95, L'|', L'|'}, {0x95, L'／', L'/'}, {0x95, L'｜', L'|'},
        {0x95, L'1', L'1'}, {0x95, L'１', L'１'}, {0x95, L'.', L'.'}, {0x95, L'a', L'a'},
        {0x95, L'Ａ', L'Ａ'}, {0x95, L'张', L'张'}, {0x95, L' ', 0x3000}, {0x95, 0x3000, 0x3000},
        {0x95, L'\r', L'※'}, {0x95, L'\b', L'\b'},
        // Never in the text, whatever the flags.
        {0x95, L'\t', kRefused}, {0x95, L'"', kRefused}, {0x95, L'#', kRefused},
        {0x95, L'&', kRefused}, {0x95, L'\'', kRefused}, {0x95, L'*', kRefused},
        {0x95, L'+', kRefused}, {0x95, L'=', kRefused}, {0x95, L'^', kRefused},
        {0x95, L'`', kRefused}, {0x95, L'＃', kRefused}, {0x95, L'＊', kRefused},
        {0x95, L'＋', kRefused}, {0x95, L'＝', kRefused}, {0xFFFF, L'\t', kRefused},
        {0x95, L'\n', kRefused},
        // 录入时数字转汉字 on.
        {0xD5, L'0', L'○'}, {0xD5, L'1', L'一'}, {0xD5, L'2', L'二'}, {0xD5, L'9', L'九'},
        {0xD5, L'１', L'一'}, {0xD5, L'０', L'○'}, {0xD5, L'.', L'。'},
        // ... keeping Arabic digits.
        {0xD7, L'1', L'1'}, {0xD7, L'１', L'1'},
        // 录入时不允许录入空格 on: both spaces refused.
        {0x195, L' ', kRefused}, {0x195, 0x3000, kRefused},
        // The ASCII space kept.
        {0xB5, L' ', L' '},
        // No flags: Chinese punctuation and slashes are not taken either.
        {0, L',', kRefused}, {0, L'O', kRefused}, {0, L'—', kRefused}, {0, L'“', kRefused},
        {0, 0x3000, kRefused}, {0, L'/', kRefused}, {0, L'／', kRefused}, {0, L'\r', kRefused},
        {0, L' ', 0x3000}, {0, L'.', L'.'}, {0, L'@', L'·'}, {0, L'a', L'a'}, {0, L'1', L'1'},
        {0x40, L'.', kRefused}, {0x40, L'3', L'三'},
        {0x08, L'\r', L'\r'}, {0x88, L'\r', L'\r'},
    };
    ExpectChars(cases, [](EntryInputFlags flags, wchar_t& ch) { return EntryEdit::ConvertChar(nullptr, flags, ch); });
}

TEST(InputFilterFilterChar, TypedCharactersPerFlagSet) {
    const CharCase cases[] = {
        // Plain fields of the dialogs (0x20000000).
        {0x20000000, L'(', L'（'}, {0x20000000, L')', L'）'}, {0x20000000, L',', L'，'},
        {0x20000000, L':', L'：'}, {0x20000000, L';', L'；'}, {0x20000000, L'?', L'？'},
        {0x20000000, L'@', L'·'}, {0x20000000, L'\\', L'、'}, {0x20000000, L'_', L'—'},
        {0x20000000, L'"', L'"'}, {0x20000000, L'.', L'.'}, {0x20000000, L'<', L'<'},
        {0x20000000, L'>', L'>'}, {0x20000000, L'《', L'《'}, {0x20000000, L'、', L'、'},
        {0x20000000, L'。', L'。'}, {0x20000000, L'”', L'”'}, {0x20000000, L'：', L'：'},
        {0x20000000, L'!', kRefused}, {0x20000000, L'#', kRefused}, {0x20000000, L'/', kRefused},
        {0x20000000, L'-', kRefused}, {0x20000000, L'…', kRefused}, {0x20000000, L'™', kRefused},
        // Text, letters and digits in any plain field.
        {0x20000000, L'张', L'张'}, {0x20000000, L'㐀', L'㐀'}, {0x20000000, 0xE000, 0xE000},
        {0x20000000, 0xD840, 0xD840}, {0x20000000, L'a', L'a'}, {0x20000000, L'Ｚ', L'Ｚ'},
        {0x20000000, L'5', L'5'}, {0x20000000, L'５', L'５'}, {0x20000000, L' ', L' '},
        {0x20000000, 0x3000, 0x3000}, {0x20000000, L'○', L'○'}, {0x20000000, L'〇', L'〇'},
        {0x20000000, L'\r', kRefused}, {0x20000000, L'\n', kRefused},
        // Without the punctuation bit nothing but text.
        {0, L',', kRefused}, {0, L'（', kRefused}, {0, L'《', kRefused}, {0, L'张', L'张'},
        {0x10, L'\r', kRefused},
        // Enter in the tree dialog's note field (0x20000090) and with line breaks.
        {0x20000090, L'\r', L'※'}, {0x08, L'\r', L'\r'},
        // The name parts of a lineage-limited text (0x200): no comma, of either
        // width; anything else as it comes.
        {0x200, L'，', kRefused}, {0x200, L',', kRefused}, {0x200, L'张', L'张'}, {0x200, L'【', L'【'},
        {0x200, L'(', L'('}, {0x200, L'、', L'、'}, {0x200, 0xFA11, 0xFA11}, {0x200, L'\r', kRefused},
    };
    ExpectChars(cases, [](EntryInputFlags flags, wchar_t& ch) { return InputFilter::FilterChar(flags, nullptr, ch); });
}

TEST(EntryEditConvertText, PastedTextPerFlagSet) {
    const TextCase cases[] = {
        {0x95, L"张三\r\n李四", L"张三※李四"},
        {0x95, L"甲\n乙\r丙\n\r丁\r\n\r\n戊", L"甲※乙※丙※丁※※戊"},
        {0x95, L"a,b\t(c)", L"a，b（c）"},
        {0x95, L"生于12月3日", L"生于12月3日"},
        {0xD5, L"生于12月3日", L"生于十二月三日"},
        {0xD5, L"10月31日、11月20日、2月22日、1月1日", L"十月三十一日、十一月二十日、二月二十二日、一月一日"},
        {0xD5, L"1984年", L"一九八四年"},
        {0xD5, L"1.5", L"一。五"},
        {0xD7, L"12月1984", L"十二月1984"},
        // The simple-entry dialog's menu paste (0x15): line breaks vanish.
        {0x15, L"张三\r\n李四", L"张三李四"},
        {0x9D, L"a\n\rb", L"a\r\nb"},
        // A character outside the basic plane stays whole.
        {0x95, L"\U00020000\U0002A6D6", L"\U00020000\U0002A6D6"},
    };
    ExpectTexts(cases, &EntryEdit::ConvertText);
}

TEST(InputFilterFilterPaste, PastedTextPerFlagSet) {
    const TextCase cases[] = {
        {0x20000000, L"张三\r\n李四", L"张三李四"},
        {0x20000000, L"张(三),李!四", L"张（三），李四"},
        {0x20000008, L"a\nb\r\nc", L"a\r\nb\r\nc"},
        {0x20000000, L"\U00020000甲", L"\U00020000甲"},
        {0, L"a,b", L"ab"},
        {0x200, L"东，二,三\r\n四", L"东二三四"},
    };
    ExpectTexts(cases, &InputFilter::FilterPaste);
}

TEST(EntryEditImeResult, OnlyResultsEndingInAnUnconvertedCharacterAreConverted) {
    const struct {
        const wchar_t* result;
        bool converted;
    } cases[] = {
        {L"张三", false}, {L"", false}, {L"张三 ", true}, {L"张三,", true}, {L"十1", true},
        {L"张三\x3000", true}, {L"张／", true}, {L"张１", true}, {L"张｜", true}, {L"张，", false},
        {L"张Ｚ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryEdit::ImeResultNeedsConversion(c.result), c.converted) << Utf8(c.result);
}

TEST(EntryEditEraTooltip, TextForSelectedPhrases) {
    const struct {
        const wchar_t* selected;
        const wchar_t* balloon;
    } cases[] = {
        {L"康熙六十一年", L"公元 1722 年【康熙六十一年壬寅】"},
        {L"乾隆壬寅年", L"公元 1782 年【乾隆四十七年壬寅】"},
        {L"民国十年", L"公元 1921 年【民国十年辛酉】"},
        {L"一九八四年", L"公元 1984 年【公元一九八四年甲子】"},
        {L"共和庚申年", L"公元前 841 年【共和元年庚申】"},
        {L"光绪二○年", L"公元 1894 年【光绪二十年甲午】"},
        {L"康熙六十三年", L"无此年号或干支"},
        // Nothing for what is no date, a vague one or an ambiguous one.
        {L"张三", L""},
        {L"康熙年间", L""},
        {L"康熙壬寅年", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(EntryEdit::EraTooltipText(c.selected).c_str()), c.balloon) << Utf8(c.selected);
}

// ---- On real controls

std::wstring TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], length + 1)));
    return text;
}

void Type(HWND window, const std::wstring& chars) {
    for (wchar_t ch : chars) SendMessageW(window, WM_CHAR, ch, 1);
}

// A dialog-like host with the entry dialogs' editor (0x95, menu 0x15) and a
// plain field (0x20000000); it counts the OK commands it gets.
class EntryEditTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LoadLibraryW(L"Msftedit.dll"), nullptr);
        host_ = fwtest::CreateHost(L"录入", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 420, nullptr,
                                   [this](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
                                       if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
                                           ++okPresses_;
                                           result = 0;
                                           return true;
                                       }
                                       return false;
                                   });
        editor_ = fwtest::CreateChild(host_, L"RichEdit50W", L"", WS_VISIBLE | WS_BORDER | ES_MULTILINE |
                                      WS_VSCROLL | WS_THICKFRAME, 10, 10, 600, 200, 1000);
        ok_ = fwtest::CreateChild(host_, L"BUTTON", L"添加", WS_VISIBLE | BS_PUSHBUTTON, 10, 330, 80, 24, IDOK);
        field_ = fwtest::CreateChild(host_, L"EDIT", L"", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 240,
                                     600, 24, 20);
        ASSERT_NE(editor_, nullptr);
        EntryEdit::Setup(editor_, 0x15);
        ASSERT_TRUE(EntryEdit::Attach(editor_, kEntryTextFlags));
        ASSERT_TRUE(InputFilter::Attach(field_, kPlainFieldFlags));
    }
    void TearDown() override {
        HideBalloonTip();
        DestroyWindow(host_);
    }

    void Select(HWND window, int start, int end) {
        CHARRANGE range = {start, end};
        SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }

    HWND host_ = nullptr;
    HWND editor_ = nullptr;
    HWND ok_ = nullptr;
    HWND field_ = nullptr;
    int okPresses_ = 0;
};

TEST_F(EntryEditTest, SetupGivesTheBookFontChangeEventsAndNoSizingFrame) {
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    SendMessageW(editor_, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(std::wstring(format.szFaceName), L"宋体");
    EXPECT_TRUE(format.dwEffects & CFE_BOLD);
    EXPECT_EQ(format.yHeight, 320);
    EXPECT_EQ(format.bCharSet, GB2312_CHARSET);
    EXPECT_EQ(SendMessageW(editor_, EM_GETEVENTMASK, 0, 0), ENM_CHANGE);
    EXPECT_EQ(GetWindowLongPtrW(editor_, GWL_STYLE) & WS_THICKFRAME, 0);
    EXPECT_EQ(SendMessageW(editor_, EM_GETLANGOPTIONS, 0, 0) & IMF_DUALFONT, 0);

    // What is typed takes that format, also after the editor was emptied,
    // though a dialog gives its controls its own font when it makes them.
    HWND inDialog = fwtest::CreateChild(host_, L"RichEdit50W", L"", ES_MULTILINE, 10, 300, 300, 60, 1001);
    SendMessageW(inDialog, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    EntryEdit::Setup(inDialog, 0x15);
    EntryEdit::Attach(inDialog, kEntryTextFlags);
    for (int round = 0; round < 2; ++round) {
        Type(inDialog, L"张三");
        Select(inDialog, 0, 2);
        CHARFORMAT2W typed = {};
        typed.cbSize = sizeof(typed);
        SendMessageW(inDialog, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&typed));
        EXPECT_EQ(std::wstring(typed.szFaceName), L"宋体") << round;
        EXPECT_TRUE(typed.dwEffects & CFE_BOLD) << round;
        EXPECT_EQ(typed.yHeight, 320) << round;
        SetWindowTextW(inDialog, L"");
    }
}

TEST_F(EntryEditTest, TypingConvertsAndTheCheckBoxBitsToggle) {
    Type(editor_, L"张三,李四长子\t12.");
    EXPECT_EQ(TextOf(editor_), L"张三，李四长子12.");
    EXPECT_EQ(EntryEdit::GetFlags(editor_), kEntryTextFlags);

    // 录入时数字转汉字
    ASSERT_TRUE(EntryEdit::ToggleFlags(editor_, kInputDigitsToChinese));
    Type(editor_, L"12.");
    EXPECT_EQ(TextOf(editor_), L"张三，李四长子12.一二。");
    // 录入时不允许录入空格
    ASSERT_TRUE(EntryEdit::ToggleFlags(editor_, kInputRefuseSpaces));
    Type(editor_, L" \x3000");
    EXPECT_EQ(TextOf(editor_), L"张三，李四长子12.一二。");
    ASSERT_TRUE(EntryEdit::ToggleFlags(editor_, kInputRefuseSpaces | kInputDigitsToChinese));
    Type(editor_, L" 1");
    EXPECT_EQ(TextOf(editor_), L"张三，李四长子12.一二。\x3000" L"1");
    EXPECT_FALSE(EntryEdit::ToggleFlags(field_, kInputDigitsToChinese));

    // The plain field takes its own set.
    Type(field_, L"宅(东),西!\\");
    EXPECT_EQ(TextOf(field_), L"宅（东），西、");
}

TEST_F(EntryEditTest, EnterMarksTheLineAndCtrlEnterPressesOk) {
    Type(editor_, L"甲");
    // The key itself does nothing: the dialog would otherwise press OK.
    EXPECT_EQ(SendMessageW(editor_, WM_KEYDOWN, VK_RETURN, 1), 0);
    EXPECT_EQ(TextOf(editor_), L"甲");
    Type(editor_, L"\r乙");
    EXPECT_EQ(TextOf(editor_), L"甲※乙");
    EXPECT_EQ(okPresses_, 0);
    Type(editor_, L"\n");
    EXPECT_EQ(okPresses_, 1);
    EXPECT_EQ(TextOf(editor_), L"甲※乙");

    // A plain field refuses both and presses nothing.
    Type(field_, L"\r\n");
    EXPECT_EQ(TextOf(field_), L"");
    EXPECT_EQ(okPresses_, 1);
}

TEST_F(EntryEditTest, DialogCodeWantsEnterOnlyWhereEnterMeansSomething) {
    MSG enter = {editor_, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    MSG letter = {editor_, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_EQ(SendMessageW(editor_, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)), DLGC_WANTALLKEYS);
    EXPECT_EQ(SendMessageW(editor_, WM_GETDLGCODE, 'A', reinterpret_cast<LPARAM>(&letter)), 0x81);
    EXPECT_EQ(SendMessageW(editor_, WM_GETDLGCODE, 0, 0), 0x81);
    // Without an Enter meaning, Enter is the dialog's default button.
    enter.hwnd = field_;
    EXPECT_EQ(SendMessageW(field_, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)), 0x81);
    HWND tree20 = fwtest::CreateChild(host_, L"EDIT", L"", WS_VISIBLE, 10, 280, 100, 20, 21);
    InputFilter::Attach(tree20, 0x20000090);
    enter.hwnd = tree20;
    EXPECT_EQ(SendMessageW(tree20, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)), DLGC_WANTALLKEYS);
}

TEST_F(EntryEditTest, PastingThroughTheClipboardConverts) {
    ASSERT_TRUE(SetClipboardText(L"张三\r\n李四,生于12月3日\t"));
    SendMessageW(editor_, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(editor_), L"张三※李四，生于12月3日");

    // Ctrl+V as the keyboard gives it, with 录入时数字转汉字 on.
    SendMessageW(editor_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    EntryEdit::ToggleFlags(editor_, kInputDigitsToChinese);
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(SendMessageW(editor_, WM_KEYDOWN, 'V', 1), 0);
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
    EXPECT_EQ(TextOf(editor_), L"张三※李四，生于十二月三日");
    // The paste is one step of the editor's undo.
    SendMessageW(editor_, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(editor_), L"");

    // The plain field joins the lines with nothing.
    ASSERT_TRUE(SetClipboardText(L"东山\r\n(西)"));
    SendMessageW(field_, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(field_), L"东山（西）");

    // Nothing on the clipboard: nothing happens.
    ASSERT_TRUE(ClearClipboard());
    SendMessageW(editor_, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(editor_), L"");
}

// What the editor would import itself (a drop, on Windows), as its OLE
// callback asks for it. Wine's RichEdit takes no drops and does not ask the
// callback on a paste, so the clipboard's own data object stands for the
// dropped data here.
TEST_F(EntryEditTest, DroppedTextIsConvertedOrLeftToTheEditorWhenAlreadyInTheBooksForms) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    const struct {
        const wchar_t* dropped;  // nullptr: a picture
        BOOL really;
        HRESULT result;
        const wchar_t* text;
        CLIPFORMAT format;
    } cases[] = {
        // Converted and put in place of the selection; the editor imports nothing.
        {L"李四,#\r\n生", TRUE, S_FALSE, L"张三李四，※生", 0},
        // Already in the book's forms: the editor imports it, as plain text.
        {L"李四，生", TRUE, S_OK, L"张三", CF_UNICODETEXT},
        // Only asked whether it would be taken.
        {L"李四,#", FALSE, S_OK, L"张三", 0},
        // A picture has no place in the text.
        {nullptr, TRUE, E_FAIL, L"张三", 0},
        {nullptr, FALSE, E_FAIL, L"张三", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped ? Utf8(c.dropped) : std::string("a picture"));
        SetWindowTextW(editor_, L"张三");
        Select(editor_, 2, 2);
        if (c.dropped) {
            ASSERT_TRUE(SetClipboardText(c.dropped));
        } else {
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            SetClipboardData(CF_BITMAP, CreateBitmap(2, 2, 1, 32, nullptr));
            CloseClipboard();
        }
        IDataObject* data = nullptr;
        ASSERT_EQ(OleGetClipboard(&data), S_OK);
        CLIPFORMAT format = 0;
        EXPECT_EQ(EntryEdit::ImportData(editor_, data, &format, c.really), c.result);
        data->Release();
        EXPECT_EQ(TextOf(editor_), c.text);
        EXPECT_EQ(format, c.format);
    }
    OleUninitialize();
}

TEST_F(EntryEditTest, SelectedDatingPhraseShowsItsYearInABalloon) {
    SetWindowTextW(editor_, L"张三，李四长子，生于康熙六十一年");
    Select(editor_, 10, 16);
    SendMessageW(editor_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    HWND balloon = GetBalloonTipWindow();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(fwtest::WindowText(balloon), L"公元 1722 年【康熙六十一年壬寅】");
    // It points under the selection's end.
    POINTL end = {};
    SendMessageW(editor_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&end), 16);
    POINT below = {end.x, end.y};
    ClientToScreen(editor_, &below);
    RECT rect;
    GetWindowRect(balloon, &rect);
    EXPECT_LE(rect.top, below.y);
    EXPECT_GE(rect.bottom, below.y);

    // No selection, no balloon.
    HideBalloonTip();
    Select(editor_, 12, 12);
    SendMessageW(editor_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetBalloonTipWindow(), nullptr);

    // An era year past the era's end.
    SetWindowTextW(editor_, L"康熙六十三年");
    Select(editor_, 0, -1);
    EntryEdit::ShowEraTooltip(editor_);
    ASSERT_NE(GetBalloonTipWindow(), nullptr);
    EXPECT_EQ(fwtest::WindowText(GetBalloonTipWindow()), L"无此年号或干支");

    // A plain edit control is read through its own selection.
    HideBalloonTip();
    SetWindowTextW(field_, L"卒于民国十年");
    SendMessageW(field_, EM_SETSEL, 2, 6);
    EntryEdit::ShowEraTooltip(field_);
    ASSERT_NE(GetBalloonTipWindow(), nullptr);
    EXPECT_EQ(fwtest::WindowText(GetBalloonTipWindow()), L"公元 1921 年【民国十年辛酉】");
}

// The menu's items and whether each can be chosen.
std::vector<std::pair<UINT, bool>> MenuItems(HMENU menu) {
    std::vector<std::pair<UINT, bool>> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) continue;
        items.emplace_back(info.wID, !(info.fState & MFS_GRAYED));
    }
    return items;
}

std::vector<std::pair<UINT, bool>> Items(bool cut, bool copy, bool paste, bool del, bool all, bool deleteAll) {
    return {{1000, cut}, {1001, copy}, {1002, paste}, {1003, del}, {1004, all}, {1005, deleteAll}};
}

TEST_F(EntryEditTest, MenuItemsFollowTheSelectionTextAndClipboard) {
    ASSERT_TRUE(ClearClipboard());
    HMENU menu = EntryEditMenu::BuildMenu(editor_);
    EXPECT_EQ(MenuItems(menu), Items(false, false, false, false, false, false));
    DestroyMenu(menu);

    SetWindowTextW(editor_, L"张三，李四长子");
    Select(editor_, 2, 2);
    ASSERT_TRUE(SetClipboardText(L"甲"));
    menu = EntryEditMenu::BuildMenu(editor_);
    EXPECT_EQ(MenuItems(menu), Items(false, false, true, false, true, true));
    wchar_t label[32] = {};
    GetMenuStringW(menu, 1000, label, 32, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(label), L"剪切(&X)\tCtrl+X");
    GetMenuStringW(menu, 1005, label, 32, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(label), L"全部删除");
    DestroyMenu(menu);

    Select(editor_, 0, 2);
    menu = EntryEditMenu::BuildMenu(editor_);
    EXPECT_EQ(MenuItems(menu), Items(true, true, true, true, true, true));
    DestroyMenu(menu);
}

TEST_F(EntryEditTest, MenuCommandsEditTheText) {
    SetWindowTextW(editor_, L"张三，李四长子");
    Select(editor_, 0, 2);
    EntryEditMenu::RunCommand(editor_, 0x15, EntryEditMenu::kCut);
    EXPECT_EQ(TextOf(editor_), L"，李四长子");
    // The paste converts with the menu's own flags: no ※ for a line break.
    ASSERT_TRUE(SetClipboardText(L"王五\r\n,"));
    EntryEditMenu::RunCommand(editor_, 0x15, EntryEditMenu::kPaste);
    EXPECT_EQ(TextOf(editor_), L"王五，，李四长子");
    Select(editor_, 2, 3);
    EntryEditMenu::RunCommand(editor_, 0x15, EntryEditMenu::kDelete);
    EXPECT_EQ(TextOf(editor_), L"王五，李四长子");
    // Menu flags 0 paste the clipboard as it is.
    ASSERT_TRUE(SetClipboardText(L",*"));
    Select(editor_, 0, 0);
    EntryEditMenu::RunCommand(editor_, 0, EntryEditMenu::kPaste);
    EXPECT_EQ(TextOf(editor_), L",*王五，李四长子");
    EntryEditMenu::RunCommand(editor_, 0x15, EntryEditMenu::kSelectAll);
    CHARRANGE range = {};
    SendMessageW(editor_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // The whole text, with the editor's final paragraph mark.
    EXPECT_EQ(range.cpMin, 0);
    EXPECT_GE(range.cpMax, 9);
    Select(editor_, 3, 3);
    EntryEditMenu::RunCommand(editor_, 0x15, EntryEditMenu::kDeleteAll);
    EXPECT_EQ(TextOf(editor_), L"");
}

TEST_F(EntryEditTest, RightButtonPopsUpTheMenuAndRunsTheChosenCommand) {
    SetWindowTextW(editor_, L"张三，李四长子");
    Select(editor_, 1, 1);
    SetFocus(field_);
    ASSERT_TRUE(ClearClipboard());
    std::vector<std::pair<UINT, bool>> shown;
    // The menu runs its own modal loop: the script looks at it from there
    // and chooses 全选 by its mnemonic.
    fwtest::Script script([&] {
        HWND popup = fwtest::FindThreadWindow(L"#32768", nullptr);
        if (!popup) return false;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
        if (!menu) return false;
        shown = MenuItems(menu);
        PostMessageW(popup, WM_CHAR, L'a', 0);
        return true;
    });
    EXPECT_EQ(SendMessageW(editor_, WM_RBUTTONUP, 0, MAKELPARAM(20, 10)), 0);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(shown, Items(false, false, false, false, true, true));
    EXPECT_EQ(GetFocus(), editor_);
    CHARRANGE range = {};
    SendMessageW(editor_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.cpMin, 0);
    EXPECT_GE(range.cpMax, 7);
}

// The Apps key, as the keyboard gives it, through this thread's loop: the
// menu opens under the caret, clear of its line, with its seven items, and
// Escape closes it with the text as it was.
TEST_F(EntryEditTest, TheAppsKeyPopsUpTheMenuUnderTheCaret) {
    const std::wstring text = L"张三，李四长子";
    SetWindowTextW(editor_, text.c_str());
    ASSERT_TRUE(SetClipboardText(L"甲"));
    ASSERT_TRUE(fwtest::Activate(host_));
    SetFocus(editor_);
    Select(editor_, 3, 3);
    fwtest::PumpPending();
    // The caret is as tall as its line.
    RECT caret = {};
    ASSERT_TRUE(guidriver::CaretRect(editor_, caret));
    int count = 0;
    std::vector<std::pair<UINT, bool>> shown;
    RECT placed = {};
    fwtest::Script script([&] {
        HWND popup = fwtest::FindThreadWindow(L"#32768", nullptr);
        if (!popup) return false;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
        if (!menu) return false;
        count = GetMenuItemCount(menu);
        shown = MenuItems(menu);
        GetWindowRect(popup, &placed);
        PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    });
    PressKeys({}, VK_APPS);
    EXPECT_TRUE(WaitUntil([&] {
        fwtest::PumpPending();
        return script.Done();
    }, 10000));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(shown, Items(false, false, true, false, true, true));
    // At the caret's left, a few pixels below the bottom of its line, where
    // it hides none of the line's glyphs.
    EXPECT_LE(std::abs(placed.left - caret.left), 2) << placed.left << " " << caret.left;
    EXPECT_GT(placed.top, caret.bottom) << placed.top << " against the line's bottom " << caret.bottom;
    EXPECT_LE(placed.top, caret.bottom + 8) << placed.top << " against the line's bottom " << caret.bottom;
    EXPECT_EQ(TextOf(editor_), text);
    EXPECT_EQ(GetFocus(), editor_);
}

}  // namespace
