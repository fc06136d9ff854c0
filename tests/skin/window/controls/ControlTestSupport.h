#pragma once
// Helpers of the control-skin tests: the colour-coded theme (every part frame
// one colour that names its class, part and state; see
// data/make-control-theme.py), a parent window that records what its
// children send it and answers as a test wants, and the pixels of a real
// control read back from its window.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/window/InputDriver.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/WindowCapture.h"

namespace ctltest {

// The fixture theme module rides in the test program as SKIN 240.
const WORD kFixtureThemeId = 240;

// The codes of the fixture theme's classes.
enum ThemeClassCode : int { kButton = 0x20, kComboBox = 0x40, kTab = 0x60, kHeader = 0x80, kToolBar = 0xA0, kEdit = 0xC0,
                            kSpin = 0xD0, kTrackBar = 0xE0, kProgress = 0xF0 };

// The colour of (class, part, state) in the fixture theme.
inline COLORREF PartColor(int themeClass, int part, int state) {
    return RGB(themeClass, part * 16 + state, 0x4D);
}
// True for a colour of the fixture's parts.
bool IsPartColor(COLORREF colour);
// "class 0x20 part 1 state 3" for a pixel of the fixture, else "#RRGGBB".
std::string Describe(COLORREF colour);

// The fixture's system colours ([SysMetrics] of the generated INI).
const COLORREF kBtnFace = RGB(224, 224, 208);
const COLORREF kBtnText = RGB(0, 0, 0);
const COLORREF kBtnShadow = RGB(128, 128, 144);
const COLORREF kBtnHighlight = RGB(255, 255, 240);
const COLORREF kGrayText = RGB(144, 144, 160);
const COLORREF kWindow = RGB(250, 250, 250);
const COLORREF kDkShadow3d = RGB(64, 64, 80);
const COLORREF kLight3d = RGB(232, 232, 232);
// The inside of the fixture's group-box frame, never drawn (BorderOnly).
const COLORREF kGroupInside = RGB(0x11, 0x22, 0x33);

// A message a child sent its parent.
struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT code;   // WM_NOTIFY's code
    DWORD stage; // NM_CUSTOMDRAW's draw stage
};

// The skin manager with the fixture theme loaded (or LightBlue for the
// pictures), a visible top-level parent that records its children's
// messages, and the common controls registered.
class ControlSkinTest : public skintest::SkinnedTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // "Controls.ini" or "Borderfill.ini" of the fixture module; true when
    // skinning is on.
    bool LoadFixtureTheme(const wchar_t* iniName = L"Controls.ini");

    // A child of the parent.
    HWND CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
                       int height, int id = 100, DWORD exStyle = 0);
    // Paints what is pending and reads the control's pixels back.
    void Capture(HWND control);
    // A pixel of the last capture in client coordinates.
    COLORREF Pixel(int x, int y) const;
    // Counts of the captured pixels of one colour in a rectangle.
    int CountColor(const RECT& area, COLORREF colour) const;
    // Pixels dark enough to be text (smoothed text has no single colour),
    // part colours not counted.
    int CountDark(const RECT& area) const;
    // The first column from the left with a pixel of the colour; -1 if none.
    int LeftmostColumn(const RECT& area, COLORREF colour) const;

    int NotesOf(UINT message, LPARAM lParam = 0) const;
    // Notes of NM_CUSTOMDRAW with the stage.
    int CustomDraws(DWORD stage) const;

    // Called before the recording for each message; returns true with a
    // result to answer it.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> answer;

    HWND parent = nullptr;
    std::vector<Note> notes;
    // The last capture: the control's whole surface, and its client area's
    // size and place in it.
    skintest::Capture surface;
    POINT clientOrigin = {0, 0};
    int width = 0;
    int height = 0;
};

// An image list of one 16 x 16 image: the colour with a masked border of
// `inset` pixels (0: the whole image in the colour).
HIMAGELIST ImageListOf(COLORREF colour, int inset = 0);

// Moves the real pointer to a client point of the window and lets the
// messages it raises run.
void PointAt(HWND window, int x, int y);
// Moves the pointer off every test window.
void PointAway();
// Dispatches what is queued, then paints every window with an update region.
void Settle();

}  // namespace ctltest
