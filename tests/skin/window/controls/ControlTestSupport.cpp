/*
 * Drives real controls on a host window and reads back what they painted. LoadFixtureTheme loads
 * the theme and creates the host, CreateControl puts controls on it, and Capture copies one
 * control's window into the surface that Pixel and the counting methods read until the next
 * Capture. The host's handler records messages in notes, for NotesOf and CustomDraws to count, and
 * lets a test reply through answer. Settle finishes pending messages and painting, and both
 * Capture and the pointer functions depend on it.
 */
#include "ControlTestSupport.h"

#include <commctrl.h>

#include <cstdio>

#include "skin/theme/ThemeResources.h"
#include "skin/window/SkinManager.h"
#include "ui/framework/FrameworkTestSupport.h"

namespace ctltest {

bool IsPartColor(COLORREF colour) {
    const int r = GetRValue(colour);
    return colour != CLR_INVALID && GetBValue(colour) == 0x4D && r % 0x10 == 0 && r >= 0x20;
}

// Undoes the colour coding for readable failures: red is the class, and green holds the part in
// its high four bits and the state in its low four. RGB(0x30, 0x13, 0x4D) reads as class 0x30 part
// 1 state 3.
std::string Describe(COLORREF colour) {
    char text[64];
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (IsPartColor(colour))
        std::snprintf(text, sizeof(text), "class 0x%02X part %d state %d", r, g / 16, g % 16);
    else
        std::snprintf(text, sizeof(text), "#%02X%02X%02X", r, g, b);
    return text;
}

void ControlSkinTest::SetUp() {
    SkinnedTest::SetUp();
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_BAR_CLASSES |
                                                   ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_USEREX_CLASSES};
    InitCommonControlsEx(&init);
    PointAway();
}

void ControlSkinTest::TearDown() {
    // Destroying the parent takes its controls with it. It has to happen while the fixture still
    // exists, as the host's handler writes to the fixture's members.
    if (parent) DestroyWindow(parent);
    parent = nullptr;
    fwtest::PumpPending();
    SkinnedTest::TearDown();
}

bool ControlSkinTest::LoadFixtureTheme(const wchar_t* iniName) {
    if (!LoadSkinFromResource(L"SKIN", kFixtureThemeId, iniName, nullptr)) return false;
    parent = fwtest::CreateHost(L"controls", WS_POPUP | WS_VISIBLE, 40, 40, 460, 300, nullptr,
                                [this](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
                                    Note note = {message, wParam, lParam, 0, 0};
                                    if (message == WM_NOTIFY) {
                                        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
                                        note.code = header->code;
                                        // Only a custom-draw notification has an NMCUSTOMDRAW
                                        // behind lParam; for other codes stage stays 0.
                                        if (header->code == NM_CUSTOMDRAW)
                                            note.stage = reinterpret_cast<const NMCUSTOMDRAW*>(lParam)->dwDrawStage;
                                    }
                                    if (message != WM_PAINT && message != WM_ERASEBKGND) notes.push_back(note);
                                    return answer && answer(message, wParam, lParam, result);
                                });
    Settle();
    return parent != nullptr;
}

HWND ControlSkinTest::CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                                    int w, int h, int id, DWORD exStyle) {
    HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

void ControlSkinTest::Capture(HWND control) {
    Settle();
    surface = skintest::CaptureWindow(control);
    RECT window = {}, client = {};
    GetWindowRect(control, &window);
    GetClientRect(control, &client);
    POINT origin = {0, 0};
    ClientToScreen(control, &origin);
    // The picture covers the whole window, so Pixel adds this offset to reach the client area.
    // With a client edge 2 pixels wide it is 2, 2, and a window 180 wide has a width of 176.
    clientOrigin = {origin.x - window.left, origin.y - window.top};
    width = client.right;
    height = client.bottom;
}

COLORREF ControlSkinTest::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    return surface.At(x + clientOrigin.x, y + clientOrigin.y);
}

int ControlSkinTest::CountColor(const RECT& area, COLORREF colour) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) count += Pixel(x, y) == colour;
    return count;
}

int ControlSkinTest::LeftmostColumn(const RECT& area, COLORREF colour) const {
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y)
            if (Pixel(x, y) == colour) return x;
    return -1;
}

int ControlSkinTest::CountDark(const RECT& area) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = Pixel(x, y);
            // Part colours can be dark too and must be left out: class 0x20 part 1 state 1 sums to
            // 32 + 17 + 77 = 126, which is below 240.
            count += c != CLR_INVALID && !IsPartColor(c) && GetRValue(c) + GetGValue(c) + GetBValue(c) < 240;
        }
    return count;
}

int ControlSkinTest::NotesOf(UINT message, LPARAM lParam) const {
    int count = 0;
    // An lParam of 0 matches every note of that message.
    for (const Note& note : notes) count += note.message == message && (lParam == 0 || note.lParam == lParam);
    return count;
}

int ControlSkinTest::CustomDraws(DWORD stage) const {
    int count = 0;
    for (const Note& note : notes) count += note.message == WM_NOTIFY && note.code == static_cast<UINT>(NM_CUSTOMDRAW) && note.stage == stage;
    return count;
}

// Gives a 16 by 16 image whose margin is transparent; an inset of 4 leaves a square of 8. The
// colour must differ from the mask colour, and the caller owns the list.
HIMAGELIST ImageListOf(COLORREF colour, int inset) {
    const COLORREF mask = RGB(255, 0, 255);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH maskBrush = CreateSolidBrush(mask), brush = CreateSolidBrush(colour);
    const RECT all = {0, 0, 16, 16}, inner = {inset, inset, 16 - inset, 16 - inset};
    FillRect(dc, &all, maskBrush);
    FillRect(dc, &inner, brush);
    // ImageList_AddMasked needs the bitmap free of any device context; it copies the pixels, so
    // the bitmap can be deleted afterwards.
    SelectObject(dc, old);
    ImageList_AddMasked(list, bitmap, mask);
    DeleteObject(maskBrush);
    DeleteObject(brush);
    DeleteDC(dc);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return list;
}

namespace {

// Moves the real pointer, waits until the system has it there and lets the
// messages the move raised run.
void MovePointer(POINT screen) {
    skintest::MouseMove(screen);
    skintest::WaitUntil([&] {
        POINT now;
        GetCursorPos(&now);
        return now.x == screen.x && now.y == screen.y;
    });
    Settle();
}

}  // namespace

void PointAt(HWND window, int x, int y) {
    POINT target = {x, y};
    ClientToScreen(window, &target);
    MovePointer(target);
}

void PointAway() {
    // The bottom-right corner of the screen, where no test window lies.
    MovePointer({GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2});
}

void Settle() {
    fwtest::PumpPending();
    // RDW_UPDATENOW without RDW_INVALIDATE paints only what is already invalid. Pumping first lets
    // waiting messages invalidate windows, and pumping again handles what the painting posted.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            return TRUE;
        },
        0);
    fwtest::PumpPending();
}

}  // namespace ctltest
