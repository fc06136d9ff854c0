#pragma once
// The input filter of the plain edit controls of the entry dialogs: it lets
// through Chinese text, letters and digits and, with kInputPlainPunctuation,
// a small set of punctuation in its Chinese form; typed, pressed (Enter,
// Ctrl+Enter) or pasted alike, whichever way the paste comes (Ctrl+V,
// Shift+Insert, the context menu, WM_PASTE).

#include <windows.h>

#include <initializer_list>

#include "app/editor/EntryInputFlags.h"
#include "foundation/String.h"

struct SubclassNode;

class InputFilter {
public:
    // Adds the filter to the edit's subclass chain with the flags as its data.
    static bool Attach(HWND edit, EntryInputFlags flags);

    // True when ch is accepted, converted in place. With a window, a
    // Ctrl+Enter (LF) under kInputCtrlEnterPressesOk presses the OK button of
    // the window's parent.
    static bool FilterChar(EntryInputFlags flags, HWND window, wchar_t& ch);
    // Filters pasted text unit by unit; a line break becomes CR LF with
    // kInputEnterBreaksLine and nothing otherwise.
    static void FilterPaste(EntryInputFlags flags, String& text);

    // "，" or ",": what a kInputNamePart field refuses.
    static bool IsJoinComma(wchar_t ch);
    // Whether none of the dialog's name-part edits holds a comma; the first
    // that does gets the focus and a balloon that says so.
    static bool NamePartsAreJoinable(HWND dialog, std::initializer_list<int> editIds);

    static LRESULT WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam);

    // Shared with the entry editor.
    // Sends the parent dialog the command of its OK button.
    static void PressParentOk(HWND window);
    // The WM_GETDLGCODE answer: all keys for an Enter key-down when the flags
    // give Enter a meaning, so that the dialog does not take it.
    static LRESULT DialogCode(EntryInputFlags flags, LPARAM lParam);

    InputFilter() = delete;
};
