// The whole program skinned: every build of the real program and its copy
// without the theme show the start dialog, each entry dialog and their
// message boxes; each window is captured from the screen, saved beside the
// test program (screenshots\) for a person to look at, and the skinned run is
// held against the unskinned one: the same client sizes and control places,
// the theme's frame, background and parts where the theme paints, and no
// edge of the system's own drawing left on a control that has a skin.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/DataFileFixtures.h"
#include "app/GuiDriver.h"
#include "resources/ResourceIds.h"
#include "skin/theme/DrawTestSupport.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeTestSupport.h"
#include "skin/window/SkinFrameState.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;
using testsupport::Utf8;

const std::wstring kAppName = std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";
const std::wstring kFile = L"宗谱.ZP";
const std::wstring kVolume = L"第一卷";

// ---------------------------------------------------------------- the theme, as the test sees it

// The program's theme, loaded in this (unskinned) process from the copy of
// the theme module that the test program carries: the colours, margins and
// parts that the skinned program must show.
class ThemeView {
public:
    ThemeView() : schema(themetest::LoadModuleTheme(themetest::ResourceBytes(L"SKIN", 217))) {
        if (schema) {
            schema->applyFlags = SkinApplyAll;
            schema->RefreshMetrics();
        }
    }
    ~ThemeView() {
        if (schema) schema->Release();
    }
    ThemeView(const ThemeView&) = delete;
    ThemeView& operator=(const ThemeView&) = delete;

    COLORREF Color(int index) const { return schema->metrics->GetColor(index); }
    const SkinMetrics& Metrics() const { return *schema->metrics; }

    SkinSchema* schema = nullptr;
};

