/*
 * Checks how Dib recognises and loads image bytes held in memory, and which route each load takes.
 * Inputs are built in memory by the fixture writers or patched byte by byte, then mostly passed
 * through a guarded copy so that reading past the end faults. Dib::DetectFormat judges the leading
 * bytes, LoadFromMemory reports its ImageLoadRoute through an optional pointer, and the tests
 * compare result, route and the state of the image afterwards. The system picture loader is also
 * called directly, which needs the OLE environment registered here before the tests run.
 */
#include <gtest/gtest.h>

#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <ostream>

#include "foundation/ByteBuffer.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"
#include "image/PictureLoader.h"

// Route names in failure messages.
void PrintTo(ImageLoadRoute route, std::ostream* out) {
    // Indexed by the numeric value of the route, so the strings must stand in the order of the
    // enumerators. A route added without a name here would read past the array.
    static const char* const names[] = {"NoBytes", "Reader", "Metafile", "SystemLoader", "Refused"};
    *out << names[static_cast<int>(route)];
}

namespace {

using fixtures::Bytes;

// The system picture loader needs OLE on the calling thread.
class OleEnvironment : public testing::Environment {
public:
    // OLE is initialised per thread; googletest calls this on the thread that runs the tests,
    // before the first of them, and TearDown balances it after the last.
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }
};
// The initialiser runs before main, which is early enough for googletest to pick the environment
// up. The framework owns the object from then on, so it must not be deleted here.
testing::Environment* const oleEnvironment = testing::AddGlobalTestEnvironment(new OleEnvironment);

// The guarded copy is gone when this returns, so the callers that go on to inspect the image also
// rely on it holding no pointer into the input.
int Load(Dib& image, const Bytes& bytes) {
    fixtures::GuardedBytes guarded(bytes);
    return image.LoadFromMemory(guarded.data(), guarded.size());
}

ImageFormat Detect(const Bytes& bytes) {
    fixtures::GuardedBytes guarded(bytes);
    return Dib::DetectFormat(guarded.data(), guarded.size());
}

// Fills up to n bytes with 0x20: {'B', 'M'} with 14 gives the two letters and twelve spaces. A
// head longer than n would be cut to n.
Bytes Starting(std::initializer_list<uint8_t> head, size_t n) {
    Bytes out(head);
    out.resize(n, 0x20);
    return out;
}

