#pragma once
// Allocator of equal-sized items carved from blocks; the string pools are four of these.

#include <windows.h>

struct BlockChain {
    // A block is a link to the previously allocated block, a reserved word so
    // that items start 8-byte aligned, then the items.
    BlockChain* next;
    void* reserved;

    void* Data() { return this + 1; }
    static BlockChain* Create(BlockChain*& head, unsigned count, unsigned size);
    static void FreeAll(BlockChain*& head);
};

class FixedAlloc {
public:
    FixedAlloc(unsigned itemSize, unsigned itemsPerBlock);
    ~FixedAlloc();
    FixedAlloc(const FixedAlloc&) = delete;
    FixedAlloc& operator=(const FixedAlloc&) = delete;

    void* Alloc();
    void Free(void* item);
    void FreeAll();

    unsigned GetItemSize() const { return itemSize_; }

private:
    struct FreeItem { FreeItem* next; };

    unsigned itemSize_;
    unsigned itemsPerBlock_;
    BlockChain* blocks_;
    FreeItem* freeList_;
    CRITICAL_SECTION lock_;
};
