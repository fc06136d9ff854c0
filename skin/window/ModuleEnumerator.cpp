/*
 * Walks the modules of a process and finds one module's base and size through either of two
 * interchangeable back ends. ModuleEnumerator picks the back end once, at construction, and
 * forwards to it; when there is none, its calls answer null or false. Both back ends look up their
 * system functions by name and test the pointers before use. A walk starts with First, which takes
 * a fresh list, and goes on with Next until null. GetModuleInfo opens its own handle or snapshot,
 * so it can be called in the middle of a walk.
 */
#include "skin/window/ModuleEnumerator.h"

#include <cstdlib>
#include <cstring>

namespace {

const DWORD kProcessAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

// A null module and a missing export both give null, so one pointer test before the call covers
// both cases.
template <class F>
F Resolve(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Closes the process on every return path of the methods below; the handle is null when
// OpenProcess fails, so they test it first.
struct ProcessHandle {
    explicit ProcessHandle(DWORD processId) : handle(OpenProcess(kProcessAccess, FALSE, processId)) {}
    ~ProcessHandle() {
        if (handle) CloseHandle(handle);
    }
    HANDLE handle;
};

}  // namespace

ModuleEnumSupport::ModuleEnumSupport() : psapi_(LoadLibraryA("PSAPI.DLL")), available_(false) {
    if (psapi_) {
        available_ = true;
    } else {
        // KERNEL32 is mapped into every Win32 process, so the plain handle lookup is enough and
        // takes no reference that would have to be freed.
        HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        available_ = kernel && GetProcAddress(kernel, "CreateToolhelp32Snapshot");
    }
}

const ModuleEnumSupport& ModuleEnumSupport::Instance() {
    static const ModuleEnumSupport instance;
    return instance;
}

PsapiModuleEnum::PsapiModuleEnum(DWORD processId, HMODULE psapi) : ModuleEnumApi(processId) {
    enumProcessModules_ = Resolve<EnumProcessModulesFn>(psapi, "EnumProcessModules");
    getModuleInformation_ = Resolve<GetModuleInformationFn>(psapi, "GetModuleInformation");
}

PsapiModuleEnum::~PsapiModuleEnum() { free(modules_); }

HMODULE PsapiModuleEnum::First() {
    // Dropping the old list first lets First be called again to restart the walk, and leaves Next
    // answering null if anything below fails.
    free(modules_);
    modules_ = nullptr;
    count_ = index_ = 0;
    if (!enumProcessModules_) return nullptr;
    ProcessHandle process(processId_);
    if (!process.handle) return nullptr;
    // The first call offers room for one handle only to learn the full size: it succeeds with a
    // short buffer and reports the bytes needed.
    HMODULE one = nullptr;
    DWORD needed = 0;
    if (!enumProcessModules_(process.handle, &one, sizeof(one), &needed) || needed == 0) return nullptr;
    // The size is in bytes, not handles: with 8-byte handles, 5 modules need 40 bytes and the
    // count below is 40 / 8 = 5. If the second call reports 48, the smaller 40 is used, so the
    // count never passes the buffer.
    modules_ = static_cast<HMODULE*>(calloc(needed, 1));
    if (!modules_) return nullptr;
    DWORD filled = 0;
    if (!enumProcessModules_(process.handle, modules_, needed, &filled)) {
        free(modules_);
        modules_ = nullptr;
        return nullptr;
    }
    // A module loaded between the two calls is not in the buffer; one
    // unloaded leaves zeroed slots, which end the walk early.
    count_ = (filled < needed ? filled : needed) / sizeof(HMODULE);
    return count_ ? modules_[0] : nullptr;
}

HMODULE PsapiModuleEnum::Next() {
    // With 3 modules the index goes 0, 1, 2; then 2 + 1 >= 3 parks it at 3, and further calls keep
    // answering null.
    if (!modules_ || index_ + 1 >= count_) {
        index_ = count_;
        return nullptr;
    }
    return modules_[++index_];
}

bool PsapiModuleEnum::GetModuleInfo(HMODULE module, MODULEINFO& info) {
    if (!getModuleInformation_) return false;
    ProcessHandle process(processId_);
    if (!process.handle) return false;
    return getModuleInformation_(process.handle, module, &info, sizeof(info)) != FALSE;
}

ToolhelpModuleEnum::ToolhelpModuleEnum(DWORD processId) : ModuleEnumApi(processId) {
    HMODULE kernel = GetModuleHandleA("KERNEL32");
    createSnapshot_ = Resolve<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    module32First_ = Resolve<Module32Fn>(kernel, "Module32FirstW");
    module32Next_ = Resolve<Module32Fn>(kernel, "Module32NextW");
    memset(&entry_, 0, sizeof(entry_));
    entry_.dwSize = sizeof(entry_);
}

ToolhelpModuleEnum::~ToolhelpModuleEnum() { CloseSnapshot(); }

void ToolhelpModuleEnum::CloseSnapshot() {
    if (snapshot_ != INVALID_HANDLE_VALUE) CloseHandle(snapshot_);
    // The reset makes a second call harmless. The mark is INVALID_HANDLE_VALUE, not null, because
    // that is what a failed snapshot returns.
    snapshot_ = INVALID_HANDLE_VALUE;
}

HMODULE ToolhelpModuleEnum::First() {
    CloseSnapshot();
    if (!createSnapshot_ || !module32First_ || !module32Next_) return nullptr;
    snapshot_ = createSnapshot_(TH32CS_SNAPMODULE, processId_);
    if (snapshot_ == INVALID_HANDLE_VALUE) return nullptr;
    // ToolHelp rejects a record whose dwSize is not set, so it is set again before each call that
    // reuses entry_.
    entry_.dwSize = sizeof(entry_);
    return module32First_(snapshot_, &entry_) ? entry_.hModule : nullptr;
}

HMODULE ToolhelpModuleEnum::Next() {
    if (snapshot_ == INVALID_HANDLE_VALUE) return nullptr;
    entry_.dwSize = sizeof(entry_);
    return module32Next_(snapshot_, &entry_) ? entry_.hModule : nullptr;
}

bool ToolhelpModuleEnum::GetModuleInfo(HMODULE module, MODULEINFO& info) {
    if (!createSnapshot_ || !module32First_ || !module32Next_) return false;
    // A snapshot of its own keeps the position of the one that First and Next are walking.
    HANDLE snapshot = createSnapshot_(TH32CS_SNAPMODULE, processId_);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32W entry;
    memset(&entry, 0, sizeof(entry));
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = module32First_(snapshot, &entry); more; more = module32Next_(snapshot, &entry)) {
        if (entry.hModule == module) {
            info.lpBaseOfDll = entry.modBaseAddr;
            info.SizeOfImage = entry.modBaseSize;
            // The ToolHelp record carries no entry point, so with this back end only the base and
            // size are filled with real values.
            info.EntryPoint = nullptr;
            found = true;
            break;
        }
    }
    CloseHandle(snapshot);
    return found;
}

ModuleEnumerator::ModuleEnumerator(DWORD processId) {
    const ModuleEnumSupport& support = ModuleEnumSupport::Instance();
    if (support.Psapi()) {
        api_.reset(new PsapiModuleEnum(processId, support.Psapi()));
    } else if (support.IsAvailable()) {
        api_.reset(new ToolhelpModuleEnum(processId));
    }
}

bool ModuleEnumerator::GetModuleRange(HMODULE module, MODULEINFO& info) {
    if (!module || !api_) return false;
    return api_->GetModuleInfo(module, info);
}
