#pragma once
// Drives the program's windows the way a user would, by messages from outside
// the program's thread: another process (the real program started from a
// fresh folder) or another thread of the test program. It waits by polling
// with a time-out, never by sleeping blindly.

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace guidriver {

const DWORD kTimeoutMs = 20000;

// Polls until the condition holds; false at the time-out.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kTimeoutMs);

// The visible top-level windows of one process (0: of any process) that pass
// the filter, in z-order.
std::vector<HWND> TopLevelWindows(DWORD processId, const std::function<bool(HWND)>& filter);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

// A visible dialog (class "#32770") of the process with that title and, when
// controlId is not 0, with a child of that id; null when there is none yet.
HWND FindDialog(DWORD processId, const std::wstring& title, int controlId = 0);
HWND WaitForDialog(DWORD processId, const std::wstring& title, int controlId = 0, DWORD timeoutMs = kTimeoutMs);

// A visible message box of the process: a dialog with that caption that has
// none of the given control ids (which the program's own dialogs have).
HWND WaitForMessageBox(DWORD processId, const std::wstring& caption, DWORD timeoutMs = kTimeoutMs);
// The texts of the box's static controls, joined by line breaks.
std::wstring MessageBoxText(HWND box);
// Presses a button of a message box (IDOK, IDNO, ...) and waits until it is gone.
bool AnswerMessageBox(HWND box, int buttonId);

// The line (from 0) on which a static control of this process draws each of
// the given characters of its text, as it lays the text out at its present
// size; -1 for one it does not draw. Each character is swapped in turn for
// another of the same width and kind, the control drawn (WM_PRINTCLIENT)
// with each text, and the first row where the pictures differ taken; the
// control's text is put back.
std::vector<int> DrawnLines(HWND control, const std::vector<size_t>& positions);

// The balloon tip shown by the process (its window text is the message).
HWND FindBalloon(DWORD processId);
// The balloon's text once one shows; empty at the time-out.
std::wstring WaitForBalloon(DWORD processId, DWORD timeoutMs = kTimeoutMs);

// The process's open-file dialog once it shows; null at the time-out.
HWND WaitForOpenDialog(DWORD processId, DWORD timeoutMs = kTimeoutMs);
// Opens the folder in the open-file dialog and returns the names its file list
// shows once one of them starts with expected (all it shows at the time-out).
// Only for a dialog of this process: the names are read through its memory.
std::vector<std::wstring> OpenDialogListing(HWND dialog, const std::wstring& folder, const std::wstring& expected);
// Waits for the process's open-file dialog, chooses the file by its full path
// and waits until the dialog has gone; false when no dialog came or it stayed.
bool ChooseFileInOpenDialog(DWORD processId, const std::wstring& path, DWORD timeoutMs = kTimeoutMs);

// Clicks a button without waiting for what the click does (it may open a
// modal dialog that would block a sent message).
void Click(HWND dialog, int buttonId);
// Sends WM_COMMAND for a control straight to the dialog, as a click on an
// enabled button would, whatever the button's state.
void PostCommand(HWND dialog, int controlId, int code = BN_CLICKED);
// Sends WM_COMMAND for a control and returns once its handler has run; only
// for commands that open nothing modal (false when no answer came in time).
bool SendCommand(HWND dialog, int controlId, int code = BN_CLICKED);
// Presses a button of a box and returns once the box is gone and the handler
// that showed it has run to its end or to its next modal window.
bool AnswerAndSettle(HWND box, int buttonId, HWND dialog);
// Returns once the dialog's thread is back in a message loop: the handler it
// was running has ended or opened something modal.
bool Settle(HWND dialog);
void SetText(HWND dialog, int controlId, const std::wstring& text);
std::wstring GetText(HWND dialog, int controlId);
// Types characters one WM_CHAR at a time, through the control's own filters.
void TypeChars(HWND control, const std::wstring& chars);
bool IsEnabled(HWND dialog, int controlId);

// ---- The keyboard, as the user's: SendInput into whatever window has the
// focus, through the program's own message loop and its dialog navigation.
// Presses the held keys, then the key, and releases them in reverse.
void PressKeys(std::initializer_list<WORD> held, WORD key);
// Types text: ASCII letters and digits by their keys (as the keyboard gives
// them, lower case), everything else as Unicode characters.
void TypeKeys(const std::wstring& text);
// The focus of the thread that owns the window.
HWND FocusOf(HWND window);
// Brings the dialog to the front and gives the control the focus with the
// caret at the end of its text; false when that did not happen in time.
bool FocusControl(HWND dialog, int controlId);
// The mouse, as the user's: moves to a point of the window's client area.
void MoveMouseTo(HWND window, POINT client);
// Presses or releases buttons where the mouse is (MOUSEEVENTF_LEFTDOWN ...).
// Every press is a click of its own: one that would come within the
// double-click time of the press before waits that time out. Even in a window
// opened since, it could be taken for a second click: Wine's RichEdit counts
// clicks itself, keyed on its editor's memory, which the editor of the next
// dialog may take over.
void MouseButton(DWORD flags);
// Moves the mouse into the bottom right corner of the screen, away from the
// windows that the tests open.
void ParkMouse();
// Moves to the middle of the window and clicks the right button.
void RightClick(HWND window);
// The same with the left button, once the window's dialog is active; false
// when it did not become active in time.
bool LeftClick(HWND window);
// The popup menu the process shows (the system's or the skin's); null when
// none came in time.
HWND WaitForPopupMenu(DWORD processId, DWORD timeoutMs = kTimeoutMs);

// The clipboard, shared with the program: Unicode text, or nothing.
bool SetClipboardText(const std::wstring& text);
bool ClearClipboard();

// Selects an item (or -1 for none) the way the user's choice does: the
// selection, then CBN_SELENDOK to the parent.
// The items of a list box, in order.
std::vector<std::wstring> ListBoxItems(HWND dialog, int listId);
void SelectComboItem(HWND dialog, int comboId, int index);
std::vector<std::wstring> ComboItems(HWND dialog, int comboId);
int ComboSelection(HWND dialog, int comboId);
LRESULT ComboItemData(HWND dialog, int comboId, int index);
int FindComboItem(HWND dialog, int comboId, const std::wstring& text);

// ---- Tree views. Items are read through memory of the tree's own process,
// so another process's tree reads as well as one of this process.
struct TreeItem {
    HTREEITEM handle;
    int level;  // 0 at the top level
    std::wstring text;
    UINT state;
    LPARAM data;
};
// Every item in pre-order, collapsed ones included.
std::vector<TreeItem> TreeItems(HWND tree);
// The first item (pre-order) whose text starts with the prefix; null when none.
HTREEITEM FindTreeItem(HWND tree, const std::wstring& prefix);
HTREEITEM TreeSelection(HWND tree);
void SelectTreeItem(HWND tree, HTREEITEM item);
// The character format of [start, end) of a RichEdit of any process, as
// EM_GETCHARFORMAT gives it for that selection; the selection is given back.
bool RichEditFormat(HWND richEdit, int start, int end, CHARFORMAT2W& format);
// The caret of the window's thread in screen coordinates; false when the
// thread shows none.
bool CaretRect(HWND window, RECT& rect);
// Bytes at an address of the window's process (an item's data, say).
bool ReadWindowProcessMemory(HWND window, LPARAM address, void* out, size_t size);

// Copies the window's pixels from the screen into a 24-bit BMP file and
// returns them, rows top-down, BGR; empty when the copy failed.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgr;
    const unsigned char* At(int x, int y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
};
Pixels Screenshot(HWND window, const std::wstring& bmpPath);

// The real program, copied into a fresh folder of its own so that it lists
// and creates data files there; killed and removed at the end.
class ProgramRun {
public:
    // programPath: the built .exe; it is copied under its own name, or under
    // copyName when one is given.
    explicit ProgramRun(const std::wstring& programPath, const std::wstring& copyName = L"");
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The program's folder, with a final backslash.
    const std::wstring& Folder() const { return folder_; }
    std::wstring PathOf(const std::wstring& name) const { return folder_ + name; }
    const std::wstring& ExePath() const { return exePath_; }

    // Starts one more instance; its process id, 0 on failure.
    DWORD Start();
    // The exit code once the instance ended; false at the time-out.
    bool WaitForExit(DWORD processId, DWORD timeoutMs, DWORD* exitCode);
    bool IsRunning(DWORD processId) const;
    void KillAll();

private:
    std::wstring folder_;
    std::wstring exePath_;
    std::vector<PROCESS_INFORMATION> processes_;
};

}  // namespace guidriver
