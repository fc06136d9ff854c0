/*
 * Sends synthetic mouse and keyboard input through SendInput and works through a queue of
 * condition-and-action steps while messages are being dispatched. Then appends to the queue, and
 * next_ marks the first step that has not started. Run and Pump both hand Step to a script that
 * drives it. Run leaves the looping to the body it is given, whereas Pump loops itself through
 * WaitUntil.
 */
#include "InputDriver.h"

#include <gtest/gtest.h>

#include "ui/framework/FrameworkTestSupport.h"

namespace skintest {

namespace {

void Send(INPUT* inputs, UINT count) { SendInput(count, inputs, sizeof(INPUT)); }

// SendInput's absolute coordinates run 0-65535 over the primary screen;
// rounded up so that the system's rounding down lands on the pixel.
LONG Normalise(LONG value, int size) { return static_cast<LONG>((value * 65536LL + size - 1) / size); }

}  // namespace

void MouseMove(POINT screen) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // On a screen 1920 wide, x = 100 becomes 3414, which maps back to 100.02 and so to pixel 100.
    // Rounding down would give 3413, which maps to 99.99 and lands on pixel 99.
    input.mi.dx = Normalise(screen.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = Normalise(screen.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Send(&input, 1);
}

void MouseButton(bool right, bool down) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                             : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    Send(&input, 1);
}

void Click(POINT screen, bool right) {
    MouseMove(screen);
    MouseButton(right, true);
    MouseButton(right, false);
}

void DoubleClick(POINT screen) {
    Click(screen);
    Click(screen);
}

void KeyDown(WORD key) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    Send(&input, 1);
}

void KeyUp(WORD key) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    Send(&input, 1);
}

void PressKey(WORD key, std::initializer_list<WORD> held) {
    for (WORD h : held) KeyDown(h);
    KeyDown(key);
    KeyUp(key);
    // The iterator steps back before it is read, since end() points past the last key; an empty
    // list skips the loop.
    for (auto it = held.end(); it != held.begin();) KeyUp(*--it);
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

POINT ToScreen(HWND window, POINT windowPoint) {
    RECT r;
    GetWindowRect(window, &r);
    return POINT{r.left + windowPoint.x, r.top + windowPoint.y};
}

Steps& Steps::Then(Condition ready, Action act) {
    steps_.push_back(Entry{std::move(ready), std::move(act)});
    return *this;
}

bool Steps::Step() {
    // Several steps may be ready at once; one tick runs them in order.
    while (next_ < steps_.size() && steps_[next_].ready()) {
        // The cursor moves on before the action runs. An action may enter a message loop in which
        // Step is called again, and that nested call must go on with the following step, not
        // repeat this one.
        Entry& entry = steps_[next_++];
        entry.act();
    }
    return Finished();
}

void Steps::Run(const std::function<void()>& body) {
    {
        // The inner braces end the script's lifetime before the check below reads next_.
        fwtest::Script script([this] { return Step(); }, 15, 15000);
        body();
    }
    EXPECT_TRUE(Finished()) << "the loop ended before step " << next_ << " of " << steps_.size();
}

void Steps::Pump() {
    fwtest::Script script([this] { return Step(); }, 15, 15000);
    EXPECT_TRUE(WaitUntil([this] { return Finished(); }, 15000)) << "stuck before step " << next_;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from
        // 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // PeekMessageW has taken the quit message off the queue, so it is posted again for
                // the loop outside this one, which would otherwise never end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return condition();
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition()) return true;
        // Wakes for new input or after 10 ms, so a condition that changes without any message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace skintest
