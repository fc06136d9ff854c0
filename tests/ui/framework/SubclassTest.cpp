// Window objects, the creation hook and the chain of subclass procedures.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/ModuleState.h"
#include "support/TestSupport.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/Window.h"
#include "ui/framework/WindowBase.h"

namespace {

// The procedures log this message alone, so the traffic of creating and destroying windows adds no
// letters.
const UINT kProbe = WM_USER + 1;

// The procedures below write their name into the log and pass the message on.
std::wstring g_log;

// The node passed to CallNext marks the place in the chain, so the next older procedure, or the
// base procedure after the last one, gets the message.
LRESULT LogA(SubclassNode* node, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe) g_log += L'A';
    return Subclass::CallNext(node, message, wParam, lParam);
}
LRESULT LogB(SubclassNode* node, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe) g_log += L'B';
    return Subclass::CallNext(node, message, wParam, lParam);
}
LRESULT LogC(SubclassNode* node, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe) g_log += L'C';
    return Subclass::CallNext(node, message, wParam, lParam);
}

// The base procedure answers the probe with 42 and notes that it saw it.
LRESULT CALLBACK BaseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // DefWindowProcW would answer an unknown message with 0, so 42 proves that the message came
    // all the way down to here.
    if (message == kProbe) {
        g_log += L'-';
        return 42;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t kBaseClass[] = L"ZpSubclassTestBase";

// Registers the class on first use and keeps it for the later tests. The flag is set only on
// success, so a failed registration is tried again on the next call.
HWND CreateBaseWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = BaseProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kBaseClass;
        registered = RegisterClassExW(&wc) != 0;
    }
    return CreateWindowExW(0, kBaseClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The wide call matches the wide window classes used here, so it yields the real procedure
// address, which can be compared with a function pointer.
WNDPROC CurrentProc(HWND window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

TEST(SubclassChain, FrameworkClassEndsInDefaultProcedure) {
    ASSERT_TRUE(RegisterFrameworkWindowClass(L"ZpFrameworkClassTest", nullptr, nullptr,
                                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), 0, nullptr));
    HWND window = CreateWindowExW(0, L"ZpFrameworkClassTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    SubclassNode* node = Subclass::Add(window, &LogA, nullptr);
    ASSERT_NE(node, nullptr);
    // With no window procedure of its own behind it, the framework class leads straight to the
    // system default, which is why the probe below returns 0.
    EXPECT_EQ(node->baseProc, &DefWindowProcW);
    EXPECT_EQ(CurrentProc(window), &Subclass::WindowProc);
    g_log.clear();
    EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), 0);
    EXPECT_EQ(g_log, L"A");
    DestroyWindow(window);
}

TEST(SubclassChain, NewestProcedureSeesMessagesFirst) {
    HWND window = CreateBaseWindow();
    // Taken after creation but before subclassing. The checks compare against this value, so
    // records of other windows do not disturb them.
    int before = Subclass::WindowCount();
    SubclassNode* a = Subclass::Add(window, &LogA, nullptr);
    SubclassNode* b = Subclass::Add(window, &LogB, nullptr);
    ASSERT_TRUE(a && b);
    // Two procedures on one window add one to the count, because it counts windows and not nodes.
    EXPECT_EQ(Subclass::WindowCount(), before + 1);
    // The newer node also holds the window's original procedure, not the procedure that was added
    // before it.
    EXPECT_EQ(b->baseProc, &BaseProc);
    g_log.clear();
    EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), 42);
    // B was added last and runs first, then A, then the base procedure writes the dash.
    EXPECT_EQ(g_log, L"BA-");
    EXPECT_EQ(Subclass::Find(window, &LogA), a);
    EXPECT_EQ(Subclass::Find(window, &LogC), nullptr);
    DestroyWindow(window);
    // Destroying the window drops its record without any call to Remove.
    EXPECT_EQ(Subclass::WindowCount(), before);
}

