#pragma once
// Internal to the theme engine: holds a critical section for a scope.

#include <windows.h>

class SchemaLock {
public:
    explicit SchemaLock(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~SchemaLock() { LeaveCriticalSection(&lock_); }
    SchemaLock(const SchemaLock&) = delete;
    SchemaLock& operator=(const SchemaLock&) = delete;

private:
    CRITICAL_SECTION& lock_;
};
