#pragma once
// The stored text of a lineage (世系) name: the name the tree shows, then nine
// fields for the typeset book, each enclosed in its own pair of delimiters.

#include "foundation/String.h"

class LineageName {
public:
    // f1 is the shown name; f2 to f10 are enclosed, in the stored order
    // f2 [f3] {f5} <f6> f7 ‘f8’ f9 f10 and last TAB f4 LF.
    static String Join(const String& f1, const String& f2, const String& f3, const String& f4,
                       const String& f5, const String& f6, const String& f7, const String& f8,
                       const String& f9, const String& f10);
    // The shown name: the text without its enclosed parts.
    static String StripMarkup(const String& text);
    // A unit that opens or closes a field: a field holding one would split
    // the stored name where the user did not mean it to.
    static bool IsDelimiter(wchar_t unit);
};
