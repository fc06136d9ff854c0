// What the page cipher costs: the same work on an encrypted data file and on a
// file through the same VFS without a key, and the cipher alone against a plain
// copy of the same pages. Prints its figures; it is not a test.
//   store_bench [folder]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "foundation/String.h"
#include "store/PageCodec.h"
#include "store/PassPhrase.h"
#include "store/Statements.h"
#include "support/TestSupport.h"

namespace sql = DataFileSql;

namespace {

const wchar_t kVolume[] = L"第一卷";
// An odd number, so Median returns a time that was really measured.
constexpr int kRepeats = 3;

// Texts shaped like the persons' texts of a clan book.
class RecordMaker {
public:
    // The fixed seed gives the encrypted and the plain run the same texts, since each run makes
    // its own RecordMaker.
    RecordMaker() : random_(20240601) {}
    std::wstring Text() {
        static const wchar_t kSurname[] = L"赵钱孙李周吴郑王";
        static const wchar_t kGiven[] = L"德光明永世大文安国家宗之正学士福寿康宁仁义礼智信";
        static const wchar_t* const kEras[] = {L"乾隆", L"嘉庆", L"道光", L"咸丰", L"同治", L"光绪"};
        auto given = [&] {
            std::wstring name;
            // The -1 leaves out the terminating zero, which would otherwise be drawn as a
            // character.
            name += kGiven[random_() % (sizeof(kGiven) / sizeof(wchar_t) - 1)];
            name += kGiven[random_() % (sizeof(kGiven) / sizeof(wchar_t) - 1)];
            return name;
        };
        std::wstring text = L"";
        text += kSurname[random_() % 8];
        // The language does not fix the order in which the operands of + are evaluated, so the
        // calls may draw their numbers in another order under another compiler. Within one build
        // the texts are the same from run to run.
        text += given() + L"，字" + given() + L"，号" + given() + L"，" + given() + L"公长子。生于清" +
                kEras[random_() % 6] + L"十年乙酉正月初一日，卒于" + kEras[random_() % 6] +
                L"五年庚辰十月十二日，享寿六十有二。配" + kSurname[random_() % 8] + L"氏，生子" +
                std::to_wstring(1 + random_() % 4) + L"：长" + given() + L"，次" + given() + L"；女一，适" +
                kSurname[random_() % 8] + L"门。";
        return text;
    }
    unsigned Next(unsigned n) { return random_() % n; }

private:
    std::mt19937 random_;
};

// Both branches go through the same VFS and differ in the key alone, so the ratio shows what the
// cipher costs. The key is set before the first statement touches the file. The destructor also
// runs after a failed Open; statements must be finalized before it, or sqlite3_close refuses to
// close.
struct Connection {
    sqlite3* db = nullptr;
    bool Open(const std::wstring& path, bool encrypted) {
        if (open16WithFlags(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK) return false;
        if (encrypted) {
            const char* passPhrase = nullptr;
            int length = 0;
            ConfiguredPassPhrase(&passPhrase, &length);
            return codecKey(db, passPhrase, length) == SQLITE_OK;
        }
        return codecKeyPlain(db) == SQLITE_OK;
    }
    ~Connection() { sqlite3_close(db); }
    bool Exec(const wchar_t* text) { return exec16(db, text, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// Stops at the first statement that fails. V2 is not run, since the inserts and the tree load
// address the volume's table by its name.
bool CreateVolume(Connection& c) {
    return c.Exec(sql::F1()) && c.Exec(sql::F2()) && c.Exec(sql::F3()) && c.Exec(sql::V3(kVolume));
}

// One A1 insert of a person with bound text and photos.
bool InsertPerson(sqlite3* db, sqlite3_stmt* insert, const std::wstring& text, const std::vector<unsigned char>* photo) {
    sqlite3_reset(insert);
    sqlite3_bind_text16(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    if (photo) {
        sqlite3_bind_blob(insert, 2, photo->data(), static_cast<int>(photo->size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_null(insert, 2);
    }
    sqlite3_bind_null(insert, 3);
    sqlite3_bind_text16(insert, 4, L"", -1, SQLITE_STATIC);
    sqlite3_bind_text16(insert, 5, L"长房", -1, SQLITE_STATIC);
    sqlite3_bind_text16(insert, 6, L"", -1, SQLITE_STATIC);
    sqlite3_bind_text16(insert, 7, L"", -1, SQLITE_STATIC);
    (void)db;
    return sqlite3_step(insert) == SQLITE_DONE;
}

// Lineage, parent and generation are part of the SQL text, so each person needs a newly prepared
// statement. The caller finalizes it.
sqlite3_stmt* PrepareInsert(sqlite3* db, int lineage, int parent, unsigned generation) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare16_v2(db, sql::A1(kVolume, lineage, parent, generation).c_str(), -1, &insert, nullptr);
    return insert;
}

struct Workload {
    const char* name;
    const char* unit;
    // Rows written by one run; divided by the median seconds it gives the printed rate.
    double units;
    // Runs once on a fresh file and returns the seconds it took, or < 0 on failure.
    std::function<double(const std::wstring& path, bool encrypted)> run;
};

// Tables and texts are made before the clock starts, so neither counts. The commit does count,
// because that is where pages still in the cache reach the file. A failure returns -1, and closing
// the connection rolls the open transaction back.
double ManyInsertsInOneTransaction(const std::wstring& path, bool encrypted, int count) {
    Connection c;
    if (!c.Open(path, encrypted) || !CreateVolume(c)) return -1;
    RecordMaker maker;
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i) texts.push_back(maker.Text());
    double start = testsupport::NowSeconds();
    c.Exec(L"begin transaction");
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        // Persons come in generations under their parents, as the tree adds them.
        sqlite3_stmt* insert = PrepareInsert(c.db, 1 + i % 7, i < 10 ? -1 : i / 3, 1 + static_cast<unsigned>(i / 5000));
        ok = InsertPerson(c.db, insert, texts[i], nullptr);
        sqlite3_finalize(insert);
    }
    ok = ok && c.Exec(L"commit transaction");
    return ok ? testsupport::NowSeconds() - start : -1;
}

// There is no begin, so SQLite commits after each insert, and the journal work for each commit is
// part of the time. The texts are made while the clock runs, at the same cost for both files.
double InsertsEachInItsTransaction(const std::wstring& path, bool encrypted, int count,
                                   const std::vector<unsigned char>* photo) {
    Connection c;
    if (!c.Open(path, encrypted) || !CreateVolume(c)) return -1;
    RecordMaker maker;
    double start = testsupport::NowSeconds();
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        // The persons form a single chain: i = 5 gets ID 6, parent 5 and generation 6.
        sqlite3_stmt* insert = PrepareInsert(c.db, 1, i == 0 ? -1 : i, 1 + static_cast<unsigned>(i));
        ok = InsertPerson(c.db, insert, maker.Text(), photo);
        sqlite3_finalize(insert);
    }
    return ok ? testsupport::NowSeconds() - start : -1;
}

// The tree load of a volume of records already in the file, on a new connection
// (a cold page cache, as when the entry dialog opens).
double TreeLoad(const std::wstring& path, bool encrypted, int expected) {
    Connection c;
    if (!c.Open(path, encrypted)) return -1;
    // Opening and keying are left out; preparing is timed, as it has to read the schema. Only
    // SQLite's own cache is cold: Windows may still hold the file in memory.
    double start = testsupport::NowSeconds();
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare16_v2(c.db, sql::T3(kVolume).c_str(), -1, &query, nullptr) != SQLITE_OK) return -1;
    int rows = 0;
    size_t characters = 0;
    long long checksum = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        // What the tree needs of each record: ID, text, parent, lineage, generation.
        const void* text = sqlite3_column_text16(query, 1);
        characters += text ? wcslen(static_cast<const wchar_t*>(text)) : 0;
        checksum += sqlite3_column_int(query, 0) + sqlite3_column_int(query, 2) + sqlite3_column_int(query, 3) +
                    sqlite3_column_int(query, 4);
        ++rows;
    }
    sqlite3_finalize(query);
    double seconds = testsupport::NowSeconds() - start;
    // The loop also ends when a step fails, so the row count tells a full load from a broken one.
    // Testing the sums makes use of the values read.
    return rows == expected && characters > 0 && checksum != 0 ? seconds : -1;
}

// Takes a copy, so the caller's order is kept. The list must not be empty: of 3 values index 1 is
// taken, of 5 index 2, and of an even number the upper of the middle two.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The journal must go too: SQLite could roll a leftover one back into a new file of the same name.
// Files that do not exist are no error here.
void DeleteDataFile(const std::wstring& path) {
    DeleteFileW(path.c_str());
    DeleteFileW((path + L"-journal").c_str());
}

bool RunWorkload(const Workload& w, const std::wstring& folder) {
    // Indexed by the encrypted flag: 0 holds the plain times, 1 the encrypted ones.
    std::vector<double> seconds[2];
    for (int r = 0; r < kRepeats; ++r) {
        for (int encrypted = 1; encrypted >= 0; --encrypted) {  // alternate, so drift hits both
            std::wstring path = folder + (encrypted ? L"bench-enc.ZP" : L"bench-plain.ZP");
            DeleteDataFile(path);
            double s = w.run(path, encrypted != 0);
            // The run has closed its connection by the time it returns, so the file can be deleted
            // even after a failure.
            DeleteDataFile(path);
            if (s < 0) {
                printf("%-44s FAILED (%s)\n", w.name, encrypted ? "encrypted" : "plain");
                return false;
            }
            seconds[encrypted].push_back(s);
        }
    }
    // The ratio is encrypted speed over plain speed: 2.0 s plain and 2.5 s encrypted give 0.80.
    double plain = Median(seconds[0]), enc = Median(seconds[1]);
    printf("%-44s plain %9.0f %s/s  encrypted %9.0f %s/s  ratio %.2f\n", w.name, w.units / plain, w.unit, w.units / enc,
           w.unit, plain / enc);
    return true;
}

void CipherAlone() {
    const int pages = 16384;  // 16 MiB
    std::vector<uint32_t> source(pages * (kCodecPageSize / 4)), target(source.size());
    std::mt19937 random(7);
    for (auto& w : source) w = random();
    uint32_t key[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};
    double bytes = static_cast<double>(pages) * kCodecPageSize;
    std::vector<double> cipher, copy, decipher;
    for (int r = 0; r < 5; ++r) {
        double start = testsupport::NowSeconds();
        // A positive word count encrypts and a negative one decrypts, both in place, so the next
        // loop restores the data and each round starts from the same pages. The step of 256 words
        // is one page of 1024 bytes and must follow kCodecPageSize.
        for (int p = 0; p < pages; ++p) codecXxtea(&source[p * 256], 256, key);
        cipher.push_back(testsupport::NowSeconds() - start);
        start = testsupport::NowSeconds();
        for (int p = 0; p < pages; ++p) codecXxtea(&source[p * 256], -256, key);
        decipher.push_back(testsupport::NowSeconds() - start);
        start = testsupport::NowSeconds();
        for (int p = 0; p < pages; ++p) std::memcpy(&target[p * 256], &source[p * 256], kCodecPageSize);
        copy.push_back(testsupport::NowSeconds() - start);
    }
    printf("%-44s %9.1f MB/s\n", "codecXxtea encrypt, 1024-byte pages", bytes / Median(cipher) / 1e6);
    printf("%-44s %9.1f MB/s\n", "codecXxtea decrypt, 1024-byte pages", bytes / Median(decipher) / 1e6);
    // Speeds are compared, so the times are inverted: 2 ms for the copy and 40 ms for the cipher
    // print 0.050.
    printf("%-44s %9.1f MB/s  (cipher/memcpy %.3f)\n", "memcpy of the same pages", bytes / Median(copy) / 1e6,
           Median(copy) / Median(cipher));
}

}  // namespace

int main(int argc, char** argv) {
    wchar_t folder[MAX_PATH];
    if (argc > 1) {
        MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, folder, MAX_PATH);
        size_t n = wcslen(folder);
        // File names are appended directly to the folder. GetTempPathW already ends its path with
        // a backslash.
        if (n && folder[n - 1] != L'\\') wcscat(folder, L"\\");
    } else {
        GetTempPathW(MAX_PATH, folder);
    }
    std::wstring base = folder;

