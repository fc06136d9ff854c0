/*
 * Reads the first directory of a TIFF into a bitmap whose rows are numbered from the bottom, with
 * libtiff working on a File through the client procedures below. Decode gathers the tags in
 * Fields, checks them, creates the image and picks one of two paths. DecodeRgba has libtiff render
 * the colour kinds it converts itself; DecodeOwn reads strips or tiles of the rest, takes three or
 * more samples as Lab, and applies the orientation at the end. The row helpers in TiffCodec do the
 * copying and the changes of depth for DecodeOwn.
 */
#include "image/TiffCodec.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "foundation/File.h"
#include "image/Dib.h"
#include "image/StreamHelpers.h"

namespace {

// ---- libtiff's client procedures over a File ----

File* StreamOf(thandle_t handle) { return static_cast<File*>(handle); }

// A short count at the end of the stream is passed on as it is, for libtiff to compare with what
// it asked for.
tmsize_t TiffStreamRead(thandle_t handle, void* buffer, tmsize_t n) {
    if (n <= 0) return 0;
    return static_cast<tmsize_t>(ReadFully(StreamOf(handle), buffer, static_cast<size_t>(n)));
}

tmsize_t TiffStreamWrite(thandle_t handle, void* buffer, tmsize_t n) {
    if (n <= 0) return 0;
    // A count beyond this would not fit Write's 32-bit argument; -1 reports the failure to
    // libtiff.
    if (n > INT_MAX) return -1;
    return StreamOf(handle)->Write(buffer, static_cast<unsigned>(n));
}

toff_t TiffStreamSeek(thandle_t handle, toff_t offset, int whence) {
    const toff_t failed = static_cast<toff_t>(-1);
    // Both the 64-bit and the 32-bit form of -1 count as no offset at all.
    if (offset == failed || offset == 0xFFFFFFFFu) return failed;
    // The stream moves by signed 32-bit offsets: anything further cannot be in it.
    const int64_t signedOffset = static_cast<int64_t>(offset);
    if (signedOffset > LONG_MAX || signedOffset < LONG_MIN) return failed;
    File* stream = StreamOf(handle);
    if (!stream->Seek(static_cast<long>(signedOffset), whence)) return failed;
    // From the start, the offset asked for is the new position; the other modes have to ask the
    // stream.
    return whence == SEEK_SET ? offset : static_cast<toff_t>(stream->Tell());
}

// Leaves the File open: it belongs to the caller and outlives the TIFF handle.
int TiffStreamClose(thandle_t) { return 0; }

// Works for file and memory streams alike: the size is where the end is.
toff_t TiffStreamSize(thandle_t handle) {
    File* stream = StreamOf(handle);
    const DWORD position = stream->Tell();
    if (!stream->Seek(0, SEEK_END)) return 0;
    const DWORD size = stream->Tell();
    // Puts the position back, so that asking for the size does not disturb the reading.
    stream->Seek(static_cast<long>(position), SEEK_SET);
    return size;
}

// 0 tells libtiff that the file cannot be mapped, and it goes through the read procedure instead.
int TiffStreamMap(thandle_t, void**, toff_t*) { return 0; }

void TiffStreamUnmap(thandle_t, void*, toff_t) {}

void NoOp(const char*, const char*, va_list) {}

// ---- Decoding helpers ----

struct FreeDeleter {
    // Blocks come from calloc, so they must go back through free and not through delete.
    void operator()(void* p) const { free(p); }
};
template <typename T>
using Block = std::unique_ptr<T, FreeDeleter>;

// An empty Block means failure, and a count of 0 is treated as one. The division keeps the byte
// size from overflowing. The memory is zeroed, which BuildPalette relies on for its black entries.
template <typename T>
Block<T> Allocate(unsigned long long count) {
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return Block<T>();
    return Block<T>(static_cast<T*>(calloc(static_cast<size_t>(count), sizeof(T))));
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// Budget for the buffers a file's own figures ask for (strips, tiles); a
// legitimate photo within the pixel cap stays far below it.
const unsigned long long kMaxBufferBytes = 1ull << 30;

// Gives dots per metre, with units other than the centimetre taken as inches: 300 per inch becomes
// 11811. Infinity, NaN, zero and negative values give 0, and large results are held at LONG_MAX.
LONG PixelsPerMeter(float value, uint16_t unit) {
    if (!std::isfinite(value) || value <= 0) return 0;
    if (unit == RESUNIT_CENTIMETER) value = value * 2.54f + 0.5f;
    const double ppm = std::floor(value * 39.37007874015748 + 0.5);
    return ppm >= LONG_MAX ? LONG_MAX : static_cast<LONG>(ppm);
}

// Applies the sRGB curve to a linear value and scales it to a byte: 0.5 becomes about 0.735 and
// then 187. Values outside the range are clamped, and negative ones take the linear branch, so pow
// never gets a negative base.
BYTE LabComponent(double v) {
    v = v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 0.41667) - 0.055;
    const double scaled = v * 255;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return static_cast<BYTE>(static_cast<int>(scaled));
}

// Goes from Lab through XYZ to linear RGB. The lightness byte is first brought from 0..255 to
// 0..100, then fy is (L + 16) / 116; 255 gives fy = 1 and Y = 1. The factors 0.002 and 0.005 are
// the usual divisions by 500 and 200, and the results are scaled to the white point before the
// matrix.
COLORREF LabToRgb(BYTE lightness, signed char a, signed char b) {
    const double fy = (lightness * 0.3921568627450981 + 16) * 0.008620689655172414;
    const double fx = fy + a * 0.002;
    const double fz = fy - b * 0.005;
    const double Y = fy * fy * fy;
    const double X = 0.95047 * fx * fx * fx;
    const double Z = 1.0883 * fz * fz * fz;
    const double R = 3.240479 * X - 1.53715 * Y - 0.498535 * Z;
    const double G = -0.969256 * X + 1.875992 * Y + 0.041556 * Z;
    const double B = 0.055648 * X - 0.204043 * Y + 1.057311 * Z;
    return RGB(LabComponent(R), LabComponent(G), LabComponent(B));
}

// 0x2C, binary 00101100, gives 2; 0 gives 8 because the mask runs out.
int LeadingZeros8(BYTE value) {
    int n = 0;
    for (BYTE mask = 0x80; mask && !(value & mask); mask >>= 1) ++n;
    return n;
}

// Takes bits, 1 to 32 of them, from a stream packed with the highest bit first. For 6 bits at
// position 5 it joins bytes 0 and 1, shifts out the 5 bits that trail and masks the rest. At most
// five bytes are joined, which the 64-bit value can hold.
unsigned BitsAt(const BYTE* source, unsigned long long bitPos, int bits) {
    unsigned long long value = 0;
    const unsigned long long first = bitPos / 8;
    const unsigned long long last = (bitPos + bits - 1) / 8;
    for (unsigned long long i = first; i <= last; ++i) value = (value << 8) | source[i];
    const int trailing = static_cast<int>((last + 1) * 8 - (bitPos + bits));
    return static_cast<unsigned>((value >> trailing) & ((1ull << bits) - 1));
}

// Turns the stored picture upright. In the mirrored quarter turns the order counts: mirroring
// before the rotation would flip the picture about the other diagonal. The normal orientation and
// unknown values change nothing.
void ApplyOrientation(Dib& image, uint16_t orientation) {
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: image.MirrorLeftRight(); break;
    case ORIENTATION_BOTRIGHT: image.FlipUpDown(); image.MirrorLeftRight(); break;
    case ORIENTATION_BOTLEFT: image.FlipUpDown(); break;
    case ORIENTATION_LEFTTOP: image.RotateRight(); image.MirrorLeftRight(); break;
    case ORIENTATION_RIGHTTOP: image.RotateRight(); break;
    case ORIENTATION_RIGHTBOT: image.RotateLeft(); image.MirrorLeftRight(); break;
    case ORIENTATION_LEFTBOT: image.RotateLeft(); break;
    default: break;
    }
}

