/*
 * Uses the find dialog's arrival as the moment to look for a warning box, then cancels find, reads
 * the box and answers it. Failed waits are recorded with EXPECT, which does not stop the function,
 * so a box left open is still answered.
 */
#include "app/EntryDialogDriver.h"

#include <gtest/gtest.h>

#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "resources/ResourceIds.h"

namespace entrydriver {

using namespace guidriver;

std::wstring OpeningWarning(DWORD processId, HWND dialog, const std::function<void()>& openFind,
                            const wchar_t* screenshot, const std::function<void(HWND box)>& inspect) {
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
    openFind();
    HWND find = WaitForDialog(processId, L"查找", IDC_FIND_TEXT);
    EXPECT_NE(nullptr, find);
    HWND box = WaitForMessageBox(processId, inprocess::AppName(), 0);
    if (find) {
        Click(find, IDCANCEL);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(find); }));
    }
    if (!box) return std::wstring();
    if (screenshot != nullptr) inprocess::KeepScreenshot(box, screenshot);
    // Read before the answer, because the box's window is gone afterwards.
    const std::wstring text = MessageBoxText(box);
    if (inspect) inspect(box);
    // Once the handler that showed it has returned, as a user's next step
    // would find the dialog.
    EXPECT_TRUE(AnswerAndSettle(box, IDOK, dialog));
    return text;
}

}  // namespace entrydriver
