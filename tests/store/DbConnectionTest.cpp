/*
 * Runs DbConnection and DbStatement against real files in a temporary folder and, where the result
 * on disk matters, compares raw bytes. The tests go from opening files and pass phrases through
 * queries, transactions, bound values and cursors to damaged and unreachable files. A DbStatement
 * reads through an open DbConnection: a successful Prepare already stands on the first row, if
 * there is one, and Step moves on until IsEof. Begin returns a flag that has to be handed back to
 * Commit or Rollback. The live count covers the whole process, so its test needs every other
 * connection gone.
 */
#include "store/DbConnection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "FailingFileLayer.h"
#include "StoreTestUtil.h"
#include "foundation/ByteBuffer.h"
#include "store/DbStatement.h"

using storetest::FileExists;
using storetest::ReadFileBytes;

namespace {

class DbConnectionTest : public ::testing::Test {
protected:
    std::wstring Path(const wchar_t* name) const { return folder_.Path(name); }

    // A data file under the configured pass phrase with a table t(a, b).
    std::wstring MakeDataFile(const wchar_t* name) {
        std::wstring path = Path(name);
        DbConnection db;
        // EXPECT rather than ASSERT, because the ASSERT macros need a function returning void. A
        // failure here is recorded and the caller goes on.
        EXPECT_TRUE(db.OpenOrCreate(path.c_str()));
        EXPECT_TRUE(db.Exec(L"CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES(1, '一'), (2, NULL)"));
        // The connection is destroyed on return, so the caller starts with a file that this helper
        // no longer holds.
        return path;
    }

