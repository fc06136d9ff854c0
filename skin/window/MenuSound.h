#pragma once
// The system's menu sounds, played on a worker thread so that opening a menu
// never waits for the sound driver.

#include <windows.h>

class MenuSound {
public:
    enum Sound { kNone = 0, kCommand = 1, kPopup = 2 };
    // PlaySoundW's shape; tests hand in their own player.
    using Player = BOOL(WINAPI*)(LPCWSTR sound, HMODULE module, DWORD flags);

    static MenuSound& Instance();

    explicit MenuSound(Player player);
    // Stops the thread.
    ~MenuSound();
    MenuSound(const MenuSound&) = delete;
    MenuSound& operator=(const MenuSound&) = delete;

    // Starts the thread when there is none; never waits for a sound.
    void Play(int sound);
    // Ends the thread: a sound still playing is cut short, and a thread that
    // has not ended after about a second (a sound call that never returns) is
    // left to end by itself, never killed.
    void Stop();

    bool HasThread() const { return thread_ != nullptr; }

private:
    // What a worker thread reads: its own, so that a thread left running
    // never reads the object that let it go.
    struct Worker;

    bool Start();
    static DWORD WINAPI ThreadProc(void* worker);
    static DWORD WINAPI CutProc(void* worker);

    bool enabled_;
    HANDLE thread_;
    Worker* worker_;
    Player player_;
};

// Entry used by the menu tracking: 1 when a command is chosen, 2 when a
// submenu opens.
void PlayMenuSound(int sound);
