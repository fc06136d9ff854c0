#pragma once
// The base of every skin that draws a window's frame: the default frame skin
// and all control skins. It sizes the non-client area from the theme's frame
// margins, has the schema paint caption, buttons, borders and scroll bars,
// hit-tests and hot-tracks them, tracks caption buttons and scroll bars in
// short loops of its own, shapes the window with the theme's region, answers
// the child-colour messages with themed brushes, and keeps maximized MDI
// children and keyboard menu access working.

#include <windows.h>

#include "skin/window/SkinFrameState.h"
#include "skin/window/SkinObject.h"

// The hover timer of caption buttons and scroll-bar parts.
const UINT_PTR kHoverTimer = 2763;
// The scroll-bar repeat timer, consumed by the tracking loop.
const UINT_PTR kScrollRepeatTimer = 0xFA45;

class SkinWindow : public SkinObject, public SkinFrameState {
public:
    SkinWindow();
    ~SkinWindow() override;

    using SkinObject::OpenThemeData;

    void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) override;
    void RefreshColors() override;
    void OnHookAttached(const CREATESTRUCTW* create, BOOL automatic) override;
    void OnHookDetached(BOOL restore) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnHookMessage(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) override;
    BOOL OnHookDefWindowProc(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) override;
    BOOL IsDefaultMessage(UINT message) override;
    BOOL IsPassThrough(UINT message) override;
    BOOL DrawsScrollBars() override;
    void RefreshScrollBar(int bar) override;
    BOOL GetScrollTrackPos(int bar, int* position) override;
    int OnDrawMenuBar() override;
    void OnSkinTimer(UINT_PTR id) override;

    // The frame drawing's view of this window.
    HBRUSH GetBackgroundBrush(HDC dc) override;
    SkinThemeData* OpenThemeData(const wchar_t* classList) override;

    virtual void RecalcMenuBar();
    virtual UINT GetCtlColorMessage();
    virtual void DrawNonClient(HDC dc);
    // Leaves out of a window DC what the frame must not cover (a sibling's
    // strip over the frame); the frame's buffer is copied through that clip.
    virtual void ClipNonClient(HDC) {}
    // True when the command was handled here.
    virtual BOOL OnSysCommandMenus(UINT command, LPARAM lParam);
    // Non-zero when something is hot; (-1, -1) clears.
    virtual BOOL TrackNcHover(POINT screen);
    virtual int NcHitTest(POINT screen);

    // Helpers.
    bool HasCaption() const;
    POINT ScreenToWindow(POINT screen) const;
    HWND GetLinkedMdiHwnd() const;
    bool HasFlatScrollBars() const;
    void KillHotTimer();
    bool IsInSizableCorner() const;
    bool IsSkinEnabled() const;
    bool HasApplyFlags(unsigned flags) const;

    HBRUSH GetParentCtlColorBrush(HDC dc, UINT message);
    HBRUSH FillParentBackground(HDC dc, const RECT& rect, UINT message);
    LRESULT CallDialogProc(UINT message, WPARAM wParam, LPARAM lParam);

    void RecalcFrame();
    void RecalcNcWithoutScrollBits();
    void RedrawNonClient();
    // Slot 19 on the window DC, through one off-screen buffer of the whole
    // window that is copied to everything but the client area.
    void PaintNonClient();
    // Rebuilds the buttons when the style pair changed; reads the close
    // button's state every time.
    void UpdateCaptionButtons();
    void BuildCaptionButtons(DWORD style, DWORD exStyle);
    void UpdateWindowRegion(int width, int height);

    // Scroll bars.
    RECT GetScrollBarRect(int bar) const;
    void UpdateScrollBar(ScrollBarState& state);
    void LayoutScrollBar(const RECT& rect, ScrollBarState& state, const SCROLLINFO& info);
    void PaintScrollBar(HDC dc, ScrollBarState& state);
    void DrawScrollBar(ScrollBarState& state);
    void TrackScrollBar(int x, int y, ScrollBarState& state, bool shift);
    void OnScrollTrackInput(UINT message, int x, int y);
    void OnThumbTrackInput(UINT message, int x, int y);
    void OnThumbDrag(int pixel);
    int ThumbPosFromPoint(const ScrollBarState& state, int pixel) const;
    void OnScrollRepeatTimer();
    void EndScrollTracking();

    int nestedRecalc;
    SkinObject* linkedMdiClient;
    SIZE regionSize;          // the size the region was built for
    DWORD cachedStyle;        // the style pair the caption buttons were built for
    DWORD cachedExStyle;
    int regionGuard;
    UINT ctlColorMessage;     // the message this window's own background answers

    // Set while Alt was pressed alone over a window whose top-level window has
    // a menu.
    static LONG menuKeyFlag;

protected:
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnWindowPosChanging(WINDOWPOS* pos);
    void OnWindowPosChanged(WINDOWPOS* pos);
    void OnStyleChanged(WPARAM which, STYLESTRUCT* styles);
    void OnNcCalcSize(BOOL calcValidRects, RECT* rect);
    LRESULT OnNcHitTest(POINT screen);
    void OnNcPaint();
    LRESULT OnNcActivate(BOOL active);
    void OnNcLButtonDown(int hitCode, POINT screen);
    void OnNcRButtonUp(int hitCode, POINT screen);
    void OnSysKeyDown(WPARAM key, LPARAM flags);
    void OnSysKeyUp(WPARAM key, LPARAM flags);
    void OnSysCommand(UINT command, LPARAM lParam);
    LRESULT OnPrint(HDC dc, LPARAM flags);
    // The press loop of the caption button with the hit code.
    void TrackCaptionButton(int hitCode);
    CaptionButton* FindCaptionButton(int hitCode) const;
    // The part of a bar under a window point: its state and the bar's id.
    ScrollBarState* ScrollBarAt(POINT windowPoint);
    CaptionButton* CaptionButtonAt(POINT windowPoint, bool enabledOnly);
    // Child colours answered for this window's children; false to pass on.
    bool AnswerCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

// The hit part of a bar (60-64), 0 when the bar is not present or the point
// is outside it.
int ScrollBarHitTest(const ScrollBarState& state, int x, int y);
RECT CalcThumbTrackRect(const ScrollTrackState& record);
void SendScrollMessage(LPARAM lParam, HWND target, int code, int position, bool vertical);

// The parent of a child, else the owner; and the last window up that road.
HWND GetParentOrOwnerWindow(HWND window);
HWND GetRootOwner(HWND window);

// The child-colour answer of a tab page's body; see the tab skin.
bool TabBodyBrushApplies(HDC dc, HWND child, int colourType, HBRUSH brush, COLORREF textColour);