    // Gtest builds a new fixture object for each test, and this member outlives the connections
    // declared in a test body.
    storetest::TempFolder folder_;
};

TEST_F(DbConnectionTest, OpenExistingNeverCreatesAndOpenOrCreateDoes) {
    std::wstring path = Path(L"new.ZP");
    DbConnection db;
    EXPECT_FALSE(db.OpenExisting(path.c_str()));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(FileExists(path));

    EXPECT_TRUE(db.OpenOrCreate(path.c_str()));
    EXPECT_TRUE(db.IsOpen());
    // Gives the new database some content, so that there is something to find when the file is
    // reopened below.
    EXPECT_TRUE(db.Exec(L"CREATE TABLE x(a)"));
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(db.OpenExisting(path.c_str()));
    EXPECT_TRUE(db.TableExists(L"x"));
    // A new file is UTF-16 and its pages 1024 bytes.
    DbStatement encoding(db);
    ASSERT_TRUE(encoding.Prepare(L"PRAGMA encoding"));
    EXPECT_STREQ(encoding.GetText(0), L"UTF-16le");
    EXPECT_EQ(db.QueryInt(L"PRAGMA page_size"), 1024);
}

// Three kinds of wrong file go through both ways of opening: one under another key, an
// unenciphered SQLite database and plain text. OpenOrCreate must not take an unreadable file for a
// new one and write over it.
TEST_F(DbConnectionTest, FilesThatAreNotDataFilesOfThisPassPhraseFailAndStayUntouched) {
    std::wstring other = Path(L"other.ZP");
    {
        DbConnection db;
        // 19 is the length of the pass phrase without its terminating zero.
        ASSERT_TRUE(db.OpenOrCreate(other.c_str(), "another pass phrase", 19));
        ASSERT_TRUE(db.Exec(L"CREATE TABLE t(a); INSERT INTO t VALUES(1)"));
    }
    std::wstring plain = Path(L"plain.ZP");
    {
        sqlite3* raw = storetest::OpenPlain(plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_NE(raw, nullptr);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE t(a); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    std::wstring text = Path(L"notes.ZP");
    std::string words(5000, 'x');
    ASSERT_TRUE(storetest::WriteFileBytes(text, std::vector<unsigned char>(words.begin(), words.end())));

    for (const std::wstring& path : {other, plain, text}) {
        // Taken before either attempt and compared after both, so a write by the first attempt
        // would not be hidden by the second.
        std::vector<unsigned char> before = ReadFileBytes(path);
        for (bool create : {false, true}) {
            DbConnection db;
            bool opened = create ? db.OpenOrCreate(path.c_str()) : db.OpenExisting(path.c_str());
            EXPECT_FALSE(opened) << storetest::Utf8(path) << (create ? " create" : " existing");
            EXPECT_FALSE(db.IsOpen());
            // A connection whose open failed has to refuse SQL as well; otherwise this statement
            // could still reach the file.
            EXPECT_FALSE(db.Exec(L"CREATE TABLE y(a)"));
        }
        EXPECT_EQ(ReadFileBytes(path), before) << storetest::Utf8(path);
        EXPECT_FALSE(FileExists(path + L"-journal"));
    }
    // The file of the other pass phrase still opens with it.
    DbConnection db;
    // Shows that the refusals above came from the wrong key and not from a broken file.
    EXPECT_TRUE(db.OpenExisting(other.c_str(), "another pass phrase", 19));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 1);
}

TEST_F(DbConnectionTest, AKeyWithoutLengthOrALengthWithoutKeyMeansTheConfiguredPassPhrase) {
    std::wstring path = MakeDataFile(L"configured.ZP");
    // A key counts only when the pointer is set and the length is above zero. The last case meets
    // both conditions, so the single byte 'x' is used as the key and the file does not open.
    struct Case {
        const void* key;
        int length;
        bool opens;
    } cases[] = {
        {"x", 0, true},
        {nullptr, 5, true},
        {nullptr, 0, true},
        {"x", 1, false},
    };
    for (const Case& c : cases) {
        DbConnection db;
        EXPECT_EQ(db.OpenExisting(path.c_str(), c.key, c.length), c.opens) << c.length;
    }
}

TEST_F(DbConnectionTest, QueryIntGivesTheValueZeroForNullAndMinusOneForNothing) {
    std::wstring path = MakeDataFile(L"query.ZP");
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    // The value -1 has several sources: no row, no columns, SQL that does not compile, or a real
    // value. 4294967295 is 0xFFFFFFFF, whose low 32 bits read as a signed int are -1. Callers that
    // must tell these apart need a DbStatement.
    struct Case {
        const wchar_t* sql;
        int expected;
    } cases[] = {
        {L"SELECT count(*) FROM t", 2},
        {L"SELECT a FROM t WHERE b IS NULL", 2},
        {L"SELECT b FROM t WHERE a = 2", 0},   // NULL
        {L"SELECT a FROM t WHERE a = 99", -1},  // no row
        {L"SELECT nothing FROM nowhere", -1},   // does not compile
        {L"SELEKT 1", -1},
        {L"CREATE TABLE z(a)", -1},             // no columns
        {L"SELECT 4294967295", -1},             // read as a 32-bit value
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.QueryInt(c.sql), c.expected) << storetest::Utf8(c.sql);
    }
    EXPECT_EQ(db.QueryIntFormat(L"SELECT a FROM t WHERE b = '%s'", L"一"), 1);
    db.Close();
    EXPECT_EQ(db.QueryInt(L"SELECT 1"), -1);
}

// Begin returns true only to the caller that really started the transaction. Nested code passes
// its own false back, which turns its Commit or Rollback into a call without effect, so functions
// that each use a transaction can call one another.
TEST_F(DbConnectionTest, OnlyTheBeginnerEndsTheTransaction) {
    std::wstring path = MakeDataFile(L"transaction.ZP");
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    EXPECT_FALSE(db.Commit(true)) << "no transaction open";

    bool outer = db.Begin();
    ASSERT_TRUE(outer);
    bool inner = db.Begin();
    EXPECT_FALSE(inner);
    EXPECT_TRUE(db.Exec(L"INSERT INTO t VALUES(3, 'c')"));
    // False here means that the caller does not own the transaction; the inserted row is still
    // pending, neither committed nor lost.
    EXPECT_FALSE(db.Commit(inner));
    EXPECT_FALSE(db.Rollback(inner));
    EXPECT_FALSE(db.Begin()) << "the outer transaction is still open";
    EXPECT_TRUE(db.Rollback(outer));
    // The outer rollback also takes away the row inserted after the inner Begin, leaving the two
    // rows of MakeDataFile.
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 2);

