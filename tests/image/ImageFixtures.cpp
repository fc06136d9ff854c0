/*
 * Builds small image files in memory from a description of their pixels and header fields, and
 * supplies the tools to check a decoder against them. BMP and GIF are written byte by byte, JPEG,
 * PNG and TIFF by their own libraries, and EMF by GDI. The JPEG, PNG and TIFF builders return an
 * empty result when their library reports an error. AllFixtures feeds fixed pseudo-random pixels
 * to these builders and collects the results under names. Pixel rows in the JPEG, PNG and TIFF
 * descriptions run from the top without padding, while PixelAt translates to the bottom-up rows of
 * a Dib.
 */
#include "image/ImageFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "image/Dib.h"

namespace fixtures {

namespace {

// Appends the low byte first and drops bits above the sixteenth, so 0x1234 becomes 34 12.
void Put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Shifting instead of copying memory gives little-endian output whatever the byte order of the
// machine.
void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that must already exist; the buffer does not grow here.
void Set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The library sees only pub, and the handler casts its address back to the whole structure. This
// works because pub is the first member.
struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The handler must not return, as libjpeg cannot go on after a fatal error. It jumps to the setjmp
// of whichever function installed it.
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Takes the place of the default that prints messages, so warnings about a file leave no output.
// Decoding goes on after a warning as before.
void JpegSilent(j_common_ptr) {}

// Called by libpng for each piece of output; the io pointer is the result that MakePng is
// building.
void PngWrite(png_structp png, png_bytep data, size_t n) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Has nothing to do for memory, but a null pointer would make libpng fall back on flushing a stdio
// file.
void PngFlush(png_structp) {}

}  // namespace

// Bytes per row, rounded up to a multiple of four. For 13 pixels at 24 bits, (312 + 31) / 32 = 10,
// times 4 gives 40 bytes: 39 of colour and one of padding.
int BmpStride(int width, int bitCount) { return (bitCount * width + 31) / 32 * 4; }

// Joins file header, info header, masks, palette and pixels in that order. Nothing is checked for
// agreement, so a header can claim a size its pixels do not have, which BmpClaiming relies on.
Bytes MakeBmp(const BmpSpec& spec) {
    Bytes header;
    // The 12-byte header is the old core form, with 16-bit sizes, no compression field and palette
    // entries of three bytes instead of four.
    const bool core = spec.headerSize == 12;
    if (core) {
        Put32(header, 12);
        Put16(header, spec.width);
        Put16(header, spec.height);
        Put16(header, 1);
        Put16(header, spec.bitCount);
    } else {
        Put32(header, spec.headerSize);
        Put32(header, static_cast<uint32_t>(spec.width));
        // A negative height marks a top-down picture and is stored in two's complement, so -7
        // becomes 0xFFFFFFF9.
        Put32(header, static_cast<uint32_t>(spec.height));
        Put16(header, 1);
        Put16(header, spec.bitCount);
        Put32(header, spec.compression);
        Put32(header, spec.sizeImage);
        Put32(header, static_cast<uint32_t>(spec.xPelsPerMeter));
        Put32(header, static_cast<uint32_t>(spec.yPelsPerMeter));
        Put32(header, spec.clrUsed);
        Put32(header, 0);
        // The fields written so far come to 40 bytes, so this is 40: the end of a plain header,
        // and the place of the masks inside a longer one.
        const size_t masksAt = header.size();
        header.resize(spec.headerSize, 0);
        // In a longer header the masks are fields of the header itself, and the loop stops where
        // it ends: 52 bytes have room for three. After a 40-byte header they follow as separate
        // values, which enlarges header and so moves the pixel offset along.
        if (spec.headerSize > 40) {
            for (size_t i = 0; i < spec.masks.size() && masksAt + 4 * i + 4 <= header.size(); ++i)
                Set32(header, masksAt + 4 * i, spec.masks[i]);
        } else {
            for (DWORD m : spec.masks) Put32(header, m);
        }
    }
    Bytes palette;
    for (const RGBQUAD& q : spec.palette) {
        palette.push_back(q.rgbBlue);
        palette.push_back(q.rgbGreen);
        palette.push_back(q.rgbRed);
        if (!core) palette.push_back(q.rgbReserved);
    }
    Bytes out;
    // Without the file header the result starts at the info header, which is the layout of a
    // packed DIB in memory.
    if (spec.fileHeader) {
        // Pixels begin after the 14-byte file header, the info header and the palette: 54 for
        // plain 24-bit, and 14 + 40 + 1024 = 1078 for 8-bit with 256 colours.
        const uint32_t offBits = static_cast<uint32_t>(14 + header.size() + palette.size());
        out.push_back('B');
        out.push_back('M');
        Put32(out, static_cast<uint32_t>(offBits + spec.pixels.size()));
        Put32(out, 0);
        Put32(out, offBits);
    }
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
    return out;
}

Bytes MakeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct cinfo;
    JpegError error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    error.pub.output_message = JpegSilent;
    // On an error the result is empty, so a caller can tell a failed build from a file.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return Bytes();
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = spec.width;
    cinfo.image_height = spec.height;
    cinfo.input_components = spec.components;
    // One component is grey and four are CMYK; other counts are treated as RGB, so they should be
    // 3.
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    // The default for RGB input halves the colour resolution both ways. Factors of 1 store each
    // component at full size, and they must be set after the defaults and before compression
    // starts.
    if (spec.fullChroma || spec.components == 4) {
        for (int i = 0; i < cinfo.num_components; ++i) {
            cinfo.comp_info[i].h_samp_factor = 1;
            cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    // The defaults reset the density, so it is set after them. libjpeg writes it in the JFIF
    // header, which it puts in grey and YCbCr files but not in CMYK ones.
    cinfo.density_unit = static_cast<UINT8>(spec.densityUnit);
    cinfo.X_density = static_cast<UINT16>(spec.xDensity);
    cinfo.Y_density = static_cast<UINT16>(spec.yDensity);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(spec.width) * spec.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(spec.pixels.data() + rowBytes * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Finishing is what stores the final address and length in buffer and size, so the copy has to
    // wait for it.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Decodes with libjpeg's default settings to get values to compare with. On failure it returns
// false, and the result may already hold header fields or some of the rows.
bool ReferenceDecodeJpeg(const Bytes& file, Decoded* out) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    error.pub.output_message = JpegSilent;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    out->densityUnit = cinfo.density_unit;
    out->xDensity = cinfo.X_density;
    out->yDensity = cinfo.Y_density;
    // Without a JFIF marker libjpeg still fills in default densities; this flag tells whether the
    // values came from the file.
    out->sawJfif = cinfo.saw_JFIF_marker != 0;
    out->hSamp0 = cinfo.comp_info[0].h_samp_factor;
    out->vSamp0 = cinfo.comp_info[0].v_samp_factor;
    jpeg_start_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->components = cinfo.output_components;
    const size_t rowBytes = static_cast<size_t>(out->width) * out->components;
    // The rows need their memory before the loop, since libjpeg writes straight into it. They are
    // top-down and unpadded, unlike those of a Dib.
    out->pixels.assign(rowBytes * out->height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->pixels.data() + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Rounds the bits of a row up to whole bytes; grey and palette pictures have one channel. Eleven
// pixels at 4 bits are 44 bits, so 6 bytes, and 11 RGBA pixels at 16 bits take 88.
size_t PngRowBytes(int width, int colorType, int bitDepth) {
    int channels = 1;
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
    if (colorType == PNG_COLOR_TYPE_RGB) channels = 3;
    if (colorType == PNG_COLOR_TYPE_RGB_ALPHA) channels = 4;
    return (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
}

Bytes MakePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(spec.height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // RGBTRIPLE stores blue first and png_color stores red first, so the colours are moved by
    // field name.
    for (const RGBTRIPLE& c : spec.palette) palette.push_back(png_color{c.rgbtRed, c.rgbtGreen, c.rgbtBlue});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 trans = {};
    trans.gray = spec.transGray;
    trans.red = spec.transRed;
    trans.green = spec.transGreen;
    trans.blue = spec.transBlue;
    // Transparency is either a list of alphas for the first palette entries, the remaining entries
    // being opaque, or a single colour for grey and RGB pictures. The list wins when both are
    // given.
    if (!spec.transAlpha.empty()) {
        png_set_tRNS(png, info, const_cast<png_bytep>(spec.transAlpha.data()),
                     static_cast<int>(spec.transAlpha.size()), nullptr);
    } else if (spec.transColor) {
        png_set_tRNS(png, info, nullptr, 1, &trans);
    }
    if (spec.phys) png_set_pHYs(png, info, spec.physX, spec.physY, spec.physUnit);
    if (spec.background) {
        // The members of png_color_16 are in the order index, red, green, blue, grey, and the
        // initialiser depends on it.
        png_color_16 bkgd = {spec.bkgdIndex, spec.bkgdRed, spec.bkgdGreen, spec.bkgdBlue, spec.bkgdGray};
        png_set_bKGD(png, info, &bkgd);
    }
    if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
    // The optional chunks have to be set by now, because this call writes those that go before the
    // pixels.
    png_write_info(png, info);
    const size_t rowBytes = PngRowBytes(spec.width, spec.colorType, spec.bitDepth);
    for (int y = 0; y < spec.height; ++y) rows[y] = const_cast<png_bytep>(spec.rows.data() + rowBytes * y);
    // Given the whole picture, libpng runs the passes of an interlaced file itself. Samples of 16
    // bits are taken from the rows high byte first, as PNG stores them.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Packed samples are rounded up to whole bytes: 19 grey pixels at 4 bits are 76 bits, so 10 bytes.
size_t TiffRowBytes(const TiffSpec& spec) {
    return (static_cast<size_t>(spec.width) * spec.samples * spec.bits + 7) / 8;
}

// Writes through a temporary file, reads it back and deletes it. A file that cannot be opened or a
// failed write gives an empty result.
Bytes MakeTiff(const TiffSpec& spec) {
    const std::wstring path = TempFilePath(L"tif");
    // In libtiff's mode string the second letter chooses the byte order, b for big-endian and l
    // for little-endian; b does not mean binary here.
    TIFF* tif = TIFFOpenW(path.c_str(), spec.bigEndian ? "wb" : "wl");
    if (!tif) return Bytes();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
    // The JPEG settings belong to the codec and are known to libtiff only after the compression
    // has been set. With the RGB colour mode the caller supplies RGB rows and the library converts
    // them to YCbCr.
    if (spec.compression == COMPRESSION_JPEG) {
        if (spec.jpegQuality) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, spec.jpegQuality);
        if (spec.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (spec.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.orientation);
    // libtiff works out the length of the three tables from the bits per sample, so that tag must
    // be set earlier: 8 bits means 256 entries in each.
    if (!spec.colormapRed.empty()) {
        TIFFSetField(tif, TIFFTAG_COLORMAP, spec.colormapRed.data(), spec.colormapGreen.data(),
                     spec.colormapBlue.data());
    }
    if (spec.resolution) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, spec.xResolution);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, spec.yResolution);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, spec.resolutionUnit);
    }
    if (spec.extraSamples) {
        // Extra samples are all declared as alpha already multiplied into the colours.
        std::vector<uint16_t> kinds(spec.extraSamples, EXTRASAMPLE_ASSOCALPHA);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, spec.extraSamples, kinds.data());
    }
    const size_t rowBytes = TiffRowBytes(spec);
    bool ok = true;
    if (spec.tileWidth) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, spec.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, spec.tileLength);
        const size_t tileRowBytes = (static_cast<size_t>(spec.tileWidth) * spec.samples * spec.bits + 7) / 8;
        Bytes tile(tileRowBytes * spec.tileLength);
        for (uint32_t ty = 0; ty < spec.height && ok; ty += spec.tileLength) {
            for (uint32_t tx = 0; tx < spec.width && ok; tx += spec.tileWidth) {
                // Tiles keep their full size at the right and bottom edges. Clearing makes the
                // part outside the picture zero instead of leftovers from the tile before.
                std::fill(tile.begin(), tile.end(), 0);
                // This is a whole number of bytes because TIFF tile widths are multiples of 16,
                // even at 1 bit per sample.
                const size_t firstByte = static_cast<size_t>(tx) * spec.samples * spec.bits / 8;
                for (uint32_t r = 0; r < spec.tileLength && ty + r < spec.height; ++r) {
                    // The last tile of a row takes what is left. With 19 grey bytes and 16-pixel
                    // tiles, the second tile starts at byte 16 and gets 3.
                    const size_t n = std::min(tileRowBytes, rowBytes - firstByte);
                    memcpy(tile.data() + tileRowBytes * r, spec.rows.data() + rowBytes * (ty + r) + firstByte, n);
                }
                ok = TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) >= 0;
            }
        }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     spec.rowsPerStrip ? spec.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
        // libtiff may swap bytes in the buffer it is given, so it gets a copy and the caller's
        // rows stay as they are.
        Bytes row(rowBytes);
        for (uint32_t y = 0; y < spec.height && ok; ++y) {
            memcpy(row.data(), spec.rows.data() + rowBytes * y, rowBytes);
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    }
    // Closing writes out the directory, so the file is complete only after this and must not be
    // read sooner.
    TIFFClose(tif);
    Bytes out = ok ? ReadFileBytes(path) : Bytes();
    DeleteFileW(path.c_str());
    return out;
}

// Makes a valid 8 by 8 grey file and then overwrites the size in its frame header, so a decoder
// sees large dimensions with very little data behind them.
Bytes JpegClaiming(unsigned width, unsigned height) {
    JpegSpec spec;
    spec.width = 8;
    spec.height = 8;
    spec.components = 1;
    spec.pixels.assign(64, 0x80);
    Bytes out = MakeJpeg(spec);
    // Baseline frame header: FF C0, length, precision, height, width, big-endian.
    for (size_t i = 0; i + 8 < out.size(); ++i) {
        if (out[i] == 0xFF && out[i + 1] == 0xC0) {
            // Each size has 16 bits, so larger values lose their upper part. A height of 40000 is
            // stored as 9C 40.
            out[i + 5] = static_cast<uint8_t>(height >> 8);
            out[i + 6] = static_cast<uint8_t>(height);
            out[i + 7] = static_cast<uint8_t>(width >> 8);
            out[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return out;
}

// The pixel data is 164 bytes long whatever size the header states; 100 by 100 at 24 bits would
// need 30000.
Bytes BmpClaiming(int width, int height) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 24;
    spec.pixels.assign(164, 0x5A);
    return MakeBmp(spec);
}

Bytes MakeGif(int width, int height, const std::vector<RGBTRIPLE>& palette, const Bytes& indices) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    // Becomes the number of bits for a colour table that holds the palette, since GIF tables have
    // a power of two entries: 4 colours give 2 and 5 give 3.
    int depth = 1;
    while ((1 << depth) < static_cast<int>(palette.size())) ++depth;
    // The top bit announces a global colour table, and the size fields hold depth less one. A
    // depth of 2 gives 0x91.
    out.push_back(static_cast<uint8_t>(0x80 | ((depth - 1) << 4) | (depth - 1)));
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < (1 << depth); ++i) {
        // Entries beyond the palette are black, to fill the table to the size just announced.
        const RGBTRIPLE c = i < static_cast<int>(palette.size()) ? palette[i] : RGBTRIPLE();
        out.push_back(c.rgbtRed);
        out.push_back(c.rgbtGreen);
        out.push_back(c.rgbtBlue);
    }
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back(0);
    // 9-bit codes with a clear code every 250 literals, so the code width never grows.
    const int minCodeSize = 8;
    // Values 0 to 255 stand for themselves, 256 clears the decoder's table and 257 ends the data.
    const unsigned clear = 1u << minCodeSize;
    out.push_back(minCodeSize);
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    // Packs 9-bit codes from the low bit up; at most 7 bits wait between calls. Code 256 puts out
    // 00 and leaves a single 1 bit, then code 5 makes 5 * 2 + 1 = 11, puts out 0B and leaves two
    // zero bits.
    auto emit = [&](unsigned code) {
        acc |= code << bits;
        bits += 9;
        while (bits >= 8) {
            data.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        // The first code is a clear as well. The 250 literals after it add at most 249 entries
        // from 258 on, up to 506, which is short of the 512 where codes would need a tenth bit.
        if (i % 250 == 0) emit(clear);
        emit(indices[i]);
    }
    emit(clear + 1);
    if (bits > 0) data.push_back(static_cast<uint8_t>(acc));
    // GIF data comes in blocks of at most 255 bytes, each after its length. A 9 by 5 picture has
    // 47 codes, or 423 bits, which fit in one block of 53 bytes.
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + i, data.begin() + i + n);
    }
    // An empty block ends the picture data, and 0x3B ends the file.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

// Records a single rectangle and returns the metafile's bytes. The first query asks for the size
// alone, the second fetches the data. The bounds replaced at the end sit at offset 8, after the
// record's type and size.
Bytes MakeEmf(const RECTL& bounds) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    const UINT n = GetEnhMetaFileBits(metafile, 0, nullptr);
    Bytes out(n);
    GetEnhMetaFileBits(metafile, n, out.data());
    DeleteEnhMetaFile(metafile);
    // The recorded bounds are inclusive; the tests want exact ones.
    memcpy(out.data() + 8, &bounds, sizeof bounds);
    return out;
}

