// Keys and pastes as a clan editor makes them, in the entry dialogs of the
// real program, skinned and unskinned: each key goes by SendInput to the
// focused field, through the dialog's modal loop, its keyboard navigation and
// the field's input filter; the clipboard's text comes in by every way there
// is (Ctrl+V, Shift+Insert, the context menu, WM_PASTE). A table per dialog of
// field, input and what must come of it, run in order on one dialog; the data
// file is read back for what was stored.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSettings.h"
#include "app/DataFileFixtures.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/editor/EntryChecker.h"
#include "genealogy/text/LineageName.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "ui/framework/Controls.h"

namespace {

using namespace guidriver;
using testsupport::Utf8;

const std::wstring kFile = L"宗谱.ZP";
const std::wstring kVolume = L"第一卷";
const DWORD kKeyTimeoutMs = 5000;

// What a row's keys must do.
enum class Then {
    kStays,       // the field shows `after`, the focus stays and nothing is stored
    kPresses,     // the dialog's OK (its default button) runs, once
    kMovesFocus,  // the focus goes on to the next control in tab order
};

const WORD kNoKey = 0;

struct KeyRow {
    const char* what;
    int field;
    const wchar_t* start;  // the field's text first; nullptr: as it is
    const wchar_t* typed;  // typed before the key
    WORD key;              // then this key (kNoKey: none) ...
    bool ctrl;             // ... with Ctrl held
    const wchar_t* typedAfter;
    const wchar_t* after;  // the field's text at the end (not for kPresses)
    Then then;
};

LRESULT SendTo(HWND window, UINT message) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, kKeyTimeoutMs, &result)
               ? static_cast<LRESULT>(result)
               : -1;
}

// Runs the rows on the dialog in order. `pressed` is given the number of
// presses so far and waits until the dialog's OK has run that often; false
// when it did not.
void RunRows(HWND dialog, const std::vector<KeyRow>& rows, const std::function<bool(int)>& pressed) {
    int presses = 0;
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(IsWindow(dialog));
        if (row.start) SetText(dialog, row.field, row.start);
        ASSERT_TRUE(FocusControl(dialog, row.field));
        HWND field = GetDlgItem(dialog, row.field);
        HWND next = GetNextDlgTabItem(dialog, field, FALSE);
        TypeKeys(row.typed);
        if (row.key != kNoKey) {
            if (row.ctrl)
                PressKeys({VK_CONTROL}, row.key);
            else
                PressKeys({}, row.key);
        }
        TypeKeys(row.typedAfter);
        switch (row.then) {
        case Then::kStays:
            EXPECT_TRUE(WaitUntil([&] { return GetText(dialog, row.field) == row.after; }, kKeyTimeoutMs))
                << Utf8(GetText(dialog, row.field).c_str());
            EXPECT_EQ(FocusOf(dialog), field);
            break;
        case Then::kMovesFocus:
            EXPECT_TRUE(WaitUntil([&] { return FocusOf(dialog) == next; }, kKeyTimeoutMs));
            EXPECT_EQ(GetText(dialog, row.field), row.after);
            break;
        case Then::kPresses:
            EXPECT_TRUE(pressed(++presses));
            break;
        }
    }
}

// Presses the keys of Ctrl+Z (or Ctrl+Y) `times` times on the focused
// editor and returns its text after each press; a press that changes
// nothing within the time-out ends the list early.
std::vector<std::wstring> UndoSteps(HWND dialog, int editorId, WORD key, int times) {
    std::vector<std::wstring> texts;
    std::wstring text = GetText(dialog, editorId);
    for (int i = 0; i < times; ++i) {
        const std::wstring before = text;
        PressKeys({VK_CONTROL}, key);
        if (!WaitUntil([&] { return (text = GetText(dialog, editorId)) != before; }, kKeyTimeoutMs)) break;
        texts.push_back(text);
    }
    return texts;
}

// Types a person's text in three steps the editor keeps apart (the caret
// moves between them), takes each back with Ctrl+Z and brings each back with
// Ctrl+Y: every press must change the text, and the redo must walk back
// through the same texts.
void ExpectUndoAndRedoOfEachStep(HWND dialog, int editorId) {
    SetText(dialog, editorId, L"");
    ASSERT_TRUE(FocusControl(dialog, editorId));
    const std::wstring full = L"张四，张三长子※生于民国十年";
    TypeKeys(L"张四，");
    PressKeys({}, VK_LEFT);
    PressKeys({}, VK_RIGHT);
    TypeKeys(L"张三长子");
    PressKeys({}, VK_LEFT);
    PressKeys({}, VK_RIGHT);
    PressKeys({}, VK_RETURN);
    TypeKeys(L"生于民国十年");
    ASSERT_TRUE(WaitUntil([&] { return GetText(dialog, editorId) == full; }, kKeyTimeoutMs));

    const std::vector<std::wstring> undone = UndoSteps(dialog, editorId, 'Z', 3);
    ASSERT_EQ(undone.size(), 3u) << "Ctrl+Z changed nothing after " << undone.size() << " presses";
    std::vector<std::wstring> expected(undone.rbegin() + 1, undone.rend());
    expected.push_back(full);
    const std::vector<std::wstring> redone = UndoSteps(dialog, editorId, 'Y', 3);
    EXPECT_EQ(redone, expected);
}

