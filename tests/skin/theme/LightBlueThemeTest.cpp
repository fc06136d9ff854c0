// The program's own theme, LightBlue, as the theme engine reads it out of the
// program (resource SKIN 217 of zupu.exe): every line of its INI is kept,
// every enumeration value is known, every image loads (its transparency seen)
// and fits the part that draws it, and every part the skin engine draws has a
// frame for each state it draws (the parts are listed in
// resources/theme/drawn-parts.txt, which the build's own check reads too).

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeImageLoaders.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeVocabulary.h"
#include "support/TestSupport.h"

using testsupport::Utf8;

namespace {

// Property ids as they stand in the low 14 bits of a stored key, so each must stay below 16384.
// kSysColorCount is a count and not an id: with kFirstSysColor it spans 1601 to 1631. kImageFile
// to kImageFile5 is used as a closed range, 3001 to 3006, so the ids between them count as
// background images too.
enum : int {
    kColor = 204,
    kCaptionFont = 801,
    kSmallCaptionFont = 802,
    kMenuFont = 803,
    kStatusFont = 804,
    kIconTitleFont = 806,
    kScrollbarWidth = 1202,
    kScrollbarHeight = 1203,
    kCaptionBarHeight = 1205,
    kSmCaptionBarHeight = 1207,
    kFirstSysColor = 1601,
    kSysColorCount = 31,
    kImageCount = 2401,
    kBorderSize = 2403,
    kImageFile = 3001,
    kImageFile5 = 3006,
    kStockImageFile = 3007,
    kGlyphImageFile = 3008,
    kSizingMargins = 3601,
    kBorderColor = 3801,
    kBgType = 4001,
    kSizingType = 4004,
    kImageLayout = 4011,
};
// The system metrics are looked up under this class with part 0 and state 0.
const int kSysMetricsClass = 3;
const int kBgBorderFill = 1;
const int kLayoutVertical = 0;
// Both this value and kLayoutVertical are 0, so lookups that compare with them pass 1 as the
// fallback; a property that is absent is then not mistaken for a zero that was set.
const int kSizingTrueSize = 0;

struct Key {
    int classId, part, state, property;
};

// The fields of a property key: state << 26 | part << 20 | class << 14 | property.
Key SplitKey(uint32_t key) {
    // Shifts bind tighter than the mask here. Key 135318457, for example, gives property 3001,
    // class 3 (8259 & 63), part 1 (129 & 63) and state 2.
    return {static_cast<int>(key >> 14 & 63), static_cast<int>(key >> 20 & 63),
            static_cast<int>(key >> 26 & 63), static_cast<int>(key & 16383)};
}

std::string Describe(const Key& key) {
    std::ostringstream text;
    text << "class " << key.classId << " part " << key.part << " state " << key.state
         << " property " << key.property;
    return text.str();
}

// A line as the parser sees it: comment cut, blanks trimmed.
std::wstring Significant(std::wstring line) {
    // The cut is made at the first semicolon wherever it stands, even inside a value.
    const size_t comment = line.find(L';');
    if (comment != std::wstring::npos) line.erase(comment);
    const size_t first = line.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return L"";
    const size_t last = line.find_last_not_of(L" \t");
    // With "  Color = 1 ; x" the cut leaves "  Color = 1 ", first is 2 and last is 10, so nine
    // characters remain: "Color = 1".
    return line.substr(first, last + 1 - first);
}

// The lines of a resource text as the theme source returns them: up to each
// CR, past one LF; text after the last CR is not a line.
std::vector<std::wstring> ResourceLines(HMODULE module, const wchar_t* name) {
    // A missing resource gives an empty list, not an error, so callers must check that they got
    // something.
    std::vector<std::wstring> lines;
    HRSRC resource = FindResourceW(module, name, L"TEXTFILE");
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const wchar_t* text = loaded ? static_cast<const wchar_t*>(LockResource(loaded)) : nullptr;
    if (!text) return lines;
    // SizeofResource counts bytes, hence the division; the length comes from there because
    // resource data need not end in a null.
    std::wstring all(text, SizeofResource(module, resource) / sizeof(wchar_t));
    // A byte order mark would otherwise stick to the first line and keep it from being recognised
    // as a section or comment.
    if (!all.empty() && all[0] == 0xFEFF) all.erase(0, 1);
    size_t start = 0;
    for (size_t end; (end = all.find(L'\r', start)) != std::wstring::npos;) {
        lines.push_back(all.substr(start, end - start));
        // For "a\r\nb\r" the first CR is at 1 and start moves to 3, past the LF; the second is at
        // 4 and start moves to 5, where the search ends with "a" and "b" found.
        start = end + 1 + (end + 1 < all.size() && all[end + 1] == L'\n' ? 1 : 0);
    }
    return lines;
}

// The lines of a UTF-8 resource text of the test program.
std::vector<std::string> Utf8ResourceLines(const wchar_t* name) {
    std::vector<std::string> lines;
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(self, name, L"TEXTFILE");
    HGLOBAL loaded = resource ? LoadResource(self, resource) : nullptr;
    const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!text) return lines;
    std::istringstream all(std::string(text, SizeofResource(self, resource)));
    // getline splits at LF, so a CR stays at the end of each line; the reader of the table takes
    // words with >>, which skips it as white space. Unlike ResourceLines, a last line without a
    // line end is kept.
    for (std::string line; std::getline(all, line);) lines.push_back(line);
    return lines;
}

