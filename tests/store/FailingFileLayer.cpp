/*
 * Registers a SQLite VFS that sits between the codec and "win32" and turns chosen calls into
 * errors. LayerOpen puts the real file behind a LayerFile; after that each method forwards to it,
 * but reads, writes and syncs of the database and its journal first ask the shared State whether
 * to fail. CountAndChoose picks one call by its number, FailsForGood keeps failing reads until
 * told otherwise. Tests set that State through FailingFileLayer while SQLite's calls read it, both
 * under Locked. The root VFS and the sizes must be in place before the codec is pointed at the
 * layer.
 */
#include "FailingFileLayer.h"

#include <windows.h>

#include <cstring>

#include "store/PageCodec.h"

namespace storetest {

namespace {

using File = FailingFileLayer::File;
using Call = FailingFileLayer::Call;

// The layer's state, shared by its files. The calls come from the thread that
// runs SQLite, the arming from a test's driver thread: under a lock.
struct State {
    CRITICAL_SECTION lock;
    sqlite3_vfs* root = nullptr;  // "win32"
    File file = File::Database;
    Call call = Call::Write;
    int failAt = 0;
    // Indexed by File, then Call, in the order of their enumerators, so the two sizes must grow
    // with those enums.
    int counts[2][3] = {};
    bool failed = false;
    unsigned failingPage = 0;
    int pageReads = 0;
    bool failEveryRead = false;
    DWORD delay = 0;
    State() { InitializeCriticalSection(&lock); }
};
// The state is built on first use, so its critical section is initialised before the first Locked
// enters it. It outlives each FailingFileLayer, which is why the constructor resets the settings.
State& Shared() {
    static State state;
    return state;
}

class Locked {
public:
    Locked() { EnterCriticalSection(&Shared().lock); }
    ~Locked() { LeaveCriticalSection(&Shared().lock); }
};

// Counts the call; true when it is the one to fail.
bool CountAndChoose(File file, Call call) {
    Locked locked;
    State& s = Shared();
    // Calls are counted even when nothing is armed, so Count can tell how many calls a run makes
    // after FailNth with n = 0.
    int n = ++s.counts[static_cast<int>(file)][static_cast<int>(call)];
    // Equality makes the failure a single one: with failAt = 3 the third call fails, and the
    // fourth goes through because 4 != 3.
    if (s.failAt == 0 || s.file != file || s.call != call || n != s.failAt) return false;
    s.failed = true;
    return true;
}

// Whether a read of the file fails for good: counts the reads of the failing
// page.
bool FailsForGood(File file, int amount, sqlite3_int64 offset) {
    DWORD delay = 0;
    {
        Locked locked;
        State& s = Shared();
        // The cast comes first so the product is computed in 64 bits. With 1024-byte pages, page 3
        // covers bytes 2048 to 3071; a 4096-byte read at 0 overlaps it, since 0 < 3072 and 4096 >
        // 2048.
        const sqlite3_int64 pageStart = static_cast<sqlite3_int64>(s.failingPage) * kCodecPageSize - kCodecPageSize;
        const bool onPage = file == File::Database && s.failingPage != 0 && offset < pageStart + kCodecPageSize &&
                            offset + amount > pageStart;
        if (onPage) ++s.pageReads;
        // A read that misses the page still fails while every read is to fail, but it does not add
        // to pageReads.
        if (!onPage && !s.failEveryRead) return false;
        delay = s.delay;
    }
    // The wait comes after the lock is released, so the driver thread can still change the
    // settings or read the counts meanwhile.
    if (delay != 0) Sleep(delay);
    return true;
}

struct LayerFile {
    // Must stay the first member: SQLite passes a sqlite3_file pointer, and AsLayer casts that
    // same address to the whole struct.
    sqlite3_file base;
    sqlite3_file* real;  // the "win32" file, right behind this struct
    bool counted;        // the database or its journal
    File kind;
};
static_assert(sizeof(LayerFile) % 8 == 0, "the win32 file object follows at 8-byte alignment");

LayerFile* AsLayer(sqlite3_file* file) { return reinterpret_cast<LayerFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return AsLayer(file)->real; }

// Closes the real file and frees nothing, as both file objects lie in the one block that the
// opener provided.
int LayerClose(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }

int LayerRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    LayerFile* f = AsLayer(file);
    // The single failure is asked first. A read it takes never reaches FailsForGood, so it neither
    // waits nor counts as a read of the failing page.
    if (f->counted && CountAndChoose(f->kind, Call::Read)) return SQLITE_IOERR_READ;
    if (f->counted && FailsForGood(f->kind, amount, offset)) return SQLITE_IOERR_READ;
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int LayerWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    LayerFile* f = AsLayer(file);
    // A failing write of 1024 bytes still passes on the first 512 and reports a full disk whatever
    // that write returned; a write of one byte passes on nothing.
    if (f->counted && CountAndChoose(f->kind, Call::Write)) {
        // The part that still fitted reaches the disk.
        if (amount / 2 > 0) f->real->pMethods->xWrite(f->real, data, amount / 2, offset);
        return SQLITE_FULL;
    }
    return f->real->pMethods->xWrite(f->real, data, amount, offset);
}

int LayerTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}

