// The extended message box driven through its own loop, its remembered
// answers in the registry, and the application message box.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ModuleState.h"
#include "foundation/String.h"
#include "support/TestSupport.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/MessageBox.h"

namespace {

struct ChecksumCase {
    const wchar_t* text;
    DWORD sum;
};

TEST(MessageTextChecksumTest, EexecSumOfTheUtf16Bytes) {
    // Sums worked out apart from this code.
    const ChecksumCase cases[] = {
        {L"A", 260},
        {L"您确定要移动该节点吗？", 3214},
        {L"Hello, 宗谱", 2142},
        {L"", 0},
    };
    // The length is in bytes without the terminator: 2 for "A" and 0 for the empty text. The
    // result is more than the bytes added up, since those of "A" come to 65 and the expected value
    // is 260.
    for (const ChecksumCase& c : cases)
        EXPECT_EQ(MessageTextChecksum(c.text, 2 * lstrlenW(c.text)), c.sum) << testsupport::Utf8(c.text);
}

// Runs each message box under an application name of its own, so remembered answers land in a
// registry key that can be deleted afterwards. Run blocks in the box's modal loop while a Script
// timer looks for the window and presses its buttons. Stored then reads back what the box has
// remembered for a text.
class ExtMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's key.
        appName_ = L"ZpFrameworkTest" + std::to_wstring(GetCurrentProcessId());
        SetAppName(appName_.c_str());
        key_ = L"Software\\" + appName_;
    }
    void TearDown() override {
        // Answers left behind would keep a box with the same text from appearing in a later test.
        RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
        // A leftover WM_QUIT would end the next test's message loop at once.
        fwtest::TakeQuit();
    }

    static String ValueName(const wchar_t* text) {
        String name;
        // The value is named after the checksum of the text in decimal, padded to eight digits:
        // 3214 becomes 00003214.
        name.Format(L"%08d", static_cast<int>(MessageTextChecksum(text, 2 * lstrlenW(text))));
        return name;
    }
    // The remembered answer, or kMissing.
    static constexpr DWORD kMissing = 0xDEADBEEF;
    DWORD Stored(const wchar_t* text) const {
        DWORD value = 0, size = sizeof(value);
        // A value of another type than DWORD is reported as missing too.
        if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), ValueName(text), RRF_RT_REG_DWORD, nullptr,
                         &value, &size) != ERROR_SUCCESS)
            return kMissing;
        return value;
    }
    // #32770 is the system's class for dialogs; with no title given, the first visible one of this
    // thread is taken.
    static HWND Box() { return fwtest::FindThreadWindow(L"#32770", nullptr); }
    static void Click(HWND box, int id) { SendMessageW(GetDlgItem(box, id), BM_CLICK, 0, 0); }

    // Runs the box; `act` is called on every tick while it is shown and returns
    // true when it has done its part.
    DWORD Run(const wchar_t* text, DWORD style, const ExtMessageBoxParams* params,
              std::function<bool(HWND)> act, bool* shown = nullptr) {
        bool seen = false;
        // The script must exist before the box opens, because ExtMessageBox returns only after an
        // answer. If no box appears, the step keeps returning false and the script simply ends
        // with this function.
        fwtest::Script script([&] {
            HWND box = Box();
            if (box == nullptr) return false;
            seen = true;
            return act(box);
        });
        DWORD answer = ExtMessageBox(text, style | kExtMbNoBeep, params);
        EXPECT_FALSE(script.TimedOut()) << testsupport::Utf8(text);
        if (shown != nullptr) *shown = seen;
        return answer;
    }

    std::wstring appName_;
    std::wstring key_;
};

