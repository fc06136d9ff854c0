/*
 * Manages one C-heap block whose contents are followed by two zero bytes. Growing calls go through
 * Grow, which reserves those two bytes, and then set the size and call Terminate, in that order,
 * since Terminate writes at the current size. Attach does its own reallocation because the block
 * comes from outside. Growth may move the block, so a pointer into data does not outlast a growing
 * call.
 */
#include "foundation/ByteBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The largest contents whose block (contents + 2) still has a 32-bit size.
const uint64_t kMaxContents = 0xFFFFFFFFull - 2;

}  // namespace

ByteBuffer::ByteBuffer(unsigned initialSize, bool setSize) : data(nullptr), capacity(0), size(0) {
    // A failed allocation is not reported here; it shows as capacity still being 0.
    if (initialSize > 0) Resize(initialSize, setSize);
}

ByteBuffer::~ByteBuffer() { Free(); }

void ByteBuffer::Free() {
    std::free(data);
    data = nullptr;
    capacity = 0;
    size = 0;
}

// Reallocates the block to n + 2 bytes; on failure nothing changes.
bool ByteBuffer::Grow(unsigned n) {
    if (n > kMaxContents) return false;
    void* block = std::realloc(data, static_cast<size_t>(n) + 2);
    if (!block) return false;
    // Stored only after success, since a failed realloc leaves the old block valid and still
    // owned.
    data = static_cast<unsigned char*>(block);
    capacity = n;
    return true;
}

void ByteBuffer::Terminate() {
    // Needs size <= capacity: with both at 10, the zeros go to bytes 10 and 11, the last two of a
    // 12-byte block.
    if (data) data[size] = data[size + 1] = 0;
}

bool ByteBuffer::Resize(unsigned n, bool setSize) {
    if (n == 0) {
        Free();
        return true;
    }
    if (n > capacity && !Grow(n)) return false;
    // Without setSize a larger n only reserves room, while a smaller n cuts the contents; the
    // block itself does not shrink.
    if (setSize || n < size) size = n;
    Terminate();
    return true;
}

bool ByteBuffer::Assign(const void* bytes, unsigned n) {
    if (!bytes || n == 0) {
        // The block and its capacity are kept for reuse, unlike Resize(0), which frees them.
        size = 0;
        Terminate();
        return true;
    }
    // The source may lie in this very block, which a reallocation moves.
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    bool inside = data && source >= data && source < data + capacity + 2;
    size_t offset = inside ? static_cast<size_t>(source - data) : 0;
    if (n > capacity && !Grow(n)) return false;
    if (inside) source = data + offset;
    std::memmove(data, source, n);
    size = n;
    Terminate();
    return true;
}

bool ByteBuffer::Append(const void* bytes, unsigned n) {
    if (n == 0) return true;
    if (!bytes) return false;
    // Summed in 64 bits: in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass the limit
    // check.
    uint64_t total = static_cast<uint64_t>(size) + n;
    if (total > kMaxContents) return false;
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    bool inside = data && source >= data && source < data + capacity + 2;
    size_t offset = inside ? static_cast<size_t>(source - data) : 0;
    if (total > capacity && !Grow(static_cast<unsigned>(total))) return false;
    // A source inside the block is found again by its offset, because Grow may have moved the
    // bytes and left the old pointer dangling.
    if (inside) source = data + offset;
    std::memmove(data + size, source, n);
    size = static_cast<unsigned>(total);
    Terminate();
    return true;
}

bool ByteBuffer::AppendWide(const wchar_t* text, int count) {
    if (!text) return true;
    size_t units = count < 0 ? std::wcslen(text) : static_cast<size_t>(count);
    // Counted in 64 bits so that the limit is checked before the value is narrowed for Append.
    uint64_t bytes = static_cast<uint64_t>(units) * sizeof(wchar_t);
    if (bytes > kMaxContents) return false;
    return Append(text, static_cast<unsigned>(bytes));
}

// Unlike Resize, n = 0 keeps the block.
bool ByteBuffer::SetSize(unsigned n) {
    if (n > capacity && !Grow(n)) return false;
    size = n;
    Terminate();
    return true;
}

bool ByteBuffer::Attach(void* block, unsigned n) {
    // Runs before the block is looked at, so a null block still empties the buffer; the block must
    // not be this buffer's own data.
    Free();
    if (!block) return true;
    // The handed-over block is exactly n bytes long; the two zero bytes
    // must not be written behind its end, so it grows to hold them.
    void* grown = n <= kMaxContents ? std::realloc(block, static_cast<size_t>(n) + 2) : nullptr;
    if (!grown) {
        std::free(block);
        return false;
    }
    data = static_cast<unsigned char*>(grown);
    capacity = size = n;
    Terminate();
    return true;
}