    std::vector<unsigned char> photo(100 * 1024);
    std::mt19937 random(11);
    for (auto& b : photo) b = static_cast<unsigned char>(random());  // JPEG data does not compress

    printf("Encrypted data file against the same VFS without a key (median of %d runs)\n", kRepeats);
    const int kRecords = 100000;
    Workload workloads[] = {
        {"100,000 inserts in one transaction", "rows", kRecords,
         [](const std::wstring& p, bool e) { return ManyInsertsInOneTransaction(p, e, kRecords); }},
        {"1,000 inserts, one transaction each", "rows", 1000,
         [](const std::wstring& p, bool e) { return InsertsEachInItsTransaction(p, e, 1000, nullptr); }},
        {"200 inserts with a 100 KB photo, one each", "rows", 200,
         [&photo](const std::wstring& p, bool e) { return InsertsEachInItsTransaction(p, e, 200, &photo); }},
    };
    bool ok = true;
    // RunWorkload stands before ok, so the remaining workloads still run after one has failed.
    for (const Workload& w : workloads) ok = RunWorkload(w, base) && ok;

    // T3 over 100,000 records: build each file once, then load it repeatedly.
    std::wstring encPath = base + L"bench-t3-enc.ZP", plainPath = base + L"bench-t3-plain.ZP";
    DeleteDataFile(encPath);
    DeleteDataFile(plainPath);
    // Used here to build the files; of the returned time only the sign matters.
    if (ManyInsertsInOneTransaction(encPath, true, kRecords) < 0 ||
        ManyInsertsInOneTransaction(plainPath, false, kRecords) < 0) {
        printf("T3 files could not be built\n");
        ok = false;
    } else {
        std::vector<double> enc, plain;
        for (int r = 0; r < kRepeats + 2; ++r) {
            enc.push_back(TreeLoad(encPath, true, kRecords));
            plain.push_back(TreeLoad(plainPath, false, kRecords));
        }
        // A failed load returns -1, so the smallest value shows whether one of the five failed.
        if (*std::min_element(enc.begin(), enc.end()) < 0 || *std::min_element(plain.begin(), plain.end()) < 0) {
            printf("T3 tree load FAILED\n");
            ok = false;
        } else {
            double e = Median(enc), p = Median(plain);
            printf("%-44s plain %9.0f rows/s  encrypted %9.0f rows/s  ratio %.2f\n", "T3 tree load over 100,000 records",
                   kRecords / p, kRecords / e, p / e);
        }
    }
    DeleteDataFile(encPath);
    DeleteDataFile(plainPath);

    CipherAlone();
    return ok ? 0 : 1;
}