// Each byte becomes one wide character, which is right for ASCII only; the class and part names in
// the table have to keep to that.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// An image resource's name as the engine asks for it.
std::wstring ResourceName(std::wstring fileName) {
    // "Blue\Button.bmp" becomes "Blue_Button_bmp".
    for (wchar_t& unit : fileName) {
        if (unit == L'.' || unit == L'\\') unit = L'_';
    }
    return fileName;
}

// The theme is loaded once for the whole suite and shared through the static members, which the
// tests only read. A failure while loading leaves a pointer null or a result nonzero, and SetUp
// turns that into a message before each test.
class LightBlueTheme : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::wstring path = testsupport::ProgramFolder() + ZP_THEME_TEST_PROGRAM;
        for (wchar_t& unit : path) {
            if (unit == L'/') unit = L'\\';
        }
        // As a data file the program is mapped without running its code or loading its imports;
        // only its resources are needed.
        program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        HRSRC resource = program ? FindResourceW(program, MAKEINTRESOURCEW(217), L"SKIN") : nullptr;
        HGLOBAL loaded = resource ? LoadResource(program, resource) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        base = bytes ? MapResourceImage(bytes, SizeofResource(program, resource)) : nullptr;
        if (!base) return;
        // The mapped image serves as a module handle, so the resource functions can look inside
        // it.
        module = static_cast<HMODULE>(base);
        lines = ResourceLines(module, L"LIGHTBLUE_INI");

        source = new ThemeResources(nullptr);
        // The module has to be given before Open, which is to read from it.
        source->givenModule = module;
        if (source->Open(nullptr, L"LightBlue.ini") != 1) return;
        defaultIniName = source->GetDefaultIniName().c_str();
        schema = source->CreateSchema();
        if (schema) loadResult = schema->Load();
    }

    static void TearDownTestSuite() {
        if (schema) schema->Release();
        // Closing the source unmaps the module.
        if (source) source->Release();
        if (program) FreeLibrary(program);
        // Cleared so that a repeated run of the suite starts from null; a load that stops early
        // would otherwise leave SetUp looking at released objects.
        schema = nullptr;
        source = nullptr;
        program = nullptr;
        module = nullptr;
    }

    void SetUp() override {
        // The checks follow the order of loading, so the first to fail names the step that broke.
        // loadResult starts at 0, which also means success, and so tells something only once
        // schema is known to exist.
        ASSERT_NE(nullptr, program) << "zupu.exe beside the tests: " << ZP_THEME_TEST_PROGRAM;
        ASSERT_NE(nullptr, module) << "the program's SKIN 217 is missing or not a theme module";
        ASSERT_NE(nullptr, schema) << "the theme source does not open LightBlue.ini";
        ASSERT_EQ(0, loadResult) << "the INI gave no property";
    }

    static const ThemeValue* Find(int classId, int part, int state, int property) {
        return schema->FindProperty(classId, part, state, property);
    }

    static int FindInt(int classId, int part, int state, int property, int fallback) {
        const ThemeValue* value = Find(classId, part, state, property);
        // The fallback stands for an absent property and for one of another type alike.
        return value && value->type == ThemeValueInt ? value->number : fallback;
    }

    static int FindEnum(int classId, int part, int state, int property, int fallback) {
        const ThemeValue* value = Find(classId, part, state, property);
        return value && value->type == ThemeValueEnum ? value->number : fallback;
    }

    // A theme image as the engine loads it (premultiplied, with its alpha
    // found by the engine's scan), or null.
    static std::unique_ptr<SkinImage> LoadImage(const wchar_t* fileName) {
        return std::unique_ptr<SkinImage>(source->LoadImage(String(fileName)));
    }

    // Whether the decoded image has a fourth channel.
    static bool DecodedWithAlpha(const wchar_t* fileName) {
        int hasAlpha = 0;
        // Decodes straight from the module, past the engine's own loader, to get an independent
        // answer to compare with SkinImage::HasAlpha. The flag stays 0 if nothing loads.
        HBITMAP bitmap = LoadThemeBitmapResource(module, ResourceName(fileName).c_str(), &hasAlpha);
        if (bitmap) DeleteObject(bitmap);
        return hasAlpha != 0;
    }

    // Every stored value, with its key.
    template <typename Visit>
    static void ForEachValue(Visit visit) {
        for (auto* node = schema->properties.GetStartPosition(); node;
             node = schema->properties.GetNextNode(node)) {
            visit(SplitKey(node->key), *node->value);
        }
    }

    static HMODULE program;
    static void* base;
    static HMODULE module;
    static std::vector<std::wstring> lines;
    static std::wstring defaultIniName;
    static ThemeResources* source;
    static SkinSchema* schema;
    static int loadResult;
};

