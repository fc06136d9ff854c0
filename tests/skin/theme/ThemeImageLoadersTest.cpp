// Theme image loaders: PNG decoding of every colour type into 32-bit DIB
// sections, BMP and picture files, PNG and RT_BITMAP resources, and headers
// whose sizes do not fit their data.

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/TempFolder.h"
#include "image/ImageFixtures.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/PngImage.h"
#include "skin/theme/ThemeImageLoaders.h"
#include "skin/theme/DrawTestSupport.h"
#include "support/TestSupport.h"

namespace {

using fixtures::Bytes;
using drawtest::Argb;
using drawtest::Hex;
using drawtest::MakeArgb;

// Any bitmap's pixels, top row first, as 0xAARRGGBB.
std::vector<Argb> Pixels(HBITMAP bitmap, int* width = nullptr, int* height = nullptr) {
    BITMAP info = {};
    // A null or foreign handle gives an empty vector and leaves width and height as they were, so
    // callers set them to 0 first.
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return {};
    BITMAPINFO header = {};
    // The negative height asks for the top row first however the bitmap is stored, and 32 bits
    // makes GDI convert from any depth. Tests can therefore compare all bitmaps in one form.
    header.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<Argb> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, info.bmHeight, pixels.data(), &header, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (width) *width = info.bmWidth;
    if (height) *height = info.bmHeight;
    return pixels;
}

int BitsPerPixel(HBITMAP bitmap) {
    BITMAP info = {};
    // If the call fails, as for a null bitmap, the zeroed struct makes the result 0.
    GetObjectW(bitmap, sizeof(info), &info);
    return info.bmBitsPixel;
}

Bytes Rgba(std::initializer_list<uint8_t> values) { return Bytes(values); }

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The rows hold packed samples only, with no filter bytes: a 2x1 RGBA image takes 8 bytes.
fixtures::PngSpec Spec(int w, int h, int type, int depth, Bytes rows) {
    fixtures::PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colorType = type;
    spec.bitDepth = depth;
    spec.rows = std::move(rows);
    return spec;
}

struct PngCase {
    const char* name;
    fixtures::PngSpec spec;
    // Four channels mean that the alpha is kept and hasAlpha must be 1. With three, hasAlpha must
    // be 0 and the pixels' alpha bytes are expected to be 0, not 255.
    int channels;
    std::vector<Argb> pixels;  // all of them, top row first
};

std::vector<PngCase> PngCases() {
    std::vector<PngCase> cases;
    cases.push_back({"RGBA", Spec(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, Rgba({255, 0, 0, 255, 10, 20, 30, 40})), 4,
                     {MakeArgb(255, 255, 0, 0), MakeArgb(40, 10, 20, 30)}});
    cases.push_back({"RGB: alpha bytes 0", Spec(2, 1, PNG_COLOR_TYPE_RGB, 8, Rgba({1, 2, 3, 250, 251, 252})), 3,
                     {MakeArgb(0, 1, 2, 3), MakeArgb(0, 250, 251, 252)}});
    cases.push_back({"grey", Spec(2, 1, PNG_COLOR_TYPE_GRAY, 8, Rgba({0, 200})), 3,
                     {MakeArgb(0, 0, 0, 0), MakeArgb(0, 200, 200, 200)}});
    cases.push_back({"grey with alpha", Spec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Rgba({90, 128})), 4,
                     {MakeArgb(128, 90, 90, 90)}});
    // 0xA0 is 1010 0000 in binary. The three pixels take its top bits 1, 0, 1, which gives white,
    // black, white.
    cases.push_back({"1-bit grey", Spec(3, 1, PNG_COLOR_TYPE_GRAY, 1, Rgba({0xA0})), 3,
                     {MakeArgb(0, 255, 255, 255), MakeArgb(0, 0, 0, 0), MakeArgb(0, 255, 255, 255)}});
    // Samples are two bytes, high byte first, and the high one is kept: 0x1234 becomes 0x12 and
    // 0xABCD becomes 0xAB.
    cases.push_back({"16-bit RGB", Spec(1, 1, PNG_COLOR_TYPE_RGB, 16, Rgba({0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00})), 3,
                     {MakeArgb(0, 0x12, 0xAB, 0xFF)}});
    {
        fixtures::PngSpec spec = Spec(3, 1, PNG_COLOR_TYPE_PALETTE, 8, Rgba({0, 1, 2}));
        spec.palette = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};  // RGBTRIPLE is blue, green, red
        cases.push_back({"palette", spec, 3, {MakeArgb(0, 255, 0, 0), MakeArgb(0, 0, 255, 0), MakeArgb(0, 0, 0, 255)}});
        // Two alpha values serve three palette entries; an entry without one is opaque, so blue
        // expects 255. Red keeps its colour although its alpha is 0.
        spec.transAlpha = {0, 128};
        cases.push_back({"palette with tRNS", spec, 4,
                         {MakeArgb(0, 255, 0, 0), MakeArgb(128, 0, 255, 0), MakeArgb(255, 0, 0, 255)}});
    }
    {
        fixtures::PngSpec spec = Spec(2, 1, PNG_COLOR_TYPE_RGB, 8, Rgba({255, 0, 255, 1, 2, 3}));
        // The pixel equal to the transparent colour gets alpha 0 and keeps its colour, and the
        // other pixel gets 255.
        spec.transColor = true;
        spec.transRed = 255;
        spec.transBlue = 255;
        cases.push_back({"RGB with a tRNS colour", spec, 4, {MakeArgb(0, 255, 0, 255), MakeArgb(255, 1, 2, 3)}});
    }
    {
        Bytes rows;
        std::vector<Argb> expected;
        // Interlacing works in blocks of 8x8, so a 9x9 image has pixels beyond the first block in
        // both directions. Each pixel carries its own position, which shows up a misplaced pass:
        // at 8, 8 red is 160, green 200 and alpha 192.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint8_t r = static_cast<uint8_t>(x * 20), g = static_cast<uint8_t>(y * 25), a = static_cast<uint8_t>(x * y * 3);
                rows.insert(rows.end(), {r, g, 7, a});
                expected.push_back(MakeArgb(a, r, g, 7));
            }
        fixtures::PngSpec spec = Spec(9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
        spec.interlaced = true;
        cases.push_back({"interlaced", spec, 4, expected});
    }
    {
        // The first pixel is opaque and hides the background. The second has alpha 0, so the
        // background colour replaces its blue.
        fixtures::PngSpec spec = Spec(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, Rgba({255, 0, 0, 255, 0, 0, 255, 0}));
        spec.background = true;
        spec.bkgdRed = 10;
        spec.bkgdGreen = 200;
        spec.bkgdBlue = 30;
        // Composited onto its background: three channels, no alpha.
        cases.push_back({"bKGD", spec, 3, {MakeArgb(0, 255, 0, 0), MakeArgb(0, 10, 200, 30)}});
    }
    return cases;
}