// Pairs of inputs one byte apart pin the shortest length at which a format is recognised: 15 bytes
// for BM, 101 for an EMF, 11 for JPEG, PNG, GIF and II.
TEST(DetectFormat, LeadingBytesAtTheLengthLimits) {
    struct Case {
        const char* what;
        Bytes bytes;
        ImageFormat format;
    };
    // The end marker FF D9 has to be the last two bytes, so it sits at 8 and 9 of ten bytes and at
    // 9 and 10 of eleven.
    Bytes jpeg10 = Starting({0xFF, 0xD8}, 10);
    jpeg10[8] = 0xFF, jpeg10[9] = 0xD9;
    Bytes jpeg11 = Starting({0xFF, 0xD8}, 11);
    jpeg11[9] = 0xFF, jpeg11[10] = 0xD9;
    // Two more bytes make the length 13 while the marker stays at 9 and 10, so the file no longer
    // ends in it and the format is unknown.
    Bytes jpegTail = jpeg11;
    jpegTail.push_back(0);
    jpegTail.push_back(0);
    // An EMF is told by record type 1 in its first four bytes together with the signature " EMF"
    // at offset 40.
    Bytes emf100 = Starting({1, 0, 0, 0}, 100);
    emf100[40] = ' ', emf100[41] = 'E', emf100[42] = 'M', emf100[43] = 'F';
    Bytes emf101 = emf100;
    emf101.push_back(0);
    const Case cases[] = {
        {"BM, 14 bytes", Starting({'B', 'M'}, 14), ImageFormatUnknown},
        {"BM, 15 bytes", Starting({'B', 'M'}, 15), ImageFormatBmp},
        {"JPEG, 10 bytes", jpeg10, ImageFormatUnknown},
        {"JPEG, 11 bytes", jpeg11, ImageFormatJpeg},
        {"JPEG with bytes after its end", jpegTail, ImageFormatUnknown},
        {"PNG, 10 bytes", Starting({0x89, 'P', 'N', 'G'}, 10), ImageFormatUnknown},
        {"PNG, 11 bytes", Starting({0x89, 'P', 'N', 'G'}, 11), ImageFormatPng},
        {"EMF, 100 bytes", emf100, ImageFormatUnknown},
        {"EMF, 101 bytes", emf101, ImageFormatEmf},
        {"GIF, 10 bytes", Starting({'G', 'I', 'F'}, 10), ImageFormatUnknown},
        {"GIF, 11 bytes", Starting({'G', 'I', 'F'}, 11), ImageFormatGif},
        {"II, 10 bytes", Starting({'I', 'I'}, 10), ImageFormatUnknown},
        {"II, 11 bytes", Starting({'I', 'I'}, 11), ImageFormatTiff},
        {"MM, 11 bytes", Starting({'M', 'M'}, 11), ImageFormatTiff},
        {"two bytes", Bytes{'B', 'M'}, ImageFormatUnknown},
        {"one byte", Bytes{0xFF}, ImageFormatUnknown},
        {"nothing", Bytes{}, ImageFormatUnknown},
        {"text", Starting({'h', 'e', 'l', 'l', 'o'}, 64), ImageFormatUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Detect(c.bytes), c.format) << c.what;
    // The length alone would pass the limits, so the null pointer has to be caught before any byte
    // is read.
    EXPECT_EQ(Dib::DetectFormat(nullptr, 20), ImageFormatUnknown);
}

// With no bytes given, the earlier 3 x 3 picture survives, unlike a load that fails on bytes it
// could not read, which empties the image.
TEST(LoadFromMemory, NothingToLoadLeavesTheImage) {
    Dib image;
    image.Create(3, 3, 24);
    EXPECT_EQ(image.LoadFromMemory(nullptr, 10), 0);
    const BYTE one = 0;
    EXPECT_EQ(image.LoadFromMemory(&one, 0), 0);
    EXPECT_EQ(image.Width(), 3);
}

TEST(LoadFromMemory, EveryFormatOfTheOwnReaders) {
    for (const fixtures::NamedFixture& f : fixtures::AllFixtures()) {
        SCOPED_TRACE(f.name);
        Dib image;
        // A failed load ends the whole test, so later fixtures are not tried; the trace names the
        // one that failed.
        ASSERT_EQ(Load(image, f.bytes), 1);
        EXPECT_GT(image.Width(), 0);
        EXPECT_GT(image.Height(), 0);
    }
}

TEST(LoadFromMemory, MetafileIsKeptAsACopyOfItsBytes) {
    const Bytes emf = fixtures::MakeEmf(RECTL{10, 20, 110, 70});
    Dib image;
    // Loaded without the guarded helper, because the pointer comparison below needs the address
    // that was really passed in.
    ASSERT_EQ(image.LoadFromMemory(emf.data(), static_cast<unsigned>(emf.size())), 1);
    EXPECT_EQ(image.isMetafile, 1);
    EXPECT_EQ(image.metafileSize, emf.size());
    EXPECT_EQ(image.bits, nullptr);
    EXPECT_NE(reinterpret_cast<const void*>(image.info), static_cast<const void*>(emf.data()));
    EXPECT_EQ(memcmp(image.info, emf.data(), emf.size()), 0);
    // The size comes from the bounds: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 50);
    Dib copy;
    ASSERT_EQ(copy.CopyFrom(image), 1);
    EXPECT_EQ(copy.Width(), 100);
}

// Bytes after the end marker hide a JPEG from the detector, not from its reader.
// 24 x 16, all red 250.
Bytes FlatTestJpeg() {
    fixtures::JpegSpec s;
    s.width = 24;
    s.height = 16;
    s.quality = 100;
    s.pixels.assign(24 * 16 * 3, 0);
    // Pixels are RGB triples, so stepping by 3 from 0 sets only the red bytes.
    for (size_t i = 0; i < s.pixels.size(); i += 3) s.pixels[i] = 250;
    return fixtures::MakeJpeg(s);
}

TEST(LoadFromMemory, JpegWithTrailingBytesGoesToTheJpegReader) {
    Bytes file = FlatTestJpeg();
    file.push_back(0);
    file.push_back(0);
    // Makes sure the detector really fails on this file; otherwise the load below would not show
    // that the reader is found without its help.
    ASSERT_EQ(Detect(file), ImageFormatUnknown);
    Dib image;
    fixtures::GuardedBytes guarded(file);
    ImageLoadRoute route = ImageLoadRoute::NoBytes;
    ASSERT_EQ(image.LoadFromMemory(guarded.data(), guarded.size(), &route), 1);
    EXPECT_EQ(route, ImageLoadRoute::Reader);
    EXPECT_EQ(image.Width(), 24);
    EXPECT_EQ(image.Height(), 16);
    const uint32_t c = fixtures::PixelAt(image, 12, 8);
    EXPECT_NEAR(static_cast<int>(c >> 16), 250, 6);
    EXPECT_NEAR(static_cast<int>(c & 255), 0, 6);
}

// What no reader and not the system either can read gives 0 and an empty
// image: a reader that gave up half-way must not leave part of a picture.
TEST(LoadFromMemory, UnreadableBytesGiveAnEmptyImage) {
    fixtures::BmpSpec s;
    s.width = 4;
    s.height = 4;
    s.bitCount = 24;
    s.compression = BI_RLE8;  // the BMP reader creates the image, then refuses
    s.pixels.assign(64, 0x55);
    // The filler makes the TIFF cases fail: at offset 8 the II file has an entry count of 0x2020 =
    // 8224, far more than 40 bytes can hold, and the MM file's directory offset is 0x20202020.
    const Bytes cases[] = {
        fixtures::MakeBmp(s),
        Starting({'I', 'I', 42, 0, 8, 0, 0, 0}, 40),
        Starting({'M', 'M', 0, 42}, 40),
        Starting({0x89, 'P', 'N', 'G'}, 40),
        Starting({'x'}, 40),
    };
    for (const Bytes& bytes : cases) {
        Dib image;
        // Starts from a real picture, so that the null pointers below show the load cleared it.
        image.Create(2, 2, 8);
        EXPECT_EQ(Load(image, bytes), 0);
        EXPECT_EQ(image.info, nullptr);
        EXPECT_EQ(image.bits, nullptr);
    }
}

struct Outcome {
    int result;
    ImageLoadRoute route;
    bool empty;
};

Outcome LoadRouted(const Bytes& bytes) {
    fixtures::GuardedBytes guarded(bytes);
    Dib image;
    image.Create(2, 2, 8);
    // NoBytes is a route none of the callers' tables expects, so a load that failed to report its
    // route would show up as a mismatch.
    Outcome outcome = {-1, ImageLoadRoute::NoBytes, false};
    outcome.result = image.LoadFromMemory(guarded.data(), guarded.size(), &outcome.route);
    outcome.empty = image.info == nullptr;
    return outcome;
}

// The system's picture loader has no size limit and faults on damaged files:
// a 372-byte JPEG claiming 60000 x 60000 cost it over a minute and 2 GB before
// the process died. What a reader of the program refuses stays refused.
TEST(LoadFromMemory, RefusalsOfTheOwnReadersNeverReachTheSystemLoader) {
    fixtures::BmpSpec rle24;
    rle24.width = 4;
    rle24.height = 4;
    rle24.compression = BI_RLE8;  // refused after the image was made
    rle24.pixels.assign(64, 0x55);
    fixtures::PngSpec png;
    png.width = 4;
    png.height = 4;
    png.colorType = 0;
    png.rows.assign(16, 0x40);
    const Bytes pngFile = fixtures::MakePng(png);
    const Bytes jpegFile = FlatTestJpeg();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The TIFF directory offset 0xF0 = 240 lies beyond 238 bytes. The PNG cut at 30 keeps the
    // 8-byte signature, the header chunk's length, type and 13 data bytes (29 in all) and one byte
    // of its checksum.
    const Case cases[] = {
        {"JPEG claiming 60000 x 60000", fixtures::JpegClaiming(60000, 60000)},
        {"BMP claiming 10001 x 46341", fixtures::BmpClaiming(10001, 46341)},
        {"BMP of 24 bits with run-length data", fixtures::MakeBmp(rle24)},
        {"TIFF whose directory lies past its end", Starting({'I', 'I', 42, 0, 0xF0, 0, 0, 0}, 238)},
        {"PNG cut inside its header", Bytes(pngFile.begin(), pngFile.begin() + 30)},
        {"PNG with a damaged header", [&] {
             Bytes b = pngFile;
             // The width is big-endian at bytes 16 to 19, so flipping this bit turns 4 into 16388.
             b[18] ^= 0x40;  // the width, which its checksum no longer matches
             return b;
         }()},
        // Cut short, a JPEG loses the end marker the detector looks for.
        {"JPEG cut inside its header", Bytes(jpegFile.begin(), jpegFile.begin() + 120)},
    };
    for (const Case& c : cases) {
        const Outcome outcome = LoadRouted(c.bytes);
        EXPECT_EQ(outcome.result, 0) << c.what;
        EXPECT_EQ(outcome.route, ImageLoadRoute::Reader) << c.what;
        EXPECT_TRUE(outcome.empty) << c.what;
    }
}

// A GIF made by the fixture writer with its logical screen and its first
// image claiming other sizes than its data holds.
Bytes GifClaiming(unsigned screenWidth, unsigned screenHeight, unsigned imageWidth, unsigned imageHeight) {
    Bytes gif = fixtures::MakeGif(2, 2, std::vector<RGBTRIPLE>(4), Bytes(4, 1));
    // Signature and logical screen descriptor take 13 bytes and the palette of four colours 12, so
    // the image descriptor starts at 25. The check for its separator 0x2C catches a change in the
    // writer's layout before the wrong bytes are patched.
    const size_t descriptor = 13 + 4 * 3;
    EXPECT_EQ(gif[descriptor], 0x2C);
    // GIF stores its sizes low byte first: 10001 = 0x2711 is written as 0x11, 0x27.
    auto put16 = [&](size_t at, unsigned v) {
        gif[at] = static_cast<uint8_t>(v);
        gif[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(6, screenWidth);
    put16(8, screenHeight);
    // The separator and the left and top positions take the first five bytes of the descriptor, so
    // width and height follow at 5 and 7.
    put16(descriptor + 5, imageWidth);
    put16(descriptor + 7, imageHeight);
    return gif;
}

// Only a GIF goes to the system's loader, and only when the bitmap it would
// make is within the readers' pixel cap; everything else is refused unasked.
TEST(LoadFromMemory, OnlyGifsWithinTheCapReachTheSystemLoader) {
    Bytes withExtension = GifClaiming(2, 2, 2, 2);
    const Bytes control = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};  // graphic control extension
    // Goes in right before the image descriptor, which moves from 25 to 33. Cut at 30 bytes, the
    // file keeps five of these eight: the block announces four data bytes but holds two.
    withExtension.insert(withExtension.begin() + 25, control.begin(), control.end());
    const Bytes gif = GifClaiming(2, 2, 2, 2);
    // Keeps everything up to the palette and puts the trailer 0x3B where the image descriptor
    // would start.
    Bytes trailerFirst(gif.begin(), gif.begin() + 25);
    trailerFirst.push_back(0x3B);
    trailerFirst.resize(40, 0);
    struct Case {
        const char* what;
        Bytes bytes;
        ImageLoadRoute route;
    };
    // The screen and the first image are each tested against the cap: 10000 x 10001 is 100,010,000
    // pixels, one row too many, while 12000 x 12000 is refused although the screen claims only 2 x
    // 2.
    const Case cases[] = {
        {"GIF past the cap by its logical screen", GifClaiming(20000, 20000, 2, 2), ImageLoadRoute::Refused},
        {"GIF one row past the cap", GifClaiming(10000, 10001, 2, 2), ImageLoadRoute::Refused},
        {"GIF whose first image reaches past the cap", GifClaiming(2, 2, 12000, 12000), ImageLoadRoute::Refused},
        {"GIF cut before its first image", Bytes(gif.begin(), gif.begin() + 27), ImageLoadRoute::Refused},
        {"GIF that ends before any image", trailerFirst, ImageLoadRoute::Refused},
        {"GIF with an extension cut short", Bytes(withExtension.begin(), withExtension.begin() + 30),
         ImageLoadRoute::Refused},
        {"unknown bytes", Starting({'x'}, 40), ImageLoadRoute::Refused},
        {"BM too short for a bitmap", Starting({'B', 'M'}, 14), ImageLoadRoute::Refused},
        {"GIF within the cap", gif, ImageLoadRoute::SystemLoader},
        {"GIF with an extension before its image", withExtension, ImageLoadRoute::SystemLoader},
    };
    for (const Case& c : cases) {
        const Outcome outcome = LoadRouted(c.bytes);
        EXPECT_EQ(outcome.route, c.route) << c.what;
        // Only the system loader's rows hold a readable picture, so the expected result follows
        // from the route, and a result of 0 must go with an empty image.
        EXPECT_EQ(outcome.result, c.route == ImageLoadRoute::SystemLoader ? 1 : 0) << c.what;
        EXPECT_EQ(outcome.empty, outcome.result == 0) << c.what;
    }
}

TEST(PictureLoader, RefusesNothingAndNonsense) {
    EXPECT_EQ(LoadPictureFromMemory(nullptr, 10), nullptr);
    const BYTE byte = 0;
    EXPECT_EQ(LoadPictureFromMemory(&byte, 0), nullptr);
    const Bytes nonsense = Starting({'x', 'y'}, 200);
    IPicture* picture = LoadPictureFromMemory(nonsense.data(), static_cast<unsigned>(nonsense.size()));
    EXPECT_EQ(picture, nullptr);
    // Reached with a picture only if the expectation above failed; the reference is then still
    // released.
    if (picture) picture->Release();
}

Bytes TestGif(int w, int h) {
    // Index 1 is red in the top left quarter, 2 green in the top right and 3 blue in the lower
    // half; 0 stays unused.
    std::vector<RGBTRIPLE> palette(4);
    palette[1].rgbtRed = 255;
    palette[2].rgbtGreen = 255;
    palette[3].rgbtBlue = 255;
    Bytes indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) indices.push_back(static_cast<uint8_t>(y < h / 2 ? (x < w / 2 ? 1 : 2) : 3));
    return fixtures::MakeGif(w, h, palette, indices);
}

TEST(PictureLoader, GivesABitmapPictureForAGif) {
    const Bytes gif = TestGif(8, 6);
    IPicture* picture = LoadPictureFromMemory(gif.data(), static_cast<unsigned>(gif.size()));
    ASSERT_NE(picture, nullptr);
    SHORT type = 0;
    EXPECT_EQ(picture->get_Type(&type), S_OK);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    picture->Release();
}

// A GIF always arrives through the system picture loader, with the bit count
// of the loader's bitmap (Wine and Windows give 32 bits for GIFs); that image
// must come out right through the writer and the turns.
TEST(LoadFromMemory, GifThroughThePictureLoader) {
    const Bytes gif = TestGif(16, 10);
    ASSERT_EQ(Detect(gif), ImageFormatGif);
    IPicture* picture = LoadPictureFromMemory(gif.data(), static_cast<unsigned>(gif.size()));
    ASSERT_NE(picture, nullptr);
    OLE_HANDLE handle = 0;
    picture->get_Handle(&handle);
    BITMAP bm = {};
    // The picture owns the bitmap, so it must be queried before Release. OLE_HANDLE is 32 bits
    // wide, and LongToHandle sign-extends it to a full handle.
    GetObjectW(static_cast<HBITMAP>(LongToHandle(static_cast<LONG>(handle))), sizeof bm, &bm);
    picture->Release();
    int expectedBits = bm.bmBitsPixel * bm.bmPlanes;
    // A 16-bit bitmap is expected to arrive as a 24-bit image; other depths are expected
    // unchanged.
    if (expectedBits == 16) expectedBits = 24;

    Dib image;
    fixtures::GuardedBytes guarded(gif);
    ImageLoadRoute route = ImageLoadRoute::NoBytes;
    ASSERT_EQ(image.LoadFromMemory(guarded.data(), guarded.size(), &route), 1);
    EXPECT_EQ(route, ImageLoadRoute::SystemLoader);
    EXPECT_EQ(image.info->biBitCount, expectedBits);
    ASSERT_EQ(image.Width(), 16);
    ASSERT_EQ(image.Height(), 10);
    EXPECT_EQ(fixtures::PixelAt(image, 2, 2), 0xFF0000u);
    EXPECT_EQ(fixtures::PixelAt(image, 12, 2), 0x00FF00u);
    EXPECT_EQ(fixtures::PixelAt(image, 5, 8), 0x0000FFu);

    ByteBuffer buffer;
    ASSERT_EQ(image.EncodeJpeg(buffer, 95), 1);
    fixtures::Decoded ref;
    ASSERT_TRUE(fixtures::ReferenceDecodeJpeg(Bytes(buffer.data, buffer.data + buffer.size), &ref));
    ASSERT_EQ(ref.width, 16);
    ASSERT_EQ(ref.height, 10);
    // Row 1, column 1 of a 16-pixel-wide RGB picture, byte 51. The wide tolerance leaves room for
    // JPEG loss near the colour edges but would still show red and blue swapped.
    const uint8_t* topLeft = ref.pixels.data() + (1 * 16 + 1) * 3;
    EXPECT_NEAR(topLeft[0], 255, 40);
    EXPECT_NEAR(topLeft[1], 0, 40);
    EXPECT_NEAR(topLeft[2], 0, 40);
    const uint8_t* bottom = ref.pixels.data() + (8 * 16 + 8) * 3;
    EXPECT_NEAR(bottom[0], 0, 40);
    EXPECT_NEAR(bottom[2], 255, 40);

    // A right turn of the 16 x 10 image sends (x, y) to (9 - y, x), so (15, 0) lands on (9, 15).
    ASSERT_EQ(image.RotateRight(), 1);
    ASSERT_EQ(image.Width(), 10);
    EXPECT_EQ(fixtures::PixelAt(image, 9, 0), 0xFF0000u);   // the top-left corner goes to the top right
    EXPECT_EQ(fixtures::PixelAt(image, 0, 0), 0x0000FFu);   // the bottom-left corner to the top left
    EXPECT_EQ(fixtures::PixelAt(image, 9, 15), 0x00FF00u);  // the top-right corner to the bottom right
}

}  // namespace
