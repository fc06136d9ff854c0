/*
 * Reads and writes DWORD values under the root and subkey path that Init stores; both calls work
 * from those two fields, so a default-constructed object needs Init first.
 */
#include "foundation/RegistryKey.h"

#include "foundation/ModuleState.h"

namespace {

// The predefined roots are sign-extended 32-bit values: on 64-bit Windows
// HKEY_CURRENT_USER is 0xFFFFFFFF80000001, so the range is compared in the
// handles' own width.
bool IsPredefinedRoot(HKEY root) {
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(root);
    return value >= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) &&
           value <= reinterpret_cast<ULONG_PTR>(HKEY_DYN_DATA);
}

}  // namespace

RegistryKey::RegistryKey(HKEY root, const wchar_t* subkey) {
    if (root) Init(root, subkey);
}

bool RegistryKey::Init(HKEY root, const wchar_t* subkey) {
    // Returns before either field changes, so an earlier target stays in place.
    if (!root) return false;
    this->root = root;
    // An empty path under an ordinary open key stays empty and names that key itself.
    if (IsPredefinedRoot(root) && (!subkey || !*subkey))
        this->subkey = String(L"Software\\") + GetAppName();
    else
        this->subkey = subkey ? subkey : L"";
    return true;
}

DWORD RegistryKey::ReadDword(const wchar_t* name, DWORD defaultValue) const {
    HKEY key;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return defaultValue;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type is not requested, so data of any registry type passes if it fits in four bytes.
    LONG result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : defaultValue;
}

bool RegistryKey::WriteDword(const wchar_t* name, DWORD value) const {
    HKEY key;
    // Class label for a newly created key, not the value's type; an array because the parameter is
    // a non-const pointer.
    wchar_t keyClass[] = L"REG_DWORD";
    if (RegCreateKeyExW(root, subkey, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
