/*
 * Lays a PE32 image out in memory for resource lookup and serves INI lines and images from such a
 * mapping, a DLL or a folder. LoadSkinFromResource maps the embedded image and hands it to the
 * skin manager; Open then chooses the source, ReadLine walks its text and LoadImage fetches
 * pictures. A set reader means a folder, otherwise module is read, so both fields steer the later
 * calls. The image's headers are checked before anything is copied, and the resource tree is
 * checked in the finished mapping.
 */
#include "skin/theme/ThemeResources.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/MappedTextFile.h"
#include "foundation/ModuleState.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinSchema.h"
#include "skin/window/SkinManager.h"

namespace {

// A theme module is a few hundred kilobytes; a SizeOfImage far beyond that is
// damage, and the mapping must not follow it.
const ULONGLONG kMaxImageSize = 64ull << 20;
// The system's resource lookup reads data directory 2 (resources).
const WORD kMinOptionalHeader = offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) + 3 * sizeof(IMAGE_DATA_DIRECTORY);

// Subtracting only after the first test keeps a huge offset plus length from wrapping. With limit
// 100, offset 90 and length 10 fit, length 11 does not, and offset 100 fits only with length 0.
bool Fits(ULONGLONG offset, ULONGLONG length, ULONGLONG limit) {
    return offset <= limit && length <= limit - offset;
}

template <class T>
T ReadAt(const BYTE* base, ULONGLONG offset) {
    // Copying avoids a misaligned access, since offsets taken from the image can be odd. Nothing
    // is checked here: the caller must have tested the range.
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

// What MapResourceImage needs of a PE32 image, every offset checked against
// the image's size in 64-bit arithmetic.
struct ImageLayout {
    // Also valid as an offset in the mapping, because the headers are copied to its very start.
    ULONGLONG ntOffset;
    ULONGLONG sectionTable;
    WORD sectionCount;
    DWORD sizeOfImage;
    DWORD sizeOfHeaders;
    // Only the preferred address; the mapping may end up elsewhere.
    ULONGLONG imageBase;
};

// Fills out only when every check has passed, so callers can use its offsets without testing them
// again.
bool ReadImageLayout(const BYTE* image, DWORD size, ImageLayout& out) {
    if (!image || size < sizeof(IMAGE_DOS_HEADER)) return false;
    if (ReadAt<WORD>(image, 0) != IMAGE_DOS_SIGNATURE) return false;
    // Read as unsigned, so a negative e_lfanew becomes a huge offset and fails the range test
    // below.
    const ULONGLONG nt = ReadAt<DWORD>(image, offsetof(IMAGE_DOS_HEADER, e_lfanew));
    const ULONGLONG fileHeader = nt + sizeof(DWORD);
    const ULONGLONG optional = fileHeader + sizeof(IMAGE_FILE_HEADER);
    // Signature 4, file header 20 and shortest optional header 120 make 144 bytes that must follow
    // nt.
    if (!Fits(nt, sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) + kMinOptionalHeader, size)) return false;
    if (ReadAt<DWORD>(image, nt) != IMAGE_NT_SIGNATURE) return false;

    const IMAGE_FILE_HEADER file = ReadAt<IMAGE_FILE_HEADER>(image, fileHeader);
    if (file.SizeOfOptionalHeader < kMinOptionalHeader) return false;
    // The field offsets used below hold for the 32-bit optional header only; the 64-bit form is
    // laid out differently.
    if (ReadAt<WORD>(image, optional) != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return false;
    // The table follows the optional header's declared size, which may differ from the size of the
    // structure.
    const ULONGLONG sections = optional + file.SizeOfOptionalHeader;
    const ULONGLONG sectionBytes = ULONGLONG(file.NumberOfSections) * sizeof(IMAGE_SECTION_HEADER);

    const DWORD sizeOfImage = ReadAt<DWORD>(image, optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage));
    const DWORD sizeOfHeaders = ReadAt<DWORD>(image, optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders));
    const DWORD rvaCount = ReadAt<DWORD>(image, optional + offsetof(IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes));
    // The resource directory has index 2, so at least three directories must be declared.
    if (sizeOfImage > kMaxImageSize || rvaCount <= IMAGE_DIRECTORY_ENTRY_RESOURCE) return false;
    // The headers, section table included, are copied as one block; they must
    // lie inside the image and inside the mapping.
    if (!Fits(sections, sectionBytes, sizeOfHeaders) || sizeOfHeaders > size || sizeOfHeaders > sizeOfImage)
        return false;

    for (WORD i = 0; i < file.NumberOfSections; ++i) {
        const IMAGE_SECTION_HEADER section =
            ReadAt<IMAGE_SECTION_HEADER>(image, sections + ULONGLONG(i) * sizeof(IMAGE_SECTION_HEADER));
        // Such a section has no bytes to copy; its pages keep the zeros of a new mapping.
        if (section.SizeOfRawData == 0) continue;
        if (!Fits(section.PointerToRawData, section.SizeOfRawData, size)) return false;
        // A section laid over the headers would change them after the checks.
        if (section.VirtualAddress < sizeOfHeaders) return false;
        // The previous range test covers the source, this one the destination. A section at 0x3000
        // with 0x200 raw bytes needs a sizeOfImage of at least 0x3200.
        if (!Fits(section.VirtualAddress, section.SizeOfRawData, sizeOfImage)) return false;
    }
    out.ntOffset = nt;
    out.sectionTable = sections;
    out.sectionCount = file.NumberOfSections;
    out.sizeOfImage = sizeOfImage;
    out.sizeOfHeaders = sizeOfHeaders;
    out.imageBase = ReadAt<DWORD>(image, optional + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase));
    return true;
}

