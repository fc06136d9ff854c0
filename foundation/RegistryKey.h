#pragma once
// One registry key, named by a root and a subkey path, holding DWORD values.
// Every read or write opens and closes the key; the object holds no handle.

#include <windows.h>

#include "foundation/String.h"

class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(HKEY root, const wchar_t* subkey);

    // False for a null root. A predefined root without a subkey names
    // Software\<application name>.
    bool Init(HKEY root, const wchar_t* subkey);

    // The value, or the default when the key or value is missing or the value
    // is larger than 4 bytes; a shorter value is zero-extended.
    DWORD ReadDword(const wchar_t* name, DWORD defaultValue) const;
    // Creates the key when it is missing; true when the value was written.
    bool WriteDword(const wchar_t* name, DWORD value) const;

    HKEY root = nullptr;
    String subkey;
};