// The defaults stand for tags the file lacks, as TIFFGetField leaves its target alone then. The
// largest rowsPerStrip means one strip for the whole image; Decode cuts it down to the length.
struct Fields {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint32_t rowsPerStrip = 0xFFFFFFFFu;
    uint16_t photometric = 0;
    uint16_t orientation = 1;
};

// The kinds whose colour conversion is left to libtiff; Decode sends the others to DecodeOwn.
bool IsRgbaPhotometric(uint16_t photometric) {
    return photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED ||
           photometric == PHOTOMETRIC_YCBCR || photometric == PHOTOMETRIC_LOGL || photometric == PHOTOMETRIC_LOGLUV;
}

// The depth Decode creates the image with for DecodeOwn. Palette indices above 8 bits cannot be
// stored, so those images hold the colours themselves in 24 bits. Lab starts with 4 or 8 bits here
// and is created anew when its first row arrives.
int OwnBitCount(const Fields& f) {
    if (f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK) {
        return f.bits == 1 ? 1 : f.bits == 4 ? 4 : 8;
    }
    if (f.photometric == PHOTOMETRIC_PALETTE) return f.bits == 4 ? 4 : f.bits > 8 ? 24 : 8;
    return f.bits == 4 ? 4 : 8;
}

int DecodeRgba(TIFF* tif, const Fields& f, Dib& image) {
    const unsigned long long pixels = static_cast<unsigned long long>(f.width) * f.length;
    Block<uint32_t> raster = Allocate<uint32_t>(pixels);
    if (!raster) return 0;
    // The final 1 makes libtiff stop at the first error, so damaged data fails here instead of
    // giving a partial picture.
    if (!TIFFReadRGBAImage(tif, f.width, f.length, raster.get(), 1)) return 0;
    const bool withAlpha = f.samples == 4;
    for (uint32_t r = 0; r < f.length; ++r) {
        // libtiff's raster starts with the bottom row, as the image does, so r serves both without
        // flipping.
        const uint32_t* p = raster.get() + static_cast<size_t>(r) * f.width;
        BYTE* row = image.RowPointer(static_cast<int>(r));
        for (uint32_t x = 0; x < f.width; ++x) {
            const uint32_t v = p[x];
            // The raster holds red in the lowest byte and alpha in the highest, while the image
            // wants blue first.
            row[3 * x] = static_cast<BYTE>(v >> 16);
            row[3 * x + 1] = static_cast<BYTE>(v >> 8);
            row[3 * x + 2] = static_cast<BYTE>(v);
            if (withAlpha) image.AlphaSet(static_cast<int>(x), static_cast<int>(r), static_cast<BYTE>(v >> 24));
        }
    }
    return 1;
}