TEST(PngImage, DecodesEveryColourTypeIntoThirtyTwoBits) {
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = fixtures::MakePng(c.spec);
        ASSERT_FALSE(file.empty());
        MemoryFile stream;
        ASSERT_TRUE(stream.Attach(file.data(), static_cast<unsigned>(file.size())));
        PngImage png;
        ASSERT_EQ(png.LoadStream(&stream), 1);
        EXPECT_EQ(png.hasAlpha, c.channels == 4 ? 1 : 0);
        HBITMAP bitmap = png.bitmap.GetBitmap();
        EXPECT_EQ(BitsPerPixel(bitmap), 32);
        int w = 0, h = 0;
        std::vector<Argb> pixels = Pixels(bitmap, &w, &h);
        EXPECT_EQ(w, c.spec.width);
        EXPECT_EQ(h, c.spec.height);
        // This has to be an ASSERT, since the loop below indexes both vectors by the same i.
        ASSERT_EQ(pixels.size(), c.pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(Hex(pixels[i]), Hex(c.pixels[i])) << "pixel " << i;

        // LoadStream has read the stream to some later position, so it is rewound before the same
        // data is decoded again.
        stream.Seek(0, 0);
        BYTE* raw = nullptr;
        int width = 0, height = 0, channels = 0;
        // The background is both input and output: a file with a bKGD colour overwrites it, and
        // without one the caller's grey must remain.
        COLORREF background = RGB(127, 127, 127);
        ASSERT_EQ(PngImage::Decode(&stream, &raw, &width, &height, &channels, &background), 1);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(background, c.spec.background ? RGB(10, 200, 30) : RGB(127, 127, 127));
        // The decoded buffer belongs to the caller and is released with free.
        free(raw);
    }
}

