/*
 * Builds a small dialog from an in-memory template, sizes it in pixels after creation and tears it
 * down together with its modal owner record. Create begins the owner record and Destroy ends it,
 * so the two must stay paired. The window finds its object through GWLP_USERDATA, set in
 * WM_INITDIALOG, and a click on the button leads to Cancel. dialog_ is null whenever no window
 * exists, and the update methods then do nothing.
 */
#include "ui/framework/ProgressDialog.h"

#include <commctrl.h>

#include <cstdarg>

#include "foundation/String.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/DialogTemplate.h"

ProgressDialog::ProgressDialog() : dialog_(nullptr), cancellable_(false), cancelled_(false), owner_(nullptr) {}

ProgressDialog::~ProgressDialog() {
    Destroy();
}

bool ProgressDialog::Create(const wchar_t* title, bool cancellable, int lines, int width) {
    // One object drives one window at a time; a second Create is refused until Destroy has run.
    if (dialog_ != nullptr) return false;
    cancellable_ = cancellable;
    cancelled_ = false;

    // The 8-unit sizes are placeholders. Arrange replaces them once the window exists and text can
    // be measured.
    DialogTemplate dialogTemplate(title, WS_EX_DLGMODALFRAME, WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION, 0, 0, 8, 8);
    dialogTemplate.AddControlByAtom(0x82, L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0, 8,
                                    8, kTextId);
    dialogTemplate.AddControlByClassName(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 8, 8,
                                         kBarId);
    dialogTemplate.AddControlByAtom(0x80, L" 取消 ",
                                    cancellable ? (WS_CHILD | WS_VISIBLE | WS_TABSTOP)
                                                : (WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP),
                                    0, 0, 0, 8, 8, kButtonId);
    // The bar's class must exist before the template names it.
    InitCommonControlsClasses(ICC_PROGRESS_CLASS);

    HWND owner = nullptr;
    // This supplies the owner window, so it must come before the dialog is created. If creation
    // fails, the record is ended at once.
    owner_ = BeginModalOwner(&owner);
    dialog_ = CreateDialogIndirectParamW(nullptr, dialogTemplate.Get(), owner, &DialogProc,
                                         reinterpret_cast<LPARAM>(this));
    if (dialog_ == nullptr) {
        EndModalOwner(owner_, nullptr);
        owner_ = nullptr;
        return false;
    }

    Arrange(lines, width);
    SendDlgItemMessageW(dialog_, kBarId, PBM_SETSTEP, 1, 0);
    CenterWindow(dialog_);
    // SW_SHOWNA shows the window without activating it; SetActiveWindow below does that once it is
    // laid out and marked for redraw.
    ShowWindow(dialog_, SW_SHOWNA);
    ModifyWindowStyle(dialog_, 0, WS_VISIBLE, 0);
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    SetActiveWindow(dialog_);
    return true;
}

void ProgressDialog::Arrange(int lines, int width) {
    HDC dc = GetDC(dialog_);
    // The text height is measured on one M per line, so lines = 3 measures "M\nM\nM". A count
    // below 1 still gives one line.
    String sample(L"M");
    for (int i = 1; i < lines; ++i) sample += L"\nM";
    RECT text = {0, 0, 0, 0};
    DrawTextW(dc, sample, -1, &text, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
    int textHeight = text.bottom - text.top;
    RECT caption = {0, 0, 0, 0};
    DrawTextW(dc, L"  取消  ", -1, &caption, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
    ReleaseDC(dialog_, dc);

    int buttonWidth = caption.right - caption.left + 4 * GetSystemMetrics(SM_CXEDGE);
    int buttonHeight = caption.bottom - caption.top + 3 * GetSystemMetrics(SM_CYEDGE);
    // Layout in client pixels with 10-pixel margins. With width 300, text height 16 and button
    // height 20, the text spans 10 to 26 and the button 36 to 56, and the client area is 320 by
    // 66. The bar takes the space left of the button.
    RECT textRect = {10, 10, 10 + width, 10 + textHeight};
    RECT buttonRect = {textRect.right - buttonWidth, textRect.bottom + 10, textRect.right,
                       textRect.bottom + 10 + buttonHeight};
    RECT barRect = {textRect.left, buttonRect.top + GetSystemMetrics(SM_CYEDGE), buttonRect.left - 10,
                    buttonRect.bottom - GetSystemMetrics(SM_CYEDGE)};

    RECT window = {0, 0, width + 20, textHeight + 10 + buttonHeight + 20};
    // Turns the client size into a window size for the actual styles. Left and top become
    // negative, which is why the differences are used below.
    AdjustWindowRectEx(&window, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
    RECT current;
    GetWindowRect(dialog_, &current);
    // Only the size matters here, as Create centres the window afterwards. Repainting is also left
    // to Create.
    MoveWindow(dialog_, current.left, current.top, window.right - window.left, window.bottom - window.top, FALSE);
    auto place = [&](int id, const RECT& r) {
        MoveWindow(GetDlgItem(dialog_, id), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    };
    place(kTextId, textRect);
    place(kButtonId, buttonRect);
    place(kBarId, barRect);
}

void ProgressDialog::SetText(const wchar_t* format, ...) {
    // Loading code may go on reporting after the user has cancelled; the call is then ignored.
    if (dialog_ == nullptr || format == nullptr) return;
    String text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    SetDlgItemTextW(dialog_, kTextId, text);
}

void ProgressDialog::SetRange(int low, int high) {
    if (dialog_ != nullptr) SendDlgItemMessageW(dialog_, kBarId, PBM_SETRANGE32, low, high);
}

void ProgressDialog::StepIt() {
    if (dialog_ != nullptr) SendDlgItemMessageW(dialog_, kBarId, PBM_STEPIT, 0, 0);
}

void ProgressDialog::Cancel() {
    // The flag outlives the window, so IsCancelled still answers after Destroy. The next Create
    // resets it.
    if (cancellable_) cancelled_ = true;
    Destroy();
}

void ProgressDialog::Destroy() {
    if (dialog_ == nullptr) return;
    HWND dialog = dialog_;
    // The owner is enabled and activated before the dialog goes. Destroying the dialog while its
    // owner was still disabled would let Windows activate some other window.
    EndModalOwner(owner_, dialog);
    owner_ = nullptr;
    HWND parent = GetParent(dialog);
    if (parent != nullptr) {
        EnableWindow(parent, TRUE);
        if (GetActiveWindow() == dialog) SetActiveWindow(parent);
    }
    // WM_DESTROY arrives during this call and DialogProc clears dialog_ itself, which is why the
    // handle was copied to a local.
    DestroyWindow(dialog);
    dialog_ = nullptr;
}

INT_PTR CALLBACK ProgressDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        break;
    case WM_COMMAND:
        // A value below 0x10000 has a zero high word, which for a button is BN_CLICKED; its other
        // notifications are ignored.
        if (wParam < 0x10000 && LOWORD(wParam) == kButtonId) {
            if (ProgressDialog* self = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)))
                self->Cancel();
        }
        break;
    case WM_DESTROY:
        // The pointer is still zero for messages that come before WM_INITDIALOG. Clearing dialog_
        // keeps later updates from using a dead handle.
        if (ProgressDialog* self = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)))
            self->dialog_ = nullptr;
        break;
    default:
        break;
    }
    return 0;
}