TEST(SubclassChain, RemovalInAnyOrderKeepsTheRestWorking) {
    SubclassProc procs[3] = {&LogA, &LogB, &LogC};
    const wchar_t names[3] = {L'A', L'B', L'C'};
    // Starts in sorted order, which next_permutation needs in order to visit all six removal
    // orders.
    std::vector<int> order = {0, 1, 2};
    do {
        HWND window = CreateBaseWindow();
        int before = Subclass::WindowCount();
        SubclassNode* nodes[3];
        for (int i = 0; i < 3; ++i) nodes[i] = Subclass::Add(window, procs[i], nullptr);
        std::vector<bool> present(3, true);
        for (int step = 0; step < 3; ++step) {
            int which = order[step];
            ASSERT_TRUE(Subclass::Remove(nodes[which]));
            present[which] = false;
            std::wstring expected;
            // Builds the expected log from the newest to the oldest. For the order 1, 0, 2 the
            // steps expect "CA-", then "C-", then "-".
            for (int i = 2; i >= 0; --i)
                if (present[i]) expected += names[i];
            expected += L'-';
            g_log.clear();
            EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), 42);
            EXPECT_EQ(g_log, expected) << "removal order " << order[0] << order[1] << order[2];
        }
        // The last removal gives the window its own procedure back.
        EXPECT_EQ(CurrentProc(window), &BaseProc);
        // The record goes with the last node, while the window itself still exists.
        EXPECT_EQ(Subclass::WindowCount(), before);
        DestroyWindow(window);
    } while (std::next_permutation(order.begin(), order.end()));
}

// A subclasser outside the chain, as other libraries do it.
WNDPROC g_foreignPrevious = nullptr;
// Passes messages on through the saved pointer, so it depends on Subclass::WindowProc staying
// callable for as long as it is installed.
LRESULT CALLBACK ForeignProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe) g_log += L'F';
    return CallWindowProcW(g_foreignPrevious, window, message, wParam, lParam);
}

TEST(SubclassChain, ForeignSubclasserAboveKeepsAnEmptyRecord) {
    HWND window = CreateBaseWindow();
    int before = Subclass::WindowCount();
    SubclassNode* a = Subclass::Add(window, &LogA, nullptr);
    // Installed after LogA, so it sits above the common procedure and holds that procedure's
    // address as its predecessor.
    g_foreignPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignProc)));
    ASSERT_EQ(g_foreignPrevious, &Subclass::WindowProc);
    // Removal succeeds, but the window procedure must not be reset: that would cut ForeignProc out
    // of the chain.
    ASSERT_TRUE(Subclass::Remove(a));
    // The foreign procedure stays; the common one keeps passing messages on.
    EXPECT_EQ(CurrentProc(window), &ForeignProc);
    // The record stays although it has no nodes left, since the common procedure still needs it to
    // find the base procedure.
    EXPECT_EQ(Subclass::WindowCount(), before + 1);
    g_log.clear();
    EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), 42);
    EXPECT_EQ(g_log, L"F-");
    DestroyWindow(window);
    // Only the end of the window releases the empty record.
    EXPECT_EQ(Subclass::WindowCount(), before);
}

TEST(SubclassChain, UnknownNodeIsNotRemoved) {
    EXPECT_FALSE(Subclass::Remove(nullptr));
    HWND window = CreateBaseWindow();
    // Filled in by hand and never passed through Add. It is refused while the window has no
    // record, and again once there is one, even though it names the same window and the same LogA
    // as the real node.
    SubclassNode stray = {window, nullptr, nullptr, &LogA, nullptr};
    EXPECT_FALSE(Subclass::Remove(&stray));
    SubclassNode* a = Subclass::Add(window, &LogA, nullptr);
    EXPECT_FALSE(Subclass::Remove(&stray));
    EXPECT_TRUE(Subclass::Remove(a));
    DestroyWindow(window);
}

// Nested dispatch: the outer handler reads its own message again afterwards.
HWND g_inner = nullptr;
MSG g_seenAfterNested = {};
// The inner send runs to its end inside this handler, so the current message is replaced and must
// be put back before the next line reads it.
LRESULT Outer(SubclassNode* node, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe) {
        SendMessageW(g_inner, kProbe + 1, 7, 8);
        // Takes a copy, because the test looks at the values after the dispatch is over.
        g_seenAfterNested = *GetCurrentMessage();
        return 1;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}
