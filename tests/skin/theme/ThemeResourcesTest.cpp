// The theme source over the three kinds of theme: the embedded module mapped
// in memory, a theme DLL opened by path, and a folder with an INI file.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/String.h"
#include "foundation/TempFolder.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeResources.h"
#include "skin/window/SkinManager.h"
#include "skin/theme/ThemeTestSupport.h"
#include "support/TestSupport.h"

using testsupport::Utf8;

namespace {

// Where the fixture module's first mapping must land when nothing else occupies this address.
// Tests probe it before and after to see whether a mapping was left behind, and skip those checks
// when something already lived there at the start.
void* const kPreferredBase = reinterpret_cast<void*>(0x10000000);

// Reads until ReadLine returns 0. The cap of 10000 lines stops the test from hanging on a source
// that does not end. Lines pass through c_str(), so a line with an embedded null would be cut
// there.
std::vector<std::wstring> ReadAll(ThemeResources& source) {
    std::vector<std::wstring> lines;
    String line;
    while (source.ReadLine(line) && lines.size() < 10000) lines.emplace_back(line.c_str());
    return lines;
}

// The file name is appended without a separator, so ProgramFolder must end with one.
std::wstring FixtureDllPath() { return testsupport::ProgramFolder() + L"fixture_theme.dll"; }

// A source over the fixture module mapped as the skin manager maps the
// embedded theme.
struct MappedFixture {
    // The image bytes die with the constructor while the mapping lives on in base. A failed
    // mapping leaves base null, which a test has to check itself.
    MappedFixture() {
        const std::vector<BYTE> image = themetest::FixtureModule();
        base = MapResourceImage(image.data(), static_cast<DWORD>(image.size()));
        source = new ThemeResources(nullptr);
        // Handing over the module this way is what lets Open work with a null or empty path.
        source->givenModule = static_cast<HMODULE>(base);
    }
    ~MappedFixture() {
        source->Release();  // closes, which unmaps an opened mapping
        // A source whose Open failed, or was not called, leaves the view mapped, so it is unmapped
        // here. The probe prevents a second unmap after a close that already released it.
        if (base && !themetest::AddressIsFree(base)) UnmapViewOfFile(base);
    }
    void* base;
    ThemeResources* source;
};

// Maps the same image twice at once. The first mapping takes the preferred address if it is free,
// which forces the second elsewhere. If the address was taken beforehand, both land elsewhere and
// the check on the second still holds.
TEST(ThemeModule, MapsAtItsImageBaseWhenFreeAndElsewhereOtherwise) {
    const std::vector<BYTE> image = themetest::FixtureModule();
    ASSERT_FALSE(image.empty());
    const bool preferredFree = themetest::AddressIsFree(kPreferredBase);
    void* first = MapResourceImage(image.data(), static_cast<DWORD>(image.size()));
    void* second = MapResourceImage(image.data(), static_cast<DWORD>(image.size()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    if (preferredFree) { EXPECT_EQ(first, kPreferredBase); }
    EXPECT_NE(second, kPreferredBase);
    // The relocated mapping must serve resources just as the one at the image base does, so both
    // go through the same lookup.
    for (void* base : {first, second}) {
        HMODULE module = static_cast<HMODULE>(base);
        HRSRC resource = FindResourceW(module, L"LIGHTBLUE_INI", L"TEXTFILE");
        ASSERT_NE(resource, nullptr);
        const wchar_t* text = static_cast<const wchar_t*>(LockResource(LoadResource(module, resource)));
        ASSERT_NE(text, nullptr);
        // The resource text begins with a UTF-16 byte order mark. Lines read through
        // ThemeResources come without it.
        EXPECT_EQ(text[0], 0xFEFF);
        EXPECT_TRUE(MappedImageContains(base, text, SizeofResource(module, resource)));
        // A length of 4 GiB from the same start runs past the image. It needs more than 32 bits:
        // cut to 32 bits it would become 0 and could pass as contained.
        EXPECT_FALSE(MappedImageContains(base, text, 1ull << 32));
        EXPECT_TRUE(UnmapViewOfFile(base));
    }
    if (preferredFree) { EXPECT_TRUE(themetest::AddressIsFree(kPreferredBase)); }
}

TEST(ThemeResources, GivenModuleReadsTheIniResourceNamedAfterTheFile) {
    MappedFixture fixture;
    ASSERT_NE(fixture.base, nullptr);
    ASSERT_EQ(fixture.source->Open(nullptr, L"LightBlue.ini"), 1);
    EXPECT_EQ(fixture.source->module, fixture.source->givenModule);
    const std::vector<std::wstring> lines = ReadAll(*fixture.source);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], L"; A small theme: one value of each kind, and lines the parser drops.");
    EXPECT_EQ(lines[1], L"[Documentation]");
    EXPECT_EQ(lines[2], L"DisplayName = 浅蓝");
    EXPECT_EQ(lines[4], L"");
    EXPECT_EQ(lines.back(), L"Offset = 3,4");
    String line;
    EXPECT_EQ(fixture.source->ReadLine(line), 0) << "stays at the end";
}

// The folder part counts towards the resource name, so a different text answers here: two lines,
// where plain LightBlue.ini gives at least five. The empty path behaves like the null one.
TEST(ThemeResources, IniNameWithAFolderPartNamesItsOwnResource) {
    MappedFixture fixture;
    ASSERT_EQ(fixture.source->Open(L"", L"Themes\\LightBlue.ini"), 1);
    const std::vector<std::wstring> lines = ReadAll(*fixture.source);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"[Globals]");
}

