// The file layer under SQLite: the codec VFS, named kCodecVfsName, through
// which SQLite reaches the data files.
//
// Current SQLite has no codec hooks in its pager, so the cipher sits between the
// pager and the "win32" VFS. The database file and its rollback journal are
// the only files that reach the disk: temporary files and the statement journal
// stay in memory (the build's SQLITE_TEMP_STORE=3) and any other kind is refused
// here, so that nothing of the user's data is written in clear.
//
// Write-behind. A large change writes the journal as three calls per page
// (page number, image, checksum) and then the database page after page, and
// under Wine each WriteFile costs several times the encryption of its page. So
// writes that continue one another are gathered, already enciphered, and
// reach the file in one call of up to 64 KB. Nothing is reordered: a write
// elsewhere sends what is gathered first, and it all reaches the file before
// the file is read, synced, truncated, measured, locked or unlocked, or
// closed, or handed to a file control that needs it there; the journal's
// before anything is written to its database.
//
// The error rule. SQLite has already been told that a gathered write went
// well, and it ignores what some calls return (hints among the file controls,
// xClose, mostly xUnlock). So a failed write of gathered bytes is kept on the
// file and returned by every later call whose result SQLite checks (write,
// read, sync, truncate, size, lock, the file controls that flush), until the
// file is closed. Its pager then rolls back from the journal, or leaves the
// journal hot for the next reader, as it does after any failed write; no later
// write can reach the database past a journal that lost bytes. The database
// forgets the error only when, having been told of it, SQLite lets go of the
// file entirely (the lock falls to NONE): the pager has dropped its cache
// then, and rolls the hot journal back before it reads again, so that one
// full disk does not leave the connection refusing every later change.
//
// Failed reads. SQLite keeps no page whose read failed, and a read that goes
// on past a part of the file it cannot read (a volume read past its damage)
// asks for that page again at every try; a drive or share that went away
// answers each ReadFile only after the retries of Windows and of SQLite, over
// a second. So a page of the database whose read failed stays failed, at
// once and without touching the file, until SQLite lets go of the file (the
// lock falls to NONE; it reads afresh after that), and so does the whole file
// when it did not answer at all. Which of the two a failed read is, the first
// page tells: when it still reads, the file answers and the failure is the
// page's own (a bad sector), which SQLite is told as SQLITE_CORRUPT, as it is
// told of a page that deciphers to no structure of a database; either is
// damage that a read goes on past. When not even the first page reads, the
// file cannot be read now, and SQLite is told what the read returned (an I/O
// error).

#include "store/PageCodec.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

const char kCodecVfsName[] = "zp-codec";

