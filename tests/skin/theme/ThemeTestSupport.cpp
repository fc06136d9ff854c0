#include "skin/theme/ThemeTestSupport.h"

#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeResources.h"

namespace themetest {

std::vector<BYTE> ResourceBytes(const wchar_t* type, WORD id) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(id), type);
    if (!resource) return {};
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(self, resource)));
    return std::vector<BYTE>(bytes, bytes + SizeofResource(self, resource));
}

std::vector<BYTE> FixtureModule() { return ResourceBytes(L"SKIN", 217); }

std::string Utf16File(const std::wstring& text) {
    std::string bytes("\xff\xfe");
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

bool AddressIsFree(const void* address) {
    MEMORY_BASIC_INFORMATION info;
    return VirtualQuery(address, &info, sizeof(info)) == sizeof(info) && info.State == MEM_FREE;
}

TextTheme::TextTheme(const std::wstring& ini) {
    folder_.Write(L"Test.ini", Utf16File(ini));
    ThemeResources* source = new ThemeResources(nullptr);
    if (source->Open(folder_.Path().c_str(), L"Test.ini")) {
        schema = source->CreateSchema();
        loadResult = schema->Load();
    }
    source->Release();  // the schema holds its own reference
}

TextTheme::~TextTheme() {
    if (schema) schema->Release();
}

}  // namespace themetest
