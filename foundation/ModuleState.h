#pragma once
// Process-wide state of the foundation library and the process helpers.

#include <windows.h>

// The program's own module: every resource, string-table and dialog load uses it.
HMODULE GetModuleInstance();