namespace {

enum class FileKind { Database, Journal, SuperJournal };
enum class KeyState { Awaiting, Plain, Keyed };

// SQLite allocates file objects with 8-byte alignment; the win32 file follows it.
struct CodecFile {
    sqlite3_file base;
    sqlite3_file* real;     // the "win32" file, allocated right behind this struct
    FileKind kind;
    KeyState state;         // database only
    CodecContext* codec;    // database only, owned
    CodecFile* database;    // journal only: its database file, which outlives it
    // The journal's last page image, for the checksum that follows it.
    bool haveImage;
    sqlite3_int64 imageOffset;
    int imageLength;
    uint32_t plainSum;
    uint32_t cipherSum;
    // Database only: ciphertext read ahead of the pager (see ReadCipher).
    unsigned char* ahead;       // kReadAheadSize bytes once needed, else null
    sqlite3_int64 aheadStart;     // file offset of ahead[0]
    int aheadLength;              // whole pages held; 0 when dropped
    sqlite3_int64 lastReadStart;  // the pager's last read of the file; -1 after a drop
    sqlite3_int64 lastReadEnd;
    // Bytes written to the file, in order, that have not yet reached it (see
    // WriteBehind).
    unsigned char* behind;      // kWriteBehindSize bytes once needed, else null
    sqlite3_int64 behindStart;  // file offset of behind[0]
    int behindLength;
    int behindError;            // what the failed write of gathered bytes returned, else SQLITE_OK
    bool behindErrorTold;       // SQLite has had it from a call whose result it checks
    CodecFile* journal;  // database only: its open rollback journal, else null
    // Database only: reads that failed since SQLite last let go of the file
    // (see ReadFailed).
    unsigned* failedPages;   // pages, numbered from 1, that did not read
    int failedCount;
    int failedCapacity;
    int unanswered;          // what a read returned when the file did not answer, else SQLITE_OK
    bool readFailed;         // any read failed: no read-ahead, which would take in such a page again
};
static_assert(sizeof(CodecFile) % 8 == 0, "the win32 file object follows at 8-byte alignment");

KeyState StateOf(const CodecFile* f) {
    if (f->kind == FileKind::Database) return f->state;
    if (f->kind == FileKind::Journal) return f->database->state;
    return KeyState::Plain;
}

CodecContext* CodecOf(CodecFile* f) {
    return f->kind == FileKind::Database ? f->codec : f->database->codec;
}

// SQLite's journal checksum samples the bytes of a page image at every 200th
// offset counted down from its end. The earlier builds summed the ciphertext, so
// the stored checksum is moved by the difference between the two sums.
uint32_t SampleSum(const unsigned char* image, int length) {
    uint32_t sum = 0;
    for (int i = length - 200; i > 0; i -= 200) sum += image[i];
    return sum;
}

uint32_t GetBig32(const void* p) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

void PutBig32(void* p, uint32_t v) {
    unsigned char* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

// Page images of the rollback journal follow a 4-byte page number behind a
// header of a whole number of sectors, and records are 8 + page size long, so
// an image always starts 4 bytes past a multiple of 8; header fields and page
// numbers never do.
bool IsJournalImage(int amount, sqlite3_int64 offset) {
    return amount > 0 && amount % kCodecPageSize == 0 && offset % 8 == 4;
}

// Page 1 decides the file's format. A header that would turn the file to WAL
// (whose log would bypass the cipher) or away from 1024-byte pages without
// reserved bytes is not written.
bool AcceptablePageOne(const unsigned char* page) {
    static const char kMagic[16] = "SQLite format 3";
    if (std::memcmp(page, kMagic, 16) != 0) return true;  // not a header at all
    unsigned pageSize = page[16] << 8 | page[17] << 16;
    return pageSize == kCodecPageSize && page[18] == 1 && page[19] == 1 && page[20] == 0;
}

// Decrypts whole blocks read into buffer from blockOffset; on a short read only
// the blocks that lie wholly inside the file are deciphered, the rest is zero.
int DecryptBlocks(CodecFile* f, unsigned char* buffer, int length, sqlite3_int64 blockOffset,
                  int readResult, sqlite3_int64* validEnd) {
    *validEnd = blockOffset + length;
    int blocks = length / kCodecPageSize;
    if (readResult == SQLITE_IOERR_SHORT_READ) {
        sqlite3_int64 size = 0;
        int rc = f->real->pMethods->xFileSize(f->real, &size);
        if (rc != SQLITE_OK) return rc;
        sqlite3_int64 whole = size / kCodecPageSize * kCodecPageSize;
        if (whole < blockOffset) whole = blockOffset;
        if (whole > *validEnd) whole = *validEnd;
        *validEnd = whole;
        blocks = static_cast<int>((whole - blockOffset) / kCodecPageSize);
        std::memset(buffer + (whole - blockOffset), 0,
                    static_cast<size_t>(blockOffset + length - whole));
    } else if (readResult != SQLITE_OK) {
        return readResult;
    }
    for (int i = 0; i < blocks; ++i) {
        codecTransformPage(f->codec, buffer + i * kCodecPageSize,
                           static_cast<unsigned>(blockOffset / kCodecPageSize) + i + 1,
                           kCodecReadDatabase);
    }
    return SQLITE_OK;
}

// A buffer on the stack for the small slices SQLite reads from the header, on
// the heap for anything larger.
class BlockBuffer {
public:
    explicit BlockBuffer(sqlite3_int64 size)
        : data_(size <= static_cast<sqlite3_int64>(sizeof(local_))
                    ? local_
                    : static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)))),
          size_(static_cast<size_t>(size)) {}
    ~BlockBuffer() {
        if (data_) SecureZeroMemory(data_, size_);
        if (data_ != local_) sqlite3_free(data_);
    }
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    unsigned char* get() { return data_; }

private:
    unsigned char local_[2 * kCodecPageSize];
    unsigned char* data_;
    size_t size_;
};

// Read-ahead. A volume is loaded by reading its table page after page, and
// under Wine each ReadFile costs far more than copying a page; so when the
// pager asks for a page a little after the last one it read (or, as SQLite's
// check of the file walks a b-tree from its last child, a little before), the
// next 64 KB of ciphertext in that direction come in one call and the pages
// in them are copied from there. Only ciphertext is held, deciphered into the
// pager's buffer as a direct read would be. It is dropped whenever the file
// may have changed behind it: on every write or truncation through this
// handle, and when the lock falls to SHARED or NONE or is taken afresh at
// SHARED, since other connections write only while this one holds no SHARED
// lock.
constexpr int kReadAheadSize = 64 * 1024;
// SQLite's lock bytes (PENDING_BYTE and what follows, within one page here),
// which its pager never reads. Windows locks them against other handles, so a
// read across them may fail while another connection holds a lock.
constexpr sqlite3_int64 kLockBytes = 0x40000000;
constexpr sqlite3_int64 kLockPageEnd = kLockBytes + kCodecPageSize;

