#pragma once
// What the input filters of the entry dialogs let through and how they turn
// it into the forms of the printed book. One 32-bit word per control, kept as
// the data of the filter's subclass node so that the dialogs' check boxes can
// toggle single bits while the user types.

typedef unsigned EntryInputFlags;

enum : EntryInputFlags {
    // ASCII punctuation becomes its Chinese (full-width) form; without it such
    // punctuation is refused.
    kInputChinesePunctuation = 0x01,
    // With kInputDigitsToChinese: keep Arabic digits (full-width digits still
    // become ASCII).
    kInputKeepArabicDigits = 0x02,
    // Allow \ / | (and the full-width ／ ｜ as their ASCII forms).
    kInputAllowSlashes = 0x04,
    // Enter inserts a line break.
    kInputEnterBreaksLine = 0x08,
    // Ctrl+Enter presses the parent dialog's OK button.
    kInputCtrlEnterPressesOk = 0x10,
    // Keep the ASCII space (otherwise it becomes U+3000).
    kInputKeepAsciiSpace = 0x20,
    // 录入时数字转汉字: digits become Chinese numerals, "." becomes "。", and
    // month and day numbers of pasted text become Chinese.
    kInputDigitsToChinese = 0x40,
    // Enter inserts the book's line mark ※.
    kInputEnterInsertsMark = 0x80,
    // 录入时不允许录入空格.
    kInputRefuseSpaces = 0x100,
    // Plain edits only: one of the name parts that are stored joined by "，"
    // (谱名, 父名及关系, 实名 of the lineage-limited builds). A comma would
    // shift the parts, so "，" and "," are refused; any other character is
    // kept as it comes.
    kInputNamePart = 0x200,
    // A field of a stored lineage name: the delimiters that enclose its
    // fields are refused (the plain punctuation keeps < and > elsewhere).
    kInputLineageField = 0x400,
    // Plain edits only: a small set of punctuation, ASCII forms made Chinese.
    kInputPlainPunctuation = 0x20000000,
};

// The words the dialogs give their controls.
const EntryInputFlags kEntryTextFlags = 0x95;      // the genealogy-text RichEdits
const EntryInputFlags kPlainFieldFlags = 0x20000000;
const EntryInputFlags kNamePartFlags = kInputNamePart;

// Letters that both filters let through as they are.
inline bool IsAsciiLetter(wchar_t ch) {
    return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z');
}
inline bool IsFullWidthLetter(wchar_t ch) {
    return (ch >= 0xFF21 && ch <= 0xFF3A) || (ch >= 0xFF41 && ch <= 0xFF5A);
}
inline bool IsFullWidthDigit(wchar_t ch) {
    return ch >= 0xFF10 && ch <= 0xFF19;
}
