/*
 * Tests a pool that cuts items of a fixed size (first argument) from blocks of a given item count
 * (second argument) and reuses freed items.
 */
#include <gtest/gtest.h>

#include <set>

#include "foundation/FixedAlloc.h"

TEST(FixedAlloc, HandsOutTheLowestItemOfANewBlockFirst) {
    FixedAlloc pool(144, 4);
    char* a = static_cast<char*>(pool.Alloc());
    char* b = static_cast<char*>(pool.Alloc());
    EXPECT_EQ(b, a + 144);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
}

TEST(FixedAlloc, ReusesFreedItemsBeforeAllocatingAnotherBlock) {
    FixedAlloc pool(16, 2);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    void* c = pool.Alloc();  // a second block
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    pool.Free(nullptr);      // ignored
}

TEST(FixedAlloc, ItemsOfManyBlocksAreDistinct) {
    FixedAlloc pool(32, 64);
    std::set<void*> seen;
    // At 64 items a block, 1000 items take 16 blocks; insert reports false for an address handed
    // out twice.
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(seen.insert(pool.Alloc()).second);
    pool.FreeAll();
    EXPECT_NE(pool.Alloc(), nullptr);
}
