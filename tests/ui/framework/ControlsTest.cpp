// Control wrappers, the numbers-only edit, the balloon tip and the window
// utilities, on real controls.

#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/ModuleState.h"
#include "support/TestSupport.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/Controls.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/WindowBase.h"

namespace {

// ---------------------------------------------------------------- TreeCtrl

class TreeCtrlTest : public ::testing::Test {
protected:
    // Builds two roots: A holds A1 (with A1a under it) and A2, and B holds B1. The data values 1
    // to 6 follow the order from top to bottom, so a dump shows at once which item went where.
    void SetUp() override {
        ASSERT_TRUE(InitCommonControlsClasses(ICC_TREEVIEW_CLASSES));
        host_ = fwtest::CreateHost(L"tree host", WS_POPUP, 0, 0, 300, 300, nullptr,
                                   [this](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
                                       if (message == WM_NOTIFY) {
                                           const NMTREEVIEWW* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
                                           // The host gets the tree's notifications as its parent.
                                           // For a deletion itemOld.lParam is the data the item
                                           // held at that moment, so the list shows whether an
                                           // owner would have been told to release it.
                                           if (nm->hdr.code == TVN_DELETEITEMW) deletedData_.push_back(nm->itemOld.lParam);
                                       }
                                       return false;
                                   });
        HWND tree = fwtest::CreateChild(host_, WC_TREEVIEWW, L"", TVS_HASBUTTONS | TVS_HASLINES, 0, 0, 300,
                                        300, 1);
        ASSERT_TRUE(tree_.Attach(tree));
        a_ = Insert(L"A 甲", 1, TVI_ROOT);
        a1_ = Insert(L"A1 乙", 2, a_);
        a1a_ = Insert(L"A1a", 3, a1_);
        a2_ = Insert(L"A2", 4, a_);
        b_ = Insert(L"B 丙", 5, TVI_ROOT);
        b1_ = Insert(L"B1", 6, b_);
    }
    // Destroying the host destroys the tree too, and its deletions can still reach the handler,
    // which writes to deletedData_. The fixture's members are alive during TearDown, so that write
    // has a place to go.
    void TearDown() override { DestroyWindow(host_); }

    // TVI_LAST puts the item behind its siblings, so the order of the calls is the order in the
    // tree.
    HTREEITEM Insert(const wchar_t* text, LPARAM data, HTREEITEM parent) {
        return tree_.InsertItem(TVIF_TEXT | TVIF_PARAM, text, 0, 0, 0, 0, data, parent, TVI_LAST);
    }
    HTREEITEM Child(HTREEITEM item) { return TreeView_GetChild(tree_.GetHwnd(), item); }
    HTREEITEM Next(HTREEITEM item) { return TreeView_GetNextSibling(tree_.GetHwnd(), item); }
    // The tree as text: "name(data)[children]".
    std::wstring Dump(HTREEITEM first) {
        std::wstring out;
        // Siblings follow each other without a separator and children stand in brackets. The tree
        // of SetUp gives "A 甲(1)[A1 乙(2)[A1a(3)]A2(4)]B 丙(5)[B1(6)]".
        for (HTREEITEM item = first; item != nullptr; item = Next(item)) {
            out += tree_.GetItemText(item).c_str();
            out += L"(" + std::to_wstring(tree_.GetItemData(item)) + L")";
            if (HTREEITEM child = Child(item)) out += L"[" + Dump(child) + L"]";
        }
        return out;
    }
    std::wstring DumpAll() { return Dump(TreeView_GetRoot(tree_.GetHwnd())); }