// The SizeOfImage of an image mapped by MapResourceImage (its headers were
// checked before they were copied), or 0.
DWORD MappedImageSize(const BYTE* base) {
    if (!base) return 0;
    const ULONGLONG nt = ReadAt<DWORD>(base, offsetof(IMAGE_DOS_HEADER, e_lfanew));
    return ReadAt<DWORD>(base, nt + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) +
                                   offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage));
}

// The system walks the resource tree of the mapping on every FindResourceW;
// a damaged tree would send it outside the mapping. Every directory, name and
// data entry must lie inside the resource directory, three levels deep, and
// every resource's bytes inside the image.
class ResourceTreeCheck {
public:
    ResourceTreeCheck(const BYTE* base, DWORD sizeOfImage, DWORD rva, DWORD size)
        : base_(base), sizeOfImage_(sizeOfImage), root_(rva), size_(size), steps_(0) {}

    bool Run() {
        // With the whole directory inside the image, an offset that passes Inside can be added to
        // root_ without leaving the image. An image without resources fails here.
        if (size_ == 0 || !Fits(root_, size_, sizeOfImage_)) return false;
        return Directory(0, 1);
    }

private:
    bool Inside(ULONGLONG offset, ULONGLONG length) const { return Fits(offset, length, size_); }

    // Levels run from 1 to 3: type, name, language. The offset counts from the start of the
    // resource directory, as do those of names and subdirectories.
    bool Directory(DWORD offset, int level) {
        if (!Inside(offset, sizeof(IMAGE_RESOURCE_DIRECTORY))) return false;
        const auto dir = ReadAt<IMAGE_RESOURCE_DIRECTORY>(base_, ULONGLONG(root_) + offset);
        // Two 16-bit counts can add up to 131070, so the sum and the byte size below are computed
        // in 64 bits.
        const ULONGLONG count = ULONGLONG(dir.NumberOfNamedEntries) + dir.NumberOfIdEntries;
        const ULONGLONG entries = ULONGLONG(offset) + sizeof(IMAGE_RESOURCE_DIRECTORY);
        if (!Inside(entries, count * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY))) return false;
        for (ULONGLONG i = 0; i < count; ++i) {
            // Subdirectories shared between entries are walked again; the
            // step limit keeps a crafted tree from taking forever.
            if (++steps_ > 100000) return false;
            const auto entry = ReadAt<IMAGE_RESOURCE_DIRECTORY_ENTRY>(
                base_, ULONGLONG(root_) + entries + i * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
            // A name is a 16-bit length followed by that many characters, with no terminator; the
            // length must be readable before it can be used.
            if (entry.NameIsString) {
                const ULONGLONG name = entry.NameOffset;
                if (!Inside(name, sizeof(WORD))) return false;
                const WORD length = ReadAt<WORD>(base_, ULONGLONG(root_) + name);
                if (!Inside(name + sizeof(WORD), ULONGLONG(length) * sizeof(WCHAR))) return false;
            }
            const bool subdirectory = entry.DataIsDirectory;
            // Levels 1 and 2 may hold only subdirectories, level 3 only data. This also ends the
            // recursion when an entry points back to its own parent.
            if (subdirectory != (level < 3)) return false;
            if (subdirectory) {
                if (!Directory(entry.OffsetToDirectory, level + 1)) return false;
            } else {
                if (!Inside(entry.OffsetToData, sizeof(IMAGE_RESOURCE_DATA_ENTRY))) return false;
                const auto data =
                    ReadAt<IMAGE_RESOURCE_DATA_ENTRY>(base_, ULONGLONG(root_) + entry.OffsetToData);
                // Unlike the other offsets in the tree, this one is relative to the image base, so
                // it is compared with the image size.
                if (!Fits(data.OffsetToData, data.Size, sizeOfImage_)) return false;
            }
        }
        return true;
    }