void DropReadAhead(CodecFile* f) {
    f->aheadLength = 0;
    f->lastReadStart = -1;
    f->lastReadEnd = -1;
}

// Fills the read-ahead with the window that starts at offset (forward) or
// ends at end (backward), short of the lock page; false when it cannot hold
// [offset, end).
bool FillReadAhead(CodecFile* f, sqlite3_int64 offset, sqlite3_int64 end, bool forward) {
    sqlite3_int64 start = forward ? offset : std::max<sqlite3_int64>(0, end - kReadAheadSize);
    sqlite3_int64 stop = forward ? offset + kReadAheadSize : end;
    if (start < kLockBytes && stop > kLockBytes) {
        if (forward) {
            stop = kLockBytes;
        } else {
            start = kLockPageEnd;
        }
    }
    if (start < kLockPageEnd && stop > kLockBytes) return false;  // the request itself lies there
    if (start > offset || stop < end) return false;
    if (!f->ahead) {
        f->ahead = static_cast<unsigned char*>(sqlite3_malloc(kReadAheadSize));
        if (!f->ahead) return false;
    }
    f->aheadLength = 0;  // the read below overwrites what was held
    int length = static_cast<int>(stop - start);
    int rc = f->real->pMethods->xRead(f->real, f->ahead, length, start);
    if (rc == SQLITE_IOERR_SHORT_READ) {
        // Past the end of the file: keep the whole pages that are in it.
        sqlite3_int64 size = 0;
        if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK) return false;
        length = size <= start ? 0 : static_cast<int>(std::min(size, stop) - start);
        length = length / kCodecPageSize * kCodecPageSize;
    } else if (rc != SQLITE_OK) {
        f->readFailed = true;
        return false;
    }
    f->aheadStart = start;
    f->aheadLength = length;
    return start + length >= end;
}

// Reads whole pages of ciphertext of the database, from the read-ahead when
// it holds them; results as the "win32" file's xRead.
int ReadCipher(CodecFile* f, unsigned char* out, int amount, sqlite3_int64 offset) {
    const sqlite3_int64 end = offset + amount;
    const bool after = f->lastReadEnd >= 0 && offset >= f->lastReadEnd && offset - f->lastReadEnd < kReadAheadSize;
    const bool before = f->lastReadStart >= 0 && end <= f->lastReadStart && f->lastReadStart - end < kReadAheadSize;
    f->lastReadStart = offset;
    f->lastReadEnd = end;
    const bool held = f->aheadLength > 0 && offset >= f->aheadStart && end <= f->aheadStart + f->aheadLength;
    if (held ||
        ((after || before) && amount < kReadAheadSize && !f->readFailed && FillReadAhead(f, offset, end, after))) {
        std::memcpy(out, f->ahead + (offset - f->aheadStart), static_cast<size_t>(amount));
        return SQLITE_OK;
    }
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

// Failed reads: see the top of this file.
bool HoldsFailedPage(const CodecFile* f, sqlite3_int64 first, sqlite3_int64 end) {
    for (int i = 0; i < f->failedCount; ++i) {
        const sqlite3_int64 page = static_cast<sqlite3_int64>(f->failedPages[i] - 1) * kCodecPageSize;
        if (page >= first && page < end) return true;
    }
    return false;
}

// The blocks [first, end) read from the file failed with rc: what SQLite is
// told, and remembered until the lock falls to NONE.
int ReadFailed(CodecFile* f, sqlite3_int64 first, sqlite3_int64 end, int rc) {
    f->readFailed = true;
    if (first >= kCodecPageSize) {
        unsigned char probe[kCodecPageSize];
        const int answered = f->real->pMethods->xRead(f->real, probe, kCodecPageSize, 0);
        SecureZeroMemory(probe, sizeof(probe));
        if (answered == SQLITE_OK || answered == SQLITE_IOERR_SHORT_READ) {
            const int pages = static_cast<int>((end - first) / kCodecPageSize);
            if (f->failedCount + pages > f->failedCapacity) {
                const int capacity = std::max(16, 2 * (f->failedCount + pages));
                auto* grown = static_cast<unsigned*>(
                    sqlite3_realloc64(f->failedPages, static_cast<sqlite3_uint64>(capacity) * sizeof(unsigned)));
                // Without the room it is read again the next time: slower, no less right.
                if (!grown) return SQLITE_CORRUPT;
                f->failedPages = grown;
                f->failedCapacity = capacity;
            }
            for (int i = 0; i < pages; ++i)
                f->failedPages[f->failedCount++] = static_cast<unsigned>(first / kCodecPageSize) + i + 1;
            return SQLITE_CORRUPT;
        }
    }
    f->unanswered = rc;
    return rc;
}

// A write puts new bytes in place of a page that did not read.
void ForgetFailedPages(CodecFile* f, sqlite3_int64 first, sqlite3_int64 end) {
    for (int i = 0; i < f->failedCount;) {
        const sqlite3_int64 page = static_cast<sqlite3_int64>(f->failedPages[i] - 1) * kCodecPageSize;
        if (page >= first && page < end) {
            f->failedPages[i] = f->failedPages[--f->failedCount];
        } else {
            ++i;
        }
    }
}

void ForgetFailedReads(CodecFile* f) {
    f->failedCount = 0;
    f->unanswered = SQLITE_OK;
    f->readFailed = false;
}

// Reads the blocks [first, end) into buffer and deciphers them; results as
// the "win32" file's xRead, but for the failed reads above.
int ReadBlocks(CodecFile* f, unsigned char* buffer, sqlite3_int64 first, sqlite3_int64 end, sqlite3_int64* validEnd) {
    const int length = static_cast<int>(end - first);
    int rc = f->unanswered;
    if (rc == SQLITE_OK && HoldsFailedPage(f, first, end)) rc = SQLITE_CORRUPT;
    if (rc == SQLITE_OK) {
        rc = ReadCipher(f, buffer, length, first);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) rc = ReadFailed(f, first, end, rc);
    }
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
        std::memset(buffer, 0, static_cast<size_t>(length));
        return rc;
    }
    return DecryptBlocks(f, buffer, length, first, rc, validEnd);
}

