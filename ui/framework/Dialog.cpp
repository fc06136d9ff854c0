/*
 * Creates dialogs from templates and runs them modally with a message loop written here. DoModal
 * finds the template, and DoModalIndirect disables the owner, creates the window, runs the loop
 * and then restores the owner. The modal flags and modalResult_ connect the parts: EndDialog
 * records a result and clears a flag, and the loop tests that flag after each message it handles.
 * PumpMessage passes a message to the pre-translation step, then to the current dialog noted by
 * DialogProc on activation, and dispatches it if neither took it. BeginModalOwner and
 * EndModalOwner give the same owner handling to other windows.
 */
#include "ui/framework/Dialog.h"

#include "foundation/ModuleState.h"
#include "ui/framework/Controls.h"

namespace {

// The system's timer message (caret blink), posted like WM_TIMER.
const UINT kSysTimer = 0x0118;

// The style word of a classic or an extended template.
DWORD TemplateStyle(const DLGTEMPLATE* dialogTemplate) {
    const WORD* words = reinterpret_cast<const WORD*>(dialogTemplate);
    // A classic template begins with its 32-bit style, an extended one with version 1 and the
    // marker 0xFFFF.
    if (words[0] == 1 && words[1] == 0xFFFF) {
        // DLGTEMPLATEEX: dlgVer, signature, helpID, exStyle, style.
        const BYTE* bytes = reinterpret_cast<const BYTE*>(dialogTemplate);
        DWORD style;
        // Two WORDs and two DWORDs precede the style, 2 + 2 + 4 + 4 = 12 bytes.
        CopyMemory(&style, bytes + 12, sizeof(style));
        return style;
    }
    return dialogTemplate->style;
}

}  // namespace

ZP_BEGIN_MESSAGE_MAP(Dialog, Window)
    ZP_ON_COMMAND(IDOK, OnOK)
    ZP_ON_COMMAND(IDCANCEL, OnCancel)
ZP_END_MESSAGE_MAP()

Dialog::Dialog() : modalFlags_(0), modalResult_(0) {}

Dialog::~Dialog() = default;

BOOL Dialog::OnInitDialog() {
    return TRUE;
}

BOOL Dialog::HandleInitDialog(LPARAM) {
    return OnInitDialog();
}

void Dialog::OnOK() {
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

int Dialog::DoModal(UINT resourceId, LPARAM param) {
    HMODULE module = GetModuleInstance();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(5));
    if (resource == nullptr) return -1;
    HGLOBAL loaded = LoadResource(module, resource);
    if (loaded == nullptr) return -1;
    const DLGTEMPLATE* dialogTemplate = static_cast<const DLGTEMPLATE*>(LockResource(loaded));
    if (dialogTemplate == nullptr) return -1;
    // The template pointer must stay valid for the whole call, because its style is read again
    // after the window exists; the resource is released only afterwards.
    int result = DoModalIndirect(dialogTemplate, param);
    FreeResource(loaded);
    return result;
}

int Dialog::DoModalIndirect(const DLGTEMPLATE* dialogTemplate, LPARAM param) {
    HWND top = nullptr;
    HWND owner = GetSafeOwner(nullptr, &top);
    bool ownerDisabled = false;
    if (owner != nullptr && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }

    // Both fields are set before creation because OnInitDialog may already call EndDialog. With
    // EndDialog(7) there, the flags drop from 0x10 to 0, the loop is skipped and 7 is returned. If
    // creation fails, -1 remains.
    modalResult_ = -1;
    modalFlags_ = kContinueModal;
    // A dialog that ended itself during WM_INITDIALOG never enters the loop.
    if (CreateIndirect(dialogTemplate, owner, param) && (modalFlags_ & kContinueModal)) {
        DWORD flags = (TemplateStyle(dialogTemplate) & DS_NOIDLEMSG)
                          ? (kLoopNoIdleMessage | kLoopShowWhenIdle)
                          : kLoopShowWhenIdle;
        RunModalLoop(flags);
    }

    // The owner is enabled before the dialog goes, so that activation returns to it.
    if (ownerDisabled) EnableWindow(owner, TRUE);
    if (owner != nullptr && GetActiveWindow() == GetHwnd()) SetActiveWindow(owner);
    DestroyWindow();
    // GetSafeOwner disabled this window and reported it, so it is enabled again here. It may have
    // been destroyed while the dialog ran, hence the IsWindow test.
    if (top != nullptr && IsWindow(top)) EnableWindow(top, TRUE);
    return modalResult_;
}

