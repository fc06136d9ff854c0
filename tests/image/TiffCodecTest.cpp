/*
 * Checks TIFF reading over sample depths, colour models, strips and tiles, compression,
 * orientation and resolution, and the handling of broken files. A TiffSpec describes the picture
 * and holds its rows top-down, MakeTiff writes it as a file, and Decode reads it back into a Dib.
 * Palette pictures are compared by index through IndexAt, which turns the row number over, and
 * colour ones by packed 0xRRGGBB values from PixelAt. The last test calls the sample unpacking
 * directly on small byte arrays.
 */
#include "image/TiffCodec.h"

#include <gtest/gtest.h>

#include <cstring>

#include <tiffio.h>

#include "foundation/File.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::TiffSpec;

// GuardedBytes comes first so that the stream never outlives the bytes attached to it, and so that
// a reader running off the end of the file faults at once.
int Decode(const Bytes& bytes, Dib& image) {
    fixtures::GuardedBytes guarded(bytes);
    MemoryFile stream;
    stream.Attach(guarded.data(), guarded.size());
    return TiffCodec::Decode(&stream, image);
}

// One byte for each pixel with the remaining fields at their defaults, so tests change just what
// they are about. The step of 7 is odd, so 256 pixels in a row all differ, and misplaced rows or
// tiles are noticed.
TiffSpec Grey8(uint32_t w, uint32_t h) {
    TiffSpec s;
    s.width = w;
    s.height = h;
    s.rows.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < s.rows.size(); ++i) s.rows[i] = static_cast<uint8_t>(i * 7 + 3);
    return s;
}

// Display-order index (y from the top) of a palette image.
int IndexAt(const Dib& image, int x, int y) { return image.PaletteIndexAt(x, image.Height() - 1 - y); }

TEST(TiffCodec, GreyPhotometricsAndPalettes) {
    for (uint16_t photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE}) {
        TiffSpec s = Grey8(9, 5);
        s.photometric = photometric;
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, 8);
        // The stored index is the same for both photometrics, and the palette carries the
        // difference. With white at zero, entry 200 is 255 - 200 = 55, so the palette is not the
        // identity and IsGrayScale must give 0.
        const bool black = photometric == PHOTOMETRIC_MINISBLACK;
        EXPECT_EQ(image.IsGrayScale(), black ? 1 : 0);
        EXPECT_EQ(image.GetPalette()[0].rgbRed, black ? 0 : 255);
        EXPECT_EQ(image.GetPalette()[200].rgbGreen, black ? 200 : 55);
        int wrong = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
                if (IndexAt(image, x, y) != s.rows[y * 9 + x]) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TiffCodec, NarrowGreyDepths) {
    struct Case {
        uint16_t bits, photometric;
        int bitCount;
        std::vector<BYTE> levels;
    };
    // Depths 2 and 3 are widened to 8 bits, while 1 and 4 keep their own. Levels are i * 255 /
    // (2^bits - 1) rounded down: for 3 bits, 255 / 7 gives 36 and 510 / 7 gives 72. With white at
    // zero they are taken from 255, so entry 1 at 4 bits is 255 - 17 = 238.
    const Case cases[] = {{1, PHOTOMETRIC_MINISBLACK, 1, {0, 255}},
                          {1, PHOTOMETRIC_MINISWHITE, 1, {255, 0}},
                          {2, PHOTOMETRIC_MINISBLACK, 8, {0, 85, 170, 255}},
                          {4, PHOTOMETRIC_MINISBLACK, 4, {0, 17, 34}},
                          {4, PHOTOMETRIC_MINISWHITE, 4, {255, 238}},
                          {3, PHOTOMETRIC_MINISBLACK, 8, {0, 36, 72}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "/" << c.photometric);
        TiffSpec s;
        s.width = 13;
        s.height = 3;
        s.bits = c.bits;
        s.photometric = c.photometric;
        s.rows.resize(fixtures::TiffRowBytes(s) * 3);
        for (size_t i = 0; i < s.rows.size(); ++i) s.rows[i] = static_cast<uint8_t>(i * 37 + 11);
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, c.bitCount);
        for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(image.GetPalette()[i].rgbBlue, c.levels[i]) << i;
        const size_t rowBytes = fixtures::TiffRowBytes(s);
        int wrong = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 13; ++x) {
                int want = 0;
                // The expected sample is gathered bit by bit, highest bit first, because a 3-bit
                // sample can cross a byte edge: x = 2 uses bits 6, 7 and 8, the last two of byte 0
                // and the first of byte 1.
                for (int b = 0; b < c.bits; ++b) {
                    const int bit = x * c.bits + b;
                    want = (want << 1) | ((s.rows[rowBytes * y + bit / 8] >> (7 - bit % 8)) & 1);
                }
                if (IndexAt(image, x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TiffCodec, SixteenBitGreyIsScaledToItsRange) {
    for (unsigned top : {4095u, 65535u}) {
        TiffSpec s;
        s.width = 6;
        s.height = 4;
        s.bits = 16;
        // One row to a strip makes the range depend on the whole picture. With a top of 4095 the
        // first strip reaches just 4095 * 5 / 23 = 890, so a range taken from that strip alone
        // would scale the picture wrongly.
        s.rowsPerStrip = 1;
        std::vector<uint16_t> values;
        for (int i = 0; i < 24; ++i) values.push_back(static_cast<uint16_t>(top * i / 23));
        s.rows.resize(48);
        memcpy(s.rows.data(), values.data(), 48);
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, 8);
        // The largest value sets the shift: 4095 needs 12 bits and moves down by 4, 65535 needs 16
        // and moves down by 8, so both end at 255.
        const int shift = top == 4095 ? 4 : 8;
        int wrong = 0;
        for (int i = 0; i < 24; ++i)
            if (IndexAt(image, i % 6, i / 6) != values[i] >> shift) ++wrong;
        EXPECT_EQ(wrong, 0) << top;
    }
    // Big-endian files arrive in the machine's order too.
    TiffSpec be;
    be.width = 2;
    be.height = 1;
    be.bits = 16;
    be.bigEndian = true;
    // The largest value uses all 16 bits, so the shift is 8 and the high bytes 0x12 and 0xFF are
    // expected. Without the byte swap the samples would be read as 0x0012 and 0x00FF.
    const uint16_t v[2] = {0x1200, 0xFF00};
    be.rows.resize(4);
    memcpy(be.rows.data(), v, 4);
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(be), image), 1);
    EXPECT_EQ(IndexAt(image, 0, 0), 0x12);
    EXPECT_EQ(IndexAt(image, 1, 0), 0xFF);
}

