#pragma once
// Renumbering a volume in tree order, worked out before anything is written:
// every person of the tree gets the ID of its place in pre-order (from 1),
// and its record the 父辈, 世数 and, in lineage-limited mode, 卷系 the tree
// gives it. What the file holds and what the tree wants go in; out come the
// statements that get there in few writes, in the order they must run:
//
//   1. aside: each record that leaves its ID moves by `shift`, past every ID
//      stored and every ID given, so that no ID is ever held twice
//      (M2Range). A record the tree does not show moves aside and stays there.
//   2. back: the runs of consecutive IDs that move by the same number and
//      that one ranged update gets right move to their new IDs (M6), its CASE
//      making the 父辈 named in `parentMoves` follow their records.
//   3. alone: every other record whose values change is written by itself
//      (M3 in lineage-limited mode, else M4), at the ID it holds by then.
//
// The rule the plan rests on: a record is left alone, or moved by a ranged
// update, only where what that update does to its 父辈 (nothing for one left
// alone) gives the parent the tree wants; all others are written alone.

#include <cstddef>
#include <vector>

#include "store/Statements.h"

// One row of the volume as saving reads it (statement M5), in ID order.
// Read as 64-bit numbers: a value past 32 bits must not pass for the one
// saving would write.
struct StoredRecord {
    long long id;
    long long parent;      // 父辈
    long long generation;  // 世数
    long long lineage;     // 卷系
    bool integers;         // the columns saving writes hold integers
};

// One person of the tree, in pre-order.
struct TreePlace {
    int storedId;  // the ID its record has in the file now
    int id;        // the ID saving gives it: its place in pre-order, from 1
    int parentId;  // its parent's new ID; -1 at the top level
    int lineage;
    int generation;
};

struct RenumberingPlan {
    // What becomes of each stored record.
    enum Write : char {
        kKeep,     // keeps its ID and its values: not written
        kInRange,  // moves aside and back with its range
        kAlone,    // written by itself (after moving aside when its ID changes)
        kAside,    // the tree does not show it: moves aside and stays there
    };
    // Stored records with consecutive IDs that all move by the same number.
    struct Range {
        size_t first;  // index of a stored record
        size_t last;
        long long by;  // new ID - stored ID
    };
    // A span of IDs that one ranged update moves.
    struct Span {
        long long first;
        long long last;
    };
    // A record written alone: the ID it holds when it is written, and its
    // place in the tree order.
    struct Single {
        long long at;
        size_t place;
    };

    long long shift = 0;
    std::vector<Range> ranges;
    // The moving ranges whose 父辈 the ranged update makes follow (the largest
    // kParentRanges): stored IDs and the number they move by.
    std::vector<DataFileSql::IdMove> parentMoves;
    // For each stored record: its place in the tree order (-1 when the tree
    // does not show it) and what becomes of it.
    std::vector<int> placeOf;
    std::vector<Write> writes;
    // The statements, in order: the spans moved aside by `shift`, the spans
    // (in IDs moved aside) moved back with the number they move by, and the
    // records written alone.
    std::vector<Span> asides;
    std::vector<DataFileSql::IdMove> backs;
    std::vector<Single> singles;
};

// The moving ranges whose records a ranged update lets the 父辈 of their
// children follow; a child of a record in a smaller one is written alone.
// Each one named costs every ranged update a comparison per record.
const size_t kParentRanges = 16;

// Works out the plan; false, with nothing planned, when the renumbering
// would leave a record with an ID the program cannot hold (past 32 bits):
// a stored ID already past them, or a record the tree does not show that
// moving aside would take past them.
bool PlanRenumbering(const std::vector<StoredRecord>& stored, const std::vector<TreePlace>& tree, bool limited,
                     RenumberingPlan& plan);
