#pragma once
// Every statement the program runs on a data file, under the id the dialogs use.
// The volume's table is named by the volume name, which the user chose: it is
// always written as a quoted identifier. Text values are never part of the
// statement: the "?" parameters are bound (DbConnection::BindText, BindBuffer),
// in the order given beside each statement. Only numbers the program computes
// are formatted in, always as signed numbers: the columns are read back as
// 32-bit integers, and a -1 (no parent, no generation) must be written as -1,
// not as 4294967295.

#include <cstddef>

#include "foundation/String.h"

namespace DataFileSql {

// A name as an SQL identifier: in double quotes, every double quote doubled.
String QuoteIdentifier(const wchar_t* name);

// The page cache of the entry dialog's connection, in KiB (64 MB): enough to
// hold a volume of 100,000 persons.
extern const wchar_t kEntryCacheSize[];

// New data file.
String F1();                                  // 原系表
String F2();                                  // ZPBOOK
// CONFIG also keeps the generations per lineage chart of the build that made
// the file, which decides how its records read as much as the two modes do.
String F3();                                  // CONFIG
String F4(int laopuMode, int sushiMode, int lineageGenerations);  // ?1 userinfo

// Listing data files and volumes.
String S1();                                  // count; ?1 owner string (QueryIntWithText)
// The modes of the owner's CONFIG row: laopu_mode, sushi_mode,
// lineage_generations; C2 for files made before the third was kept. ?1 owner.
String C1();
String C2();
String S2();                                  // bookid, bookname

// Volumes.
String V2();                                  // ?1 bookname
String V3(const wchar_t* volume);             // the volume's table
String V4(unsigned bookId);
String R1(unsigned bookId);                   // ?1 new bookname
String R2(const wchar_t* newVolume, const wchar_t* oldVolume);
String R3(const wchar_t* oldVolume);

// Lineages.
String L1(int startGeneration, unsigned bookId);  // ?1 世系名称, ?2 世说

// Tree-entry dialog.
String T1(unsigned bookId);
String T2(const wchar_t* volume);
String T3(const wchar_t* volume);             // ID, PUWEN, 父辈, 卷系, 世数
// T3's columns in ID order, from the ID bound to ?1 on: the tree reads the
// rows in ID order, reading on past a part of the file that cannot be read,
// and sorts them in memory when their keys are plain integers (faster than
// SQLite's sorter on a large volume).
String T5From(const wchar_t* volume);
// T3's order of the keys of a volume that could not be read whole, taken by
// SQLite from a copy of them in a table of the connection's own temporary
// database (never in the data file): LoadOrderAdd adds ?1 ID, ?2 卷系,
// ?3 世数; LoadOrderRead gives the IDs in T3's order.
String LoadOrderCreate();
String LoadOrderAdd();
String LoadOrderRead();
String LoadOrderDrop();
String T4(int lineageId);
String T5(unsigned bookId);
String T6(const wchar_t* volume, long long id);

// Adding a person. A1: ?1 PUWEN ?2 相片1 ?3 相片2 ?4 说明 ?5 房系 ?6 支下 ?7 侧边.
String A1(const wchar_t* volume, int lineage, int parent, int generation);
String A2(int lineageId);
// A3: ?1 PUWEN ?2 相片1 ?3 相片2 ?4 说明 ?5 前辈 ?6 房系 ?7 支下 ?8 侧边.
String A3(const wchar_t* volume, int lineage, int predecessorGeneration, int ownGeneration);

// Simple-entry dialog.
String S3(const wchar_t* volume);             // ID, PUWEN of the last 3 records
String S4(unsigned bookId);
String S5(const wchar_t* volume);             // ID, PUWEN
// S5 from an ID on, in ID order: ?1 the first ID.
String S5From(const wchar_t* volume);
String L3(unsigned bookId);

// Editing. E1: ?1 PUWEN ?2 说明 ?3 相片1 ?4 相片2 ?5 房系 ?6 支下 ?7 侧边; E2 the same.
String E1(const wchar_t* volume, int id, int lineage);
String E2(const wchar_t* volume, int id, int lineage, int generation);
String E3(const wchar_t* volume, int id);     // PUWEN, 说明, 相片1, 相片2, 房系, 支下, 侧边, 卷系
// E4: ?1 PUWEN ?2 说明 ?3 相片1 ?4 相片2 ?5 前辈 ?6 房系 ?7 支下 ?8 侧边.
String E4(const wchar_t* volume, long long id, int lineage, int predecessorGeneration, int ownGeneration);
// PUWEN, 说明, 相片1, 相片2, 世1, 前辈, 世2, 房系, 支下, 侧边, 卷系
String E5(const wchar_t* volume, long long id);

// Generations, lineages, deletion and moves.
String U1(const wchar_t* volume, int id, int generation);
String U2(const wchar_t* volume, int id, int lineage, int generation);
String D1(const wchar_t* volume, int id);
String M1(const wchar_t* volume);
// The greatest ID ever given in a table (AUTOINCREMENT keeps it in
// sqlite_sequence): ?1 the table's name.
String SequenceOf();
// The greatest ID a volume's table has given: its greatest ID, or the
// greatest its AUTOINCREMENT ever gave when that is greater (0 for none):
// ?1 the table's name. SQLite finds a table whatever the ASCII case of its
// name, and so does this.
String GreatestIdGiven(const wchar_t* volume);
// Brings AUTOINCREMENT's count of a table down to ?1 when it is above it:
// ?2 the table's name, in any ASCII case.
String LowerSequence();
String M2(const wchar_t* volume, int offset);
// M2 for the records whose IDs lie in a range: ?1 the number added, ?2 and
// ?3 the first and the last ID.
String M2Range(const wchar_t* volume);
String M3(const wchar_t* volume, int oldId, int newId, int lineage, int parent, int generation);
String M4(const wchar_t* volume, int oldId, int newId, int parent, int generation);
// M3 and M4 with their numbers bound, so that renumbering a volume prepares
// one statement instead of one per record: ?1 the old ID, ?2 the new ID,
// ?3 父辈, ?4 世数 and, in M3, ?5 卷系.
String M3Prepared(const wchar_t* volume);
String M4Prepared(const wchar_t* volume);
// ID, 父辈, 世数, 卷系 of every record in ID order: what saving moves compares
// the tree with, so that it writes only the records that change.
String M5(const wchar_t* volume);
// The records whose IDs lie in one range move by one number, and every 父辈
// that names a record of one of the given ranges follows its record: ?1 the
// number added to the IDs, ?2 and ?3 the first and the last ID.
struct IdMove {
    long long first;
    long long last;
    long long by;
};
String M6(const wchar_t* volume, const IdMove* parentMoves, size_t count);

}  // namespace DataFileSql
