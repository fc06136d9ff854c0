// The real program's start-up readies OLE on its one thread before the first
// dialog shows: the system's picture loader, which reads GIF photos, needs it
// on the calling thread.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "AppTestSettings.h"
#include "app/GuiDriver.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;

const std::wstring kAppName = std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";

// An initialised single-threaded apartment keeps a message-only window of
// this class on its thread for as long as it lasts.
bool ThreadHasOleWindow(DWORD threadId) {
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, L"OleMainThreadWndClass", nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(window, nullptr) == threadId) return true;
    }
    return false;
}

TEST(ProgramStart, OleIsReadyOnTheDialogThreadBeforeAnyPhoto) {
    ProgramRun run(testsupport::ProgramFolder() + ZP_TEST_PROGRAM_DIR L"zupu.exe");
    const DWORD processId = run.Start();
    ASSERT_NE(processId, 0u);
    HWND start = WaitForDialog(processId, kAppName, IDC_DATA_FILE);
    ASSERT_NE(start, nullptr);
    // Wine sets up an apartment by itself on a thread that shows an edit
    // control (its input-method support), so there the window is found with or
    // without the program's own initialisation; Windows does not.
    if (!testsupport::IsWine()) {
        EXPECT_TRUE(ThreadHasOleWindow(GetWindowThreadProcessId(start, nullptr)));
    } else {
        printf("  under Wine the apartment of the start dialog's thread proves nothing: not checked\n");
    }
    Click(start, IDCANCEL);
    DWORD exitCode = 1;
    ASSERT_TRUE(run.WaitForExit(processId, kTimeoutMs, &exitCode));
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace
