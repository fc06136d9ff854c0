/*
 * Runs the path helpers against the real file system and the modules of the running test program,
 * so the expected strings are built at run time from the program's own folder. Text and Narrow
 * turn results into std strings that compare exactly and print readably. Two tests write files
 * into a TempFolder of their own and pass the returned paths to the helpers. The remaining tests
 * need just the test program and the system's libraries.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/Path.h"
#include "TempFolder.h"
#include "support/TestSupport.h"

namespace {

std::wstring Text(const String& s) { return std::wstring(s.c_str(), s.GetLength()); }

std::string Narrow(const std::wstring& s) { return testsupport::Utf8(s.c_str()); }

// The program's folder without its final backslash, and the folder n levels up.
std::wstring ProgramFolder() {
    std::wstring folder = testsupport::ProgramFolder();
    folder.pop_back();
    return folder;
}

// Cuts the last component once per level: Z:\a\b with 2 levels gives "Z:". With no backslash left,
// rfind gives npos and substr returns the string unchanged, so extra levels do no harm.
std::wstring Up(std::wstring folder, int levels) {
    for (int i = 0; i < levels; ++i) folder = folder.substr(0, folder.rfind(L'\\'));
    return folder;
}

std::wstring Repeat(const std::wstring& s, int n) {
    std::wstring out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(Path, ModulePathWholeAndName) {
    EXPECT_EQ(Text(GetModulePath(true)), testsupport::ProgramFolder() + L"foundation_tests.exe");
    EXPECT_EQ(Text(GetModulePath(false)), L"foundation_tests.exe");
}

TEST(Path, MakeFullPathResolvesAgainstTheProgramFolder) {
    const std::wstring folder = ProgramFolder();
    // Under Wine the program lives on Z:\..., several folders deep.
    const int depth = static_cast<int>(std::count(folder.begin(), folder.end(), L'\\'));
    // The rows below climb two levels, so the folder needs at least two backslashes. Z:\a\b has
    // exactly 2, and Up(folder, 2) then leaves "Z:", to which a row appends "\x.ZP".
    ASSERT_GE(depth, 2) << Narrow(folder);
    const std::wstring drive = folder.substr(0, 2);
    ASSERT_EQ(drive[1], L':');

    struct Case {
        std::wstring path;
        std::wstring expected;
    };
    // Leading ".." steps are consumed one folder at a time, while ".." after a name stays in the
    // result. With depth 2, two steps reach the drive root; a third has nothing to climb, and the
    // path comes back untouched, forward slashes included. Paths with a drive or a server name
    // also come back as given.
    const Case cases[] = {
        {L"x.ZP", folder + L"\\x.ZP"},
        {L"sub/x.ZP", folder + L"\\sub\\x.ZP"},
        {L"sub\\deeper/x.ZP", folder + L"\\sub\\deeper\\x.ZP"},
        {L"..\\x.ZP", Up(folder, 1) + L"\\x.ZP"},
        {L"../x.ZP", Up(folder, 1) + L"\\x.ZP"},
        {L"..\\..\\x.ZP", Up(folder, 2) + L"\\x.ZP"},
        {Repeat(L"..\\", depth) + L"x.ZP", drive + L"\\x.ZP"},
        {Repeat(L"..\\", depth + 1) + L"x.ZP", Repeat(L"..\\", depth + 1) + L"x.ZP"},
        {Repeat(L"../", depth + 1) + L"x.ZP", Repeat(L"../", depth + 1) + L"x.ZP"},
        {L"a\\..\\x.ZP", folder + L"\\a\\..\\x.ZP"},
        {L"", folder + L"\\"},
        {L"D:x", L"D:x"},
        {L"C:\\A\\x.ZP", L"C:\\A\\x.ZP"},
        {L"\\\\srv\\share\\x", L"\\\\srv\\share\\x"},
        {L"张氏宗谱.ZP", folder + L"\\张氏宗谱.ZP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        EXPECT_EQ(Narrow(Text(MakeFullPath(c.path.c_str()))), Narrow(c.expected));
    }
}

TEST(Path, FileExistsTakesShortPathsAsMissingAndOthersFromTheProgramFolder) {
    TempFolder temp;
    std::wstring file = temp.Write(L"here.txt", "x");
    struct Case {
        std::wstring path;
        bool exists;
    };
    // The second row holds because the program lies in a folder named "foundation": one step up
    // and down again finds the same file.
    const Case cases[] = {
        {L"foundation_tests.exe", true},
        {L"..\\foundation\\foundation_tests.exe", true},
        {testsupport::ProgramFolder() + L"foundation_tests.exe", true},
        {file, true},
        {temp / L"missing.txt", false},
        {L"zp-missing.txt", false},
        {L"ab", false},
        {temp.Path(), false},   // a folder is not a file to read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        EXPECT_EQ(FileExists(c.path.c_str()), c.exists);
    }
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(Path, MapFileReadOnlyGivesTheWholeFile) {
    TempFolder temp;
    // 70,000 bytes is more than 65,536, so a size cut to 16 bits would show as 4,464. The distinct
    // first and last bytes show that the view covers both ends.
    std::string content(70000, 'q');
    content[0] = 'A';
    content.back() = 'Z';
    std::wstring path = temp.Write(L"big.bin", content);
    DWORD size = 0;
    const void* view = MapFileReadOnly(path.c_str(), &size);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(size, content.size());
    EXPECT_EQ(memcmp(view, content.data(), content.size()), 0);
    // The view outlives the handles: the file can be opened for reading meanwhile.
    EXPECT_NE(MapFileReadOnly(path.c_str()), nullptr);
    UnmapFile(view);

    // Windows cannot map a file of zero length, so an empty file gives null just as a missing one
    // does.
    std::wstring empty = temp.Write(L"empty.bin", "");
    EXPECT_EQ(MapFileReadOnly(empty.c_str(), &size), nullptr);
    EXPECT_EQ(MapFileReadOnly((temp / L"missing.bin").c_str(), &size), nullptr);
    UnmapFile(nullptr);
}

TEST(Path, DllVersionOfSystemLibraries) {
    DWORD comctl = GetDllVersion(L"COMCTL32.DLL");
    EXPECT_GE(HIWORD(comctl), 5u) << "major version in the high word";
    DWORD shell = GetDllVersion(L"shell32.dll");
    EXPECT_GE(HIWORD(shell), 4u);
    EXPECT_EQ(GetDllVersion(L"kernel32.dll"), 0u) << "no DllGetVersion";
    EXPECT_EQ(GetDllVersion(L"zp-no-such-library.dll"), 0u);

    // A library the helper had to load is freed again.
    const wchar_t* loadable = L"hhctrl.ocx";
    // Checked only when the library is not loaded beforehand; otherwise its handle would remain
    // after the call and prove nothing about the helper's own load.
    if (!GetModuleHandleW(loadable)) {
        GetDllVersion(loadable);
        EXPECT_EQ(GetModuleHandleW(loadable), nullptr);
    }
}
