/*
 * Checks PNG reading across colour types, sample depths, interlacing, transparency and resolution,
 * and the refusal of damaged files. Spec fills a PngSpec with patterned row bytes, MakePng turns
 * it into a file, and Decode reads that into a Dib. Expected pixels are then worked out straight
 * from the bytes in the spec, through PackedSample for depths below 16 and by byte offset for
 * wider pixels. PNG rows run top-down and Dib rows bottom-up, so Stored converts the row number.
 * Palette specs need their palette added by the test before MakePng is called.
 */
#include "image/PngCodec.h"

#include <gtest/gtest.h>

#include <png.h>

#include "foundation/File.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::PngSpec;

// The guarded copy ends at an inaccessible page, which turns a read beyond the file into a fault.
// It must stay alive until the codec returns, so it is declared ahead of the stream.
int Decode(const Bytes& bytes, Dib& image) {
    fixtures::GuardedBytes guarded(bytes);
    MemoryFile stream;
    stream.Attach(guarded.data(), guarded.size());
    return PngCodec::Decode(&stream, image);
}

PngSpec Spec(int w, int h, int colorType, int bitDepth) {
    PngSpec s;
    s.width = w;
    s.height = h;
    s.colorType = colorType;
    s.bitDepth = bitDepth;
    s.rows.assign(fixtures::PngRowBytes(w, colorType, bitDepth) * h, 0);
    // The step of 29 is odd, so 256 bytes in a row are all different, and a shifted or swapped row
    // shows up. Colour type and depth move the starting value, so the cases do not share one
    // pattern.
    for (size_t i = 0; i < s.rows.size(); ++i) s.rows[i] = static_cast<uint8_t>(i * 29 + colorType * 7 + bitDepth);
    return s;
}

// Sample i of PNG row y (top-down), any depth below 16.
unsigned PackedSample(const PngSpec& s, int y, int i) {
    const uint8_t* row = s.rows.data() + fixtures::PngRowBytes(s.width, s.colorType, s.bitDepth) * y;
    // The leftmost sample sits in the highest bits. For depth 2 and i = 5, bit is 10, so the
    // sample is in byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
    const int bit = i * s.bitDepth;
    return (row[bit / 8] >> (8 - s.bitDepth - bit % 8)) & ((1 << s.bitDepth) - 1);
}

// Turns a row counted from the top into the stored row: in a picture five rows high, row 0 is
// stored row 4.
int Stored(const Dib& image, int y) { return image.Height() - 1 - y; }

