// Speed of the image code against the libraries' own tools, on photo-like
// pictures of 1, 6 and 24 megapixels:
//
//   image_bench [folder of djpeg.exe, cjpeg.exe and tiff2rgba.exe]
//
// A tool's time is its best run less the best run of the same tool on a tiny
// file, so that process start-up does not count against it.

#include <windows.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "foundation/ByteBuffer.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"
#include "support/TestSupport.h"

namespace {

using fixtures::Bytes;

// Runs the work the given number of times and keeps the shortest wall time, in seconds, because
// interruptions by the rest of the system can only lengthen a run. With no runs at all the
// starting value of 1e30 would come back.
template <typename F>
double Best(int runs, F&& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = testsupport::NowSeconds();
        work();
        const double t = testsupport::NowSeconds() - t0;
        if (t < best) best = t;
    }
    return best;
}

// Wall time of one run of a command line; negative when it cannot run or fails.
double RunOnce(const std::wstring& commandLine) {
    // CreateProcessW may write into the command line it is given, so it gets a private, writable
    // copy.
    std::wstring line = commandLine;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const double t0 = testsupport::NowSeconds();
    // With no application name, Windows takes the program from the first token of the line, so
    // callers quote a path that may hold spaces.
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    // The clock is read before the exit code is fetched and the handles are closed, so the tidying
    // up does not count.
    const double t = testsupport::NowSeconds() - t0;
    // Starting from 1 makes a failed query of the exit code count as a failed run.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0 ? t : -1;
}

// Best for command lines. A single failed run ends the series with -1, so a result is either the
// minimum over the full series or a failure, not the best of a partial one.
double RunBest(int runs, const std::wstring& commandLine) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t = RunOnce(commandLine);
        if (t < 0) return -1;
        if (t < best) best = t;
    }
    return best;
}

// A Windows file name cannot contain a quote mark, so nothing inside needs escaping.
std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Builds the binary PPM that cjpeg reads: a short text header, then top-down RGB rows without
// padding. snprintf's count leaves out the terminating zero, so it does not reach the file. For 8
// by 8 pixels the header is 11 bytes and the pixels are 192.
Bytes Ppm(int w, int h, const Bytes& rgb) {
    char header[64];
    const int n = snprintf(header, sizeof header, "P6\n%d %d\n255\n", w, h);
    Bytes out(header, header + n);
    out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
}

// Turns top-down RGB rows into the bottom-up blue, green, red rows of a Dib. It suits 24 and 32
// bits; at 32 bits the step is 4 and the fourth byte of a pixel stays as Create left it.
void FillDib(Dib& image, int w, int h, const Bytes& rgb, int bitCount) {
    image.Create(w, h, bitCount);
    const int step = bitCount / 8;
    for (int y = 0; y < h; ++y) {
        // Row numbers count from the bottom of the picture: with a height of 864, the top row y =
        // 0 lands in row 863.
        BYTE* row = image.RowPointer(h - 1 - y);
        const uint8_t* src = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            row[step * x] = src[3 * x + 2];
            row[step * x + 1] = src[3 * x + 1];
            row[step * x + 2] = src[3 * x];
        }
    }
}

// libpng delivers its output in pieces. The io pointer is the Bytes that MakeRgbPng registered,
// and appending in call order puts the file together.
void PngWrite(png_structp png, png_bytep data, size_t n) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Memory needs no flushing, but passing a function keeps libpng from installing its default, which
// would treat the io pointer as a stdio file.
void PngFlush(png_structp) {}

Bytes MakeRgbPng(int w, int h, const Bytes& rgb) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, and the caller then gets an empty result. Both
    // pointers were set before setjmp and are not reassigned later, so they are still valid for
    // the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    // A low zlib level makes the 24 megapixel file quicker to prepare; the preparation itself is
    // not timed.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * w * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's own reader (its simplified interface) into a fresh block of blue,
