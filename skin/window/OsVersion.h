#pragma once
// Which Windows the skin engine runs on, asked once, and the common-controls
// version that decides which control messages exist.

#include <windows.h>

class OsVersion {
public:
    static const OsVersion& Instance();

    // A version record given by the caller (the system's is Instance's).
    explicit OsVersion(const OSVERSIONINFOW& info) : info_(info) {}

    bool IsWin95() const;
    bool IsWin9x() const;
    bool IsNT4() const;
    bool IsNT4OrLater() const;
    bool IsNT5OrLater() const;
    bool IsXPOrLater() const;
    bool IsVistaOrLater() const;
    bool IsWin7OrLater() const;
    bool IsAtLeast(DWORD major, DWORD minor) const;
    bool IsExactly(DWORD major, DWORD minor) const;

    const OSVERSIONINFOW& Info() const { return info_; }

private:
    OsVersion();
    bool IsNtAtLeast(DWORD major, DWORD minor) const;

    OSVERSIONINFOW info_;
};

// COMCTL32's version, major << 16 | minor, taken once; 4.0 when the library
// does not say.
DWORD GetComCtl32Version();
