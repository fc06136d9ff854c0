// Speed of the image code against the libraries' own tools, on photo-like
// pictures of 1, 6 and 24 megapixels:
//
//   image_bench [folder of djpeg.exe, cjpeg.exe and tiff2rgba.exe]
//
// A tool's time is its best run less the best run of the same tool on a tiny
// file, so that process start-up does not count against it.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <tiffio.h>

#include "foundation/ByteBuffer.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"

namespace {

using fixtures::Bytes;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency.QuadPart;
}

template <typename F>
double Best(int runs, F&& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = Now();
        work();
        const double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

// Wall time of one run of a command line; negative when it cannot run or fails.
double RunOnce(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const double t0 = Now();
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    const double t = Now() - t0;
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0 ? t : -1;
}

double RunBest(int runs, const std::wstring& commandLine) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t = RunOnce(commandLine);
        if (t < 0) return -1;
        if (t < best) best = t;
    }
    return best;
}

std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Bytes Ppm(int w, int h, const Bytes& rgb) {
    char header[64];
    const int n = snprintf(header, sizeof header, "P6\n%d %d\n255\n", w, h);
    Bytes out(header, header + n);
    out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
}

void FillDib(Dib& image, int w, int h, const Bytes& rgb, int bitCount) {
    image.Create(w, h, bitCount);
    const int step = bitCount / 8;
    for (int y = 0; y < h; ++y) {
        BYTE* row = image.RowPointer(h - 1 - y);
        const uint8_t* src = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            row[step * x] = src[3 * x + 2];
            row[step * x + 1] = src[3 * x + 1];
            row[step * x + 2] = src[3 * x];
        }
    }
}

void PngWrite(png_structp png, png_bytep data, size_t n) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

Bytes MakeRgbPng(int w, int h, const Bytes& rgb) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * w * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's own reader (its simplified interface) into blue, green, red rows.
bool LibpngRead(const Bytes& file, Bytes& out) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_BGR;
    out.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// libtiff's own RGBA reader, the core of tiff2rgba, on the file in memory.
bool LibtiffRead(const std::wstring& path, std::vector<uint32_t>& raster) {
    TIFF* tif = TIFFOpenW(path.c_str(), "r");
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    raster.resize(static_cast<size_t>(w) * h);
    const bool ok = TIFFReadRGBAImage(tif, w, h, raster.data(), 1) != 0;
    TIFFClose(tif);
    return ok;
}

struct Size {
    const char* name;
    int width, height;
};
const Size kSizes[] = {{"1 MP", 1152, 864}, {"6 MP", 3000, 2000}, {"24 MP", 6000, 4000}};

int RunsFor(int width) { return width > 4000 ? 3 : 5; }

