// The replaced system functions with the LightBlue theme loaded: colours and
// brushes, the visual-style library behind its fake handle, GetProcAddress,
// class registration, metrics, frames, threads, scroll bars and menu bars.

#include <gtest/gtest.h>

#include <windows.h>
#include <uxtheme.h>

#include <cstring>

#include "SkinTestSupport.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/ThemeVocabulary.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/HookedApi.h"
#include "skin/window/SkinManager.h"
#include "ui/framework/FrameworkTestSupport.h"

namespace {

using skintest::CreatePlainWindow;
using skintest::ProbeOf;
using skintest::ProbeSkin;

// The program's own calls through its import table, each read afresh (the
// compiler may keep an import's address within one function).
__attribute__((noinline)) DWORD CallGetSysColor(int i) { return GetSysColor(i); }
__attribute__((noinline)) HBRUSH CallGetSysColorBrush(int i) { return GetSysColorBrush(i); }
__attribute__((noinline)) int CallGetSystemMetrics(int i) { return GetSystemMetrics(i); }
__attribute__((noinline)) HMODULE CallGetModuleHandleA(const char* name) { return GetModuleHandleA(name); }
__attribute__((noinline)) FARPROC CallGetProcAddress(HMODULE module, const char* name) {
    return GetProcAddress(module, name);
}

// The saved address exists only while the hook is in place: GetOriginalFunction gives null once
// the hooks are removed. Nothing checks the signature, so Fn must match the hooked function
// exactly.
template <class Fn>
Fn Real(int id) {
    return FromFarProc<Fn>(GetOriginalFunction(id));
}

// Reaches the replacement without passing through an import slot. The visual-style tests need
// this, since those functions have no real address and so no slot is patched for them.
template <class Fn>
Fn Replacement(int id) {
    return FromFarProc<Fn>(HookedApiReplacement(id));
}

// Each test starts with a loaded theme and its metrics at hand. Tests that alter a colour, the
// refreshing count or the enabled flag set it back themselves.
class HookedApiTest : public skintest::SkinnedTest {
protected:
    void SetUp() override {
        SkinnedTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use metrics
        // without a null check of their own.
        ASSERT_TRUE(LoadTheme());
        metrics = manager->GetMetrics();
        ASSERT_NE(metrics, nullptr);
    }
    SkinMetrics* metrics = nullptr;
};

TEST_F(HookedApiTest, ColoursAndBrushesComeFromTheTheme) {
    using SysColorFn = DWORD(WINAPI*)(int);
    // The equality check in the loop would also pass for a theme that merely repeats the system's
    // colours. Counting the differences proves that at least one value really comes from the
    // theme.
    int differing = 0;
    for (int index = 0; index < SkinMetrics::kColorCount; ++index) {
        EXPECT_EQ(CallGetSysColor(index), metrics->colors[index]) << index;
        if (metrics->colors[index] != Real<SysColorFn>(HookGetSysColor)(index)) ++differing;
    }
    EXPECT_GT(differing, 0) << "the theme changes some colour";
    // Brush 0 always comes from the system.
    EXPECT_EQ(CallGetSysColorBrush(0), Real<HBRUSH(WINAPI*)(int)>(HookGetSysColorBrush)(0));
    // This compares handles, not colours: the caller gets the very brush that the metrics hold,
    // not a copy.
    EXPECT_EQ(CallGetSysColorBrush(COLOR_WINDOW), metrics->brushes[COLOR_WINDOW]);
    // A colour that a refresh is computing comes from the system.
    const COLORREF kept = metrics->colors[COLOR_BTNFACE];
    // 0xFFFFFFFF serves as the "being computed" mark. It cannot clash with a colour built by RGB,
    // whose top byte is zero.
    metrics->colors[COLOR_BTNFACE] = 0xFFFFFFFF;
    EXPECT_EQ(CallGetSysColor(COLOR_BTNFACE), Real<SysColorFn>(HookGetSysColor)(COLOR_BTNFACE));
    // EXPECT_EQ does not leave the function on a mismatch, so the colour is put back either way.
    metrics->colors[COLOR_BTNFACE] = kept;
}

TEST_F(HookedApiTest, FillRectTakesThemedColourIndexesAndThemedBrushesSurviveDeletion) {
    fwtest::Canvas canvas(8, 8, RGB(1, 2, 3));
    const RECT rect = {0, 0, 4, 8};
    // Win32 lets a fill brush be a system colour index plus one. COLOR_WINDOW is 5, so the value 6
    // arrives here and the replacement has to take one off again to reach colors[5].
    EXPECT_TRUE(FillRect(canvas.dc, &rect, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)));
    EXPECT_EQ(canvas.Pixel(1, 1), metrics->colors[COLOR_WINDOW]);
    HBRUSH own = CreateSolidBrush(RGB(10, 200, 30));
    // Right and bottom edges are exclusive, so the two fills share no pixel: (1, 1) shows only the
    // themed fill and (6, 1) only the test's own brush.
    const RECT right = {4, 0, 8, 8};
    FillRect(canvas.dc, &right, own);
    EXPECT_EQ(canvas.Pixel(6, 1), RGB(10, 200, 30));
    EXPECT_TRUE(DeleteObject(own));

