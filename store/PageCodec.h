#pragma once
// Page encryption of the data files. Every 1024-byte page of a data file, page 1
// whole with its header, and every page image in its rollback journal is
// XXTEA-encrypted (6 rounds) under the MD5 digest of the pass phrase; the page
// number takes no part. SQLite reaches the files only through the VFS named
// kCodecVfsName, which layers the cipher over the "win32" VFS, so that files
// written by the earlier builds of the program and by this one are the same.

#include <cstdint>

#include <sqlite3.h>

constexpr int kCodecPageSize = 1024;
constexpr int kCodecKeySize = 16;

// Name under which the codec VFS is registered; it is never the default VFS.
extern const char kCodecVfsName[];

// The cipher state of one open database file (its journal uses the same).
struct CodecContext {
    unsigned char* readKey;      // pages are read, and journal images written, with it
    unsigned char* writeKey;     // database pages are written with it
    unsigned char* scratchPage;  // receives the encrypted copy of a page being written
};

// XXTEA over n 32-bit words with a 4-word key: n > 1 encrypts n words in place,
// n < -1 decrypts -n words; both return 0. Any other n changes nothing, returns 1.
int codecXxtea(uint32_t* words, int n, const uint32_t key[4]);

// Modes of codecTransformPage, as the pager of the earlier builds numbered them.
enum CodecMode {
    kCodecReadDatabase = 3,   // 0, 2 and 3: decrypt in place with readKey
    kCodecReadJournal = 2,
    kCodecWriteDatabase = 6,  // copy to scratchPage, encrypt with writeKey
    kCodecWriteJournal = 7,   // copy to scratchPage, encrypt with readKey
};

// Returns the bytes to use in place of the 1024-byte page at data: the page itself
// (decrypted in place) for reads, the encrypted copy in scratchPage for writes.
// Without a context, without the key a mode needs, for modes 1, 4, 5 and above 7
// the data is returned unchanged.
void* codecTransformPage(CodecContext* context, void* data, unsigned pageNumber, int mode);

// A new 16-byte buffer holding MD5 of exactly length bytes of the pass phrase, or
// null (no pass phrase, length < 1, out of memory). Freed by codecRelease.
unsigned char* codecDeriveKey(const void* passPhrase, int length);

// A context whose read and write keys are both key (taken over), or null when it
// cannot be allocated; the caller then still owns the key.
CodecContext* codecNew(unsigned char* key);
void codecFree(void* context);             // ignores null
void codecRelease(CodecContext* context);  // wipes and frees the keys and the context

// The private file-control that carries the key to a database file opened
// through the codec VFS; its argument is a CodecKeyRequest. codecKey and
// codecKeyPlain send it.
constexpr int kCodecFileControlKey = 0x5A50434B;
struct CodecKeyRequest {
    const unsigned char* key;  // 16 bytes, or null for a plain (unencrypted) file
};

// Initialises SQLite and registers the codec VFS (again after sqlite3_shutdown).
int codecRegisterVfs();

// For the tests of the file layer alone: puts the codec VFS over root in place
// of the "win32" VFS (over "win32" again when root is null), so that a test can
// fail the writes underneath the cipher. No file may be open through the codec
// VFS meanwhile. The program never calls it.
int codecSetRootVfs(sqlite3_vfs* root);

// Opens a database from a UTF-16 path with the caller's open flags, always through
// the codec VFS. Like sqlite3_open16 the handle is set even on failure (or null
// when out of memory) and the caller closes it.
int open16WithFlags(const wchar_t* path, sqlite3** db, int flags);

// Hands the key derived from the pass phrase to the main database file of a
// connection opened by open16WithFlags. It must come before the first statement:
// until then the file reads as empty and refuses writes. An empty pass phrase, a
// file that is not the codec VFS's or one keyed already fail.
int codecKey(sqlite3* db, const void* passPhrase, int length);

// Lets the main database file through the codec VFS unencrypted. Only for
// measuring the cipher's cost against the same VFS; the program never calls it.
int codecKeyPlain(sqlite3* db);

// sqlite3_exec for UTF-16 text: the callback gets the column count, the values and
// the column names as UTF-16 text. errorMessage, when given, receives null or a
// message allocated with sqlite3_malloc (free it with sqlite3_free).
typedef int (*Exec16Callback)(void* argument, int columns, wchar_t** values, wchar_t** names);
int exec16(sqlite3* db, const wchar_t* sql, Exec16Callback callback, void* argument,
           wchar_t** errorMessage);
