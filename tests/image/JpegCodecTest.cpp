/*
 * Checks JPEG reading and writing on pictures built in memory, with libjpeg's own result as the
 * yardstick. Decoding tests build a file from a JpegSpec, run it through Decode into a Dib and
 * compare size, header fields and pixels with a reference decode or with known colours. Encoding
 * tests fill a Dib, write it as JPEG and read the bytes back with the reference decoder. Dib rows
 * lie bottom-up while fixture pixels run top-down, so code that matches the two by position turns
 * the row number over. Each test builds its own data, so the tests can run in any order.
 */
#include "image/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/ByteBuffer.h"
#include "foundation/File.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::JpegSpec;

// The bytes go through GuardedBytes so that a read past the end of the input faults instead of
// passing unnoticed. guarded is declared before stream and therefore outlives it, which keeps the
// attached bytes valid for the whole decode.
int Decode(const Bytes& bytes, Dib& image) {
    fixtures::GuardedBytes guarded(bytes);
    MemoryFile stream;
    stream.Attach(guarded.data(), guarded.size());
    return JpegCodec::Decode(&stream, image);
}

// A failed encode comes back as an empty vector, so callers must check the size or decode the
// result before they trust a comparison.
Bytes Encode(const Dib& image, int quality = 75) {
    ByteBuffer buffer;
    if (!image.EncodeJpeg(buffer, quality)) return Bytes();
    return Bytes(buffer.data, buffer.data + buffer.size);
}

JpegSpec Photo(int w, int h) {
    JpegSpec s;
    s.width = w;
    s.height = h;
    s.pixels = fixtures::PhotoPixels(w, h, 11);
    return s;
}

// Our decode must give exactly libjpeg's own output, in blue, green, red order
// and bottom-up.
void ExpectSameAsLibjpeg(const Dib& image, const fixtures::Decoded& ref) {
    // The sizes must agree before the loops run, because the row numbers below come from
    // ref.height. A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_EQ(image.Width(), ref.width);
    ASSERT_EQ(image.Height(), ref.height);
    // Mismatches are counted and checked once at the end, so a wrong decode gives one failure
    // instead of one for each pixel.
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y) {
        // Reference row 0 is the top of the picture and the last stored row: with a height of 21
        // it is compared with stored row 20.
        const BYTE* row = image.RowPointer(ref.height - 1 - y);
        const uint8_t* want = ref.pixels.data() + static_cast<size_t>(y) * ref.width * ref.components;
        for (int x = 0; x < ref.width; ++x) {
            // With one component the palette index itself is compared with the grey level. That is
            // valid just for an identity palette, where entry i is level i.
            if (ref.components == 1) {
                if (row[x] != want[x]) ++wrong;
            } else if (row[3 * x] != want[3 * x + 2] || row[3 * x + 1] != want[3 * x + 1] ||
                       row[3 * x + 2] != want[3 * x]) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(JpegCodec, ColourDecodeMatchesLibjpeg) {
    for (bool fullChroma : {false, true}) {
        // 37 by 21 is no multiple of 8 or 16, so the last blocks on the right and at the bottom
        // are used in part. A row of 37 * 3 = 111 bytes also needs one byte of padding in the Dib.
        JpegSpec s = Photo(37, 21);
        s.fullChroma = fullChroma;
        const Bytes file = fixtures::MakeJpeg(s);
        fixtures::Decoded ref;
        ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(file, &ref));
        Dib image;
        ASSERT_EQ(Decode(file, image), 1);
        EXPECT_EQ(image.info->biBitCount, 24);
        EXPECT_EQ(image.GetPalette(), nullptr);
        ExpectSameAsLibjpeg(image, ref);
    }
}

TEST(JpegCodec, FlatColoursComeOutInBlueGreenRedOrder) {
    JpegSpec s;
    s.width = 16;
    s.height = 16;
    s.quality = 100;
    s.fullChroma = true;
    // Pixels 0 to 127 are the top eight rows. The colour change thus falls on the edge between 8
    // by 8 blocks, each block is flat, and quality 100 with full chroma keeps the levels within 2.
    for (int i = 0; i < 256; ++i) {
        const bool top = i < 128;
        s.pixels.push_back(top ? 200 : 10);
        s.pixels.push_back(top ? 100 : 20);
        s.pixels.push_back(top ? 30 : 240);
    }
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeJpeg(s), image), 1);
    // First stored row = the picture's last scanline.
    const BYTE* bottom = image.RowPointer(0);
    EXPECT_NEAR(bottom[0], 240, 2);
    EXPECT_NEAR(bottom[1], 20, 2);
    EXPECT_NEAR(bottom[2], 10, 2);
    const BYTE* top = image.RowPointer(15);
    EXPECT_NEAR(top[0], 30, 2);
    EXPECT_NEAR(top[1], 100, 2);
    EXPECT_NEAR(top[2], 200, 2);
}

