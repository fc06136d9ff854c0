#pragma once
// The skin of "ToolbarWindow32": the whole toolbar repainted from the theme
// class "TOOLBAR" (buttons, split parts, separators), with the images of the
// toolbar's image lists (embossed for disabled buttons without a list of
// their own), texts and drop-down arrows. The parent still gets the
// NM_CUSTOMDRAW notifications the toolbar would send and its answers are
// honoured. Toolbars in some shell bands paint themselves.

#include <windows.h>
#include <commctrl.h>

#include "foundation/HashMap.h"
#include "skin/window/frame/SkinWindow.h"

class String;

class SkinToolBar : public SkinWindow {
public:
    static SkinObject* CreateInstance();

    SkinToolBar();
    ~SkinToolBar() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsInExplorerBand();
    void UpdateToolTipRects();
    // kind 1 hot, 2 disabled, anything else the normal list.
    HIMAGELIST GetImageList(int kind, int listIndex = 0);
    bool HasDropDownArrow(const TBBUTTON& button);
    bool IsDropDownButton(const TBBUTTON& button);
    bool ReservesImageSpace(const TBBUTTON& button);
    bool ImageListHasAlpha(HIMAGELIST list);
    // Sends the record to the parent as NM_CUSTOMDRAW of the stage; the
    // parent's answer.
    LRESULT SendCustomDraw(DWORD stage, NMTBCUSTOMDRAW& record);

    // TB_GETBUTTONTEXT asked for its length first: the message takes no
    // buffer size.
    void GetButtonText(int command, String& text);

    void DrawButtons(HDC dc);
    void DrawButton(HDC dc, int index);
    void DrawButtonImage(HDC dc, int x, int y, int index);

    int explorerBand;   // -1 not asked yet, 0 no, 1 yes
    HashMap<HIMAGELIST, int> alphaCache;

private:
    void OnPaint(HDC given);
    LRESULT OnEraseBkgnd(HDC dc);
    // The image with a transparent background over the button face; the
    // record's size says which of its fields the image list reads.
    void DrawListImage(HDC dc, HIMAGELIST list, int image, int x, int y, DWORD recordSize, DWORD state);
    void DrawEmbossed(HDC dc, HIMAGELIST list, int image, int x, int y);
};
