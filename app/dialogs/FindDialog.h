#pragma once
// Finds a name in the owner's tree or list. The owner does each search step:
// it answers kFindNextMessage (wParam: the position to search after, lParam:
// the text) with the position found or its own "no match" value.

#include <windows.h>

#include "foundation/String.h"
#include "ui/framework/Dialog.h"

class FindDialog : public Dialog {
public:
    static const UINT kFindNextMessage = WM_APP + 1;

    // Positions are the owner's: tree items or list indexes.
    FindDialog(HWND owner, LPARAM start, LPARAM restart, LRESULT notFound);
    ~FindDialog() override;

    BOOL OnInitDialog() override;

    ZP_DECLARE_MESSAGE_MAP()

    // The text searched last in this process; shown when the dialog opens.
    static String& LastText();

    int found;
    LPARAM current;    // the next search starts after it
    LPARAM restart;    // a search from the beginning starts after it
    LRESULT notFound;
    HWND owner;

protected:
    void OnTextChange();
    void OnFind();

private:
    LRESULT AskOwner(LPARAM after, const String& text) const;
};