TEST(TiffCodec, PaletteColourMaps) {
    for (bool wideValues : {true, false}) {
        TiffSpec s = Grey8(4, 2);
        s.photometric = PHOTOMETRIC_PALETTE;
        for (int i = 0; i < 256; ++i) {
            // Colour maps should span 16 bits, but some hold plain 8-bit values. i * 257 spreads 0
            // to 255 over 0 to 65535, and both forms must give the same red and green. The narrow
            // map has no value above 255.
            s.colormapRed.push_back(static_cast<uint16_t>(wideValues ? i * 257 : i));
            s.colormapGreen.push_back(static_cast<uint16_t>(wideValues ? 65535 - i * 257 : 255 - i));
            s.colormapBlue.push_back(static_cast<uint16_t>(wideValues ? 32768 : 128));
        }
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, 8);
        const RGBQUAD e = image.GetPalette()[10];
        EXPECT_EQ(e.rgbRed, 10);
        EXPECT_EQ(e.rgbGreen, 245);
        // A wide entry is scaled with rounding down: 32768 * 255 / 65535 is 127.5 and gives 127. A
        // narrow 128 is taken as it is.
        EXPECT_EQ(e.rgbBlue, wideValues ? 32768 * 255 / 65535 : 128);
        EXPECT_EQ(IndexAt(image, 1, 0), s.rows[1]);
    }
}

TEST(TiffCodec, SixteenBitPaletteExpandsToColour) {
    TiffSpec s;
    s.width = 3;
    s.height = 2;
    s.bits = 16;
    s.photometric = PHOTOMETRIC_PALETTE;
    for (int i = 0; i < 65536; ++i) {
        s.colormapRed.push_back(static_cast<uint16_t>(i));
        s.colormapGreen.push_back(static_cast<uint16_t>((i * 7) & 0xFFFF));
        s.colormapBlue.push_back(static_cast<uint16_t>(65535 - i));
    }
    const uint16_t indexes[6] = {0, 1000, 65535, 300, 40000, 12345};
    s.rows.resize(12);
    memcpy(s.rows.data(), indexes, 12);
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    // 65536 palette entries do not fit an 8-bit Dib, so each index is looked up and the picture
    // becomes 24-bit colour.
    EXPECT_EQ(image.info->biBitCount, 24);
    for (int i = 0; i < 6; ++i) {
        const unsigned k = indexes[i];
        // For index 1000, red is 1000 * 255 / 65535 = 3, green 7000 * 255 / 65535 = 27 and blue
        // 64535 * 255 / 65535 = 251. The mask repeats the wrap in the green map: 40000 * 7 becomes
        // 17856.
        const uint32_t want = ((k * 255 / 65535) << 16) | ((((k * 7) & 0xFFFF) * 255 / 65535) << 8) |
                              ((65535 - k) * 255 / 65535);
        EXPECT_EQ(fixtures::PixelAt(image, i % 3, i / 3), want) << i;
    }
}

