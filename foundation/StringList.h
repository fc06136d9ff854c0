#pragma once
// A doubly linked list of String whose nodes come from pooled blocks; the
// parser keeps its lists of sibling names in it.

#include "foundation/String.h"

struct BlockChain;

class StringList {
public:
    struct Node {
        Node* next;
        Node* prev;
        String string;
    };

    Node* head;          // first node, null when empty
    Node* tail;          // last node, null when empty
    int count;
    Node* freeList;      // free nodes, chained through next
    BlockChain* blocks;  // every block of nodes allocated so far
    int blockSize;       // nodes per block

    explicit StringList(int nodesPerBlock = 10);
    ~StringList();
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    // Appends a copy of the string.
    Node* AddTail(const String& string);
    // Unlinks the first node and returns its string; the list must not be empty.
    String RemoveHead();
    // The first node after `after` (from the head when null) whose string
    // equals text (lstrcmpW), or null.
    Node* Find(const wchar_t* text, Node* after = nullptr) const;
    // Releases every string and frees every block.
    void RemoveAll();

    int GetCount() const { return count; }
    bool IsEmpty() const { return count == 0; }

private:
    Node* NewNode(Node* prev, Node* next);
    void FreeNode(Node* node);
};