int LayerSync(sqlite3_file* file, int flags) {
    LayerFile* f = AsLayer(file);
    // The sync that fails is not passed on to the real file.
    if (f->counted && CountAndChoose(f->kind, Call::Sync)) return SQLITE_IOERR_FSYNC;
    return f->real->pMethods->xSync(f->real, flags);
}

int LayerFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}

int LayerLock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }

int LayerUnlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }

int LayerCheckReservedLock(sqlite3_file* file, int* reserved) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), reserved);
}

int LayerFileControl(sqlite3_file* file, int op, void* argument) {
    return Real(file)->pMethods->xFileControl(Real(file), op, argument);
}

int LayerSectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }

int LayerDeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

// Version 1, as the codec asks for no more of the file below it.
const sqlite3_io_methods kLayerMethods = {
    1,
    LayerClose,
    LayerRead,
    LayerWrite,
    LayerTruncate,
    LayerSync,
    LayerFileSize,
    LayerLock,
    LayerUnlock,
    LayerCheckReservedLock,
    LayerFileControl,
    LayerSectorSize,
    LayerDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

sqlite3_vfs* Root() { return Shared().root; }

int LayerOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    LayerFile* f = AsLayer(file);
    // Keeps the layer's own pMethods null until the real open succeeds, so after a failure SQLite
    // has no layer method to close the file with.
    std::memset(f, 0, sizeof(*f));
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->counted = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    // Means something only where counted is set: other files, such as temporary ones, also get
    // Journal here but skip the counting.
    f->kind = flags & SQLITE_OPEN_MAIN_DB ? File::Database : File::Journal;
    int rc = Root()->xOpen(Root(), name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // A failed open can still leave the real file with methods, and then it must be closed.
        // SQLite cannot do it, as it sees only the layer's null pMethods.
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        return rc;
    }
    file->pMethods = &kLayerMethods;
    return SQLITE_OK;
}

int LayerDelete(sqlite3_vfs*, const char* name, int syncDir) { return Root()->xDelete(Root(), name, syncDir); }
int LayerAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return Root()->xAccess(Root(), name, flags, result);
}
int LayerFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return Root()->xFullPathname(Root(), name, size, out);
}
void* LayerDlOpen(sqlite3_vfs*, const char* name) { return Root()->xDlOpen(Root(), name); }
void LayerDlError(sqlite3_vfs*, int size, char* out) { Root()->xDlError(Root(), size, out); }
void (*LayerDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return Root()->xDlSym(Root(), handle, symbol);
}
void LayerDlClose(sqlite3_vfs*, void* handle) { Root()->xDlClose(Root(), handle); }
int LayerRandomness(sqlite3_vfs*, int size, char* out) { return Root()->xRandomness(Root(), size, out); }
int LayerSleep(sqlite3_vfs*, int microseconds) { return Root()->xSleep(Root(), microseconds); }
int LayerCurrentTime(sqlite3_vfs*, double* now) { return Root()->xCurrentTime(Root(), now); }
int LayerGetLastError(sqlite3_vfs*, int size, char* out) { return Root()->xGetLastError(Root(), size, out); }
int LayerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return Root()->xCurrentTimeInt64(Root(), now); }