// How the clipboard's text is pasted.
enum class Paste { kCtrlV, kShiftInsert, kContextMenu, kMessage };

struct PasteRow {
    int field;
    Paste way;
    const wchar_t* after;  // the field's text after kPasted went into it empty
};

// Quotes, #, &, a tab, ASCII punctuation and a line break: each field must
// take them only as its filter makes them.
const wchar_t kPasted[] = L"东\"#&\t房,(甲)\r\n乙";
const wchar_t kAsEditorText[] = L"东房，（甲）※乙";     // the genealogy-text editors
const wchar_t kAsPlainField[] = L"东\"房，（甲）乙";     // plain fields
const wchar_t kAsLetterField[] = L"东房甲乙";            // the tree dialog's 支下, 房系, 侧边
const wchar_t kAsParagraph[] = L"东\"房，（甲）\r\n乙";  // 世系说明

// The person's 说明 and layout fields (支下, 房系, 侧边) as stored.
void ExpectStoredFields(const appfixture::Record& person, const wchar_t* note, const wchar_t* layout) {
    EXPECT_EQ(person.note, note);
    EXPECT_EQ(person.branch, layout);
    EXPECT_EQ(person.house, layout);
    EXPECT_EQ(person.side, layout);
}

std::string RowName(HWND dialog, const PasteRow& row) {
    static const char* const ways[] = {"Ctrl+V", "Shift+Insert", "the context menu", "WM_PASTE"};
    return std::string(ways[static_cast<int>(row.way)]) + " into control " + std::to_string(row.field) + " (" +
           Utf8(ClassName(GetDlgItem(dialog, row.field)).c_str()) + ")";
}

std::wstring ClipboardText() {
    String text;
    return GetClipboardText(text) ? std::wstring(text.c_str()) : std::wstring(L"(none)");
}

// The selection of an editor of another process.
std::pair<int, int> SelectionOf(HWND editor) {
    DWORD_PTR packed = 0;
    SendMessageTimeoutW(editor, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kKeyTimeoutMs, &packed);
    return {LOWORD(packed), HIWORD(packed)};
}

void SelectIn(HWND editor, int start, int end) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(editor, EM_SETSEL, start, end, SMTO_ABORTIFHUNG, kKeyTimeoutMs, &result);
}