// Builds the palette of the own path. A wide palette (more than 8 bits) keeps
// its table for the conversion; it needs the file's ColorMap, which libtiff
// only accepts when the file holds all of its entries.
bool BuildPalette(TIFF* tif, const Fields& f, Dib& image, Block<RGBQUAD>& wideTable) {
    const int n = f.bits < 8 ? f.bits : 8;
    const bool wide = f.photometric == PHOTOMETRIC_PALETTE && f.bits > 8;
    // A narrow table has 256 entries whatever the depth, enough for the 1 << n that SetPalette
    // takes at the end.
    const unsigned long long entries = wide ? 1ull << f.bits : 256;
    Block<RGBQUAD> table = Allocate<RGBQUAD>(entries);
    if (!table) return false;
    RGBQUAD* t = table.get();
    if (f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK) {
        const bool whiteIsZero = f.photometric == PHOTOMETRIC_MINISWHITE;
        if (f.bits == 1) {
            // Only white is written; the other entry is black already.
            RGBQUAD& white = t[whiteIsZero ? 0 : 1];
            white.rgbBlue = white.rgbGreen = white.rgbRed = 255;
        } else {
            const int count = 1 << n;
            // At 4 bits the step is 17, so index 3 becomes 51, or 204 when zero means white.
            const int step = 255 / (count - 1);
            for (int i = 0; i < count; ++i) {
                const BYTE level = static_cast<BYTE>(whiteIsZero ? 255 - step * i : step * i);
                t[i].rgbBlue = t[i].rgbGreen = t[i].rgbRed = level;
            }
        }
    } else if (f.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        const bool haveMap = TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue;
        if (wide && !haveMap) return false;
        if (haveMap) {
            const size_t count = static_cast<size_t>(wide ? entries : 1u << n);
            // ColorMap values are 16-bit by the standard, but a narrow map with no value above 255
            // is taken as bytes already. Otherwise 65535 is scaled to 255 and 32768 to 127. A wide
            // map is scaled without this test.
            bool scale = wide;
            if (!wide) {
                for (size_t i = 0; i < count; ++i) {
                    if (red[i] > 255 || green[i] > 255 || blue[i] > 255) scale = true;
                }
            }
            for (size_t i = count; i-- > 0;) {
                t[i].rgbRed = static_cast<BYTE>(scale ? red[i] * 255u / 65535u : red[i]);
                t[i].rgbGreen = static_cast<BYTE>(scale ? green[i] * 255u / 65535u : green[i]);
                t[i].rgbBlue = static_cast<BYTE>(scale ? blue[i] * 255u / 65535u : blue[i]);
            }
        }
    }
    // Handing over the table is also the signal: DecodeOwn knows the wide case by wideTable not
    // being empty.
    if (wide) {
        wideTable = std::move(table);
    } else {
        image.SetPalette(t, 1 << n);
    }
    return true;
}

