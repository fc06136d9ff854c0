// The edit-text dialog in its six templates, on a data file with two
// lineages: what each shows, when OK is enabled, what OK copies back, and the
// dialogs it runs (photos, junction, lineage).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/DataFileFixtures.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/dialogs/EditTextDialog.h"
#include "app/editor/EntryEdit.h"
#include "genealogy/text/LineageName.h"
#include "genealogy/text/ParsedEntry.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "ui/framework/Controls.h"

namespace {

using namespace guidriver;

// The three settings of g_appState that these tests vary. The fields are filled by position, here
// and in SetUp and TearDown, so their order matters.
struct Modes {
    int laopu;
    int lineageLimited;
    int generationsPerLineage;
};
const Modes kPlain = {0, 0, 0};
const Modes kOldBook = {1, 0, 0};
// With 5 generations per lineage, lineages starting at 1 and 6 are listed as 1－5 and 6－10.
const Modes kLimited = {1, 1, 5};

// Puts the same name into four of the ten parts and leaves the others empty. The lineage combo box
// is expected to show that name once.
String StoredLineageName(const wchar_t* name) {
    return LineageName::Join(name, name, L"", L"", L"", name, name, L"", L"", L"");
}

// Gives each test a data file of its own with one volume and two lineages, opened through the
// global g_appState.database that the dialog works on. The dialog also depends on the global
// modes, so a test calls SetModes before it runs one.
class EditTextDialogTest : public inprocess::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(LoadRichEditLibrary(L"Msftedit.dll"));
        // Kept before a test changes the modes, since they are global and would otherwise carry
        // over into later tests.
        saved_ = {g_appState.laopu, g_appState.lineageLimited, g_appState.generationsPerLineage};
        // The process id keeps test programs running at the same time from sharing a file.
        path_ = testsupport::ProgramFolder() + L"edit-text-" + std::to_wstring(GetCurrentProcessId()) + L".ZP";
        ASSERT_TRUE(appfixture::MakeDataFile(path_, ZP_TEST_OWNER));
        bookId_ = appfixture::AddVolume(path_, L"第一卷");
        ASSERT_NE(0u, bookId_);
        // The first generations 1 and 6 fit the span of 5 in kLimited, so the two lineages adjoin
        // without overlapping.
        east_ = appfixture::AddLineage(path_, bookId_, 1, std::wstring(StoredLineageName(L"东支")));
        west_ = appfixture::AddLineage(path_, bookId_, 6, std::wstring(StoredLineageName(L"西支")));
        ASSERT_NE(0, west_);
        ASSERT_TRUE(g_appState.database.OpenExisting(path_.c_str()));
        g_appState.volumeId = bookId_;
    }
    void TearDown() override {
        SetModes({saved_.laopu, saved_.lineageLimited, saved_.generationsPerLineage});
        // The connection is closed before the file is deleted, because Windows would not remove it
        // while SQLite holds it open.
        g_appState.database.Close();
        g_appState.volumeId = 0;
        DeleteFileW(path_.c_str());
    }

    static void SetModes(const Modes& modes) {
        g_appState.laopu = modes.laopu;
        g_appState.lineageLimited = modes.lineageLimited;
        g_appState.generationsPerLineage = modes.generationsPerLineage;
    }

    // A record as the entry dialogs read it.
    void Fill(EditTextDialog& edit, const wchar_t* text, const wchar_t* predecessor = L"") {
        edit.puwen = text;
        edit.notes = L"附注";
        edit.branchHouse = L"长房";
        edit.branchLine = L"东支下";
        edit.sideTitle = L"侧边一";
        // The second lineage, so a correct selection is index 1 and cannot be mistaken for a combo
        // box that simply starts at its first item.
        edit.lineage = west_;
        edit.predecessor = predecessor;
        // A non-empty predecessor makes this a broken-lineage record, with the junction between
        // generations 3 and 5. Otherwise the generations keep what the constructor gave them.
        if (*predecessor) {
            edit.generation1 = 3;
            edit.generation2 = 5;
        }
    }

    // Runs the dialog modally while the driver operates it, and returns the dialog's result. If
    // the dialog does not appear, the driver is skipped and the variables it should fill keep
    // their initial values; the checks must therefore come after Run and expect something other
    // than those values.
    int Run(EditTextDialog& edit, UINT templateId, const std::function<void(DWORD, HWND)>& driver) {
        return RunDriven(edit, templateId, templateId, [&](DWORD self) {
            HWND dialog = WaitForDialog(self, L"修改谱文", IDC_EDIT_TEXT_TEXT);
            if (dialog) driver(self, dialog);
        });
    }

    // For an OK that is expected to close the dialog; the wait makes sure the window is gone
    // before the driver returns. Where the dialog should stay open, the tests use Click and look
    // at the window themselves.
    static void PressOk(HWND dialog) {
        Click(dialog, IDOK);
        WaitUntil([&] { return !IsWindow(dialog); });
    }

    // The message box the dialog shows: its text, answered with OK.
    static std::wstring TakeMessage(DWORD self) {
        // If no box appears the result is empty, which fails the comparison with the expected
        // message.
        HWND box = WaitForMessageBox(self, inprocess::AppName());
        if (!box) return L"";
        std::wstring text = MessageBoxText(box);
        AnswerMessageBox(box, IDOK);
        return text;
    }

    std::wstring path_;
    unsigned bookId_ = 0;
    // Row ids of the two lineages, as the dialog reports them in edit.lineage; they are not
    // positions in the combo box.
    int east_ = 0;
    int west_ = 0;
    Modes saved_ = {};
};

