#pragma once
// The colours of the colour-coded fixture theme (data/skin_fixture.ini, SKIN
// 218 of the skin tests), and its loading into the skin manager.

#include <windows.h>

#include "skin/theme/ThemeResources.h"

namespace skintest {

// Loads the fixture theme, or its variant with classic popup menus.
inline bool LoadFixtureTheme(bool classicMenus = false) {
    return LoadSkinFromResource(L"SKIN", 218, classicMenus ? L"FixtureClassic.ini" : L"Fixture.ini", nullptr) != 0;
}

namespace fixture {

const COLORREF kCaptionActive = RGB(10, 20, 200);
const COLORREF kCaptionInactive = RGB(120, 120, 160);
const COLORREF kMaxCaptionActive = RGB(10, 90, 200);
const COLORREF kSmallCaption = RGB(200, 20, 10);
const COLORREF kFrameLeft = RGB(0, 100, 0);
const COLORREF kFrameRight = RGB(0, 130, 0);
const COLORREF kFrameBottom = RGB(0, 160, 0);

// Caption buttons by state 1-4 (normal, hot, pushed, disabled); the inactive
// states 5-8 take the part's own colour.
struct ButtonColours {
    COLORREF normal, hot, pushed, disabled, inactive;
    COLORREF ByState(int state) const {
        switch (state) {
        case 1: return normal;
        case 2: return hot;
        case 3: return pushed;
        case 4: return disabled;
        default: return inactive;
        }
    }
};
const ButtonColours kClose = {RGB(200, 0, 0), RGB(255, 100, 100), RGB(130, 0, 0), RGB(170, 170, 170), RGB(90, 0, 0)};
const ButtonColours kMax = {RGB(0, 180, 180), RGB(100, 255, 255), RGB(0, 110, 110), RGB(171, 171, 171), RGB(0, 60, 60)};
const ButtonColours kRestore = {RGB(180, 0, 180), RGB(255, 100, 255), RGB(110, 0, 110), RGB(172, 172, 172),
                                RGB(60, 0, 60)};
const ButtonColours kMin = {RGB(180, 180, 0), RGB(255, 255, 100), RGB(110, 110, 0), RGB(173, 173, 173), RGB(60, 60, 0)};
const ButtonColours kHelp = {RGB(255, 128, 0), RGB(255, 190, 120), RGB(150, 75, 0), RGB(174, 174, 174), RGB(60, 30, 0)};
const COLORREF kSmallClose = RGB(220, 40, 40);
const COLORREF kMdiClose = RGB(200, 0, 100);
const COLORREF kMdiRestore = RGB(100, 0, 200);
const COLORREF kMdiMin = RGB(0, 100, 200);

// Scroll bars: arrow state s (1-16) is (12 s, 40, 90).
inline COLORREF Arrow(int state) { return RGB(12 * state, 40, 90); }
inline COLORREF ThumbHorz(int state) { return RGB(200, 100 + 10 * state, 0); }
inline COLORREF ThumbVert(int state) { return RGB(200, 0, 100 + 10 * state); }
inline COLORREF TrackBeforeHorz(int state) { return RGB(30 * state, 200, 0); }
inline COLORREF TrackAfterHorz(int state) { return RGB(30 * state, 200, 60); }
inline COLORREF TrackBeforeVert(int state) { return RGB(30 * state, 200, 120); }
inline COLORREF TrackAfterVert(int state) { return RGB(30 * state, 200, 180); }
const COLORREF kSizeBox = RGB(255, 0, 128);

// Popup menus, themed layout.
const COLORREF kPopupBorders = RGB(60, 60, 60);
const COLORREF kPopupBackground = RGB(250, 250, 220);
const COLORREF kPopupGutter = RGB(220, 220, 180);
const COLORREF kPopupItemHot = RGB(255, 200, 0);
const COLORREF kPopupSeparator = RGB(0, 128, 255);
const COLORREF kPopupSubmenu = RGB(255, 0, 0);
const COLORREF kPopupSubmenuDisabled = RGB(128, 0, 0);
const COLORREF kPopupCheckBackground = RGB(200, 255, 200);
const COLORREF kPopupCheck = RGB(0, 160, 0);

// System colours of [SysMetrics].
const COLORREF kBtnFace = RGB(200, 200, 200);
const COLORREF kWindow = RGB(255, 255, 255);
const COLORREF kMenu = RGB(240, 240, 240);
const COLORREF kHighlight = RGB(0, 0, 160);
const COLORREF kBtnShadow = RGB(100, 100, 100);
const COLORREF kBtnHighlight = RGB(250, 250, 250);
const COLORREF kDarkShadow = RGB(40, 40, 40);
const COLORREF kLight = RGB(225, 225, 225);

}  // namespace fixture

}  // namespace skintest