TEST(PngCodec, GreyDepths) {
    struct Case {
        int bitDepth, bitCount;
        std::vector<BYTE> levels;  // first palette entries
    };
    // The palette spreads the levels over 0 to 255, in steps of 255 / 3 = 85 for depth 2 and 255 /
    // 15 = 17 for depth 4. A Dib has no 2-bit form here, so depth 2 is stored in 4 bits with its
    // index values unchanged.
    const Case cases[] = {{1, 1, {0, 255}}, {2, 4, {0, 85, 170, 255}}, {4, 4, {0, 17, 34}}, {8, 8, {0, 1, 2}},
                          {16, 8, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitDepth);
        // At a width of 11, rows of 1, 2 and 4 bits a sample end in the middle of a byte, which
        // tests the handling of the last pixels.
        PngSpec s = Spec(11, 5, PNG_COLOR_TYPE_GRAY, c.bitDepth);
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakePng(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, c.bitCount);
        for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(image.GetPalette()[i].rgbRed, c.levels[i]);
        int wrong = 0;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 11; ++x) {
                unsigned want;
                // PackedSample cannot serve depth 16, as its shift would be negative. PNG stores
                // the high byte first, so byte 2 * x is the one that is kept.
                if (c.bitDepth == 16) {
                    want = s.rows[fixtures::PngRowBytes(11, 0, 16) * y + 2 * x];  // high byte
                } else {
                    want = PackedSample(s, y, x);
                }
                if (image.PaletteIndexAt(x, Stored(image, y)) != want) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngCodec, PaletteDepthsAndImportantColours) {
    for (int depth : {1, 2, 4, 8}) {
        SCOPED_TRACE(depth);
        PngSpec s = Spec(9, 4, PNG_COLOR_TYPE_PALETTE, depth);
        const int n = 1 << depth;
        for (int i = 0; i < n; ++i) {
            RGBTRIPLE c;
            c.rgbtRed = static_cast<BYTE>(i);
            c.rgbtGreen = static_cast<BYTE>(100 + i / 2);
            c.rgbtBlue = static_cast<BYTE>(255 - i);
            s.palette.push_back(c);
        }
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakePng(s), image), 1);
        EXPECT_EQ(image.info->biBitCount, depth == 2 ? 4 : depth);
        // The count of important colours is the number of entries in the file, not in the Dib:
        // depth 2 gives 4, although a 4-bit Dib has room for 16.
        EXPECT_EQ(image.info->biClrImportant, static_cast<DWORD>(n));
        const RGBQUAD last = image.GetPalette()[n - 1];
        EXPECT_EQ(last.rgbRed, n - 1);
        // Blue was set to 255 - i, so the last entry, i = n - 1, holds 256 - n.
        EXPECT_EQ(last.rgbBlue, 256 - n);
        EXPECT_EQ(last.rgbReserved, 0);
        int wrong = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                if (image.PaletteIndexAt(x, Stored(image, y)) != PackedSample(s, y, x)) ++wrong;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(image.paletteHasAlpha, 0);
        // Without transparency data the decoder must report no transparent index, which is written
        // as -1.
        EXPECT_EQ(image.transparentIndex, -1);
    }
}

TEST(PngCodec, ColourDepthsWithAndWithoutAlpha) {
    struct Case {
        int colorType, bitDepth;
    };
    const Case cases[] = {{PNG_COLOR_TYPE_RGB, 8},
                          {PNG_COLOR_TYPE_RGB, 16},
                          {PNG_COLOR_TYPE_RGB_ALPHA, 8},
                          {PNG_COLOR_TYPE_RGB_ALPHA, 16},
                          {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                          {PNG_COLOR_TYPE_GRAY_ALPHA, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorType << "/" << c.bitDepth);
        PngSpec s = Spec(7, 3, c.colorType, c.bitDepth);
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakePng(s), image), 1);
        const bool grey = c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
        const bool alpha = c.colorType != PNG_COLOR_TYPE_RGB;
        const int channels = grey ? 2 : alpha ? 4 : 3;
        // Bytes in a sample. A 16-bit pixel with red, green, blue and alpha takes 4 * 2 = 8 bytes,
        // and the high byte of its alpha is at (4 - 1) * 2 = 6.
        const int sb = c.bitDepth / 8;
        // Alpha is kept apart from the pixels, so a colour picture with alpha is still 24 bits
        // deep and not 32, and grey with alpha stays at 8.
        EXPECT_EQ(image.info->biBitCount, grey ? 8 : 24);
        EXPECT_EQ(image.AlphaIsValid(), alpha ? 1 : 0);
        if (grey) {
            EXPECT_EQ(image.IsGrayScale(), 1);
        }
        int wrong = 0;
        for (int y = 0; y < 3; ++y) {
            const uint8_t* row = s.rows.data() + fixtures::PngRowBytes(7, c.colorType, c.bitDepth) * y;
            const BYTE* stored = image.RowPointer(Stored(image, y));
            for (int x = 0; x < 7; ++x) {
                const uint8_t* px = row + static_cast<size_t>(x) * channels * sb;
                if (grey) {
                    if (stored[x] != px[0]) ++wrong;
                } else {
                    // PNG's red, green, blue become blue, green, red; 16-bit samples keep their high byte.
                    if (stored[3 * x] != px[2 * sb] || stored[3 * x + 1] != px[sb] || stored[3 * x + 2] != px[0])
                        ++wrong;
                }
                if (alpha && image.AlphaGet(x, Stored(image, y)) != px[(channels - 1) * sb]) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngCodec, InterlacedDecodesLikeItsPlainForm) {
    struct Case {
        int colorType, bitDepth;
    };
    const Case cases[] = {{PNG_COLOR_TYPE_PALETTE, 8}, {PNG_COLOR_TYPE_PALETTE, 2}, {PNG_COLOR_TYPE_GRAY, 16},
                          {PNG_COLOR_TYPE_RGB, 16},    {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorType << "/" << c.bitDepth);
        // 19 by 13 is large enough for all seven interlace passes to hold pixels, and no multiple
        // of the 8 by 8 pattern, so the passes also end unevenly.
        PngSpec s = Spec(19, 13, c.colorType, c.bitDepth);
        if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < (1 << c.bitDepth); ++i) s.palette.push_back(RGBTRIPLE{BYTE(i), BYTE(i), BYTE(i)});
        }
        Dib plain, interlaced;
        ASSERT_EQ(Decode(fixtures::MakePng(s), plain), 1);
        s.interlaced = true;
        ASSERT_EQ(Decode(fixtures::MakePng(s), interlaced), 1);
        ASSERT_EQ(plain.info->biSizeImage, interlaced.info->biSizeImage);
        // The comparison stops at the last byte that holds a pixel, since row padding need not
        // match. At 4 bits, 19 pixels take 76 bits, which gives 10 bytes.
        const size_t used = (static_cast<size_t>(19) * plain.info->biBitCount + 7) / 8;
        for (int y = 0; y < 13; ++y) EXPECT_EQ(memcmp(plain.RowPointer(y), interlaced.RowPointer(y), used), 0) << y;
        if (plain.alpha) {
            // The alpha plane has one byte for each pixel and no row padding, so one comparison of
            // 19 * 13 bytes covers it.
            EXPECT_EQ(memcmp(plain.alpha, interlaced.alpha, 19 * 13), 0);
        }
    }
}