// The look of every character of an editor of another process: "." plain,
// "R" red, "S" red with strikeout, "?" anything else.
std::string LooksOf(HWND editor, int length) {
    std::string looks;
    for (int i = 0; i < length; ++i) {
        CHARFORMAT2W format = {};
        if (!RichEditFormat(editor, i, i + 1, format)) return looks + "(unread)";
        const COLORREF colour = (format.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : format.crTextColor;
        const bool strike = (format.dwEffects & CFE_STRIKEOUT) != 0;
        if ((format.dwEffects & CFE_UNDERLINE) == 0 && colour == RGB(0, 0, 0) && !strike)
            looks += '.';
        else if ((format.dwEffects & CFE_UNDERLINE) == 0 && colour == EntryChecker::kRed)
            looks += strike ? 'S' : 'R';
        else
            looks += '?';
    }
    return looks;
}

std::string CheckerLooks(const std::wstring& text) {
    std::string looks;
    for (unsigned char look : EntryChecker::ComputeLooks(String(text.c_str()), 1, 0))
        looks += look == EntryChecker::kPlain ? '.' : look == EntryChecker::kError ? 'R' : 'S';
    return looks;
}

// How the editor's menu is asked for from the keyboard.
enum class MenuKey { kApps, kShiftF10 };

void PressMenuKey(MenuKey key) {
    if (key == MenuKey::kApps)
        PressKeys({}, VK_APPS);
    else
        PressKeys({VK_SHIFT}, VK_F10);
}

// A walk through the editor's menu: the keys pressed in it and what must
// come of them, from kMenuText with kMenuSelection selected and kMenuClipboard
// on the clipboard.
struct MenuRow {
    const char* what;
    WORD key;  // VK_DOWN or VK_UP, pressed `times` times, then Enter
    int times;
    const wchar_t* text;       // the editor's text after
    const wchar_t* clipboard;  // the clipboard after
};

const wchar_t kMenuText[] = L"张三，张二长子";
const int kMenuSelection[2] = {3, 5};  // 张二
const wchar_t kMenuClipboard[] = L"王";

// Six commands and a separator: walking down reaches each command in turn
// and the seventh step is the first command again; up from the start is
// the last one, 全部删除, the one without a shortcut.
const MenuRow kMenuRows[] = {
    {"剪切", VK_DOWN, 1, L"张三，长子", L"张二"},
    {"复制", VK_DOWN, 2, kMenuText, L"张二"},
    {"粘贴", VK_DOWN, 3, L"张三，王长子", kMenuClipboard},
    {"删除", VK_DOWN, 4, L"张三，长子", kMenuClipboard},
    {"全选", VK_DOWN, 5, kMenuText, kMenuClipboard},
    {"全部删除", VK_DOWN, 6, L"", kMenuClipboard},
    {"past the last command, 剪切 again", VK_DOWN, 7, L"张三，长子", L"张二"},
    {"up to 全部删除", VK_UP, 1, L"", kMenuClipboard},
};

// The real program of one build, skinned (false) or without its theme.
class EntryKeys : public testing::TestWithParam<bool> {
protected:
    EntryKeys() = default;

    std::wstring Program(const std::wstring& build) const {
        return testsupport::ProgramFolder() + build + (GetParam() ? L"_unskinned.exe" : L".exe");
    }

    // Starts the program from a fresh folder with a data file whose volume
    // holds one top-level person (none with `empty`), and opens the volume;
    // the entry dialog (found by a control of its own).
    HWND Open(const std::wstring& build, int controlId, bool empty = false) {
        run_.reset(new ProgramRun(Program(build)));
        if (!appfixture::MakeDataFile(run_->PathOf(kFile), ZP_TEST_OWNER, 1, nullptr,
                                      appfixture::ProgramModes(run_->ExePath())))
            return nullptr;
        bookId_ = appfixture::AddVolume(run_->PathOf(kFile), kVolume);
        if (bookId_ == 0) return nullptr;
        if (!empty && appfixture::AddRecord(run_->PathOf(kFile), kVolume, L"张三，张二长子",
                                            static_cast<int>(bookId_), -1, 1, L"") == 0)
            return nullptr;
        pid_ = run_->Start();
        const std::wstring appName = inprocess::AppName();
        HWND start = WaitForDialog(pid_, appName, IDC_DATA_FILE);
        if (!start) return nullptr;
        SelectComboItem(start, IDC_DATA_FILE, FindComboItem(start, IDC_DATA_FILE, kFile));
        SelectComboItem(start, IDC_VOLUME, FindComboItem(start, IDC_VOLUME, kVolume));
        Click(start, IDOK);
        return WaitForDialog(pid_, appName + L"  ——  " + kFile + L"（" + kVolume + L"）", controlId);
    }

    std::vector<appfixture::Record> Records() const { return appfixture::Records(run_->PathOf(kFile), kVolume); }

    // The rows on an entry dialog, whose OK adds a person: it shows in the
    // dialog's list of persons (`listed` counts them) and the editor is
    // emptied. Then undo and redo in the editor, and the persons stored
    // after the one the volume started with, as text and note.
    void RunEntryRows(HWND dialog, int editorId, const std::vector<KeyRow>& rows,
                      const std::function<LRESULT()>& listed,
                      const std::vector<std::pair<std::wstring, std::wstring>>& added) {
        const LRESULT before = listed();
        RunRows(dialog, rows, [&](int presses) {
            return WaitUntil([&] { return listed() == before + presses; }, kKeyTimeoutMs) &&
                   GetText(dialog, editorId).empty();
        });
        ExpectUndoAndRedoOfEachStep(dialog, editorId);
        const std::vector<appfixture::Record> records = Records();
        ASSERT_EQ(records.size(), 1 + added.size());
        for (size_t i = 0; i < added.size(); ++i) {
            EXPECT_EQ(records[i + 1].text, added[i].first) << i;
            EXPECT_EQ(records[i + 1].note, added[i].second) << i;
        }
    }

    // Empties each row's field, pastes kPasted into it the row's way and
    // expects what the field's filter makes of it.
    void RunPasteRows(HWND dialog, const std::vector<PasteRow>& rows) {
        ASSERT_TRUE(SetClipboardText(kPasted));
        for (const PasteRow& row : rows) {
            SCOPED_TRACE(RowName(dialog, row));
            HWND field = GetDlgItem(dialog, row.field);
            SetText(dialog, row.field, L"");
            ASSERT_TRUE(FocusControl(dialog, row.field));
            switch (row.way) {
            case Paste::kCtrlV:
                PressKeys({VK_CONTROL}, 'V');
                break;
            case Paste::kShiftInsert:
                PressKeys({VK_SHIFT}, VK_INSERT);
                break;
            case Paste::kContextMenu: {
                RightClick(field);
                HWND menu = WaitForPopupMenu(pid_, kKeyTimeoutMs);
                ASSERT_NE(menu, nullptr);
                // 粘贴(&V) in the editors' own menu, 粘贴(&P) in an edit control's.
                PressKeys({}, ClassName(field).compare(0, 8, L"RichEdit") == 0 ? 'V' : 'P');
                EXPECT_TRUE(WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, kKeyTimeoutMs));
                break;
            }
            case Paste::kMessage:
                SendTo(field, WM_PASTE);
                break;
            }
            EXPECT_TRUE(WaitUntil([&] { return GetText(dialog, row.field) == row.after; }, kKeyTimeoutMs))
                << Utf8(GetText(dialog, row.field).c_str());
        }
    }

    // Opens the focused editor's menu from the keyboard; the menu, or null.
    HWND OpenMenuByKey(MenuKey key) {
        PressMenuKey(key);
        return WaitForPopupMenu(pid_, kKeyTimeoutMs);
    }

    // The editor's menu asked for from the keyboard: it opens under the
    // caret; Escape closes it with the text as it was and the keys going to
    // the editor again. With `walk`, each command is reached with the arrow
    // keys and run with Enter (kMenuRows).
    void RunMenuByKeyboard(HWND dialog, int editorId, MenuKey key, bool walk, const std::wstring& shot = L"") {
        HWND editor = GetDlgItem(dialog, editorId);
        SetText(dialog, editorId, kMenuText);
        ASSERT_TRUE(FocusControl(dialog, editorId));
        RECT caret = {};
        ASSERT_TRUE(WaitUntil([&] { return CaretRect(dialog, caret); }, kKeyTimeoutMs));
        ASSERT_TRUE(SetClipboardText(kMenuClipboard));
        HWND menu = OpenMenuByKey(key);
        ASSERT_NE(menu, nullptr) << "no menu opened";
        RECT placed = {};
        GetWindowRect(menu, &placed);
        EXPECT_LE(std::abs(placed.left - caret.left), 2) << placed.left << " against the caret's " << caret.left;
        // Below the caret's line (the caret is as tall as the line), clear of
        // its glyphs.
        EXPECT_GT(placed.top, caret.bottom) << placed.top << " against the caret's " << caret.bottom;
        EXPECT_LE(placed.top, caret.bottom + 8) << placed.top << " against the caret's " << caret.bottom;
        if (!shot.empty()) {
            SendTo(dialog, WM_NULL);
            Screenshot(menu, inprocess::ScreenshotFolder() + shot + L".bmp");
            // The dialog with the menu over it, to see where it opened.
            Screenshot(dialog, inprocess::ScreenshotFolder() + shot + L"-in-the-dialog.bmp");
        }
        PressKeys({}, VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, kKeyTimeoutMs));
        SendTo(dialog, WM_NULL);
        EXPECT_EQ(GetText(dialog, editorId), kMenuText);
        EXPECT_EQ(ClipboardText(), kMenuClipboard);
        EXPECT_EQ(FocusOf(dialog), editor);
        // The keys go to the editor again, not to a menu mode of the dialog.
        TypeKeys(L"甲");
        EXPECT_TRUE(WaitUntil([&] { return GetText(dialog, editorId) == std::wstring(kMenuText) + L"甲"; },
                              kKeyTimeoutMs))
            << Utf8(GetText(dialog, editorId).c_str());
        if (!walk) return;
        for (const MenuRow& row : kMenuRows) {
            SCOPED_TRACE(row.what);
            SetText(dialog, editorId, kMenuText);
            ASSERT_TRUE(FocusControl(dialog, editorId));
            SelectIn(editor, kMenuSelection[0], kMenuSelection[1]);
            ASSERT_TRUE(SetClipboardText(kMenuClipboard));
            menu = OpenMenuByKey(key);
            ASSERT_NE(menu, nullptr) << "no menu opened";
            for (int i = 0; i < row.times; ++i) PressKeys({}, row.key);
            PressKeys({}, VK_RETURN);
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, kKeyTimeoutMs));
            SendTo(dialog, WM_NULL);
            EXPECT_TRUE(WaitUntil([&] { return GetText(dialog, editorId) == row.text; }, kKeyTimeoutMs))
                << Utf8(GetText(dialog, editorId).c_str());
            EXPECT_EQ(ClipboardText(), row.clipboard);
            if (std::string(row.what) == "全选") {
                const std::pair<int, int> selection = SelectionOf(editor);
                EXPECT_EQ(selection.first, 0);
                EXPECT_GE(selection.second, static_cast<int>(wcslen(kMenuText)));
            }
        }
    }

    std::unique_ptr<ProgramRun> run_;
    unsigned bookId_ = 0;
    DWORD pid_ = 0;
};

