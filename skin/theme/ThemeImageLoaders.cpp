/*
 * Turns picture files and module resources into GDI bitmaps that the caller owns, and reports
 * whether the pixels carry alpha. PNG data is recognised by its signature and goes to PngImage.
 * Bitmap data is mostly measured by CheckDib first, which makes a packed copy that the DIB section
 * and palette helpers can read without further bounds checks; bitmap files get the same check but
 * are then loaded by the system, with OLE as the last resort. The alpha out-parameter may be null,
 * and some paths leave it untouched, so callers should set it beforehand.
 */
#include "skin/theme/ThemeImageLoaders.h"

#include <ole2.h>
#include <olectl.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/File.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/PngImage.h"

namespace {

// The first four of the eight signature bytes, which is enough to tell the formats apart here.
const BYTE kPngSignature[4] = {0x89, 'P', 'N', 'G'};

// The bytes of a resource, or none.
struct ResourceBytes {
    // Points into the loaded module and is not freed; it must not be used after the module is
    // unloaded.
    const BYTE* data = nullptr;
    DWORD size = 0;
    ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
        // FindResourceW would take a null module to mean the program's own executable, so null is
        // turned away first.
        if (!module || !name) return;
        HRSRC found = FindResourceW(module, name, type);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
        size = data ? SizeofResource(module, found) : 0;
        if (!size) data = nullptr;
    }
};

int ColourTableEntries(const BITMAPINFOHEADER& h) {
    // A count in the header wins, even for deep bitmaps, since such a table still sits before the
    // pixels. Without one, 8 bits give 256 entries, 1 bit gives 2, and 24 or 32 bits give none.
    if (h.biClrUsed) return static_cast<int>(h.biClrUsed);
    return h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
}

// A bitmap resource with every size checked against the resource: the
// header, its masks and colour table, and the pixel rows all lie inside.
// The result is a packed copy with a plain 40-byte header.
struct CheckedDib {
    // Stays null until CheckDib succeeds in allocating it; Header and Bits must not be called
    // before that. CheckDib does not free an earlier buffer, so each object is filled once.
    BYTE* packed = nullptr;      // header + colour table + pixels, from malloc
    size_t imageSize = 0;
    ~CheckedDib() { free(packed); }
    BITMAPINFOHEADER* Header() const { return reinterpret_cast<BITMAPINFOHEADER*>(packed); }
    BYTE* Bits() const {
        return packed + sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(ColourTableEntries(*Header()));
    }
};

bool CheckDib(const BYTE* data, DWORD size, CheckedDib& out) {
    if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    // Copied out because the bytes may not be aligned for the structure.
    memcpy(&h, data, sizeof(h));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return false;
    // A negative height means rows stored top-down and is accepted; the sign stays in the packed
    // header, so the row order survives.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG_MIN || h.biPlanes != 1) return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 24: case 32: break;
    default: return false;
    }
    unsigned long long offset = h.biSize;
    if (h.biCompression == BI_BITFIELDS && h.biBitCount == 32) {
        // Masks after a plain header, or inside a larger one; only the usual
        // 8-8-8 layout reads the same as BI_RGB.
        DWORD masks[3];
        // Both cases read the masks at byte 40. After a plain header they are extra data and the
        // pixels move to byte 52; in a larger header they are already counted in its size.
        const unsigned long long at = h.biSize == sizeof(BITMAPINFOHEADER) ? h.biSize : 40;
        if (at + sizeof(masks) > size) return false;
        memcpy(masks, data + at, sizeof(masks));
        if (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF) return false;
        if (h.biSize == sizeof(BITMAPINFOHEADER)) offset += sizeof(masks);
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    // A table may be shorter than the depth allows but not longer: at 4 bits, 17 entries are
    // refused.
    if (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) return false;
    // This limit matters for 24 and 32 bits, where the depth sets none, and it keeps the count
    // small enough for the cast to int.
    if (h.biClrUsed > 256) return false;
    const unsigned long long colours = static_cast<unsigned long long>(ColourTableEntries(h));
    const long long width = h.biWidth;
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (width * height > kMaxThemePixels) return false;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so 103 / 32 = 3 words, or 12
    // bytes.
    const unsigned long long stride = ((static_cast<unsigned long long>(width) * h.biBitCount + 31) / 32) * 4;
    const unsigned long long image = stride * static_cast<unsigned long long>(height);
    // The sum is taken in 64 bits so that it cannot wrap. A 3 x 2 bitmap of 24 bits with a plain
    // header needs 40 + 0 + 24 = 64 bytes.
    if (offset + colours * 4 + image > size) return false;

    out.packed = static_cast<BYTE*>(malloc(sizeof(BITMAPINFOHEADER) + colours * 4 + image));
    if (!out.packed) return false;
    // The copy drops any larger header and the masks, so size and compression must be rewritten to
    // match. The colour count is kept, which lets Bits find the pixels.
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(image);
    memcpy(out.packed, &h, sizeof(h));
    // Table and pixels follow each other in the source, so one copy moves both.
    memcpy(out.packed + sizeof(h), data + offset, static_cast<size_t>(colours * 4 + image));
    out.imageSize = static_cast<size_t>(image);
    return true;
}

