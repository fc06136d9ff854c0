#include "foundation/MappedTextFile.h"

#include "foundation/Path.h"

bool MappedTextFile::Open(const wchar_t* path) {
    DWORD size = 0;
    const BYTE* mapped = static_cast<const BYTE*>(MapFileReadOnly(path, &size));
    if (!mapped) return false;
    Close();
    view = mapped;
    end = view + size;
    if (size >= 2 && view[0] == 0xFF && view[1] == 0xFE) {
        isUnicode = true;
        cursor = view + 2;
        // A last odd byte is half a unit: it is no text and must not be read.
        if ((size - 2) % 2) --end;
    } else {
        isUnicode = false;
        cursor = view;
    }
    return true;
}

void MappedTextFile::Close() {
    UnmapFile(view);
    view = cursor = end = nullptr;
    isUnicode = false;
}

bool MappedTextFile::ReadLine(String& line) {
    if (!view || cursor >= end) return false;
    // Every step advances by a whole character, a NUL included, and never
    // beyond the end: a stray NUL or a cut-off last character ends nowhere else.
    if (isUnicode) {
        const wchar_t* units = reinterpret_cast<const wchar_t*>(cursor);
        const wchar_t* last = reinterpret_cast<const wchar_t*>(end);
        const wchar_t* p = units;
        while (p < last && *p != L'\r' && *p != L'\n') ++p;
        line = String(units, static_cast<int>(p - units));
        if (p < last) {
            ++p;
            if (p[-1] == L'\r' && p < last && *p == L'\n') ++p;
        }
        cursor = reinterpret_cast<const BYTE*>(p);
    } else {
        // A double-byte character is stepped over whole. No code page has CR,
        // LF or NUL as a trail byte, so a lead byte before one of them is a
        // broken character of its own and the line end still counts.
        const BYTE* stop = cursor;
        while (stop < end && *stop != '\r' && *stop != '\n') {
            if (IsDBCSLeadByte(*stop) && stop + 1 < end && stop[1] != '\r' && stop[1] != '\n' && stop[1] != 0)
                stop += 2;
            else
                ++stop;
        }
        line.Empty();
        int bytes = static_cast<int>(stop - cursor);
        if (bytes > 0) {
            // Converted here rather than through the string's ANSI constructor,
            // which takes a final 0 byte for a terminator: a NUL stays a unit
            // of the line as it does in UTF-16 files.
            const char* text = reinterpret_cast<const char*>(cursor);
            int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
            if (units > 0) {
                units = MultiByteToWideChar(CP_ACP, 0, text, bytes, line.GetBuffer(units), units);
                line.ReleaseBuffer(units > 0 ? units : 0);
            }
        }
        const BYTE* p = stop;
        if (p < end) {
            ++p;
            if (p[-1] == '\r' && p < end && *p == '\n') ++p;
        }
        cursor = p;
    }
    return true;
}