int ReadDatabase(CodecFile* f, void* out, int amount, sqlite3_int64 offset) {
    sqlite3_int64 validEnd;
    if (offset % kCodecPageSize == 0 && amount % kCodecPageSize == 0) {
        // The pager's whole pages: deciphered in place in its own buffer.
        int rc = ReadBlocks(f, static_cast<unsigned char*>(out), offset, offset + amount, &validEnd);
        if (rc != SQLITE_OK) return rc;
        return validEnd < offset + amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
    }
    // A slice of the header (100 bytes at 0, 16 bytes at 24): decrypt the
    // enclosing blocks and copy the slice out.
    sqlite3_int64 first = offset / kCodecPageSize * kCodecPageSize;
    sqlite3_int64 end = (offset + amount + kCodecPageSize - 1) / kCodecPageSize * kCodecPageSize;
    BlockBuffer blocks(end - first);
    if (!blocks.get()) return SQLITE_IOERR_NOMEM;
    int rc = ReadBlocks(f, blocks.get(), first, end, &validEnd);
    if (rc != SQLITE_OK) {
        std::memset(out, 0, static_cast<size_t>(amount));
        return rc;
    }
    std::memcpy(out, blocks.get() + (offset - first), static_cast<size_t>(amount));
    return validEnd < offset + amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

// Write-behind and its error rule: see the top of this file.
constexpr int kWriteBehindSize = 64 * 1024;

// checked: the result reaches SQLite through a call it checks.
int FlushBehind(CodecFile* f, bool checked = true) {
    if (f->behindError == SQLITE_OK && f->behindLength > 0) {
        const int length = f->behindLength;
        f->behindLength = 0;
        f->behindError = f->real->pMethods->xWrite(f->real, f->behind, length, f->behindStart);
    }
    if (checked && f->behindError != SQLITE_OK) f->behindErrorTold = true;
    return f->behindError;
}

// Everything gathered for the file and, for a database, for its journal.
int FlushAll(CodecFile* f, bool checked = true) {
    int rc = f->journal ? FlushBehind(f->journal, checked) : SQLITE_OK;
    int own = FlushBehind(f, checked);
    return rc != SQLITE_OK ? rc : own;
}

int WriteBehind(CodecFile* f, const void* data, int amount, sqlite3_int64 offset) {
    if (f->behindLength > 0 &&
        (offset != f->behindStart + f->behindLength || f->behindLength + amount > kWriteBehindSize)) {
        int rc = FlushBehind(f);
        if (rc != SQLITE_OK) return rc;
    }
    if (amount > kWriteBehindSize) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    if (!f->behind) {
        f->behind = static_cast<unsigned char*>(sqlite3_malloc(kWriteBehindSize));
        if (!f->behind) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    }
    if (f->behindLength == 0) f->behindStart = offset;
    std::memcpy(f->behind + f->behindLength, data, static_cast<size_t>(amount));
    f->behindLength += amount;
    return SQLITE_OK;
}

// Encrypts whole blocks of plain text into a copy and writes the copy; SQLite's
// own buffer is never touched.
int WriteBlocks(CodecFile* f, const unsigned char* plain, int amount, sqlite3_int64 offset) {
    if (offset == 0 && !AcceptablePageOne(plain)) return SQLITE_IOERR_WRITE;
    unsigned firstPage = static_cast<unsigned>(offset / kCodecPageSize) + 1;
    if (amount == kCodecPageSize) {
        void* cipher = codecTransformPage(f->codec, const_cast<unsigned char*>(plain), firstPage,
                                          kCodecWriteDatabase);
        return WriteBehind(f, cipher, amount, offset);
    }
    BlockBuffer copy(amount);
    if (!copy.get()) return SQLITE_IOERR_NOMEM;
    for (int i = 0; i < amount; i += kCodecPageSize) {
        void* cipher = codecTransformPage(f->codec, const_cast<unsigned char*>(plain + i),
                                          firstPage + i / kCodecPageSize, kCodecWriteDatabase);
        std::memcpy(copy.get() + i, cipher, kCodecPageSize);
    }
    return WriteBehind(f, copy.get(), amount, offset);
}

int WriteDatabase(CodecFile* f, const void* data, int amount, sqlite3_int64 offset) {
    ForgetFailedPages(f, offset / kCodecPageSize * kCodecPageSize, offset + amount);
    if (offset % kCodecPageSize == 0 && amount % kCodecPageSize == 0) {
        return WriteBlocks(f, static_cast<const unsigned char*>(data), amount, offset);
    }
    // SQLite writes the database only in whole pages; anything else is merged
    // into the enclosing blocks, as the file holds them with what is gathered.
    int rc = FlushBehind(f);
    if (rc != SQLITE_OK) return rc;
    sqlite3_int64 first = offset / kCodecPageSize * kCodecPageSize;
    sqlite3_int64 end = (offset + amount + kCodecPageSize - 1) / kCodecPageSize * kCodecPageSize;
    BlockBuffer blocks(end - first);
    if (!blocks.get()) return SQLITE_IOERR_NOMEM;
    rc = ReadDatabase(f, blocks.get(), static_cast<int>(end - first), first);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    std::memcpy(blocks.get() + (offset - first), data, static_cast<size_t>(amount));
    return WriteBlocks(f, blocks.get(), static_cast<int>(end - first), first);
}

int ReadJournal(CodecFile* f, void* out, int amount, sqlite3_int64 offset) {
    bool checksum = amount == 4 && f->haveImage && offset == f->imageOffset + f->imageLength;
    bool image = IsJournalImage(amount, offset);
    f->haveImage = false;
    int rc = f->real->pMethods->xRead(f->real, out, amount, offset);
    if (image) {
        unsigned char* bytes = static_cast<unsigned char*>(out);
        if (rc != SQLITE_OK) {
            if (rc == SQLITE_IOERR_SHORT_READ) std::memset(out, 0, static_cast<size_t>(amount));
            return rc;
        }
        f->cipherSum = SampleSum(bytes, amount);
        for (int i = 0; i < amount; i += kCodecPageSize) {
            codecTransformPage(CodecOf(f), bytes + i, 0, kCodecReadJournal);
        }
        f->plainSum = SampleSum(bytes, amount);
        f->haveImage = true;
        f->imageOffset = offset;
        f->imageLength = amount;
    } else if (checksum && rc == SQLITE_OK) {
        PutBig32(out, GetBig32(out) - f->cipherSum + f->plainSum);
    }
    return rc;
}

int WriteJournal(CodecFile* f, const void* data, int amount, sqlite3_int64 offset) {
    bool checksum = amount == 4 && f->haveImage && offset == f->imageOffset + f->imageLength;
    f->haveImage = false;
    if (checksum) {
        unsigned char stored[4];
        PutBig32(stored, GetBig32(data) - f->plainSum + f->cipherSum);
        return WriteBehind(f, stored, 4, offset);
    }
    if (!IsJournalImage(amount, offset)) return WriteBehind(f, data, amount, offset);
    const unsigned char* plain = static_cast<const unsigned char*>(data);
    BlockBuffer copy(amount);
    if (!copy.get()) return SQLITE_IOERR_NOMEM;
    for (int i = 0; i < amount; i += kCodecPageSize) {
        void* cipher = codecTransformPage(CodecOf(f), const_cast<unsigned char*>(plain + i), 0,
                                          kCodecWriteJournal);
        std::memcpy(copy.get() + i, cipher, kCodecPageSize);
    }
    int rc = WriteBehind(f, copy.get(), amount, offset);
    if (rc == SQLITE_OK) {
        f->plainSum = SampleSum(plain, amount);
        f->cipherSum = SampleSum(copy.get(), amount);
        f->haveImage = true;
        f->imageOffset = offset;
        f->imageLength = amount;
    }
    return rc;
}

// io methods -----------------------------------------------------------------

CodecFile* AsCodec(sqlite3_file* file) { return reinterpret_cast<CodecFile*>(file); }

int CodecClose(sqlite3_file* file) {
    CodecFile* f = AsCodec(file);
    int rc = FlushAll(f, false);
    if (f->kind == FileKind::Journal && f->database->journal == f) f->database->journal = nullptr;
    sqlite3_free(f->behind);
    f->behind = nullptr;
    int closed = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    if (rc == SQLITE_OK) rc = closed;
    if (f->kind == FileKind::Database) codecFree(f->codec);
    f->codec = nullptr;
    sqlite3_free(f->ahead);
    f->ahead = nullptr;
    sqlite3_free(f->failedPages);
    f->failedPages = nullptr;
    return rc;
}

int CodecRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    CodecFile* f = AsCodec(file);
    int flushed = FlushBehind(f);
    if (flushed != SQLITE_OK) return flushed;
    switch (StateOf(f)) {
    case KeyState::Awaiting:
        // Before its key a file shows nothing, neither cipher nor clear text.
        std::memset(out, 0, static_cast<size_t>(amount));
        return SQLITE_IOERR_SHORT_READ;
    case KeyState::Plain:
        return f->real->pMethods->xRead(f->real, out, amount, offset);
    case KeyState::Keyed:
        break;
    }
    return f->kind == FileKind::Database ? ReadDatabase(f, out, amount, offset)
                                         : ReadJournal(f, out, amount, offset);
}

int CodecWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    CodecFile* f = AsCodec(file);
    DropReadAhead(f);
    if (f->behindError != SQLITE_OK) {
        f->behindErrorTold = true;
        return f->behindError;
    }
    if (f->journal) {
        int rc = FlushBehind(f->journal);
        if (rc != SQLITE_OK) return rc;
    }
    switch (StateOf(f)) {
    case KeyState::Awaiting:
        return SQLITE_IOERR_WRITE;
    case KeyState::Plain:
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    case KeyState::Keyed:
        break;
    }
    return f->kind == FileKind::Database ? WriteDatabase(f, data, amount, offset)
                                         : WriteJournal(f, data, amount, offset);
}

int CodecTruncate(sqlite3_file* file, sqlite3_int64 size) {
    DropReadAhead(AsCodec(file));
    int rc = FlushAll(AsCodec(file));
    if (rc != SQLITE_OK) return rc;
    sqlite3_file* real = AsCodec(file)->real;
    return real->pMethods->xTruncate(real, size);
}

int CodecSync(sqlite3_file* file, int flags) {
    int rc = FlushAll(AsCodec(file));
    if (rc != SQLITE_OK) return rc;
    sqlite3_file* real = AsCodec(file)->real;
    return real->pMethods->xSync(real, flags);
}

