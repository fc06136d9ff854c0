/*
 * Answers version questions from a single record, which the shared instance fills once from the
 * system. The NT-family checks go through IsNtAtLeast, which tests the platform as well as the
 * number, while IsAtLeast and IsExactly compare numbers alone.
 */
#include "skin/window/OsVersion.h"

#include "foundation/Path.h"

OsVersion::OsVersion() {
    ZeroMemory(&info_, sizeof(info_));
    // The size must be set before the call. Should the call fail, the zeroed platform makes every
    // named Windows check answer false.
    info_.dwOSVersionInfoSize = sizeof(info_);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&info_);
#pragma GCC diagnostic pop
}

const OsVersion& OsVersion::Instance() {
    static const OsVersion instance;
    return instance;
}

bool OsVersion::IsWin95() const {
    // Windows 98 is 4.10 on the same platform, so the minor number tells the two apart.
    return info_.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info_.dwMajorVersion == 4 &&
           info_.dwMinorVersion < 10;
}

bool OsVersion::IsWin9x() const { return info_.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }

bool OsVersion::IsNT4() const {
    return info_.dwPlatformId == VER_PLATFORM_WIN32_NT && info_.dwMajorVersion == 4 &&
           info_.dwMinorVersion == 0;
}

bool OsVersion::IsNtAtLeast(DWORD major, DWORD minor) const {
    // Without the platform test Windows 98, as 4.10, would pass for NT 4.0 or later.
    return info_.dwPlatformId >= VER_PLATFORM_WIN32_NT && IsAtLeast(major, minor);
}

bool OsVersion::IsNT4OrLater() const { return IsNtAtLeast(4, 0); }
bool OsVersion::IsNT5OrLater() const { return IsNtAtLeast(5, 0); }
bool OsVersion::IsXPOrLater() const { return IsNtAtLeast(5, 1); }
bool OsVersion::IsVistaOrLater() const { return IsNtAtLeast(6, 0); }
bool OsVersion::IsWin7OrLater() const { return IsNtAtLeast(6, 1); }

bool OsVersion::IsAtLeast(DWORD major, DWORD minor) const {
    // The minor number counts only when the majors are equal: 6.0 is at least 5.1 although 0 is
    // below 1.
    return info_.dwMajorVersion > major ||
           (info_.dwMajorVersion == major && info_.dwMinorVersion >= minor);
}

bool OsVersion::IsExactly(DWORD major, DWORD minor) const {
    return info_.dwMajorVersion == major && info_.dwMinorVersion == minor;
}

DWORD GetComCtl32Version() {
    static const DWORD version = [] {
        DWORD v = GetDllVersion(L"COMCTL32.DLL");
        return v ? v : 0x40000u;
    }();
    return version;
}
