#pragma once
// Data files made and read with the store, the way the program makes them,
// for the tests to start from and to check what the program wrote.

#include <string>
#include <vector>

namespace appfixture {

struct Record {
    int id;
    std::wstring text;   // PUWEN
    int lineage;         // 卷系
    int parent;          // 父辈
    int generation;      // 世数
    std::wstring note;   // 说明
    std::wstring house;  // 房系
    std::wstring branch; // 支下
    std::wstring side;   // 侧边
    std::wstring predecessor;  // 前辈
};

// A row of 原系表.
struct Lineage {
    int id;              // 编号
    int start;           // 世号
    int descent;         // 裔号
    int branch;          // 支号
    std::wstring name;   // 世系名称, as stored
    unsigned volume;     // 卷号
    std::wstring description;  // 世说
};

struct Volume {
    unsigned bookId;
    std::wstring name;
};

// The modes a build writes into a new data file's CONFIG row (the effective
// generations per lineage chart: 0 in a simple-entry build).
struct Modes {
    int laopu;
    int sushi;
    int generations;  // kNoGenerations: a CONFIG table made before the count was kept
};
const int kNoGenerations = -1000;
// The modes of zupu.exe or of one of its variants (zupu_laopu5.exe, with or
// without "_unskinned"), by the program's path or file name.
Modes ProgramModes(const std::wstring& program);
// zupu.exe's: the configured settings.
Modes DefaultModes();

// A data file as the program creates it, with `ownerRows` CONFIG rows holding
// the owner string and the modes; under another pass phrase when one is given.
bool MakeDataFile(const std::wstring& path, const std::wstring& owner, int ownerRows = 1,
                  const char* passPhrase = nullptr, const Modes& modes = DefaultModes());
// Adds a volume with its table; its bookid, 0 on failure.
unsigned AddVolume(const std::wstring& path, const std::wstring& name);
// Runs statements on the file (to set up a fault, say); false when one fails.
bool Exec(const std::wstring& path, const std::wstring& sql);
// Adds a record to a volume; its ID, 0 on failure.
int AddRecord(const std::wstring& path, const std::wstring& volume, const std::wstring& text, int lineage,
              int parent, int generation, const std::wstring& note);

// A family of `count` persons added to a volume in one go, IDs 1 .. count in
// a new volume: person n is named FamilyName(n) and, when linked, is the
// child of person n / 2 (1 the founder) in generation FamilyGeneration(n);
// unlinked, each has neither parent nor generation, as the simple-entry
// dialog stores persons. Each text has `filler` characters after the name
// and the father, to set how many records a page holds. False on failure.
bool AddFamily(const std::wstring& path, const std::wstring& volume, int lineage, int count, int filler,
               bool linked);
// 族 and the digits of n in 甲乙丙…: 族乙丙 for 12.
std::wstring FamilyName(int n);
// The number of binary digits of n: 1 for the founder, 2 for his sons ...
int FamilyGeneration(int n);

// Adds a lineage to a volume (statement L1); its 编号, 0 on failure.
int AddLineage(const std::wstring& path, unsigned bookId, int start, const std::wstring& name,
               const std::wstring& description = L"");

// Read back; empty when the file does not open.
std::vector<Volume> Volumes(const std::wstring& path);
std::vector<std::wstring> Tables(const std::wstring& path);
std::vector<Lineage> Lineages(const std::wstring& path);
std::vector<Record> Records(const std::wstring& path, const std::wstring& volume);
// Every column of every row of a volume, each row as one text, by ID.
std::vector<std::wstring> RowDump(const std::wstring& path, const std::wstring& volume);
// The CONFIG rows as "laopu_mode,sushi_mode,lineage_generations,userinfo".
std::vector<std::wstring> ConfigRows(const std::wstring& path);

bool FileExists(const std::wstring& path);

// Pages as the file stores them (enciphered), to damage a file the way a bad
// disk sector or a torn copy does. Page numbers count from 1.
// The leaves of a volume table's b-tree (the pages holding its records), in
// the order of their keys; empty when the file does not open.
std::vector<unsigned> VolumeLeafPages(const std::wstring& path, const std::wstring& volume);
// The IDs of the records on one leaf of a table's b-tree, in order; empty
// when the page is not such a leaf.
std::vector<long long> LeafPageIds(const std::wstring& path, unsigned page);
// The leaves under one page of a table's b-tree, in the order of their keys.
std::vector<unsigned> LeavesUnder(const std::wstring& path, unsigned page);
// The pages of a volume table's b-tree that are not leaves, root first.
std::vector<unsigned> VolumeInteriorPages(const std::wstring& path, const std::wstring& volume);
// The root page of a table, 0 when there is none.
unsigned RootPage(const std::wstring& path, const std::wstring& table);
// A page's stored bytes; empty past the end of the file.
std::vector<unsigned char> StoredPage(const std::wstring& path, unsigned page);
// Writes bytes in place of a page: its own bytes back, or others that
// decipher to nonsense.
bool PutStoredPage(const std::wstring& path, unsigned page, const std::vector<unsigned char>& bytes);
// Bytes that decipher to nonsense, for PutStoredPage: a damaged page.
std::vector<unsigned char> DamagedPage();
// The whole file's bytes; empty when it cannot be read.
std::vector<unsigned char> FileBytes(const std::wstring& path);

}  // namespace appfixture
