/*
 * Tests the page codec from the inside out: MD5 and XXTEA against known vectors, then key
 * derivation and the page transform, then the VFS and exec16 on real files. The CodecVfs cases
 * build a database through a keyed connection, mostly with FillRecords, and then examine the raw
 * bytes, deciphering them outside the VFS with KeyWords and DecryptPages. Some call the VFS's file
 * methods directly to reach writes, locks and offsets that SQL does not control. The read-ahead
 * cases change the file through a second handle, so that a page held in memory can be told from
 * one read afresh.
 */
#include "store/PageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "StoreTestUtil.h"
#include "store/Md5.h"

using storetest::DecryptPages;
using storetest::ReadFileBytes;

namespace {

// Hashes the text in one update when piece is 0, otherwise in updates of at most piece bytes. An
// empty text with a nonzero piece makes no update at all, so that path checks init followed
// directly by final.
std::string Md5Hex(const std::string& text, size_t piece = 0) {
    Md5Context context;
    md5_init(&context);
    if (piece == 0) {
        md5_update(&context, text.data(), text.size());
    } else {
        for (size_t i = 0; i < text.size(); i += piece) {
            md5_update(&context, text.data() + i, std::min(piece, text.size() - i));
        }
    }
    unsigned char digest[16];
    md5_final(digest, &context);
    // 32 digits and the terminator. Each sprintf ends its two digits with a zero that the next one
    // overwrites, and the last zero ends the string.
    char hex[33];
    for (int i = 0; i < 16; ++i) sprintf(hex + 2 * i, "%02x", digest[i]);
    return hex;
}

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Md5Hex(c.text), c.digest) << '"' << c.text << '"';
        // Fed in pieces that straddle the 64-byte blocks.
        EXPECT_EQ(Md5Hex(c.text, 7), c.digest) << '"' << c.text << "\" in pieces";
    }
}

// Vectors computed by an independent XXTEA implementation (the JavaScript
// "xxtea" package's cipher loop); the first is the published all-zero vector.
TEST(Xxtea, KnownVectors) {
    uint32_t zeroKey[4] = {0, 0, 0, 0};
    uint32_t two[2] = {0, 0};
    EXPECT_EQ(codecXxtea(two, 2, zeroKey), 0);
    EXPECT_EQ(two[0], 0x053704abu);
    EXPECT_EQ(two[1], 0x575d8c80u);

    uint32_t key3[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    uint32_t three[3] = {0x01234567, 0x89abcdef, 0xfedcba98};
    codecXxtea(three, 3, key3);
    EXPECT_EQ(three[0], 0x877fea85u);
    EXPECT_EQ(three[1], 0x1298b56cu);
    EXPECT_EQ(three[2], 0x1fca9e17u);

    // A whole page under MD5("abc"), as the data files are enciphered.
    uint32_t key[4];
    storetest::KeyWords("abc", 3, key);
    // The key words take the digest bytes in little-endian order: MD5("abc") starts 90 01 50 98,
    // which reads as 0x98500190.
    EXPECT_EQ(key[0], 0x98500190u);
    uint32_t page[256];
    // Fills the 256 words, 1024 bytes, with values that all differ and wrap modulo 2^32; the
    // second word, for one, is 0x01c200ef.
    for (uint32_t i = 0; i < 256; ++i) page[i] = i * 0x01010101u + 0x00C0FFEEu;
    codecXxtea(page, 256, key);
    const uint32_t first[4] = {0x8360fca7, 0x2feaf97a, 0xaeb81be7, 0xf455b834};
    const uint32_t last[4] = {0x378abd6d, 0x9bd2127c, 0x35ccf2f5, 0x7670db5a};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page[i], first[i]) << i;
        // Words 252 to 255, the end of the page. Checking both ends shows that the cipher ran over
        // the page as one block of 256 words.
        EXPECT_EQ(page[252 + i], last[i]) << 252 + i;
    }
}

TEST(Xxtea, RoundTripRestoresEveryWord) {
    uint32_t key[4] = {0xdeadbeef, 0x01234567, 0x89abcdef, 0x0badf00d};
    // Two words is the smallest block the cipher takes, and 256 is a whole page.
    for (int n : {2, 3, 7, 256}) {
        std::vector<uint32_t> words(n), original(n);
        for (int i = 0; i < n; ++i) original[i] = words[i] = 0x9e3779b9u * (i + 1);
        ASSERT_EQ(codecXxtea(words.data(), n, key), 0);
        // Without this check, a cipher that did nothing would pass the round trip.
        EXPECT_NE(words, original) << n;
        // The sign of the count chooses the direction: n enciphers n words, -n deciphers them.
        ASSERT_EQ(codecXxtea(words.data(), -n, key), 0);
        EXPECT_EQ(words, original) << n;
    }
}

TEST(Xxtea, TooFewWordsChangeNothing) {
    uint32_t key[4] = {1, 2, 3, 4};
    // One word in either direction, and none, are refused with 1 instead of the 0 of success. The
    // array has two words, so a change to the one beside the refused block would show as well.
    for (int n : {1, 0, -1}) {
        uint32_t words[2] = {0x12345678, 0x9abcdef0};
        EXPECT_EQ(codecXxtea(words, n, key), 1) << n;
        EXPECT_EQ(words[0], 0x12345678u);
        EXPECT_EQ(words[1], 0x9abcdef0u);
    }
}

TEST(CodecKey, DerivedFromExactlyTheGivenBytes) {
    EXPECT_EQ(codecDeriveKey(nullptr, 5), nullptr);
    EXPECT_EQ(codecDeriveKey("abc", 0), nullptr);
    EXPECT_EQ(codecDeriveKey("abc", -1), nullptr);
    // The length alone bounds the key: reading on to the terminator would give the digest of
    // "abcdef" and fail the comparison below.
    unsigned char* key = codecDeriveKey("abcdef", 3);  // no terminator, no more
    ASSERT_NE(key, nullptr);
    const unsigned char md5abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                      0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(key, md5abc, 16), 0);
    // The derived key is a block from SQLite's allocator, so it goes back through sqlite3_free.
    sqlite3_free(key);
}

