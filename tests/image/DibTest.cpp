/*
 * Pins down how a Dib creates, copies, edits and turns images and exchanges them with GDI. Its
 * rows are stored from the bottom up, while ValueAt, StoreValue and AlphaDisplay count y from the
 * top, so the turning tests can be stated in terms of the picture as seen. For those tests
 * FillDistinct paints a recognisable pattern, a copy is kept, and after the operation the pixels
 * are looked up in that copy. The order matters: Create comes first, and AlphaCreate has to
 * precede FillDistinct for the alpha plane to get values too.
 */
#include "image/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/ImageFixtures.h"

namespace {

// Value stored at display position (x, y) (y from the top): a palette index
// for palette images, 0xRRGGBB (32-bit: 0xAARRGGBB with the fourth byte) otherwise.
uint32_t ValueAt(const Dib& image, int x, int y) {
    const int row = image.Height() - 1 - y;
    switch (image.info->biBitCount) {
    case 24: {
        const BYTE* p = image.RowPointer(row) + 3 * x;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
    case 32: {
        const BYTE* p = image.RowPointer(row) + 4 * x;
        // The cast matters: a BYTE promotes to int, and a value of 0x80 or more shifted by 24
        // would overflow it.
        return (static_cast<uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    default:
        return image.PaletteIndexAt(x, row);
    }
}

// Inverse of ValueAt for the same display coordinates. The position must lie inside the image,
// since RowPointer gives null for rows outside it. Values wider than the pixel lose their upper
// bits here, which Distinct relies on.
void StoreValue(Dib& image, int x, int y, uint32_t v) {
    const int row = image.Height() - 1 - y;
    switch (image.info->biBitCount) {
    case 24: {
        BYTE* p = image.RowPointer(row) + 3 * x;
        p[0] = static_cast<BYTE>(v), p[1] = static_cast<BYTE>(v >> 8), p[2] = static_cast<BYTE>(v >> 16);
        break;
    }
    case 32: {
        BYTE* p = image.RowPointer(row) + 4 * x;
        // On a little-endian machine the low byte lands first, so 0xAARRGGBB is stored as blue,
        // green, red and fourth byte.
        memcpy(p, &v, 4);
        break;
    }
    default:
        image.SetPixelIndex(x, row, static_cast<BYTE>(v));
        break;
    }
}

// A distinct value for every pixel that the bit count can hold.
uint32_t Distinct(int bpp, int x, int y, int width) {
    const uint32_t n = static_cast<uint32_t>(y * width + x);
    switch (bpp) {
    // 7x + 3y leaves the same remainder as x when divided by 3, so columns 0, 3, 6 and so on are
    // set, and a mirrored picture can be told from its original.
    case 1: return (x * 7 + y * 3) % 3 == 0 ? 1 : 0;
    case 4: return (n + 3) % 16;
    // The steps for 8 bits and more are odd, so after the cut to the pixel's width no value
    // returns before the whole range is used up: 8-bit values repeat after 256 pixels, 4-bit ones
    // above already after 16.
    case 8: return n * 37 + 5;
    case 24: return 0x102030 + n * 0x010305;
    default: return 0xA0000000u + n * 0x01040507u;
    }
}

void FillDistinct(Dib& image) {
    const int w = image.Width(), h = image.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) StoreValue(image, x, y, Distinct(image.info->biBitCount, x, y, w));
    // Alpha runs 1, 2, 3 and on in display order, cut to a byte, so that its movement can be
    // checked apart from the pixels. AlphaSet counts rows from the bottom, hence the h - 1 - y.
    if (image.alpha) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.AlphaSet(x, h - 1 - y, static_cast<BYTE>(y * w + x + 1));
    }
}

BYTE AlphaDisplay(const Dib& image, int x, int y) { return image.AlphaGet(x, image.Height() - 1 - y); }

TEST(DibCreate, RoundsTheBitCountAndFillsTheHeader) {
    struct Case {
        int requested, bpp;
        DWORD colours;
    };
    // Requests up to 1 give 1 bit, 2 and 4 give 4, 5 and 8 give 8; the larger ones listed give 24,
    // except 32, which is kept.
    const Case cases[] = {{-3, 1, 2}, {0, 1, 2},   {1, 1, 2},   {2, 4, 16},  {4, 4, 16},
                          {5, 8, 256}, {8, 8, 256}, {9, 24, 0}, {16, 24, 0}, {24, 24, 0},
                          {31, 24, 0}, {32, 32, 0}, {48, 24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        Dib image;
        BITMAPINFOHEADER* h = image.Create(5, 3, c.requested);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h, image.info);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 5);
        EXPECT_EQ(h->biHeight, 3);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biBitCount, c.bpp);
        EXPECT_EQ(h->biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(h->biClrUsed, c.colours);
        EXPECT_EQ(h->biClrImportant, 0u);
        EXPECT_EQ(h->biXPelsPerMeter, 0);
        // Rows are padded to whole 32-bit words: five 24-bit pixels are 120 bits, (120 + 31) / 32
        // = 4 words, 16 bytes.
        EXPECT_EQ(image.stride, static_cast<unsigned>((c.bpp * 5 + 31) / 32 * 4));
        EXPECT_EQ(h->biSizeImage, image.stride * 3);
        EXPECT_EQ(image.bits, reinterpret_cast<BYTE*>(h) + 40 + 4 * c.colours);
        EXPECT_EQ(image.GetPalette() != nullptr, c.colours != 0);
        // Palette and rows start zeroed: a short file leaves black, not heap garbage.
        const BYTE* p = reinterpret_cast<BYTE*>(h) + 40;
        for (size_t i = 0; i < 4 * c.colours + image.stride * 3; ++i) ASSERT_EQ(p[i], 0) << i;
        EXPECT_EQ(image.transparentIndex, -1);
        EXPECT_EQ(image.alpha, nullptr);
    }
}

TEST(DibCreate, StrideOfSmallImages) {
    Dib image;
    image.Create(3, 2, 24);
    EXPECT_EQ(image.stride, 12u);
    EXPECT_EQ(image.info->biSizeImage, 24u);
    image.Create(3, 2, 1);
    EXPECT_EQ(image.stride, 4u);
    image.Create(3, 2, 4);
    EXPECT_EQ(image.stride, 4u);
}

TEST(DibCreate, RefusesEmptyNegativeAndOversizedImages) {
    struct Case {
        int width, height, bpp;
    };
    // The limit is on width times height: 10001 x 10000 is 100,010,000, just above the allowed
    // 100,000,000. The last pair overflows 32-bit arithmetic when multiplied.
    const Case refused[] = {{0, 5, 24},     {5, 0, 24},     {-1, 5, 8},          {5, -3, 8},
                            {10001, 10000, 1}, {100000001, 1, 1}, {0x7FFFFFFF, 0x7FFFFFFF, 24}};
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Dib image;
        // An image is made first to show that a refused Create also drops what the Dib held
        // before.
        image.Create(2, 2, 8);
        EXPECT_EQ(image.Create(c.width, c.height, c.bpp), nullptr);
        EXPECT_EQ(image.info, nullptr);
        EXPECT_EQ(image.bits, nullptr);
        EXPECT_EQ(image.Width(), 0);
    }
    // The cap itself is allowed: 10000 x 10000 one-bit pixels.
    Dib largest;
    ASSERT_NE(largest.Create(10000, 10000, 1), nullptr);
    EXPECT_EQ(largest.info->biSizeImage, 1252u * 10000u);
}

