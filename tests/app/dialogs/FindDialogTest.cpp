// The find dialog against an owner window that searches a list of names the
// way the tree-entry dialog searches its tree: after a position, without
// wrapping, 0 standing before the first name and -1 for no match.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/dialogs/FindDialog.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;

// Serves as both the restart position and the starting position of a search from the top.
// SearchOwner uses a position directly as the index of the first name to try, so 0 takes in the
// whole list.
const LPARAM kRestart = 0;
// Must stay distinct from every match. SearchOwner returns the index plus one, so matches begin at
// 1 and -1 cannot be mistaken for one.
const LRESULT kNotFound = -1;

// Positions are 1-based indexes into the names.
class SearchOwner {
public:
    // Every owner registers the same class name. From the second owner on, RegisterClassW fails
    // because the class exists, and the result is ignored since the first registration still
    // serves. The window keeps a raw pointer to this object, so the object must stay at its
    // address while the window lives. Messages sent during CreateWindowExW arrive before that
    // pointer is set, which is harmless because Proc reads it only for the find message.
    explicit SearchOwner(std::vector<std::wstring> names) : names_(std::move(names)) {
        static const wchar_t kClass[] = L"FindDialogTestOwner";
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &SearchOwner::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // DestroyWindow works only on the thread that created the window. The tests keep the owner as
    // a local of the test body, so both ends run on the same thread.
    ~SearchOwner() { DestroyWindow(window_); }

    HWND Window() const { return window_; }
    // Each request as "after:text".
    const std::vector<std::wstring>& Requests() const { return requests_; }

private:
    // Plays the searching side of the dialog's protocol: wParam is the position to search after,
    // lParam points to the text, and the result is the matching position or kNotFound. Everything
    // else gets default handling.
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == ::FindDialog::kFindNextMessage) {
            auto* self = reinterpret_cast<SearchOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            const std::wstring text = reinterpret_cast<const wchar_t*>(lParam);
            // Logged before the search, so misses are recorded too. The signed cast would make a
            // negative position show as negative and not as a huge number.
            self->requests_.push_back(std::to_wstring(static_cast<LONG_PTR>(wParam)) + L":" + text);
            // A 1-based position is also the 0-based index of the name after it. With three names,
            // position 2 starts at index 2 and a match there returns 3; position 3 starts past the
            // end and falls through to kNotFound.
            for (size_t i = static_cast<size_t>(wParam); i < self->names_.size(); ++i) {
                if (self->names_[i].find(text) != std::wstring::npos) return static_cast<LRESULT>(i + 1);
            }
            return kNotFound;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::vector<std::wstring> names_;
    std::vector<std::wstring> requests_;
    HWND window_ = nullptr;
};

class FindDialogTest : public inprocess::DialogTest {
protected:
    // The last text outlives a single dialog object, so a search in one test would otherwise
    // prefill the field in the next. TheTextIsRememberedAndEditingItStartsAnewSearch relies on
    // starting with an empty field.
    void SetUp() override {
        DialogTest::SetUp();
        ::FindDialog::LastText() = L"";
    }

    // The driver is skipped when the dialog does not appear. The variables it would have filled
    // then keep their initial values, and the test's expectations report the failure.
    int Run(::FindDialog& find, const std::function<void(DWORD, HWND)>& driver) {
        return RunDriven(find, IDD_FIND, 0, [&](DWORD self) {
            HWND dialog = WaitForDialog(self, L"查找", IDC_FIND_TEXT);
            if (dialog) driver(self, dialog);
        });
    }

