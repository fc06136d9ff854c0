#include "foundation/DllLoader.h"

#include <vector>

bool DllLoader::Load(const char* name) {
    if (!name) return Load(static_cast<const wchar_t*>(nullptr));
    // Library names are ASCII; the wide calls take them unchanged.
    int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    std::vector<wchar_t> wide(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
    return Load(wide.data());
}

bool DllLoader::Load(const wchar_t* name) {
    Free();
    module = nullptr;
    state = 0;
    if (!name) return false;
    module = GetModuleHandleW(name);
    if (module) {
        state = 1;
        return true;
    }
    module = LoadLibraryW(name);
    if (module) {
        state = 2;
        return true;
    }
    return false;
}

bool DllLoader::GetProc(const char* name, FARPROC& out) {
    if (!module) return false;
    out = GetProcAddress(module, name);
    return out != nullptr;
}

void DllLoader::Free() {
    if (module && state == 2) {
        FreeLibrary(module);
        // The handle is dead now; a second Free must not release the library
        // again under another holder.
        module = nullptr;
        state = 0;
    }
}
