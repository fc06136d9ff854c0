/*
 * Shows the parser's error text in a warning box.
 */
#include "genealogy/text/EntryParser.h"

#include "ui/framework/MessageBox.h"

void EntryParser::ReportError() const {
    const wchar_t* text = ErrorText();
    // Null and empty text both mean no box.
    if (text == nullptr || *text == 0) return;
    ExtMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