TEST(ThemeResources, GivenModuleNeedsAnExistingIniName) {
    // The cast gives the null entry the same type as the others, without which the list has no
    // common element type. Each name gets a new fixture, so no state carries over from the Open
    // before.
    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"", L"Missing.ini"}) {
        MappedFixture fixture;
        EXPECT_EQ(fixture.source->Open(nullptr, name), 0) << Utf8(name);
        String line;
        EXPECT_EQ(fixture.source->ReadLine(line), 0);
    }
}

// Close released the mapping but kept its address as the given module, so a
// second Open read unmapped memory.
TEST(ThemeResources, CloseForgetsTheMappingItReleased) {
    MappedFixture fixture;
    ASSERT_EQ(fixture.source->Open(nullptr, L"LightBlue.ini"), 1);
    fixture.source->Close();
    EXPECT_EQ(fixture.source->givenModule, nullptr);
    EXPECT_EQ(fixture.source->module, nullptr);
    // The fixture still remembers the old address, so its destructor relies on this probe to leave
    // the released view alone. The destructor's Release also closes a second time, which Close
    // must tolerate.
    EXPECT_TRUE(themetest::AddressIsFree(fixture.base));
    // With neither a path nor a given module there is nothing left to open, yet the INI name is
    // still reported afterwards.
    EXPECT_EQ(fixture.source->Open(nullptr, L"LightBlue.ini"), 0);
    EXPECT_EQ(fixture.source->GetIniName(), String(L"LightBlue.ini"));
}

// With a null INI name, Open asks the DLL's THEMES_INI resource, which holds the name in resource
// form, with an underscore instead of the dot. The null reader marks a module theme as opposed to
// a folder theme.
TEST(ThemeResources, ThemeDllByPathTakesItsIniNameFromThemesIni) {
    ThemeResources* source = new ThemeResources(nullptr);
    ASSERT_EQ(source->Open(FixtureDllPath().c_str(), nullptr), 1);
    EXPECT_EQ(source->GetIniName(), String(L"LightBlue_ini"));
    EXPECT_EQ(source->GetPath(), String(FixtureDllPath().c_str()));
    EXPECT_EQ(source->reader, nullptr);
    const std::vector<std::wstring> lines = ReadAll(*source);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[1], L"[Documentation]");
    source->Release();
}

TEST(ThemeResources, DefaultIniNameIsEmptyWithoutThemesIni) {
    ThemeResources* source = new ThemeResources(nullptr);
    source->module = GetModuleHandleW(nullptr);  // the test program has no THEMES_INI
    EXPECT_EQ(source->GetDefaultIniName(), String());
    // Covers the case of no module, and also keeps the program's own handle out of the source when
    // it is released.
    source->module = nullptr;
    EXPECT_EQ(source->GetDefaultIniName(), String());
    source->Release();
}

