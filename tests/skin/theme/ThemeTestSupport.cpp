/*
 * Supplies themes to the tests in two forms: a module image mapped from the program's resources,
 * and a temporary folder filled with INI text and generated bitmaps. Both paths open a
 * ThemeResources, let it create a SkinSchema, load that and then release the source. The schema's
 * own reference keeps the source alive, so releasing the schema ends the whole chain.
 */
#include "skin/theme/ThemeTestSupport.h"

#include <winternl.h>

#include <algorithm>

#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeResources.h"

namespace themetest {

std::vector<BYTE> ResourceBytes(const wchar_t* type, WORD id) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(id), type);
    // A missing resource gives an empty vector, which callers must check for.
    if (!resource) return {};
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(self, resource)));
    return std::vector<BYTE>(bytes, bytes + SizeofResource(self, resource));
}

std::vector<BYTE> FixtureModule() { return ResourceBytes(L"SKIN", 217); }

SkinSchema* LoadModuleTheme(const std::vector<BYTE>& image, void** base, const wchar_t* iniName) {
    void* mapping = MapResourceImage(image.data(), static_cast<DWORD>(image.size()));
    // Stored before any check, so base receives null when the mapping fails and keeps a stale
    // address when a later step fails.
    if (base) *base = mapping;
    if (!mapping) return nullptr;
    ThemeResources* source = new ThemeResources(nullptr);
    source->givenModule = static_cast<HMODULE>(mapping);
    SkinSchema* schema = nullptr;
    if (source->Open(nullptr, iniName)) {
        schema = source->CreateSchema();
        if (schema->Load() != 0) {
            schema->Release();
            schema = nullptr;
        }
    } else {
        // A source that failed to open does not release the given module, so the view is unmapped
        // here.
        UnmapViewOfFile(mapping);
    }
    source->Release();  // the schema holds the source, the source the mapping
    return schema;
}

std::string Utf16File(const std::wstring& text) {
    std::string bytes("\xff\xfe");
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

bool AddressIsFree(const void* address) {
    MEMORY_BASIC_INFORMATION info;
    // A failed query returns 0 and so counts as not free.
    return VirtualQuery(address, &info, sizeof(info)) == sizeof(info) && info.State == MEM_FREE;
}

std::string BitmapFile(int width, int height, COLORREF color) {
    // Rows are padded to a multiple of 4 bytes: width 3 gives (9 + 3) & ~3 = 12, width 2 gives (6
    // + 3) & ~3 = 8.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * height;
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
        // Bitmap pixels are stored blue, green, red.
        row[x * 3] = static_cast<char>(GetBValue(color));
        row[x * 3 + 1] = static_cast<char>(GetGValue(color));
        row[x * 3 + 2] = static_cast<char>(GetRValue(color));
    }
    for (int y = 0; y < height; ++y) bytes += row;
    return bytes;
}

// If Open fails, schema stays null and loadResult stays 0, which is also the value of a good load,
// so test schema first.
TextTheme::TextTheme(const std::wstring& ini, const std::vector<FolderImage>& images) {
    folder_.Write(L"Test.ini", Utf16File(ini));
    for (const FolderImage& image : images) folder_.Write(image.name, BitmapFile(image.width, image.height, image.color));
    ThemeResources* source = new ThemeResources(nullptr);
    if (source->Open(folder_.Path().c_str(), L"Test.ini")) {
        schema = source->CreateSchema();
        loadResult = schema->Load();
    }
    source->Release();  // the schema holds its own reference
}

// Runs before folder_ is destroyed, so the schema lets go of the files first.
TextTheme::~TextTheme() {
    if (schema) schema->Release();
}

}  // namespace themetest
