/*
 * Runs a directory search over real files in a temporary folder and checks which entries it lists,
 * which name tail it filters by, and what a failed search leaves behind. Each test builds its own
 * DataFolder, starts with FindFirst and moves on with FindNext. The second argument of FindFirst
 * tells a path that ends in a pattern (false) from a plain folder (true). FindFirst already stands
 * on an entry, so Name has to be read before the first FindNext or that entry is lost.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "foundation/FileFinder.h"
#include "TempFolder.h"

namespace {

// Passing the length keeps embedded NULs, which a conversion from the bare pointer would cut off.
std::wstring Text(const String& s) { return std::wstring(s.c_str(), s.GetLength()); }

// The names cover the ways a tail can decide: both letter cases, a longer extension that begins
// the same, another extension, a name that is nothing but the tail, and a subfolder.
struct DataFolder : TempFolder {
    DataFolder() {
        Write(L"a.ZP", "a");
        Write(L"b.zp", "b");
        Write(L"old.ZPX", "old");
        Write(L"notes.txt", "n");
        Write(L".ZP", "nameless");
        CreateDirectoryW((*this / L"sub").c_str(), nullptr);
    }
};

// Every name the search gives, the first entry included.
std::set<std::wstring> Names(FileFinder& finder) {
    std::set<std::wstring> names{Text(finder.Name())};
    while (finder.FindNext()) names.insert(Text(finder.Name()));
    return names;
}

}  // namespace

TEST(FileFinder, PatternModeListsTheMatchingDataFiles) {
    DataFolder folder;
    FileFinder finder;
    ASSERT_TRUE(finder.FindFirst((folder / L"*.ZP").c_str(), false));
    EXPECT_EQ(Text(finder.filter), L".ZP");
    EXPECT_EQ(Text(finder.folder), folder.Path() + L"\\");
    EXPECT_EQ(Text(finder.FullPath()), Text(finder.folder) + Text(finder.Name()));

    std::set<std::wstring> names = Names(finder);
    EXPECT_EQ(names.count(L"a.ZP"), 1u);
    EXPECT_EQ(names.count(L"b.zp"), 1u);
    EXPECT_EQ(names.count(L"old.ZPX"), 0u);
    EXPECT_EQ(names.count(L"notes.txt"), 0u);
    // The last FindNext inside Names set this code, so nothing in between may disturb the thread's
    // last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
}

TEST(FileFinder, FilterIsTheTailOfThePatternsExtension) {
    DataFolder folder;
    struct Case {
        const wchar_t* pattern;
        const wchar_t* filter;
    };
    // In these cases the filter is what follows the last wildcard of the extension: a.*P gives P,
    // while *.Z* ends in a wildcard and gives nothing.
    const Case cases[] = {
        {L"*.ZP", L".ZP"},
        {L"*.*", L""},
        {L"*.Z*", L""},
        {L"a.*P", L"P"},
        {L"a*", L""},
        {L"n*.txt", L".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << std::string(c.pattern, c.pattern + wcslen(c.pattern)));
        FileFinder finder;
        // Each pattern has to match some file of the folder, because FindFirst fails when there is
        // no match.
        ASSERT_TRUE(finder.FindFirst((folder / c.pattern).c_str(), false));
        EXPECT_EQ(Text(finder.filter), c.filter);
        EXPECT_EQ(Text(finder.folder), folder.Path() + L"\\");
    }
}

TEST(FileFinder, FolderModeListsEveryEntry) {
    DataFolder folder;
    // All three spellings must end up as the same folder text with a single trailing backslash.
    for (const std::wstring& path : {folder.Path(), folder.Path() + L"\\", folder.Path() + L"/"}) {
        FileFinder finder;
        ASSERT_TRUE(finder.FindFirst(path.c_str(), true));
        EXPECT_EQ(Text(finder.filter), L"");
        EXPECT_EQ(Text(finder.folder), folder.Path() + L"\\");
        bool sawSub = false, sawDots = false;
        std::set<std::wstring> names{Text(finder.Name())};
        auto note = [&] {
            if (Text(finder.Name()) == L"sub") sawSub = finder.HasAttribute(FILE_ATTRIBUTE_DIRECTORY);
            if (finder.IsDots()) sawDots = true;
        };
        note();
        while (finder.FindNext()) {
            names.insert(Text(finder.Name()));
            note();
        }
        for (const wchar_t* name : {L"a.ZP", L"b.zp", L"old.ZPX", L"notes.txt", L".ZP", L"sub"})
            EXPECT_EQ(names.count(name), 1u) << std::string(name, name + wcslen(name));
        EXPECT_TRUE(sawSub);
        EXPECT_TRUE(sawDots) << "a folder lists . and ..";
    }
}

TEST(FileFinder, FilterSkipsDotsShortNamesAndOtherTails) {
    DataFolder folder;
    FileFinder finder;
    ASSERT_TRUE(finder.FindFirst(folder.Path().c_str(), true));
    std::wstring first = Text(finder.Name());
    // The tail applies to the entries after the first, whatever the pattern gave.
    finder.filter = L".zp";
    std::set<std::wstring> names;
    while (finder.FindNext()) names.insert(Text(finder.Name()));
    std::set<std::wstring> expected = {L"a.ZP", L"b.zp"};
    // FindFirst took one entry before the filter was set. If that was a.ZP, the loop can give only
    // b.zp; erasing a name that is not expected, such as a dot entry, changes nothing.
    expected.erase(first);
    EXPECT_EQ(names, expected) << "not ., .., sub, old.ZPX, notes.txt, nor .ZP (no longer than the tail)";
}

TEST(FileFinder, FailuresLeaveTheWin32Error) {
    DataFolder folder;
    FileFinder finder;
    EXPECT_FALSE(finder.FindFirst(nullptr, false));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

    EXPECT_FALSE(finder.FindFirst((folder / L"*.none").c_str(), false));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A failed search leaves no handle and no folder text.
    EXPECT_EQ(finder.findHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Text(finder.folder), L"");

    EXPECT_FALSE(finder.FindFirst((folder / L"missing\\*.ZP").c_str(), false));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(finder.FindNext());

    // A new search closes the previous one.
    ASSERT_TRUE(finder.FindFirst((folder / L"*.ZP").c_str(), false));
    ASSERT_TRUE(finder.FindFirst((folder / L"notes.txt").c_str(), false));
    EXPECT_EQ(Text(finder.Name()), L"notes.txt");
    EXPECT_FALSE(finder.FindNext());
    finder.Close();
    EXPECT_EQ(finder.findHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Text(finder.filter), L"");
}
