// The live checker on a real RichEdit 4.1: a text is set, checked, and the
// colour and effects of every character are read back. Each case writes the
// expected look of every character: "." plain, "R" red, "S" red with
// strikeout.

#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/GuiDriver.h"
#include "app/editor/EntryChecker.h"
#include "app/editor/EntryEdit.h"
#include "app/editor/RichEditLooks.h"
#include "support/TestSupport.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/WindowBase.h"

namespace {

using testsupport::Utf8;

CHARFORMAT2W FormatOf(HWND editor, int start, int end) {
    CHARRANGE range = {start, end};
    SendMessageW(editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    SendMessageW(editor, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
}

// The look of every character, read one by one.
std::string Looks(HWND editor, int length) {
    CHARRANGE saved = {};
    SendMessageW(editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    std::string looks;
    for (int i = 0; i < length; ++i) {
        const CHARFORMAT2W format = FormatOf(editor, i, i + 1);
        const bool autoColour = (format.dwEffects & CFE_AUTOCOLOR) != 0;
        const COLORREF colour = autoColour ? RGB(0, 0, 0) : format.crTextColor;
        const bool strike = (format.dwEffects & CFE_STRIKEOUT) != 0;
        const bool underline = (format.dwEffects & CFE_UNDERLINE) != 0;
        if (underline)
            looks += 'U';
        else if (colour == RGB(0, 0, 0) && !strike)
            looks += '.';
        else if (colour == EntryChecker::kRed)
            looks += strike ? 'S' : 'R';
        else
            looks += '?';
    }
    SendMessageW(editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    return looks;
}

struct LookCase {
    const wchar_t* text;
    const char* looks;
};

class EntryCheckerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LoadLibraryW(L"Msftedit.dll"), nullptr);
        host_ = fwtest::CreateHost(L"检查", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 300, nullptr,
                                   [this](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
                                       if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && checkOnChange_) {
                                           ++changes_;
                                           EntryChecker::CheckText(editor_, 1, EntryChecker::EditorText(editor_), 0);
                                       }
                                       return false;
                                   });
        editor_ = fwtest::CreateChild(host_, L"RichEdit50W", L"", WS_BORDER | ES_MULTILINE | WS_VSCROLL, 10,
                                      10, 600, 200, 1000);
        ASSERT_NE(editor_, nullptr);
        EntryEdit::Setup(editor_, 0x15);
        EntryEdit::Attach(editor_, kEntryTextFlags);
    }
    void TearDown() override { DestroyWindow(host_); }

    // Sets the text without a change notification and checks it.
    std::string Check(const std::wstring& text) {
        checkOnChange_ = false;
        SetWindowTextW(editor_, text.c_str());
        const String editorText = EntryChecker::EditorText(editor_);
        EXPECT_EQ(std::wstring(editorText.c_str()), text);
        EntryChecker::CheckText(editor_, 1, editorText, 0);
        checkOnChange_ = true;
        return Looks(editor_, static_cast<int>(text.size()));
    }

    void ExpectLooks(const LookCase* cases, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(wcslen(cases[i].text), strlen(cases[i].looks)) << Utf8(cases[i].text);
            EXPECT_EQ(Check(cases[i].text), cases[i].looks) << Utf8(cases[i].text);
        }
    }

    HWND host_ = nullptr;
    HWND editor_ = nullptr;
    bool checkOnChange_ = true;
    int changes_ = 0;
};

#define EXPECT_LOOKS(cases) ExpectLooks(cases, sizeof(cases) / sizeof(cases[0]))

TEST_F(EntryCheckerTest, NameFatherAndRelation) {
    const LookCase cases[] = {
        {L"张三，李四长子", "......."},
        // No comma after 谱名: nothing can be read.
        {L"张三李四长子", "RRRRRR"},
        // A name of eleven characters is too long; ten are not.
        {L"一二三四五六七八九十甲，李四长子", "RRRRRRRRRRR....."},
        {L"一二三四五六七八九十，李四长子", "..............."},
        {L"，张三，李四公子", "........"},
        // The relation without a father's name, or no relation at all.
        {L"张三，长子", "...RR"},
        {L"张三，李四", "...RR"},
        {L"张三，欧阳司马上官诸葛东方西门长子", "...RRRRRRRRRRRRRR"},
        // The rest says the name again.
        {L"张三，李四长子，张三", ".........."},
    };
    EXPECT_LOOKS(cases);
}

