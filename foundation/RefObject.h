#pragma once
// Reference-counted base of the objects that the theme and skin engines share
// between windows and threads.

#include <windows.h>

class RefObject {
public:
    RefObject() : refs(1) {}
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;

    LONG AddRef() { return InterlockedIncrement(&refs); }

    // The last release hands the object to OnFinalRelease; the caller must
    // not touch it afterwards. A count that is already 0 stays 0.
    LONG Release() {
        if (refs == 0) return 0;
        LONG left = InterlockedDecrement(&refs);
        if (left == 0) OnFinalRelease();
        return left;
    }

    virtual void OnFinalRelease() { delete this; }
    virtual ~RefObject() = default;

    volatile LONG refs;
};