    HBRUSH themed = CallGetSysColorBrush(COLOR_BTNFACE);
    // The themed brush is shared with the metrics, so deletion is refused with FALSE.
    // GetObjectType returns 0 for a dead handle, so the next check shows that the brush still
    // exists. The ordinary brush above is deleted as usual.
    EXPECT_FALSE(DeleteObject(themed));
    EXPECT_EQ(GetObjectType(themed), static_cast<DWORD>(OBJ_BRUSH));
}

TEST_F(HookedApiTest, TheVisualStyleLibraryIsServedBehindItsFakeHandle) {
    for (const char* name : {"UxTheme.dll", "uxtheme.dll", "UXTHEME.DLL"})
        EXPECT_EQ(CallGetModuleHandleA(name), kFakeUxThemeHandle) << name;
    // The whole file name has to match, though not its case: without ".dll" the request is not
    // answered with the fake handle.
    EXPECT_NE(CallGetModuleHandleA("uxtheme"), kFakeUxThemeHandle);
    EXPECT_EQ(CallGetModuleHandleA("kernel32.dll"), GetModuleHandleW(L"kernel32.dll"));

    EXPECT_EQ(CallGetProcAddress(kFakeUxThemeHandle, "OpenThemeData"), HookedApiReplacement(HookOpenThemeData));
    EXPECT_EQ(CallGetProcAddress(kFakeUxThemeHandle, "GetThemeColor"), HookedApiReplacement(HookGetThemeColor));
    // An unknown name yields null, as with a real module, so callers that probe for optional
    // functions keep working.
    EXPECT_EQ(CallGetProcAddress(kFakeUxThemeHandle, "NoSuchFunction"), nullptr);
    // The real library keeps its real functions.
    HMODULE uxtheme = LoadLibraryW(L"uxtheme.dll");
    ASSERT_NE(uxtheme, nullptr);
    EXPECT_EQ(CallGetProcAddress(uxtheme, "OpenThemeData"), RealGetProcAddress(uxtheme, "OpenThemeData"));
    // A module that resolves a hooked function at run time gets the replacement.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    EXPECT_EQ(CallGetProcAddress(user32, "DefWindowProcW"), HookedApiReplacement(HookDefWindowProcW));
    // GetClientRect stands for the functions without a replacement: the lookup hands back the
    // module's own export.
    EXPECT_EQ(CallGetProcAddress(user32, "GetClientRect"), RealGetProcAddress(user32, "GetClientRect"));
    // Any value below 0x10000 is an ordinal and never a replacement.
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    // An ordinal travels in the pointer itself, so it must be recognised before any string
    // comparison: reading a name at address 1 would crash. 0xFFFF is the largest ordinal. Both
    // lookups may give null here; only their agreement counts.
    for (ULONG_PTR ordinal : {ULONG_PTR(1), ULONG_PTR(2), ULONG_PTR(0xFFFF)}) {
        const char* name = reinterpret_cast<const char*>(ordinal);
        EXPECT_EQ(CallGetProcAddress(kernel32, name), RealGetProcAddress(kernel32, name)) << ordinal;
    }
}

