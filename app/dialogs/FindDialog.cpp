/*
 * Runs a search whose steps the owner window answers, and remembers where the next one starts. A
 * hit becomes the new current position and turns the button into "继续查找"; editing the text turns it
 * back. After a miss the user may start over from the restart position.
 */
#include "app/dialogs/FindDialog.h"

#include "resources/ResourceIds.h"

ZP_BEGIN_MESSAGE_MAP(FindDialog, Dialog)
    ZP_ON_CONTROL(EN_CHANGE, IDC_FIND_TEXT, OnTextChange)
    ZP_ON_COMMAND(IDC_FIND_NEXT, OnFind)
ZP_END_MESSAGE_MAP()

FindDialog::FindDialog(HWND ownerWindow, LPARAM start, LPARAM restartPosition, LRESULT notFoundAnswer)
    : found(0), current(start), restart(restartPosition), notFound(notFoundAnswer), owner(ownerWindow) {}

FindDialog::~FindDialog() = default;

String& FindDialog::LastText() {
    static String text;
    return text;
}

BOOL FindDialog::OnInitDialog() {
    found = 0;
    ::SetDlgItemTextW(GetHwnd(), IDC_FIND_TEXT, LastText());
    ::EnableWindow(::GetDlgItem(GetHwnd(), IDC_FIND_NEXT), LastText().IsEmpty() ? FALSE : TRUE);
    return TRUE;
}

void FindDialog::OnTextChange() {
    const bool hasText = ::GetWindowTextLengthW(::GetDlgItem(GetHwnd(), IDC_FIND_TEXT)) > 0;
    ::EnableWindow(::GetDlgItem(GetHwnd(), IDC_FIND_NEXT), hasText ? TRUE : FALSE);
    if (found) {
        found = 0;
        ::SetDlgItemTextW(GetHwnd(), IDC_FIND_NEXT, L"查找");
    }
}

void FindDialog::OnFind() {
    const String text = GetDlgItemText(IDC_FIND_TEXT);
    LastText() = text;
    LRESULT result = AskOwner(current, text);
    LRESULT previous = -1;
    // Runs at most twice, since a second miss finds current equal to restart and ends. If 5 is the
    // only match and the search starts after 5, the first step misses, the restart finds 5 again,
    // and result equals previous.
    while (result == notFound) {
        if (current == restart) {
            MessageBox(L"要查找的内容未找到！", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (MessageBox(L"要查找的内容未找到！需要从头部开始重新查找吗？", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        previous = current;
        current = restart;
        result = AskOwner(restart, text);
    }
    found = 1;
    current = result;
    if (result != previous) {
        ::SetDlgItemTextW(GetHwnd(), IDC_FIND_NEXT, L"继续查找");
    } else {
        // The only match is the one the search started from.
        MessageBox(L"在其它位置未找到！", MB_OK | MB_ICONEXCLAMATION);
    }
}

// SendMessageW returns only after the owner has answered, so the text pointer stays valid for the
// whole step.
LRESULT FindDialog::AskOwner(LPARAM after, const String& text) const {
    return ::SendMessageW(owner, kFindNextMessage, static_cast<WPARAM>(after),
                          reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
}