// The frame state of another process's window, as its skin object holds it,
// so that the schema draws here what the skinned program should show.
class ForeignFrame : public SkinFrameState {
public:
    ForeignFrame(ThemeView& theme, HWND hwnd, const wchar_t* themeClass, COLORREF background) : theme_(theme) {
        window = hwnd;
        classList = themeClass;
        margins = theme.schema->CalcFrameMargins(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                                                 static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
        active = 1;
        brush_ = CreateSolidBrush(background);
    }
    ~ForeignFrame() override { DeleteObject(brush_); }
    HBRUSH GetBackgroundBrush(HDC) override { return brush_; }
    SkinThemeData* OpenThemeData(const wchar_t* list) override { return theme_.schema->OpenThemeData(String(list)); }

private:
    ThemeView& theme_;
    HBRUSH brush_;
};

std::string Hex(COLORREF c) {
    char text[16];
    wsprintfA(text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// ---------------------------------------------------------------- scenes

struct Control {
    HWND window;
    int id;
    std::wstring className;
    RECT rect;      // in the dialog's client coordinates
    DWORD style;
    DWORD exStyle;
    bool visible;
};

// One window of the program as the screen showed it.
struct Scene {
    std::wstring name;
    HWND window = nullptr;
    RECT windowRect = {};
    SIZE client = {};
    POINT clientOrigin = {};   // the client area's top-left in window coordinates
    DWORD style = 0;
    DWORD exStyle = 0;
    std::vector<Control> controls;
    Pixels pixels;

    COLORREF At(int x, int y) const {
        const unsigned char* p = pixels.At(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    // A point of a control's window in scene (window) coordinates.
    POINT ControlPoint(const Control& c, int x, int y) const {
        return POINT{clientOrigin.x + c.rect.left + x, clientOrigin.y + c.rect.top + y};
    }
};

bool SendSettles(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

// The window and its visible children have no paint pending, and the
// program's thread has come back to its queue since: what it was asked to
// paint is painted (a picture taken earlier shows the window unpainted, and
// under load two such pictures in a row agree).
bool Painted(HWND window) {
    std::vector<HWND> windows = {window};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) -> BOOL {
            if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND w : windows)
        if (GetUpdateRect(w, nullptr, FALSE)) return false;
    return SendSettles(window);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
    auto* list = reinterpret_cast<std::vector<HWND>*>(param);
    list->push_back(child);
    return TRUE;
}

// Reads the window's geometry and children, then its pixels from the screen
// once two reads in a row agree (the program paints on its own thread; a
// blinking caret settles between two of its blinks).
Scene Capture(const std::wstring& name, HWND window, const std::wstring& path) {
    Scene scene;
    scene.name = name;
    scene.window = window;
    GetWindowRect(window, &scene.windowRect);
    RECT client = {};
    GetClientRect(window, &client);
    scene.client = SIZE{client.right, client.bottom};
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    scene.clientOrigin = POINT{origin.x - scene.windowRect.left, origin.y - scene.windowRect.top};
    scene.style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    scene.exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    std::vector<HWND> children;
    EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        if (GetParent(child) != window) continue;
        Control c = {};
        c.window = child;
        c.id = GetDlgCtrlID(child);
        c.className = ClassName(child);
        GetWindowRect(child, &c.rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&c.rect), 2);
        c.style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        c.exStyle = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_EXSTYLE));
        c.visible = IsWindowVisible(child) != FALSE;
        scene.controls.push_back(c);
    }
    Pixels last;
    EXPECT_TRUE(WaitUntil([&] { return Painted(window); })) << "the window was never painted";
    WaitUntil([&] {
        SendSettles(window);
        Pixels now = Screenshot(window, path);
        const bool same = !now.bgr.empty() && now.width == last.width && now.height == last.height && now.bgr == last.bgr;
        last = std::move(now);
        return same;
    });
    scene.pixels = std::move(last);
    return scene;
}

std::string Describe(const Control& c) {
    std::ostringstream text;
    text << Utf8(c.className.c_str()) << " " << c.id << " {" << c.rect.left << "," << c.rect.top << "," << c.rect.right
         << "," << c.rect.bottom << "}" << (c.visible ? "" : " hidden");
    return text.str();
}

// ---------------------------------------------------------------- what the skinned program must show

// The controls whose skins draw them by now: their frames and scroll bars
// come from the theme. Every other control keeps the system's drawing in
// the theme's colours.
const std::set<std::wstring> kFramedControls = {L"RichEdit50W", L"Edit", L"ListBox", L"SysTreeView32"};

// The outer ring of a control's window: the pixels the frame skin draws
// first, from the theme, where the system would draw its edge.
std::vector<POINT> Ring(int width, int height) {
    std::vector<POINT> ring;
    for (int x = 0; x < width; ++x) {
        ring.push_back(POINT{x, 0});
        ring.push_back(POINT{x, height - 1});
    }
    for (int y = 1; y + 1 < height; ++y) {
        ring.push_back(POINT{0, y});
        ring.push_back(POINT{width - 1, y});
    }
    return ring;
}

// The theme class list the engine gives a control class.
const wchar_t* ThemeClassOf(const std::wstring& className) {
    if (className == L"Edit") return L"EDIT";
    if (className == L"ListBox") return L"LISTBOX";
    if (className == L"SysTreeView32") return L"TREEVIEW";
    if (className == L"SysListView32") return L"LISTVIEW";
    if (className == L"ComboBox") return L"COMBOBOX";
    if (className == L"Button") return L"BUTTON";
    return L"WINDOW";
}

// The frame the schema draws for the control's window: its outer ring must
// be on the screen as drawn here.
void ExpectThemedFrame(ThemeView& theme, const Scene& scene, const Control& c) {
    const int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
    if (w < 3 || h < 3) return;
    const RECT margins = theme.schema->CalcFrameMargins(c.style, c.exStyle);
    if (margins.left == 0 && margins.top == 0 && margins.right == 0 && margins.bottom == 0) return;
    drawtest::Canvas expected(w, h, RGB(255, 0, 255));
    ForeignFrame frame(theme, c.window, ThemeClassOf(c.className), theme.Color(COLOR_WINDOW));
    theme.schema->DrawFrame(expected.dc, &frame);
    int wrong = 0;
    std::string first;
    for (const POINT& p : Ring(w, h)) {
        const POINT at = scene.ControlPoint(c, p.x, p.y);
        const COLORREF want = expected.Pixel(p.x, p.y), got = scene.At(at.x, at.y);
        if (want != got && ++wrong == 1)
            first = "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") " + Hex(got) + " for " + Hex(want);
    }
    EXPECT_EQ(0, wrong) << Describe(c) << ": frame pixels not from the theme, first " << first;
}

