// A dialog with Chinese text, captured from the screen into a BMP beside the
// test program (framework_dialog.bmp) for a person to look at.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FrameworkTestIds.h"
#include "support/TestSupport.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/FrameworkTestSupport.h"

namespace {

// Writes the window (frame included) and the balloon as a 24-bit BMP; returns the text
// label's count of dark pixels, so that unrendered text shows as a failure.
int CaptureToBmp(HWND window, HWND balloon, const std::wstring& path) {
    RECT rect;
    GetWindowRect(window, &rect);
    if (balloon != nullptr) {
        RECT tip;
        GetWindowRect(balloon, &tip);
        UnionRect(&rect, &rect, &tip);
    }
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    fwtest::Canvas canvas(width, height, RGB(0, 0, 0));
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.dc, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();

    int stride = (width * 3 + 3) & ~3;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = static_cast<DWORD>(stride * height);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    if (FILE* out = _wfopen(path.c_str(), L"wb")) {
        fwrite(&file, sizeof(file), 1, out);
        fwrite(&info, sizeof(info), 1, out);
        fwrite(canvas.bits, info.biSizeImage, 1, out);
        fclose(out);
    }

    RECT label;
    GetWindowRect(GetDlgItem(window, IDC_TEST_LABEL), &label);
    OffsetRect(&label, -rect.left, -rect.top);
    int dark = 0;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x) {
            COLORREF c = canvas.Pixel(x, y);
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) ++dark;
        }
    return dark;
}

TEST(Screenshot, DialogWithChineseText) {
    Dialog dialog;
    int dark = -1;
    bool balloonShown = false;
    std::wstring path = testsupport::ProgramFolder() + L"framework_dialog.bmp";
    int ticks = 0;
    fwtest::Script script([&] {
        HWND d = dialog.GetHwnd();
        if (d == nullptr || !IsWindowVisible(d)) return false;
        if (ticks++ == 0) {
            SetDlgItemTextW(d, IDC_TEST_SINGLE, L"张三丰");
            SetDlgItemTextW(d, IDC_TEST_MULTILINE, L"字君实，号玄玄子。\r\n生于元延祐间。");
            ShowBalloonTip(GetDlgItem(d, IDC_TEST_SINGLE), L"父名不能为空！\n请先输入父名。", 0, nullptr);
            return false;
        }
        if (ticks < 6) return false;   // let everything paint
        balloonShown = GetBalloonTipWindow() != nullptr;
        dark = CaptureToBmp(d, GetBalloonTipWindow(), path);
        HideBalloonTip();
        PostMessageW(d, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(IDD_TEST_BASIC), IDOK);
    EXPECT_FALSE(script.TimedOut());
    // The label "谱名：张三丰　父名：张君宝" must have drawn strokes.
    EXPECT_GT(dark, 30);
    EXPECT_TRUE(balloonShown);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
