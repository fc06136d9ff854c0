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

// State of the recording player; one test at a time uses it. It lives as
// long as the process: the player's cut runs on a thread of its own, which
// may still be on its way out when a test has ended.
struct Recorder {
    CRITICAL_SECTION lock;
    std::vector<Call> calls;
    HANDLE gate;     // manual reset; a named sound waits for it
    HANDLE called;   // auto reset; set after every recorded call
    volatile bool deaf = false;   // a null sound does not open the gate: a sound that hangs
    Recorder() {
        InitializeCriticalSection(&lock);
        gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        called = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    void Reset() {
        EnterCriticalSection(&lock);
        calls.clear();
        LeaveCriticalSection(&lock);
        deaf = false;
        SetEvent(gate);
        ResetEvent(called);
    }
    std::vector<Call> Calls() {
        EnterCriticalSection(&lock);
        std::vector<Call> copy = calls;
        LeaveCriticalSection(&lock);
        return copy;
    }
    // Waits until `n` calls with a named sound have been recorded.
    bool WaitForSounds(size_t n) {
        return WaitFor([&](const std::vector<Call>& all) {
            size_t named = 0;
            for (const Call& c : all) named += !c.sound.empty();
            return named >= n;
        });
    }
    // Waits until `n` workers have said their last word, the purge, and `n`
    // stops have cut: then no thread of a stopped player touches the
    // recorder any more but to wake a waiter.
    bool WaitForStops(size_t n) {
        return WaitFor([&](const std::vector<Call>& all) {
            size_t purges = 0, cuts = 0;
            for (const Call& c : all) {
                purges += c.sound.empty() && c.flags == DWORD(SND_PURGE);
                cuts += c.sound.empty() && c.flags == 0;
            }
            return purges >= n && cuts >= n;
        });
    }
    template <class Condition>
    bool WaitFor(Condition done) {
        for (;;) {
            if (done(Calls())) return true;
            if (WaitForSingleObject(called, kGenerous) != WAIT_OBJECT_0) return false;
        }
    }
};

Recorder& TheRecorder() {
    static Recorder* recorder = new Recorder;
    return *recorder;
}

BOOL WINAPI RecordingPlayer(LPCWSTR sound, HMODULE, DWORD flags) {
    Recorder& recorder = TheRecorder();
    // A null sound stops the one playing, before it is recorded: once the
    // call shows, its thread only wakes the waiter.
    if (!sound && !recorder.deaf) SetEvent(recorder.gate);
    EnterCriticalSection(&recorder.lock);
    recorder.calls.push_back(Call{sound ? sound : L"", flags, GetCurrentThreadId()});
    LeaveCriticalSection(&recorder.lock);
    SetEvent(recorder.called);
    if (sound) WaitForSingleObject(recorder.gate, INFINITE);
    return TRUE;
}

class MenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override { rec.Reset(); }
    std::vector<std::wstring> Sounds() {
        std::vector<std::wstring> named;
        for (const Call& c : rec.Calls())
            if (!c.sound.empty()) named.push_back(c.sound);
        return named;
    }
    Recorder& rec = TheRecorder();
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
    EXPECT_TRUE(rec.WaitForStops(1));
}

TEST_F(MenuSoundTest, StopCutsAPlayingSoundAndEndsTheThread) {
    MenuSound player(RecordingPlayer);
    ResetEvent(rec.gate);
    player.Play(MenuSound::kPopup);
    ASSERT_TRUE(rec.WaitForSounds(1));
    player.Stop();
    EXPECT_FALSE(player.HasThread());
    // The cut lets the sound go and the worker ends; its last word is the
    // purge.
    EXPECT_TRUE(rec.WaitForStops(1));
    EXPECT_EQ(Sounds().size(), 1u);
}

// A sound call that never returns (a driver that hangs, deaf to the cut)
// must not hang the skin's loading or the program's exit: the worker is left
// to itself, not killed, and the next sound gets a fresh thread.
TEST_F(MenuSoundTest, StopLeavesAWorkerThatNeverReturnsAndGoesOn) {
    MenuSound player(RecordingPlayer);
    rec.deaf = true;
    ResetEvent(rec.gate);
    player.Play(MenuSound::kPopup);
    ASSERT_TRUE(rec.WaitForSounds(1));
    HANDLE stopper = CreateThread(
        nullptr, 0, [](void* p) -> DWORD { static_cast<MenuSound*>(p)->Stop(); return 0; }, &player, 0, nullptr);
    ASSERT_NE(stopper, nullptr);
    const DWORD waited = WaitForSingleObject(stopper, kGenerous);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "Stop waited for a sound that never ends";
    // Let the hung sound go, so that the worker ends before the recorder does.
    rec.deaf = false;
    SetEvent(rec.gate);
    WaitForSingleObject(stopper, INFINITE);
    CloseHandle(stopper);
    EXPECT_FALSE(player.HasThread());
    EXPECT_TRUE(rec.WaitForStops(1)) << "the worker left running ends by itself";

    player.Play(MenuSound::kCommand);
    ASSERT_TRUE(rec.WaitForSounds(2));
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"MenuPopup", L"MenuCommand"}));
    player.Stop();
    EXPECT_TRUE(rec.WaitForStops(2));
}

TEST_F(MenuSoundTest, PlayAfterStopStartsAFreshThread) {
    MenuSound player(RecordingPlayer);
    player.Play(MenuSound::kCommand);
    ASSERT_TRUE(rec.WaitForSounds(1));
    player.Stop();
    ASSERT_TRUE(rec.WaitForStops(1));
    player.Play(MenuSound::kCommand);
    ASSERT_TRUE(rec.WaitForSounds(2));
    player.Stop();
    ASSERT_TRUE(rec.WaitForStops(2));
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
