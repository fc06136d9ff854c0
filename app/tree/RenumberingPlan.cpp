// The renumbering plan: which records keep their row, which move in ranges
// and which are written alone. Nothing here reads or writes the file.

#include "app/tree/RenumberingPlan.h"

#include <algorithm>
#include <climits>

#include "foundation/HashMap.h"

namespace {

using Range = RenumberingPlan::Range;

// The tree and the loading hold IDs as int: a stored ID outside that range
// cannot be named by any person of the tree.
bool HoldsAnInt(long long value) {
    return value >= INT_MIN && value <= INT_MAX;
}

// How far records move aside: past every ID stored and every ID given,
// counting from the least stored one, so that an ID at or below 0 moves
// past them too. For a volume whose IDs start at 1 or later this is the
// greatest stored ID + 1.
long long Shift(const std::vector<StoredRecord>& stored, const std::vector<TreePlace>& tree) {
    long long least = 0;
    long long greatest = 0;
    for (const StoredRecord& row : stored) {
        least = std::min(least, row.id);
        greatest = std::max(greatest, row.id);
    }
    for (const TreePlace& place : tree) greatest = std::max(greatest, static_cast<long long>(place.id));
    return greatest + 1 - least;
}

// Each stored record's place in the tree order; a record the tree shows
// twice takes its first place.
void MatchPlaces(const std::vector<StoredRecord>& stored, const std::vector<TreePlace>& tree,
                 std::vector<int>& placeOf) {
    HashMap<int, int> storedOfId;
    storedOfId.InitHashTable(stored.size() > 17 ? static_cast<unsigned>(stored.size()) : 17u, false);
    storedOfId.blockSize = 256;
    for (size_t i = 0; i < stored.size(); ++i) storedOfId[static_cast<int>(stored[i].id)] = static_cast<int>(i);
    placeOf.assign(stored.size(), -1);
    for (size_t p = 0; p < tree.size(); ++p) {
        int index = -1;
        if (!storedOfId.Lookup(tree[p].storedId, index) || placeOf[static_cast<size_t>(index)] >= 0) continue;
        placeOf[static_cast<size_t>(index)] = static_cast<int>(p);
    }
}

// Records with consecutive IDs that all move by the same number are written
// together: after an add in the middle of a volume that is nearly every
// record, each by one.
void FindRanges(const std::vector<StoredRecord>& stored, const std::vector<TreePlace>& tree,
                const std::vector<int>& placeOf, std::vector<Range>& ranges) {
    for (size_t i = 0; i < stored.size(); ++i) {
        if (placeOf[i] < 0) continue;
        const long long by = tree[static_cast<size_t>(placeOf[i])].id - stored[i].id;
        if (!ranges.empty()) {
            Range& open = ranges.back();
            if (open.last + 1 == i && stored[i - 1].id + 1 == stored[i].id && open.by == by) {
                open.last = i;
                continue;
            }
        }
        ranges.push_back({i, i, by});
    }
}

// The largest moving ranges, in ID order, as the CASE of the ranged update
// names them.
void ChooseParentMoves(const std::vector<StoredRecord>& stored, const std::vector<Range>& ranges,
                       std::vector<DataFileSql::IdMove>& parentMoves) {
    std::vector<const Range*> largest;
    for (const Range& range : ranges) {
        if (range.by != 0) largest.push_back(&range);
    }
    auto size = [](const Range* range) { return range->last - range->first; };
    if (largest.size() > kParentRanges) {
        std::nth_element(largest.begin(), largest.begin() + kParentRanges, largest.end(),
                         [&](const Range* a, const Range* b) { return size(a) > size(b); });
        largest.resize(kParentRanges);
        std::sort(largest.begin(), largest.end(), [](const Range* a, const Range* b) { return a->first < b->first; });
    }
    for (const Range* range : largest) parentMoves.push_back({stored[range->first].id, stored[range->last].id, range->by});
}

// The 父辈 the ranged update makes of a stored one.
long long Followed(const std::vector<DataFileSql::IdMove>& parentMoves, long long parent) {
    auto above = std::upper_bound(parentMoves.begin(), parentMoves.end(), parent,
                                  [](long long p, const DataFileSql::IdMove& move) { return p < move.first; });
    if (above == parentMoves.begin() || parent > (above - 1)->last) return parent;
    return parent + (above - 1)->by;
}

// Each record shown in the tree is kept, moved within its range or written
// alone: kept or moved only where its other values already are the tree's
// and the update's 父辈 is the tree's parent.
void Decide(const std::vector<StoredRecord>& stored, const std::vector<TreePlace>& tree, bool limited,
            RenumberingPlan& plan) {
    plan.writes.assign(stored.size(), RenumberingPlan::kAside);
    for (const Range& range : plan.ranges) {
        for (size_t i = range.first; i <= range.last; ++i) {
            const StoredRecord& row = stored[i];
            const TreePlace& place = tree[static_cast<size_t>(plan.placeOf[i])];
            const bool same = row.integers && row.generation == place.generation &&
                              (!limited || row.lineage == place.lineage);
            const long long parent = range.by == 0 ? row.parent : Followed(plan.parentMoves, row.parent);
            const bool follows = same && parent == place.parentId;
            plan.writes[i] = follows ? (range.by == 0 ? RenumberingPlan::kKeep : RenumberingPlan::kInRange)
                                     : RenumberingPlan::kAlone;
        }
    }
}

// The statements of the three passes, from the decisions.
void ListStatements(const std::vector<StoredRecord>& stored, RenumberingPlan& plan) {
    const long long shift = plan.shift;
    for (const Range& range : plan.ranges) {
        if (range.by != 0) plan.asides.push_back({stored[range.first].id, stored[range.last].id});
    }
    for (size_t i = 0; i < stored.size(); ++i) {
        if (plan.writes[i] == RenumberingPlan::kAside) plan.asides.push_back({stored[i].id, stored[i].id});
    }
    // The records of a range that the ranged update gets right, in runs.
    for (const Range& range : plan.ranges) {
        if (range.by == 0) continue;
        for (size_t i = range.first; i <= range.last; ++i) {
            if (plan.writes[i] != RenumberingPlan::kInRange) continue;
            size_t end = i;
            while (end < range.last && plan.writes[end + 1] == RenumberingPlan::kInRange) ++end;
            plan.backs.push_back({stored[i].id + shift, stored[end].id + shift, range.by - shift});
            i = end;
        }
    }
    for (const Range& range : plan.ranges) {
        for (size_t i = range.first; i <= range.last; ++i) {
            if (plan.writes[i] != RenumberingPlan::kAlone) continue;
            const long long at = range.by != 0 ? stored[i].id + shift : stored[i].id;
            plan.singles.push_back({at, static_cast<size_t>(plan.placeOf[i])});
        }
    }
}

}  // namespace

bool PlanRenumbering(const std::vector<StoredRecord>& stored, const std::vector<TreePlace>& tree, bool limited,
                     RenumberingPlan& plan) {
    plan = RenumberingPlan();
    for (const StoredRecord& row : stored) {
        if (!HoldsAnInt(row.id)) return false;
    }
    // Within 32 bits each, stored IDs, new IDs and the shift add up within 64.
    plan.shift = Shift(stored, tree);
    MatchPlaces(stored, tree, plan.placeOf);
    // What stays aside must still be an ID the program holds.
    for (size_t i = 0; i < stored.size(); ++i) {
        if (plan.placeOf[i] < 0 && !HoldsAnInt(stored[i].id + plan.shift)) {
            plan = RenumberingPlan();
            return false;
        }
    }
    FindRanges(stored, tree, plan.placeOf, plan.ranges);
    ChooseParentMoves(stored, plan.ranges, plan.parentMoves);
    Decide(stored, tree, limited, plan);
    ListStatements(stored, plan);
    return true;
}
