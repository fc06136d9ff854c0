/*
 * Runs the SQL that DataFileSql builds against a real data file in a temporary folder and checks
 * what it leaves in the tables. SetUp creates the tables and the CONFIG row, NewVolume adds a
 * volume, RunBound executes a statement with bound values, and Texts and Ints read one column
 * back. The test parameter is a volume name, so quoting is tried with brackets, quotes and SQL
 * text inside the name. Steps within a test build on each other: row IDs taken from one insert are
 * the arguments of later statements.
 */
#include "store/Statements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "StoreTestUtil.h"
#include "foundation/ByteBuffer.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"

namespace sql = DataFileSql;

namespace {

// A quote inside the name is written twice, so a"b becomes "a""b" with the outer pair. A closing
// bracket needs no escape between double quotes, and an empty name still gives a pair of quotes.
TEST(QuoteIdentifier, EnclosesInDoubleQuotesAndDoublesThem) {
    struct Case {
        const wchar_t* name;
        const wchar_t* quoted;
    } cases[] = {
        {L"第一卷", L"\"第一卷\""},
        {L"a\"b", L"\"a\"\"b\""},
        {L"]x[", L"\"]x[\""},
        {L"\"", L"\"\"\"\""},
        {L"", L"\"\""},
    };
    for (const Case& c : cases) EXPECT_STREQ(sql::QuoteIdentifier(c.name).c_str(), c.quoted);
}

// One bound parameter: a text, or a BLOB from a buffer.
struct Param {
    // Both constructors are implicit so that a braced list can mix texts and buffers. One pointer
    // is set and the other null; just the pointer is kept, so the caller's data must outlive the
    // call.
    Param(const wchar_t* t) : text(t), blob(nullptr) {}
    Param(const ByteBuffer& b) : text(nullptr), blob(&b) {}
    const wchar_t* text;
    const ByteBuffer* blob;
};

// Binds the values in list order from index 1, where SQLite starts counting, so the list must
// follow the order of the statement's parameters. A failed bind finalizes the statement here;
// otherwise StepAndFinalize disposes of it.
bool RunBound(DbConnection& db, const String& statement, std::initializer_list<Param> params = {}) {
    sqlite3_stmt* stmt = db.PrepareRaw(statement);
    if (!stmt) return false;
    int index = 1;
    for (const Param& p : params) {
        bool bound = p.blob ? DbConnection::BindBuffer(stmt, index, *p.blob) : DbConnection::BindText(stmt, index, p.text);
        if (!bound) {
            sqlite3_finalize(stmt);
            return false;
        }
        ++index;
    }
    return DbConnection::StepAndFinalize(stmt);
}

// Prepare already stands on the first row, hence the end test before the first Step. A failed
// query returns a marker text, so it cannot pass for an empty result.
std::vector<std::wstring> Texts(DbConnection& db, const String& query, int column) {
    std::vector<std::wstring> texts;
    DbStatement rows(db);
    if (!rows.Prepare(query)) return {L"<failed>"};
    for (; !rows.IsEof(); rows.Step()) {
        const wchar_t* t = rows.GetText(column);
        texts.push_back(t ? t : L"<NULL>");
    }
    return texts;
}

// -999 marks a query that could not be prepared, apart from -1, which the tests expect as a real
// value for a missing parent or generation.
std::vector<int> Ints(DbConnection& db, const String& query, int column) {
    std::vector<int> values;
    DbStatement rows(db);
    if (!rows.Prepare(query)) return {-999};
    for (; !rows.IsEof(); rows.Step()) values.push_back(rows.GetInt(column, -1));
    return values;
}

const wchar_t kOwner[] = L"某氏宗谱 O'Neil \"特供\"";

class DataFileStatements : public ::testing::TestWithParam<const wchar_t*> {
protected:
    // The tables must exist before F4 inserts the CONFIG row. The owner is bound because its
    // apostrophe and double quotes would break a statement they were pasted into.
    void SetUp() override {
        path_ = folder_.Path(L"谱.ZP");
        ASSERT_TRUE(db_.OpenOrCreate(path_.c_str()));
        ASSERT_TRUE(db_.Exec(sql::F1()));
        ASSERT_TRUE(db_.Exec(sql::F2()));
        ASSERT_TRUE(db_.Exec(sql::F3()));
        ASSERT_TRUE(RunBound(db_, sql::F4(1, 0, 5), {kOwner}));
    }