TEST(PngCodec, Transparency) {
    PngSpec s = Spec(4, 4, PNG_COLOR_TYPE_PALETTE, 4);
    for (int i = 0; i < 16; ++i) s.palette.push_back(RGBTRIPLE{BYTE(i), BYTE(i), BYTE(i)});
    // Three alpha values are given for sixteen entries. PNG treats the rest as opaque, so entries
    // 3 to 15 must read 255.
    s.transAlpha = {0, 100, 200};
    Dib many;
    ASSERT_EQ(Decode(fixtures::MakePng(s), many), 1);
    EXPECT_EQ(many.paletteHasAlpha, 1);
    EXPECT_EQ(many.GetPalette()[0].rgbReserved, 0);
    EXPECT_EQ(many.GetPalette()[1].rgbReserved, 100);
    EXPECT_EQ(many.GetPalette()[2].rgbReserved, 200);
    EXPECT_EQ(many.GetPalette()[3].rgbReserved, 255);
    EXPECT_EQ(many.GetPalette()[15].rgbReserved, 255);
    EXPECT_EQ(many.transparentIndex, -1);

    // One fully transparent entry with nothing partly transparent is reported as a transparent
    // index, and the palette is not marked as having alpha.
    s.transAlpha = {0};
    Dib one;
    ASSERT_EQ(Decode(fixtures::MakePng(s), one), 1);
    EXPECT_EQ(one.transparentIndex, 0);
    EXPECT_EQ(one.paletteHasAlpha, 0);

    PngSpec grey = Spec(4, 4, PNG_COLOR_TYPE_GRAY, 16);
    grey.transColor = true;
    grey.transGray = 0x1234;
    Dib g;
    ASSERT_EQ(Decode(fixtures::MakePng(grey), g), 1);
    // The samples shrink to their high byte, so the transparent level must shrink with them:
    // 0x1234 becomes 0x12.
    EXPECT_EQ(g.transparentIndex, 0x12);

    PngSpec rgb = Spec(4, 4, PNG_COLOR_TYPE_RGB, 8);
    rgb.transColor = true;
    rgb.transRed = 10;
    rgb.transGreen = 20;
    rgb.transBlue = 30;
    Dib c;
    ASSERT_EQ(Decode(fixtures::MakePng(rgb), c), 1);
    // A 24-bit picture has no palette to index. Here 0 just says that there is a transparent
    // colour, and transparentColor holds it.
    EXPECT_EQ(c.transparentIndex, 0);
    EXPECT_EQ(c.transparentColor.rgbRed, 10);
    EXPECT_EQ(c.transparentColor.rgbGreen, 20);
    EXPECT_EQ(c.transparentColor.rgbBlue, 30);
}

