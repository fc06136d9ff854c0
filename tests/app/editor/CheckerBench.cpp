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
//
// Then the text shapes that a naive reading makes quadratic (those of the
// parser's benchmark and a few that only the checker meets, since it goes on
// after an error), at 2,000, 4,000 and 8,000 characters: the keystroke at the
// end, and the check's reading alone, whose growth shows the checker's walk
// apart from the editor's own.
//
// Every keystroke timed must have reached the editor (its text changed) and,
// where one is meant to run, the check; where that fails (no display, say,
// where no window can be made) nothing is reported as a figure, and the
// benchmark ends with status 2. A goal missed ends it with status 1.

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor/EntryChecker.h"
#include "app/editor/EntryEdit.h"
#include "genealogy/text/TextShapes.h"
#include "support/TestSupport.h"

namespace {

HWND g_editor = nullptr;
bool g_check = true;  // off: the editor alone, for comparison
int g_checks = 0;     // checks that the change notification ran
// Set once a keystroke missed the editor or its check: from then on the
// figures are no measurements.
bool g_notDriven = false;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && g_editor && g_check) {
        EntryChecker::CheckText(g_editor, 1, EntryChecker::EditorText(g_editor), 0);
        ++g_checks;
    }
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
    bool driven;   // every keystroke changed the text and ran the check
};

// Times `rounds` keystrokes: `place` puts the caret (not timed, as the
// user's click is not), the character is typed, and `undo` takes it back.
template <class Place, class Undo>
Figures Measure(int rounds, Place place, wchar_t typed, Undo undo) {
    std::vector<double> times, painted;
    bool driven = true;
    for (int i = 0; i < rounds; ++i) {
        place();
        const String before = EntryChecker::EditorText(g_editor);
        const int checks = g_checks;
        UpdateWindow(g_editor);
        const double start = testsupport::NowSeconds();
        SendMessageW(g_editor, WM_CHAR, typed, 1);
        times.push_back((testsupport::NowSeconds() - start) * 1000.0);
        UpdateWindow(g_editor);
        painted.push_back((testsupport::NowSeconds() - start) * 1000.0);
        if (EntryChecker::EditorText(g_editor) == before || (g_check && g_checks == checks)) driven = false;
        undo();
        UpdateWindow(g_editor);
    }
    if (!driven) g_notDriven = true;
    std::sort(times.begin(), times.end());
    return {Median(times), times[times.size() * 9 / 10], Median(painted), driven};
}

// False when the editor did not take the text.
bool SetText(const std::wstring& text) {
    SetWindowTextW(g_editor, text.c_str());
    EntryChecker::CheckText(g_editor, 1, EntryChecker::EditorText(g_editor), 0);
    UpdateWindow(g_editor);
    const bool taken = EntryChecker::EditorText(g_editor) == String(text.c_str());
    if (!taken) g_notDriven = true;
    return taken;
}

const char kNotMeasured[] = "not measured: the keystrokes did not reach the editor or its check";

