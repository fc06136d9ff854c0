// How messages reach a skin object: a system control by subclassing, any
// other window through the replaced default procedures; the refusal of the
// skin, WM_NCDESTROY, pass-through messages, nested messages, the thread's
// current message and framework dialogs routed once.

#include <gtest/gtest.h>

#include <windows.h>

#include "SkinTestIds.h"
#include "SkinTestSupport.h"
#include "skin/window/SkinClassRegistry.h"
#include "skin/window/SkinManager.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/WindowBase.h"

namespace {

using skintest::CreatePlainWindow;
using skintest::ProbeOf;
using skintest::ProbeSkin;

// Messages from the WM_APP range mean nothing to the system, so its default procedure answers 0
// and any other result comes from a skin's handler. The first is merely counted, the second makes
// a handler send the first, and the third is passed on again by its own handler.
const UINT kProbe = WM_APP + 1;
const UINT kNested = WM_APP + 2;
const UINT kSameAgain = WM_APP + 3;

// Reads the procedure in its Unicode form, which for a Unicode window is the plain address that
// the tests compare with.
WNDPROC ProcOf(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)); }

// Sets up one window for each road: the host, which keeps its own procedure, and buttons made on
// demand, which are subclassed. Both classes get probes, so a test can count what arrived.
class SkinObjectTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        ASSERT_TRUE(LoadTheme());
        // The probes are installed before the host is created, since a window gets its skin object
        // during creation.
        skintest::UseProbeSkinFor(skintest::kPlainClass);
        skintest::UseProbeSkinFor(L"Button");
        host = CreatePlainWindow(WS_OVERLAPPEDWINDOW);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // The host goes first, while the base fixture is still set up.
        DestroyWindow(host);
        SkinnedTest::TearDown();
    }
    // The default is an automatic check box because its check state lets a test see whether the
    // control's own procedure still works. The button is a child of the host and cannot outlive
    // it.
    HWND CreateButton(DWORD style = BS_AUTOCHECKBOX) {
        return CreateWindowExW(0, L"Button", L"b", WS_CHILD | WS_VISIBLE | style, 5, 5, 80, 20, host,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    HWND host = nullptr;
};

// Compares the two roads side by side: who owns the window procedure, and which kind of default
// processing the skin is told about.
TEST_F(SkinObjectTest, SystemControlsAreSubclassedOtherWindowsKeepTheirProcedure) {
    HWND button = CreateButton();
    ProbeSkin* buttonSkin = ProbeOf(button);
    ASSERT_NE(buttonSkin, nullptr);
    EXPECT_TRUE(buttonSkin->systemProc);
    EXPECT_TRUE(buttonSkin->subclassed);
    EXPECT_EQ(ProcOf(button), &SkinSubclassWndProc);

    ProbeSkin* hostSkin = ProbeOf(host);
    ASSERT_NE(hostSkin, nullptr);
    EXPECT_FALSE(hostSkin->systemProc);
    EXPECT_FALSE(hostSkin->subclassed);
    EXPECT_NE(ProcOf(host), &SkinSubclassWndProc);
    // The host's procedure is noted in savedProc although it was not replaced.
    EXPECT_EQ(hostSkin->savedProc, ProcOf(host));

    // Each road brings the message to the skin once, with the thread's
    // current message set to it.
    SendMessageW(button, kProbe, 0, 0);
    EXPECT_EQ(buttonSkin->Calls(kProbe), 1);
    // The kind tells the roads apart: the button's message came in through the subclass procedure,
    // the host's when its own procedure passed it on to DefWindowProc.
    EXPECT_EQ(buttonSkin->lastKind, DefProcSubclass);
    SendMessageW(host, kProbe, 0, 0);
    EXPECT_EQ(hostSkin->Calls(kProbe), 1);
    EXPECT_EQ(hostSkin->lastKind, DefProcDefWindowProc);
    EXPECT_TRUE(buttonSkin->currentMessageMatched);
    EXPECT_TRUE(hostSkin->currentMessageMatched);

    // The control still behaves as itself.
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_CHECKED);
    DestroyWindow(button);
}