TEST_F(HookedApiTest, VisualStyleCallsWithoutAThemeDataHandle) {
    auto open = Replacement<HTHEME(WINAPI*)(HWND, LPCWSTR)>(HookOpenThemeData);
    auto color = Replacement<HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*)>(HookGetThemeColor);
    auto integer = Replacement<HRESULT(WINAPI*)(HTHEME, int, int, int, int*)>(HookGetThemeInt);
    auto background =
        Replacement<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(HookDrawThemeBackground);
    auto close = Replacement<HRESULT(WINAPI*)(HTHEME)>(HookCloseThemeData);
    auto appThemed = Replacement<BOOL(WINAPI*)()>(HookIsAppThemed);
    auto active = Replacement<BOOL(WINAPI*)()>(HookIsThemeActive);
    // The address of a local variable is neither null nor a handle the manager gave out. A null
    // check alone would let it through, so refusing it takes a lookup among the known theme data.
    const HTHEME bogus = reinterpret_cast<HTHEME>(&open);
    // This and the number below start with recognisable values, so that the checks after the loop
    // can show that failed calls leave the caller's output alone.
    COLORREF value = 0x123456;
    int number = 77;
    const RECT rect = {0, 0, 10, 10};
    for (HTHEME theme : {HTHEME(nullptr), bogus}) {
        EXPECT_EQ(color(theme, 1, 1, 3803, &value), E_FAIL);
        EXPECT_EQ(integer(theme, 1, 1, 2401, &number), E_FAIL);
        EXPECT_EQ(background(theme, nullptr, 1, 1, &rect, nullptr), E_FAIL);
    }
    EXPECT_EQ(value, 0x123456u);
    EXPECT_EQ(number, 77);
    // Closing is lenient where the other calls are not: even an unknown handle gets S_OK.
    EXPECT_EQ(close(bogus), S_OK);
    EXPECT_TRUE(appThemed());
    EXPECT_TRUE(active());
    // Switching the manager off shows in OpenThemeData, which then gives null, while IsAppThemed
    // goes on answering TRUE.
    manager->enabled = FALSE;
    EXPECT_EQ(open(nullptr, L"BUTTON"), nullptr);   // callers draw unthemed
    EXPECT_TRUE(appThemed());
    manager->enabled = TRUE;
}

