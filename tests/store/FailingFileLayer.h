#pragma once
// A file layer between the page cipher and the "win32" VFS that makes one
// write, sync or read of the data file or of its journal fail, as a full disk
// or a drive that went away makes WriteFile, FlushFileBuffers or ReadFile
// fail: the failing write leaves the first half of its bytes in the file.
// It also fails reads for good: every read of one page of the data file, as a
// bad sector does, or every read of the data file and its journal, as a
// drive or share that went away does. Everything else goes through to
// "win32". One at a time; while it lives every file opened through the codec
// VFS goes through it.

#include <sqlite3.h>

namespace storetest {

class FailingFileLayer {
public:
    enum class File { Database, Journal };
    enum class Call { Write, Sync, Read };

    FailingFileLayer();
    ~FailingFileLayer();
    FailingFileLayer(const FailingFileLayer&) = delete;
    FailingFileLayer& operator=(const FailingFileLayer&) = delete;

    bool Installed() const { return installed_; }

    // Counts the calls afresh and fails the n-th call of the kind (from 1) on
    // files of the kind; n = 0 fails none.
    void FailNth(File file, Call call, int n);
    // Calls of the kind counted since the last FailNth.
    int Count(File file, Call call) const;
    // Whether the call chosen has failed.
    bool Failed() const;

    // Fails every read of the data file that takes in that page (numbered
    // from 1), each time it is asked for; 0 fails none. Counts those reads
    // afresh.
    void FailPage(unsigned page);
    // Reads of that page since FailPage, all failed.
    int PageReads() const;
    // Fails every read of the data file and of its journal from now on;
    // false reads them again.
    void FailEveryRead(bool fail);
    // Each read failed for good waits that long first, as a device that no
    // longer answers makes ReadFile wait (for measuring only).
    void DelayFailedReads(unsigned milliseconds);

private:
    bool installed_ = false;
};

}  // namespace storetest
