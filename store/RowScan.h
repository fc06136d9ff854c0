#pragma once
// Reads a table's rows in ID order and goes on past the parts of the file that
// cannot be read. The page cipher has no check of its own: a damaged page
// shows only as a read that fails when it reaches the page (as a page whose
// read from the disk fails does, while the rest of the file reads). The IDs
// are the table's row keys, so the scan starts again at the first ID whose
// read succeeds, and every ID it passed over is noted as unread: no record
// that can be read is left out, and none that could not is passed off as
// absent.

#include <cstdint>
#include <vector>

#include "foundation/String.h"

struct sqlite3_stmt;
class DbConnection;

// IDs first .. last of a table could not be read. Not every one of them need
// hold a record: IDs of deleted records are never given again.
struct UnreadIds {
    int64_t first;
    int64_t last;  // kUnreadToTheEnd when no greatest ID could be read either
};
const int64_t kUnreadToTheEnd = INT64_MAX;

// A read that meets a damaged page inside a transaction keeps that
// transaction from committing (SQLite fails its COMMIT): a scan that may
// meet damage belongs outside any transaction that writes.
class RowScan {
public:
    // query: rows of the table in ascending ID, the ID in column 0, from the
    // ID bound to ?1 on. table: the table's name, for its greatest ID.
    RowScan(DbConnection& database, const wchar_t* query, const wchar_t* table);
    ~RowScan();
    RowScan(const RowScan&) = delete;
    RowScan& operator=(const RowScan&) = delete;

    // To the next row that reads; false at the end, or when a read failed for
    // another reason than damage (Result tells which): a file that does not
    // answer any more is not damaged, and trying on would only wait on it.
    // When the very first read fails, the search starts at ID 1: records
    // below it, which the program never stores, are not looked for.
    bool Next();
    // The current row, for sqlite3_column_*; valid until the next call.
    sqlite3_stmt* Row() const { return statement_; }
    // Its ID (column 0), as the scan read it: no need to ask SQLite again.
    int64_t Id() const { return last_; }
    // SQLITE_OK once every readable row was read, else the error that ended
    // the scan early.
    int Result() const { return result_; }
    // The IDs passed over, in ascending order; all of them once Next has
    // returned false.
    const std::vector<UnreadIds>& Unread() const { return unread_; }

    // IDs tried one by one after a failed read, at most: a damaged page of
    // the table's tree hides a run of IDs, and a record standing alone
    // between two damaged pages is found only by trying its ID. Past them,
    // and past the greatest ID, the steps double; from the first step that
    // reads, the span back to the last that failed is halved until the end
    // of the damage is found, so that no record after it is passed over. (A
    // record between two damaged parts that lie further apart than this,
    // within one step, may still be.)
    static const int64_t kOneByOne = 4000000;
    // The same when neither the greatest ID nor the greatest ever given reads.
    static const int64_t kOneByOneUnbounded = 200000;

private:
    // Starts again after the last row read; true standing on a row.
    bool Resume();
    // The first ID after `failed` whose try reads, when the tries between
    // `failed` and `at` (which reads) were passed over: at becomes that ID
    // and the statement stands on its try. SQLite's result of that try, or
    // of the one that failed for another reason than damage.
    int SearchBack(int64_t failed, int64_t& at);
    // Keeps the file's read lock from one try of Resume to the next.
    void HoldReadLock();
    // Runs the query from that ID on: SQLite's result of the first step.
    int StepFrom(int64_t first);
    // The greatest ID the table may hold: its greatest ID when that reads,
    // else the greatest ever given (AUTOINCREMENT keeps it); 0 when neither.
    int64_t GreatestId();
    // Ends the scan with that result and lets go of the file.
    void Finish(int result);

    DbConnection* database_;
    String query_;
    String table_;
    sqlite3_stmt* statement_;
    bool started_;
    bool finished_;
    bool haveLast_;
    int64_t last_;  // the ID of the last row read
    // Keeps the file's read lock (and SQLite's page cache with it) from one
    // try to the next while Resume looks for where to go on.
    sqlite3_stmt* holder_;
    int result_;
    std::vector<UnreadIds> unread_;
};