// green, red rows, as a decode into a new image has.
bool LibpngRead(const Bytes& file) {
    png_image image = {};
    // The simplified interface wants a zeroed structure with its version filled in before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    // The format has to be chosen between the two read calls, and PNG_IMAGE_SIZE depends on it:
    // 1152 by 864 at three bytes per pixel needs 2985984 bytes.
    image.format = PNG_FORMAT_BGR;
    void* out = malloc(PNG_IMAGE_SIZE(image));
    const bool ok = out && png_image_finish_read(&image, nullptr, out, 0, nullptr) != 0;
    // This matters when malloc gave nothing and the finishing call was skipped, for the reader's
    // state is then still held. After a finishing call there is nothing left to release.
    png_image_free(&image);
    free(out);
    return ok;
}

// libtiff's own RGBA reader, the core of tiff2rgba, into a fresh raster.
bool LibtiffRead(const std::wstring& path) {
    // The path is opened anew on each call, so the measured time includes opening and reading the
    // file.
    TIFF* tif = TIFFOpenW(path.c_str(), "r");
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    uint32_t* raster = static_cast<uint32_t*>(malloc(static_cast<size_t>(w) * h * 4));
    // The last argument makes libtiff stop at the first error instead of carrying on with a
    // damaged picture.
    const bool ok = raster && TIFFReadRGBAImage(tif, w, h, raster, 1) != 0;
    free(raster);
    TIFFClose(tif);
    return ok;
}

// pub has to stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
// that pointer to the whole structure to reach jump.
struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};
// libjpeg's default handler ends the process and must not return to the library. The jump meets
// that rule and brings control back to the setjmp of the running function.
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

