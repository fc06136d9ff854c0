// The menu-sound worker, with a player that records what it is asked to play
// and can hold a sound "playing" until the test lets it go.

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

#include "skin/window/MenuSound.h"

namespace {

const DWORD kGenerous = 10000;  // only a failing test ever waits this long

struct Call {
    std::wstring sound;  // empty for a null sound
    DWORD flags;
    DWORD thread;
};

// State of the recording player; one test at a time uses it.
struct Recorder {
    CRITICAL_SECTION lock;
    std::vector<Call> calls;
    HANDLE gate;     // manual reset; a named sound waits for it
    HANDLE called;   // auto reset; set after every recorded call
    Recorder() {
        InitializeCriticalSection(&lock);
        gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        called = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    ~Recorder() {
        CloseHandle(gate);
        CloseHandle(called);
        DeleteCriticalSection(&lock);
    }
    std::vector<Call> Calls() {
        EnterCriticalSection(&lock);
        std::vector<Call> copy = calls;
        LeaveCriticalSection(&lock);
        return copy;
    }
    // Waits until `n` calls with a named sound have been recorded.
    bool WaitForSounds(size_t n) {
        for (;;) {
            size_t named = 0;
            for (const Call& c : Calls()) named += !c.sound.empty();
            if (named >= n) return true;
            if (WaitForSingleObject(called, kGenerous) != WAIT_OBJECT_0) return false;
        }
    }
};

Recorder* recorder = nullptr;

BOOL WINAPI RecordingPlayer(LPCWSTR sound, HMODULE, DWORD flags) {
    EnterCriticalSection(&recorder->lock);
    recorder->calls.push_back(Call{sound ? sound : L"", flags, GetCurrentThreadId()});
    LeaveCriticalSection(&recorder->lock);
    SetEvent(recorder->called);
    if (sound) {
        WaitForSingleObject(recorder->gate, INFINITE);
    } else {
        SetEvent(recorder->gate);  // a null sound stops the one playing
    }
    return TRUE;
}

class MenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override { recorder = &rec; }
    void TearDown() override { recorder = nullptr; }
    std::vector<std::wstring> Sounds() {
        std::vector<std::wstring> named;
        for (const Call& c : rec.Calls())
            if (!c.sound.empty()) named.push_back(c.sound);
        return named;
    }
    Recorder rec;
};

TEST_F(MenuSoundTest, SoundsPlayInOrderOnTheWorkerWithTheAliasFlags) {
    MenuSound player(RecordingPlayer);
    EXPECT_FALSE(player.HasThread());
    ResetEvent(rec.gate);
    player.Play(MenuSound::kCommand);
    ASSERT_TRUE(rec.WaitForSounds(1));
    // The first sound is still playing: the request below returns at once and
    // must not be lost when the first one ends.
    player.Play(MenuSound::kPopup);
    SetEvent(rec.gate);
    ASSERT_TRUE(rec.WaitForSounds(2));
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"MenuCommand", L"MenuPopup"}));
    for (const Call& c : rec.Calls()) {
        EXPECT_NE(c.thread, GetCurrentThreadId());
        EXPECT_EQ(c.flags, DWORD(SND_ALIAS | SND_NODEFAULT | SND_NOWAIT));
    }
    player.Stop();
    EXPECT_FALSE(player.HasThread());
}

TEST_F(MenuSoundTest, StopCutsAPlayingSoundAndEndsTheThread) {
    MenuSound player(RecordingPlayer);
    ResetEvent(rec.gate);
    player.Play(MenuSound::kPopup);
    ASSERT_TRUE(rec.WaitForSounds(1));
    player.Stop();  // would hang if the worker were left playing
    EXPECT_FALSE(player.HasThread());
    std::vector<Call> calls = rec.Calls();
    ASSERT_FALSE(calls.empty());
    // The worker's last word is the purge.
    EXPECT_TRUE(calls.back().sound.empty());
    EXPECT_EQ(calls.back().flags, DWORD(SND_PURGE));
    EXPECT_EQ(Sounds().size(), 1u);
}

TEST_F(MenuSoundTest, PlayAfterStopStartsAFreshThread) {
    MenuSound player(RecordingPlayer);
    player.Play(MenuSound::kCommand);
    ASSERT_TRUE(rec.WaitForSounds(1));
    player.Stop();
    player.Play(MenuSound::kCommand);
    ASSERT_TRUE(rec.WaitForSounds(2));
    player.Stop();
    DWORD first = 0, second = 0;
    for (const Call& c : rec.Calls()) {
        if (c.sound.empty()) continue;
        (first ? second : first) = c.thread;
    }
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(Sounds().size(), 2u);
}

TEST(MenuSound, TheSystemPlayerStartsAndStops) {
    MenuSound& sound = MenuSound::Instance();
    PlayMenuSound(MenuSound::kCommand);
    PlayMenuSound(MenuSound::kPopup);
    EXPECT_TRUE(sound.HasThread());
    sound.Stop();
    EXPECT_FALSE(sound.HasThread());
    sound.Stop();  // a second stop has nothing to do
    EXPECT_FALSE(sound.HasThread());
}

}  // namespace