// A DIB section of the checked bitmap's own depth, holding its pixels.
HBITMAP DibSectionFrom(const CheckedDib& dib) {
    HDC screen = CreateCompatibleDC(nullptr);
    if (!screen) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(dib.packed), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    // The section is made from the same header, so its rows have the same padding and order and
    // can be copied as one block, alpha bytes included.
    if (bitmap && bits) memcpy(bits, dib.Bits(), dib.imageSize);
    DeleteDC(screen);
    return bitmap;
}

bool FileStartsWith(const wchar_t* path, void* head, unsigned n) {
    File file;
    // A file shorter than n bytes fails, so the head is complete whenever the result is true.
    return path && file.OpenRead(path) && file.Read(head, n) == static_cast<int>(n);
}

HBITMAP LoadPicture(const wchar_t* path) {
    IPicture* picture = nullptr;
    if (FAILED(OleLoadPicturePath(const_cast<LPOLESTR>(path), nullptr, 0, 0, IID_IPicture,
                                  reinterpret_cast<void**>(&picture))) ||
        !picture)
        return nullptr;
    OLE_XSIZE_HIMETRIC himetricWidth = 0;
    OLE_YSIZE_HIMETRIC himetricHeight = 0;
    picture->get_Width(&himetricWidth);
    picture->get_Height(&himetricHeight);
    HBITMAP bitmap = nullptr;
    if (HDC screen = CreateCompatibleDC(nullptr)) {
        // OLE sizes are in hundredths of a millimetre, 2540 to the inch: 1270 at 96 dpi becomes 48
        // pixels.
        const int width = MulDiv(GetDeviceCaps(screen, LOGPIXELSX), himetricWidth, 2540);
        const int height = MulDiv(GetDeviceCaps(screen, LOGPIXELSY), himetricHeight, 2540);
        bitmap = Create32bppDib(screen, width, height, nullptr);
        if (bitmap) {
            HGDIOBJ previous = SelectObject(screen, bitmap);
            RECT all = {0, 0, width, height};
            // Transparent parts of the picture will show the button face colour, as the picture is
            // drawn over this fill.
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(screen, &all, face);
            DeleteObject(face);
            // The source's y axis points up, so drawing starts at its top edge with a negative
            // height; otherwise the picture would come out upside down.
            picture->Render(screen, 0, 0, width, height, 0, himetricHeight - 1, himetricWidth, -himetricHeight,
                            nullptr);
            // The bitmap must be out of the DC before it is handed on, because GDI does not let a
            // bitmap be selected into two DCs at once.
            SelectObject(screen, previous);
        }
        DeleteDC(screen);
    }
    picture->Release();
    return bitmap;
}

}  // namespace

bool IsPngFile(const wchar_t* path) {
    BYTE head[4];
    return FileStartsWith(path, head, sizeof(head)) && memcmp(head, kPngSignature, 4) == 0;
}

// A file that says it is a bitmap is taken only when its header holds
// together: the system's and OLE's loaders make something of a damaged one.
bool IsDamagedBmpFile(const wchar_t* path) {
    File file;
    BYTE magic[2];
    // False also covers a file that cannot be read or is not a bitmap; it means no objection, not
    // that the file will load.
    if (!path || !file.OpenRead(path) || file.Read(magic, 2) != 2 || magic[0] != 'B' || magic[1] != 'M')
        return false;
    if (!file.Seek(0, 2)) return true;
    // What follows the 14-byte file header: a 78-byte file leaves 64 bytes to check. The limits
    // are tested before the buffer is allocated.
    const long long dibSize = static_cast<long long>(file.Tell()) - static_cast<long long>(sizeof(BITMAPFILEHEADER));
    // The largest picture a theme may hold, four bytes a pixel, and its header.
    if (dibSize < static_cast<long long>(sizeof(BITMAPINFOHEADER)) || dibSize > kMaxThemePixels * 4 + 4096)
        return true;
    std::vector<BYTE> dib(static_cast<size_t>(dibSize));
    CheckedDib checked;
    // Only the verdict is wanted; the packed copy is freed with the local object.
    return !file.Seek(sizeof(BITMAPFILEHEADER), 0) ||
           file.Read(dib.data(), static_cast<unsigned>(dib.size())) != static_cast<int>(dib.size()) ||
           !CheckDib(dib.data(), static_cast<DWORD>(dib.size()), checked);
}

bool IsBmpFile32bpp(const wchar_t* path) {
    BYTE head[sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)];
    if (!FileStartsWith(path, head, sizeof(head))) return false;
    // The file's first two bytes are not looked at, so the answer means something only for a file
    // that is a bitmap.
    BITMAPINFOHEADER info;
    memcpy(&info, head + sizeof(BITMAPFILEHEADER), sizeof(info));
    return info.biBitCount == 32;
}

bool IsPngResource(HMODULE module, const wchar_t* name) {
    ResourceBytes png(module, name, L"PNG");
    return png.data && png.size >= 4 && memcmp(png.data, kPngSignature, 4) == 0;
}

bool IsBitmapResource32bpp(HMODULE module, const wchar_t* name) {
    ResourceBytes bmp(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    // A bitmap resource has no file header, so the info header starts at its first byte. Just the
    // depth is read; the sizes are left to CheckDib.
    if (!bmp.data || bmp.size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER info;
    memcpy(&info, bmp.data, sizeof(info));
    return info.biBitCount == 32;
}

HBITMAP LoadImageFromFile(const wchar_t* path, int* hasAlpha) {
    if (!path) return nullptr;
    if (IsPngFile(path)) {
        PngImage png;
        // A PNG that fails to decode ends here and is not offered to the other loaders.
        if (!png.LoadFile(path)) return nullptr;
        if (hasAlpha) *hasAlpha = png.hasAlpha;
        return static_cast<HBITMAP>(png.bitmap.Detach());
    }
    // Must come before LoadImageW and LoadPicture, which would otherwise be given the damaged
    // file.
    if (IsDamagedBmpFile(path)) return nullptr;
    const bool deep = IsBmpFile32bpp(path);
    // A 32-bit file is loaded as a DIB section so that its pixels are not converted to the
    // screen's format, which could lose the alpha byte.
    const UINT flags = LR_LOADFROMFILE | LR_DEFAULTSIZE | (deep ? LR_CREATEDIBSECTION : 0);
    if (HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, flags))) {
        // The file's depth, not the bitmap's: any bitmap made for a 32-bit
        // screen has 32 bits, but only a 32-bit file carries alpha.
        BITMAP info = {};
        GetObjectW(bitmap, sizeof(info), &info);
        if (hasAlpha) *hasAlpha = deep && info.bmBitsPixel == 32;
        return bitmap;
    }
    // Reached for formats LoadImageW does not take. The result is drawn over an opaque fill, and
    // hasAlpha is not written.
    return LoadPicture(path);
}

HBITMAP LoadThemeBitmapResource(HMODULE module, const wchar_t* name, int* hasAlpha) {
    // A PNG resource wins over a bitmap resource of the same name.
    if (IsPngResource(module, name)) return LoadImageFromResource(module, name, hasAlpha);
    ResourceBytes bmp(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    return BitmapFromResourceBytes(bmp.data, bmp.size, hasAlpha);
}

HBITMAP BitmapFromResourceBytes(const void* bytes, DWORD size, int* hasAlpha) {
    const BYTE* data = static_cast<const BYTE*>(bytes);
    if (!data) return nullptr;
    // Set from the header even when the sizes then fail.
    if (size >= sizeof(BITMAPINFOHEADER) && hasAlpha) {
        BITMAPINFOHEADER info;
        memcpy(&info, data, sizeof(info));
        *hasAlpha = info.biBitCount == 32;
    }
    CheckedDib dib;
    if (!CheckDib(data, size, dib)) return nullptr;
    // CheckDib lets through 1, 4, 8, 24 and 32 bits, so below 24 there is a colour table. Those
    // become screen-compatible bitmaps, while the deep ones keep their own depth and alpha.
    if (dib.Header()->biBitCount < 24) {
        HPALETTE palette = CreatePaletteFromDib(dib.Header());
        HBITMAP bitmap = CreateBitmapFromDib(dib.Header(), palette);
        // CreateBitmapFromDib has already selected the palette out of its DC, so it can be
        // deleted.
        if (palette) DeleteObject(palette);
        return bitmap;
    }
    return DibSectionFrom(dib);
}

HBITMAP LoadImageFromResource(HMODULE module, const wchar_t* name, int* hasAlpha) {
    if (IsPngResource(module, name)) {
        PngImage png;
        if (!png.LoadResource(module, FindResourceW(module, name, L"PNG"))) return nullptr;
        if (hasAlpha) *hasAlpha = png.hasAlpha;
        return static_cast<HBITMAP>(png.bitmap.Detach());
    }
    const bool deep = IsBitmapResource32bpp(module, name);
    // Taken from the header's depth, so it is set even when loading then fails.
    if (hasAlpha) *hasAlpha = deep;
    if (deep) return Load32bppBitmapResource(module, name);
    return static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE));
}

HBITMAP Load32bppBitmapResource(HMODULE module, const wchar_t* name) {
    ResourceBytes bmp(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    CheckedDib dib;
    // CheckDib refuses null data, so a resource that was not found ends here too.
    if (!CheckDib(bmp.data, bmp.size, dib) || dib.Header()->biBitCount != 32) return nullptr;
    return DibSectionFrom(dib);
}

HPALETTE CreatePaletteFromDib(const BITMAPINFOHEADER* header) {
    if (!header) return nullptr;
    const int count = ColourTableEntries(*header);
    if (count <= 0 || count > 256) return nullptr;
    // Laid out like LOGPALETTE but with room for 256 entries, as the system's structure declares
    // just one. 0x300 is the version GDI expects.
    struct {
        WORD version;
        WORD entries;
        PALETTEENTRY colours[256];
    } palette = {0x300, static_cast<WORD>(count), {}};
    // The table must lie in memory right behind the header, as it does in the packed copy from
    // CheckDib.
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    for (int i = 0; i < count; ++i) {
        // Copied field by field because RGBQUAD stores blue first and PALETTEENTRY red first.
        palette.colours[i].peRed = table[i].rgbRed;
        palette.colours[i].peGreen = table[i].rgbGreen;
        palette.colours[i].peBlue = table[i].rgbBlue;
        palette.colours[i].peFlags = 0;
    }
    return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

HBITMAP CreateBitmapFromDib(const BITMAPINFOHEADER* header, HPALETTE palette) {
    if (!header) return nullptr;
    int colours = header->biClrUsed ? static_cast<int>(header->biClrUsed)
                                    : (header->biBitCount < 9 ? 1 << header->biBitCount : 0);
    // Header, table and pixels must be contiguous. With a 40-byte header, 8 bits and no colour
    // count, the pixels start at 40 + 4 * 256 = 1064.
    const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + 4 * static_cast<size_t>(colours);
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    HPALETTE previous = palette ? SelectPalette(screen, palette, FALSE) : nullptr;
    HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(header),
                                    DIB_RGB_COLORS);
    // The old palette goes back before the DC is released, which leaves the caller free to delete
    // its own.
    if (previous) SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
    return bitmap;
}