TEST(PngImage, GammaOfTheFileIsCorrectedForTheScreen) {
    fixtures::PngSpec spec = Spec(1, 1, PNG_COLOR_TYPE_RGB, 8, Rgba({128, 128, 128}));
    // 128 of 255 is 0.502, and raised to 1 / 2.2 it is about 0.731, or 186. The checks below leave
    // 6 on either side for rounding.
    spec.gamma = 1.0;  // linear data, shown on a 2.2 screen: brighter
    const Bytes file = fixtures::MakePng(spec);
    MemoryFile stream;
    stream.Attach(file.data(), static_cast<unsigned>(file.size()));
    PngImage png;
    ASSERT_EQ(png.LoadStream(&stream), 1);
    const Argb p = Pixels(png.bitmap.GetBitmap())[0];
    EXPECT_GE(p & 0xFF, 180u) << Hex(p);
    EXPECT_LE(p & 0xFF, 192u) << Hex(p);
}

Bytes GoodPng() {
    // Sixteen pixels of four bytes make the 64 bytes of row data.
    return fixtures::MakePng(Spec(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(64, 0x55)));
}

TEST(PngImage, DamagedDataGivesNoImage) {
    const Bytes good = GoodPng();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes badCrc = good;
    // The signature takes 8 bytes, the chunk's length and type 4 each and its data 13, so index 29
    // is the first byte of the stored checksum.
    badCrc[29] ^= 0xFF;  // inside the IHDR chunk, so its CRC fails
    Bytes wrongSignature = good;
    wrongSignature[1] = 'X';
    // The first cut removes 20 bytes, more than the 12 of the closing chunk, so it reaches into
    // the image data. The header-only case keeps 33: the signature and the whole first chunk.
    const Case cases[] = {
        {"truncated in the image data", Bytes(good.begin(), good.end() - 20)},
        {"header only", Bytes(good.begin(), good.begin() + 33)},
        {"nine bytes", Bytes(good.begin(), good.begin() + 9)},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"wrong signature", wrongSignature},
        {"bad header checksum", badCrc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::GuardedBytes guarded(c.bytes);
        MemoryFile stream;
        ASSERT_TRUE(stream.Attach(guarded.data(), guarded.size()));
        PngImage png;
        // The flag starts at 1 so that the check below proves a failed load resets it.
        png.hasAlpha = 1;
        EXPECT_EQ(png.LoadStream(&stream), 0);
        EXPECT_EQ(png.bitmap.GetHandle(), nullptr);
        EXPECT_EQ(png.hasAlpha, 0);
        stream.Seek(0, 0);
        // A pointer that is neither null nor usable shows that Decode clears the output on
        // failure. The other outputs are passed as null here.
        BYTE* raw = reinterpret_cast<BYTE*>(1);
        EXPECT_EQ(PngImage::Decode(&stream, &raw, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(raw, nullptr);
    }
    PngImage png;
    EXPECT_EQ(png.LoadStream(nullptr), 0);
}

// At 1 bit, 5000 pixels need 625 bytes a row, so the rows stay near 3 MB while the image has 25
// million pixels. It is the pixel count that gets it refused.
TEST(PngImage, RefusesImagesOverThePixelCap) {
    // 5000 x 5000 declared in a valid header; the data never comes.
    fixtures::PngSpec spec = Spec(5000, 5000, PNG_COLOR_TYPE_GRAY, 1, Bytes(625 * 5000, 0));
    const Bytes file = fixtures::MakePng(spec);
    MemoryFile stream;
    stream.Attach(file.data(), static_cast<unsigned>(file.size()));
    PngImage png;
    EXPECT_EQ(png.LoadStream(&stream), 0);
    // Three channels would need 75 million bytes, far more than this buffer holds, so the size
    // must be turned down before any pixel is read.
    EXPECT_EQ(PngImage::CreateDib(file.data(), 5000, 5000, 3), nullptr);
}

// Every mutation of every fixture decodes or fails; none may crash or read
// past the end of its data.
TEST(PngImage, MutatedFilesNeverCrash) {
    std::vector<Bytes> seeds;
    for (const PngCase& c : PngCases()) seeds.push_back(fixtures::MakePng(c.spec));
    // A negative count means that no figure is available, and the leak check at the end is then
    // skipped.
    const int gdiBefore = testsupport::LiveGdiObjects();
    unsigned state = 12345;
    // The generator starts from a fixed number and relies on unsigned wrap-around, so each run
    // makes the same mutations and a failure can be repeated.
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (const Bytes& seed : seeds) {
        for (int i = 0; i < 300; ++i) {
            Bytes bytes = seed;
            // The three kinds take turns, 100 of each per seed: 0 cuts the file to a shorter
            // length, possibly to nothing, 1 changes bytes among the first 64, and 2 changes bytes
            // anywhere.
            const int kind = i % 3;
            if (kind == 0) {
                bytes.resize(next() % bytes.size());
            } else {
                for (int flips = 1 + next() % 4; flips > 0; --flips) {
                    // Mostly in the header and chunk lengths, where sizes live.
                    const size_t at = next() % (kind == 1 ? (bytes.size() < 64 ? bytes.size() : 64) : bytes.size());
                    // The value is 1 to 255 and never 0, so each XOR really changes its byte.
                    bytes[at] ^= static_cast<uint8_t>(1 + next() % 255);
                }
            }
            fixtures::GuardedBytes guarded(bytes);
            MemoryFile stream;
            if (!stream.Attach(guarded.data(), guarded.size())) continue;
            PngImage png;
            // The result is ignored, because a mutated file may still decode. The image goes out
            // of scope in each pass, so a bitmap left behind would show in the count after the
            // loops.
            png.LoadStream(&stream);
        }
    }
    if (gdiBefore >= 0) {
        EXPECT_EQ(testsupport::LiveGdiObjects(), gdiBefore);
    }
}

// ---------------------------------------------------------------- files

TEST(ThemeImageFiles, EachKindLoadsThroughItsLoader) {
    TempFolder folder;
    const Bytes png = fixtures::MakePng(Spec(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, Rgba({1, 2, 3, 4, 5, 6, 7, 255})));
    fixtures::BmpSpec bmp32;
    bmp32.width = 2;
    bmp32.height = 1;
    bmp32.bitCount = 32;
    // The bytes go blue, green, red, alpha, so 3, 2, 1, 200 is red 1, green 2, blue 3 with alpha
    // 200.
    bmp32.pixels = {3, 2, 1, 200, 30, 20, 10, 255};
    fixtures::BmpSpec bmp24 = bmp32;
    bmp24.bitCount = 24;
    // Two pixels of three bytes take 6, and the last two zeros pad the row to a multiple of four.
    bmp24.pixels = {3, 2, 1, 30, 20, 10, 0, 0};
    const Bytes gif = fixtures::MakeGif(3, 2, {{0, 0, 255}, {0, 255, 0}}, {0, 1, 0, 1, 0, 1});
    Bytes damagedPng = png;
    // Forty bytes keep the signature and the whole header chunk. The file is still recognised as
    // PNG, and it is the decoding that fails.
    damagedPng.resize(40);
    folder.Write(L"a.png", Text(png));
    folder.Write(L"b32.bmp", Text(fixtures::MakeBmp(bmp32)));
    folder.Write(L"b24.bmp", Text(fixtures::MakeBmp(bmp24)));
    folder.Write(L"c.gif", Text(gif));
    folder.Write(L"bad.png", Text(damagedPng));

    struct Case {
        const wchar_t* name;
        // The first two are the answers expected of the checks by content. The third says whether
        // the loader returns a bitmap, and bad.png shows that the two can differ.
        bool png, bmp32, loads;
        // The alpha expected after the call: 1 or 0 when the loader sets it, -1 when it leaves the
        // caller's value alone, as for the GIF and the failures.
        int alpha, width, height;
        Argb first;
    };
    const Case cases[] = {
        {L"a.png", true, false, true, 1, 2, 1, MakeArgb(4, 1, 2, 3)},
        {L"b32.bmp", false, true, true, 1, 2, 1, MakeArgb(200, 1, 2, 3)},
        {L"b24.bmp", false, false, true, 0, 2, 1, MakeArgb(0, 1, 2, 3)},
        {L"c.gif", false, false, true, -1, 3, 2, MakeArgb(0, 255, 0, 0)},
        {L"bad.png", true, false, false, -1, 0, 0, 0},  // a PNG that fails tries no other loader
        {L"missing.png", false, false, false, -1, 0, 0, 0},
    };
    OleInitialize(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        const std::wstring path = folder / c.name;
        EXPECT_EQ(IsPngFile(path.c_str()), c.png);
        EXPECT_EQ(IsBmpFile32bpp(path.c_str()), c.bmp32);
        int alpha = -1;
        HBITMAP bitmap = LoadImageFromFile(path.c_str(), &alpha);
        EXPECT_EQ(bitmap != nullptr, c.loads);
        EXPECT_EQ(alpha, c.alpha);
        if (!bitmap) continue;
        int w = 0, h = 0;
        std::vector<Argb> pixels = Pixels(bitmap, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // The alpha byte is compared only if the loader reported alpha; otherwise it is masked
        // off, since its content means nothing then.
        const Argb first = c.alpha == 1 ? pixels[0] : pixels[0] & 0xFFFFFF;
        EXPECT_EQ(Hex(first), Hex(c.first));
        DeleteObject(bitmap);
    }
    OleUninitialize();
}

// ---------------------------------------------------------------- resources

TEST(ThemeImageResources, PngAndBitmapResourcesByName) {
    // The resources are looked up in the test program's own module.
    HMODULE module = GetModuleHandleW(nullptr);
    struct Case {
        const wchar_t* name;
        bool isPng, is32;
        bool loads;
        int alpha;  // -1 untouched
        // A depth of 0 or below is not checked. BMP8 uses -1: it must load with the right pixels,
        // but at whatever depth it comes back.
        int bits, width, height;
        Argb topLeft, bottomRight;
    };
    // NINE_PNG is recognised as PNG but does not decode, and its alpha stays -1. NO_SUCH gets the
    // same plain failure as a resource of the wrong kind.
    const Case cases[] = {
        {L"GOOD_PNG", true, false, true, 1, 32, 3, 2, MakeArgb(255, 255, 0, 0), MakeArgb(255, 128, 128, 128)},
        {L"RGB_PNG", true, false, true, 0, 32, 2, 2, MakeArgb(0, 255, 0, 0), MakeArgb(0, 255, 255, 0)},
        {L"NINE_PNG", true, false, false, -1, 0, 0, 0, 0, 0},
        {L"FAKE_PNG", false, false, false, -1, 0, 0, 0, 0, 0},  // not PNG, and no bitmap of that name
        {L"BMP32", false, true, true, 1, 32, 2, 2, MakeArgb(0, 0, 0, 255), MakeArgb(128, 0, 255, 0)},
        {L"BMP24", false, false, true, 0, 24, 2, 2, MakeArgb(0, 0, 0, 255), MakeArgb(0, 0, 255, 0)},
        {L"BMP8", false, false, true, 0, -1, 2, 2, MakeArgb(0, 0, 0, 255), MakeArgb(0, 0, 255, 0)},
        {L"BMP_SHORT", false, true, false, 1, 0, 0, 0, 0, 0},  // flag from the header, sizes fail
        {L"NO_SUCH", false, false, false, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        EXPECT_EQ(IsPngResource(module, c.name), c.isPng);
        EXPECT_EQ(IsBitmapResource32bpp(module, c.name), c.is32);
        int alpha = -1;
        HBITMAP bitmap = LoadThemeBitmapResource(module, c.name, &alpha);
        EXPECT_EQ(bitmap != nullptr, c.loads);
        EXPECT_EQ(alpha, c.alpha);
        if (!bitmap) continue;
        if (c.bits > 0) {
            EXPECT_EQ(BitsPerPixel(bitmap), c.bits);
        }
        int w = 0, h = 0;
        std::vector<Argb> pixels = Pixels(bitmap, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        const Argb mask = c.alpha == 1 ? 0xFFFFFFFF : 0xFFFFFF;
        // Opposite corners are compared, so an image turned upside down would fail. BMP24, for
        // one, expects blue at the top left and green at the bottom right.
        EXPECT_EQ(Hex(pixels.front() & mask), Hex(c.topLeft));
        EXPECT_EQ(Hex(pixels.back() & mask), Hex(c.bottomRight));
        DeleteObject(bitmap);

        // The general resource loader agrees on what loads.
        alpha = -1;
        bitmap = LoadImageFromResource(module, c.name, &alpha);
        EXPECT_EQ(bitmap != nullptr, c.loads);
        if (bitmap) DeleteObject(bitmap);
    }
    // A null module gives null, and the alpha pointer may be null as well in this call.
    EXPECT_EQ(LoadThemeBitmapResource(nullptr, L"GOOD_PNG", nullptr), nullptr);
}

fixtures::BmpSpec Packed(int width, int height, int bits) {
    fixtures::BmpSpec spec;
    // A bitmap resource has no file header, so the bytes begin with the info header, and the tests
    // below patch its fields by their offsets in it.
    spec.fileHeader = false;
    spec.width = width;
    spec.height = height;
    spec.bitCount = bits;
    // The pixels are zeros for as many rows as the height says, with its sign dropped for top-down
    // images. Rows are padded to four bytes, so 2x2 at 24 bits takes 2 * 8 = 16.
    spec.pixels.assign(static_cast<size_t>(fixtures::BmpStride(width, bits)) * (height < 0 ? -height : height), 0);
    return spec;
}

TEST(ThemeImageResources, BitmapHeadersAreCheckedAgainstTheirData) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
    };
    std::vector<Case> cases;
    {
        fixtures::BmpSpec s = Packed(2, -2, 32);  // top-down
        s.pixels = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255};
        cases.push_back({"negative height", fixtures::MakeBmp(s), true});
        fixtures::BmpSpec v5 = Packed(2, 2, 32);
        v5.headerSize = 124;
        cases.push_back({"version 5 header", fixtures::MakeBmp(v5), true});
        fixtures::BmpSpec core = Packed(2, 2, 24);
        core.headerSize = 12;
        cases.push_back({"core header", fixtures::MakeBmp(core), false});
        fixtures::BmpSpec masks = Packed(2, 2, 32);
        masks.compression = BI_BITFIELDS;
        // These masks describe the usual 32-bit layout and are accepted. The same three in reverse
        // order would exchange red and blue, and that header is refused.
        masks.masks = {0xFF0000, 0xFF00, 0xFF};
        cases.push_back({"standard masks", fixtures::MakeBmp(masks), true});
        masks.masks = {0xFF, 0xFF00, 0xFF0000};
        cases.push_back({"swapped masks", fixtures::MakeBmp(masks), false});
        fixtures::BmpSpec rle = Packed(2, 2, 8);
        rle.compression = BI_RLE8;
        rle.palette.assign(256, RGBQUAD{});
        cases.push_back({"run-length", fixtures::MakeBmp(rle), false});
        fixtures::BmpSpec many = Packed(2, 2, 4);
        // Four bits can index 16 colours, so 17 is one too many even though the table really is
        // that long.
        many.clrUsed = 17;
        many.palette.assign(17, RGBQUAD{});
        cases.push_back({"more colours than 4 bits hold", fixtures::MakeBmp(many), false});
        fixtures::BmpSpec huge = Packed(2, 2, 8);
        huge.clrUsed = 300;
        huge.palette.assign(256, RGBQUAD{});
        cases.push_back({"used colours far past the table", fixtures::MakeBmp(huge), false});
        fixtures::BmpSpec pal = Packed(2, 2, 8);
        pal.palette.assign(256, RGBQUAD{});
        const Bytes whole = fixtures::MakeBmp(pal);
        // A 40-byte header, 256 entries of 4 bytes and two rows of 4 make 1072 bytes. That length
        // loads, and 1071 does not.
        cases.push_back({"palette and pixels exactly", whole, true});
        cases.push_back({"one byte short", Bytes(whole.begin(), whole.end() - 1), false});
        // With clrUsed left unset, an 8-bit header implies 256 entries, or 1024 bytes. Only the 8
        // pixel bytes follow it here.
        fixtures::BmpSpec noTable = Packed(2, 2, 8);
        cases.push_back({"colour table left out", fixtures::MakeBmp(noTable), false});
        fixtures::BmpSpec wide = Packed(2, 1, 32);
        Bytes lie = fixtures::MakeBmp(wide);
        const LONG width = 0x7FFFFFFF;
        // The width sits at offset 4 of the info header. 0x7FFFFFFF pixels of 32 bits do not fit a
        // 32-bit row size, so wrapped arithmetic could make the short data look long enough.
        memcpy(&lie[4], &width, 4);
        cases.push_back({"width that overflows the row size", lie, false});
        const LONG big = 5000;
        Bytes tall = fixtures::MakeBmp(Packed(2, 2, 32));
        // Both fields are overwritten, width at offset 4 and height at 8, to declare 5000x5000
        // while the data stays that of 2x2.
        memcpy(&tall[4], &big, 4);
        memcpy(&tall[8], &big, 4);
        cases.push_back({"over the pixel cap", tall, false});
        cases.push_back({"shorter than a header", Bytes(30, 0x28), false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::GuardedBytes guarded(c.bytes);
        int alpha = -1;
        HBITMAP bitmap = BitmapFromResourceBytes(guarded.data(), guarded.size(), &alpha);
        EXPECT_EQ(bitmap != nullptr, c.loads);
        if (bitmap) DeleteObject(bitmap);
    }
}

TEST(ThemeImageResources, TopDownAndColourTablesReadTheRightPixels) {
    fixtures::BmpSpec down = Packed(1, -2, 32);
    down.pixels = {0, 0, 255, 255, 255, 0, 0, 255};  // top red, bottom blue
    const Bytes topDown = fixtures::MakeBmp(down);
    HBITMAP bitmap = BitmapFromResourceBytes(topDown.data(), static_cast<DWORD>(topDown.size()), nullptr);
    ASSERT_NE(bitmap, nullptr);
    std::vector<Argb> pixels = Pixels(bitmap);
    EXPECT_EQ(Hex(pixels[0]), Hex(MakeArgb(255, 255, 0, 0)));
    EXPECT_EQ(Hex(pixels[1]), Hex(MakeArgb(255, 0, 0, 255)));
    DeleteObject(bitmap);

    // A 24-bit bitmap may carry a colour table; its pixels come after it.
    fixtures::BmpSpec table = Packed(1, 1, 24);
    table.clrUsed = 2;
    table.palette = {RGBQUAD{9, 9, 9, 0}, RGBQUAD{8, 8, 8, 0}};
    // One pixel of three bytes and one byte of padding. If the table were taken for pixels, the
    // result would be 9, 9, 9 instead of 10, 20, 30.
    table.pixels = {30, 20, 10, 0};
    const Bytes withTable = fixtures::MakeBmp(table);
    bitmap = BitmapFromResourceBytes(withTable.data(), static_cast<DWORD>(withTable.size()), nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Hex(Pixels(bitmap)[0] & 0xFFFFFF), Hex(MakeArgb(0, 10, 20, 30)));
    DeleteObject(bitmap);

    // Four-bit pixels through the palette path.
    fixtures::BmpSpec nibbles = Packed(2, 1, 4);
    nibbles.clrUsed = 2;
    nibbles.palette = {RGBQUAD{0, 0, 200, 0}, RGBQUAD{0, 150, 0, 0}};
    // The high four bits are the left pixel, so 0x10 means entry 1 and then entry 0. RGBQUAD
    // begins with blue, which makes entry 1 green 150 and entry 0 red 200.
    nibbles.pixels = {0x10, 0, 0, 0};
    const Bytes fourBit = fixtures::MakeBmp(nibbles);
    bitmap = BitmapFromResourceBytes(fourBit.data(), static_cast<DWORD>(fourBit.size()), nullptr);
    ASSERT_NE(bitmap, nullptr);
    pixels = Pixels(bitmap);
    EXPECT_EQ(Hex(pixels[0] & 0xFFFFFF), Hex(MakeArgb(0, 0, 150, 0)));
    EXPECT_EQ(Hex(pixels[1] & 0xFFFFFF), Hex(MakeArgb(0, 200, 0, 0)));
    DeleteObject(bitmap);
}

TEST(ThemeImageResources, PaletteFromTheColourTable) {
    fixtures::BmpSpec spec = Packed(2, 2, 8);
    // The header declares three colours although 8 bits could index 256, so the palette must have
    // three entries.
    spec.clrUsed = 3;
    spec.palette = {RGBQUAD{1, 2, 3, 0}, RGBQUAD{4, 5, 6, 0}, RGBQUAD{7, 8, 9, 0}};
    const Bytes bytes = fixtures::MakeBmp(spec);
    HPALETTE palette = CreatePaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data()));
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[4] = {};
    // Four entries are asked for and three come back, so the palette's size follows clrUsed.
    ASSERT_EQ(GetPaletteEntries(palette, 0, 4, entries), 3u);
    // RGBQUAD holds blue first and PALETTEENTRY red first, so 7, 8, 9 turns into red 9, green 8,
    // blue 7.
    EXPECT_EQ(entries[2].peRed, 9);
    EXPECT_EQ(entries[2].peGreen, 8);
    EXPECT_EQ(entries[2].peBlue, 7);
    DeleteObject(palette);
    // A 24-bit bitmap without a colour table has nothing to build a palette from and gives null.
    const Bytes deep = fixtures::MakeBmp(Packed(2, 2, 24));
    EXPECT_EQ(CreatePaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER*>(deep.data())), nullptr);
}

TEST(ThemeImageResources, MutatedBitmapResourcesNeverCrash) {
    std::vector<Bytes> seeds;
    for (int bits : {4, 8, 24, 32}) {
        fixtures::BmpSpec spec = Packed(5, 3, bits);
        // The indexed depths get full tables, 16 entries for 4 bits and 256 for 8, so each seed
        // starts out valid.
        if (bits <= 8) spec.palette.assign(1u << bits, RGBQUAD{10, 20, 30, 0});
        seeds.push_back(fixtures::MakeBmp(spec));
    }
    unsigned state = 777;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    const int gdiBefore = testsupport::LiveGdiObjects();
    for (const Bytes& seed : seeds) {
        for (int i = 0; i < 1000; ++i) {
            Bytes bytes = seed;
            // Every fourth pass also shortens the data, possibly to nothing. The loop below
            // therefore tests for empty bytes, as it would otherwise take a remainder by zero.
            if (i % 4 == 0) bytes.resize(next() % bytes.size());
            for (int flips = 1 + next() % 3; flips > 0 && !bytes.empty(); --flips) {
                const size_t at = next() % (bytes.size() < 48 ? bytes.size() : 48);  // the header
                // The low bits of such a generator repeat after a short cycle, so the byte is
                // taken from higher ones. It replaces the old byte and can happen to equal it.
                bytes[at] = static_cast<uint8_t>(next() >> 13);
            }
            fixtures::GuardedBytes guarded(bytes);
            int alpha = 0;
            // Some mutated headers still load, and those bitmaps are deleted at once so that the
            // final count shows only what the loader itself left behind.
            if (HBITMAP bitmap = BitmapFromResourceBytes(guarded.data(), guarded.size(), &alpha)) DeleteObject(bitmap);
        }
    }
    if (gdiBefore >= 0) {
        EXPECT_EQ(testsupport::LiveGdiObjects(), gdiBefore);
    }
}

}  // namespace