TEST_F(ExtMessageBoxTest, RememberedAnswerSurvivesASecondCall) {
    const wchar_t* text = L"您确定要移动该节点吗？";
    DWORD answer = Run(text, MB_OK | kExtMbDontAsk, nullptr, [](HWND box) {
        Click(box, kExtIdCheckBox);
        Click(box, IDOK);
        return true;
    });
    EXPECT_EQ(answer, static_cast<DWORD>(IDOK));
    // The registry value has 0x01 in its top byte and the button in the low part, whereas the call
    // returned plain IDOK.
    EXPECT_EQ(Stored(text), 0x01000001u);

    // Any of the three wordings finds the answer; nothing is shown.
    for (DWORD wording : {kExtMbDontAsk, kExtMbDontShow}) {
        bool shown = false;
        // This time Cancel would be pressed, so IDOK can only be the remembered answer.
        answer = Run(text, MB_OKCANCEL | wording, nullptr, [](HWND box) {
            Click(box, IDCANCEL);
            return true;
        }, &shown);
        EXPECT_EQ(answer, static_cast<DWORD>(IDOK));
        EXPECT_FALSE(shown);
    }
}

TEST_F(ExtMessageBoxTest, CancelWithTheBoxCheckedStoresNothing) {
    const wchar_t* text = L"取消时不记住";
    DWORD answer = Run(text, MB_OKCANCEL | kExtMbDontAsk, nullptr, [](HWND box) {
        // The box is checked before the button, so only the choice of Cancel can be the reason
        // that nothing is stored.
        Click(box, kExtIdCheckBox);
        Click(box, IDCANCEL);
        return true;
    });
    EXPECT_EQ(answer, static_cast<DWORD>(IDCANCEL));
    EXPECT_EQ(Stored(text), kMissing);
}

TEST_F(ExtMessageBoxTest, AnswerVariableInsteadOfTheRegistry) {
    const wchar_t* text = L"记在变量里";
    DWORD remembered = 0;
    ExtMessageBoxParams params = {};
    // With this pointer set, the answer goes to the variable and the registry stays untouched.
    params.answer = &remembered;
    DWORD answer = Run(text, MB_YESNO | kExtMbDontRemind, &params, [](HWND box) {
        Click(box, kExtIdCheckBox);
        Click(box, IDNO);
        return true;
    });
    EXPECT_EQ(answer, static_cast<DWORD>(IDNO));
    // IDNO is 7, so the variable holds 0x02000007; the top byte differs from the 0x01 of the
    // "don't ask" wording.
    EXPECT_EQ(remembered, 0x02000000u | IDNO);
    EXPECT_EQ(Stored(text), kMissing);

    // Tells the box that the variable already holds an answer. The action would press Yes, so IDNO
    // proves that it was used.
    params.answerStored = TRUE;
    bool shown = false;
    answer = Run(text, MB_YESNO | kExtMbDontRemind, &params, [](HWND box) {
        Click(box, IDYES);
        return true;
    }, &shown);
    EXPECT_EQ(answer, static_cast<DWORD>(IDNO));
    EXPECT_FALSE(shown);
}

TEST_F(ExtMessageBoxTest, CountdownPressesTheDefaultButton) {
    ExtMessageBoxParams params = {};
    params.countdownSeconds = 3;
    std::vector<std::wstring> captions;
    DWORD answer = Run(L"倒计时", MB_OK, &params, [&](HWND box) {
        std::wstring caption = fwtest::WindowText(GetDlgItem(box, IDOK));
        // Ticks come far more often than the caption changes, so repeats are dropped.
        if (captions.empty() || captions.back() != caption) captions.push_back(caption);
        // Never finishing keeps the sampling going until the countdown closes the box.
        return false;
    });
    // The top bit marks an answer given by the countdown; the rest is IDOK.
    EXPECT_EQ(answer, 0x80000001u);
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"确定(&O)", L"确定(&O) = 3", L"确定(&O) = 2", L"确定(&O) = 1"}));
}

