#pragma once
// Fixtures of the theme drawing tests: folder themes of INI text and images
// drawn by pixel functions, and the frame state a skinned window keeps.

#include <windows.h>

#include <functional>
#include <string>

#include "foundation/TempFolder.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/window/SkinFrameState.h"

class SkinSchema;
class SkinThemeData;

namespace drawtest {

// A folder theme of INI text and PNG images drawn by pixel functions.
class FixtureTheme {
public:
    FixtureTheme();
    ~FixtureTheme();
    FixtureTheme(const FixtureTheme&) = delete;
    FixtureTheme& operator=(const FixtureTheme&) = delete;

    // An RGBA image when alpha, else RGB; pixel(x, y) from the top.
    void AddImage(const wchar_t* name, int width, int height, const std::function<Argb(int x, int y)>& pixel,
                  bool alpha);
    // Lines of INI text (CR LF added); loads the schema and its metrics.
    bool Load(const std::wstring& ini);
    // The theme data of a class list, or null for a class the theme does not know.
    SkinThemeData* Open(const wchar_t* classList);

    SkinSchema* schema;
    TempFolder folder;
};

// A skinned window's frame state over a loaded theme, with its margins from
// the theme and a background brush of a known colour.
class TestFrame : public SkinFrameState {
public:
    TestFrame(SkinSchema* schema, HWND window, const wchar_t* classList = L"WINDOW",
              COLORREF background = RGB(0, 128, 128));
    TestFrame(FixtureTheme& theme, HWND window, const wchar_t* classList = L"WINDOW",
              COLORREF background = RGB(0, 128, 128))
        : TestFrame(theme.schema, window, classList, background) {}
    ~TestFrame() override;
    HBRUSH GetBackgroundBrush(HDC) override { return brush_; }
    SkinThemeData* OpenThemeData(const wchar_t* classList) override;

private:
    SkinSchema* schema_;
    HBRUSH brush_;
};

// A bar laid out over rect: arrows of `arrow` pixels at both ends, the thumb
// `thumbStart` pixels into the track and `thumbLength` long, range 0-100 and
// a page of 10.
ScrollBarState LayOutBar(const RECT& rect, bool vertical, int arrow, int thumbStart, int thumbLength);

}  // namespace drawtest
