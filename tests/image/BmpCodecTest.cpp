/*
 * Checks the BMP decoder by building small files in memory and comparing the decoded Dib with the
 * bytes that went in. A test fills a BmpSpec, MakeBmp turns it into file bytes, and Decode feeds
 * them to the codec through a MemoryFile, 1 meaning success and 0 refusal. Palette and Rows supply
 * predictable colours and pixel bytes, so expected values can be worked out by hand. Rows run from
 * the bottom of the picture upwards both in an ordinary file and in the Dib, which lets RowsEqual
 * compare them one for one.
 */
#include "image/BmpCodec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/File.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"

namespace {

using fixtures::BmpSpec;
using fixtures::BmpStride;
using fixtures::Bytes;
using fixtures::MakeBmp;

int Decode(const Bytes& bytes, Dib& image) {
    fixtures::GuardedBytes guarded(bytes);
    MemoryFile stream;
    stream.Attach(guarded.data(), guarded.size());
    return BmpCodec::Decode(&stream, image);
}

// Entry i gets blue i, green 2i and red 255 - i, each cut to a byte: entry 200 is blue 200, green
// 144 (400 - 256) and red 55. The reserved byte is nonzero so that a decoder copying it through
// would be noticed.
std::vector<RGBQUAD> Palette(int n) {
    std::vector<RGBQUAD> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i * 2), static_cast<BYTE>(255 - i), 0x77};
    return out;
}

// Fills whole strides, padding included, with bytes that step by 13 modulo 256; the seed varies
// the data between tests.
Bytes Rows(int width, int height, int bpp, unsigned seed) {
    Bytes out(static_cast<size_t>(BmpStride(width, bpp)) * height);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 13 + seed);
    return out;
}

// The pixel bytes of every stored row (padding left out, which the file may fill freely).
bool RowsEqual(const Dib& image, const Bytes& fileRows, int bpp, bool flipped) {
    const int w = image.Width(), h = image.Height();
    const size_t fileStride = BmpStride(w, bpp);
    // Rounds the pixel bits up to whole bytes: 13 one-bit pixels need (13 + 7) / 8 = 2 of the 4
    // stride bytes. The unused low bits of a last partial byte are compared as well.
    const size_t used = (static_cast<size_t>(w) * bpp + 7) / 8;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = fileRows.data() + fileStride * (flipped ? h - 1 - y : y);
        if (memcmp(image.RowPointer(y), src, used) != 0) return false;
    }
    return true;
}

