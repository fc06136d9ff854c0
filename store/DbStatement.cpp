/*
 * Runs one query as a forward cursor. Prepare drops any earlier statement, compiles the SQL and
 * steps once, so on success the cursor stands on the first row or already at the end. Step returns
 * true both for a row and for the end of the rows, so a reading loop has to test the eof flag, not
 * only the result. The column getters go through ColumnType, which turns a missing statement or an
 * index out of range into -1 before SQLite is asked.
 */
#include "store/DbStatement.h"

#include <cstdarg>

#include <sqlite3.h>

#include "foundation/ByteBuffer.h"
#include "foundation/String.h"
#include "store/DbConnection.h"

DbStatement::DbStatement(DbConnection& connection)
    : connection(&connection), stmt(nullptr), eof(true), columnCount(0) {}

DbStatement::~DbStatement() {
    Finalize();
}

bool DbStatement::Prepare(const wchar_t* sql) {
    sqlite3* db = connection->Handle();
    if (!db) return false;
    Finalize();
    // The form that recompiles by itself: a cursor prepared after another
    // connection changed the file's schema must not fail for that.
    if (sqlite3_prepare16_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        Finalize();
        return false;
    }
    if (Step()) {
        // Counted after the first step, because that step may recompile the statement, and a
        // SELECT * can then have a different number of columns.
        columnCount = sqlite3_column_count(stmt);
        return true;
    }
    columnCount = 0;
    return false;
}

bool DbStatement::PrepareFormat(const wchar_t* format, ...) {
    String sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return Prepare(sql);
}

void DbStatement::Finalize() {
    if (stmt) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    eof = true;
}

bool DbStatement::Step() {
    // Set before anything can fail, so that a loop on IsEof also ends after an error.
    eof = true;
    if (!stmt) return false;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        eof = false;
        return true;
    }
    if (rc == SQLITE_DONE) return true;
    sqlite3_finalize(stmt);
    stmt = nullptr;
    return false;
}

int DbStatement::ColumnType(int index) const {
    if (!stmt || index < 0 || index >= columnCount) return -1;
    return sqlite3_column_type(stmt, index);
}

int DbStatement::GetInt(int index, int defaultValue) const {
    int type = ColumnType(index);
    if (type == SQLITE_NULL) return defaultValue;
    if (type < 0) return 0;
    return sqlite3_column_int(stmt, index);
}

long long DbStatement::GetInt64(int index, long long defaultValue) const {
    int type = ColumnType(index);
    if (type == SQLITE_NULL) return defaultValue;
    if (type < 0) return 0;
    return sqlite3_column_int64(stmt, index);
}

const wchar_t* DbStatement::GetText(int index) const {
    if (ColumnType(index) < 0) return nullptr;
    return static_cast<const wchar_t*>(sqlite3_column_text16(stmt, index));
}

String DbStatement::GetString(int index) const {
    const wchar_t* text = GetText(index);
    return text ? String(text) : String();
}

bool DbStatement::GetBlob(int index, ByteBuffer& buffer) const {
    // Emptied first, so that a failed read never leaves the bytes of an earlier row behind.
    buffer.Assign(nullptr, 0);
    if (ColumnType(index) < 0) return false;
    const void* bytes = sqlite3_column_blob(stmt, index);
    // The size is asked after the pointer: sqlite3_column_blob may convert the value, and the size
    // must be that of the converted form.
    int size = sqlite3_column_bytes(stmt, index);
    if (size <= 0 || !bytes) return false;
    return buffer.Assign(bytes, static_cast<unsigned>(size));
}
