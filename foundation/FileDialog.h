#pragma once
// The open and save dialogs. They start in the folder that the shell last
// remembered ("LastVisitedFolder") and remember the chosen folder there.

#include <windows.h>

#include "foundation/String.h"

// Filters are written with "|" between the parts, as in
// "BMP 位图|*.bmp|JPEG 图像|*.jpeg;*.jpg||".
const int kFileDialogPathSize = 256;

// An open dialog for an existing file; the chosen path, or empty on cancel.
String PromptFileName(HWND owner, const wchar_t* filter, const wchar_t* title);

// path: kFileDialogPathSize units, the initial file name on entry and the
// chosen path on return. title null: "打开" or "另存为". False on cancel.
bool RunFileDialog(HWND owner, const wchar_t* filter, DWORD flags, const wchar_t* defaultExtension, bool save,
                   wchar_t* path, const wchar_t* title);
