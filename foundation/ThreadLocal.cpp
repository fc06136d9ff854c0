/*
 * Keeps one object per thread and slot, reached through a single TLS index that holds the calling
 * thread's record. GetData creates the shared table and claims a slot on first use, settling both
 * races by compare-and-exchange, then runs the factory only when the thread's own array has
 * nothing stored. The lock covers slot flags, the record list and array growth; lookups and stores
 * within an existing array go without it. Records stay linked until the table is destroyed, so
 * FreeSlot can reach every thread's object.
 */
#include "foundation/ThreadLocal.h"

#include <cstring>
#include <new>

#include "foundation/ModuleState.h"

namespace {

// Running out of memory or TLS indexes for the slot table is not a state the
// program can continue from.
[[noreturn]] void OutOfMemory() { throw std::bad_alloc(); }

const int kFlagGrowth = 32;

}  // namespace

ThreadSlotData::ThreadSlotData()
    : threads(nullptr), slotsInUse(0), nextHint(0), slotCapacity(0), slotFlags(nullptr), tlsIndex(TlsAlloc()) {
    // Throws before the critical section exists; the destructor does not run after a throwing
    // constructor, so nothing is left to undo.
    if (tlsIndex == TLS_OUT_OF_INDEXES) OutOfMemory();
    InitializeCriticalSection(&lock);
}

ThreadSlotData::~ThreadSlotData() {
    if (tlsIndex != TLS_OUT_OF_INDEXES) TlsFree(tlsIndex);
    // With the index invalid, GetThreadValue and SetValue return early if an object's destructor
    // calls them during the teardown below.
    tlsIndex = TLS_OUT_OF_INDEXES;
    ThreadRecord* record = threads;
    while (record) {
        for (int i = 0; i < record->count; ++i) {
            ThreadLocalObject* value = record->values[i];
            record->values[i] = nullptr;
            delete value;
        }
        if (record->values) LocalFree(record->values);
        ThreadRecord* next = record->next;
        delete record;
        record = next;
    }
    threads = nullptr;
    if (slotFlags) {
        HGLOBAL block = GlobalHandle(slotFlags);
        GlobalUnlock(block);
        GlobalFree(block);
        slotFlags = nullptr;
    }
    DeleteCriticalSection(&lock);
}

int ThreadSlotData::AllocSlot() {
    EnterCriticalSection(&lock);
    int slot = -1;
    // The hint may equal slotCapacity, hence the bound. Freeing does not pull it back: with 0, 1
    // and 2 taken and 0 freed, the next call takes 3.
    if (nextHint < slotCapacity && !(slotFlags[nextHint] & 1)) {
        slot = nextHint;
    } else {
        for (int i = 0; i < slotCapacity; ++i) {
            if (!(slotFlags[i] & 1)) {
                slot = i;
                break;
            }
        }
    }
    if (slot < 0) {
        int capacity = slotCapacity + kFlagGrowth;
        HGLOBAL block;
        if (!slotFlags) {
            block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity);
        } else {
            HGLOBAL old = GlobalHandle(slotFlags);
            GlobalUnlock(old);
            block = GlobalReAlloc(old, capacity, GMEM_MOVEABLE | GMEM_ZEROINIT);
            // A failed reallocation leaves the old block valid but unlocked; locking it again
            // keeps slotFlags usable after the exception.
            if (!block) slotFlags = static_cast<BYTE*>(GlobalLock(old));
        }
        BYTE* flags = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
        if (!flags) {
            LeaveCriticalSection(&lock);
            OutOfMemory();
        }
        memset(flags + slotCapacity, 0, kFlagGrowth);
        slotFlags = flags;
        // The first added entry: growing from 0 to 32 entries gives slot 0, from 32 to 64 gives
        // slot 32.
        slot = slotCapacity;
        slotCapacity = capacity;
    }
    slotFlags[slot] |= 1;
    if (slot + 1 > slotsInUse) slotsInUse = slot + 1;
    nextHint = slot + 1;
    LeaveCriticalSection(&lock);
    return slot;
}