// Fills the thread's message record with values that the messages sent here do not use and expects
// to find them again after each send.
TEST_F(SkinObjectTest, TheThreadsCurrentMessageIsPutBackOnBothRoads) {
    HWND button = CreateButton();
    MSG* current = GetCurrentMessage();
    // The window handle is invented and is just compared. The parameters 11 and 22 differ from the
    // 1 and 2 sent below, so a record that was not put back would show.
    const MSG sentinel = {reinterpret_cast<HWND>(0x1234), 0x4321, 11, 22, 33, {44, 55}};
    *current = sentinel;
    for (HWND window : {button, host}) {
        SendMessageW(window, kProbe, 1, 2);
        EXPECT_EQ(current->hwnd, sentinel.hwnd);
        EXPECT_EQ(current->message, sentinel.message);
        EXPECT_EQ(current->wParam, sentinel.wParam);
        EXPECT_EQ(current->lParam, sentinel.lParam);
        EXPECT_EQ(current->time, sentinel.time);
        EXPECT_EQ(current->pt.x, sentinel.pt.x);
        EXPECT_EQ(current->pt.y, sentinel.pt.y);
    }
    DestroyWindow(button);
}

// The refusal keeps the object but leaves it idle: messages bypass it until the window is asked
// again and gives another answer.
TEST_F(SkinObjectTest, AWindowThatRefusesTheSkinGetsNoneUntilItAsksAgain) {
    bool refuse = true;
    HWND window = CreatePlainWindow(WS_OVERLAPPED, nullptr,
                                    [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
                                        // A nonzero answer to the query refuses the skin. Other
                                        // messages return false here and take their usual course.
                                        if (message != g_skinQueryStateMessage) return false;
                                        result = refuse ? 1 : 0;
                                        return true;
                                    });
    ProbeSkin* skin = ProbeOf(window);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->skinOff);
    SendMessageW(window, kProbe, 0, 0);
    EXPECT_EQ(skin->Calls(kProbe), 0);
    // The default procedure behaves as the system's.
    EXPECT_EQ(DefWindowProcW(window, WM_GETTEXTLENGTH, 0, 0), 5);

    // The window's handler holds this variable by reference, so its next answer changes. The
    // object does not notice by itself; the update message makes it ask again.
    refuse = false;
    SendMessageW(window, g_skinUpdateStateMessage, 0, 0);
    EXPECT_FALSE(skin->skinOff);
    SendMessageW(window, kProbe, 0, 0);
    EXPECT_EQ(skin->Calls(kProbe), 1);
    DestroyWindow(window);
}

// A skin that wants its window subclassed whatever its procedure is.
SkinObject* NewForcedProbe() {
    // Without the flag a plain window would keep its procedure, as the host does, and there would
    // be nothing to give back at WM_NCDESTROY.
    ProbeSkin* skin = new ProbeSkin;
    skin->forceSubclass = TRUE;
    return skin;
}

TEST_F(SkinObjectTest, NcDestroyGivesTheProcedureBackBeforeTheWindowSeesIt) {
    manager->GetRegistry()->Add(skintest::kPlainClass, new SkinClassFactory(&NewForcedProbe));
    WNDPROC atNcDestroy = nullptr;
    HWND window = CreatePlainWindow(WS_OVERLAPPED, nullptr,
                                    [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
                                        // Read from inside the window's own handling of the
                                        // message. If the procedure were given back later, this
                                        // would still be SkinSubclassWndProc.
                                        if (message == WM_NCDESTROY) atNcDestroy = ProcOf(w);
                                        return false;
                                    });
    ProbeSkin* skin = ProbeOf(window);
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->subclassed);
    // Copied before the window is destroyed, because the skin object is deleted along with it.
    const WNDPROC own = skin->savedProc;
    EXPECT_EQ(ProcOf(window), &SkinSubclassWndProc);
    const int alive = ProbeSkin::alive;
    DestroyWindow(window);
    EXPECT_EQ(atNcDestroy, own);
    EXPECT_EQ(ProbeSkin::alive, alive - 1);

    // The other road unhooks at WM_NCDESTROY too.
    skintest::UseProbeSkinFor(skintest::kPlainClass);
    HWND plain = CreatePlainWindow(WS_OVERLAPPED);
    ASSERT_NE(ProbeOf(plain), nullptr);
    DestroyWindow(plain);
    EXPECT_EQ(manager->FindSkinObject(plain), nullptr);
    // The same expected count as above: the plain window's probe was added and removed again, so
    // the sum has not changed.
    EXPECT_EQ(ProbeSkin::alive, alive - 1);
}

