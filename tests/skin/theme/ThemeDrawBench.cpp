// How fast the theme draws, with the program's own LightBlue theme: parts
// against one blit of their size, a whole frame, the image cache, image
// loads, window regions, and the memory of the decoded images.
// Run: scripts/bench.sh themedraw

#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/TempFolder.h"
#include "image/ImageFixtures.h"
#include "skin/theme/DrawFixtures.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/ThemeTestSupport.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeResources.h"
#include "skin/window/SkinFrameState.h"
#include "support/TestSupport.h"
#include "ui/framework/Gdi.h"

namespace {

using testsupport::NowSeconds;

// A 32-bit DIB section with its DC, as the windows' buffers are.
struct Surface {
    // The DC is made in the initialiser list because the bitmap is created from it and then
    // selected into it. The object selected before is kept for the destructor.
    Surface(int w, int h) : dc(CreateCompatibleDC(nullptr)) {
        bitmap = Create32bppDib(dc, w, h, nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Surface() {
        // The bitmap is taken out of the DC before it is deleted, then the DC goes.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Runs f count times and gives the mean in microseconds. f receives the pass number, so callers
// can vary the work. The mean includes the loop and the call, and count must be above zero.
template <class F>
double MicrosecondsEach(int count, F&& f) {
    const double start = NowSeconds();
    for (int i = 0; i < count; ++i) f(i);
    return (NowSeconds() - start) * 1e6 / count;
}

// Times one theme part, then a BitBlt and an AlphaBlend of the same size onto the same target, and
// prints how many times slower the part is than each. A part at 20 us against a blit of 4 us
// prints as x 5.0.
void PartAgainstBlits(SkinSchema* schema, const char* name, SkinThemeData* theme, int part, int w, int h) {
    const int n = 10000;
    // The target has room for the widest part asked for: 800x25 drawn at 10, 10 ends at 810, 35.
    // The second surface is the blits' source and has just the part's size.
    Surface target(820, 620), image(w, h);
    // An opaque premultiplied source for AlphaBlend, and the same for BitBlt.
    const RECT r = {10, 10, 10 + w, 10 + h};
    schema->DrawThemeBackground(target.dc, theme, part, 1, &r);  // loads and analyses the image
    // The state alternates between 1 and 2, so the mean covers two looks of the part instead of
    // one repeated draw.
    const double drawn = MicrosecondsEach(n, [&](int i) { schema->DrawThemeBackground(target.dc, theme, part, 1 + i % 2, &r); });
    const double blit = MicrosecondsEach(n, [&](int) { BitBlt(target.dc, 10, 10, w, h, image.dc, 0, 0, SRCCOPY); });
    Msimg32& msimg = Msimg32::Instance();
    // The constant alpha of 255 leaves the blending to the alpha of each source pixel.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const double alpha = MicrosecondsEach(n, [&](int) { msimg.alphaBlend(target.dc, 10, 10, w, h, image.dc, 0, 0, w, h, blend); });
    printf("  %-22s %4dx%-3d %8.2f us   BitBlt %6.2f us (x%5.1f)   AlphaBlend %6.2f us (x%5.1f)\n", name, w, h, drawn,
           blit, drawn / blit, alpha, drawn / alpha);
}

}  // namespace

int main() {
    SkinSchema* schema = themetest::LoadModuleTheme(themetest::ResourceBytes(L"SKIN", 217));
    if (!schema) {
        printf("the LightBlue theme did not load\n");
        return 1;
    }
    schema->RefreshMetrics();
    ThemeResources* source = schema->source;

    printf("Parts, 10,000 draws each, against one blit of the same size (goal: under 10x)\n");
    PartAgainstBlits(schema, "push button", schema->OpenThemeData(L"BUTTON"), 1, 75, 23);
    PartAgainstBlits(schema, "caption", schema->OpenThemeData(L"WINDOW"), 1, 800, 25);
    PartAgainstBlits(schema, "scroll-bar arrow", schema->OpenThemeData(L"SCROLLBAR"), 1, 17, 17);

    {
        // A frame of one colour is filled, not blitted.
        Surface target(100, 40);
        HBITMAP solid = Create32bppDib(nullptr, 20, 20, nullptr);
        SkinImage image;
        // The image is filled in by hand, without a loader, so its size is set here too.
        // FindSolidRegions has to examine the frame before Draw is timed.
        image.bitmap = solid;
        image.width = image.height = 20;
        image.FindSolidRegions(1, false, RECT{0, 0, 0, 0});
        const RECT d = {0, 0, 75, 23}, s = {0, 0, 20, 20}, none = {0, 0, 0, 0};
        const double part = MicrosecondsEach(10000, [&](int) { image.Draw(target.dc, d, s, none, 0xFFFFFFFF, 1, false); });
        // The fill covers the same 75x23 rectangle as the draw, so the printed ratio is what Draw
        // adds to a bare fill.
        const double fill = MicrosecondsEach(10000, [&](int) { FillSolidRect(target.dc, d, RGB(1, 2, 3)); });
        printf("  %-22s %4dx%-3d %8.2f us   a fill %6.2f us (x%5.1f)\n", "one-colour part", 75, 23, part, fill, part / fill);
    }

    // The window is created without WS_VISIBLE and never shown. It only gives the frame a real
    // caption, style and scroll bars to draw from.
    HWND window = CreateWindowExW(0, L"STATIC", L"张氏宗谱", WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, 0, 0, 800,
                                  600, nullptr, nullptr, nullptr, nullptr);
    // The program's windows carry their icon; without one the caption asks
    // the window for a drag icon on every paint.
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_APPLICATION)));
    {
        // The frame refers to the window, so this block ends before DestroyWindow is called below.
        drawtest::TestFrame frame(schema, window, L"WINDOW", schema->GetBtnFaceColor());
        frame.active = 1;
        frame.captionButtons.push_back(new CaptionButton(&frame, HTCLOSE, 18, SC_CLOSE, true));
        frame.captionButtons.push_back(new CaptionButton(&frame, HTMAXBUTTON, 17, SC_MAXIMIZE, true));
        frame.captionButtons.push_back(new CaptionButton(&frame, HTMINBUTTON, 15, SC_MINIMIZE, true));
        Surface target(800, 600);
        // One draw outside the timing loads what the first paint needs, so that the loop measures
        // repeated paints.
        schema->DrawFrame(target.dc, &frame);
        const double each = MicrosecondsEach(2000, [&](int i) {
            // Active and inactive frames take turns, which puts both looks into the mean.
            frame.active = i % 2;
            schema->DrawFrame(target.dc, &frame);
        });
        printf("Whole frame of an 800x600 window: %.3f ms (goal: under 1 ms)\n", each / 1000);

        // The region cache is emptied so that the next call has to build its region. That call is
        // timed once only, since a second one could be answered from the cache.
        schema->ClearRegionCache();
        const double first = MicrosecondsEach(1, [&](int) { DeleteObject(schema->GetWindowRegion(&frame, 800, 600)); });
        // The widths run from 800 down to 751 and start again, so fifty sizes are asked for in
        // turn. The caller deletes each region it is given; without that the loop would leak
        // 10,000 of them.
        const double cached = MicrosecondsEach(10000, [&](int i) {
            DeleteObject(schema->GetWindowRegion(&frame, 800 - i % 50, 600));
        });
        printf("Window region: new geometry %.3f ms (goal: under 10 ms), cached %.2f us (goal: under 100 us)\n",
               first / 1000, cached);
    }

