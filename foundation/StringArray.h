#pragma once
// A growable array of String (the start dialog's list of data files).
// Readers index data directly below size.

#include "foundation/String.h"

class StringArray {
public:
    String* data;  // maxSize slots, the first size in use
    int size;
    int maxSize;
    int growBy;    // slots added when growing; 0: size / 8, clamped to 4..1024

    StringArray();
    ~StringArray();
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;

    // Makes the array n long: new elements are empty, dropped ones released.
    // A step other than -1 replaces growBy first. A negative n changes nothing.
    void SetSize(int n, int step = -1);
    // Assigns element i, first growing the array to i + 1 when needed.
    void SetAtGrow(int i, const String& string);

    int GetSize() const { return size; }
};