void ThreadSlotData::SetValue(int slot, ThreadLocalObject* value) {
    if (slot < 0 || tlsIndex == TLS_OUT_OF_INDEXES) return;
    ThreadRecord* record = static_cast<ThreadRecord*>(TlsGetValue(tlsIndex));
    // Only the owning thread grows its record, so the array cannot move during this unlocked
    // store.
    if (record && slot < record->count) {
        record->values[slot] = value;
        return;
    }
    // Storing nothing beyond the array changes nothing: no array to grow and
    // no record to make.
    if (!value) return;

    EnterCriticalSection(&lock);
    if (!record) {
        record = new (std::nothrow) ThreadRecord{nullptr, 0, nullptr};
        if (!record) {
            LeaveCriticalSection(&lock);
            OutOfMemory();
        }
        record->next = threads;
        threads = record;
        // Published at once: a record the thread cannot find again would be
        // replaced by a new one on its next store.
        TlsSetValue(tlsIndex, record);
    }
    // The array moves while it grows; FreeSlot walks it from other threads
    // under the same lock.
    int count = slotsInUse > slot ? slotsInUse : slot + 1;
    size_t bytes = static_cast<size_t>(count) * sizeof(ThreadLocalObject*);
    // LMEM_MOVEABLE lets the fixed block change address when it cannot grow in place. On failure
    // the record keeps its old array and count.
    HLOCAL block = record->values ? LocalReAlloc(record->values, bytes, LMEM_MOVEABLE)
                                  : LocalAlloc(LMEM_FIXED, bytes);
    if (!block) {
        LeaveCriticalSection(&lock);
        OutOfMemory();
    }
    ThreadLocalObject** values = static_cast<ThreadLocalObject**>(block);
    // Neither allocation clears memory, and GetThreadValue must read null for slots this thread
    // never filled.
    memset(values + record->count, 0, static_cast<size_t>(count - record->count) * sizeof(ThreadLocalObject*));
    record->values = values;
    record->count = count;
    values[slot] = value;
    LeaveCriticalSection(&lock);
}

ThreadLocalObject* ThreadSlotData::GetThreadValue(int slot) {
    if (slot < 0 || tlsIndex == TLS_OUT_OF_INDEXES) return nullptr;
    ThreadRecord* record = static_cast<ThreadRecord*>(TlsGetValue(tlsIndex));
    if (!record || slot >= record->count) return nullptr;
    return record->values[slot];
}

void ThreadSlotData::FreeSlot(int slot) {
    if (slot < 0) return;
    EnterCriticalSection(&lock);
    for (ThreadRecord* record = threads; record; record = record->next) {
        if (slot < record->count) {
            ThreadLocalObject* value = record->values[slot];
            // Otherwise the next kind given this slot number would find an object of the old kind.
            record->values[slot] = nullptr;
            delete value;
        }
    }
    if (slot < slotCapacity) slotFlags[slot] &= ~1;
    LeaveCriticalSection(&lock);
}

ThreadLocalObject* ThreadLocal::GetData(Factory factory) {
    ModuleState* state = GetModuleState();
    if (!state) return nullptr;
    ThreadSlotData* table = state->slotData;
    if (!table) {
        table = new ThreadSlotData;
        // The losing thread's table has no records yet, so it is deleted and the winner's is used.
        void* prior = InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&state->slotData), table, nullptr);
        if (prior) {
            delete table;
            table = static_cast<ThreadSlotData*>(prior);
        }
    }
    LONG index = slot;
    if (index == -1) {
        // Two threads may ask for a new kind at once: one slot wins, the
        // other is given back.
        LONG taken = table->AllocSlot();
        LONG prior = InterlockedCompareExchange(&slot, taken, -1);
        if (prior != -1) {
            table->FreeSlot(taken);
            index = prior;
        } else {
            index = taken;
        }
    }
    if (ThreadLocalObject* value = table->GetThreadValue(index)) return value;
    // Runs outside the table's lock. A null result is not remembered: the thread's next request
    // calls the factory again.
    ThreadLocalObject* value = factory();
    table->SetValue(index, value);
    return value;
}

ThreadLocalObject* ThreadLocal::GetDataNoCreate() {
    LONG index = slot;
    if (index == -1) return nullptr;
    ModuleState* state = GetModuleState();
    if (!state || !state->slotData) return nullptr;
    return state->slotData->GetThreadValue(index);
}

void ThreadLocal::FreeSlot() {
    // The exchange hands the index to one caller; a repeated call sees -1 and frees nothing.
    LONG index = InterlockedExchange(&slot, -1);
    if (index == -1) return;
    ModuleState* state = GetModuleState();
    if (state && state->slotData) state->slotData->FreeSlot(index);
}