// The first arrow of a control's vertical scroll bar, drawn by the skin from
// the theme's "SCROLLBAR" arrow button, enabled or disabled. The arrow is
// drawn here over black and over white: where the two agree the image covers
// the bar's background, and there the screen must show the same pixel.
void ExpectThemedScrollBar(ThemeView& theme, const Scene& scene, const Control& c) {
    if (!(c.style & WS_VSCROLL)) return;
    const RECT margins = theme.schema->CalcFrameMargins(c.style, c.exStyle);
    const SkinMetrics& m = theme.Metrics();
    const int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
    const int barLength = h - margins.top - margins.bottom - ((c.style & WS_HSCROLL) ? m.cyHScroll : 0);
    const int arrow = std::min(m.cyVScroll, barLength / 2);
    const RECT r = {0, 0, m.cxVScroll, arrow};
    const int left = w - margins.right - m.cxVScroll;
    if (arrow <= 0 || left < 0) return;
    SkinThemeData* data = theme.schema->OpenThemeData(String(L"SCROLLBAR"));
    ASSERT_NE(nullptr, data);
    bool matched = false;
    std::string mismatch;
    for (int state : {1, 4}) {
        drawtest::Canvas overBlack(r.right, r.bottom, RGB(0, 0, 0)), overWhite(r.right, r.bottom, RGB(255, 255, 255));
        data->DrawBackground(overBlack.dc, 1, state, &r);
        data->DrawBackground(overWhite.dc, 1, state, &r);
        int wrong = 0, opaque = 0;
        std::string first;
        for (int y = 0; y < r.bottom; ++y) {
            for (int x = 0; x < r.right; ++x) {
                const COLORREF want = overBlack.Pixel(x, y);
                if (want != overWhite.Pixel(x, y)) continue;
                ++opaque;
                const POINT at = scene.ControlPoint(c, left + x, margins.top + y);
                if (scene.At(at.x, at.y) != want && ++wrong == 1)
                    first = " first (" + std::to_string(x) + "," + std::to_string(y) + ") " + Hex(scene.At(at.x, at.y)) +
                            " for " + Hex(want);
            }
        }
        if (wrong == 0 && opaque > 0) matched = true;
        mismatch += " state " + std::to_string(state) + ": " + std::to_string(wrong) + " of " + std::to_string(opaque) +
                    " pixels" + first;
    }
    EXPECT_TRUE(matched) << Describe(c) << ": the scroll bar's arrow is not the theme's;" << mismatch;
}

// A push button's face: its outer ring is the theme's push-button part in one
// of its states (normal, hot, pressed, disabled, default), where the part's
// image covers the button (the same image over black and over white); the
// system's edge would show its black and white lines there.
void ExpectThemedPushButton(ThemeView& theme, const Scene& scene, const Control& c) {
    const DWORD type = c.style & BS_TYPEMASK;
    if (c.className != L"Button" || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) return;
    const int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
    if (w < 3 || h < 3) return;
    SkinThemeData* data = theme.schema->OpenThemeData(String(L"BUTTON"));
    ASSERT_NE(nullptr, data);
    const RECT r = {0, 0, w, h};
    std::string mismatch;
    for (int state = 1; state <= 5; ++state) {
        drawtest::Canvas overBlack(w, h, RGB(0, 0, 0)), overWhite(w, h, RGB(255, 255, 255));
        data->DrawBackground(overBlack.dc, 1, state, &r);
        data->DrawBackground(overWhite.dc, 1, state, &r);
        int wrong = 0, opaque = 0;
        for (const POINT& p : Ring(w, h)) {
            const COLORREF want = overBlack.Pixel(p.x, p.y);
            if (want != overWhite.Pixel(p.x, p.y)) continue;
            ++opaque;
            const POINT at = scene.ControlPoint(c, p.x, p.y);
            wrong += scene.At(at.x, at.y) != want;
        }
        if (opaque > 0 && wrong == 0) return;
        mismatch += " state " + std::to_string(state) + ": " + std::to_string(wrong) + " of " + std::to_string(opaque);
    }
    ADD_FAILURE() << Describe(c) << ": the push button's edge is not the theme's;" << mismatch;
}

