/*
 * Gives a test a directory of its own: the constructor creates it, Write and operator/ work with
 * paths inside it, and the destructor deletes the whole tree. Copying is disabled because the
 * first copy destroyed would remove the folder under the other.
 */
#pragma once
// A fresh folder under the temp folder for one test, removed with its files.

#include <windows.h>

#include <string>

class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // One counter serves the whole process, and the process id keeps parallel runs apart: the
        // second folder of process 1234 is zp-test-1234-2. GetTempPathW ends its result with a
        // backslash, so none is added.
        static LONG counter = 0;
        path_ = std::wstring(base) + L"zp-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(InterlockedIncrement(&counter));
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() { Remove(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a final backslash.
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Writes the bytes to a file of the folder and returns its path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const {
        std::wstring file = *this / name;
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        // For empty content CREATE_ALWAYS has already left a file of length 0.
        if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
        CloseHandle(h);
        return file;
    }

private:
    // RemoveDirectoryW takes only an empty directory, so the contents go first, subfolders by
    // recursion. The search handle is closed before that call because an open one keeps the
    // directory in use.
    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                // In a do-while loop continue jumps to the condition, so FindNextFileW still
                // advances. Following these two entries would recurse without end.
                if (name == L"." || name == L"..") continue;
                std::wstring full = folder + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(full);
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring path_;
};