std::string BuildName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Unskinned" : "Skinned";
}

// ---------------------------------------------------------------- the tree-entry dialog

class TreeEntryKeys : public EntryKeys {};

TEST_P(TreeEntryKeys, EnterMarksTheLineAndCtrlEnterAddsOnce) {
    HWND dialog = Open(L"zupu_plain", IDC_TREE);
    ASSERT_NE(dialog, nullptr);
    HWND tree = GetDlgItem(dialog, IDC_TREE);
    const std::vector<KeyRow> rows = {
        {"Enter in the editor", IDC_ENTRY_TEXT, L"", L"张四，张三长子", VK_RETURN, false, L"生于民国十年",
         L"张四，张三长子※生于民国十年", Then::kStays},
        {"Enter in 世系图附加说明", IDC_ENTRY_NOTES, L"", L"长房", VK_RETURN, false, L"后", L"长房※后", Then::kStays},
        {"Enter in 支下简称", IDC_ENTRY_BRANCH, L"", L"东", VK_RETURN, false, L"村", L"东村", Then::kStays},
        {"Tab in the editor", IDC_ENTRY_TEXT, nullptr, L"", VK_TAB, false, L"", L"张四，张三长子※生于民国十年",
         Then::kMovesFocus},
        {"Ctrl+Enter in 支下简称", IDC_ENTRY_BRANCH, nullptr, L"", VK_RETURN, true, L"", nullptr, Then::kPresses},
        {"the buttons' mnemonic letters in the editor", IDC_ENTRY_TEXT, L"", L"sbrpxem", kNoKey, false, L"",
         L"sbrpxem", Then::kStays},
        {"Ctrl+Enter in the editor", IDC_ENTRY_TEXT, L"张五，张三次子", L"", VK_RETURN, true, L"", nullptr,
         Then::kPresses},
    };
    RunEntryRows(dialog, IDC_ENTRY_TEXT, rows, [&] { return SendTo(tree, TVM_GETCOUNT); },
                 {{L"张四，张三长子※生于民国十年", L"长房※后"}, {L"张五，张三次子", L""}});
}

