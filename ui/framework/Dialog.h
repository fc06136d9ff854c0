#pragma once
// Dialogs created from templates, run modally by the framework's own message
// loop (the program has no application message loop).

#include <windows.h>

#include "ui/framework/Window.h"

class Dialog : public Window {
public:
    enum ModalFlags { kContinueModal = 0x10, kInModalLoop = 0x08 };
    enum LoopFlags { kLoopNoIdleMessage = 1, kLoopShowWhenIdle = 4 };

    Dialog();
    ~Dialog() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    virtual BOOL OnInitDialog();                       // 20
    // Called on WM_INITDIALOG with the parameter given to DoModal.
    virtual BOOL HandleInitDialog(LPARAM initParam);   // 21
    virtual void OnOK();                               // 22: EndDialog(IDOK)
    virtual void OnCancel();                           // 23: EndDialog(IDCANCEL)

    // -1 when the template resource is missing or no window could be made.
    int DoModal(UINT resourceId, LPARAM param = 0);
    int DoModalIndirect(const DLGTEMPLATE* dialogTemplate, LPARAM param = 0);
    bool CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM param);
    void EndDialog(int result);
    int RunModalLoop(DWORD flags);

    int GetModalResult() const { return modalResult_; }
    DWORD GetModalFlags() const { return modalFlags_; }

    ZP_DECLARE_MESSAGE_MAP()

private:
    DWORD modalFlags_;
    int modalResult_;
};

// The dialog procedure handed to the system: WM_INITDIALOG and activation
// only; every other message reaches the object through its subclass chain.
INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One queued message through pre-translation, the current dialog's keyboard
// navigation, translation and dispatch.
BOOL PumpMessage(MSG* msg);
// The modeless dialog whose keyboard navigation PumpMessage runs.
void SetCurrentDialog(HWND dialog);

// The window a new popup should be owned by. With topOut, the top-level
// window above it is disabled and returned there when it is enabled and not
// the owner itself (0 otherwise).
HWND GetSafeOwner(HWND parent, HWND* topOut);

// The owner handling of DoModal for windows that run without it (the
// progress dialog): disables the owner and gives it back at the end.
struct ModalOwnerRecord {
    HWND top;
    HWND owner;
    bool ownerWasEnabled;
};
ModalOwnerRecord* BeginModalOwner(HWND* ownerOut);
void EndModalOwner(ModalOwnerRecord* record, HWND window);
