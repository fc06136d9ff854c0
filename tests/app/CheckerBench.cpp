// app_bench: the time from a keystroke to the finished marking of the live
// checker, in a real RichEdit 4.1 whose change notification runs the check,
// as in the entry dialogs. The WM_CHAR is sent, so the editor inserts the
// character, notifies its parent and the check formats the marks before the
// call returns; "+ paint" adds the repaint that follows.
//
// Two keystrokes per text: one at the end that leaves every mark as it was
// (the common case while typing), and one that mends an error in the middle,
// so that marks go away (and come back on the next round). The editor alone
// (the same keystroke without a check) shows what Wine's RichEdit itself
// costs; with marks out of view the check turns drawing off while it
// selects ranges there, and Wine's RichEdit then repaints more (+ paint).

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/EntryChecker.h"
#include "app/EntryEdit.h"
#include "support/TestSupport.h"

namespace {

HWND g_editor = nullptr;
bool g_check = true;  // off: the editor alone, for comparison

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && g_editor && g_check)
        EntryChecker::CheckText(g_editor, 1, EntryChecker::EditorText(g_editor), 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// One person's text as clan books give it, with two faults the checker
// marks: a 生子 list with one name too few and a repeated 养子 list.
std::wstring PersonText(size_t length) {
    std::wstring text =
        L"张德明，张文远长子，字子明，号东山，行三。生于清康熙六十一年壬寅正月初八日辰时，"
        L"卒于乾隆四十七年壬寅十月十二日，享寿六十有一，葬本村后山祖茔之侧，坐北朝南。"
        L"娶王氏，生于康熙六十三年，卒于乾隆五十年，合葬。生子三/永福/永禄/，生女一/秀英适李氏/。"
        L"养子一/永寿/，养子一/永康/。";
    const std::wstring story[] = {
        L"公少孤，事母至孝，晨昏定省，未尝少懈。家贫，昼耕夜读，手不释卷。",
        L"道光年间，岁大饥，公倾家所有，设粥厂于村口，全活甚众，乡人至今称道不衰。",
        L"咸丰初，粤匪窜扰，公率族中子弟筑堡自卫，保全一方，邑侯嘉之，给匾旌表。",
        L"晚年杜门谢客，以课子孙为乐，常训之曰：读书明理，耕田养家，勿负祖宗之训。",
    };
    for (size_t i = 0; text.size() < length; ++i) text += story[i % 4];
    text.resize(length);
    return text;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    double median;
    double slow;   // nine in ten keystrokes take at most this
    double medianPainted;
};

// Times `rounds` keystrokes: `place` puts the caret (not timed, as the
// user's click is not), the character is typed, and `undo` takes it back.
template <class Place, class Undo>
Figures Measure(int rounds, Place place, wchar_t typed, Undo undo) {
    std::vector<double> times, painted;
    for (int i = 0; i < rounds; ++i) {
        place();
        UpdateWindow(g_editor);
        const double start = testsupport::NowSeconds();
        SendMessageW(g_editor, WM_CHAR, typed, 1);
        times.push_back((testsupport::NowSeconds() - start) * 1000.0);
        UpdateWindow(g_editor);
        painted.push_back((testsupport::NowSeconds() - start) * 1000.0);
        undo();
        UpdateWindow(g_editor);
    }
    std::sort(times.begin(), times.end());
    return {Median(times), times[times.size() * 9 / 10], Median(painted)};
}

void SetText(const std::wstring& text) {
    SetWindowTextW(g_editor, text.c_str());
    EntryChecker::CheckText(g_editor, 1, EntryChecker::EditorText(g_editor), 0);
    UpdateWindow(g_editor);
}

void Place(int position) {
    CHARRANGE at = {position, position};
    SendMessageW(g_editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
}

void Backspace() {
    SendMessageW(g_editor, WM_KEYDOWN, VK_BACK, 1);
}

bool RunOne(size_t length) {
    const std::wstring text = PersonText(length);
    const int rounds = 60;

    SetText(text);
    const int end = static_cast<int>(text.size());
    const Figures atEnd = Measure(rounds, [&] { Place(end); }, L'甲', [&] { Backspace(); });

    // 生子三/永福/永禄/ lacks a name: typing 二 over 三 mends it, and the
    // red 生子 goes; typing 三 back brings it again.
    const int count = static_cast<int>(text.find(L"生子三")) + 2;
    const auto selectCount = [&] {
        CHARRANGE digit = {count, count + 1};
        SendMessageW(g_editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&digit));
    };
    const Figures mending = Measure(rounds, selectCount, L'二', [&] {
        selectCount();
        SendMessageW(g_editor, WM_CHAR, L'三', 1);
    });

    g_check = false;
    const Figures bare = Measure(rounds, [&] { Place(end); }, L'甲', [&] { Backspace(); });
    g_check = true;

    double analysis = 0;
    const String copy(text.c_str());
    for (int i = 0; i < rounds; ++i) {
        const double start = testsupport::NowSeconds();
        EntryChecker::ComputeLooks(copy, 1, 0);
        analysis += testsupport::NowSeconds() - start;
    }
    analysis = analysis * 1000.0 / rounds;

    const double goal = 16.0;
    const bool met = atEnd.median < goal && mending.median < goal;
    std::printf("%5zu characters: keystroke at the end %.2f ms (9 in 10 within %.2f, + paint %.2f); "
                "keystroke that changes marks %.2f ms (9 in 10 within %.2f, + paint %.2f); "
                "the check's reading alone %.2f ms; the editor alone, without a check: %.2f ms (+ paint %.2f); "
                "goal: median < %.0f ms: %s\n",
                length, atEnd.median, atEnd.slow, atEnd.medianPainted, mending.median, mending.slow,
                mending.medianPainted, analysis, bare.median, bare.medianPainted, goal, met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main() {
    if (!LoadLibraryW(L"Msftedit.dll")) {
        std::printf("RichEdit 4.1 (Msftedit.dll) is missing\n");
        return 1;
    }
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"ZpCheckerBench";
    RegisterClassExW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"录入", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 760, 520,
                                nullptr, nullptr, wc.hInstance, nullptr);
    // The entry dialog's editor: a multi-line RichEdit with the entry setup.
    g_editor = CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit50W", L"",
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL, 10, 10, 720, 460,
                               host, reinterpret_cast<HMENU>(1000), wc.hInstance, nullptr);
    EntryEdit::Setup(g_editor, 0x15);
    EntryEdit::Attach(g_editor, kEntryTextFlags);
    std::printf("Live checker, keystroke to finished marking (median of 60 keystrokes):\n");
    bool met = RunOne(300);
    met = RunOne(2000) && met;
    DestroyWindow(host);
    return met ? 0 : 1;
}
