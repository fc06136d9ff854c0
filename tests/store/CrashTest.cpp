// A writer killed in the middle of a transaction: the data file must keep every
// committed record and none of the uncommitted ones.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "StoreTestUtil.h"
#include "support/TestSupport.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"

namespace {

// Starts the helper program as a child process, kills it and then examines the database it leaves.
// Helper owns the child: its destructor kills one that did start, so an ASSERT that returns early
// leaves none running. The first test waits for the helper's event and so kills it at a known
// point; the second kills it after fixed delays. Both end the Helper's scope before opening the
// file.
class Helper {
public:
    Helper(const wchar_t* mode, const std::wstring& file, const std::wstring& extra) {
        std::wstring program = testsupport::ProgramFolder() + L"store_crash_helper.exe";
        // Both paths are quoted so that spaces do not split them; the helper insists on argc being
        // 4. CreateProcessW may write into this buffer, so it must be mutable.
        std::wstring command = L"\"" + program + L"\" " + mode + L" \"" + file + L"\" \"" + extra + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process_) != FALSE;
        if (started_) CloseHandle(process_.hThread);
    }
    ~Helper() {
        if (started_) {
            Kill();
            CloseHandle(process_.hProcess);
        }
    }
    bool Started() const { return started_; }
    bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }
    void Kill() {
        TerminateProcess(process_.hProcess, 9);
        // TerminateProcess returns before the process is gone; the wait lets its file handles and
        // locks go first.
        WaitForSingleObject(process_.hProcess, 30000);
    }
    HANDLE Process() const { return process_.hProcess; }

private:
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
};

std::string Check(DbConnection& db) {
    DbStatement check(db);
    if (!check.Prepare(L"PRAGMA integrity_check") || check.IsEof() || !check.GetText(0)) return "<failed>";
    return storetest::Utf8(check.GetText(0));
}

TEST(Crash, KilledInsideATransactionLosesNothingCommittedAndKeepsNothingElse) {
    storetest::TempFolder folder;
    std::wstring path = folder.Path(L"crash.ZP");
    wchar_t eventName[64];
    wsprintfW(eventName, L"Local\\zp_store_crash_%lu", GetCurrentProcessId());
    // Created before the helper starts, because the helper only opens the event and exits with 6
    // if it is missing.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName);
    ASSERT_NE(event, nullptr);
    {
        Helper helper(L"hold", path, eventName);
        ASSERT_TRUE(helper.Started());
        // The event comes first, so WAIT_OBJECT_0 means the transaction is in progress; a helper
        // that exits early wakes the wait with WAIT_OBJECT_0 + 1.
        HANDLE waits[2] = {event, helper.Process()};
        DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 120000);
        ASSERT_EQ(woke, WAIT_OBJECT_0) << "helper ended with " << helper.ExitCode();
        helper.Kill();
    }
    CloseHandle(event);
    // Checked before the database is opened, since the first read rolls the journal back and
    // deletes it.
    ASSERT_TRUE(storetest::FileExists(path + L"-journal")) << "a hot journal is left behind";

    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    // Three batches of 50 make 150. The 'dirty' update touched these same rows, so their old
    // bodies must come back from the journal.
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM r"), 150);
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM r WHERE batch = 99"), 0);
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM r WHERE body = 'dirty'"), 0);
    EXPECT_EQ(Check(db), "ok");
    EXPECT_FALSE(storetest::FileExists(path + L"-journal"));
}

TEST(Crash, KilledAtAnyMomentOfRepeatedCommitsKeepsWholeBatchesOnly) {
    storetest::TempFolder folder;
    std::wstring path = folder.Path(L"loop.ZP");
    std::wstring progressPath = folder.Path(L"progress.bin");
    for (DWORD runFor : {700u, 1500u, 2600u}) {
        {
            Helper helper(L"loop", path, progressPath);
            ASSERT_TRUE(helper.Started());
            Sleep(runFor);
            ASSERT_TRUE(helper.Running()) << "helper ended with " << helper.ExitCode();
            helper.Kill();
        }
        std::vector<unsigned char> progress = storetest::ReadFileBytes(progressPath);
        int reported = 0;
        if (progress.size() == sizeof(int)) memcpy(&reported, progress.data(), sizeof(int));

        DbConnection db;
        ASSERT_TRUE(db.OpenExisting(path.c_str()));
        EXPECT_EQ(Check(db), "ok");
        int batches = db.QueryInt(L"SELECT count(DISTINCT batch) FROM r");
        int highest = db.QueryInt(L"SELECT max(batch) FROM r");
        // Batches count up from 1: with 1, 2 and 4 present, the count would be 3 but the highest
        // 4.
        EXPECT_EQ(batches, highest) << "batches 1..n, none missing";
        // The helper reports after its commit, so the file may hold one more.
        EXPECT_GE(highest, reported);
        EXPECT_LE(highest, reported + 1);
        EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM (SELECT batch FROM r GROUP BY batch HAVING count(*) <> 40)"), 0)
            << "no batch in part";
        // The next run starts over in a new file.
        db.Close();
        DeleteFileW(path.c_str());
        // The old number must go too: left at 30, it would fail the check on a next run that
        // reached only 12.
        DeleteFileW(progressPath.c_str());
    }
}

}  // namespace
