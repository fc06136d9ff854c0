#pragma once
// Framework window with message maps, command routing and reflection of
// control notifications to controls that have their own window object.

#include <windows.h>
#include <commctrl.h>

#include "ui/framework/MessageMap.h"
#include "ui/framework/WindowBase.h"

class Window : public WindowBase {
public:
    Window();
    ~Window() override;

    // Slot 0: subclassed as a framework Window (attach kind 2).
    bool Attach(HANDLE handle) override;
    // Slot 1.
    HANDLE Detach() override;
    // Slot 9: the tooltip filter; it never consumes a message here.
    BOOL PreTranslateMessage(MSG* msg) override;
    // Slot 11: the message maps, else the chain.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL IsFrameWindow() const;                                         // 12
    virtual BOOL IsReserved() const;                                            // 13
    virtual BOOL OnNotify(NMHDR* header, LRESULT* result);                      // 14
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT* result);                                // 15
    virtual INT_PTR OnToolHitTest(int x, int y, TTTOOLINFOW* info) const;       // 16
    // code: message in the high 16 bits, notification code in the low 16 bits
    // (a high half of 0 means WM_COMMAND); kCommandStateQuery asks for a
    // command-state query.
    virtual BOOL OnCmdMsg(UINT id, UINT code, void* extra, CommandHandlerInfo* handlerInfo); // 17
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);                       // 18
    virtual const MessageMap* GetMessageMap() const;                            // 19

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL SendChildNotifyLastMsg(LRESULT* result);
    // The framework Window bound to a window handle, or null.
    static Window* FromHandlePermanent(HWND window);

    bool GetToolTipsEnabled() const { return toolTipsEnabled_ != 0; }

protected:
    static const MessageMap* GetThisMessageMap();

    // The base handlers every framework window inherits.
    LRESULT OnCtlColorMessage(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT controlType);
    LRESULT OnCharToItem(UINT key, LPARAM listBox, UINT index);
    void OnDrawItem(WPARAM id, LPARAM drawItem);
    void OnMeasureItem(WPARAM id, LPARAM measureItem);
    LRESULT OnCompareItem(WPARAM id, LPARAM compareItem);
    void OnDeleteItem(WPARAM id, LPARAM deleteItem);
    void OnScroll(int code, int position, LPARAM scrollBar);
    void OnParentNotify(WPARAM wParam, LPARAM lParam);
    void OnEnterIdle(WPARAM reason, LPARAM window);
    void OnSysColorChange();
    LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    void OnSettingChange(WPARAM wParam, LPARAM lParam);
    void OnDevModeChange(LPARAM deviceName);
    void OnNcDestroy();
    LRESULT OnActivateTopLevel(WPARAM wParam, LPARAM lParam);

    BOOL FilterToolTipMessage(MSG* msg);

private:
    int toolTipsEnabled_;
};

// Calls one command or notification handler by its signature code; with a
// handlerInfo it only reports which handler would run.
BOOL DispatchCommandMessage(Window* object, UINT id, UINT code, WindowHandler handler, void* extra,
                            UINT_PTR signature, CommandHandlerInfo* handlerInfo);

// Runs for a window that receives WM_ACTIVATE.
void HandleActivate(Window* window, WPARAM wParam, Window* other);
// True when it brought a disabled window's popup forward.
bool HandleSetCursor(Window* window, int hitTest, UINT mouseMessage);
