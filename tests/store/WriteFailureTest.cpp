// A write, sync or read of the data file or of its journal that fails
// anywhere in a transaction, as a full disk or a drive that went away makes it
// fail: what COMMIT returns must agree with the file as the next connection
// finds it. Each call of one transaction is failed in turn, under the file
// layer of the cipher, which gathers writes and sends them later.

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "FailingFileLayer.h"
#include "StoreTestUtil.h"
#include "store/PageCodec.h"

namespace {

using storetest::FailingFileLayer;
using File = FailingFileLayer::File;
using Call = FailingFileLayer::Call;

constexpr int kRows = 150;   // in the file before the transaction
constexpr int kMoved = 50;   // rows the transaction changes
constexpr int kAdded = 50;   // and adds, so that the file grows

sqlite3* Open(const std::wstring& path, int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* db = nullptr;
    open16WithFlags(path.c_str(), &db, flags);
    if (db) codecKey(db, "secret", 6);
    return db;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Some 100 pages of rows of 300 characters.
bool MakeFile(const std::wstring& path) {
    sqlite3* db = Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::ostringstream fill;
    fill << "CREATE TABLE t(id INTEGER PRIMARY KEY, batch INTEGER, body TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
         << kRows << ") INSERT INTO t(batch, body) SELECT 1, printf('%.300c', char(65 + i % 26)) FROM n";
    bool made = db && Exec(db, fill.str().c_str()) == SQLITE_OK;
    sqlite3_close(db);
    return made;
}

// The transaction, statement by statement as the program runs its own;
// the first failure rolls it back. SQLITE_OK or the first failure's result.
int Transaction(sqlite3* db) {
    std::ostringstream add;
    add << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " << kAdded
        << ") INSERT INTO t(batch, body) SELECT 2, printf('%.400c', char(97 + i % 26)) FROM n";
    const std::string steps[] = {
        "BEGIN",
        "UPDATE t SET body = 'moved' || body WHERE id % 3 = 0",
        add.str(),
        "COMMIT",
    };
    for (const std::string& step : steps) {
        int rc = Exec(db, step.c_str());
        if (rc != SQLITE_OK) {
            Exec(db, "ROLLBACK");
            return rc;
        }
    }
    return SQLITE_OK;
}

// What a new connection finds in the file; empty when it agrees with result.
std::string Disagreement(const std::wstring& path, int result) {
    sqlite3* db = Open(path);
    std::string integrity = storetest::IntegrityCheck(db);
    long long rows = storetest::QueryValue(db, "SELECT count(*) FROM t");
    long long added = storetest::QueryValue(db, "SELECT count(*) FROM t WHERE batch = 2");
    long long moved = storetest::QueryValue(db, "SELECT count(*) FROM t WHERE body LIKE 'moved%'");
    sqlite3_close(db);
    const bool committed = result == SQLITE_OK;
    if (integrity == "ok" && rows == kRows + (committed ? kAdded : 0) && added == (committed ? kAdded : 0) &&
        moved == (committed ? kMoved : 0)) {
        return std::string();
    }
    std::ostringstream said;
    said << "the transaction " << (committed ? "committed" : "failed (" + std::to_string(result) + ")")
         << ", the file: integrity \"" << integrity << "\", " << rows << " rows, " << added << " added, " << moved
         << " changed";
    return said.str();
}

TEST(WriteFailure, CommitSaysWhatTheFileHoldsWhateverWriteSyncOrReadFails) {
    FailingFileLayer layer;
    ASSERT_TRUE(layer.Installed());
    storetest::TempFolder folder;
    const std::wstring original = folder.Path(L"original.db");
    const std::wstring path = folder.Path(L"failing.db");
    ASSERT_TRUE(MakeFile(original));

    struct Setting {
        const char* sync;
        const char* cache;  // spill changed pages to the file before COMMIT, or keep them
    };
    const Setting settings[] = {
        {"PRAGMA synchronous=FULL", "PRAGMA cache_size=10"},  {"PRAGMA synchronous=FULL", "PRAGMA cache_size=2000"},
        {"PRAGMA synchronous=NORMAL", "PRAGMA cache_size=10"}, {"PRAGMA synchronous=NORMAL", "PRAGMA cache_size=2000"},
        {"PRAGMA synchronous=OFF", "PRAGMA cache_size=10"},   {"PRAGMA synchronous=OFF", "PRAGMA cache_size=2000"},
    };
    struct Fault {
        const char* name;
        File file;
        Call call;
    };
    const Fault faults[] = {
        {"database write", File::Database, Call::Write},
        {"journal write", File::Journal, Call::Write},
        {"database sync", File::Database, Call::Sync},
        {"journal sync", File::Journal, Call::Sync},
        {"database read", File::Database, Call::Read},
    };
    std::vector<std::string> disagreements;
    int failedCommits = 0;
    for (const Setting& setting : settings) {
        for (const Fault& fault : faults) {
            const std::string where = std::string(setting.sync) + "; " + setting.cache + "; " + fault.name;
            SCOPED_TRACE(where);
            // The calls of the kind that the transaction makes when nothing fails.
            ASSERT_TRUE(CopyFileW(original.c_str(), path.c_str(), FALSE));
            sqlite3* db = Open(path);
            ASSERT_EQ(Exec(db, setting.sync), SQLITE_OK);
            ASSERT_EQ(Exec(db, setting.cache), SQLITE_OK);
            layer.FailNth(fault.file, fault.call, 0);
            ASSERT_EQ(Transaction(db), SQLITE_OK);
            const int calls = layer.Count(fault.file, fault.call);
            sqlite3_close(db);
            if (fault.call != Call::Sync || std::string(setting.sync) != "PRAGMA synchronous=OFF") {
                EXPECT_GT(calls, 0);
            }

            for (int n = 1; n <= calls; ++n) {
                ASSERT_TRUE(CopyFileW(original.c_str(), path.c_str(), FALSE));
                db = Open(path);
                Exec(db, setting.sync);
                Exec(db, setting.cache);
                layer.FailNth(fault.file, fault.call, n);
                const int result = Transaction(db);
                EXPECT_TRUE(layer.Failed()) << n;
                layer.FailNth(fault.file, fault.call, 0);
                if (result != SQLITE_OK) ++failedCommits;
                EXPECT_TRUE(sqlite3_get_autocommit(db)) << n;

                std::string said = Disagreement(path, result);
                if (!said.empty()) disagreements.push_back(where + " " + std::to_string(n) + ": " + said);
                // The same connection goes on once the disk takes writes again.
                if (result != SQLITE_OK) {
                    const int again = Transaction(db);
                    said = Disagreement(path, again);
                    if (again != SQLITE_OK || !said.empty()) {
                        disagreements.push_back(where + " " + std::to_string(n) + ", tried again: " +
                                                (said.empty() ? "failed (" + std::to_string(again) + ")" : said));
                    }
                }
                sqlite3_close(db);
            }
        }
    }
    EXPECT_GT(failedCommits, 0);
    std::string listed;
    for (size_t i = 0; i < disagreements.size() && i < 40; ++i) listed += disagreements[i] + "\n";
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " cases disagree:\n" << listed;
}

}  // namespace