void PrintRatio(const char* what, const char* size, double ours, double theirs, const char* tool) {
    if (theirs > 0) {
        printf("  %-22s %-6s ours %8.1f ms   %-16s %8.1f ms   ratio %.2f\n", what, size, ours * 1000, tool,
               theirs * 1000, ours / theirs);
    } else {
        printf("  %-22s %-6s ours %8.1f ms   (%s not run)\n", what, size, ours * 1000, tool);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::wstring tools;
    if (argc > 1) {
        wchar_t folder[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, argv[1], -1, folder, MAX_PATH);
        tools = folder;
    }
    if (!tools.empty() && tools.back() != L'\\' && tools.back() != L'/') tools += L'\\';
    const std::wstring djpeg = tools + L"djpeg.exe", cjpeg = tools + L"cjpeg.exe", tiff2rgba = tools + L"tiff2rgba.exe";
    const bool haveJpegTools = !tools.empty() && FileThere(djpeg) && FileThere(cjpeg);
    const bool haveTiffTool = !tools.empty() && FileThere(tiff2rgba);
    if (!haveJpegTools) printf("(djpeg/cjpeg not found; pass the folder of the library tools as the argument)\n");

    const std::wstring tmp = fixtures::TempFilePath(L"zpb");
    DeleteFileW(tmp.c_str());
    const std::wstring tinyJpeg = tmp + L"-tiny.jpg", tinyPpm = tmp + L"-tiny.ppm", tinyTiff = tmp + L"-tiny.tif";
    {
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
    double djpegStart = -1, cjpegStart = -1, tiffStart = -1;
    if (haveJpegTools) {
        djpegStart = RunBest(5, Quote(djpeg) + L" -outfile NUL " + Quote(tinyJpeg));
        cjpegStart = RunBest(5, Quote(cjpeg) + L" -quality 75 -outfile NUL " + Quote(tinyPpm));
    }
    if (haveTiffTool) tiffStart = RunBest(5, Quote(tiff2rgba) + L" -c none " + Quote(tinyTiff) + L" " + Quote(outTiff));
    printf("Tool start-up (subtracted): djpeg %.1f ms, cjpeg %.1f ms, tiff2rgba %.1f ms\n\n", djpegStart * 1000,
           cjpegStart * 1000, tiffStart * 1000);

    printf("JPEG (libjpeg-turbo %s; quality 75, 4:2:0; tools write to NUL)\n", "2.1.5");
    for (const Size& size : kSizes) {
        const Bytes rgb = fixtures::PhotoPixels(size.width, size.height, 42);
        fixtures::JpegSpec spec;
        spec.width = size.width;
        spec.height = size.height;
        spec.pixels = rgb;
        spec.quality = 85;
        const Bytes jpeg = fixtures::MakeJpeg(spec);
        const std::wstring jpegPath = tmp + L"-" + std::to_wstring(size.width) + L".jpg";
        const std::wstring ppmPath = tmp + L"-" + std::to_wstring(size.width) + L".ppm";
        fixtures::WriteFileBytes(jpegPath, jpeg);
        fixtures::WriteFileBytes(ppmPath, Ppm(size.width, size.height, rgb));
        const int runs = RunsFor(size.width);

        Dib decoded;
        const double ourDecode = Best(runs, [&] { decoded.LoadFromMemory(jpeg.data(), static_cast<unsigned>(jpeg.size())); });
        Dib source;
        FillDib(source, size.width, size.height, rgb, 24);
        ByteBuffer encoded;
        const double ourEncode = Best(runs, [&] { source.EncodeJpeg(encoded, 75); });
        double theirDecode = -1, theirEncode = -1;
        if (haveJpegTools) {
            const double d = RunBest(runs, Quote(djpeg) + L" -outfile NUL " + Quote(jpegPath));
            const double c = RunBest(runs, Quote(cjpeg) + L" -quality 75 -outfile NUL " + Quote(ppmPath));
            if (d > 0) theirDecode = d - djpegStart;
            if (c > 0) theirEncode = c - cjpegStart;
        }
        PrintRatio("decode", size.name, ourDecode, theirDecode, "djpeg");
        PrintRatio("encode", size.name, ourEncode, theirEncode, "cjpeg");
        printf("  %-22s %-6s %.1f MP/s decode, %.1f MP/s encode, %u KB stored\n", "", size.name,
               size.width * size.height / 1e6 / ourDecode, size.width * size.height / 1e6 / ourEncode,
               encoded.size / 1024);
        DeleteFileW(jpegPath.c_str());
        DeleteFileW(ppmPath.c_str());
    }

    printf("\nPNG reading (RGB, 8 bits; no libpng decoding tool is built, so the comparison is\n"
           "libpng's own simplified reader in the same process)\n");
    for (const Size& size : kSizes) {
        const Bytes rgb = fixtures::PhotoPixels(size.width, size.height, 7);
        const Bytes png = MakeRgbPng(size.width, size.height, rgb);
        const int runs = RunsFor(size.width);
        Dib decoded;
        const double ours = Best(runs, [&] { decoded.LoadFromMemory(png.data(), static_cast<unsigned>(png.size())); });
        Bytes out;
        const double theirs = Best(runs, [&] { LibpngRead(png, out); });
        PrintRatio("decode", size.name, ours, theirs, "libpng simple");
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
        const std::wstring path = tmp + L"-" + std::to_wstring(size.width) + L".tif";
        fixtures::WriteFileBytes(path, tiff);
        const int runs = RunsFor(size.width);
        Dib decoded;
        const double ours = Best(runs, [&] { decoded.LoadFromMemory(tiff.data(), static_cast<unsigned>(tiff.size())); });
        std::vector<uint32_t> raster;
        const double library = Best(runs, [&] { LibtiffRead(path, raster); });
        double tool = -1;
        if (haveTiffTool) {
            const double t = RunBest(runs, Quote(tiff2rgba) + L" -c none " + Quote(path) + L" " + Quote(outTiff));
            if (t > 0) tool = t - tiffStart;
        }
        PrintRatio("RGB decode", size.name, ours, library, "TIFFReadRGBA");
        PrintRatio("RGB decode", size.name, ours, tool, "tiff2rgba");

        fixtures::TiffSpec grey = spec;
        grey.samples = 1;
        grey.photometric = PHOTOMETRIC_MINISBLACK;
        grey.rows.resize(static_cast<size_t>(size.width) * size.height);
        const Bytes greyTiff = fixtures::MakeTiff(grey);
        fixtures::WriteFileBytes(path, greyTiff);
        const double oursGrey =
            Best(runs, [&] { decoded.LoadFromMemory(greyTiff.data(), static_cast<unsigned>(greyTiff.size())); });
        const double libraryGrey = Best(runs, [&] { LibtiffRead(path, raster); });
        PrintRatio("grey decode", size.name, oursGrey, libraryGrey, "TIFFReadRGBA");
        DeleteFileW(path.c_str());
    }

    printf("\nQuarter turns (24 MP)\n");
    const Bytes rgb = fixtures::PhotoPixels(6000, 4000, 3);
    for (int bits : {8, 24, 32}) {
        Dib image;
        if (bits == 8) {
            image.Create(6000, 4000, 8);
            for (unsigned i = 0; i < image.info->biSizeImage; ++i) image.bits[i] = rgb[i];
        } else {
            FillDib(image, 6000, 4000, rgb, bits);
        }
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
