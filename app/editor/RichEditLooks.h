#pragma once
// The colour, strikeout and underline of every character of a RichEdit, read
// in one pass from the RTF the editor writes of itself. Asking the editor
// range by range costs a selection and a query per range, which on a long
// text full of marks takes longer than the check; the editor's own RTF gives
// all of them at once.
//
// The reader follows the RTF the editors write for plain formatted text:
// text in the document's code page, \u escapes, paragraph and line breaks,
// tabs and the special characters. A text holding anything else (a table, an
// embedded object or picture, a field) is refused, as is one whose characters
// do not add up to the editor's own count; the caller then asks the editor
// range by range.

#include <windows.h>

#include <string>
#include <vector>

struct LookRun {
    int start;
    int end;
    COLORREF colour;  // CLR_INVALID: the automatic colour
    DWORD effects;    // CFE_STRIKEOUT, CFE_UNDERLINE
};

class RichEditLooks {
public:
    // The looks of the editor's `length` characters as consecutive runs;
    // false when its RTF cannot be followed to that length.
    static bool Read(HWND richEdit, int length, std::vector<LookRun>& runs);
    // The same from RTF text.
    static bool Parse(const std::string& rtf, int length, std::vector<LookRun>& runs);

    RichEditLooks() = delete;
};