HMODULE LightBlueTheme::program = nullptr;
void* LightBlueTheme::base = nullptr;
HMODULE LightBlueTheme::module = nullptr;
std::vector<std::wstring> LightBlueTheme::lines;
std::wstring LightBlueTheme::defaultIniName;
ThemeResources* LightBlueTheme::source = nullptr;
SkinSchema* LightBlueTheme::schema = nullptr;
int LightBlueTheme::loadResult = 0;

TEST_F(LightBlueTheme, EverySectionAndPropertyLineIsKept) {
    int propertyLines = 0;
    for (const std::wstring& raw : lines) {
        const std::wstring line = Significant(raw);
        if (line.empty()) continue;
        if (line[0] == L'[') {
            // Takes off the brackets: "[SysMetrics]" has 12 characters, and the 10 from index 1
            // are the name.
            const std::wstring section = line.substr(1, line.size() - 2);
            EXPECT_NE(0u, SkinSchema::ParseSectionName(String(section.c_str())))
                << "section dropped: " << Utf8(line.c_str());
        } else {
            ++propertyLines;
        }
    }
    // Each property line stores a value under a key of its own: none was
    // dropped and none overwrote another.
    EXPECT_GT(propertyLines, 0);
    // Two lines writing the same key would count as two here but leave one stored value, so the
    // numbers would differ.
    EXPECT_EQ(propertyLines, schema->properties.GetCount());
    // Images are premultiplied: the theme sets no AlphaLevel of 255.
    EXPECT_EQ(1, schema->premultiply);
    // The module's list of themes names this INI.
    EXPECT_EQ(L"LightBlue_ini", defaultIniName);
}

TEST_F(LightBlueTheme, EveryEnumerationValueIsKnown) {
    int enums = 0;
    ForEachValue([&](const Key& key, const ThemeValue& value) {
        if (value.type != ThemeValueEnum) return;
        ++enums;
        EXPECT_NE(-1, value.number) << Describe(key);
    });
    // Without this, a theme that stored no enumeration at all would pass.
    EXPECT_GT(enums, 0);
}

TEST_F(LightBlueTheme, EveryImageLoadsAndFitsItsPart) {
    int images = 0;
    ForEachValue([&](const Key& key, const ThemeValue& value) {
        const bool background = key.property >= kImageFile && key.property <= kImageFile5;
        const bool glyph = key.property == kGlyphImageFile;
        if (!background && !glyph && key.property != kStockImageFile) return;
        // Inside the lambda an ASSERT ends only this visit; the remaining values are still
        // checked.
        ASSERT_EQ(ThemeValueString, value.type) << Describe(key);
        ++images;
        const std::unique_ptr<SkinImage> image = LoadImage(value.text);
        ASSERT_TRUE(image && image->GetWidth() > 0) << Utf8(value.text) << " does not load";
        // The build writes an image with four channels only when it has
        // transparent pixels; the engine must see them, else it draws them opaque.
        EXPECT_EQ(DecodedWithAlpha(value.text), image->HasAlpha())
            << Utf8(value.text) << ": the engine's alpha scan misses its transparency";
        const SIZE size = image->GetSize();
        // Stock images are only required to load with their transparency; frames and margins are
        // not checked for them.
        if (key.property == kStockImageFile) return;

        // An absent count means one frame, and the lower bound of 1 keeps the divisions below from
        // dividing by zero.
        const int count = std::max(1, FindInt(key.classId, key.part, key.state, kImageCount, 1));
        if (count > 1) {
            EXPECT_EQ(kLayoutVertical, FindEnum(key.classId, key.part, key.state, kImageLayout, 1))
                << Utf8(value.text) << ": frames stacked from top to bottom";
        }
        // A strip 84 high holds 4 frames of 21; with a count of 5 the remainder of 4 would fail.
        EXPECT_EQ(0, size.cy % count) << Utf8(value.text) << " is " << size.cy << " high for "
                                      << count << " frames";
        const ThemeValue* margins = Find(key.classId, key.part, key.state, kSizingMargins);
        // Margins matter only for a background that is stretched. An absent sizing type falls back
        // to 1, so its margins are checked.
        if (glyph || !margins ||
            FindEnum(key.classId, key.part, key.state, kSizingType, 1) == kSizingTrueSize) {
            return;
        }
        const RECT& m = margins->rect;
        EXPECT_LE(m.left + m.right, size.cx) << Utf8(value.text) << ": margins too wide";
        // The limit is one frame, not the strip: 63 high with 3 frames allows 21, so margins of 10
        // and 12 fail.
        EXPECT_LE(m.top + m.bottom, size.cy / count) << Utf8(value.text) << ": margins too high";
    });
    EXPECT_GT(images, 0);
}

