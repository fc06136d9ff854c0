/*
 * Links String nodes in both directions and recycles them through a free list that is filled one
 * block at a time. AddTail takes a node from NewNode, RemoveHead gives it back through FreeNode,
 * and blocks are released only together, in RemoveAll. Only linked nodes hold a constructed
 * String; free ones use just next.
 */
#include "foundation/StringList.h"

#include <new>

#include "foundation/FixedAlloc.h"

StringList::StringList(int nodesPerBlock)
    : head(nullptr),
      tail(nullptr),
      count(0),
      freeList(nullptr),
      blocks(nullptr),
      blockSize(nodesPerBlock > 0 ? nodesPerBlock : 1) {}

StringList::~StringList() { RemoveAll(); }

StringList::Node* StringList::NewNode(Node* prev, Node* next) {
    if (!freeList) {
        // Pushed from the last node to the first, so the block's first node
        // is handed out first.
        BlockChain* block = BlockChain::Create(blocks, static_cast<unsigned>(blockSize), sizeof(Node));
        Node* nodes = static_cast<Node*>(block->Data());
        for (int i = blockSize; i-- > 0;) {
            nodes[i].next = freeList;
            freeList = &nodes[i];
        }
    }
    Node* node = freeList;
    freeList = node->next;
    node->prev = prev;
    node->next = next;
    new (&node->string) String();
    ++count;
    return node;
}

void StringList::FreeNode(Node* node) {
    node->string.~String();
    node->next = freeList;
    freeList = node;
    // RemoveAll walks from head, so the node must already be unlinked here, or its String would be
    // destroyed twice.
    if (--count == 0) RemoveAll();
}

StringList::Node* StringList::AddTail(const String& string) {
    Node* node = NewNode(tail, nullptr);
    node->string = string;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    return node;
}

String StringList::RemoveHead() {
    Node* node = head;
    if (!node) return String();
    // Copied first: FreeNode destroys the node's string and, for the last node, frees its block.
    String result = node->string;
    head = node->next;
    if (head)
        head->prev = nullptr;
    else
        tail = nullptr;
    FreeNode(node);
    return result;
}

StringList::Node* StringList::Find(const wchar_t* text, Node* after) const {
    for (Node* node = after ? after->next : head; node; node = node->next)
        if (lstrcmpW(node->string, text) == 0) return node;
    return nullptr;
}

void StringList::RemoveAll() {
    for (Node* node = head; node; node = node->next) node->string.~String();
    head = tail = nullptr;
    count = 0;
    // The free nodes lie in the blocks freed next.
    freeList = nullptr;
    BlockChain::FreeAll(blocks);
}
