// Keys as a clan editor presses them, in the entry dialogs of the real
// program, skinned and unskinned: each goes by SendInput to the focused
// field, through the dialog's modal loop, its keyboard navigation and the
// field's input filter. A table per dialog of field, keys and what must come
// of them, run in order on one dialog; the data file is read back for what
// was stored.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSettings.h"
#include "app/DataFileFixtures.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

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

INSTANTIATE_TEST_SUITE_P(Builds, LineageKeys, testing::Values(false, true), BuildName);

}  // namespace
