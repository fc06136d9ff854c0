/*
 * Turns a bitmap file or packed DIB, read from a stream, into a Dib of 1, 4, 8 or 24 bits a pixel.
 * Decode works in stream order: optional file header, info header, colour table, masks, pixels, so
 * each step relies on the one before having left the stream in the right place. Run-length data
 * goes through the two RLE decoders, 16- and 32-bit pixels through DecodeBitFields, and other rows
 * are read straight into the image. Truncated pixel data is not an error: the image starts zeroed,
 * and what did not arrive stays 0.
 */
#include "image/BmpCodec.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/File.h"
#include "image/Dib.h"
#include "image/StreamHelpers.h"

namespace {

DWORD Le32(const BYTE* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0x7C00 gives 5 and a
// zero mask gives 0.
int CountBits(DWORD value) {
    int n = 0;
    for (; value; value &= value - 1) ++n;
    return n;
}

// A right shift for positive counts, a left shift for negative ones; the byte kept.
BYTE ShiftToByte(DWORD value, int shift) {
    if (shift >= 32 || shift <= -32) return 0;
    return static_cast<BYTE>(shift >= 0 ? value >> shift : value << -shift);
}

// Gives the index of the highest byte the mask reaches, counted from the lowest: 0xFF0000 is still
// nonzero after shifts by 8 and 16 but not by 24, so the answer is 2. A zero mask gives 0.
int MaskBytePosition(DWORD mask) {
    return (mask >> 8 ? 1 : 0) + (mask >> 16 ? 1 : 0) + (mask >> 24 ? 1 : 0);
}

bool ReadMasks(File* stream, DWORD masks[3]) {
    BYTE raw[12];
    if (ReadFully(stream, raw, sizeof raw) != sizeof raw) return false;
    for (int i = 0; i < 3; ++i) masks[i] = Le32(raw + 4 * i);
    return true;
}

// x counts bytes, one a pixel in an 8-bit image; RLE8 data in a 1- or 4-bit
// image (which the format does not forbid) fills bytes of fewer pixels, so a
// row ends after its bytes, not after its width in pixels.
void DecodeRle8(File* stream, Dib& image) {
    StreamBytes in(stream);
    const int w = static_cast<int>((static_cast<long long>(image.info->biWidth) * image.info->biBitCount + 7) / 8);
    const int h = image.info->biHeight;
    int x = 0;
    int y = 0;
    BYTE count, value;
    while (in.Next(count)) {
        if (count) {
            if (!in.Next(value)) break;
            for (int i = 0; i < count; ++i, ++x) {
                if (x < w && y < h) image.bits[static_cast<size_t>(image.stride) * y + x] = value;
            }
        } else {
            BYTE escape;
            if (!in.Next(escape)) break;
            if (escape == 0) {
                ++y;
                x = 0;
            } else if (escape == 1) {
                break;
            } else if (escape == 2) {
                // A delta moves the position without writing, so the pixels passed over keep the 0
                // from Dib::Create.
                BYTE dx, dy;
                if (!in.Next(dx) || !in.Next(dy)) break;
                x += dx;
                y += dy;
            } else {
                for (int i = 0; i < escape; ++i, ++x) {
                    if (!in.Next(value)) return;
                    if (x < w && y < h) image.bits[static_cast<size_t>(image.stride) * y + x] = value;
                }
                // Literal runs are padded to an even number of bytes: a run of 3 is followed by
                // one filler byte, which must be consumed or the next pair would be read out of
                // step.
                if ((escape & 1) && !in.Next(value)) break;
            }
        }
        // Past the last row nothing more can be stored.
        if (y >= h) break;
        // Holding x at the row end keeps it from growing without limit when the data never ends
        // its row.
        if (x > w) x = w;
    }
}

// RLE4 counts whole bytes in x; a run may run on into the next stored row.
class Rle4Writer {
public:
    explicit Rle4Writer(Dib& image)
        : image_(image), total_(static_cast<unsigned long long>(image.stride) * image.info->biHeight) {}

    // Stores one 4-bit pixel and moves on by half a byte. The high half comes first and clears the
    // low half; the next call fills the low half and only then advances x. For 5 and 10 the byte
    // becomes 0x50, then 0x5A. Writes beyond the rows are dropped, but the position still moves.
    void Put(BYTE nibble) {
        const unsigned long long offset = y * image_.stride + x;
        if (offset < total_) {
            BYTE& b = image_.bits[offset];
            b = high ? static_cast<BYTE>(nibble << 4) : static_cast<BYTE>((b & 0xF0) | (nibble & 0x0F));
        }
        if (high) {
            high = false;
        } else {
            high = true;
            if (x < total_) ++x;
        }
    }
    bool Finished() const { return y >= static_cast<unsigned long long>(image_.info->biHeight); }

    unsigned long long x = 0;
    unsigned long long y = 0;
    bool high = true;

private:
    Dib& image_;
    unsigned long long total_;
};

void DecodeRle4(File* stream, Dib& image) {
    StreamBytes in(stream);
    Rle4Writer out(image);
    BYTE count = 0, value = 0;
    while (in.Next(count)) {
        if (count) {
            if (!in.Next(value)) break;
            for (int i = 0; i < count; ++i) out.Put((i & 1) ? value & 0x0F : value >> 4);
        } else {
            BYTE escape;
            if (!in.Next(escape)) break;
            if (escape == 0) {
                ++out.y;
                out.x = 0;
                out.high = true;
            } else if (escape == 1) {
                break;
            } else if (escape == 2) {
                BYTE dx, dy;
                if (!in.Next(dx) || !in.Next(dy)) break;
                out.x += dx / 2;
                out.y += dy;
            } else {
                // Literals are packed two to a byte and padded to an even byte count: 5 pixels
                // take 3 bytes and a filler, 8 pixels take 4 bytes and none.
                const int bytes = (escape + 1) / 2;
                for (int i = 0; i < escape; ++i) {
                    if (!(i & 1) && !in.Next(value)) return;
                    out.Put((i & 1) ? value & 0x0F : value >> 4);
                }
                if ((bytes & 1) && !in.Next(value)) break;
            }
        }
        if (out.Finished()) break;
    }
}

}  // namespace

namespace BmpCodec {

// Reads 40 bytes whatever the version, then corrects the stream position by the size field: back
// for a core header, forward for a longer one. A zero biSizeImage or, up to 8 bits, a zero
// biClrUsed is filled in, so Decode can size the colour table from it. A negative height is passed
// on as it is.
int ReadInfoHeader(File* stream, BITMAPINFOHEADER* header) {
    BYTE raw[40];
    if (ReadFully(stream, raw, sizeof raw) != sizeof raw) return 0;
    memcpy(header, raw, sizeof raw);
    const DWORD size = header->biSize;
    if (size == 12) {
        BITMAPCOREHEADER core;
        memcpy(&core, raw, sizeof core);
        memset(header, 0, sizeof *header);
        header->biSize = 12;
        header->biWidth = core.bcWidth;
        header->biHeight = core.bcHeight;
        header->biPlanes = core.bcPlanes;
        header->biBitCount = core.bcBitCount;
        // Only 12 of the 40 bytes belonged to the core header, hence 28 back.
        if (!stream->Seek(-28, 1)) return 0;
    } else if (size == 40) {
    } else if (size == 64) {
        SkipBytes(stream, 24);
    } else if (size < 41) {
        return 0;
    } else {
        // Newer headers are trusted only when their figures agree; the sum is
        // done in 64 bits over the stored values taken as unsigned, so a
        // top-down height is refused rather than wrapped round.
        const unsigned long long need =
            (static_cast<unsigned long long>(header->biBitCount) * static_cast<DWORD>(header->biWidth) + 31) / 32 *
            4 * static_cast<DWORD>(header->biHeight);
        if (header->biSizeImage < need || header->biPlanes != 1 || header->biClrUsed != 0) return 0;
        // With BI_BITFIELDS the stream stays at byte 40, where the longer headers keep their
        // masks, so ReadMasks finds them there.
        if (header->biCompression == BI_RGB) SkipBytes(stream, size - 40);
    }
    if (header->biSizeImage == 0) {
        const long long height = header->biHeight < 0 ? -static_cast<long long>(header->biHeight) : header->biHeight;
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 8 is 18,
        // and clearing the low two bits gives 16.
        const unsigned long long rowBytes =
            ((static_cast<unsigned long long>(header->biBitCount) * static_cast<DWORD>(header->biWidth) + 31) / 8) &
            ~3ull;
        const unsigned long long total = rowBytes * static_cast<unsigned long long>(height);
        header->biSizeImage = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
    }
    if (header->biClrUsed == 0 && header->biBitCount <= 8) header->biClrUsed = 1u << header->biBitCount;
    return 1;
}

void DecodeBitFields(Dib& image, const BYTE* source, DWORD redMask, DWORD greenMask, DWORD blueMask, int bits) {
    const int w = image.info->biWidth;
    const int h = image.info->biHeight;
    if (bits == 16) {
        const int rw = CountBits(redMask & 0xFFFF);
        const int gw = CountBits(greenMask & 0xFFFF);
        const int bw = CountBits(blueMask & 0xFFFF);
        const size_t sourceStride = static_cast<size_t>(w + 1) / 2 * 4;
        // A converted row does not start before its source row, so working backwards overwrites
        // only pixels already converted, where working forwards would destroy some not yet read.
        // For width 3, row 1 is read from offset 8 and written from offset 12.
        for (int y = h - 1; y >= 0; --y) {
            const BYTE* src = source + sourceStride * y;
            BYTE* dst = image.bits + static_cast<size_t>(image.stride) * y;
            for (int x = w - 1; x >= 0; --x) {
                const DWORD v = src[2 * x] | (src[2 * x + 1] << 8);
                // The shifts expect blue in the lowest bits, then green, then red, and bring the
                // top bit of each channel to bit 7. With 5-5-5 masks blue moves left by 3, green
                // right by 2 and red right by 7, so a full channel becomes 0xF8.
                const BYTE b = ShiftToByte(v & blueMask, bw - 8);
                const BYTE g = ShiftToByte(v & greenMask, bw + gw - 8);
                const BYTE r = ShiftToByte(v & redMask, rw + gw + bw - 8);
                dst[3 * x] = b;
                dst[3 * x + 1] = g;
                dst[3 * x + 2] = r;
            }
        }
    } else if (bits == 32) {
        // Here each channel is copied as a whole byte, so the masks are expected to cover whole
        // bytes.
        const int rp = MaskBytePosition(redMask);
        const int gp = MaskBytePosition(greenMask);
        const int bp = MaskBytePosition(blueMask);
        const size_t sourceStride = static_cast<size_t>(w) * 4;
        for (int y = h - 1; y >= 0; --y) {
            const BYTE* src = source + sourceStride * y;
            BYTE* dst = image.bits + static_cast<size_t>(image.stride) * y;
            for (int x = w - 1; x >= 0; --x) {
                const BYTE* p = src + 4 * x;
                dst[3 * x] = p[bp];
                dst[3 * x + 1] = p[gp];
                dst[3 * x + 2] = p[rp];
            }
        }
    }
}

// Once Create has succeeded, a 0 return leaves the new bitmap in the image, so the result must be
// tested before the image is used.
int Decode(File* stream, Dib& image) {
    if (!stream) return 0;
    const DWORD start = stream->Tell();

    BYTE fileHeader[14];
    if (ReadFully(stream, fileHeader, sizeof fileHeader) != sizeof fileHeader) return 0;
    DWORD offBits = 0;
    if (fileHeader[0] == 'B' && fileHeader[1] == 'M') {
        // The pixel offset counts from the file header, hence start is added when seeking. A
        // packed DIB has no file header, so the stream goes back and offBits stays 0.
        offBits = Le32(fileHeader + 10);
    } else if (!stream->Seek(static_cast<long>(start), 0)) {
        return 0;
    }

    BITMAPINFOHEADER header;
    if (!ReadInfoHeader(stream, &header)) return 0;
    const bool core = header.biSize == 12;
    const int fileBits = header.biBitCount;
    if (fileBits != 1 && fileBits != 4 && fileBits != 8 && fileBits != 16 && fileBits != 24 && fileBits != 32)
        return 0;
    bool topDown = false;
    LONG height = header.biHeight;
    if (height < 0) {
        // LONG_MIN has no positive counterpart, so negating it would overflow.
        if (height == LONG_MIN) return 0;
        topDown = true;
        height = -height;
    }
    if (!image.Create(header.biWidth, height, fileBits == 32 ? 24 : fileBits)) return 0;
    image.info->biXPelsPerMeter = header.biXPelsPerMeter;
    image.info->biYPelsPerMeter = header.biYPelsPerMeter;

    if (image.info->biClrUsed) {
        const DWORD n = header.biClrUsed;
        // The file may declare more colours than the depth holds: of 300 entries for 8 bits, 256
        // are stored and 44 skipped to keep the stream in step. With fewer, the rest stay black.
        const DWORD stored = n < image.info->biClrUsed ? n : image.info->biClrUsed;
        const int entrySize = core ? 3 : 4;
        BYTE raw[256 * 4] = {};
        ReadFully(stream, raw, static_cast<size_t>(stored) * entrySize);
        RGBQUAD* palette = image.GetPalette();
        for (DWORD i = 0; i < stored; ++i) {
            palette[i].rgbBlue = raw[entrySize * i];
            palette[i].rgbGreen = raw[entrySize * i + 1];
            palette[i].rgbRed = raw[entrySize * i + 2];
            palette[i].rgbReserved = 0;
        }
        SkipBytes(stream, static_cast<unsigned long long>(n - stored) * entrySize);
    }

    DWORD masks[3];
    const DWORD compression = header.biCompression;
    if (fileBits == 16 || fileBits == 32) {
        if (compression == BI_BITFIELDS) {
            if (!ReadMasks(stream, masks)) return 0;
        } else if (fileBits == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
    }
    if (offBits) stream->Seek(static_cast<long>(start + offBits), 0);

    const size_t imageBytes = static_cast<size_t>(image.stride) * height;
    switch (fileBits) {
    case 1:
    case 4:
    case 8:
        if (compression == BI_RGB) ReadFully(stream, image.bits, imageBytes);
        else if (compression == BI_RLE8) DecodeRle8(stream, image);
        else if (compression == BI_RLE4) DecodeRle4(stream, image);
        else return 0;
        break;
    case 16: {
        const size_t fileRow = static_cast<size_t>(header.biWidth + 1) / 2 * 4;
        ReadFully(stream, image.bits, fileRow * height);
        DecodeBitFields(image, image.bits, masks[0], masks[1], masks[2], 16);
        break;
    }
    case 24:
        if (compression != BI_RGB) return 0;
        ReadFully(stream, image.bits, imageBytes);
        break;
    case 32: {
        if (compression != BI_RGB && compression != BI_BITFIELDS) return 0;
        const size_t pixels = static_cast<size_t>(header.biWidth) * height;
        // Zero-filled, so that pixels missing from a short file come out black.
        BYTE* block = static_cast<BYTE*>(calloc(pixels, 4));
        if (!block) return 0;
        ReadFully(stream, block, pixels * 4);
        if (compression == BI_RGB && image.AlphaCreate()) {
            bool anyAlpha = false;
            for (size_t i = 0; i < pixels; ++i) {
                // One index serves both, because 32-bit rows need no padding and the alpha plane
                // holds one byte a pixel in the same row order.
                image.alpha[i] = block[4 * i + 3];
                if (block[4 * i + 3]) anyAlpha = true;
            }
            // Most 32-bit files leave the fourth byte 0: that means opaque, not invisible.
            if (!anyAlpha) image.AlphaInvert();
        }
        DecodeBitFields(image, block, masks[0], masks[1], masks[2], 32);
        free(block);
        break;
    }
    }

    // Dib rows run from bottom to top, so a top-down file is turned over once pixels and alpha are
    // both in place.
    if (topDown) image.FlipUpDown();
    return 1;
}

}  // namespace BmpCodec
