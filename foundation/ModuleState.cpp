#include "foundation/ModuleState.h"

HMODULE GetModuleInstance() {
    // The allocation base of an address inside this image is the image itself,
    // whether the code is linked into the program or into a DLL.
    static HMODULE instance = [] {
        MEMORY_BASIC_INFORMATION info = {};
        static const int marker = 0;
        if (VirtualQuery(&marker, &info, sizeof(info)) == 0) return GetModuleHandleW(nullptr);
        return static_cast<HMODULE>(info.AllocationBase);
    }();
    return instance;
}