// Own path: strips or tiles, converted row by row.
int DecodeOwn(TIFF* tif, const Fields& f, Dib& image) {
    Block<RGBQUAD> wideTable;
    if (!BuildPalette(tif, f, image, wideTable)) return 0;
    const bool wide = static_cast<bool>(wideTable);

    // Rows are padded to whole bytes: 5 pixels of 12 bits are 60 bits and take 8 bytes.
    const unsigned long long rowBytes = (static_cast<unsigned long long>(f.samples) * f.bits * f.width + 7) / 8;
    const bool tiled = TIFFIsTiled(tif) != 0;
    // A 16-bit palette index must stay whole for the lookup, so wide images are kept out of the
    // reduction to bytes.
    const bool sixteen = f.bits == 16 && !wide;
    uint32_t tileWidth = 0, tileLength = 0;
    uint32_t bandHeight;
    Block<BYTE> tileBuffer, bandBuffer;
    unsigned long long scanline = rowBytes, tileRow = 0;
    if (tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) ||
            tileWidth == 0 || tileLength == 0)
            return 0;
        const tmsize_t tileSize = TIFFTileSize(tif);
        scanline = static_cast<unsigned long long>(TIFFScanlineSize(tif));
        tileRow = static_cast<unsigned long long>(TIFFTileRowSize(tif));
        // Room for one row of tiles, counting the cut one at the right edge: a width of 1000 with
        // tiles of 256 gives 3 + 1 = 4.
        const unsigned long long bandBytes = static_cast<unsigned long long>(tileSize) * (f.width / tileWidth + 1);
        // The size is tested here because a negative one has already been cast into bandBytes. A
        // scanline shorter than rowBytes would let the conversion read past a row, and the last
        // test makes sure that the band holds its rows at scanline spacing.
        if (tileSize <= 0 || tileRow == 0 || scanline < rowBytes || bandBytes > kMaxBufferBytes ||
            scanline * (tileLength < f.length ? tileLength : f.length) > bandBytes)
            return 0;
        bandHeight = tileLength;
        tileBuffer = Allocate<BYTE>(static_cast<unsigned long long>(tileSize));
        bandBuffer = Allocate<BYTE>(bandBytes);
    } else {
        bandHeight = f.rowsPerStrip;
        const unsigned long long stripSize = static_cast<unsigned long long>(TIFFStripSize(tif));
        const unsigned long long bandBytes = rowBytes * bandHeight;
        // libtiff's strip size and our own figure can differ, so the buffer takes the larger.
        const unsigned long long bytes = stripSize > bandBytes ? stripSize : bandBytes;
        if (bytes > kMaxBufferBytes) return 0;
        bandBuffer = Allocate<BYTE>(bytes);
    }
    if (!bandBuffer || (tiled && !tileBuffer)) return 0;

    // Rows of 16-bit samples are brought down to bytes first; stripped files
    // scale each row to its own range and even the rows out at the end.
    const size_t rowSamples = static_cast<size_t>(f.samples) * f.width;
    Block<BYTE> converted;
    Block<int> shifts;
    if (sixteen) {
        converted = Allocate<BYTE>(rowSamples);
        shifts = Allocate<int>(f.length);
        if (!converted || !shifts) return 0;
        // -1 marks a row that was never converted, which the evening out at the end passes over.
        for (uint32_t i = 0; i < f.length; ++i) shifts.get()[i] = -1;
    }
    // Samples that are neither the image's bit count nor bytes are unpacked here.
    Block<BYTE> unpacked = Allocate<BYTE>(rowSamples);
    if (!unpacked) return 0;

    const int imageBits = image.info->biBitCount;
    for (uint32_t first = 0; first < f.length; first += bandHeight) {
        // The last band may be shorter: 100 rows in bands of 64 give 64 and then 36.
        const uint32_t rows = bandHeight < f.length - first ? bandHeight : f.length - first;
        size_t bandStride;
        if (!tiled) {
            const tmsize_t want = static_cast<tmsize_t>(rowBytes * rows);
            const tmsize_t got =
                TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, first, 0), bandBuffer.get(), want);
            // An unreadable strip ends the reading but not the decode: the rows before it are kept
            // and the result is still 1. A bad tile, by contrast, fails the whole image.
            if (got < 0) break;
            // A strip shorter than it should be must not leave the last strip's rows behind.
            if (got < want) memset(bandBuffer.get() + got, 0, static_cast<size_t>(want - got));
            bandStride = static_cast<size_t>(rowBytes);
        } else {
            unsigned k = 0;
            for (uint32_t x = 0; x < f.width; x += tileWidth, ++k) {
                if (TIFFReadTile(tif, tileBuffer.get(), x, first, 0, 0) < 0) return 0;
                // Tile k begins k * tileRow bytes into the row, and the last one is cut at the
                // scanline. With a scanline of 1000 and tile rows of 256, tile 3 starts at 768 and
                // gives 232 bytes.
                const unsigned long long offset = k * tileRow;
                if (offset >= scanline) break;
                const size_t bytes = static_cast<size_t>(offset + tileRow > scanline ? scanline - offset : tileRow);
                TiffCodec::CopyRows(bandBuffer.get() + offset, tileBuffer.get(), rows, bytes,
                                    static_cast<size_t>(scanline), static_cast<size_t>(tileRow));
            }
            bandStride = static_cast<size_t>(scanline);
        }

        for (uint32_t i = 0; i < rows; ++i) {
            const uint32_t y = first + i;
            const int storedY = static_cast<int>(f.length - 1 - y);
            const BYTE* source = bandBuffer.get() + bandStride * i;
            int sourceBits = f.bits;
            size_t sourceBytes = static_cast<size_t>(rowBytes);
            if (sixteen) {
                BYTE* out = converted.get();
                const BYTE* in = source;
                if (tiled) {
                    for (size_t k = 0; k < rowSamples; ++k) {
                        uint16_t v;
                        // memcpy, because a row may start at an odd address; libtiff has already
                        // put the samples in the machine's byte order.
                        memcpy(&v, in + 2 * k, 2);
                        out[k] = static_cast<BYTE>(v >> 8);
                    }
                } else {
                    BYTE top = 0;
                    for (size_t k = 0; k < rowSamples; ++k) {
                        uint16_t v;
                        memcpy(&v, in + 2 * k, 2);
                        if ((v >> 8) > top) top = static_cast<BYTE>(v >> 8);
                    }
                    // The highest byte in the row decides how far its samples can move up. A top
                    // of 0x0F has 4 leading zeros, so 0x0FF0 is shifted right by 4 and becomes
                    // 0xFF. With a top of 0 the low bytes are kept as they are. No sample loses
                    // high bits in the cast, since none exceeds the top.
                    const int s = top ? LeadingZeros8(top) : 8;
                    for (size_t k = 0; k < rowSamples; ++k) {
                        uint16_t v;
                        memcpy(&v, in + 2 * k, 2);
                        out[k] = static_cast<BYTE>(v >> (8 - s));
                    }
                    shifts.get()[storedY] = s;
                }
                source = out;
                sourceBits = 8;
                sourceBytes = rowSamples;
            }

            BYTE* stored = image.RowPointer(storedY);
            if (f.samples == 1) {
                if (wide) {
                    TiffCodec::ExpandPaletteBits(stored, source, f.width, f.bits, wideTable.get());
                } else if (sourceBits == imageBits) {
                    memcpy(stored, source, sourceBytes < image.stride ? sourceBytes : image.stride);
                } else {
                    // The image has 8 bits a pixel in this case, so each sample gets a byte of its
                    // own.
                    TiffCodec::UnpackSamples(stored, source, f.width, sourceBits);
                }
                continue;
            }
            const BYTE* samples = source;
            if (sourceBits != 8) {
                TiffCodec::UnpackSamples(unpacked.get(), source, static_cast<unsigned>(rowSamples), sourceBits);
                samples = unpacked.get();
            }
            // Alpha below 8 bits is spread over the whole byte range.
            const int alphaBits = sourceBits < 8 ? sourceBits : 8;
            // 4-bit alpha is multiplied by 17, so 15 becomes 255; full bytes are multiplied by 1.
            const unsigned alphaScale = 255u / ((1u << alphaBits) - 1);
            if (f.samples == 2) {
                // Decode makes the alpha plane beforehand only for 8-bit samples; other depths
                // rely on this call.
                if (!image.AlphaCreate()) return 0;
                for (uint32_t x = 0; x < f.width; ++x) {
                    image.SetPixelIndex(static_cast<int>(x), storedY, samples[2 * x]);
                    image.AlphaSet(static_cast<int>(x), storedY, static_cast<BYTE>(samples[2 * x + 1] * alphaScale));
                }
                continue;
            }
            // Happens at the first Lab row, as the image has 24 bits from then on. Creating it
            // anew replaces the bitmap, so the resolution is carried over, the alpha plane made
            // again and the row pointer fetched again.
            if (image.info->biBitCount != 24) {
                const LONG resX = image.info->biXPelsPerMeter;
                const LONG resY = image.info->biYPelsPerMeter;
                if (!image.Create(static_cast<int>(f.width), static_cast<int>(f.length), 24)) return 0;
                image.info->biXPelsPerMeter = resX;
                image.info->biYPelsPerMeter = resY;
                if (f.samples == 4 && !image.AlphaCreate()) return 0;
                stored = image.RowPointer(storedY);
            }
            for (uint32_t x = 0; x < f.width; ++x) {
                const BYTE* p = samples + static_cast<size_t>(f.samples) * x;
                // Lightness is an unsigned byte, but a and b are signed: a byte of 0xFF means -1.
                image.SetPixelRGB(static_cast<int>(x), storedY,
                                  LabToRgb(p[0], static_cast<signed char>(p[1]), static_cast<signed char>(p[2])));
                if (f.samples == 4) image.AlphaSet(static_cast<int>(x), storedY, static_cast<BYTE>(p[3] * alphaScale));
            }
        }
    }

    // Rows with a larger shift were brightened more than the others. Bringing each down to the
    // least shift makes their levels comparable again: with shifts of 2 and 4, the second row goes
    // right by 2.
    if (sixteen && !tiled && f.samples == 1) {
        int least = 9;
        for (uint32_t i = 0; i < f.length; ++i) {
            const int s = shifts.get()[i];
            if (s >= 0 && s < least) least = s;
        }
        for (uint32_t i = 0; i < f.length; ++i) {
            const int s = shifts.get()[i];
            // Also passes over the rows marked -1, as least is never below 0.
            if (s <= least) continue;
            BYTE* row = image.RowPointer(static_cast<int>(i));
            for (uint32_t x = 0; x < f.width; ++x) row[x] = static_cast<BYTE>(row[x] >> (s - least));
        }
    }
    // Comes last because a quarter turn swaps width and height, which the loops above take from
    // the file's fields.
    ApplyOrientation(image, f.orientation);
    return 1;
}

}  // namespace

