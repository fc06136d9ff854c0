/*
 * Starts a copy of a program and works its windows as a user would, then reads back text, items,
 * pixels and memory for a test to check. The finders filter visible top-level windows through
 * TopLevelWindows, and the waiting ones repeat that inside WaitUntil until a match turns up or the
 * time runs out. Actions travel as window messages, sent with a time limit or posted when the
 * caller must not wait for the handler, or as SendInput events, which go to whatever has the focus
 * or lies under the pointer, so those must be set first. Structures that Windows does not marshal
 * between processes pass through a RemoteBlock in the target. ProgramRun owns the copied
 * executable, its folder and the handles of the processes it started.
 */
#include "app/GuiDriver.h"

#include <dlgs.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "support/TestSupport.h"

namespace guidriver {

namespace {

const DWORD kPollMs = 20;
// A message sent to the program answers within this time or the test fails
// at its next check rather than hanging.
const UINT kSendTimeoutMs = 5000;

// A timeout or a failed send comes back as -1, the same value as CB_ERR and LB_ERR. Callers that
// test for a length above 0 or loop up to a count therefore treat a silent window like an empty
// one.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
        return -1;
    return static_cast<LRESULT>(result);
}

// The filter is only borrowed: EnumWindows returns after its last callback, so the pointer need
// not outlive that call.
struct EnumState {
    DWORD processId;
    const std::function<bool(HWND)>* filter;
    std::vector<HWND> found;
};

// Returns TRUE on every path, because FALSE would end the enumeration and lose the windows still
// to come.
BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
    EnumState* state = reinterpret_cast<EnumState*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Process id 0 stands for windows of any process.
    if (state->processId != 0 && owner != state->processId) return TRUE;
    if ((*state->filter)(window)) state->found.push_back(window);
    return TRUE;
}

// The path must end in a backslash, since names are appended to it directly. Failures are not
// reported; the destructor of ProgramRun checks whether the folder is gone and calls again.
void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            // In a do-while loop, continue jumps to the condition, so FindNextFileW still advances
            // past these two entries. Recursing into them would never end.
            if (name == L"." || name == L"..") continue;
            std::wstring full = folder + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolder(full + L"\\");
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &data));
        // An open search handle keeps the directory in use, so it is closed before the removal
        // below.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

// The condition is tested before the clock, so a timeout of 0 still gives it one try. The call can
// overrun its limit by one sleep plus the time the condition itself takes, which may be seconds if
// it sends messages to a busy window.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(kPollMs);
    }
}