TEST(CodecTransformPage, WritesEncipherACopyAndReadsDecipherInPlace) {
    CodecContext* context = codecNew(codecDeriveKey("pass", 4));
    ASSERT_NE(context, nullptr);
    unsigned char page[kCodecPageSize], original[kCodecPageSize];
    // Seven is odd, so the pattern runs through all 256 byte values before it repeats.
    for (int i = 0; i < kCodecPageSize; ++i) original[i] = page[i] = static_cast<unsigned char>(i * 7);

    // Both modes encipher into the context's scratch page and leave the caller's page alone; mode
    // 3, further down, deciphers in the buffer it is given.
    for (int mode : {6, 7}) {
        void* out = codecTransformPage(context, page, 1, mode);
        EXPECT_EQ(out, context->scratchPage) << mode;
        EXPECT_EQ(std::memcmp(page, original, sizeof(page)), 0) << "the pager's page stays clear";
        EXPECT_NE(std::memcmp(out, original, sizeof(page)), 0) << mode;
        unsigned char copy[kCodecPageSize];
        // The result lies in the context's own scratch page, which a later enciphering overwrites,
        // so it is copied before it is used further.
        std::memcpy(copy, out, sizeof(copy));
        EXPECT_EQ(codecTransformPage(context, copy, 1, 3), copy);
        EXPECT_EQ(std::memcmp(copy, original, sizeof(page)), 0) << mode;
    }
    // The page number takes no part in the cipher.
    unsigned char a[kCodecPageSize], b[kCodecPageSize];
    std::memcpy(a, codecTransformPage(context, page, 1, 6), sizeof(a));
    // This call reuses the scratch page of the call before, hence the copy into a first. Comparing
    // the two returned pointers' contents would compare the page with itself.
    std::memcpy(b, codecTransformPage(context, page, 977, 6), sizeof(b));
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);

    // Modes other than the three used above hand back the same pointer with its bytes untouched,
    // and so does a null context.
    for (int mode : {1, 4, 5, 8, 100}) {
        EXPECT_EQ(codecTransformPage(context, page, 1, mode), page) << mode;
        EXPECT_EQ(std::memcmp(page, original, sizeof(page)), 0) << mode;
    }
    EXPECT_EQ(codecTransformPage(nullptr, page, 1, 6), page);
    codecRelease(context);
}

// Files made through the VFS with the SQLite interface itself.
class CodecVfs : public ::testing::Test {
protected:
    // Opens through the codec and gives the key before any statement runs. The checks are EXPECT,
    // as ASSERT needs a function that returns void, so a caller gets the handle even after a
    // failure. A wrong pass phrase is not noticed here: codecKey accepts it, and the first read of
    // the file fails instead.
    sqlite3* OpenKeyed(const std::wstring& path, const char* passPhrase = "secret",
                       int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        sqlite3* db = nullptr;
        EXPECT_EQ(open16WithFlags(path.c_str(), &db, flags), SQLITE_OK);
        EXPECT_EQ(codecKey(db, passPhrase, static_cast<int>(strlen(passPhrase))), SQLITE_OK);
        return db;
    }
    // Returns SQLite's result code unchecked, since some tests expect a particular error.
    static int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    storetest::TempFolder folder_;
};

// Text as a data file stores it: UTF-16LE.
std::string Utf16Bytes(const char* text) {
    std::string bytes;
    for (const char* p = text; *p; ++p) {
        bytes += *p;
        bytes += '\0';
    }
    return bytes;
}

bool Contains(const std::vector<unsigned char>& bytes, const std::string& needle) {
    // Both sides are built with their lengths, so the zero bytes of UTF-16 text take part in the
    // search and do not end it.
    return std::string(bytes.begin(), bytes.end()).find(needle) != std::string::npos;
}

// A run of one letter, as FillRecords writes the rows.
bool HasRecordText(const std::vector<unsigned char>& bytes) {
    for (char c = 'a'; c <= 'z'; ++c) {
        // Twelve letters are 24 bytes of one repeated pair, which enciphered bytes will
        // practically never show by chance.
        if (Contains(bytes, Utf16Bytes(std::string(12, c).c_str()))) return true;
    }
    return false;
}

