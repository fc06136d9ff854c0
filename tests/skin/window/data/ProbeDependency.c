// A DLL that another probe DLL depends on: loading that one brings this one
// in through the system loader, never through LoadLibrary.
#include <windows.h>

__declspec(dllexport) DWORD ProbeDependencySysColor(int index) { return GetSysColor(index); }