// Places the bytes so that they end exactly where an inaccessible page begins, and reading one
// byte too far faults at once. For 5000 bytes the body is 8192, 12288 are reserved and the data
// starts at offset 3192. Empty input has no body, so its pointer is the guard page itself.
GuardedBytes::GuardedBytes(const Bytes& bytes) {
    const size_t page = 4096;
    const size_t body = (bytes.size() + page - 1) / page * page;
    reserved_ = body + page;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, reserved_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    // The old protection is not needed, but the call fails without a place to store it.
    VirtualProtect(base_ + body, page, PAGE_NOACCESS, &old);
    uint8_t* start = base_ + body - bytes.size();
    if (!bytes.empty()) memcpy(start, bytes.data(), bytes.size());
    data_ = start;
    size_ = static_cast<unsigned>(bytes.size());
}

GuardedBytes::~GuardedBytes() {
    // Releasing needs the address VirtualAlloc returned and a size of 0, so base_ is kept beside
    // data_, which usually points further in.
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

// Takes y from the top of the picture and returns 0xRRGGBB, whatever the depth, so images of
// different depths can be compared.
uint32_t PixelAt(const Dib& image, int x, int y) {
    const BYTE* row = image.RowPointer(image.Height() - 1 - y);
    const int bpp = image.info->biBitCount;
    if (bpp == 24 || bpp == 32) {
        const BYTE* p = row + x * (bpp / 8);
        // Pixels are stored blue first: the bytes 10 20 30 give 0x302010.
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
    const RGBQUAD c = image.GetPalette()[image.PaletteIndexAt(x, image.Height() - 1 - y)];
    return (c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue;
}

// Draws a flat disc on a colour gradient with a 16-pixel checker in blue, plus a little noise.
// Only integer arithmetic is used, so the same size and seed give the same bytes.
Bytes PhotoPixels(int width, int height, unsigned seed) {
    Bytes out(static_cast<size_t>(width) * height * 3);
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Four of the upper bits give 0 to 15, so the noise runs from -8 to 7 and is shared by
            // the three colours of a pixel.
            const int noise = static_cast<int>((state >> 24) & 15) - 8;
            const int dx = x - width / 2;
            const int dy = y - height / 3;
            // The disc is centred halfway across and a third of the way down. Its radius is a
            // quarter of the width, compared in squares to avoid a root.
            const bool face = dx * dx + dy * dy < (width * width) / 16;
            int r = face ? 200 : x * 255 / width;
            int g = face ? 160 : y * 255 / height;
            int b = face ? 140 : ((x / 16 + y / 16) & 1) * 120 + 60;
            uint8_t* p = out.data() + (static_cast<size_t>(y) * width + x) * 3;
            // Noise can carry a value past either end, to 262 or -8. Without the limits the cast
            // to a byte would wrap bright to dark.
            p[0] = static_cast<uint8_t>(std::max(0, std::min(255, r + noise)));
            p[1] = static_cast<uint8_t>(std::max(0, std::min(255, g + noise)));
            p[2] = static_cast<uint8_t>(std::max(0, std::min(255, b + noise)));
        }
    }
    return out;
}

// With a unique number of 0 Windows picks a free name and creates an empty file under it, so the
// caller has a file to overwrite or delete.
std::wstring TempFilePath(const wchar_t* prefix) {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, prefix, 0, path);
    return path;
}