    // Creates a volume as the start dialog does; returns its bookid.
    unsigned NewVolume(const wchar_t* name) {
        EXPECT_TRUE(RunBound(db_, sql::V2(), {name}));
        // Read straight after V2, before another insert on this connection replaces the value. The
        // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        unsigned bookId = static_cast<unsigned>(db_.LastInsertRowid());
        EXPECT_TRUE(db_.Exec(sql::V3(name)));
        return bookId;
    }

    // Members are destroyed in reverse order, so db_ goes before folder_ deletes the files.
    storetest::TempFolder folder_;
    std::wstring path_;
    DbConnection db_;
};

TEST_P(DataFileStatements, ANewDataFileHoldsItsTablesAndOneConfigRow) {
    for (const wchar_t* table : {L"原系表", L"ZPBOOK", L"CONFIG", L"sqlite_sequence"}) {
        EXPECT_TRUE(db_.TableExists(table)) << storetest::Utf8(table);
    }
    // Three tables are created by F1 to F3; the fourth, sqlite_sequence, SQLite adds itself for
    // AUTOINCREMENT.
    EXPECT_EQ(db_.QueryInt(L"SELECT count(*) FROM sqlite_master WHERE type='table'"), 4);
    EXPECT_EQ(db_.QueryInt(L"SELECT count(*) FROM [CONFIG]"), 1);
    EXPECT_EQ(db_.QueryInt(L"SELECT laopu_mode FROM [CONFIG]"), 1);
    EXPECT_EQ(db_.QueryInt(L"SELECT lineage_generations FROM [CONFIG]"), 5);
    EXPECT_EQ(db_.QueryIntWithText(sql::S1(), kOwner), 1);
    // The owner is compared whole, so its beginning alone does not match, and SQL passed as a
    // bound value stays plain text.
    EXPECT_EQ(db_.QueryIntWithText(sql::S1(), L"某氏宗谱"), 0);
    EXPECT_EQ(db_.QueryIntWithText(sql::S1(), L"' OR 1=1 --"), 0);
    EXPECT_TRUE(Texts(db_, sql::S2(), 1).empty()) << "no volume yet";
}

TEST_P(DataFileStatements, EveryStatementWorksOnTheVolume) {
    const wchar_t* volume = GetParam();
    unsigned bookId = NewVolume(volume);
    EXPECT_TRUE(db_.TableExists(volume));
    EXPECT_EQ(Texts(db_, sql::S2(), 1), std::vector<std::wstring>{volume});
    EXPECT_EQ(Texts(db_, sql::T1(bookId), 0), std::vector<std::wstring>{volume});

    // Lineages.
    ASSERT_TRUE(RunBound(db_, sql::L1(5, bookId), {L"长房〔一〕", L"世说 'x'"}));
    int lineage = static_cast<int>(db_.LastInsertRowid());
    // A lineage of another volume, which the queries by bookId below must leave out.
    ASSERT_TRUE(RunBound(db_, sql::L1(9, bookId + 1), {L"别卷", L""}));
    EXPECT_EQ(Texts(db_, sql::T4(lineage), 1), std::vector<std::wstring>{L"长房〔一〕"});
    EXPECT_EQ(Ints(db_, sql::T5(bookId), 1), std::vector<int>{5});
    EXPECT_EQ(Ints(db_, sql::S4(bookId), 0), std::vector<int>{lineage});
    EXPECT_EQ(Ints(db_, sql::L3(bookId), 0), std::vector<int>{lineage});
    EXPECT_EQ(db_.QueryInt(sql::A2(lineage)), 5);
    EXPECT_EQ(db_.QueryInt(L"SELECT 裔号 FROM [原系表] WHERE 世号=5"), -1);

    // Adding persons: a top-level person, two children, a simple-entry record.
    ByteBuffer photo, none, kept;
    // The zero in fifth place would cut the photo to 4 of its 7 bytes if it were handled as a C
    // string.
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0xFF, 0xD9};
    photo.Assign(jpeg, sizeof(jpeg));
    kept.Assign("\x01", 1);
    ASSERT_TRUE(RunBound(db_, sql::A1(volume, lineage, -1, 5), {L"赵一", photo, none, L"说明", L"长房", L"支下", L"侧边"}));
    int root = static_cast<int>(db_.LastInsertRowid());
    ASSERT_TRUE(RunBound(db_, sql::A1(volume, lineage, root, 6), {L"赵二", none, kept, L"", L"", L"", L""}));
    int child = static_cast<int>(db_.LastInsertRowid());
    ASSERT_TRUE(RunBound(db_, sql::A1(volume, lineage, root, 6), {L"赵三", none, none, L"", L"", L"", L""}));
    int child2 = static_cast<int>(db_.LastInsertRowid());
    ASSERT_TRUE(RunBound(db_, sql::A3(volume, lineage, 3, 4), {L"钱四", none, none, L"", L"钱甲", L"", L"", L""}));
    int simple = static_cast<int>(db_.LastInsertRowid());