// Points of the dialog's client area that no control covers.
std::vector<POINT> BackgroundPoints(const Scene& scene) {
    std::vector<POINT> points;
    for (int y = 3; y < scene.client.cy - 3; y += 17) {
        for (int x = 3; x < scene.client.cx - 3; x += 23) {
            bool covered = false;
            for (const Control& c : scene.controls) {
                RECT r = c.rect;
                InflateRect(&r, 3, 3);
                if (c.visible && PtInRect(&r, POINT{x, y})) covered = true;
            }
            if (!covered) points.push_back(POINT{scene.clientOrigin.x + x, scene.clientOrigin.y + y});
        }
    }
    return points;
}

void ExpectSkinned(ThemeView& theme, const Scene& scene) {
    SCOPED_TRACE(Utf8(scene.name.c_str()));
    ASSERT_FALSE(scene.pixels.bgr.empty());
    // The frame takes the theme's margins around the client area.
    const RECT m = theme.schema->CalcFrameMargins(scene.style, scene.exStyle);
    EXPECT_EQ(m.left, scene.clientOrigin.x);
    EXPECT_EQ(m.top, scene.clientOrigin.y);
    EXPECT_EQ(m.right, scene.pixels.width - scene.client.cx - scene.clientOrigin.x);
    EXPECT_EQ(m.bottom, scene.pixels.height - scene.client.cy - scene.clientOrigin.y);
    for (const Control& c : scene.controls) {
        if (c.visible) ExpectThemedPushButton(theme, scene, c);
        if (!c.visible || !kFramedControls.count(c.className)) continue;
        ExpectThemedFrame(theme, scene, c);
        ExpectThemedScrollBar(theme, scene, c);
    }
    // A dialog's background is the theme's button face.
    if (ClassName(scene.window) != L"#32770") return;
    const std::vector<POINT> background = BackgroundPoints(scene);
    EXPECT_FALSE(background.empty());
    const COLORREF face = theme.Color(COLOR_BTNFACE);
    for (const POINT& p : background) {
        if (scene.At(p.x, p.y) != face) {
            ADD_FAILURE() << "background at (" << p.x << "," << p.y << ") is " << Hex(scene.At(p.x, p.y))
                          << ", not the theme's face " << Hex(face);
            break;
        }
    }
}

// The skinned and the unskinned program lay the window out alike.
void ExpectSameLayout(const Scene& skinned, const Scene& plain) {
    SCOPED_TRACE(Utf8(skinned.name.c_str()));
    EXPECT_EQ(plain.client.cx, skinned.client.cx);
    EXPECT_EQ(plain.client.cy, skinned.client.cy);
    std::vector<std::string> a, b;
    for (const Control& c : skinned.controls) a.push_back(Describe(c));
    for (const Control& c : plain.controls) b.push_back(Describe(c));
    EXPECT_EQ(b, a);
}

// ---------------------------------------------------------------- driving the builds

enum class Entry { Start, TreeLimited, TreeOldBook, TreePlain, SimpleOldBook, Simple };

struct Build {
    const wchar_t* skinned;
    const wchar_t* unskinned;
    Entry entry;
    const wchar_t* tag;
};