TEST_P(TreeEntryKeys, EveryPasteGoesThroughTheFieldsFilter) {
    HWND dialog = Open(L"zupu_plain", IDC_TREE);
    ASSERT_NE(dialog, nullptr);
    HWND tree = GetDlgItem(dialog, IDC_TREE);
    RunPasteRows(dialog, {
                             {IDC_ENTRY_TEXT, Paste::kShiftInsert, kAsEditorText},
                             {IDC_ENTRY_TEXT, Paste::kCtrlV, kAsEditorText},
                             {IDC_ENTRY_TEXT, Paste::kContextMenu, kAsEditorText},
                             {IDC_ENTRY_TEXT, Paste::kMessage, kAsEditorText},
                             {IDC_ENTRY_NOTES, Paste::kShiftInsert, kAsPlainField},
                             {IDC_ENTRY_NOTES, Paste::kContextMenu, kAsPlainField},
                             {IDC_ENTRY_BRANCH, Paste::kShiftInsert, kAsLetterField},
                             {IDC_ENTRY_HOUSE, Paste::kCtrlV, kAsLetterField},
                             {IDC_ENTRY_SIDE_TITLE, Paste::kContextMenu, kAsLetterField},
                         });
    RunRows(dialog,
            {{"Ctrl+Enter in the editor", IDC_ENTRY_TEXT, L"张四，张三长子", L"", VK_RETURN, true, L"", nullptr,
              Then::kPresses}},
            [&](int) { return WaitUntil([&] { return SendTo(tree, TVM_GETCOUNT) == 2; }, kKeyTimeoutMs); });
    const std::vector<appfixture::Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    ExpectStoredFields(records[1], kAsPlainField, kAsLetterField);
}

// The Apps key; the tree-entry dialog takes F10 for itself (no menu mode),
// Shift+F10 included.
TEST_P(TreeEntryKeys, TheEditorsMenuOpensFromTheKeyboard) {
    HWND dialog = Open(L"zupu_plain", IDC_TREE);
    ASSERT_NE(dialog, nullptr);
    RunMenuByKeyboard(dialog, IDC_ENTRY_TEXT, MenuKey::kApps, true,
                      GetParam() ? L"" : L"Editor-menu-by-the-Apps-key-skinned");
}