TEST_F(ExtMessageBoxTest, ButtonsAreDisabledForTheDisablePeriod) {
    ExtMessageBoxParams params = {};
    params.disableSeconds = 2;
    bool disabledAtFirst = false, sawCountInTitle = false;
    int tick = 0;
    std::wstring countTitle = appName_ + L" 2";
    DWORD answer = Run(L"请稍候", MB_OKCANCEL, &params, [&](HWND box) {
        HWND ok = GetDlgItem(box, IDOK);
        // Looked at on the first tick only, while the waiting period has just begun.
        if (tick++ == 0) disabledAtFirst = !IsWindowEnabled(ok);
        if (fwtest::WindowText(box) == countTitle) sawCountInTitle = true;
        if (!IsWindowEnabled(ok)) return false;
        // Once the buttons work again, the count must be gone from the title.
        EXPECT_EQ(fwtest::WindowText(box), appName_);
        Click(box, IDOK);
        return true;
    });
    EXPECT_EQ(answer, static_cast<DWORD>(IDOK));
    EXPECT_TRUE(disabledAtFirst);
    EXPECT_TRUE(sawCountInTitle);
}

TEST_F(ExtMessageBoxTest, YesNoCannotBeClosed) {
    int tick = 0;
    bool closeGrayed = false;
    DWORD answer = Run(L"是还是否", MB_YESNO, nullptr, [&](HWND box) {
        if (tick == 0) {
            closeGrayed = (GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
            // Both ways of closing are tried once. The click on No waits until the fifth tick,
            // giving the posted messages time to be handled while the box is still open.
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        if (++tick < 5) return false;
        Click(box, IDNO);
        return true;
    });
    EXPECT_EQ(answer, static_cast<DWORD>(IDNO));
    EXPECT_TRUE(closeGrayed);
}

TEST_F(ExtMessageBoxTest, EscapeAnswersCancelOrOk) {
    struct Case {
        DWORD style;
        DWORD expected;
    };
    for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDCANCEL}, Case{MB_YESNOCANCEL, IDCANCEL}}) {
        DWORD answer = Run(L"按下 Escape", c.style, nullptr, [](HWND box) {
            // Posted, so that it passes through the box's message loop; a sent key would go
            // straight to the control. With only an OK button, Escape means OK.
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            (void)box;
            return true;
        });
        EXPECT_EQ(answer, c.expected) << c.style;
    }
}

TEST_F(ExtMessageBoxTest, DefaultButtonTakesEnter) {
    struct Case {
        DWORD style;
        DWORD expected;
    };
    // A default-button number beyond the buttons falls back to the first.
    for (const Case& c : {Case{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, Case{MB_OKCANCEL | 0x300, IDOK},
                          Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}}) {
        DWORD answer = Run(L"默认按钮", c.style, nullptr, [&](HWND box) {
            HWND expected = GetDlgItem(box, static_cast<int>(c.expected));
            // The button must also be marked as the default, besides reacting to Enter.
            EXPECT_TRUE(GetWindowLongPtrW(expected, GWL_STYLE) & BS_DEFPUSHBUTTON) << c.style;
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
            return true;
        });
        EXPECT_EQ(answer, c.expected) << c.style;
    }
}