    ASSERT_TRUE(db.Begin());
    EXPECT_TRUE(db.Exec(L"INSERT INTO t VALUES(3, 'c')"));
    EXPECT_TRUE(db.Commit(true));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 3);
}

TEST_F(DbConnectionTest, ATransactionEndedBehindItsBeginnersBackDoesNotBlockTheNext) {
    std::wstring path = MakeDataFile(L"ended.ZP");
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    ASSERT_TRUE(db.Begin());
    // Ends the transaction through plain SQL, so the connection's own Rollback is never called.
    // Commit must then report failure, and the next Begin must start a real transaction instead of
    // believing one is still open.
    EXPECT_TRUE(db.Exec(L"ROLLBACK"));
    EXPECT_FALSE(db.Commit(true));
    bool again = db.Begin();
    EXPECT_TRUE(again);
    EXPECT_TRUE(db.Commit(again));
}

TEST_F(DbConnectionTest, CloseCommitsAnOpenTransaction) {
    std::wstring path = MakeDataFile(L"close.ZP");
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    ASSERT_TRUE(db.Begin());
    ASSERT_TRUE(db.Exec(L"INSERT INTO t VALUES(7, 'kept')"));
    // SQLite by itself rolls back an open transaction when a connection closes. Close differs: it
    // commits, so a caller that wants to drop its changes has to call Rollback first.
    db.Close();
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t WHERE b = 'kept'"), 1);
    EXPECT_TRUE(db.Begin()) << "the closed connection's transaction is over";
}

TEST_F(DbConnectionTest, BoundTextAndBlobsRoundTrip) {
    std::wstring path = Path(L"blobs.ZP");
    DbConnection db;
    ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
    ASSERT_TRUE(db.Exec(L"CREATE TABLE p(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, photo BLOB)"));

    // The zero byte in the middle shows that the length decides how much is stored, not a
    // terminator.
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0xFF, 0xD9};
    ByteBuffer never;
    ByteBuffer emptied;
    // Filled and then assigned nothing: this buffer is empty but was once held, and it is stored
    // as a blob of length zero. The buffer never assigned is stored as NULL.
    emptied.Assign("ab", 2);
    emptied.Assign(nullptr, 0);
    ByteBuffer photo;
    photo.Assign(jpeg, sizeof(jpeg));
    struct Case {
        const wchar_t* name;
        const ByteBuffer* buffer;
        int type;  // of the stored photo
    } cases[] = {
        {L"张三's \"photo\"", &photo, SQLITE_BLOB},
        {L"never held", &never, SQLITE_NULL},
        {L"emptied", &emptied, SQLITE_BLOB},
    };
    for (const Case& c : cases) {
        // Only the table name goes through the format. The values are bound, so the quotes in the
        // first name need no escaping.
        sqlite3_stmt* insert = db.PrepareRawFormat(L"INSERT INTO %s(name, photo) VALUES(?, ?)", L"p");
        ASSERT_NE(insert, nullptr);
        EXPECT_TRUE(DbConnection::BindText(insert, 1, c.name));
        EXPECT_TRUE(DbConnection::BindBuffer(insert, 2, *c.buffer));
        // This call finalizes the statement, so insert must not be used after it.
        EXPECT_TRUE(DbConnection::StepAndFinalize(insert));
        int64_t id = db.LastInsertRowid();
        DbStatement row(db);
        ASSERT_TRUE(row.PrepareFormat(L"SELECT name, photo, id FROM p WHERE id = %d", static_cast<int>(id)));
        ASSERT_FALSE(row.IsEof());
        EXPECT_STREQ(row.GetText(0), c.name);
        EXPECT_EQ(row.ColumnType(1), c.type) << storetest::Utf8(c.name);
        ByteBuffer out;
        // Old content in the target must not survive: for the NULL and the zero-length photo,
        // GetBlob returns false and leaves the size at 0, not 5. The return value alone does not
        // tell those two apart; ColumnType does.
        out.Assign("stale", 5);
        bool got = row.GetBlob(1, out);
        EXPECT_EQ(got, c.buffer->size > 0);
        ASSERT_EQ(out.size, c.buffer->size);
        if (got) {
            EXPECT_EQ(std::memcmp(out.data, jpeg, sizeof(jpeg)), 0);
        }
    }
    sqlite3_stmt* nullBlob = db.PrepareRaw(L"INSERT INTO p(name, photo) VALUES(NULL, ?)");
    // A null pointer binds NULL whatever length comes with it; the 5 bytes are not read.
    EXPECT_TRUE(DbConnection::BindBlob(nullBlob, 1, nullptr, 5));
    EXPECT_TRUE(DbConnection::StepAndFinalize(nullBlob));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM p WHERE name IS NULL AND photo IS NULL"), 1);

    // SQL that does not compile gives a null statement, and the bind and step functions answer
    // null with false. A caller may therefore run the whole chain and still see the failure at its
    // last call.
    EXPECT_EQ(db.PrepareRaw(L"INSERT INTO nowhere VALUES(1)"), nullptr);
    EXPECT_FALSE(DbConnection::BindText(nullptr, 1, L"x"));
    EXPECT_FALSE(DbConnection::BindBlob(nullptr, 1, jpeg, 1));
    EXPECT_FALSE(DbConnection::StepAndFinalize(nullptr));
    // Id 1 belongs to the first row of the loop, so the primary key rejects this one when the
    // statement is stepped, not when it is prepared.
    sqlite3_stmt* duplicate = db.PrepareRaw(L"INSERT INTO p(id) VALUES(1)");
    EXPECT_FALSE(DbConnection::StepAndFinalize(duplicate));
}