bool Dialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM param) {
    // WM_INITDIALOG arrives before the create call returns, and DialogProc then looks the object
    // up by its handle, so the link between them cannot wait for the return value.
    CbtHook::Install(this, false);
    HWND window = CreateDialogIndirectParamW(GetModuleInstance(), dialogTemplate, parent,
                                             &DialogProc, param);
    CbtHook::Remove();
    return window != nullptr;
}

void Dialog::EndDialog(int result) {
    // A modal dialog is only marked as ended and hidden; DoModalIndirect destroys it once the
    // owner is enabled. Inside the loop the flags go from 0x18 to 0x08, so a second call replaces
    // the result but posts nothing more. Without either flag the window is destroyed at once and
    // the result is dropped.
    if (modalFlags_ & (kContinueModal | kInModalLoop)) {
        modalResult_ = result;
        if (modalFlags_ & kContinueModal) {
            modalFlags_ &= ~kContinueModal;
            // Wakes the loop, which may be waiting in GetMessageW.
            PostMessageW(GetHwnd(), WM_NULL, 0, 0);
        }
        if (GetHwnd() != nullptr)
            SetWindowPos(GetHwnd(), nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    } else {
        DestroyWindow();
    }
}

int Dialog::RunModalLoop(DWORD flags) {
    HWND dialog = GetHwnd();
    bool showWhenIdle =
        (flags & kLoopShowWhenIdle) && !(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_VISIBLE);
    bool idle = true;
    HWND parent = GetParent(dialog);
    POINT lastMousePoint = {0, 0};
    UINT lastMouseMessage = 0;
    modalFlags_ |= kContinueModal | kInModalLoop;

    // The loop reads into a message of its own. The thread's current message
    // belongs to the window procedures, which set it for each message they
    // handle: a control asked for its dialog code must find in lParam the key
    // this loop is pumping, not its own WM_GETDLGCODE, and the handler that
    // started this loop still reads its own message when we return.
    MSG msg = {};
    MSG peeked;

    for (;;) {
        // Idle work runs only when the queue is empty, and once per idle period: the flag is
        // cleared below until a message that counts as activity sets it again.
        if (idle && !PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showWhenIdle) {
                ShowWindow(dialog, SW_SHOWNORMAL);
                UpdateWindow(dialog);
                showWhenIdle = false;
            }
            if (!(flags & kLoopNoIdleMessage) && parent != nullptr)
                SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            idle = false;
        }

        do {
            if (!GetMessageW(&msg, nullptr, 0, 0)) {
                // Leave the quit message for the enclosing loop too.
                PostQuitMessage(0);
                modalFlags_ = 0;
                return -1;
            }
            // WM_KICKIDLE is not dispatched; it only sets idle again further down.
            if (msg.message != WM_KICKIDLE) PumpMessage(&msg);

            // Shows the dialog even if the queue has not yet run empty, so a steady flow of
            // messages cannot keep it hidden.
            if (showWhenIdle && (msg.message == WM_SYSKEYDOWN || msg.message == kSysTimer)) {
                ShowWindow(dialog, SW_SHOWNORMAL);
                UpdateWindow(dialog);
                showWhenIdle = false;
            }
            if (!(modalFlags_ & kContinueModal)) {
                modalFlags_ &= ~(kContinueModal | kInModalLoop);
                return modalResult_;
            }
            if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
                // A mouse move counts as activity only if the message or position changed. Two
                // moves at (10, 20) set idle once; a third at (11, 20) sets it again.
                if (msg.message != lastMouseMessage || msg.pt.x != lastMousePoint.x ||
                    msg.pt.y != lastMousePoint.y) {
                    lastMouseMessage = msg.message;
                    lastMousePoint = msg.pt;
                    idle = true;
                }
            } else if (msg.message != WM_PAINT && msg.message != kSysTimer) {
                idle = true;
            }
        } while (PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL Dialog::PreTranslateMessage(MSG* msg) {
    Window::PreTranslateMessage(msg);
    HWND dialog = GetHwnd();
    // A multi-line edit would swallow the Escape key.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_CANCEL) &&
        (GetWindowLongPtrW(msg->hwnd, GWL_STYLE) & ES_MULTILINE) && IsWindowClass(msg->hwnd, L"Edit")) {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // With a disabled Cancel button the key is not turned into a command here and goes on to
        // IsDialogMessageW.
        if (cancel == nullptr || IsWindowEnabled(cancel)) {
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
    }
    // IsDialogMessageW dispatches what it handles, so TRUE tells the caller not to dispatch again.
    // The mouse range ends before the wheel messages, which take the normal path.
    if ((msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
        (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MBUTTONDBLCLK))
        return IsDialogMessageW(dialog, msg);
    return FALSE;
}

// ---------------------------------------------------------------- free functions

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        SetCurrentDialog(LOWORD(wParam) == WA_INACTIVE ? nullptr : window);
        return 0;
    case WM_INITDIALOG: {
        Dialog* dialog = dynamic_cast<Dialog*>(Window::FromHandlePermanent(window));
        // Returning nonzero lets the system set the default focus; a handler that sets the focus
        // itself returns FALSE.
        if (dialog == nullptr) return 1;
        return dialog->HandleInitDialog(lParam);
    }
    default:
        return 0;
    }
}

BOOL PumpMessage(MSG* msg) {
    ModuleState* state = GetModuleState();
    if (state != nullptr) {
        if (state->PreTranslateMessage(msg)) return TRUE;
        if (state->currentDialog != nullptr && IsDialogMessageW(state->currentDialog, msg))
            return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

void SetCurrentDialog(HWND dialog) {
    if (ModuleState* state = GetModuleState()) state->currentDialog = dialog;
}

HWND GetSafeOwner(HWND parent, HWND* topOut) {
    HWND window = parent != nullptr ? parent : GetMainWindow();
    // A popup cannot be owned by a child window.
    while (window != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        window = GetParent(window);
    HWND top = window;
    // For a popup GetParent gives the owner, so this climbs the ownership chain to its top.
    for (HWND next = top != nullptr ? GetParent(top) : nullptr; next != nullptr; next = GetParent(top))
        top = next;
    // With no parent given, a dialog opened over another popup is owned by that popup. If main
    // window M is disabled under dialog A, the owner becomes A and topOut receives null, since M
    // was already disabled.
    if (parent == nullptr && window != nullptr) window = GetLastActivePopup(window);
    if (topOut != nullptr) {
        if (top != nullptr && IsWindowEnabled(top) && top != window) {
            EnableWindow(top, FALSE);
            *topOut = top;
        } else {
            *topOut = nullptr;
        }
    }
    return window;
}

ModalOwnerRecord* BeginModalOwner(HWND* ownerOut) {
    // The caller holds this record and must pass it to EndModalOwner exactly once, which restores
    // the windows and deletes it.
    ModalOwnerRecord* record = new ModalOwnerRecord{nullptr, nullptr, false};
    record->owner = GetSafeOwner(nullptr, &record->top);
    if (record->owner != nullptr && IsWindowEnabled(record->owner)) {
        EnableWindow(record->owner, FALSE);
        record->ownerWasEnabled = true;
    }
    if (ownerOut != nullptr) *ownerOut = record->owner;
    return record;
}

void EndModalOwner(ModalOwnerRecord* record, HWND window) {
    if (record == nullptr) return;
    if (record->ownerWasEnabled && IsWindow(record->owner)) EnableWindow(record->owner, TRUE);
    // The window must still exist and be active here for activation to be handed over, so call
    // this before destroying it.
    if (record->owner != nullptr && window != nullptr && GetActiveWindow() == window)
        SetActiveWindow(record->owner);
    if (record->top != nullptr && IsWindow(record->top)) EnableWindow(record->top, TRUE);
    delete record;
}