    EXPECT_EQ(db_.QueryInt(sql::T2(volume)), 4);
    // The tree load: by lineage, then generation, ties by ID.
    EXPECT_EQ(Ints(db_, sql::T3(volume), 0), (std::vector<int>{simple, root, child, child2}));
    EXPECT_EQ(Ints(db_, sql::T3(volume), 2), (std::vector<int>{-1, -1, root, root}));
    EXPECT_EQ(Ints(db_, sql::T3(volume), 4), (std::vector<int>{-1, 5, 6, 6}));
    EXPECT_EQ(Texts(db_, sql::T6(volume, child), 0), std::vector<std::wstring>{L"赵二"});
    // Descending IDs 4, 3, 2; the root, which has children, is missing.
    EXPECT_EQ(Ints(db_, sql::S3(volume), 0), (std::vector<int>{simple, child2, child}));
    EXPECT_EQ(Ints(db_, sql::S5(volume), 0).size(), 4u);

    // Editing.
    ASSERT_TRUE(RunBound(db_, sql::E1(volume, child, lineage), {L"赵二改", L"注", photo, none, L"房", L"支", L"侧"}));
    {
        DbStatement row(db_);
        ASSERT_TRUE(row.Prepare(sql::E3(volume, child)));
        ASSERT_FALSE(row.IsEof());
        EXPECT_STREQ(row.GetText(0), L"赵二改");
        EXPECT_STREQ(row.GetText(1), L"注");
        ByteBuffer out;
        EXPECT_TRUE(row.GetBlob(2, out));
        EXPECT_EQ(out.size, sizeof(jpeg));
        // An empty buffer is stored as NULL, so there is no second photo to fetch.
        EXPECT_FALSE(row.GetBlob(3, out));
        EXPECT_STREQ(row.GetText(6), L"侧");
        EXPECT_EQ(row.GetInt(7, 0), lineage);
    }
    ASSERT_TRUE(RunBound(db_, sql::E2(volume, root, lineage, 7), {L"赵一", L"", none, none, L"", L"", L""}));
    // E2 also sets the generation: the root goes from 5 to 7, behind the children's 6, and becomes
    // the last row.
    EXPECT_EQ(Ints(db_, sql::T3(volume), 4).back(), 7);
    ASSERT_TRUE(RunBound(db_, sql::E4(volume, simple, lineage, 11, 12), {L"钱四改", L"", none, none, L"钱乙", L"", L"", L""}));
    {
        DbStatement row(db_);
        ASSERT_TRUE(row.Prepare(sql::E5(volume, simple)));
        EXPECT_STREQ(row.GetText(0), L"钱四改");
        EXPECT_EQ(row.GetInt(4, 0), 11);
        EXPECT_STREQ(row.GetText(5), L"钱乙");
        EXPECT_EQ(row.GetInt(6, 0), 12);
        EXPECT_EQ(row.GetInt(10, 0), lineage);
    }

