#pragma once
// Drives the skin's own modal loops (menu tracking, caption buttons, scroll
// bars) from the inside: real input through SendInput, and steps that each
// wait for a condition before they act, run from a thread timer while the
// loop under test runs.

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace skintest {

void MouseMove(POINT screen);
void MouseButton(bool right, bool down);
// Move, press and release.
void Click(POINT screen, bool right = false);
void DoubleClick(POINT screen);
void KeyDown(WORD key);
void KeyUp(WORD key);
// Presses the held keys, then the key, and releases them in reverse.
void PressKey(WORD key, std::initializer_list<WORD> held = {});

// The middle of a rectangle.
POINT Centre(const RECT& rect);
// A point of the window's coordinates (origin at the frame's top left) on
// the screen, where the mouse goes.
POINT ToScreen(HWND window, POINT windowPoint);

// Waits for each condition in turn and then runs its action.
class Steps {
public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    Steps& Then(Condition ready, Action act);
    Steps& Do(Action act) { return Then([] { return true; }, std::move(act)); }
    Steps& WaitFor(Condition ready) { return Then(std::move(ready), [] {}); }

    // Runs body (which enters the loop under test) while the steps are
    // driven; fails the test when the body returns before the last step ran.
    void Run(const std::function<void()>& body);
    // Pumps messages until the steps are done; the steps also run inside any
    // loop that the input starts.
    void Pump();
    bool Finished() const { return next_ == steps_.size(); }
    size_t Next() const { return next_; }

private:
    bool Step();

    struct Entry {
        Condition ready;
        Action act;
    };
    std::vector<Entry> steps_;
    size_t next_ = 0;
};

// Dispatches messages until the condition holds; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

}  // namespace skintest
