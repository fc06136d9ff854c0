/*
 * Turns a PNG read through libpng into a bitmap whose rows are numbered from the bottom. Decode
 * owns the libpng structs and the row buffer and hands them to DecodeRows, which reads the header,
 * creates the image, fills in resolution, palette and transparency, and then reads the rows pass
 * by pass. Samples of 16 bits are cut to their high byte, and alpha goes to a plane of its own. An
 * error raised in libpng makes DecodeRows return 0, and Decode then frees what it made; the image
 * may be partly filled by that time.
 */
#include "image/PngCodec.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "foundation/File.h"
#include "image/Dib.h"
#include "image/PngGlue.h"

// libpng reports errors through our error function, which jumps back to the
// setjmp in DecodeRows. Only libpng's C frames and the plain callbacks lie
// between; the row buffer belongs to Decode's frame, outside the jump.

namespace {

// The negated test sends NaN to 0 as well. The upper bound is checked before the cast because
// converting a double outside LONG's range is undefined.
LONG PixelsPerMeter(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(LONG_MAX)) return LONG_MAX;
    return static_cast<LONG>(value);
}

struct RowBuffer {
    BYTE* bytes = nullptr;
    ~RowBuffer() { free(bytes); }
};

int DecodeRows(png_structp png, png_infop pinfo, File* stream, Dib& image, RowBuffer& buffer) {
    // setjmp gives 0 on the first call and 1 when ErrorJump comes back, so a png_error further
    // down ends as this return. The path uses no local changed since, whose value would be
    // indeterminate.
    if (setjmp(png_jmpbuf(png))) return 0;
    png_set_read_fn(png, stream, PngGlue::ReadFromFile);
    png_read_info(png, pinfo);

    const png_uint_32 width = png_get_image_width(png, pinfo);
    const png_uint_32 height = png_get_image_height(png, pinfo);
    const int bitDepth = png_get_bit_depth(png, pinfo);
    const int colorType = png_get_color_type(png, pinfo);
    const int pixelDepth = bitDepth * png_get_channels(png, pinfo);
    const size_t rowBytes = png_get_rowbytes(png, pinfo);

    int channelClass;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: channelClass = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channelClass = 2; break;
    case PNG_COLOR_TYPE_RGB: channelClass = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channelClass = 4; break;
    default: png_error(png, "colour type");
    }
    // Grey and palette pixels of up to 8 bits keep their depth, deeper grey and grey with alpha
    // take 8, colour takes 24. A 16-bit RGBA pixel has a pixelDepth of 64 but is stored in 24 bits
    // plus alpha.
    int bitCount = pixelDepth;
    if ((channelClass == 1 && pixelDepth > 8) || channelClass == 2) bitCount = 8;
    if (channelClass >= 3) bitCount = 24;
    if (width > INT_MAX || height > INT_MAX ||
        !image.Create(static_cast<int>(width), static_cast<int>(height), bitCount))
        png_error(png, "image");

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // Without a pHYs chunk all three stay 0, which equals PNG_RESOLUTION_UNKNOWN, and the second
    // branch then stores 0.
    png_get_pHYs(png, pinfo, &resX, &resY, &unit);
    if (unit == PNG_RESOLUTION_METER) {
        image.info->biXPelsPerMeter = PixelsPerMeter(resX);
        image.info->biYPelsPerMeter = PixelsPerMeter(resY);
    } else if (unit == PNG_RESOLUTION_UNKNOWN) {
        // A figure without a unit is taken as dots per inch: 72 becomes 2834.65, rounded to 2835.
        image.info->biXPelsPerMeter = PixelsPerMeter(std::floor(resX * 39.37007874015748 + 0.5));
        image.info->biYPelsPerMeter = PixelsPerMeter(std::floor(resY * 39.37007874015748 + 0.5));
    }

    png_colorp plte = nullptr;
    int plteCount = 0;
    RGBQUAD* palette = image.GetPalette();
    if (png_get_PLTE(png, pinfo, &plte, &plteCount) && plte) {
        if (palette) {
            // The smaller count keeps the loop inside both tables.
            const int n = plteCount < static_cast<int>(image.info->biClrUsed) ? plteCount : image.info->biClrUsed;
            for (int i = 0; i < n; ++i) {
                palette[i].rgbBlue = plte[i].blue;
                palette[i].rgbGreen = plte[i].green;
                palette[i].rgbRed = plte[i].red;
                palette[i].rgbReserved = 0;
            }
        }
        DWORD important = static_cast<DWORD>(plteCount);
        if (bitCount == 1 && important > 2) important = 2;
        if (bitCount == 4 && important > 16) important = 16;
        if (plteCount > 256) important = 0;
        image.info->biClrImportant = important;
    } else if (palette) {
        if (bitDepth <= 4) {
            const int levels = 1 << bitDepth;
            for (int i = 0; i < levels; ++i) {
                // Spreads the levels evenly: at 2 bits the entries are 0, 85, 170 and 255.
                const BYTE v = static_cast<BYTE>(i * 255 / (levels - 1));
                image.SetPaletteColor(i, v, v, v);
            }
        } else {
            image.SetGrayPalette();
        }
    }

    if (png_get_valid(png, pinfo, PNG_INFO_tRNS)) {
        png_bytep transAlpha = nullptr;
        int transCount = 0;
        png_color_16p transColor = nullptr;
        png_get_tRNS(png, pinfo, &transAlpha, &transCount, &transColor);
        // Stored pixels keep only the high byte of a 16-bit sample, so the transparent value is
        // cut the same way to match them.
        const int shift = bitDepth == 16 ? 8 : 0;
        if (transCount == 1) {
            image.transparentIndex = colorType == PNG_COLOR_TYPE_PALETTE ? 0 : (transColor ? transColor->gray >> shift : 0);
        } else if (transCount > 1 && palette && transAlpha) {
            // tRNS may be shorter than the palette; the entries past its end are opaque.
            for (DWORD i = 0; i < image.info->biClrUsed; ++i) {
                palette[i].rgbReserved = static_cast<int>(i) < transCount ? transAlpha[i] : 255;
            }
            image.paletteHasAlpha = 1;
        }
        if (channelClass == 3 && transColor) {
            image.transparentColor.rgbBlue = static_cast<BYTE>(transColor->blue >> shift);
            image.transparentColor.rgbGreen = static_cast<BYTE>(transColor->green >> shift);
            image.transparentColor.rgbRed = static_cast<BYTE>(transColor->red >> shift);
            image.transparentColor.rgbReserved = 0;
            image.transparentIndex = 0;
        }
    }

    if ((channelClass == 2 || channelClass == 4) && !image.AlphaCreate()) png_error(png, "alpha");
    if (colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);

    buffer.bytes = static_cast<BYTE*>(malloc(rowBytes + 8));
    if (!buffer.bytes) png_error(png, "memory");
    BYTE* buf = buffer.bytes;
    const size_t sampleBytes = bitDepth == 16 ? 2 : 1;
    const size_t samples = static_cast<size_t>(width) * channelClass;
    const size_t copyBytes = rowBytes < image.stride ? rowBytes : image.stride;

    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 r = 0; r < height; ++r) {
            // The file starts with the top row: of 100 rows, row 0 is stored as row 99.
            const int y = static_cast<int>(height - 1 - r);
            BYTE* stored = image.RowPointer(y);
            if (!image.alpha) {
                // In an interlaced file libpng changes only the pixels of the current pass, so the
                // row as it stands must be back in the buffer first.
                if (pass > 0) {
                    memcpy(buf, stored, copyBytes);
                    if (sampleBytes == 2) {
                        // Spreads bytes back to 16-bit spacing from the end, so that a sample is
                        // moved before its place is overwritten: sample 6 goes to byte 12 before
                        // sample 3 lands on byte 6.
                        for (size_t k = samples; k-- > 0;) buf[2 * k] = buf[k];
                    }
                }
                png_read_row(png, buf, nullptr);
                if (sampleBytes == 2) {
                    for (size_t k = 0; k < samples; ++k) buf[k] = buf[2 * k];
                }
                memcpy(stored, buf, copyBytes);
                // Earlier passes must leave the row in 2-bit form, because the next pass copies it
                // back for libpng.
                if (bitDepth == 2 && pass == passes - 1) PngCodec::Expand2To4Bit(stored, image);
            } else {
                BYTE* alphaRow = image.alpha + static_cast<size_t>(y) * width;
                // A 16-bit RGBA pixel takes 8 bytes here, with the high byte of its alpha at 3 * 2
                // = 6.
                const size_t pixelBytes = channelClass * sampleBytes;
                const int colours = channelClass == 2 ? 1 : 3;
                if (pass > 0) {
                    for (png_uint_32 x = 0; x < width; ++x) {
                        BYTE* p = buf + x * pixelBytes;
                        for (int c = 0; c < colours; ++c) p[c * sampleBytes] = stored[colours * x + c];
                        p[colours * sampleBytes] = alphaRow[x];
                    }
                }
                png_read_row(png, buf, nullptr);
                for (png_uint_32 x = 0; x < width; ++x) {
                    const BYTE* p = buf + x * pixelBytes;
                    for (int c = 0; c < colours; ++c) stored[colours * x + c] = p[c * sampleBytes];
                    alphaRow[x] = p[colours * sampleBytes];
                }
            }
        }
    }
    // Reads on to the end chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    return 1;
}

}  // namespace

namespace PngCodec {

// Runs from the last pixel to the first because the wider form grows over the narrow one: pixel 5
// is read from byte 1 and written to byte 2. Pixels 1 and 0 share byte 0; pixel 1 replaces only
// the low half, so pixel 0 survives in the top bits. The row must have room for the 4-bit width.
void Expand2To4Bit(unsigned char* row, const Dib& image) {
    for (int x = image.info->biWidth - 1; x >= 0; --x) {
        const BYTE v = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        BYTE& b = row[x >> 1];
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | v) : static_cast<BYTE>((b & 0x0F) | (v << 4));
    }
}

int Decode(File* stream, Dib& image) {
    if (!stream) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngGlue::ErrorJump, PngGlue::IgnoreWarning);
    if (!png) return 0;
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    RowBuffer buffer;
    const int result = DecodeRows(png, pinfo, stream, image, buffer);
    // Reached after an error too, since DecodeRows turns the jump into an ordinary return.
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return result;
}

}  // namespace PngCodec
