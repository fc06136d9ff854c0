#pragma once
// The skins of controls that scroll their own content: list boxes, edits,
// tree views and list views. Their scroll bars lie in the non-client area,
// where SkinWindow draws them. Common controls before 6.0 move the bars of
// the system's own controls without a call that the skin sees, so the bases
// here look at the bars after every message that can scroll and repaint the
// ones that moved.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinScrollable : public SkinWindow {
public:
    SkinScrollable();
    static SkinObject* CreateInstance();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Repaints each present bar whose range or position changed since the
    // last look.
    virtual void UpdateScrollBars();

    // Horizontal, then vertical: of each only the range and position count.
    SCROLLINFO cachedInfo[2];
    // Set while the message just handled was one with which the system's own
    // control sets (and so redraws) its bars: those are repainted unchanged.
    bool redrawnBySystem;
};

// Tree and list views keep their bars in step through the scroll-bar calls
// the skin replaces; only on the 9x platform do they need the look after
// every message.
class SkinScrollableView : public SkinScrollable {
public:
    SkinScrollableView() = default;
    static SkinObject* CreateInstance();

    void UpdateScrollBars() override;
};

class SkinListBox : public SkinScrollable {
public:
    SkinListBox();
    static SkinObject* CreateInstance();
};
