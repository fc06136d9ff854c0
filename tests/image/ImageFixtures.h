#pragma once
// Small image files made at test time, through the libraries themselves or
// written byte by byte, so that the tests need no outside tool.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class Dib;

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// ---- BMP, written byte by byte ----
struct BmpSpec {
    int headerSize = 40;           // 12, 40, 64, 108 or 124
    int width = 0;
    int height = 0;                // negative: top-down
    int bitCount = 24;
    DWORD compression = BI_RGB;
    DWORD sizeImage = 0;           // 0: written as 0
    DWORD clrUsed = 0;
    LONG xPelsPerMeter = 0;
    LONG yPelsPerMeter = 0;
    std::vector<RGBQUAD> palette;  // written as stored (RGBTRIPLE for a core header)
    std::vector<DWORD> masks;      // written after a 40-byte header
    Bytes pixels;                  // the pixel data as stored in the file
    bool fileHeader = true;        // false: a packed DIB
};
Bytes MakeBmp(const BmpSpec& spec);
// Stored row bytes of a BMP: 32-bit aligned.
int BmpStride(int width, int bitCount);

// ---- JPEG, through libjpeg ----
struct JpegSpec {
    int width = 0;
    int height = 0;
    int components = 3;            // 1 grey, 3 RGB, 4 CMYK (written with an Adobe marker)
    Bytes pixels;                  // top-down, components bytes a pixel (RGB order)
    int quality = 90;
    int densityUnit = 0;
    int xDensity = 1;
    int yDensity = 1;
    bool fullChroma = false;       // 1x1 sampling for every component
};
Bytes MakeJpeg(const JpegSpec& spec);

// What libjpeg itself makes of a JPEG: top-down rows, RGB (or grey) order.
struct Decoded {
    int width = 0;
    int height = 0;
    int components = 0;
    int densityUnit = 0;
    int xDensity = 0;
    int yDensity = 0;
    bool sawJfif = false;
    int hSamp0 = 0;
    int vSamp0 = 0;
    Bytes pixels;
};
bool ReferenceDecodeJpeg(const Bytes& file, Decoded* out);

// ---- PNG, through libpng ----
struct PngSpec {
    int width = 0;
    int height = 0;
    int colorType = 0;             // PNG colour type
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;                    // packed PNG rows, top-down, big-endian samples
    std::vector<RGBTRIPLE> palette;  // rgbtRed, rgbtGreen, rgbtBlue
    Bytes transAlpha;              // tRNS for palette images
    bool transColor = false;       // tRNS for grey / RGB images
    uint16_t transGray = 0, transRed = 0, transGreen = 0, transBlue = 0;
    bool phys = false;
    uint32_t physX = 0, physY = 0;
    int physUnit = 0;
    bool background = false;       // bKGD: index for palette images, else the colour
    uint8_t bkgdIndex = 0;
    uint16_t bkgdGray = 0, bkgdRed = 0, bkgdGreen = 0, bkgdBlue = 0;
    double gamma = 0;              // gAMA when not 0
};
Bytes MakePng(const PngSpec& spec);
size_t PngRowBytes(int width, int colorType, int bitDepth);

// ---- TIFF, through libtiff (written to a temporary file and read back) ----
struct TiffSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 8;
    uint16_t photometric = 1;
    uint16_t compression = 1;      // COMPRESSION_NONE
    uint16_t orientation = 0;      // 0: not written
    uint32_t rowsPerStrip = 0;     // 0: libtiff's default
    uint32_t tileWidth = 0;        // non-zero: tiled
    uint32_t tileLength = 0;
    std::vector<uint16_t> colormapRed, colormapGreen, colormapBlue;
    bool resolution = false;
    float xResolution = 0, yResolution = 0;
    uint16_t resolutionUnit = 2;
    uint16_t extraSamples = 0;     // number of associated-alpha extra samples
    bool bigEndian = false;
    Bytes rows;                    // top-down packed rows as libtiff takes them (machine order for 16 bits)
    int jpegQuality = 0;           // for JPEG compression
};
Bytes MakeTiff(const TiffSpec& spec);
size_t TiffRowBytes(const TiffSpec& spec);

// ---- GIF, written byte by byte (LZW without compression) ----
Bytes MakeGif(int width, int height, const std::vector<RGBTRIPLE>& palette, const Bytes& indices);

// ---- Files whose headers claim a huge picture in a few hundred bytes ----
// A small grey JPEG whose frame header is rewritten to the size.
Bytes JpegClaiming(unsigned width, unsigned height);
// A 24-bit BMP of 218 bytes: the headers and 164 bytes of pixels.
Bytes BmpClaiming(int width, int height);

// ---- Enhanced metafile ----
Bytes MakeEmf(const RECTL& bounds);

// ---- Helpers ----

// A copy of bytes that ends right before an inaccessible page, so that a
// reader going past the end faults instead of reading stray memory.
class GuardedBytes {
public:
    explicit GuardedBytes(const Bytes& bytes);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const uint8_t* data() const { return data_; }
    unsigned size() const { return size_; }

private:
    uint8_t* base_ = nullptr;
    size_t reserved_ = 0;
    const uint8_t* data_ = nullptr;
    unsigned size_ = 0;
};

// Display-order pixel (x from the left, y from the top) of a 24- or 32-bit
// image as 0xRRGGBB.
uint32_t PixelAt(const Dib& image, int x, int y);

// A photo-like picture (gradients, edges and noise), top-down RGB.
Bytes PhotoPixels(int width, int height, unsigned seed);

std::wstring TempFilePath(const wchar_t* prefix);
Bytes ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const Bytes& bytes);

// Every fixture of every format and depth, for the robustness run.
struct NamedFixture {
    std::string name;
    Bytes bytes;
};
std::vector<NamedFixture> AllFixtures();

}  // namespace fixtures