// libjpeg's API called as directly as it can be: the file decoded into a
// fresh bottom-up block of blue, green, red rows, the layout of a Dib.
bool LibjpegDecode(const Bytes& file) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    // The error manager must be in place before the decompressor is created, since creation can
    // already report an error.
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    // The pointer is assigned after setjmp, so without volatile its value would be indeterminate
    // when the error branch frees it.
    BYTE* volatile image = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        free(image);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default output colour space, so the choice of blue, green, red
    // must come after it and before decompression starts.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // Rows are rounded up to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3)
    // with the two low bits cleared gives 16.
    const size_t stride = (cinfo.output_width * 3 + 3) & ~size_t(3);
    image = static_cast<BYTE*>(calloc(stride, cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Scanlines arrive from the top, so scanline 0 goes to the last row of the block and the
        // final one to its start.
        JSAMPROW row = image + stride * (cinfo.output_height - 1 - cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    free(image);
    return true;
}

// And the rows of an image encoded into libjpeg's own memory destination.
bool LibjpegEncode(const Dib& source) {
    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(out);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Given a null buffer, libjpeg allocates one and enlarges it as needed. It stays with the
    // caller, who releases it with free.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = source.Width();
    cinfo.image_height = source.Height();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults are derived from in_color_space, which must therefore be set first. The quality
    // comes afterwards because the defaults would overwrite its tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = source.RowPointer(source.Height() - 1 - static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return true;
}

struct Baseline {
    const char* name;
    double seconds;  // not positive: not run
};

// The number in brackets is our time divided by theirs, so below 1 means ours is faster. With 50
// ms against 40 ms the line shows 40.0 ms (1.25).
void Report(const char* what, const char* size, double ours, std::initializer_list<Baseline> baselines) {
    printf("  %-11s %-6s ours %7.1f ms", what, size, ours * 1000);
    for (const Baseline& b : baselines) {
        // A tool that was not run comes in as -1, and subtracting the start-up can also leave
        // nothing or less. The test sorts out both and keeps the division away from zero.
        if (b.seconds > 0) printf(" | %s %7.1f ms (%.2f)", b.name, b.seconds * 1000, ours / b.seconds);
        else printf(" | %s not run", b.name);
    }
    printf("\n");
}

struct Size {
    const char* name;
    int width, height;
};
// The names are rounded: 1152 by 864 is 995328 pixels, while the other two are exactly 6 and 24
// million.
const Size kSizes[] = {{"1 MP", 1152, 864}, {"6 MP", 3000, 2000}, {"24 MP", 6000, 4000}};

// Larger pictures take longer per run and get fewer of them: 9 runs at width 1152, 5 at 3000 and 3
// at 6000.
int RunsFor(int width) { return width > 4000 ? 3 : width > 2000 ? 5 : 9; }

// Process start-up under Wine varies by tens of milliseconds: the tools get
// more runs, and their start-up more still.
const int kToolRuns = 9;
const int kStartRuns = 15;

}  // namespace

// Measures tool start-up first, because the later sections subtract it, then times JPEG, PNG, TIFF
// and quarter turns and prints each result as it comes. Without a tools folder the comparisons
// inside this process still run. The exit code is 0 whatever the timings are.
int main(int argc, char** argv) {
    std::wstring tools;
    if (argc > 1) {
        wchar_t folder[MAX_PATH] = {};
        // The argument arrives in the ANSI code page while the file functions used here take wide
        // paths. A length of -1 converts the terminating zero as well.
        MultiByteToWideChar(CP_ACP, 0, argv[1], -1, folder, MAX_PATH);
        tools = folder;
    }
    if (!tools.empty() && tools.back() != L'\\' && tools.back() != L'/') tools += L'\\';
    const std::wstring djpeg = tools + L"djpeg.exe", cjpeg = tools + L"cjpeg.exe", tiff2rgba = tools + L"tiff2rgba.exe";
    // Both JPEG tools have to be present; if one is missing, neither is timed.
    const bool haveJpegTools = !tools.empty() && FileThere(djpeg) && FileThere(cjpeg);
    const bool haveTiffTool = !tools.empty() && FileThere(tiff2rgba);
    if (!haveJpegTools) printf("(djpeg/cjpeg not found; pass the folder of the library tools as the argument)\n");

    // TempFilePath leaves an empty file behind to reserve the name. That file is removed, and the
    // unique name serves as the stem for the other temporary files.
    const std::wstring tmp = fixtures::TempFilePath(L"zpb");
    DeleteFileW(tmp.c_str());
    const std::wstring tinyJpeg = tmp + L"-tiny.jpg", tinyPpm = tmp + L"-tiny.ppm", tinyTiff = tmp + L"-tiny.tif";
    {
        // One 8 by 8 picture is stored in the three formats the tools read. It holds so few pixels
        // that a tool's time on it is nearly pure start-up.
        fixtures::JpegSpec s;
        s.width = s.height = 8;
        s.pixels = fixtures::PhotoPixels(8, 8, 1);
        fixtures::WriteFileBytes(tinyJpeg, fixtures::MakeJpeg(s));
        fixtures::WriteFileBytes(tinyPpm, Ppm(8, 8, s.pixels));
        fixtures::TiffSpec t;
        t.width = t.height = 8;
        t.samples = 3;
        t.photometric = PHOTOMETRIC_RGB;
        t.rows = s.pixels;
        fixtures::WriteFileBytes(tinyTiff, fixtures::MakeTiff(t));
    }
    const std::wstring outTiff = tmp + L"-out.tif";
    double djpegStart = -1, djpegBmpStart = -1, cjpegStart = -1, tiffStart = -1;
    if (haveJpegTools) {
        // The options match those of the timed runs further down, so that like is subtracted from
        // like. That is why -bmp has a start-up time of its own.
        djpegStart = RunBest(kStartRuns, Quote(djpeg) + L" -outfile NUL " + Quote(tinyJpeg));
        djpegBmpStart = RunBest(kStartRuns, Quote(djpeg) + L" -bmp -outfile NUL " + Quote(tinyJpeg));
        cjpegStart = RunBest(kStartRuns, Quote(cjpeg) + L" -quality 75 -outfile NUL " + Quote(tinyPpm));
    }
    if (haveTiffTool) tiffStart = RunBest(kStartRuns, Quote(tiff2rgba) + L" -c none " + Quote(tinyTiff) + L" " + Quote(outTiff));
    printf("Tool start-up (subtracted): djpeg %.1f ms, djpeg -bmp %.1f ms, cjpeg %.1f ms, tiff2rgba %.1f ms\n",
           djpegStart * 1000, djpegBmpStart * 1000, cjpegStart * 1000, tiffStart * 1000);
    // A decoded picture lives in memory the process has never touched; on some
    // machines the first touch of each page costs more than the decoding.
    for (const Size& size : kSizes) {
        // The largest picture takes 6000 * 4000 * 3 = 72000000 bytes, which the shift by 20 prints
        // as 68 MB.
        const size_t bytes = static_cast<size_t>(size.width) * size.height * 3;
        const double touch = Best(3, [&] {
            // Asking the system directly gives new pages in each run, where a heap could hand back
            // memory that was touched before.
            void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            memset(block, 1, bytes);
            VirtualFree(block, 0, MEM_RELEASE);
        });
        printf("First touch of a fresh %s 24-bit picture's memory (%zu MB): %.1f ms\n", size.name, bytes >> 20,
               touch * 1000);
    }
    printf("\nJPEG (libjpeg-turbo 2.1.5; quality 75, 4:2:0; tools write to NUL; ratio = ours / theirs).\n"
           "libjpeg API: the same library called directly in this process, into or from the same memory.\n"
           "djpeg -bmp holds the whole picture in memory bottom-up, as a Dib does; plain djpeg streams rows.\n");
    for (const Size& size : kSizes) {
        const Bytes rgb = fixtures::PhotoPixels(size.width, size.height, 42);
        fixtures::JpegSpec spec;
        spec.width = size.width;
        spec.height = size.height;
        spec.pixels = rgb;
        // The file to be decoded is made at quality 85; the encoders timed below are given 75.
        spec.quality = 85;
        const Bytes jpeg = fixtures::MakeJpeg(spec);
        const std::wstring jpegPath = tmp + L"-" + std::to_wstring(size.width) + L".jpg";
        const std::wstring ppmPath = tmp + L"-" + std::to_wstring(size.width) + L".ppm";
        fixtures::WriteFileBytes(jpegPath, jpeg);
        fixtures::WriteFileBytes(ppmPath, Ppm(size.width, size.height, rgb));
        const int runs = RunsFor(size.width);

        Dib decoded;
        const double ourDecode = Best(runs, [&] { decoded.LoadFromMemory(jpeg.data(), static_cast<unsigned>(jpeg.size())); });
        decoded.Clear();
        const double apiDecode = Best(runs, [&] { LibjpegDecode(jpeg); });
        // EncodeJpeg and LibjpegEncode read this same image, so the difference between them is not
        // in the input.
        Dib source;
        FillDib(source, size.width, size.height, rgb, 24);
        ByteBuffer encoded;
        const double ourEncode = Best(runs, [&] { source.EncodeJpeg(encoded, 75); });
        const double apiEncode = Best(runs, [&] { LibjpegEncode(source); });
        double toolDecode = -1, toolDecodeBmp = -1, toolEncode = -1;
        if (haveJpegTools) {
            const double d = RunBest(kToolRuns, Quote(djpeg) + L" -outfile NUL " + Quote(jpegPath));
            const double b = RunBest(kToolRuns, Quote(djpeg) + L" -bmp -outfile NUL " + Quote(jpegPath));
            const double c = RunBest(kToolRuns, Quote(cjpeg) + L" -quality 75 -outfile NUL " + Quote(ppmPath));
            // A failed series is -1 and must not have the start-up taken off; the result then
            // keeps its own -1. A good series of 120 ms with 30 ms of start-up counts as 90 ms.
            if (d > 0) toolDecode = d - djpegStart;
            if (b > 0) toolDecodeBmp = b - djpegBmpStart;
            if (c > 0) toolEncode = c - cjpegStart;
        }
        Report("decode", size.name, ourDecode,
               {{"libjpeg API", apiDecode}, {"djpeg -bmp", toolDecodeBmp}, {"djpeg", toolDecode}});
        Report("encode", size.name, ourEncode, {{"libjpeg API", apiEncode}, {"cjpeg", toolEncode}});
        printf("  %-11s %-6s %.1f MP/s decode, %.1f MP/s encode, %u KB stored\n", "", size.name,
               size.width * size.height / 1e6 / ourDecode, size.width * size.height / 1e6 / ourEncode,
               encoded.size / 1024);
        DeleteFileW(jpegPath.c_str());
        DeleteFileW(ppmPath.c_str());
    }

    printf("\nPNG reading (RGB, 8 bits; no libpng decoding tool is built, so the comparison is\n"
           "libpng's own simplified reader in the same process)\n");
    for (const Size& size : kSizes) {
        // The same seed gives the same picture in each run of the program, so timings can be
        // compared between runs.
        const Bytes rgb = fixtures::PhotoPixels(size.width, size.height, 7);
        const Bytes png = MakeRgbPng(size.width, size.height, rgb);
        const int runs = RunsFor(size.width);
        Dib decoded;
        const double ours = Best(runs, [&] { decoded.LoadFromMemory(png.data(), static_cast<unsigned>(png.size())); });
        const double theirs = Best(runs, [&] { LibpngRead(png); });
        Report("decode", size.name, ours, {{"libpng simplified reader", theirs}});
    }

    printf("\nTIFF reading (RGB strips, LZW, through the RGBA reader; grey through the own path)\n");
    for (const Size& size : kSizes) {
        fixtures::TiffSpec spec;
        spec.width = size.width;
        spec.height = size.height;
        spec.samples = 3;
        spec.photometric = PHOTOMETRIC_RGB;
        spec.compression = COMPRESSION_LZW;
        spec.rowsPerStrip = 16;
        spec.rows = fixtures::PhotoPixels(size.width, size.height, 9);
        const Bytes tiff = fixtures::MakeTiff(spec);
        // The Dib decodes from memory, but LibtiffRead and tiff2rgba need a file to open.
        const std::wstring path = tmp + L"-" + std::to_wstring(size.width) + L".tif";
        fixtures::WriteFileBytes(path, tiff);
        const int runs = RunsFor(size.width);
        Dib decoded;
        const double ours = Best(runs, [&] { decoded.LoadFromMemory(tiff.data(), static_cast<unsigned>(tiff.size())); });
        const double library = Best(runs, [&] { LibtiffRead(path); });
        double tool = -1;
        if (haveTiffTool) {
            const double t = RunBest(kToolRuns, Quote(tiff2rgba) + L" -c none " + Quote(path) + L" " + Quote(outTiff));
            if (t > 0) tool = t - tiffStart;
        }
        Report("RGB decode", size.name, ours, {{"TIFFReadRGBAImage", library}, {"tiff2rgba", tool}});

        fixtures::TiffSpec grey = spec;
        grey.samples = 1;
        grey.photometric = PHOTOMETRIC_MINISBLACK;
        // Grey needs one byte per pixel, so the first third of the RGB bytes is kept and read as
        // grey samples. At 1152 by 864 that is 995328 of 2985984 bytes.
        grey.rows.resize(static_cast<size_t>(size.width) * size.height);
        const Bytes greyTiff = fixtures::MakeTiff(grey);
        // The grey file replaces the RGB one under the same path, so the RGB timings have to be
        // finished by now.
        fixtures::WriteFileBytes(path, greyTiff);
        const double oursGrey =
            Best(runs, [&] { decoded.LoadFromMemory(greyTiff.data(), static_cast<unsigned>(greyTiff.size())); });
        const double libraryGrey = Best(runs, [&] { LibtiffRead(path); });
        Report("grey decode", size.name, oursGrey, {{"TIFFReadRGBAImage", libraryGrey}});
        DeleteFileW(path.c_str());
    }

    printf("\nQuarter turns (24 MP)\n");
    const Bytes rgb = fixtures::PhotoPixels(6000, 4000, 3);
    for (int bits : {8, 24, 32}) {
        Dib image;
        if (bits == 8) {
            image.Create(6000, 4000, 8);
            // The picture bytes serve directly as palette indices. A width of 6000 needs no row
            // padding, so 24000000 of the 72000000 bytes are enough.
            for (unsigned i = 0; i < image.info->biSizeImage; ++i) image.bits[i] = rgb[i];
        } else {
            FillDib(image, 6000, 4000, rgb, bits);
        }
        // Each run turns the result of the one before, so the image alternates between 6000 by
        // 4000 and 4000 by 6000. After three left turns, the right turns start from the upright
        // shape.
        const double left = Best(3, [&] { image.RotateLeft(); });
        const double right = Best(3, [&] { image.RotateRight(); });
        printf("  %2d-bit  left %7.1f MP/s   right %7.1f MP/s\n", bits, 24.0 / left, 24.0 / right);
    }

    DeleteFileW(tinyJpeg.c_str());
    DeleteFileW(tinyPpm.c_str());
    DeleteFileW(tinyTiff.c_str());
    DeleteFileW(outTiff.c_str());
    return 0;
}