TEST_F(ExtMessageBoxTest, ButtonSetsFromLeftToRight) {
    struct Case {
        DWORD style;
        std::vector<int> ids;
    };
    // "To all" buttons follow directly after their single counterpart, and Help, 300, comes last.
    // Style 12 names no known set and gives a lone OK.
    const Case cases[] = {
        {MB_OK, {1}},
        {MB_OKCANCEL, {1, 2}},
        {MB_ABORTRETRYIGNORE, {3, 4, 5}},
        {MB_YESNOCANCEL | kExtMbYesToAll | kExtMbNoToAll, {6, 19, 7, 20, 2}},
        {MB_YESNO | kExtMbNoToAll, {6, 7, 20}},
        {MB_RETRYCANCEL, {4, 2}},
        {kExtMbCancelTryContinue, {2, 10, 11}},
        {kExtMbContinueAbort, {11, 3}},
        {kExtMbSkipSkipAllCancel, {14, 15, 2}},
        {kExtMbIgnoreIgnoreAllCancel, {5, 16, 2}},
        {12, {1}},
        {MB_OK | kExtMbHelp | kExtMbDontShow, {1, 300}},
    };
    for (const Case& c : cases) {
        // Windows come in z-order, so each id is paired with its left edge and sorted by that.
        std::vector<std::pair<LONG, int>> found;
        DWORD answer = Run(L"按钮组", c.style, nullptr, [&](HWND box) {
            for (HWND child = GetTopWindow(box); child; child = GetWindow(child, GW_HWNDNEXT)) {
                int id = GetDlgCtrlID(child);
                // The icon, the text and the check box are not buttons and would spoil the
                // comparison.
                if (id == kExtIdCheckBox || id == kExtIdIcon || id == kExtIdText) continue;
                RECT rect;
                GetWindowRect(child, &rect);
                found.push_back({rect.left, id});
            }
            Click(box, c.ids.front());
            return true;
        });
        std::sort(found.begin(), found.end());
        std::vector<int> ids;
        for (const auto& f : found) ids.push_back(f.second);
        EXPECT_EQ(ids, c.ids) << "style " << c.style;
        EXPECT_EQ(answer, static_cast<DWORD>(c.ids.front())) << "style " << c.style;
    }
}

TEST_F(ExtMessageBoxTest, CustomButtonsIgnoreEscape) {
    ExtMessageBoxParams params = {};
    params.customButtons = L"甲\n乙\n丙";
    int tick = 0;
    std::vector<std::wstring> captions;
    DWORD answer = Run(L"自定义按钮", MB_OKCANCEL, &params, [&](HWND box) {
        if (tick++ == 0) {
            // Looks one id beyond the three captions, so an extra fourth button would be noticed.
            for (int id = kExtIdCustom1; id < static_cast<int>(kExtIdCustom1) + 4; ++id)
                if (HWND button = GetDlgItem(box, id)) captions.push_back(fwtest::WindowText(button));
            // The custom buttons replace OK and Cancel, so this command must not close the box;
            // the second tick still finds it and presses the middle button.
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return false;
        }
        Click(box, kExtIdCustom1 + 1);
        return true;
    });
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"甲", L"乙", L"丙"}));
    EXPECT_EQ(answer, static_cast<DWORD>(kExtIdCustom1 + 1));
}

TEST_F(ExtMessageBoxTest, QuitWhileShownAnswersMinusOne) {
    DWORD answer = Run(L"退出", MB_OK, nullptr, [](HWND) {
        PostQuitMessage(4);
        return true;
    });
    // This is 0xFFFFFFFF with the bits of 0x07000000 cleared.
    EXPECT_EQ(answer, 0xF8FFFFFFu);
    int code = 0;
    // The box has to put the quit message back with its exit code, so that the program's outer
    // loop ends as well.
    EXPECT_TRUE(fwtest::TakeQuit(&code));
    EXPECT_EQ(code, 4);
}

TEST_F(ExtMessageBoxTest, AppMessageBoxReturnsTheButtonPressed) {
    for (UINT type : {static_cast<UINT>(MB_OK), static_cast<UINT>(MB_YESNO)}) {
        // For the two-button box No is pressed, so an answer that is always the first button would
        // be caught.
        int expected = type == static_cast<UINT>(MB_OK) ? IDOK : IDNO;
        fwtest::Script script([&] {
            // The title is searched for too, which shows that the application name is used as the
            // caption.
            HWND box = fwtest::FindThreadWindow(L"#32770", appName_.c_str());
            if (box == nullptr) return false;
            Click(box, expected);
            return true;
        });
        EXPECT_EQ(AppMessageBox(L"系统消息框", type), expected);
        EXPECT_FALSE(script.TimedOut());
    }
}

}  // namespace
