#pragma once
// The root of the per-window skin objects. A window whose procedure is the
// system's (a control or dialog class) is subclassed with SkinSubclassWndProc;
// every other window keeps its procedure and reaches the skin when it passes
// messages to the replaced default procedures. Both roads push the message on
// the object's stack, so that the skin's default processing calls the right
// system function and a message already in the skin is not routed into it
// again.

#include <windows.h>

#include "foundation/RefObject.h"
#include "foundation/String.h"
#include "ui/framework/WindowHandle.h"

class SkinManager;
class SkinMetrics;
class SkinSchema;
class SkinThemeData;

// How a message reached a skin object.
enum DefProcKind : int {
    DefProcSubclass = 0,
    DefProcCallWindowProc = 1,
    DefProcDefWindowProc = 2,
    DefProcDefMDIChildProc = 3,
    DefProcDefFrameProc = 4,
    DefProcDefDlgProc = 5,
};

// What a window is to the frame skins; the skin factory sets dialog and
// property-page kinds for "#32770" windows.
enum SkinWindowKind : int {
    SkinWindowOrdinary = 1,
    SkinWindowDialog = 2,
    SkinWindowPropertyPage = 6,
};

// One message in process on a skin object.
struct HookedMessage {
    HookedMessage* older;
    HookedMessage* newer;
    int kind;              // DefProcKind
    FARPROC realFunction;  // the system function for default processing
    ULONG_PTR extra;       // previous procedure (kind 1), MDI client (kind 4)
    UINT message;
};

// The registered messages: a window answers QUERYSTATE non-zero to refuse
// the skin; UPDATESTATE makes the engine ask again.
extern UINT g_skinQueryStateMessage;
extern UINT g_skinUpdateStateMessage;

class SkinObject : public WindowHandle, public RefObject {
public:
    SkinObject();
    ~SkinObject() override;

    void AttachWindow(HWND window, const CREATESTRUCTW* create, BOOL automatic);
    void Subclass();
    void Unsubclass(BOOL restore);

    virtual void OnSkinChanged(BOOL wasEnabled, BOOL isEnabled);
    virtual void RefreshColors();
    virtual void OnHookAttached(const CREATESTRUCTW* create, BOOL automatic);
    virtual void OnHookDetached(BOOL restore);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnHookMessage(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result);
    virtual BOOL OnHookDefWindowProc(UINT message, WPARAM* wParam, LPARAM* lParam, LRESULT* result);
    virtual WNDPROC* GetSavedWndProcPtr();
    virtual BOOL IsDefaultMessage(UINT message);
    virtual BOOL IsPassThrough(UINT message);

    // What the replaced scroll-bar and menu-bar functions ask of a window's
    // skin; the frame skins draw these parts themselves and override them.
    // True when the skin paints the window's scroll bars.
    virtual BOOL DrawsScrollBars();
    // Repaints one bar (SB_HORZ or SB_VERT) after the system changed it
    // without drawing.
    virtual void RefreshScrollBar(int bar);
    // The thumb position while the skin drags this bar's thumb.
    virtual BOOL GetScrollTrackPos(int bar, int* position);
    // Draws the menu bar; -1 when the skin leaves it to the system.
    virtual int OnDrawMenuBar();
    // A timer of the skin (started through SkinTimerProc) went off.
    virtual void OnSkinTimer(UINT_PTR id);

    void OnFinalRelease() override;

    BOOL IsSkinActive() const;
    void PushMessage(UINT message, int kind, FARPROC realFunction, ULONG_PTR extra);
    void PopMessage();
    UINT GetCurrentMessage();
    LRESULT CallDefWindowProcW(UINT message, WPARAM wParam, LPARAM lParam);
    // Slot 9 with the message the thread is handling now.
    LRESULT Default();

    SkinThemeData* OpenThemeData();
    SkinSchema* GetSchema() const;
    SkinMetrics* GetMetrics() const;
    COLORREF GetSysColor(int index) const;
    SkinManager* GetManager() const { return manager; }

    WNDPROC savedProc;
    SkinManager* manager;
    String classList;
    BOOL windowsForms;
    BOOL skinOff;
    BOOL unicode;
    CRITICAL_SECTION lock;
    BOOL systemProc;
    BOOL subclassed;
    BOOL forceSubclass;
    int kind;   // SkinWindowKind

    HookedMessage* top;
    HookedMessage* bottom;
    int count;

private:
    HookedMessage* freeRecords;
    struct RecordBlock* blocks;

    // Asks the window whether it wants the skin.
    void QuerySkinState();
};

LRESULT CALLBACK SkinSubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a window procedure without passing through the engine's own
// CallWindowProcW replacement.
LRESULT CallSavedWndProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The timer procedure of the skins' window timers: hands the tick to the
// window's skin object, or kills the timer of a window that has none.
void CALLBACK SkinTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
