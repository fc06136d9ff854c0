#pragma once
// The program's message boxes, captioned with the application name: the
// system's box owned by the safe owner, and the framework's own box with more
// button sets, a countdown, a help button and a check box whose answer is
// remembered per message text under HKCU\Software\<application name>.

#include <windows.h>

// Style bits of ExtMessageBox beyond the standard MB_ ones.
enum ExtMessageBoxStyle : DWORD {
    kExtMbButtonSetMask = 0x0000000F,
    kExtMbIconMask = 0x000000F0,
    kExtMbDefaultMask = 0x00000F00,
    kExtMbSystemModal = 0x00001000,
    kExtMbHelp = 0x00004000,
    kExtMbSetForeground = 0x00010000,
    kExtMbTopmost = 0x00040000,
    kExtMbDontAsk = 0x01000000,      // "不再询问(&D)"
    kExtMbDontRemind = 0x02000000,   // "不再提示(&T)"
    kExtMbDontShow = 0x04000000,     // "不再显示(&S)"
    kExtMbRememberMask = 0x07000000,
    kExtMbYesToAll = 0x08000000,
    kExtMbNoToAll = 0x10000000,
    kExtMbNoBeep = 0x40000000,
    kExtMbCountdownPressed = 0x80000000,
};

// Button sets beyond the standard MB_OK .. MB_RETRYCANCEL (0 to 5).
enum ExtMessageBoxButtons : DWORD {
    kExtMbCancelTryContinue = 6,
    kExtMbContinueAbort = 7,
    kExtMbSkipSkipAllCancel = 8,
    kExtMbIgnoreIgnoreAllCancel = 9,
};

// Answers beyond the standard IDOK .. IDNO.
enum ExtMessageBoxAnswer : DWORD {
    kExtIdTryAgain = 10,
    kExtIdContinue = 11,
    kExtIdSkip = 14,
    kExtIdSkipAll = 15,
    kExtIdIgnoreAll = 16,
    kExtIdYesToAll = 19,
    kExtIdNoToAll = 20,
    kExtIdCustom1 = 23,   // custom buttons are 23 to 26
    kExtIdHelp = 300,
    kExtIdCheckBox = 5555,
    kExtIdIcon = 1000,
    kExtIdText = 1001,
};

struct ExtMessageBoxParams {
    DWORD helpContextId;
    DWORD countdownSeconds;       // 0: none; presses the default button
    DWORD disableSeconds;         // 0: none; buttons are disabled meanwhile
    UINT customIconId;            // 0: the icon of the style
    HMODULE customIconModule;     // 0: the program's module
    const wchar_t* customButtons; // captions separated by "\n", at most 4
    BOOL answerStored;            // with answer: *answer may hold a remembered answer
    DWORD* answer;                // when set, remembered answers go here, not to the registry
};

// The id of the button pressed, with the check box's bit (24, 25 or 26) when it
// was checked and bit 31 when the countdown pressed the button; a remembered
// answer comes back with bits 24 to 26 cleared and without showing anything.
DWORD ExtMessageBox(const wchar_t* text, DWORD style, const ExtMessageBoxParams* params = nullptr);

// MessageBoxW owned by the safe owner, with an icon chosen by the button set
// when the type has none.
int AppMessageBox(const wchar_t* text, UINT type);

// The key under which a text's answer is remembered: the eexec-encrypted
// bytes of the text summed up.
DWORD MessageTextChecksum(const void* bytes, unsigned count);
