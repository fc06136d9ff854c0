#pragma once
// The pieces cut out of a window's rectangle by the transparent pixels of
// the theme's frame images, kept per frame geometry.

#include <windows.h>

struct RegionCacheEntry {
    HRGN first = nullptr;    // leading corner band, in the part's coordinates
    HRGN second = nullptr;   // trailing corner band, relative to its start
    RECT margins = {0, 0, 0, 0};
    int count = 0;           // fully transparent rows (columns) at the outer edge

    RegionCacheEntry() = default;
    ~RegionCacheEntry() { Clear(); }
    RegionCacheEntry(const RegionCacheEntry&) = delete;
    RegionCacheEntry& operator=(const RegionCacheEntry&) = delete;
    void Clear() {
        if (first) DeleteObject(first);
        if (second) DeleteObject(second);
        first = second = nullptr;
        count = 0;
    }
};

struct RegionCacheSet {
    enum { kLeft = 0, kCaption = 1, kRight = 2, kBottom = 3 };
    int topMargin = 0;
    int leftMargin = 0;
    int toolWindow = 0;
    int temporary = 0;       // built for a window narrower than its caption's corners; not cached
    RegionCacheEntry entries[4];
};
