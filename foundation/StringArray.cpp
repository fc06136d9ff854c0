/*
 * Keeps a growable block of String slots in raw memory, so allocating and constructing are
 * separate steps. Only slots below size hold constructed Strings; those from size up to maxSize
 * are raw. SetSize does all the resizing, and SetAtGrow goes through it for an index past the end.
 */
#include "foundation/StringArray.h"

#include <cstring>
#include <new>

namespace {

String* AllocateSlots(int n) {
    return static_cast<String*>(::operator new(static_cast<size_t>(n) * sizeof(String)));
}

void ConstructEmpty(String* slots, int from, int to) {
    for (int i = from; i < to; ++i) new (&slots[i]) String();
}

void Destroy(String* slots, int from, int to) {
    for (int i = from; i < to; ++i) slots[i].~String();
}

}  // namespace

StringArray::StringArray() : data(nullptr), size(0), maxSize(0), growBy(0) {}

StringArray::~StringArray() {
    Destroy(data, 0, size);
    ::operator delete(data);
}

void StringArray::SetSize(int n, int step) {
    if (step != -1) growBy = step;
    if (n < 0) return;
    if (n == 0) {
        Destroy(data, 0, size);
        ::operator delete(data);
        data = nullptr;
        size = maxSize = 0;
        return;
    }
    if (!data) {
        // The first allocation is exact, with no spare slots.
        data = AllocateSlots(n);
        ConstructEmpty(data, 0, n);
        size = maxSize = n;
        return;
    }
    if (n > maxSize) {
        int grow = growBy;
        if (grow == 0) {
            grow = size / 8;
            if (grow < 4) grow = 4;
            if (grow > 1024) grow = 1024;
        }
        // With growBy 0 and both size and maxSize 100, asking for 101 gives grow 12 and newMax
        // 112; asking for 200 gives exactly 200.
        int newMax = maxSize + grow > n ? maxSize + grow : n;
        String* slots = AllocateSlots(newMax);
        // A String is one pointer to its shared buffer: moving the pointers
        // leaves every reference count as it is.
        std::memcpy(static_cast<void*>(slots), static_cast<const void*>(data), static_cast<size_t>(size) * sizeof(String));
        // The old block is then freed without running destructors, since its Strings now live in
        // the new one.
        ConstructEmpty(slots, size, n);
        ::operator delete(data);
        data = slots;
        size = n;
        maxSize = newMax;
        return;
    }
    if (n > size)
        ConstructEmpty(data, size, n);
    else
        Destroy(data, n, size);
    size = n;
}

void StringArray::SetAtGrow(int i, const String& string) {
    if (i < 0) return;
    if (i >= size) {
        // The string may be an element of this array, which growing moves.
        String copy(string);
        SetSize(i + 1);
        data[i] = copy;
        return;
    }
    data[i] = string;
}
