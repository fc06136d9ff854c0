// Reading a table past the damaged parts of a data file: pages of the table
// are overwritten in the stored file the way a bad sector leaves them, or
// their reads fail, and the scan must read every row that can still be read
// and name exactly the IDs it passed over. A file that cannot be read at all
// ends the scan, and no page that keeps failing is read over and over.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FailingFileLayer.h"
#include "StoreTestUtil.h"
#include "store/DbConnection.h"
#include "store/PageCodec.h"
#include "store/RowScan.h"
#include "support/TableBTree.h"

namespace {

using Runs = std::vector<std::pair<long long, long long>>;
using Leaf = testsupport::TableLeaf;

// One page of the deciphered file; empty past its end.
std::vector<unsigned char> PageOf(const std::vector<unsigned char>& plain, unsigned page) {
    const size_t offset = static_cast<size_t>(page - 1) * kCodecPageSize;
    if (page == 0 || offset + kCodecPageSize > plain.size()) return {};
    return std::vector<unsigned char>(plain.begin() + offset, plain.begin() + offset + kCodecPageSize);
}

class RowScanTest : public ::testing::Test {
protected:
    static constexpr int kRows = 120;

    // Rows of t, three or four on a page, with the IDs spacing, 2 * spacing
    // ... rows * spacing; the row `big` (when given) with a text that takes
    // three overflow pages.
    void MakeTable(bool autoincrement, int big = 0, int rows = kRows, long long spacing = 1) {
        path_ = folder_.Path(L"scan.ZP");
        DeleteFileW(path_.c_str());
        ids_.clear();
        for (int i = 1; i <= rows; ++i) ids_.push_back(i * spacing);
        DbConnection db;
        ASSERT_TRUE(db.OpenOrCreate(path_.c_str()));
        ASSERT_TRUE(db.Exec(autoincrement ? L"CREATE TABLE t(ID INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"
                                          : L"CREATE TABLE t(ID INTEGER PRIMARY KEY, v TEXT)"));
        ASSERT_TRUE(db.ExecFormat(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d)"
                                  L" INSERT INTO t(ID, v) SELECT i * %lld, 'row ' || (i * %lld) || ' ' ||"
                                  L" hex(zeroblob(100)) FROM n",
                                  rows, spacing, spacing));
        if (big != 0) {
            ASSERT_TRUE(db.ExecFormat(L"UPDATE t SET v = hex(zeroblob(1500)) WHERE ID = %d", big));
        }
        const int root = db.QueryInt(L"SELECT rootpage FROM sqlite_master WHERE name = 't'");
        ASSERT_GT(root, 1);
        db.Close();
        uint32_t key[4];
        storetest::BuildKeyWords(key);
        const std::vector<unsigned char> plain = storetest::DecryptPages(storetest::ReadFileBytes(path_), key);
        const testsupport::TableTree tree = testsupport::ReadTableTree(
            [&](unsigned page) { return PageOf(plain, page); }, static_cast<unsigned>(root));
        leaves_ = tree.leaves;
        interior_ = tree.interior;
        ASSERT_GE(leaves_.size(), 20u);
    }

    // The leaves under a page of the table's tree.
    std::vector<Leaf> LeavesUnder(unsigned page) const {
        uint32_t key[4];
        storetest::BuildKeyWords(key);
        const std::vector<unsigned char> plain = storetest::DecryptPages(storetest::ReadFileBytes(path_), key);
        return testsupport::ReadTableTree([&](unsigned p) { return PageOf(plain, p); }, page).leaves;
    }

    void Damage(unsigned page) {
        std::vector<unsigned char> bytes = storetest::ReadFileBytes(path_);
        ASSERT_GE(bytes.size(), static_cast<size_t>(page) * kCodecPageSize);
        std::memset(&bytes[static_cast<size_t>(page - 1) * kCodecPageSize], 0x5A, kCodecPageSize);
        ASSERT_TRUE(storetest::WriteFileBytes(path_, bytes));
    }

