/*
 * Gives window tests on one thread what they need to run without a person: host windows, a message
 * pump, a timer that acts inside other code's modal loops, and pixel readback. Script registers
 * itself under its timer id, and the static Tick callback finds it again there whenever any loop
 * dispatches the timer. The two pump functions put a WM_QUIT they meet back in the queue so the
 * enclosing loop still sees it, and TakeQuit is what finally clears it. Host windows own a heap
 * block holding their handler from creation until WM_NCDESTROY, and CaptureClient reads the screen
 * through a Canvas.
 */
#include "ui/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>

namespace fwtest {

namespace {

// A thread timer's callback receives no user pointer, so its id is the only way back to the Script
// that started it.
std::map<UINT_PTR, Script*>& Scripts() {
    static std::map<UINT_PTR, Script*> scripts;
    return scripts;
}

const wchar_t kHostClass[] = L"ZpFrameworkTestHost";

struct HostData {
    HostHandler handler;
};

// The handler sees a message before the cleanup below, so it has to return false for WM_NCDESTROY
// or the block is not released.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HostData* data = reinterpret_cast<HostData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (data != nullptr && data->handler) {
        LRESULT result = 0;
        if (data->handler(window, message, wParam, lParam, result)) return result;
    }
    // The last message a window receives, so nothing can need the handler afterwards.
    if (message == WM_NCDESTROY && data != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete data;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterHostClass() {
    static bool registered = false;
    // Set only on success, so a failed registration is tried again on the next call.
    if (registered) return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kHostClass;
    registered = RegisterClassExW(&wc) != 0;
}

}  // namespace

Script::Script(std::function<bool()> step, UINT interval, DWORD timeoutMs)
    : step_(std::move(step)), timer_(0), deadline_(GetTickCount() + timeoutMs), done_(false),
      timedOut_(false), running_(false) {
    // With no window, the id argument is ignored and the system returns a fresh one, which becomes
    // the key in the map.
    timer_ = SetTimer(nullptr, 0, interval, &Tick);
    Scripts()[timer_] = this;
}

Script::~Script() {
    Stop();
}

// Reached from both the timeout and the destructor; the zeroed id makes the second call do
// nothing.
void Script::Stop() {
    if (timer_ == 0) return;
    KillTimer(nullptr, timer_);
    Scripts().erase(timer_);
    timer_ = 0;
}

void CALLBACK Script::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Scripts().find(id);
    // KillTimer does not remove a WM_TIMER that is already queued, so a tick can still arrive
    // after Stop.
    if (found == Scripts().end()) return;
    Script* script = found->second;
    // A step may run a nested loop that ticks again meanwhile.
    if (script->running_) return;
    // The signed difference survives the tick counter's wrap: with a deadline of 0x10 and a count
    // of 0xFFFFFFF0 it is -32, so not yet due.
    if (static_cast<LONG>(GetTickCount() - script->deadline_) > 0) {
        ADD_FAILURE() << "a modal loop of the test did not end in time";
        script->timedOut_ = true;
        script->Stop();
        PostQuitMessage(0);
        return;
    }
    // After the last step the timer stays as the watchdog of the loop.
    if (script->done_) return;
    // Members are used again after the step returns, so a step must not destroy its own Script.
    script->running_ = true;
    bool finished = script->step_();
    script->running_ = false;
    if (finished) script->done_ = true;
}

void Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    MSG msg;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Peeking removed the message, so it is posted again for the outer loop, and
                // pumping ends early.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Waits at most 10 ms, so the end time is checked again even when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool Activate(HWND window) {
    // Up to 20 tries of about 20 ms each; success is judged by GetActiveWindow.
    for (int attempt = 0; attempt < 20; ++attempt) {
        SetForegroundWindow(window);
        SetActiveWindow(window);
        Pump(20);
        if (GetActiveWindow() == window) return true;
    }
    return false;
}

void PumpPending() {
    MSG msg;
    // Also dispatches whatever the handlers post meanwhile, and returns once the queue is empty.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool TakeQuit(int* exitCode) {
    MSG msg;
    bool found = false;
    // The filter leaves other messages queued. If several quits turn up, the last exit code is
    // kept.
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        found = true;
        if (exitCode != nullptr) *exitCode = static_cast<int>(msg.wParam);
    }
    return found;
}

HWND CreateHost(const wchar_t* title, DWORD style, int x, int y, int width, int height, HWND parent,
                HostHandler handler, int id) {
    RegisterHostClass();
    // For a child this parameter is the control id; for other windows it would be a menu handle,
    // so the id is dropped.
    HWND window = CreateWindowExW(0, kHostClass, title, style, x, y, width, height, parent,
                                  (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) {
        // Attached after creation, so the handler does not see messages sent by CreateWindowExW,
        // such as WM_CREATE.
        HostData* data = new HostData{std::move(handler)};
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    }
    return window;
}

void SetHostHandler(HWND host, HostHandler handler) {
    HostData* data = reinterpret_cast<HostData*>(GetWindowLongPtrW(host, GWLP_USERDATA));
    if (data != nullptr) data->handler = std::move(handler);
}

HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                 int y, int width, int height, int id) {
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

HWND FindThreadWindow(const wchar_t* className, const wchar_t* title) {
    struct Search {
        const wchar_t* className;
        const wchar_t* title;
        HWND found;
    } search = {className, title, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM lParam) -> BOOL {
            // A null class or title matches any window; class names compare without case, titles
            // exactly.
            Search* s = reinterpret_cast<Search*>(lParam);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (s->className != nullptr && lstrcmpiW(name, s->className) != 0) return TRUE;
            if (s->title != nullptr && WindowText(window) != s->title) return TRUE;
            if (!IsWindowVisible(window)) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    // One extra character holds the terminator GetWindowTextW writes; the resize then cuts it off.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(window, &text[0], length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

RECT ChildRect(HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    // Treats the RECT as two points and maps both from screen coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

Canvas::Canvas(int w, int h, COLORREF fill) : dc(nullptr), bitmap(nullptr), previous(nullptr), bits(nullptr), width(w), height(h) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height puts row 0 at the top, so Pixel needs no flip.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* pixels = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits = static_cast<BYTE*>(pixels);
    dc = CreateCompatibleDC(nullptr);
    previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    GdiFlush();
}

Canvas::~Canvas() {
    // The bitmap must leave the DC before it can be deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

COLORREF Canvas::Pixel(int x, int y) const {
    // GDI batches drawing, so it is flushed before the memory is read directly.
    GdiFlush();
    // Rows are padded to four bytes: width 50 gives 150, rounded up to 152. Pixels are stored
    // blue, green, red, and the caller keeps x and y inside the canvas.
    int stride = (width * 3 + 3) & ~3;
    const BYTE* p = bits + y * stride + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// Returns rows from the top, with pixel (x, y) at y * width + x.
std::vector<COLORREF> CaptureClient(HWND window, int& width, int& height) {
    RECT client;
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    Canvas canvas(width, height, RGB(0, 0, 0));
    HDC source = GetDC(window);
    BitBlt(canvas.dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = canvas.Pixel(x, y);
    return pixels;
}

}  // namespace fwtest