int CodecFileSize(sqlite3_file* file, sqlite3_int64* size) {
    int rc = FlushBehind(AsCodec(file));
    if (rc != SQLITE_OK) return rc;
    sqlite3_file* real = AsCodec(file)->real;
    return real->pMethods->xFileSize(real, size);
}

int CodecLock(sqlite3_file* file, int level) {
    if (level <= SQLITE_LOCK_SHARED) DropReadAhead(AsCodec(file));
    int rc = FlushAll(AsCodec(file));
    if (rc != SQLITE_OK) return rc;
    sqlite3_file* real = AsCodec(file)->real;
    return real->pMethods->xLock(real, level);
}

int CodecUnlock(sqlite3_file* file, int level) {
    CodecFile* f = AsCodec(file);
    if (level <= SQLITE_LOCK_SHARED) DropReadAhead(f);
    int rc = FlushAll(f, false);
    int unlocked = f->real->pMethods->xUnlock(f->real, level);
    if (level == SQLITE_LOCK_NONE && f->behindErrorTold) {
        f->behindError = SQLITE_OK;
        f->behindErrorTold = false;
    }
    if (level == SQLITE_LOCK_NONE) ForgetFailedReads(f);
    return rc != SQLITE_OK ? rc : unlocked;
}

int CodecCheckReservedLock(sqlite3_file* file, int* reserved) {
    sqlite3_file* real = AsCodec(file)->real;
    return real->pMethods->xCheckReservedLock(real, reserved);
}

bool IsKeyPragma(const char* name) {
    static const char* const kNames[] = {"key", "rekey", "hexkey", "hexrekey", "textkey", "textrekey"};
    for (const char* k : kNames) {
        if (sqlite3_stricmp(name, k) == 0) return true;
    }
    return false;
}

