#pragma once
// File, path and module helpers.

#include <windows.h>

#include "foundation/String.h"

// Maps a whole file for reading; null for a missing or empty file. The view
// keeps the data alive until UnmapFile. The path is used as given.
const void* MapFileReadOnly(const wchar_t* path, DWORD* size = nullptr);
void UnmapFile(const void* view);

// True when the file can be opened for reading. A path without a drive or a
// share is taken relative to the program's folder.
bool FileExists(const wchar_t* path);

// The program file's path: the whole path when full, else only its file name.
String GetModulePath(bool full);

// Resolves a path against the program's folder: x.ZP and sub/x.ZP lie in it,
// each leading ..\ climbs one folder. Paths with a drive or a share, and paths
// that climb above the folder's root, come back unchanged.
String MakeFullPath(const wchar_t* path);

// MAKELONG(minor, major) of a system library's DllGetVersion; 0 without one.
DWORD GetDllVersion(const wchar_t* library);