// The mirror image of a module theme: reader is set and module stays null.
TEST(ThemeResources, FolderWithTheIniFileIsAFolderTheme) {
    TempFolder folder;
    folder.Write(L"LightBlue.ini", themetest::Utf16File(L"[Globals]\r\nTextColor = 1 2 3\r\nlast line without end"));
    ThemeResources* source = new ThemeResources(nullptr);
    ASSERT_EQ(source->Open(folder.Path().c_str(), L"LightBlue.ini"), 1);
    EXPECT_NE(source->reader, nullptr);
    EXPECT_EQ(source->module, nullptr);
    const std::vector<std::wstring> lines = ReadAll(*source);
    // A file's last line counts without its line end (the reader's rule).
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"[Globals]", L"TextColor = 1 2 3", L"last line without end"}));
    EXPECT_NE(source->reader, nullptr) << "the closed reader still marks a folder theme";
    source->Release();
}

// After each failed Open the reader must be null and ReadLine must return 0. The last case is a
// loadable theme DLL that merely lacks the named INI resource.
TEST(ThemeResources, OtherPathsAreLoadedAsDllsAndFailWhenTheyAreNone) {
    TempFolder folder;
    folder.Write(L"NotADll.dll", "MZ but nothing else");
    CreateDirectoryW((folder / L"Dir.ini").c_str(), nullptr);
    struct Case {
        std::wstring path;
        const wchar_t* ini;
    } cases[] = {
        {L"", L"LightBlue.ini"},                     // no path, no given module
        {folder.Path(), L"LightBlue.ini"},           // the INI file is missing: a folder is no DLL
        {folder.Path(), L"Dir.ini"},                 // a directory is no INI file
        {folder / L"NotADll.dll", L"LightBlue.ini"},
        {folder / L"Missing.dll", nullptr},
        {FixtureDllPath(), L"Missing.ini"},
    };
    for (const Case& c : cases) {
        ThemeResources* source = new ThemeResources(nullptr);
        EXPECT_EQ(source->Open(c.path.c_str(), c.ini), 0) << Utf8(c.path.c_str()) << " " << Utf8(c.ini);
        EXPECT_EQ(source->reader, nullptr);
        String line;
        EXPECT_EQ(source->ReadLine(line), 0);
        source->Release();
    }
}

// A CR ends a line and an LF directly after it is swallowed. In a\r\r\nb\r the first CR ends "a",
// the second ends an empty line and takes the LF, and the last ends "b". Text after the final CR
// is dropped, unlike in a folder theme's file.
TEST(ThemeResources, ReadLineSplitsAtCarriageReturnsAndDropsTheUnendedTail) {
    struct Case {
        std::wstring text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"a\r\nb", {L"a"}},
        {L"a\r\r\nb\r", {L"a", L"", L"b"}},
        {L"a\rb\r", {L"a", L"b"}},
        {L"a\nb\r\n", {L"a\nb"}},  // a lone LF is part of the line
        {L"\r\n\r\n", {L"", L""}},
        {L"no line end", {}},
        {L"", {}},
        {std::wstring(L"x\0y\r", 4), {std::wstring(L"x\0y", 3)}},
    };
    for (const Case& c : cases) {
        ThemeResources* source = new ThemeResources(nullptr);
        // Sets the text range directly, so ReadLine runs without a module or an INI name. The text
        // stays owned by the case.
        source->textCursor = c.text.data();
        source->textEnd = c.text.data() + c.text.size();
        std::vector<std::wstring> lines;
        String line;
        while (source->ReadLine(line)) lines.emplace_back(line.c_str(), line.GetLength());
        // The lines were collected with their length, so x\0y compares as three characters instead
        // of ending at the null.
        EXPECT_EQ(lines, c.lines) << Utf8(c.text.c_str());
        // The source does not own this text, so the pointer is cleared before the release.
        source->textCursor = nullptr;
        source->Release();
    }
}