TEST_F(DbConnectionTest, ExecRunsSeveralStatementsAndStopsAtAnError) {
    std::wstring path = Path(L"exec.ZP");
    DbConnection db;
    EXPECT_FALSE(db.Exec(L"SELECT 1")) << "nothing open";
    ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
    EXPECT_TRUE(db.Exec(L"CREATE TABLE e(a); INSERT INTO e VALUES(1); INSERT INTO e VALUES(2);"));
    EXPECT_FALSE(db.Exec(L"INSERT INTO e VALUES(3); INSERT INTO missing VALUES(4); INSERT INTO e VALUES(5)"));
    // Rows 1, 2 and 3. The statement before the error stays done, because without a transaction
    // each one commits by itself; the statement after the error never runs. Callers that need all
    // or nothing must wrap the text in Begin and Commit.
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM e"), 3);
    EXPECT_TRUE(db.ExecFormat(L"DELETE FROM e WHERE a > %d", 1));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM e"), 1);
}

TEST_F(DbConnectionTest, TableExistsTakesAnyNameAsAValue) {
    std::wstring path = Path(L"tables.ZP");
    DbConnection db;
    ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
    ASSERT_TRUE(db.Exec(L"CREATE TABLE \"O'Brien 卷\"(a); CREATE TABLE plain(a)"));
    EXPECT_TRUE(db.TableExists(L"O'Brien 卷"));
    EXPECT_TRUE(db.TableExists(L"plain"));
    EXPECT_TRUE(db.TableExists(L"PLAIN"));      // as CREATE TABLE sees it
    EXPECT_TRUE(db.TableExists(L"o'bRIEN 卷"));
    EXPECT_FALSE(db.TableExists(L"O'Brien"));
    // Pasted into a quoted SQL string this name would make the condition true for every row; taken
    // as a value it is just a table that does not exist.
    EXPECT_FALSE(db.TableExists(L"x' OR '1'='1"));
    // A name of 3000 characters must give a plain false, with no limit on its length getting in
    // the way.
    EXPECT_FALSE(db.TableExists(std::wstring(3000, L'卷').c_str()));
}