TEST(TiffCodec, TiledWidthNotAMultipleOfTheTile) {
    TiffSpec s = Grey8(40, 21);
    // 40 by 21 pixels need three tiles across and two down. The right-hand tiles give 8 of their
    // 16 columns and the bottom ones 5 of their 16 rows, and the rest must not reach the picture.
    s.tileWidth = 16;
    s.tileLength = 16;
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    EXPECT_EQ(image.Width(), 40);
    int wrong = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 40; ++x)
            if (IndexAt(image, x, y) != s.rows[y * 40 + x]) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// Tiled 16-bit samples keep their high byte (no scaling to the range).
TEST(TiffCodec, TiledSixteenBitGrey) {
    TiffSpec s;
    s.width = 20;
    s.height = 3;
    s.bits = 16;
    s.tileWidth = 16;
    s.tileLength = 16;
    std::vector<uint16_t> values;
    // The largest value is 59 * 50 = 2950, which tells the two rules apart: its high byte is 11,
    // while scaling to the range would shift by 4 and give 184.
    for (int i = 0; i < 60; ++i) values.push_back(static_cast<uint16_t>(i * 50));
    s.rows.resize(120);
    memcpy(s.rows.data(), values.data(), 120);
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    int wrong = 0;
    for (int i = 0; i < 60; ++i)
        if (IndexAt(image, i % 20, i / 20) != values[i] >> 8) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST(TiffCodec, CmykThroughTheRgbaReader) {
    TiffSpec s;
    s.width = 2;
    s.height = 1;
    s.samples = 4;
    s.photometric = PHOTOMETRIC_SEPARATED;
    // Zero means no ink here, the reverse of the CMYK JPEG test. The first pixel has none and must
    // be white, and the second has full black ink alone.
    s.rows = {0, 0, 0, 0, 0, 0, 0, 255};
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    EXPECT_EQ(image.info->biBitCount, 24);
    EXPECT_EQ(fixtures::PixelAt(image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(fixtures::PixelAt(image, 1, 0), 0x000000u);
}

TEST(TiffCodec, CompressedStrips) {
    for (uint16_t compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
        TiffSpec s = Grey8(33, 17);
        s.compression = compression;
        // 17 rows in strips of 5 make four strips, and the last holds just two rows. The first
        // pixel and the last one are checked, so both ends of the strip sequence are covered.
        s.rowsPerStrip = 5;
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1) << compression;
        EXPECT_EQ(IndexAt(image, 32, 16), s.rows[16 * 33 + 32]);
        EXPECT_EQ(IndexAt(image, 0, 0), s.rows[0]);
    }
}

// Orientation turns the own path's picture upright: for each value, where the
// file's first stored pixel ends up in the decoded picture.
TEST(TiffCodec, OrientationIsApplied) {
    // A 2 x 3 file with pixel values 1..6 in file order.
    struct Case {
        uint16_t orientation;
        int width, height;
        std::vector<int> picture;  // display order, top row first
    };
    // Orientations 5 to 8 swap width and height. For 6, a quarter turn clockwise, the file rows 1
    // 2, 3 4 and 5 6 become 5 3 1 above 6 4 2.
    const Case cases[] = {
        {1, 2, 3, {1, 2, 3, 4, 5, 6}}, {2, 2, 3, {2, 1, 4, 3, 6, 5}}, {3, 2, 3, {6, 5, 4, 3, 2, 1}},
        {4, 2, 3, {5, 6, 3, 4, 1, 2}}, {5, 3, 2, {1, 3, 5, 2, 4, 6}}, {6, 3, 2, {5, 3, 1, 6, 4, 2}},
        {7, 3, 2, {6, 4, 2, 5, 3, 1}}, {8, 3, 2, {2, 4, 6, 1, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        TiffSpec s;
        s.width = 2;
        s.height = 3;
        s.orientation = c.orientation;
        s.rows = {1, 2, 3, 4, 5, 6};
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
        ASSERT_EQ(image.Width(), c.width);
        ASSERT_EQ(image.Height(), c.height);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(IndexAt(image, i % c.width, i / c.width), c.picture[i]) << i;
    }
}

TEST(TiffCodec, RgbThroughTheRgbaReaderWithResolution) {
    TiffSpec s;
    s.width = 5;
    s.height = 3;
    s.samples = 3;
    s.photometric = PHOTOMETRIC_RGB;
    s.rows = fixtures::PhotoPixels(5, 3, 1);
    s.resolution = true;
    // The default unit is per inch: 300 / 0.0254 gives 11811 and 150 gives 5905.5, rounded to
    // 5906. Different values show that the directions are not mixed up.
    s.xResolution = 300;
    s.yResolution = 150;
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    EXPECT_EQ(image.info->biBitCount, 24);
    // Three samples carry no alpha, so the Dib must not claim any, even though the pixels come
    // through a reader that works with four channels.
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.info->biXPelsPerMeter, 11811);
    EXPECT_EQ(image.info->biYPelsPerMeter, 5906);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = s.rows.data() + (y * 5 + x) * 3;
            EXPECT_EQ(fixtures::PixelAt(image, x, y), static_cast<uint32_t>((p[0] << 16) | (p[1] << 8) | p[2]));
        }

    s.resolutionUnit = RESUNIT_CENTIMETER;
    s.xResolution = 118.11f;
    Dib cm;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), cm), 1);
    EXPECT_EQ(cm.info->biXPelsPerMeter, 11831);
}