TEST(JpegCodec, GreyDecodesToAnIdentityPaletteAndEncodesAsOneComponent) {
    JpegSpec s = Photo(20, 9);
    s.components = 1;
    // Photo filled in three bytes for each pixel, while a grey spec needs one, so the vector is
    // cut to 180 bytes and then overwritten. The ramp i * 3 wraps at 256: i = 86 gives 2.
    s.pixels.resize(20 * 9);
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint8_t>(i * 3);
    const Bytes file = fixtures::MakeJpeg(s);
    fixtures::Decoded ref;
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(file, &ref));
    Dib image;
    ASSERT_EQ(Decode(file, image), 1);
    EXPECT_EQ(image.info->biBitCount, 8);
    EXPECT_EQ(image.IsGrayScale(), 1);
    ExpectSameAsLibjpeg(image, ref);

    // The decoded picture is encoded again to show that an 8-bit grey Dib is written with one
    // component and not widened to three.
    const Bytes again = Encode(image);
    fixtures::Decoded back;
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(again, &back));
    EXPECT_EQ(back.components, 1);
    EXPECT_EQ(back.width, 20);
}

TEST(JpegCodec, AdobeCmyk) {
    JpegSpec s;
    s.width = 16;
    s.height = 8;
    s.components = 4;
    s.quality = 100;
    for (int i = 0; i < 16 * 8; ++i) {
        const bool left = (i % 16) < 8;
        // In this file 255 means no ink. The left half, with 255 in all four channels, must come
        // out white, and the right half, with 0 in the fourth, must come out black. Each half is
        // one block wide, so the colours are exact.
        const uint8_t v[4] = {255, 255, 255, static_cast<uint8_t>(left ? 255 : 0)};
        s.pixels.insert(s.pixels.end(), v, v + 4);
    }
    Dib image;
    ASSERT_EQ(Decode(fixtures::MakeJpeg(s), image), 1);
    EXPECT_EQ(image.info->biBitCount, 24);
    EXPECT_EQ(fixtures::PixelAt(image, 2, 3), 0xFFFFFFu);
    EXPECT_EQ(fixtures::PixelAt(image, 12, 3), 0x000000u);
}

TEST(JpegCodec, DensityToResolution) {
    struct Case {
        int unit, x, y;
        LONG ppmX, ppmY;
    };
    // Unit 1 is dots per inch: 300 / 0.0254 = 11811.02 gives 11811, and 150 gives 5905.5, rounded
    // to 5906. Unit 2 is dots per centimetre, so 100 becomes 10000. Unit 0 states just an aspect
    // ratio, so even 300 by 300 must leave the resolution at 0.
    const Case cases[] = {{1, 300, 300, 11811, 11811}, {1, 150, 300, 5906, 11811}, {2, 100, 100, 10000, 10000},
                          {0, 1, 1, 0, 0},             {0, 300, 300, 0, 0}};
    for (const Case& c : cases) {
        JpegSpec s = Photo(8, 8);
        s.densityUnit = c.unit;
        s.xDensity = c.x;
        s.yDensity = c.y;
        Dib image;
        ASSERT_EQ(Decode(fixtures::MakeJpeg(s), image), 1);
        EXPECT_EQ(image.info->biXPelsPerMeter, c.ppmX) << c.unit << " " << c.x;
        EXPECT_EQ(image.info->biYPelsPerMeter, c.ppmY) << c.unit << " " << c.y;
    }
}

TEST(JpegCodec, TruncatedFileStillDecodesAndEmptyOneFails) {
    JpegSpec s = Photo(64, 64);
    const Bytes file = fixtures::MakeJpeg(s);
    Bytes cut(file.begin(), file.begin() + file.size() * 2 / 3);
    Dib image;
    // Data missing from the end is no reason to refuse a JPEG: the decode must return 1 with the
    // full width. A damaged PNG is treated the other way and gives 0.
    ASSERT_EQ(Decode(cut, image), 1);
    EXPECT_EQ(image.Width(), 64);

    MemoryFile empty;
    empty.CreateEmpty();
    Dib none;
    EXPECT_EQ(JpegCodec::Decode(&empty, none), 0);
    EXPECT_EQ(JpegCodec::Decode(nullptr, none), 0);

    // Cut inside the header: nothing to decode.
    Bytes header(file.begin(), file.begin() + 40);
    EXPECT_EQ(Decode(header, none), 0);
}

