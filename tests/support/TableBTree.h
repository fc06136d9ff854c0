#pragma once
// The pages of an SQLite table's b-tree, read as the file format lays them
// out, for the tests that damage chosen pages of a data file: which leaves
// hold which row IDs, which pages stand above them, and where a long row
// goes on. The pages come deciphered from the caller.

#include <functional>
#include <vector>

namespace testsupport {

// A page as SQLite sees it (deciphered), page 1 first; empty when there is
// no such page.
using PlainPageReader = std::function<std::vector<unsigned char>(unsigned page)>;

// One leaf: its page, the row IDs on it in order, and for each row the first
// overflow page of its record (0 when the record fits on the leaf).
struct TableLeaf {
    unsigned page;
    std::vector<long long> ids;
    std::vector<unsigned> overflow;
};

struct TableTree {
    std::vector<TableLeaf> leaves;   // in the order of their keys
    std::vector<unsigned> interior;  // the pages above them, each before the pages under it
};

// The b-tree under `page`: the table's root, or any page of its tree (a leaf
// gives that leaf alone). A page that is not part of a table's b-tree, or
// that the reader cannot give, ends its branch.
TableTree ReadTableTree(const PlainPageReader& read, unsigned page);

}  // namespace testsupport
