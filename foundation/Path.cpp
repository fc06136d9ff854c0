/*
 * Wraps Win32 calls for mapping files, locating the running program and reading a DLL's version.
 * Relative names are resolved against the program's folder, not the current directory: FileExists
 * passes them to MakeFullPath, which takes that folder from GetModulePath. MapFileReadOnly does no
 * such resolving, so a caller with a relative name has to run it through MakeFullPath first.
 * Failures come back as null, false, 0 or an empty string.
 */
#include "foundation/Path.h"

#include <shlwapi.h>

#include "foundation/DllLoader.h"

const void* MapFileReadOnly(const wchar_t* path, DWORD* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD bytes = GetFileSize(file, nullptr);
    // Stored before mapping, so an empty file yields a null view with a size of 0. If the open
    // fails, the caller's variable is left untouched.
    if (size) *size = bytes;
    const void* view = nullptr;
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
        view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        // The view holds its own reference to the mapping, so both handles can be closed while it
        // is in use.
        CloseHandle(mapping);
    }
    CloseHandle(file);
    return view;
}

void UnmapFile(const void* view) {
    if (view) UnmapViewOfFile(view);
}

bool FileExists(const wchar_t* path) {
    if (!path || wcslen(path) < 3) return false;
    String full;
    if (path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\')) {
        full = path;
    } else {
        full = MakeFullPath(path);
    }
    // Sharing for writing lets a file that another process is writing still count as present. A
    // folder yields false, because opening one needs FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE file = CreateFileW(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

String GetModulePath(bool full) {
    String path;
    // With 256 units, a length up to 253 is accepted; anything longer retries with 512. A failed
    // call returns 0 and ends the loop with an empty path.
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

namespace {

// Index of the last backslash that may be cut at while climbing: none (-1)
// when the folder is a drive root ("C:") or a share root ("\\server\share").
int ClimbPoint(const String& folder) {
    int slash = folder.ReverseFind(L'\\');
    if (slash < 0) return -1;
    if (folder.GetLength() >= 2 && folder[0] == L'\\' && folder[1] == L'\\') {
        // \\server\share is the least a share path can be cut to.
        int server = folder.Find(L'\\', 2);
        int share = server < 0 ? -1 : folder.Find(L'\\', server + 1);
        if (share < 0 || slash <= share) return -1;
    }
    return slash;
}

}  // namespace

String MakeFullPath(const wchar_t* path) {
    String relative(path ? path : L"");
    if (relative.Find(L':') >= 0 || (relative.GetLength() >= 2 && relative[0] == L'\\' && relative[1] == L'\\'))
        return relative;
    // Done before the climb so that ../ counts too: from C:\app\bin, ../sub/x gives C:\app\sub\x.
    relative.Replace(L'/', L'\\');

    String folder = GetModulePath(true);
    folder.Replace(L'/', L'\\');
    int slash = folder.ReverseFind(L'\\');
    if (slash >= 0) folder = folder.Left(slash);

    while (relative.GetLength() >= 3 && relative[0] == L'.' && relative[1] == L'.' && relative[2] == L'\\') {
        int cut = ClimbPoint(folder);
        if (cut < 0) return String(path);
        folder = folder.Left(cut);
        relative = relative.Mid(3);
    }

    String full;
    if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == L'\\')
        full.Format(L"%s%s", folder.c_str(), relative.c_str());
    else
        full.Format(L"%s\\%s", folder.c_str(), relative.c_str());
    return full;
}

DWORD GetDllVersion(const wchar_t* library) {
    DllLoader loader;
    if (!loader.Load(library)) return 0;
    DWORD version = 0;
    DLLGETVERSIONPROC getVersion = nullptr;
    if (loader.GetProc("DllGetVersion", getVersion)) {
        DLLVERSIONINFO info = {};
        info.cbSize = sizeof(info);
        // The major number goes in the high word, so results compare in version order: 6.10 gives
        // 0x0006000A.
        if (SUCCEEDED(getVersion(&info))) version = MAKELONG(info.dwMinorVersion, info.dwMajorVersion);
    }
    loader.Free();
    return version;
}