TEST(Dib, RowPointerBounds) {
    Dib image;
    EXPECT_EQ(image.RowPointer(0), nullptr);
    image.Create(4, 3, 24);
    EXPECT_EQ(image.RowPointer(0), image.bits);
    EXPECT_EQ(image.RowPointer(2), image.bits + image.stride * 2);
    EXPECT_EQ(image.RowPointer(3), nullptr);
    EXPECT_EQ(image.RowPointer(-1), nullptr);
}

TEST(Dib, ClearCopyAndMove) {
    Dib a;
    a.Create(3, 2, 8);
    a.SetGrayPalette();
    a.AlphaCreate();
    a.AlphaSet(1, 1, 7);
    a.transparentIndex = 4;
    a.paletteHasAlpha = 1;
    a.info->biXPelsPerMeter = 2835;
    a.SetPixelIndex(2, 1, 99);

    Dib b;
    ASSERT_EQ(b.CopyFrom(a), 1);
    // The copy has its own block and alpha plane; a shared block would let the later change to a
    // reach b.
    EXPECT_NE(b.info, a.info);
    EXPECT_NE(b.alpha, a.alpha);
    EXPECT_EQ(b.bits - reinterpret_cast<BYTE*>(b.info), a.bits - reinterpret_cast<BYTE*>(a.info));
    EXPECT_EQ(b.GetPixelIndex(2, 1), 99);
    EXPECT_EQ(b.AlphaGet(1, 1), 7);
    EXPECT_EQ(b.transparentIndex, 4);
    EXPECT_EQ(b.paletteHasAlpha, 1);
    EXPECT_EQ(b.info->biXPelsPerMeter, 2835);
    a.SetPixelIndex(2, 1, 1);
    EXPECT_EQ(b.GetPixelIndex(2, 1), 99);

    Dib c;
    // The target already holds an image, which the move has to replace. Afterwards c has the
    // pixels and b is empty, so they have one owner.
    c.Create(9, 9, 24);
    b.MoveTo(c);
    EXPECT_EQ(b.info, nullptr);
    EXPECT_EQ(b.transparentIndex, -1);
    EXPECT_EQ(c.Width(), 3);
    EXPECT_EQ(c.GetPixelIndex(2, 1), 99);
    EXPECT_EQ(c.AlphaGet(1, 1), 7);

    c.Clear();
    EXPECT_EQ(c.info, nullptr);
    EXPECT_EQ(c.alpha, nullptr);
    EXPECT_EQ(c.transparentIndex, -1);
    EXPECT_EQ(c.paletteHasAlpha, 0);
}

