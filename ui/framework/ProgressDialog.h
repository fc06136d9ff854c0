#pragma once
// The modeless progress window shown while the family tree loads: a line of
// text, a bar and an optional cancel button. Its owner stays disabled while
// it is shown; the loading code pumps messages and polls IsCancelled.

#include <windows.h>

struct ModalOwnerRecord;

class ProgressDialog {
public:
    enum ControlId { kButtonId = 10, kTextId = 11, kBarId = 12 };

    ProgressDialog();
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // lines: height of the text in lines; width: its width in pixels.
    bool Create(const wchar_t* title, bool cancellable, int lines, int width);
    // printf-style, "%s" is UTF-16.
    void SetText(const wchar_t* format, ...);
    void SetRange(int low, int high);
    void StepIt();
    // Sets the cancelled flag when the dialog can be cancelled, then destroys it.
    void Cancel();
    void Destroy();

    HWND GetHwnd() const { return dialog_; }
    bool IsCancelled() const { return cancelled_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Arrange(int lines, int width);

    HWND dialog_;
    bool cancellable_;
    bool cancelled_;
    ModalOwnerRecord* owner_;
};