// Runs each template once through loading, changing, changing back and saving. Only the notes end
// up different, so every other field must come back as it went in, including a text that was split
// into name parts and composed again.
TEST_F(EditTextDialogTest, EveryTemplateShowsTheRecordAndCopiesItBackOnOk) {
    struct TemplateCase {
        UINT templateId;
        Modes modes;
        // Also the text expected after OK, since the text itself is not edited.
        const wchar_t* stored;
        const wchar_t* predecessor;
        const wchar_t* shownText;        // in the editor
        std::vector<std::wstring> nameParts;  // 22, 24, 23; empty: no such fields
        std::vector<std::wstring> combo;      // empty: no combo box
        // Broken-lineage buttons 2013, 2011, 2012 (templates 1009, 1010 only).
        std::vector<bool> broken;
    };
    const TemplateCase cases[] = {
        {IDD_EDIT_TEXT, kPlain, L"张三，李四长子，字子明", L"", L"张三，李四长子，字子明", {}, {}, {}},
        {IDD_EDIT_TEXT_LAOPU, kOldBook, L"张三，李四长子，字子明", L"", L"张三，李四长子，字子明", {},
         {L"东支", L"西支"}, {}},
        {IDD_EDIT_TEXT_LIMITED, kLimited, L"张三，李四长子，张老三，生于道光年间", L"", L"生于道光年间",
         {L"张三", L"李四长子", L"张老三"}, {}, {}},
        {IDD_EDIT_TEXT_LIMITED_TOP, kLimited, L"张三，李四长子，张老三，生于道光年间", L"", L"生于道光年间",
         {L"张三", L"李四长子", L"张老三"}, {L"【1－5世】东支", L"【6－10世】西支"}, {}},
        {IDD_EDIT_TEXT_SIMPLE_LAOPU, kOldBook, L"张三，李四长子，字子明", L"", L"张三，李四长子，字子明", {},
         {L"东支", L"西支"}, {true, false, false}},
        // A broken-lineage text needs no father: it parses in the other mode.
        {IDD_EDIT_TEXT_SIMPLE, kPlain, L"张三，字子明", L"李四", L"张三，字子明", {}, {}, {false, true, true}},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.templateId);
        SetModes(c.modes);
        EditTextDialog edit;
        Fill(edit, c.stored, c.predecessor);
        std::wstring text, notes, house, branch, side;
        std::vector<std::wstring> parts, combo;
        // Neither an item index nor CB_ERR (-1), so it shows a selection that was never read.
        int selection = -2;
        std::vector<bool> broken;
        // Each starts as the opposite of what is expected, so a driver that did not run fails the
        // checks.
        bool okAtStart = true, okAfterChange = false, okChangedBack = true;
        int result = Run(edit, c.templateId, [&](DWORD, HWND dialog) {
            text = GetText(dialog, IDC_EDIT_TEXT_TEXT);
            notes = GetText(dialog, IDC_EDIT_TEXT_NOTES);
            house = GetText(dialog, IDC_EDIT_TEXT_HOUSE);
            branch = GetText(dialog, IDC_EDIT_TEXT_BRANCH);
            side = GetText(dialog, IDC_EDIT_TEXT_SIDE_TITLE);
            // Not all templates have these controls. Where they are missing the vector stays empty
            // and matches the empty expectation, so an unexpected or a lost control fails the
            // comparison.
            if (GetDlgItem(dialog, IDC_EDIT_TEXT_NAME)) {
                parts = {GetText(dialog, IDC_EDIT_TEXT_NAME), GetText(dialog, IDC_EDIT_TEXT_FATHER),
                         GetText(dialog, IDC_EDIT_TEXT_REAL_NAME)};
            }
            if (GetDlgItem(dialog, IDC_EDIT_TEXT_LINEAGE)) {
                combo = ComboItems(dialog, IDC_EDIT_TEXT_LINEAGE);
                selection = ComboSelection(dialog, IDC_EDIT_TEXT_LINEAGE);
            }
            // Without a predecessor only the button that makes a broken lineage is enabled; with
            // one it is the other two.
            if (GetDlgItem(dialog, IDC_EDIT_TEXT_MAKE_BROKEN)) {
                broken = {IsEnabled(dialog, IDC_EDIT_TEXT_MAKE_BROKEN), IsEnabled(dialog, IDC_EDIT_TEXT_EDIT_BROKEN),
                          IsEnabled(dialog, IDC_EDIT_TEXT_MAKE_NORMAL)};
            }
            okAtStart = IsEnabled(dialog, IDOK);
            // The side title is in all six templates, so one field serves to test how OK follows
            // changes.
            SetText(dialog, IDC_EDIT_TEXT_SIDE_TITLE, L"侧边二");
            okAfterChange = IsEnabled(dialog, IDOK);
            // Typing the loaded text back leaves nothing to save.
            SetText(dialog, IDC_EDIT_TEXT_SIDE_TITLE, L"侧边一");
            okChangedBack = IsEnabled(dialog, IDOK);
            // The side title is back to its loaded value and OK is disabled again; this change
            // enables it for the press that follows.
            SetText(dialog, IDC_EDIT_TEXT_NOTES, L"新的附注");
            PressOk(dialog);
        });
        EXPECT_EQ(c.shownText, text);
        EXPECT_EQ(L"附注", notes);
        EXPECT_EQ(L"长房", house);
        EXPECT_EQ(L"东支下", branch);
        EXPECT_EQ(L"侧边一", side);
        EXPECT_EQ(c.nameParts, parts);
        EXPECT_EQ(c.combo, combo);
        if (!c.combo.empty()) {
            EXPECT_EQ(1, selection) << "the record's lineage";
        }
        EXPECT_EQ(c.broken, broken);
        EXPECT_FALSE(okAtStart);
        EXPECT_TRUE(okAfterChange);
        EXPECT_FALSE(okChangedBack);

        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.stored, std::wstring(edit.puwen));
        EXPECT_EQ(L"新的附注", std::wstring(edit.notes));
        EXPECT_EQ(L"长房", std::wstring(edit.branchHouse));
        EXPECT_EQ(L"东支下", std::wstring(edit.branchLine));
        EXPECT_EQ(L"侧边一", std::wstring(edit.sideTitle));
        // The combo box was not touched, so the id must survive the way through its items.
        EXPECT_EQ(west_, edit.lineage);
        // Photos, junction and lineage were left alone, and a change of the notes must not raise
        // their flags.
        EXPECT_EQ(0, edit.photoChanged + edit.brokenChanged + edit.lineageChanged);
    }
}

