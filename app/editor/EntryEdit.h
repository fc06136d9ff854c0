#pragma once
// The RichEdit of a person's genealogy text: typed, pasted, dropped and
// input-method text is turned into the book's forms (EntryInputFlags),
// Ctrl+Enter presses the dialog's OK button, and a selected dating phrase
// shows its Gregorian year in a balloon. EntryEditMenu is the editor's own
// right-button menu. Both live on the window's subclass chain with their
// flags as node data.

#include <windows.h>
#include <imm.h>
#include <objidl.h>

#include "app/editor/EntryInputFlags.h"
#include "foundation/String.h"

struct SubclassNode;

class EntryEdit {
public:
    // Default format (宋体 16 pt bold, GB2312), EN_CHANGE notifications, no
    // sizing frame, no dual-font switching, and the right-button menu with
    // menuFlags (the flags its 粘贴 converts with; 0: none).
    static void Setup(HWND richEdit, EntryInputFlags menuFlags);
    static bool Attach(HWND richEdit, EntryInputFlags flags);
    // The editor's node on the window's chain; its data word is the flags.
    static SubclassNode* FromWindow(HWND window);
    static EntryInputFlags GetFlags(HWND window);
    // Flips bits of the editor's flags (the dialogs' check boxes toggle
    // kInputDigitsToChinese and kInputRefuseSpaces); false without an editor.
    static bool ToggleFlags(HWND window, EntryInputFlags bits);

    // True when ch is accepted, converted in place; see InputFilter::FilterChar
    // for the window.
    static bool ConvertChar(HWND window, EntryInputFlags flags, wchar_t& ch);
    // What the editor would import on its own (a drop, or a paste that reached
    // the control), as its OLE callback is asked for it: text is converted
    // with the editor's flags and put in place of the selection (S_FALSE: the
    // editor imports nothing itself), or left to the editor as plain text when
    // it is already in the book's forms (S_OK); anything but text is refused.
    // With really false only whether it would be taken.
    static HRESULT ImportData(HWND window, IDataObject* data, CLIPFORMAT* format, BOOL really);
    // Pasted or composed text: month and day numbers first (kInputDigitsToChinese),
    // then unit by unit; a line break becomes CR LF (kInputEnterBreaksLine), ※
    // (kInputEnterInsertsMark) or nothing.
    static void ConvertText(EntryInputFlags flags, String& text);
    // Whether a composition result goes through ConvertText: only when it
    // ends in a character that the input method may have left unconverted.
    static bool ImeResultNeedsConversion(const String& text);
    // The input method's string (GCS_RESULTSTR ...); false when there is none.
    static bool GetImeResultString(HIMC context, DWORD which, String& text);
    // The Gregorian year of the selected dating phrase, in a balloon under
    // the selection; nothing when there is no selection or no date in it.
    static void ShowEraTooltip(HWND window);
    // The balloon's text for a selected phrase; empty when none shows.
    static String EraTooltipText(const wchar_t* phrase);

    static LRESULT WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam);

    EntryEdit() = delete;
};

class EntryEditMenu {
public:
    enum Command : UINT {
        kCut = 1000,
        kCopy = 1001,
        kPaste = 1002,
        kDelete = 1003,
        kSelectAll = 1004,
        kDeleteAll = 1005,
    };

    // The menu as it stands for the editor's selection, text and clipboard.
    static HMENU BuildMenu(HWND window);
    static void RunCommand(HWND window, EntryInputFlags menuFlags, UINT command);
    // Where a menu asked for from the keyboard opens: under the caret, in
    // screen coordinates, kept within the editor's text.
    static POINT KeyboardMenuPoint(HWND window);
    // Focuses the editor, pops the menu up at the screen point and runs the
    // chosen command.
    static void ShowMenu(HWND window, EntryInputFlags menuFlags, POINT screen);

    static LRESULT WindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam);

    EntryEditMenu() = delete;
};
