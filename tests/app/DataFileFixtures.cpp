/*
 * Builds data files for the tests and reads them back on two levels. Through the store, each call
 * opens its own connection by path and drops it on return, so calls share nothing but the file.
 * Below that, pages are handled as raw bytes through Windows file handles: RootPage finds where a
 * table starts, StoredPage fetches bytes, PlainPage deciphers them and TreeUnder walks the b-tree.
 * A file from MakeDataFile is the starting point, and AddVolume makes the table that AddRecord and
 * AddFamily insert into. A file that does not open gives 0, false or an empty result.
 */
#include "app/DataFileFixtures.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sqlite3.h>

#include "AppTestSettings.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/PageCodec.h"
#include "store/PassPhrase.h"
#include "store/Statements.h"
#include "support/TableBTree.h"

namespace appfixture {

namespace {

bool Open(DbConnection& db, const std::wstring& path) {
    return db.OpenExisting(path.c_str());
}

// A fixture that could not build its file says why on the test's output:
// the assertion that follows sees only the 0.
int Failed(DbConnection& db, const char* what) {
    // Read before anything else, because the SQLite and stdio calls below may overwrite the
    // thread's last error.
    const DWORD system = GetLastError();
    std::fprintf(stderr, "%s failed: SQLite %d (%s), last Windows error %lu\n", what,
                 db.IsOpen() ? sqlite3_extended_errcode(db.Handle()) : -1,
                 db.IsOpen() ? sqlite3_errmsg(db.Handle()) : "not open", static_cast<unsigned long>(system));
    return 0;
}

// A null pointer cannot be turned into a wstring, so it becomes empty text. Readers built on this
// therefore cannot tell NULL from an empty string; RowDump can, because it quotes in SQL.
std::wstring Text(const DbStatement& rows, int index) {
    const wchar_t* text = rows.GetText(index);
    return text ? text : L"";
}

}  // namespace

Modes ProgramModes(const std::wstring& program) {
    // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name is
    // kept whole.
    std::wstring name = program.substr(program.find_last_of(L"\\/") + 1);
    const std::wstring unskinned = L"_unskinned.exe";
    // Cuts the suffix and puts the extension back: zupu_laopu5_unskinned.exe is looked up as
    // zupu_laopu5.exe. The size test comes first so that the subtraction cannot wrap on a shorter
    // name.
    if (name.size() > unskinned.size() && name.compare(name.size() - unskinned.size(), unskinned.size(), unskinned) == 0)
        name = name.substr(0, name.size() - unskinned.size()) + L".exe";
    // The variants that tests/app/CMakeLists.txt links.
    static const struct {
        const wchar_t* name;
        Modes modes;
    } kVariants[] = {
        {L"zupu_laopu5.exe", {1, 0, 5}}, {L"zupu_laopu.exe", {1, 0, 0}},      {L"zupu_plain.exe", {0, 0, 5}},
        {L"zupu_simple_laopu.exe", {1, 1, 0}}, {L"zupu_simple.exe", {0, 1, 0}},
    };
    // The comparison is exact, case included. A name not in the table, zupu.exe among them, gets
    // the configured modes.
    for (const auto& variant : kVariants) {
        if (name == variant.name) return variant.modes;
    }
    return DefaultModes();
}

Modes DefaultModes() {
    const int sushi = _wtoi(ZP_TEST_SUSHI_MODE);
    // A nonzero sushi mode forces the generations to 0 whatever the setting says, which matches
    // the simple-entry rows of the table in ProgramModes.
    return {_wtoi(ZP_TEST_LAOPU_MODE), sushi, sushi != 0 ? 0 : _wtoi(ZP_TEST_GENERATIONS)};
}

bool MakeDataFile(const std::wstring& path, const std::wstring& owner, int ownerRows, const char* passPhrase,
                  const Modes& modes) {
    DbConnection db;
    const int keyLength = passPhrase ? static_cast<int>(strlen(passPhrase)) : 0;
    if (!db.OpenOrCreate(path.c_str(), passPhrase, keyLength)) return false;
    // kNoGenerations selects the older CONFIG layout, which has no column for the count. Both the
    // CREATE and the INSERT below must follow this choice, or the columns would not match.
    const bool older = modes.generations == kNoGenerations;
    // The string F3 returns is a temporary that lives until the whole condition is evaluated, so
    // its c_str() is still valid inside Exec.
    if (!db.Exec(DataFileSql::F1()) || !db.Exec(DataFileSql::F2()) ||
        !db.Exec(older ? L"CREATE TABLE [CONFIG](laopu_mode integer, sushi_mode integer, userinfo text)"
                       : DataFileSql::F3().c_str()))
        return false;
    // Each pass adds an identical row, so 2 gives a duplicated owner and 0 leaves CONFIG empty,
    // still with true as the result.
    for (int i = 0; i < ownerRows; ++i) {
        sqlite3_stmt* stmt =
            older ? db.PrepareRawFormat(L"INSERT INTO [CONFIG](laopu_mode,sushi_mode,userinfo) VALUES(%d,%d,?)",
                                        modes.laopu, modes.sushi)
                  : db.PrepareRaw(DataFileSql::F4(modes.laopu, modes.sushi, modes.generations));
        // The modes are already in the statement's text; the owner is bound, so quotes in it need
        // no escaping.
        if (!DbConnection::BindText(stmt, 1, owner.c_str()) || !DbConnection::StepAndFinalize(stmt)) return false;
    }
    return true;
}

unsigned AddVolume(const std::wstring& path, const std::wstring& name) {
    DbConnection db;
    if (!Open(db, path)) return 0;
    sqlite3_stmt* stmt = db.PrepareRaw(DataFileSql::V2());
    if (!DbConnection::BindText(stmt, 1, name.c_str()) || !DbConnection::StepAndFinalize(stmt)) return 0;
    // Taken before V3 runs, since the rowid belongs to the connection's latest insert and is what
    // the caller needs as the bookid.
    unsigned bookId = static_cast<unsigned>(db.LastInsertRowid());
    return db.Exec(DataFileSql::V3(name.c_str())) ? bookId : 0;
}

bool Exec(const std::wstring& path, const std::wstring& sql) {
    DbConnection db;
    return Open(db, path) && db.Exec(sql.c_str());
}

int AddRecord(const std::wstring& path, const std::wstring& volume, const std::wstring& text, int lineage,
              int parent, int generation, const std::wstring& note) {
    DbConnection db;
    if (!Open(db, path)) return Failed(db, "AddRecord's open");
    sqlite3_stmt* stmt =
        db.PrepareRaw(DataFileSql::A1(volume.c_str(), lineage, parent, generation));
    // Parameter 2 gets these four bytes as a photo, while parameter 3 gets a blob with no data, so
    // one record covers both cases.
    const unsigned char photo[] = {0xFF, 0xD8, 0xFF, 0xD9};
    bool ok = DbConnection::BindText(stmt, 1, text.c_str()) && DbConnection::BindBlob(stmt, 2, photo, 4) &&
              DbConnection::BindBlob(stmt, 3, nullptr, 0) && DbConnection::BindText(stmt, 4, note.c_str()) &&
              DbConnection::BindText(stmt, 5, L"长房") && DbConnection::BindText(stmt, 6, L"支下") &&
              DbConnection::BindText(stmt, 7, L"侧边");
    // StepAndFinalize is not reached when a bind fails, so the statement is released here; a
    // prepared statement left over would keep the connection from closing. sqlite3_finalize
    // accepts a null pointer.
    if (!ok) {
        sqlite3_finalize(stmt);
        return Failed(db, "AddRecord's statement");
    }
    return DbConnection::StepAndFinalize(stmt) ? static_cast<int>(db.LastInsertRowid()) : Failed(db, "AddRecord");
}

std::wstring FamilyName(int n) {
    static const wchar_t kDigits[] = L"甲乙丙丁戊己庚辛壬癸";
    std::wstring digits;
    // Takes the decimal digits from the right and puts each in front of the last, with 甲 as 0: 10
    // gives 乙甲. For 0 the loop does not run and the name is 族 alone.
    for (; n > 0; n /= 10) digits.insert(digits.begin(), kDigits[n % 10]);
    return L"族" + digits;
}

int FamilyGeneration(int n) {
    int generation = 0;
    // Counts the halvings until 0, the same step that leads from a person to the parent: 5, 2, 1
    // makes generation 3.
    for (; n > 0; n /= 2) ++generation;
    return generation;
}

bool AddFamily(const std::wstring& path, const std::wstring& volume, int lineage, int count, int filler,
               bool linked) {
    DbConnection db;
    if (!Open(db, path)) return false;
    // One transaction holds the whole family, so a failure leaves none of it behind and a large
    // count does not pay for a commit per row. The result of Begin is handed on to Commit or
    // Rollback.
    const bool began = db.Begin();
    const std::wstring padding(static_cast<size_t>(filler), L'谱');
    bool ok = began;
    for (int n = 1; n <= count && ok; ++n) {
        // The text names a father even when the rows are unlinked; only the parent and generation
        // columns depend on `linked`. The founder has no n / 2, so he gets a fixed father's name.
        const std::wstring father = n == 1 ? L"张某" : FamilyName(n / 2);
        const std::wstring text = FamilyName(n) + L"，" + father + L"之子。" + padding;
        // Linked person 6 is stored with parent 3 and generation 3, and the text begins 族庚，族丁之子。 A
        // parent or generation of -1 means none.
        sqlite3_stmt* stmt = db.PrepareRaw(DataFileSql::A1(volume.c_str(), lineage, linked && n > 1 ? n / 2 : -1,
                                                           linked ? FamilyGeneration(n) : -1));
        ok = DbConnection::BindText(stmt, 1, text.c_str()) && DbConnection::BindBlob(stmt, 2, nullptr, 0) &&
             DbConnection::BindBlob(stmt, 3, nullptr, 0) && DbConnection::BindText(stmt, 4, L"") &&
             DbConnection::BindText(stmt, 5, L"") && DbConnection::BindText(stmt, 6, L"") &&
             DbConnection::BindText(stmt, 7, L"");
        // Parents are written as n / 2 on the assumption that person n has ID n. A volume that
        // already holds records breaks this, so a different rowid counts as failure and everything
        // is rolled back. The comma expression releases a statement whose binding failed.
        ok = ok ? DbConnection::StepAndFinalize(stmt) && db.LastInsertRowid() == n : (sqlite3_finalize(stmt), false);
    }
    return ok ? db.Commit(began) : (db.Rollback(began), false);
}

int AddLineage(const std::wstring& path, unsigned bookId, int start, const std::wstring& name,
               const std::wstring& description) {
    DbConnection db;
    if (!Open(db, path)) return 0;
    // The start and the bookid go into the statement's text; the two free texts are bound below as
    // parameters 1 and 2.
    sqlite3_stmt* stmt = db.PrepareRaw(DataFileSql::L1(start, bookId));
    if (!DbConnection::BindText(stmt, 1, name.c_str()) || !DbConnection::BindText(stmt, 2, description.c_str())) {
        sqlite3_finalize(stmt);
        return 0;
    }
    return DbConnection::StepAndFinalize(stmt) ? static_cast<int>(db.LastInsertRowid()) : 0;
}

std::vector<Lineage> Lineages(const std::wstring& path) {
    std::vector<Lineage> lineages;
    DbConnection db;
    if (!Open(db, path)) return lineages;
    // Declared after the connection and so destroyed before it, as a statement must not outlive
    // its connection. The other readers keep the same order.
    DbStatement rows(db);
    if (!rows.Prepare(L"SELECT 编号,世号,裔号,支号,世系名称,卷号,世说 FROM [原系表] ORDER BY 编号")) return lineages;
    // The row is read before Step is called, so Prepare has already moved to the first row; an
    // empty table is at its end at once.
    for (; !rows.IsEof(); rows.Step()) {
        lineages.push_back({rows.GetInt(0, 0), rows.GetInt(1, 0), rows.GetInt(2, 0), rows.GetInt(3, 0), Text(rows, 4),
                            static_cast<unsigned>(rows.GetInt(5, 0)), Text(rows, 6)});
    }
    return lineages;
}

std::vector<Volume> Volumes(const std::wstring& path) {
    std::vector<Volume> volumes;
    DbConnection db;
    if (!Open(db, path)) return volumes;
    DbStatement rows(db);
    if (!rows.Prepare(DataFileSql::S2())) return volumes;
    for (; !rows.IsEof(); rows.Step()) {
        volumes.push_back({static_cast<unsigned>(rows.GetInt(0, 0)), Text(rows, 1)});
    }
    return volumes;
}

std::vector<std::wstring> Tables(const std::wstring& path) {
    std::vector<std::wstring> tables;
    DbConnection db;
    if (!Open(db, path)) return tables;
    DbStatement rows(db);
    if (!rows.Prepare(L"SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) return tables;
    for (; !rows.IsEof(); rows.Step()) tables.push_back(Text(rows, 0));
    return tables;
}

std::vector<Record> Records(const std::wstring& path, const std::wstring& volume) {
    std::vector<Record> records;
    DbConnection db;
    if (!Open(db, path)) return records;
    DbStatement rows(db);
    // A table name cannot be a bound parameter, so the volume's name is quoted as an identifier
    // and formatted into the query.
    if (!rows.PrepareFormat(L"SELECT ID,PUWEN,卷系,父辈,世数,说明,房系,支下,侧边,前辈 FROM %s ORDER BY ID",
                            DataFileSql::QuoteIdentifier(volume.c_str()).c_str()))
        return records;
    for (; !rows.IsEof(); rows.Step()) {
        records.push_back({rows.GetInt(0, 0), Text(rows, 1), rows.GetInt(2, 0), rows.GetInt(3, 0), rows.GetInt(4, 0),
                           Text(rows, 5), Text(rows, 6), Text(rows, 7), Text(rows, 8), Text(rows, 9)});
    }
    return records;
}

std::vector<std::wstring> RowDump(const std::wstring& path, const std::wstring& volume) {
    std::vector<std::wstring> dump;
    DbConnection db;
    if (!Open(db, path)) return dump;
    DbStatement rows(db);
    const wchar_t* columns[] = {L"ID", L"PUWEN", L"相片1", L"相片2", L"说明", L"卷系", L"世1", L"前辈",
                                L"世2", L"房系", L"支下", L"侧边", L"父辈", L"辈份", L"世数"};
    std::wstring select;
    for (const wchar_t* column : columns) {
        // SQL's quote() turns NULL into the word NULL, so a single empty column cannot make the
        // whole || chain NULL. It also keeps NULL apart from '' and writes blobs in hex, which
        // lets two dumps be compared for any change in a row.
        if (!select.empty()) select += L"||'|'||";
        select += L"quote(" + std::wstring(column) + L")";
    }
    if (!rows.PrepareFormat(L"SELECT %s FROM %s ORDER BY ID", select.c_str(),
                            DataFileSql::QuoteIdentifier(volume.c_str()).c_str()))
        return dump;
    for (; !rows.IsEof(); rows.Step()) dump.push_back(Text(rows, 0));
    return dump;
}

std::vector<std::wstring> ConfigRows(const std::wstring& path) {
    std::vector<std::wstring> config;
    DbConnection db;
    if (!Open(db, path)) return config;
    DbStatement rows(db);
    // A file made with kNoGenerations lacks lineage_generations, so this query does not prepare
    // there and the result is empty.
    if (!rows.Prepare(L"SELECT laopu_mode,sushi_mode,lineage_generations,userinfo FROM [CONFIG]")) return config;
    for (; !rows.IsEof(); rows.Step()) {
        config.push_back(std::to_wstring(rows.GetInt(0, -1)) + L"," + std::to_wstring(rows.GetInt(1, -1)) + L"," +
                         std::to_wstring(rows.GetInt(2, -1)) + L"," + Text(rows, 3));
    }
    return config;
}

bool FileExists(const std::wstring& path) {
    // A directory at the path counts as existing too.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// A page of the file read as SQLite sees it, deciphered with the key the
// program's files are written under.
std::vector<unsigned char> PlainPage(const std::wstring& path, unsigned page) {
    std::vector<unsigned char> bytes = StoredPage(path, page);
    // Page 0, a page past the end or a file that does not open arrives here as an empty vector and
    // is passed on as one.
    if (bytes.size() != static_cast<size_t>(kCodecPageSize)) return {};
    const char* passPhrase = nullptr;
    int length = 0;
    ConfiguredPassPhrase(&passPhrase, &length);
    unsigned char* digest = codecDeriveKey(passPhrase, length);
    if (!digest) return {};
    uint32_t key[4];
    std::memcpy(key, digest, sizeof(key));  // little-endian words, as the cipher takes them
    sqlite3_free(digest);
    // The count is in 32-bit words, and its negative sign is XXTEA's convention for deciphering; a
    // positive count would encipher the page again. The work is done in place.
    codecXxtea(reinterpret_cast<uint32_t*>(bytes.data()), -(kCodecPageSize / 4), key);
    return bytes;
}

// The b-tree of a table under one of its pages, read from the file.
testsupport::TableTree TreeUnder(const std::wstring& path, unsigned page) {
    // Pages are fetched one at a time as the walk asks for them, from the file itself, so changes
    // a connection has not yet written out are not seen.
    return testsupport::ReadTableTree([&](unsigned number) { return PlainPage(path, number); }, page);
}

std::vector<unsigned> LeafPages(const testsupport::TableTree& tree) {
    std::vector<unsigned> pages;
    for (const testsupport::TableLeaf& leaf : tree.leaves) pages.push_back(leaf.page);
    return pages;
}

}  // namespace

std::vector<long long> LeafPageIds(const std::wstring& path, unsigned page) {
    const testsupport::TableTree tree = TreeUnder(path, page);
    // An interior page with a single child also yields one leaf, but with the child's number, so
    // the page number has to match as well.
    if (tree.leaves.size() != 1 || tree.leaves.front().page != page) return {};
    return tree.leaves.front().ids;
}

std::vector<unsigned> LeavesUnder(const std::wstring& path, unsigned page) {
    return LeafPages(TreeUnder(path, page));
}

std::vector<unsigned> VolumeInteriorPages(const std::wstring& path, const std::wstring& volume) {
    const unsigned root = RootPage(path, volume);
    return root != 0 ? TreeUnder(path, root).interior : std::vector<unsigned>();
}

unsigned RootPage(const std::wstring& path, const std::wstring& table) {
    DbConnection db;
    if (!Open(db, path)) return 0;
    // The name is bound and compared as stored. Views have root page 0, and the type condition
    // leaves them out in any case.
    const int root = db.QueryIntWithText(L"SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?",
                                          table.c_str());
    return root > 0 ? static_cast<unsigned>(root) : 0;
}

std::vector<unsigned> VolumeLeafPages(const std::wstring& path, const std::wstring& volume) {
    const unsigned root = RootPage(path, volume);
    return root != 0 ? LeafPages(TreeUnder(path, root)) : std::vector<unsigned>();
}

namespace {

// The file opened and positioned at a page; INVALID_HANDLE_VALUE on failure.
HANDLE OpenAtPage(const std::wstring& path, unsigned page, DWORD access) {
    // Page numbers start at 1; without this check page - 1 would wrap to 4294967295.
    if (page == 0) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    LARGE_INTEGER at;
    // Page 3 starts at 2 * kCodecPageSize. The cast comes before the multiplication so that the
    // offset is computed in 64 bits.
    at.QuadPart = static_cast<LONGLONG>(page - 1) * kCodecPageSize;
    // Moving past the end of a file succeeds on Windows, so a page number that is too high shows
    // up only when the caller reads. The caller closes the handle returned.
    if (file != INVALID_HANDLE_VALUE && !SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

}  // namespace

std::vector<unsigned char> StoredPage(const std::wstring& path, unsigned page) {
    HANDLE file = OpenAtPage(path, page, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::vector<unsigned char> bytes(kCodecPageSize);
    DWORD read = 0;
    // ReadFile also succeeds at the end of the file with fewer bytes, so the count is checked to
    // refuse a missing or partial page.
    const bool ok = ReadFile(file, bytes.data(), kCodecPageSize, &read, nullptr) && read == kCodecPageSize;
    CloseHandle(file);
    return ok ? bytes : std::vector<unsigned char>();
}

std::vector<unsigned char> DamagedPage() {
    // Exactly one page long, as PutStoredPage refuses any other size, and the same bytes on each
    // call, so a damaged file can be reproduced.
    return std::vector<unsigned char>(kCodecPageSize, 0x5A);
}

std::vector<unsigned char> FileBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    // At the end of the file ReadFile succeeds with 0 bytes, and that ends the loop.
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.insert(bytes.end(), chunk, chunk + read);
    CloseHandle(file);
    return bytes;
}

bool PutStoredPage(const std::wstring& path, unsigned page, const std::vector<unsigned char>& bytes) {
    // A shorter buffer would be read past its end by WriteFile, and a longer one would be cut off
    // without notice.
    if (bytes.size() != static_cast<size_t>(kCodecPageSize)) return false;
    HANDLE file = OpenAtPage(path, page, GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The page must lie within the file, since a write past the end makes the file longer instead
    // of failing.
    const bool ok = WriteFile(file, bytes.data(), kCodecPageSize, &written, nullptr) && written == kCodecPageSize;
    CloseHandle(file);
    return ok;
}

}  // namespace appfixture