TEST_F(DbConnectionTest, CursorReadsRowsAndGivesDefaultsOutsideThem) {
    std::wstring path = MakeDataFile(L"cursor.ZP");
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    // Fits in 64 bits but not in a signed 32-bit int: GetInt gives -1 for it below, GetInt64 the
    // full value.
    ASSERT_TRUE(db.Exec(L"INSERT INTO t VALUES(4294967295, 'all ones')"));

    DbStatement rows(db);
    ASSERT_TRUE(rows.Prepare(L"SELECT a, b FROM t ORDER BY rowid"));
    EXPECT_EQ(rows.ColumnCount(), 2);
    std::vector<int> values;
    std::vector<long long> wide;
    std::vector<int> types;
    while (!rows.IsEof()) {
        values.push_back(rows.GetInt(0, 99));
        wide.push_back(rows.GetInt64(0, 99));
        types.push_back(rows.ColumnType(1));
        // The second argument is returned for NULL only. Text without leading digits converts to
        // 0, so the rows with '一' and 'all ones' give 0 and the NULL row gives -1.
        EXPECT_EQ(rows.GetInt(1, -1), rows.ColumnType(1) == SQLITE_NULL ? -1 : 0);
        EXPECT_EQ(rows.GetInt64(1, -1), rows.ColumnType(1) == SQLITE_NULL ? -1 : 0);
        // A column that does not exist gives 0 and not the passed default, so the default cannot
        // serve to detect a wrong index.
        EXPECT_EQ(rows.GetInt(2, -1), 0) << "outside the row";
        EXPECT_EQ(rows.GetInt64(2, -1), 0) << "outside the row";
        EXPECT_EQ(rows.ColumnType(2), -1);
        EXPECT_EQ(rows.ColumnType(-1), -1);
        EXPECT_EQ(rows.GetText(5), nullptr);
        // Step also returns true when it moves past the last row; false is kept for errors, and
        // IsEof is what ends the loop.
        ASSERT_TRUE(rows.Step());
    }
    EXPECT_EQ(values, (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(wide, (std::vector<long long>{1, 2, 4294967295LL}));
    EXPECT_EQ(types, (std::vector<int>{SQLITE_TEXT, SQLITE_NULL, SQLITE_TEXT}));

    DbStatement empty(db);
    EXPECT_TRUE(empty.Prepare(L"SELECT a FROM t WHERE a = 42"));
    EXPECT_TRUE(empty.IsEof());
    // A result without rows still knows its columns, unlike the failed statement below, which
    // reports 0.
    EXPECT_EQ(empty.ColumnCount(), 1);

    // A step that fails finalizes at once; reads then give defaults.
    DbStatement failing(db);
    // The argument is the smallest 64-bit integer, which has no positive counterpart, so abs
    // raises an overflow error. It compiles and fails only when run; Prepare reports it because it
    // already takes the first step.
    EXPECT_FALSE(failing.Prepare(L"SELECT abs(-9223372036854775807 - 1)"));
    EXPECT_TRUE(failing.IsEof());
    EXPECT_EQ(failing.ColumnCount(), 0);
    EXPECT_EQ(failing.GetInt(0, 5), 0);
    ByteBuffer buffer;
    EXPECT_FALSE(failing.GetBlob(0, buffer));

    DbStatement bad(db);
    EXPECT_FALSE(bad.Prepare(L"SELECT FROM"));
    EXPECT_FALSE(bad.PrepareFormat(L"SELECT * FROM %s", L"missing"));
}

TEST_F(DbConnectionTest, ACursorStillPreparesAfterAnotherConnectionChangedTheSchema) {
    std::wstring path = MakeDataFile(L"schema.ZP");
    DbConnection first;
    ASSERT_TRUE(first.OpenExisting(path.c_str()));
    DbConnection second;
    ASSERT_TRUE(second.OpenExisting(path.c_str()));
    // Changes the schema in the file after first has opened it, so whatever first remembers of the
    // schema is out of date. Prepare has to cope with that itself and not pass a schema error to
    // its caller.
    ASSERT_TRUE(second.Exec(L"CREATE TABLE volume2(a)"));
    DbStatement rows(first);
    EXPECT_TRUE(rows.Prepare(L"SELECT a FROM t"));
    EXPECT_FALSE(rows.IsEof());
}

// The live count: SQLite shuts down with the last connection and comes back by
// itself for the next, whose new files are still enciphered.
TEST_F(DbConnectionTest, TheLastConnectionShutsSQLiteDownAndTheNextStillEnciphers) {
    // A connection left over from elsewhere in the process would shift the counts below and keep
    // SQLite from shutting down.
    ASSERT_EQ(DbConnection::LiveCount(), 0);
    {
        DbConnection a;
        ASSERT_TRUE(a.OpenOrCreate(Path(L"live-a.ZP").c_str()));
        {
            DbConnection b;
            // The second connection has opened no file, so the count follows the objects and not
            // the open databases.
            EXPECT_EQ(DbConnection::LiveCount(), 2);
        }
        EXPECT_EQ(DbConnection::LiveCount(), 1);
        // sqlite3_config is refused while the library is initialised.
        EXPECT_EQ(sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1), SQLITE_MISUSE);
    }
    EXPECT_EQ(DbConnection::LiveCount(), 0);
    EXPECT_EQ(sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1), SQLITE_OK) << "shut down";

    std::wstring path = Path(L"after.ZP");
    {
        DbConnection db;
        ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
        ASSERT_TRUE(db.Exec(L"CREATE TABLE t(a)"));
    }
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 1024u);
    // The 16 bytes are the 15 characters of the header text and its terminating zero, which an
    // unenciphered SQLite file starts with.
    EXPECT_NE(std::memcmp(bytes.data(), "SQLite format 3", 16), 0);
    uint32_t key[4];
    // The key is built and the pages are deciphered by the test's own helpers, so the check does
    // not rest on DbConnection reading back what it wrote itself.
    storetest::BuildKeyWords(key);
    std::vector<unsigned char> plain = storetest::DecryptPages(bytes, key);
    EXPECT_EQ(std::memcmp(plain.data(), "SQLite format 3", 16), 0) << "under MD5 of the configured pass phrase";
}

