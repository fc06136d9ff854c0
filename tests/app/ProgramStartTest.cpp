// The real program's start-up readies OLE on its one thread before its first
// window: the system's picture loader, which reads GIF photos, and the
// RichEdit's clipboard and drag and drop need it on the calling thread. Under
// Wine a thread gets a COM apartment anyway once it has a window (from the
// input-method support), so the thread is asked before its first window is
// made, by the first-window probe.

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "AppTestSettings.h"
#include "app/FirstWindowProbe.h"
#include "app/GuiDriver.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;
using testsupport::Utf8;

const std::wstring kAppName = std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";

// The probe's hook on every thread, with its shared block, for the life of
// the object.
class FirstWindowProbe {
public:
    explicit FirstWindowProbe(const std::wstring& executable) {
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(firstwindow::Finding), firstwindow::kSharedName);
        if (!mapping_) return;
        finding_ = static_cast<firstwindow::Finding*>(
            MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(firstwindow::Finding)));
        if (!finding_) return;
        ZeroMemory(finding_, sizeof(*finding_));
        lstrcpynW(finding_->executable, executable.c_str(), 64);
        module_ = LoadLibraryW((testsupport::ProgramFolder() + L"first_window_probe.dll").c_str());
        if (!module_) return;
        auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module_, "FirstWindowCbtProc")));
        if (proc) hook_ = SetWindowsHookExW(WH_CBT, proc, module_, 0);
    }
    ~FirstWindowProbe() {
        if (hook_) UnhookWindowsHookEx(hook_);
        if (module_) FreeLibrary(module_);
        if (finding_) UnmapViewOfFile(finding_);
        if (mapping_) CloseHandle(mapping_);
    }
    FirstWindowProbe(const FirstWindowProbe&) = delete;
    FirstWindowProbe& operator=(const FirstWindowProbe&) = delete;

    bool Ready() const { return hook_ != nullptr; }
    const firstwindow::Finding& Finding() const { return *finding_; }

private:
    HANDLE mapping_ = nullptr;
    firstwindow::Finding* finding_ = nullptr;
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
};

TEST(ProgramStart, OleIsReadyOnTheProgramsThreadBeforeItsFirstWindow) {
    ProgramRun run(testsupport::ProgramFolder() + ZP_TEST_PROGRAM_DIR L"zupu.exe");
    FirstWindowProbe probe(L"zupu.exe");
    ASSERT_TRUE(probe.Ready());
    const DWORD processId = run.Start();
    ASSERT_NE(processId, 0u);
    HWND start = WaitForDialog(processId, kAppName, IDC_DATA_FILE);
    ASSERT_NE(start, nullptr);
    const firstwindow::Finding& finding = probe.Finding();
    ASSERT_EQ(finding.found, 1) << "the probe saw no window of the program";
    printf("  the program's first window: class %s\n", Utf8(finding.windowClass).c_str());
    EXPECT_EQ(finding.apartmentResult, S_OK) << std::hex << finding.apartmentResult;
    EXPECT_TRUE(finding.apartmentType == APTTYPE_MAINSTA || finding.apartmentType == APTTYPE_STA)
        << finding.apartmentType;
    Click(start, IDCANCEL);
    DWORD exitCode = 1;
    ASSERT_TRUE(run.WaitForExit(processId, kTimeoutMs, &exitCode));
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace
