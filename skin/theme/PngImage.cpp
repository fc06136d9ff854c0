/*
 * Turns PNG data from a file, a module resource or an open stream into a 32-bit DIB section.
 * LoadFile and LoadResource wrap their source in a stream for LoadStream, which has Decode produce
 * malloc'ed R, G, B (, A) rows, CreateDib copy them into a bitmap, and then frees the rows. libpng
 * reports an error by a long jump into ReadImage, so the buffers live in a DecodeState that
 * belongs to Decode, which can still free them after the jump.
 */
#include "skin/theme/PngImage.h"

#include <csetjmp>
#include <cstdlib>

#include <png.h>

#include "foundation/File.h"
#include "image/PngGlue.h"
#include "skin/theme/GdiHelpers.h"

namespace {

// What the decoder hands back across the long jump: plain pointers only, so
// that no destructor is skipped when libpng jumps out of ReadImage.
struct DecodeState {
    BYTE* pixels = nullptr;
    png_bytep* rows = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    COLORREF background = RGB(127, 127, 127);
};

// Returns 1 with the state filled, or 0 when libpng jumps back to the setjmp. Buffers allocated
// before the jump stay in the state for Decode to free.
int ReadImage(png_structp png, png_infop info, File* stream, DecodeState* state) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_set_read_fn(png, stream, PngGlue::ReadFromFile);
    // Decode has already consumed the 8 signature bytes, so libpng must not look for them in the
    // stream.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // These transforms bring every colour type to 8-bit RGB or RGBA. A 4-bit grey image with tRNS
    // is expanded to 8-bit grey plus alpha, then to four channels.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_color_16p background = nullptr;
    // With a bKGD chunk libpng blends the image onto that colour and drops the alpha, so such a
    // file comes out with three channels.
    if (png_get_bKGD(png, info, &background) && background) {
        png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        state->background = RGB(background->red & 0xFF, background->green & 0xFF, background->blue & 0xFF);
    }
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
    png_set_interlace_handling(png);
    // Applies the transforms to the info, so the size, depth, row bytes and channels read after it
    // describe the output rows, not those stored in the file.
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    const size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    // The sizes come from the file: check them before they size a buffer.
    if ((channels != 3 && channels != 4) || bitDepth != 8 || width == 0 || height == 0 ||
        static_cast<long long>(width) * height > kMaxThemePixels ||
        rowBytes != static_cast<size_t>(width) * channels)
        png_error(png, "image size");
    // Both pointers go into the state at once: the error call below, or one inside the read, jumps
    // past the rest of this function.
    state->pixels = static_cast<BYTE*>(malloc(rowBytes * height));
    state->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!state->pixels || !state->rows) png_error(png, "memory");
    // Rows lie back to back without padding: at 100 pixels of RGBA, row 3 starts at byte 1200.
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = state->pixels + rowBytes * y;
    png_read_image(png, state->rows);
    png_read_end(png, nullptr);
    state->width = static_cast<int>(width);
    state->height = static_cast<int>(height);
    state->channels = channels;
    return 1;
}

}  // namespace

// The stream must stand at the first signature byte. Apart from pixels the out pointers may be
// null, and on failure they keep their values. The background is read as well as written: the
// caller's colour comes back unless the file has its own.
int PngImage::Decode(File* stream, BYTE** pixels, int* width, int* height, int* channels,
                     COLORREF* background) {
    if (pixels) *pixels = nullptr;
    if (!stream || !pixels) return 0;
    BYTE signature[8];
    if (stream->Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngGlue::ErrorJump,
                                             PngGlue::IgnoreWarning);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    // Declared outside the function that calls setjmp: locals changed there after the setjmp would
    // be indeterminate once libpng has jumped.
    DecodeState state;
    if (background) state.background = *background;
    const int ok = ReadImage(png, info, stream, &state);
    png_destroy_read_struct(&png, &info, nullptr);
    // The row table is done with on success and failure alike; it is null if the error came before
    // its allocation.
    free(state.rows);
    if (!ok) {
        free(state.pixels);
        return 0;
    }
    *pixels = state.pixels;
    if (width) *width = state.width;
    if (height) *height = state.height;
    if (channels) *channels = state.channels;
    if (background) *background = state.background;
    return 1;
}

// Takes the tightly packed rows Decode makes and leaves them to the caller, who also owns the
// returned bitmap. Null for bad sizes or when GDI fails.
HBITMAP PngImage::CreateDib(const BYTE* pixels, int width, int height, int channels) {
    if (!pixels || (channels != 3 && channels != 4) || width <= 0 || height <= 0 ||
        static_cast<long long>(width) * height > kMaxThemePixels)
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the rows are copied in order without flipping.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    BYTE* to = static_cast<BYTE*>(bits);
    for (int y = 0; y < height; ++y) {
        const BYTE* from = pixels + static_cast<size_t>(y) * width * channels;
        // Four bytes a pixel need no row padding, so the target pointer simply runs on from row to
        // row. R, G, B of 255, 128, 0 is stored as 0, 128, 255, with a zero fourth byte when there
        // is no alpha.
        for (int x = 0; x < width; ++x, from += channels, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = channels == 4 ? from[3] : 0;
        }
    }
    return bitmap;
}

// The old bitmap goes first, so after a failure the object holds no image rather than the previous
// one.
int PngImage::LoadStream(File* stream) {
    hasAlpha = 0;
    bitmap.DeleteObject();
    COLORREF background = RGB(127, 127, 127);
    BYTE* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    if (!Decode(stream, &pixels, &width, &height, &channels, &background) || !pixels) return 0;
    HBITMAP made = CreateDib(pixels, width, height, channels);
    free(pixels);
    if (!made) return 0;
    hasAlpha = channels == 4;
    bitmap.Attach(made);
    return 1;
}

// Resets the object itself, because a file that does not open returns before LoadStream could do
// it.
int PngImage::LoadFile(const wchar_t* path) {
    hasAlpha = 0;
    bitmap.DeleteObject();
    File file;
    if (!path || !file.OpenRead(path)) return 0;
    return LoadStream(&file);
}

// The resource bytes are read in place through a memory stream; they belong to the module and are
// not freed here.
int PngImage::LoadResource(HMODULE module, HRSRC resource) {
    hasAlpha = 0;
    bitmap.DeleteObject();
    if (!resource) return 0;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, resource);
    if (!bytes || size < 10) return 0;
    MemoryFile memory;
    if (!memory.Attach(bytes, size)) return 0;
    return LoadStream(&memory);
}