// The caller closes the handle with TIFFClose and must keep the File alive until then, because
// libtiff holds only the pointer.
TIFF* TiffClientOpenStream(File* stream, const char* name, const char* mode) {
    // libtiff's messages would go to stderr or a message box; neither is wanted.
    TIFFSetWarningHandler(NoOp);
    // Both handlers apply to the whole process, not to this file alone, and stay set after it is
    // closed.
    TIFFSetErrorHandler(NoOp);
    return TIFFClientOpen(name, mode, static_cast<thandle_t>(stream), TiffStreamRead, TiffStreamWrite,
                          TiffStreamSeek, TiffStreamClose, TiffStreamSize, TiffStreamMap, TiffStreamUnmap);
}

TIFF* TiffOpenStream(File* stream, const char* mode) { return TiffClientOpenStream(stream, "TIFF IMAGE", mode); }

namespace TiffCodec {

// The skips are distances from one row start to the next, not gaps. They may exceed bytes, as they
// do for a tile cut at the right edge.
void CopyRows(BYTE* destination, const BYTE* source, unsigned rows, size_t bytes, size_t destinationSkip,
              size_t sourceSkip) {
    for (unsigned i = 0; i < rows; ++i, destination += destinationSkip, source += sourceSkip) {
        memcpy(destination, source, bytes);
    }
}

// Writes one byte per sample and keeps the 8 highest bits of deeper ones. Samples below 8 bits are
// not scaled: a 4-bit 15 stays 15, as a palette index must.
void UnpackSamples(BYTE* destination, const BYTE* source, unsigned count, int bits) {
    switch (bits) {
    case 8:
        memcpy(destination, source, count);
        return;
    case 16:
        for (unsigned i = 0; i < count; ++i) {
            uint16_t v;
            memcpy(&v, source + 2 * static_cast<size_t>(i), 2);
            destination[i] = static_cast<BYTE>(v >> 8);
        }
        return;
    case 24:
        // The third byte is the highest one in little-endian order.
        for (unsigned i = 0; i < count; ++i) destination[i] = source[3 * static_cast<size_t>(i) + 2];
        return;
    case 32:
        for (unsigned i = 0; i < count; ++i) {
            uint32_t v;
            memcpy(&v, source + 4 * static_cast<size_t>(i), 4);
            destination[i] = static_cast<BYTE>(v >> 24);
        }
        return;
    default:
        break;
    }
    // Depths outside 1 to 32 leave the destination as it was.
    if (bits <= 0 || bits > 32) return;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned v = BitsAt(source, static_cast<unsigned long long>(i) * bits, bits);
        // A 12-bit 0xABC is shifted by 4 and becomes 0xAB.
        destination[i] = static_cast<BYTE>(bits <= 8 ? v : v >> (bits - 8));
    }
}

