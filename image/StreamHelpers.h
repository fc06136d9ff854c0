#pragma once
// Stream helpers shared by the image readers (internal to image/).

#include <windows.h>

class File;

// Reads until n bytes arrived or the stream yields no more; the count read.
size_t ReadFully(File* stream, void* buffer, size_t n);

// Moves the stream on by n bytes; a stream that cannot go that far is left at
// its end, so that later reads find nothing rather than the wrong bytes.
void SkipBytes(File* stream, unsigned long long n);

// Byte-at-a-time reading through a small buffer, for run-length data.
class StreamBytes {
public:
    explicit StreamBytes(File* stream) : stream_(stream) {}
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;

    bool Next(BYTE& value) {
        if (pos_ == len_ && !Fill()) return false;
        value = buffer_[pos_++];
        return true;
    }

private:
    bool Fill();

    File* stream_;
    BYTE buffer_[4096];
    int pos_ = 0;
    int len_ = 0;
};
