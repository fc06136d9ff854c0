#include "foundation/Path.h"

String GetModulePath(bool full) {
    String path;
    for (int size = 256;; size += 256) {
        wchar_t* buffer = path.GetBuffer(size);
        DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(size));
        // A result within two units of the buffer may have been cut.
        if (n + 2 < static_cast<DWORD>(size) || n == 0) {
            path.ReleaseBuffer(static_cast<int>(n));
            break;
        }
        path.ReleaseBuffer(0);
    }
    if (!full) {
        int slash = path.ReverseFind(L'\\');
        if (slash >= 0) return path.Mid(slash + 1);
    }
    return path;
}