TEST_F(LightBlueTheme, EveryDrawnPartHasWhatItIsDrawnFrom) {
    int rows = 0;
    for (std::string line : Utf8ResourceLines(L"DRAWN_PARTS")) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string className8, partName8, need8;
        // Blank and comment-only lines yield no three words and are passed over.
        if (!(words >> className8 >> partName8 >> need8)) continue;
        ++rows;
        const std::wstring className = Widen(className8), partName = Widen(partName8),
                           need = Widen(need8);
        const int classId = ThemeVocabulary::ClassFromName(className.c_str());
        // "-" stands for the class itself, part 0. PartFromName is also expected to give 0 for an
        // unknown name, so the check below has to tell the two apart by the text.
        const int part = partName == L"-" ? 0 : ThemeVocabulary::PartFromName(className.c_str(),
                                                                                 partName.c_str());
        ASSERT_TRUE(classId && (part || partName == L"-")) << line;
        const std::string where = className8 + "." + partName8;

        if (need == L"borderfill") {
            EXPECT_EQ(kBgBorderFill, FindEnum(classId, part, 0, kBgType, 0)) << where;
            COLORREF color = 0;
            EXPECT_EQ(S_OK, schema->GetColor(classId, part, 0, kBorderColor, &color)) << where;
        } else if (need == L"bordersize") {
            int border = 0;
            EXPECT_EQ(S_OK, schema->GetInt(classId, part, 0, kBorderSize, &border)) << where;
            EXPECT_GT(border, 0) << where << ": the themed popup layout needs a border size";
        } else if (need == L"color") {
            COLORREF color = 0;
            EXPECT_EQ(S_OK, schema->GetColor(classId, part, 1, kColor, &color)) << where;
        } else if (need == L"stock") {
            const ThemeValue* stock = Find(classId, part, 0, kStockImageFile);
            ASSERT_TRUE(stock && stock->type == ThemeValueString) << where;
            EXPECT_NE(nullptr, LoadImage(stock->text)) << where;
        } else {
            // A number: the states drawn; each picks its own frame of the part's image.
            const int states = std::stoi(need8);
            for (int state = 1; state <= states; ++state) {
                const ThemeValue* file = Find(classId, part, state, kImageFile);
                ASSERT_TRUE(file && file->type == ThemeValueString) << where << " state " << state;
                ASSERT_NE(nullptr, LoadImage(file->text)) << where;
                // States count from 1, so state 4 needs at least 4 frames; a part drawn in 4
                // states with 3 frames fails at the last.
                EXPECT_GE(FindInt(classId, part, state, kImageCount, 1), state)
                    << where << ": no frame for state " << state;
            }
        }
    }
    EXPECT_GT(rows, 0) << "the table of drawn parts is empty";
}

TEST_F(LightBlueTheme, SysMetricsGiveEveryColourFontAndSize) {
    for (int index = 0; index < kSysColorCount; ++index) {
        COLORREF color = 0;
        EXPECT_EQ(S_OK, schema->GetColor(kSysMetricsClass, 0, 0, kFirstSysColor + index, &color))
            << "system colour " << index;
    }
    for (int font : {kCaptionFont, kSmallCaptionFont, kMenuFont, kStatusFont, kIconTitleFont}) {
        LOGFONTW face = {};
        ASSERT_EQ(S_OK, schema->GetFont(kSysMetricsClass, 0, 0, font, &face)) << "font " << font;
        EXPECT_STREQ(L"宋体", face.lfFaceName) << "font " << font;
        // A negative lfHeight asks GDI for a character height, a positive one for a cell height.
        EXPECT_LT(face.lfHeight, 0) << "font " << font;
    }
    LOGFONTW caption = {};
    // The result needs no check: the loop above has already asserted that this font can be read.
    schema->GetFont(kSysMetricsClass, 0, 0, kCaptionFont, &caption);
    EXPECT_EQ(FW_BOLD, caption.lfWeight);
    for (int metric : {kScrollbarWidth, kScrollbarHeight, kCaptionBarHeight, kSmCaptionBarHeight}) {
        int size = 0;
        EXPECT_EQ(S_OK, schema->GetInt(kSysMetricsClass, 0, 0, metric, &size)) << metric;
        EXPECT_GT(size, 0) << metric;
    }
}

}  // namespace
