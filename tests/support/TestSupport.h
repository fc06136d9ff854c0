#pragma once
// Helpers shared by the test programs.

#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

// True when the program runs under Wine (ntdll exports wine_get_version).
// Used only to skip an assertion on a behaviour Wine lacks, with the reason.
bool IsWine();

// Folder of the running test program, with a trailing backslash.
std::wstring ProgramFolder();

// Seconds on the performance counter, for the benchmark programs.
double NowSeconds();

// Live GDI objects of this process, counted in the shared GDI handle table
// that the PEB points to (Wine 8's GetGuiResources answers 0). -1 when the
// table is missing or does not count objects made and deleted as it should
// (checked once); a test then skips its count with that reason.
int LiveGdiObjects();

// The windows of the calling thread, top-level ones and all their children.
int ThreadWindows();

// The stack that zupu.exe runs on: the linker's default reservation of 2 MB.
const size_t kProgramStackSize = 2 * 1024 * 1024;

// Runs work on a new thread with the program's stack and waits for it, so that
// input deep enough to overflow the program's stack ends this test program
// too, whatever stack its own main thread was given. False when the thread
// could not be started.
bool RunOnProgramStack(const std::function<void()>& work);

// A small repeatable pseudo-random sequence for the robustness tests, the
// same on every run and every machine, so that a failing case can be found again.
class Random {
public:
    explicit Random(unsigned seed) : state_(seed * 2654435761u + 7) {}
    // A number below n (0 when n is 0).
    unsigned Next(unsigned n) {
        state_ = state_ * 1664525u + 1013904223u;
        return n ? (state_ >> 8) % n : 0;
    }

private:
    unsigned state_;
};

// UTF-8 for messages of failed assertions.
std::string Utf8(const wchar_t* text);

}  // namespace testsupport
