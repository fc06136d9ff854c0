#pragma once
// Helpers shared by the test programs.

#include <string>

namespace testsupport {

// True when the program runs under Wine (ntdll exports wine_get_version).
// Used only to skip an assertion on a behaviour Wine lacks, with the reason.
bool IsWine();

// Folder of the running test program, with a trailing backslash.
std::wstring ProgramFolder();

// Seconds on the performance counter, for the benchmark programs.
double NowSeconds();

// UTF-8 for messages of failed assertions.
std::string Utf8(const wchar_t* text);

}  // namespace testsupport
