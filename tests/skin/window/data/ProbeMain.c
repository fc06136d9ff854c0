// A DLL of the project loaded after the skin's hooks are in place.
#include <windows.h>

__declspec(dllimport) DWORD ProbeDependencySysColor(int index);

__declspec(dllexport) DWORD ProbeMainSysColor(int index) { return GetSysColor(index); }
__declspec(dllexport) DWORD ProbeMainDependencySysColor(int index) { return ProbeDependencySysColor(index); }
