// Dialogs from resource and in-memory templates run by the framework's modal
// loop, ended by the tests themselves through timers and posted messages.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FrameworkTestIds.h"
#include "foundation/ModuleState.h"
#include "support/TestSupport.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/DialogTemplate.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/ResizableDialog.h"
#include "ui/framework/WindowBase.h"

namespace {

// Records what the framework does to the dialog and lets a test choose how it ends: OnInitDialog
// ends it when endInInit is set, and the handler of IDC_TEST_OTHER runs onOther, or ends the
// dialog with 5 when no callback is set.
class TestDialog : public Dialog {
public:
    int endInInit = 0;   // non-zero: EndDialog with it during WM_INITDIALOG
    LPARAM initParam = 0;
    bool everShown = false;
    std::function<void(TestDialog&)> onOther;

    BOOL HandleInitDialog(LPARAM param) override {
        initParam = param;
        return Dialog::HandleInitDialog(param);
    }
    BOOL OnInitDialog() override {
        // Zero means "do not end here", so a test cannot ask for a result of 0 this way.
        if (endInInit != 0) EndDialog(endInInit);
        return TRUE;
    }
    // IDCANCEL with lParam 0 comes from the dialog's own key filter.
    bool cancelFromKeyFilter = false;
    void OnCancel() override {
        // A button's own WM_COMMAND carries the button's window handle in lParam, which is how a
        // click is told from the key filter. The flag is set before the base call, which ends the
        // dialog.
        if (GetCurrentMessage()->message == WM_COMMAND && GetCurrentMessage()->lParam == 0)
            cancelFromKeyFilter = true;
        Dialog::OnCancel();
    }

protected:
    void OnOther() {
        if (onOther)
            onOther(*this);
        else
            EndDialog(5);
    }
    LRESULT OnShowWindow(WPARAM show, LPARAM) {
        // The flag latches: hiding the window later does not clear it, so it answers whether the
        // dialog was visible at any moment.
        if (show) everShown = true;
        return Default();
    }
    ZP_DECLARE_MESSAGE_MAP()
};

ZP_BEGIN_MESSAGE_MAP(TestDialog, Dialog)
    ZP_ON_COMMAND(IDC_TEST_OTHER, OnOther)
    ZP_ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
ZP_END_MESSAGE_MAP()

// The in-memory twin of the basic resource dialog.
std::unique_ptr<DialogTemplate> MemoryTemplate(DWORD extraStyle = 0) {
    // The template has no WS_VISIBLE of its own; the modeless test adds it through extraStyle, and
    // the idle test adds DS_NOIDLEMSG. The returned pointer owns the template, so callers keep it
    // in a local across the call that uses Get().
    auto t = std::make_unique<DialogTemplate>(L"内存对话框", 0,
                                              DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | extraStyle,
                                              0, 0, 220, 120);
    t->AddControlByAtom(0x81, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 8,
                        24, 120, 14, IDC_TEST_SINGLE);
    // ES_WANTRETURN makes Enter a line break here, so the Enter case uses only the single-line
    // edit. Without WS_TABSTOP this edit is also skipped by Tab, which goes from the single-line
    // edit straight to the OK button.
    t->AddControlByAtom(0x81, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 0, 8,
                        42, 120, 40, IDC_TEST_MULTILINE);
    // As the default button, this is what Enter in the single-line edit presses.
    t->AddControlByAtom(0x80, L"确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 24,
                        70, 14, IDOK);
    t->AddControlByAtom(0x80, L"取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 140, 42, 70, 14, IDCANCEL);
    t->AddControlByAtom(0x80, L"其他", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 140, 60, 70, 14, IDC_TEST_OTHER);
    return t;
}

// Runs the dialog and performs `action` once its window is up and visible.
int RunAndAct(TestDialog& dialog, bool fromMemory, std::function<void(HWND)> action, bool* timedOut) {
    bool acted = false;
    // A script callback returns false to be called again later and true once it has finished. It
    // has to run from inside the modal loop, because DoModal does not return until the dialog has
    // ended.
    fwtest::Script script([&] {
        HWND window = dialog.GetHwnd();
        if (window == nullptr || !IsWindowVisible(window)) return false;
        if (!acted) {
            // Set before the action runs, so a further call made while the action is still pumping
            // messages cannot perform it twice.
            acted = true;
            action(window);
        }
        return true;
    });
    int result;
    if (fromMemory) {
        // Stays in scope until the modal call returns, so the template memory outlives the dialog
        // built from it.
        auto t = MemoryTemplate();
        result = dialog.DoModalIndirect(t->Get(), 0x5A);
    } else {
        result = dialog.DoModal(IDD_TEST_BASIC, 0x5A);
    }
    *timedOut = script.TimedOut();
    // Removes a quit message that may still be pending; left in the queue, it would end the modal
    // loop of the next case.
    fwtest::TakeQuit();
    return result;
}

struct EndCase {
    const char* name;
    std::function<void(HWND)> action;
    int expected;
};

void Click(HWND dialog, int id) {
    // The message is sent, not posted, so the dialog's command handler has already run when this
    // returns. Anything a test wants to read from the open dialog must be read before the click.
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void PostKey(HWND target, WPARAM key) {
    // Posted so that the key passes through the modal loop and its dialog key filter; a sent
    // message would go straight to the control and bypass both. The 1 is the repeat count.
    PostMessageW(target, WM_KEYDOWN, key, 1);
    // The top two bits mark a key that was down and is now being released; the low 1 is again the
    // repeat count.
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// The parameter picks the template source: false for the resource, true for the one built in
// memory.
class DialogEnds : public ::testing::TestWithParam<bool> {};

TEST_P(DialogEnds, WithEachButton) {
    // Each row is one way to end the dialog and the result it must give. The 5 is what OnOther
    // uses when no callback is set.
    const EndCase cases[] = {
        {"OK button", [](HWND d) { Click(d, IDOK); }, IDOK},
        {"Cancel button", [](HWND d) { Click(d, IDCANCEL); }, IDCANCEL},
        {"close box", [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
        {"own button", [](HWND d) { Click(d, IDC_TEST_OTHER); }, 5},
        {"Escape in a single-line edit", [](HWND d) { PostKey(GetDlgItem(d, IDC_TEST_SINGLE), VK_ESCAPE); },
         IDCANCEL},
        {"Enter in a single-line edit", [](HWND d) { PostKey(GetDlgItem(d, IDC_TEST_SINGLE), VK_RETURN); },
         IDOK},
        {"Escape in a multi-line edit", [](HWND d) { PostKey(GetDlgItem(d, IDC_TEST_MULTILINE), VK_ESCAPE); },
         IDCANCEL},
    };
    for (const EndCase& c : cases) {
        // A new object for each case, so the recorded values and the modal flags checked below
        // cannot come from an earlier run.
        TestDialog dialog;
        bool timedOut = false;
        int result = RunAndAct(dialog, GetParam(), c.action, &timedOut);
        EXPECT_FALSE(timedOut) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(dialog.initParam, 0x5A) << c.name;
        // Once the loop has returned, the object must have let go of its window and cleared its
        // modal state.
        EXPECT_EQ(dialog.GetHwnd(), nullptr) << c.name;
        EXPECT_EQ(dialog.GetModalFlags(), 0u) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(FromResourceAndMemory, DialogEnds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Memory") : std::string("Resource");
                         });

TEST(DialogTest, MissingResourceIsMinusOne) {
    TestDialog dialog;
    // No template has this id, so creation fails: the call must report -1 and leave no window
    // attached.
    EXPECT_EQ(dialog.DoModal(4242), -1);
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST(DialogTest, EndDialogDuringInitialisationNeverShows) {
    TestDialog dialog;
    dialog.endInInit = 7;
    EXPECT_EQ(dialog.DoModal(IDD_TEST_BASIC), 7);
    EXPECT_FALSE(dialog.everShown);
    fwtest::PumpPending();
}

TEST(DialogTest, EscapeInAMultiLineEditCancelsUnlessCancelIsDisabled) {
    for (bool disableCancel : {false, true}) {
        TestDialog dialog;
        int step = 0;
        fwtest::Script script([&] {
            HWND d = dialog.GetHwnd();
            if (d == nullptr || !IsWindowVisible(d)) return false;
            // The first call posts Escape and returns false, which gives the loop time to handle
            // the key. If the dialog is still open at a later call, IDOK is posted to end it.
            if (step++ == 0) {
                if (disableCancel) EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
                PostKey(GetDlgItem(d, IDC_TEST_MULTILINE), VK_ESCAPE);
                return false;
            }
            // The edit itself may close its dialog on Escape (Wine's does, by
            // WM_CLOSE); the dialog's own filter must not.
            PostMessageW(d, WM_COMMAND, IDOK, 0);
            return true;
        });
        int result = dialog.DoModal(IDD_TEST_BASIC);
        EXPECT_FALSE(script.TimedOut());
        // The filter must report a cancel exactly when the button is enabled: true is expected for
        // the first run and false for the second, on every platform.
        EXPECT_EQ(dialog.cancelFromKeyFilter, !disableCancel) << disableCancel;
        if (!disableCancel) {
            EXPECT_EQ(result, IDCANCEL);
        } else if (!testsupport::IsWine()) {
            // Windows' dialog ignores WM_CLOSE while Cancel is disabled; Wine's does not.
            EXPECT_EQ(result, IDOK);
        }
    }
}

TEST(DialogTest, QuitEndsTheLoopAndIsPostedAgain) {
    TestDialog dialog;
    fwtest::Script script([&] {
        // Existence is enough here: the quit must end the loop whether or not the dialog is
        // visible yet.
        if (dialog.GetHwnd() == nullptr) return false;
        PostQuitMessage(3);
        return true;
    });
    // The interrupted loop gives -1, the same result as a dialog that could not be created.
    EXPECT_EQ(dialog.DoModal(IDD_TEST_BASIC), -1);
    // Starts at -1 so that the 0 expected below must have been written by TakeQuit. The quit that
    // is posted again carries 0, not the 3 given to PostQuitMessage.
    int code = -1;
    EXPECT_TRUE(fwtest::TakeQuit(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST(DialogTest, OwnerIsDisabledMeanwhileAndCentredOn) {
    HWND owner = fwtest::CreateHost(L"owner", WS_POPUP | WS_VISIBLE | WS_CAPTION, 300, 200, 500, 400);
    // The dialog is given no owner explicitly; it is expected to take the active window, so
    // activation must come before DoModal.
    ASSERT_TRUE(fwtest::Activate(owner));
    TestDialog dialog;
    // Starts true, so the test fails if the script never gets to sample the owner.
    bool ownerEnabledMeanwhile = true;
    RECT dialogRect = {};
    HWND dialogOwner = nullptr;
    fwtest::Script script([&] {
        HWND d = dialog.GetHwnd();
        if (d == nullptr || !IsWindowVisible(d)) return false;
        // Sampled while the dialog is open, because the owner must be enabled again by the time
        // DoModal returns.
        ownerEnabledMeanwhile = IsWindowEnabled(owner) != FALSE;
        dialogOwner = GetWindow(d, GW_OWNER);
        GetWindowRect(d, &dialogRect);
        Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(IDD_TEST_BASIC), IDOK);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(dialogOwner, owner);
    RECT ownerRect;
    GetWindowRect(owner, &ownerRect);
    // The tolerance of 1 absorbs integer halving. For an owner spanning 300 to 800 the centre is
    // 550, while a dialog 211 wide placed at 444 to 655 gives 1099 / 2 = 549.
    EXPECT_NEAR((dialogRect.left + dialogRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
    EXPECT_NEAR((dialogRect.top + dialogRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
    DestroyWindow(owner);
}

TEST(DialogTest, IdleMessagesFollowTheTemplateStyle) {
    struct Case {
        const char* name;
        UINT resource;   // 0: in memory
        DWORD memoryStyle;
        bool expectIdle;
    };
    const Case cases[] = {
        {"resource DIALOGEX", IDD_TEST_EX_IDLE, 0, true},
        {"resource DIALOGEX with DS_NOIDLEMSG", IDD_TEST_EX_NOIDLE, 0, false},
        {"memory", 0, 0, true},
        {"memory with DS_NOIDLEMSG", 0, DS_NOIDLEMSG, false},
    };
    for (const Case& c : cases) {
        int idle = 0;
        HWND owner = fwtest::CreateHost(L"idle owner", WS_POPUP | WS_VISIBLE, 300, 200, 300, 300, nullptr,
                                        [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
                                            // While its queue is empty, a modal dialog loop sends
                                            // this message to the owner, so the owner's hook does
                                            // the counting.
                                            if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) ++idle;
                                            return false;
                                        });
        ASSERT_TRUE(fwtest::Activate(owner));
        TestDialog dialog;
        int ticks = 0;
        fwtest::Script script([&] {
            HWND d = dialog.GetHwnd();
            // The first three calls with a window only let time pass, so the loop can run out of
            // messages and go idle; the fourth closes the dialog. Calls before the window exists
            // are not counted.
            if (d == nullptr || ++ticks < 4) return false;
            Click(d, IDOK);
            return true;
        });
        int result;
        if (c.resource != 0) {
            result = dialog.DoModal(c.resource);
        } else {
            auto t = MemoryTemplate(c.memoryStyle);
            result = dialog.DoModalIndirect(t->Get());
        }
        EXPECT_EQ(result, IDOK) << c.name;
        // Only whether idle messages came is compared, since their number depends on timing.
        EXPECT_EQ(idle > 0, c.expectIdle) << c.name << ": " << idle;
        // The owner's hook refers to the local counter, so the window must go before this
        // iteration ends.
        DestroyWindow(owner);
    }
}

// Runs `inner` from the handler of a button of another dialog; the handler's
// own message as it reads it once `inner` has returned.
MSG RunFromAHandler(const std::function<void()>& inner) {
    TestDialog outer;
    MSG after = {};
    // Click sends its message, so this handler, and the whole modal loop that inner may run,
    // executes inside the outer script's callback. That callback returns only after the handler
    // has ended the outer dialog.
    outer.onOther = [&](TestDialog& self) {
        inner();
        // Copied by value, because the caller examines it after the outer dialog has finished.
        after = *GetCurrentMessage();
        self.EndDialog(9);
    };
    fwtest::Script script([&] {
        HWND d = outer.GetHwnd();
        if (d == nullptr || !IsWindowVisible(d)) return false;
        Click(d, IDC_TEST_OTHER);
        return true;
    });
    EXPECT_EQ(outer.DoModal(IDD_TEST_BASIC), 9);
    return after;
}

TEST(DialogTest, NestedModalLoopLeavesTheOuterMessageIntact) {
    int innerResult = 0;
    const MSG afterInner = RunFromAHandler([&] {
        TestDialog inner;
        fwtest::Script innerScript([&] {
            HWND d = inner.GetHwnd();
            if (d == nullptr || !IsWindowVisible(d)) return false;
            Click(d, IDCANCEL);
            return true;
        });
        innerResult = inner.DoModal(IDD_TEST_BASIC);
    });
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(afterInner.message, static_cast<UINT>(WM_COMMAND));
    // The low word of wParam is the control id, so this shows that the outer button's click is
    // still the current message and not the inner Cancel click.
    EXPECT_EQ(LOWORD(afterInner.wParam), IDC_TEST_OTHER);
}

// A control that claims Enter for itself, as the entry editor does: it
// decides by the key in the MSG that IsDialogMessage hands it with
// WM_GETDLGCODE, and records what it was asked about and what it typed.
struct EnterClaim {
    std::vector<std::pair<UINT, WPARAM>> asked;
    int enterChars = 0;
};

LRESULT ClaimEnter(SubclassNode* node, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This is the pointer given to Subclass::Add. It refers to a member of the dialog object, so
    // that object must outlive the subclassed edit.
    EnterClaim* claim = static_cast<EnterClaim*>(Subclass::Data(node));
    if (message == WM_GETDLGCODE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        // A query without a message is a general one about the control, with no key to decide by,
        // so it is not recorded.
        if (msg == nullptr) return DLGC_WANTCHARS;
        claim->asked.emplace_back(msg->message, msg->wParam);
        // Claiming all keys stops the dialog manager from turning Enter into a press of the
        // default button. Other keys are not claimed, so Escape still cancels.
        return msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN ? DLGC_WANTALLKEYS : DLGC_WANTCHARS;
    }
    // Counts the character made from the Enter key and swallows it, so the edit itself does not
    // act on it.
    if (message == WM_CHAR && wParam == L'\r') {
        ++claim->enterChars;
        return 0;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}

class EnterClaimDialog : public TestDialog {
public:
    EnterClaim claim;
    BOOL OnInitDialog() override {
        HWND edit = GetDlgItem(GetHwnd(), IDC_TEST_SINGLE);
        Subclass::Add(edit, &ClaimEnter, &claim);
        SetFocus(edit);
        // FALSE tells the dialog manager that focus has already been set; TRUE would let it choose
        // the control itself.
        return FALSE;
    }
};

// Runs the dialog, sends Enter to its edit through the loop and then Escape.
int EnterThenEscape(EnterClaimDialog& dialog) {
    int step = 0;
    fwtest::Script script([&] {
        HWND d = dialog.GetHwnd();
        if (d == nullptr || !IsWindowVisible(d)) return false;
        HWND edit = GetDlgItem(d, IDC_TEST_SINGLE);
        // The first call posts Enter and leaves step at 1, so the script is called again; the
        // second posts Escape, makes step 2 and finishes. Had Enter pressed the default button,
        // the dialog would have ended with IDOK before Escape.
        PostKey(edit, step++ == 0 ? VK_RETURN : VK_ESCAPE);
        return step == 2;
    });
    const int result = dialog.DoModal(IDD_TEST_BASIC);
    EXPECT_FALSE(script.TimedOut());
    return result;
}

TEST(DialogTest, AControlAskedForItsDialogCodeSeesTheKeyTheLoopPumps) {
    // The nested run matters because another message is already being handled when the inner loop
    // starts, and the control must still be shown the inner loop's key.
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "run from a handler of another dialog" : "run at the top");
        EnterClaimDialog dialog;
        int result = 0;
        if (nested) {
            const MSG outerAfter = RunFromAHandler([&] { result = EnterThenEscape(dialog); });
            EXPECT_EQ(outerAfter.message, static_cast<UINT>(WM_COMMAND));
        } else {
            result = EnterThenEscape(dialog);
        }
        // Enter was the control's, not the default button's.
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_FALSE(dialog.claim.asked.empty());
        EXPECT_EQ(dialog.claim.asked.front(), std::make_pair(static_cast<UINT>(WM_KEYDOWN), WPARAM{VK_RETURN}));
        // One posted key-down with a repeat count of 1 must yield exactly one character.
        EXPECT_EQ(dialog.claim.enterChars, 1);
    }
}

TEST(DialogTest, SafeOwnerClimbsToTheTopLevelWindow) {
    HWND top = fwtest::CreateHost(L"top", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = fwtest::CreateHost(L"child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, 3);
    // A non-null starting value, so the null expected below proves that GetSafeOwner wrote to it.
    HWND topOut = reinterpret_cast<HWND>(1);
    EXPECT_EQ(GetSafeOwner(child, &topOut), top);
    EXPECT_EQ(topOut, nullptr);   // the owner itself is not disabled
    EXPECT_TRUE(IsWindowEnabled(top));
    // Destroying the parent destroys the child window with it.
    DestroyWindow(top);
}

// ---------------------------------------------------------------- ResizableDialog

class AnchoredDialog : public ResizableDialog {
public:
    std::function<void(AnchoredDialog&)> script;
    BOOL OnInitDialog() override {
        ResizableDialog::OnInitDialog();
        // The first anchor governs the horizontal direction and the second the vertical.
        // IDC_ANCHOR_DOWN, for example, keeps its left edge and follows the bottom as the height
        // changes.
        AddAnchor(IDC_ANCHOR_STRETCH, kAnchorStretch, kAnchorFixed);
        AddAnchor(IDC_ANCHOR_MOVE, kAnchorMove, kAnchorFixed);
        AddAnchor(IDC_ANCHOR_CENTER, kAnchorCenter, kAnchorCenter);
        AddAnchor(IDC_ANCHOR_FIXED, kAnchorFixed, kAnchorFixed);
        AddAnchor(IDC_ANCHOR_DOWN, kAnchorFixed, kAnchorMove);
        return TRUE;
    }
};

struct Layout {
    RECT stretch, move, center, fixed, down;
};

Layout ReadLayout(HWND dialog) {
    // The values are matched to the fields by position, so this order must stay the same as in
    // Layout.
    return {fwtest::ChildRect(GetDlgItem(dialog, IDC_ANCHOR_STRETCH)),
            fwtest::ChildRect(GetDlgItem(dialog, IDC_ANCHOR_MOVE)),
            fwtest::ChildRect(GetDlgItem(dialog, IDC_ANCHOR_CENTER)),
            fwtest::ChildRect(GetDlgItem(dialog, IDC_ANCHOR_FIXED)),
            fwtest::ChildRect(GetDlgItem(dialog, IDC_ANCHOR_DOWN))};
}

int Width(const RECT& r) { return r.right - r.left; }

// Runs the resizable dialog and hands its window to `check` once it is shown.
void RunAnchored(std::function<void(AnchoredDialog&, HWND)> check) {
    AnchoredDialog dialog;
    bool done = false;
    fwtest::Script script([&] {
        HWND d = dialog.GetHwnd();
        if (d == nullptr || !IsWindowVisible(d)) return false;
        if (!done) {
            done = true;
            check(dialog, d);
            // Posted so that the dialog closes only after check has returned and the loop has
            // taken up the message again.
            PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }
        return true;
    });
    EXPECT_EQ(dialog.DoModal(IDD_TEST_RESIZE), IDCANCEL);
    EXPECT_FALSE(script.TimedOut());
    // Ending the dialog must also drop its anchors, which OnInitDialog adds anew on each run.
    EXPECT_EQ(dialog.GetAnchorCount(), 0);
}

TEST(ResizableDialogTest, ControlsFollowByTheirAnchors) {
    struct Case {
        int dx;
        int centerShift;
    };
    // Centred controls move by half the change, truncated toward zero: 101 gives 50 and -101 gives
    // -50.
    const Case cases[] = {{100, 50}, {101, 50}, {-101, -50}, {0, 0}};
    RunAnchored([&](AnchoredDialog& dialog, HWND d) {
        Layout before = ReadLayout(d);
        for (const Case& c : cases) {
            // The change is measured from the opening size and does not add up over calls: after
            // 100, a call with 101 must put the moving control 101 from its start, not 201. That
            // is why the layout before is read only once.
            dialog.ArrangeControls(c.dx, 0);
            Layout after = ReadLayout(d);
            EXPECT_EQ(Width(after.stretch), Width(before.stretch) + c.dx) << c.dx;
            EXPECT_EQ(after.stretch.left, before.stretch.left) << c.dx;
            EXPECT_EQ(after.move.left, before.move.left + c.dx) << c.dx;
            EXPECT_EQ(Width(after.move), Width(before.move)) << c.dx;
            EXPECT_EQ(after.center.left, before.center.left + c.centerShift) << c.dx;
            EXPECT_EQ(after.fixed.left, before.fixed.left) << c.dx;
        }
    });
}

TEST(ResizableDialogTest, ResizingTheWindowMovesTheControls) {
    RunAnchored([](AnchoredDialog&, HWND d) {
        Layout before = ReadLayout(d);
        RECT window;
        GetWindowRect(d, &window);
        // The frame keeps its thickness, so growing the window by 100 and 40 grows the client area
        // by the same amounts. Centred controls therefore shift by 50 and 20.
        SetWindowPos(d, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 40,
                     SWP_NOMOVE | SWP_NOZORDER);
        Layout after = ReadLayout(d);
        EXPECT_EQ(Width(after.stretch), Width(before.stretch) + 100);
        EXPECT_EQ(after.move.left, before.move.left + 100);
        EXPECT_EQ(after.center.left, before.center.left + 50);
        EXPECT_EQ(after.center.top, before.center.top + 20);
        EXPECT_EQ(after.down.top, before.down.top + 40);
        EXPECT_EQ(after.fixed.left, before.fixed.left);

        // Minimising and restoring leaves the layout as it was.
        ShowWindow(d, SW_MINIMIZE);
        ShowWindow(d, SW_RESTORE);
        // Compared with the enlarged layout, not the opening one, because restoring returns to the
        // size the window had before it was minimised.
        Layout restored = ReadLayout(d);
        EXPECT_EQ(restored.move.left, after.move.left);
        EXPECT_EQ(Width(restored.stretch), Width(after.stretch));
        EXPECT_EQ(restored.down.top, after.down.top);
    });
}

TEST(ResizableDialogTest, OpeningSizeIsTheMinimum) {
    RunAnchored([](AnchoredDialog&, HWND d) {
        RECT window;
        GetWindowRect(d, &window);
        // Zeroed first, so the minimum read below can only come from handling the message.
        MINMAXINFO info = {};
        SendMessageW(d, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, window.right - window.left);
        EXPECT_EQ(info.ptMinTrackSize.y, window.bottom - window.top);
    });
}

}  // namespace

namespace {

TEST(ModelessDialogTest, EndDialogDestroysAndActivationSetsTheCurrentDialog) {
    TestDialog dialog;
    // WS_VISIBLE is needed in the template here because no modal run follows to show the window.
    auto t = MemoryTemplate(WS_VISIBLE);
    ASSERT_TRUE(dialog.CreateIndirect(t->Get(), nullptr, 0));
    HWND window = dialog.GetHwnd();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(fwtest::Activate(window));
    EXPECT_EQ(GetModuleState()->currentDialog, window);

    // Keyboard navigation of a modeless dialog runs through the pump.
    SetFocus(GetDlgItem(window, IDC_TEST_SINGLE));
    MSG msg = {window, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    // A key message is addressed to the focused control, not to the dialog, so the target is
    // replaced by the edit.
    msg.hwnd = GetDlgItem(window, IDC_TEST_SINGLE);
    EXPECT_TRUE(PumpMessage(&msg));
    // A true result alone would not show that Tab was used for navigation; the focus must also
    // have left the edit.
    EXPECT_NE(GetFocus(), GetDlgItem(window, IDC_TEST_SINGLE));

    HWND other = fwtest::CreateHost(L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_TRUE(fwtest::Activate(other));
    // Activating another window must clear the current dialog, or the pump would go on treating
    // keys as meant for the inactive one.
    EXPECT_EQ(GetModuleState()->currentDialog, nullptr);

    // With no modal loop to leave, EndDialog must destroy the window before it returns; the next
    // checks run without pumping any messages.
    dialog.EndDialog(IDOK);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    DestroyWindow(other);
}

}  // namespace