TEST_F(EntryCheckerTest, NameKeywords) {
    const LookCase cases[] = {
        {L"张三，李四长子，名甲乙", "..........."},
        {L"张三，李四长子，名甲乙丙", ".......RRRRR"},
        {L"张三，李四长子，名甲乙，名丙丁", "...........SSSS"},
        {L"张三，李四长子，字子明，号东山", "..............."},
        {L"张三，李四长子，行", ".......RR"},
        {L"张三，李四长子，讳甲乙丙丁戊", ".......RRRRRRR"},
        // Other names are not checked for repeats.
        {L"张三，李四长子，讳甲，讳乙", "............."},
        // After free text a keyword is free text too.
        {L"张三，李四长子，生于康熙，名甲乙丙", "................."},
        {L"张三，李四长子，张三字子明", "............."},
    };
    EXPECT_LOOKS(cases);
}

TEST_F(EntryCheckerTest, ChildGroupsAndLists) {
    const LookCase cases[] = {
        {L"张三，李四长子，生子二/甲/乙/", "................"},
        {L"张三，李四长子，生子二/甲/", "........RR...."},
        {L"张三，李四长子，生子/甲/", "........RR..."},
        // The seventh 生子 group is one too many.
        {L"张三，李四长子，生子一/甲/生子一/乙/生子一/丙/生子一/丁/生子一/戊/生子一/己/生子一/庚/",
         "............................................SSSSSS"},
        {L"张三，李四长子，养子一/甲/，养子一/乙/", "...............SSSSSS"},
        {L"张三，李四长子，养子一/甲/，养子", "...............SS"},
        {L"张三，李四长子，螟蛉子/甲/", "........RRR..."},
        // A daughter's entry counts only up to her marriage.
        {L"张三，李四长子，生女一/某适王氏子名某某某某某某某某/", "..........................."},
        {L"张三，李四长子，生子一/某适王氏子名某某某某某某某某/", "........RR................."},
    };
    EXPECT_LOOKS(cases);
}

TEST_F(EntryCheckerTest, HeirClauses) {
    const LookCase cases[] = {
        {L"张三，李四长子，立胞兄某甲之子某乙为嗣", "..................."},
        // No heir named.
        {L"张三，李四长子，立胞兄某甲之子为嗣", "........RRRRRRR.."},
        // A heir's name of three characters.
        {L"张三，李四长子，立胞兄某甲之子某乙丙为嗣", "........RRRRRRRRRR.."},
        // 养子 inside the clause is no child list of this person.
        {L"张三，李四长子，立胞兄某甲之养子某乙为嗣", "...................."},
        // A clause does not run across a sentence.
        {L"张三，李四长子，立，胞兄某甲之子为嗣", ".................."},
        // An escaped opener is no clause.
        {L"张三，李四长子，\\立胞兄某甲之子为嗣", ".................."},
    };
    EXPECT_LOOKS(cases);
}

// Long runs of one shape, which the checker reads from where it stopped
// rather than from the front each time: every piece is marked as it would be
// on its own. Each shape is a head, a first piece and a piece repeated after
// it, with the looks of each.
TEST_F(EntryCheckerTest, LongRunsOfOneShape) {
    struct ShapeCase {
        const wchar_t* first;
        const char* firstLooks;
        const wchar_t* repeated;
        const char* repeatedLooks;
        const wchar_t* last;
        const char* lastLooks;
    };
    const ShapeCase cases[] = {
        // 字字: a value that begins like a keyword is the keyword's value.
        {L"字字", "..", L"字字", "SS", L"字", "S"},
        {L"，号松亭", "....", L"，号松亭", "SSSS", L"", ""},
        {L"", "", L"，", ".", L"字甲", ".."},
        {L"，养子一/甲/", ".......", L"，养子一/乙/", ".SSSSSS", L"", ""},
        {L"，生子一/甲/，生子一/乙/，生子一/丙/，生子一/丁/，生子一/戊/，生子一/己/",
         "..........................................", L"，生子一/庚/", ".SSSSSS", L"", ""},
        {L"，立", "..", L"甲乙、", "...", L"丙丁为嗣", "...."},
        {L"", "", L"，立甲乙为嗣", "......", L"", ""},
        // Each clause's heir is too long, or not in the text once 兄 is gone.
        {L"", "", L"，立甲乙丙为嗣", ".RRRR..", L"", ""},
        {L"", "", L"，立甲兄乙为嗣", ".RRRR..", L"", ""},
        {L"，立某", "...", L"、某", "..", L"为嗣，生子一/甲/，立丙丁丁为嗣", "..........RRRR.."},
    };
    for (const ShapeCase& shape : cases) {
        for (int times : {1, 2, 25}) {
            std::wstring text = L"张三，李四长子";
            std::string looks = ".......";
            text += shape.first;
            looks += shape.firstLooks;
            for (int i = 0; i < times; ++i) {
                text += shape.repeated;
                looks += shape.repeatedLooks;
            }
            text += shape.last;
            looks += shape.lastLooks;
            ASSERT_EQ(text.size(), looks.size()) << Utf8(text.c_str());
            EXPECT_EQ(Check(text), looks) << Utf8(text.c_str());
        }
    }
}

