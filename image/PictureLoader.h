#pragma once
// The operating system's picture loader over bytes in memory: it reads GIF and
// whatever else the system decodes. OLE must be initialised on the calling
// thread.

struct IPicture;

// Null for no bytes, a size of 0, or when memory, the stream or the picture
// cannot be had. The caller releases the picture.
IPicture* LoadPictureFromMemory(const void* bytes, unsigned size);
