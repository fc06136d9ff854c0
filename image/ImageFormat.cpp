// Telling an image's format from its bytes, and loading it with the reader
// for that format or, for a GIF, with the system's picture loader.

#include "image/Dib.h"

#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/File.h"
#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/PictureLoader.h"
#include "image/PngCodec.h"
#include "image/TiffCodec.h"

namespace {

DWORD Le32(const BYTE* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

unsigned Le16(const BYTE* p) {
    return p[0] | (p[1] << 8);
}

// The reader for the bytes. A JPEG with bytes after its end marker (some
// cameras and editors append their own data) is not told by the detector, yet
// it is still a JPEG: libjpeg stops at the end marker.
ImageFormat ReaderFormat(ImageFormat detected, const BYTE* b, unsigned n) {
    if (detected == ImageFormatUnknown && n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ImageFormatJpeg;
    return detected;
}

// The pixels of the bitmap that the system's loader would make of a GIF: its
// logical screen, widened to the first image where that reaches beyond it.
// False when the header is cut short or no image follows it.
bool GifCanvasPixels(const BYTE* b, unsigned n, unsigned long long* pixels) {
    if (n < 13) return false;
    const unsigned screenWidth = Le16(b + 6);
    const unsigned screenHeight = Le16(b + 8);
    const BYTE flags = b[10];
    unsigned long long pos = 13;
    if (flags & 0x80) pos += 3ull << ((flags & 7) + 1);
    while (pos < n) {
        if (b[pos] == 0x2C) {  // image descriptor
            if (pos + 10 > n) return false;
            const unsigned width = std::max(screenWidth, Le16(b + pos + 1) + Le16(b + pos + 5));
            const unsigned height = std::max(screenHeight, Le16(b + pos + 3) + Le16(b + pos + 7));
            *pixels = static_cast<unsigned long long>(width) * height;
            return true;
        }
        if (b[pos] != 0x21) return false;  // the trailer, or damage, before any image
        pos += 2;                          // extension introducer and label
        for (;;) {
            if (pos >= n) return false;
            const BYTE length = b[pos];
            pos += 1ull + length;
            if (length == 0) break;
        }
    }
    return false;
}

// Releases an OLE picture at the end of a scope.
class PictureHolder {
public:
    explicit PictureHolder(IPicture* picture) : picture_(picture) {}
    ~PictureHolder() { if (picture_) picture_->Release(); }
    PictureHolder(const PictureHolder&) = delete;
    PictureHolder& operator=(const PictureHolder&) = delete;
    IPicture* get() const { return picture_; }
private:
    IPicture* picture_;
};

}  // namespace

ImageFormat Dib::DetectFormat(const void* bytes, unsigned n) {
    const BYTE* b = static_cast<const BYTE*>(bytes);
    if (!b) return ImageFormatUnknown;
    if (n >= 15 && b[0] == 'B' && b[1] == 'M') return ImageFormatBmp;
    if (n >= 11 && b[0] == 0xFF && b[1] == 0xD8 && b[n - 2] == 0xFF && b[n - 1] == 0xD9) return ImageFormatJpeg;
    if (n >= 11 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return ImageFormatPng;
    if (n >= 101 && Le32(b) == EMR_HEADER && Le32(b + 40) == ENHMETA_SIGNATURE) return ImageFormatEmf;
    if (n < 11) return ImageFormatUnknown;
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return ImageFormatGif;
    if ((b[0] == 'M' && b[1] == 'M') || (b[0] == 'I' && b[1] == 'I')) return ImageFormatTiff;
    return ImageFormatUnknown;
}

int Dib::LoadFromMemory(const void* bytes, unsigned n, ImageLoadRoute* route) {
    ImageLoadRoute unused;
    ImageLoadRoute& taken = route ? *route : unused;
    taken = ImageLoadRoute::NoBytes;
    if (!bytes || n == 0) return 0;
    Clear();
    const BYTE* b = static_cast<const BYTE*>(bytes);
    const ImageFormat format = ReaderFormat(DetectFormat(bytes, n), b, n);
    if (format == ImageFormatEmf) {
        taken = ImageLoadRoute::Metafile;
        void* copy = malloc(n);
        if (!copy) return 0;
        memcpy(copy, bytes, n);
        info = static_cast<BITMAPINFOHEADER*>(copy);
        isMetafile = 1;
        metafileSize = n;
        return 1;
    }
    if (format == ImageFormatBmp || format == ImageFormatJpeg || format == ImageFormatPng ||
        format == ImageFormatTiff) {
        // The reader's refusal is final: its checks and its pixel cap are what
        // keep a damaged or hostile file from costing gigabytes.
        taken = ImageLoadRoute::Reader;
        MemoryFile stream;
        stream.Attach(bytes, n);
        int decoded = 0;
        switch (format) {
        case ImageFormatBmp: decoded = BmpCodec::Decode(&stream, *this); break;
        case ImageFormatJpeg: decoded = JpegCodec::Decode(&stream, *this); break;
        case ImageFormatPng: decoded = PngCodec::Decode(&stream, *this); break;
        default: decoded = TiffCodec::Decode(&stream, *this); break;
        }
        stream.Close();
        // A reader that gave up half-way may have left part of a picture; it
        // must not reach a caller that keeps the image even when the load fails.
        if (!decoded) Clear();
        return decoded;
    }
    unsigned long long pixels = 0;
    if (format != ImageFormatGif || !GifCanvasPixels(b, n, &pixels) || pixels > kMaxPixels) {
        taken = ImageLoadRoute::Refused;
        return 0;
    }

    taken = ImageLoadRoute::SystemLoader;
    PictureHolder picture(LoadPictureFromMemory(bytes, n));
    if (!picture.get()) return 0;
    OLE_HANDLE handle = 0;
    if (FAILED(picture.get()->get_Handle(&handle))) return 0;
    // OLE hands GDI handles over as 32-bit values; GDI handles keep only 32
    // significant bits on 64-bit Windows and widen by sign extension.
    HBITMAP bitmap = static_cast<HBITMAP>(LongToHandle(static_cast<LONG>(handle)));
    return FromHBITMAP(bitmap, -1);
}