// The checker reads a copy that loses its "|" and gets markers and tokens in
// a heir clause; the marks still land on the characters the editor shows.
TEST_F(EntryCheckerTest, MarksStayOnTheirCharactersWhenTheCopyChanges) {
    const LookCase cases[] = {
        {L"张三，李四长子，生子二/甲/，|", "........RR......"},
        {L"张三，李|四长子，|生子二/甲/", "..........RR...."},
        {L"张三，李四长子，生子二/甲/，立胞兄某甲之子某乙为嗣", "........RR................"},
        {L"张三，李四长子，立胞兄某甲之螟蛉子某乙为嗣，养子一/", "......................RR.."},
    };
    EXPECT_LOOKS(cases);
}

TEST_F(EntryCheckerTest, CaretSelectionAndScrollSurviveTheCheck) {
    std::wstring text = L"张三李四长子";
    for (int i = 0; i < 40; ++i) text += L"※生于康熙六十一年，娶王氏";
    checkOnChange_ = false;
    SetWindowTextW(editor_, text.c_str());
    // The caret at the end, the view scrolled down to it.
    const int length = static_cast<int>(text.size());
    CHARRANGE caret = {length, length};
    SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    SendMessageW(editor_, EM_SCROLLCARET, 0, 0);
    POINT before = {};
    SendMessageW(editor_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&before));
    ASSERT_GT(before.y, 0);

    // What waits to be painted (the character just typed) still waits after
    // the check, which reads ranges out of view with drawing turned off.
    UpdateWindow(editor_);
    RECT typed = {20, 150, 60, 180};
    InvalidateRect(editor_, &typed, FALSE);
    EntryChecker::CheckText(editor_, 1, EntryChecker::EditorText(editor_), 0);
    HRGN waiting = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(editor_, waiting, FALSE);
    EXPECT_TRUE(RectInRegion(waiting, &typed));
    DeleteObject(waiting);
    CHARRANGE after = {};
    SendMessageW(editor_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.cpMin, length);
    EXPECT_EQ(after.cpMax, length);
    POINT scrolled = {};
    SendMessageW(editor_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    EXPECT_EQ(scrolled.y, before.y);
    EXPECT_EQ(Looks(editor_, 3), "RRR");

    CHARRANGE selection = {2, 9};
    SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    SetWindowTextW(editor_, L"张三，李四长子，生子二/甲/");
    SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    EntryChecker::CheckText(editor_, 1, EntryChecker::EditorText(editor_), 0);
    SendMessageW(editor_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.cpMin, 2);
    EXPECT_EQ(after.cpMax, 9);
}

TEST_F(EntryCheckerTest, TypingChecksOnEveryChangeAndUnmarksWhatIsMended) {
    const std::wstring text = L"张三,李四长子,生子二/甲/";
    std::wstring typed;
    for (wchar_t ch : text) {
        SendMessageW(editor_, WM_CHAR, ch, 1);
        typed += ch == L',' ? L'，' : ch;
    }
    EXPECT_EQ(changes_, static_cast<int>(text.size()));
    EXPECT_EQ(Looks(editor_, 14), "........RR....");
    // Characters typed after a red one take its format; the check gives
    // them back their own.
    SendMessageW(editor_, WM_CHAR, L'乙', 1);
    SendMessageW(editor_, WM_CHAR, L'/', 1);
    EXPECT_EQ(Looks(editor_, 16), "................");
    // Back to the start: without the comma after 谱名 the whole head is the
    // name, and no relation follows it.
    CHARRANGE comma = {2, 3};
    SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&comma));
    SendMessageW(editor_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    EXPECT_EQ(Looks(editor_, 15), ".......RRRRRRRR");
}

