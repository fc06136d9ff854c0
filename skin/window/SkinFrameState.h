#pragma once
// What the theme's frame, scroll-bar and region drawing reads of a skinned
// window: its frame margins, active state, caption buttons, scroll-bar
// states and the record of a scroll bar being tracked. SkinWindow fills
// these as it handles the window's non-client messages; the schema draws
// from them.

#include <windows.h>

#include <vector>

#include "foundation/String.h"

class SkinFrameState;
class SkinThemeData;

// Scroll-bar hit parts.
enum ScrollBarPart {
    ScrollPartNone = 0,
    ScrollPartFirstArrow = 60,
    ScrollPartSecondArrow = 61,
    ScrollPartTrackBefore = 62,
    ScrollPartTrackAfter = 63,
    ScrollPartThumb = 64,
};

// One skinned scroll bar, positions along and across its axis.
struct ScrollBarState {
    int minimum, maximum, page, position;  // from the bar's SCROLLINFO
    int start, end;                        // extent along the axis
    int crossStart, crossEnd;              // extent across it
    int size;                              // the arrow size while laid out, then the thumb's
    int trackStart;                        // end of the first arrow
    int trackEnd;                          // start of the second arrow
    int dragStart;                         // thumb start when a drag began
    int thumbEnd, thumbStart;
    int travel;                            // room for the thumb to move
    int origin;                            // thumb start at the minimum position
    RECT rect;                             // window coordinates, client ones for a control
    int hotPart;                           // ScrollBarPart; the pressed part while tracking
    int vertical;
    int barId;                             // SB_HORZ, SB_VERT or SB_CTL
    int present;
};

// A scroll bar being dragged or held down.
struct ScrollTrackState {
    int pressedLook;     // the pointer is inside trackRect
    int vertical;
    RECT trackRect;
    int scrollCode;
    UINT_PTR timerId;
    int dragOffset;
    int lastPixel;
    int position;
    int newPosition;
    int dragging;
    LPARAM messageLParam;
    HWND target;
    int barId;
    int windowCoords;
    ScrollBarState* state;

    // The record draws its bar pressed while the pointer holds it.
    bool IsActive() const { return pressedLook || dragging; }
};

// One button of a caption.
class CaptionButton {
public:
    CaptionButton(SkinFrameState* owner, int hitCode, int part, UINT command, bool enabled)
        : hitCode(hitCode), rect(), part(part), owner(owner), command(command), enabled(enabled ? 1 : 0) {}

    // Lit when hot and either pressed or no button is pressed; down when lit
    // and pressed; states 1-4, plus 4 for an inactive caption.
    int State(int active) const;
    void Draw(HDC dc, int active);

    int hitCode;     // HTCLOSE, HTMAXBUTTON, HTMINBUTTON or HTHELP
    RECT rect;       // window coordinates, set by the caption layout
    int part;        // part of the theme class "WINDOW"
    SkinFrameState* owner;
    UINT command;    // the WM_SYSCOMMAND sent when clicked
    int enabled;
};

class SkinFrameState {
public:
    SkinFrameState();
    virtual ~SkinFrameState();
    SkinFrameState(const SkinFrameState&) = delete;
    SkinFrameState& operator=(const SkinFrameState&) = delete;

    // The brush the window's background is painted with (the parent's
    // answer to the window's child-colour message, else the themed face).
    virtual HBRUSH GetBackgroundBrush(HDC dc) = 0;
    // The current theme's data for a class list, or null.
    virtual SkinThemeData* OpenThemeData(const wchar_t* classList) = 0;

    void ClearCaptionButtons();

    HWND window;
    String classList;                      // the window's own theme class list
    std::vector<CaptionButton*> captionButtons;  // owned, right to left
    RECT margins;                          // the theme's non-client thickness
    CaptionButton* hotButton;
    CaptionButton* pressedButton;
    int regionSet;                         // the engine has set a window region
    ScrollTrackState* tracking;            // null when no bar is tracked
    ScrollBarState bars[2];                // horizontal (SB_HORZ), vertical (SB_VERT)
    int active;                            // the caption's active state as last reported
};