// Controls that only inform the file layer, or ask about it and not about the
// file's contents, go by without what is gathered; SQLite sends several of
// them as hints (the size hint before every batch of pages it writes) and
// throws their result away. Any other control, SQLITE_FCNTL_SYNC first of
// all, may sync, measure or hand out the file and gets it whole.
bool NeedsGatheredBytes(int op) {
    switch (op) {
    case SQLITE_FCNTL_SIZE_HINT:
    case SQLITE_FCNTL_CHUNK_SIZE:
    case SQLITE_FCNTL_BUSYHANDLER:
    case SQLITE_FCNTL_MMAP_SIZE:
    case SQLITE_FCNTL_PRAGMA:
    case SQLITE_FCNTL_LOCKSTATE:
    case SQLITE_FCNTL_VFSNAME:
    case SQLITE_FCNTL_VFS_POINTER:
    case SQLITE_FCNTL_TEMPFILENAME:
    case SQLITE_FCNTL_PERSIST_WAL:
    case SQLITE_FCNTL_POWERSAFE_OVERWRITE:
    case SQLITE_FCNTL_WIN32_AV_RETRY:
    case SQLITE_FCNTL_SYNC_OMITTED:
    case SQLITE_FCNTL_LOCK_TIMEOUT:
        return false;
    default:
        return true;
    }
}

int CodecFileControl(sqlite3_file* file, int op, void* argument) {
    CodecFile* f = AsCodec(file);
    if (op == kCodecFileControlKey) {
        if (f->kind != FileKind::Database || f->state != KeyState::Awaiting) return SQLITE_MISUSE;
        const CodecKeyRequest* request = static_cast<const CodecKeyRequest*>(argument);
        if (!request->key) {
            f->state = KeyState::Plain;
            return SQLITE_OK;
        }
        auto* key = static_cast<unsigned char*>(sqlite3_malloc(kCodecKeySize));
        if (!key) return SQLITE_NOMEM;
        std::memcpy(key, request->key, kCodecKeySize);
        f->codec = codecNew(key);
        if (!f->codec) {
            SecureZeroMemory(key, kCodecKeySize);
            sqlite3_free(key);
            return SQLITE_NOMEM;
        }
        f->state = KeyState::Keyed;
        return SQLITE_OK;
    }
    if (op == SQLITE_FCNTL_PRAGMA) {
        // The pass phrase is set by the program alone, never through SQL; a
        // silently ignored PRAGMA rekey would look like a change of key.
        char** pragma = static_cast<char**>(argument);
        if (pragma[1] && IsKeyPragma(pragma[1])) {
            pragma[0] = sqlite3_mprintf("the data file's key cannot be set or changed by SQL");
            return SQLITE_ERROR;
        }
    }
    if (NeedsGatheredBytes(op)) {
        int rc = FlushAll(f);
        if (rc != SQLITE_OK) return rc;
    }
    return f->real->pMethods->xFileControl(f->real, op, argument);
}

int CodecSectorSize(sqlite3_file* file) {
    sqlite3_file* real = AsCodec(file)->real;
    return real->pMethods->xSectorSize(real);
}

int CodecDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* real = AsCodec(file)->real;
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1: no shared memory (no WAL index) and no memory mapping, either of
// which would let pages past the cipher.
const sqlite3_io_methods kCodecMethods = {
    1,
    CodecClose,
    CodecRead,
    CodecWrite,
    CodecTruncate,
    CodecSync,
    CodecFileSize,
    CodecLock,
    CodecUnlock,
    CodecCheckReservedLock,
    CodecFileControl,
    CodecSectorSize,
    CodecDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// vfs methods ------------------------------------------------------------------

int CodecOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    CodecFile* f = AsCodec(file);
    std::memset(f, 0, sizeof(*f));
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    DropReadAhead(f);

    if (flags & SQLITE_OPEN_MAIN_DB) {
        f->kind = FileKind::Database;
        f->state = KeyState::Awaiting;
    } else if (flags & SQLITE_OPEN_MAIN_JOURNAL) {
        sqlite3_file* database = sqlite3_database_file_object(name);
        if (!database || database->pMethods != &kCodecMethods) return SQLITE_CANTOPEN;
        f->kind = FileKind::Journal;
        f->database = AsCodec(database);
    } else if (flags & SQLITE_OPEN_SUPER_JOURNAL) {
        f->kind = FileKind::SuperJournal;  // holds only the names of journals
    } else {
        return SQLITE_CANTOPEN;  // temporary files must stay in memory
    }

    int rc = root->xOpen(root, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        return rc;
    }
    file->pMethods = &kCodecMethods;
    if (f->kind == FileKind::Journal) f->database->journal = f;
    return SQLITE_OK;
}

int CodecDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xDelete(root, name, syncDir);
}

int CodecAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xAccess(root, name, flags, result);
}

int CodecFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xFullPathname(root, name, size, out);
}

void* CodecDlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xDlOpen(root, name);
}

void CodecDlError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    root->xDlError(root, size, out);
}

void (*CodecDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xDlSym(root, handle, symbol);
}

void CodecDlClose(sqlite3_vfs* vfs, void* handle) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    root->xDlClose(root, handle);
}

int CodecRandomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xRandomness(root, size, out);
}

int CodecSleep(sqlite3_vfs* vfs, int microseconds) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xSleep(root, microseconds);
}

int CodecCurrentTime(sqlite3_vfs* vfs, double* now) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xCurrentTime(root, now);
}

int CodecGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xGetLastError(root, size, out);
}

int CodecCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    sqlite3_vfs* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xCurrentTimeInt64(root, now);
}

sqlite3_vfs g_codecVfs = {
    2,
    0,  // szOsFile, set at registration
    0,  // mxPathname, set at registration
    nullptr,
    kCodecVfsName,
    nullptr,  // pAppData: the "win32" VFS
    CodecOpen,
    CodecDelete,
    CodecAccess,
    CodecFullPathname,
    CodecDlOpen,
    CodecDlError,
    CodecDlSym,
    CodecDlClose,
    CodecRandomness,
    CodecSleep,
    CodecCurrentTime,
    CodecGetLastError,
    CodecCurrentTimeInt64,
    nullptr, nullptr, nullptr,
};

int SendKey(sqlite3* db, const unsigned char* key) {
    if (!db) return SQLITE_MISUSE;
    CodecKeyRequest request = {key};
    sqlite3_file* file = nullptr;
    // The request must reach this VFS's file: another VFS would ignore it and
    // the file would be read and written in clear.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        file->pMethods != &kCodecMethods) {
        return SQLITE_MISUSE;
    }
    return sqlite3_file_control(db, "main", kCodecFileControlKey, &request);
}

void PutOver(sqlite3_vfs* root) {
    g_codecVfs.pAppData = root;
    g_codecVfs.szOsFile = static_cast<int>(sizeof(CodecFile)) + root->szOsFile;
    g_codecVfs.mxPathname = root->mxPathname;
}

}  // namespace

int codecRegisterVfs() {
    int rc = sqlite3_initialize();
    if (rc != SQLITE_OK) return rc;
    // sqlite3_shutdown leaves the list of VFSes alone, but the "win32" VFS comes
    // back as the default one; this VFS is only ever asked for by name.
    if (sqlite3_vfs_find(kCodecVfsName) == &g_codecVfs) return SQLITE_OK;
    sqlite3_vfs* root = sqlite3_vfs_find("win32");
    if (!root) return SQLITE_ERROR;
    PutOver(root);
    return sqlite3_vfs_register(&g_codecVfs, 0);
}

int codecSetRootVfs(sqlite3_vfs* root) {
    int rc = codecRegisterVfs();
    if (rc != SQLITE_OK) return rc;
    if (!root) root = sqlite3_vfs_find("win32");
    if (!root || root == &g_codecVfs) return SQLITE_MISUSE;
    PutOver(root);
    return SQLITE_OK;
}

int open16WithFlags(const wchar_t* path, sqlite3** db, int flags) {
    *db = nullptr;
    int rc = codecRegisterVfs();
    if (rc != SQLITE_OK) return rc;
    if (!path) path = L"";
    int length = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return SQLITE_CANTOPEN;
    char* utf8 = static_cast<char*>(sqlite3_malloc(length));
    if (!utf8) return SQLITE_NOMEM;
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, length, nullptr, nullptr);
    rc = sqlite3_open_v2(utf8, db, flags, kCodecVfsName);
    sqlite3_free(utf8);
    // As sqlite3_open16 does: a new file stores its text as UTF-16. This reads
    // nothing, so it may come before the key.
    if (rc == SQLITE_OK) sqlite3_exec(*db, "PRAGMA encoding='UTF-16'", nullptr, nullptr, nullptr);
    return rc;
}

int codecKey(sqlite3* db, const void* passPhrase, int length) {
    unsigned char* key = codecDeriveKey(passPhrase, length);
    if (!key) return passPhrase && length > 0 ? SQLITE_NOMEM : SQLITE_MISUSE;
    int rc = SendKey(db, key);
    SecureZeroMemory(key, kCodecKeySize);
    sqlite3_free(key);
    if (rc != SQLITE_OK) return rc;
    // A new file takes 1024-byte pages; on an existing one this changes nothing.
    return sqlite3_exec(db, "PRAGMA page_size=1024", nullptr, nullptr, nullptr);
}

int codecKeyPlain(sqlite3* db) {
    int rc = SendKey(db, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_exec(db, "PRAGMA page_size=1024", nullptr, nullptr, nullptr);
}
