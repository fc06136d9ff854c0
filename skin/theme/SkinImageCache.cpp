#include "skin/theme/SkinImage.h"

#include "skin/theme/ThemeResources.h"

SkinImageCache::SkinImageCache() { InitializeCriticalSection(&lock_); }

SkinImageCache::~SkinImageCache() {
    RemoveAll();
    DeleteCriticalSection(&lock_);
}

SkinImage* SkinImageCache::Get(ThemeResources* loader, const wchar_t* name) {
    if (!loader || !name) return nullptr;
    const String key(name);
    EnterCriticalSection(&lock_);
    SkinImage* image = nullptr;
    if (!images_.Lookup(key, image)) {
        image = loader->LoadImage(key);
        if (image) images_.SetAt(key, image);
    }
    LeaveCriticalSection(&lock_);
    return image;
}

SIZE SkinImageCache::GetImageSize(ThemeResources* loader, const wchar_t* name) {
    SkinImage* image = Get(loader, name);
    return image ? image->GetSize() : SIZE{0, 0};
}

void SkinImageCache::RemoveAll() {
    EnterCriticalSection(&lock_);
    for (auto* node = images_.GetStartPosition(); node; node = images_.GetNextNode(node)) delete node->value;
    images_.RemoveAll();
    LeaveCriticalSection(&lock_);
}

int SkinImageCache::GetCount() {
    EnterCriticalSection(&lock_);
    const int count = images_.GetCount();
    LeaveCriticalSection(&lock_);
    return count;
}
