#pragma once
// Line reader over a read-only mapped text file: UTF-16LE behind the mark
// FF FE, otherwise the ANSI code page.

#include <windows.h>

#include "foundation/String.h"

class MappedTextFile {
public:
    MappedTextFile() = default;
    ~MappedTextFile() { Close(); }
    MappedTextFile(const MappedTextFile&) = delete;
    MappedTextFile& operator=(const MappedTextFile&) = delete;

    // False (and the current file kept) when the file is missing or empty.
    bool Open(const wchar_t* path);
    // The next line without its end (CR LF, CR or LF); false at the end.
    bool ReadLine(String& line);
    void Close();

    bool isUnicode = false;
    const BYTE* view = nullptr;     // start of the whole file's view
    const BYTE* cursor = nullptr;   // next unread byte
    const BYTE* end = nullptr;      // one past the last byte of whole text units
};
