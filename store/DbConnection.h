#pragma once
// One open data file: the only way the program reaches its data. Files are
// opened through the page codec with the configured pass phrase; SQL is UTF-16,
// plain or formatted printf-style; text and BLOB parameters are bound to
// statements the caller prepares; a transaction is ended only by its beginner.

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;
class ByteBuffer;

class DbConnection {
public:
    DbConnection();
    ~DbConnection();  // closes; the last live connection shuts SQLite down
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Open an existing file (a missing one is not created) or open or create one.
    // The key is the pass phrase's bytes; without both a pointer and a length
    // the configured pass phrase is used. False, and closed, when the file is
    // not a data file written under that pass phrase.
    bool OpenExisting(const wchar_t* path, const void* key = nullptr, int keyLength = 0);
    bool OpenOrCreate(const wchar_t* path, const void* key = nullptr, int keyLength = 0);
    // Commits an open transaction, then closes.
    void Close();
    bool IsOpen() const { return db != nullptr; }

    // One or more statements; true when all ran.
    bool Exec(const wchar_t* sql);
    bool ExecFormat(const wchar_t* format, ...);

    // A statement for the bind helpers and StepAndFinalize; null on failure.
    sqlite3_stmt* PrepareRaw(const wchar_t* sql);
    sqlite3_stmt* PrepareRawFormat(const wchar_t* format, ...);
    // Parameters are numbered from 1. A null text or data pointer binds NULL.
    static bool BindText(sqlite3_stmt* stmt, int index, const wchar_t* text);
    // The bytes must stay alive until the statement is stepped.
    static bool BindBlob(sqlite3_stmt* stmt, int index, const void* data, int size);
    static bool BindBuffer(sqlite3_stmt* stmt, int index, const ByteBuffer& buffer);
    // One step, then the statement is finalized whatever happened.
    static bool StepAndFinalize(sqlite3_stmt* stmt);
    int64_t LastInsertRowid() const;

    // Column 0 of the first row (0 for NULL); -1 without a row or when the SQL
    // does not compile.
    int QueryInt(const wchar_t* sql);
    int QueryIntFormat(const wchar_t* format, ...);
    // QueryInt with one text bound to parameter 1, for queries on user text.
    int QueryIntWithText(const wchar_t* sql, const wchar_t* text);

    // True only to the caller that began the transaction; that caller passes
    // the flag it got to Commit or Rollback, which do nothing for false.
    bool Begin();
    bool Commit(bool began);
    bool Rollback(bool began);

    bool TableExists(const wchar_t* name);

    // SQLite's quick check of the whole file: every page is read and every
    // b-tree's structure checked, not the values in the rows. False when it
    // finds damage; a file it cannot read for now (another connection holds
    // it, or its drive or share is gone) is not called damaged.
    bool QuickCheck();
    // Whether a result code of SQLite's means that pages of the file did not
    // read as a database (damage: a page that deciphers to nonsense, or one
    // whose read fails while the rest of the file reads), not that the file
    // was busy, memory ran short or the file did not answer at all.
    static bool IsDamage(int result);
    // Whether a result code of SQLite's means that the file could not be
    // read for now, not that it is damaged: its drive or share did not
    // answer (an I/O error), or another connection held it. A later read may
    // succeed.
    static bool IsUnreadableNow(int result);

    sqlite3* Handle() const { return db; }
    // Number of DbConnection objects alive in the process.
    static long LiveCount();

private:
    bool Open(const wchar_t* path, int flags, const void* key, int keyLength);
    bool RunTransactionSql(const char* sql);

    int inTransaction;
    sqlite3* db;
};
