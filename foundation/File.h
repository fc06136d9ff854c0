#pragma once
// Byte streams for the image codecs and the theme engine: File over a Win32
// file handle, MemoryFile over a block of memory. Failures come back as false
// or -1 and leave the stream as it was.

#include <windows.h>

class File {
public:
    File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    virtual void Close();
    virtual bool OpenRead(const wchar_t* path);
    // Bytes read, 0 at the end of the file, -1 on failure or when closed.
    virtual int Read(void* buffer, unsigned n);
    // origin 0 from the start, 1 from the current position, 2 from the end.
    virtual bool Seek(long offset, int origin);
    virtual DWORD Tell();
    virtual bool OpenWrite(const wchar_t* path, bool append);
    virtual int Write(const void* buffer, unsigned n);
    virtual bool Flush();
    virtual ~File();

    // Low 32 bits of the file's size; 0xFFFFFFFF when closed.
    DWORD Size();

    HANDLE handle;   // INVALID_HANDLE_VALUE when closed
    int mode;        // 1 opened for reading, 0 for writing or never opened
};

// A stream over memory. Mode 1 reads a caller's block, which must outlive the
// stream and is never changed or freed by it; mode 0 writes into a block of
// its own that grows as needed and is freed on close unless handed over.
class MemoryFile : public File {
public:
    MemoryFile();

    void Close() override;
    // Bytes read; -1 at the end of the data (a File gives 0 there).
    int Read(void* buffer, unsigned n) override;
    // Only a caller's block can be repositioned, within 0..size.
    bool Seek(long offset, int origin) override;
    DWORD Tell() override;
    int Write(const void* buffer, unsigned n) override;
    bool Flush() override;
    ~MemoryFile() override;

    virtual bool Attach(const void* block, unsigned n);
    virtual bool CreateEmpty();

    unsigned Size() const { return size; }
    // Hands the written block to the caller, who frees it with free(); null
    // for a stream over a caller's block, which was never the stream's to give.
    void* Detach();

    BYTE* data;
    unsigned size;
    unsigned position;
};