TEST_F(HookedApiTest, VisualStyleCallsAnswerFromTheThemesData) {
    auto open = Replacement<HTHEME(WINAPI*)(HWND, LPCWSTR)>(HookOpenThemeData);
    auto color = Replacement<HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*)>(HookGetThemeColor);
    auto integer = Replacement<HRESULT(WINAPI*)(HTHEME, int, int, int, int*)>(HookGetThemeInt);
    auto partSize =
        Replacement<HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCRECT, THEMESIZE, SIZE*)>(HookGetThemePartSize);
    auto background =
        Replacement<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(HookDrawThemeBackground);

    HTHEME window = open(nullptr, L"window");
    ASSERT_NE(window, nullptr);
    // Opening the same class again, in any case, gives the same handle, so handles can be compared
    // directly.
    EXPECT_EQ(open(nullptr, L"WINDOW"), window);
    EXPECT_EQ(open(nullptr, L"Window"), window);
    // The string is not split at the semicolon: WINDOW alone is found just above, yet a list that
    // contains it gives null.
    EXPECT_EQ(open(nullptr, L"BUTTON;WINDOW"), nullptr);
    // The handle is the address of the manager's own theme data object, which is why the lookup
    // returns the same pointer.
    EXPECT_EQ(static_cast<void*>(manager->FindThemeData(window)), static_cast<void*>(window));

    // [Window.Caption]: TextShadowColor = 40 82 142, ImageCount = 2.
    const int caption = 1, active = 1;
    COLORREF shadow = 0;
    EXPECT_EQ(color(window, caption, active, 3818, &shadow), S_OK);
    EXPECT_EQ(shadow, RGB(40, 82, 142));
    int count = 0;
    EXPECT_EQ(integer(window, caption, active, 2401, &count), S_OK);
    EXPECT_EQ(count, 2);
    // The property exists but has another type. The call fails and count keeps the 2 from the call
    // before.
    EXPECT_EQ(integer(window, caption, active, 3818, &count), E_FAIL);   // a colour, no integer
    EXPECT_EQ(count, 2);
    SIZE size = {0, 0};
    ASSERT_EQ(partSize(window, nullptr, caption, active, nullptr, TS_TRUE, &size), S_OK);
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);

    // The DC's clip region is as it was afterwards, with or without one.
    fwtest::Canvas canvas(20, 20, RGB(0, 0, 0));
    const RECT rect = {0, 0, 20, 20};
    const RECT clip = {2, 2, 10, 10};
    // The clip rectangle is smaller than the target, so the replacement has to narrow the DC's
    // clipping while it draws and undo that before it returns.
    background(window, canvas.dc, caption, active, &rect, &clip);
    // GetClipRgn copies into a region that must already exist, hence the empty one. It returns 0
    // when the DC has no clip region and 1 when it has copied one.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(canvas.dc, region), 0);
    HRGN own = CreateRectRgn(1, 1, 15, 15);
    // SelectClipRgn takes a copy, so the test still owns this region and deletes it at the end.
    SelectClipRgn(canvas.dc, own);
    background(window, canvas.dc, caption, active, &rect, &clip);
    ASSERT_EQ(GetClipRgn(canvas.dc, region), 1);
    RECT box = {};
    GetRgnBox(region, &box);
    // A leftover intersection with the clip rectangle would give left 2 and bottom 10. The values
    // 1 and 15 are those of the region selected before the call.
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.bottom, 15);
    DeleteObject(own);
    DeleteObject(region);
}

TEST_F(HookedApiTest, TheCurrentThemeNameFitsItsBuffersOrLeavesThem) {
    auto name = Replacement<HRESULT(WINAPI*)(LPWSTR, int, LPWSTR, int, LPWSTR, int)>(HookGetCurrentThemeName);
    // It starts non-empty, so that the empty string found later proves that the call wrote to it.
    wchar_t file[MAX_PATH] = L"x";
    wchar_t color[32] = L"";
    // "keep" and its terminator fill all 5 characters, while "normalcolor" needs 12. A name that
    // does not fit is neither cut short nor reported: the buffer stays as it was and the call
    // still returns S_OK.
    wchar_t shortColor[5] = L"keep";
    wchar_t size[8] = L"size";
    EXPECT_EQ(name(file, MAX_PATH, color, 32, size, 8), S_OK);
    EXPECT_STREQ(file, L"");            // the embedded theme has no path
    EXPECT_STREQ(color, L"normalcolor");   // LIGHTBLUE.INI holds BLUE after its first letter
    EXPECT_STREQ(size, L"size");        // never written
    EXPECT_EQ(name(nullptr, 0, shortColor, 5, nullptr, 0), S_OK);
    EXPECT_STREQ(shortColor, L"keep");
    EXPECT_EQ(name(nullptr, 0, nullptr, 0, nullptr, 0), S_OK);
}

TEST_F(HookedApiTest, AClassRegisteredWithTheEnginesDefaultProcedureGetsTheRealOne) {
    WNDCLASSW wc = {};
    // A module that resolves DefWindowProcW at run time receives this replacement and may register
    // it as its class procedure. Registration has to swap it for the system's address.
    wc.lpfnWndProc = FromFarProc<WNDPROC>(HookedApiReplacement(HookDefWindowProcW));
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZpSkinTestDefaultClass";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // The value is read from the class, not from the window, because subclassing changes the
    // window's own procedure.
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(GetOriginalFunction(HookDefWindowProcW)));
    // A window on the system's procedure is subclassed by the skin.
    ASSERT_NE(manager->FindSkinObject(window), nullptr);
    EXPECT_TRUE(manager->FindSkinObject(window)->subclassed);
    DestroyWindow(window);
    // A class cannot be unregistered while one of its windows exists, so the window is destroyed
    // first.
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