// What is typed after a mark takes the look the check gives it: the value
// of a keyword runs on, a child list ends at its "/".
TEST_P(TreeEntryKeys, TypedTextTakesTheMarksTheCheckerGives) {
    HWND dialog = Open(L"zupu_plain", IDC_TREE);
    ASSERT_NE(dialog, nullptr);
    HWND editor = GetDlgItem(dialog, IDC_ENTRY_TEXT);
    struct Row {
        const char* what;
        const wchar_t* start;
        const wchar_t* typed;
        char look;  // of the last character typed
    };
    const Row rows[] = {
        {"after a run of one keyword", L"张三，张二长子，字字字字", L"甲", 'S'},
        {"after a repeated child list", L"张三，张二长子，养子一/甲/，养子一/乙/", L"丙", '.'},
        {"after a repeated child list and a comma", L"张三，张二长子，养子一/甲/，养子一/乙/", L"，丙", '.'},
        {"after a text without a comma", L"张三张二", L"长子", 'R'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetText(dialog, IDC_ENTRY_TEXT, row.start);
        ASSERT_TRUE(FocusControl(dialog, IDC_ENTRY_TEXT));
        TypeKeys(row.typed);
        const std::wstring expected = std::wstring(row.start) + row.typed;
        ASSERT_TRUE(WaitUntil([&] { return GetText(dialog, IDC_ENTRY_TEXT) == expected; }, kKeyTimeoutMs))
            << Utf8(GetText(dialog, IDC_ENTRY_TEXT).c_str());
        SendTo(dialog, WM_NULL);
        const std::string looks = LooksOf(editor, static_cast<int>(expected.size()));
        EXPECT_EQ(looks, CheckerLooks(expected));
        ASSERT_FALSE(looks.empty());
        EXPECT_EQ(looks.back(), row.look);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, TreeEntryKeys, testing::Values(false, true), BuildName);

// ---------------------------------------------------------------- the simple-entry dialog

class SimpleEntryKeys : public EntryKeys {};

TEST_P(SimpleEntryKeys, EnterMarksTheLineAndTheNoteFieldPressesAdd) {
    HWND dialog = Open(L"zupu_simple", IDC_SIMPLE_TEXT);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, IDC_SIMPLE_RECENT);
    const std::vector<KeyRow> rows = {
        {"Enter in the editor", IDC_SIMPLE_TEXT, L"", L"张四，张三长子", VK_RETURN, false, L"生于民国十年",
         L"张四，张三长子※生于民国十年", Then::kStays},
        {"Ctrl+Enter in the editor", IDC_SIMPLE_TEXT, nullptr, L"", VK_RETURN, true, L"", nullptr, Then::kPresses},
        {"the buttons' mnemonic letters in the editor", IDC_SIMPLE_TEXT, L"", L"sdpxme", kNoKey, false, L"",
         L"sdpxme", Then::kStays},
        {"Tab in the editor", IDC_SIMPLE_TEXT, L"张五，张三次子", L"", VK_TAB, false, L"", L"张五，张三次子",
         Then::kMovesFocus},
        {"Enter in the single-line 说明", IDC_SIMPLE_NOTES, L"", L"长房", VK_RETURN, false, L"", nullptr,
         Then::kPresses},
    };
    RunEntryRows(dialog, IDC_SIMPLE_TEXT, rows, [&] { return SendTo(list, LB_GETCOUNT); },
                 {{L"张四，张三长子※生于民国十年", L""}, {L"张五，张三次子", L"长房"}});
}

TEST_P(SimpleEntryKeys, EveryPasteGoesThroughTheFieldsFilterAlsoInTheJunction) {
    HWND dialog = Open(L"zupu_simple", IDC_SIMPLE_TEXT);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, IDC_SIMPLE_RECENT);
    const LRESULT listed = SendTo(list, LB_GETCOUNT);
    // The editor's menu pastes with its own flags, which give a line break
    // no mark.
    RunPasteRows(dialog, {
                             {IDC_SIMPLE_TEXT, Paste::kShiftInsert, kAsEditorText},
                             {IDC_SIMPLE_TEXT, Paste::kContextMenu, L"东房，（甲）乙"},
                             {IDC_SIMPLE_NOTES, Paste::kShiftInsert, kAsPlainField},
                             {IDC_SIMPLE_BRANCH_LINE, Paste::kContextMenu, kAsPlainField},
                             {IDC_SIMPLE_BRANCH_HOUSE, Paste::kCtrlV, kAsPlainField},
                             {IDC_SIMPLE_SIDE_TITLE, Paste::kShiftInsert, kAsPlainField},
                         });
    SetText(dialog, IDC_SIMPLE_TEXT, L"张四，生于民国十年");
    PostCommand(dialog, IDC_SIMPLE_ADD_BROKEN);
    HWND junction = WaitForDialog(pid_, L"定位断代谱文衔接点", IDC_JUNCTION_PREDECESSOR);
    ASSERT_NE(junction, nullptr);
    SetText(junction, IDC_JUNCTION_GENERATION1, L"3");
    SetText(junction, IDC_JUNCTION_GENERATION2, L"4");
    RunPasteRows(junction, {
                               {IDC_JUNCTION_PREDECESSOR, Paste::kCtrlV, kAsPlainField},
                               {IDC_JUNCTION_PREDECESSOR, Paste::kContextMenu, kAsPlainField},
                               {IDC_JUNCTION_PREDECESSOR, Paste::kMessage, kAsPlainField},
                               {IDC_JUNCTION_PREDECESSOR, Paste::kShiftInsert, kAsPlainField},
                           });
    RunRows(junction,
            {{"Enter in 其前辈的谱名", IDC_JUNCTION_PREDECESSOR, nullptr, L"", VK_RETURN, false, L"", nullptr,
              Then::kPresses}},
            [&](int) { return WaitUntil([&] { return SendTo(list, LB_GETCOUNT) == listed + 1; }, kKeyTimeoutMs); });
    const std::vector<appfixture::Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].predecessor, kAsPlainField);
    ExpectStoredFields(records[1], kAsPlainField, kAsPlainField);
}