// Reads a big-endian number, as SQLite stores them in its headers: 00 00 04 00 gives 1024. The
// first byte is widened to unsigned before the shift, because a value from 128 up moved by 24 bits
// does not fit an int.
uint32_t Big32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Makes the table t and inserts count rows in one transaction, with ids from 1. Its ASSERTs leave
// only this function, so a caller goes on after a failure here.
void FillRecords(sqlite3* db, int count, int textLength) {
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(body) VALUES(?)", -1, &insert, nullptr);
    std::string body;
    for (int i = 0; i < count; ++i) {
        // Row lengths run from textLength to textLength + 49 and the letters go round the
        // alphabet: i = 27 gives textLength + 27 times 'b'.
        body.assign(textLength + i % 50, static_cast<char>('a' + i % 26));
        // SQLITE_TRANSIENT makes SQLite keep a copy of its own, which matters because body is
        // overwritten on the next turn.
        sqlite3_bind_text(insert, 1, body.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(CodecVfs, EveryPageOfTheFileIsEncipheredWholeAndDeciphersToASoundDatabase) {
    std::wstring path = folder_.Path(L"pages.db");
    sqlite3* db = OpenKeyed(path);
    // At least 900 letters take 1800 bytes in UTF-16, more than a page of 1024 can hold.
    FillRecords(db, 300, 900);  // overflow pages as well as b-tree pages
    // Removes ids 3, 6 and so on to 300, a hundred rows, which leaves the 200 counted at the end.
    ASSERT_EQ(Exec(db, "DELETE FROM t WHERE id % 3 = 0"), SQLITE_OK);  // and free pages
    EXPECT_EQ(storetest::QueryValue(db, "PRAGMA page_size"), 1024);
    sqlite3_close(db);

    std::vector<unsigned char> cipher = ReadFileBytes(path);
    ASSERT_GT(cipher.size(), 100u * kCodecPageSize);
    ASSERT_EQ(cipher.size() % kCodecPageSize, 0u);
    // Sixteen bytes take in the literal's terminator, which is part of SQLite's header string.
    EXPECT_NE(std::memcmp(cipher.data(), "SQLite format 3", 16), 0);
    EXPECT_FALSE(Contains(cipher, Utf16Bytes("aaaaaaaaaaaaaaaa"))) << "no record text in clear";

    uint32_t key[4];
    storetest::KeyWords("secret", 6, key);
    std::vector<unsigned char> plain = DecryptPages(cipher, key);
    // The same search now succeeds, which shows that its failure on the ciphertext was not for
    // want of such a text.
    EXPECT_TRUE(Contains(plain, Utf16Bytes("aaaaaaaaaaaaaaaa")));
    EXPECT_EQ(std::memcmp(plain.data(), "SQLite format 3", 16), 0);
    // Bytes 16 and 17 of the header hold the page size, high byte first: 4 and 0 make 1024.
    EXPECT_EQ(plain[16] << 8 | plain[17], 1024);
    EXPECT_EQ(plain[20], 0) << "no reserved bytes";
    std::wstring clearPath = folder_.Path(L"pages-clear.db");
    // The deciphered bytes go into a file of their own, so that SQLite can check them without the
    // codec taking part.
    ASSERT_TRUE(storetest::WriteFileBytes(clearPath, plain));
    sqlite3* clear = storetest::OpenPlain(clearPath);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(storetest::IntegrityCheck(clear), "ok");  // every page accounted for
    EXPECT_EQ(storetest::QueryValue(clear, "SELECT count(*) FROM t"), 200);
    sqlite3_close(clear);
}

// Writes are gathered into larger ones on their way to the file; a committed
// change must nevertheless be in the file, whole, while its connection stays
// open, whatever the sync setting (with synchronous=OFF SQLite never asks for
// a sync), and another connection must read it.
TEST_F(CodecVfs, ACommittedChangeIsWhollyInTheFileWhileItsConnectionStaysOpen) {
    for (const char* sync : {"PRAGMA synchronous=FULL", "PRAGMA synchronous=NORMAL", "PRAGMA synchronous=OFF"}) {
        SCOPED_TRACE(sync);
        std::wstring path = folder_.Path(L"behind.db");
        // Each sync setting starts from a new file; FillRecords would otherwise find the table t
        // of the turn before and fail to create it.
        DeleteFileW(path.c_str());
        sqlite3* db = OpenKeyed(path);
        ASSERT_EQ(Exec(db, sync), SQLITE_OK);
        FillRecords(db, 600, 300);  // some 400 pages, journal and file both past one gathered write
        // Changes the 300 even ids. A new id moves the row to another place in the tree, 2 to 1002
        // for example, so many pages are rewritten. The new ids start at 1002, above the highest
        // old one of 600, and cannot collide.
        ASSERT_EQ(Exec(db, "UPDATE t SET id = id + 1000, body = 'moved' || body WHERE id % 2 = 0"), SQLITE_OK);

        std::wstring copy = folder_.Path(L"behind-copy.db");
        // Copied while db is still open, so pages that only closing would write are missing from
        // the copy and show up in the checks below.
        ASSERT_TRUE(CopyFileW(path.c_str(), copy.c_str(), FALSE));
        // A second connection on the original, opened without the CREATE flag, reads while the
        // first one still holds the file open.
        sqlite3* reader = OpenKeyed(path, "secret", SQLITE_OPEN_READWRITE);
        EXPECT_EQ(storetest::QueryValue(reader, "SELECT count(*) FROM t WHERE body LIKE 'moved%' AND id > 1000"),
                  300);
        sqlite3_close(reader);
        sqlite3_close(db);

        // The copy has no journal beside it, so nothing can repair it: what these queries see is
        // what the file itself held.
        sqlite3* copied = OpenKeyed(copy, "secret", SQLITE_OPEN_READWRITE);
        EXPECT_EQ(storetest::IntegrityCheck(copied), "ok");
        EXPECT_EQ(storetest::QueryValue(copied, "SELECT count(*) FROM t"), 600);
        EXPECT_EQ(storetest::QueryValue(copied, "SELECT count(*) FROM t WHERE body LIKE 'moved%' AND id > 1000"),
                  300);
        sqlite3_close(copied);
        DeleteFileW(copy.c_str());
    }
}

TEST_F(CodecVfs, ABadKeyOrAPlainReaderSeesNoDatabase) {
    std::wstring path = folder_.Path(L"keyed.db");
    sqlite3* db = OpenKeyed(path);
    FillRecords(db, 10, 20);
    sqlite3_close(db);

    // Differs from the right pass phrase only in the case of one letter. The key is accepted and
    // the first query fails, since page 1 does not decipher to a database header.
    db = OpenKeyed(path, "Secret", SQLITE_OPEN_READWRITE);
    EXPECT_EQ(Exec(db, "SELECT count(*) FROM sqlite_master"), SQLITE_NOTADB);
    sqlite3_close(db);

    sqlite3* plain = storetest::OpenPlain(path);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Exec(plain, "SELECT count(*) FROM sqlite_master"), SQLITE_NOTADB);
    sqlite3_close(plain);

    // The right key still opens the file, so the two failed readers did it no harm.
    db = OpenKeyed(path, "secret", SQLITE_OPEN_READWRITE);
    EXPECT_EQ(storetest::QueryValue(db, "SELECT count(*) FROM t"), 10);
    sqlite3_close(db);
}

TEST_F(CodecVfs, BeforeItsKeyAFileShowsNothingAndTakesNoWrite) {
    std::wstring path = folder_.Path(L"nokey.db");
    sqlite3* db = OpenKeyed(path);
    FillRecords(db, 5, 20);
    sqlite3_close(db);
    std::vector<unsigned char> before = ReadFileBytes(path);

    // Opened through the codec but given no key; the file exists, and reading it must fail without
    // showing ciphertext as data.
    ASSERT_EQ(open16WithFlags(path.c_str(), &db, SQLITE_OPEN_READWRITE), SQLITE_OK);
    EXPECT_EQ(Exec(db, "SELECT count(*) FROM t"), SQLITE_NOTADB);
    sqlite3_close(db);

    std::wstring fresh = folder_.Path(L"fresh.db");
    ASSERT_EQ(open16WithFlags(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    // A new file without a key must refuse the write. Letting it through would put the first pages
    // on the disk in clear.
    EXPECT_NE(Exec(db, "CREATE TABLE x(a)"), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_TRUE(ReadFileBytes(fresh).empty()) << "nothing written in clear";
    // Byte for byte as before: neither the attempt to read without a key nor the close that
    // followed changed the file.
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(CodecVfs, KeyIsRefusedWithoutPassPhraseTwiceOrOnAnotherVfs) {
    std::wstring path = folder_.Path(L"refuse.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(open16WithFlags(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    // A refused call leaves the connection without a key and open to a later one: the right call
    // two lines on still succeeds, and only after it is a further key refused.
    EXPECT_NE(codecKey(db, nullptr, 6), SQLITE_OK);
    EXPECT_NE(codecKey(db, "secret", 0), SQLITE_OK);
    EXPECT_EQ(codecKey(db, "secret", 6), SQLITE_OK);
    EXPECT_NE(codecKey(db, "other", 5), SQLITE_OK) << "no change of key on an open file";
    sqlite3_close(db);

    // This file is opened without the codec, so there is nothing in it that could take the key.
    sqlite3* plain = storetest::OpenPlain(folder_.Path(L"other.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(codecKey(plain, "secret", 6), SQLITE_OK);
    sqlite3_close(plain);
}

TEST_F(CodecVfs, KeyPragmasAreRefused) {
    sqlite3* db = OpenKeyed(folder_.Path(L"pragma.db"));
    for (const char* sql : {"PRAGMA rekey='x'", "PRAGMA key='x'", "PRAGMA hexrekey='00'"}) {
        EXPECT_EQ(Exec(db, sql), SQLITE_ERROR) << sql;
    }
    // The refusals leave the keyed connection usable.
    EXPECT_EQ(Exec(db, "CREATE TABLE t(a)"), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(CodecVfs, APageOneForWalOrAnotherPageSizeIsNotWritten) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(kCodecVfsName);
    ASSERT_NE(vfs, nullptr);
    std::string path = storetest::Utf8(folder_.Path(L"wal.db"));
    // The caller provides the memory for a file object, szOsFile bytes of it, and must keep it
    // until after xClose.
    std::vector<char> fileSpace(vfs->szOsFile);
    sqlite3_file* file = reinterpret_cast<sqlite3_file*>(fileSpace.data());
    int outFlags = 0;
    ASSERT_EQ(vfs->xOpen(vfs, path.c_str(), file,
                         SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &outFlags),
              SQLITE_OK);
    unsigned char key[16] = {1, 2, 3};
    CodecKeyRequest request = {key};
    // The key has to be in place before the first write, as a file without one takes none.
    ASSERT_EQ(file->pMethods->xFileControl(file, kCodecFileControlKey, &request), SQLITE_OK);

    // The literal fills the first 16 bytes with its terminator and the rest of the page becomes
    // zero; the fields the codec looks at are then set one by one.
    unsigned char page[kCodecPageSize] = "SQLite format 3";
    page[16] = 4;  // 1024
    // Bytes 18 and 19 are the write and read versions of the file format: 1 stands for a rollback
    // journal, 2 for WAL.
    page[18] = page[19] = 1;
    EXPECT_EQ(file->pMethods->xWrite(file, page, kCodecPageSize, 0), SQLITE_OK);
    page[18] = page[19] = 2;  // WAL
    EXPECT_EQ(file->pMethods->xWrite(file, page, kCodecPageSize, 0), SQLITE_IOERR_WRITE);
    page[18] = page[19] = 1;
    // 16 * 256 = 4096, as byte 17 stays zero.
    page[16] = 16;  // 4096
    EXPECT_EQ(file->pMethods->xWrite(file, page, kCodecPageSize, 0), SQLITE_IOERR_WRITE);
    // The page size is put right again, so that the reserved bytes alone can be the reason for the
    // next refusal.
    page[16] = 4;
    page[20] = 12;  // reserved bytes
    EXPECT_EQ(file->pMethods->xWrite(file, page, kCodecPageSize, 0), SQLITE_IOERR_WRITE);

    // A slice of the header reads back through the enclosing block.
    unsigned char header[100];
    EXPECT_EQ(file->pMethods->xRead(file, header, 100, 0), SQLITE_OK);
    EXPECT_EQ(std::memcmp(header, "SQLite format 3", 16), 0);
    // Still 1, not the 2 of a later attempt: the refused writes left the accepted page in the
    // file.
    EXPECT_EQ(header[18], 1);
    unsigned char slice[16];
    // The slice covers bytes 8 to 23 and so takes in byte 20. The local page must match the
    // accepted one again before the comparison.
    page[20] = 0;
    EXPECT_EQ(file->pMethods->xRead(file, slice, 16, 8), SQLITE_OK);
    EXPECT_EQ(std::memcmp(slice, page + 8, 16), 0);
    // Past the end: zeros and a short read.
    EXPECT_EQ(file->pMethods->xRead(file, slice, 16, kCodecPageSize - 8), SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(slice[0], page[kCodecPageSize - 8]);
    EXPECT_EQ(slice[8], 0);
    file->pMethods->xClose(file);
}

// SQLite writes the database in whole pages; a part of a page is merged into
// the page as written before, also when that has not reached the disk yet.
TEST_F(CodecVfs, APartOfAPageIsMergedIntoThePageWrittenBefore) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(kCodecVfsName);
    ASSERT_NE(vfs, nullptr);
    std::string path = storetest::Utf8(folder_.Path(L"part.db"));
    unsigned char key[16] = {4, 5, 6};
    CodecKeyRequest request = {key};
    std::vector<char> fileSpace(vfs->szOsFile);
    sqlite3_file* file = reinterpret_cast<sqlite3_file*>(fileSpace.data());
    const int flags = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int outFlags = 0;
    ASSERT_EQ(vfs->xOpen(vfs, path.c_str(), file, flags, &outFlags), SQLITE_OK);
    ASSERT_EQ(file->pMethods->xFileControl(file, kCodecFileControlKey, &request), SQLITE_OK);

    std::vector<unsigned char> pages(2 * kCodecPageSize);
    for (size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<unsigned char>(i * 13 + 1);
    // Written at offset 1024, so this is page 2 and the next write page 3. Page 1 is left out: its
    // writes must carry a valid header, which this pattern is not.
    ASSERT_EQ(file->pMethods->xWrite(file, pages.data(), kCodecPageSize, kCodecPageSize), SQLITE_OK);
    ASSERT_EQ(file->pMethods->xWrite(file, &pages[kCodecPageSize], kCodecPageSize, 2 * kCodecPageSize), SQLITE_OK);
    const unsigned char part[100] = {'p', 'a', 'r', 't'};
    // Starts at 2024, 24 bytes before the end of page 2, so 24 bytes go into page 2 and 76 into
    // page 3. Both pages have to be deciphered, changed and enciphered again.
    ASSERT_EQ(file->pMethods->xWrite(file, part, sizeof(part), kCodecPageSize + 1000), SQLITE_OK);
    std::memcpy(&pages[1000], part, sizeof(part));  // across the two pages

    std::vector<unsigned char> read(2 * kCodecPageSize);
    // Read from the same open file, so the result must be right whether or not the writes have
    // reached the disk.
    EXPECT_EQ(file->pMethods->xRead(file, read.data(), 2 * kCodecPageSize, kCodecPageSize), SQLITE_OK);
    EXPECT_EQ(read, pages);
    file->pMethods->xClose(file);

    ASSERT_EQ(vfs->xOpen(vfs, path.c_str(), file, flags, &outFlags), SQLITE_OK);
    ASSERT_EQ(file->pMethods->xFileControl(file, kCodecFileControlKey, &request), SQLITE_OK);
    // Clears the result of the first read, which would otherwise pass the comparison even if the
    // second read delivered nothing.
    std::fill(read.begin(), read.end(), 0);
    EXPECT_EQ(file->pMethods->xRead(file, read.data(), 2 * kCodecPageSize, kCodecPageSize), SQLITE_OK);
    EXPECT_EQ(read, pages) << "the file itself";
    file->pMethods->xClose(file);
}

TEST_F(CodecVfs, TemporaryFilesNeverReachTheDisk) {
    sqlite3* db = OpenKeyed(folder_.Path(L"temp.db"));
    FillRecords(db, 2000, 100);
    // Sorting beyond the cache, a temporary table and a statement journal.
    EXPECT_EQ(Exec(db, "PRAGMA cache_size=10"), SQLITE_OK);
    EXPECT_EQ(storetest::QueryValue(db, "SELECT count(*) FROM (SELECT body FROM t ORDER BY body DESC, id)"), 2000);
    EXPECT_EQ(Exec(db, "CREATE TEMP TABLE x AS SELECT * FROM t"), SQLITE_OK);
    // The rollback to the savepoint brings back the deleted rows but keeps the update made before
    // it, so all 2000 rows end in 'x'.
    EXPECT_EQ(Exec(db, "BEGIN; UPDATE t SET body = body || 'x'; SAVEPOINT s; DELETE FROM t; ROLLBACK TO s; COMMIT"),
              SQLITE_OK);
    EXPECT_EQ(storetest::QueryValue(db, "SELECT count(*) FROM t WHERE body LIKE '%x'"), 2000);
    sqlite3_close(db);
    // Only the database itself is left in the folder.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(folder_.Path(L"*").c_str(), &data);
    int files = 0;
    do {
        // The entries "." and ".." that the search also returns are directories and do not count.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    EXPECT_EQ(files, 1);
}

TEST_F(CodecVfs, ANewFileAfterShutdownIsStillEnciphered) {
    // Ends SQLite's global set-up, which needs all connections closed. The next open has to start
    // SQLite again and must still get the codec, or the new file would be written in clear.
    ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
    std::wstring path = folder_.Path(L"after-shutdown.db");
    sqlite3* db = OpenKeyed(path);
    ASSERT_EQ(Exec(db, "CREATE TABLE t(a)"), SQLITE_OK);
    sqlite3_close(db);
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_NE(std::memcmp(bytes.data(), "SQLite format 3", 16), 0);
}

// The journal keeps the earlier builds' format: page images enciphered with the
// read key, headers and page numbers in clear, and each checksum summed over the
// ciphertext, so that a hot journal from either program rolls back.
TEST_F(CodecVfs, JournalCopiedMidTransactionRollsBackAndKeepsTheOldFormat) {
    std::wstring path = folder_.Path(L"journal.db");
    sqlite3* db = OpenKeyed(path);
    FillRecords(db, 400, 300);
    ASSERT_EQ(Exec(db, "PRAGMA cache_size=5"), SQLITE_OK);  // spill changed pages to the file
    // The transaction stays open, so the copies below are what a crash at this point would leave
    // behind: a changed file and the journal to undo it.
    ASSERT_EQ(Exec(db, "BEGIN; UPDATE t SET body = 'changed'; INSERT INTO t(body) VALUES('uncommitted')"),
              SQLITE_OK);
    std::wstring copy = folder_.Path(L"copy.db");
    ASSERT_TRUE(CopyFileW(path.c_str(), copy.c_str(), FALSE));
    // SQLite finds a journal by its name, the database's own with "-journal" behind it, so the
    // copy's journal must be renamed to match.
    ASSERT_TRUE(CopyFileW((path + L"-journal").c_str(), (copy + L"-journal").c_str(), FALSE));
    ASSERT_EQ(Exec(db, "ROLLBACK"), SQLITE_OK);
    sqlite3_close(db);

    uint32_t key[4];
    storetest::KeyWords("secret", 6, key);
    // Changed pages did reach the copied file: without the journal it is changed.
    std::vector<unsigned char> copied = DecryptPages(ReadFileBytes(copy), key);
    EXPECT_TRUE(Contains(copied, Utf16Bytes("changed")));

    std::vector<unsigned char> journal = ReadFileBytes(copy + L"-journal");
    const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    // Room for at least one header sector of 512 bytes and one record: 4 bytes of page number,
    // 1024 of page image and 4 of checksum make 1032.
    ASSERT_GT(journal.size(), 512u + 1032u);
    int records = 0;
    int imagesWithText = 0;  // the original rows, before the update
    // One header per sync of the journal, each at a sector boundary, with the
    // number of records behind it (0 for the last one, still being written).
    size_t header = 0;
    int headers = 0;
    // The header fields read here end at byte 28: the magic takes 8, then come five numbers of 4
    // bytes. The one at offset 16, the size of the database before the transaction, is not needed.
    while (header + 28 <= journal.size()) {
        // Past the last header SQLite wrote, playback ends as well.
        if (std::memcmp(&journal[header], magic, 8) != 0) break;
        ++headers;
        uint32_t count = Big32(&journal[header + 8]);
        uint32_t cksumInit = Big32(&journal[header + 12]);
        uint32_t sectorSize = Big32(&journal[header + 20]);
        ASSERT_EQ(Big32(&journal[header + 24]), 1024u);
        ASSERT_TRUE(sectorSize >= 512 && sectorSize % 512 == 0);
        size_t at = header + sectorSize;
        // A header with a count bounds its records by it. With a count of 0 the records run on
        // until the file ends or a page number is 0, which no record has.
        for (uint32_t i = 0; (count == 0 || i < count) && at + 1032 <= journal.size(); ++i, at += 1032) {
            const unsigned char* record = &journal[at];
            uint32_t pgno = Big32(record);
            if (pgno == 0) break;
            uint32_t cipherSum = cksumInit;
            // SQLite's checksum adds up only every 200th byte, counted back from the end: 824,
            // 624, 424, 224 and 24 of the image. The 4 skips the page number before it.
            for (int k = 1024 - 200; k > 0; k -= 200) cipherSum += record[4 + k];
            EXPECT_EQ(Big32(record + 1028), cipherSum) << "record " << records << " sums the ciphertext";
            std::vector<unsigned char> image(record + 4, record + 1028);
            std::vector<unsigned char> plain = DecryptPages(image, key);
            EXPECT_FALSE(HasRecordText(image)) << "record " << records;
            // Shows that the images really hold rows, so that finding no text in their ciphertext
            // says something.
            if (HasRecordText(plain)) ++imagesWithText;
            if (pgno == 1) {
                EXPECT_NE(std::memcmp(image.data(), "SQLite format 3", 16), 0);
                EXPECT_EQ(std::memcmp(plain.data(), "SQLite format 3", 16), 0);
            }
            ++records;
        }
        if (count == 0) break;
        // Rounds up to the next sector: with sectors of 512 bytes, three records after the first
        // header end at 512 + 3 * 1032 = 3608, and the next header is at 4096.
        header = (at + sectorSize - 1) / sectorSize * sectorSize;
    }
    // More than one header means that the loop's step from one header to the next was put to use.
    EXPECT_GT(headers, 1);
    EXPECT_GT(records, 10);
    EXPECT_GT(imagesWithText, 10);

    // The copy with its hot journal rolls back to the committed state.
    db = OpenKeyed(copy, "secret", SQLITE_OPEN_READWRITE);
    // The first query finds the journal and plays it back before it reads, so the 400 committed
    // rows are there and neither 'changed' nor 'uncommitted' is.
    EXPECT_EQ(storetest::QueryValue(db, "SELECT count(*) FROM t"), 400);
    EXPECT_EQ(storetest::QueryValue(db, "SELECT count(*) FROM t WHERE body IN ('changed', 'uncommitted')"), 0);
    EXPECT_EQ(storetest::IntegrityCheck(db), "ok");
    sqlite3_close(db);
    // SQLite deletes the journal once the rollback is complete.
    EXPECT_FALSE(storetest::FileExists(copy + L"-journal"));
}

TEST_F(CodecVfs, PlainFilesThroughTheSameVfsStayPlain) {
    std::wstring path = folder_.Path(L"plain.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(open16WithFlags(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    // Says outright that the file is to stay plain. With neither this call nor a key the first
    // write would be refused.
    ASSERT_EQ(codecKeyPlain(db), SQLITE_OK);
    FillRecords(db, 10, 10);
    sqlite3_close(db);
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::memcmp(bytes.data(), "SQLite format 3", 16), 0);
}

// Read-ahead -----------------------------------------------------------------

// The main database file of a connection, to read and lock it through the
// codec VFS's own methods.
sqlite3_file* MainFile(sqlite3* db) {
    sqlite3_file* file = nullptr;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    return file;
}

std::vector<unsigned char> ReadPage(sqlite3_file* file, sqlite3_int64 page) {
    std::vector<unsigned char> bytes(kCodecPageSize);
    // Pages are numbered from 1: with 1024-byte pages, page 6 is read at offset 5120.
    EXPECT_EQ(file->pMethods->xRead(file, bytes.data(), kCodecPageSize, (page - 1) * kCodecPageSize), SQLITE_OK)
        << "page " << page;
    return bytes;
}

// Writes bytes into the file through a handle of its own, as another program
// (or a connection that took the lock meanwhile) would.
void WriteBehind(const std::wstring& path, sqlite3_int64 offset, const std::vector<unsigned char>& bytes) {
    // Shares reading, writing and deleting, because the connection under test has the file open at
    // the same time.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD written = 0;
    EXPECT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
    CloseHandle(file);
}

// Reads the whole file and cuts the range out of it; the range must lie inside the file.
std::vector<unsigned char> FileSlice(const std::wstring& path, sqlite3_int64 offset, size_t length) {
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::vector<unsigned char>(bytes.begin() + offset, bytes.begin() + offset + length);
}

// Whatever the pager reads ahead of itself must never outlive a change of the
// file: each case reads on from page 2 (so that the pages after it are read
// ahead), has page 6 replaced behind the connection's back, and sees the old
// page 6 until the event, the new one after it.
TEST_F(CodecVfs, PagesReadAheadAreDroppedWhenTheFileMayHaveChanged) {
    using Event = int (*)(sqlite3_file*);
    struct Case {
        const char* name;
        int lockBefore;  // taken before the reads
        Event event;
    };
    const Case cases[] = {
        {"a write", SQLITE_LOCK_NONE,
         [](sqlite3_file* f) {
             // Writes page 8 back as it was read, so the file's contents stay the same and only
             // the act of writing can drop the pages read ahead.
             std::vector<unsigned char> page = ReadPage(f, 8);
             return f->pMethods->xWrite(f, page.data(), kCodecPageSize, 7 * kCodecPageSize);
         }},
        {"a truncation", SQLITE_LOCK_NONE,
         [](sqlite3_file* f) {
             // Truncates to the present size, so nothing is cut off and page 6 stays in the file.
             sqlite3_int64 size = 0;
             f->pMethods->xFileSize(f, &size);
             return f->pMethods->xTruncate(f, size);
         }},
        {"a shared lock taken", SQLITE_LOCK_NONE, [](sqlite3_file* f) { return f->pMethods->xLock(f, SQLITE_LOCK_SHARED); }},
        {"a write lock given back to shared", SQLITE_LOCK_RESERVED,
         [](sqlite3_file* f) { return f->pMethods->xUnlock(f, SQLITE_LOCK_SHARED); }},
        {"the lock given back", SQLITE_LOCK_SHARED,
         [](sqlite3_file* f) { return f->pMethods->xUnlock(f, SQLITE_LOCK_NONE); }},
    };
    std::wstring path = folder_.Path(L"ahead.db");
    {
        sqlite3* db = OpenKeyed(path);
        FillRecords(db, 300, 100);
        sqlite3_close(db);
    }
    // The page number takes no part in the cipher, so page 4's ciphertext put in the place of page
    // 6 deciphers to a valid page whose contents are known.
    const std::vector<unsigned char> page4Cipher = FileSlice(path, 3 * kCodecPageSize, kCodecPageSize);
    const std::vector<unsigned char> page6Cipher = FileSlice(path, 5 * kCodecPageSize, kCodecPageSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the page that the case before replaced, before the new connection reads
        // anything.
        WriteBehind(path, 5 * kCodecPageSize, page6Cipher);
        sqlite3* db = OpenKeyed(path, "secret", SQLITE_OPEN_READWRITE);
        sqlite3_file* file = MainFile(db);
        ASSERT_NE(file, nullptr);
        // Locks are taken one level at a time, as SQLite's rules ask: for RESERVED this takes
        // SHARED and then RESERVED, for NONE nothing.
        for (int level = SQLITE_LOCK_SHARED; level <= c.lockBefore; ++level) {
            ASSERT_EQ(file->pMethods->xLock(file, level), SQLITE_OK);
        }
        // Two reads in a row of neighbouring pages, which set off the reading ahead.
        ReadPage(file, 2);
        ReadPage(file, 3);
        const std::vector<unsigned char> page4 = ReadPage(file, 4);
        const std::vector<unsigned char> page6 = ReadPage(file, 6);
        // If the two pages were equal, the checks below could not tell the old page 6 from the new
        // one.
        ASSERT_NE(page4, page6);
        WriteBehind(path, 5 * kCodecPageSize, page4Cipher);
        // The file already holds page 4's bytes here, so getting the old page proves that it came
        // from memory. Without this step the check after the event would pass even with no reading
        // ahead.
        EXPECT_EQ(ReadPage(file, 6), page6) << "page 6 was read ahead with page 3";
        EXPECT_EQ(c.event(file), SQLITE_OK);
        EXPECT_EQ(ReadPage(file, 6), page4) << "the file as it is now";
        // These locks were taken past the pager, which knows nothing of them, so the test gives
        // them back itself before closing.
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
        sqlite3_close(db);
    }
}

// SQLite's lock bytes start at 1 GB, on a page the pager never reads; other
// connections lock them, and on Windows a read across a locked byte fails. A
// file that reaches past them (sparse) is read towards them from either side:
// the pages next to the lock page are read ahead, the lock page never.
TEST_F(CodecVfs, ReadingAheadStopsAtTheLockBytes) {
    const sqlite3_int64 lockBytes = 0x40000000;
    // With 1024-byte pages, 0x40000000 / 1024 + 1 = 1048577: the lock bytes begin exactly where
    // that page does.
    const sqlite3_int64 lockPage = lockBytes / kCodecPageSize + 1;
    std::wstring path = folder_.Path(L"big.db");
    {
        sqlite3* db = OpenKeyed(path);
        FillRecords(db, 10, 10);
        sqlite3_close(db);
    }
    // Opened with no sharing at all, so the connection above has to be closed first.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    // On a sparse file the gigabyte in between takes up hardly any disk space. The result is
    // ignored: without support for it the test still runs, with a larger file.
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);  // where supported
    LARGE_INTEGER end;
    // The lock page ends at lockPage * kCodecPageSize, so this leaves three whole pages behind it.
    end.QuadPart = lockPage * kCodecPageSize + 3 * kCodecPageSize;
    ASSERT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle));
    CloseHandle(handle);
    uint32_t key[4];
    storetest::KeyWords("secret", 6, key);
    // Each page of one byte, a letter from the page's place and the series.
    auto writePage = [&](sqlite3_int64 page, char series) {
        // The letter gives the distance from the lock page: in the series 'm' the page three
        // before it holds 'j' and the lock page itself 'm'. The series tells which writing of the
        // page was read.
        const char letter = static_cast<char>(page - lockPage + series);
        std::vector<unsigned char> bytes(kCodecPageSize, static_cast<unsigned char>(letter));
        // Enciphers directly with the cipher, 256 words for a page, because WriteBehind goes
        // around the codec.
        codecXxtea(reinterpret_cast<uint32_t*>(bytes.data()), kCodecPageSize / 4, key);
        WriteBehind(path, (page - 1) * kCodecPageSize, bytes);
    };
    auto letterOf = [&](sqlite3_file* file, sqlite3_int64 page) { return static_cast<char>(ReadPage(file, page)[0]); };
    for (int step : {1, -1}) {
        SCOPED_TRACE(step > 0 ? "reading up to them" : "reading down to them");
        // Gives all seven pages the series 'm' again, as the turn before has overwritten some of
        // them.
        for (sqlite3_int64 page = lockPage - 3; page <= lockPage + 3; ++page) writePage(page, 'm');
        sqlite3* db = OpenKeyed(path, "secret", SQLITE_OPEN_READWRITE);
        sqlite3_file* file = MainFile(db);
        ASSERT_NE(file, nullptr);
        // Three pages off on the side the reading comes from: lockPage - 3 for step 1, lockPage +
        // 3 for step -1.
        const sqlite3_int64 first = lockPage - 3 * step;
        EXPECT_EQ(letterOf(file, first), 'm' - 3 * step);
        EXPECT_EQ(letterOf(file, first + step), 'm' - 2 * step);  // and on, towards the lock page
        // Both are rewritten after the reading ahead, so the old letter below means a page was
        // held in memory and the new one that it was not.
        for (sqlite3_int64 page : {lockPage - step, lockPage}) writePage(page, 'M');
        EXPECT_EQ(letterOf(file, lockPage - step), 'm' - step) << "read ahead up to the lock page";
        EXPECT_EQ(letterOf(file, lockPage), 'M') << "the lock page was not read ahead";
        // The page beyond the lock page is rewritten too before its first read: seeing 'X' for
        // step 1 or 'V' for step -1 shows that reading ahead did not jump over the lock page.
        writePage(lockPage + step, 'W');
        EXPECT_EQ(letterOf(file, lockPage + step), 'W' + step) << "nor anything with it";
        sqlite3_close(db);
    }
}

// exec16 ---------------------------------------------------------------------

struct Rows {
    std::vector<std::wstring> cells;
    int calls = 0;
    int stopAfter = 0;
};

int CollectRows(void* argument, int columns, wchar_t** values, wchar_t** names) {
    Rows* rows = static_cast<Rows*>(argument);
    ++rows->calls;
    for (int i = 0; i < columns; ++i) {
        // A null values array means a result without rows and gives "-"; a null entry within the
        // array is an SQL NULL and gives "NULL".
        rows->cells.push_back(std::wstring(names[i]) + L"=" + (values ? (values[i] ? values[i] : L"NULL") : L"-"));
    }
    // Anything but 0 asks exec16 to stop.
    return rows->stopAfter && rows->calls >= rows->stopAfter;
}

TEST_F(CodecVfs, Exec16RunsEveryStatementAndCallsBackWithUtf16Text) {
    sqlite3* db = OpenKeyed(folder_.Path(L"exec.db"));
    // Names and text outside ASCII, a comment between statements and blanks after the last one:
    // the text must be split correctly and the blanks at its end must not count as an error.
    EXPECT_EQ(exec16(db, L"CREATE TABLE 表(名 TEXT, n INTEGER); -- comment\n"
                         L"INSERT INTO 表 VALUES('张三', 1);  INSERT INTO 表 VALUES(NULL, 2);  ",
                     nullptr, nullptr, nullptr),
              SQLITE_OK);
    Rows rows;
    EXPECT_EQ(exec16(db, L"SELECT 名, n FROM 表 ORDER BY n", CollectRows, &rows, nullptr), SQLITE_OK);
    std::vector<std::wstring> expected = {L"名=张三", L"n=1", L"名=NULL", L"n=2"};
    EXPECT_EQ(rows.cells, expected);

    Rows stop;
    // The table has two rows, so stopping at the first cuts off both the rest of the query and the
    // INSERT behind it.
    stop.stopAfter = 1;
    EXPECT_EQ(exec16(db, L"SELECT n FROM 表; INSERT INTO 表 VALUES('x', 3)", CollectRows, &stop, nullptr),
              SQLITE_ABORT);
    EXPECT_EQ(stop.calls, 1);
    EXPECT_EQ(storetest::QueryValue(db, "SELECT count(*) FROM 表"), 2) << "the run ended at the abort";

    // Empty results call back only when the connection asks for it.
    Rows empty;
    EXPECT_EQ(exec16(db, L"SELECT n FROM 表 WHERE n > 9", CollectRows, &empty, nullptr), SQLITE_OK);
    EXPECT_EQ(empty.calls, 0);
    EXPECT_EQ(exec16(db, L"PRAGMA empty_result_callbacks=1; SELECT n FROM 表 WHERE n > 9", CollectRows, &empty,
                     nullptr),
              SQLITE_OK);
    EXPECT_GE(empty.calls, 1);
    EXPECT_EQ(empty.cells.back(), L"n=-");

    // Starts as a pointer that is neither null nor valid, so the checks can tell whether exec16
    // has set it.
    wchar_t* message = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(exec16(db, L"INSERT INTO 表 VALUES(1,2); SELECT * FROM missing", nullptr, nullptr, &message),
              SQLITE_ERROR);
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::wstring(message).find(L"missing"), std::wstring::npos);
    // The message is the caller's to free, with SQLite's own function.
    sqlite3_free(message);
    EXPECT_EQ(storetest::QueryValue(db, "SELECT count(*) FROM 表"), 3) << "statements before the error ran";

    // Also set for a run without SQL text: success has to put null over the old value, or a caller
    // would go on to free a stale pointer.
    message = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(exec16(db, nullptr, nullptr, nullptr, &message), SQLITE_OK);
    EXPECT_EQ(message, nullptr);
    sqlite3_close(db);
}

TEST_F(CodecVfs, Exec16RecompilesOnceAfterAnotherConnectionChangedTheSchema) {
    std::wstring path = folder_.Path(L"schema.db");
    sqlite3* a = OpenKeyed(path);
    ASSERT_EQ(exec16(a, L"CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3* b = OpenKeyed(path, "secret", SQLITE_OPEN_READWRITE);
    // Changes the schema after a has already loaded its own, so what a knows of the file is out of
    // date.
    ASSERT_EQ(exec16(b, L"CREATE TABLE u(y); INSERT INTO u VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Has to succeed at the first try: the caller must not see the schema error that the outdated
    // statement runs into.
    EXPECT_EQ(exec16(a, L"INSERT INTO t VALUES(5)", nullptr, nullptr, nullptr), SQLITE_OK);
    // The connection a also sees the table that b made, so it has taken over the new schema.
    EXPECT_EQ(storetest::QueryValue(a, "SELECT count(*) FROM u"), 1);
    sqlite3_close(b);
    sqlite3_close(a);
}

}  // namespace