LRESULT Inner(SubclassNode* node, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe + 1) {
        EXPECT_EQ(GetCurrentMessage()->message, kProbe + 1);
        EXPECT_EQ(GetCurrentMessage()->wParam, 7u);
        return 2;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}

TEST(SubclassChain, NestedDispatchRestoresTheCurrentMessage) {
    HWND outer = CreateBaseWindow();
    // Must be set before the probe is sent, since Outer uses it as its target.
    g_inner = CreateBaseWindow();
    Subclass::Add(outer, &Outer, nullptr);
    Subclass::Add(g_inner, &Inner, nullptr);
    EXPECT_EQ(SendMessageW(outer, kProbe, 3, 4), 1);
    // All four values must be those of the outer message, 3 and 4 included, and not the 7 and 8 of
    // the nested one.
    EXPECT_EQ(g_seenAfterNested.hwnd, outer);
    EXPECT_EQ(g_seenAfterNested.message, kProbe);
    EXPECT_EQ(g_seenAfterNested.wParam, 3u);
    EXPECT_EQ(g_seenAfterNested.lParam, 4);
    DestroyWindow(outer);
    DestroyWindow(g_inner);
}

// ---------------------------------------------------------------- handles

TEST(WindowHandleTest, DestroyWithoutWindowIsFalse) {
    WindowHandle handle;
    EXPECT_FALSE(handle.DestroyWindow());
    EXPECT_FALSE(handle.Attach(nullptr));
}

TEST(WindowHandleTest, FailedDestroyKeepsTheHandle) {
    // A window of another thread cannot be destroyed from this one.
    struct Shared {
        // Lives on the test's stack and is used by the thread through a pointer, so the test has
        // to wait for the thread before it returns.
        HWND window;
        HANDLE ready;
        HANDLE quit;
    } shared = {nullptr, CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Shared* s = static_cast<Shared*>(p);
            // Created inside the thread, because a window belongs to the thread that creates it
            // and only that thread can destroy it.
            s->window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        nullptr, nullptr);
            SetEvent(s->ready);
            // Wakes for input as well as for quit. Without pumping, a message sent to this window
            // from the test's thread would block the sender.
            while (MsgWaitForMultipleObjects(1, &s->quit, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            }
            DestroyWindow(s->window);
            return 0;
        },
        &shared, 0, nullptr);
    // The window field is read only after the event has been set, so the thread has finished
    // writing it.
    WaitForSingleObject(shared.ready, 5000);
    ASSERT_NE(shared.window, nullptr);
    {
        WindowHandle handle;
        ASSERT_TRUE(handle.Attach(shared.window));
        EXPECT_FALSE(handle.DestroyWindow());
        // The failed call must not clear the handle, as the window is still there.
        EXPECT_EQ(handle.GetHwnd(), shared.window);
        EXPECT_TRUE(IsWindow(shared.window));
        // Lets go of the window before the scope ends; its own thread destroys it once quit is
        // set.
        handle.Detach();
    }
    SetEvent(shared.quit);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(shared.ready);
    CloseHandle(shared.quit);
}

struct CountingWindow : WindowBase {
    int subclassed = 0;
    int unsubclassed = 0;
    HWND lastUnsubclassed = nullptr;
    void OnSubclassed() override { ++subclassed; }
    // The handle comes as an argument, so it can be recorded here even though the object's own
    // handle is null once the window is gone.
    void OnUnsubclassed(HWND window) override {
        ++unsubclassed;
        lastUnsubclassed = window;
    }
};

TEST(WindowBaseTest, BoundUntilNcDestroyThenDetached) {
    HWND window = CreateBaseWindow();
    CountingWindow object;
    ASSERT_TRUE(object.SubclassWindow(window));
    EXPECT_EQ(object.subclassed, 1);
    // The lookup takes the kind of binding into account: an object bound by SubclassWindow is
    // found under kind 0 and not under kAttachWindow.
    EXPECT_EQ(Subclass::WindowObjectFromHandle(window, 0), &object);
    EXPECT_EQ(Subclass::WindowObjectFromHandle(window, WindowBase::kAttachWindow), nullptr);
    g_log.clear();
    EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), 42);
    DestroyWindow(window);
    // The object outlives its window and ends up with neither a handle nor a node, after exactly
    // one notification.
    EXPECT_EQ(object.GetHwnd(), nullptr);
    EXPECT_EQ(object.GetNode(), nullptr);
    EXPECT_EQ(object.unsubclassed, 1);
    EXPECT_EQ(object.lastUnsubclassed, window);
}