TEST_P(SimpleEntryKeys, TheEditorsMenuOpensFromTheKeyboard) {
    HWND dialog = Open(L"zupu_simple", IDC_SIMPLE_TEXT);
    ASSERT_NE(dialog, nullptr);
    RunMenuByKeyboard(dialog, IDC_SIMPLE_TEXT, MenuKey::kApps, true);
    RunMenuByKeyboard(dialog, IDC_SIMPLE_TEXT, MenuKey::kShiftF10, false);
}

INSTANTIATE_TEST_SUITE_P(Builds, SimpleEntryKeys, testing::Values(false, true), BuildName);

// ---------------------------------------------------------------- 修改谱文

class EditTextKeys : public EntryKeys {
protected:
    // Opens 修改谱文 on the one person of the tree.
    HWND OpenEditor(HWND entry) {
        HWND tree = GetDlgItem(entry, IDC_TREE);
        SelectTreeItem(tree, FindTreeItem(tree, L"张三"));
        PostCommand(entry, IDC_TREE_EDIT);
        return WaitForDialog(pid_, L"修改谱文", IDC_EDIT_TEXT_TEXT);
    }
};

TEST_P(EditTextKeys, EnterMarksTheLineAndCtrlEnterOrEnterInANoteSaves) {
    HWND entry = Open(L"zupu_plain", IDC_TREE);
    ASSERT_NE(entry, nullptr);
    // The dialog closes on its OK; it is opened again for the next rows.
    const std::vector<std::vector<KeyRow>> sessions = {
        {
            {"Enter in the editor", IDC_EDIT_TEXT_TEXT, nullptr, L"", VK_RETURN, false, L"生于民国十年",
             L"张三，张二长子※生于民国十年", Then::kStays},
            {"the check boxes' mnemonic letters in the editor", IDC_EDIT_TEXT_TEXT, nullptr, L"em", kNoKey, false,
             L"", L"张三，张二长子※生于民国十年em", Then::kStays},
            {"Tab in the editor", IDC_EDIT_TEXT_TEXT, L"张三，张二长子※卒于民国十年", L"", VK_TAB, false, L"",
             L"张三，张二长子※卒于民国十年", Then::kMovesFocus},
            {"Ctrl+Enter in the editor", IDC_EDIT_TEXT_TEXT, nullptr, L"", VK_RETURN, true, L"", nullptr,
             Then::kPresses},
        },
        {
            {"Enter in the single-line 世系图附加说明", IDC_EDIT_TEXT_NOTES, L"", L"迁居", VK_RETURN, false, L"",
             nullptr, Then::kPresses},
        },
    };
    for (const std::vector<KeyRow>& rows : sessions) {
        HWND dialog = OpenEditor(entry);
        ASSERT_NE(dialog, nullptr);
        // The entry dialog stores the change once 修改谱文 has closed.
        RunRows(dialog, rows, [&](int) {
            return WaitUntil([&] { return !IsWindow(dialog); }, kKeyTimeoutMs) && SendTo(entry, WM_NULL) == 0;
        });
    }
    const std::vector<appfixture::Record> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, L"张三，张二长子※卒于民国十年");
    EXPECT_EQ(records[0].note, L"迁居");
}

TEST_P(EditTextKeys, EveryPasteGoesThroughTheFieldsFilter) {
    HWND entry = Open(L"zupu_plain", IDC_TREE);
    ASSERT_NE(entry, nullptr);
    HWND dialog = OpenEditor(entry);
    ASSERT_NE(dialog, nullptr);
    RunPasteRows(dialog, {
                             {IDC_EDIT_TEXT_TEXT, Paste::kShiftInsert, kAsEditorText},
                             {IDC_EDIT_TEXT_NOTES, Paste::kShiftInsert, kAsPlainField},
                             {IDC_EDIT_TEXT_HOUSE, Paste::kCtrlV, kAsPlainField},
                             {IDC_EDIT_TEXT_BRANCH, Paste::kContextMenu, kAsPlainField},
                             {IDC_EDIT_TEXT_SIDE_TITLE, Paste::kShiftInsert, kAsPlainField},
                         });
    RunRows(dialog,
            {{"Ctrl+Enter in the editor", IDC_EDIT_TEXT_TEXT, L"张三，张二长子", L"", VK_RETURN, true, L"", nullptr,
              Then::kPresses}},
            [&](int) {
                return WaitUntil([&] { return !IsWindow(dialog); }, kKeyTimeoutMs) && SendTo(entry, WM_NULL) == 0;
            });
    const std::vector<appfixture::Record> records = Records();
    ASSERT_EQ(records.size(), 1u);
    ExpectStoredFields(records[0], kAsPlainField, kAsPlainField);
}

