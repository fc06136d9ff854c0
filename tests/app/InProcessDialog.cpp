#include "app/InProcessDialog.h"

#include <thread>
#include <vector>

#include "AppTestSettings.h"
#include "app/GuiDriver.h"
#include "foundation/ModuleState.h"
#include "support/TestSupport.h"
#include "ui/framework/Dialog.h"

namespace inprocess {

using namespace guidriver;

std::wstring AppName() {
    return std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";
}

void DialogTest::SetUp() {
    SetAppName(AppName().c_str());
}

int RunDriven(Dialog& dialog, UINT templateId, LPARAM param, const std::function<void(DWORD)>& driver) {
    const DWORD self = GetCurrentProcessId();
    // Under Wine a window that opens under the mouse is told where the mouse
    // is at that moment, and its thread may take the news in only after the
    // driver has moved the mouse on: the mouse jumps back, and the driver's
    // next click lands where the mouse was before (where the last dialog's
    // drag ended, say). The dialog opens with the mouse away from it; moved
    // from this thread, which opens the dialog, the mouse is there first.
    ParkMouse();
    std::thread worker([&] {
        driver(self);
        // Message boxes first (they are modal over the dialog), then dialogs.
        auto isDialog = [](HWND w) { return ClassName(w) == L"#32770"; };
        for (int i = 0; i < 4; ++i) {
            std::vector<HWND> open = TopLevelWindows(self, isDialog);
            if (open.empty()) break;
            for (HWND window : open) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            WaitUntil([&] { return TopLevelWindows(self, isDialog).size() < open.size(); }, 2000);
        }
    });
    int result = dialog.DoModal(templateId, param);
    worker.join();
    return result;
}

void DismissBalloon(DWORD processId) {
    if (HWND balloon = FindBalloon(processId)) {
        SendMessageW(balloon, WM_ACTIVATE, WA_INACTIVE, 0);
        WaitUntil([&] { return FindBalloon(processId) == nullptr; });
    }
}

std::wstring ScreenshotFolder() {
    const std::wstring folder = testsupport::ProgramFolder() + L"screenshots\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void KeepScreenshot(HWND window, const std::wstring& name) {
    // The pixels are read from the screen: no other window may cover it.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Screenshot(window, ScreenshotFolder() + name + L".bmp");
}

}  // namespace inprocess