    const BYTE* base_;
    DWORD sizeOfImage_;
    DWORD root_;
    DWORD size_;
    unsigned steps_;
};

// Reads the mapped copy, so it must run after CopyImageSections. ReadImageLayout has already made
// sure that the directory slot exists.
bool CheckMappedResources(const BYTE* base, const ImageLayout& layout) {
    const ULONGLONG directory = layout.ntOffset + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) +
                                offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) +
                                IMAGE_DIRECTORY_ENTRY_RESOURCE * sizeof(IMAGE_DATA_DIRECTORY);
    const auto resources = ReadAt<IMAGE_DATA_DIRECTORY>(base, directory);
    return ResourceTreeCheck(base, layout.sizeOfImage, resources.VirtualAddress, resources.Size).Run();
}

// "LightBlue.ini" names resource LightBlue_ini; Blue\Frame.png BLUE_FRAME_PNG.
String ResourceName(const String& fileName) {
    String name(fileName);
    name.Replace(L'.', L'_');
    name.Replace(L'\\', L'_');
    return name;
}

bool IsFile(const String& path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Can be called on its own, so it repeats the layout checks. No relocations or imports are
// processed: the result serves resource lookup, not running code.
bool CopyImageSections(const void* image, DWORD size, void* base) {
    ImageLayout layout;
    const BYTE* bytes = static_cast<const BYTE*>(image);
    if (!base || !ReadImageLayout(bytes, size, layout)) return false;
    BYTE* target = static_cast<BYTE*>(base);
    std::memcpy(target, bytes, layout.sizeOfHeaders);
    for (WORD i = 0; i < layout.sectionCount; ++i) {
        const IMAGE_SECTION_HEADER section =
            ReadAt<IMAGE_SECTION_HEADER>(bytes, layout.sectionTable + ULONGLONG(i) * sizeof(IMAGE_SECTION_HEADER));
        if (section.SizeOfRawData == 0) continue;
        // Moves raw data from its file position to its address in memory: bytes at file offset
        // 0x400 with VirtualAddress 0x1000 land at base + 0x1000.
        std::memcpy(target + section.VirtualAddress, bytes + section.PointerToRawData, section.SizeOfRawData);
    }
    return true;
}

void* MapResourceImage(const void* image, DWORD size) {
    ImageLayout layout;
    if (!ReadImageLayout(static_cast<const BYTE*>(image), size, layout)) return nullptr;
    // The slack page past SizeOfImage is kept from the original layout.
    const DWORD mappingSize = layout.sizeOfImage + 4096;
    // Backed by the paging file, so the memory starts out zeroed and gaps between sections need no
    // clearing.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, mappingSize, nullptr);
    if (!mapping) return nullptr;
    void* base = MapViewOfFileEx(mapping, FILE_MAP_WRITE, 0, 0, mappingSize,
                                 reinterpret_cast<void*>(static_cast<ULONG_PTR>(layout.imageBase)));
    // The preferred address may be occupied or unsuitable; resource offsets are relative to the
    // base, so any other address works too.
    if (!base) base = MapViewOfFileEx(mapping, FILE_MAP_WRITE, 0, 0, mappingSize, nullptr);
    CloseHandle(mapping);  // the view keeps the mapping alive
    if (!base) return nullptr;
    // The order matters: the tree can be walked only once the sections are in place. Either
    // failure gives the view back.
    if (!CopyImageSections(image, size, base) || !CheckMappedResources(static_cast<BYTE*>(base), layout)) {
        UnmapViewOfFile(base);
        return nullptr;
    }
    return base;
}

bool MappedImageContains(const void* base, const void* data, ULONGLONG size) {
    const ULONG_PTR start = reinterpret_cast<ULONG_PTR>(base);
    const ULONG_PTR at = reinterpret_cast<ULONG_PTR>(data);
    // Tested before the subtraction below, which would wrap to a huge unsigned distance.
    if (!base || at < start) return false;
    return Fits(at - start, size, MappedImageSize(static_cast<const BYTE*>(base)));
}

int LoadSkinFromResource(const wchar_t* type, WORD id, const wchar_t* iniName, HMODULE module) {
    if (!module) module = GetModuleInstance();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    // These bytes belong to the module and need no release; only the mapping made from them has to
    // be unmapped.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return 0;
    void* mapping = MapResourceImage(bytes, SizeofResource(module, resource));
    if (!mapping) return 0;
    SkinManager* manager = SkinManager::Instance();
    const int result = manager->LoadSkin(static_cast<HMODULE>(mapping), iniName);
    // The manager's theme source owns the mapping once it was handed over; a
    // load that ended before that (a low-colour screen) leaves it here.
    if (!manager->source || manager->source->givenModule != mapping) UnmapViewOfFile(mapping);
    return result;
}

ThemeResources::ThemeResources(SkinManager* owner)
    : textCursor(nullptr),
      textEnd(nullptr),
      module(nullptr),
      givenModule(nullptr),
      manager(owner),
      reader(nullptr) {}

// In a destructor the call reaches this class's Close, even for a derived object whose class
// overrides it.
ThemeResources::~ThemeResources() { Close(); }

// Sources are tried in a fixed order: the given mapping, a folder that holds the INI file, then
// path as a DLL.
int ThemeResources::Open(const wchar_t* newPath, const wchar_t* newIniName) {
    // Before a first Open module is still null, so givenModule survives this call. After the
    // mapping has been opened once, Close unmaps it, and this Open goes by path.
    Close();
    path = newPath ? newPath : L"";
    iniName = newIniName ? newIniName : L"";

    if (givenModule) {
        // The given mapping gets no default INI name, unlike a DLL opened by path.
        if (iniName.IsEmpty()) return 0;
        module = givenModule;
    } else {
        if (path.IsEmpty()) return 0;
        // The folder case is recognised by the INI file itself: path "Blue" with name "Blue.ini"
        // needs the file Blue\Blue.ini. If it exists but cannot be opened, the load fails without
        // trying path as a DLL.
        if (!iniName.IsEmpty() && IsFile(path + L"\\" + iniName)) {
            reader = new MappedTextFile;
            if (reader->Open(path + L"\\" + iniName)) return 1;
            delete reader;
            // ReadLine and LoadImage take a set reader as the sign of a folder theme, so a failed
            // one must not remain.
            reader = nullptr;
            return 0;
        }
        module = LoadLibraryW(path);
        // As a data file, a DLL that cannot be loaded as code, such as one for another processor,
        // still offers its resources.
        if (!module) module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module) return 0;
    }
    // Needs module set, because the default name is read from its resources. Failures from here on
    // leave module open until the next Close or Open.
    if (iniName.IsEmpty()) iniName = GetDefaultIniName();

    HRSRC resource = FindResourceW(module, ResourceName(iniName), L"TEXTFILE");
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    if (!loaded) return 0;
    const wchar_t* text = static_cast<const wchar_t*>(LockResource(loaded));
    const DWORD bytes = SizeofResource(module, resource);
    if (!text || (module == givenModule && !MappedImageContains(module, text, bytes))) return 0;
    textCursor = text;
    // An odd last byte is dropped: 7 bytes give 3 characters.
    textEnd = text + bytes / sizeof(wchar_t);
    // Skips a byte order mark, which would otherwise become part of the first line.
    if (textCursor < textEnd && *textCursor == 0xFEFF) ++textCursor;
    return 1;
}

String ThemeResources::GetDefaultIniName() {
    HRSRC resource = module ? FindResourceW(module, L"THEMES_INI", L"TEXTFILE") : nullptr;
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const wchar_t* text = loaded ? static_cast<const wchar_t*>(LockResource(loaded)) : nullptr;
    if (!text) return String();
    const int length = static_cast<int>(SizeofResource(module, resource) / sizeof(wchar_t));
    static const wchar_t kFile[] = L"[File.";
    const int keyLength = static_cast<int>(wcslen(kFile));
    // The bound keeps the whole key inside the text, which need not end with a zero. The
    // comparison is case-sensitive.
    for (int i = 0; i + keyLength <= length; ++i) {
        if (std::memcmp(text + i, kFile, keyLength * sizeof(wchar_t)) != 0) continue;
        const int first = i + keyLength;
        // "[File.LightBlue]" gives "LightBlue_ini", which ResourceName leaves unchanged. Only the
        // first match counts; without a closing bracket the result is empty.
        for (int j = first; j < length; ++j)
            if (text[j] == L']') return String(text + first, j - first) + L"_ini";
        return String();
    }
    return String();
}

int ThemeResources::ReadLine(String& line) {
    if (reader) {
        if (reader->ReadLine(line)) return 1;
        // Closes the file but keeps the object, so LoadImage still looks in the folder after the
        // last line.
        reader->Close();
        return 0;
    }
    if (!textCursor) return 0;
    for (const wchar_t* p = textCursor; p < textEnd; ++p) {
        if (*p != L'\r') continue;
        line = String(textCursor, static_cast<int>(p - textCursor));
        // Steps over the return and an optional line feed, so "a\r\nb\r" gives "a", then "b". The
        // line itself holds neither.
        ++p;
        if (p < textEnd && *p == L'\n') ++p;
        textCursor = p;
        return 1;
    }
    return 0;
}

void ThemeResources::Close() {
    delete reader;
    reader = nullptr;
    if (module) {
        // A mapping made by MapResourceImage is not a module the system loaded, so it is unmapped
        // instead of passed to FreeLibrary.
        if (module == givenModule) {
            UnmapViewOfFile(module);
            // The mapping is gone: a later Open must not read it again.
            givenModule = nullptr;
        } else {
            FreeLibrary(module);
        }
        module = nullptr;
    }
}

SkinImage* ThemeResources::LoadImage(const String& fileName) {
    SkinImage* image = nullptr;
    bool loaded = false;
    if (reader) {
        const String file = path + L"\\" + fileName;
        // A missing file ends the call before an image object is created.
        if (!IsFile(file)) return nullptr;
        image = new SkinImage;
        loaded = image->LoadFromFile(file);
    } else {
        image = new SkinImage;
        loaded = image->LoadFromResource(module, ResourceName(fileName));
    }
    if (!loaded) {
        delete image;
        return nullptr;
    }
    return image;
}

// When memory runs out this allocation gives null instead of throwing. The schema receives this
// object as its source.
SkinSchema* ThemeResources::CreateSchema() { return new (std::nothrow) SkinSchema(this); }
