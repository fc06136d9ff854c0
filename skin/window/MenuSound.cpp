#include "skin/window/MenuSound.h"

#include <mmsystem.h>

#include <new>

namespace {

// How long Stop waits for the worker to end by itself.
const DWORD kStopWaitMs = 1000;

}  // namespace

// Shared by the object and its thread, each holding a reference: the thread
// may outlive its stop.
struct MenuSound::Worker {
    volatile LONG references = 1;
    volatile LONG requested = kNone;
    volatile LONG stop = 0;
    HANDLE event = nullptr;   // manual reset
    Player player = nullptr;

    void AddRef() { InterlockedIncrement(&references); }
    void Release() {
        if (InterlockedDecrement(&references) != 0) return;
        if (event) CloseHandle(event);
        delete this;
    }
};

MenuSound::MenuSound(Player player) : enabled_(player != nullptr), thread_(nullptr), worker_(nullptr), player_(player) {}

MenuSound::~MenuSound() { Stop(); }

MenuSound& MenuSound::Instance() {
    static MenuSound instance(PlaySoundW);
    return instance;
}

bool MenuSound::Start() {
    Worker* worker = new (std::nothrow) Worker;
    if (!worker) return false;
    worker->player = player_;
    worker->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!worker->event) {
        worker->Release();
        return false;
    }
    worker->AddRef();   // the thread's
    thread_ = CreateThread(nullptr, 0, ThreadProc, worker, CREATE_SUSPENDED, nullptr);
    if (!thread_) {
        worker->Release();
        worker->Release();
        return false;
    }
    worker_ = worker;
    SetThreadPriority(thread_, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(thread_);
    return true;
}

void MenuSound::Play(int sound) {
    if (!enabled_) return;
    if (!thread_ && !Start()) return;
    InterlockedExchange(&worker_->requested, sound);
    SetEvent(worker_->event);
}

void MenuSound::Stop() {
    if (!thread_) return;
    InterlockedExchange(&worker_->stop, 1);
    SetEvent(worker_->event);
    // A sound the worker is playing is cut, so that it sees the flag at once.
    // The cut runs on a thread of its own: under Wine it waits for the
    // playing sound to give up, which a sound that hangs never does.
    worker_->AddRef();
    if (HANDLE cut = CreateThread(nullptr, 0, CutProc, worker_, 0, nullptr))
        CloseHandle(cut);
    else
        worker_->Release();
    // The thread is never killed (it could die holding the heap's lock); one
    // that does not end in time goes on alone with its own reference.
    WaitForSingleObject(thread_, kStopWaitMs);
    CloseHandle(thread_);
    thread_ = nullptr;
    worker_->Release();
    worker_ = nullptr;
}

DWORD WINAPI MenuSound::CutProc(void* parameter) {
    Worker* worker = static_cast<Worker*>(parameter);
    worker->player(nullptr, nullptr, 0);
    worker->Release();
    return 0;
}

DWORD WINAPI MenuSound::ThreadProc(void* parameter) {
    Worker* worker = static_cast<Worker*>(parameter);
    const DWORD flags = SND_ALIAS | SND_NODEFAULT | SND_NOWAIT;
    for (;;) {
        // Taken before playing: a request made while this sound plays stays
        // for the next turn instead of being cleared with this one.
        const LONG sound = InterlockedExchange(&worker->requested, kNone);
        if (sound == kCommand) worker->player(L"MenuCommand", nullptr, flags);
        else if (sound == kPopup) worker->player(L"MenuPopup", nullptr, flags);
        WaitForSingleObject(worker->event, INFINITE);
        // Reset before the flag is read: Stop sets the flag before the event,
        // so a stop is never reset away unseen.
        ResetEvent(worker->event);
        if (InterlockedCompareExchange(&worker->stop, 0, 0)) break;
    }
    worker->player(nullptr, nullptr, SND_PURGE);
    worker->Release();
    return 0;
}

void PlayMenuSound(int sound) { MenuSound::Instance().Play(sound); }
