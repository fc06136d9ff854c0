/*
 * Builds a small theme on disk, loads it through the skin code, and prepares the frame and scroll
 * bar state that drawing tests pass in. AddImage encodes pixels as PNG files in a temporary
 * folder; Load writes the INI beside them, opens the folder as a theme and keeps the resulting
 * schema. The fixture releases that schema in its destructor, while a TestFrame only borrows the
 * pointer, so the fixture must outlive the frame's use of it.
 */
#include "skin/theme/DrawFixtures.h"

#include <vector>

#include "image/ImageFixtures.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeResources.h"

namespace drawtest {

FixtureTheme::FixtureTheme() : schema(nullptr) {}

FixtureTheme::~FixtureTheme() {
    if (schema) schema->Release();
}

void FixtureTheme::AddImage(const wchar_t* name, int width, int height, const std::function<Argb(int, int)>& pixel,
                            bool alpha) {
    fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    // PNG colour type 6 stores four bytes per pixel (RGBA) and type 2 three (RGB), so the bytes
    // pushed below must match this choice.
    spec.colorType = alpha ? 6 : 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Argb p = pixel(x, y);
            spec.rows.push_back(static_cast<uint8_t>(p >> 16));
            spec.rows.push_back(static_cast<uint8_t>(p >> 8));
            spec.rows.push_back(static_cast<uint8_t>(p));
            if (alpha) spec.rows.push_back(static_cast<uint8_t>(p >> 24));
        }
    }
    const fixtures::Bytes png = fixtures::MakePng(spec);
    folder.Write(name, std::string(png.begin(), png.end()));
}

bool FixtureTheme::Load(const std::wstring& ini) {
    std::wstring text;
    // A last line without a newline still counts, and a trailing newline adds no empty line:
    // "A\nB" and "A\nB\n" both become two CR LF lines.
    for (size_t start = 0; start < ini.size();) {
        size_t end = ini.find(L'\n', start);
        if (end == std::wstring::npos) end = ini.size();
        text += ini.substr(start, end - start) + L"\r\n";
        start = end + 1;
    }
    // The byte order mark for UTF-16 little endian, which is how wchar_t lies in memory on
    // Windows.
    std::string bytes("\xff\xfe");
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    folder.Write(L"FIXTURE.INI", bytes);
    ThemeResources* source = new ThemeResources(nullptr);
    bool ok = false;
    if (source->Open(folder.Path().c_str(), L"FIXTURE.INI")) {
        // Stored before its own Load is tried, so the destructor releases the schema even when
        // loading fails.
        schema = source->CreateSchema();
        ok = schema && schema->Load() == 0;
        if (ok) schema->RefreshMetrics();
    }
    source->Release();
    return ok;
}

SkinThemeData* FixtureTheme::Open(const wchar_t* classList) {
    return schema ? schema->OpenThemeData(classList) : nullptr;
}

TestFrame::TestFrame(SkinSchema* schema, HWND hwnd, const wchar_t* classes, COLORREF background)
    : schema_(schema), brush_(CreateSolidBrush(background)) {
    // Set before the margins are worked out, because the schema is handed this half-built frame.
    window = hwnd;
    classList = classes;
    if (schema) margins = schema->CalcFrameMarginsForWindow(this);
}

TestFrame::~TestFrame() { DeleteObject(brush_); }

SkinThemeData* TestFrame::OpenThemeData(const wchar_t* classes) {
    return schema_ ? schema_->OpenThemeData(classes) : nullptr;
}

ScrollBarState LayOutBar(const RECT& rect, bool vertical, int arrow, int thumbStart, int thumbLength) {
    ScrollBarState bar = {};
    bar.rect = rect;
    bar.vertical = vertical ? 1 : 0;
    bar.barId = vertical ? SB_VERT : SB_HORZ;
    bar.present = 1;
    bar.start = vertical ? rect.top : rect.left;
    bar.end = vertical ? rect.bottom : rect.right;
    bar.crossStart = vertical ? rect.left : rect.top;
    bar.crossEnd = vertical ? rect.right : rect.bottom;
    // With top 20, bottom 220, arrow 16, thumbStart 30 and thumbLength 60, the track is 36 to 204
    // and the thumb 66 to 126.
    bar.trackStart = bar.start + arrow;
    bar.trackEnd = bar.end - arrow;
    bar.thumbStart = bar.trackStart + thumbStart;
    bar.thumbEnd = bar.thumbStart + thumbLength;
    bar.maximum = 100;
    bar.page = 10;
    return bar;
}

}  // namespace drawtest