    struct Scanned {
        std::vector<long long> ids;
        Runs unread;
        int result;
    };
    Scanned Scan(DbConnection& db) {
        Scanned scanned = {{}, {}, SQLITE_OK};
        RowScan scan(db, L"SELECT ID, v FROM t WHERE ID >= ?1 ORDER BY ID", L"t");
        while (scan.Next()) {
            const long long id = sqlite3_column_int64(scan.Row(), 0);
            const std::string prefix = "row " + std::to_string(id) + " ";
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(scan.Row(), 1));
            EXPECT_EQ(0, std::string(text ? text : "").compare(0, prefix.size(), prefix)) << "row " << id << " as stored";
            scanned.ids.push_back(id);
        }
        scanned.result = scan.Result();
        for (const UnreadIds& run : scan.Unread()) scanned.unread.emplace_back(run.first, run.last);
        return scanned;
    }
    Scanned Scan() {
        DbConnection db;
        EXPECT_TRUE(db.OpenExisting(path_.c_str()));
        return Scan(db);
    }

    // Every ID of the table but those of the runs.
    std::vector<long long> AllBut(const Runs& runs) const {
        std::vector<long long> ids;
        for (long long id : ids_) {
            bool passed = false;
            for (const auto& run : runs) passed = passed || (id >= run.first && id <= run.second);
            if (!passed) ids.push_back(id);
        }
        return ids;
    }

    Runs RunOf(const Leaf& leaf) const { return {{leaf.ids.front(), leaf.ids.back()}}; }

    storetest::TempFolder folder_;
    std::wstring path_;
    std::vector<long long> ids_;
    std::vector<Leaf> leaves_;
    std::vector<unsigned> interior_;  // root first
};

TEST_F(RowScanTest, ReadsEveryRowThatCanBeReadAndNamesTheIdsPassedOver) {
    struct Case {
        const char* name;
        bool autoincrement;
        std::vector<int> damaged;  // leaves, by their place; -1 the last
    };
    const Case cases[] = {
        {"a sound table", true, {}},
        {"the first leaf", true, {0}},
        {"a leaf in the middle", true, {8}},
        // A leaf that reads between two that do not: found only by trying
        // every ID after the first damage, never by doubling steps.
        {"two leaves with a sound one between", true, {8, 10}},
        // The greatest ID does not read: the greatest ever given bounds the run.
        {"the last leaf", true, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeTable(c.autoincrement));
        Runs runs;
        for (int place : c.damaged) {
            const Leaf& leaf = place < 0 ? leaves_.back() : leaves_[static_cast<size_t>(place)];
            runs.emplace_back(leaf.ids.front(), leaf.ids.back());
            ASSERT_NO_FATAL_FAILURE(Damage(leaf.page));
        }
        const Scanned scanned = Scan();
        EXPECT_EQ(SQLITE_OK, scanned.result);
        EXPECT_EQ(runs, scanned.unread);
        EXPECT_EQ(AllBut(runs), scanned.ids);
    }
}

// Without AUTOINCREMENT nothing keeps the greatest ID ever given: past a
// damaged last leaf the IDs that could not be read run to the end.
TEST_F(RowScanTest, ADamagedLastLeafWithoutAGreatestIdRunsToTheEnd) {
    ASSERT_NO_FATAL_FAILURE(MakeTable(false));
    ASSERT_NO_FATAL_FAILURE(Damage(leaves_.back().page));
    const Scanned scanned = Scan();
    EXPECT_EQ(SQLITE_OK, scanned.result);
    EXPECT_EQ((Runs{{leaves_.back().ids.front(), kUnreadToTheEnd}}), scanned.unread);
    EXPECT_EQ(AllBut(RunOf(leaves_.back())), scanned.ids);
}

