#include "image/JpegCodec.h"

#include <windows.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "foundation/ByteBuffer.h"
#include "foundation/File.h"
#include "image/Dib.h"

// libjpeg reports errors by calling error_exit, which must not return: ours
// jumps back to the operation that started the work. Between the setjmp and
// the jump lie only libjpeg's C frames and the plain callbacks below, none of
// which owns anything with a destructor; what must be freed on every way out
// is either in libjpeg's pools or owned by a frame outside the jump.

namespace {

const unsigned kBufferSize = 4096;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg would print its messages to stderr; nobody is there to read them.
void IgnoreMessage(j_common_ptr) {}

void SetUpErrors(jpeg_common_struct* cinfo, JpegErrorManager& error) {
    cinfo->err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = IgnoreMessage;
}

}  // namespace

// libjpeg's source and destination manager over one of the program's streams.
class JpegStreamAdapter {
public:
    explicit JpegStreamAdapter(File* file)
        : dest(), src(), stream(file), buffer(static_cast<JOCTET*>(malloc(kBufferSize))), startOfFile(false) {
        dest.init_destination = InitDestination;
        dest.empty_output_buffer = EmptyOutputBuffer;
        dest.term_destination = TermDestination;
        src.init_source = InitSource;
        src.fill_input_buffer = FillInputBuffer;
        src.skip_input_data = SkipInputData;
        src.resync_to_restart = jpeg_resync_to_restart;
        src.term_source = TermSource;
    }
    ~JpegStreamAdapter() { free(buffer); }
    JpegStreamAdapter(const JpegStreamAdapter&) = delete;
    JpegStreamAdapter& operator=(const JpegStreamAdapter&) = delete;

    static void InitSource(j_decompress_ptr cinfo) { From(cinfo)->startOfFile = true; }

    static boolean FillInputBuffer(j_decompress_ptr cinfo) {
        JpegStreamAdapter* self = From(cinfo);
        int n = self->stream->Read(self->buffer, kBufferSize);
        if (n <= 0) {
            if (self->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
            // A file cut short ends as if its end marker were there, so that
            // libjpeg finishes the picture with what it has.
            WARNMS(cinfo, JWRN_JPEG_EOF);
            self->buffer[0] = 0xFF;
            self->buffer[1] = JPEG_EOI;
            n = 2;
        }
        self->src.next_input_byte = self->buffer;
        self->src.bytes_in_buffer = static_cast<size_t>(n);
        self->startOfFile = false;
        return TRUE;
    }

    static void SkipInputData(j_decompress_ptr cinfo, long n) {
        if (n <= 0) return;
        JpegStreamAdapter* self = From(cinfo);
        while (static_cast<size_t>(n) > self->src.bytes_in_buffer) {
            n -= static_cast<long>(self->src.bytes_in_buffer);
            FillInputBuffer(cinfo);
        }
        self->src.next_input_byte += n;
        self->src.bytes_in_buffer -= static_cast<size_t>(n);
    }

    static void TermSource(j_decompress_ptr) {}

    static void InitDestination(j_compress_ptr cinfo) {
        JpegStreamAdapter* self = From(cinfo);
        self->dest.next_output_byte = self->buffer;
        self->dest.free_in_buffer = kBufferSize;
    }

    static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
        JpegStreamAdapter* self = From(cinfo);
        if (self->stream->Write(self->buffer, kBufferSize) != static_cast<int>(kBufferSize))
            ERREXIT(cinfo, JERR_FILE_WRITE);
        self->dest.next_output_byte = self->buffer;
        self->dest.free_in_buffer = kBufferSize;
        return TRUE;
    }

    static void TermDestination(j_compress_ptr cinfo) {
        JpegStreamAdapter* self = From(cinfo);
        const size_t pending = kBufferSize - self->dest.free_in_buffer;
        if (pending > 0 && self->stream->Write(self->buffer, static_cast<unsigned>(pending)) != static_cast<int>(pending))
            ERREXIT(cinfo, JERR_FILE_WRITE);
        self->stream->Flush();
    }

    jpeg_destination_mgr dest;
    jpeg_source_mgr src;
    File* stream;
    JOCTET* buffer;
    bool startOfFile;

private:
    static JpegStreamAdapter* From(j_decompress_ptr cinfo) { return static_cast<JpegStreamAdapter*>(cinfo->client_data); }
    static JpegStreamAdapter* From(j_compress_ptr cinfo) { return static_cast<JpegStreamAdapter*>(cinfo->client_data); }
};

