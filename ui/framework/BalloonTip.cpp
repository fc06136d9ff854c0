#include "ui/framework/BalloonTip.h"

#include "foundation/ModuleState.h"
#include "foundation/String.h"
#include "ui/framework/Controls.h"

const wchar_t kBalloonTipClass[] = L"ORBLIB_BALLOONMSG_TIP_CLASS";

namespace {

// The one balloon of the process.
struct BalloonState {
    String text;
    HICON icon = nullptr;
    HFONT font = nullptr;
    UINT_PTR timer = 0;
    HWND window = nullptr;
    HWND target = nullptr;
    HHOOK keyboardHook = nullptr;
    HHOOK mouseHook = nullptr;
    bool classRegistered = false;
    bool closing = false;  // its DestroyWindow is under way
};

BalloonState& Balloon() {
    static BalloonState state;
    return state;
}

const int kPointer = 25;   // height of the pointer below the body

// Lets go of what the balloon holds and forgets it; its target, which it
// gives the focus back to, or null.
HWND Forget() {
    BalloonState& b = Balloon();
    if (b.timer != 0) KillTimer(nullptr, b.timer);
    b.timer = 0;
    if (b.keyboardHook != nullptr) UnhookWindowsHookEx(b.keyboardHook);
    if (b.mouseHook != nullptr) UnhookWindowsHookEx(b.mouseHook);
    b.keyboardHook = nullptr;
    b.mouseHook = nullptr;
    HWND target = b.target;
    b.window = nullptr;
    b.target = nullptr;
    b.text.Empty();
    return target;
}

// Destroys the balloon's window once. The destruction deactivates the
// balloon when the system had made it the active window (as it does when the
// window under it goes); that deactivation must not destroy it once more
// from within: under Wine the window then went without WM_DESTROY, and its
// keyboard hook, which swallows Enter, Tab, Esc and the arrows, stayed on
// the thread for good. Whatever way the window went, its hooks go with it.
void Close(HWND window) {
    BalloonState& b = Balloon();
    if (b.closing) return;
    b.closing = true;
    DestroyWindow(window);
    b.closing = false;
    if (window == b.window && !IsWindow(window)) Forget();
}

void Layout(HDC dc, POINT point) {
    BalloonState& b = Balloon();
    RECT body = {0, 0, 0, 0};
    DrawTextW(dc, b.text, -1, &body, DT_CALCRECT);
    InflateRect(&body, 12, 10);
    body.right += 21;   // the icon
    int width = body.right - body.left;
    int height = body.bottom - body.top;
    if (height < 16) height = 16;

    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    InflateRect(&work, -12, -10);

    // The body stands to the left of the point with the pointer at its right
    // end, unless that leaves the work area.
    int x = point.x - width + 12;
    bool pointerRight = true;
    if (x < work.left) {
        x = work.left;
        pointerRight = false;
    }
    int y = point.y - (height + kPointer) + 10;
    if (y < work.top) y = work.top;
    if (x + width > work.right) x = work.right - width;
    if (y + height + kPointer > work.bottom) y = work.bottom - (height + kPointer);

    POINT triangle[3];
    if (pointerRight) {
        triangle[0] = {width - 12, height - 10};
        triangle[1] = {width - 12, height + 15};
        triangle[2] = {width - 37, height - 10};
    } else {
        triangle[0] = {12, height - 10};
        triangle[1] = {37, height + 15};
        triangle[2] = {37, height - 10};
    }
    HRGN region = CreateRoundRectRgn(0, 0, width, height, 12, 10);
    HRGN pointer = CreatePolygonRgn(triangle, 3, ALTERNATE);
    CombineRgn(region, region, pointer, RGN_OR);
    DeleteObject(pointer);
    SetWindowRgn(b.window, region, TRUE);   // the window owns the region now
    // The balloon never takes the focus from the control it points at.
    SetWindowPos(b.window, nullptr, x, y, width, height + kPointer, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void CALLBACK TimeOut(HWND, UINT, UINT_PTR, DWORD) {
    HideBalloonTip();
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && !(lParam & 0x80000000) && wParam != VK_SHIFT && wParam != VK_CONTROL &&
        wParam != VK_MENU) {
        HideBalloonTip();
        bool swallow = wParam == VK_ESCAPE || wParam == VK_RETURN || wParam == VK_TAB ||
                       (wParam >= VK_LEFT && wParam <= VK_DOWN) || (wParam >= VK_F1 && wParam <= VK_F24);
        if (swallow) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    if (code >= 0) {
        switch (wParam) {
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
        case WM_MOUSEWHEEL:
            HideBalloonTip();
            break;
        default:
            break;
        }
    }
    return result;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BalloonState& b = Balloon();
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(window, region) != ERROR) {
            FillRgn(dc, region, GetSysColorBrush(COLOR_WINDOW));
            FrameRgn(dc, region, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
        }
        DeleteObject(region);
        DrawIconEx(dc, 12, 10, b.icon, 16, 16, 0, nullptr, DI_NORMAL);
        HGDIOBJ oldFont = SelectObject(dc, b.font);
        int oldMode = SetBkMode(dc, TRANSPARENT);
        RECT rect;
        GetClientRect(window, &rect);
        rect.left = 33;
        rect.top = 10;
        DrawTextW(dc, b.text, -1, &rect, 0);
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_ACTIVATEAPP:
    case WM_MOUSEACTIVATE:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MENUCOMMAND:
    case WM_ENTERMENULOOP:
        Close(window);
        return message == WM_MOUSEACTIVATE ? MA_NOACTIVATEANDEAT : 0;
    case WM_DESTROY: {
        if (window != b.window) return 0;
        HWND target = Forget();
        if (target != nullptr && IsWindow(target)) SetFocus(target);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void ShowBalloonTip(HWND control, const wchar_t* text, UINT seconds, const POINT* point) {
    if (control == nullptr || text == nullptr || text[0] == 0) return;
    HideBalloonTip();
    BalloonState& b = Balloon();
    if (b.icon == nullptr) b.icon = LoadIconW(nullptr, IDI_ASTERISK);
    if (b.font == nullptr) b.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!b.classRegistered)
        b.classRegistered = RegisterWindowClass(kBalloonTipClass, &WindowProc, 0, CS_HREDRAW | CS_VREDRAW,
                                                reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr,
                                                nullptr, nullptr);

    // The window text carries the message, for accessibility tools and tests.
    b.window = CreateWindowExW(WS_EX_TOOLWINDOW, kBalloonTipClass, text, WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, GetModuleInstance(), nullptr);
    if (b.window == nullptr) return;
    b.target = control;
    b.text = text;

    POINT at;
    if (point != nullptr) {
        at = *point;
    } else {
        RECT rect;
        GetWindowRect(control, &rect);
        at.x = (rect.left + rect.right) / 2;
        at.y = (rect.top + rect.bottom) / 2;
    }
    HDC dc = GetDC(b.window);
    HGDIOBJ oldFont = SelectObject(dc, b.font);
    Layout(dc, at);
    SelectObject(dc, oldFont);
    ReleaseDC(b.window, dc);

    DWORD thread = GetCurrentThreadId();
    b.keyboardHook = SetWindowsHookExW(WH_KEYBOARD, &KeyboardHook, nullptr, thread);
    b.mouseHook = SetWindowsHookExW(WH_MOUSE, &MouseHook, nullptr, thread);
    if (seconds != 0) b.timer = SetTimer(nullptr, 0, seconds * 1000, &TimeOut);
}

void HideBalloonTip() {
    BalloonState& b = Balloon();
    if (b.window != nullptr) Close(b.window);
}

HWND GetBalloonTipWindow() {
    return Balloon().window;
}