// The limited templates take a text apart at its first three commas: name, father and real name go
// into fields of their own, the rest into the editor. OK joins the four again.
TEST_F(EditTextDialogTest, NamePartsAreSplitOffAndComposedAgain) {
    SetModes(kLimited);
    struct SplitCase {
        const wchar_t* stored;
        std::vector<std::wstring> shown;  // 22, 24, 23, the editor
        const wchar_t* composed;          // by OK without changes
    };
    // In the second case the real name is empty and its comma is kept, while the comma after 生子二
    // is past the third and stays in the editor. In the last case the only comma ends the name, so
    // 李四长子 is the rest and not the father.
    const SplitCase cases[] = {
        {L"张三，李四长子，张老三，生于道光年间", {L"张三", L"李四长子", L"张老三", L"生于道光年间"},
         L"张三，李四长子，张老三，生于道光年间"},
        {L"张三，李四长子，，生子二，长文", {L"张三", L"李四长子", L"", L"生子二，长文"},
         L"张三，李四长子，，生子二，长文"},
        // A missing comma leaves its part empty: the composed text has all three.
        {L"张三，李四长子", {L"张三", L"", L"", L"李四长子"}, L"张三，，，李四长子"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.stored));
        EditTextDialog edit;
        Fill(edit, c.stored);
        std::vector<std::wstring> shown;
        int result = Run(edit, IDD_EDIT_TEXT_LIMITED, [&](DWORD, HWND dialog) {
            shown = {GetText(dialog, IDC_EDIT_TEXT_NAME), GetText(dialog, IDC_EDIT_TEXT_FATHER),
                     GetText(dialog, IDC_EDIT_TEXT_REAL_NAME), GetText(dialog, IDC_EDIT_TEXT_TEXT)};
            // OK is disabled without a change; the command reaches it anyway.
            PostCommand(dialog, IDOK);
            // The dialog closes although nothing was changed, and the text is composed all the
            // same; that is how the third case gains its two commas.
            WaitUntil([&] { return !IsWindow(dialog); });
        });
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.composed, std::wstring(edit.puwen));
    }

    // Without 谱名 nothing is composed.
    EditTextDialog edit;
    // Still in the limited modes set at the top of the test, which this template needs.
    Fill(edit, L"张三，李四长子，张老三，生于道光年间");
    std::wstring balloon;
    bool stayed = false;
    // The result is not checked here: the driver leaves the dialog open, and the points of
    // interest are the balloon and that OK did not close it.
    Run(edit, IDD_EDIT_TEXT_LIMITED, [&](DWORD self, HWND dialog) {
        SetText(dialog, IDC_EDIT_TEXT_NAME, L"");
        Click(dialog, IDOK);
        balloon = WaitForBalloon(self);
        Dismiss(self);
        stayed = IsWindow(dialog) != FALSE;
    });
    EXPECT_EQ(L"请输入谱名！", balloon);
    EXPECT_TRUE(stayed);
}