// The marks are formatting, which the editor keeps in its undo history.
TEST_F(EntryCheckerTest, UndoStepsBackThroughTheTextNotThroughTheMarks) {
    for (wchar_t ch : std::wstring(L"张三李四")) SendMessageW(editor_, WM_CHAR, ch, 1);
    ASSERT_EQ(Looks(editor_, 4), "RRRR");
    const int typedLength = GetWindowTextLengthW(editor_);
    // Each undo takes back text, and the text left is checked again.
    EXPECT_NE(SendMessageW(editor_, EM_UNDO, 0, 0), 0);
    const int length = GetWindowTextLengthW(editor_);
    EXPECT_LT(length, typedLength);
    EXPECT_EQ(Looks(editor_, length), std::string(static_cast<size_t>(length), 'R'));
    for (int i = 0; i < 8 && GetWindowTextLengthW(editor_) > 0; ++i) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        SendMessageW(editor_, WM_KEYDOWN, 'Z', 1);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }
    EXPECT_EQ(GetWindowTextLengthW(editor_), 0);
}

// What the checker reads of the editor's marks in one pass agrees with the
// editor's own answer for every character, whatever the text holds.
TEST_F(EntryCheckerTest, TheLooksReadInOnePassAreTheEditorsOwn) {
    checkOnChange_ = false;
    struct LookOf {
        COLORREF colour;  // CLR_INVALID: the automatic colour
        DWORD effects;
    };
    const LookOf kLooks[] = {
        {RGB(0, 0, 0), 0}, {EntryChecker::kRed, 0}, {EntryChecker::kRed, CFE_STRIKEOUT}, {CLR_INVALID, 0},
        {RGB(0, 0, 0), CFE_UNDERLINE}, {RGB(0, 0x80, 0xFF), CFE_STRIKEOUT | CFE_UNDERLINE},
    };
    const wchar_t* texts[] = {
        L"张三，李四长子，生子二/甲/",
        // Braces, backslashes, a GBK character whose second byte is a
        // backslash, one outside the basic plane, the line mark, paragraphs.
        L"张{三}\\李乇\\\U00020000※\r第二段 ~`!@#$%^&*()_+=\r\r末",
        // Characters outside the code page, a no-break space, dashes, quotes.
        L"\u00A0\u2014\u2013\u201C\u201D\u2018\u2019\u2022ÿกé€ end",
    };
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(Utf8(text));
        SetWindowTextW(editor_, text);
        const int length = EntryChecker::EditorText(editor_).GetLength();
        // Runs of one to four characters in every look.
        for (int start = 0, i = 0; start < length; ++i) {
            const int end = std::min(length, start + 1 + i % 4);
            const LookOf& look = kLooks[i % (sizeof(kLooks) / sizeof(kLooks[0]))];
            CHARRANGE range = {start, end};
            SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            CHARFORMAT2W format = {};
            format.cbSize = sizeof(format);
            format.dwMask = CFM_COLOR | CFM_STRIKEOUT | CFM_UNDERLINE;
            format.dwEffects = look.effects | (look.colour == CLR_INVALID ? CFE_AUTOCOLOR : 0);
            format.crTextColor = look.colour == CLR_INVALID ? 0 : look.colour;
            SendMessageW(editor_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
            start = end;
        }
        std::vector<LookRun> runs;
        ASSERT_TRUE(RichEditLooks::Read(editor_, length, runs));
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().start, 0);
        for (size_t r = 1; r < runs.size(); ++r) EXPECT_EQ(runs[r].start, runs[r - 1].end);
        for (const LookRun& run : runs) {
            for (int i = run.start; i < run.end && i < length; ++i) {
                const CHARFORMAT2W format = FormatOf(editor_, i, i + 1);
                const COLORREF colour = (format.dwEffects & CFE_AUTOCOLOR) ? CLR_INVALID : format.crTextColor;
                EXPECT_EQ(run.colour, colour) << "at " << i;
                EXPECT_EQ(run.effects, format.dwEffects & (CFE_STRIKEOUT | CFE_UNDERLINE)) << "at " << i;
            }
        }
    }
}

