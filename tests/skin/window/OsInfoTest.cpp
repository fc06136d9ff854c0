// Version predicates, the common-controls version and monitor rectangles.

#include <gtest/gtest.h>

#include <windows.h>

#include "skin/window/MultiMonitorApi.h"
#include "skin/window/OsVersion.h"

namespace {

// Fills in a version record by hand, so the predicates can be tested for systems other than the
// one running the test.
OSVERSIONINFOW Version(DWORD platform, DWORD major, DWORD minor) {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

// One row of the table: a version and the answer expected from each predicate. In the rows below,
// platform 1 marks the 9x family and platform 2 the NT family.
struct VersionCase {
    const char* name;
    DWORD platform, major, minor;
    bool win95, win9x, nt4, nt4OrLater, nt5OrLater, xpOrLater, vistaOrLater, win7OrLater;
};

// The rows sit on both sides of each boundary: 5.0 and 5.1 for XP, 5.1 and 6.0 for Vista, 6.0 and
// 6.1 for Windows 7. The win95 and nt4 columns are exact matches, while the OrLater columns stay
// true for higher NT versions.
const VersionCase kVersions[] = {
    {"Windows 95", 1, 4, 0, true, true, false, false, false, false, false, false},
    {"Windows 98", 1, 4, 10, false, true, false, false, false, false, false, false},
    {"Windows Me", 1, 4, 90, false, true, false, false, false, false, false, false},
    {"NT 4.0", 2, 4, 0, false, false, true, true, false, false, false, false},
    {"Windows 2000", 2, 5, 0, false, false, false, true, true, false, false, false},
    {"Windows XP", 2, 5, 1, false, false, false, true, true, true, false, false},
    {"Windows Vista", 2, 6, 0, false, false, false, true, true, true, true, false},
    {"Windows 7", 2, 6, 1, false, false, false, true, true, true, true, true},
    {"Windows 10", 2, 10, 0, false, false, false, true, true, true, true, true},
    // A 9x version number never counts as NT, however high.
    {"9x numbered 5.1", 1, 5, 1, false, true, false, false, false, false, false, false},
};

TEST(OsVersion, PredicatesFollowPlatformAndVersion) {
    for (const VersionCase& c : kVersions) {
        // Adds the row's name to a failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.name);
        OsVersion v(Version(c.platform, c.major, c.minor));
        EXPECT_EQ(v.IsWin95(), c.win95);
        EXPECT_EQ(v.IsWin9x(), c.win9x);
        EXPECT_EQ(v.IsNT4(), c.nt4);
        EXPECT_EQ(v.IsNT4OrLater(), c.nt4OrLater);
        EXPECT_EQ(v.IsNT5OrLater(), c.nt5OrLater);
        EXPECT_EQ(v.IsXPOrLater(), c.xpOrLater);
        EXPECT_EQ(v.IsVistaOrLater(), c.vistaOrLater);
        EXPECT_EQ(v.IsWin7OrLater(), c.win7OrLater);
    }
}

TEST(OsVersion, AtLeastComparesMajorBeforeMinor) {
    OsVersion vista(Version(2, 6, 0));
    EXPECT_TRUE(vista.IsAtLeast(5, 2));   // a higher major wins over a lower minor
    EXPECT_TRUE(vista.IsAtLeast(6, 0));
    EXPECT_FALSE(vista.IsAtLeast(6, 1));
    // The minor numbers are equal here, so only the lower major can make this false.
    EXPECT_FALSE(vista.IsAtLeast(7, 0));
    EXPECT_TRUE(vista.IsExactly(6, 0));
    EXPECT_FALSE(vista.IsExactly(6, 1));
    // An exact match needs both numbers; an equal minor alone is not enough.
    EXPECT_FALSE(vista.IsExactly(5, 0));
}

TEST(OsVersion, TheRunningSystemIsAnNtSystem) {
    const OsVersion& v = OsVersion::Instance();
    EXPECT_EQ(v.Info().dwOSVersionInfoSize, sizeof(OSVERSIONINFOW));
    EXPECT_TRUE(v.IsNT5OrLater());
    EXPECT_FALSE(v.IsWin9x());
    // Instance must hand out the same object each time, not a fresh one.
    EXPECT_EQ(&v, &OsVersion::Instance());
}

TEST(ComCtl32Version, IsTheLibrarysVersionAtLeastFour) {
    DWORD version = GetComCtl32Version();
    // The major version is in the high word, so two packed versions compare correctly as plain
    // numbers.
    EXPECT_GE(HIWORD(version), 4);
    EXPECT_EQ(version, GetComCtl32Version());
}

// The primary monitor's top left is the origin of the screen coordinates, so its size alone gives
// the rectangle.
RECT Screen() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
RECT SystemWorkArea() {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}
bool Equal(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(MultiMonitorApi, RectanglesOfPointsOnAndOffTheScreen) {
    const MultiMonitorApi& api = MultiMonitorApi::Instance();
    ASSERT_TRUE(api.HasMonitorFunctions());
    // This point lies far outside the monitors, so the primary screen is expected as the fallback.
    EXPECT_TRUE(Equal(api.GetMonitorRectFromPoint(POINT{-100000, -100000}), Screen()));
    EXPECT_TRUE(Equal(api.GetMonitorRectFromPoint(POINT{5, 5}), Screen()));
    MONITORINFO info;
    // For a null monitor the plain query reports failure, while the two getters below must still
    // return a usable rectangle: that of the primary screen or its work area.
    EXPECT_FALSE(api.GetMonitorInfo(nullptr, info));
    EXPECT_TRUE(Equal(api.GetMonitorRect(nullptr), Screen()));
    EXPECT_TRUE(Equal(api.GetWorkArea(nullptr), SystemWorkArea()));
}

TEST(MultiMonitorApi, WindowWorkAreaOnAndOffEveryMonitor) {
    const MultiMonitorApi& api = MultiMonitorApi::Instance();
    // Neither window is shown; their positions are enough to tell which monitor they belong to.
    HWND on = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND off = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, -30000, -30000, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(on && off);
    MONITORINFO info;
    // MONITOR_DEFAULTTONULL gives null for a window on no monitor, so this assertion also proves
    // that the first window really is on one. Its work area is then the expected value, whichever
    // monitor that is.
    ASSERT_TRUE(api.GetMonitorInfo(MonitorFromWindow(on, MONITOR_DEFAULTTONULL), info));
    EXPECT_TRUE(Equal(api.GetWindowWorkArea(on), info.rcWork));
    // At -30000 the window touches no monitor, so the primary work area is expected.
    EXPECT_TRUE(Equal(api.GetWindowWorkArea(off), SystemWorkArea()));
    DestroyWindow(on);
    DestroyWindow(off);
}

}  // namespace
