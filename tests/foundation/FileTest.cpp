/*
 * Checks two byte streams used through one interface, one over a file on disk and one over a block
 * of memory. A stream is opened either for reading (mode 1, by OpenRead or Attach) or for writing
 * (mode 0, by OpenWrite or CreateEmpty), and Read and Write return a byte count or -1. Much of the
 * memory part is about who owns the block: one built by writing belongs to the stream until
 * Detach, one given to Attach stays the caller's.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "TempFolder.h"

namespace {

// The values repeat only after 256 bytes, because 7 and 256 share no factor, so data read from a
// slightly wrong offset fails the comparison. Bytes(3) gives 1, 8, 15.
std::vector<BYTE> Bytes(int n) {
    std::vector<BYTE> bytes(n);
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
}

}  // namespace

// Both streams through the base class, as the codecs use them: at the end of
// the data a file reads 0 bytes and a memory stream reports -1.
TEST(Streams, EndOfDataDiffersBetweenFileAndMemory) {
    TempFolder folder;
    std::vector<BYTE> data = Bytes(100);
    std::wstring path = folder.Write(L"data.bin", std::string(data.begin(), data.end()));

    File file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    MemoryFile memory;
    ASSERT_TRUE(memory.Attach(data.data(), static_cast<unsigned>(data.size())));

    struct Case {
        const char* name;
        File* stream;
        int atEnd;
    };
    const Case cases[] = {{"File", &file, 0}, {"MemoryFile", &memory, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BYTE buffer[16];
        EXPECT_EQ(c.stream->Read(buffer, 0), 0);
        ASSERT_TRUE(c.stream->Seek(95, 0));
        EXPECT_EQ(c.stream->Tell(), 95u);
        // Only bytes 95 to 99 are left, so asking for 10 gives a short count of 5 and leaves the
        // position at the end.
        EXPECT_EQ(c.stream->Read(buffer, 10), 5);
        EXPECT_EQ(memcmp(buffer, data.data() + 95, 5), 0);
        EXPECT_EQ(c.stream->Read(buffer, 10), c.atEnd);
        // Asking for nothing gives 0 even at the end, also from the memory stream that has just
        // reported -1.
        EXPECT_EQ(c.stream->Read(buffer, 0), 0);
        // Origin 0 is the start, 1 the current position and 2 the end. Ten before the end is 90,
        // reading 4 moves to 94, and 4 back gives 90 again.
        ASSERT_TRUE(c.stream->Seek(-10, 2));
        EXPECT_EQ(c.stream->Read(buffer, 4), 4);
        EXPECT_EQ(memcmp(buffer, data.data() + 90, 4), 0);
        ASSERT_TRUE(c.stream->Seek(-4, 1));
        EXPECT_EQ(c.stream->Tell(), 90u);
    }
}

TEST(File, ClosedStreamReportsFailure) {
    File file;
    BYTE buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 4), -1);
    EXPECT_EQ(file.Write(buffer, 4), -1);
    // Size reports failure as the largest unsigned value, since 0 is a valid size for an empty
    // file.
    EXPECT_EQ(file.Size(), 0xFFFFFFFFu);
    EXPECT_EQ(file.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(file.mode, 0);
}

TEST(File, WriteAppendAndReadBack) {
    TempFolder folder;
    std::wstring path = folder / L"out.bin";
    File file;
    ASSERT_TRUE(file.OpenWrite(path.c_str(), false));
    // Mode is 0 on a closed file too, so the handle, not the mode, tells whether a file is open.
    EXPECT_EQ(file.mode, 0);
    EXPECT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.Write("", 0), 0);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_EQ(file.handle, INVALID_HANDLE_VALUE);

    // Appending goes on behind the 3 bytes already written, which makes abcde, 5 bytes in all.
    ASSERT_TRUE(file.OpenWrite(path.c_str(), true));
    EXPECT_EQ(file.Write("de", 2), 2);
    ASSERT_TRUE(file.OpenWrite((folder / L"other.bin").c_str(), false));  // closes out.bin

    ASSERT_TRUE(file.OpenRead(path.c_str()));
    EXPECT_EQ(file.mode, 1);
    EXPECT_EQ(file.Size(), 5u);
    // Zeroed and larger than the file, so the 5 bytes read are followed by a NUL for the string
    // comparison.
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 5);
    EXPECT_STREQ(buffer, "abcde");

    // Rewriting without append starts the file afresh.
    File again;
    ASSERT_TRUE(again.OpenWrite((folder / L"other.bin").c_str(), false));
    EXPECT_EQ(again.Write("xyz", 3), 3);
    again.Close();
    // If the old content were kept, q would overwrite only its first byte and leave qyz; a size of
    // 1 shows the file was emptied.
    ASSERT_TRUE(again.OpenWrite((folder / L"other.bin").c_str(), false));
    EXPECT_EQ(again.Write("q", 1), 1);
    again.Close();
    ASSERT_TRUE(again.OpenRead((folder / L"other.bin").c_str()));
    EXPECT_EQ(again.Size(), 1u);
}

TEST(File, AFailedOpenKeepsThePreviousFile) {
    TempFolder folder;
    std::wstring path = folder.Write(L"kept.txt", "kept");
    File file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    // An equal handle afterwards shows that the same open file was kept. An open therefore has to
    // succeed with the new file before it lets go of the old one.
    HANDLE before = file.handle;
    EXPECT_FALSE(file.OpenRead((folder / L"missing.txt").c_str()));
    EXPECT_FALSE(file.OpenWrite((folder / L"no-such-folder\\x.txt").c_str(), false));
    EXPECT_EQ(file.handle, before);
    EXPECT_EQ(file.mode, 1);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "kept");
}

TEST(MemoryFile, SeekTargets) {
    std::vector<BYTE> data = Bytes(100);
    // The target is the origin plus the offset and must lie between 0 and the size, both included.
    // From position 50 of 100 bytes, an offset of 51 gives 101 and is refused, and a refused seek
    // leaves the position alone.
    struct Case {
        const char* name;
        unsigned start;
        long offset;
        int origin;
        bool ok;
        unsigned position;   // afterwards
    };
    const Case cases[] = {
        {"from the start", 50, 10, 0, true, 10},
        {"from the current position", 50, -20, 1, true, 30},
        {"from the end", 50, -1, 2, true, 99},
        {"exactly the size", 50, 100, 0, true, 100},
        {"the end itself", 50, 0, 2, true, 100},
        {"one past the size", 50, 101, 0, false, 50},
        {"past the end from current", 50, 51, 1, false, 50},
        {"before the start", 50, -1, 0, false, 50},
        {"before the start from current", 50, -51, 1, false, 50},
        {"unknown origin", 50, 0, 3, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile stream;
        ASSERT_TRUE(stream.Attach(data.data(), 100));
        // Starting in the middle tells a position that was kept from one that was reset to 0.
        ASSERT_TRUE(stream.Seek(c.start, 0));
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(stream.Tell(), c.position);
    }

    MemoryFile atEnd;
    atEnd.Attach(data.data(), 100);
    ASSERT_TRUE(atEnd.Seek(100, 0));
    BYTE buffer[4];
    EXPECT_EQ(atEnd.Read(buffer, 4), -1);
}

TEST(MemoryFile, AWrittenStreamCannotSeek) {
    MemoryFile stream;
    EXPECT_FALSE(stream.Seek(0, 0)) << "never opened";
    ASSERT_TRUE(stream.CreateEmpty());
    EXPECT_EQ(stream.Write("abcd", 4), 4);
    // Even a seek to the start is refused while writing, so the position stays at the end of the
    // written data.
    EXPECT_FALSE(stream.Seek(0, 0));
    EXPECT_EQ(stream.Tell(), 4u);
}

TEST(MemoryFile, WritesGrowTheOwnedBlockToExactlyTheData) {
    MemoryFile stream;
    ASSERT_TRUE(stream.CreateEmpty());
    EXPECT_EQ(stream.mode, 0);
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.Write("abc", 0), 0);
    EXPECT_EQ(stream.Write("abc", 3), 3);
    // Size counts the bytes written, without any spare capacity the block might have.
    EXPECT_EQ(stream.Size(), 3u);
    EXPECT_EQ(stream.Tell(), 3u);
    std::vector<BYTE> big = Bytes(5000);
    EXPECT_EQ(stream.Write(big.data(), 5000), 5000);
    EXPECT_EQ(stream.Size(), 5003u);
    // The block may move when it grows, so stream.data is read after the write and not kept from
    // before.
    EXPECT_EQ(memcmp(stream.data, "abc", 3), 0);
    EXPECT_EQ(memcmp(stream.data + 3, big.data(), 5000), 0);
    EXPECT_TRUE(stream.Flush());
}

TEST(MemoryFile, DetachHandsOverOnlyTheStreamsOwnBlock) {
    MemoryFile stream;
    ASSERT_TRUE(stream.CreateEmpty());
    ASSERT_EQ(stream.Write("abc", 3), 3);
    // Detach passes ownership to the caller, who releases the block with free. The stream has to
    // forget it completely, hence the null data and the zero size and position.
    void* block = stream.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(block, "abc", 3), 0);
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.data, nullptr);
    stream.Close();   // must not free the handed-over block
    free(block);

    // A caller's block is not the stream's to give: handing it over would
    // free it twice.
    std::vector<BYTE> data = Bytes(10);
    MemoryFile reader;
    ASSERT_TRUE(reader.Attach(data.data(), 10));
    ASSERT_TRUE(reader.Seek(4, 0));
    // The refusal changes nothing: the next read still goes on from byte 4.
    EXPECT_EQ(reader.Detach(), nullptr);
    EXPECT_EQ(reader.Size(), 10u);
    EXPECT_EQ(reader.Tell(), 4u);
    BYTE b;
    EXPECT_EQ(reader.Read(&b, 1), 1);
    EXPECT_EQ(b, data[4]);
}

TEST(MemoryFile, ACallersBlockIsNeverWritten) {
    std::vector<BYTE> data = Bytes(10);
    std::vector<BYTE> copy = data;
    MemoryFile reader;
    ASSERT_TRUE(reader.Attach(data.data(), 10));
    // The text is longer than the block, so a write that went ahead would overrun it as well as
    // change it.
    EXPECT_EQ(reader.Write("zzzzzzzzzzzz", 12), -1);
    EXPECT_EQ(data, copy);
    EXPECT_EQ(reader.Size(), 10u);
}

TEST(MemoryFile, AttachRefusesNoDataAndKeepsTheStream) {
    std::vector<BYTE> data = Bytes(10);
    MemoryFile stream;
    ASSERT_TRUE(stream.Attach(data.data(), 10));
    // Both refusals have to come before the current block is given up, or the stream would be left
    // without data.
    EXPECT_FALSE(stream.Attach(nullptr, 5));
    EXPECT_FALSE(stream.Attach(data.data(), 0));
    EXPECT_EQ(stream.data, data.data());
    EXPECT_EQ(stream.Size(), 10u);
    EXPECT_EQ(stream.mode, 1);

    // Attaching after writing gives up the owned block and reads the new one.
    MemoryFile writer;
    writer.CreateEmpty();
    writer.Write("abc", 3);
    ASSERT_TRUE(writer.Attach(data.data(), 10));
    EXPECT_EQ(writer.mode, 1);
    // The position starts over at 0 and does not keep the 3 left from writing.
    EXPECT_EQ(writer.Tell(), 0u);
    writer.Close();
    EXPECT_EQ(writer.data, nullptr);
    EXPECT_EQ(writer.Size(), 0u);
    EXPECT_EQ(data, Bytes(10)) << "closing never frees or changes a caller's block";
}