namespace {

const int kRowBatch = 16;

int DecodeWith(JpegStreamAdapter& adapter, Dib& image) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    SetUpErrors(reinterpret_cast<jpeg_common_struct*>(&cinfo), error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = &adapter;
    cinfo.src = &adapter.src;
    jpeg_read_header(&cinfo, TRUE);

    // Only the layouts the image can hold: one grey, three colour or four CMYK
    // samples. Anything else would write more bytes per row than a row has.
    int expected;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        expected = 1;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        // libjpeg-turbo writes blue, green, red itself: the image's byte order.
        cinfo.out_color_space = JCS_EXT_BGR;
        expected = 3;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        expected = 4;
        break;
    default:
        expected = 0;
        break;
    }
    if (!expected || static_cast<unsigned long long>(cinfo.image_width) * cinfo.image_height > Dib::kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_start_decompress(&cinfo);
    const bool cmyk = cinfo.output_components == 4 && cinfo.out_color_space == JCS_CMYK;
    if (cinfo.output_components != expected || (expected == 4 && !cmyk) ||
        !image.Create(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                      cmyk ? 24 : cinfo.output_components * 8)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }

    if (cinfo.density_unit == 1) {
        image.info->biXPelsPerMeter = static_cast<LONG>(cinfo.X_density * 39.37007874015748 + 0.5);
        image.info->biYPelsPerMeter = static_cast<LONG>(cinfo.Y_density * 39.37007874015748 + 0.5);
    } else if (cinfo.density_unit == 2) {
        image.info->biXPelsPerMeter = cinfo.X_density * 100;
        image.info->biYPelsPerMeter = cinfo.Y_density * 100;
    }
    if (cinfo.out_color_space == JCS_GRAYSCALE) image.SetGrayPalette();

    const int height = static_cast<int>(cinfo.output_height);
    if (cmyk) {
        const unsigned width = cinfo.output_width;
        JSAMPARRAY temp = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, width * 4, 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            BYTE* row = image.RowPointer(height - 1 - static_cast<int>(cinfo.output_scanline));
            if (jpeg_read_scanlines(&cinfo, temp, 1) != 1) break;
            const JSAMPLE* p = temp[0];
            for (unsigned x = 0; x < width; ++x, p += 4, row += 3) {
                const unsigned k = p[3];
                row[0] = static_cast<BYTE>(p[2] * k / 255);
                row[1] = static_cast<BYTE>(p[1] * k / 255);
                row[2] = static_cast<BYTE>(p[0] * k / 255);
            }
        }
    } else {
        JSAMPROW rows[kRowBatch];
        while (cinfo.output_scanline < cinfo.output_height) {
            const int first = static_cast<int>(cinfo.output_scanline);
            const int n = height - first < kRowBatch ? height - first : kRowBatch;
            for (int i = 0; i < n; ++i) rows[i] = image.RowPointer(height - 1 - (first + i));
            if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n)) == 0) break;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 1;
}

// How the rows of an image reach libjpeg.
enum class RowSource {
    Bgr24,           // stored rows as they are
    Bgrx32,          // stored rows, the fourth byte of each pixel skipped by libjpeg
    Gray8,           // stored rows of an identity grey palette
    GrayPalette,     // 1- or 4-bit rows of a grey palette, widened to one byte a pixel
    ColourPalette,   // palette rows turned into blue, green, red
};

void ExpandPaletteRow(const Dib& image, int y, JSAMPLE* out, bool gray) {
    const RGBQUAD* palette = image.GetPalette();
    const int width = image.info->biWidth;
    const DWORD colours = image.info->biClrUsed;
    for (int x = 0; x < width; ++x) {
        const BYTE index = image.PaletteIndexAt(x, y);
        const RGBQUAD c = index < colours ? palette[index] : RGBQUAD();
        if (gray) {
            *out++ = c.rgbBlue;
        } else {
            *out++ = c.rgbBlue;
            *out++ = c.rgbGreen;
            *out++ = c.rgbRed;
        }
    }
}

JSAMPLE* RowAt(const Dib& image, int y) { return const_cast<JSAMPLE*>(image.RowPointer(y)); }

UINT16 DensityFrom(LONG pixelsPerMeter) {
    const double dpi = pixelsPerMeter * 0.0254 + 0.5;
    if (dpi < 0) return 0;
    if (dpi > 65535) return 65535;
    return static_cast<UINT16>(dpi);
}