    // Generations, lineages, deletion.
    ASSERT_TRUE(db_.Exec(sql::U1(volume, child2, 8)));
    // No lineage has this ID; U2 stores the number as given.
    ASSERT_TRUE(db_.Exec(sql::U2(volume, child, lineage + 100, 9)));
    EXPECT_EQ(db_.QueryIntFormat(L"SELECT 世数 FROM %s WHERE ID=%d", sql::QuoteIdentifier(volume).c_str(), child2), 8);
    EXPECT_EQ(db_.QueryIntFormat(L"SELECT 卷系 FROM %s WHERE ID=%d", sql::QuoteIdentifier(volume).c_str(), child),
              lineage + 100);
    ASSERT_TRUE(db_.Exec(sql::D1(volume, simple)));
    EXPECT_EQ(db_.QueryInt(sql::T2(volume)), 3);

    // Saving moves: out of the way, then 1..n.
    int highest = db_.QueryInt(sql::M1(volume));
    EXPECT_EQ(highest, child2);
    bool began = db_.Begin();
    // M2 adds the highest ID to each one, turning 1, 2, 3 into 4, 5, 6, which frees the final
    // numbers. Then 4 becomes 1, 6 becomes 2 and 5 becomes 3. Without the shift, child2 could not
    // take ID 2 while child still held it. The parent passed to M4 is the root's new ID, 1.
    ASSERT_TRUE(db_.Exec(sql::M2(volume, highest)));
    ASSERT_TRUE(db_.Exec(sql::M3(volume, root + highest, 1, lineage, -1, 5)));
    ASSERT_TRUE(db_.Exec(sql::M4(volume, child2 + highest, 2, 1, 6)));
    ASSERT_TRUE(db_.Exec(sql::M4(volume, child + highest, 3, 1, 6)));
    ASSERT_TRUE(db_.Commit(began));
    EXPECT_EQ(Ints(db_, sql::S5(volume), 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Texts(db_, sql::T6(volume, 2), 0), std::vector<std::wstring>{L"赵三"});

    // AUTOINCREMENT still counts from the deleted record's 4: the greatest
    // ID given, and that count brought down, never up, under the table's name
    // in any ASCII case.
    std::wstring otherCase = volume;
    // Names without the letters a to z, such as 第一卷, come out unchanged.
    for (wchar_t& c : otherCase) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    auto greatestGiven = [&](const std::wstring& name) {
        // The name goes in twice: quoted in the statement as the table, and bound as the text to
        // find in sqlite_sequence. -1 means the query failed.
        sqlite3_stmt* query = db_.PrepareRaw(sql::GreatestIdGiven(name.c_str()));
        long long greatest = -1;
        if (query != nullptr && DbConnection::BindText(query, 1, name.c_str()) && sqlite3_step(query) == SQLITE_ROW)
            greatest = sqlite3_column_int64(query, 0);
        sqlite3_finalize(query);
        return greatest;
    };
    // The save moved IDs up to 6, but by UPDATE, which does not advance the AUTOINCREMENT count.
    EXPECT_EQ(greatestGiven(volume), 4);
    EXPECT_EQ(greatestGiven(otherCase), 4);
    auto lower = [&](long long to, const std::wstring& name) {
        sqlite3_stmt* update = db_.PrepareRaw(sql::LowerSequence());
        return update != nullptr && sqlite3_bind_int64(update, 1, to) == SQLITE_OK &&
               DbConnection::BindText(update, 2, name.c_str()) && DbConnection::StepAndFinalize(update);
    };
    ASSERT_TRUE(lower(9, volume));
    EXPECT_EQ(greatestGiven(volume), 4) << "never raised";
    ASSERT_TRUE(lower(1, otherCase));
    // The count is now 1, but record 3 is still stored, and the greater of the two is returned.
    EXPECT_EQ(greatestGiven(volume), 3) << "the greatest ID stored";
    EXPECT_EQ(db_.QueryIntWithText(L"SELECT seq FROM sqlite_sequence WHERE name=?1", volume), 1);
    EXPECT_EQ(db_.QueryIntWithText(L"SELECT seq FROM sqlite_sequence WHERE name=?1", L"原系表"), 2)
        << "another table's count is its own";

    // A parent written as 4294967295 reads as -1: the top level.
    ASSERT_TRUE(db_.ExecFormat(L"UPDATE %s SET 父辈=4294967295 WHERE ID=3", sql::QuoteIdentifier(volume).c_str()));
    // 4294967295 is 0xFFFFFFFF, whose 32 bits read as a signed int are -1. Record 3 comes last
    // because U2 gave it a greater lineage.
    EXPECT_EQ(Ints(db_, sql::T3(volume), 2), (std::vector<int>{-1, 1, -1}));
}

TEST_P(DataFileStatements, ARenamedVolumeKeepsItsRecordsAndTheirIds) {
    const wchar_t* volume = GetParam();
    unsigned bookId = NewVolume(volume);
    ByteBuffer photo, none;
    photo.Assign("\xFF\xD8\xFF\xD9", 4);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(RunBound(db_, sql::A1(volume, 1, i == 0 ? -1 : 1, 2 + i), {L"某", photo, none, L"注", L"房", L"支", L"侧"}));
    }
    // Leaves a gap, so a copy that renumbered the records would give 1 to 4 instead of 1, 3, 4, 5.
    ASSERT_TRUE(db_.Exec(sql::D1(volume, 2)));
    String before = L"SELECT ID,PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,辈份,世数 FROM ";
    std::vector<std::wstring> rowsBefore = Texts(db_, before + sql::QuoteIdentifier(volume), 0);