// RTF that the reader does not follow, or that does not add up to the
// text's length, is refused; the checker then asks the editor range by range.
TEST(RichEditLooksParse, RefusesWhatItCannotFollow) {
    const char* header = "{\\rtf1\\ansi\\ansicpg936{\\colortbl;\\red255\\green0\\blue0;}";
    struct ParseCase {
        const char* body;
        int length;
        bool read;
    };
    const ParseCase cases[] = {
        {"\\cf1 ab\\cf0 c\\par}", 3, true},
        {"\\cf1 ab\\cf0 c}", 3, true},
        {"\\cf1 ab\\cf0 c\\par}", 2, false},
        {"ab{\\pict\\wmetafile8 0102}c}", 4, false},
        {"\\trowd a\\cell b\\cell\\row}", 4, false},
        {"{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt y}}}", 1, false},
        {"a\\tab b}", 3, false},
        {"\\'d5\\'c5\\u20320?\\'a3\\ac}", 3, true},
        {"a{\\*\\unknown skipped}b}", 2, true},
    };
    for (const ParseCase& c : cases) {
        std::vector<LookRun> runs;
        EXPECT_EQ(RichEditLooks::Parse(std::string(header) + c.body, c.length, runs), c.read) << c.body;
    }
}

// The marks a check computes for a text, in the letters of Looks.
std::string ComputedLooks(const String& text) {
    std::string looks;
    for (unsigned char look : EntryChecker::ComputeLooks(text, 1, 0))
        looks += look == EntryChecker::kPlain ? '.' : look == EntryChecker::kError ? 'R' : 'S';
    return looks;
}

