#pragma once
// What the tests drive alike in both entry dialogs (tree entry and simple
// entry), whether the dialog runs in the real program or inside the test
// program.

#include <windows.h>

#include <functional>
#include <string>

namespace entrydriver {

// The warning the dialog gives once it is up, answered; empty when none
// came. It is posted as the dialog shows: once a command posted after that
// has opened the find dialog (openFind posts it), its box is up if it comes
// at all. The box is kept as a screenshot under that name when one is given,
// and handed to `inspect` (when given) before it is answered.
std::wstring OpeningWarning(DWORD processId, HWND dialog, const std::function<void()>& openFind,
                            const wchar_t* screenshot = nullptr,
                            const std::function<void(HWND box)>& inspect = nullptr);

}  // namespace entrydriver