// A text that fails to parse must give its message, leave the dialog open with the focus in the
// editor, and leave the caller's record as it was.
TEST_F(EditTextDialogTest, TextThatDoesNotParseKeepsTheDialogOpen) {
    struct ParseCase {
        UINT templateId;
        Modes modes;
        const wchar_t* typed;
        const wchar_t* predecessor;
        int error;
    };
    // The predecessor decides whether the father may be missing: the second text is accepted in
    // the template test above, where 李四 is the predecessor, and refused here without one. A
    // predecessor does not excuse a missing name, as the third case shows.
    const ParseCase cases[] = {
        {IDD_EDIT_TEXT, kPlain, L"张三", L"", ParseErrorNoName},
        // Only a broken-lineage text may go without its father.
        {IDD_EDIT_TEXT_SIMPLE, kPlain, L"张三，字子明", L"", ParseErrorNoFather},
        {IDD_EDIT_TEXT_SIMPLE_LAOPU, kOldBook, L"，李四长子", L"李四", ParseErrorNoName},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.typed));
        SetModes(c.modes);
        EditTextDialog edit;
        Fill(edit, L"张三，李四长子", c.predecessor);
        std::wstring message;
        bool stayed = false, focusInEditor = false;
        int result = Run(edit, c.templateId, [&](DWORD self, HWND dialog) {
            SetText(dialog, IDC_EDIT_TEXT_TEXT, c.typed);
            Click(dialog, IDOK);
            // The box has to be answered first, because the dialog is disabled beneath it and
            // cannot take the focus.
            message = TakeMessage(self);
            stayed = IsWindow(dialog) != FALSE;
            GUITHREADINFO info = {sizeof(info)};
            // Polled, because the focus moves only after the box has closed. GetGUIThreadInfo is
            // asked about the dialog's thread, since GetFocus would report only the calling
            // thread's own focus.
            focusInEditor = WaitUntil([&] {
                return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) &&
                       info.hwndFocus == GetDlgItem(dialog, IDC_EDIT_TEXT_TEXT);
            }, 5000);
        });
        EXPECT_EQ(ParseErrorText(c.error), message);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(focusInEditor);
        // The driver leaves the dialog open, so it ends as cancelled and not through the refused
        // OK.
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(L"张三，李四长子", std::wstring(edit.puwen));
    }
}