TEST(DibPalette, SettersAndGreyTests) {
    Dib image;
    image.Create(2, 2, 4);
    EXPECT_EQ(image.SetPaletteColor(15, 1, 2, 3), 1);
    EXPECT_EQ(image.SetPaletteColor(16, 1, 2, 3), 0);
    EXPECT_EQ(image.SetPaletteColor(-1, 1, 2, 3), 0);
    const RGBQUAD e = image.GetPalette()[15];
    EXPECT_EQ(e.rgbBlue, 3);
    EXPECT_EQ(e.rgbGreen, 2);
    EXPECT_EQ(e.rgbRed, 1);

    std::vector<RGBQUAD> many(40, RGBQUAD{9, 9, 9, 0});
    // Only 16 entries fit. The pixel rows follow the palette directly, so copying all 40 would
    // overwrite them.
    image.SetPalette(many.data(), 40);
    EXPECT_EQ(image.GetPalette()[15].rgbRed, 9);

    const BYTE red[] = {10, 11};
    image.SetPaletteFromArrays(2, red, nullptr, nullptr);
    EXPECT_EQ(image.GetPalette()[1].rgbRed, 11);
    EXPECT_EQ(image.GetPalette()[1].rgbGreen, 11);
    EXPECT_EQ(image.GetPalette()[1].rgbBlue, 11);

    image.SetGrayPalette();
    // Levels step by 256 / 16 = 16, so the last is 240, not 255; the 1-bit image below steps by
    // 128 for the same reason.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(image.GetPalette()[i].rgbGreen, i * 16);
    EXPECT_EQ(image.IsGrayScale(), 0);  // levels 0, 16, ... are not the identity

    Dib mono;
    mono.Create(2, 2, 1);
    mono.SetGrayPalette();
    EXPECT_EQ(mono.GetPalette()[0].rgbRed, 0);
    EXPECT_EQ(mono.GetPalette()[1].rgbRed, 128);

    Dib grey;
    grey.Create(2, 2, 8);
    grey.SetGrayPalette();
    EXPECT_EQ(grey.GetPalette()[255].rgbBlue, 255);
    EXPECT_EQ(grey.IsGrayScale(), 1);
    grey.GetPalette()[7].rgbReserved = 200;  // reserved bytes do not count
    EXPECT_EQ(grey.IsGrayScale(), 1);
    grey.SetPaletteColor(7, 7, 8, 7);
    EXPECT_EQ(grey.IsGrayScale(), 0);

    Dib colour;
    colour.Create(2, 2, 24);
    EXPECT_EQ(colour.GetPalette(), nullptr);
    EXPECT_EQ(colour.IsGrayScale(), 0);
    EXPECT_EQ(colour.SetPaletteColor(0, 1, 1, 1), 0);
}