    // Presses 查找 and answers the message boxes it brings, in order, with the
    // given buttons; returns their texts.
    static std::vector<std::wstring> Find(DWORD self, HWND dialog, std::vector<int> answers = {}) {
        std::vector<std::wstring> texts;
        // An empty list is a promise that no message box will come. If one did, SendMessageW would
        // wait for it to close while this thread, the only one that answers boxes, is the one
        // waiting.
        if (answers.empty()) {
            // Nothing modal comes: the click returns once the search is done.
            SendMessageW(GetDlgItem(dialog, IDC_FIND_NEXT), BM_CLICK, 0, 0);
            return texts;
        }
        // The press must not be a blocking send here, because the search ends only after the loop
        // below has answered its boxes.
        Click(dialog, IDC_FIND_NEXT);
        for (int answer : answers) {
            HWND box = WaitForMessageBox(self, inprocess::AppName());
            // A box that never comes leaves the list shorter than the answers, which the caller's
            // comparison then shows.
            if (!box) break;
            texts.push_back(MessageBoxText(box));
            AnswerMessageBox(box, answer);
        }
        // Handled only once the dialog's thread is back in its loop, so the
        // search has ended when this returns.
        SendMessageW(dialog, WM_NULL, 0, 0);
        return texts;
    }
};

// This text is the beginning of kAskRestart, so the two must be compared whole; a prefix check
// would confuse them.
const wchar_t kNotFoundText[] = L"要查找的内容未找到！";
const wchar_t kAskRestart[] = L"要查找的内容未找到！需要从头部开始重新查找吗？";

// Starts at position 2, so the first search tries only the third name and finds it at 3. The
// second starts after 3, finds nothing and asks; Yes leads to a third request from 0, which
// matches the first name at 1.
TEST_F(FindDialogTest, FindsTheNextMatchAndWrapsWhenAsked) {
    SearchOwner owner({L"张一", L"李二", L"张三"});
    ::FindDialog find(owner.Window(), 2, kRestart, kNotFound);
    std::wstring afterFirst, afterWrap;
    std::vector<std::wstring> boxes;
    Run(find, [&](DWORD self, HWND dialog) {
        SetText(dialog, IDC_FIND_TEXT, L"张");
        Find(self, dialog);
        afterFirst = GetText(dialog, IDC_FIND_NEXT);
        inprocess::KeepScreenshot(dialog, L"find-dialog");
        // Only one answer is given, because the search after the wrap succeeds and brings no
        // further box.
        boxes = Find(self, dialog, {IDYES});
        afterWrap = GetText(dialog, IDC_FIND_NEXT);
    });
    EXPECT_EQ(L"继续查找", afterFirst);
    EXPECT_EQ(std::vector<std::wstring>({kAskRestart}), boxes);
    EXPECT_EQ(L"继续查找", afterWrap);
    // Three requests for two presses: the second press sends one after 3 and, once confirmed,
    // another from the restart position.
    EXPECT_EQ(std::vector<std::wstring>({L"2:张", L"3:张", L"0:张"}), owner.Requests());
    EXPECT_EQ(1, find.found);
    EXPECT_EQ(1, find.current);
}

TEST_F(FindDialogTest, WhatEachUnsuccessfulSearchSays) {
    // One row per way a search can fail. The answers and boxes run in parallel: the box at an
    // index is closed with the answer at the same index. The last field is the position the dialog
    // should hold afterwards.
    struct MissCase {
        const char* name;
        std::vector<std::wstring> names;
        LPARAM start;
        const wchar_t* text;
        std::vector<int> answers;
        std::vector<std::wstring> boxes;
        std::vector<std::wstring> requests;
        LPARAM current;
    };
    // In the last row the search after 1 sees only the second name and misses. The one from 0
    // returns 1, which is the starting position itself and so does not count as a match elsewhere.
    // The position becomes 0 only after a confirmed wrap that finds nothing; declining keeps 1.
    const MissCase cases[] = {
        // Started from the beginning: nothing to wrap to.
        {"nothing from the beginning", {L"张一", L"李二"}, kRestart, L"王", {IDOK}, {kNotFoundText}, {L"0:王"}, kRestart},
        // Wrapped once and still nothing: said without asking again.
        {"nothing after wrapping", {L"张一", L"李二"}, 1, L"王", {IDYES, IDOK}, {kAskRestart, kNotFoundText},
         {L"1:王", L"0:王"}, kRestart},
        {"wrap declined", {L"张一", L"李二"}, 1, L"张", {IDNO}, {kAskRestart}, {L"1:张"}, 1},
        // The only match is where the search started.
        {"only the start matches", {L"张一", L"李二"}, 1, L"张", {IDYES, IDOK}, {kAskRestart, L"在其它位置未找到！"},
         {L"1:张", L"0:张"}, 1},
    };
    for (const MissCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each row, so the request log starts empty.
        SearchOwner owner(c.names);
        ::FindDialog find(owner.Window(), c.start, kRestart, kNotFound);
        std::vector<std::wstring> boxes;
        std::wstring button;
        Run(find, [&](DWORD self, HWND dialog) {
            SetText(dialog, IDC_FIND_TEXT, c.text);
            boxes = Find(self, dialog, c.answers);
            button = GetText(dialog, IDC_FIND_NEXT);
        });
        EXPECT_EQ(c.boxes, boxes);
        EXPECT_EQ(c.requests, owner.Requests());
        EXPECT_EQ(c.current, find.current);
        // 继续查找 only after a match somewhere else.
        EXPECT_EQ(L"查找", button);
    }
}

TEST_F(FindDialogTest, TheTextIsRememberedAndEditingItStartsAnewSearch) {
    SearchOwner owner({L"张一", L"张二"});
    std::wstring shownFirst, afterEdit;
    // The flags start opposite to the expected values, so the checks fail if the driver never ran.
    bool enabledWhenEmpty = true, enabledWithText = false;
    {
        ::FindDialog find(owner.Window(), kRestart, kRestart, kNotFound);
        Run(find, [&](DWORD self, HWND dialog) {
            shownFirst = GetText(dialog, IDC_FIND_TEXT);
            enabledWhenEmpty = IsEnabled(dialog, IDC_FIND_NEXT);
            SetText(dialog, IDC_FIND_TEXT, L"张");
            enabledWithText = IsEnabled(dialog, IDC_FIND_NEXT);
            Find(self, dialog);
            // Typed but never searched. The button must fall back to its first caption, and the
            // later run must still show the shorter text, because only a search stores it.
            SetText(dialog, IDC_FIND_TEXT, L"张二");
            afterEdit = GetText(dialog, IDC_FIND_NEXT);
        });
        // The search had matched position 1; the edit after it is expected to bring this back to
        // 0.
        EXPECT_EQ(0, find.found);
    }
    EXPECT_EQ(L"", shownFirst);
    EXPECT_FALSE(enabledWhenEmpty);
    EXPECT_TRUE(enabledWithText);
    EXPECT_EQ(L"查找", afterEdit);

    // The next run shows the text searched last.
    ::FindDialog again(owner.Window(), kRestart, kRestart, kNotFound);
    std::wstring shownAgain;
    bool enabledAgain = false;
    // This is a new dialog object, so the text can reach it only through the shared last text. The
    // button is enabled at once because the field is already filled.
    Run(again, [&](DWORD, HWND dialog) {
        shownAgain = GetText(dialog, IDC_FIND_TEXT);
        enabledAgain = IsEnabled(dialog, IDC_FIND_NEXT);
    });
    EXPECT_EQ(L"张", shownAgain);
    EXPECT_TRUE(enabledAgain);
}

}  // namespace
