// Part backgrounds: image parts drawn from one frame of a theme image by the
// nine-grid of their sizing margins, with an optional glyph; border-fill
// parts; parts of type none.

#include <windows.h>

#include "skin/theme/SkinImage.h"
#include "skin/theme/SchemaLock.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeProps.h"
#include "ui/framework/Gdi.h"

using namespace themeprops;

namespace {

// Frame n (1..count) of the image for the state; any other state is frame 1.
RECT FrameRect(int state, int count, bool horizontal, int fw, int fh) {
    // With 4 horizontal frames 20 wide, state 3 gives n = 2 and the columns 40 to 60; states 0 and
    // 5 both give columns 0 to 20.
    const int n = state >= 1 && state <= count ? state - 1 : 0;
    return horizontal ? RECT{n * fw, 0, (n + 1) * fw, fh} : RECT{0, n * fh, fw, (n + 1) * fh};
}

// The count must not be zero. Division rounds down, so an image 85 wide with 4 frames has frames
// of 21 and its last column goes unused.
void FrameSize(const SkinImage* image, int count, bool horizontal, int& fw, int& fh) {
    fw = horizontal ? image->GetWidth() / count : image->GetWidth();
    fh = horizontal ? image->GetHeight() : image->GetHeight() / count;
}

}  // namespace

// Returns 1 when the part is drawn or its type calls for no drawing, 0 for a null argument or when
// there is no image to draw.
int SkinSchema::DrawThemeBackground(HDC dc, SkinThemeData* theme, int part, int state, const RECT* rect) {
    if (!theme || !rect || !dc) return 0;
    const int bgType = Enum(theme, part, state, kBgType, BgImageFile);
    if (bgType == BgBorderFill) return DrawBorderFill(dc, theme, part, state, rect);
    if (bgType != BgImageFile) return 1;

    // When images are selected and the part has a glyph type, the numbered files are the glyph's
    // candidates (see SelectImageBySize) and the background stays in kImageFile. Without a glyph
    // type the first numbered file is the background, with kImageFile as its fallback.
    int fileId = kImageFile;
    if (Enum(theme, part, state, kImageSelectType, 0) != 0)
        fileId = Enum(theme, part, state, kGlyphType, 0) != 0 ? kImageFile : kImageFile1;
    String file = Text(theme, part, state, fileId);
    if (fileId == kImageFile1 && file.IsEmpty()) file = Text(theme, part, state, kImageFile);
    if (file.IsEmpty()) return 0;

    // Windows of every thread draw the same images, whose bitmaps a draw
    // selects, mirrors and analyses.
    SchemaLock guard(lock);
    RECT margins = Margins(theme, part, state, kSizingMargins);
    SkinImage* image = theme->imageCache->Get(source, file);
    if (!image) return 0;
    const int count = FrameCount(theme, part, state);
    const bool horizontal = Enum(theme, part, state, kImageLayout, LayoutHorizontal) == LayoutHorizontal;
    int fw, fh;
    FrameSize(image, count, horizontal, fw, fh);

    // A colour key is used only for images without alpha; a transparent part that names no colour
    // takes magenta.
    COLORREF key = kNone;
    if (!image->HasAlpha() && Bool(theme, part, state, kTransparent, false))
        key = Color(theme, part, state, kTransparentColor, kMagenta);

    RECT dst = *rect;
    const int sizing = Enum(theme, part, state, kSizingType, SizingStretch);
    // True size centres the frame unscaled: 16 x 16 in a rect of 10, 10, 50, 40 gives x = (50 - 16
    // + 10) / 2 = 22 and y = 17.
    if (sizing == SizingTrueSize) {
        int w = fw, h = fh;
        // A positive mark lets the frame shrink to the rect, each side for itself. Otherwise a
        // frame that is too large keeps its size.
        if (Int(theme, part, state, kTrueSizeStretchMark, 0) > 0) {
            if (w > rect->right - rect->left) w = rect->right - rect->left;
            if (h > rect->bottom - rect->top) h = rect->bottom - rect->top;
        }
        int x = (rect->right - w + rect->left) / 2;
        int y = (rect->bottom - h + rect->top) / 2;
        // An oversized frame starts at the left and top edges and runs over on the right and
        // below. Bottom alignment ignores y, so there it runs over at the top.
        if (x < rect->left) x = rect->left;
        if (y < rect->top) y = rect->top;
        if (Enum(theme, part, state, kVAlign, 0) == VAlignBottom)
            dst = RECT{x, rect->bottom - h, x + w, rect->bottom};
        else
            dst = RECT{x, y, x + w, y + h};
        margins = RECT{0, 0, 0, 0};
    }
    const RECT src = FrameRect(state, count, horizontal, fw, fh);
    // The window frame's sides always draw their middle, whatever the theme says.
    bool borderOnly = Bool(theme, part, state, kBorderOnly, false);
    // Parts 7 to 12 are kFrameLeft to kSmallFrameBottom in SchemaFrame.cpp; the two must keep the
    // same numbers.
    if (theme->classId == windowClass && part >= 7 && part <= 12) borderOnly = false;
    // The image is shared through the cache, so the flag may still hold another part's value and
    // is set before drawing, under the lock.
    image->mirror = Bool(theme, part, state, kMirrorImage, true) ? 1 : 0;
    image->FindSolidRegions(count, horizontal, margins);
    image->Draw(dc, dst, src, margins, key, sizing, borderOnly);
    // DrawGlyph takes the same lock while it is held here, so the lock must allow one thread to
    // enter it twice. A glyph that fails does not change the result.
    if (Enum(theme, part, state, kGlyphType, 0) == GlyphImage) DrawGlyph(dc, theme, part, state, rect);
    return 1;
}