TEST(BmpCodec, DecodesUncompressedDepthsRowForRow) {
    for (int bpp : {1, 4, 8, 24}) {
        SCOPED_TRACE(bpp);
        BmpSpec s;
        s.width = 13;
        s.height = 5;
        s.bitCount = bpp;
        s.xPelsPerMeter = 3780;
        s.yPelsPerMeter = 2835;
        if (bpp <= 8) s.palette = Palette(1 << bpp);
        s.pixels = Rows(13, 5, bpp, bpp);
        Dib image;
        ASSERT_EQ(Decode(MakeBmp(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, bpp);
        EXPECT_EQ(image.Width(), 13);
        EXPECT_EQ(image.Height(), 5);
        EXPECT_EQ(image.info->biXPelsPerMeter, 3780);
        EXPECT_EQ(image.info->biYPelsPerMeter, 2835);
        EXPECT_TRUE(RowsEqual(image, s.pixels, bpp, false));
        if (bpp <= 8) {
            const RGBQUAD last = image.GetPalette()[(1 << bpp) - 1];
            EXPECT_EQ(last.rgbBlue, (1 << bpp) - 1);
            EXPECT_EQ(last.rgbReserved, 0);  // the file's reserved bytes are not kept
        }

        // The same rows written top-down decode to the same picture.
        BmpSpec t = s;
        t.height = -5;
        t.pixels.clear();
        const size_t stride = BmpStride(13, bpp);
        // Appends rows 4 to 0, so the file begins with the picture's top row and the decoder has
        // to reverse the order to match s.pixels again.
        for (int y = 4; y >= 0; --y)
            t.pixels.insert(t.pixels.end(), s.pixels.begin() + stride * y, s.pixels.begin() + stride * (y + 1));
        Dib topDown;
        ASSERT_EQ(Decode(MakeBmp(t), topDown), 1);
        EXPECT_EQ(topDown.Height(), 5);
        EXPECT_TRUE(RowsEqual(topDown, s.pixels, bpp, false));

        // So does a packed DIB without file header.
        BmpSpec packed = s;
        // Without the file header there is no stored offset to the pixels, so their start has to
        // follow from the header and palette sizes.
        packed.fileHeader = false;
        Dib fromPacked;
        ASSERT_EQ(Decode(MakeBmp(packed), fromPacked), 1);
        EXPECT_TRUE(RowsEqual(fromPacked, s.pixels, bpp, false));
    }
}

// The OS/2 2.x header is 64 bytes; its first 40 are those of a Windows header.
TEST(BmpCodec, Os2Header) {
    BmpSpec s;
    s.headerSize = 64;
    s.width = 5;
    s.height = 3;
    s.bitCount = 8;
    s.palette = Palette(256);
    s.pixels = Rows(5, 3, 8, 4);
    for (bool fileHeader : {true, false}) {
        s.fileHeader = fileHeader;
        Dib image;
        ASSERT_EQ(Decode(MakeBmp(s), image), 1);
        // Entry 3 has red 255 - 3 = 252. A palette read from offset 40 instead of 64 would take
        // this entry from bytes 52 to 55, still inside the header.
        EXPECT_EQ(image.GetPalette()[3].rgbRed, 252);
        EXPECT_TRUE(RowsEqual(image, s.pixels, 8, false));
    }
}

TEST(BmpCodec, PaletteSizes) {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.bitCount = 8;
    s.clrUsed = 16;
    s.palette = Palette(16);
    s.pixels = {15, 1, 0, 0, 2, 3, 0, 0};
    Dib image;
    ASSERT_EQ(Decode(MakeBmp(s), image), 1);
    // The image gets a full 256-entry palette although the file supplies 16; entry 16 shows that
    // the rest stays zero.
    EXPECT_EQ(image.info->biClrUsed, 256u);
    EXPECT_EQ(image.GetPalette()[15].rgbRed, 240);
    EXPECT_EQ(image.GetPalette()[16].rgbRed, 0);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 15);

    // A core header with three-byte palette entries.
    BmpSpec core = s;
    core.headerSize = 12;
    // A core header has no colour count, so the palette length follows from the bit depth: 256
    // entries for 8 bits.
    core.clrUsed = 0;
    core.palette = Palette(256);
    Dib fromCore;
    ASSERT_EQ(Decode(MakeBmp(core), fromCore), 1);
    EXPECT_EQ(fromCore.Width(), 2);
    EXPECT_EQ(fromCore.GetPalette()[200].rgbRed, 55);
    EXPECT_EQ(fromCore.GetPalette()[200].rgbGreen, 144);
    EXPECT_EQ(fromCore.GetPixelIndex(1, 1), 3);

    // More entries than an 8-bit image holds: the extra ones are stepped over.
    BmpSpec many = s;
    many.clrUsed = 300;
    many.palette = Palette(256);
    // The 44 surplus entries are filled with ones, so pixels read straight after entry 255 would
    // begin with 1 instead of 15.
    many.palette.resize(300, RGBQUAD{1, 1, 1, 0});
    Dib fromMany;
    ASSERT_EQ(Decode(MakeBmp(many), fromMany), 1);
    EXPECT_EQ(fromMany.GetPixelIndex(0, 0), 15);
}

TEST(BmpCodec, SixteenBitFields) {
    struct Case {
        std::vector<DWORD> masks;
        uint16_t word;
        BYTE blue, green, red;
    };
    // Channels are moved to the top of their byte with zeros below: a full 5-bit channel becomes
    // 31 * 8 = 248 and a full 6-bit one 63 * 4 = 252, so white does not reach 255. Without masks
    // the layout is 5-5-5; the masks given here widen green to 6 bits.
    const Case cases[] = {
        {{}, 0x7FFF, 248, 248, 248},
        {{}, 0x001F, 248, 0, 0},
        {{0xF800, 0x07E0, 0x001F}, 0xFFFF, 248, 252, 248},
        {{0xF800, 0x07E0, 0x001F}, 0x07E0, 0, 252, 0},
    };
    for (const Case& c : cases) {
        BmpSpec s;
        s.width = 3;
        s.height = 2;
        s.bitCount = 16;
        if (!c.masks.empty()) {
            s.compression = BI_BITFIELDS;
            s.masks = c.masks;
        }
        s.pixels.assign(8 * 2, 0);
        // Three 16-bit pixels pad to 8 bytes a row; bytes 2 and 3 are pixel (1, 0), low byte
        // first.
        s.pixels[2] = static_cast<uint8_t>(c.word);
        s.pixels[3] = static_cast<uint8_t>(c.word >> 8);
        Dib image;
        ASSERT_EQ(Decode(MakeBmp(s), image), 1);
        ASSERT_EQ(image.info->biBitCount, 24);
        const BYTE* p = image.PixelAddress24(1, 0);
        EXPECT_EQ(p[0], c.blue);
        EXPECT_EQ(p[1], c.green);
        EXPECT_EQ(p[2], c.red);
        EXPECT_EQ(image.PixelAddress24(0, 0)[0], 0);
    }
}

TEST(BmpCodec, ThirtyTwoBitsAndTheFourthByte) {
    for (bool anyAlpha : {false, true}) {
        BmpSpec s;
        s.width = 2;
        s.height = 1;
        s.bitCount = 32;
        // Fourth bytes that are all zero count as no alpha and give an opaque plane. One nonzero
        // value, here 9, makes them count as they stand, so pixel 0 then has alpha 0.
        s.pixels = {1, 2, 3, 0, 4, 5, 6, static_cast<uint8_t>(anyAlpha ? 9 : 0)};
        Dib image;
        ASSERT_EQ(Decode(MakeBmp(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, 24);
        ASSERT_TRUE(image.AlphaIsValid());
        EXPECT_EQ(image.PixelAddress24(1, 0)[2], 6);
        EXPECT_EQ(image.AlphaGet(0, 0), anyAlpha ? 0 : 255);
        EXPECT_EQ(image.AlphaGet(1, 0), anyAlpha ? 9 : 255);
    }
    // Bit fields pick bytes; no alpha plane then.
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bitCount = 32;
    s.compression = BI_BITFIELDS;
    // The masks come in the order red, green, blue. The pixel reads as 0x03020109, so red is 1,
    // green 2 and blue 3; the 9 lies under no mask and is dropped.
    s.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};
    s.pixels = {9, 1, 2, 3};
    Dib image;
    ASSERT_EQ(Decode(MakeBmp(s), image), 1);
    EXPECT_FALSE(image.AlphaIsValid());
    const BYTE* p = image.PixelAddress24(0, 0);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 1);
}

TEST(BmpCodec, Rle8) {
    BmpSpec s;
    s.width = 4;
    s.height = 3;
    s.bitCount = 8;
    s.compression = BI_RLE8;
    s.palette = Palette(256);
    s.pixels = {0x03, 0x07, 0x00, 0x00, 0x02, 0x09, 0x00, 0x01};
    Dib image;
    ASSERT_EQ(Decode(MakeBmp(s), image), 1);
    const BYTE expected[3][4] = {{7, 7, 7, 0}, {9, 9, 0, 0}, {0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, y), expected[y][x]) << x << "," << y;

    // An absolute run longer than the row stops at the row's end, and the
    // decoding goes on behind the run; a delta moves right and up.
    s.pixels = {0x00, 0x06, 1, 2, 3, 4, 5, 6, 0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x01, 0x08, 0x00, 0x01};
    Dib runs;
    ASSERT_EQ(Decode(MakeBmp(s), runs), 1);
    // Six literal bytes meet a row of four, so 5 and 6 are dropped. After the end of line the
    // position is (0, 1); the delta of 1, 1 leads to (1, 2), where a single 8 is written.
    const BYTE expected2[3][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 8, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(runs.GetPixelIndex(x, y), expected2[y][x]) << x << "," << y;
}

// RLE8 data in bitmaps of fewer bits: x counts bytes, and a 48-pixel 1-bit
// row holds 6 of them. Runs of 48 bytes used to write 48 bytes a row, over the
// next rows and past the end of the pixels.
TEST(BmpCodec, Rle8InFewerBitsStopsAtTheRowsBytes) {
    for (int bpp : {1, 4}) {
        SCOPED_TRACE(bpp);
        BmpSpec s;
        s.width = 48;
        s.height = 36;
        s.bitCount = bpp;
        s.compression = BI_RLE8;
        s.palette = Palette(bpp == 1 ? 2 : 16);
        for (int y = 0; y < 36; ++y) s.pixels.insert(s.pixels.end(), {0x30, 0x07, 0x00, 0x00});
        s.pixels.insert(s.pixels.end(), {0x00, 0x01});
        s.sizeImage = static_cast<DWORD>(s.pixels.size());
        const Bytes file = MakeBmp(s);
        // 14 bytes of file header, 40 of info header, 2 palette entries of 4 and 36 * 4 + 2 = 146
        // of codes add up to 208.
        if (bpp == 1) {
            ASSERT_EQ(file.size(), 208u);  // the file that was found to corrupt the heap
        }

        Dib image;
        ASSERT_EQ(Decode(file, image), 1);
        const int rowBytes = 48 * bpp / 8;
        ASSERT_LE(rowBytes, static_cast<int>(image.stride));
        for (int y = 0; y < 36; ++y) {
            const BYTE* row = image.RowPointer(y);
            // The whole stride is checked: at 1 bit a row has 6 data bytes in a stride of 8, and
            // the 2 padding bytes must stay zero. At 4 bits all 24 are data.
            for (int x = 0; x < static_cast<int>(image.stride); ++x)
                ASSERT_EQ(row[x], x < rowBytes ? 0x07 : 0x00) << "row " << y << " byte " << x;
        }
    }
}

TEST(BmpCodec, Rle4) {
    BmpSpec s;
    s.width = 6;
    s.height = 2;
    s.bitCount = 4;
    s.compression = BI_RLE4;
    s.palette = Palette(16);
    s.pixels = {0x05, 0x12, 0x00, 0x01};
    Dib image;
    ASSERT_EQ(Decode(MakeBmp(s), image), 1);
    const BYTE bottom[6] = {1, 2, 1, 2, 1, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(image.GetPixelIndex(x, 0), bottom[x]) << x;

    // Absolute nibbles, padded to whole words, then an end of line.
    s.pixels = {0x00, 0x03, 0xAB, 0xC0, 0x00, 0x00, 0x02, 0x44, 0x00, 0x01};
    // The first pair announces three literal nibbles, A, B and C; the low nibble of 0xC0 only
    // fills up the word and must not become a fourth pixel.
    Dib absolute;
    ASSERT_EQ(Decode(MakeBmp(s), absolute), 1);
    EXPECT_EQ(absolute.GetPixelIndex(0, 0), 0xA);
    EXPECT_EQ(absolute.GetPixelIndex(1, 0), 0xB);
    EXPECT_EQ(absolute.GetPixelIndex(2, 0), 0xC);
    EXPECT_EQ(absolute.GetPixelIndex(3, 0), 0);
    EXPECT_EQ(absolute.GetPixelIndex(0, 1), 4);
    EXPECT_EQ(absolute.GetPixelIndex(1, 1), 4);
}

TEST(BmpCodec, RefusedFiles) {
    BmpSpec good;
    good.width = 2;
    good.height = 2;
    good.bitCount = 24;
    good.pixels = Rows(2, 2, 24, 1);

    struct Case {
        const char* what;
        BmpSpec spec;
    };
    std::vector<Case> cases;
    for (int bpp : {0, 2, 3, 64}) {
        BmpSpec s = good;
        s.bitCount = bpp;
        cases.push_back({"odd bit count", s});
    }
    {
        BmpSpec s = good;
        s.compression = BI_RLE8;
        cases.push_back({"24 bits compressed", s});
    }
    {
        BmpSpec s = good;
        // With 8 bits and a full palette the depth is acceptable, which leaves the compression
        // value as the reason for refusal.
        s.bitCount = 8;
        s.compression = 7;
        s.palette = Palette(256);
        cases.push_back({"unknown compression", s});
    }
    {
        BmpSpec s = good;
        s.headerSize = 124;
        s.sizeImage = 0;
        cases.push_back({"V5 without image size", s});
    }
    {
        BmpSpec s = good;
        s.headerSize = 108;
        s.height = -2;
        s.sizeImage = 16;
        cases.push_back({"V4 top-down", s});
    }
    {
        BmpSpec s = good;
        s.headerSize = 20;
        cases.push_back({"unknown header size", s});
    }
    {
        BmpSpec s = good;
        // The product, 10^10, does not fit in 32 bits, so a cap tested on a 32-bit product would
        // judge a wrong number.
        s.width = 100000;
        s.height = 100000;
        cases.push_back({"more pixels than the cap", s});
    }
    {
        BmpSpec s = good;
        s.width = -5;
        cases.push_back({"negative width", s});
    }
    {
        BmpSpec s = good;
        // INT_MIN has no positive counterpart in a 32-bit int, so it cannot be negated like other
        // top-down heights.
        s.height = static_cast<int>(0x80000000u);
        cases.push_back({"height of INT_MIN", s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib image;
        EXPECT_EQ(Decode(MakeBmp(c.spec), image), 0);
    }

    // The V5 header decodes once its image size is filled in.
    BmpSpec v5 = good;
    v5.headerSize = 124;
    v5.sizeImage = 16;
    Dib image;
    EXPECT_EQ(Decode(MakeBmp(v5), image), 1);
    EXPECT_TRUE(RowsEqual(image, good.pixels, 24, false));

    Dib none;
    EXPECT_EQ(BmpCodec::Decode(nullptr, none), 0);
    EXPECT_EQ(Decode(Bytes{'B', 'M', 0, 0}, none), 0);
}

// Rows the file does not supply come out zero, not as whatever the heap held.
TEST(BmpCodec, ShortPixelDataIsZeroFilled) {
    for (int bpp : {8, 24, 32}) {
        SCOPED_TRACE(bpp);
        BmpSpec s;
        s.width = 64;
        s.height = 64;
        s.bitCount = bpp;
        if (bpp == 8) s.palette = Palette(256);
        s.pixels.assign(static_cast<size_t>(BmpStride(64, bpp)), 0xEE);  // one row only
        Dib image;
        ASSERT_EQ(Decode(MakeBmp(s), image), 1);
        // The one row supplied is the bottom one, row 0. Decoding still succeeds, and rows 1 to 63
        // must be zero across the stride.
        for (int y = 1; y < 64; ++y) {
            const BYTE* row = image.RowPointer(y);
            for (unsigned i = 0; i < image.stride; ++i) ASSERT_EQ(row[i], 0) << y << ":" << i;
        }
        EXPECT_EQ(image.RowPointer(0)[0], 0xEE);
    }
}

TEST(BmpCodec, InfoHeaderWidening) {
    BmpSpec s;
    s.headerSize = 12;
    s.width = 300;
    s.height = 2;
    s.bitCount = 1;
    s.fileHeader = false;
    s.palette = Palette(2);
    Bytes bytes = MakeBmp(s);
    bytes.resize(bytes.size() + 64, 0);
    MemoryFile stream;
    stream.Attach(bytes.data(), static_cast<unsigned>(bytes.size()));
    BITMAPINFOHEADER h;
    ASSERT_EQ(BmpCodec::ReadInfoHeader(&stream, &h), 1);
    // biSize keeps the file's 12, which still tells a core header from the others. The fields it
    // lacks are derived: no compression, 2 colours from the 1-bit depth, and a size of 80, since
    // 300 bits round up to 40 bytes a row.
    EXPECT_EQ(h.biSize, 12u);
    EXPECT_EQ(h.biWidth, 300);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 1);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, 2u);
    EXPECT_EQ(h.biSizeImage, 40u * 2);
    EXPECT_EQ(stream.Tell(), 12u);
}

}  // namespace
