/*
 * Gives the store tests temporary folders, raw file access and a way to look into a data file
 * without the code that normally opens it. KeyWords turns a pass phrase into cipher words, with
 * which DecryptPages decodes bytes read by ReadFileBytes. OpenPlain opens a file through SQLite's
 * own VFS, and IntegrityCheck and QueryValue work on such a handle. Failures come back as values
 * such as an empty vector, false, null or -1.
 */
#include "StoreTestUtil.h"

#include <cstring>

#include "store/Md5.h"
#include "store/PageCodec.h"
#include "store/PassPhrase.h"

namespace storetest {

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static LONG counter = 0;
    wchar_t name[MAX_PATH];
    // The process ID separates test programs running at once, the counter the folders within one.
    // The path keeps its trailing backslash, so file names can be appended.
    wsprintfW(name, L"%szp_store_%lu_%ld\\", base, GetCurrentProcessId(), InterlockedIncrement(&counter));
    path_ = name;
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path_ + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Skips "." and ".." along with real subfolders. RemoveDirectoryW needs an empty
            // folder, so a subfolder or an undeletable file leaves it on disk.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileW((path_ + data.cFileName).c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(path_.c_str());
}

std::vector<unsigned char> ReadFileBytes(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    // Full sharing lets a test read the file while a database connection has it open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
    }
    CloseHandle(file);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Empty content skips WriteFile, as CREATE_ALWAYS has already left an empty file.
    BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // n counts the terminating zero: 谱 takes 3 bytes, so n is 4 and the string gets 3.
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

void KeyWords(const void* passPhrase, int length, uint32_t key[4]) {
    unsigned char digest[16];
    Md5Context md5;
    md5_init(&md5);
    md5_update(&md5, passPhrase, static_cast<size_t>(length));
    md5_final(digest, &md5);
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first: 01 02 03 04 gives 0x04030201. The cast keeps the top byte
        // from being shifted into a sign bit.
        key[i] = digest[4 * i] | digest[4 * i + 1] << 8 | digest[4 * i + 2] << 16 |
                 static_cast<uint32_t>(digest[4 * i + 3]) << 24;
    }
}

void BuildKeyWords(uint32_t key[4]) {
    const char* bytes = nullptr;
    int length = 0;
    ConfiguredPassPhrase(&bytes, &length);
    KeyWords(bytes, length, key);
}

std::vector<unsigned char> DecryptPages(const std::vector<unsigned char>& cipher, const uint32_t key[4]) {
    std::vector<unsigned char> plain(cipher);
    // Each page is decrypted by itself, and an incomplete last page stays as it was: of 2500
    // bytes, with pages of 1024, the last 452 are untouched.
    for (size_t i = 0; i + kCodecPageSize <= plain.size(); i += kCodecPageSize) {
        codecXxtea(reinterpret_cast<uint32_t*>(&plain[i]), -(kCodecPageSize / 4), key);
    }
    return plain;
}

sqlite3* OpenPlain(const std::wstring& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Utf8(path).c_str(), &db, flags, "win32") != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it must be closed. On success
        // the caller closes it.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Returns "ok" for a sound database, otherwise the first problem found or SQLite's error message.
std::string IntegrityCheck(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
        result = sqlite3_errmsg(db);
    } else if (sqlite3_step(statement) == SQLITE_ROW) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    } else {
        result = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return result;
}

// -1 stands for a failure or no row, but may also be the stored value; NULL reads as 0.
long long QueryValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

}  // namespace storetest
