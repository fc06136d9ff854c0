#pragma once
// Dialogs of the program run modally inside the test program, on the test's
// thread, while a second thread drives them as a user would.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

class Dialog;

namespace inprocess {

// The application name of the test build: every message box's caption.
std::wstring AppName();

// Runs the dialog with DoModal while driver(processId) runs on a worker
// thread. Whatever the driver leaves open is cancelled, so a driver that
// fails half-way still lets the test end. The result of DoModal.
int RunDriven(Dialog& dialog, UINT templateId, LPARAM param, const std::function<void(DWORD)>& driver);

// Closes the balloon tip the process shows, if any, and waits until it went.
void DismissBalloon(DWORD processId);

// The folder beside the test program where screenshots are kept for a person
// to look at.
std::wstring ScreenshotFolder();

// Brings the window to the top, repaints it and keeps a picture of it in the
// screenshot folder under the given name (".bmp").
void KeepScreenshot(HWND window, const std::wstring& name);

// Base of the tests that run the program's dialogs in-process: the
// application name is set as the program sets it.
class DialogTest : public testing::Test {
protected:
    void SetUp() override;
    static int RunDriven(Dialog& dialog, UINT templateId, LPARAM param, const std::function<void(DWORD)>& driver) {
        return inprocess::RunDriven(dialog, templateId, param, driver);
    }
    static void Dismiss(DWORD processId) { DismissBalloon(processId); }
};

}  // namespace inprocess