// Writes three bytes per pixel, blue first. The index is not checked, so the palette must have 1
// << bits entries, which is what BuildPalette allocates for a wide one.
void ExpandPaletteBits(BYTE* destination, const BYTE* source, unsigned count, int bits, const RGBQUAD* palette) {
    for (unsigned i = 0; i < count; ++i, destination += 3) {
        unsigned index;
        if (bits == 16) {
            uint16_t v;
            memcpy(&v, source + 2 * static_cast<size_t>(i), 2);
            index = v;
        } else if (bits == 24) {
            const BYTE* p = source + 3 * static_cast<size_t>(i);
            index = p[0] | (p[1] << 8) | (p[2] << 16);
        } else {
            // At 12 bits pixel 1 starts at bit 12, in the middle of byte 1.
            index = BitsAt(source, static_cast<unsigned long long>(i) * bits, bits);
        }
        destination[0] = palette[index].rgbBlue;
        destination[1] = palette[index].rgbGreen;
        destination[2] = palette[index].rgbRed;
    }
}

int Decode(File* stream, Dib& image) {
    if (!stream) return 0;
    std::unique_ptr<TIFF, TiffCloser> tif(TiffOpenStream(stream, "rb"));
    if (!tif || !TIFFSetDirectory(tif.get(), 0)) return 0;

    Fields f;
    TIFF* t = tif.get();
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.length);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetField(t, TIFFTAG_ORIENTATION, &f.orientation);
    uint16_t resolutionUnit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &resolutionUnit);

    const bool rgba = IsRgbaPhotometric(f.photometric);
    // The own path handles samples of 1 to 32 bits and at most 128 bits a pixel.
    if (!rgba && (f.bits == 0 || f.bits > 32 || f.samples == 0 ||
                  static_cast<unsigned>(f.samples) * f.bits > 128))
        return 0;
    // Keeps the wide table at 2^24 entries or fewer, which is 64 MiB at 4 bytes each.
    if (f.photometric == PHOTOMETRIC_PALETTE && f.bits > 24) return 0;
    if (f.width > INT_MAX || f.length > INT_MAX) return 0;
    // DecodeOwn moves on by this many rows at a time, and with 0 its loop would never end.
    if (f.rowsPerStrip == 0) f.rowsPerStrip = f.length;
    if (f.length < f.rowsPerStrip) {
        f.rowsPerStrip = f.length;
        // libtiff is told as well, so that its strip sizes follow the same value.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
    }

    // Must come before the resolution is stored, since that goes into the new image's header.
    if (!image.Create(static_cast<int>(f.width), static_cast<int>(f.length), rgba ? 24 : OwnBitCount(f))) return 0;

    float resolution;
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &resolution))
        image.info->biXPelsPerMeter = PixelsPerMeter(resolution, resolutionUnit);
    if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &resolution))
        image.info->biYPelsPerMeter = PixelsPerMeter(resolution, resolutionUnit);
    // DecodeRgba sets alpha without making the plane, so it has to exist before either path
    // starts.
    if ((f.samples == 4 || (f.samples == 2 && f.bits == 8)) && !image.AlphaCreate()) return 0;

    return rgba ? DecodeRgba(t, f, image) : DecodeOwn(t, f, image);
}

}  // namespace TiffCodec
