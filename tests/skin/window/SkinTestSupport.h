#pragma once
// Helpers of the skin engine tests: a fresh skin manager per test with the
// LightBlue theme of the test program's resources, a skin object that records
// what reaches it, and a scan of every import slot of the process.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "skin/window/SkinObject.h"

class SkinManager;
class SkinMenu;

namespace skintest {

// The manager of the test; deleted again when the test ends, so that every
// test starts from the system's look.
class SkinnedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the embedded theme; true when skinning is on.
    bool LoadTheme();

    SkinManager* manager = nullptr;
};

// Records the messages that reach it through either road; a handler may
// answer a message itself (true) instead of the default processing.
class ProbeSkin : public SkinObject {
public:
    using Handler = std::function<bool(ProbeSkin& skin, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result)>;

    ProbeSkin();
    ~ProbeSkin() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) override;
    void OnHookDetached(BOOL restore) override;
    BOOL DrawsScrollBars() override { return drawsScrollBars; }
    void RefreshScrollBar(int bar) override { refreshedBars.push_back(bar); }
    BOOL GetScrollTrackPos(int bar, int* position) override;
    int OnDrawMenuBar() override { return ++menuBarDraws, menuBarAnswer; }

    int Calls(UINT message) const;

    std::map<UINT, int> calls;
    // Of the last message: the road it came (the top record) and whether the
    // thread's current message was this one.
    int lastKind = -1;
    ULONG_PTR lastExtra = 0;
    bool currentMessageMatched = true;
    Handler handler;
    std::vector<std::pair<BOOL, BOOL>> skinChanges;
    std::function<void()> onSkinChanged;
    std::vector<BOOL> detaches;
    BOOL drawsScrollBars = FALSE;
    std::vector<int> refreshedBars;
    int trackedBar = -1;
    int trackPosition = 0;
    int menuBarDraws = 0;
    int menuBarAnswer = -1;

    static int alive;
};

SkinObject* NewProbeSkin();
// Windows of the class get a ProbeSkin from now on (the current manager).
void UseProbeSkinFor(const wchar_t* className);
// The window's object as a ProbeSkin, or null.
ProbeSkin* ProbeOf(HWND window);

// A window class of the test program whose procedure passes everything to
// DefWindowProcW after the optional handler; registered once.
extern const wchar_t kPlainClass[];
using PlainHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
HWND CreatePlainWindow(DWORD style, HWND parent = nullptr, PlainHandler handler = nullptr);

// Every import slot of every module of the process that holds one of the
// engine's replacements, as "module: dll!slot value".
std::vector<std::string> SlotsHoldingReplacements();

// The file name of a module, for messages.
std::string ModuleName(HMODULE module);

// The skinned popup menu of this thread at a level of the open chain (0 the
// first popup), or null when none is open.
SkinMenu* OpenPopup(int level = 0);

// The centre of an item of an open popup, for the mouse.
POINT ItemPoint(SkinMenu* menu, int index);

// A part of the current theme as it draws it over a rectangle of that size:
// its pixel at the point of the rectangle.
COLORREF ThemePartPixel(const wchar_t* themeClass, int part, int state, SIZE size, POINT at);

// A square bitmap of the screen's format in the ground colour with the
// rectangle in the ink colour.
HBITMAP FilledBitmap(int size, COLORREF ground, COLORREF ink, const RECT& inkRect);
// An icon of the colour bitmap (its alpha channel, if any, the icon's); the
// bitmap is deleted.
HICON IconOf(HBITMAP colour);

}  // namespace skintest