TEST(DibPixels, NearestPaletteColour) {
    Dib image;
    image.Create(4, 1, 1);
    image.SetPaletteColor(0, 0, 0, 0);
    image.SetPaletteColor(1, 255, 255, 255);
    image.SetPixelColor(0, 0, RGBQUAD{10, 10, 10, 0});
    // Grey 128 is 128 away from black and 127 from white on each channel; at 127 it is the other
    // way round, so the switch lies between them.
    image.SetPixelColor(1, 0, RGBQUAD{128, 128, 128, 0});
    image.SetPixelColor(2, 0, RGBQUAD{127, 127, 127, 0});
    EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 1);
    EXPECT_EQ(image.GetPixelIndex(2, 0), 0);

    // Equal distances keep the first entry.
    Dib eight;
    eight.Create(1, 1, 8);
    eight.SetPaletteColor(3, 10, 0, 0);
    eight.SetPaletteColor(4, 30, 0, 0);
    for (int i = 0; i < 256; ++i)
        if (i != 3 && i != 4) eight.SetPaletteColor(i, 200, 200, 200);
    // RGBQUAD lists blue, green, red, so this is red 20: exactly 10 from entry 3 and 10 from entry
    // 4.
    eight.SetPixelColor(0, 0, RGBQUAD{0, 0, 20, 0});
    EXPECT_EQ(eight.GetPixelIndex(0, 0), 3);
}

TEST(DibPixels, ColourImagesAndAlpha) {
    Dib rgb;
    rgb.Create(2, 2, 24);
    rgb.SetPixelRGB(1, 0, RGB(1, 2, 3));
    const BYTE* p = rgb.PixelAddress24(1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 1);

    Dib argb;
    argb.Create(2, 2, 32);
    argb.RowPointer(1)[7] = 0x5A;
    argb.AlphaCreate();
    // The last argument sends rgbReserved to the alpha plane, which is separate from the pixel's
    // fourth byte. The SetPixelRGB call below leaves alpha at the 255 that AlphaCreate gave it.
    argb.SetPixelColor(1, 1, RGBQUAD{4, 5, 6, 77}, true);
    const BYTE* q = argb.RowPointer(1) + 4;
    EXPECT_EQ(q[0], 4);
    EXPECT_EQ(q[1], 5);
    EXPECT_EQ(q[2], 6);
    EXPECT_EQ(q[3], 0x5A);  // the fourth byte stays
    EXPECT_EQ(argb.AlphaGet(1, 1), 77);
    argb.SetPixelRGB(0, 0, RGB(9, 9, 9));
    EXPECT_EQ(argb.AlphaGet(0, 0), 255);

    Dib palette;
    palette.Create(2, 2, 8);
    EXPECT_EQ(palette.PixelAddress24(0, 0), nullptr);
}