    HWND host_ = nullptr;
    TreeCtrl tree_;
    HTREEITEM a_, a1_, a1a_, a2_, b_, b1_;
    std::vector<LPARAM> deletedData_;
};

// One call of the move callback. The old handle serves only for comparison, as its item is deleted
// in the move.
struct MoveRecord {
    HTREEITEM oldItem, newParent, newItem;
};

// The context is the vector that the test passed to SetMoveCallback; it must outlive the moves.
void RecordMove(HTREEITEM oldItem, HTREEITEM newParent, HTREEITEM newItem, void* context) {
    static_cast<std::vector<MoveRecord>*>(context)->push_back({oldItem, newParent, newItem});
}

// The three targets are a child of the item, a grandchild and the item itself. The unchanged dump
// and the empty list show that the refusal comes before anything is copied or reported.
TEST_F(TreeCtrlTest, MoveIntoItsOwnSubtreeIsRefused) {
    std::wstring before = DumpAll();
    std::vector<MoveRecord> moves;
    tree_.SetMoveCallback(&RecordMove, &moves);
    EXPECT_EQ(tree_.MoveItem(a_, a1_, TVI_LAST), nullptr);
    EXPECT_EQ(tree_.MoveItem(a_, a1a_, TVI_FIRST), nullptr);
    EXPECT_EQ(tree_.MoveItem(a_, a_, TVI_LAST), nullptr);
    EXPECT_EQ(DumpAll(), before);
    EXPECT_TRUE(moves.empty());
}

TEST_F(TreeCtrlTest, MoveCarriesTheSubtreeAndItsData) {
    std::vector<MoveRecord> moves;
    tree_.SetMoveCallback(&RecordMove, &moves);
    // Expanded first, so that the last check has a state that could have been carried along.
    TreeView_Expand(tree_.GetHwnd(), a_, TVE_EXPAND);
    HTREEITEM moved = tree_.MoveItem(a_, b_, TVI_LAST);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(DumpAll(), L"B 丙(5)[B1(6)A 甲(1)[A1 乙(2)[A1a(3)]A2(4)]]");
    // One report for each of the four items of the subtree: A, A1, A1a and A2.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].oldItem, a_);
    EXPECT_EQ(moves[0].newParent, b_);
    EXPECT_EQ(moves[0].newItem, moved);
    EXPECT_EQ(moves[1].oldItem, a1_);
    // The parent reported for A1 is the new handle of A, so a parent has its new item before its
    // children are moved.
    EXPECT_EQ(moves[1].newParent, moved);
    // The deletions of the old items released nothing: their data was cleared first.
    EXPECT_EQ(deletedData_, (std::vector<LPARAM>{0, 0, 0, 0}));
    // Expansion stays with the old place.
    EXPECT_EQ(tree_.GetItemState(moved, TVIS_EXPANDED), 0u);
}

// The first four calls name the place where the item already stands: as last child, as first
// child, behind its present neighbour, and as last root with a null parent for the root. They
// return the item's own handle and report no move, so handles held elsewhere stay good.
TEST_F(TreeCtrlTest, MoveToWhereItStandsChangesNothing) {
    std::vector<MoveRecord> moves;
    tree_.SetMoveCallback(&RecordMove, &moves);
    EXPECT_EQ(tree_.MoveItem(a2_, a_, TVI_LAST), a2_);
    EXPECT_EQ(tree_.MoveItem(a1_, a_, TVI_FIRST), a1_);
    EXPECT_EQ(tree_.MoveItem(a2_, a_, a1_), a2_);
    EXPECT_EQ(tree_.MoveItem(b_, nullptr, TVI_LAST), b_);
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(deletedData_.empty());
    // A real move within the same parent.
    HTREEITEM moved = tree_.MoveItem(a1_, a_, a2_);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Dump(Child(a_)), L"A2(4)A1 乙(2)[A1a(3)]");
}

// The text may stand anywhere in an item's text: "1" finds "A1". The search goes from top to
// bottom and starts behind the given item, so from A1 the same text finds A1a, and "B1" is not
// found from B1 itself.
TEST_F(TreeCtrlTest, FindByTextWalksForwardWithoutWrapping) {
    EXPECT_EQ(tree_.FindItemByText(L"1", a_), a1_);
    EXPECT_EQ(tree_.FindItemByText(L"1", a1_), a1a_);
    EXPECT_EQ(tree_.FindItemByText(L"B", a2_), b_);
    EXPECT_EQ(tree_.FindItemByText(L"A", b_), nullptr);
    EXPECT_EQ(tree_.FindItemByText(L"B1", b1_), nullptr);   // the last item
    EXPECT_EQ(tree_.FindItemByText(L"丙", a_), b_);
    EXPECT_EQ(tree_.FindItemByText(nullptr, a_), nullptr);
    EXPECT_EQ(tree_.FindItemByText(L"A", nullptr), nullptr);
}

// Levels count from 0 at the roots, and the depth counts the levels below an item: A has A1 and
// under it A1a, so 2, while A2 has no children, so 0. A first child such as A1 has no previous
// sibling and gives its parent.
TEST_F(TreeCtrlTest, LevelsDepthsAndNeighbours) {
    EXPECT_EQ(tree_.GetLevel(TVI_ROOT), 0);
    EXPECT_EQ(tree_.GetLevel(a_), 0);
    EXPECT_EQ(tree_.GetLevel(a1a_), 2);
    EXPECT_EQ(tree_.SubtreeDepth(a_), 2);
    EXPECT_EQ(tree_.SubtreeDepth(b_), 1);
    EXPECT_EQ(tree_.SubtreeDepth(a2_), 0);
    EXPECT_EQ(tree_.GetPreviousOrParent(a2_), a1_);
    EXPECT_EQ(tree_.GetPreviousOrParent(a1_), a_);
    tree_.ExpandAll(a_);
    // A1 lies below the item passed to ExpandAll, so this shows that the call reaches the whole
    // subtree and not just its top.
    EXPECT_NE(tree_.GetItemState(a1_, TVIS_EXPANDED), 0u);
    tree_.CollapseAll(a_);
    EXPECT_EQ(tree_.GetItemState(a_, TVIS_EXPANDED), 0u);
}

