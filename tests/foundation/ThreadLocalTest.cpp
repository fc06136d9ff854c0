/*
 * Tests storage of one object per thread at two levels, the ThreadLocal handle and the
 * ThreadSlotData table of slots and thread records beneath it, and then the reference count of
 * RefObject. Counted objects raise g_made and g_deleted, so ownership can be followed by numbers;
 * tests that read these shared counters call ResetCounts first. OnThread runs a body on a real
 * thread and waits, which makes those steps sequential, while the tests for contention start
 * several threads together.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "foundation/ModuleState.h"
#include "foundation/RefObject.h"
#include "foundation/ThreadLocal.h"

namespace {

// Changed with interlocked operations because Counted objects are made on several threads.
LONG g_made = 0;
LONG g_deleted = 0;

struct Counted : ThreadLocalObject {
    Counted() { InterlockedIncrement(&g_made); }
    ~Counted() override { InterlockedIncrement(&g_deleted); }
    // Initialised on the thread that runs the factory, which lets a test check that the object was
    // made by the thread that asked for it.
    DWORD thread = GetCurrentThreadId();
};

ThreadLocalObject* MakeCounted() { return new Counted; }

// These are plain writes, so no other thread may be creating or deleting Counted objects during
// the call.
void ResetCounts() {
    g_made = 0;
    g_deleted = 0;
}

// Runs the function on a new thread and waits for it to end.
void OnThread(std::function<void()> body) {
    // The static member supplies the calling convention CreateThread expects. The address of body
    // stays valid because OnThread does not return before the thread has ended.
    struct Call {
        static DWORD WINAPI Run(void* p) {
            (*static_cast<std::function<void()>*>(p))();
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, &Call::Run, &body, 0, nullptr);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// Walks the linked list without a lock, so it is meant for moments when no other thread is storing
// into the table.
int RecordCount(const ThreadSlotData& table) {
    int n = 0;
    for (ThreadSlotData::ThreadRecord* r = table.threads; r; r = r->next) ++n;
    return n;
}

}  // namespace

TEST(ThreadLocal, FactoryRunsOncePerThreadAndEachThreadHasItsOwnObject) {
    ResetCounts();
    ThreadLocal slot;
    // A handle owns no slot until the first GetData; -1 stands for none.
    EXPECT_EQ(slot.slot, -1);
    EXPECT_EQ(slot.GetDataNoCreate(), nullptr);

    ThreadLocalObject* mine = slot.GetData(&MakeCounted);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(slot.slot, -1);
    EXPECT_EQ(slot.GetData(&MakeCounted), mine);
    EXPECT_EQ(slot.GetDataNoCreate(), mine);
    EXPECT_EQ(g_made, 1);

    // Comparing addresses works because objects of ended threads are kept. If they were deleted at
    // thread end, a later thread could get the same address and the set would come out smaller.
    std::set<ThreadLocalObject*> others;
    for (int i = 0; i < 3; ++i) {
        OnThread([&] {
            EXPECT_EQ(slot.GetDataNoCreate(), nullptr);
            ThreadLocalObject* first = slot.GetData(&MakeCounted);
            EXPECT_EQ(slot.GetData(&MakeCounted), first);
            EXPECT_EQ(static_cast<Counted*>(first)->thread, GetCurrentThreadId());
            others.insert(first);
        });
    }
    EXPECT_EQ(others.size(), 3u);
    EXPECT_EQ(others.count(mine), 0u);
    // One object of the main thread and three of the others.
    EXPECT_EQ(g_made, 4);
    // Objects of ended threads live on until the slot is freed.
    EXPECT_EQ(g_deleted, 0);
}

TEST(ThreadLocal, FreeSlotDeletesEveryThreadsObjectAndTheNextRequestStartsAgain) {
    ResetCounts();
    ThreadLocal slot;
    slot.GetData(&MakeCounted);
    OnThread([&] { slot.GetData(&MakeCounted); });
    OnThread([&] { slot.GetData(&MakeCounted); });
    ASSERT_EQ(g_made, 3);

    // Frees the objects of all three threads, two of which have already ended, and gives up the
    // slot index, so the next GetData has to start from -1 again.
    slot.FreeSlot();
    EXPECT_EQ(g_deleted, 3);
    EXPECT_EQ(slot.slot, -1);
    EXPECT_EQ(slot.GetDataNoCreate(), nullptr);

    ThreadLocalObject* again = slot.GetData(&MakeCounted);
    EXPECT_NE(again, nullptr);
    EXPECT_NE(slot.slot, -1);
    EXPECT_EQ(g_made, 4);
    OnThread([&] { EXPECT_NE(slot.GetData(&MakeCounted), nullptr); });
    EXPECT_EQ(g_made, 5);
    slot.FreeSlot();
    EXPECT_EQ(g_deleted, 5);
}

TEST(ThreadLocal, TheSlotTableLivesInTheModuleState) {
    ThreadLocal slot;
    slot.Get<Counted>();
    ModuleState* state = GetModuleState();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->slotData, nullptr);
    // The index held by the handle must be valid in the table of the module state: both ways lead
    // to the same object of this thread.
    EXPECT_EQ(state->slotData->GetThreadValue(slot.slot), slot.GetDataNoCreate());
}

TEST(ThreadLocal, AFactoryResultOfNullIsReturnedAndAskedForAgain) {
    ThreadLocal slot;
    int calls = 0;
    // A lambda without captures can be passed as a plain function like MakeCounted, so it reaches
    // the local count through a static pointer.
    static int* counter;
    counter = &calls;
    auto factory = []() -> ThreadLocalObject* {
        ++*counter;
        return nullptr;
    };
    EXPECT_EQ(slot.GetData(factory), nullptr);
    EXPECT_EQ(slot.GetData(factory), nullptr);
    EXPECT_EQ(calls, 2);
}

TEST(ThreadLocal, ThreadsAskingForANewKindAtOnceShareOneSlot) {
    ResetCounts();
    ThreadLocal slot;
    const int kThreads = 8;
    // The second argument makes this a manual-reset event, so one SetEvent lets all waiting
    // threads through; an auto-reset event would release a single thread.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Arg {
        ThreadLocal* slot;
        HANDLE start;
        ThreadLocalObject* got;
        LONG index;
    };
    // The vector gets its full size at once because each thread holds a pointer to its element,
    // which growth would invalidate. The initial nullptr and -1 fail the checks below if a thread
    // stores nothing.
    std::vector<Arg> args(kThreads, Arg{&slot, start, nullptr, -1});
    std::vector<HANDLE> threads;
    for (Arg& arg : args) {
        threads.push_back(CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                Arg* a = static_cast<Arg*>(p);
                WaitForSingleObject(a->start, INFINITE);
                a->got = a->slot->GetData(&MakeCounted);
                a->index = a->slot->slot;
                return 0;
            },
            &arg, 0, nullptr));
    }
    SetEvent(start);
    WaitForMultipleObjects(kThreads, threads.data(), TRUE, INFINITE);
    for (HANDLE h : threads) CloseHandle(h);
    CloseHandle(start);

    std::set<ThreadLocalObject*> objects;
    for (const Arg& arg : args) {
        EXPECT_NE(arg.got, nullptr);
        // If two threads had each allocated a slot in the race, at least one recorded index would
        // differ from the final one.
        EXPECT_EQ(arg.index, slot.slot);
        objects.insert(arg.got);
    }
    EXPECT_EQ(objects.size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(g_made, kThreads);
    slot.FreeSlot();
    EXPECT_EQ(g_deleted, kThreads);
}

// The first request makes room for 32 slots, 0 to 31, and the 33rd request raises that to 64.
// After slot 32 the hint points to 33, one past the slot handed out last.
TEST(ThreadSlotData, FlagArrayGrowsBy32) {
    ThreadSlotData table;
    EXPECT_EQ(table.slotCapacity, 0);
    std::vector<int> capacities;
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(table.AllocSlot(), i);
        capacities.push_back(table.slotCapacity);
    }
    EXPECT_EQ(capacities.front(), 32);
    EXPECT_EQ(capacities[31], 32);
    EXPECT_EQ(capacities.back(), 64);
    EXPECT_EQ(table.slotsInUse, 33);
    EXPECT_EQ(table.nextHint, 33);
}

TEST(ThreadSlotData, FreedSlotIsReusedOnlyThroughTheHintOrAsTheLowestFreeSlot) {
    struct Case {
        const char* name;
        int allocate;            // slots 0..allocate-1 taken first
        std::vector<int> freed;  // then these freed
        std::vector<int> next;   // the following allocations
    };
    // The slot at the hint is taken if it exists and is free; otherwise the lowest free slot, and
    // with none free the table grows. Each allocation sets the hint one past its result. With 32
    // slots and 9 and 3 freed, the hint 32 is outside the table, so 3 is found; hint 4 is taken,
    // so 9 follows; then nothing is free and growth gives 32.
    const Case cases[] = {
        {"hint points past the freed slot", 7, {5}, {7, 8}},
        {"table full: lowest free slot", 32, {5}, {5, 32}},
        {"lowest free, then the hint", 32, {5, 6}, {5, 6, 32}},
        {"hint on a taken slot: lowest free, then growth", 32, {9, 3}, {3, 9, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadSlotData table;
        for (int i = 0; i < c.allocate; ++i) table.AllocSlot();
        for (int slot : c.freed) table.FreeSlot(slot);
        for (int expected : c.next) EXPECT_EQ(table.AllocSlot(), expected);
        // slotsInUse is one past the highest slot ever handed out, not a count of taken slots: in
        // the first case it is 9 although slot 5 is still free.
        EXPECT_EQ(table.slotsInUse, c.next.back() + 1 > c.allocate ? c.next.back() + 1 : c.allocate);
    }
}

TEST(ThreadSlotData, AThreadsFirstStoreGrowsItsArrayToEverySlotInUse) {
    ResetCounts();
    ThreadSlotData table;
    for (int i = 0; i < 10; ++i) table.AllocSlot();
    OnThread([&] {
        Counted* object = new Counted;
        table.SetValue(7, object);
        // TlsGetValue answers for the calling thread, so the record can be fetched only inside
        // this body.
        auto* record = static_cast<ThreadSlotData::ThreadRecord*>(TlsGetValue(table.tlsIndex));
        ASSERT_NE(record, nullptr);
        // The array is sized by the 10 slots in use rather than by the index 7 being stored. Index
        // 10 lies just past it and must read as null.
        EXPECT_EQ(record->count, 10);
        for (int i = 0; i < record->count; ++i)
            EXPECT_EQ(record->values[i], i == 7 ? object : nullptr) << "word " << i;
        EXPECT_EQ(table.GetThreadValue(7), object);
        EXPECT_EQ(table.GetThreadValue(6), nullptr);
        EXPECT_EQ(table.GetThreadValue(10), nullptr);
    });
    EXPECT_EQ(RecordCount(table), 1);
    // The main thread has no record of its own.
    EXPECT_EQ(table.GetThreadValue(7), nullptr);
}

TEST(ThreadSlotData, StoresBeyondTheArrayKeepOneRecordPerThread) {
    ResetCounts();
    ThreadSlotData table;
    for (int i = 0; i < 4; ++i) table.AllocSlot();
    OnThread([&] {
        // Clearing a slot the thread never filled needs no record at all.
        table.SetValue(3, nullptr);
        table.SetValue(3, nullptr);
        EXPECT_EQ(RecordCount(table), 0);

        Counted* first = new Counted;
        table.SetValue(1, first);
        // Raises the slots in use from 4 to 44 while this thread's array still has its old size,
        // so indexes 30 and 35 lie beyond it.
        for (int i = 0; i < 40; ++i) table.AllocSlot();
        table.SetValue(30, nullptr);        // beyond the array: unchanged
        table.SetValue(35, new Counted);    // beyond the array: grows it
        table.SetValue(1, nullptr);         // inside: cleared (the object is the caller's again)
        // Storing null hands the object back without deleting it, so the test has to delete it
        // itself.
        delete first;
        EXPECT_EQ(RecordCount(table), 1);
        EXPECT_NE(table.GetThreadValue(35), nullptr);
        EXPECT_EQ(table.GetThreadValue(1), nullptr);
    });
    EXPECT_EQ(RecordCount(table), 1);
    EXPECT_EQ(g_made, 2);
}

TEST(ThreadSlotData, DestroyingTheTableDeletesTheObjectsOfEveryThread) {
    ResetCounts();
    {
        auto table = std::make_unique<ThreadSlotData>();
        int a = table->AllocSlot();
        int b = table->AllocSlot();
        table->SetValue(a, new Counted);
        OnThread([&] {
            table->SetValue(a, new Counted);
            table->SetValue(b, new Counted);
        });
        EXPECT_EQ(g_deleted, 0);
        // Deletes only what was stored under b, the one object of the ended thread. The two
        // objects under a remain until the table goes, which brings the total to 3.
        table->FreeSlot(b);
        EXPECT_EQ(g_deleted, 1);
    }
    EXPECT_EQ(g_made, 3);
    EXPECT_EQ(g_deleted, 3);
}

namespace {

// Reports its destruction through a flag that must outlive the object, as the destructor writes to
// it.
struct Tracked : RefObject {
    explicit Tracked(bool* deleted) : deleted(deleted) {}
    ~Tracked() override { *deleted = true; }
    bool* deleted;
};

// The override replaces deletion with a count, so an object can live on the stack and be examined
// after its last release.
struct Kept : RefObject {
    void OnFinalRelease() override { ++finalReleases; }
    int finalReleases = 0;
};

}  // namespace

TEST(RefObject, LastReleaseDeletesThroughOnFinalRelease) {
    bool deleted = false;
    Tracked* object = new Tracked(&deleted);
    EXPECT_EQ(object->refs, 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(RefObject, ReleaseAtZeroDoesNothing) {
    Kept object;
    EXPECT_EQ(object.Release(), 0);
    EXPECT_EQ(object.finalReleases, 1);
    // A release at zero must neither take the count to -1 nor call OnFinalRelease a second time.
    EXPECT_EQ(object.Release(), 0);
    EXPECT_EQ(object.refs, 0);
    EXPECT_EQ(object.finalReleases, 1);
}

TEST(RefObject, CountsFromManyThreads) {
    Kept object;
    const int kThreads = 4, kRounds = 10000;
    std::vector<HANDLE> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                Kept* o = static_cast<Kept*>(p);
                for (int r = 0; r < kRounds; ++r) {
                    // The reference from construction is never released, so the count moves
                    // between 1 and 5 with four threads and no final release may happen. A lost
                    // update would show as a final value other than 1.
                    o->AddRef();
                    o->Release();
                }
                return 0;
            },
            &object, 0, nullptr));
    }
    WaitForMultipleObjects(kThreads, threads.data(), TRUE, INFINITE);
    for (HANDLE h : threads) CloseHandle(h);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(object.finalReleases, 0);
}
