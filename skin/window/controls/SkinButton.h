#pragma once
// The skin of the "Button" class: push and split buttons, check boxes, radio
// buttons and group boxes drawn from the theme class "BUTTON". The button's
// own procedure keeps its logic (clicks, check state, focus, notifications);
// the skin paints over it and tracks the mouse for the hot look. Owner-drawn
// buttons and command links are left to the system.

#include <windows.h>

#include "skin/window/frame/SkinWindow.h"

class SkinButton : public SkinWindow {
public:
    static SkinObject* CreateInstance();

    SkinButton();
    ~SkinButton() override;

    void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnHookMessage(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) override;
    BOOL OnHookDefWindowProc(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result) override;
    BOOL IsDefaultMessage(UINT message) override;
    // Slot 23: the button's background part and its content.
    virtual void DrawButton(HDC dc, const RECT& rect);

    // The rectangles of a button's pieces, by kind.
    enum PartRectKind {
        CheckGlyphRect = 1,
        RadioGlyphRect = 2,
        CheckTextRect = 3,
        RadioTextRect = 4,
        GroupCaptionRect = 5,
        GroupFrameRect = 6,
        PushContentRect = 7,
    };

    void PaintTo(HDC dc);
    void GetPartRect(HDC dc, RECT& rect, int kind);
    void DrawContent(HDC dc, int part, int state);
    bool IsPushLike() const;
    // BS_LEFT/BS_RIGHT/BS_CENTER | BS_TOP/BS_BOTTOM/BS_VCENTER.
    DWORD GetTextAlignment() const;
    SIZE GetCheckSize(bool checkBox);

    // Alignment of a button of the style: both halves present.
    static DWORD TextAlignmentOf(DWORD style, bool pushLike);
    // The part and state of DrawButton for a button of the style (part 0 for
    // the types without a background). check is BM_GETCHECK's answer.
    static void PartAndState(DWORD style, bool pushLike, bool enabled, bool pressed, bool hot, LRESULT check,
                             int& part, int& state);

    BOOL hover;     // the pointer is inside the client rectangle
    BOOL pressed;   // the last BM_SETSTATE asked for the pushed look

private:
    int leftToSystem_;   // -1 until read
    DWORD Type() const { return static_cast<DWORD>(GetWindowLongPtrW(GetHwnd(), GWL_STYLE)) & BS_TYPEMASK; }
    // Owner-drawn buttons and command links: every message is theirs. Asked
    // on every message, so the type is kept until the style changes: under
    // Wine reading the style costs more than the rest of the routing.
    bool LeftToSystem(UINT message);
    LRESULT OnSetState(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    void OnMouseMove(WPARAM wParam, int x, int y);
    void DrawUnbuffered(HDC dc, const RECT& rect);
    // Runs the button's own handling of the current message with WS_VISIBLE
    // taken off, so that the unskinned look never reaches the screen.
    LRESULT DefaultWhileHidden();
};