TEST(TiffCodec, RgbaKeepsItsAlpha) {
    TiffSpec s;
    s.width = 2;
    s.height = 1;
    s.samples = 4;
    s.extraSamples = 1;
    s.photometric = PHOTOMETRIC_RGB;
    s.rows = {255, 0, 0, 255, 0, 0, 0, 0};
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    ASSERT_TRUE(image.AlphaIsValid());
    // The picture is one row high, so row 0 is both top and bottom and no turning over is needed.
    EXPECT_EQ(image.AlphaGet(0, 0), 255);
    EXPECT_EQ(image.AlphaGet(1, 0), 0);
    EXPECT_EQ(fixtures::PixelAt(image, 0, 0), 0xFF0000u);
}

TEST(TiffCodec, GreyWithAlpha) {
    TiffSpec s;
    s.width = 3;
    s.height = 1;
    s.samples = 2;
    s.extraSamples = 1;
    // Pairs of level and alpha. The level 20 must stay 20 beside an alpha of 128, not be
    // multiplied by it, and the alpha goes to its own plane.
    s.rows = {10, 255, 20, 128, 30, 0};
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    EXPECT_EQ(image.info->biBitCount, 8);
    EXPECT_EQ(IndexAt(image, 1, 0), 20);
    EXPECT_EQ(image.AlphaGet(1, 0), 128);
    EXPECT_EQ(image.AlphaGet(2, 0), 0);
}

TEST(TiffCodec, JpegCompressedYCbCrReads) {
    TiffSpec s;
    s.width = 32;
    s.height = 16;
    s.samples = 3;
    s.photometric = PHOTOMETRIC_YCBCR;
    s.compression = COMPRESSION_JPEG;
    s.rowsPerStrip = 16;
    s.jpegQuality = 95;
    // The rows hold red, green and blue, with the change of colour at column 16. That is a block
    // edge even where chroma is halved, so the two halves do not bleed into each other.
    for (int i = 0; i < 32 * 16; ++i) {
        s.rows.push_back(i % 32 < 16 ? 200 : 20);
        s.rows.push_back(60);
        s.rows.push_back(i % 32 < 16 ? 30 : 220);
    }
    const Bytes file = fixtures::MakeTiff(s);
    // Stops here when the fixture gave no file, so that the decoder is not blamed for it.
    ASSERT_FALSE(file.empty());
    Dib image;
    ASSERT_EQ(Decode(file, image), 1);
    EXPECT_EQ(image.info->biBitCount, 24);
    // Columns 4 and 28 lie well inside their halves. Red is the top byte of the packed value and
    // blue the lowest, and the tolerance of 8 covers the JPEG loss.
    const uint32_t left = fixtures::PixelAt(image, 4, 8), right = fixtures::PixelAt(image, 28, 8);
    EXPECT_NEAR(static_cast<int>(left >> 16), 200, 8);
    EXPECT_NEAR(static_cast<int>(left & 255), 30, 8);
    EXPECT_NEAR(static_cast<int>(right >> 16), 20, 8);
    EXPECT_NEAR(static_cast<int>(right & 255), 220, 8);
}

