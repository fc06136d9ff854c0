#pragma once
// Directory search: every entry of a folder, or the files that match a
// pattern such as C:\A\*.ZP. The Win32 error of a failed call stays the last
// error for the caller.

#include <windows.h>

#include "foundation/String.h"

class FileFinder {
public:
    FileFinder();
    ~FileFinder() { Close(); }
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;

    void Close();
    // folderMode: path names a folder and every entry is listed; otherwise
    // path is a pattern, and names must also end with its extension.
    bool FindFirst(const wchar_t* path, bool folderMode);
    bool FindNext();

    String FullPath() const { return folder + findData.cFileName; }
    String Name() const { return String(findData.cFileName); }
    bool HasAttribute(DWORD mask) const { return (findData.dwFileAttributes & mask) != 0; }
    bool IsDots() const;

    // The tail that names must end with (empty: none). Windows also matches a
    // pattern's extension against short names: *.ZP would find old.ZPX where
    // its short name ends in .ZP; the tail keeps such names out.
    String filter;
    String folder;        // ends with a backslash
    HANDLE findHandle;    // INVALID_HANDLE_VALUE when none
    WIN32_FIND_DATAW findData;
};
