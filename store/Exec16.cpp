// exec16: sqlite3_exec for UTF-16 text.

#include "store/PageCodec.h"

#include <cstring>
#include <cwchar>

namespace {

bool IsSqlSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\f' || c == L'\r' || c == L'\v';
}

// The connection's "PRAGMA empty_result_callbacks" setting.
bool WantsEmptyResultCallbacks(sqlite3* db) {
    sqlite3_stmt* pragma = nullptr;
    bool on = false;
    if (sqlite3_prepare_v2(db, "PRAGMA empty_result_callbacks", -1, &pragma, nullptr) == SQLITE_OK &&
        sqlite3_step(pragma) == SQLITE_ROW) {
        on = sqlite3_column_int(pragma, 0) != 0;
    }
    sqlite3_finalize(pragma);
    return on;
}

// Steps one compiled statement to its end, calling back for its rows.
int RunStatement(sqlite3* db, sqlite3_stmt* statement, Exec16Callback callback, void* argument) {
    int columns = sqlite3_column_count(statement);
    wchar_t** texts = nullptr;  // column names, then values
    bool calledBack = false;
    int rc;
    for (;;) {
        rc = sqlite3_step(statement);
        bool row = rc == SQLITE_ROW;
        if (callback && (row || (rc == SQLITE_DONE && !calledBack && WantsEmptyResultCallbacks(db)))) {
            if (!texts) {
                // One block for both arrays, allocated at the first callback. With 3 columns it
                // has 8 slots: names in 0 to 2, values in 3 to 5, the null that ends the values in
                // 6. The names have no null of their own after them.
                texts = static_cast<wchar_t**>(sqlite3_malloc64(sizeof(wchar_t*) * 2 * (columns + 1)));
                if (!texts) return SQLITE_NOMEM;
                for (int i = 0; i < columns; ++i) {
                    texts[i] = static_cast<wchar_t*>(const_cast<void*>(sqlite3_column_name16(statement, i)));
                }
            }
            wchar_t** values = nullptr;
            if (row) {
                values = texts + columns;
                for (int i = 0; i < columns; ++i) {
                    values[i] = static_cast<wchar_t*>(const_cast<void*>(sqlite3_column_text16(statement, i)));
                    // A null text for a column that is not NULL means that the conversion to
                    // UTF-16 ran out of memory.
                    if (!values[i] && sqlite3_column_type(statement, i) != SQLITE_NULL) {
                        sqlite3_free(texts);
                        return SQLITE_NOMEM;
                    }
                }
                values[columns] = nullptr;
            }
            calledBack = true;
            // A result other than 0 from the callback stops the whole run, not just this
            // statement.
            if (callback(argument, columns, values, texts)) {
                sqlite3_free(texts);
                return SQLITE_ABORT;
            }
        }
        if (!row) break;
    }
    sqlite3_free(texts);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int exec16(sqlite3* db, const wchar_t* sql, Exec16Callback callback, void* argument,
           wchar_t** errorMessage) {
    if (errorMessage) *errorMessage = nullptr;
    if (!db) return SQLITE_MISUSE;
    if (!sql) sql = L"";
    // Held to the end so that the error code and message read below belong to this call and not to
    // another thread's. The mutex is recursive, so the SQLite calls made meanwhile can enter it
    // again.
    sqlite3_mutex* mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    int rc = SQLITE_OK;
    int retries = 0;
    const wchar_t* rest = sql;
    while (rc == SQLITE_OK && *rest) {
        sqlite3_stmt* statement = nullptr;
        const void* tail = nullptr;
        rc = sqlite3_prepare16(db, rest, -1, &statement, &tail);
        if (rc != SQLITE_OK) break;
        if (!statement) {  // a comment or white space
            rest = static_cast<const wchar_t*>(tail);
            continue;
        }
        rc = RunStatement(db, statement, callback, argument);
        // A statement from sqlite3_prepare16 may report only a general error when stepped;
        // finalizing it gives the specific code.
        int finalRc = sqlite3_finalize(statement);
        // These two keep the code from RunStatement: after a callback's abort, finalizing would
        // report success and the loop would go on.
        if (rc == SQLITE_ABORT || rc == SQLITE_NOMEM) break;
        rc = finalRc;
        // The first SQLITE_SCHEMA makes retries 1 and compiles the same text again, as rest has
        // not moved; a second in a row makes it 2 and is returned.
        if (rc == SQLITE_SCHEMA && ++retries < 2) {
            rc = SQLITE_OK;  // compiled against an old schema: once more
            continue;
        }
        if (rc != SQLITE_OK) break;
        retries = 0;
        rest = static_cast<const wchar_t*>(tail);
        while (IsSqlSpace(*rest)) ++rest;
    }
    // A message is copied only if the connection's last error is the one being returned; a
    // callback's abort is not recorded there and gets none.
    if (rc != SQLITE_OK && errorMessage && rc == sqlite3_errcode(db)) {
        const wchar_t* message = static_cast<const wchar_t*>(sqlite3_errmsg16(db));
        // Room for the terminator too: 16 characters take 17 * 2 = 34 bytes.
        size_t bytes = (wcslen(message) + 1) * sizeof(wchar_t);
        *errorMessage = static_cast<wchar_t*>(sqlite3_malloc64(bytes));
        if (*errorMessage) {
            std::memcpy(*errorMessage, message, bytes);
        } else {
            rc = SQLITE_NOMEM;
        }
    }
    sqlite3_mutex_leave(mutex);
    return rc;
}
