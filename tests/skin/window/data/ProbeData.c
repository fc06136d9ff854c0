// A DLL that is only ever loaded as a data file.
#include <windows.h>

__declspec(dllexport) DWORD ProbeDataSysColor(int index) { return GetSysColor(index); }