// A file that is missing or cannot be read gives the same empty result as a file without content.
Bytes ReadFileBytes(const std::wstring& path) {
    Bytes out;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    const DWORD size = GetFileSize(file, nullptr);
    out.resize(size);
    DWORD read = 0;
    if (size && !ReadFile(file, out.data(), size, &read, nullptr)) read = 0;
    // Cuts the buffer to what was really read, so a failed read leaves no zero bytes that look
    // like data.
    out.resize(read);
    CloseHandle(file);
    return out;
}

// Replaces an existing file and reports success only when the full length was written.
bool WriteFileBytes(const std::wstring& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// ---- The robustness set ----

namespace {

// Gives the same bytes for the same length and seed. They are taken from bits 16 to 23 because the
// low bits of such a generator repeat after short periods.
Bytes Pattern(size_t n, unsigned seed) {
    Bytes out(n);
    unsigned state = seed;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(state >> 16);
    }
    return out;
}

// The entries are not grey: blue rises, green falls and red goes at half the pace, so swapped
// channels show. Entry 1 of 16 has blue 17, green 238 and red 8. The inner test avoids dividing by
// zero for a single entry.
std::vector<RGBQUAD> GreyQuads(int n) {
    std::vector<RGBQUAD> out(n);
    for (int i = 0; i < n; ++i) {
        const BYTE v = static_cast<BYTE>(i * 255 / (n > 1 ? n - 1 : 1));
        out[i] = RGBQUAD{v, static_cast<BYTE>(255 - v), static_cast<BYTE>(v / 2), 0};
    }
    return out;
}

void AddBmps(std::vector<NamedFixture>& out) {
    // A width of 13 makes rows at 1, 4, 8, 16 and 24 bits need padding, and at 1 and 4 bits it
    // also ends inside a byte.
    const int w = 13, h = 7;
    for (int bpp : {1, 4, 8, 24}) {
        BmpSpec s;
        s.width = w;
        s.height = h;
        s.bitCount = bpp;
        if (bpp <= 8) s.palette = GreyQuads(1 << bpp);
        s.pixels = Pattern(static_cast<size_t>(BmpStride(w, bpp)) * h, bpp);
        out.push_back({"bmp" + std::to_string(bpp), MakeBmp(s)});
    }
    {
        BmpSpec s;
        s.width = w;
        // The sign belongs to the header alone; the amount of pixel data below is reckoned from
        // the positive height.
        s.height = -h;
        s.bitCount = 24;
        s.pixels = Pattern(static_cast<size_t>(BmpStride(w, 24)) * h, 99);
        out.push_back({"bmp24-topdown", MakeBmp(s)});
    }
    {
        BmpSpec s;
        s.width = w;
        s.height = h;
        s.bitCount = 16;
        s.compression = BI_BITFIELDS;
        // Five bits of red, six of green and five of blue. MakeBmp places the masks right after
        // the header.
        s.masks = {0xF800, 0x07E0, 0x001F};
        s.pixels = Pattern(static_cast<size_t>(BmpStride(w, 16)) * h, 16);
        out.push_back({"bmp16-565", MakeBmp(s)});
    }
    {
        BmpSpec s;
        s.width = w;
        s.height = h;
        s.bitCount = 32;
        s.pixels = Pattern(static_cast<size_t>(w) * 4 * h, 32);
        out.push_back({"bmp32", MakeBmp(s)});
    }
    {
        BmpSpec s;
        s.width = w;
        s.height = h;
        s.bitCount = 8;
        s.compression = BI_RLE8;
        s.palette = GreyQuads(256);
        // Five pixels of 1, four literals, end of line, then a move 3 right and 1 up. The run of
        // 13 thus starts at column 3 and goes three pixels past the end of its row before the two
        // end codes.
        s.pixels = {5, 1, 0, 4, 1, 2, 3, 4, 0, 0, 0, 2, 3, 1, 13, 9, 0, 0, 0, 1};
        out.push_back({"bmp-rle8", MakeBmp(s)});
    }
    {
        BmpSpec s;
        s.width = w;
        s.height = h;
        s.bitCount = 4;
        s.compression = BI_RLE4;
        s.palette = GreyQuads(16);
        // A run alternates the two halves of its byte, so the first gives 1 2 1 2 1. Five literals
        // take three bytes and a fourth to reach an even count. The move leads to column 12, where
        // one pixel of the run of 14 still fits.
        s.pixels = {5, 0x12, 0, 5, 0x34, 0x50, 0, 0, 0, 2, 2, 1, 14, 0xAB, 0, 0, 0, 1};
        out.push_back({"bmp-rle4", MakeBmp(s)});
    }
    {
        BmpSpec s;
        s.headerSize = 12;
        s.width = w;
        s.height = h;
        s.bitCount = 8;
        s.palette = GreyQuads(256);
        s.pixels = Pattern(static_cast<size_t>(BmpStride(w, 8)) * h, 12);
        out.push_back({"bmp-core", MakeBmp(s)});
    }
    {
        BmpSpec s;
        s.headerSize = 124;
        s.width = w;
        s.height = h;
        s.bitCount = 24;
        // This header states the size of its pixel data, 40 * 7 = 280 bytes.
        s.sizeImage = BmpStride(w, 24) * h;
        s.pixels = Pattern(s.sizeImage, 124);
        out.push_back({"bmp-v5", MakeBmp(s)});
    }
}

void AddJpegs(std::vector<NamedFixture>& out) {
    JpegSpec s;
    // Neither 37 nor 21 is a multiple of 8 or 16, so the blocks at the right and bottom edges are
    // only partly covered by the picture.
    s.width = 37;
    s.height = 21;
    s.pixels = PhotoPixels(s.width, s.height, 3);
    s.densityUnit = 1;
    s.xDensity = s.yDensity = 300;
    out.push_back({"jpeg-rgb", MakeJpeg(s)});
    JpegSpec g = s;
    g.components = 1;
    // The grey picture keeps the first 777 of the 2331 RGB bytes and reads them as grey samples.
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    out.push_back({"jpeg-grey", MakeJpeg(g)});
    JpegSpec c = s;
    c.components = 4;
    c.pixels = Pattern(static_cast<size_t>(c.width) * c.height * 4, 44);
    out.push_back({"jpeg-cmyk", MakeJpeg(c)});
}

void AddPngs(std::vector<NamedFixture>& out) {
    const int w = 11, h = 6;
    struct Kind {
        int colorType;
        int bitDepth;
        bool interlaced;
    };
    // The numbers are PNG's own colour types: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB
    // with alpha. The list has each bit depth the format allows for them, and two entries are
    // interlaced.
    const Kind kinds[] = {{0, 1, false}, {0, 2, false}, {0, 4, false}, {0, 8, false}, {0, 16, false},
                          {3, 1, false}, {3, 2, false}, {3, 4, false}, {3, 8, true},  {4, 8, false},
                          {4, 16, false}, {2, 8, false}, {2, 16, true}, {6, 8, false}, {6, 16, false}};
    for (const Kind& k : kinds) {
        PngSpec s;
        s.width = w;
        s.height = h;
        s.colorType = k.colorType;
        s.bitDepth = k.bitDepth;
        s.interlaced = k.interlaced;
        s.rows = Pattern(PngRowBytes(w, k.colorType, k.bitDepth) * h, k.colorType * 100 + k.bitDepth);
        if (k.colorType == 3) {
            // The pixels are random, so the palette needs an entry for each index the bit depth
            // can express.
            for (int i = 0; i < (1 << k.bitDepth); ++i)
                s.palette.push_back(RGBTRIPLE{static_cast<BYTE>(i * 3), static_cast<BYTE>(i * 5), static_cast<BYTE>(i)});
            s.transAlpha = {0, 128, 255};
            // PNG does not allow more alphas than colours, so the 1-bit picture with its two
            // colours keeps two.
            s.transAlpha.resize(std::min<size_t>(3, s.palette.size()));
        }
        if (k.colorType == 2) {
            s.transColor = true;
            s.transRed = 1;
        }
        s.phys = true;
        // The unit 1 is the metre, and 2835 pixels per metre times 0.0254 is about 72 per inch.
        s.physX = s.physY = 2835;
        s.physUnit = 1;
        out.push_back({"png-" + std::to_string(k.colorType) + "-" + std::to_string(k.bitDepth) +
                           (k.interlaced ? "-i" : ""),
                       MakePng(s)});
    }
}

void AddTiffs(std::vector<NamedFixture>& out) {
    struct Kind {
        const char* name;
        uint16_t photometric, samples, bits, compression, orientation;
        uint32_t tile;
    };
    // Photometric and compression are TIFF's own numbers: compression 1 is none, 5 LZW, 8 Deflate
    // and 32773 PackBits. A zero orientation leaves the tag out, and a zero tile size means
    // strips.
    const Kind kinds[] = {
        {"grey8", 1, 1, 8, 1, 0, 0},        {"white1", 0, 1, 1, 1, 0, 0},     {"grey4", 1, 1, 4, 5, 0, 0},
        {"grey16", 1, 1, 16, 1, 0, 0},      {"grey2", 1, 1, 2, 1, 0, 0},      {"palette8", 3, 1, 8, 32773, 0, 0},
        {"rgb", 2, 3, 8, 5, 0, 0},          {"rgba", 2, 4, 8, 8, 0, 0},       {"tiled", 1, 1, 8, 1, 0, 16},
        {"orient6", 1, 1, 8, 1, 6, 0},      {"greyalpha", 1, 2, 8, 1, 0, 0},  {"lab", 8, 3, 8, 1, 0, 0},
        {"cmyk", 5, 4, 8, 1, 0, 0},         {"palette16", 3, 1, 16, 1, 0, 0}, {"tiled16", 1, 1, 16, 8, 3, 16},
    };
    for (const Kind& k : kinds) {
        TiffSpec s;
        s.width = 19;
        s.height = 9;
        s.photometric = k.photometric;
        s.samples = k.samples;
        s.bits = k.bits;
        s.compression = k.compression;
        s.orientation = k.orientation;
        // Nine rows make strips of 4, 4 and 1, so the last strip is a short one.
        s.rowsPerStrip = 4;
        s.tileWidth = s.tileLength = k.tile;
        // The second sample of grey and the fourth of RGB are alpha. In CMYK (photometric 5) the
        // fourth is black, so it is not declared as extra.
        if (k.samples == 2 || k.samples == 4) s.extraSamples = k.photometric == 5 ? 0 : 1;
        if (k.photometric == 3) {
            const size_t n = size_t(1) << k.bits;
            for (size_t i = 0; i < n; ++i) {
                // At 8 bits, i * 257 spreads 0 to 255 over the full range up to 65535. With 65536
                // entries the product passes 16 bits and the cast keeps the low part.
                s.colormapRed.push_back(static_cast<uint16_t>(i * 257));
                s.colormapGreen.push_back(static_cast<uint16_t>(65535 - i));
                s.colormapBlue.push_back(static_cast<uint16_t>(i * 7));
            }
        }
        s.resolution = true;
        s.xResolution = s.yResolution = 300;
        s.rows = Pattern(TiffRowBytes(s) * s.height, k.bits * 31 + k.photometric);
        out.push_back({std::string("tiff-") + k.name, MakeTiff(s)});
    }
    TiffSpec j;
    j.width = 32;
    j.height = 16;
    j.photometric = PHOTOMETRIC_YCBCR;
    j.samples = 3;
    j.compression = COMPRESSION_JPEG;
    // With colour halved both ways a JPEG block group is 16 rows high, so the strip holds whole
    // groups.
    j.rowsPerStrip = 16;
    // These are RGB rows although the file is marked YCbCr; MakeTiff has the codec convert them.
    j.rows = PhotoPixels(32, 16, 5);
    out.push_back({"tiff-jpeg", MakeTiff(j)});
    TiffSpec b;
    b.width = 7;
    b.height = 5;
    b.bits = 16;
    b.bigEndian = true;
    // Samples of 16 bits are handed over in the machine's own order, and libtiff swaps them for
    // the big-endian file.
    b.rows = Pattern(TiffRowBytes(b) * b.height, 1616);
    out.push_back({"tiff-be16", MakeTiff(b)});
}

}  // namespace

// Gives the same inputs to the builders in the same order on each call. A builder that fails still
// leaves an entry, with empty bytes under its name.
std::vector<NamedFixture> AllFixtures() {
    std::vector<NamedFixture> out;
    AddBmps(out);
    AddJpegs(out);
    AddPngs(out);
    AddTiffs(out);
    // RGBTRIPLE begins with blue, so the entries are black, blue, green and red.
    std::vector<RGBTRIPLE> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    Bytes indices = Pattern(45, 7);
    // Keeps the 45 indices of the 9 by 5 picture between 0 and 3, the four colours there are.
    for (uint8_t& i : indices) i &= 3;
    out.push_back({"gif", MakeGif(9, 5, palette, indices)});
    out.push_back({"emf", MakeEmf(RECTL{10, 20, 110, 70})});
    return out;
}

}  // namespace fixtures
