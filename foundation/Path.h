#pragma once
// File, path and module helpers.

#include "foundation/String.h"

// The program file's path: the whole path when full, else only its file name.
String GetModulePath(bool full);
