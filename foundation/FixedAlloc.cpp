/*
 * Hands out equal-sized items from a free list threaded through the unused items themselves. Alloc
 * carves a new block when the list is empty, Free puts an item back on the list, and memory
 * returns to the heap when FreeAll or the destructor releases the whole chain. One critical
 * section guards both list and chain.
 */
#include "foundation/FixedAlloc.h"

#include <new>

BlockChain* BlockChain::Create(BlockChain*& head, unsigned count, unsigned size) {
    size_t bytes = sizeof(BlockChain) + static_cast<size_t>(count) * size;
    BlockChain* block = static_cast<BlockChain*>(::operator new(bytes));
    block->next = head;
    block->reserved = nullptr;
    head = block;
    return block;
}

void BlockChain::FreeAll(BlockChain*& head) {
    BlockChain* block = head;
    while (block) {
        BlockChain* next = block->next;
        ::operator delete(block);
        block = next;
    }
    head = nullptr;
}

// An unused item holds its list link in its own bytes, so a smaller size is raised to that of a
// pointer.
FixedAlloc::FixedAlloc(unsigned itemSize, unsigned itemsPerBlock)
    : itemSize_(itemSize < sizeof(FreeItem) ? sizeof(FreeItem) : itemSize),
      itemsPerBlock_(itemsPerBlock ? itemsPerBlock : 1),
      blocks_(nullptr),
      freeList_(nullptr) {
    InitializeCriticalSection(&lock_);
}

FixedAlloc::~FixedAlloc() {
    FreeAll();
    DeleteCriticalSection(&lock_);
}

void* FixedAlloc::Alloc() {
    EnterCriticalSection(&lock_);
    if (!freeList_) {
        BlockChain* block;
        try {
            block = BlockChain::Create(blocks_, itemsPerBlock_, itemSize_);
        } catch (...) {
            // The block allocation can throw; without this the section would stay owned and block
            // other threads.
            LeaveCriticalSection(&lock_);
            throw;
        }
        // Pushed from the last item to the first, so the lowest item of the
        // block is handed out first.
        char* items = static_cast<char*>(block->Data());
        for (unsigned i = itemsPerBlock_; i-- > 0;) {
            FreeItem* item = reinterpret_cast<FreeItem*>(items + static_cast<size_t>(i) * itemSize_);
            item->next = freeList_;
            freeList_ = item;
        }
    }
    FreeItem* item = freeList_;
    freeList_ = item->next;
    LeaveCriticalSection(&lock_);
    return item;
}

void FixedAlloc::Free(void* item) {
    if (!item) return;
    EnterCriticalSection(&lock_);
    FreeItem* freed = static_cast<FreeItem*>(item);
    freed->next = freeList_;
    freeList_ = freed;
    LeaveCriticalSection(&lock_);
}

// Items handed out earlier become invalid here. The list is cleared as well because it points into
// the freed blocks.
void FixedAlloc::FreeAll() {
    EnterCriticalSection(&lock_);
    BlockChain::FreeAll(blocks_);
    freeList_ = nullptr;
    LeaveCriticalSection(&lock_);
}
