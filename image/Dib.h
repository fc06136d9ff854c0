#pragma once
// The one image type of the program: a device-independent bitmap (header,
// palette and pixel rows in one heap block, rows bottom-up) or the bytes of an
// enhanced metafile, with an optional alpha plane. Copies are explicit.

#include <windows.h>

class ByteBuffer;

// Format codes of Dib::DetectFormat; 6 is never produced.
enum ImageFormat {
    ImageFormatUnknown = 0,
    ImageFormatBmp = 1,
    ImageFormatJpeg = 2,
    ImageFormatGif = 3,
    ImageFormatPng = 4,
    ImageFormatEmf = 5,
    ImageFormatTiff = 7,
};

// The way Dib::LoadFromMemory took with a picture's bytes.
enum class ImageLoadRoute {
    NoBytes,       // nothing to load
    Reader,        // one of the program's own readers decided, alone
    Metafile,      // kept as bytes
    SystemLoader,  // the system's picture loader was asked
    Refused,       // no loader was asked: unknown bytes, or a size past the cap
};

class Dib {
public:
    // Header values describe the image to the readers, and a damaged or hostile
    // file may claim anything: no image is made with more pixels than this.
    static constexpr unsigned long long kMaxPixels = 100000000ull;

    Dib();
    ~Dib();
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    // Life and copying
    void Clear();
    // Rows are zero-filled, so pixels a short file never supplies come out black.
    BITMAPINFOHEADER* Create(int width, int height, int bitCount);
    int CopyFrom(const Dib& source);
    void MoveTo(Dib& target);
    int Width() const;
    int Height() const;
    BYTE* RowPointer(int y) const;

    // Palette
    RGBQUAD* GetPalette() const;
    int SetPaletteColor(int i, BYTE red, BYTE green, BYTE blue);
    void SetPalette(const RGBQUAD* entries, int n);
    void SetPaletteFromArrays(int n, const BYTE* red, const BYTE* green, const BYTE* blue);
    void SetGrayPalette();
    int IsGrayScale() const;

    // Alpha plane, rows bottom-up like the pixels
    int AlphaCreate();
    void AlphaSet(int x, int y, BYTE a);
    BYTE AlphaGet(int x, int y) const;
    BYTE AlphaAt(int x, int y) const { return alpha[static_cast<size_t>(y) * info->biWidth + x]; }
    int AlphaIsValid() const { return alpha != nullptr; }
    void AlphaInvert();

    // Pixels: x from the left, y the stored row (0 = bottom)
    BYTE* PixelAddress24(int x, int y) const;
    BYTE PaletteIndexAt(int x, int y) const;
    BYTE GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, BYTE index);
    void SetPixelColor(int x, int y, RGBQUAD color, bool setAlpha = false);
    void SetPixelRGB(int x, int y, COLORREF color);

    // Transformations: 1 when done, 0 without pixel rows
    int FlipUpDown();
    int MirrorLeftRight();
    int RotateLeft();
    int RotateRight();

    // GDI exchange
    int FromHBITMAP(HBITMAP bitmap, int bitCount = -1);
    HBITMAP ToHBITMAP() const;

    // Format detection and loading
    static ImageFormat DetectFormat(const void* bytes, unsigned n);
    // A file of a format the program reads itself never reaches the system's
    // picture loader, which has no size limit and faults on damaged files;
    // only a GIF within the pixel cap does. route, when given, tells which way
    // the bytes took.
    int LoadFromMemory(const void* bytes, unsigned n, ImageLoadRoute* route = nullptr);

    // The stored form of a photo: baseline JFIF.
    int EncodeJpeg(ByteBuffer& buffer, int quality) const;

    int isMetafile;
    unsigned stride;
    unsigned metafileSize;
    BITMAPINFOHEADER* info;     // for a metafile: its bytes
    BYTE* bits;
    BYTE* alpha;
    RGBQUAD transparentColor;
    int transparentIndex;
    int paletteHasAlpha;

private:
    bool Inside(int x, int y) const {
        return bits && x >= 0 && y >= 0 && x < info->biWidth && y < info->biHeight;
    }
    int RotateQuarter(bool left);
    void CarryOverFields(Dib& target, bool swapResolution) const;
};
