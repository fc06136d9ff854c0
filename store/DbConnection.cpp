#include "store/DbConnection.h"

#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cwchar>

#include <sqlite3.h>

#include "foundation/ByteBuffer.h"
#include "foundation/String.h"
#include "store/DbStatement.h"
#include "store/PageCodec.h"
#include "store/PassPhrase.h"

namespace {

volatile LONG g_liveConnections = 0;

}  // namespace

DbConnection::DbConnection() : inTransaction(0), db(nullptr) {
    InterlockedIncrement(&g_liveConnections);
}

DbConnection::~DbConnection() {
    Close();
    if (InterlockedDecrement(&g_liveConnections) == 0) sqlite3_shutdown();
}

long DbConnection::LiveCount() {
    return InterlockedCompareExchange(&g_liveConnections, 0, 0);
}

bool DbConnection::OpenExisting(const wchar_t* path, const void* key, int keyLength) {
    return Open(path, SQLITE_OPEN_READWRITE, key, keyLength);
}

bool DbConnection::OpenOrCreate(const wchar_t* path, const void* key, int keyLength) {
    return Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, key, keyLength);
}

bool DbConnection::Open(const wchar_t* path, int flags, const void* key, int keyLength) {
    Close();
    int rc = open16WithFlags(path, &db, flags);
    if (rc != SQLITE_OK) {
        Close();
        return false;
    }
    // The key goes to the file before anything is read from it; a file that
    // cannot take it is not opened at all rather than used in clear.
    const void* passPhrase = key;
    int length = keyLength;
    if (!key || keyLength <= 0) {
        const char* configured = nullptr;
        ConfiguredPassPhrase(&configured, &length);
        passPhrase = configured;
    }
    if (codecKey(db, passPhrase, length) != SQLITE_OK) {
        Close();
        return false;
    }
    sqlite3_exec(db, "PRAGMA encoding='UTF-16'", nullptr, nullptr, nullptr);
    // A wrong pass phrase, or a file that is no such database, leaves page 1
    // unreadable, and the first query fails.
    DbStatement probe(*this);
    if (!probe.Prepare(L"select count(type) from sqlite_master")) {
        probe.Finalize();
        Close();
        return false;
    }
    return true;
}

void DbConnection::Close() {
    if (!db) return;
    if (inTransaction == 1) Commit(true);
    // A cursor the caller still holds keeps the file open until it finalizes.
    sqlite3_close_v2(db);
    db = nullptr;
    // A transaction does not outlive its connection: what the commit could not
    // keep was rolled back by the close.
    inTransaction = 0;
}

bool DbConnection::Exec(const wchar_t* sql) {
    if (!db) return false;
    return exec16(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool DbConnection::ExecFormat(const wchar_t* format, ...) {
    String sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return Exec(sql);
}

sqlite3_stmt* DbConnection::PrepareRaw(const wchar_t* sql) {
    if (!db) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

sqlite3_stmt* DbConnection::PrepareRawFormat(const wchar_t* format, ...) {
    String sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return PrepareRaw(sql);
}

bool DbConnection::BindText(sqlite3_stmt* stmt, int index, const wchar_t* text) {
    if (!stmt) return false;
    return sqlite3_bind_text16(stmt, index, text, -1, SQLITE_TRANSIENT) == SQLITE_OK;
}

bool DbConnection::BindBlob(sqlite3_stmt* stmt, int index, const void* data, int size) {
    if (!stmt) return false;
    return sqlite3_bind_blob(stmt, index, data, size, SQLITE_STATIC) == SQLITE_OK;
}

bool DbConnection::BindBuffer(sqlite3_stmt* stmt, int index, const ByteBuffer& buffer) {
    if (buffer.size > static_cast<unsigned>(INT_MAX)) return false;
    return BindBlob(stmt, index, buffer.data, static_cast<int>(buffer.size));
}

bool DbConnection::StepAndFinalize(sqlite3_stmt* stmt) {
    if (!stmt) return false;
    int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

int64_t DbConnection::LastInsertRowid() const {
    return db ? sqlite3_last_insert_rowid(db) : 0;
}

int DbConnection::QueryInt(const wchar_t* sql) {
    DbStatement statement(*this);
    if (statement.Prepare(sql) && !statement.IsEof() && statement.ColumnCount() >= 1) {
        return statement.GetInt(0, 0);
    }
    return -1;
}

int DbConnection::QueryIntFormat(const wchar_t* format, ...) {
    String sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return QueryInt(sql);
}

int DbConnection::QueryIntWithText(const wchar_t* sql, const wchar_t* text) {
    sqlite3_stmt* stmt = PrepareRaw(sql);
    int value = -1;
    if (stmt && BindText(stmt, 1, text) && sqlite3_step(stmt) == SQLITE_ROW &&
        sqlite3_column_count(stmt) >= 1) {
        value = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? 0 : sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return value;
}

bool DbConnection::Begin() {
    if (!db || inTransaction == 1) return false;
    if (sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    inTransaction = 1;
    return true;
}

bool DbConnection::Commit(bool began) {
    if (!db || !began || inTransaction != 1) return false;
    return RunTransactionSql("commit transaction");
}

bool DbConnection::Rollback(bool began) {
    if (!db || !began || inTransaction != 1) return false;
    return RunTransactionSql("rollback transaction");
}

bool DbConnection::RunTransactionSql(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
        inTransaction = 0;
        return true;
    }
    // A commit that failed while the transaction stays open (a busy file) leaves
    // it to its beginner; one that SQLite already ended (rolled back after an
    // I/O error, or by other SQL) must not block every later Begin.
    if (sqlite3_get_autocommit(db)) inTransaction = 0;
    return false;
}

bool DbConnection::TableExists(const wchar_t* name) {
    // SQLite resolves table names without regard to ASCII case, so "zpbook"
    // names the ZPBOOK table: the test must answer the way CREATE TABLE will.
    return QueryIntWithText(
               L"select count(*) from sqlite_master where type='table' and name=? collate nocase", name) > 0;
}

bool DbConnection::QuickCheck() {
    if (!db) return true;
    DbStatement check(*this);
    // One fault is enough to know.
    if (!check.Prepare(L"PRAGMA quick_check(1)")) return !IsDamage(sqlite3_errcode(db));
    const wchar_t* verdict = check.GetText(0);
    return check.IsEof() || (verdict && wcscmp(verdict, L"ok") == 0);
}

bool DbConnection::IsDamage(int result) {
    // The codec tells a page that does not read while the rest of the file
    // does as SQLITE_CORRUPT; an I/O error is a file that did not answer.
    switch (result & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

bool DbConnection::IsUnreadableNow(int result) {
    if (result == SQLITE_IOERR_NOMEM) return false;
    switch (result & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}
