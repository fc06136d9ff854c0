// Writes to a data file until the test that started it kills it.
//   store_crash_helper hold <file> <event>: commits three batches of 50 records,
//     then, inside a transaction that has already spilled changed pages to the
//     file, signals the event and waits to be killed.
//   store_crash_helper loop <file> <progress file>: commits batches of 40
//     records one transaction each, writing the number of the last committed
//     batch to the progress file after each commit, until killed.

#include <windows.h>

#include <cwchar>

#include "store/DbConnection.h"

namespace {

constexpr int kLoopBatch = 40;

bool InsertBatch(DbConnection& db, int batch, int count, int bodyLength) {
    for (int n = 0; n < count; ++n) {
        if (!db.ExecFormat(L"INSERT INTO r(batch, n, body) VALUES(%d, %d, substr(hex(randomblob(%d)), 1, %d))", batch,
                           n, bodyLength, bodyLength)) {
            return false;
        }
    }
    return true;
}

int Hold(const wchar_t* path, const wchar_t* eventName) {
    DbConnection db;
    if (!db.OpenOrCreate(path)) return 2;
    if (!db.Exec(L"CREATE TABLE IF NOT EXISTS r(batch INTEGER, n INTEGER, body TEXT)")) return 3;
    for (int batch = 1; batch <= 3; ++batch) {
        bool began = db.Begin();
        if (!InsertBatch(db, batch, 50, 200) || !db.Commit(began)) return 4;
    }
    // A small cache makes SQLite write changed pages to the file before the
    // commit, with their originals in the journal.
    db.Exec(L"PRAGMA cache_size=5");
    bool began = db.Begin();
    if (!began || !db.Exec(L"UPDATE r SET body = 'dirty'") || !InsertBatch(db, 99, 1000, 400)) return 5;
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
    if (!event) return 6;
    SetEvent(event);
    CloseHandle(event);
    Sleep(INFINITE);
    return 0;
}

int Loop(const wchar_t* path, const wchar_t* progressPath) {
    DbConnection db;
    if (!db.OpenOrCreate(path)) return 2;
    if (!db.Exec(L"CREATE TABLE IF NOT EXISTS r(batch INTEGER, n INTEGER, body TEXT)")) return 3;
    db.Exec(L"PRAGMA cache_size=20");
    for (int batch = 1;; ++batch) {
        bool began = db.Begin();
        if (!began || !InsertBatch(db, batch, kLoopBatch, 300) || !db.Commit(began)) return 4;
        // Overwritten in place, never truncated first: a kill between the
        // truncation and the write would leave no number at all.
        HANDLE progress = CreateFileW(progressPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (progress == INVALID_HANDLE_VALUE) return 5;
        DWORD written = 0;
        WriteFile(progress, &batch, sizeof(batch), &written, nullptr);
        CloseHandle(progress);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 1;
    if (wcscmp(argv[1], L"hold") == 0) return Hold(argv[2], argv[3]);
    if (wcscmp(argv[1], L"loop") == 0) return Loop(argv[2], argv[3]);
    return 1;
}