// Two tables: t of 200 rows over several pages, and u, one row in its own
// root page, to be damaged or failed while t still reads.
const wchar_t kTwoTables[] =
    L"CREATE TABLE t(a INTEGER, b TEXT); CREATE TABLE u(c TEXT);"
    L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
    L" INSERT INTO t SELECT i, hex(randomblob(60)) FROM n;"
    L"INSERT INTO u VALUES('以后')";

// The quick check reads every page: damage in a table that nothing else has
// read yet is found, while a file another connection is writing is only busy.
TEST_F(DbConnectionTest, QuickCheckFindsADamagedPageButCallsABusyFileSound) {
    std::wstring path = Path(L"check.ZP");
    {
        DbConnection db;
        ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
        ASSERT_TRUE(db.Exec(kTwoTables));
        EXPECT_TRUE(db.QuickCheck());
        // Busy: another connection holds the file for its commit.
        DbConnection writer;
        ASSERT_TRUE(writer.OpenExisting(path.c_str()));
        // An exclusive transaction keeps other connections from reading, so the check on db runs
        // into SQLITE_BUSY.
        ASSERT_TRUE(writer.Exec(L"BEGIN EXCLUSIVE"));
        // True therefore means that no damage was found, not that all pages were read.
        EXPECT_TRUE(db.QuickCheck()) << "a file it cannot read now is not damaged";
        EXPECT_FALSE(DbConnection::IsDamage(SQLITE_BUSY));
        EXPECT_TRUE(DbConnection::IsUnreadableNow(SQLITE_BUSY));
        writer.Exec(L"ROLLBACK");
    }
    // The lambda's connection is gone before the file's bytes are read and rewritten below.
    const int uRoot = [&] {
        DbConnection db;
        EXPECT_TRUE(db.OpenExisting(path.c_str()));
        return db.QueryInt(L"SELECT rootpage FROM sqlite_master WHERE name = 'u'");
    }();
    // Page 1 holds the file header and the schema; overwriting it would stop the file from opening
    // at all. The check also catches the -1 of a failed query.
    ASSERT_GT(uRoot, 1);
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    // Pages are numbered from 1 and are 1024 bytes long, so root page 3, for example, covers bytes
    // 2048 to 3071.
    std::memset(&bytes[static_cast<size_t>(uRoot - 1) * 1024], 0x5A, 1024);
    ASSERT_TRUE(storetest::WriteFileBytes(path, bytes));

    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 200) << "t itself reads whole";
    EXPECT_FALSE(db.QuickCheck());
    DbStatement read(db);
    EXPECT_FALSE(read.Prepare(L"SELECT c FROM u"));
    // The error code belongs to the connection's latest SQLite call, so it has to be read before
    // anything else uses db.
    EXPECT_TRUE(DbConnection::IsDamage(sqlite3_errcode(db.Handle())));
    EXPECT_FALSE(DbConnection::IsUnreadableNow(sqlite3_errcode(db.Handle())));
}