TEST(JpegCodec, EncodeWritesBaselineJfifWithDensity) {
    Dib image;
    image.Create(33, 17, 24);
    const Bytes pixels = fixtures::PhotoPixels(33, 17, 2);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) {
            const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * 33 + x) * 3;
            // SetPixelRGB counts rows from the bottom, so picture row 0 goes to row 16 of the 17.
            image.SetPixelRGB(x, 16 - y, RGB(p[0], p[1], p[2]));
        }
    // 11811 * 0.0254 = 299.9994, which must round to a density of 300. The vertical value stays 0
    // to show that the two directions are converted separately.
    image.info->biXPelsPerMeter = 11811;
    image.info->biYPelsPerMeter = 0;
    const Bytes file = Encode(image);
    ASSERT_GT(file.size(), 100u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[2], 0xFF);
    EXPECT_EQ(file[3], 0xE0);  // JFIF APP0
    bool baseline = false;
    // FF C0 starts a baseline frame and FF C2 a progressive one. Searching the whole file works
    // because JPEG puts a zero byte after an FF in the compressed data, so neither pair can turn
    // up there by chance.
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) baseline = true;
        ASSERT_FALSE(file[i] == 0xFF && file[i + 1] == 0xC2) << "progressive frame";
    }
    EXPECT_TRUE(baseline);
    fixtures::Decoded ref;
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(file, &ref));
    EXPECT_TRUE(ref.sawJfif);
    EXPECT_EQ(ref.densityUnit, 1);
    EXPECT_EQ(ref.xDensity, 300);
    EXPECT_EQ(ref.yDensity, 0);
    // Factors of 2 by 2 for the first component mean that the colour components are stored at half
    // size in both directions.
    EXPECT_EQ(ref.hSamp0, 2);
    EXPECT_EQ(ref.vSamp0, 2);
    EXPECT_EQ(ref.components, 3);
    // libjpeg given the same picture and parameters writes the same file.
    fixtures::JpegSpec same;
    same.width = 33;
    same.height = 17;
    same.pixels = pixels;
    // These values must follow the encode above: 75 is the default quality of Encode, and 300 and
    // 0 are the densities worked out from 11811 and 0.
    same.quality = 75;
    same.densityUnit = 1;
    same.xDensity = 300;
    same.yDensity = 0;
    EXPECT_EQ(file, fixtures::MakeJpeg(same));
}

// A 32-bit image (every GIF from the picture loader) must give the same file
// as the same picture in 24 bits, whatever its fourth bytes hold.
TEST(JpegCodec, ThirtyTwoBitImagesEncodeLikeTwentyFour) {
    Dib rgb, argb;
    rgb.Create(21, 13, 24);
    argb.Create(21, 13, 32);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x) {
            // With x up to 20 and y up to 12 the channels reach 240, 228 and 240, so no level
            // wraps.
            const COLORREF c = RGB(x * 12, y * 19, (x * y) & 255);
            rgb.SetPixelRGB(x, y, c);
            argb.SetPixelRGB(x, y, c);
            // The fourth byte is set after SetPixelRGB so that the varied values are what the
            // encoder meets.
            argb.RowPointer(y)[4 * x + 3] = static_cast<BYTE>(x * 7 + y);
        }
    const Bytes a = Encode(rgb);
    const Bytes b = Encode(argb);
    // Two failed encodes would both be empty and compare equal, so an empty result has to be ruled
    // out first.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(JpegCodec, PaletteImages) {
    // 8-bit identity grey: one component, values as stored.
    Dib grey;
    grey.Create(16, 16, 8);
    grey.SetGrayPalette();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) grey.SetPixelIndex(x, y, static_cast<BYTE>(x < 8 ? 40 : 200));
    fixtures::Decoded ref;
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(Encode(grey, 100), &ref));
    EXPECT_EQ(ref.components, 1);
    EXPECT_NEAR(ref.pixels[0], 40, 2);
    EXPECT_NEAR(ref.pixels[15], 200, 2);

    // A 4-bit grey palette (entry i = level i) is widened through its palette:
    // each row is read only as far as it goes.
    Dib narrow;
    narrow.Create(16, 16, 4);
    // Index 2 must be written as level 2. Stretching sixteen steps over the full range would give
    // 2 * 17 = 34 and fail the check below.
    for (int i = 0; i < 16; ++i) narrow.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
    ASSERT_EQ(narrow.IsGrayScale(), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) narrow.SetPixelIndex(x, y, static_cast<BYTE>(x < 8 ? 2 : 14));
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(Encode(narrow, 100), &ref));
    EXPECT_EQ(ref.components, 1);
    EXPECT_EQ(ref.width, 16);
    EXPECT_NEAR(ref.pixels[0], 2, 2);
    EXPECT_NEAR(ref.pixels[15], 14, 2);

    // A colour palette is written through the palette rather than dropped.
    Dib colour;
    colour.Create(16, 16, 8);
    colour.SetPaletteColor(1, 250, 10, 10);
    colour.SetPaletteColor(2, 10, 10, 250);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) colour.SetPixelIndex(x, y, static_cast<BYTE>(x < 8 ? 1 : 2));
    ByteBuffer buffer;
    ASSERT_EQ(colour.EncodeJpeg(buffer, 100), 1);
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(Bytes(buffer.data, buffer.data + buffer.size), &ref));
    EXPECT_EQ(ref.components, 3);
    // The reference pixels are in red, green, blue order, so offset 15 * 3 + 2 is the blue of the
    // sixteenth pixel. The tolerance is wider than for grey because the colours pass through a
    // conversion to YCbCr and back.
    EXPECT_NEAR(ref.pixels[0], 250, 6);
    EXPECT_NEAR(ref.pixels[2], 10, 6);
    EXPECT_NEAR(ref.pixels[15 * 3 + 2], 250, 6);

    // A one-bit black and white picture likewise.
    Dib mono;
    mono.Create(16, 16, 1);
    // Entry 0 is left as Create made it and is expected to be black.
    mono.SetPaletteColor(1, 255, 255, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) mono.SetPixelIndex(x, y, static_cast<BYTE>(x >= 8));
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(Encode(mono, 100), &ref));
    EXPECT_NEAR(ref.pixels[0], 0, 3);
    EXPECT_NEAR(ref.pixels[15 * 3], 255, 3);
}