TEST_F(TreeCtrlTest, LongTextsAreReadWhole) {
    // 700 characters are far more than MAX_PATH (260), so reading through a short fixed buffer
    // would cut the text.
    std::wstring longText(700, L'谱');
    HTREEITEM item = Insert(longText.c_str(), 9, b_);
    EXPECT_EQ(std::wstring(tree_.GetItemText(item).c_str()), longText);
}

// ---------------------------------------------------------------- NumericEdit

class NumericEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = fwtest::CreateHost(L"edit host", WS_POPUP, 0, 0, 300, 100);
        edit_ = fwtest::CreateChild(host_, L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL, 0, 0, 200, 24, 1);
    }
    void TearDown() override { DestroyWindow(host_); }

    // Sends the characters straight to the edit's window procedure. It needs neither the focus nor
    // a message loop, and the text can be checked as soon as it returns; SendKeys goes the long
    // way through the input queue.
    void Type(const std::wstring& keys) {
        for (wchar_t ch : keys) SendMessageW(edit_, WM_CHAR, ch, 1);
    }
    std::wstring Text() { return fwtest::WindowText(edit_); }
    void PutNumberOnTheClipboard() {
        ASSERT_TRUE(OpenClipboard(host_));
        EmptyClipboard();
        // Six bytes hold the two digits and the terminating zero at 2 bytes each. The block must
        // be movable for the clipboard.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
        memcpy(GlobalLock(block), L"99", 6);
        GlobalUnlock(block);
        // From here the system owns the block, so it is not freed.
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }

    HWND host_ = nullptr;
    HWND edit_ = nullptr;
};

// Two decimals and three digits before the point. Of "1234" the 4 is dropped, of ".456" the 6, and
// of "x." both the letter and the second point. A minus typed at the start is taken once; the
// second is dropped.
TEST_F(NumericEditTest, TypingKeepsTheNumberWithinItsLimits) {
    ASSERT_TRUE(NumericEdit::Attach(edit_, 2, 3));
    Type(L"1234");
    EXPECT_EQ(Text(), L"123");
    Type(L".456");
    EXPECT_EQ(Text(), L"123.45");
    Type(L"x.");
    EXPECT_EQ(Text(), L"123.45");
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    Type(L"-");
    EXPECT_EQ(Text(), L"-123.45");
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    Type(L"-");
    EXPECT_EQ(Text(), L"-123.45");
    // Backspace and control characters pass.
    SendMessageW(edit_, EM_SETSEL, 7, 7);
    // The caret stands at the end, 7 being the length of "-123.45". Three backspaces take away 5,
    // 4 and the point.
    Type(L"\b\b\b");
    EXPECT_EQ(Text(), L"-123");
}

TEST_F(NumericEditTest, MinusOnlyInFront) {
    ASSERT_TRUE(NumericEdit::Attach(edit_, 0, -1));
    Type(L"12");
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    Type(L"-");
    EXPECT_EQ(Text(), L"-12");
    // Behind the existing minus and before the 1, a further minus is dropped.
    SendMessageW(edit_, EM_SETSEL, 1, 1);
    Type(L"-");
    EXPECT_EQ(Text(), L"-12");
    // Integers only: no point at all.
    SendMessageW(edit_, EM_SETSEL, 3, 3);
    // The point is dropped but the 5 behind it is still taken, at the caret after "-12".
    Type(L".5");
    EXPECT_EQ(Text(), L"-125");
}

// The typed digit replaces the selection, so the selected digits must not count against the limit
// of three. If they did, the 9 would be refused and "123" would stay.
TEST_F(NumericEditTest, TypedOverASelectionCountsTheRemainingText) {
    ASSERT_TRUE(NumericEdit::Attach(edit_, 0, 3));
    Type(L"123");
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    Type(L"9");
    EXPECT_EQ(Text(), L"9");
}

