// Damaged theme modules and INI texts: a module that fails a check is never
// mapped, one that passes is read without leaving the mapping, and no INI text
// makes the parser store anything but well-formed values.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeTestSupport.h"
#include "skin/theme/ThemeVocabulary.h"
#include "support/TestSupport.h"

namespace {

using Image = std::vector<BYTE>;

using testsupport::Random;

// The copy through memcpy lets a field sit at an odd offset. Neither this nor the two writers
// below check bounds, so at + 4 (at + 2 for Put16) has to stay within the image.
DWORD Get32(const Image& image, size_t at) {
    DWORD value;
    std::memcpy(&value, &image[at], 4);
    return value;
}
void Put32(Image& image, size_t at, DWORD value) { std::memcpy(&image[at], &value, 4); }
void Put16(Image& image, size_t at, WORD value) { std::memcpy(&image[at], &value, 2); }

// Where the fields of the fixture module are, read the plain way.
struct Layout {
    // Offsets here count from the start of the file, not from the address a section is mapped at.
    size_t fileHeader, optional, sections;
    WORD sectionCount;
    size_t rawEnd;         // end of the last section's raw data
    // Stays 0 when no section's raw data holds the resource directory, which the first test checks
    // for.
    size_t root;           // file offset of the resource directory
    size_t firstEntry;     // first entry of the root
    size_t firstName;      // the first root entry's name string
    size_t dataEntry;      // the first resource's data entry
    DWORD sizeOfImage;
};

// Trusts every offset it reads, so it is only for the undamaged fixture. The tests take the layout
// once from the good image and then apply it to damaged copies.
Layout Locate(const Image& image) {
    Layout l{};
    // The DOS header keeps the offset of the PE signature at 0x3C; the file header follows that
    // four-byte signature.
    const size_t nt = Get32(image, 0x3C);
    l.fileHeader = nt + 4;
    l.optional = l.fileHeader + sizeof(IMAGE_FILE_HEADER);
    WORD optionalSize;
    std::memcpy(&optionalSize, &image[l.fileHeader + 16], 2);
    std::memcpy(&l.sectionCount, &image[l.fileHeader + 2], 2);
    l.sections = l.optional + optionalSize;
    l.sizeOfImage = Get32(image, l.optional + 56);
    // In a 32-bit optional header the data directories start at byte 96 and take 8 bytes each. The
    // resource directory has index 2, so its address is at 112 and its size at 116, the two fields
    // the damage table overwrites.
    const DWORD resourceRva = Get32(image, l.optional + 96 + 2 * 8);
    for (WORD i = 0; i < l.sectionCount; ++i) {
        const size_t s = l.sections + i * sizeof(IMAGE_SECTION_HEADER);
        // Offsets 12, 16 and 20 of a section header are its virtual address, raw size and raw file
        // position.
        const DWORD va = Get32(image, s + 12), rawSize = Get32(image, s + 16), raw = Get32(image, s + 20);
        // Takes the maximum because sections need not lie in the file in table order.
        l.rawEnd = std::max<size_t>(l.rawEnd, size_t(raw) + rawSize);
        // Turns the directory's virtual address into a file offset. With va 0x3000, raw 0x800 and
        // resourceRva 0x3010, the root is at 0x810.
        if (resourceRva >= va && resourceRva < va + rawSize) l.root = raw + (resourceRva - va);
    }
    l.firstEntry = l.root + sizeof(IMAGE_RESOURCE_DIRECTORY);
    // The top bit of an entry's first field marks a string name; the other bits are the string's
    // offset from the root, not from the entry.
    l.firstName = l.root + (Get32(image, l.firstEntry) & 0x7FFFFFFF);
    size_t entry = l.firstEntry;
    // The tree has three levels: type, name and language. Two hops through the first entry of each
    // directory end at the first language entry. The top bit, which marks a subdirectory, is
    // masked off each time.
    for (int level = 0; level < 2; ++level)
        entry = l.root + (Get32(image, entry + 4) & 0x7FFFFFFF) + sizeof(IMAGE_RESOURCE_DIRECTORY);
    // A language entry points at a data entry, so its top bit is clear and needs no mask. The data
    // entry starts with the data's address, followed by its size.
    l.dataEntry = l.root + Get32(image, entry + 4);
    return l;
}

// Reads everything a mapped module offers the engine; then releases it.
void UseMappedModule(void* base) {
    ThemeResources* source = new ThemeResources(nullptr);
    source->givenModule = static_cast<HMODULE>(base);
    // Several names are tried because damage may have made one resource unreadable while another
    // can still be opened.
    for (const wchar_t* name : {L"LightBlue.ini", L"Themes\\LightBlue.ini", L"Themes.ini"}) {
        if (!source->Open(nullptr, name)) continue;
        source->GetDefaultIniName();
        SkinSchema* schema = source->CreateSchema();
        schema->Load();
        schema->Release();
        break;  // the first successful Open's Close releases the mapping
    }
    source->Release();
    // If no Open succeeded, the view is still mapped and has to be released here. The address
    // check keeps it from being unmapped a second time.
    if (!themetest::AddressIsFree(base)) UnmapViewOfFile(base);
}

TEST(ThemeModuleRobustness, EachDamagedHeaderOrResourceTreeIsRefused) {
    const Image good = themetest::FixtureModule();
    ASSERT_GT(good.size(), 512u);
    const Layout l = Locate(good);
    ASSERT_GT(l.root, 0u);
    // Without this baseline, a mapper that refused everything would pass all the cases below.
    void* base = MapResourceImage(good.data(), static_cast<DWORD>(good.size()));
    ASSERT_NE(base, nullptr) << "the undamaged module maps";
    UnmapViewOfFile(base);

    const DWORD size = static_cast<DWORD>(good.size());
    const size_t firstSection = l.sections;
    // Each case changes one field of a fresh copy. The values sit just past a limit or would wrap
    // in 32-bit sums: an optional header of 100 bytes ends before the resource directory at 112,
    // and 0xFFFFFFF8 is -8 when read as signed. The lambdas capture size, l and firstSection by
    // reference, so they must run inside this test.
    struct Damage {
        const char* what;
        std::function<void(Image&)> apply;
    } damages[] = {
        {"no MZ", [](Image& m) { Put16(m, 0, 0x4D5A); }},
        {"PE header past the end", [&](Image& m) { Put32(m, 0x3C, size); }},
        {"PE header offset negative", [](Image& m) { Put32(m, 0x3C, 0xFFFFFFF8); }},
        {"optional header running off the end", [&](Image& m) { Put32(m, 0x3C, size - 40); }},
        {"no PE signature", [&](Image& m) { m[l.fileHeader - 3] = 'X'; }},
        {"64-bit image", [&](Image& m) { Put16(m, l.optional, 0x20B); }},
        {"optional header without the resource directory", [&](Image& m) { Put16(m, l.fileHeader + 16, 100); }},
        {"section table past the headers", [&](Image& m) { Put16(m, l.fileHeader + 16, 0xFFF0); }},
        {"too many sections", [&](Image& m) { Put16(m, l.fileHeader + 2, 0xFFFF); }},
        {"huge SizeOfImage", [&](Image& m) { Put32(m, l.optional + 56, 0xFFFFF000); }},
        {"SizeOfImage below the headers", [&](Image& m) { Put32(m, l.optional + 56, 0x100); }},
        {"SizeOfHeaders past the file", [&](Image& m) { Put32(m, l.optional + 60, size + 1); }},
        {"two data directories only", [&](Image& m) { Put32(m, l.optional + 92, 2); }},
        {"raw data past the end", [&](Image& m) { Put32(m, firstSection + 20, size); }},
        {"raw size wrapping in 32 bits", [&](Image& m) { Put32(m, firstSection + 16, 0xFFFFFFFF); }},
        {"section past SizeOfImage", [&](Image& m) { Put32(m, firstSection + 12, l.sizeOfImage - 16); }},
        {"section over the headers", [&](Image& m) { Put32(m, firstSection + 12, 0); }},
        {"resource directory outside the image", [&](Image& m) { Put32(m, l.optional + 112, 0x7FFFFF00); }},
        {"empty resource directory", [&](Image& m) { Put32(m, l.optional + 116, 0); }},
        {"resource directory longer than the image", [&](Image& m) { Put32(m, l.optional + 116, 0xFFFFFFF0); }},
        {"entry count past the directory", [&](Image& m) { Put16(m, l.root + 14, 0xFFFF); }},
        {"subdirectory past the directory", [&](Image& m) { Put32(m, l.firstEntry + 4, 0xFFFFFFF0); }},
        {"name past the directory", [&](Image& m) { Put32(m, l.firstEntry, 0xFFFFFFF0); }},
        {"name length past the directory", [&](Image& m) { Put16(m, l.firstName, 0xFFFF); }},
        {"data entry where a directory belongs", [&](Image& m) { Put32(m, l.firstEntry + 4, Get32(m, l.firstEntry + 4) & 0x7FFFFFFF); }},
        {"resource data outside the image", [&](Image& m) { Put32(m, l.dataEntry, 0xFFFFFF00); }},
        {"resource size past the image", [&](Image& m) { Put32(m, l.dataEntry + 4, 0x7FFFFFFF); }},
    };
    for (const Damage& damage : damages) {
        Image image = good;
        damage.apply(image);
        void* mapped = MapResourceImage(image.data(), static_cast<DWORD>(image.size()));
        // EXPECT rather than ASSERT, so one wrongly accepted module does not hide the cases after
        // it.
        EXPECT_EQ(mapped, nullptr) << damage.what;
        if (mapped) UnmapViewOfFile(mapped);
    }
    EXPECT_EQ(MapResourceImage(nullptr, size), nullptr);
    EXPECT_EQ(MapResourceImage(good.data(), 0), nullptr);
}

TEST(ThemeModuleRobustness, ATruncatedModuleIsRefused) {
    const Image good = themetest::FixtureModule();
    const Layout l = Locate(good);
    // The file may carry bytes after the last section's raw data. Losing those need not be an
    // error, so only lengths below rawEnd have to be refused.
    ASSERT_LE(l.rawEnd, good.size());
    // Steps by 3 through the headers, where each field matters, then by 97: 0, 3, ... 1098, 1101,
    // 1198. Only the length passed shrinks; the buffer stays whole.
    for (size_t length = 0; length < l.rawEnd; length += length < 1100 ? 3 : 97) {
        void* mapped = MapResourceImage(good.data(), static_cast<DWORD>(length));
        EXPECT_EQ(mapped, nullptr) << length;
        if (mapped) UnmapViewOfFile(mapped);
    }
}

TEST(ThemeModuleRobustness, MutatedModulesNeverCrashTheReader) {
    const Image good = themetest::FixtureModule();
    const Layout l = Locate(good);
    Random random(15);
    // Counts accepted variants, so the test cannot pass by having every module refused before it
    // is read.
    int mapped = 0;
    const unsigned headerEnd = static_cast<unsigned>(std::min<size_t>(good.size(), 1024));
    for (int variant = 0; variant < 2000; ++variant) {
        Image image = good;
        // Kind 0 flips bits in the headers, 1 in the first 256 bytes of the resource tree, 2
        // anywhere. Kind 3 replaces whole 32-bit fields anywhere.
        const unsigned kind = random.Next(4);
        const int changes = 1 + static_cast<int>(random.Next(3));
        for (int c = 0; c < changes; ++c) {
            size_t at;
            if (kind == 0) at = random.Next(headerEnd);                                     // headers
            else if (kind == 1) at = l.root + random.Next(static_cast<unsigned>(std::min<size_t>(256, good.size() - l.root)));
            else at = random.Next(static_cast<unsigned>(good.size()));
            // Rounding down to a multiple of 4 hits whole aligned fields: 1027 becomes 1024. Since
            // it only lowers the offset, the check on at also covers the write. Too near the end,
            // kind 3 falls back to flipping one bit.
            if (kind == 3 && at + 4 <= image.size()) Put32(image, at & ~size_t(3), random.Next(0xFFFFFFFFu) ^ (random.Next(2) ? 0 : 0x80000000u));
            else image[at] ^= static_cast<BYTE>(1u << random.Next(8));
        }
        // About one variant in eight is also cut short, possibly to nothing.
        const DWORD length = random.Next(8) == 0 ? random.Next(static_cast<unsigned>(image.size())) : static_cast<DWORD>(image.size());
        if (void* base = MapResourceImage(image.data(), length)) {
            ++mapped;
            UseMappedModule(base);
        }
    }
    // Most single changes land in bytes that do not matter, so many variants
    // are read end to end.
    EXPECT_GT(mapped, 100);
}

// Every value the parser keeps is one the vocabulary allows for its key.
void ExpectWellFormed(const SkinSchema& schema) {
    for (auto* node = schema.properties.GetStartPosition(); node; node = schema.properties.GetNextNode(node)) {
        const ThemeValue* value = node->value;
        // A failed ASSERT leaves only this helper; the calling test goes on with its next variant.
        ASSERT_NE(value, nullptr);
        const uint32_t key = node->key;
        // The low 14 bits of a key are the property and the next 6 the class. Key 0xC007 is
        // property 7 of class 3. The value repeats its property, and the two must agree.
        EXPECT_EQ(static_cast<int>(key & 0x3FFF), value->property);
        const int classId = (key >> 14) & 63;
        // The 6-bit field could hold 0 to 63, but only 1 to 30 are accepted as classes.
        EXPECT_GE(classId, 1);
        EXPECT_LE(classId, 30);
        EXPECT_TRUE(value->type >= 1 && value->type <= 9 && value->type != ThemeValueIntList) << value->type;
        if (value->type == ThemeValueString) { EXPECT_NE(value->text, nullptr); }
        if (value->type == ThemeValueFont) {
            ASSERT_NE(value->font, nullptr);
            // wcsnlen returns LF_FACESIZE when it finds no terminator, so a smaller result proves
            // the face name ends inside its array.
            EXPECT_LT(wcsnlen(value->font->lfFaceName, LF_FACESIZE), size_t(LF_FACESIZE));
        }
    }
}

TEST(ThemeModuleRobustness, MutatedIniTextsGiveOnlyWellFormedValues) {
    const Image module = themetest::FixtureModule();
    void* base = MapResourceImage(module.data(), static_cast<DWORD>(module.size()));
    ASSERT_NE(base, nullptr);
    HRSRC resource = FindResourceW(static_cast<HMODULE>(base), L"LIGHTBLUE_INI", L"TEXTFILE");
    const wchar_t* text = static_cast<const wchar_t*>(LockResource(LoadResource(static_cast<HMODULE>(base), resource)));
    // Leaves out the first unit: a resource of 200 bytes holds 100 units, of which 99 are kept.
    // The copy must be made before the view is unmapped, because text points into it.
    const std::wstring good(text + 1, SizeofResource(static_cast<HMODULE>(base), resource) / 2 - 1);
    UnmapViewOfFile(base);

    // Mixes the text's delimiters, digits and letters with awkward units such as a byte order mark
    // and a lone surrogate.
    static const wchar_t kUnits[] = L"[]().=;:, \t\r\n0123456789-ABCZabcz\xFEFF\xD800\xFFFF\x5B8B";
    Random random(103);
    for (int variant = 0; variant < 3000; ++variant) {
        std::wstring ini = good;
        const int edits = 1 + static_cast<int>(random.Next(8));
        // An erase can empty the text, which would leave no valid position for the next edit.
        for (int e = 0; e < edits && !ini.empty(); ++e) {
            const size_t at = random.Next(static_cast<unsigned>(ini.size()));
            // The - 1 leaves out the array's terminator, so a null unit comes only from the
            // separate one-in-sixteen choice.
            const wchar_t unit = random.Next(16) == 0 ? L'\0' : kUnits[random.Next(sizeof(kUnits) / sizeof(wchar_t) - 1)];
            switch (random.Next(4)) {
            case 0: ini[at] = unit; break;
            case 1: ini.insert(ini.begin() + at, unit); break;
            // Since at is below the size, erase cannot throw, and it clips the count: at 8 in a
            // text of 10, asking for 20 removes 2.
            case 2: ini.erase(at, 1 + random.Next(20)); break;
            default: ini.insert(at, std::wstring(random.Next(80), unit)); break;
            }
        }
        // The + 1 allows keeping the full length as well as cutting to empty, and keeps the range
        // nonzero for an empty text.
        if (random.Next(10) == 0) ini.resize(random.Next(static_cast<unsigned>(ini.size() + 1)));
        ThemeResources* source = new ThemeResources(nullptr);
        // The source reads straight from ini's buffer without a module, so ini must not change or
        // go away until the source is done.
        source->textCursor = ini.data();
        source->textEnd = ini.data() + ini.size();
        SkinSchema* schema = source->CreateSchema();
        const int result = schema->Load();
        // Load reports -1 exactly when nothing was stored, however broken the text, and 0
        // otherwise.
        EXPECT_EQ(result, schema->properties.IsEmpty() ? -1 : 0);
        ExpectWellFormed(*schema);
        schema->Release();
        // The buffer belongs to ini, so the source lets go of it before its own release.
        source->textCursor = nullptr;
        source->Release();
    }
}

}  // namespace
