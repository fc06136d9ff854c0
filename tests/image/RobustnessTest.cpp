// Damaged files of every kind: cut short or with bits flipped, each must give
// either 0 or a sound image, never a crash or a read outside the input (the
// input ends right before an inaccessible page).

#include <gtest/gtest.h>

#include <functional>

#include "foundation/ByteBuffer.h"
#include "foundation/File.h"
#include "image/BmpCodec.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"
#include "image/TiffCodec.h"
#include "support/TestSupport.h"

namespace {

using fixtures::Bytes;

using testsupport::Random;

// Makes up to 26 shortened copies and 48 with flipped bits. The file must have at least two bytes,
// because the last cuts go back from its end.
std::vector<Bytes> Variants(const Bytes& file, unsigned seed) {
    std::vector<Bytes> out;
    const size_t n = file.size();
    for (size_t k = 0; k < 24; ++k) {
        // The first twelve lengths are 0, 3, 6 up to 33 bytes, which cut inside the headers. The
        // other twelve are spread over the file: for 1300 bytes they are 100, 200 up to 1200.
        // Lengths that reach the full size are left out.
        const size_t length = k < 12 ? k * 3 : n * (k - 11) / 13;
        if (length < n) out.emplace_back(file.begin(), file.begin() + length);
    }
    out.emplace_back(file.begin(), file.end() - 1);
    out.emplace_back(file.begin(), file.end() - 2);
    Random random(seed);
    for (int k = 0; k < 48; ++k) {
        Bytes damaged = file;
        const int flips = 1 + static_cast<int>(random.Next(3));
        for (int f = 0; f < flips; ++f) {
            // Half of the damage goes into the headers, where the sizes are.
            const size_t at = random.Next(2) ? random.Next(static_cast<unsigned>(std::min<size_t>(n, 160)))
                                              : random.Next(static_cast<unsigned>(n));
            // Next must stay below its argument, or this index would leave the buffer. Two flips
            // may hit the same bit and cancel out, so a variant can equal the intact file.
            damaged[at] ^= static_cast<uint8_t>(1u << random.Next(8));
        }
        out.push_back(damaged);
    }
    return out;
}

// A sound image: every field agrees with the others, and every byte the
// header promises can be read.
void ExpectSound(const Dib& image, int result, const std::string& what) {
    // A refused load must leave no header behind, so that a caller cannot mistake it for a
    // picture.
    if (!result) {
        EXPECT_EQ(image.info, nullptr) << what;
        return;
    }
    ASSERT_NE(image.info, nullptr) << what;
    // A metafile has no pixel rows, so the checks on depth, stride and palette do not apply.
    if (image.isMetafile) {
        EXPECT_GT(image.metafileSize, 0u) << what;
        return;
    }
    ASSERT_NE(image.bits, nullptr) << what;
    const BITMAPINFOHEADER& h = *image.info;
    const int bpp = h.biBitCount;
    ASSERT_TRUE(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) << what << " " << bpp;
    ASSERT_GT(h.biWidth, 0) << what;
    ASSERT_GT(h.biHeight, 0) << what;
    // The product is formed in 64 bits, because damaged sizes such as 65536 by 65536 would wrap to
    // 0 in 32 bits and pass.
    ASSERT_LE(static_cast<unsigned long long>(h.biWidth) * h.biHeight, Dib::kMaxPixels) << what;
    // Rows are padded to four bytes: 24 bits at width 5 give (120 + 31) / 32 * 4 = 16.
    ASSERT_EQ(image.stride, static_cast<unsigned>((static_cast<unsigned long long>(bpp) * h.biWidth + 31) / 32 * 4))
        << what;
    ASSERT_EQ(h.biClrUsed, bpp <= 8 ? 1u << bpp : 0u) << what;
    // The sum exists to make the loops read each byte, padding included. A buffer shorter than the
    // header promises can then show itself as a fault.
    unsigned sum = 0;
    for (int y = 0; y < h.biHeight; ++y) {
        const BYTE* row = image.RowPointer(y);
        for (unsigned i = 0; i < image.stride; ++i) sum += row[i];
    }
    if (image.alpha) {
        for (size_t i = 0; i < static_cast<size_t>(h.biWidth) * h.biHeight; ++i) sum += image.alpha[i];
    }
    (void)sum;
}

using Reader = std::function<int(File*, Dib&)>;

// Matches on the start of the fixture's name. A name with none of these prefixes gets an empty
// function, which the caller tests before use.
Reader ReaderFor(const std::string& name) {
    if (name.compare(0, 3, "bmp") == 0) return BmpCodec::Decode;
    if (name.compare(0, 4, "jpeg") == 0) return JpegCodec::Decode;
    if (name.compare(0, 3, "png") == 0) return PngCodec::Decode;
    if (name.compare(0, 4, "tiff") == 0) return TiffCodec::Decode;
    return Reader();
}

TEST(Robustness, DamagedFilesGiveNothingOrASoundImage) {
    OleInitialize(nullptr);
    int loaded = 0;
    const std::vector<fixtures::NamedFixture> all = fixtures::AllFixtures();
    unsigned seed = 1;
    for (const fixtures::NamedFixture& f : all) {
        ASSERT_FALSE(f.bytes.empty()) << f.name;
        const Reader reader = ReaderFor(f.name);
        int index = 0;
        // The seed moves on with each fixture, so each file is damaged in its own pattern.
        for (const Bytes& variant : Variants(f.bytes, seed++)) {
            const std::string what = f.name + " #" + std::to_string(index++);
            fixtures::GuardedBytes guarded(variant);
            Dib image;
            const int result = image.LoadFromMemory(guarded.data(), guarded.size());
            ExpectSound(image, result, what);
            if (result) {
                ++loaded;
                ByteBuffer jpeg;
                // The result is ignored, since a metafile cannot be encoded. What counts is that
                // encoding a damaged but accepted picture does not crash.
                image.EncodeJpeg(jpeg, 75);
                if (!image.isMetafile) {
                    EXPECT_EQ(image.RotateLeft(), 1) << what;
                    EXPECT_EQ(image.MirrorLeftRight(), 1) << what;
                }
            }
            // The format's own reader, also where the damage hides the format.
            if (reader && guarded.size()) {
                MemoryFile stream;
                stream.Attach(guarded.data(), guarded.size());
                Dib direct;
                const int r = reader(&stream, direct);
                // Unlike after LoadFromMemory, nothing is asked of the Dib when the reader itself
                // refuses the file.
                if (r) ExpectSound(direct, r, what + " (reader)");
            }
            // A failed ASSERT inside ExpectSound returns from that helper alone, so the test has
            // to stop itself here.
            if (HasFatalFailure()) return;
        }
    }
    // If each variant were refused, the checks above would pass without testing a picture, so at
    // least one must load.
    EXPECT_GT(loaded, 0);
    OleUninitialize();
}

}  // namespace
