/*
 * Tests ReportError, whose message box blocks the caller until it is closed. Report therefore
 * starts a thread timer first, and the modal loop of the box itself delivers the ticks. Tick finds
 * the box, copies caption and text into g_seen and presses OK, after which ReportError returns and
 * Report hands back what was seen.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/ModuleState.h"
#include "genealogy/text/EntryParser.h"
#include "support/TestSupport.h"
#include "ui/framework/MessageBox.h"

namespace {

// What the thread timer saw of the box while the modal loop ran.
struct SeenBox {
    bool shown = false;
    std::wstring caption;
    std::wstring text;
    int ticks = 0;
};
// A timer procedure has no parameter for user data, so Report passes its local result through this
// pointer, valid only while Report runs.
SeenBox* g_seen = nullptr;

BOOL CALLBACK FindDialog(HWND window, LPARAM result) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    // #32770 is the window class of Windows dialogs. Returning FALSE ends the enumeration at the
    // first visible one.
    if (IsWindowVisible(window) && lstrcmpW(cls, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring TextOf(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

// Reads the box and presses OK; after five seconds it ends the loop instead.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&box));
    if (box != nullptr) {
        g_seen->shown = true;
        g_seen->caption = TextOf(box);
        g_seen->text = TextOf(GetDlgItem(box, kExtIdText));
        // Posted rather than sent, so this callback returns before the box handles the click and
        // closes.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    } else if (++g_seen->ticks > 100) {
        PostQuitMessage(0);
    }
}

SeenBox Report(const EntryParser& parser) {
    SeenBox seen;
    g_seen = &seen;
    // Without a window the system chooses the timer id, so the returned value is needed to stop
    // it. At 50 ms a tick, 100 ticks make the five seconds.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
    parser.ReportError();
    KillTimer(nullptr, timer);
    MSG msg;
    // KillTimer leaves WM_TIMER messages already in the queue. One left over could run Tick later,
    // when g_seen is null or belongs to another report.
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {}
    g_seen = nullptr;
    return seen;
}

TEST(EntryParserReport, ShowsTheWarningOfTheCodeCaptionedWithTheAppName) {
    SetAppName(L"【张氏宗谱】专用录入程序");
    EntryParser parser;
    ParsedEntry record;
    String text(L"，李四长子");  // no 谱名
    ASSERT_FALSE(parser.Parse(text, record, 0));
    ASSERT_NE(parser.ErrorText(), nullptr);

    SeenBox seen = Report(parser);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(testsupport::Utf8(seen.caption.c_str()), testsupport::Utf8(L"【张氏宗谱】专用录入程序"));
    EXPECT_EQ(testsupport::Utf8(seen.text.c_str()), testsupport::Utf8(parser.ErrorText()));
}

TEST(EntryParserReport, ACodeWithoutATextShowsNothing) {
    for (int code : {0, 2, 9999}) {
        EntryParser parser;
        // Sets the code directly, without parsing, to reach values that have no message.
        parser.code = code;
        if (parser.ErrorText() != nullptr) continue;  // only the codes that have no text
        SeenBox seen = Report(parser);
        EXPECT_FALSE(seen.shown) << code;
    }
}

}  // namespace