// The initialisers go by position. Version 2 takes in xCurrentTimeInt64; the last three members
// belong to version 3.
sqlite3_vfs g_layerVfs = {
    2,
    0,  // szOsFile, set when installed
    0,  // mxPathname, set when installed
    nullptr,
    "zp-failing-layer",
    nullptr,
    LayerOpen,
    LayerDelete,
    LayerAccess,
    LayerFullPathname,
    LayerDlOpen,
    LayerDlError,
    LayerDlSym,
    LayerDlClose,
    LayerRandomness,
    LayerSleep,
    LayerCurrentTime,
    LayerGetLastError,
    LayerCurrentTimeInt64,
    nullptr, nullptr, nullptr,
};

}  // namespace

FailingFileLayer::FailingFileLayer() {
    // Each early return leaves installed_ false, which is how a test learns that its failures
    // would not take effect.
    if (codecRegisterVfs() != SQLITE_OK) return;
    sqlite3_vfs* root = sqlite3_vfs_find("win32");
    if (!root) return;
    {
        Locked locked;
        Shared().root = root;
    }
    // The opener allocates this many bytes for one file, so it must hold both objects: in a 64-bit
    // build 24 for LayerFile plus what "win32" asks for.
    g_layerVfs.szOsFile = static_cast<int>(sizeof(LayerFile)) + root->szOsFile;
    g_layerVfs.mxPathname = root->mxPathname;
    // The 0 registers the layer without making it the default VFS.
    if (sqlite3_vfs_register(&g_layerVfs, 0) != SQLITE_OK) return;
    installed_ = codecSetRootVfs(&g_layerVfs) == SQLITE_OK;
    FailNth(File::Database, Call::Write, 0);
    FailPage(0);
    FailEveryRead(false);
    DelayFailedReads(0);
}

// Undoes the constructor in reverse: the codec's root is reset before the layer is unregistered.
FailingFileLayer::~FailingFileLayer() {
    codecSetRootVfs(nullptr);
    sqlite3_vfs_unregister(&g_layerVfs);
}

// Arming, clearing the result and zeroing the counts happen under one lock, so a call on SQLite's
// thread never sees the new choice with the old counts.
void FailingFileLayer::FailNth(File file, Call call, int n) {
    Locked locked;
    State& s = Shared();
    s.file = file;
    s.call = call;
    s.failAt = n;
    s.failed = false;
    std::memset(s.counts, 0, sizeof(s.counts));
}

int FailingFileLayer::Count(File file, Call call) const {
    Locked locked;
    return Shared().counts[static_cast<int>(file)][static_cast<int>(call)];
}

bool FailingFileLayer::Failed() const {
    Locked locked;
    return Shared().failed;
}

void FailingFileLayer::FailPage(unsigned page) {
    Locked locked;
    Shared().failingPage = page;
    Shared().pageReads = 0;
}

int FailingFileLayer::PageReads() const {
    Locked locked;
    return Shared().pageReads;
}

void FailingFileLayer::FailEveryRead(bool fail) {
    Locked locked;
    Shared().failEveryRead = fail;
}

void FailingFileLayer::DelayFailedReads(unsigned milliseconds) {
    Locked locked;
    Shared().delay = milliseconds;
}

}  // namespace storetest