std::wstring ShotFolder() {
    const std::wstring folder = testsupport::ProgramFolder() + L"screenshots\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A data file with one volume and a family large enough that the tree and
// the list need their scroll bars.
void MakeFamily(const ProgramRun& run, Entry entry) {
    const std::wstring path = run.PathOf(kFile);
    ASSERT_TRUE(appfixture::MakeDataFile(path, ZP_TEST_OWNER, 1, nullptr, appfixture::ProgramModes(run.ExePath())));
    const unsigned bookId = appfixture::AddVolume(path, kVolume);
    ASSERT_NE(0u, bookId);
    const bool oldBook = entry == Entry::TreeLimited || entry == Entry::TreeOldBook || entry == Entry::SimpleOldBook;
    int lineage = static_cast<int>(bookId);
    if (oldBook) {
        lineage = appfixture::AddLineage(path, bookId, 1, L"东房");
        ASSERT_NE(0, lineage);
    }
    const int root = appfixture::AddRecord(path, kVolume, L"张始祖，始迁祖。", lineage, -1, 1, L"");
    ASSERT_NE(0, root);
    const wchar_t* const order[] = {L"长", L"次", L"三", L"四", L"五", L"六", L"七", L"八", L"九", L"十"};
    const wchar_t* const given[] = {L"文", L"武", L"德"};
    for (int i = 0; i < 30; ++i) {
        const std::wstring name = std::wstring(L"张") + given[i / 10] + order[i % 10];
        const std::wstring text = name + L"，张始祖" + order[i % 10] + L"子。字伯" + order[i % 10] + L"，生于康熙" +
                                  order[i % 10] + L"年。";
        ASSERT_NE(0, appfixture::AddRecord(path, kVolume, text, lineage, root, 2, L""));
    }
}

using SceneMap = std::map<std::wstring, Scene>;

// Starts the build, shows its windows and captures each; the skinned
// program's windows are checked against the theme while they are shown.
void RunBuild(const Build& build, ThemeView* theme, SceneMap& scenes) {
    const bool skinned = theme != nullptr;
    const Entry entry = build.entry;
    const std::wstring program = skinned ? build.skinned : build.unskinned;
    ProgramRun run(testsupport::ProgramFolder() + program);
    if (entry != Entry::Start) MakeFamily(run, entry);
    // The pointer away from every window, so that nothing is hot.
    SetCursorPos(0, 0);
    const std::wstring prefix = ShotFolder() + build.tag + L"-";
    const std::wstring suffix = skinned ? L"-skinned.bmp" : L"-unskinned.bmp";
    const DWORD pid = run.Start();
    ASSERT_NE(0u, pid);
    HWND start = WaitForDialog(pid, kAppName, IDC_DATA_FILE);
    ASSERT_NE(nullptr, start);
    auto keep = [&](const std::wstring& name, HWND window) {
        scenes[name] = Capture(name, window, prefix + name + suffix);
        if (theme) ExpectSkinned(*theme, scenes[name]);
    };
    auto exitCleanly = [&] {
        DWORD exitCode = 1;
        EXPECT_TRUE(run.WaitForExit(pid, kTimeoutMs, &exitCode));
        EXPECT_EQ(0u, exitCode);
    };

    if (entry == Entry::Start) {
        keep(L"start", start);
        PostCommand(start, IDC_NEW_DATA_FILE);
        HWND input = WaitForDialog(pid, L"新建数据文件", IDC_INPUT_TEXT);
        ASSERT_NE(nullptr, input);
        keep(L"input", input);
        Click(input, IDOK);
        EXPECT_FALSE(WaitForBalloon(pid).empty());
        if (HWND balloon = FindBalloon(pid)) keep(L"input-balloon", balloon);
        Click(input, IDCANCEL);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); }));
        Click(start, IDCANCEL);
        exitCleanly();
        return;
    }

    SelectComboItem(start, IDC_DATA_FILE, FindComboItem(start, IDC_DATA_FILE, kFile));
    SelectComboItem(start, IDC_VOLUME, FindComboItem(start, IDC_VOLUME, kVolume));
    Click(start, IDOK);
    const bool simple = entry == Entry::Simple || entry == Entry::SimpleOldBook;
    const std::wstring title = kAppName + L"  ——  " + kFile + L"（" + kVolume + L"）";
    HWND dialog = WaitForDialog(pid, title, simple ? IDC_SIMPLE_RECENT : IDC_TREE);
    ASSERT_NE(nullptr, dialog);
    const int textId = simple ? IDC_SIMPLE_TEXT : IDC_ENTRY_TEXT;

    if (simple) {
        ASSERT_TRUE(SendCommand(dialog, IDC_SIMPLE_SHOW_ALL));
        if (entry == Entry::SimpleOldBook) SelectComboItem(dialog, IDC_SIMPLE_LINEAGE, 0);
        keep(L"entry", dialog);
        // A text the parser refuses: the warning in the extended box.
        SetText(dialog, textId, L"，张某长子");
        PostCommand(dialog, IDOK);
        HWND warning = WaitForMessageBox(pid, kAppName);
        ASSERT_NE(nullptr, warning);
        keep(L"parse-warning", warning);
        ASSERT_TRUE(AnswerAndSettle(warning, IDOK, dialog));
    } else {
        ASSERT_TRUE(SendCommand(dialog, IDC_TREE_EXPAND_ALL));
        HWND tree = GetDlgItem(dialog, IDC_TREE);
        HTREEITEM second = FindTreeItem(tree, L"张武次");
        ASSERT_NE(nullptr, second);
        SelectTreeItem(tree, second);
        SendSettles(dialog);
        keep(L"entry", dialog);
        // The move question: the extended box with its check box.
        PostCommand(dialog, IDC_TREE_MOVE_UP);
        HWND question = WaitForMessageBox(pid, kAppName);
        ASSERT_NE(nullptr, question);
        keep(L"move-question", question);
        ASSERT_TRUE(AnswerAndSettle(question, IDCANCEL, dialog));
    }
    // Closing with typed text asks first, in the system's message box.
    SetText(dialog, textId, L"张某，张某某长子");
    PostCommand(dialog, IDCANCEL);
    HWND giveUp = WaitForMessageBox(pid, kAppName);
    ASSERT_NE(nullptr, giveUp);
    keep(L"give-up-question", giveUp);
    ASSERT_TRUE(AnswerAndSettle(giveUp, simple ? IDNO : IDCANCEL, dialog));
    SetText(dialog, textId, L"");
    Click(dialog, IDCANCEL);
    exitCleanly();
}

