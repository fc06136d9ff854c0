/*
 * Builds exact reads, forward skips and buffered bytes on File's Read and Seek, taking a count of
 * 0 or less as the end.
 */
#include "image/StreamHelpers.h"

#include <climits>

#include "foundation/File.h"

size_t ReadFully(File* stream, void* buffer, size_t n) {
    BYTE* p = static_cast<BYTE*>(buffer);
    size_t done = 0;
    while (done < n) {
        // Read returns an int, so a request is held to 1 GiB, a count that fits it.
        const size_t chunk = n - done < (1u << 30) ? n - done : (1u << 30);
        const int got = stream->Read(p + done, static_cast<unsigned>(chunk));
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void SkipBytes(File* stream, unsigned long long n) {
    if (n == 0) return;
    if (n <= static_cast<unsigned long long>(LONG_MAX) && stream->Seek(static_cast<long>(n), 1)) return;
    stream->Seek(0, 2);
}

bool StreamBytes::Fill() {
    const int got = stream_->Read(buffer_, sizeof buffer_);
    if (got <= 0) return false;
    pos_ = 0;
    len_ = got;
    return true;
}