TEST(DibPixels, IndexOutsideTheImage) {
    Dib image;
    image.Create(2, 2, 8);
    image.bits[0] = 42;
    // Without a transparent index a read outside the image yields the index of the first stored
    // pixel, here 42; with one set, it yields that index.
    EXPECT_EQ(image.GetPixelIndex(-1, 0), 42);
    image.transparentIndex = 3;
    EXPECT_EQ(image.GetPixelIndex(-1, 0), 3);
    EXPECT_EQ(image.GetPixelIndex(0, 2), 3);
    image.SetPixelIndex(5, 0, 1);  // ignored
    Dib rgb;
    rgb.Create(2, 2, 24);
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 0);
}

TEST(DibPixels, IndexLayoutOfNarrowDepths) {
    Dib four;
    four.Create(3, 1, 4);
    four.SetPixelIndex(0, 0, 0xA);
    four.SetPixelIndex(1, 0, 0x5);
    four.SetPixelIndex(2, 0, 0xF);
    // The left pixel is in the high nibble, and the unused low nibble of the last byte stays 0.
    EXPECT_EQ(four.bits[0], 0xA5);
    EXPECT_EQ(four.bits[1], 0xF0);
    Dib one;
    one.Create(10, 1, 1);
    one.SetPixelIndex(0, 0, 1);
    one.SetPixelIndex(9, 0, 1);
    EXPECT_EQ(one.bits[0], 0x80);
    // Bit 7 is the leftmost pixel, so x = 9 is the second bit of byte 1, 0x80 >> 1 = 0x40.
    EXPECT_EQ(one.bits[1], 0x40);
    one.SetPixelIndex(0, 0, 0);
    EXPECT_EQ(one.bits[0], 0x00);
}

TEST(DibAlpha, PlaneOperations) {
    Dib image;
    EXPECT_EQ(image.AlphaCreate(), 0);
    image.Create(3, 2, 24);
    EXPECT_EQ(image.AlphaIsValid(), 0);
    EXPECT_EQ(image.AlphaGet(0, 0), 0);
    ASSERT_EQ(image.AlphaCreate(), 1);
    EXPECT_EQ(image.AlphaGet(2, 1), 255);
    image.AlphaSet(2, 1, 10);
    image.AlphaSet(3, 1, 10);  // outside: ignored
    // The plane has one byte per pixel and no row padding: (2, 1) is at 1 * 3 + 2 = 5.
    EXPECT_EQ(image.alpha[5], 10);
    EXPECT_EQ(image.AlphaAt(2, 1), 10);
    EXPECT_EQ(image.AlphaGet(3, 1), 0);
    image.AlphaInvert();
    EXPECT_EQ(image.AlphaGet(2, 1), 245);
    EXPECT_EQ(image.AlphaGet(0, 0), 0);
}

TEST(DibTransform, FlipUpDownSwapsOuterRows) {
    Dib image;
    EXPECT_EQ(image.FlipUpDown(), 0);
    image.Create(2, 3, 8);
    image.AlphaCreate();
    for (int y = 0; y < 3; ++y) {
        image.SetPixelIndex(0, y, static_cast<BYTE>(10 + y));
        image.AlphaSet(1, y, static_cast<BYTE>(20 + y));
    }
    // Rows 10, 11, 12 become 12, 11, 10; the middle one stays, and the alpha rows move with the
    // pixels.
    EXPECT_EQ(image.FlipUpDown(), 1);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 12);
    EXPECT_EQ(image.GetPixelIndex(0, 1), 11);
    EXPECT_EQ(image.GetPixelIndex(0, 2), 10);
    EXPECT_EQ(image.AlphaGet(1, 0), 22);
    EXPECT_EQ(image.AlphaGet(1, 2), 20);
}

class DibDepth : public testing::TestWithParam<int> {};

TEST_P(DibDepth, MirrorLeftRight) {
    const int bpp = GetParam();
    Dib image;
    image.Create(3, 2, bpp);
    image.AlphaCreate();
    FillDistinct(image);
    Dib original;
    original.CopyFrom(image);
    BITMAPINFOHEADER* oldBlock = image.info;
    ASSERT_EQ(image.MirrorLeftRight(), 1);
    // Mirroring leaves the image in a new block, so info, bits and row pointers taken before it
    // must not be used afterwards.
    EXPECT_NE(image.info, oldBlock);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(ValueAt(image, x, y), ValueAt(original, 2 - x, y)) << x << "," << y;
            EXPECT_EQ(AlphaDisplay(image, x, y), AlphaDisplay(original, 2 - x, y));
        }
    }
}