// With a rect of 0, 0, 100, 40 and a border of 2, the top and bottom bars fill y 0 to 2 and 38 to
// 40, the sides run from 2 to 38, and the fill gets 2, 2, 98, 38. Without a border colour the fill
// takes the whole rect.
int SkinSchema::DrawBorderFill(HDC dc, SkinThemeData* theme, int part, int state, const RECT* rect) {
    if (!theme || !rect) return 0;
    const int s = Int(theme, part, state, kBorderSize, 1);
    const COLORREF border = Color(theme, part, state, kBorderColor, kNone);
    const COLORREF fill = Color(theme, part, state, kFillColor, kNone);
    const bool borderOnly = Bool(theme, part, state, kBorderOnly, false);
    RECT r = *rect;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (s >= 1 && border != kNone) {
        FillSolidRectXY(dc, r.left, r.top, width, s, border);
        FillSolidRectXY(dc, r.left, r.bottom - s, width, s, border);
        FillSolidRectXY(dc, r.left, r.top + s, s, height - 2 * s, border);
        FillSolidRectXY(dc, r.right - s, r.top + s, s, height - 2 * s, border);
        InflateRect(&r, -s, -s);
    }
    // A border thicker than half the rect turns the inner rect inside out; the fill is skipped
    // then.
    if (fill != kNone && !borderOnly && r.left < r.right && r.top < r.bottom) FillSolidRect(dc, r, fill);
    return 1;
}

int SkinSchema::DrawGlyph(HDC dc, SkinThemeData* theme, int part, int state, const RECT* rect) {
    if (!theme || !rect) return 0;
    const int count = FrameCount(theme, part, state);
    const bool horizontal = Enum(theme, part, state, kImageLayout, LayoutHorizontal) == LayoutHorizontal;
    const RECT content = Margins(theme, part, state, kContentMargins);
    const RECT r = {rect->left + content.left, rect->top + content.top, rect->right - content.right,
                    rect->bottom - content.bottom};
    int fileId = kGlyphImageFile;
    // Only selection by size looks at the numbered files here; any other select type draws
    // kGlyphImageFile.
    if (Enum(theme, part, state, kImageSelectType, 0) == SelectBySize) {
        fileId = SelectImageBySize(theme, part, state, r, count, horizontal);
        if (fileId < 0) return 0;
    }
    const String file = Text(theme, part, state, fileId);
    if (file.IsEmpty()) return 0;
    SchemaLock guard(lock);
    SkinImage* image = theme->imageCache->Get(source, file);
    if (!image) return 0;
    int fw, fh;
    FrameSize(image, count, horizontal, fw, fh);
    COLORREF key = kNone;
    if (!image->HasAlpha() && Bool(theme, part, state, kGlyphTransparent, false))
        key = Color(theme, part, state, kGlyphTransparentColor, kMagenta);
    // Centred; never above the content area, but free to reach left of it.
    int y = (r.bottom - fh + r.top) / 2;
    const int x = (r.right - fw + r.left) / 2;
    if (y < r.top) y = r.top;
    const RECT dst = {x, y, x + fw, y + fh};
    // The target has exactly the frame's size, so no margins are passed and nothing is stretched.
    image->Draw(dc, dst, FrameRect(state, count, horizontal, fw, fh), RECT{0, 0, 0, 0}, key, SizingTrueSize, false);
    return 1;
}

// Tries the five numbered files from the last to the first and takes the first whose frame fits
// the rect, which relies on the theme listing them from small to large. With frames of 10, 13 and
// 16 and a rect of 14 x 14, 16 fails and 13 is taken.
int SkinSchema::SelectImageBySize(SkinThemeData* theme, int part, int state, const RECT& rect, int count,
                                  bool horizontal) {
    if (count < 1) count = 1;
    for (int id = kImageFile1 + 4; id >= kImageFile1; --id) {
        const String file = Text(theme, part, state, id);
        if (file.IsEmpty()) continue;
        const SIZE size = theme->imageCache->GetImageSize(source, file);
        // A file with no size ends the search instead of falling through to a smaller one, and
        // DrawGlyph then draws nothing.
        if (size.cx == 0 && size.cy == 0) return -1;
        // The first file is the last resort and is taken even when it does not fit.
        if (id == kImageFile1) return id;
        const int fw = horizontal ? size.cx / count : size.cx;
        const int fh = horizontal ? size.cy : size.cy / count;
        if (rect.bottom - rect.top >= fh && rect.right - rect.left >= fw) return id;
    }
    return kImageFile;
}
