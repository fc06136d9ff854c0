/*
 * Builds the SQL text for a data file and hands it back; preparing, binding and stepping are left
 * to the caller, and nothing is kept between calls. Fixed statements are plain literals, those
 * that need only a table name join in the result of QuoteIdentifier, and those with numbers go
 * through Formatted. Callers rely on the order of the selected columns and of the question marks,
 * so a change to either needs the same change where values are bound or read.
 */
#include "store/Statements.h"

namespace DataFileSql {

namespace {

// Nothing converts the arguments to what the format expects: pass int for %d, long long for %I64d
// and c_str() for %s, not a String. The volume name goes in as an argument, so a percent sign in
// it is not read as a format.
String Formatted(const wchar_t* format, ...) {
    String text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return text;
}

}  // namespace

// SQLite takes a negative cache_size as KiB and a positive one as pages, so the minus sign
// matters.
const wchar_t kEntryCacheSize[] = L"PRAGMA cache_size=-65536";

// A null name gives the same as an empty one, just the two enclosing quotes. The name a"b comes
// out as "a""b".
String QuoteIdentifier(const wchar_t* name) {
    String quoted(L"\"");
    for (const wchar_t* p = name ? name : L""; *p; ++p) {
        if (*p == L'"') quoted += L'"';
        quoted += *p;
    }
    quoted += L'"';
    return quoted;
}

String F1() {
    return L"CREATE TABLE [原系表](编号 integer primary key AUTOINCREMENT, 世号 integer default 0, "
           L"裔号 integer default -1, 支号 integer default 0,世系名称 TEXT default '', 卷号 integer default 0, "
           L"世说 TEXT DEFAULT '')";
}

String F2() {
    return L"CREATE TABLE [ZPBOOK](bookid integer primary key AUTOINCREMENT,bookname TEXT default '')";
}

String F3() {
    return L"CREATE TABLE [CONFIG](laopu_mode integer, sushi_mode integer, userinfo text, "
           L"lineage_generations integer)";
}

String F4(int laopuMode, int sushiMode, int lineageGenerations) {
    return Formatted(L"INSERT INTO [CONFIG](laopu_mode,sushi_mode,userinfo,lineage_generations) VALUES(%d,%d,?,%d)",
                     laopuMode, sushiMode, lineageGenerations);
}

String S1() {
    return L"SELECT count(*) FROM [CONFIG] WHERE userinfo=?";
}

String C1() {
    return L"SELECT laopu_mode,sushi_mode,lineage_generations FROM [CONFIG] WHERE userinfo=?";
}

String C2() {
    return L"SELECT laopu_mode,sushi_mode FROM [CONFIG] WHERE userinfo=?";
}

String S2() {
    return L"SELECT bookid, bookname FROM [ZPBOOK]";
}

String V2() {
    return L"INSERT INTO [ZPBOOK](bookid,bookname) VALUES(NULL,?)";
}

// Without IF NOT EXISTS this fails when the table is already there. A column added here must also
// go into the list in R2, or copied volumes get its default instead of its values.
String V3(const wchar_t* volume) {
    return L"CREATE TABLE " + QuoteIdentifier(volume) +
           L"(ID INTEGER PRIMARY KEY AUTOINCREMENT,PUWEN TEXT,相片1 BLOB,相片2 BLOB,说明 TEXT,卷系 integer,"
           L"世1 integer, 前辈 varchar(20), 世2 integer,房系 varchar(20) default '',支下 varchar(20) default '',"
           L"侧边 varchar(30) default '',父辈 integer default -1,辈份 integer default -1,世数 integer default -1)";
}

String V4(unsigned bookId) {
    return Formatted(L"DELETE FROM [ZPBOOK] WHERE bookid=%d", static_cast<int>(bookId));
}

String R1(unsigned bookId) {
    return Formatted(L"UPDATE [ZPBOOK] SET bookname=? WHERE bookid=%d", static_cast<int>(bookId));
}

// Needs the new table to exist with the columns of V3. One list serves both sides, so each value
// lands in the column of the same name. The IDs are copied too, so every 父辈 still names the same
// record.
String R2(const wchar_t* newVolume, const wchar_t* oldVolume) {
    const wchar_t* columns = L"ID,PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,辈份,世数";
    return Formatted(L"INSERT INTO %s(%s) SELECT %s FROM %s", QuoteIdentifier(newVolume).c_str(), columns, columns,
                     QuoteIdentifier(oldVolume).c_str());
}

String R3(const wchar_t* oldVolume) {
    return L"DROP TABLE " + QuoteIdentifier(oldVolume);
}

// The 支号 of 0 written here is what lets a new lineage pass the 支号>=0 filter of L3.
String L1(int startGeneration, unsigned bookId) {
    return Formatted(L"INSERT INTO [原系表](世号,裔号,支号,世系名称,卷号,世说) VALUES(%d,-1,0,?,%d,?)", startGeneration,
                     static_cast<int>(bookId));
}

String T1(unsigned bookId) {
    return Formatted(L"SELECT bookname FROM [ZPBOOK] WHERE bookid=%d", static_cast<int>(bookId));
}

String T2(const wchar_t* volume) {
    return L"SELECT count(ID) FROM " + QuoteIdentifier(volume);
}

// ID comes last in the sort to settle ties: IDs 7 and 3 with equal 卷系 and 世数 come out as 3, 7.
String T3(const wchar_t* volume) {
    return L"SELECT ID,PUWEN,父辈,卷系,世数 FROM " + QuoteIdentifier(volume) + L" ORDER BY 卷系,世数,ID";
}

String T5From(const wchar_t* volume) {
    return L"SELECT ID,PUWEN,父辈,卷系,世数 FROM " + QuoteIdentifier(volume) + L" WHERE ID>=?1 ORDER BY ID";
}

// 卷系 and 世数 have no declared type, so SQLite stores the bound values unconverted. Creating the
// table twice on one connection fails unless LoadOrderDrop runs in between.
String LoadOrderCreate() {
    return L"CREATE TEMP TABLE zp_load_order(ID INTEGER PRIMARY KEY,卷系,世数)";
}

String LoadOrderAdd() {
    return L"INSERT INTO temp.zp_load_order VALUES(?1,?2,?3)";
}

String LoadOrderRead() {
    return L"SELECT ID FROM temp.zp_load_order ORDER BY 卷系,世数,ID";
}

// IF EXISTS lets this run before the first load as well. The temp prefix keeps it from reaching a
// table of the same name in the data file when no temporary one exists.
String LoadOrderDrop() {
    return L"DROP TABLE IF EXISTS temp.zp_load_order";
}

String T4(int lineageId) {
    return Formatted(L"SELECT 世号, 世系名称 FROM [原系表] WHERE 编号=%d", lineageId);
}

String T5(unsigned bookId) {
    return Formatted(L"SELECT 编号,世号,世系名称 FROM [原系表] WHERE 卷号=%d ORDER BY 编号", static_cast<int>(bookId));
}

String T6(const wchar_t* volume, long long id) {
    return Formatted(L"SELECT PUWEN FROM %s WHERE ID=%I64d", QuoteIdentifier(volume).c_str(), id);
}

String A1(const wchar_t* volume, int lineage, int parent, int generation) {
    return Formatted(L"INSERT INTO %s(PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,世数) "
                     L"VALUES(?,?,?,?,%d,0,'',0,?,?,?,%d,%d)",
                     QuoteIdentifier(volume).c_str(), lineage, parent, generation);
}

String A2(int lineageId) {
    return Formatted(L"SELECT 世号 FROM [原系表] WHERE 编号=%d", lineageId);
}

String A3(const wchar_t* volume, int lineage, int predecessorGeneration, int ownGeneration) {
    return Formatted(L"INSERT INTO %s(PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边) "
                     L"VALUES(?,?,?,?,%d,%d,?,%d,?,?,?)",
                     QuoteIdentifier(volume).c_str(), lineage, predecessorGeneration, ownGeneration);
}

String S3(const wchar_t* volume) {
    return L"SELECT ID,PUWEN FROM " + QuoteIdentifier(volume) + L" ORDER BY ID DESC LIMIT 3";
}

String S4(unsigned bookId) {
    return Formatted(L"SELECT 编号,世系名称,卷号 FROM [原系表] WHERE 卷号=%d ORDER BY 编号", static_cast<int>(bookId));
}

String S5(const wchar_t* volume) {
    return L"SELECT ID,PUWEN FROM " + QuoteIdentifier(volume);
}

String S5From(const wchar_t* volume) {
    return L"SELECT ID,PUWEN FROM " + QuoteIdentifier(volume) + L" WHERE ID>=?1 ORDER BY ID";
}

String L3(unsigned bookId) {
    return Formatted(L"SELECT 编号,世号,世系名称 FROM [原系表] WHERE 卷号=%d AND 支号>=0 ORDER BY 编号", static_cast<int>(bookId));
}

// Both pictures are written on every run, and SQLite treats an unbound parameter as NULL, so
// pictures that are to stay must be bound again. The ID fills the last %d although it comes before
// the lineage in the parameters.
String E1(const wchar_t* volume, int id, int lineage) {
    return Formatted(L"UPDATE %s SET PUWEN=?,说明=?,相片1=?,相片2=?,房系=?,支下=?,侧边=?,卷系=%d WHERE ID=%d",
                     QuoteIdentifier(volume).c_str(), lineage, id);
}

String E2(const wchar_t* volume, int id, int lineage, int generation) {
    return Formatted(
        L"UPDATE %s SET PUWEN=?,说明=?,相片1=?,相片2=?,房系=?,支下=?,侧边=?,卷系=%d,世数=%d WHERE ID=%d",
        QuoteIdentifier(volume).c_str(), lineage, generation, id);
}

String E3(const wchar_t* volume, int id) {
    return Formatted(L"SELECT PUWEN,说明,相片1,相片2,房系,支下,侧边,卷系 FROM %s WHERE ID=%d",
                     QuoteIdentifier(volume).c_str(), id);
}

String E4(const wchar_t* volume, long long id, int lineage, int predecessorGeneration, int ownGeneration) {
    return Formatted(L"UPDATE %s SET PUWEN=?,说明=?,相片1=?,相片2=?,世1=%d,前辈=?,世2=%d,房系=?,支下=?,侧边=?,"
                     L"卷系=%d WHERE ID=%I64d",
                     QuoteIdentifier(volume).c_str(), predecessorGeneration, ownGeneration, lineage, id);
}

String E5(const wchar_t* volume, long long id) {
    return Formatted(L"SELECT PUWEN,说明,相片1,相片2,世1,前辈,世2,房系,支下,侧边,卷系 FROM %s WHERE ID=%I64d",
                     QuoteIdentifier(volume).c_str(), id);
}

String U1(const wchar_t* volume, int id, int generation) {
    return Formatted(L"UPDATE %s SET 世数=%d WHERE ID=%d", QuoteIdentifier(volume).c_str(), generation, id);
}

String U2(const wchar_t* volume, int id, int lineage, int generation) {
    return Formatted(L"UPDATE %s SET 卷系=%d,世数=%d WHERE ID=%d", QuoteIdentifier(volume).c_str(), lineage,
                     generation, id);
}

String D1(const wchar_t* volume, int id) {
    return Formatted(L"DELETE FROM %s WHERE ID=%d", QuoteIdentifier(volume).c_str(), id);
}

String M1(const wchar_t* volume) {
    return L"SELECT max(ID) FROM " + QuoteIdentifier(volume);
}

String SequenceOf() {
    return L"SELECT seq FROM sqlite_sequence WHERE name=?1";
}

// The outer two-argument max gives NULL if either side is NULL, hence a coalesce around each. With
// records up to 40 and a kept count of 57 the result is 57; with neither it is 0.
String GreatestIdGiven(const wchar_t* volume) {
    return L"SELECT max(coalesce((SELECT max(ID) FROM " + QuoteIdentifier(volume) +
           L"),0),coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name=?1 COLLATE NOCASE),0))";
}

String LowerSequence() {
    return L"UPDATE sqlite_sequence SET seq=?1 WHERE name=?2 COLLATE NOCASE AND seq>?1";
}

// SQLite checks keys row by row, so a moved ID can hit one not yet moved: with IDs 1 and 2, an
// offset of 1 may fail on 2, while 10 gives 11 and 12. 父辈 is left as it is.
String M2(const wchar_t* volume, int offset) {
    return Formatted(L"UPDATE %s SET ID=ID+%d", QuoteIdentifier(volume).c_str(), offset);
}

String M2Range(const wchar_t* volume) {
    return L"UPDATE " + QuoteIdentifier(volume) + L" SET ID=ID+?1 WHERE ID BETWEEN ?2 AND ?3";
}

String M3(const wchar_t* volume, int oldId, int newId, int lineage, int parent, int generation) {
    return Formatted(L"UPDATE %s SET ID=%d,卷系=%d,父辈=%d,世数=%d WHERE ID=%d", QuoteIdentifier(volume).c_str(), newId,
                     lineage, parent, generation, oldId);
}

String M4(const wchar_t* volume, int oldId, int newId, int parent, int generation) {
    return Formatted(L"UPDATE %s SET ID=%d,父辈=%d,世数=%d WHERE ID=%d", QuoteIdentifier(volume).c_str(), newId, parent,
                     generation, oldId);
}

// ?1 to ?4 mean the same here as in M4Prepared, so only ?5 has to be bound in addition.
String M3Prepared(const wchar_t* volume) {
    return L"UPDATE " + QuoteIdentifier(volume) + L" SET ID=?2,卷系=?5,父辈=?3,世数=?4 WHERE ID=?1";
}

String M4Prepared(const wchar_t* volume) {
    return L"UPDATE " + QuoteIdentifier(volume) + L" SET ID=?2,父辈=?3,世数=?4 WHERE ID=?1";
}

// 世数 comes before 卷系 here, the reverse of T3.
String M5(const wchar_t* volume) {
    return L"SELECT ID,父辈,世数,卷系 FROM " + QuoteIdentifier(volume) + L" ORDER BY ID";
}

// Only rows with IDs from ?2 to ?3 change; a child outside them keeps its old 父辈. The first WHEN
// that matches wins and works on the old value, so no 父辈 moves twice in one run. A range 10 to 12
// moved by 5 turns 父辈 11 into 16, while 13 and -1 fall to the ELSE and stay.
String M6(const wchar_t* volume, const IdMove* parentMoves, size_t count) {
    String parent(L"父辈");
    // CASE without a WHEN is a syntax error, so with no ranges 父辈 is simply set to itself.
    if (count > 0) {
        parent = L"CASE";
        for (size_t i = 0; i < count; ++i) {
            parent += Formatted(L" WHEN 父辈 BETWEEN %I64d AND %I64d THEN 父辈+%I64d", parentMoves[i].first,
                                parentMoves[i].last, parentMoves[i].by);
        }
        parent += L" ELSE 父辈 END";
    }
    return L"UPDATE " + QuoteIdentifier(volume) + L" SET ID=ID+?1,父辈=" + parent + L" WHERE ID BETWEEN ?2 AND ?3";
}

}  // namespace DataFileSql