TEST(TiffCodec, CieLab) {
    TiffSpec s;
    s.width = 3;
    s.height = 1;
    s.samples = 3;
    s.photometric = PHOTOMETRIC_CIELAB;
    s.rows = {255, 0, 0, 0, 0, 0, 128, 0, 0};
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeTiff(s), image), 1);
    EXPECT_EQ(image.info->biBitCount, 24);
    // The lightest and darkest pixels are held to the exact results of the conversion, 0xFFFEFE
    // and 0x080808, not to pure white and black, so a change in its arithmetic shows up here.
    EXPECT_EQ(fixtures::PixelAt(image, 0, 0), 0xFFFEFEu);
    EXPECT_EQ(fixtures::PixelAt(image, 1, 0), 0x080808u);
}

// A strip that cannot be decoded ends the reading; the rows it should have
// given are black, not whatever the heap or the last strip held.
TEST(TiffCodec, ShortStripIsZeroFilled) {
    TiffSpec s = Grey8(8, 8);
    // Eight rows in strips of four make exactly two strips, which the count check below relies on.
    s.rowsPerStrip = 4;
    // 0xAA cannot be confused with the zero fill, so rows left over from the first strip would be
    // seen.
    for (uint8_t& b : s.rows) b = 0xAA;
    Bytes file = fixtures::MakeTiff(s);
    // Point the second strip (StripOffsets, tag 273) past the end of the file.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(file[at] | (file[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // Bytes 4 to 7 of a TIFF header give the offset of the directory. It starts with a two-byte
    // count, followed by entries of 12 bytes: tag, type, count and value.
    const uint32_t dirOffset = u32(4);
    const unsigned entries = u16(dirOffset);
    size_t second = 0;
    for (unsigned i = 0; i < entries; ++i) {
        const size_t e = dirOffset + 2 + 12 * i;
        if (u16(e) != 273) continue;
        ASSERT_EQ(u16(e + 2), 4u);  // LONG offsets
        ASSERT_EQ(u32(e + 4), 2u);
        // Two offsets of four bytes do not fit the four-byte value field, so that field points to
        // an array, and the second strip's offset is four bytes into it.
        second = u32(e + 8) + 4;
    }
    ASSERT_NE(second, 0u);
    // Changing the highest byte moves the strip to about 2 GB, far past the end of this small
    // file, while the value stays positive as a signed 32-bit number.
    file[second + 3] = 0x7F;
    Dib image;
    // The decode must still succeed: the first strip is kept and the lost one turns black.
    ASSERT_EQ(Decode(file, image), 1);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(IndexAt(image, 3, y), 0xAA) << y;
    for (int y = 4; y < 8; ++y) EXPECT_EQ(IndexAt(image, 3, y), 0) << y;
}

TEST(TiffCodec, RefusedFiles) {
    Dib image;
    EXPECT_EQ(TiffCodec::Decode(nullptr, image), 0);
    // A well-formed little-endian header whose directory, at offset 8, has no entries.
    EXPECT_EQ(Decode(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0}, image), 0);
    // A big-endian header that puts the directory at 0x01020304, far outside these twelve bytes.
    EXPECT_EQ(Decode(Bytes{'M', 'M', 0, 42, 1, 2, 3, 4, 5, 6, 7, 8}, image), 0);
    TiffSpec s = Grey8(4, 4);
    s.bits = 64;
    // Eight bytes a sample make the rows complete for 64 bits, so the refusal is due to the depth
    // and not to missing data.
    s.rows.assign(4 * 4 * 8, 1);
    EXPECT_EQ(Decode(fixtures::MakeTiff(s), image), 0);
}

TEST(TiffCodec, UnpackSamples) {
    // 0x1B holds 0, 1, 2 and 3, and the top two bits of 0xC0 give the fifth sample, 3. Samples
    // narrower than 8 bits keep their value.
    const BYTE twoBit[] = {0x1B, 0xC0};
    BYTE out[5];
    TiffCodec::UnpackSamples(out, twoBit, 5, 2);
    EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{0, 1, 2, 3, 3}));
    const BYTE twelve[] = {0xAB, 0xCD, 0xEF};  // 0xABC, 0xDEF
    // Wider samples keep their top 8 bits. The second one starts in the middle of a byte: 0xDEF
    // gives 0xDE.
    TiffCodec::UnpackSamples(out, twelve, 2, 12);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xDE);
    const uint32_t words[2] = {0x12345678u, 0xFEDCBA98u};
    // 32-bit samples are read as whole words in the machine's order. Taking the first byte in
    // memory would give 0x78 instead of 0x12 on a little-endian machine.
    TiffCodec::UnpackSamples(out, reinterpret_cast<const BYTE*>(words), 2, 32);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0xFE);
}

}  // namespace