// In a module, BLUE\FRAMECAPTION.PNG becomes the resource name BLUE_FRAMECAPTION_PNG. In a folder
// theme the name is a file path, and A.BMP finds A.bmp because Windows file names ignore case. The
// caller owns the returned image and deletes it.
TEST(ThemeResources, LoadImageReadsModuleResourcesAndFolderFiles) {
    MappedFixture fixture;
    ASSERT_EQ(fixture.source->Open(nullptr, L"LightBlue.ini"), 1);
    SkinImage* caption = fixture.source->LoadImage(L"BLUE\\FRAMECAPTION.PNG");
    ASSERT_NE(caption, nullptr) << "resource BLUE_FRAMECAPTION_PNG";
    EXPECT_EQ(caption->GetWidth(), 12);
    EXPECT_EQ(caption->GetHeight(), 4);
    delete caption;
    EXPECT_EQ(fixture.source->LoadImage(L"BLUE\\MISSING.PNG"), nullptr);

    TempFolder folder;
    folder.Write(L"LightBlue.ini", themetest::Utf16File(L"[Globals]\r\n"));
    folder.Write(L"A.bmp", themetest::BitmapFile(3, 2, RGB(1, 2, 3)));
    folder.Write(L"Broken.bmp", "BM but no bitmap");
    CreateDirectoryW((folder / L"Dir.bmp").c_str(), nullptr);
    ThemeResources* source = new ThemeResources(nullptr);
    ASSERT_EQ(source->Open(folder.Path().c_str(), L"LightBlue.ini"), 1);
    SkinImage* image = source->LoadImage(L"A.BMP");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    delete image;
    // Three ways to get null: no such file, a directory of that name, and a file that has the
    // bitmap signature but no bitmap behind it.
    for (const wchar_t* name : {L"MISSING.BMP", L"DIR.BMP", L"BROKEN.BMP"})
        EXPECT_EQ(source->LoadImage(name), nullptr) << Utf8(name);
    source->Release();
}

// The source starts with one reference and the schema adds its own, giving 2. A caller may
// therefore release the source right after CreateSchema and keep just the schema.
TEST(ThemeResources, CreateSchemaHoldsAReferenceToTheSource) {
    ThemeResources* source = new ThemeResources(nullptr);
    SkinSchema* schema = source->CreateSchema();
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(schema->source, source);
    EXPECT_EQ(source->refs, 2);
    schema->Release();
    EXPECT_EQ(source->refs, 1);
    source->Release();
}

TEST(LoadSkinFromResource, LeavesNothingMappedWhenTheThemeDoesNotLoad) {
    const bool preferredFree = themetest::AddressIsFree(kPreferredBase);
    // 218 is a text that is no module, 219 missing.
    for (WORD id : {218, 219}) {
        EXPECT_EQ(LoadSkinFromResource(L"SKIN", id, L"LightBlue.ini", nullptr), 0) << id;
        // A view left behind by the failed load would still occupy the preferred address.
        if (preferredFree) { EXPECT_TRUE(themetest::AddressIsFree(kPreferredBase)) << id; }
    }
    // The id 217 exists, but not under this type, so the lookup itself fails. This call names the
    // module, where the others pass null.
    EXPECT_EQ(LoadSkinFromResource(L"NOSUCHTYPE", 217, L"LightBlue.ini", GetModuleHandleW(nullptr)), 0);
    // Removes the manager, if the calls made one, so that the next test starts without it.
    SkinManager::DeleteSkinManager();
}

TEST(LoadSkinFromResource, TheSkinManagerHoldsTheMappingUntilItIsDeleted) {
    const bool preferredFree = themetest::AddressIsFree(kPreferredBase);
    // 217 is the fixture module.
    EXPECT_EQ(LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", nullptr), 1);
    ASSERT_NE(SkinManager::Current(), nullptr);
    EXPECT_TRUE(SkinManager::Current()->IsEnabled());
    // LoadSkinFromResource has returned, yet the view must stay, because the loaded theme still
    // reads its resources from it.
    if (preferredFree) { EXPECT_FALSE(themetest::AddressIsFree(kPreferredBase)); }
    SkinManager::DeleteSkinManager();
    if (preferredFree) { EXPECT_TRUE(themetest::AddressIsFree(kPreferredBase)); }
}

}  // namespace
