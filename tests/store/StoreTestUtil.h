#pragma once
// Files and raw pages for the store's tests.

#include <sqlite3.h>
#include <windows.h>

#include <string>
#include <vector>

namespace storetest {

// A fresh folder under the temporary folder, removed with its files at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::wstring Path(const wchar_t* name) const { return path_ + name; }

private:
    std::wstring path_;
};

std::vector<unsigned char> ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes);
bool FileExists(const std::wstring& path);
std::string Utf8(const std::wstring& text);

// The four key words of MD5(pass phrase).
void KeyWords(const void* passPhrase, int length, uint32_t key[4]);
// The key words of the pass phrase the build writes its data files under.
void BuildKeyWords(uint32_t key[4]);

// Every 1024-byte block deciphered with the key.
std::vector<unsigned char> DecryptPages(const std::vector<unsigned char>& cipher,
                                        const uint32_t key[4]);

// Opens a file through the plain "win32" VFS, the way a program without the
// pass phrase would see it.
sqlite3* OpenPlain(const std::wstring& path, int flags = SQLITE_OPEN_READWRITE);
// Result of "PRAGMA integrity_check" ("ok" when sound), or the open's error text.
std::string IntegrityCheck(sqlite3* db);
// The first column of the first row as an integer, -1 without a row.
long long QueryValue(sqlite3* db, const char* sql);

}  // namespace storetest
