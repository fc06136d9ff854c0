// Telling an image's format from its bytes, and loading it with the reader
// for that format or, failing that, with the system's picture loader.

#include "image/Dib.h"

#include <ocidl.h>
#include <olectl.h>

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

int Dib::LoadFromMemory(const void* bytes, unsigned n) {
    if (!bytes || n == 0) return 0;
    Clear();
    const ImageFormat format = DetectFormat(bytes, n);
    if (format == ImageFormatEmf) {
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
        if (decoded) return 1;
    }

    // GIF, anything unrecognised and every reader failure: the system's loader.
    // A reader that gave up half-way may have left part of a picture; it must
    // not reach a caller that keeps the image even when the load fails.
    Clear();
    PictureHolder picture(LoadPictureFromMemory(bytes, n));
    if (!picture.get()) return 0;
    OLE_HANDLE handle = 0;
    if (FAILED(picture.get()->get_Handle(&handle))) return 0;
    // OLE hands GDI handles over as 32-bit values; GDI handles keep only 32
    // significant bits on 64-bit Windows and widen by sign extension.
    HBITMAP bitmap = static_cast<HBITMAP>(LongToHandle(static_cast<LONG>(handle)));
    return FromHBITMAP(bitmap, -1);
}