TEST_F(NumericEditTest, FullWidthPointCountsAsAPoint) {
    ASSERT_TRUE(NumericEdit::Attach(edit_, 1, -1));
    // The ideographic full stop, which a Chinese keyboard layout gives for the point key, is
    // stored as a plain point.
    Type(L"3。5");
    EXPECT_EQ(Text(), L"3.5");
}

// Text set by the program is either refused whole or has its surplus decimals cut off. Each edit
// starts with "7", so "7" in the expected column means refused: a letter, a minus in the middle,
// or too many digits before the point. "12.345" becomes "12.34", and "-123.4" passes a limit of 3
// because the minus is not counted as a digit.
TEST_F(NumericEditTest, SetTextIsCheckedAndCut) {
    struct Case {
        int decimals, maxDigits;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {2, -1, L"12.345", L"12.34"}, {2, -1, L"1a", L"7"},      {0, -1, L"12.5", L"12"},
        {2, 3, L"1234", L"7"},        {2, 3, L"-123.4", L"-123.4"}, {2, 3, L"1234.5", L"7"},
        {2, -1, L"", L""},            {2, -1, L"1-2", L"7"},
    };
    for (const Case& c : cases) {
        // A new edit for each case, so that the "7" of a refusal cannot come from the case before.
        HWND edit = fwtest::CreateChild(host_, L"EDIT", L"7", 0, 0, 30, 100, 20, 2);
        ASSERT_TRUE(NumericEdit::Attach(edit, c.decimals, c.maxDigits));
        SetWindowTextW(edit, c.text);
        EXPECT_EQ(fwtest::WindowText(edit), c.expected) << testsupport::Utf8(c.text);
        DestroyWindow(edit);
    }
}

TEST_F(NumericEditTest, PastingAndTheContextMenuAreSwallowed) {
    ASSERT_TRUE(NumericEdit::Attach(edit_, 0, -1));
    PutNumberOnTheClipboard();
    // Read back first: only with a number on the clipboard does the empty edit below show that the
    // paste was swallowed.
    String clip;
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ(std::wstring(clip.c_str()), L"99");
    SendMessageW(edit_, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), L"");
}

// Presses the held keys, then the key, and releases them in that order afterwards. One SendInput
// call keeps the sequence together, so no other input comes between a modifier and its key. The
// input goes to the window with the keyboard focus, which the caller must have set.
void SendKeys(std::initializer_list<WORD> held, WORD key) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD vk : held) add(vk, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    for (WORD vk : held) add(vk, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The edit control pastes on Shift+Insert by itself, without WM_PASTE. Each
// paste key is followed by a typed digit, which shows when the keys before it
// were handled.
TEST_F(NumericEditTest, PastingByKeysIsSwallowedToo) {
    ASSERT_TRUE(NumericEdit::Attach(edit_, 0, -1));
    PutNumberOnTheClipboard();
    // Input from SendInput reaches the foreground window, so the host has to be shown and active
    // first.
    ShowWindow(host_, SW_SHOW);
    ASSERT_TRUE(fwtest::Activate(host_));
    SetFocus(edit_);
    const struct {
        const char* name;
        WORD held;
        WORD key;
    } pastes[] = {{"Shift+Insert", VK_SHIFT, VK_INSERT}, {"Ctrl+V", VK_CONTROL, 'V'}};
    std::wstring typed;
    for (const auto& paste : pastes) {
        SendKeys({paste.held}, paste.key);
        SendKeys({}, '5');
        // The expected text is "5" after the first paste key and "55" after the second; a paste
        // that got through would add "99".
        typed += L"5";
        const DWORD end = GetTickCount() + 5000;
        // The keys arrive through the message queue, so the loop dispatches messages until the
        // digit shows or 5 seconds have passed. Waiting at most 50 ms at a time keeps the deadline
        // in view when no message comes.
        while (Text().size() < typed.size() && GetTickCount() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            fwtest::PumpPending();
        }
        EXPECT_EQ(Text(), typed) << paste.name;
    }
}

// Attach refuses a window that is not an edit, and a null handle. On a real edit it takes the
// input context away, so that an input method cannot put in text past the check of single
// characters.
TEST_F(NumericEditTest, OnlyEditsAndWithoutTheInputMethod) {
    HWND button = fwtest::CreateChild(host_, L"BUTTON", L"b", 0, 0, 40, 50, 20, 3);
    EXPECT_FALSE(NumericEdit::Attach(button, 0, -1));
    EXPECT_FALSE(NumericEdit::Attach(nullptr, 0, -1));
    ASSERT_TRUE(NumericEdit::Attach(edit_, 0, -1));
    HIMC context = ImmGetContext(edit_);
    EXPECT_EQ(context, nullptr);
    if (context != nullptr) ImmReleaseContext(edit_, context);
}

// ---------------------------------------------------------------- combo and list

TEST(ComboAndListTest, ItemTextKeepsDataAndSelection) {
    HWND host = fwtest::CreateHost(L"combo host", WS_POPUP, 0, 0, 300, 300);
    HWND combo = fwtest::CreateChild(host, L"COMBOBOX", L"", CBS_DROPDOWNLIST, 0, 0, 200, 200, 1);
    ComboBox box(combo);
    for (int i = 0; i < 3; ++i) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(i == 0 ? L"零" : i == 1 ? L"一" : L"二"));
        // The data 100 to 102 differ from the indexes 0 to 2, so mixing the two up would show.
        SendMessageW(combo, CB_SETITEMDATA, i, 100 + i);
    }
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // A combo box has no message to change an item's text; the item must be deleted and inserted
    // again, which by itself loses its data and the selection. Both are therefore checked
    // afterwards.
    EXPECT_TRUE(box.SetItemText(1, L"壹"));
    EXPECT_FALSE(box.SetItemText(3, L"x"));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 101);
    wchar_t text[16] = {};
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"壹");
    EXPECT_EQ(box.FindItemData(102), 2);
    // The search starts behind the given index and does not wrap: 100 belongs to item 0, so
    // starting at 0 misses it. A negative index such as -5 searches from the first item.
    EXPECT_EQ(box.FindItemData(100, 0), -1);
    EXPECT_EQ(box.FindItemData(100, -5), 0);

    HWND list = fwtest::CreateChild(host, L"LISTBOX", L"", 0, 0, 0, 100, 100, 2);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"宗谱录入"));
    String item;
    ListBox(list).GetText(0, item);
    EXPECT_EQ(std::wstring(item.c_str()), L"宗谱录入");
    DestroyWindow(host);
}