    std::wstring renamed = std::wstring(volume) + L" 新\"名]";
    bool began = db_.Begin();
    ASSERT_TRUE(began);
    ASSERT_TRUE(RunBound(db_, sql::R1(bookId), {renamed.c_str()}));
    ASSERT_TRUE(db_.Exec(sql::V3(renamed.c_str())));
    // The new table must exist before the copy, and the old one may be dropped only after it. One
    // transaction keeps the volume's entry and its table in step.
    ASSERT_TRUE(db_.Exec(sql::R2(renamed.c_str(), volume)));
    ASSERT_TRUE(db_.Exec(sql::R3(volume)));
    ASSERT_TRUE(db_.Commit(began));

    EXPECT_FALSE(db_.TableExists(volume));
    EXPECT_TRUE(db_.TableExists(renamed.c_str()));
    EXPECT_EQ(Texts(db_, sql::T1(bookId), 0), std::vector<std::wstring>{renamed});
    EXPECT_EQ(Ints(db_, sql::S5(renamed.c_str()), 0), (std::vector<int>{1, 3, 4, 5}));
    // Every column came along.
    String compare = L"SELECT count(*) FROM (SELECT ID,PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,辈份,世数 FROM " +
                     sql::QuoteIdentifier(renamed.c_str()) +
                     L" WHERE 相片1=x'FFD8FFD9' AND 相片2 IS NULL AND 说明='注' AND 房系='房' AND 侧边='侧' AND 世1=0 AND 前辈='')";
    EXPECT_EQ(db_.QueryInt(compare), 4);
    EXPECT_EQ(Texts(db_, before + sql::QuoteIdentifier(renamed.c_str()), 0), rowsBefore);

    // Undo of a volume whose table could not be made.
    ASSERT_TRUE(db_.Exec(sql::V4(bookId)));
    EXPECT_TRUE(Texts(db_, sql::S2(), 1).empty());
}

// Brackets and quotes would end a badly quoted identifier early; the DROP TABLE name would then
// run as a statement of its own.
INSTANTIATE_TEST_SUITE_P(VolumeNames, DataFileStatements,
                         ::testing::Values(L"第一卷", L"卷\"一]", L"[卷]", L"x\"; DROP TABLE [ZPBOOK]; --",
                                           L"a]\"b\"\"c["));

}  // namespace