// A record whose text goes on over pages of its own: damage there costs that
// record alone, not the others on its leaf.
TEST_F(RowScanTest, ADamagedOverflowPageCostsItsRecordAlone) {
    const int big = 50;
    ASSERT_NO_FATAL_FAILURE(MakeTable(true, big));
    unsigned overflow = 0;
    for (const Leaf& leaf : leaves_) {
        for (size_t i = 0; i < leaf.ids.size(); ++i) {
            if (leaf.ids[i] == big) overflow = leaf.overflow[i];
        }
    }
    ASSERT_NE(0u, overflow);
    ASSERT_NO_FATAL_FAILURE(Damage(overflow));
    const Scanned scanned = Scan();
    EXPECT_EQ(SQLITE_OK, scanned.result);
    EXPECT_EQ((Runs{{big, big}}), scanned.unread);
    std::vector<long long> expected = AllBut(Runs{{big, big}});
    EXPECT_EQ(expected, scanned.ids);
}

// A read that fails for another reason than damage ends the scan with that
// reason: a busy file is not damaged, and nothing is passed over.
TEST_F(RowScanTest, ABusyFileEndsTheScanWithoutPassingOverAnything) {
    ASSERT_NO_FATAL_FAILURE(MakeTable(true));
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path_.c_str()));
    DbConnection writer;
    ASSERT_TRUE(writer.OpenExisting(path_.c_str()));
    ASSERT_TRUE(writer.Exec(L"BEGIN EXCLUSIVE"));
    const Scanned scanned = Scan(db);
    EXPECT_EQ(SQLITE_BUSY, scanned.result & 0xFF);
    EXPECT_TRUE(scanned.unread.empty());
    EXPECT_TRUE(scanned.ids.empty());
    writer.Exec(L"ROLLBACK");
}

// The scan keeps the file's read lock while it looks past the damage and
// lets it go at the end: another connection can write afterwards.
TEST_F(RowScanTest, TheReadLockEndsWithTheScan) {
    ASSERT_NO_FATAL_FAILURE(MakeTable(true));
    ASSERT_NO_FATAL_FAILURE(Damage(leaves_[8].page));
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path_.c_str()));
    EXPECT_EQ(RunOf(leaves_[8]), Scan(db).unread);
    EXPECT_TRUE(sqlite3_get_autocommit(db.Handle()));
    DbConnection writer;
    ASSERT_TRUE(writer.OpenExisting(path_.c_str()));
    EXPECT_TRUE(writer.Exec(L"INSERT INTO t(v) VALUES('row 121 after')"));
    EXPECT_EQ(RunOf(leaves_[8]), Scan(db).unread);
}

// Records far apart: past the IDs tried one by one the steps double, and the
// one that lands past the damage lands far past it. The IDs between are
// searched again, so that every record after the damage is read and only the
// IDs the damage hides are named.
TEST_F(RowScanTest, AWideGapOfIdsLeavesNoReadableRecordOut) {
    struct Case {
        const char* name;
        int rows;
        long long spacing;
        bool interior;  // a page above the leaves, else a leaf
    };
    const Case cases[] = {
        {"a leaf, records 5,000,000 apart", kRows, 5000000, false},
        {"a page above the leaves, records 100,000 apart", 1200, 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeTable(true, 0, c.rows, c.spacing));
        unsigned page = leaves_[8].page;
        if (c.interior) {
            ASSERT_GE(interior_.size(), 4u) << "a tree of three levels, three pages below the root";
            page = interior_[interior_.size() / 2];
        }
        const std::vector<Leaf> under = LeavesUnder(page);
        ASSERT_FALSE(under.empty());
        const long long first = under.front().ids.front(), last = under.back().ids.back();
        ASSERT_GT(first, c.spacing) << "records before the damage";
        const long long oneByOne = RowScan::kOneByOne;
        ASSERT_GT(last - first, oneByOne) << "wider than the IDs tried one by one";
        ASSERT_LT(last, ids_.back()) << "records after the damage";
        ASSERT_NO_FATAL_FAILURE(Damage(page));
        const Scanned scanned = Scan();
        EXPECT_EQ(SQLITE_OK, scanned.result);
        // From the ID after the last record read before the damage.
        const Runs runs = {{first - c.spacing + 1, last}};
        EXPECT_EQ(runs, scanned.unread);
        EXPECT_EQ(AllBut(runs), scanned.ids);
    }
}