class SkinnedDialogs : public testing::TestWithParam<Build> {};

TEST_P(SkinnedDialogs, MatchTheUnskinnedProgramAndShowTheTheme) {
    const Build& build = GetParam();
    ThemeView theme;
    ASSERT_NE(nullptr, theme.schema);
    SceneMap skinned, plain;
    RunBuild(build, &theme, skinned);
    if (HasFatalFailure()) return;
    RunBuild(build, nullptr, plain);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(skinned.empty());
    for (const auto& [name, scene] : skinned) {
        auto other = plain.find(name);
        ASSERT_NE(plain.end(), other) << Utf8(name.c_str());
        ExpectSameLayout(scene, other->second);
    }
}

// The first visible top-level window of the desktop's window order.
HWND FirstVisibleTopLevel() {
    HWND w = GetTopWindow(nullptr);
    while (w && !IsWindowVisible(w)) w = GetWindow(w, GW_HWNDNEXT);
    return w;
}

// How long the screen may take to show a menu before the test looks for
// Wine's stacking of it (a longer wait changes nothing but the run's time).
const DWORD kRestackWaitMs = 5000;

// The start dialog's system menu (Alt+Space) is the skin's popup, framed by
// the theme's menu borders.
TEST(SkinnedMenus, TheStartDialogsSystemMenuIsTheThemesPopup) {
    ThemeView theme;
    ASSERT_NE(nullptr, theme.schema);
    ProgramRun run(testsupport::ProgramFolder() + ZP_TEST_PROGRAM_DIR L"zupu.exe");
    SetCursorPos(0, 0);
    const DWORD pid = run.Start();
    ASSERT_NE(0u, pid);
    HWND start = WaitForDialog(pid, kAppName, IDC_DATA_FILE);
    ASSERT_NE(nullptr, start);
    // The dialog is found as soon as it exists; a menu opened before it has
    // been shown and activated closes again when the activation comes (on a
    // busy machine the popup was gone before its picture was taken).
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(start) != FALSE && GetForegroundWindow() == start; }))
        << "the start dialog never became the active window";
    ASSERT_TRUE(Settle(start));
    PostMessageW(start, WM_SYSCOMMAND, SC_KEYMENU, L' ');
    HWND popup = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<HWND> popups =
            TopLevelWindows(pid, [](HWND w) { return ClassName(w) == L"KZSkinPopupMenu"; });
        popup = popups.empty() ? nullptr : popups.front();
        return popup != nullptr;
    })) << "no skinned popup opened";
    RECT r = {};
    GetWindowRect(popup, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 20);
    // The borders as the theme draws them at the popup's size.
    SkinThemeData* menuTheme = theme.schema->OpenThemeData(String(L"MENU"));
    ASSERT_NE(nullptr, menuTheme);
    drawtest::Canvas borders(w, h, RGB(1, 2, 3));
    const RECT all = {0, 0, w, h};
    menuTheme->DrawBackground(borders.dc, 10, 0, &all);
    const std::vector<POINT> probes = {{w / 2, 0}, {0, h / 2}, {w - 1, h / 2}, {w / 2, h - 1}};
    // The popup painted, its thread back at its queue, and the screen
    // showing it: the menu's own loop paints when its queue runs empty, and
    // Wine puts a window's pixels on the screen when its thread goes idle.
    // Only then does the picture count; a wrong look shows once it is there.
    Scene shown;
    EXPECT_TRUE(WaitUntil([&] { return Painted(popup); })) << "the popup was never painted";
    auto onScreen = [&] {
        if (!Painted(popup)) return false;
        shown.pixels = Screenshot(popup, ShotFolder() + L"Start-system-menu-skinned.bmp");
        if (shown.pixels.width != w || shown.pixels.height != h) return false;
        for (const POINT& p : probes)
            if (shown.At(p.x, p.y) != borders.Pixel(p.x, p.y)) return false;
        return true;
    };
    if (!WaitUntil(onScreen, kRestackWaitMs) && testsupport::IsWine() && FirstVisibleTopLevel() == popup) {
        // Wine raises an unmanaged window's X window whenever its thread
        // gives it the keyboard focus or takes the X server's word that it
        // is mapped, topmost windows or not. On a busy machine the dialog's
        // map notice can come after the menu has opened: the popup is first
        // in the window order, yet the screen shows the dialog over it (seen
        // with xwininfo). Windows draws the screen from the window order.
        // Wine restacks a window only when its place in the order changes,
        // so the popup leaves the topmost band and comes back to it.
        const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
        SetWindowPos(popup, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
        SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, keep);
        std::printf("The screen showed the dialog over its menu; the menu was restacked.\n");
        WaitUntil(onScreen);
    }
    ASSERT_EQ(w, shown.pixels.width);
    for (const POINT& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(Hex(borders.Pixel(p.x, p.y)), Hex(shown.At(p.x, p.y)));
    }
    // Escape closes the menu, and the dialog goes on as before.
    PostMessageW(start, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }));
    Click(start, IDCANCEL);
    DWORD exitCode = 1;
    EXPECT_TRUE(run.WaitForExit(pid, kTimeoutMs, &exitCode));
    EXPECT_EQ(0u, exitCode);
}

const Build kBuilds[] = {
    {ZP_TEST_PROGRAM_DIR L"zupu.exe", L"zupu_unskinned.exe", Entry::Start, L"Start"},
    {L"zupu_laopu5.exe", L"zupu_laopu5_unskinned.exe", Entry::TreeLimited, L"TreeLineageLimited"},
    {L"zupu_laopu.exe", L"zupu_laopu_unskinned.exe", Entry::TreeOldBook, L"TreeOldBook"},
    {L"zupu_plain.exe", L"zupu_plain_unskinned.exe", Entry::TreePlain, L"TreePlain"},
    {L"zupu_simple_laopu.exe", L"zupu_simple_laopu_unskinned.exe", Entry::SimpleOldBook, L"SimpleOldBook"},
    {L"zupu_simple.exe", L"zupu_simple_unskinned.exe", Entry::Simple, L"Simple"},
};

INSTANTIATE_TEST_SUITE_P(EveryBuild, SkinnedDialogs, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& info) { return Utf8(info.param.tag); });

}  // namespace
