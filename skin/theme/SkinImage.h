#pragma once
// One theme image in memory and how it draws a frame of itself: the nine-grid
// of its sizing margins (stretched, tiled or at true size), colour keying,
// right-to-left mirroring, and single-colour areas filled instead of blitted.
// Images with alpha are premultiplied on load unless the theme says not to.

#include <windows.h>

#include <vector>

#include "foundation/HashMap.h"
#include "foundation/String.h"

class ThemeResources;

// Part background sizing (the theme's SizingType).
enum SkinSizingType { SizingTrueSize = 0, SizingStretch = 1, SizingTile = 2 };

// A rectangle of one colour in image coordinates (top-down); for an image
// with alpha the colour's top byte is its alpha.
struct SolidRegion {
    int left, top, right, bottom;
    COLORREF colour;
};

class SkinImage {
public:
    SkinImage();
    virtual ~SkinImage();
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    // True when a bitmap was loaded (also when premultiplying it then failed,
    // which leaves the image empty).
    bool LoadFromFile(const wchar_t* path);
    bool LoadFromResource(HMODULE module, const wchar_t* name);

    SIZE GetSize() const { return SIZE{width, height}; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    bool HasAlpha() const { return hasAlpha != 0; }
    SIZE GetBitmapSize() const;

    // Replaces an alpha image's bitmap by its horizontal mirror.
    void MirrorForLayout();

    void FindSolidRegions(int frameCount, bool horizontal, const RECT& margins);
    // `pixels` is a bottom-up 32-bit buffer of w x h.
    bool AddSolidRegion(const DWORD* pixels, int left, int top, int right, int bottom, int w, int h);
    bool FindSolidRegion(const RECT& rect, SolidRegion* found) const;

    // Draws frame `src` into `dst`; key 0xFFFFFFFF for none.
    void Draw(HDC dc, const RECT& dst, const RECT& src, const RECT& margins, COLORREF key, int sizingType,
              bool borderOnly);
    void DrawNineGrid(HDC dc, const RECT& dst, const RECT& src, const RECT& margins, int sizingType,
                      bool borderOnly);
    // Tile flags: bit 0 tiles vertically, bit 1 horizontally; 0 stretches.
    int TileOrStretch(HDC dc, const RECT& dst, HDC srcDc, const RECT& src, int tileFlags);
    int BlitPart(HDC dc, const RECT& dst, HDC srcDc, const RECT& src);

    // Gives the bitmap back from the memory DC that draws keep it selected
    // in; needed before the bitmap's pixels are read (GetDIBits refuses a
    // selected bitmap) or the bitmap is replaced.
    void ReleaseSourceDC();

    int mirror;          // the part's MirrorImage, set before each draw
    HBITMAP bitmap;      // owned
    int hasAlpha;
    int drawn;
    int mirroredNow;
    int analysed;
    int width;
    int height;
    COLORREF key;        // the last colour key drawn with
    std::vector<SolidRegion> solidRegions;

private:
    HDC sourceDc_;
    HGDIOBJ sourcePrevious_;
    // One draw of an image at a time: the kept DC, the mirroring and the
    // analysis are the image's own state.
    CRITICAL_SECTION lock_;

    bool TakeLoaded(HBITMAP loaded, int alpha);
    // A memory DC holding the bitmap, kept from draw to draw: making one per
    // draw costs more than the blits of a small part.
    HDC SourceDC();
    // Fills dst when the analysis found src to be one colour; true when
    // nothing more is to be drawn.
    bool SolidShortcut(HDC dc, const RECT& dst, const RECT& src, bool keyedFill) const;
};

// A copy of a 32-bit bitmap as a DIB section with premultiplied colours.
// With hasAlpha given the image counts as having alpha when a pixel is
// partly transparent, or when both clear and opaque pixels occur (or, with
// -1 on entry, when any pixel is opaque); otherwise the copy keeps the
// original colours and *hasAlpha is 0. *bits, when given, receives the
// copy's pixels.
HBITMAP PremultiplyAlpha(HBITMAP bitmap, int* hasAlpha, void** bits);

// Images with alpha are premultiplied on load when the skin manager's current
// schema says so (a theme with AlphaLevel 255 does not), and when there is no
// schema yet. A query set here answers instead (null: the schema again).
void SetPremultiplyQuery(bool (*query)());

// The images of one theme class, loaded on first use through the theme
// source and kept until the cache is emptied. Windows of every thread draw
// from it, so the map is guarded by a lock of its own.
class SkinImageCache {
public:
    SkinImageCache();
    ~SkinImageCache();
    SkinImageCache(const SkinImageCache&) = delete;
    SkinImageCache& operator=(const SkinImageCache&) = delete;

    // The image or null; a name that fails to load is asked for again next time.
    SkinImage* Get(ThemeResources* loader, const String& name);
    // 0 x 0 when the image cannot be had.
    SIZE GetImageSize(ThemeResources* loader, const String& name);
    void RemoveAll();

    int GetCount();
    // Bytes of the decoded bitmaps held, for the memory figures.
    size_t BitmapBytes();

private:
    HashMap<String, SkinImage*> images_;
    CRITICAL_SECTION lock_;
};