// A page whose every read fails, as a bad sector's does, is read past as a
// page that no longer deciphers is, and costs a few reads, however many IDs
// it hides: SQLite keeps no page whose read failed, and every ID the search
// tries would ask for it again.
TEST_F(RowScanTest, APageWhoseReadKeepsFailingIsReadPastAndReadOnlyAFewTimes) {
    storetest::FailingFileLayer layer;
    ASSERT_TRUE(layer.Installed());
    enum Part { kLeaf, kAboveLeaves, kRoot };
    struct Case {
        const char* name;
        Part part;
        bool autoincrement;
    };
    const Case cases[] = {
        {"a leaf", kLeaf, true},
        {"a page above the leaves", kAboveLeaves, true},
        {"the root", kRoot, true},
        // Nothing bounds the IDs to try: the most tries of all.
        {"the root, without AUTOINCREMENT", kRoot, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeTable(c.autoincrement, 0, 600));
        ASSERT_GE(interior_.size(), 3u) << "a tree of three levels";
        const unsigned page = c.part == kLeaf ? leaves_[8].page : c.part == kAboveLeaves ? interior_[1] : interior_[0];
        Runs runs;
        if (c.part == kRoot) {
            runs = {{1, c.autoincrement ? ids_.back() : kUnreadToTheEnd}};
        } else {
            const std::vector<Leaf> under = LeavesUnder(page);
            ASSERT_FALSE(under.empty());
            runs = {{under.front().ids.front(), under.back().ids.back()}};
        }
        const std::vector<unsigned char> before = storetest::ReadFileBytes(path_);
        DbConnection db;
        ASSERT_TRUE(db.OpenExisting(path_.c_str()));
        layer.FailPage(page);
        const Scanned scanned = Scan(db);
        const int reads = layer.PageReads();
        layer.FailPage(0);
        db.Close();
        EXPECT_TRUE(before == storetest::ReadFileBytes(path_)) << "the scan changed the file";
        EXPECT_EQ(SQLITE_OK, scanned.result);
        EXPECT_EQ(runs, scanned.unread);
        EXPECT_EQ(AllBut(runs), scanned.ids);
        // Twice at most (a read ahead of the pages around it, then the page
        // alone) for the scan's first read and again for its search.
        EXPECT_GE(reads, 1);
        EXPECT_LE(reads, 4);
    }
}

// A file that does not answer at all any more (its drive or share went
// away) is not damaged: the scan ends with the error, passes over nothing,
// and does not go on asking the file.
TEST_F(RowScanTest, AFileThatNoLongerAnswersEndsTheScanAtOnce) {
    storetest::FailingFileLayer layer;
    ASSERT_TRUE(layer.Installed());
    using File = storetest::FailingFileLayer::File;
    using Call = storetest::FailingFileLayer::Call;
    ASSERT_NO_FATAL_FAILURE(MakeTable(true));
    DbConnection db;
    ASSERT_TRUE(db.OpenExisting(path_.c_str()));
    layer.FailNth(File::Database, Call::Read, 0);
    layer.FailEveryRead(true);
    const Scanned scanned = Scan(db);
    const int reads = layer.Count(File::Database, Call::Read);
    layer.FailEveryRead(false);
    EXPECT_EQ(SQLITE_IOERR, scanned.result & 0xFF);
    EXPECT_FALSE(DbConnection::IsDamage(scanned.result));
    EXPECT_TRUE(scanned.unread.empty());
    EXPECT_TRUE(scanned.ids.empty());
    EXPECT_LE(reads, 2);
    // Once it answers again, everything reads.
    const Scanned again = Scan(db);
    EXPECT_EQ(SQLITE_OK, again.result);
    EXPECT_TRUE(again.unread.empty());
    EXPECT_EQ(ids_, again.ids);
}

}  // namespace