TEST(WindowBaseTest, DestroyingABoundObjectDestroysItsWindow) {
    HWND window = CreateBaseWindow();
    {
        // The inner scope runs the destructor while the object is still bound, and that takes the
        // window down with it.
        WindowBase object;
        ASSERT_TRUE(object.SubclassWindow(window));
    }
    EXPECT_FALSE(IsWindow(window));
}

TEST(WindowBaseTest, UnsubclassGivesTheWindowBack) {
    HWND window = CreateBaseWindow();
    CountingWindow object;
    ASSERT_TRUE(object.SubclassWindow(window));
    // Returns the handle because the object no longer looks after the window; the test now has to
    // destroy it itself.
    EXPECT_EQ(object.UnsubclassWindow(), window);
    EXPECT_EQ(object.GetHwnd(), nullptr);
    EXPECT_EQ(CurrentProc(window), &BaseProc);
    EXPECT_EQ(object.unsubclassed, 1);
    DestroyWindow(window);
}

TEST(WindowBaseTest, FailedSubclassKeepsThePreviousKind) {
    WindowBase object;
    // Not a window: the procedure cannot be replaced.
    EXPECT_FALSE(object.SubclassWindowAs(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)), 2));
    // Kind 2 was asked for, but the failed call leaves the object at 0, where it started.
    EXPECT_EQ(object.GetAttachKind(), 0);
    EXPECT_EQ(object.GetHwnd(), nullptr);
}

struct ClassLessWindow : WindowBase {
    // Runs before the window is made and may change the creation parameters; returning true lets
    // creation go ahead. Clearing the class name here is what makes the framework supply its own.
    bool PreCreateWindow(CREATESTRUCTW& create) override {
        create.lpszClass = nullptr;
        return true;
    }
};

TEST(WindowBaseTest, CreateExUsesTheFrameworkClass) {
    ClassLessWindow object;
    // A null class in the call itself is refused. Only a name cleared in PreCreateWindow is
    // replaced, as the next call shows.
    EXPECT_FALSE(object.CreateEx(0, nullptr, L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr));
    ASSERT_TRUE(object.CreateEx(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr));
    wchar_t name[64] = {};
    GetClassNameW(object.GetHwnd(), name, 64);
    EXPECT_STREQ(name, L"ORBLIB_WindowClass");
    EXPECT_EQ(Subclass::WindowObjectFromHandle(object.GetHwnd(), 0), &object);
    // A second creation on a bound object fails.
    EXPECT_FALSE(object.CreateEx(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr));
    object.DestroyWindow();
}

HHOOK g_vetoHook = nullptr;
LRESULT CALLBACK VetoCreation(int code, WPARAM wParam, LPARAM lParam) {
    // A nonzero answer to HCBT_CREATEWND makes the system abandon the window.
    if (code == HCBT_CREATEWND) return 1;
    return CallNextHookEx(g_vetoHook, code, wParam, lParam);
}

TEST(WindowBaseTest, VetoedCreationLeavesTheObjectUnbound) {
    // Limited to this thread, so no module handle is needed. It has to be removed at the end, or
    // every later window on the thread would be vetoed.
    g_vetoHook = SetWindowsHookExW(WH_CBT, &VetoCreation, nullptr, GetCurrentThreadId());
    WindowBase object;
    EXPECT_FALSE(object.CreateEx(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr));
    EXPECT_EQ(object.GetHwnd(), nullptr);
    UnhookWindowsHookEx(g_vetoHook);
}