int EncodeWith(JpegStreamAdapter& adapter, const Dib& image, int quality, RowSource source) {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    SetUpErrors(reinterpret_cast<jpeg_common_struct*>(&cinfo), error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    cinfo.client_data = &adapter;
    cinfo.dest = &adapter.dest;
    cinfo.image_width = static_cast<JDIMENSION>(image.info->biWidth);
    cinfo.image_height = static_cast<JDIMENSION>(image.info->biHeight);
    switch (source) {
    case RowSource::Gray8:
    case RowSource::GrayPalette:
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        break;
    case RowSource::Bgrx32:
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
        break;
    default:
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        break;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    cinfo.comp_info[1].h_samp_factor = 1;
    cinfo.comp_info[1].v_samp_factor = 1;
    cinfo.comp_info[2].h_samp_factor = 1;
    cinfo.comp_info[2].v_samp_factor = 1;
    cinfo.density_unit = 1;
    cinfo.X_density = DensityFrom(image.info->biXPelsPerMeter);
    cinfo.Y_density = DensityFrom(image.info->biYPelsPerMeter);
    jpeg_start_compress(&cinfo, TRUE);

    const int height = image.info->biHeight;
    if (source == RowSource::GrayPalette || source == RowSource::ColourPalette) {
        const bool gray = source == RowSource::GrayPalette;
        JSAMPARRAY work = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                     cinfo.image_width * (gray ? 1 : 3) + 8, 1);
        while (cinfo.next_scanline < cinfo.image_height) {
            ExpandPaletteRow(image, height - 1 - static_cast<int>(cinfo.next_scanline), work[0], gray);
            jpeg_write_scanlines(&cinfo, work, 1);
        }
    } else {
        JSAMPROW rows[kRowBatch];
        while (cinfo.next_scanline < cinfo.image_height) {
            const int first = static_cast<int>(cinfo.next_scanline);
            const int n = height - first < kRowBatch ? height - first : kRowBatch;
            for (int i = 0; i < n; ++i) rows[i] = RowAt(image, height - 1 - (first + i));
            jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
        }
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}

}  // namespace

namespace JpegCodec {

int Decode(File* stream, Dib& image) {
    if (!stream) return 0;
    JpegStreamAdapter adapter(stream);
    if (!adapter.buffer) return 0;
    return DecodeWith(adapter, image);
}

int Encode(File* stream, const Dib& image, int quality) {
    if (!stream || image.isMetafile || !image.bits) return 0;
    RowSource source;
    if (image.info->biClrUsed) {
        // Only an 8-bit row is one byte a pixel; narrower grey rows are widened
        // rather than read past their end. Colour palettes are written through
        // their palette, so that no loaded photo is silently dropped.
        if (image.IsGrayScale()) source = image.info->biBitCount == 8 ? RowSource::Gray8 : RowSource::GrayPalette;
        else source = RowSource::ColourPalette;
    } else if (image.info->biBitCount == 24) {
        source = RowSource::Bgr24;
    } else if (image.info->biBitCount == 32) {
        source = RowSource::Bgrx32;
    } else {
        return 0;
    }
    JpegStreamAdapter adapter(stream);
    if (!adapter.buffer) return 0;
    return EncodeWith(adapter, image, quality, source);
}

}  // namespace JpegCodec

namespace {

// A MemoryFile grows its block to exactly the bytes written so far. Written
// 4 KB at a time that is quadratic, and under Wine every growth of a large
// block moves it to fresh pages: a photo's JPEG took seconds. This stream
// keeps room ahead, doubling, and hands over its block like any MemoryFile.
class JpegOutputStream : public MemoryFile {
public:
    JpegOutputStream() { CreateEmpty(); }

    int Write(const void* buffer, unsigned n) override {
        if (n == 0) return 0;
        if (mode != 0) return -1;
        const unsigned long long end = static_cast<unsigned long long>(position) + n;
        if (end > 0xFFFFFFFFull) return -1;
        if (end > capacity_) {
            unsigned long long want = capacity_ ? capacity_ * 2 : 65536;
            if (want < end) want = end;
            if (want > 0xFFFFFFFFull) want = 0xFFFFFFFFull;
            void* grown = realloc(data, static_cast<size_t>(want));
            if (!grown) return -1;
            data = static_cast<BYTE*>(grown);
            capacity_ = want;
        }
        memcpy(data + position, buffer, n);
        position = static_cast<unsigned>(end);
        if (position > size) size = position;
        return static_cast<int>(n);
    }

private:
    unsigned long long capacity_ = 0;
};

}  // namespace

int Dib::EncodeJpeg(ByteBuffer& buffer, int quality) const {
    if (isMetafile || !bits) return 0;
    JpegOutputStream stream;
    const int result = JpegCodec::Encode(&stream, *this, quality);
    const unsigned size = stream.Size();
    void* block = stream.Detach();
    if (block) buffer.Attach(block, size);
    else buffer.Free();
    return result;
}
