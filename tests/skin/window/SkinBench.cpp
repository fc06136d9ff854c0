// The skin engine's costs on the paths every window takes: a replaced
// GetSysColor against the real one, a message to a skinned Button against a
// plain one, and installing and removing every import patch.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "skin/theme/ThemeResources.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/HookedApi.h"
#include "skin/window/SkinManager.h"
#include "support/TestSupport.h"

namespace {

using SysColorFn = DWORD(WINAPI*)(int);

// Takes its own copy because sorting reorders the values. The list must not be empty; seven rounds
// give index 3 and nine give index 4, the exact middle for an odd count.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Nanoseconds per call, the median of several rounds.
template <class Call>
double NanosecondsPerCall(int calls, Call call) {
    // The clock is read only around a whole round, so its own cost is spread over all the calls. A
    // round of 2,000,000 calls that takes 0.02 s comes to 10 ns per call. The median keeps one
    // disturbed round from shifting the result.
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round) {
        const double start = testsupport::NowSeconds();
        for (int i = 0; i < calls; ++i) call(i);
        rounds.push_back((testsupport::NowSeconds() - start) * 1e9 / calls);
    }
    return Median(rounds);
}

// Both buttons are made with the same arguments, so the skin is the intended difference between
// them. The check-box style gives BM_GETCHECK a state to report.
HWND CreateButton(HWND parent) {
    return CreateWindowExW(0, L"Button", L"bench", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 80, 20, parent,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int main() {
    // A Button made before the skin manager exists has no skin object.
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    HWND plain = CreateButton(parent);
    if (!LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", nullptr)) {
        fprintf(stderr, "the theme did not load\n");
        return 1;
    }
    HWND skinned = CreateButton(parent);
    SkinManager* manager = SkinManager::Current();
    // Checks the premise of the comparison: the button made before the theme was loaded has no
    // skin object, and the one made after it has.
    if (!plain || !skinned || manager->FindSkinObject(plain) || !manager->FindSkinObject(skinned)) {
        fprintf(stderr, "the buttons are not as the benchmark needs them\n");
        return 1;
    }

    // The results are summed into a volatile so that the compiler cannot drop the measured calls.
    volatile DWORD sink = 0;
    // Both functions are fetched as pointers and called the same way, so the timings do not depend
    // on what this program's own import slot holds.
    const SysColorFn replaced = FromFarProc<SysColorFn>(HookedApiReplacement(HookGetSysColor));
    const SysColorFn real = FromFarProc<SysColorFn>(GetOriginalFunction(HookGetSysColor));
    const int colorCalls = 2000000;
    // The mask cycles through indices 0 to 15.
    const double realColor = NanosecondsPerCall(colorCalls, [&](int i) { sink = sink + real(i & 15); });
    const double replacedColor = NanosecondsPerCall(colorCalls, [&](int i) { sink = sink + replaced(i & 15); });
    // An index the theme does not cover passes through to the system.
    const double realOther = NanosecondsPerCall(colorCalls, [&](int i) { sink = sink + real(31 + (i & 7)); });
    // Indices 31 to 38, the same as in the line before, so the difference between the two is the
    // cost of passing the call on.
    const double passedOther = NanosecondsPerCall(colorCalls, [&](int i) { sink = sink + replaced(31 + (i & 7)); });
    printf("GetSysColor: real %.1f ns, replaced %.1f ns (%+.1f ns per call); an index the theme leaves to the "
           "system: real %.1f ns, replaced %.1f ns (%+.1f ns) (goal: +50 ns at most)\n",
           realColor, replacedColor, replacedColor - realColor, realOther, passedOther, passedOther - realOther);

    const int messages = 100000;
    const double plainSend =
        NanosecondsPerCall(messages, [&](int) { sink = sink + static_cast<DWORD>(SendMessageW(plain, BM_GETCHECK, 0, 0)); });
    const double skinnedSend = NanosecondsPerCall(
        messages, [&](int) { sink = sink + static_cast<DWORD>(SendMessageW(skinned, BM_GETCHECK, 0, 0)); });
    printf("SendMessageW BM_GETCHECK: plain Button %.0f ns, skinned %.0f ns, %.2fx (goal: 1.3x at most)\n", plainSend,
           skinnedSend, skinnedSend / plainSend);

    // A library load patches every module that came in with it; a load of a
    // library that is already there still looks.
    using LoadFn = HMODULE(WINAPI*)(LPCWSTR);
    const LoadFn realLoad = FromFarProc<LoadFn>(GetOriginalFunction(HookLoadLibraryW));
    const LoadFn replacedLoad = FromFarProc<LoadFn>(HookedApiReplacement(HookLoadLibraryW));
    const int loads = 200;
    // Each load is paired with a FreeLibrary, which keeps the library's reference count level. The
    // time of the release is part of both figures.
    const double realLoading = NanosecondsPerCall(loads, [&](int) { FreeLibrary(realLoad(L"comctl32.dll")); });
    const double replacedLoading = NanosecondsPerCall(loads, [&](int) { FreeLibrary(replacedLoad(L"comctl32.dll")); });
    printf("LoadLibraryW of a loaded library: real %.1f us, replaced %.1f us\n", realLoading / 1000,
           replacedLoading / 1000);

    ApiHookManager& hooks = ApiHookManager::Instance();
    std::vector<double> installs;
    std::vector<double> removals;
    for (int round = 0; round < 9; ++round) {
        double start = testsupport::NowSeconds();
        // Each round removes first and installs last, so the hooks are in place again when the
        // next round starts and when the loop ends. The factor 1e3 turns seconds into
        // milliseconds.
        hooks.RemoveAll();
        removals.push_back((testsupport::NowSeconds() - start) * 1e3);
        start = testsupport::NowSeconds();
        hooks.InstallHooks();
        installs.push_back((testsupport::NowSeconds() - start) * 1e3);
    }
    printf("All %d hooks: install %.1f ms, remove %.1f ms (goal: under 50 ms each)\n", HookCount, Median(installs),
           Median(removals));

    // Destroying the parent also destroys both buttons, which are its children.
    DestroyWindow(parent);
    return sink == 0xFFFFFFFF ? 1 : 0;
}
