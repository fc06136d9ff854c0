// The frame skins' costs in the LightBlue theme: the non-client paint of a
// large captioned window with a menu bar and both scroll bars, a 20-item
// popup from TrackPopupMenu until it is painted and the loop waits for input,
// and one step of a thumb drag until the bar is repainted.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "skin/theme/ThemeResources.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/SkinManager.h"
#include "skin/window/frame/SkinFrame.h"
#include "support/TestSupport.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double g_trackStart = 0;
std::vector<double> g_popupTimes;

LRESULT CALLBACK BenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU && g_trackStart > 0) {
        // The popup is painted and the loop has nothing left to do.
        g_popupTimes.push_back((testsupport::NowSeconds() - g_trackStart) * 1e3);
        g_trackStart = 0;
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        return 0;
    }
    if (message == WM_VSCROLL || message == WM_HSCROLL) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateBenchWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &BenchProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A window without any icon has its caption ask WM_QUERYDRAGICON, which
    // Wine answers by trying 63 icon resources of the program (milliseconds);
    // the program's windows have icons.
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"ZpSkinFrameBench";
    RegisterClassW(&wc);
    HMENU bar = CreateMenu();
    const wchar_t* names[] = {L"文件(&F)", L"编辑(&E)", L"查看(&V)", L"工具(&T)", L"帮助(&H)"};
    for (const wchar_t* name : names) {
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, 1, L"项目");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), name);
    }
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"张氏宗谱 - 录入",
                                  WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                  bar, wc.hInstance, nullptr);
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 999, 100, 300, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    return window;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main() {
    if (!LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", nullptr)) {
        fprintf(stderr, "the theme did not load\n");
        return 1;
    }
    HWND window = CreateBenchWindow();
    SkinFrame* frame = dynamic_cast<SkinFrame*>(SkinManager::Current()->FindSkinObject(window));
    if (!window || !frame || IsRectEmpty(&frame->menuBarRect) || !frame->bars[SB_VERT].present) {
        fprintf(stderr, "the window is not skinned as the benchmark needs it\n");
        return 1;
    }
    SetForegroundWindow(window);
    Pump();

    std::vector<double> paints;
    for (int round = 0; round < 9; ++round) {
        const int count = 100;
        const double start = testsupport::NowSeconds();
        for (int i = 0; i < count; ++i) SendMessageW(window, WM_NCPAINT, 1, 0);
        GdiFlush();
        paints.push_back((testsupport::NowSeconds() - start) * 1e3 / count);
    }
    printf("WM_NCPAINT of an 800 x 600 captioned window with menu bar and both scroll bars: %.3f ms "
           "(goal: under 1 ms)\n",
           Median(paints));

    HMENU popup = CreatePopupMenu();
    for (int i = 0; i < 20; ++i) {
        wchar_t text[40];
        swprintf(text, 40, L"第%d项\tCtrl+%d", i + 1, i % 10);
        AppendMenuW(popup, MF_STRING | (i == 3 ? MF_CHECKED : 0), 100 + i, text);
    }
    // The system's own menu (Wine's here) for comparison: most of the time is
    // the new window's, which both make.
    using TrackFn = BOOL(WINAPI*)(HMENU, UINT, int, int, HWND, LPTPMPARAMS);
    const TrackFn system = FromFarProc<TrackFn>(GetOriginalFunction(HookTrackPopupMenuEx));
    double skinned = 0, unskinned = 0;
    for (TrackFn track : {static_cast<TrackFn>(&TrackPopupMenuEx), system}) {
        g_popupTimes.clear();
        for (int round = 0; round < 15 && track; ++round) {
            g_trackStart = testsupport::NowSeconds();
            track(popup, TPM_RETURNCMD, 200, 150, window, nullptr);
            Pump();
        }
        if (g_popupTimes.empty()) {
            fprintf(stderr, "the popup never went idle\n");
            return 1;
        }
        (track == system ? unskinned : skinned) = Median(g_popupTimes);
    }
    printf("a 20-item popup from TrackPopupMenu until it is painted and idle: %.2f ms, the system's own %.2f ms "
           "(goal: under 16 ms)\n",
           skinned, unskinned);

    // One drag step: the pointer moves, the thumb follows, WM_VSCROLL goes
    // out and the bar is repainted.
    ScrollBarState& bar = frame->bars[SB_VERT];
    frame->UpdateScrollBar(bar);
    ScrollTrackState record = {};
    record.vertical = 1;
    record.scrollCode = SB_THUMBTRACK;
    record.dragging = 1;
    record.target = window;
    record.windowCoords = 1;
    record.barId = SB_VERT;
    record.state = &bar;
    record.trackRect = RECT{bar.rect.left - 200, bar.rect.top - 100, bar.rect.right + 200, bar.rect.bottom + 100};
    bar.dragStart = bar.thumbStart;
    record.lastPixel = bar.thumbStart;
    record.position = record.newPosition = bar.position;
    record.dragOffset = 0;
    frame->tracking = &record;
    std::vector<double> steps;
    for (int round = 0; round < 9; ++round) {
        const int count = 200;
        const double start = testsupport::NowSeconds();
        for (int i = 0; i < count; ++i) frame->OnThumbDrag(bar.origin + 1 + (i * 7) % (bar.travel - 1));
        GdiFlush();
        steps.push_back((testsupport::NowSeconds() - start) * 1e3 / count);
    }
    frame->tracking = nullptr;
    printf("one thumb-drag step to the repainted bar: %.3f ms (goal: under 1 ms)\n", Median(steps));

    DestroyWindow(window);
    DestroyMenu(popup);
    return 0;
}
