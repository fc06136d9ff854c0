/*
 * Gives each test a skin manager of its own and the tools to watch it from inside and outside. A
 * test loads the theme through the fixture, registers the probe skin for a window class and then
 * creates windows; the probe counts each message, offers it to the test's handler and otherwise
 * passes it to the real skin object. Plain windows take their handler through one pending global
 * that the window procedure claims during creation, so creation belongs to one thread at a time.
 * The remaining helpers find patched import slots, walk the open popup chain and paint reference
 * pixels, bitmaps and icons.
 */
#include "SkinTestSupport.h"

#include <cstdio>
#include <set>

#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeResources.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/HookedApi.h"
#include "skin/window/ModuleEnumerator.h"
#include "skin/window/SkinClassRegistry.h"
#include "skin/window/SkinManager.h"
#include "skin/window/InputDriver.h"
#include "skin/window/menu/SkinMenu.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/WindowBase.h"

namespace skintest {

// ---------------------------------------------------------------- fixture

void SkinnedTest::SetUp() {
    // Current() only looks, while Instance() on the next line is what the test obtains its manager
    // from. A fatal failure here skips the test body, but gtest still runs TearDown, so a leftover
    // manager is deleted before the next test.
    ASSERT_EQ(SkinManager::Current(), nullptr) << "a manager was left over by an earlier test";
    manager = SkinManager::Instance();
    ASSERT_NE(manager, nullptr);
}

void SkinnedTest::TearDown() {
    SkinManager::DeleteSkinManager();
    manager = nullptr;
    EXPECT_EQ(SkinManager::Current(), nullptr);
}

bool SkinnedTest::LoadTheme() {
    return LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", nullptr) != 0;
}

// ---------------------------------------------------------------- probe skin

int ProbeSkin::alive = 0;

// The count rises and falls with the objects, so a test can compare it before and after to see
// whether the engine destroyed every probe it created.
ProbeSkin::ProbeSkin() { ++alive; }
ProbeSkin::~ProbeSkin() { --alive; }

// The order matters: the call is counted and the hook record read first, so both are up to date
// when the handler runs, even if it answers the message and the base class never sees it.
LRESULT ProbeSkin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    ++calls[message];
    // The top record is read under the object's lock and copied into plain fields, so tests can
    // look at them later without locking. Without a record the kind becomes -1 and the extra value
    // 0.
    EnterCriticalSection(&lock);
    lastKind = top ? top->kind : -1;
    lastExtra = top ? top->extra : 0;
    LeaveCriticalSection(&lock);
    const MSG* current = ::GetCurrentMessage();
    // This flag latches: a single mismatch in message or window clears it, and later matching
    // messages do not set it again. A test that wants a fresh answer has to set it to true itself.
    if (current->message != message || current->hwnd != GetHwnd()) currentMessageMatched = false;
    LRESULT result = 0;
    if (handler && handler(*this, message, wParam, lParam, result)) return result;
    return SkinObject::WindowProc(message, wParam, lParam);
}

void ProbeSkin::OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) {
    // Recorded before the callback, so a callback that inspects skinChanges already finds the
    // current change as the last entry. The base class acts after both.
    skinChanges.emplace_back(wasEnabled, isEnabled);
    if (onSkinChanged) onSkinChanged();
    SkinObject::OnSkinChanged(wasEnabled, isEnabled);
}

void ProbeSkin::OnHookDetached(BOOL restore) {
    detaches.push_back(restore);
    SkinObject::OnHookDetached(restore);
}

BOOL ProbeSkin::GetScrollTrackPos(int bar, int* position) {
    // With trackedBar at its default of -1 the probe declines ordinary bar numbers and leaves
    // *position untouched; a test opts in by setting trackedBar and trackPosition.
    if (bar != trackedBar) return FALSE;
    *position = trackPosition;
    return TRUE;
}

int ProbeSkin::Calls(UINT message) const {
    // Uses find instead of the index operator, which would insert a zero entry and is not
    // available on a const map.
    auto found = calls.find(message);
    return found == calls.end() ? 0 : found->second;
}

SkinObject* NewProbeSkin() { return new ProbeSkin; }

void UseProbeSkinFor(const wchar_t* className) {
    SkinManager* manager = SkinManager::Current();
    ASSERT_NE(manager, nullptr);
    manager->GetRegistry()->Add(className, new SkinClassFactory(&NewProbeSkin));
}

// Null covers three cases alike: no manager, no skin object for the window, and an object of
// another class, since dynamic_cast of a null pointer also gives null.
ProbeSkin* ProbeOf(HWND window) {
    SkinManager* manager = SkinManager::Current();
    SkinObject* object = manager ? manager->FindSkinObject(window) : nullptr;
    return dynamic_cast<ProbeSkin*>(object);
}

// ---------------------------------------------------------------- plain windows

const wchar_t kPlainClass[] = L"ZpSkinTestPlain";