// A page whose read from the disk fails while the rest of the file reads
// (a bad sector) is damage, as a page that deciphers to nonsense is; a file
// that does not answer at all (its drive or share went away) is not damaged,
// only unreadable for now.
TEST_F(DbConnectionTest, AFailingReadIsDamageOnlyWhileTheRestOfTheFileReads) {
    // Declared before the connections so that it is destroyed after them; they do their file
    // access through it.
    storetest::FailingFileLayer layer;
    ASSERT_TRUE(layer.Installed());
    const std::wstring path = Path(L"failing.ZP");
    unsigned uRoot = 0;
    {
        DbConnection db;
        ASSERT_TRUE(db.OpenOrCreate(path.c_str()));
        ASSERT_TRUE(db.Exec(kTwoTables));
        uRoot = static_cast<unsigned>(db.QueryInt(L"SELECT rootpage FROM sqlite_master WHERE name = 'u'"));
    }
    ASSERT_GT(uRoot, 1u);
    const std::vector<unsigned char> before = ReadFileBytes(path);

    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path.c_str()));
    // Set only after the open has succeeded, so the failure meets the check and the reads of u but
    // not the opening.
    layer.FailPage(uRoot);
    EXPECT_FALSE(db.QuickCheck());
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), 200) << "t itself reads whole";
    {
        DbStatement read(db);
        EXPECT_FALSE(read.Prepare(L"SELECT c FROM u"));
    }
    // The same kind of read error counts as damage here and as unreadable for now further down;
    // what differs is whether other pages can still be read.
    EXPECT_TRUE(DbConnection::IsDamage(sqlite3_errcode(db.Handle())));
    EXPECT_FALSE(DbConnection::IsUnreadableNow(sqlite3_errcode(db.Handle())));
    // Page numbers start at 1, so 0 matches no page and ends the failure.
    layer.FailPage(0);

    layer.FailEveryRead(true);
    EXPECT_TRUE(db.QuickCheck()) << "a file it cannot read now is not damaged";
    // The -1 does not say why the query failed; the error code read next does.
    EXPECT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), -1);
    EXPECT_TRUE(DbConnection::IsUnreadableNow(sqlite3_errcode(db.Handle())));
    EXPECT_FALSE(DbConnection::IsDamage(sqlite3_errcode(db.Handle())));
    layer.FailEveryRead(false);

    // The same connection recovers without being reopened, so a passing failure leaves no lasting
    // mark on it.
    EXPECT_TRUE(db.QuickCheck()) << "the file reads again";
    // Closed before the comparison, so that anything written on closing would show up as well.
    db.Close();
    EXPECT_TRUE(before == ReadFileBytes(path)) << "reading changed the file";
}

}  // namespace
