#pragma once
// Helpers of the window framework tests: plain host windows, a script that
// drives a modal loop from a thread timer, and message pumping.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace fwtest {

// Runs `step` every `interval` ms from a thread timer, so it runs inside
// whatever message loop is active (the framework's modal loops included),
// until it returns true. When `timeoutMs` passes before the script is
// destroyed, it fails the test and posts WM_QUIT so that every modal loop
// ends instead of waiting for a human.
class Script {
public:
    explicit Script(std::function<bool()> step, UINT interval = 50, DWORD timeoutMs = 15000);
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    bool Done() const { return done_; }
    bool TimedOut() const { return timedOut_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD);
    void Stop();

    std::function<bool()> step_;
    UINT_PTR timer_;
    DWORD deadline_;
    bool done_;
    bool timedOut_;
    bool running_;
};

// Dispatches messages for about `ms` milliseconds.
void Pump(DWORD ms);
// Makes a top-level window of this thread the active and foreground one;
// true when it became so.
bool Activate(HWND window);
// Dispatches the messages already queued.
void PumpPending();
// Removes a WM_QUIT left in the queue; true when there was one (its exit code
// in *exitCode).
bool TakeQuit(int* exitCode = nullptr);

// A plain top-level or child window whose messages go to `handler` first;
// a handler that returns false leaves the message to DefWindowProcW.
using HostHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
HWND CreateHost(const wchar_t* title, DWORD style, int x, int y, int width, int height,
                HWND parent = nullptr, HostHandler handler = nullptr, int id = 0);
void SetHostHandler(HWND host, HostHandler handler);

// A window of the given class as a child of parent.
HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                 int y, int width, int height, int id);

// The first visible top-level window of this thread with the class and title.
HWND FindThreadWindow(const wchar_t* className, const wchar_t* title);

std::wstring WindowText(HWND window);
// The rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND child);

// A 24-bit top-down DIB section to draw into and read back.
struct Canvas {
    Canvas(int width, int height, COLORREF fill);
    ~Canvas();
    COLORREF Pixel(int x, int y) const;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    BYTE* bits;
    int width;
    int height;
};

// Reads a window's pixels from the screen into a COLORREF grid.
std::vector<COLORREF> CaptureClient(HWND window, int& width, int& height);

}  // namespace fwtest