TEST_F(HookedApiTest, MetricsComeFromTheThemeAndFramesMakeRoomForItsCaption) {
    using MetricsFn = int(WINAPI*)(int);
    EXPECT_EQ(CallGetSystemMetrics(SM_CYCAPTION), metrics->captionHeight);
    EXPECT_EQ(CallGetSystemMetrics(SM_CYSMCAPTION), metrics->smallCaptionHeight);
    EXPECT_EQ(CallGetSystemMetrics(SM_CXVSCROLL), metrics->cxVScroll);
    EXPECT_EQ(CallGetSystemMetrics(SM_CXEDGE), metrics->cxEdge);
    EXPECT_EQ(CallGetSystemMetrics(SM_CXSCREEN), Real<MetricsFn>(HookGetSystemMetrics)(SM_CXSCREEN));
    // While the metrics refresh themselves they read the system's values.
    metrics->refreshing = 1;
    EXPECT_EQ(CallGetSystemMetrics(SM_CYCAPTION), Real<MetricsFn>(HookGetSystemMetrics)(SM_CYCAPTION));
    metrics->refreshing = 0;

    // With a menu the system's frame stays, its caption the theme's height.
    RECT system = {100, 100, 300, 200};
    // Both calls rewrite their rectangle in place, so each needs its own copy of the same client
    // area.
    RECT themed = system;
    ASSERT_TRUE(CallRealAdjustWindowRectEx(&system, WS_OVERLAPPEDWINDOW, TRUE, 0));
    ASSERT_TRUE(AdjustWindowRectEx(&themed, WS_OVERLAPPEDWINDOW, TRUE, 0));
    EXPECT_EQ(themed.left, system.left);
    // Only the top edge moves, by the difference in caption height. With a system caption of 23
    // and a themed one of 30, for example, the top ends 7 pixels higher than the system's while
    // the bottom stays.
    EXPECT_EQ(themed.top, system.top + metrics->systemCaptionHeight - metrics->captionHeight);
    EXPECT_EQ(themed.bottom, system.bottom);
    // A tool window's caption is the small one.
    system = themed = RECT{100, 100, 300, 200};
    ASSERT_TRUE(CallRealAdjustWindowRectEx(&system, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_TOOLWINDOW));
    ASSERT_TRUE(AdjustWindowRectEx(&themed, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_TOOLWINDOW));
    EXPECT_EQ(themed.top, system.top + metrics->systemSmallCaptionHeight - metrics->smallCaptionHeight);
}

TEST_F(HookedApiTest, NonClientFontsComeFromTheThemeOnlyForTheKnownSizes) {
    using SpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT);
    const int sysMetrics = ThemeVocabulary::ClassFromName(L"SYSMETRICS");
    LOGFONTW captionFont;
    // A theme need not define this font. The result picks the expected value below, and
    // captionFont is read only if the call filled it.
    const bool themed = manager->GetSchema()->GetFont(sysMetrics, 0, 0, 801, &captionFont) == S_OK;
    // 500 bytes is the structure without its last member, iPaddedBorderWidth: 4 for the size, 20
    // for five integers, 460 for five fonts of 92 and 16 for four more integers. Callers may pass
    // either form.
    for (UINT size : {500u, UINT(sizeof(NONCLIENTMETRICSW))}) {
        NONCLIENTMETRICSW system = {};
        NONCLIENTMETRICSW replaced = {};
        system.cbSize = replaced.cbSize = size;
        ASSERT_TRUE(Real<SpiFn>(HookSystemParametersInfoW)(SPI_GETNONCLIENTMETRICS, size, &system, 0));
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, size, &replaced, 0));
        const LOGFONTW& expected = themed ? captionFont : system.lfCaptionFont;
        EXPECT_EQ(std::memcmp(&replaced.lfCaptionFont, &expected, sizeof(LOGFONTW)), 0) << size;
        // Only the caption font is replaced here; the message font must remain the system's.
        EXPECT_EQ(std::memcmp(&replaced.lfMessageFont, &system.lfMessageFont, sizeof(LOGFONTW)), 0) << size;
    }
}

