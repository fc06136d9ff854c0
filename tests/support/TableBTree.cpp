/*
 * Walks the b-tree depth first from the given page, fetching pages through the caller's reader.
 * Walk goes by the type byte in a page's header: a leaf is decoded by ReadLeaf, while an interior
 * page is listed first and its children are then walked from left to right. ReadTableTree starts
 * with an empty tree, which the recursion fills by reference.
 */
#include "support/TableBTree.h"

#include <cstdint>

namespace testsupport {

namespace {

// Page types of a table's b-tree.
const unsigned char kLeafPage = 0x0D;
const unsigned char kInteriorPage = 0x05;
// Deeper than any table of a test: a loop of page numbers in a damaged file.
const int kDeepest = 20;

uint32_t Big(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// Moves at forward past the number it decodes. The first eight bytes give 7 bits each and a ninth
// gives 8: 0x81 0x00 is 1 << 7 | 0 = 128.
uint64_t Varint(const unsigned char*& at, const unsigned char* end) {
    uint64_t value = 0;
    for (int i = 0; i < 9 && at < end; ++i) {
        const unsigned char byte = *at++;
        if (i == 8) return value << 8 | byte;
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) break;
    }
    return value;
}

TableLeaf ReadLeaf(unsigned page, const std::vector<unsigned char>& bytes, const unsigned char* header) {
    TableLeaf leaf = {page, {}, {}};
    const unsigned char* end = bytes.data() + bytes.size();
    // How much of a record stays on the leaf, as the file format gives it.
    const uint64_t usable = bytes.size(), most = usable - 35, least = (usable - 12) * 32 / 255 - 23;
    const uint32_t cells = Big(header + 3, 2);
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t cell = Big(header + 8 + 2 * i, 2);
        if (cell >= bytes.size()) break;
        const unsigned char* at = bytes.data() + cell;
        const uint64_t payload = Varint(at, end);
        leaf.ids.push_back(static_cast<long long>(Varint(at, end)));
        unsigned overflow = 0;
        if (payload > most) {
            // On a 1024-byte page most is 989 and least is 103. A payload of 2000 keeps 103 + 1897
            // % 1020 = 980 bytes here; for 1100 the sum is 1100, more than most, so 103 stay. The
            // overflow page number follows them.
            const uint64_t local = least + (payload - least) % (usable - 4);
            const unsigned char* pointer = at + (local <= most ? local : least);
            if (pointer + 4 <= end) overflow = Big(pointer, 4);
        }
        leaf.overflow.push_back(overflow);
    }
    return leaf;
}

void Walk(const PlainPageReader& read, unsigned page, int depth, TableTree& tree) {
    if (page == 0 || depth > kDeepest) return;
    const std::vector<unsigned char> bytes = read(page);
    if (bytes.size() < 112) return;
    const unsigned char* header = bytes.data() + (page == 1 ? 100 : 0);
    if (header[0] == kLeafPage) {
        tree.leaves.push_back(ReadLeaf(page, bytes, header));
        return;
    }
    if (header[0] != kInteriorPage) return;
    tree.interior.push_back(page);
    const uint32_t cells = Big(header + 3, 2);
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t cell = Big(header + 12 + 2 * i, 2);
        if (cell + 4 > bytes.size()) return;
        Walk(read, Big(bytes.data() + cell, 4), depth + 1, tree);
    }
    // The right-most child stands in the header and holds the greatest keys, so it is walked last
    // to keep the leaves in key order.
    Walk(read, Big(header + 8, 4), depth + 1, tree);
}

}  // namespace

TableTree ReadTableTree(const PlainPageReader& read, unsigned page) {
    TableTree tree;
    Walk(read, page, 0, tree);
    return tree;
}

}  // namespace testsupport