TEST(PngCodec, PhysicalResolution) {
    struct Case {
        bool present;
        uint32_t x, y;
        int unit;
        LONG ppmX, ppmY;
    };
    // Unit 1 is per metre and passes through unchanged. Unit 0 is read as dots per inch: 72 /
    // 0.0254 = 2834.6 gives 2835. Without the chunk both values stay 0.
    const Case cases[] = {{true, 2835, 2835, 1, 2835, 2835},
                          {true, 72, 72, 0, 2835, 2835},
                          {true, 300, 150, 0, 11811, 5906},
                          {false, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        PngSpec s = Spec(2, 2, PNG_COLOR_TYPE_RGB, 8);
        s.phys = c.present;
        s.physX = c.x;
        s.physY = c.y;
        s.physUnit = c.unit;
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakePng(s), image), 1);
        EXPECT_EQ(image.info->biXPelsPerMeter, c.ppmX) << c.x << " unit " << c.unit;
        EXPECT_EQ(image.info->biYPelsPerMeter, c.ppmY) << c.y << " unit " << c.unit;
    }
}

TEST(PngCodec, DamagedFilesAreRefused) {
    PngSpec s = Spec(40, 40, PNG_COLOR_TYPE_RGB, 8);
    const Bytes file = fixtures::MakePng(s);
    Dib image;
    // Cut inside the image data.
    EXPECT_EQ(Decode(Bytes(file.begin(), file.begin() + file.size() / 2), image), 0);
    // Twenty bytes are the 8-byte signature, the length and type of the header chunk and the
    // width, so the file ends before the height.
    EXPECT_EQ(Decode(Bytes(file.begin(), file.begin() + 20), image), 0);
    // A damaged header checksum.
    Bytes bad = file;
    // The signature takes 8 bytes, the chunk length and type 8 more and the header data 13, so
    // byte 29 is the first of the checksum. The header values themselves are intact.
    bad[29] ^= 0x40;
    EXPECT_EQ(Decode(bad, image), 0);
    EXPECT_EQ(PngCodec::Decode(nullptr, image), 0);
    // The intact file decodes.
    EXPECT_EQ(Decode(file, image), 1);
}

TEST(PngCodec, Expand2To4BitInPlace) {
    Dib image;
    image.Create(5, 1, 4);
    // 0x1B is 00 01 10 11 in bits. The pixels double in size in the same buffer, so output byte 1,
    // with pixels 2 and 3, lands on the source byte of the fifth pixel. That pixel has to be read
    // before it is overwritten.
    image.bits[0] = 0x1B;  // 0 1 2 3
    image.bits[1] = 0x80;  // 2
    PngCodec::Expand2To4Bit(image.bits, image);
    EXPECT_EQ(image.bits[0], 0x01);
    EXPECT_EQ(image.bits[1], 0x23);
    // The fifth pixel fills the high half of the byte. The low half lies beyond the width and is
    // masked out.
    EXPECT_EQ(image.bits[2] & 0xF0, 0x20);
}

}  // namespace