// However the text changes after it was marked (a paste, an undo, a redo),
// the marks it shows are those a fresh check of the text gives.
TEST_F(EntryCheckerTest, PasteUndoAndRedoAfterMarkingLeaveTheRightMarks) {
    for (wchar_t ch : std::wstring(L"张三，李四长子，养子一/甲/")) SendMessageW(editor_, WM_CHAR, ch, 1);
    auto pressCtrl = [&](WPARAM key) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        SendMessageW(editor_, WM_KEYDOWN, key, 1);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    auto paste = [&](const wchar_t* text) {
        ASSERT_TRUE(guidriver::SetClipboardText(text));
        pressCtrl('V');
    };
    auto pasteOver = [&](LONG start, LONG end, const wchar_t* text) {
        CHARRANGE range = {start, end};
        SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        paste(text);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        const wchar_t* text;
    };
    const Step steps[] = {
        // A second list of the same kind: struck through.
        {"paste", [&] { paste(L"，养子一/乙/"); }, L"张三，李四长子，养子一/甲/，养子一/乙/"},
        {"type", [&] { SendMessageW(editor_, WM_CHAR, L'丙', 1); }, L"张三，李四长子，养子一/甲/，养子一/乙/丙"},
        {"undo the typing", [&] { pressCtrl('Z'); }, L"张三，李四长子，养子一/甲/，养子一/乙/"},
        {"undo the paste", [&] { pressCtrl('Z'); }, L"张三，李四长子，养子一/甲/"},
        {"redo the paste", [&] { SendMessageW(editor_, EM_REDO, 0, 0); }, L"张三，李四长子，养子一/甲/，养子一/乙/"},
        {"paste over the first list", [&] { pasteOver(7, 14, L"，生子"); }, L"张三，李四长子，生子，养子一/乙/"},
        {"undo that paste", [&] { pressCtrl('Z'); }, L"张三，李四长子，养子一/甲/，养子一/乙/"},
        // A list without names: its keyword is red.
        {"paste over everything", [&] { pasteOver(0, -1, L"张三，李四长子，养子"); }, L"张三，李四长子，养子"},
        // A list pasted before it makes it the repeated one: struck through,
        // red as before.
        {"paste a list before it", [&] { pasteOver(8, 8, L"养子一/丙/，"); }, L"张三，李四长子，养子一/丙/，养子"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const String text = EntryChecker::EditorText(editor_);
        ASSERT_EQ(std::wstring(text.c_str()), step.text);
        EXPECT_EQ(Looks(editor_, text.GetLength()), ComputedLooks(text));
    }
}

TEST_F(EntryCheckerTest, FormatsOnlyWhatChangesAndWithoutChangeNotifications) {
    // Windows may notify a change from within a formatting change; Wine does
    // not. The subclass below does what Windows may do: it runs the check
    // again from inside every formatting change, and records how deep the
    // formatting nests and whether change notifications were on.
    struct Probe {
        int depth = 0;
        int deepest = 0;
        int formats = 0;
        bool notifiedChange = false;
    } probe;
    SubclassNode* node = Subclass::Add(
        editor_,
        [](SubclassNode* node, HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            Probe* p = static_cast<Probe*>(Subclass::Data(node));
            if (message != EM_SETCHARFORMAT || wParam != SCF_SELECTION)
                return Subclass::CallNext(node, message, wParam, lParam);
            ++p->formats;
            if (SendMessageW(window, EM_GETEVENTMASK, 0, 0) & ENM_CHANGE) p->notifiedChange = true;
            ++p->depth;
            if (p->depth > p->deepest) p->deepest = p->depth;
            const LRESULT result = Subclass::CallNext(node, message, wParam, lParam);
            EntryChecker::CheckText(window, 1, EntryChecker::EditorText(window), 0);
            --p->depth;
            return result;
        },
        &probe);
    ASSERT_NE(node, nullptr);

    EXPECT_EQ(Check(L"张三，李四长子，生子二/甲/，养子一/甲/，养子一/乙/"), "........RR............SSSSSS");
    EXPECT_EQ(probe.deepest, 1);
    EXPECT_FALSE(probe.notifiedChange);
    EXPECT_EQ(SendMessageW(editor_, EM_GETEVENTMASK, 0, 0), ENM_CHANGE);

    // The same text checked again needs no formatting at all.
    probe.formats = 0;
    EntryChecker::CheckText(editor_, 1, EntryChecker::EditorText(editor_), 0);
    EXPECT_EQ(probe.formats, 0);
    Subclass::Remove(node);
}

// A character typed after a mark comes in with the look the check gives
// it, so the check formats no text for it: under Wine every format change
// of text rewraps the paragraph, which on a long text costs more than the
// rest of the keystroke. Where the mark does not go on (after a child
// list), the typed character comes in plain.
TEST_F(EntryCheckerTest, ACharacterTypedAfterAMarkComesInWithTheLookTheCheckGivesIt) {
    struct Case {
        const char* what;
        const wchar_t* text;
        wchar_t typed;
        char look;  // of the typed character
    };
    const Case cases[] = {
        {"a run of one keyword", L"张三，李四长子，字字字字字字", L'甲', 'S'},
        {"a repeated keyword after a run of commas", L"张三，李四长子，字甲号乙行丙，，，，，，号乙", L'丙', 'S'},
        {"a text without a comma", L"张三李四", L'王', 'R'},
        {"after a repeated child list", L"张三，李四长子，养子一/甲/，养子一/乙/", L'丙', '.'},
        {"after a child list without names", L"张三，李四长子，生子", L'丙', '.'},
    };
    struct Probe {
        int textFormats = 0;
    } probe;
    SubclassNode* node = Subclass::Add(
        editor_,
        [](SubclassNode* node, HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == EM_SETCHARFORMAT && wParam == SCF_SELECTION) {
                CHARRANGE range = {};
                SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
                if (range.cpMin != range.cpMax) ++static_cast<Probe*>(Subclass::Data(node))->textFormats;
            }
            return Subclass::CallNext(node, message, wParam, lParam);
        },
        &probe);
    ASSERT_NE(node, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring text = c.text;
        Check(text);
        // The caret at the end, where the user goes on typing.
        const int end = static_cast<int>(text.size());
        CHARRANGE caret = {end, end};
        SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        EntryChecker::CheckText(editor_, 1, EntryChecker::EditorText(editor_), 0);
        probe.textFormats = 0;
        SendMessageW(editor_, WM_CHAR, c.typed, 1);
        const String typed = EntryChecker::EditorText(editor_);
        ASSERT_EQ(std::wstring(typed.c_str()), text + c.typed);
        const std::string looks = Looks(editor_, typed.GetLength());
        EXPECT_EQ(looks, ComputedLooks(typed));
        EXPECT_EQ(looks.back(), c.look);
        EXPECT_EQ(probe.textFormats, 0);
    }
    Subclass::Remove(node);
}

}  // namespace