// A change made outside the text fields must enable OK by itself and raise its own flag: first the
// lineage, then a photo, each in a fresh dialog.
TEST_F(EditTextDialogTest, PhotosOrLineageAloneEnableOk) {
    SetModes(kOldBook);
    {
        EditTextDialog edit;
        Fill(edit, L"张三，李四长子");
        bool okAfterLineage = false;
        int result = Run(edit, IDD_EDIT_TEXT_LAOPU, [&](DWORD, HWND dialog) {
            // Item 0 is the eastern lineage, while Fill chose the western one, so this is a real
            // change.
            SelectComboItem(dialog, IDC_EDIT_TEXT_LINEAGE, 0);
            okAfterLineage = IsEnabled(dialog, IDOK);
            PressOk(dialog);
        });
        EXPECT_TRUE(okAfterLineage);
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(east_, edit.lineage);
        EXPECT_EQ(1, edit.lineageChanged);
    }
    EditTextDialog edit;
    Fill(edit, L"张三，李四长子");
    const unsigned char stored[] = {0xFF, 0xD8, 0xFF, 0xD9};
    // Only the second slot has content at the start; the driver then changes only the first, so a
    // mix-up of the slots would show in either one.
    edit.photo2.Assign(stored, sizeof stored);
    bool okAfterPhoto = false;
    int result = Run(edit, IDD_EDIT_TEXT_LAOPU, [&](DWORD self, HWND dialog) {
        Click(dialog, IDC_EDIT_TEXT_PHOTO);
        HWND photos = WaitForDialog(self, L"设置谱文相片", IDC_PHOTO_KEEP1);
        if (!photos) return;
        Click(photos, IDC_PHOTO_KEEP1);
        // The load button going grey shows that the photo dialog has handled the click, so OK is
        // not pressed too early.
        WaitUntil([&] { return !IsEnabled(photos, IDC_PHOTO_LOAD1); });
        Click(photos, IDOK);
        // The edit dialog can enable its OK only after the photo dialog has closed and returned to
        // it, hence the wait.
        okAfterPhoto = WaitUntil([&] { return IsEnabled(dialog, IDOK); });
        PressOk(dialog);
    });
    EXPECT_TRUE(okAfterPhoto);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1, edit.photoChanged);
    // This choice is stored as a single byte 1 in place of a picture. The size is asserted first,
    // because an empty slot has no data[0] to read.
    ASSERT_EQ(1u, edit.photo1.size);
    EXPECT_EQ(0x01, edit.photo1.data[0]);
    // The slot the user left alone keeps its bytes.
    ASSERT_EQ(sizeof stored, edit.photo2.size);
    EXPECT_EQ(0, memcmp(stored, edit.photo2.data, sizeof stored));
}

