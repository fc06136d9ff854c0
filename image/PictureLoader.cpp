/*
 * Copies the bytes into movable global memory, wraps that in a COM stream and lets OleLoadPicture
 * build the picture from it. A failure at any step gives back what was taken so far.
 */
#include "image/PictureLoader.h"

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstring>

IPicture* LoadPictureFromMemory(const void* bytes, unsigned size) {
    if (!bytes || size == 0) return nullptr;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return nullptr;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    memcpy(target, bytes, size);
    GlobalUnlock(memory);

    // The stream owns the memory from here on and frees it on its last release.
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)) || !stream) {
        GlobalFree(memory);
        return nullptr;
    }
    IPicture* picture = nullptr;
    const HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                                      reinterpret_cast<void**>(&picture));
    // Our reference is dropped before the result is looked at, so success and failure share one
    // release.
    stream->Release();
    if (FAILED(hr)) {
        if (picture) picture->Release();
        return nullptr;
    }
    return picture;
}
