// The renumbering plan on the shapes of volume that matter. Each case gives
// the rows a volume holds and the tree the user sees, and names what should
// become of each record: kept, moved with its range, written alone, or moved
// aside because the tree does not show it. The plan's statements then run on
// a volume table in memory, in the order saving runs them: every record must
// end with the ID, 父辈, 世数 and 卷系 the tree gives it, and no two records
// may ever share an ID on the way (the table refuses that).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "app/tree/RenumberingPlan.h"
#include "store/Statements.h"

namespace {

const wchar_t kVolume[] = L"第一卷";

// A stored row; a record without an integer 世数 stores NULL there.
struct Row {
    long long id;
    long long parent;
    int generation;
    int lineage;
    bool integers;
};
Row R(long long id, long long parent, int generation, int lineage = 1) {
    return {id, parent, generation, lineage, true};
}
Row WithoutGeneration(long long id, long long parent) {
    return {id, parent, 0, 1, false};
}

// A person of the tree in pre-order: its record, its depth, and the
// generation and lineage the tree gives it.
struct Person {
    long long storedId;
    int depth;
    int generation;
    int lineage;
};
Person P(long long storedId, int depth, int generation, int lineage = 1) {
    return {storedId, depth, generation, lineage};
}

struct PlanCase {
    std::string name;
    bool limited;
    std::vector<Row> stored;  // in ID order
    std::vector<Person> tree;
    // For each stored record: K kept, R moved with its range, A written
    // alone, X moved aside; empty when the plan must be refused.
    std::string writes;
    long long shift;  // 0: any that keeps the IDs apart
};

// The tree's places: IDs 1..n in pre-order, each parent's new ID.
std::vector<TreePlace> Places(const std::vector<Person>& tree) {
    std::vector<TreePlace> places;
    std::vector<int> ancestors;  // new IDs by depth
    for (const Person& person : tree) {
        const int id = static_cast<int>(places.size()) + 1;
        ancestors.resize(static_cast<size_t>(person.depth));
        const int parent = ancestors.empty() ? -1 : ancestors.back();
        places.push_back({static_cast<int>(person.storedId), id, parent, person.lineage, person.generation});
        ancestors.push_back(id);
    }
    return places;
}

std::vector<StoredRecord> Stored(const std::vector<Row>& rows) {
    std::vector<StoredRecord> stored;
    for (const Row& row : rows) stored.push_back({row.id, row.parent, row.generation, row.lineage, row.integers});
    return stored;
}

std::string Letters(const RenumberingPlan& plan) {
    std::string letters;
    for (RenumberingPlan::Write write : plan.writes) letters += "KRAX"[write];
    return letters;
}

// "ID record 父辈 世数 卷系": where a record ends, named by its stored ID.
std::string Line(long long id, long long record, long long parent, const std::string& generation, long long lineage) {
    return std::to_string(id) + " r" + std::to_string(record) + " " + std::to_string(parent) + " " + generation + " " +
           std::to_string(lineage);
}

// A volume table in memory, written as saving writes it.
class MemoryVolume {
public:
    explicit MemoryVolume(const std::vector<Row>& rows) {
        EXPECT_EQ(SQLITE_OK, sqlite3_open16(L":memory:", &db_));
        EXPECT_TRUE(Exec(DataFileSql::V3(kVolume)));
        sqlite3_stmt* insert = Prepare(L"INSERT INTO \"第一卷\"(ID,PUWEN,卷系,父辈,世数) VALUES(?,?,?,?,?)");
        for (const Row& row : rows) {
            sqlite3_bind_int64(insert, 1, row.id);
            const std::string tag = "r" + std::to_string(row.id);
            sqlite3_bind_text(insert, 2, tag.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, row.lineage);
            sqlite3_bind_int64(insert, 4, row.parent);
            if (row.integers) {
                sqlite3_bind_int(insert, 5, row.generation);
            } else {
                sqlite3_bind_null(insert, 5);
            }
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    ~MemoryVolume() { sqlite3_close(db_); }

    // The three passes; the first statement that fails, or empty.
    std::string Run(const RenumberingPlan& plan, const std::vector<TreePlace>& places, bool limited) {
        sqlite3_stmt* aside = Prepare(DataFileSql::M2Range(kVolume));
        for (const RenumberingPlan::Span& span : plan.asides) {
            if (!Step(aside, {plan.shift, span.first, span.last})) return Failed(aside, "aside");
        }
        sqlite3_finalize(aside);
        sqlite3_stmt* back = Prepare(DataFileSql::M6(kVolume, plan.parentMoves.data(), plan.parentMoves.size()));
        for (const DataFileSql::IdMove& move : plan.backs) {
            if (!Step(back, {move.by, move.first, move.last})) return Failed(back, "back");
        }
        sqlite3_finalize(back);
        sqlite3_stmt* alone = Prepare(limited ? DataFileSql::M3Prepared(kVolume) : DataFileSql::M4Prepared(kVolume));
        for (const RenumberingPlan::Single& single : plan.singles) {
            const TreePlace& place = places[single.place];
            std::vector<long long> values = {single.at, place.id, place.parentId, place.generation};
            if (limited) values.push_back(place.lineage);
            if (!Step(alone, values)) return Failed(alone, "alone");
        }
        sqlite3_finalize(alone);
        return "";
    }

    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        sqlite3_stmt* rows = Prepare(L"SELECT ID,PUWEN,父辈,世数,卷系 FROM \"第一卷\" ORDER BY ID");
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const std::string tag = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
            const std::string generation = sqlite3_column_type(rows, 3) == SQLITE_NULL
                                               ? "NULL"
                                               : std::to_string(sqlite3_column_int64(rows, 3));
            lines.push_back(Line(sqlite3_column_int64(rows, 0), std::stoll(tag.substr(1)),
                                 sqlite3_column_int64(rows, 2), generation, sqlite3_column_int64(rows, 4)));
        }
        sqlite3_finalize(rows);
        return lines;
    }

private:
    bool Exec(const wchar_t* sql) {
        sqlite3_stmt* statement = Prepare(sql);
        const bool done = statement != nullptr && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }
    sqlite3_stmt* Prepare(const wchar_t* sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare16_v2(db_, sql, -1, &statement, nullptr)) << sqlite3_errmsg(db_);
        return statement;
    }
    static bool Step(sqlite3_stmt* statement, const std::vector<long long>& values) {
        for (size_t i = 0; i < values.size(); ++i) sqlite3_bind_int64(statement, static_cast<int>(i) + 1, values[i]);
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result == SQLITE_DONE;
    }
    std::string Failed(sqlite3_stmt* statement, const char* pass) {
        char* sql = sqlite3_expanded_sql(statement);
        std::string failed = std::string(pass) + ": " + (sql ? sql : "") + ": " + sqlite3_errmsg(db_);
        sqlite3_free(sql);
        sqlite3_finalize(statement);
        return failed;
    }