DWORD WINAPI CreateWindowOnThread(void* found) {
    HWND window = CreatePlainWindow(WS_POPUP);
    SkinManager* manager = SkinManager::Current();
    *static_cast<bool*>(found) = window && manager && manager->FindSkinObject(window) != nullptr;
    // Windows lets only the thread that created a window destroy it, so this cannot be left to the
    // test's main thread.
    DestroyWindow(window);
    return 0;
}

TEST_F(HookedApiTest, AThreadStartedWhileSkinnedHasItsWindowsSkinned) {
    bool found = false;
    HANDLE thread = CreateThread(nullptr, 0, &CreateWindowOnThread, &found, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread writes to a variable on this stack, so the wait must be over before it is read or
    // goes out of scope.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_TRUE(found);
}

TEST_F(HookedApiTest, ScrollBarCallsRepaintSkinnedBarsAndReportTheDraggedThumb) {
    // This comes before the window is created, so that the skin object attached to the window is
    // the probe.
    skintest::UseProbeSkinFor(skintest::kPlainClass);
    HWND window = CreatePlainWindow(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    ProbeSkin* skin = ProbeOf(window);
    ASSERT_NE(skin, nullptr);
    SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 5, 0};

    // A skin that leaves the bars to the system is not asked.
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    EXPECT_TRUE(skin->refreshedBars.empty());

    skin->drawsScrollBars = TRUE;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    SetScrollInfo(window, SB_HORZ, &info, FALSE);   // no redraw asked
    SetScrollPos(window, SB_HORZ, 7, TRUE);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 7);
    EnableScrollBar(window, SB_BOTH, ESB_ENABLE_BOTH);
    // In order: the vertical SetScrollInfo, nothing for the horizontal one without redraw,
    // SetScrollPos on the horizontal bar, then SB_BOTH, which asks for the horizontal bar first
    // and the vertical one second.
    EXPECT_EQ(skin->refreshedBars, (std::vector<int>{SB_VERT, SB_HORZ, SB_HORZ, SB_VERT}));

    // The skin handles the drag itself, so the track position has to come from it. The ordinary
    // position is still the system's, hence the 5 set earlier.
    skin->trackedBar = SB_VERT;
    skin->trackPosition = 42;
    SCROLLINFO read = {sizeof(read), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &read));
    EXPECT_EQ(read.nTrackPos, 42);
    EXPECT_EQ(read.nPos, 5);
    // This wipes the 42 left by the previous call, so that a 42 in the next check could only have
    // come from the call itself. The horizontal bar is not being dragged and must not report the
    // skin's value.
    read.nTrackPos = -1;
    ASSERT_TRUE(GetScrollInfo(window, SB_HORZ, &read));
    EXPECT_NE(read.nTrackPos, 42);
    DestroyWindow(window);
}

TEST_F(HookedApiTest, DrawMenuBarAsksTheSkinFirst) {
    skintest::UseProbeSkinFor(skintest::kPlainClass);
    HWND window = CreatePlainWindow(WS_OVERLAPPEDWINDOW);
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, 1, L"File");
    // From here the window owns the menu and destroys it along with itself, so there is no
    // DestroyMenu.
    SetMenu(window, menu);
    ProbeSkin* skin = ProbeOf(window);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(DrawMenuBar(window));   // the skin leaves it to the system
    skin->menuBarAnswer = 5;
    // The exact value matters: the skin's answer is passed on unchanged, and 5 tells it apart from
    // the system's plain TRUE.
    EXPECT_EQ(DrawMenuBar(window), 5);
    // Both calls count, so the skin was asked even when it left the drawing to the system.
    EXPECT_EQ(skin->menuBarDraws, 2);
    DestroyWindow(window);
}

}  // namespace