    {
        SkinThemeData* button = schema->OpenThemeData(L"BUTTON");
        String name;
        button->GetString(1, 1, 3001, L"", name);
        // The name is looked up and the image fetched once beforehand, so the timed loop contains
        // neither the property query nor the decoding.
        button->imageCache->Get(source, name);
        const int n = 1000000;
        const double hit = MicrosecondsEach(n, [&](int) { button->imageCache->Get(source, name); });
        printf("Image cache hit: %.3f us (goal: under 1 us)\n", hit);
    }

    {
        TempFolder folder;
        fixtures::PngSpec spec;
        spec.width = spec.height = 100;
        spec.colorType = 6;
        // Each pixel has four bytes that vary with i, so the picture has many colours and alpha
        // values. Pixel 1000 gets 232, 125, 77 and an alpha of 247.
        for (int i = 0; i < 100 * 100; ++i) spec.rows.insert(spec.rows.end(), {BYTE(i), BYTE(i >> 3), 77, BYTE(i % 251)});
        const fixtures::Bytes png = fixtures::MakePng(spec);
        const std::wstring path = folder.Write(L"image.png", std::string(png.begin(), png.end()));
        // The SkinImage is created inside the timed function, so every pass decodes the file anew,
        // and its destruction is timed as well.
        const double load = MicrosecondsEach(500, [&](int) {
            SkinImage image;
            image.LoadFromFile(path.c_str());
        });
        const double resource = MicrosecondsEach(500, [&](int) {
            SkinImage image;
            image.LoadFromResource(source->module, L"PUSHBUTTON_PNG");
        });
        // This extra load is not timed; it supplies the width and height for the printed line.
        SkinImage button;
        button.LoadFromResource(source->module, L"PUSHBUTTON_PNG");
        printf("First load of a 100x100 image with alpha from a file: %.3f ms; of the theme's %dx%d push button "
               "from its resource: %.3f ms (goal: under 1 ms)\n",
               load / 1000, button.GetWidth(), button.GetHeight(), resource / 1000);
    }

    {
        // Every part of every class once, then the decoded images' bytes.
        const wchar_t* classes[] = {L"WINDOW", L"BUTTON", L"REBAR", L"TOOLBAR", L"STATUS", L"MENU", L"LISTVIEW",
                                    L"HEADER", L"PROGRESS", L"TAB", L"TRACKBAR", L"TOOLTIP", L"TREEVIEW", L"SPIN",
                                    L"PAGE", L"SCROLLBAR", L"EDIT", L"COMBOBOX", L"LISTBOX", L"DIALOG"};
        Surface target(200, 100);
        const RECT r = {0, 0, 120, 60};
        size_t bytes = 0;
        int images = 0;
        for (const wchar_t* cls : classes) {
            SkinThemeData* theme = schema->OpenThemeData(cls);
            if (!theme) continue;
            // Parts and states are tried by number, whether the theme has them or not: 41 parts
            // with 8 states make 328 draws for each class.
            for (int part = 0; part <= 40; ++part)
                for (int state = 1; state <= 8; ++state) schema->DrawThemeBackground(target.dc, theme, part, state, &r);
            // Each class has its own image cache, so the totals are added up class by class after
            // its draws have filled it.
            bytes += theme->imageCache->BitmapBytes();
            images += theme->imageCache->GetCount();
        }
        printf("Decoded images with every part drawn: %d images, %zu bytes (%.1f KB)\n", images, bytes, bytes / 1024.0);
    }

    DestroyWindow(window);
    schema->Release();
    return 0;
}