// On a 2 x 3 picture, in display terms: a left (counter-clockwise) turn takes
// the top-right corner to the top-left, a right turn the bottom-left.
TEST_P(DibDepth, QuarterTurnsOfATwoByThreeImage) {
    const int bpp = GetParam();
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        Dib image;
        image.Create(2, 3, bpp);
        image.AlphaCreate();
        FillDistinct(image);
        if (bpp <= 8) image.SetGrayPalette();
        image.info->biXPelsPerMeter = 100;
        image.info->biYPelsPerMeter = 200;
        image.transparentIndex = 1;
        Dib original;
        original.CopyFrom(image);
        ASSERT_EQ(left ? image.RotateLeft() : image.RotateRight(), 1);
        ASSERT_EQ(image.Width(), 3);
        ASSERT_EQ(image.Height(), 2);
        EXPECT_EQ(image.info->biBitCount, bpp);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Finds the source of each target pixel. For (0, 0), a left turn reads (1, 0), the
                // top right, and a right turn reads (0, 2), the bottom left.
                const int sx = left ? 1 - y : y;
                const int sy = left ? x : 2 - x;
                EXPECT_EQ(ValueAt(image, x, y), ValueAt(original, sx, sy)) << x << "," << y;
                EXPECT_EQ(AlphaDisplay(image, x, y), AlphaDisplay(original, sx, sy)) << x << "," << y;
            }
        }
        if (bpp <= 8) {
            EXPECT_EQ(memcmp(image.GetPalette(), original.GetPalette(), 4 * image.info->biClrUsed), 0);
        }
        // The resolution turns with the picture; transparency stays.
        EXPECT_EQ(image.info->biXPelsPerMeter, 200);
        EXPECT_EQ(image.info->biYPelsPerMeter, 100);
        EXPECT_EQ(image.transparentIndex, 1);
    }
}

