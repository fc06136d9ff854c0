#pragma once
// Fixtures shared by the theme tests: the fixture theme module embedded in the
// test program, and themes made from INI text.

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/TempFolder.h"

class SkinSchema;
class ThemeResources;

namespace themetest {

// The bytes of a resource of the test program.
std::vector<BYTE> ResourceBytes(const wchar_t* type, WORD id);
// The fixture theme module (SKIN 217 of the test program).
std::vector<BYTE> FixtureModule();
// A module's theme loaded as the skin manager loads the embedded one: the
// image mapped, opened with the INI name and parsed. Null when a step fails;
// releasing the schema releases the mapping, whose address goes to base.
SkinSchema* LoadModuleTheme(const std::vector<BYTE>& image, void** base = nullptr,
                            const wchar_t* iniName = L"LightBlue.ini");
// Text as a theme file holds it: FF FE and UTF-16LE.
std::string Utf16File(const std::wstring& text);
// True when no memory is reserved at address.
bool AddressIsFree(const void* address);

// A 24-bit bitmap file of one colour in a folder theme.
struct FolderImage {
    std::wstring name;
    int width, height;
    COLORREF color;
};
// The bytes of such a file.
std::string BitmapFile(int width, int height, COLORREF color);

// A theme read from INI text as a folder theme, with its image files; text
// lines end with \r\n.
class TextTheme {
public:
    explicit TextTheme(const std::wstring& ini, const std::vector<FolderImage>& images = {});
    ~TextTheme();
    TextTheme(const TextTheme&) = delete;
    TextTheme& operator=(const TextTheme&) = delete;

    SkinSchema* schema = nullptr;
    int loadResult = 0;

private:
    TempFolder folder_;
};

}  // namespace themetest