    sqlite3* db_ = nullptr;
};

// What the file must hold afterwards: the tree's persons at their places, the
// records it does not show moved aside by the plan's shift and else as they
// were.
std::vector<std::string> Expected(const PlanCase& c, const std::vector<TreePlace>& places, long long shift) {
    std::vector<std::pair<long long, std::string>> rows;
    for (const Row& row : c.stored) {
        auto place = std::find_if(places.begin(), places.end(),
                                  [&](const TreePlace& p) { return p.storedId == row.id; });
        if (place == places.end()) {
            rows.push_back({row.id + shift, Line(row.id + shift, row.id, row.parent,
                                                 row.integers ? std::to_string(row.generation) : "NULL",
                                                 row.lineage)});
        } else {
            rows.push_back({place->id, Line(place->id, row.id, place->parentId, std::to_string(place->generation),
                                            c.limited ? place->lineage : row.lineage)});
        }
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(row.second);
    return lines;
}

// Stored IDs 1, then blocks of records parted by one unused ID, so that each
// block moves by one number more than the one before it: a volume whose
// renumbering has more moving ranges than the ranged update names. Every
// record is top-level except the first record of a block after a block
// marked with a parent: that one is its child.
PlanCase ManyRanges(const std::string& name, const std::vector<int>& sizes, const std::vector<bool>& parents) {
    PlanCase c = {name, false, {R(1, -1, 1)}, {P(1, 0, 1)}, "K", 0};
    long long id = 2;
    for (size_t block = 0; block < sizes.size(); ++block) {
        ++id;  // the unused ID before the block
        for (int i = 0; i < sizes[block]; ++i, ++id) {
            const bool child = i == 0 && block > 0 && parents[block - 1];
            c.stored.push_back(R(id, child ? id - 2 : -1, child ? 2 : 1));
            c.tree.push_back(P(id, child ? 1 : 0, child ? 2 : 1));
            c.writes += 'R';
        }
    }
    return c;
}

std::vector<PlanCase> Cases() {
    std::vector<PlanCase> cases = {
        {"a volume in tree order is left as it is",
         false,
         {R(1, -1, 1), R(2, 1, 2), R(3, 2, 3), R(4, 1, 2), R(5, -1, 1)},
         {P(1, 0, 1), P(2, 1, 2), P(3, 2, 3), P(4, 1, 2), P(5, 0, 1)},
         "KKKKK",
         0},
        {"gaps in IDs close up, each stretch as one range",
         false,
         {R(1, -1, 1), R(2, 1, 2), R(5, 2, 3), R(6, 1, 2), R(9, -1, 1), R(10, 9, 2)},
         {P(1, 0, 1), P(2, 1, 2), P(5, 2, 3), P(6, 1, 2), P(9, 0, 1), P(10, 1, 2)},
         "KKRRRR",
         0},
        {"children of a record that does not move follow it wherever they go",
         false,
         {R(1, -1, 1), R(2, 1, 2), R(3, 1, 2), R(4, 3, 3)},
         {P(1, 0, 1), P(3, 1, 2), P(4, 2, 3), P(2, 1, 2)},
         "KRRR",
         0},
        {"a record that keeps its ID under a parent that moves is written alone",
         false,
         {R(1, -1, 1), R(2, -1, 1), R(3, 1, 2)},
         {P(2, 0, 1), P(1, 0, 1), P(3, 1, 2)},
         "RRA",
         0},
        {"a generation the tree changes is written, with the new ID",
         false,
         {R(1, -1, 1), R(2, 1, 2), R(3, -1, 1), R(4, 3, 2), R(5, -1, 1), R(6, 5, 2)},
         {P(1, 0, 1), P(2, 1, 2), P(5, 0, 1), P(6, 1, 2), P(3, 0, 4), P(4, 1, 5)},
         "KKAARR",
         0},
        {"a 世数 that is not an integer is written",
         false,
         {R(1, -1, 1), WithoutGeneration(2, 1)},
         {P(1, 0, 1), P(2, 1, 2)},
         "KA",
         0},
        {"outside lineage-limited mode 卷系 is neither compared nor written",
         false,
         {R(1, -1, 1, 7), R(2, 1, 2, 8)},
         {P(1, 0, 1, 3), P(2, 1, 2, 3)},
         "KK",
         0},
        {"in lineage-limited mode a 卷系 the tree changes is written",
         true,
         {R(1, -1, 1, 1), R(2, 1, 2, 1), R(3, -1, 1, 2), R(4, 3, 2, 2)},
         {P(1, 0, 1, 1), P(2, 1, 2, 1), P(4, 1, 2, 1), P(3, 0, 1, 2)},
         "KKRA",
         0},
        {"a record the tree does not show moves past the greatest ID and stays there",
         false,
         {R(1, -1, 1), R(2, 1, 2), R(3, -1, 1), R(4, -1, 1), R(5, 4, 2)},
         {P(1, 0, 1), P(2, 1, 2), P(4, 0, 1), P(5, 1, 2)},
         "KKXRR",
         6},
        {"IDs at or below 0 move past every stored and every new ID",
         false,
         {R(-2, -1, 1), R(0, -2, 2), R(1, -1, 1), R(2, 1, 2)},
         {P(-2, 0, 1), P(0, 1, 2), P(1, 0, 1), P(2, 1, 2)},
         "RRRR",
         7},
        // The CASE would make the 父辈 -1 of a top-level person follow the
        // record whose ID is -1.
        {"a record numbered -1 does not take the top level's 父辈 along",
         false,
         {R(-1, -1, 1), R(1, -1, 1), R(2, 1, 2)},
         {P(-1, 0, 1), P(1, 0, 1), P(2, 1, 2)},
         "AAR",
         0},
        {"the greatest ID at the integer limit moves aside past it and back",
         false,
         {R(1, -1, 1), R(INT_MAX - 1, -1, 1), R(INT_MAX, INT_MAX - 1, 2)},
         {P(1, 0, 1), P(INT_MAX - 1, 0, 1), P(INT_MAX, 1, 2)},
         "KRR",
         2147483648LL},
        {"a record the tree does not show may stay aside at the integer limit itself",
         false,
         {R(1, -1, 1), R(2, -1, 1), R(INT_MAX - 3, -1, 1)},
         {P(1, 0, 1), P(INT_MAX - 3, 0, 1)},
         "KXR",
         INT_MAX - 2},
        {"a record the tree does not show would go past the integer limit: refused",
         false,
         {R(1, -1, 1), R(3, -1, 1), R(INT_MAX - 2, -1, 1)},
         {P(1, 0, 1), P(INT_MAX - 2, 0, 1)},
         "",
         0},
        {"a stored ID past 32 bits: refused",
         false,
         {R(1, -1, 1), R(2147483648LL, -1, 1)},
         {P(1, 0, 1), P(INT_MIN, 0, 1)},
         "",
         0},
    };
    // 16 blocks of 3, one of 2 and one of 1: the two smallest are not named
    // by the CASE. A child of the block of 1 or of 2 is written alone; one
    // of a named block moves with its range.
    std::vector<int> sizes(16, 3);
    sizes.insert(sizes.begin() + 4, 1);
    sizes.insert(sizes.begin() + 9, 2);
    std::vector<bool> parents(sizes.size(), false);
    parents[4] = parents[9] = parents[12] = true;
    PlanCase many = ManyRanges("more moving ranges than the CASE names; a parent in a small one", sizes, parents);
    // The children: the first records of blocks 5, 10 and 13, after the "K".
    size_t index = 1;
    for (size_t block = 0; block < sizes.size(); ++block) {
        if (block == 5 || block == 10) many.writes[index] = 'A';
        index += static_cast<size_t>(sizes[block]);
    }
    cases.push_back(many);
    return cases;
}

TEST(RenumberingPlanTest, EveryRecordEndsWhereTheTreePutsItInFewWrites) {
    for (const PlanCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<StoredRecord> stored = Stored(c.stored);
        const std::vector<TreePlace> places = Places(c.tree);
        RenumberingPlan plan;
        const bool planned = PlanRenumbering(stored, places, c.limited, plan);
        MemoryVolume volume(c.stored);
        if (c.writes.empty()) {
            EXPECT_FALSE(planned);
            EXPECT_TRUE(plan.asides.empty() && plan.backs.empty() && plan.singles.empty()) << "nothing to write";
            continue;
        }
        ASSERT_TRUE(planned);
        EXPECT_EQ(c.writes, Letters(plan));
        if (c.shift != 0) {
            EXPECT_EQ(c.shift, plan.shift);
        }
        EXPECT_EQ("", volume.Run(plan, places, c.limited));
        EXPECT_EQ(Expected(c, places, plan.shift), volume.Lines());
    }
}

// The CASE names the largest moving ranges, in ID order, with the number
// each moves by.
TEST(RenumberingPlanTest, TheCaseNamesTheLargestRangesInIdOrder) {
    std::vector<int> sizes(16, 3);
    sizes.insert(sizes.begin() + 4, 1);
    sizes.insert(sizes.begin() + 9, 2);
    const PlanCase c = ManyRanges("", sizes, std::vector<bool>(sizes.size(), false));
    RenumberingPlan plan;
    ASSERT_TRUE(PlanRenumbering(Stored(c.stored), Places(c.tree), false, plan));
    ASSERT_EQ(kParentRanges, plan.parentMoves.size());
    std::vector<std::string> moves;
    for (const DataFileSql::IdMove& move : plan.parentMoves)
        moves.push_back(std::to_string(move.first) + ".." + std::to_string(move.last) + " " + std::to_string(move.by));
    // Block k (from 0) starts after k + 1 unused IDs and moves by -(k + 1).
    std::vector<std::string> expected;
    long long id = 2;
    for (size_t block = 0; block < sizes.size(); ++block) {
        ++id;
        if (sizes[block] == 3) {
            expected.push_back(std::to_string(id) + ".." + std::to_string(id + 2) + " " +
                               std::to_string(-static_cast<long long>(block) - 1));
        }
        id += sizes[block];
    }
    EXPECT_EQ(expected, moves);
}

}  // namespace
