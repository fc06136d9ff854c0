// What the skin costs on the program's own dialogs; it prints its figures, it
// is not a test. The biggest dialog (tree entry) is created, shown and
// painted with its children, skinned and unskinned: the first one in a fresh
// process (a child run of this program per sample) and then warm ones; a full
// repaint of the shown dialog with its frame and children. Last, a thousand
// skinned dialogs (start, tree entry, simple entry in turn) are opened and
// closed, and the GDI objects, the thread's windows and the skin objects in
// the manager's map must be back where they were (the exit code says so).

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "skin/theme/ThemeResources.h"
#include "skin/window/SkinManager.h"
#include "support/TestSupport.h"

namespace {

using testsupport::NowSeconds;

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool Prepare(bool skinned) {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    if (!LoadLibraryW(L"Msftedit.dll")) return false;
    return !skinned || LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", nullptr);
}

// Creates the dialog, shows it and lets it and every child paint.
HWND Open(int id) {
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, &PlainDialogProc, 0);
    if (!dialog) return nullptr;
    ShowWindow(dialog, SW_SHOWNA);
    RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    GdiFlush();
    return dialog;
}

// The start dialog's banner is a bitmap the static control loads from the
// resources; Wine's static leaves it behind when destroyed (skinned or not:
// one object per start dialog), so it is given back here when still alive.
void Close(HWND dialog) {
    HGDIOBJ banner = reinterpret_cast<HGDIOBJ>(
        SendDlgItemMessageW(dialog, IDC_BANNER, STM_GETIMAGE, IMAGE_BITMAP, 0));
    DestroyWindow(dialog);
    Pump();
    if (banner && GetObjectType(banner) == OBJ_BITMAP) DeleteObject(banner);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The first dialog after start, in a child process: its time in
// microseconds is the exit code.
int RunFirst(bool skinned) {
    if (!Prepare(skinned)) return 0;
    const double start = NowSeconds();
    HWND dialog = Open(IDD_TREE_ENTRY);
    const double elapsed = NowSeconds() - start;
    if (!dialog) return 0;
    Close(dialog);
    return static_cast<int>(elapsed * 1e6);
}

double FirstInFreshProcess(bool skinned) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::vector<double> samples;
    for (int round = 0; round < 5; ++round) {
        std::wstring command = std::wstring(L"\"") + path + L"\" --first " + (skinned ? L"skinned" : L"plain");
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return -1;
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (code == 0) return -1;
        samples.push_back(code / 1000.0);
    }
    return Median(samples);
}

struct Figures {
    double createShow;   // ms, warm
    double repaint;      // ms, frame and children
};

Figures Measure() {
    for (int i = 0; i < 3; ++i) Close(Open(IDD_TREE_ENTRY));
    std::vector<double> opens, repaints;
    for (int round = 0; round < 15; ++round) {
        const double start = NowSeconds();
        HWND dialog = Open(IDD_TREE_ENTRY);
        opens.push_back((NowSeconds() - start) * 1000);
        for (int i = 0; i < 3; ++i) {
            const double before = NowSeconds();
            RedrawWindow(dialog, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            GdiFlush();
            repaints.push_back((NowSeconds() - before) * 1000);
        }
        Close(dialog);
    }
    return {Median(opens), Median(repaints)};
}

// GDI objects left behind per dialog of each template, over 30 of each.
void PrintLeaks(const char* look) {
    const struct {
        int id;
        const char* name;
    } dialogs[] = {{IDD_START, "start"}, {IDD_TREE_ENTRY, "tree entry"}, {IDD_SIMPLE_ENTRY, "simple entry"}};
    printf("GDI objects left per dialog, %s:", look);
    for (const auto& d : dialogs) {
        Close(Open(d.id));
        const int before = testsupport::LiveGdiObjects();
        for (int i = 0; i < 30; ++i) Close(Open(d.id));
        printf(" %s %.2f", d.name, (testsupport::LiveGdiObjects() - before) / 30.0);
    }
    printf("\n");
}

// A thousand skinned dialogs opened and closed; true when everything came
// back.
bool Reliability() {
    const int dialogs[] = {IDD_START, IDD_TREE_ENTRY, IDD_SIMPLE_ENTRY};
    SkinManager* manager = SkinManager::Current();
    for (int id : dialogs) Close(Open(id));
    const int gdi = testsupport::LiveGdiObjects(), windows = testsupport::ThreadWindows();
    const int objects = manager->windowMap.GetCount();
    const double start = NowSeconds();
    for (int i = 0; i < 1000; ++i) {
        HWND dialog = Open(dialogs[i % 3]);
        if (!dialog || !manager->FindSkinObject(dialog)) {
            printf("dialog %d did not open skinned\n", i);
            return false;
        }
        Close(dialog);
    }
    const double seconds = NowSeconds() - start;
    const int gdiAfter = testsupport::LiveGdiObjects(), windowsAfter = testsupport::ThreadWindows();
    const int objectsAfter = manager->windowMap.GetCount();
    printf("1,000 skinned dialogs opened and closed in %.1f s: GDI objects %d -> %d%s, windows %d -> %d, "
           "skin objects %d -> %d\n",
           seconds, gdi, gdiAfter, gdi < 0 ? " (no count on this system)" : "", windows, windowsAfter, objects,
           objectsAfter);
    return gdiAfter == gdi && windowsAfter == windows && objectsAfter == objects;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0) return RunFirst(std::strcmp(argv[2], "skinned") == 0);

    const double firstPlain = FirstInFreshProcess(false);
    const double firstSkinned = FirstInFreshProcess(true);
    if (firstPlain <= 0 || firstSkinned <= 0) {
        fprintf(stderr, "the dialog did not open in a fresh process\n");
        return 1;
    }
    if (!Prepare(false)) {
        fprintf(stderr, "the rich edit library did not load\n");
        return 1;
    }
    const Figures plain = Measure();
    PrintLeaks("unskinned");
    if (!Prepare(true)) {
        fprintf(stderr, "the theme did not load\n");
        return 1;
    }
    const Figures skinned = Measure();
    PrintLeaks("skinned");
    printf("Tree-entry dialog (620 x 342 units), first after start: unskinned %.1f ms, skinned %.1f ms, %.2fx "
           "(goal: 2x at most)\n",
           firstPlain, firstSkinned, firstSkinned / firstPlain);
    printf("Tree-entry dialog, create and show: unskinned %.1f ms, skinned %.1f ms, %.2fx (goal: 1.5x at most)\n",
           plain.createShow, skinned.createShow, skinned.createShow / plain.createShow);
    printf("Tree-entry dialog, full repaint with frame and children: unskinned %.2f ms, skinned %.2f ms, %.2fx "
           "(goal: 2x at most)\n",
           plain.repaint, skinned.repaint, skinned.repaint / plain.repaint);
    return Reliability() ? 0 : 1;
}