TEST(JpegCodec, NothingToEncode) {
    ByteBuffer buffer;
    Dib empty;
    EXPECT_EQ(empty.EncodeJpeg(buffer, 75), 0);
    EXPECT_EQ(buffer.size, 0u);
    const fixtures::Bytes emf = fixtures::MakeEmf(RECTL{0, 0, 5, 5});
    Dib metafile;
    // The metafile must load, so that the 0 from EncodeJpeg comes from its having no pixel rows
    // and not from a failed load.
    ASSERT_EQ(metafile.LoadFromMemory(emf.data(), static_cast<unsigned>(emf.size())), 1);
    EXPECT_EQ(metafile.EncodeJpeg(buffer, 75), 0);
    Dib image;
    image.Create(4, 4, 24);
    EXPECT_EQ(JpegCodec::Encode(nullptr, image, 75), 0);
}

// A stream that takes only so many bytes, like a full disk.
class FullStream : public MemoryFile {
public:
    // CreateEmpty has to run before the first Write, so that there is a memory file to take the
    // bytes.
    explicit FullStream(unsigned room) : room_(room) { CreateEmpty(); }
    // Once the room is used up the write is cut short. With 100 bytes left, a request for 4096
    // passes 100 on to MemoryFile, and later calls return 0.
    int Write(const void* buffer, unsigned n) override {
        if (n > room_) n = room_;
        room_ -= n;
        return n ? MemoryFile::Write(buffer, n) : 0;
    }
private:
    // Bytes still accepted. Write clips n to this value before subtracting, so it cannot wrap
    // below zero.
    unsigned room_;
};

TEST(JpegCodec, WriteFailureEndsTheEncoding) {
    Dib image;
    image.Create(256, 256, 24);
    const Bytes pixels = fixtures::PhotoPixels(256, 256, 9);
    // Rows of 256 * 3 = 768 bytes need no padding, so both sizes are 196608. The smaller one is
    // used so that neither buffer is overrun. Row and channel order do not matter here.
    memcpy(image.bits, pixels.data(), std::min<size_t>(pixels.size(), image.info->biSizeImage));
    // No room fails at the first write, 100 bytes end inside the headers, and 5000 run out later
    // in the file. Each must be reported as 0.
    for (unsigned room : {0u, 100u, 5000u}) {
        FullStream stream(room);
        EXPECT_EQ(JpegCodec::Encode(&stream, image, 75), 0) << room;
    }
    // 16 MB is far more than the 196608 bytes of raw pixels, so this run proves that the failures
    // above came from the lack of room.
    FullStream plenty(1u << 24);
    EXPECT_EQ(JpegCodec::Encode(&plenty, image, 75), 1);
}

TEST(JpegCodec, EncodeDecodeRoundTripKeepsSizeAndResolution) {
    Dib image;
    image.Create(40, 30, 24);
    // 5906 pixels per metre becomes 150 dots per inch, and that reads back as 5906, so this value
    // survives the rounding in both directions.
    image.info->biXPelsPerMeter = image.info->biYPelsPerMeter = 5906;
    ByteBuffer buffer;
    ASSERT_EQ(image.EncodeJpeg(buffer, 75), 1);
    Dib back;
    ASSERT_EQ(back.LoadFromMemory(buffer.data, buffer.size), 1);
    EXPECT_EQ(back.Width(), 40);
    EXPECT_EQ(back.Height(), 30);
    EXPECT_EQ(back.info->biXPelsPerMeter, 5906);
}

}  // namespace