TEST(CreationHook, InputMethodWindowsAreLeftAlone) {
    CPINFO info = {};
    GetCPInfo(GetOEMCP(), &info);
    // The test makes its claim only for systems whose OEM code page has multi-byte characters and
    // is skipped elsewhere.
    if (info.MaxCharSize <= 1) GTEST_SKIP() << "the OEM code page is single-byte here";
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_IME;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZpImeLikeClass";
    RegisterClassExW(&wc);

    WindowBase object;
    // From here on the hook waits for a new window to bind to the object. The CS_IME window must
    // pass without using it up, so that the following ordinary window gets bound.
    CbtHook::Install(&object, false);
    HWND ime = CreateWindowExW(0, L"ZpImeLikeClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(object.GetHwnd(), nullptr);
    HWND next = CreateBaseWindow();
    CbtHook::Remove();
    EXPECT_EQ(object.GetHwnd(), next);
    DestroyWindow(ime);
    DestroyWindow(next);
}

// ---------------------------------------------------------------- helpers

TEST(WindowHelpers, ParentOrOwner) {
    HWND owner = fwtest::CreateHost(L"owner", WS_POPUP, 0, 0, 100, 100);
    HWND popup = fwtest::CreateHost(L"popup", WS_POPUP, 0, 0, 50, 50, owner);
    HWND child = fwtest::CreateHost(L"child", WS_CHILD, 0, 0, 20, 20, popup, nullptr, 5);
    HWND other = fwtest::CreateHost(L"other", WS_POPUP, 0, 0, 20, 20);
    EXPECT_EQ(GetParentOrOwner(popup), owner);
    EXPECT_EQ(GetParentOrOwner(child), popup);
    WindowBase object;
    // The override is stored in the object, so the child needs one. Binding alone does not change
    // the answer.
    ASSERT_TRUE(object.SubclassWindow(child));
    EXPECT_EQ(GetParentOrOwner(child), popup);
    object.SetOwnerOverride(other);
    EXPECT_EQ(GetParentOrOwner(child), other);
    // The top-level parent follows the override too.
    EXPECT_EQ(object.GetTopLevelParent(), other);
    // Releases the child first, so that the object's destructor has no window to destroy.
    // Destroying owner then takes popup and child with it.
    object.UnsubclassWindow();
    DestroyWindow(owner);
    DestroyWindow(other);
}

TEST(WindowHelpers, FindDescendantPrefersTheDeeperMatch) {
    HWND top = fwtest::CreateHost(L"top", WS_POPUP, 0, 0, 200, 200);
    HWND box = fwtest::CreateHost(L"box", WS_CHILD, 0, 0, 100, 100, top, nullptr, 7);
    HWND inner = fwtest::CreateHost(L"inner", WS_CHILD, 0, 0, 50, 50, box, nullptr, 7);
    HWND deep = fwtest::CreateHost(L"deep", WS_CHILD, 0, 0, 20, 20, inner, nullptr, 9);
    // Both box and inner have id 7. The search looks inside box before it accepts box itself, so
    // inner wins.
    EXPECT_EQ(FindDescendantById(top, 7), inner);
    EXPECT_EQ(FindDescendantById(top, 9), deep);
    EXPECT_EQ(FindDescendantById(top, 11), nullptr);
    DestroyWindow(top);
}

int g_descendantMessages = 0;
struct CountingFrameworkWindow : Window {
    // Counts the probe as it arrives and leaves all other handling to the base class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kProbe) ++g_descendantMessages;
        return Window::WindowProc(message, wParam, lParam);
    }
};

