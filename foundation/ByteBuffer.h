#pragma once
// A growable block of bytes that always keeps two zero bytes behind its
// contents, so a buffer holding UTF-16 text is always terminated. It carries
// BLOBs, text being assembled and encoded JPEG data.

class ByteBuffer {
public:
    unsigned char* data;  // the block (C heap), or null when the buffer never held one
    unsigned capacity;    // bytes usable for contents; the block is capacity + 2 bytes
    unsigned size;        // bytes of contents, <= capacity

    explicit ByteBuffer(unsigned initialSize = 0, bool setSize = false);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // n = 0 frees the block. A larger n grows the block to exactly n; the size
    // becomes n when setSize is true or n is below it. False (buffer
    // unchanged) when the block cannot grow.
    bool Resize(unsigned n, bool setSize = false);
    // Replaces the contents; a null pointer or n = 0 empties them.
    bool Assign(const void* bytes, unsigned n);
    // Adds bytes behind the contents; a growing append reallocates to exactly
    // the new size. False (contents kept) when the block cannot grow.
    bool Append(const void* bytes, unsigned n);
    // Appends the units of a UTF-16 text: count units, or up to its
    // terminator when count is -1. A null text appends nothing.
    bool AppendWide(const wchar_t* text, int count = -1);
    // Sets the size, growing the block when needed; new bytes are not cleared.
    bool SetSize(unsigned n);
    // Takes over a C-heap block of n bytes of contents (what a memory stream
    // hands over). The block is grown by the two zero bytes; when it cannot
    // grow it is freed, the buffer stays empty and the result is false.
    bool Attach(void* block, unsigned n);
    void Free();

private:
    bool Grow(unsigned n);
    void Terminate();
};
