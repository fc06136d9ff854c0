/*
 * Walks a directory with the Win32 find calls, one search at a time. FindFirst ends the previous
 * search, opens the new one and stores its folder and name tail; FindNext then steps onward,
 * passing over names that lack the tail. Both leave the current entry in findData, which the
 * accessors read.
 */
#include "foundation/FileFinder.h"

#include <cstdlib>
#include <cwchar>

FileFinder::FileFinder() : findHandle(INVALID_HANDLE_VALUE), findData() {}

void FileFinder::Close() {
    filter.Empty();
    folder.Empty();
    if (findHandle != INVALID_HANDLE_VALUE) FindClose(findHandle);
    findHandle = INVALID_HANDLE_VALUE;
}

bool FileFinder::IsDots() const {
    if (!HasAttribute(FILE_ATTRIBUTE_DIRECTORY)) return false;
    const wchar_t* name = findData.cFileName;
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

namespace {

int LastSeparator(const String& text) {
    int back = text.ReverseFind(L'\\');
    int forward = text.ReverseFind(L'/');
    return back > forward ? back : forward;
}

}  // namespace

bool FileFinder::FindFirst(const wchar_t* path, bool folderMode) {
    Close();
    if (!path) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    wchar_t full[MAX_PATH];
    if (!_wfullpath(full, path, MAX_PATH)) {
        folder.Empty();
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    folder = full;

    if (folderMode) {
        int n = folder.GetLength();
        if (n == 0 || (folder[n - 1] != L'\\' && folder[n - 1] != L'/')) folder += L'\\';
        findHandle = FindFirstFileW(folder + L"*.*", &findData);
    } else {
        findHandle = FindFirstFileW(folder, &findData);
        int separator = LastSeparator(folder);
        String name = folder.Mid(separator + 1);
        int dot = name.ReverseFind(L'.');
        if (dot >= 0) {
            int star = name.ReverseFind(L'*');
            // For *.ZP the dot is at 1 and the star at 0, so the tail is .ZP; for *.* the star at
            // 2 follows the dot, the tail is empty and FindNext accepts each name.
            filter = star > dot ? name.Mid(star + 1) : name.Mid(dot);
        }
        if (separator >= 0) folder = folder.Left(separator + 1);
    }

    if (findHandle == INVALID_HANDLE_VALUE) {
        // Taken before Close, whose work could replace the error the caller is to read.
        DWORD error = GetLastError();
        Close();
        SetLastError(error);
        return false;
    }
    return true;
}

bool FileFinder::FindNext() {
    if (findHandle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    for (;;) {
        if (!FindNextFileW(findHandle, &findData)) return false;
        if (filter.IsEmpty()) return true;
        if (IsDots()) continue;
        size_t length = wcslen(findData.cFileName);
        size_t tail = static_cast<size_t>(filter.GetLength());
        // This also keeps length - tail from wrapping below zero. With the tail .ZP, old.ZPX
        // passes here but its last three units, ZPX, differ, so it is skipped.
        if (length <= tail) continue;
        if (filter.CompareNoCase(findData.cFileName + (length - tail)) != 0) continue;
        return true;
    }
}
