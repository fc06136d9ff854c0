#pragma once
// What the first-window probe found in a program started by a test. The
// probe is a DLL with a CBT hook procedure that a test installs for every
// thread: Windows loads it into each process that creates a window and calls
// it before each window is made. In the process whose executable has the
// given name, it notes the state of the thread's COM apartment when that
// thread's first window is about to be made, before anything the window
// itself brings along (Wine's input-method support makes an apartment on a
// thread as soon as it has a window).

#include <windows.h>

namespace firstwindow {

// A named block of shared memory, made by the test before the hook is set.
const wchar_t kSharedName[] = L"ZpTestFirstWindowProbe";

struct Finding {
    wchar_t executable[64];  // set by the test: the file name to look for
    LONG found;              // 1 once the probe has noted the first window
    HRESULT apartmentResult; // CoGetApartmentType's result then
    int apartmentType;       // and the type it gave (APTTYPE)
    wchar_t windowClass[64]; // the class of that window
};

}  // namespace firstwindow
