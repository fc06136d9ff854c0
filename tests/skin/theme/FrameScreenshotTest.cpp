// The program's own LightBlue theme drawn on a real window: frame, caption,
// caption buttons and both scroll bars, read back from the window and kept
// as a PNG beside the test program for a person to look at.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "image/ImageFixtures.h"
#include "skin/theme/DrawFixtures.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/ThemeTestSupport.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeResources.h"
#include "skin/window/SkinFrameState.h"
#include "support/TestSupport.h"

namespace {

bool SavePng(const std::wstring& path, const std::vector<BYTE>& rgb, int width, int height) {
    fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = 2;
    spec.rows = rgb;
    return fixtures::WriteFileBytes(path, fixtures::MakePng(spec));
}

TEST(FrameScreenshot, LightBlueFrameWithCaptionButtonsAndScrollBars) {
    // The program's theme, carried here as SKIN 230 (217 is the fixture theme).
    SkinSchema* schema = themetest::LoadModuleTheme(themetest::ResourceBytes(L"SKIN", 230));
    ASSERT_NE(schema, nullptr) << "the LightBlue theme did not load";
    schema->RefreshMetrics();
    HWND window = CreateWindowExW(0, L"STATIC", L"张氏宗谱 - 录入", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_APPLICATION)));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

    drawtest::TestFrame frame(schema, window, L"WINDOW", schema->GetBtnFaceColor());
    frame.active = 1;
    frame.captionButtons.push_back(new CaptionButton(&frame, HTCLOSE, 18, SC_CLOSE, true));
    frame.captionButtons.push_back(new CaptionButton(&frame, HTMAXBUTTON, 17, SC_MAXIMIZE, true));
    frame.captionButtons.push_back(new CaptionButton(&frame, HTMINBUTTON, 15, SC_MINIMIZE, true));
    frame.hotButton = frame.captionButtons[0];

    RECT whole;
    GetWindowRect(window, &whole);
    const int W = whole.right - whole.left, H = whole.bottom - whole.top;
    const RECT& m = frame.margins;
    const int thick = schema->metrics->cxVScroll;
    frame.bars[1] = drawtest::LayOutBar(RECT{W - m.right - thick, m.top, W - m.right, H - m.bottom - thick}, true, thick,
                                        30, 60);
    frame.bars[0] = drawtest::LayOutBar(RECT{m.left, H - m.bottom - thick, W - m.right - thick, H - m.bottom}, false,
                                        thick, 120, 80);
    frame.bars[0].hotPart = ScrollPartThumb;

    // Everything is drawn off screen in window coordinates, as the skin's
    // buffers do, then put on the window; the picture kept is what went on
    // the window (Wine copies a window's surface to the X server later, so a
    // read from the screen could show an older state).
    HDC dc = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP shot = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, shot);
    RECT client = {m.left, m.top, W - m.right - thick, H - m.bottom - thick};
    FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    schema->DrawFrame(memory, &frame);
    for (const ScrollBarState& bar : frame.bars) schema->DrawScrollBar(memory, &frame, bar);
    RECT corner = {W - m.right - thick, H - m.bottom - thick, W - m.right, H - m.bottom};
    FillRect(memory, &corner, schema->metrics->btnFaceBrush);
    EXPECT_TRUE(BitBlt(dc, 0, 0, W, H, memory, 0, 0, SRCCOPY));
    GdiFlush();
    std::vector<BYTE> rgb;
    const DWORD* p = static_cast<const DWORD*>(bits);
    int captionPixels = 0;
    for (int i = 0; i < W * H; ++i) {
        rgb.push_back(static_cast<BYTE>(p[i] >> 16));
        rgb.push_back(static_cast<BYTE>(p[i] >> 8));
        rgb.push_back(static_cast<BYTE>(p[i]));
    }
    // The caption is drawn: its middle row is not the white of the client
    // nor black of an empty screen.
    for (int x = 0; x < W; ++x) {
        const DWORD c = p[(m.top / 2) * W + x] & 0xFFFFFF;
        captionPixels += c != 0xFFFFFF && c != 0;
    }
    EXPECT_GT(captionPixels, W / 2);
    SelectObject(memory, old);
    DeleteObject(shot);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    const std::wstring path = testsupport::ProgramFolder() + L"theme_frame_screenshot.png";
    EXPECT_TRUE(SavePng(path, rgb, W, H));
    DestroyWindow(window);
    schema->Release();
}

}  // namespace