TEST(ComboAndListTest, OwnerDrawnComboIsDrawnByItsParent) {
    HWND host = fwtest::CreateHost(L"owner draw", WS_POPUP, 0, 0, 300, 300);
    HWND combo = fwtest::CreateChild(host, L"COMBOBOX", L"",
                                     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 0, 200, 200, 1);
    // The index -1 asks for the height of the selection field instead of that of a list item.
    LRESULT before = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    SetComboItemHeight(combo, 40);
    LRESULT after = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    EXPECT_NE(after, before);
    // Wine reports the field with its 2-pixel frame.
    EXPECT_TRUE(after == 40 || (testsupport::IsWine() && after == 42)) << after;
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"项目"));
    for (bool selected : {true, false}) {
        // The canvas starts in a colour unlike the expected backgrounds, so a pixel left unpainted
        // fails the checks. The test sends the host a made-up draw request for this canvas, which
        // makes the result independent of what is on the screen.
        fwtest::Canvas canvas(200, 24, RGB(1, 2, 3));
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = 1;
        item.itemID = 0;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.hwndItem = combo;
        item.hDC = canvas.dc;
        SetRect(&item.rcItem, 0, 0, 200, 24);
        EXPECT_EQ(SendMessageW(host, WM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&item)), 0);
        COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        EXPECT_EQ(canvas.Pixel(1, 1), background) << selected;
        // (199, 23) is the last pixel inside the 200 by 24 rectangle, so the background must reach
        // the far corner as well.
        EXPECT_EQ(canvas.Pixel(199, 23), background) << selected;
        // The text is written from 5 pixels in.
        COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        bool sawText = false;
        for (int x = 5; x < 60 && !sawText; ++x)
            for (int y = 0; y < 24 && !sawText; ++y) sawText = canvas.Pixel(x, y) == text;
        EXPECT_TRUE(sawText) << selected;
    }
    DestroyWindow(host);
}

// ---------------------------------------------------------------- balloon tip

class BalloonTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = fwtest::CreateHost(L"balloon host", WS_POPUP | WS_VISIBLE | WS_CAPTION, 400, 300, 300, 150);
        edit_ = fwtest::CreateChild(host_, L"EDIT", L"", WS_BORDER, 10, 10, 200, 24, 1);
        // Activation arrives from the X server a little later; a balloon
        // shown before it settles would go with the activation messages.
        for (int attempt = 0; attempt < 10; ++attempt) {
            fwtest::Activate(host_);
            SetFocus(edit_);
            fwtest::Pump(150);
            // Goes on once both focus and activation have settled; ten attempts of 150 ms wait
            // about a second and a half.
            if (GetFocus() == edit_ && GetActiveWindow() == host_) break;
        }
    }
    void TearDown() override {
        // The balloon goes first, while the control it points at still exists. host_ is null when
        // a test has destroyed the host itself.
        HideBalloonTip();
        if (host_) DestroyWindow(host_);
    }
    static RECT Work() {
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return work;
    }
    HWND host_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(BalloonTest, ShowsItsMessageWithoutTakingTheFocus) {
    ShowBalloonTip(edit_, L"请输入谱名！", 0, nullptr);
    HWND tip = GetBalloonTipWindow();
    ASSERT_NE(tip, nullptr);
    wchar_t name[64] = {};
    GetClassNameW(tip, name, 64);
    EXPECT_STREQ(name, L"ORBLIB_BALLOONMSG_TIP_CLASS");
    EXPECT_EQ(fwtest::WindowText(tip), L"请输入谱名！");
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(GetFocus(), edit_);
    // The pointer's tip touches the control's centre; the window ends 10 below it.
    RECT control, window;
    GetWindowRect(edit_, &control);
    GetWindowRect(tip, &window);
    EXPECT_EQ(window.bottom, (control.top + control.bottom) / 2 + 10);
    // The next balloon replaces it.
    ShowBalloonTip(edit_, L"第二条", 0, nullptr);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(fwtest::WindowText(GetBalloonTipWindow()), L"第二条");
    HideBalloonTip();
    EXPECT_EQ(GetBalloonTipWindow(), nullptr);
    // Nothing for an empty text or no control.
    ShowBalloonTip(edit_, L"", 0, nullptr);
    ShowBalloonTip(nullptr, L"x", 0, nullptr);
    EXPECT_EQ(GetBalloonTipWindow(), nullptr);
}

// The time-out of 1 is in seconds: after 400 ms the balloon must still be there, and after 1600 ms
// in all it must be gone. The wide margins allow for a slow machine.
TEST_F(BalloonTest, GoesAtItsTimeOut) {
    ShowBalloonTip(edit_, L"一秒", 1, nullptr);
    ASSERT_NE(GetBalloonTipWindow(), nullptr);
    fwtest::Pump(400);
    EXPECT_NE(GetBalloonTipWindow(), nullptr);
    fwtest::Pump(1200);
    EXPECT_EQ(GetBalloonTipWindow(), nullptr);
}

// A balloon normally lies to the left of its point, with the pointer near its right end. 5 pixels
// from the left edge of the work area there is no room for that, so the pointer changes sides and
// the body starts 12 pixels inside the edge. At 600 pixels the window ends 12 pixels to the right
// of the point.
TEST_F(BalloonTest, PointerFlipsAtTheLeftEdgeAndTheBodyStaysInside) {
    RECT work = Work();
    struct Case {
        POINT at;
        bool pointerLeft;
    };
    const Case cases[] = {{{work.left + 5, work.top + 400}, true}, {{work.left + 600, work.top + 400}, false}};
    for (const Case& c : cases) {
        ShowBalloonTip(edit_, L"指针", 0, &c.at);
        HWND tip = GetBalloonTipWindow();
        ASSERT_NE(tip, nullptr);
        RECT window;
        GetWindowRect(tip, &window);
        // The lowest 25 pixels of the window belong to the pointer, so this is the height of the
        // body. The probes below lie 12 pixels under it, where the region contains nothing but the
        // pointer.
        int height = window.bottom - window.top - 25;
        int width = window.right - window.left;
        // GetWindowRgn copies into an existing region, so an empty one is made for it. Its
        // coordinates count from the window's corner, as the probes do.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(tip, region), ERROR);
        // A point just inside the pointer triangle at its end.
        bool left = PtInRegion(region, 35, height + 12) != FALSE;
        bool right = PtInRegion(region, width - 14, height + 12) != FALSE;
        DeleteObject(region);
        EXPECT_EQ(left, c.pointerLeft) << c.at.x;
        EXPECT_EQ(right, !c.pointerLeft) << c.at.x;
        if (c.pointerLeft) {
            EXPECT_EQ(window.left, work.left + 12);
        } else {
            EXPECT_EQ(window.right, c.at.x + 12);
        }
        HideBalloonTip();
    }
    // Near the top it is pushed down into the work area.
    POINT top = {work.left + 600, work.top + 5};
    // The balloon stands above its point, and with only 5 pixels of room there it would leave the
    // work area.
    ShowBalloonTip(edit_, L"顶部", 0, &top);
    RECT window;
    GetWindowRect(GetBalloonTipWindow(), &window);
    EXPECT_EQ(window.top, work.top + 10);
}

// Pumps messages after the key, since SendInput only queues it.
void PressKey(WORD key) {
    SendKeys({}, key);
    fwtest::Pump(150);
}