// Goes through the three buttons in one dialog: the junction is edited, cleared, then entered
// anew. The order matters, since the empty fields of the second junction dialog prove that
// clearing also removed the edit made before.
TEST_F(EditTextDialogTest, BrokenLineageButtonsChangeTheJunction) {
    SetModes(kPlain);
    EditTextDialog edit;
    Fill(edit, L"张三，李四长子", L"李四");
    std::vector<std::wstring> junctionShown, emptyJunction;
    std::vector<bool> afterNormal, afterBroken;
    int result = Run(edit, IDD_EDIT_TEXT_SIMPLE, [&](DWORD self, HWND dialog) {
        // Order of the states: make broken, edit broken, make normal, OK.
        auto buttons = [&] {
            return std::vector<bool>{IsEnabled(dialog, IDC_EDIT_TEXT_MAKE_BROKEN),
                                     IsEnabled(dialog, IDC_EDIT_TEXT_EDIT_BROKEN),
                                     IsEnabled(dialog, IDC_EDIT_TEXT_MAKE_NORMAL), IsEnabled(dialog, IDOK)};
        };
        // 修改断代前辈 shows the junction as it is.
        Click(dialog, IDC_EDIT_TEXT_EDIT_BROKEN);
        HWND junction = WaitForDialog(self, L"定位断代谱文衔接点", IDC_JUNCTION_PREDECESSOR);
        if (!junction) return;
        junctionShown = {GetText(junction, IDC_JUNCTION_GENERATION1), GetText(junction, IDC_JUNCTION_PREDECESSOR),
                         GetText(junction, IDC_JUNCTION_GENERATION2)};
        // Changes 3 to 4 only to have an edit that clearing must discard; the 4 must not turn up
        // in the later dialog or in the result.
        SetText(junction, IDC_JUNCTION_GENERATION1, L"4");
        Click(junction, IDOK);
        WaitUntil([&] { return !IsWindow(junction); });

        // Sent and not posted, so the handler has finished when the call returns and the states
        // can be read at once. The buttons that run the junction dialog cannot be sent a click
        // like this: the call would not return until that dialog had ended.
        SendMessageW(GetDlgItem(dialog, IDC_EDIT_TEXT_MAKE_NORMAL), BM_CLICK, 0, 0);
        afterNormal = buttons();

        Click(dialog, IDC_EDIT_TEXT_MAKE_BROKEN);
        junction = WaitForDialog(self, L"定位断代谱文衔接点", IDC_JUNCTION_PREDECESSOR);
        if (!junction) return;
        emptyJunction = {GetText(junction, IDC_JUNCTION_GENERATION1), GetText(junction, IDC_JUNCTION_PREDECESSOR),
                         GetText(junction, IDC_JUNCTION_GENERATION2)};
        SetText(junction, IDC_JUNCTION_GENERATION1, L"2");
        SetText(junction, IDC_JUNCTION_PREDECESSOR, L"王五");
        SetText(junction, IDC_JUNCTION_GENERATION2, L"6");
        Click(junction, IDOK);
        WaitUntil([&] { return !IsWindow(junction); });
        // The junction window is gone before the handler that ran it has finished. This empty
        // message is answered once the dialog's thread handles messages again, so the button
        // states read next are the updated ones.
        SendMessageW(dialog, WM_NULL, 0, 0);
        afterBroken = buttons();
        PressOk(dialog);
    });
    EXPECT_EQ(std::vector<std::wstring>({L"3", L"李四", L"5"}), junctionShown);
    // OK stays enabled in both states, because the junction differs from the loaded one each time.
    EXPECT_EQ(std::vector<bool>({true, false, false, true}), afterNormal);
    EXPECT_EQ(std::vector<std::wstring>({L"", L"", L""}), emptyJunction);
    EXPECT_EQ(std::vector<bool>({false, true, true, true}), afterBroken);
    EXPECT_EQ(IDOK, result);
    // The values of the last junction dialog, 2 and 6, not the loaded 3 and 5.
    EXPECT_EQ(2, edit.generation1);
    EXPECT_EQ(L"王五", std::wstring(edit.predecessor));
    EXPECT_EQ(6, edit.generation2);
    EXPECT_EQ(1, edit.brokenChanged);
}