TEST(WindowHelpers, SendToFrameworkDescendantsOnly) {
    HWND top = fwtest::CreateHost(L"top", WS_POPUP, 0, 0, 200, 200);
    HWND a = fwtest::CreateHost(L"a", WS_CHILD, 0, 0, 100, 100, top, nullptr, 1);
    HWND b = fwtest::CreateHost(L"b", WS_CHILD, 0, 0, 50, 50, a, nullptr, 2);
    int plainMessages = 0;
    // Captures the counter by reference, so the window must be destroyed before the function
    // returns. Returning false lets normal processing continue.
    fwtest::SetHostHandler(b, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == kProbe) ++plainMessages;
        return false;
    });
    CountingFrameworkWindow objectA;
    ASSERT_TRUE(objectA.Attach(a));
    g_descendantMessages = 0;
    // The last two arguments choose whether to go below direct children and whether to reach only
    // windows with a framework object. Here b is skipped, as it has none.
    SendMessageToDescendants(top, kProbe, 0, 0, true, true);
    EXPECT_EQ(g_descendantMessages, 1);
    EXPECT_EQ(plainMessages, 0);
    SendMessageToDescendants(top, kProbe, 0, 0, true, false);
    EXPECT_EQ(g_descendantMessages, 2);
    EXPECT_EQ(plainMessages, 1);
    // Without descending, b is out of reach because it is a child of a, so its count stays at 1.
    SendMessageToDescendants(top, kProbe, 0, 0, false, false);
    EXPECT_EQ(plainMessages, 1);
    DestroyWindow(top);
}

}  // namespace

namespace {

TEST(WindowHandleTest, HelpersOnARealWindow) {
    HWND top = fwtest::CreateHost(L"helpers", WS_POPUP | WS_VSCROLL, 100, 100, 300, 200);
    HWND child = fwtest::CreateHost(L"child", WS_CHILD, 0, 0, 100, 50, top, nullptr, 4);
    HWND edit = fwtest::CreateChild(top, L"EDIT", L"谱文", 0, 0, 60, 100, 20, 9);
    WindowHandle handle;
    ASSERT_TRUE(handle.Attach(top));
    EXPECT_EQ(std::wstring(handle.GetDlgItemText(9).c_str()), L"谱文");
    String text;
    EXPECT_TRUE(handle.GetDlgItemTextInto(9, text));
    SetWindowTextW(edit, L"");
    // Empty text gives false, and the string must be cleared instead of keeping what the first
    // call put there.
    EXPECT_FALSE(handle.GetDlgItemTextInto(9, text));
    EXPECT_TRUE(text.IsEmpty());

    WINDOWPLACEMENT placement;
    EXPECT_TRUE(handle.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.rcNormalPosition.left, 100);
    SCROLLINFO scroll;
    EXPECT_TRUE(handle.GetScrollInfo(SB_VERT, &scroll, SIF_RANGE));
    // The structure was not initialised by the test, so the size must have been filled in by the
    // call.
    EXPECT_EQ(scroll.cbSize, sizeof(SCROLLINFO));

    RECT rect = {110, 120, 130, 140};
    // The popup has no frame and sits at 100, 100, so left 110 becomes 10 and bottom 140 becomes
    // 40.
    EXPECT_TRUE(handle.ScreenToClient(rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 40);

    // True means that the style changed. Adding the same bit again changes nothing and gives
    // false.
    EXPECT_TRUE(handle.ModifyStyle(0, WS_BORDER));
    EXPECT_FALSE(handle.ModifyStyle(0, WS_BORDER));

    WindowHandle childHandle;
    childHandle.Attach(child);
    EXPECT_EQ(childHandle.GetTopLevelWindow(), top);
    EXPECT_EQ(childHandle.GetTopLevelParent(), top);
    WindowHandle empty;
    EXPECT_EQ(empty.GetTopLevelParent(), nullptr);
    childHandle.Detach();
    handle.Detach();
    DestroyWindow(top);
}

TEST(WindowHandleTest, MessageBoxIsCaptionedWithTheApplicationName) {
    SetAppName(L"框架测试");
    HWND owner = fwtest::CreateHost(L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    WindowHandle handle;
    handle.Attach(owner);
    HWND seenOwner = nullptr;
    // MessageBox blocks until it is closed, so the script has to do its work from inside that
    // call. It returns false until the box exists and is then asked again.
    fwtest::Script script([&] {
        HWND box = fwtest::FindThreadWindow(L"#32770", L"框架测试");
        if (box == nullptr) return false;
        seenOwner = GetWindow(box, GW_OWNER);
        // Presses OK, which ends the box and lets the blocked MessageBox call below return IDOK.
        SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_EQ(handle.MessageBox(L"消息", MB_OK), IDOK);
    EXPECT_EQ(seenOwner, owner);
    handle.Detach();
    DestroyWindow(owner);
}

}  // namespace
