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
    // Stops the thread and closes the event.
    ~MenuSound();
    MenuSound(const MenuSound&) = delete;
    MenuSound& operator=(const MenuSound&) = delete;

    // Starts the thread when there is none; never waits for a sound.
    void Play(int sound);
    // Ends the thread; a sound still playing is cut short.
    void Stop();

    bool HasThread() const { return thread_ != nullptr; }

private:
    bool Start();
    static DWORD WINAPI ThreadProc(void* self);
    void Run();

    bool enabled_;
    volatile LONG requested_;
    HANDLE thread_;
    volatile LONG stop_;
    HANDLE event_;
    Player player_;
};

// Entry used by the menu tracking: 1 when a command is chosen, 2 when a
// submenu opens.
void PlayMenuSound(int sound);