// These messages must reach the window without the skin's message handler being called, on the
// subclassed road as well as on the default one.
TEST_F(SkinObjectTest, PassThroughMessagesReachTheWindowUnchanged) {
    HWND button = CreateButton();
    const UINT passing[] = {WM_SETCURSOR, WM_NOTIFY, WM_COMMAND, WM_ACTIVATE};
    for (HWND window : {button, host}) {
        ProbeSkin* skin = ProbeOf(window);
        ASSERT_NE(skin, nullptr);
        for (UINT message : passing) {
            // WM_NOTIFY needs a real header, since a receiver may read through the pointer; the
            // other messages carry 0.
            NMHDR header = {window, 0, 0};
            SendMessageW(window, message, 0, message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0);
            EXPECT_EQ(skin->Calls(message), 0) << std::hex << message;
        }
    }
    DestroyWindow(button);
}

TEST_F(SkinObjectTest, NestedMessagesAreRoutedAndTheSameMessageGoesToTheSystem) {
    ProbeSkin* skin = ProbeOf(host);
    ASSERT_NE(skin, nullptr);
    // A handler that returns true has answered the message with its result; false lets the normal
    // processing continue.
    skin->handler = [&](ProbeSkin& self, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message == kNested) {
            // A different message sent from inside a handler is routed like any other, so the
            // probe sees it and its count becomes 1.
            SendMessageW(self.GetHwnd(), kProbe, 0, 0);
            result = 7;
            return true;
        }
        if (message == kSameAgain) {
            // The message is on top of the stack: the default procedure
            // passes it straight to the system.
            result = DefWindowProcW(self.GetHwnd(), kSameAgain, 0, 0) + 9;
            return true;
        }
        return false;
    };
    EXPECT_EQ(SendMessageW(host, kNested, 0, 0), 7);
    EXPECT_EQ(skin->Calls(kProbe), 1);
    // The system answers the unknown message with 0 and the handler adds 9. Had the inner call
    // been routed to the skin again, the handler would have called itself without end.
    EXPECT_EQ(SendMessageW(host, kSameAgain, 0, 0), 9);
    EXPECT_EQ(skin->Calls(kSameAgain), 1);
    // The object's stack of running messages must be empty again after the nesting.
    EXPECT_EQ(skin->count, 0);
}

// The handler unhooks its own object while that object is still running it. Deleting it at once
// would leave the rest of the call working on freed memory, so the release has to wait until the
// message has ended.
TEST_F(SkinObjectTest, AnObjectUnhookedWhileItsMessageRunsLivesUntilTheMessageEnds) {
    ProbeSkin* skin = ProbeOf(host);
    ASSERT_NE(skin, nullptr);
    const int alive = ProbeSkin::alive;
    bool sawItself = false;
    skin->handler = [&](ProbeSkin& self, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != kProbe) return false;
        manager->UnhookWindow(self.GetHwnd(), TRUE);
        // Reads the object after the unhooking, which is valid just because its deletion is put
        // off.
        sawItself = self.Calls(kProbe) == 1;   // still a live object
        return false;
    };
    SendMessageW(host, kProbe, 0, 0);
    EXPECT_TRUE(sawItself);
    EXPECT_EQ(manager->FindSkinObject(host), nullptr);
    EXPECT_EQ(ProbeSkin::alive, alive - 1);
}

