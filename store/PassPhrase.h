#pragma once
// The pass phrase the data files are written under: a build setting, held in
// PassPhrase.cpp alone. It is never logged or shown.

// Its bytes (no terminator counted) and their number.
void ConfiguredPassPhrase(const char** bytes, int* length);
