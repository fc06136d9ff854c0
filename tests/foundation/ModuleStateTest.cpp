/*
 * Checks the state object shared by the whole program, the detection of a second running instance,
 * and a holder for a loaded library. The application name, main window and message hook outlast a
 * single test, so the tests set them back with null. Startup and exit cannot be watched from
 * inside the test program; a helper program is started as a child process instead, held by named
 * events where needed, and its exit code is the result.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/DllLoader.h"
#include "foundation/ModuleState.h"
#include "foundation/Path.h"
#include "support/TestSupport.h"

namespace {

std::wstring Text(const String& s) { return std::wstring(s.c_str(), s.GetLength()); }

// The file mapping looked up further down carries this file name, so the two have to change
// together.
const wchar_t kHelper[] = L"single_instance_helper.exe";

// Owns the process handle. A helper still running when a failed assertion leaves the test is ended
// here, so it cannot stay behind as the running instance and upset later starts.
struct Process {
    HANDLE handle = nullptr;
    ~Process() {
        if (handle) {
            // The code 99 differs from those the tests expect from the helper.
            if (WaitForSingleObject(handle, 0) == WAIT_TIMEOUT) TerminateProcess(handle, 99);
            CloseHandle(handle);
        }
    }
    bool Start(const std::wstring& args) {
        // The program path is quoted because its folder may contain spaces.
        std::wstring command = L"\"" + testsupport::ProgramFolder() + kHelper + L"\" " + args;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        // CreateProcessW may write into its command line, so it gets the string's own buffer and
        // not a constant.
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return false;
        CloseHandle(info.hThread);
        handle = info.hProcess;
        return true;
    }
    // The exit code, or -1 when the process did not end within the time.
    int Wait(DWORD ms = 20000) {
        if (WaitForSingleObject(handle, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(handle, &code);
        return static_cast<int>(code);
    }
};

// Names of kernel objects are shared between processes. The process id and tick count keep this
// run from opening an event of another one.
std::wstring UniqueName(const wchar_t* what) {
    return std::wstring(L"zp-test-") + what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount());
}

}  // namespace

TEST(ModuleState, ExistsWhileTheProgramRuns) {
    ModuleState* state = GetModuleState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(GetModuleState(), state);
    EXPECT_EQ(GetModuleInstance(), GetModuleHandleW(nullptr));
}

TEST(ModuleState, ApplicationNameDefaultsToTheProgramFileWithoutItsExtension) {
    // Null drops the name that was set, so the next GetAppName derives it from the program file
    // again.
    SetAppName(nullptr);
    String file = GetModulePath(false);
    EXPECT_EQ(Text(file), L"foundation_tests.exe");
    EXPECT_EQ(Text(GetAppName()), L"foundation_tests");
    // The derived name is stored.
    ASSERT_NE(GetModuleState()->appName, nullptr);
    EXPECT_STREQ(GetModuleState()->appName, L"foundation_tests");

    SetAppName(L"【王氏宗谱】专用录入程序");
    EXPECT_EQ(Text(GetAppName()), L"【王氏宗谱】专用录入程序");
    SetAppName(nullptr);
    EXPECT_EQ(Text(GetAppName()), L"foundation_tests");
}

TEST(ModuleState, MainWindowIsTheTopLevelWindowAboveTheOneGiven) {
    HWND top = CreateWindowExW(0, L"STATIC", L"top", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(top, nullptr);
    HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    HWND grandchild =
        CreateWindowExW(0, L"STATIC", L"grandchild", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
    ASSERT_NE(grandchild, nullptr);

    // The given window is two levels down; the walk over its parents passes child and ends at top,
    // which is what gets stored.
    SetMainWindow(grandchild);
    EXPECT_EQ(GetModuleState()->mainWindow, top);
    EXPECT_EQ(GetMainWindow(), top);

    SetMainWindow(nullptr);
    EXPECT_EQ(GetModuleState()->mainWindow, nullptr);
    // With no main window stored, the thread's active window is the answer.
    EXPECT_EQ(GetMainWindow(), GetActiveWindow());
    DestroyWindow(top);
}

namespace {

// The hook is a plain function without a context argument, so the test passes the consumer in and
// gets the calls back through these globals.
std::vector<HWND> g_offered;
HWND g_consumer = nullptr;

BOOL RecordingHook(HWND window, MSG* msg) {
    g_offered.push_back(window);
    return window == g_consumer;
}

}  // namespace

TEST(ModuleState, PreTranslateMessageOffersTheMessageFromTheTargetUpwards) {
    HWND top = CreateWindowExW(0, L"STATIC", L"top", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    HWND child = CreateWindowExW(0, L"STATIC", L"c", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    HWND grandchild = CreateWindowExW(0, L"STATIC", L"g", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
    ASSERT_NE(grandchild, nullptr);
    ModuleState* state = GetModuleState();
    MSG msg = {};
    msg.message = WM_KEYDOWN;

    struct Case {
        const char* name;
        HWND target;
        HWND consumer;
        BOOL consumed;
        // Comparing the whole list in order catches a walk that skips a window as well as one that
        // goes on after a window has consumed the message.
        std::vector<HWND> offered;
    };
    const Case cases[] = {
        {"nobody consumes: every window up to the top", grandchild, nullptr, FALSE, {grandchild, child, top}},
        {"the parent consumes: the walk stops there", grandchild, child, TRUE, {grandchild, child}},
        {"the target consumes", child, child, TRUE, {child}},
        {"no target window", nullptr, top, FALSE, {}},
    };
    ModuleState::SetPreTranslateHook(&RecordingHook);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_offered.clear();
        g_consumer = c.consumer;
        msg.hwnd = c.target;
        EXPECT_EQ(state->PreTranslateMessage(&msg), c.consumed);
        EXPECT_EQ(g_offered, c.offered);
    }
    // Without a hook no window can consume the message. Clearing it also stops later messages from
    // being recorded.
    ModuleState::SetPreTranslateHook(nullptr);
    msg.hwnd = grandchild;
    EXPECT_EQ(state->PreTranslateMessage(&msg), FALSE);
    DestroyWindow(top);
}

TEST(SingleInstance, ASecondStartEndsAtOnceWhileTheFirstRuns) {
    std::wstring readyName = UniqueName(L"ready"), releaseName = UniqueName(L"release");
    // Manual-reset events stay signalled once set, so it does not matter which side gets there
    // first.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
    std::wstring title = UniqueName(L"window");

    Process first;
    ASSERT_TRUE(first.Start(L"hold " + readyName + L" " + releaseName + L" " + title));
    // The checks below need the first instance in place, so nothing is looked up before it
    // signals.
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);

    // The mapping is named after the program file, extension included, and
    // holds the whole window handle.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"WSI_single_instance_helper.exe");
    ASSERT_NE(mapping, nullptr);
    HWND window = FindWindowW(L"STATIC", title.c_str());
    ASSERT_NE(window, nullptr) << "the first instance has no window: is there a display?";
    const HWND* stored = static_cast<const HWND*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(HWND)));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, window);
    // A named mapping lives as long as a handle or view of it is open. Keeping either one here
    // would hold the name after the first instance ends, and the third start would still find it.
    UnmapViewOfFile(stored);
    CloseHandle(mapping);
    // The window has to be hidden at this point, or finding it visible after the second start
    // would prove nothing.
    EXPECT_FALSE(IsWindowVisible(window));

    Process second;
    // A probe ends with 0 when it finds another instance and with 1 when it is the only one.
    ASSERT_TRUE(second.Start(L"probe"));
    EXPECT_EQ(second.Wait(), 0) << "the second instance must report that another runs";
    // The second start brought the first instance's main window forward.
    EXPECT_TRUE(IsWindowVisible(window));

    SetEvent(release);
    // Besides checking the code, this waits until the first process is gone; the third start must
    // not overlap with it.
    EXPECT_EQ(first.Wait(), 1) << "the first instance was the only one";

    Process third;
    ASSERT_TRUE(third.Start(L"probe"));
    EXPECT_EQ(third.Wait(), 1) << "the name goes with the first instance";
    CloseHandle(ready);
    CloseHandle(release);
}

TEST(SingleInstance, StaticObjectsAreDestroyedBeforeTheModuleStateAndThePools) {
    Process helper;
    // Static objects are destroyed after the tests have finished, so the helper goes through its
    // own exit and reports the order it saw.
    ASSERT_TRUE(helper.Start(L"exit"));
    int code = helper.Wait();
    EXPECT_EQ(code, 40) << "41: state gone too early, 42: slot object deleted after the state, 43: pools broken";
}

TEST(DllLoader, ALibraryAlreadyLoadedIsOnlyLookedUp) {
    DllLoader loader;
    // State 0 means no library is held, 1 that it was found already loaded, and 2 that this holder
    // loaded it and has to free it.
    EXPECT_EQ(loader.state, 0);
    ASSERT_TRUE(loader.Load("kernel32.dll"));
    EXPECT_EQ(loader.state, 1);
    EXPECT_EQ(loader.module, GetModuleHandleW(L"kernel32.dll"));
    FARPROC proc = nullptr;
    EXPECT_TRUE(loader.GetProc("GetTickCount", proc));
    EXPECT_NE(proc, nullptr);
    EXPECT_FALSE(loader.GetProc("NoSuchFunction", proc));
    // With a module present, a failed lookup overwrites the earlier address with null, so a stale
    // pointer cannot be called.
    EXPECT_EQ(proc, nullptr);
    loader.Free();
    // Free leaves a library alone that was only looked up, and the state stays 1.
    EXPECT_EQ(loader.state, 1);
    EXPECT_NE(GetModuleHandleW(L"kernel32.dll"), nullptr);
}

TEST(DllLoader, ALibraryLoadedByTheHolderIsFreedByFree) {
    // State 2 needs a library the process has not loaded yet, and which ones those are depends on
    // the system, so the first one not loaded is taken.
    const char* candidates[] = {"msimg32.dll", "imagehlp.dll", "mpr.dll", "winmm.dll", "wintrust.dll"};
    const char* name = nullptr;
    for (const char* candidate : candidates) {
        if (!GetModuleHandleA(candidate)) {
            name = candidate;
            break;
        }
    }
    ASSERT_NE(name, nullptr) << "every candidate library is loaded already";

    DllLoader loader;
    ASSERT_TRUE(loader.Load(name));
    EXPECT_EQ(loader.state, 2);
    EXPECT_NE(GetModuleHandleA(name), nullptr);
    // Loading again first frees what the holder loaded, then finds nothing loaded.
    ASSERT_TRUE(loader.Load(name));
    EXPECT_EQ(loader.state, 2);
    loader.Free();
    // One Free is enough after two loads because the second Load gave back the first reference;
    // otherwise the module would still be found here.
    EXPECT_EQ(GetModuleHandleA(name), nullptr);
    EXPECT_EQ(loader.module, nullptr);
    loader.Free();  // nothing left to free
}

TEST(DllLoader, MissingLibraryOrNoLibrary) {
    DllLoader loader;
    EXPECT_FALSE(loader.Load("zp-no-such-library.dll"));
    EXPECT_EQ(loader.module, nullptr);
    EXPECT_EQ(loader.state, 0);
    // A preset value that is not null shows whether GetProc wrote to it; a null result would look
    // the same as the failed lookup on a loaded library.
    const FARPROC sentinel = reinterpret_cast<FARPROC>(static_cast<uintptr_t>(0x1234));
    FARPROC proc = sentinel;
    EXPECT_FALSE(loader.GetProc("GetTickCount", proc));
    EXPECT_EQ(proc, sentinel) << "the out value is not written without a module";
}