namespace {

std::map<HWND, PlainHandler>& Handlers() {
    static std::map<HWND, PlainHandler> handlers;
    return handlers;
}

PlainHandler g_pendingHandler;

// The first message of a new window arrives before CreateWindowExW has returned its handle, so the
// handler cannot be stored under the handle beforehand. The first unknown window to receive a
// message claims the pending handler instead, and so the handler sees even the creation messages.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto found = Handlers().find(window);
    if (found == Handlers().end() && g_pendingHandler) {
        found = Handlers().emplace(window, std::move(g_pendingHandler)).first;
        // A moved-from std::function is left in an unspecified state; clearing it keeps the next
        // unknown window from claiming it again.
        g_pendingHandler = nullptr;
    }
    if (found != Handlers().end() && found->second) {
        PlainHandler handler = found->second;   // may erase itself
        LRESULT result = 0;
        if (handler(window, message, wParam, lParam, result)) return result;
    }
    // The last message a window receives. Dropping the entry matters because Windows may reuse the
    // handle value, and a later window would then inherit this handler.
    if (message == WM_NCDESTROY) Handlers().erase(window);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreatePlainWindow(DWORD style, HWND parent, PlainHandler handler) {
    // The static initialiser runs once per process, and its result is kept: if registration fails,
    // every later call returns null too.
    static const bool registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &PlainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kPlainClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    g_pendingHandler = std::move(handler);
    HWND window = CreateWindowExW(0, kPlainClass, L"plain", style, 10, 10, 200, 150, parent,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    // If creation failed before any message arrived, the handler is still pending; clearing it
    // keeps it from attaching to the next plain window.
    g_pendingHandler = nullptr;
    return window;
}

// ---------------------------------------------------------------- import slots

std::string ModuleName(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    const char* slash = strrchr(path, '\\');
    // Without a backslash the whole string is returned, which is empty when the module's path
    // could not be read.
    return slash ? slash + 1 : path;
}

// Collects the replacement addresses in a set first, then tests the current value of each import
// slot against it. An empty result means that no visited slot points at a replacement.
std::vector<std::string> SlotsHoldingReplacements() {
    std::set<FARPROC> replacements;
    for (int id = 0; id < HookCount; ++id) replacements.insert(HookedApiReplacement(id));
    std::vector<std::string> found;
    ModuleEnumerator modules(GetCurrentProcessId());
    for (HMODULE module = modules.First(); module; module = modules.Next()) {
        ForEachImportSlot(module, nullptr, [&](const char* dll, FARPROC* slot) {
            if (replacements.count(*slot)) {
                char text[400];
                snprintf(text, sizeof(text), "%s: %s!%p", ModuleName(module).c_str(), dll,
                         reinterpret_cast<void*>(*slot));
                found.push_back(text);
            }
            return true;
        });
    }
    return found;
}

namespace {

BOOL CALLBACK CollectPopup(HWND window, LPARAM list) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (IsWindowVisible(window) && lstrcmpW(name, kSkinPopupMenuClass) == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

// Any visible popup of the thread will do as a start: the loop climbs to the outermost popup,
// stopping below a menu bar, and then steps down openChild level times. With two popups open,
// level 1 gives the second and level 2 gives null.
SkinMenu* OpenPopup(int level) {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), &CollectPopup, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        SkinMenu* menu = SkinMenu::FromWindow(window);
        if (!menu) continue;
        while (menu->parent && !menu->parent->bar) menu = menu->parent;
        for (int i = 0; i < level && menu; ++i) menu = menu->openChild;
        return menu;
    }
    return nullptr;
}

POINT ItemPoint(SkinMenu* menu, int index) { return Centre(menu->items[index]->GetRect()); }

COLORREF ThemePartPixel(const wchar_t* themeClass, int part, int state, SIZE size, POINT at) {
    SkinManager* manager = SkinManager::Current();
    SkinThemeData* theme = manager ? manager->OpenThemeData(nullptr, String(themeClass)) : nullptr;
    if (!theme) return CLR_INVALID;
    fwtest::Canvas canvas(size.cx, size.cy, RGB(1, 2, 3));
    const RECT all = {0, 0, size.cx, size.cy};
    theme->DrawBackground(canvas.dc, part, state, &all);
    return canvas.Pixel(at.x, at.y);
}

HBITMAP FilledBitmap(int size, COLORREF ground, COLORREF ink, const RECT& inkRect) {
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen and not with the memory DC, which starts out with a
    // monochrome bitmap and would yield a monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all = {0, 0, size, size};
    HBRUSH groundBrush = CreateSolidBrush(ground), inkBrush = CreateSolidBrush(ink);
    FillRect(dc, &all, groundBrush);
    FillRect(dc, &inkRect, inkBrush);
    DeleteObject(groundBrush);
    DeleteObject(inkBrush);
    // The bitmap has to be out of the DC before it is handed on, because a bitmap can be selected
    // into only one DC at a time. The caller owns the result.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HICON IconOf(HBITMAP colour) {
    BITMAP info = {};
    GetObjectW(colour, sizeof(info), &info);
    HBITMAP mask = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
    ICONINFO icon = {TRUE, 0, 0, mask, colour};
    HICON handle = CreateIconIndirect(&icon);
    // CreateIconIndirect copies both bitmaps, so neither is needed by the icon. The colour bitmap
    // goes even if creation failed, and the caller must not use it again.
    DeleteObject(mask);
    DeleteObject(colour);
    return handle;
}

}  // namespace skintest