std::vector<HWND> TopLevelWindows(DWORD processId, const std::function<bool(HWND)>& filter) {
    EnumState state{processId, &filter, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

// Gives an empty string when the window has no text or does not answer.
std::wstring WindowText(HWND window) {
    // WM_GETTEXT is marshalled between processes; GetWindowTextW would not
    // ask another process's window.
    LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return std::wstring();
    // The extra unit holds the terminator, which WM_GETTEXT leaves out of its count: for "Open"
    // the length is 4, the buffer 5 and the count 4. The announced length may exceed what is
    // copied, so the string is cut to the count actually returned.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT got = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// The buffer starts zeroed, so a window that is already gone gives an empty name, which matches no
// class.
std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// A control id tells apart dialogs that share a title; 0 leaves that test out. With several
// matches the first one enumerated is returned.
HWND FindDialog(DWORD processId, const std::wstring& title, int controlId) {
    std::vector<HWND> found = TopLevelWindows(processId, [&](HWND window) {
        // The class is compared first, so that only dialogs are sent the messages WindowText needs
        // and an unrelated hung window costs no timeout.
        return ClassName(window) == L"#32770" && WindowText(window) == title &&
               (controlId == 0 || GetDlgItem(window, controlId) != nullptr);
    });
    return found.empty() ? nullptr : found.front();
}

namespace {

// What a process shows when the dialog a test waits for never came: whether
// it still runs, and its top-level windows, so that a failure says more
// than a null handle.
std::wstring DescribeProcess(DWORD processId) {
    std::wstring text = L"process " + std::to_wstring(processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    DWORD code = 0;
    if (process == nullptr) {
        // The error code is read before any other system call can replace it.
        text += L" cannot be opened (error " + std::to_wstring(GetLastError()) + L")";
    } else if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
        text += L" ended with code " + std::to_wstring(code);
    } else {
        text += L" is running";
    }
    if (process != nullptr) CloseHandle(process);
    text += L"; its windows:";
    for (HWND window : TopLevelWindows(processId, [](HWND) { return true; }))
        text += L" [" + ClassName(window) + L" \"" + WindowText(window) + L"\"" +
                (IsWindowVisible(window) ? L"" : L" hidden") + L"]";
    return text;
}

}  // namespace

// On a timeout this returns null and writes the state of the process to stderr, which the other
// waiting functions do not do.
HWND WaitForDialog(DWORD processId, const std::wstring& title, int controlId, DWORD timeoutMs) {
    HWND dialog = nullptr;
    // The lambda stores each poll's result in the outer variable, so after a timeout it holds the
    // null of the last try.
    if (!WaitUntil([&] { return (dialog = FindDialog(processId, title, controlId)) != nullptr; }, timeoutMs)) {
        const std::wstring why = L"no dialog \"" + title + L"\" within " + std::to_wstring(timeoutMs) + L" ms: " +
                                 DescribeProcess(processId);
        std::fprintf(stderr, "%s\n", testsupport::Utf8(why.c_str()).c_str());
    }
    return dialog;
}

// Message boxes and ordinary dialogs share the class #32770 and may share a caption, so a box is
// told by having no edit or combo box among its direct children. Returns null when the time runs
// out.
HWND WaitForMessageBox(DWORD processId, const std::wstring& caption, DWORD timeoutMs) {
    HWND box = nullptr;
    WaitUntil(
        [&] {
            std::vector<HWND> found = TopLevelWindows(processId, [&](HWND window) {
                // The program's own dialogs all have an edit or a combo box.
                return ClassName(window) == L"#32770" && WindowText(window) == caption &&
                       FindWindowExW(window, nullptr, L"ComboBox", nullptr) == nullptr &&
                       FindWindowExW(window, nullptr, L"Edit", nullptr) == nullptr;
            });
            box = found.empty() ? nullptr : found.front();
            return box != nullptr;
        },
        timeoutMs);
    return box;
}

// Joins the box's static controls with line breaks. Those without text are passed over, as a
// control that only shows an icon would otherwise add an empty line.
std::wstring MessageBoxText(HWND box) {
    std::wstring text;
    for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child;
         child = FindWindowExW(box, child, L"Static", nullptr)) {
        std::wstring part = WindowText(child);
        if (part.empty()) continue;
        if (!text.empty()) text += L"\n";
        text += part;
    }
    return text;
}

// The command is posted, so the call does not block if the program's next step opens another
// window. A hidden box counts as closed here; AnswerAndSettle waits until it is destroyed.
bool AnswerMessageBox(HWND box, int buttonId) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, buttonId)));
    return WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
}

namespace {

// A character to swap for `c` that the font draws as wide, of the same kind
// (a digit for a digit, an ideograph for an ideograph), so that the line
// breaks stay where they were; 0 when there is none.
wchar_t SameWidthStandIn(HDC dc, wchar_t c) {
    // Whatever is not a digit is tried against the ideographs, so a Latin letter narrower than
    // they are finds no match and gives 0. The control's font must already be selected into the
    // device context, or the widths compared are those of another font.
    const bool digit = c >= L'0' && c <= L'9';
    const wchar_t* candidates = digit ? L"0123456789" : L"件个项处条人字";
    SIZE own = {};
    if (!GetTextExtentPoint32W(dc, &c, 1, &own)) return 0;
    for (const wchar_t* p = candidates; *p; ++p) {
        SIZE other = {};
        // The character itself is passed over: it has the right width, but swapping it in would
        // change no pixel.
        if (*p != c && GetTextExtentPoint32W(dc, p, 1, &other) && other.cx == own.cx) return *p;
    }
    return 0;
}

}  // namespace

