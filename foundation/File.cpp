/*
 * Implements one stream interface twice, over a Win32 file handle and over a block of memory. File
 * opens the new handle before it gives up the old one, so a failed open costs nothing. In
 * MemoryFile, mode decides both what is allowed and who owns the block: Close frees it only in
 * mode 0, so mode must change after Close and not before. Read and Write advance the position and
 * may handle fewer bytes than asked, so callers must look at the returned count.
 */
#include "foundation/File.h"

#include <cstdlib>
#include <cstring>

File::File() : handle(INVALID_HANDLE_VALUE), mode(0) {}

// By the time this runs for a MemoryFile, its own Close has released the block, and the handle
// closed here is the unused one of the base.
File::~File() { File::Close(); }

void File::Close() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

bool File::OpenRead(const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The old handle is still open during CreateFileW, so its sharing mode applies: a path this
    // stream holds for writing cannot be opened for reading until Close is called.
    Close();
    handle = file;
    mode = 1;
    return true;
}

bool File::OpenWrite(const wchar_t* path, bool append) {
    // OPEN_ALWAYS keeps existing contents for appending, while CREATE_ALWAYS empties an existing
    // file.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (append) SetFilePointer(file, 0, nullptr, FILE_END);
    Close();
    handle = file;
    mode = 0;
    return true;
}

int File::Read(void* buffer, unsigned n) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    if (n == 0) return 0;
    DWORD done = 0;
    if (!ReadFile(handle, buffer, n, &done, nullptr)) return -1;
    return static_cast<int>(done);
}

int File::Write(const void* buffer, unsigned n) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    if (n == 0) return 0;
    DWORD done = 0;
    if (!WriteFile(handle, buffer, n, &done, nullptr)) return -1;
    return static_cast<int>(done);
}

bool File::Seek(long offset, int origin) {
    // Origins 0, 1 and 2 equal FILE_BEGIN, FILE_CURRENT and FILE_END, so they pass through
    // unchanged.
    return SetFilePointer(handle, offset, nullptr, static_cast<DWORD>(origin)) != INVALID_SET_FILE_POINTER;
}

DWORD File::Tell() { return SetFilePointer(handle, 0, nullptr, FILE_CURRENT); }

bool File::Flush() { return FlushFileBuffers(handle) != FALSE; }

DWORD File::Size() { return GetFileSize(handle, nullptr); }

MemoryFile::MemoryFile() : data(nullptr), size(0), position(0) {}

MemoryFile::~MemoryFile() { MemoryFile::Close(); }

void MemoryFile::Close() {
    // In mode 1 the block belongs to the caller. A fresh stream has mode 0 and null data, which
    // free accepts.
    if (mode == 0) free(data);
    data = nullptr;
    size = 0;
    position = 0;
}

bool MemoryFile::Attach(const void* block, unsigned n) {
    if (!block || n == 0) return false;
    // Must run while mode still describes the old block, or a block of the stream's own would
    // leak.
    Close();
    data = static_cast<BYTE*>(const_cast<void*>(block));
    size = n;
    position = 0;
    mode = 1;
    return true;
}

bool MemoryFile::CreateEmpty() {
    Close();
    mode = 0;
    // malloc(0) may return null or a pointer; realloc in Write accepts either.
    data = static_cast<BYTE*>(malloc(0));
    size = 0;
    position = 0;
    return true;
}

int MemoryFile::Read(void* buffer, unsigned n) {
    if (n == 0) return 0;
    if (position >= size) return -1;
    // Comparing with the remainder avoids overflow in position + n. With size 10 and position 7, a
    // read of 5 gives 3 bytes, and the next one gives -1.
    unsigned count = size - position < n ? size - position : n;
    memcpy(buffer, data + position, count);
    position += count;
    return static_cast<int>(count);
}

bool MemoryFile::Seek(long offset, int origin) {
    if (mode != 1 || !data) return false;
    long long target;
    switch (origin) {
    case 0: target = offset; break;
    // Widened so that a large offset cannot wrap around into the valid range.
    case 1: target = static_cast<long long>(position) + offset; break;
    case 2: target = static_cast<long long>(size) + offset; break;
    default: return false;
    }
    // The end itself is allowed: with size 10, origin 2 and offset -4 go to 6, and offset 0 goes
    // to 10.
    if (target < 0 || target > size) return false;
    position = static_cast<unsigned>(target);
    return true;
}

DWORD MemoryFile::Tell() { return position; }

int MemoryFile::Write(const void* buffer, unsigned n) {
    if (n == 0) return 0;
    // A caller's block is read-only to the stream and not its to reallocate.
    if (mode != 0) return -1;
    // Seek refuses mode 0, so the position stays at the end of the written data and writes append.
    // The 64-bit sum lets a total beyond 32 bits be treated as failed growth.
    unsigned long long end = static_cast<unsigned long long>(position) + n;
    if (end > size) {
        void* grown = end <= 0xFFFFFFFFu ? realloc(data, static_cast<size_t>(end)) : nullptr;
        if (grown) {
            data = static_cast<BYTE*>(grown);
            size = static_cast<unsigned>(end);
        } else {
            // The block stays as it was: write what fits before its end.
            if (position >= size) return -1;
            n = size - position;
        }
    }
    memcpy(data + position, buffer, n);
    position += n;
    return static_cast<int>(n);
}

bool MemoryFile::Flush() { return true; }

// Size() is 0 afterwards, so the caller must read it first. The stream stays in mode 0, and the
// next Write starts a new block from the null pointer.
void* MemoryFile::Detach() {
    if (mode != 0) return nullptr;
    void* block = data;
    data = nullptr;
    size = 0;
    position = 0;
    return block;
}