TEST_P(EditTextKeys, TheEditorsMenuOpensFromTheKeyboard) {
    HWND entry = Open(L"zupu_plain", IDC_TREE);
    ASSERT_NE(entry, nullptr);
    HWND dialog = OpenEditor(entry);
    ASSERT_NE(dialog, nullptr);
    RunMenuByKeyboard(dialog, IDC_EDIT_TEXT_TEXT, MenuKey::kApps, true);
    RunMenuByKeyboard(dialog, IDC_EDIT_TEXT_TEXT, MenuKey::kShiftF10, false);
}

INSTANTIATE_TEST_SUITE_P(Builds, EditTextKeys, testing::Values(false, true), BuildName);

// ---------------------------------------------------------------- 添加世系信息

class LineageKeys : public EntryKeys {};

TEST_P(LineageKeys, EnterBreaksTheDescriptionsLineAndPressesOkInTheName) {
    HWND entry = Open(L"zupu_laopu", IDC_TREE, true);
    ASSERT_NE(entry, nullptr);
    PostCommand(entry, IDC_ENTRY_ADD_LINEAGE);
    HWND dialog = WaitForDialog(pid_, L"添加世系信息", IDC_LINEAGE_DESCRIPTION);
    ASSERT_NE(dialog, nullptr);
    const std::vector<KeyRow> rows = {
        {"Enter in the multi-line 世系说明", IDC_LINEAGE_DESCRIPTION, L"", L"始迁祖", VK_RETURN, false, L"居东村",
         L"始迁祖\r\n居东村", Then::kStays},
        {"Tab in 世系名称", IDC_LINEAGE_NAME, L"", L"东房", VK_TAB, false, L"", L"东房", Then::kMovesFocus},
        {"Enter in the single-line 世系名称", IDC_LINEAGE_NAME, nullptr, L"", VK_RETURN, false, L"", nullptr,
         Then::kPresses},
    };
    RunRows(dialog, rows, [&](int) { return WaitUntil([&] { return !IsWindow(dialog); }, kKeyTimeoutMs); });
    const std::vector<appfixture::Lineage> lineages = appfixture::Lineages(run_->PathOf(kFile));
    ASSERT_EQ(lineages.size(), 1u);
    EXPECT_EQ(lineages[0].description, L"始迁祖\r\n居东村");
}

TEST_P(LineageKeys, EveryPasteGoesThroughTheFieldsFilterAndTheDescriptionKeepsItsLines) {
    HWND entry = Open(L"zupu_laopu", IDC_TREE, true);
    ASSERT_NE(entry, nullptr);
    PostCommand(entry, IDC_ENTRY_ADD_LINEAGE);
    HWND dialog = WaitForDialog(pid_, L"添加世系信息", IDC_LINEAGE_DESCRIPTION);
    ASSERT_NE(dialog, nullptr);
    RunPasteRows(dialog, {
                             {IDC_LINEAGE_DESCRIPTION, Paste::kCtrlV, kAsParagraph},
                             {IDC_LINEAGE_DESCRIPTION, Paste::kContextMenu, kAsParagraph},
                             {IDC_LINEAGE_DESCRIPTION, Paste::kShiftInsert, kAsParagraph},
                             {IDC_LINEAGE_RESIDENCE, Paste::kContextMenu, kAsPlainField},
                             {IDC_LINEAGE_SIDE_TITLE, Paste::kCtrlV, kAsPlainField},
                             {IDC_LINEAGE_TOP_TITLE, Paste::kMessage, kAsPlainField},
                             {IDC_LINEAGE_PREFIX, Paste::kShiftInsert, kAsPlainField},
                             {IDC_LINEAGE_SUFFIX, Paste::kShiftInsert, kAsPlainField},
                             {IDC_LINEAGE_NAME, Paste::kShiftInsert, kAsPlainField},
                         });
    RunRows(dialog,
            {{"Enter in 世系名称", IDC_LINEAGE_NAME, nullptr, L"", VK_RETURN, false, L"", nullptr, Then::kPresses}},
            [&](int) { return WaitUntil([&] { return !IsWindow(dialog); }, kKeyTimeoutMs); });
    const std::vector<appfixture::Lineage> lineages = appfixture::Lineages(run_->PathOf(kFile));
    ASSERT_EQ(lineages.size(), 1u);
    EXPECT_EQ(lineages[0].description, kAsParagraph);
    // The name shows as pasted, and the one tab in the stored name is the
    // delimiter that opens its 顶栏标题 field.
    EXPECT_EQ(std::wstring(LineageName::StripMarkup(lineages[0].name.c_str()).c_str()), kAsPlainField);
    EXPECT_EQ(lineages[0].name.find(L'\t'), lineages[0].name.rfind(L'\t'));
}

INSTANTIATE_TEST_SUITE_P(Builds, LineageKeys, testing::Values(false, true), BuildName);

}  // namespace
