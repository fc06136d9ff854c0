/*
 * Pins down the byte buffer, string list, string array and hash map through their open fields as
 * well as their methods. Besides contents, the tests check capacities, node blocks, bucket
 * positions and string reference counts, so a change in growth or memory reuse shows up even when
 * the stored values stay right. The tests build their own containers and share just the small
 * helpers at the top, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/FixedAlloc.h"
#include "foundation/HashMap.h"
#include "foundation/String.h"
#include "foundation/StringArray.h"
#include "foundation/StringList.h"

namespace {

// Walks the chain to its null end; a container that has given back its blocks counts 0.
int CountBlocks(const BlockChain* blocks) {
    int n = 0;
    for (; blocks; blocks = blocks->next) ++n;
    return n;
}

// Reads the share count in the string's header. The counts expected below include the test's own
// variable, so 1 means that no container holds the text any more.
long Refs(const String& s) { return s.GetData()->refs; }

// Two zero bytes make one wide terminator, so the contents can be read as narrow or wide text.
// They lie behind `size` and are not part of it. A failed ASSERT leaves this helper but not the
// calling test.
void ExpectTerminated(const ByteBuffer& buffer) {
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.data[buffer.size], 0);
    EXPECT_EQ(buffer.data[buffer.size + 1], 0);
}

// ---- ByteBuffer ----

TEST(ByteBuffer, AssignKeepsTwoZeroBytesBehindTheContents) {
    ByteBuffer buffer;
    EXPECT_EQ(buffer.data, nullptr);
    ASSERT_TRUE(buffer.Assign("AB", 2));
    EXPECT_EQ(buffer.size, 2u);
    // Capacity leaves out the two terminator bytes, so two bytes of contents report 2 and not 4.
    EXPECT_EQ(buffer.capacity, 2u);
    EXPECT_EQ(std::memcmp(buffer.data, "AB\0\0", 4), 0);

    unsigned char* before = buffer.data;
    // Appending nothing must succeed without moving the block.
    EXPECT_TRUE(buffer.Append("x", 0));
    EXPECT_EQ(buffer.data, before);
    EXPECT_EQ(buffer.size, 2u);

    // A null source counts as empty whatever length is given, and the buffer still ends in two
    // zero bytes.
    ASSERT_TRUE(buffer.Assign(nullptr, 5));
    EXPECT_EQ(buffer.size, 0u);
    ExpectTerminated(buffer);
    ASSERT_TRUE(buffer.Assign("xyz", 1));
    EXPECT_EQ(std::memcmp(buffer.data, "x\0\0", 3), 0);
    EXPECT_EQ(buffer.capacity, 2u);  // shrinking contents keep the block
}

TEST(ByteBuffer, ResizeGrowsTheBlockAndMovesTheTerminator) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign("abcd", 4));
    // Without the second argument a larger size just reserves room: size stays 4 while capacity
    // becomes 10.
    ASSERT_TRUE(buffer.Resize(10));
    EXPECT_EQ(buffer.size, 4u);
    EXPECT_EQ(buffer.capacity, 10u);
    EXPECT_EQ(std::memcmp(buffer.data, "abcd\0\0", 6), 0);

    // A size below the contents cuts them, and the terminator moves up behind the new end; the
    // block stays as large as it was.
    ASSERT_TRUE(buffer.Resize(2));
    EXPECT_EQ(buffer.size, 2u);
    EXPECT_EQ(buffer.capacity, 10u);
    EXPECT_EQ(std::memcmp(buffer.data, "ab\0\0", 4), 0);

    // The flag makes size follow, here from 2 to 6 within the 10 bytes already there. The values
    // of the added bytes are not checked, just the terminator behind them.
    ASSERT_TRUE(buffer.Resize(6, true));
    EXPECT_EQ(buffer.size, 6u);
    ExpectTerminated(buffer);

    // Zero gives the block back instead of keeping an empty one.
    ASSERT_TRUE(buffer.Resize(0));
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(buffer.capacity, 0u);
}

TEST(ByteBuffer, ConstructorSizesThroughResize) {
    ByteBuffer reserved(8);
    EXPECT_EQ(reserved.size, 0u);
    EXPECT_EQ(reserved.capacity, 8u);
    ExpectTerminated(reserved);
    ByteBuffer sized(8, true);
    EXPECT_EQ(sized.size, 8u);
    ExpectTerminated(sized);
}

TEST(ByteBuffer, EveryGrowingAppendReallocatesToTheExactSize) {
    ByteBuffer buffer;
    for (unsigned i = 1; i <= 5; ++i) {
        char c = static_cast<char>('0' + i);
        // Capacity equals size after each step, so there is no spare room and a long run of small
        // appends reallocates each time. Callers that know the total can reserve it with Resize.
        ASSERT_TRUE(buffer.Append(&c, 1));
        EXPECT_EQ(buffer.size, i);
        EXPECT_EQ(buffer.capacity, i);
        ExpectTerminated(buffer);
    }
    EXPECT_EQ(std::memcmp(buffer.data, "12345", 5), 0);
    // Room made by Resize is used without reallocating.
    ASSERT_TRUE(buffer.Resize(20));
    unsigned char* block = buffer.data;
    // 5 + 4 = 9 bytes fit into the 20 reserved, so pointers into the block stay valid.
    ASSERT_TRUE(buffer.Append("6789", 4));
    EXPECT_EQ(buffer.data, block);
    EXPECT_EQ(buffer.capacity, 20u);
    EXPECT_EQ(std::memcmp(buffer.data, "123456789\0\0", 11), 0);
}

TEST(ByteBuffer, AppendsItsOwnContents) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign("abc", 3));
    // The source lies in the block that has to grow from 3 to 6 bytes. An Append that let go of
    // the old block before copying would read freed memory.
    ASSERT_TRUE(buffer.Append(buffer.data, buffer.size));
    ASSERT_EQ(buffer.size, 6u);
    EXPECT_EQ(std::memcmp(buffer.data, "abcabc\0\0", 8), 0);
    // Source and target overlap, shifted by one byte, so the copy has to work as memmove does.
    // Five bytes from offset 1 of "abcabc" are "bcabc".
    ASSERT_TRUE(buffer.Assign(buffer.data + 1, 5));
    EXPECT_EQ(std::memcmp(buffer.data, "bcabc\0\0", 7), 0);
}

TEST(ByteBuffer, RefusesSizesBeyondThirtyTwoBitsAndKeepsItsContents) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign("ab", 2));
    // In 32 bits 2 + 0xFFFFFFFF wraps to 1, which would seem to fit. The refusal must also come
    // before the source is read, as "x" is far shorter than the length given.
    EXPECT_FALSE(buffer.Append("x", 0xFFFFFFFFu));
    // Here the contents alone fit in 32 bits, but the two terminator bytes wrap the total:
    // 0xFFFFFFFF + 2 is 1, and 0xFFFFFFFE + 2 in the next check is 0.
    EXPECT_FALSE(buffer.Resize(0xFFFFFFFFu));
    EXPECT_FALSE(buffer.SetSize(0xFFFFFFFEu));
    // Unlike Assign, Append takes a null source with a length as an error.
    EXPECT_FALSE(buffer.Append(nullptr, 3));
    EXPECT_EQ(buffer.size, 2u);
    EXPECT_EQ(std::memcmp(buffer.data, "ab\0\0", 4), 0);
}

TEST(ByteBuffer, SetSizeGrowsAndTerminates) {
    ByteBuffer buffer;
    // An empty buffer asked for size 0 succeeds without allocating.
    EXPECT_TRUE(buffer.SetSize(0));
    EXPECT_EQ(buffer.data, nullptr);
    ASSERT_TRUE(buffer.SetSize(5));
    EXPECT_EQ(buffer.size, 5u);
    EXPECT_EQ(buffer.capacity, 5u);
    ExpectTerminated(buffer);
    ASSERT_TRUE(buffer.SetSize(1));
    EXPECT_EQ(buffer.capacity, 5u);
    ExpectTerminated(buffer);
}

TEST(ByteBuffer, AppendWideBuildsATerminatedText) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.AppendWide(L"张三"));
    // The length counts characters while size counts bytes: two characters here and two before
    // make 4 * 2 = 8 bytes. The null and empty texts that follow succeed and add nothing.
    ASSERT_TRUE(buffer.AppendWide(L"，字子明", 2));
    ASSERT_TRUE(buffer.AppendWide(nullptr));
    ASSERT_TRUE(buffer.AppendWide(L"", -1));
    EXPECT_EQ(buffer.size, 8u);
    // The comparison finds the end of the text through the two zero bytes behind the contents.
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(buffer.data), L"张三，字");
}

TEST(ByteBuffer, AttachTakesOverAStreamBlockAndStaysInsideIt) {
    // A memory stream hands over a block exactly as long as what it wrote.
    unsigned char* block = static_cast<unsigned char*>(std::malloc(3));
    std::memcpy(block, "\xFF\xD8\xFF", 3);
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign("old", 3));
    // The block has no room for the terminator, so Attach must enlarge it before writing the two
    // zero bytes. The old contents are replaced, not appended to.
    ASSERT_TRUE(buffer.Attach(block, 3));
    EXPECT_EQ(buffer.size, 3u);
    EXPECT_EQ(buffer.capacity, 3u);
    EXPECT_EQ(std::memcmp(buffer.data, "\xFF\xD8\xFF\0\0", 5), 0);
    // The two zero bytes lie inside the block the buffer now owns.
    EXPECT_GE(_msize(buffer.data), static_cast<size_t>(buffer.size) + 2);

    ASSERT_TRUE(buffer.Append("\xD9", 1));
    EXPECT_EQ(buffer.size, 4u);
    ExpectTerminated(buffer);
}

TEST(ByteBuffer, AttachOfAnEmptyOrMissingBlock) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign("abc", 3));
    // Attaching nothing still drops the old contents and reports success.
    EXPECT_TRUE(buffer.Attach(nullptr, 0));
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);

    // An owned stream that wrote nothing hands over a zero-length block.
    ASSERT_TRUE(buffer.Attach(std::malloc(0), 0));
    EXPECT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    ExpectTerminated(buffer);
    buffer.Free();
    EXPECT_EQ(buffer.data, nullptr);
}

// ---- StringList ----

TEST(StringList, NodesComeFromBlocksThatGoWithTheLastNode) {
    // The argument is the number of nodes per block, so the eleventh string needs a second block.
    StringList list(10);
    std::vector<String> names;
    for (int i = 0; i < 11; ++i) {
        String name;
        name.Format(L"子%d", i);
        names.push_back(name);
        list.AddTail(name);
    }
    EXPECT_EQ(list.count, 11);
    EXPECT_EQ(CountBlocks(list.blocks), 2);
    for (int i = 0; i < 11; ++i) {
        // Strings come out in the order they were added. Blocks are not freed one by one as they
        // empty; the checks after the loop expect the whole chain and the free list to be gone
        // with the last node.
        String s = list.RemoveHead();
        EXPECT_EQ(s, names[i]);
    }
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.blocks, nullptr);
    EXPECT_EQ(list.freeList, nullptr);
}

TEST(StringList, HandsOutTheBlocksFirstNodeFirstAndReusesFreedNodes) {
    StringList list(4);
    StringList::Node* first = list.AddTail(L"甲");
    EXPECT_EQ(static_cast<void*>(first), list.blocks->Data());
    StringList::Node* second = list.AddTail(L"乙");
    // Fresh nodes are handed out in address order, so the second lies directly behind the first.
    EXPECT_EQ(second, first + 1);
    list.RemoveHead();
    // The node freed by RemoveHead is used again before the two untouched ones in the block.
    EXPECT_EQ(list.AddTail(L"丙"), first);
    EXPECT_EQ(CountBlocks(list.blocks), 1);
}

TEST(StringList, LinksBothWays) {
    // Five names with three nodes per block make the links cross from one block into another.
    StringList list(3);
    const wchar_t* names[] = {L"甲", L"乙", L"丙", L"丁", L"戊"};
    for (const wchar_t* name : names) list.AddTail(name);
    int i = 0;
    for (StringList::Node* node = list.head; node; node = node->next) EXPECT_EQ(node->string, names[i++]);
    EXPECT_EQ(i, 5);
    // `i` is 5 at this point, so the walk back starts at names[4].
    for (StringList::Node* node = list.tail; node; node = node->prev) EXPECT_EQ(node->string, names[--i]);
    EXPECT_EQ(list.head->prev, nullptr);
    EXPECT_EQ(list.tail->next, nullptr);
}

TEST(StringList, FindSearchesBehindTheGivenNode) {
    StringList list(10);
    list.AddTail(L"甲");
    StringList::Node* b1 = list.AddTail(L"乙");
    list.AddTail(L"丙");
    StringList::Node* b2 = list.AddTail(L"乙");
    EXPECT_EQ(list.Find(L"乙"), b1);
    // The search starts behind the given node, so passing the last match finds the next one
    // instead of the same one again.
    EXPECT_EQ(list.Find(L"乙", b1), b2);
    EXPECT_EQ(list.Find(L"乙", b2), nullptr);  // behind the last node
    EXPECT_EQ(list.Find(L"丁"), nullptr);
}

TEST(StringList, ReleasesItsStrings) {
    String shared(L"某甲");
    {
        StringList list(2);
        list.AddTail(shared);
        list.AddTail(shared);
        list.AddTail(shared);
        // One count for the test's variable and three for the list.
        EXPECT_EQ(Refs(shared), 4);
        list.RemoveHead();
        EXPECT_EQ(Refs(shared), 3);
        list.RemoveAll();
        EXPECT_EQ(Refs(shared), 1);
        EXPECT_EQ(list.blocks, nullptr);
        // Leaves one string in the list on purpose, so that the destructor has something to
        // release.
        list.AddTail(shared);
    }
    EXPECT_EQ(Refs(shared), 1);
    StringList empty;
    // Taking from an empty list gives an empty string.
    EXPECT_TRUE(empty.RemoveHead().IsEmpty());
}

// ---- StringArray ----

struct GrowthCase {
    // The first SetSize fills the array to exactly this many slots, so the second one has to grow
    // it.
    int size;
    int newSize;
    // The larger of newSize and size plus the step, where the step is size / 8 held between 4 and
    // 1024. From 8000 to 8001 the step is 1000, giving 9000 slots.
    int expectedMax;
};

TEST(StringArray, AutomaticGrowthIsAnEighthClampedTo4Through1024) {
    const GrowthCase cases[] = {
        {40, 100, 100},    // 40 + 5 < 100
        {40, 41, 45},      // step 40 / 8
        {10, 11, 14},      // 10 / 8 is below 4
        {8000, 8001, 9000},
        {9000, 9001, 10024},  // 9000 / 8 is above 1024
    };
    for (const GrowthCase& c : cases) {
        StringArray array;
        // A step of 0 selects the automatic growth. The first allocation has no spare slots, which
        // the ASSERT below makes sure of before growth is measured.
        array.SetSize(c.size, 0);
        ASSERT_EQ(array.maxSize, c.size);
        array.SetSize(c.newSize);
        EXPECT_EQ(array.size, c.newSize) << c.size << " -> " << c.newSize;
        EXPECT_EQ(array.maxSize, c.expectedMax) << c.size << " -> " << c.newSize;
        for (int i = 0; i < array.size; ++i) ASSERT_TRUE(array.data[i].IsEmpty());
    }
}

TEST(StringArray, AGivenStepReplacesTheAutomaticOne) {
    StringArray array;
    array.SetSize(10, 3);
    EXPECT_EQ(array.growBy, 3);
    // One slot more than the ten available adds a whole step: 10 + 3 = 13.
    array.SetSize(11);
    EXPECT_EQ(array.maxSize, 13);
    array.SetSize(12);  // within the slots
    EXPECT_EQ(array.maxSize, 13);
    // 13 + 3 = 16 would not hold 20, so the array takes exactly 20. The -1 leaves the step at 3.
    array.SetSize(20, -1);
    EXPECT_EQ(array.growBy, 3);
    EXPECT_EQ(array.maxSize, 20);
}

TEST(StringArray, SetAtGrowFillsTheGapWithEmptyStrings) {
    StringArray array;
    // Setting index 5 of an empty array makes six slots, with 0 to 4 as empty strings.
    array.SetAtGrow(5, L"D:\\谱\\张氏.ZP");
    EXPECT_EQ(array.size, 6);
    EXPECT_EQ(array.maxSize, 6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(array.data[i].IsEmpty());
    EXPECT_EQ(array.data[5], L"D:\\谱\\张氏.ZP");
    array.SetAtGrow(2, L"乙");
    EXPECT_EQ(array.size, 6);
    EXPECT_EQ(array.data[2], L"乙");
    array.SetAtGrow(-1, L"x");  // ignored
    EXPECT_EQ(array.size, 6);
}

TEST(StringArray, GrowingMovesElementsWithoutTouchingTheirCounts) {
    String shared(L"张氏宗谱");
    StringArray array;
    for (int i = 0; i < 50; ++i) array.SetAtGrow(i, shared);
    // 50 elements and the test's variable. The array grew many times on the way, so a move that
    // added or dropped a reference would show up here.
    EXPECT_EQ(Refs(shared), 51);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(array.data[i], L"张氏宗谱");
    // An element of the array itself may be the value that makes it grow.
    array.SetAtGrow(500, array.data[0]);
    EXPECT_EQ(array.data[500], L"张氏宗谱");
    EXPECT_EQ(Refs(shared), 52);

    // Shrinking releases the strings cut off: ten elements and the variable leave 11.
    array.SetSize(10);
    EXPECT_EQ(Refs(shared), 11);
    EXPECT_EQ(array.size, 10);
    array.SetSize(0);
    EXPECT_EQ(Refs(shared), 1);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.maxSize, 0);
    // After SetSize(0) has freed the block, the array can be filled again.
    array.SetAtGrow(0, shared);
    EXPECT_EQ(Refs(shared), 2);
}

TEST(StringArray, NewSlotsWithinTheBlockAreEmpty) {
    StringArray array;
    array.SetSize(8, 0);
    for (int i = 0; i < 8; ++i) array.SetAtGrow(i, L"x");
    array.SetSize(2);
    array.SetSize(6);  // slots 2..5 were released and are empty again
    EXPECT_EQ(array.data[1], L"x");
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(array.data[i].IsEmpty());
    // A negative size is ignored rather than taken as 0.
    array.SetSize(-3);
    EXPECT_EQ(array.size, 6);
}

// ---- HashMap ----

TEST(HashMap, IntegerKeysHashAsTheKeyShiftedRightBy4) {
    HashMap<int, int> map;
    unsigned bucket, hash;
    // The lookup misses but still fills in both outputs, even though no table exists yet. 4096 >>
    // 4 is 256, and 256 % 17 buckets is 1.
    EXPECT_EQ(map.GetAssocAt(4096, bucket, hash), nullptr);
    EXPECT_EQ(hash, 256u);
    EXPECT_EQ(bucket, 1u);
    map.GetAssocAt(4112, bucket, hash);
    EXPECT_EQ(hash, 257u);
    EXPECT_EQ(bucket, 2u);

    EXPECT_EQ(map.table, nullptr);
    map.SetAt(4096, 1);
    map.SetAt(4100, 2);  // the same hash, told apart by the key
    map.SetAt(4112, 3);
    EXPECT_EQ(map.count, 3);
    int value = 0;
    EXPECT_TRUE(map.Lookup(4096, value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(map.Lookup(4100, value));
    EXPECT_EQ(value, 2);
    // 4104 >> 4 is 256 as well, so this lookup goes through the filled bucket 1 and must fail on
    // comparing keys.
    EXPECT_FALSE(map.Lookup(4104, value));
    ASSERT_NE(map.table, nullptr);
    EXPECT_NE(map.table[1], nullptr);
    EXPECT_NE(map.table[2], nullptr);
    EXPECT_EQ(map.table[1]->key, 4100);  // inserted at the front of its bucket
    EXPECT_EQ(map.table[1]->next->key, 4096);
}

TEST(HashMap, TheLastRemovalFreesBucketsAndBlocks) {
    HashMap<int, int> map;
    map.SetAt(1, 10);
    map.SetAt(2, 20);
    // Keys 1 and 2 both shift to hash 0 and share a bucket, so removing one must keep the other
    // linked.
    EXPECT_TRUE(map.RemoveKey(1));
    EXPECT_FALSE(map.RemoveKey(1));
    EXPECT_NE(map.table, nullptr);
    EXPECT_TRUE(map.RemoveKey(2));
    EXPECT_EQ(map.table, nullptr);
    EXPECT_EQ(map.blocks, nullptr);
    EXPECT_EQ(map.freeList, nullptr);
    EXPECT_EQ(map.count, 0);
    // The bucket count outlives the table, so the next insertion can build a table of the same
    // size.
    EXPECT_EQ(map.tableSize, 17u);
    map.SetAt(3, 30);
    EXPECT_NE(map.table, nullptr);
    EXPECT_EQ(map.tableSize, 17u);
    EXPECT_FALSE(map.RemoveKey(4));
}

TEST(HashMap, ChosenBucketCountAndNodeBlocks) {
    HashMap<HWND, int> map;
    // `false` puts off allocating the table until the first insertion; the map at the end of this
    // test shows `true` allocating at once.
    map.InitHashTable(199, false);
    EXPECT_EQ(map.table, nullptr);
    // The handles are multiples of 16, so the shift by 4 gives `i` back as the hash; 0x50 is
    // looked up below with hash 5. Eleven entries are one more than fits a block of ten.
    for (int i = 1; i <= 11; ++i) map[reinterpret_cast<HWND>(static_cast<uintptr_t>(i) << 4)] = i;
    EXPECT_EQ(map.tableSize, 199u);
    EXPECT_EQ(map.count, 11);
    EXPECT_EQ(CountBlocks(map.blocks), 2);
    unsigned bucket, hash;
    HashMap<HWND, int>::Node* node = map.GetAssocAt(reinterpret_cast<HWND>(0x50), bucket, hash);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value, 5);
    EXPECT_EQ(hash, 5u);

    HWND desktop = GetDesktopWindow();
    map[desktop] = 99;
    int value = 0;
    EXPECT_TRUE(map.Lookup(desktop, value));
    EXPECT_EQ(value, 99);

    HashMap<int, int> allocated;
    allocated.InitHashTable(199, true);
    EXPECT_NE(allocated.table, nullptr);
}

TEST(HashMap, IndexOperatorInsertsAnEmptyValueOnce) {
    HashMap<int, void*> map;
    // The reference points at the value inside the map's node, so the assignment through it below
    // changes the map itself.
    void*& slot = map[7];
    EXPECT_EQ(slot, nullptr);
    int target = 0;
    slot = &target;
    EXPECT_EQ(map[7], &target);
    EXPECT_EQ(map.count, 1);
    // Setting a key that is already there overwrites its value; the count stays 1.
    map.SetAt(7, nullptr);
    EXPECT_EQ(map.count, 1);
    EXPECT_EQ(map[7], nullptr);
}

TEST(HashMap, StringKeysHashAsH33PlusUnit) {
    HashMap<String, int> map;
    unsigned bucket, hash;
    // From a start of 0, each unit does h * 33 + unit: "AB" gives 65 * 33 + 66 = 2211, and 2211 %
    // 17 is 1.
    map.GetAssocAt(String(L"AB"), bucket, hash);
    EXPECT_EQ(hash, 65u * 33u + 66u);
    EXPECT_EQ(bucket, (65u * 33u + 66u) % 17u);

    map[String(L"BUTTON")] = 1;
    map[String(L"COMBOBOX")] = 2;
    map[String(L"按钮")] = 3;
    int value = 0;
    String probe(L"COMBO");
    probe += L"BOX";  // another buffer, the same text
    EXPECT_TRUE(map.Lookup(probe, value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(map.Lookup(String(L"按钮"), value));
    EXPECT_EQ(value, 3);
    // Keys are compared with their case: "Button" is not "BUTTON".
    EXPECT_FALSE(map.Lookup(String(L"Button"), value));
    EXPECT_TRUE(map.RemoveKey(String(L"BUTTON")));
    EXPECT_EQ(map.count, 2);
}

TEST(HashMap, ReleasesStringKeysAndValues) {
    String key(L"ListBox");
    String value(L"SkinListBox");
    {
        HashMap<String, String> map;
        map[key] = value;
        EXPECT_EQ(Refs(key), 2);
        EXPECT_EQ(Refs(value), 2);
        // A second entry shares the value, which raises its count to 3. Removing the first entry
        // brings it back to 2.
        map[String(L"Edit")] = value;
        EXPECT_TRUE(map.RemoveKey(key));
        EXPECT_EQ(Refs(key), 1);
        EXPECT_EQ(Refs(value), 2);
    }
    EXPECT_EQ(Refs(value), 1);
}

TEST(HashMap, WalksEveryEntryWhileEntriesAreRemoved) {
    HashMap<int, int> map;
    // The shift by 4 undoes the factor 16, so the hashes are 0 to 39 and the 17 buckets hold two
    // or three entries each.
    for (int i = 0; i < 40; ++i) map[i * 16] = i;  // spread over the buckets
    int seen = 0;
    for (HashMap<int, int>::Node* node = map.GetStartPosition(); node;) {
        HashMap<int, int>::Node* current = node;
        // The next node is fetched before the current one may be removed, as a removed node can no
        // longer lead on.
        node = map.GetNextNode(node);
        EXPECT_EQ(current->key, current->value * 16);
        ++seen;
        // Removes the 20 entries with odd values during the walk; all 40 must still be seen, each
        // with its key intact.
        if (current->value % 2) map.RemoveKey(current->key);
    }
    EXPECT_EQ(seen, 40);
    EXPECT_EQ(map.count, 20);
    HashMap<int, int> empty;
    EXPECT_EQ(empty.GetStartPosition(), nullptr);
}

TEST(HashMap, ChangingTheBucketCountKeepsEntries) {
    HashMap<int, int> map;
    for (int i = 0; i < 30; ++i) map[i * 16] = i;
    // Entries have to move to new buckets: key 320 has hash 20, which is bucket 3 of 17 but bucket
    // 6 of 7. Left where they were, lookups would miss them.
    map.InitHashTable(7, false);
    EXPECT_EQ(map.tableSize, 7u);
    EXPECT_EQ(map.count, 30);
    for (int i = 0; i < 30; ++i) {
        int value = -1;
        ASSERT_TRUE(map.Lookup(i * 16, value));
        EXPECT_EQ(value, i);
    }
}

}  // namespace