void Place(int position) {
    CHARRANGE at = {position, position};
    SendMessageW(g_editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
}

void Backspace() {
    SendMessageW(g_editor, WM_KEYDOWN, VK_BACK, 1);
}

// The check's reading of a text without the editor: the best of a few
// rounds, each long enough for the clock.
double ReadingSeconds(const String& text) {
    double start = testsupport::NowSeconds();
    EntryChecker::ComputeLooks(text, 1, 0);
    const double first = testsupport::NowSeconds() - start;
    const int repeats = first > 0.02 ? 1 : static_cast<int>(0.02 / (first > 1e-6 ? first : 1e-6)) + 1;
    double best = first;
    for (int round = 0; round < 3; ++round) {
        start = testsupport::NowSeconds();
        for (int i = 0; i < repeats; ++i) EntryChecker::ComputeLooks(text, 1, 0);
        best = std::min(best, (testsupport::NowSeconds() - start) / repeats);
    }
    return best;
}

bool RunOne(size_t length) {
    const std::wstring text = PersonText(length);
    const int rounds = 60;

    if (!SetText(text)) {
        std::printf("%5zu characters: %s\n", length, kNotMeasured);
        return false;
    }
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

    if (!atEnd.driven || !mending.driven || !bare.driven) {
        std::printf("%5zu characters: %s\n", length, kNotMeasured);
        return false;
    }
    const double analysis = ReadingSeconds(String(text.c_str())) * 1000.0;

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

// Shapes that only the checker meets: it goes on after an error, where the
// parser stops at the first.
String RepeatedChildLists(int units) {
    String text = L"张三，李四长子";
    for (int i = 0; text.GetLength() < units - 8; ++i) text += String(L"，养子一/") + textshapes::DistinctName(i) + L"/";
    return text;
}

String SonGroupsBeyondSix(int units) {
    String text = L"张三，李四长子";
    for (int i = 0; text.GetLength() < units - 8; ++i) text += String(L"，生子一/") + textshapes::DistinctName(i) + L"/";
    return text;
}

String HeirClausesNamingTooLong(int units) {
    String text = L"张三，李四长子";
    for (int i = 0; text.GetLength() < units - 8; ++i)
        text += String(L"，立") + textshapes::DistinctName(i) + L"某为嗣";
    return text;
}

// 甲兄乙: the relative word 兄 goes, and the heir 甲乙 is looked for in the
// rest of the text, where it is not.
String HeirClausesNotFound(int units) {
    String text = L"张三，李四长子";
    for (int i = 0; text.GetLength() < units - 8; ++i) {
        const String name = textshapes::DistinctName(i);
        text += String(L"，立") + name.Left(1) + L"兄" + name.Mid(1) + L"为嗣";
    }
    return text;
}

const textshapes::Shape kCheckerShapes[] = {
    {"many 养子 lists, every later one repeated", RepeatedChildLists},
    {"生子 groups beyond six", SonGroupsBeyondSix},
    {"many heir clauses, each heir's name too long", HeirClausesNamingTooLong},
    {"many heir clauses whose heir is not found", HeirClausesNotFound},
};

// The keystroke at the end of each shape's text; at 2,000 characters it must
// finish within the goal. Growth is shown on the check's reading alone.
bool RunShapes() {
    const int rounds = 15;
    const int lengths[] = {2000, 4000, 8000};
    std::printf("\nText shapes, keystroke at the end (median of %d), the same keystroke in the editor "
                "alone without a check, and the check's reading alone (goal: keystroke < 16 ms at 2,000 characters; "
                "reading growing no faster than n log n, about 2.2x per doubling):\n",
                rounds);
    std::vector<textshapes::Shape> shapes(textshapes::kShapes, textshapes::kShapes + textshapes::kShapeCount);
    shapes.insert(shapes.end(), std::begin(kCheckerShapes), std::end(kCheckerShapes));
    bool met = true;
    for (const textshapes::Shape& shape : shapes) {
        std::printf("  %s:", shape.name);
        double previous = 0;
        for (int length : lengths) {
            const String text = shape.make(length);
            double start = testsupport::NowSeconds();
            EntryChecker::ComputeLooks(text, 1, 0);
            if (testsupport::NowSeconds() - start > 1.0) {
                std::printf(" %d: reading over 1 s, stopped", text.GetLength());
                if (length == 2000) met = false;
                break;
            }
            const double reading = ReadingSeconds(text) * 1000.0;
            const int end = text.GetLength();
            bool driven = SetText(text.c_str());
            const Figures typed = Measure(rounds, [&] { Place(end); }, L'甲', [&] { Backspace(); });
            g_check = false;
            const Figures bare = Measure(rounds, [&] { Place(end); }, L'甲', [&] { Backspace(); });
            g_check = true;
            if (!driven || !typed.driven || !bare.driven) {
                std::printf(" %d: %s", text.GetLength(), kNotMeasured);
                met = false;
                break;
            }
            std::printf(" %d: %.2f ms (editor alone %.2f ms, reading %.3f ms", text.GetLength(), typed.median,
                        bare.median, reading);
            if (previous > 0) std::printf(", x%.1f", reading / previous);
            std::printf(")%s", length == lengths[2] ? "" : ";");
            if (length == 2000 && typed.median >= 16.0) {
                met = false;
                std::printf(" [MISSED]");
            }
            previous = reading;
        }
        std::printf("\n");
    }
    std::printf("  goal at 2,000 characters: %s\n", g_notDriven ? "not measured" : met ? "met" : "MISSED");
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
    if (!host) {
        std::printf("Live checker: not measured: no window can be made here (no display?)\n");
        return 2;
    }
    // The entry dialog's editor: a multi-line RichEdit with the entry setup.
    g_editor = CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit50W", L"",
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL, 10, 10, 720, 460,
                               host, reinterpret_cast<HMENU>(1000), wc.hInstance, nullptr);
    if (!g_editor) {
        std::printf("Live checker: not measured: the RichEdit could not be made\n");
        DestroyWindow(host);
        return 2;
    }
    EntryEdit::Setup(g_editor, 0x15);
    EntryEdit::Attach(g_editor, kEntryTextFlags);
    std::printf("Live checker, keystroke to finished marking (median of 60 keystrokes):\n");
    bool met = RunOne(300);
    met = RunOne(2000) && met;
    met = RunShapes() && met;
    DestroyWindow(host);
    if (g_notDriven) {
        std::printf("Live checker: the editor could not be driven: the keystroke figures are not measured\n");
        return 2;
    }
    return met ? 0 : 1;
}