// Making the text normal has to reach the caller on OK: both generations become 0 and the
// predecessor empty. The text names a father, which it needs once it is no longer a broken-lineage
// text.
TEST_F(EditTextDialogTest, NormalTextClearsTheJunction) {
    SetModes(kOldBook);
    EditTextDialog edit;
    Fill(edit, L"张三，李四长子", L"李四");
    int result = Run(edit, IDD_EDIT_TEXT_SIMPLE_LAOPU, [&](DWORD, HWND dialog) {
        Click(dialog, IDC_EDIT_TEXT_MAKE_NORMAL);
        // The button's effect is awaited, because OK is disabled until the junction has changed.
        WaitUntil([&] { return IsEnabled(dialog, IDOK); });
        PressOk(dialog);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0, edit.generation1);
    EXPECT_EQ(L"", std::wstring(edit.predecessor));
    EXPECT_EQ(0, edit.generation2);
}

// What the dialog's callback reported. The owner stays null until the callback has run.
struct AddedLineage {
    void* owner = nullptr;
    int id = 0;
    int start = 0;
    std::wstring name;
};

// The owner pointer is the AddedLineage itself, passed through the dialog untyped. It is also
// stored, so the test can tell that the callback ran and got the pointer it had set.
void RecordAddedLineage(void* owner, int id, int start, const wchar_t* name) {
    AddedLineage* added = static_cast<AddedLineage*>(owner);
    added->owner = owner;
    added->id = id;
    added->start = start;
    // Copied into a string of its own, so the check after the dialog does not rely on the caller's
    // buffer.
    added->name = name;
}

// A lineage added from within the dialog must be written to the data file, selected in the combo
// box, returned as the record's lineage and reported to the owner, all with the same id.
TEST_F(EditTextDialogTest, AddedLineageIsChosenAndTheOwnerTold) {
    SetModes(kLimited);
    EditTextDialog edit;
    Fill(edit, L"张三，李四长子，张老三，生于道光年间");
    AddedLineage added;
    // Both are set before the dialog runs, as the callback comes while it is open.
    edit.owner = &added;
    edit.lineageAdded = &RecordAddedLineage;
    std::vector<std::wstring> combo;
    int selection = -1;
    bool okEnabled = false;
    int result = Run(edit, IDD_EDIT_TEXT_LIMITED_TOP, [&](DWORD self, HWND dialog) {
        Click(dialog, IDC_EDIT_TEXT_ADD_LINEAGE);
        HWND lineage = WaitForDialog(self, L"添加世系信息", IDC_LINEAGE_NAME);
        if (!lineage) return;
        // Follows the two lineages of the fixture, which cover generations 1 to 10.
        SetText(lineage, IDC_LINEAGE_START, L"11");
        SetText(lineage, IDC_LINEAGE_NAME, L"南支");
        Click(lineage, IDOK);
        WaitUntil([&] { return !IsWindow(lineage); });
        // As in the junction test, this waits until the handler behind the closed dialog has added
        // and selected the item.
        SendMessageW(dialog, WM_NULL, 0, 0);
        combo = ComboItems(dialog, IDC_EDIT_TEXT_LINEAGE);
        selection = ComboSelection(dialog, IDC_EDIT_TEXT_LINEAGE);
        okEnabled = IsEnabled(dialog, IDOK);
        PressOk(dialog);
    });
    // The new item shows the name alone, unlike the items read at the start.
    EXPECT_EQ(std::vector<std::wstring>({L"【1－5世】东支", L"【6－10世】西支", L"南支"}), combo);
    // The new item is third, after the two of the fixture, and was selected without the user
    // choosing it.
    EXPECT_EQ(2, selection);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(IDOK, result);
    // Read back from the file itself, so the row must be stored there and not only shown. The
    // count is asserted before rows[2] is used.
    const std::vector<appfixture::Lineage> rows = appfixture::Lineages(path_);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(rows[2].id, edit.lineage);
    EXPECT_EQ(1, edit.lineageChanged);
    EXPECT_EQ(&added, added.owner);
    EXPECT_EQ(rows[2].id, added.id);
    EXPECT_EQ(11, added.start);
    EXPECT_EQ(L"南支", added.name);
}

// Each check box must switch its own flag of the editor and leave the others alone. The flags are
// compared as whole values, so a flag too many fails as well.
TEST_F(EditTextDialogTest, CheckBoxesToggleTheEditorsConversions) {
    SetModes(kPlain);
    EditTextDialog edit;
    Fill(edit, L"张三，李四长子");
    EntryInputFlags before = 0, afterDigits = 0, afterSpaces = 0, afterSecondClick = 0;
    std::wstring typed;
    Run(edit, IDD_EDIT_TEXT, [&](DWORD, HWND dialog) {
        HWND text = GetDlgItem(dialog, IDC_EDIT_TEXT_TEXT);
        before = EntryEdit::GetFlags(text);
        // A sent click returns after the check box has been handled, so the flags can be read
        // without waiting.
        SendMessageW(GetDlgItem(dialog, IDC_EDIT_TEXT_DIGITS), BM_CLICK, 0, 0);
        afterDigits = EntryEdit::GetFlags(text);
        SendMessageW(GetDlgItem(dialog, IDC_EDIT_TEXT_NO_SPACES), BM_CLICK, 0, 0);
        afterSpaces = EntryEdit::GetFlags(text);
        // The loaded text is removed first, so that what is read back consists only of the typed
        // characters.
        SetText(dialog, IDC_EDIT_TEXT_TEXT, L"");
        // Typed one by one, because the conversions are tested on typing: 1 and 2 become 一 and 二,
        // each digit by itself and not as the number twelve, and the space is dropped.
        TypeChars(text, L"生于12 年");
        typed = GetText(dialog, IDC_EDIT_TEXT_TEXT);
        SendMessageW(GetDlgItem(dialog, IDC_EDIT_TEXT_DIGITS), BM_CLICK, 0, 0);
        afterSecondClick = EntryEdit::GetFlags(text);
    });
    EXPECT_EQ(kEntryTextFlags, before);
    EXPECT_EQ(kEntryTextFlags | kInputDigitsToChinese, afterDigits);
    EXPECT_EQ(kEntryTextFlags | kInputDigitsToChinese | kInputRefuseSpaces, afterSpaces);
    EXPECT_EQ(L"生于一二年", typed);
    // The second click takes back only the digit conversion; the refusal of spaces set in between
    // remains.
    EXPECT_EQ(kEntryTextFlags | kInputRefuseSpaces, afterSecondClick);
}

// Keeps pictures of two templates filled with longer texts. The pictures are not compared with
// anything; the test fails only if a dialog does not appear.
TEST_F(EditTextDialogTest, Screenshots) {
    struct ShotCase {
        UINT templateId;
        Modes modes;
        const wchar_t* text;
        const wchar_t* name;
    };
    const ShotCase cases[] = {
        {IDD_EDIT_TEXT_LIMITED_TOP, kLimited, L"张三，李四长子，张老三，生于清道光十二年壬辰三月初六日※葬本村后山",
         L"edit-text-1008"},
        {IDD_EDIT_TEXT_SIMPLE_LAOPU, kOldBook,
         L"世昌，德茂长子，字永兴，号松亭。生于清道光十二年壬辰三月初六日辰时，殁于光绪二十年甲午九月十二日。",
         L"edit-text-1009"},
    };
    for (const ShotCase& c : cases) {
        SetModes(c.modes);
        EditTextDialog edit;
        // No predecessor is given, so these are ordinary records without a junction.
        Fill(edit, c.text);
        bool shown = false;
        Run(edit, c.templateId, [&](DWORD, HWND dialog) {
            // Set inside the driver, which Run calls only once the dialog has been found.
            shown = true;
            inprocess::KeepScreenshot(dialog, c.name);
        });
        EXPECT_TRUE(shown);
    }
}

}  // namespace
