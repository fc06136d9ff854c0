#include "skin/theme/ThemeTestSupport.h"

#include <cstdio>
#include <vector>

namespace themetest {

Canvas::Canvas(int w, int h, COLORREF fill) : dc(nullptr), bitmap(nullptr), width(w), height(h), previous_(nullptr),
                                              bits_(nullptr) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD*>(bits);
    dc = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc, bitmap);
    Fill(fill);
}

Canvas::~Canvas() {
    SelectObject(dc, previous_);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void Canvas::Fill(COLORREF colour) {
    GdiFlush();
    const DWORD value = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int i = 0; i < width * height; ++i) bits_[i] = value;
}

Argb Canvas::Raw(int x, int y) const {
    GdiFlush();
    return bits_[static_cast<size_t>(y) * width + x];
}

COLORREF Canvas::Pixel(int x, int y) const { return ToColorRef(Raw(x, y)); }

HBITMAP MakeBitmap(int width, int height, const std::function<Argb(int x, int y)>& pixel, bool topDown) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    DWORD* p = static_cast<DWORD*>(bits);
    for (int y = 0; y < height; ++y) {
        const int row = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) p[static_cast<size_t>(row) * width + x] = pixel(x, y);
    }
    return bitmap;
}

std::string Hex(DWORD value) {
    char text[16];
    snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(value));
    return text;
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
        wchar_t name[MAX_PATH + 64];
        swprintf(name, sizeof(name) / sizeof(name[0]), L"%lstheme_test_%lu_%u", base,
                 static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
        if (CreateDirectoryW(name, nullptr)) {
            path_ = name;
            break;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(File(found.cFileName).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(path_.c_str());
}

bool TempFolder::Write(const wchar_t* name, const void* bytes, size_t size) const {
    HANDLE file = CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

bool TempFolder::WriteText(const wchar_t* name, const std::wstring& text) const {
    // UTF-16LE with its byte-order mark, as theme INI files are read.
    std::vector<wchar_t> all;
    all.push_back(0xFEFF);
    all.insert(all.end(), text.begin(), text.end());
    return Write(name, all.data(), all.size() * sizeof(wchar_t));
}

}  // namespace themetest
