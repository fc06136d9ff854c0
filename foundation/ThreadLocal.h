#pragma once
// Per-thread objects: one kind of object per slot, made on a thread's first
// request and deleted with the slot or when the slot table goes at exit.

#include <windows.h>

// Base of every per-thread object: the table deletes objects through it.
class ThreadLocalObject {
public:
    virtual ~ThreadLocalObject() = default;
};

// The process's slot table, owned by the module state.
class ThreadSlotData {
public:
    struct ThreadRecord {
        ThreadRecord* next;
        int count;                    // words in values
        ThreadLocalObject** values;   // LocalAlloc'ed, indexed by slot
    };

    ThreadRecord* threads;   // every thread that ever stored an object
    int slotsInUse;          // one past the highest slot ever allocated
    int nextHint;            // slot tried first by the next allocation
    int slotCapacity;        // entries of slotFlags
    BYTE* slotFlags;         // bit 0 set while the slot is allocated (GlobalAlloc'ed, locked)
    DWORD tlsIndex;          // holds the calling thread's record
    CRITICAL_SECTION lock;   // guards slotFlags and the record list

    ThreadSlotData();
    ~ThreadSlotData();
    ThreadSlotData(const ThreadSlotData&) = delete;
    ThreadSlotData& operator=(const ThreadSlotData&) = delete;

    int AllocSlot();
    // Stores the calling thread's object of a slot (the previous one is not deleted).
    void SetValue(int slot, ThreadLocalObject* value);
    // The calling thread's object of a slot, or null.
    ThreadLocalObject* GetThreadValue(int slot);
    // Deletes every thread's object of the slot and frees the slot.
    void FreeSlot(int slot);
};

// A slot word standing for one kind of per-thread object. Meant to be a static
// object: it is -1 before any initialiser runs, and its destructor frees the
// slot at exit.
class ThreadLocal {
public:
    using Factory = ThreadLocalObject* (*)();

    constexpr ThreadLocal() : slot(-1) {}
    ~ThreadLocal() { FreeSlot(); }
    ThreadLocal(const ThreadLocal&) = delete;
    ThreadLocal& operator=(const ThreadLocal&) = delete;

    void InitSlot() { slot = -1; }
    // The calling thread's object, made by the factory on the thread's first
    // request; null once the module state is gone.
    ThreadLocalObject* GetData(Factory factory);
    ThreadLocalObject* GetDataNoCreate();
    void FreeSlot();

    template <class T>
    T* Get() {
        return static_cast<T*>(GetData([]() -> ThreadLocalObject* { return new T; }));
    }
    template <class T>
    T* GetNoCreate() {
        return static_cast<T*>(GetDataNoCreate());
    }

    volatile LONG slot;
};
