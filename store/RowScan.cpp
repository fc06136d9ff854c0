#include "store/RowScan.h"

#include <sqlite3.h>

#include "store/DbConnection.h"
#include "store/Statements.h"

namespace {

// A statement left standing on its first row keeps the read transaction of
// its connection open.
const wchar_t kHoldReadLock[] = L"SELECT 1 FROM sqlite_master";

// How far b >= a lies from a, which need not fit in an int64_t.
uint64_t Span(int64_t a, int64_t b) {
    return static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
}

// The ID after the last one a search from `from` tries one by one, before
// its steps double.
int64_t OneByOneEnd(int64_t from, int64_t greatest) {
    // Without a greatest ID to go by, a run as long as a large volume.
    uint64_t oneByOne = greatest >= from ? Span(from, greatest) : RowScan::kOneByOneUnbounded;
    if (oneByOne > RowScan::kOneByOne) oneByOne = RowScan::kOneByOne;
    if (oneByOne > Span(from, INT64_MAX)) oneByOne = Span(from, INT64_MAX);
    return static_cast<int64_t>(static_cast<uint64_t>(from) + oneByOne);
}

}  // namespace

RowScan::RowScan(DbConnection& database, const wchar_t* query, const wchar_t* table)
    : database_(&database),
      query_(query),
      table_(table),
      statement_(nullptr),
      started_(false),
      finished_(false),
      haveLast_(false),
      last_(0),
      holder_(nullptr),
      result_(SQLITE_OK) {}

RowScan::~RowScan() {
    if (!finished_) Finish(SQLITE_OK);
}

bool RowScan::Next() {
    if (finished_) return false;
    int result;
    if (!started_) {
        started_ = true;
        statement_ = database_->PrepareRaw(query_);
        if (statement_ == nullptr) {
            const int error = sqlite3_errcode(database_->Handle());
            Finish(error != SQLITE_OK ? error : SQLITE_ERROR);
            return false;
        }
        result = StepFrom(INT64_MIN);
    } else {
        result = sqlite3_step(statement_);
    }
    if (result == SQLITE_ROW) {
        last_ = sqlite3_column_int64(statement_, 0);
        haveLast_ = true;
        return true;
    }
    if (result == SQLITE_DONE) {
        Finish(SQLITE_OK);
        return false;
    }
    if (!DbConnection::IsDamage(result)) {
        Finish(result);
        return false;
    }
    return Resume();
}

bool RowScan::Resume() {
    if (haveLast_ && last_ == INT64_MAX) {
        Finish(SQLITE_OK);
        return false;
    }
    // The program never stores a record under an ID below 1: when the very
    // first read fails, the search starts at 1, and records that another
    // tool stored below it are not looked for.
    const int64_t from = haveLast_ ? last_ + 1 : 1;
    HoldReadLock();
    const int64_t greatest = GreatestId();
    const int64_t oneByOneEnd = OneByOneEnd(from, greatest);
    int64_t failed = from - 1;  // the last ID whose try failed
    int64_t at = from;
    int64_t step = 1;
    int result;
    for (;;) {
        result = StepFrom(at);
        if (result == SQLITE_ROW || result == SQLITE_DONE) break;
        if (!DbConnection::IsDamage(result)) {
            Finish(result);
            return false;
        }
        failed = at;
        if (at < oneByOneEnd) {
            ++at;
            continue;
        }
        if (at == INT64_MAX) {
            // Nothing after it reads: the rest of the table, as far as its
            // greatest ID tells.
            unread_.push_back({from, greatest >= from ? greatest : kUnreadToTheEnd});
            Finish(SQLITE_OK);
            return false;
        }
        at = at > INT64_MAX - step ? INT64_MAX : at + step;
        if (step <= INT64_MAX / 2) step *= 2;
    }
    if (Span(failed, at) > 1) {
        result = SearchBack(failed, at);
        if (result != SQLITE_ROW && result != SQLITE_DONE) {
            Finish(result);
            return false;
        }
    }
    if (at > from) unread_.push_back({from, at - 1});
    if (result == SQLITE_DONE) {
        Finish(SQLITE_OK);
        return false;
    }
    last_ = sqlite3_column_int64(statement_, 0);
    haveLast_ = true;
    return true;
}

int RowScan::SearchBack(int64_t failed, int64_t& at) {
    // A try reads the first record at or after its ID, or fails when the way
    // there crosses a page that does not read: the IDs whose tries fail make
    // a run for each damaged part, and a try that reads shows that no damage
    // lies between its ID and the record it reads. Halving the span between
    // the last try that failed and the first that read finds where a run
    // ends, in as many tries as the span has binary digits: where the damage
    // ends, when one damaged part lies in the span.
    int64_t readFrom = at;
    while (Span(failed, readFrom) > 1) {
        const int64_t middle = static_cast<int64_t>(static_cast<uint64_t>(failed) + Span(failed, readFrom) / 2);
        const int result = StepFrom(middle);
        if (result == SQLITE_ROW || result == SQLITE_DONE) {
            readFrom = middle;
        } else if (DbConnection::IsDamage(result)) {
            failed = middle;
        } else {
            return result;
        }
    }
    at = readFrom;
    // The statement stands on the last try's outcome, which need not be this one.
    return StepFrom(at);
}

void RowScan::HoldReadLock() {
    // Every try would take the file's read lock anew and check the file for
    // changes (under Wine each of those is a call to the server) unless
    // another statement keeps it. Not a transaction: SQLite fails the COMMIT
    // of a transaction in which a read met damage.
    if (holder_ != nullptr) return;
    holder_ = database_->PrepareRaw(kHoldReadLock);
    if (holder_ != nullptr && sqlite3_step(holder_) != SQLITE_ROW) {
        sqlite3_finalize(holder_);
        holder_ = nullptr;
    }
}

int RowScan::StepFrom(int64_t first) {
    sqlite3_reset(statement_);
    sqlite3_bind_int64(statement_, 1, first);
    return sqlite3_step(statement_);
}

int64_t RowScan::GreatestId() {
    int64_t greatest = 0;
    sqlite3_stmt* query = database_->PrepareRaw(DataFileSql::M1(table_));
    if (query != nullptr && sqlite3_step(query) == SQLITE_ROW && sqlite3_column_type(query, 0) == SQLITE_INTEGER) {
        greatest = sqlite3_column_int64(query, 0);
    } else {
        sqlite3_finalize(query);
        query = database_->PrepareRaw(DataFileSql::SequenceOf());
        if (query != nullptr && DbConnection::BindText(query, 1, table_) && sqlite3_step(query) == SQLITE_ROW)
            greatest = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
    return greatest;
}

void RowScan::Finish(int result) {
    result_ = result;
    finished_ = true;
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    sqlite3_finalize(holder_);
    holder_ = nullptr;
}
