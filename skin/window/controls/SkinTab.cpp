#include "skin/window/controls/SkinTab.h"

#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"

namespace {

const int kTabBody = 10;
const int kStockImageFile = 3007;

// The whole body image as a pattern brush; null when the theme has none.
HBRUSH MakeBodyPattern(SkinWindow* window) {
    HWND hwnd = window->GetHwnd();
    SkinThemeData* theme = window->OpenThemeData(L"TAB");
    SkinSchema* schema = window->GetSchema();
    if (!theme || !schema || !theme->imageCache) return nullptr;
    String name;
    theme->GetString(kTabBody, 0, kStockImageFile, L"", name);
    if (name.IsEmpty()) return nullptr;
    SkinImage* image = theme->imageCache->Get(schema->source, name);
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;
    const int w = image->GetWidth(), h = image->GetHeight();
    HDC screen = GetWindowDC(hwnd);
    HBRUSH brush = nullptr;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    if (memory && bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const RECT all = {0, 0, w, h};
        image->Draw(memory, all, all, RECT{}, 0xFFFFFFFF, 0, false);
        SelectObject(memory, previous);
        brush = CreatePatternBrush(bitmap);
    }
    // The brush keeps a copy of the pattern: the bitmap and DC go now.
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(hwnd, screen);
    return brush;
}

}  // namespace

HBRUSH SkinTab::GetBodyBrush(SkinWindow* window, HDC dc, HWND child, int colourType) {
    SkinMetrics* metrics = window->GetMetrics();
    HBRUSH face = metrics && metrics->btnFaceBrush ? metrics->btnFaceBrush : GetSysColorBrush(COLOR_BTNFACE);
    const COLORREF text = window->GetSysColor(COLOR_BTNTEXT);
    if (window->kind != SkinWindowPropertyPage || !metrics) {
        TabBodyBrushApplies(dc, child, colourType, face, text);
        return face;
    }
    if (!metrics->patternBrush) metrics->patternBrush = MakeBodyPattern(window);
    if (!metrics->patternBrush) return face;
    HWND page = window->GetHwnd();
    if (child && child != page) {
        RECT pageRect = {}, childRect = {};
        GetWindowRect(page, &pageRect);
        GetWindowRect(child, &childRect);
        SetBrushOrgEx(dc, pageRect.left - childRect.left, pageRect.top - childRect.top, nullptr);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, text);
    }
    return metrics->patternBrush;
}
