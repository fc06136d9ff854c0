#include "skin/window/MenuSound.h"

#include <mmsystem.h>

MenuSound::MenuSound(Player player)
    : enabled_(false), requested_(kNone), thread_(nullptr), stop_(0), event_(nullptr), player_(player) {
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    enabled_ = event_ != nullptr && player_ != nullptr;
}

MenuSound::~MenuSound() {
    Stop();
    if (event_) CloseHandle(event_);
}

MenuSound& MenuSound::Instance() {
    static MenuSound instance(PlaySoundW);
    return instance;
}

bool MenuSound::Start() {
    InterlockedExchange(&requested_, kNone);
    InterlockedExchange(&stop_, 0);
    ResetEvent(event_);
    thread_ = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr);
    if (!thread_) return false;
    SetThreadPriority(thread_, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(thread_);
    return true;
}

void MenuSound::Play(int sound) {
    if (!enabled_) return;
    if (!thread_ && !Start()) return;
    InterlockedExchange(&requested_, sound);
    SetEvent(event_);
}

void MenuSound::Stop() {
    if (!thread_) return;
    InterlockedExchange(&stop_, 1);
    SetEvent(event_);
    // Cuts a sound the worker is playing, so that it sees the flag at once.
    // The thread is never killed: it could die holding the heap lock.
    player_(nullptr, nullptr, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

DWORD WINAPI MenuSound::ThreadProc(void* self) {
    static_cast<MenuSound*>(self)->Run();
    return 0;
}

void MenuSound::Run() {
    const DWORD flags = SND_ALIAS | SND_NODEFAULT | SND_NOWAIT;
    for (;;) {
        // Taken before playing: a request made while this sound plays stays
        // for the next turn instead of being cleared with this one.
        const LONG sound = InterlockedExchange(&requested_, kNone);
        if (sound == kCommand) player_(L"MenuCommand", nullptr, flags);
        else if (sound == kPopup) player_(L"MenuPopup", nullptr, flags);
        WaitForSingleObject(event_, INFINITE);
        // Reset before the flag is read: Stop sets the flag before the event,
        // so a stop is never reset away unseen.
        ResetEvent(event_);
        if (InterlockedCompareExchange(&stop_, 0, 0)) break;
    }
    player_(nullptr, nullptr, SND_PURGE);
}

void PlayMenuSound(int sound) { MenuSound::Instance().Play(sound); }