TEST_F(SkinObjectTest, DefaultProcessingFollowsTheRoadOfTheMessage) {
    // An MDI frame whose procedure passes everything to DefFrameProcW: the
    // skin's default processing reaches the real DefFrameProc with the client.
    HWND client = nullptr;
    // The client does not exist while the frame is being created, and DefFrameProcW accepts null
    // for it. The lambda holds the variable by reference, so later messages pass the real client.
    HWND frame = CreatePlainWindow(WS_OVERLAPPEDWINDOW, nullptr,
                                   [&](HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
                                       result = DefFrameProcW(w, client, message, wParam, lParam);
                                       return true;
                                   });
    CLIENTCREATESTRUCT create = {nullptr, 100};
    client = CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame, nullptr,
                             GetModuleHandleW(nullptr), &create);
    ASSERT_NE(client, nullptr);
    ProbeSkin* skin = ProbeOf(frame);
    ASSERT_NE(skin, nullptr);
    skin->handler = [](ProbeSkin& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != WM_GETTEXTLENGTH) return false;
        result = self.DefWindowProc(message, wParam, lParam) * 10;
        return true;
    };
    // The title has 5 characters and the handler multiplies by 10. A result of 5 would mean that
    // the skin was skipped, and 0 that the default processing gave no length.
    EXPECT_EQ(SendMessageW(frame, WM_GETTEXTLENGTH, 0, 0), 50);   // "plain"
    EXPECT_EQ(skin->lastKind, DefProcDefFrameProc);
    // The extra value carries the client window along, without which the skin could not repeat the
    // DefFrameProc call correctly.
    EXPECT_EQ(skin->lastExtra, reinterpret_cast<ULONG_PTR>(client));
    DestroyWindow(frame);
}

TEST_F(SkinObjectTest, TheSubclassProcedureWithoutAnObjectBehavesAsTheDefault) {
    // Leaves a living window without an object, so that the procedure called directly below finds
    // nothing to route to.
    manager->UnhookWindow(host, TRUE);
    ASSERT_EQ(manager->FindSkinObject(host), nullptr);
    // "plain": the default procedure answers, not a silent 0.
    EXPECT_EQ(SkinSubclassWndProc(host, WM_GETTEXTLENGTH, 0, 0), 5);
}

// Sends itself one message from WM_INITDIALOG and ends.
class CountingDialog : public Dialog {
public:
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        ProbeSkin* skin = ProbeOf(GetHwnd());
        // The procedure and the subclass flag are noted here because the window and its skin
        // object are gone once DoModal returns.
        frameworkProc = ProcOf(GetHwnd());
        subclassedBySkin = skin && skin->subclassed;
        SendMessageW(GetHwnd(), kProbe, 0, 0);
        // With no skin the result is -1, so a missing object cannot be taken for one that saw no
        // message.
        calls = skin ? skin->Calls(kProbe) : -1;
        // Ends the dialog during its initialisation, so the modal call returns IDOK without
        // waiting for input.
        EndDialog(IDOK);
        return TRUE;
    }
    // Keeps -1 as well if the initialisation is not reached, which fails the comparison with 1.
    int calls = -1;
    bool subclassedBySkin = false;
    WNDPROC frameworkProc = nullptr;
};

// A dialog's message could reach the skin twice, through the subclass procedure and again through
// the default processing behind it. A count of exactly 1 rules out both a repeated and a lost
// message.
TEST_F(SkinObjectTest, AFrameworkDialogsSkinSeesEachMessageOnce) {
    skintest::UseProbeSkinFor(L"#32770");
    const int alive = ProbeSkin::alive;
    CountingDialog dialog;
    EXPECT_EQ(dialog.DoModal(IDD_SKIN_DIALOG), IDOK);
    // The skin subclassed the dialog first, the framework after it; the
    // framework's chain ends in the skin's procedure, which routes alone.
    EXPECT_TRUE(dialog.subclassedBySkin);
    EXPECT_EQ(dialog.frameworkProc, &Subclass::WindowProc);
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(ProbeSkin::alive, alive);   // gone with its dialog
}

}  // namespace