std::vector<int> DrawnLines(HWND control, const std::vector<size_t>& positions) {
    std::vector<int> lines(positions.size(), -1);
    RECT client = {};
    GetClientRect(control, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return lines;
    const std::wstring text = WindowText(control);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row y at y
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        DeleteDC(memory);
        return lines;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // GDI handles are private to a process, so both this font and the device context passed below
    // call for a control in the caller's own process.
    HGDIOBJ oldFont = SelectObject(memory, reinterpret_cast<HFONT>(Send(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(memory, &metrics);
    const size_t pixelCount = static_cast<size_t>(width) * height;
    auto draw = [&](const std::wstring& shown) {
        // The control's real text is replaced for each drawing and put back once all positions are
        // done.
        Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        const unsigned* pixels = static_cast<const unsigned*>(bits);
        // The bitmap is reused, so it is wiped to one colour first; pixels the control leaves
        // undrawn would otherwise carry over from the previous drawing and hide or fake a
        // difference.
        std::fill(static_cast<unsigned*>(bits), static_cast<unsigned*>(bits) + pixelCount, 0xFFFFFFFFu);
        Send(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
        // GDI may batch its drawing, so the bits are read only after a flush.
        GdiFlush();
        return std::vector<unsigned>(pixels, pixels + pixelCount);
    };
    const std::vector<unsigned> original = draw(text);
    for (size_t i = 0; i < positions.size(); ++i) {
        // The height test also guards the division below when the font metrics could not be read.
        if (positions[i] >= text.size() || metrics.tmHeight <= 0) continue;
        const wchar_t standIn = SameWidthStandIn(memory, text[positions[i]]);
        if (standIn == 0) continue;
        std::wstring swapped = text;
        swapped[positions[i]] = standIn;
        const std::vector<unsigned> changed = draw(swapped);
        for (size_t p = 0; p < pixelCount; ++p) {
            if (changed[p] == original[p]) continue;
            lines[i] = static_cast<int>(p / static_cast<size_t>(width)) / metrics.tmHeight;
            break;
        }
    }
    Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A bitmap still selected into a device context cannot be deleted, so the old objects go back
    // first. The font belongs to the control and is not deleted.
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return lines;
}

HWND FindBalloon(DWORD processId) {
    std::vector<HWND> found = TopLevelWindows(
        processId, [](HWND window) { return ClassName(window) == L"ORBLIB_BALLOONMSG_TIP_CLASS"; });
    return found.empty() ? nullptr : found.front();
}

// A balloon counts only once it has text, so one caught before its text is set is polled again. An
// empty result therefore means that the time ran out.
std::wstring WaitForBalloon(DWORD processId, DWORD timeoutMs) {
    std::wstring text;
    WaitUntil(
        [&] {
            HWND balloon = FindBalloon(processId);
            if (!balloon) return false;
            text = WindowText(balloon);
            return !text.empty();
        },
        timeoutMs);
    return text;
}

namespace {

// The file-name box of the explorer-style dialog is a combo box (cmb13) in
// newer templates and an edit (edt1) in older ones.
HWND FileNameBox(HWND dialog) {
    HWND box = GetDlgItem(dialog, cmb13);
    return box ? box : GetDlgItem(dialog, edt1);
}

// Types the path into the file-name box and presses Open.
void EnterPath(HWND dialog, const std::wstring& path) {
    // The text is sent and the button posted: the path is in the box before the command is
    // handled, and the caller is not held while the dialog acts on it.
    Send(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

}  // namespace

// The dialog is known by its file-name box and not by its title, which is not looked at.
HWND WaitForOpenDialog(DWORD processId, DWORD timeoutMs) {
    HWND dialog = nullptr;
    WaitUntil(
        [&] {
            std::vector<HWND> found = TopLevelWindows(processId, [&](HWND window) {
                return ClassName(window) == L"#32770" && FileNameBox(window) != nullptr;
            });
            dialog = found.empty() ? nullptr : found.front();
            return dialog != nullptr;
        },
        timeoutMs);
    return dialog;
}

// True means that the dialog closed or was hidden, not that the program has finished with the
// file. A path the dialog refuses leaves it open and ends in false. The time limit applies to each
// of the two waits, so the whole call may take twice as long.
bool ChooseFileInOpenDialog(DWORD processId, const std::wstring& path, DWORD timeoutMs) {
    HWND dialog = WaitForOpenDialog(processId, timeoutMs);
    if (!dialog) return false;
    EnterPath(dialog, path);
    return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, timeoutMs);
}

// Entering a folder makes the dialog go there instead of closing. The list is then polled until an
// item begins with the expected text, so "report" is satisfied by "report.txt" and by a bare
// "report" when extensions are hidden. On a timeout the last listing read is returned, so the
// caller has to look for the item itself.
std::vector<std::wstring> OpenDialogListing(HWND dialog, const std::wstring& folder, const std::wstring& expected) {
    EnterPath(dialog, folder);
    HWND list = nullptr;
    auto items = [&] {
        std::vector<std::wstring> names;
        // The view is looked up again on each poll, because a change of folder can replace it and
        // leave an old handle dead.
        HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
        list = view ? FindWindowExW(view, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
        if (!list) return names;
        const int count = static_cast<int>(Send(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[MAX_PATH] = {};
            LVITEMW item = {};
            item.iSubItem = 0;
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            // The item structure is not marshalled between processes, so its pointers hold only
            // for a dialog in the caller's own process.
            Send(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
            names.push_back(text);
        }
        return names;
    };
    std::vector<std::wstring> names;
    WaitUntil([&] {
        names = items();
        for (const std::wstring& name : names) {
            if (name.compare(0, expected.size(), expected) == 0) return true;
        }
        return false;
    });
    return names;
}

// Posted, so this returns before the button's handler has run, and a handler that opens a modal
// dialog does not block the test.
void Click(HWND dialog, int buttonId) {
    PostMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

// Gives the dialog the notification a control would send, without waiting for it to be handled.
void PostCommand(HWND dialog, int controlId, int code) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(controlId, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, controlId)));
}

// Unlike PostCommand, this returns only when the handler has finished. False means that no answer
// came in time, as when the handler opens a modal box and stays in it; the handler's own result is
// dropped.
bool SendCommand(HWND dialog, int controlId, int code) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(controlId, code),
                               reinterpret_cast<LPARAM>(GetDlgItem(dialog, controlId)), SMTO_NORMAL, kSendTimeoutMs,
                               &result) != 0;
}

// The result speaks only for the box: true means it was destroyed, whatever the dialog then
// answered.
bool AnswerAndSettle(HWND box, int buttonId, HWND dialog) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, buttonId)));
    // A hidden box may still run its loop, which would answer the message
    // below before the handler goes on; a destroyed one has returned.
    if (!WaitUntil([&] { return !IsWindow(box); })) return false;
    // The dialog itself may have ended with the answer.
    Settle(dialog);
    return true;
}

// WM_NULL does nothing, but a window of another thread answers it only when that thread next takes
// messages, so an answer shows that the handler it was busy with has returned or runs a message
// loop of its own. Sent messages are served ahead of posted ones, so posted commands may still be
// waiting.
bool Settle(HWND dialog) {
    return Send(dialog, WM_NULL, 0, 0) != -1;
}

void SetText(HWND dialog, int controlId, const std::wstring& text) {
    Send(GetDlgItem(dialog, controlId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring GetText(HWND dialog, int controlId) {
    return WindowText(GetDlgItem(dialog, controlId));
}

// The characters go straight to the control and need neither the focus nor the foreground. Each is
// handled, or times out, before the next is sent.
void TypeChars(HWND control, const std::wstring& chars) {
    for (wchar_t ch : chars) Send(control, WM_CHAR, ch, 1);
}

bool IsEnabled(HWND dialog, int controlId) {
    return IsWindowEnabled(GetDlgItem(dialog, controlId)) != FALSE;
}

namespace {

// A normal key is given by its virtual-key code. With KEYEVENTF_UNICODE that code must be 0 and
// the scan field carries a UTF-16 unit instead.
INPUT KeyInput(WORD vk, WORD scan, DWORD flags) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    return input;
}

}  // namespace

// Holds the given keys down in order, strikes the key and lets go in reverse. For Ctrl and Shift
// with S the events are Ctrl down, Shift down, S down, S up, Shift up, Ctrl up. They go in with
// one SendInput call, so no other input can fall between them, and they reach whichever window has
// the focus.
void PressKeys(std::initializer_list<WORD> held, WORD key) {
    std::vector<INPUT> inputs;
    for (WORD vk : held) inputs.push_back(KeyInput(vk, 0, 0));
    inputs.push_back(KeyInput(key, 0, 0));
    inputs.push_back(KeyInput(key, 0, KEYEVENTF_KEYUP));
    // Stepping back before each use starts at the last held key and does nothing for an empty
    // list.
    for (auto vk = held.end(); vk != held.begin();) inputs.push_back(KeyInput(*--vk, 0, KEYEVENTF_KEYUP));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void TypeKeys(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t ch : text) {
        if ((ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9')) {
            // Virtual-key codes of letters equal their capitals in ASCII, and those of digits
            // equal the digits: 'b' becomes 'B', 66, and '7' stays 55. Capitals and other
            // characters take the Unicode branch, which needs no Shift.
            const WORD vk = static_cast<WORD>(ch >= L'a' ? ch - L'a' + 'A' : ch);
            inputs.push_back(KeyInput(vk, 0, 0));
            inputs.push_back(KeyInput(vk, 0, KEYEVENTF_KEYUP));
        } else {
            inputs.push_back(KeyInput(0, ch, KEYEVENTF_UNICODE));
            inputs.push_back(KeyInput(0, ch, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
        }
    }
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// GetFocus would tell only of the calling thread, so the state is asked of the thread that owns
// the window. Null means that this thread has no focus window or could not be asked.
HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

namespace {

void MoveMouseToScreen(POINT screen) {
    // SendInput's absolute coordinates run 0-65535 over the primary screen;
    // rounded up so that the system's rounding down lands on the pixel.
    auto normalise = [](LONG value, int size) { return static_cast<LONG>((value * 65536LL + size - 1) / size); };
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // On a screen 1920 wide, x = 1 becomes 67455 / 1920 = 35, which maps back to 35 * 1920 / 65536
    // = 1. Rounded down it would be 34, which maps back to 0, one pixel to the left.
    input.mi.dx = normalise(screen.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = normalise(screen.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
}

// The tick count just after the last press went in; 0 before the first.
std::atomic<ULONGLONG> g_lastPress{0};

// Moves the mouse to the middle of the window and presses and releases a
// button there.
void ClickMiddle(HWND window, DWORD down, DWORD up) {
    // Button events carry no position and act where the pointer is, so the move comes first.
    // Whatever window lies on top at that point receives the click.
    RECT rect = {};
    GetWindowRect(window, &rect);
    MoveMouseToScreen(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    MouseButton(down);
    MouseButton(up);
}

HWND ActiveOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndActive : nullptr;
}

}  // namespace

// The point is given in client coordinates and passed by value, so the caller's copy keeps them.
void MoveMouseTo(HWND window, POINT client) {
    ClientToScreen(window, &client);
    MoveMouseToScreen(client);
}

// Only presses are held back; a release goes in at once, so a press and its release stay together
// as one click.
void MouseButton(DWORD flags) {
    const DWORD presses = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_MIDDLEDOWN;
    if (flags & presses) {
        // A press pairs with the one before when their message times lie less
        // than the double-click time apart; the times are the tick counts at
        // which the presses went in, so this one goes in only once that time
        // has passed since the last had gone in (a tick more for rounding).
        const ULONGLONG free = g_lastPress + GetDoubleClickTime() + 1;
        // With a double-click time of 500 ms and the last press at tick 10000, this waits for tick
        // 10501. Before the first press there is nothing to pair with, so no wait is needed.
        if (g_lastPress != 0) WaitUntil([&] { return GetTickCount64() >= free; });
    }
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(INPUT));
    // Read after the press went in, so the stored time is not earlier than the press and the next
    // wait cannot come out too short.
    if (flags & presses) g_lastPress = GetTickCount64();
}

void ParkMouse() {
    // The last pixel is one less than the size: 1919, 1079 on a screen of 1920 by 1080.
    MoveMouseToScreen(POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1});
}

// Does not bring the window to the front or wait for it, as LeftClick does, so the caller must
// have it uncovered already.
void RightClick(HWND window) {
    ClickMiddle(window, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}

bool LeftClick(HWND window) {
    // A click that comes while the window is still being activated (just
    // after a message box over it closed) is lost under Wine.
    HWND root = GetAncestor(window, GA_ROOT);
    // Activation may be refused or take effect later, so the request alone proves nothing and the
    // state is polled below.
    SetForegroundWindow(root);
    // Both must hold: the window is in the foreground for the system and active for its own
    // thread. If that does not happen within five seconds, no click is made.
    if (!WaitUntil([&] { return GetForegroundWindow() == root && ActiveOf(root) == root; }, 5000)) return false;
    ClickMiddle(window, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    return true;
}

HWND WaitForPopupMenu(DWORD processId, DWORD timeoutMs) {
    HWND menu = nullptr;
    WaitUntil(
        [&] {
            std::vector<HWND> found = TopLevelWindows(processId, [](HWND window) {
                const std::wstring name = ClassName(window);
                // The first is the system's class for menu windows; the second covers menus shown
                // in a window class of their own.
                return name == L"#32768" || name == L"KZSkinPopupMenu";
            });
            menu = found.empty() ? nullptr : found.front();
            return menu != nullptr;
        },
        timeoutMs);
    return menu;
}

bool SetClipboardText(const std::wstring& text) {
    // Fails while another window or program holds the clipboard open; there is no retry here.
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // CF_UNICODETEXT must end in a zero unit, so it is counted too: two characters take 6 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // Once this succeeds the system owns the memory, so it must not be freed here.
    const bool done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return done;
}

bool ClearClipboard() {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    CloseClipboard();
    return true;
}

// Brings the dialog to the front, moves its focus to the control and puts the caret after the
// text. Returns false if the focus has not arrived within five seconds.
bool FocusControl(HWND dialog, int controlId) {
    HWND control = GetDlgItem(dialog, controlId);
    SetForegroundWindow(dialog);
    // With TRUE the first parameter is the control's handle. The dialog moves the focus in its own
    // thread, where SetFocus from this one would not reach, and keeps its default button in step.
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (!WaitUntil([&] { return GetForegroundWindow() == dialog && FocusOf(dialog) == control; }, 5000)) return false;
    const LRESULT length = Send(control, WM_GETTEXTLENGTH, 0, 0);
    // A dialog selects the whole text of an edit it moves to, and typing would then replace it. An
    // empty selection at the end, 5 to 5 for five characters, makes typed text append.
    Send(control, EM_SETSEL, static_cast<WPARAM>(length), length);
    return true;
}

void SelectComboItem(HWND dialog, int comboId, int index) {
    HWND combo = GetDlgItem(dialog, comboId);
    // CB_SETCURSEL changes the selection without notifying the dialog, so the notification is sent
    // by hand afterwards. A handler that waits for CBN_SELCHANGE is not reached.
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Send(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

namespace {

// A list box and a combo box give their items by the same three messages
// under different names.
std::vector<std::wstring> ItemTexts(HWND control, UINT countMessage, UINT lengthMessage, UINT textMessage) {
    // An item that cannot be read is kept as an empty string, so the position in the result stays
    // the index in the control. FindComboItem relies on this. A control that does not answer gives
    // a count of -1 and so no items.
    std::vector<std::wstring> items;
    LRESULT count = Send(control, countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = Send(control, lengthMessage, static_cast<WPARAM>(i), 0);
        // The buffer has at least one unit, as even an empty item is written with its terminator.
        std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
        LRESULT got = Send(control, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        items.push_back(text);
    }
    return items;
}

}  // namespace

std::vector<std::wstring> ListBoxItems(HWND dialog, int listId) {
    return ItemTexts(GetDlgItem(dialog, listId), LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

std::vector<std::wstring> ComboItems(HWND dialog, int comboId) {
    return ItemTexts(GetDlgItem(dialog, comboId), CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

// Gives -1 when nothing is selected and also when the combo box does not answer.
int ComboSelection(HWND dialog, int comboId) {
    return static_cast<int>(Send(GetDlgItem(dialog, comboId), CB_GETCURSEL, 0, 0));
}

LRESULT ComboItemData(HWND dialog, int comboId, int index) {
    return Send(GetDlgItem(dialog, comboId), CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

// Compares the whole text with case, and gives the first of equal items or -1.
int FindComboItem(HWND dialog, int comboId, const std::wstring& text) {
    std::vector<std::wstring> items = ComboItems(dialog, comboId);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// A block of memory in the process of a window, for messages that carry
// pointers: they are valid only in the window's own process.
class RemoteBlock {
public:
    // Failure to open the process or to allocate does not throw but leaves the address null, so
    // Valid must be checked before the block is used.
    RemoteBlock(HWND window, size_t size) : size_(size) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBlock() {
        // The block is freed through the process handle, so this comes before the handle is
        // closed. MEM_RELEASE demands a size of 0 and frees the whole allocation.
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    // A copy would free the same block and close the same handle a second time.
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;

    bool Valid() const { return address_ != nullptr; }
    // The result is an address in the other process: it may go into messages and to Read and
    // Write, but must not be dereferenced here.
    char* At(size_t offset) const { return static_cast<char*>(address_) + offset; }
    // A partial transfer counts as failure. The caller keeps offset and count within the size it
    // asked for.
    bool Write(size_t offset, const void* bytes, size_t count) const {
        SIZE_T done = 0;
        return WriteProcessMemory(process_, At(offset), bytes, count, &done) && done == count;
    }
    bool Read(size_t offset, void* bytes, size_t count) const {
        SIZE_T done = 0;
        return ReadProcessMemory(process_, At(offset), bytes, count, &done) && done == count;
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    size_t size_;
};

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

// Walks the tree depth first, each parent before its children, with roots at level 0; collapsed
// branches are included. One remote block serves all items, with the query at its start and the
// text behind it. The query has the caller's layout, so both processes must be of the same
// bitness. An item that cannot be read is still listed, with empty text.
std::vector<TreeItem> TreeItems(HWND tree) {
    std::vector<TreeItem> items;
    const size_t textUnits = 512;
    RemoteBlock block(tree, sizeof(TVITEMW) + textUnits * sizeof(wchar_t));
    if (!block.Valid()) return items;
    int level = 0;
    for (HTREEITEM item = NextItem(tree, nullptr, TVGN_ROOT); item != nullptr;) {
        TVITEMW query = {};
        query.mask = TVIF_TEXT | TVIF_STATE | TVIF_PARAM | TVIF_HANDLE;
        query.hItem = item;
        query.stateMask = 0xFFFF;
        // The tree writes the text in its own process, so this has to be an address in the remote
        // block and not in the local string.
        query.pszText = reinterpret_cast<wchar_t*>(block.At(sizeof(TVITEMW)));
        query.cchTextMax = static_cast<int>(textUnits);
        std::wstring text(textUnits, L'\0');
        if (block.Write(0, &query, sizeof(query)) &&
            Send(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.At(0))) &&
            block.Read(0, &query, sizeof(query)) && block.Read(sizeof(TVITEMW), &text[0], textUnits * sizeof(wchar_t))) {
            // The whole buffer is copied back, so the string is cut at the terminator, and at the
            // buffer's end if there is none.
            text.resize(wcsnlen(text.c_str(), textUnits));
        } else {
            text.clear();
        }
        items.push_back({item, level, text, query.state, query.lParam});
        HTREEITEM next = NextItem(tree, item, TVGN_CHILD);
        if (next != nullptr) {
            ++level;
        } else {
            // Without a child, the walk climbs until an item has a next sibling, one level less
            // for each step up. For root A with child B, followed by root C: B has no sibling, the
            // level drops from 1 to 0, and A's sibling C comes next. After the last root there is
            // no parent left, next stays null and the outer loop ends.
            for (HTREEITEM up = item; up != nullptr && next == nullptr; up = NextItem(tree, up, TVGN_PARENT)) {
                next = NextItem(tree, up, TVGN_NEXT);
                if (next == nullptr) --level;
            }
        }
        item = next;
    }
    return items;
}

// Returns the first match in the order of the walk, so a parent comes before its children; an
// empty prefix matches the first item.
HTREEITEM FindTreeItem(HWND tree, const std::wstring& prefix) {
    for (const TreeItem& item : TreeItems(tree)) {
        if (item.text.compare(0, prefix.size(), prefix) == 0) return item.handle;
    }
    return nullptr;
}

HTREEITEM TreeSelection(HWND tree) {
    return NextItem(tree, nullptr, TVGN_CARET);
}

void SelectTreeItem(HWND tree, HTREEITEM item) {
    Send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// Rich edit reports the format of the selection only, so the wanted range is selected for a moment
// and the old selection is put back. The remote block holds the old range, the wanted range and
// the format one after another, at offsets 0, 8 and 16.
bool RichEditFormat(HWND richEdit, int start, int end, CHARFORMAT2W& format) {
    RemoteBlock block(richEdit, 2 * sizeof(CHARRANGE) + sizeof(CHARFORMAT2W));
    if (!block.Valid()) return false;
    const size_t wanted = sizeof(CHARRANGE), formatAt = 2 * sizeof(CHARRANGE);
    const CHARRANGE range = {start, end};
    CHARFORMAT2W empty = {};
    // The control tells the version of the structure by this size, so it must be in the remote
    // copy before the format is asked for.
    empty.cbSize = sizeof(empty);
    if (!block.Write(wanted, &range, sizeof(range)) || !block.Write(formatAt, &empty, sizeof(empty))) return false;
    Send(richEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(block.At(0)));
    Send(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(block.At(wanted)));
    Send(richEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(block.At(formatAt)));
    Send(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(block.At(0)));
    return block.Read(formatAt, &format, sizeof(format));
}

bool CaretRect(HWND window, RECT& rect) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndCaret) return false;
    rect = info.rcCaret;
    // The caret's rectangle is in client coordinates of the window that owns the caret, which need
    // not be the one passed in. Mapping it as two points turns both corners into screen
    // coordinates.
    MapWindowPoints(info.hwndCaret, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

// The address is one in the window's process, not in the caller's. Reading fewer bytes than asked
// for counts as failure, and the output may then be partly filled.
bool ReadWindowProcessMemory(HWND window, LPARAM address, void* out, size_t size) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, processId);
    if (!process) return false;
    SIZE_T done = 0;
    const bool read = ReadProcessMemory(process, reinterpret_cast<const void*>(address), out, size, &done) && done == size;
    CloseHandle(process);
    return read;
}

// Copies from the screen and not from the window, so anything lying over the window is in the
// picture. The result stays empty if the window is gone, has no area or cannot be copied.
Pixels Screenshot(HWND window, const std::wstring& bmpPath) {
    Pixels pixels;
    RECT rect;
    if (!GetWindowRect(window, &rect)) return pixels;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return pixels;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of a bitmap are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes
    // 16.
    const int stride = (width * 3 + 3) & ~3;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride) * height;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
        GdiFlush();
        SelectObject(memory, old);
    }
    if (copied) {
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        // The pixels follow the two headers directly, 14 + 40 = 54 bytes into the file.
        file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        file.bfSize = file.bfOffBits + info.bmiHeader.biSizeImage;
        HANDLE out = CreateFileW(bmpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // If the file cannot be created, the pixels are still returned.
        if (out != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            WriteFile(out, &file, sizeof(file), &done, nullptr);
            WriteFile(out, &info.bmiHeader, sizeof(BITMAPINFOHEADER), &done, nullptr);
            WriteFile(out, bits, info.bmiHeader.biSizeImage, &done, nullptr);
            CloseHandle(out);
        }
        pixels.width = width;
        pixels.height = height;
        pixels.bgr.resize(static_cast<size_t>(width) * height * 3);
        const unsigned char* source = static_cast<const unsigned char*>(bits);
        for (int y = 0; y < height; ++y) {
            // The bitmap stores its bottom row first, while the result starts at the top: with a
            // height of 3, row 0 is read from stored row 2. Only width * 3 bytes are copied, which
            // drops the padding.
            const unsigned char* row = source + static_cast<size_t>(height - 1 - y) * stride;
            std::copy(row, row + width * 3, pixels.bgr.begin() + static_cast<size_t>(y) * width * 3);
        }
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

ProgramRun::ProgramRun(const std::wstring& programPath, const std::wstring& copyName) {
    static LONG counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes that run side by side apart, and the counter separates
    // the runs within one process. The trailing backslash is needed by RemoveFolder and by the
    // paths built from this.
    folder_ = std::wstring(temp) + L"zupu-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(InterlockedIncrement(&counter)) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    size_t slash = programPath.find_last_of(L"\\/");
    // A given copy name wins; otherwise the copy keeps the program's file name, which is the whole
    // path when it has no slash.
    exePath_ = folder_ + (!copyName.empty()                   ? copyName
                          : slash == std::wstring::npos ? programPath
                                                        : programPath.substr(slash + 1));
    // A failed copy is not reported here; it shows when Start returns 0.
    CopyFileW(programPath.c_str(), exePath_.c_str(), FALSE);
}

ProgramRun::~ProgramRun() {
    // Windows does not delete the file of a running program, so the processes must end before the
    // folder can go.
    KillAll();
    // A file the killed program held may stay locked for a moment.
    WaitUntil(
        [&] {
            RemoveFolder(folder_);
            return GetFileAttributesW(folder_.c_str()) == INVALID_FILE_ATTRIBUTES;
        },
        5000);
}

DWORD ProgramRun::Start() {
    // CreateProcessW may write into the command line, so it needs a buffer of its own. The quotes
    // keep a path with spaces together as one argument.
    std::wstring commandLine = L"\"" + exePath_ + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exePath_.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.c_str(), &startup, &process)) {
        return 0;
    }
    // The handles stay open until KillAll, and an open process handle keeps Windows from giving
    // the id to another process. The lookups by id below depend on this.
    processes_.push_back(process);
    return process.dwProcessId;
}

// Knows only the processes this object started and has not yet cleared; another id gives false,
// just as a timeout does. The exit code is written only when the process has ended.
bool ProgramRun::WaitForExit(DWORD processId, DWORD timeoutMs, DWORD* exitCode) {
    for (const PROCESS_INFORMATION& process : processes_) {
        if (process.dwProcessId != processId) continue;
        if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
        if (exitCode) GetExitCodeProcess(process.hProcess, exitCode);
        return true;
    }
    return false;
}

bool ProgramRun::IsRunning(DWORD processId) const {
    for (const PROCESS_INFORMATION& process : processes_) {
        // A wait of 0 only asks for the state: a process handle is signalled once the process has
        // ended, so a timeout means it still runs.
        if (process.dwProcessId == processId) return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    }
    return false;
}

void ProgramRun::KillAll() {
    for (const PROCESS_INFORMATION& process : processes_) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            // TerminateProcess returns before the process is gone, and its files stay in use until
            // then.
            WaitForSingleObject(process.hProcess, 10000);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Emptying the list keeps a second call, such as the destructor's after an explicit one, from
    // closing the handles again. From here on IsRunning and WaitForExit give false for the old
    // ids.
    processes_.clear();
}

}  // namespace guidriver
