/*
 * Keeps images by name under one lock and owns them: a pointer handed out by Get stays good only
 * until RemoveAll or the destructor deletes the image.
 */
#include "skin/theme/SkinImage.h"

#include "skin/theme/SchemaLock.h"
#include "skin/theme/ThemeResources.h"

SkinImageCache::SkinImageCache() { InitializeCriticalSection(&lock_); }

SkinImageCache::~SkinImageCache() {
    RemoveAll();
    DeleteCriticalSection(&lock_);
}

SkinImage* SkinImageCache::Get(ThemeResources* loader, const String& name) {
    if (!loader || name.IsEmpty()) return nullptr;
    // The lock is held through the load as well, so two threads asking for the same missing name
    // cannot both load it and overwrite each other's entry.
    SchemaLock guard(lock_);
    SkinImage* image = nullptr;
    if (!images_.Lookup(name, image)) {
        image = loader->LoadImage(name);
        if (image) images_.SetAt(name, image);
    }
    return image;
}

SIZE SkinImageCache::GetImageSize(ThemeResources* loader, const String& name) {
    SkinImage* image = Get(loader, name);
    return image ? image->GetSize() : SIZE{0, 0};
}

void SkinImageCache::RemoveAll() {
    SchemaLock guard(lock_);
    for (auto* node = images_.GetStartPosition(); node; node = images_.GetNextNode(node)) delete node->value;
    images_.RemoveAll();
}

int SkinImageCache::GetCount() {
    SchemaLock guard(lock_);
    return images_.GetCount();
}

size_t SkinImageCache::BitmapBytes() {
    SchemaLock guard(lock_);
    size_t bytes = 0;
    for (auto* node = images_.GetStartPosition(); node; node = images_.GetNextNode(node)) {
        BITMAP info = {};
        // An image without a bitmap adds nothing; a 32-bit one of 100 x 20 adds 400 * 20 = 8000
        // bytes.
        if (node->value->bitmap && GetObjectW(node->value->bitmap, sizeof(info), &info))
            bytes += static_cast<size_t>(info.bmWidthBytes) * info.bmHeight;
    }
    return bytes;
}
