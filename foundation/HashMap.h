#pragma once
// A chained hash map keyed by a handle, a pointer, an integer or a String.
// Handle, pointer and integer keys hash as the key shifted right by 4 bits,
// String keys by HashString (h * 33 + unit). The bucket count is fixed for the
// life of the table (17 unless InitHashTable chooses another); the bucket
// array is allocated on the first insert and freed again with the last entry.
// Nodes come from pooled blocks. No locking: one thread at a time.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/FixedAlloc.h"
#include "foundation/String.h"

// How a key type hashes and compares; specialised for String below.
template <class Key>
struct HashMapKey {
    static unsigned Hash(const Key& key) {
        if constexpr (std::is_pointer<Key>::value) {
            return static_cast<unsigned>(reinterpret_cast<uintptr_t>(key) >> 4);
        } else if constexpr (std::is_enum<Key>::value) {
            using Word = std::make_unsigned_t<std::underlying_type_t<Key>>;
            return static_cast<unsigned>(static_cast<Word>(key) >> 4);
        } else {
            static_assert(std::is_integral<Key>::value, "keys are handles, pointers, integers or String");
            return static_cast<unsigned>(static_cast<std::make_unsigned_t<Key>>(key) >> 4);
        }
    }
    static bool Equal(const Key& a, const Key& b) { return a == b; }
};

template <>
struct HashMapKey<String> {
    static unsigned Hash(const String& key) { return HashString(key); }
    // Called only when the cached hashes are already equal.
    static bool Equal(const String& a, const String& b) { return lstrcmpW(a, b) == 0; }
};

template <class Key, class Value>
class HashMap {
public:
    struct Node {
        Key key;
        Value value;
        Node* next;     // within the bucket, or within the free list
        unsigned hash;  // the key's full hash, to skip most key comparisons
    };

    Node** table;        // tableSize buckets, null until the first insert
    unsigned tableSize;
    int count;
    Node* freeList;
    BlockChain* blocks;
    int blockSize;       // nodes per block

    HashMap()
        : table(nullptr), tableSize(17), count(0), freeList(nullptr), blocks(nullptr), blockSize(10) {}
    ~HashMap() { RemoveAll(); }
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // Chooses the bucket count; with allocate the bucket array is made now,
    // else on the first insert. Entries already present move to the new
    // buckets rather than being lost.
    void InitHashTable(unsigned buckets, bool allocate = true) {
        if (buckets == 0) buckets = 1;
        Node** old = table;
        const unsigned oldSize = tableSize;
        table = nullptr;
        tableSize = buckets;
        if (allocate || count > 0) table = NewTable(buckets);
        if (old) {
            for (unsigned b = 0; b < oldSize; ++b) {
                for (Node* node = old[b]; node;) {
                    Node* next = node->next;
                    Node*& bucket = table[node->hash % tableSize];
                    node->next = bucket;
                    bucket = node;
                    node = next;
                }
            }
            ::operator delete(old);
        }
    }

    // The node of key or null; also gives the key's bucket and hash.
    Node* GetAssocAt(const Key& key, unsigned& bucket, unsigned& hash) const {
        hash = HashMapKey<Key>::Hash(key);
        bucket = hash % tableSize;
        if (!table) return nullptr;
        for (Node* node = table[bucket]; node; node = node->next)
            if (node->hash == hash && HashMapKey<Key>::Equal(node->key, key)) return node;
        return nullptr;
    }

    bool Lookup(const Key& key, Value& value) const {
        unsigned bucket, hash;
        Node* node = GetAssocAt(key, bucket, hash);
        if (!node) return false;
        value = node->value;
        return true;
    }

    // The value slot of key, inserted with an empty value when absent.
    Value& operator[](const Key& key) {
        unsigned bucket, hash;
        Node* node = GetAssocAt(key, bucket, hash);
        if (!node) {
            if (!table) table = NewTable(tableSize);
            node = NewNode(key);
            node->hash = hash;
            node->next = table[bucket];
            table[bucket] = node;
        }
        return node->value;
    }

    void SetAt(const Key& key, const Value& value) { (*this)[key] = value; }

    bool RemoveKey(const Key& key) {
        if (!table) return false;
        const unsigned hash = HashMapKey<Key>::Hash(key);
        for (Node** link = &table[hash % tableSize]; *link; link = &(*link)->next) {
            Node* node = *link;
            if (node->hash == hash && HashMapKey<Key>::Equal(node->key, key)) {
                *link = node->next;
                FreeNode(node);
                return true;
            }
        }
        return false;
    }

    // Frees the bucket array (tableSize is kept) and every node block.
    void RemoveAll() {
        if (table) {
            for (unsigned b = 0; b < tableSize; ++b)
                for (Node* node = table[b]; node; node = node->next) DestroyEntry(node);
            ::operator delete(table);
            table = nullptr;
        }
        count = 0;
        freeList = nullptr;
        BlockChain::FreeAll(blocks);
    }

    // A node from the pool with its key set; the caller stores the hash and
    // links it into its bucket.
    Node* NewNode(const Key& key) {
        if (!freeList) {
            // Pushed from the last node to the first, so the block's first
            // node is handed out first.
            const int n = blockSize > 0 ? blockSize : 1;
            BlockChain* block = BlockChain::Create(blocks, static_cast<unsigned>(n), sizeof(Node));
            Node* nodes = static_cast<Node*>(block->Data());
            for (int i = n; i-- > 0;) {
                nodes[i].next = freeList;
                freeList = &nodes[i];
            }
        }
        Node* node = freeList;
        freeList = node->next;
        new (&node->key) Key(key);
        new (&node->value) Value();
        node->next = nullptr;
        node->hash = 0;
        ++count;
        return node;
    }

    // Walking every entry: the next node is taken before the current one may
    // be removed.
    Node* GetStartPosition() const { return FirstFrom(0); }
    Node* GetNextNode(const Node* node) const {
        return node->next ? node->next : FirstFrom(node->hash % tableSize + 1);
    }

    int GetCount() const { return count; }
    bool IsEmpty() const { return count == 0; }

private:
    static Node** NewTable(unsigned buckets) {
        Node** slots = static_cast<Node**>(::operator new(buckets * sizeof(Node*)));
        std::memset(slots, 0, buckets * sizeof(Node*));
        return slots;
    }

    static void DestroyEntry(Node* node) {
        node->key.~Key();
        node->value.~Value();
    }

    void FreeNode(Node* node) {
        DestroyEntry(node);
        node->next = freeList;
        freeList = node;
        if (--count == 0) RemoveAll();
    }

    Node* FirstFrom(unsigned bucket) const {
        if (!table) return nullptr;
        for (; bucket < tableSize; ++bucket)
            if (table[bucket]) return table[bucket];
        return nullptr;
    }
};