TEST_F(BalloonTest, KeysCloseIt) {
    ASSERT_TRUE(fwtest::Activate(host_));
    SetFocus(edit_);
    fwtest::Pump(200);
    // Without the foreground the real key presses would go to another window, and the checks would
    // say nothing about the balloon.
    ASSERT_EQ(GetForegroundWindow(), host_);
    ShowBalloonTip(edit_, L"按键", 0, nullptr);
    ASSERT_NE(GetBalloonTipWindow(), nullptr);
    PressKey(VK_TAB);
    EXPECT_EQ(GetBalloonTipWindow(), nullptr);
    // Tab closes the balloon and is swallowed, so the focus does not move on. The letter further
    // down closes it too but still reaches the edit.
    EXPECT_EQ(GetFocus(), edit_);
    ShowBalloonTip(edit_, L"按键", 0, nullptr);
    PressKey('A');
    EXPECT_EQ(GetBalloonTipWindow(), nullptr);
    EXPECT_EQ(fwtest::WindowText(edit_), L"a");
}

// When the window under it goes, the system may make the balloon the active
// window; the balloon goes then too, and the keys that it swallows while it
// shows (Enter, Tab, Esc, the arrows) reach the next window again.
TEST_F(BalloonTest, GoesWithTheWindowUnderItAndLeavesTheKeysToTheNext) {
    ASSERT_TRUE(fwtest::Activate(host_));
    SetFocus(edit_);
    fwtest::Pump(200);
    ShowBalloonTip(edit_, L"请输入谱名！", 0, nullptr);
    HWND tip = GetBalloonTipWindow();
    ASSERT_NE(tip, nullptr);
    DestroyWindow(host_);
    // Keeps TearDown from destroying the host a second time.
    host_ = nullptr;
    fwtest::Pump(300);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(GetBalloonTipWindow(), nullptr);

    HWND next = fwtest::CreateHost(L"next", WS_POPUP | WS_VISIBLE | WS_CAPTION, 400, 300, 300, 150);
    // ES_WANTRETURN makes Enter start a new line in the edit. If the key were still swallowed, the
    // text would be "ab".
    HWND lines = fwtest::CreateChild(next, L"EDIT", L"", WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 10, 10, 200, 60, 1);
    ASSERT_TRUE(fwtest::Activate(next));
    SetFocus(lines);
    fwtest::Pump(200);
    ASSERT_EQ(GetFocus(), lines);
    PressKey('A');
    PressKey(VK_RETURN);
    PressKey('B');
    EXPECT_EQ(fwtest::WindowText(lines), L"a\r\nb");
    DestroyWindow(next);
}

// ---------------------------------------------------------------- utilities