// Across several 64 x 64 tiles and partial tiles at the edges.
TEST_P(DibDepth, QuarterTurnsAcrossTiles) {
    const int bpp = GetParam();
    // 150 is 64 + 64 + 22 and 77 is 64 + 13, so full and partial tiles occur in both directions.
    const int w = 150, h = 77;
    Dib original;
    original.Create(w, h, bpp);
    FillDistinct(original);
    for (bool left : {true, false}) {
        Dib image;
        image.CopyFrom(original);
        ASSERT_EQ(left ? image.RotateLeft() : image.RotateRight(), 1);
        ASSERT_EQ(image.Width(), h);
        // Mismatches are counted and reported once, as up to 11,550 separate failures would bury
        // the message.
        int wrong = 0;
        for (int y = 0; y < w; ++y) {
            for (int x = 0; x < h; ++x) {
                const int sx = left ? w - 1 - y : y;
                const int sy = left ? x : h - 1 - x;
                if (ValueAt(image, x, y) != ValueAt(original, sx, sy)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << (left ? "left" : "right");
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, DibDepth, testing::Values(1, 4, 8, 24, 32));

TEST(DibTransform, TwoByOneTurns) {
    const uint32_t A = 0x112233, B = 0x445566;
    for (bool left : {true, false}) {
        Dib image;
        image.Create(2, 1, 24);
        StoreValue(image, 0, 0, A);
        StoreValue(image, 1, 0, B);
        left ? image.RotateLeft() : image.RotateRight();
        ASSERT_EQ(image.Width(), 1);
        ASSERT_EQ(image.Height(), 2);
        EXPECT_EQ(ValueAt(image, 0, 0), left ? B : A);
        EXPECT_EQ(ValueAt(image, 0, 1), left ? A : B);
    }
}

TEST(DibTransform, NothingWithoutPixels) {
    Dib empty;
    EXPECT_EQ(empty.MirrorLeftRight(), 0);
    EXPECT_EQ(empty.RotateLeft(), 0);
    EXPECT_EQ(empty.RotateRight(), 0);
    Dib metafile;
    const fixtures::Bytes emf = fixtures::MakeEmf(RECTL{0, 0, 10, 10});
    // A Dib loaded from a metafile has no pixel rows to move, so the transforms report 0 as for an
    // empty one.
    ASSERT_EQ(metafile.LoadFromMemory(emf.data(), static_cast<unsigned>(emf.size())), 1);
    EXPECT_EQ(metafile.MirrorLeftRight(), 0);
    EXPECT_EQ(metafile.RotateLeft(), 0);
    EXPECT_EQ(metafile.FlipUpDown(), 0);
}

TEST(DibGdi, BitmapRoundTrip) {
    Dib image;
    image.Create(5, 4, 24);
    FillDistinct(image);
    // The caller owns the returned handle and has to delete it.
    HBITMAP bitmap = image.ToHBITMAP();
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 4);
    Dib back;
    ASSERT_EQ(back.FromHBITMAP(bitmap, 24), 1);
    EXPECT_EQ(back.info->biBitCount, 24);
    EXPECT_EQ(back.info->biClrUsed, 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(ValueAt(back, x, y), ValueAt(image, x, y)) << x << "," << y;
    DeleteObject(bitmap);
}

TEST(DibGdi, FromHBITMAPKeepsTheBitmapsDepthAndPalette) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 3;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    ASSERT_NE(section, nullptr);
    // The section has a positive height, so of its two rows this is the top one, at index 1 * 3 +
    // 1 = 4, and it is read back at display row 0.
    static_cast<uint32_t*>(pixels)[4] = 0x00ABCDEF;  // stored row 1, x = 1
    // GDI batches its calls while the program writes to the section's memory directly, so the
    // batch is flushed before GDI reads the pixels.
    GdiFlush();
    Dib image;
    // -1 keeps the bitmap's own depth, 32 here. The fourth byte is masked out below, as only the
    // colour is compared.
    ASSERT_EQ(image.FromHBITMAP(section, -1), 1);
    EXPECT_EQ(image.info->biBitCount, 32);
    EXPECT_EQ((ValueAt(image, 1, 0) & 0xFFFFFF), 0xABCDEFu);
    // Asked for 8 bits the image gets a palette and keeps its own colour count.
    ASSERT_EQ(image.FromHBITMAP(section, 8), 1);
    EXPECT_EQ(image.info->biClrUsed, 256u);
    DeleteObject(section);
}

TEST(DibGdi, FromHBITMAPRefusesWhatIsNoBitmap) {
    Dib image;
    EXPECT_EQ(image.FromHBITMAP(nullptr), 0);
    // A brush is a valid GDI handle of the wrong kind, so a null check alone would let it through.
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(image.FromHBITMAP(reinterpret_cast<HBITMAP>(brush)), 0);
    DeleteObject(brush);
    EXPECT_EQ(image.info, nullptr);
}

TEST(DibGdi, MetafileIsPlayedOnWhite) {
    Dib image;
    const fixtures::Bytes emf = fixtures::MakeEmf(RECTL{10, 20, 110, 70});
    ASSERT_EQ(image.LoadFromMemory(emf.data(), static_cast<unsigned>(emf.size())), 1);
    // The size is the extent of the bounds, 110 - 10 = 100 wide and 70 - 20 = 50 high, not their
    // right and bottom edges.
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 50);
    HBITMAP bitmap = image.ToHBITMAP();
    ASSERT_NE(bitmap, nullptr);
    Dib back;
    ASSERT_EQ(back.FromHBITMAP(bitmap, 24), 1);
    EXPECT_EQ(back.Width(), 100);
    EXPECT_EQ(fixtures::PixelAt(back, 50, 25), 0xFFFFFFu);
    DeleteObject(bitmap);
}

}  // namespace