TEST(WindowUtilities, ClassesStylesAndRegistration) {
    HWND host = fwtest::CreateHost(L"utilities", WS_POPUP, 0, 0, 300, 300);
    HWND combo = fwtest::CreateChild(host, L"COMBOBOX", L"", CBS_DROPDOWNLIST, 0, 0, 100, 100, 1);
    EXPECT_TRUE(IsWindowClass(combo, L"ComboBox"));
    EXPECT_FALSE(IsWindowClass(combo, L"Edit"));
    EXPECT_TRUE(IsComboBoxWithStyle(combo, CBS_DROPDOWNLIST));
    // CBS_DROPDOWNLIST (3) contains the bit of CBS_DROPDOWN (2), so testing for that bit alone
    // would wrongly say yes here. The style has to be compared as a whole.
    EXPECT_FALSE(IsComboBoxWithStyle(combo, CBS_DROPDOWN));
    EXPECT_FALSE(IsComboBoxWithStyle(nullptr, CBS_DROPDOWNLIST));

    EXPECT_TRUE(ModifyWindowStyle(host, 0, WS_BORDER, SWP_FRAMECHANGED));
    // WS_BORDER is already set by the call before, so nothing changes and the result is false.
    EXPECT_FALSE(ModifyWindowStyle(host, 0, WS_BORDER, 0));
    EXPECT_TRUE(ModifyWindowExStyle(host, 0, WS_EX_TOOLWINDOW, 0));
    EXPECT_TRUE(GetWindowLongPtrW(host, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    EXPECT_FALSE(RegisterWindowClass(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(RegisterWindowClass(L"ZpUtilityClass", nullptr, 8, 0, nullptr, nullptr, nullptr, nullptr));
    // Registering the same name again counts as success, so callers need not remember whether the
    // class exists.
    EXPECT_TRUE(RegisterWindowClass(L"ZpUtilityClass", nullptr, 8, 0, nullptr, nullptr, nullptr, nullptr));
    HWND plain = CreateWindowExW(0, L"ZpUtilityClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleInstance(), nullptr);
    EXPECT_NE(plain, nullptr);
    DestroyWindow(plain);

    EXPECT_NE(GetWindowFont(combo), nullptr);
    // A null window still gives a font, so a caller can draw or measure without a check.
    EXPECT_NE(GetWindowFont(nullptr), nullptr);
    DestroyWindow(host);
}

TEST(WindowUtilities, CenteringAndTheChildAtAPoint) {
    HWND owner = fwtest::CreateHost(L"centre owner", WS_POPUP | WS_VISIBLE, 200, 100, 600, 400);
    HWND popup = fwtest::CreateHost(L"centred", WS_POPUP, 0, 0, 201, 101, owner);
    CenterWindow(popup);
    RECT rect;
    GetWindowRect(popup, &rect);
    // The owner spans 200 to 800 and 100 to 500, so its centre is (500, 300). Half of 201 by 101
    // is 100 by 50 in whole numbers.
    EXPECT_EQ(rect.left, 500 - 100);
    EXPECT_EQ(rect.top, 300 - 50);

    HWND child = fwtest::CreateHost(L"child", WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, owner, nullptr, 5);
    CenterWindow(child);
    RECT childRect = fwtest::ChildRect(child);
    // A child is centred in its parent's client coordinates: (600 - 100) / 2 = 250 and (400 - 40)
    // / 2 = 180.
    EXPECT_EQ(childRect.left, 250);
    EXPECT_EQ(childRect.top, 180);
    // The point (260, 190) lies inside the child. At (10, 10) there is just the owner, which does
    // not count as its own child, so the result is null.
    EXPECT_EQ(ChildWindowAtPoint(owner, 260, 190), child);
    EXPECT_EQ(ChildWindowAtPoint(owner, 10, 10), nullptr);

    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(GetMonitorWorkArea(owner, MONITOR_DEFAULTTOPRIMARY, &info));
    EXPECT_GT(info.rcWork.right, info.rcWork.left);
    // Takes the owned popup and the child with it.
    DestroyWindow(owner);
}

TEST(Libraries, RichEditAndCommonControls) {
    EXPECT_TRUE(InitCommonControlsClasses(ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS));
    ASSERT_TRUE(LoadRichEditLibrary(L"Msftedit.dll"));
    HMODULE loaded = GetModuleState()->richEditModule;
    EXPECT_NE(loaded, nullptr);
    // With a library held, the name is not loaded and the call succeeds; the module kept in the
    // state stays the same.
    EXPECT_TRUE(LoadRichEditLibrary(L"no-such-library.dll"));   // already held
    EXPECT_EQ(GetModuleState()->richEditModule, loaded);
    // Msftedit.dll registers this class, so creating the window shows that the library is really
    // loaded.
    HWND editor = CreateWindowExW(0, L"RichEdit50W", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleInstance(), nullptr);
    EXPECT_NE(editor, nullptr);
    DestroyWindow(editor);
}

TEST(ToolTips, AddToolFillsTheFirstVersionOfTheStructure) {
    HWND host = fwtest::CreateHost(L"tips", WS_POPUP, 0, 0, 200, 200);
    HWND button = fwtest::CreateChild(host, L"BUTTON", L"b", 0, 0, 0, 50, 20, 3);
    ToolTipWindow tips;
    ASSERT_TRUE(tips.Create(host, TTS_ALWAYSTIP));
    EXPECT_TRUE(tips.AddTool(button, L"提示", nullptr, 0));
    EXPECT_EQ(SendMessageW(tips.GetHwnd(), TTM_GETTOOLCOUNT, 0, 0), 1);
    TTTOOLINFOW info;
    ToolTipWindow::FillToolInfo(info, button, L"x", nullptr, 0);
    // TTF_IDISHWND says that uId holds the tool's window handle, and TTF_SUBCLASS lets the tip
    // follow the tool's mouse messages itself, so the host need not relay them. hwnd is the tool's
    // parent, which gets the notifications.
    EXPECT_EQ(info.uFlags, static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS));
    EXPECT_EQ(info.hwnd, host);
    EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(button));
    tips.Destroy();
    EXPECT_EQ(tips.GetHwnd(), nullptr);
    DestroyWindow(host);

    ImageList images;
    // Destroy reports whether there was a list to destroy: false before Create, true after it.
    EXPECT_FALSE(images.Destroy());
    EXPECT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
    EXPECT_TRUE(images.Destroy());
}

}  // namespace
