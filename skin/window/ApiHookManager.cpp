/*
 * Redirects the calls that the process's modules make to system functions by rewriting their
 * import slots, and keeps the real addresses for the replacements to call. InstallHooks goes
 * through kInstallGroups; for each id HookImport resolves the real function, and CreateHook
 * publishes it in g_originals before it patches. WalkImportSlots finds the slots and
 * WriteImportSlot changes them, both for one hook over all modules and for all hooks in one
 * module. Libraries loaded later arrive through OnModuleLoaded. Removal is the same search with
 * the old and new address exchanged.
 */
#include "skin/window/ApiHookManager.h"

#include <dbghelp.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "skin/theme/SkinSchema.h"
#include "skin/window/HookedApi.h"
#include "skin/window/ModuleEnumerator.h"
#include "skin/window/OsVersion.h"
#include "skin/window/SkinManager.h"

// A real module handle is an image base aligned to 64 KB, so this odd value cannot collide with
// one. Its low two bits are 01, which WalkImportSlots and OnModuleLoaded turn away before reading
// memory.
const HMODULE kFakeUxThemeHandle = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x021FFFF1));

namespace {

// Created by Instance() and deleted by the exit handler; null before the first use.
ApiHookManager* g_manager = nullptr;

// The real addresses, read by the replacements on any thread without a lock:
// a slot is cleared before its hook is deleted, so a reader never follows a
// freed hook.
FARPROC volatile g_originals[HookCount];

// Library loads of any kind, counted by the loader's notification.
volatile LONG g_libraryLoads = 0;

// The loader calls this in the middle of a load, so it does no more than count. The patching waits
// for OnModuleLoaded, after the load has returned.
VOID CALLBACK CountLibraryLoad(ULONG reason, const void*, void*) {
    if (reason == 1) InterlockedIncrement(&g_libraryLoads);   // loaded, not unloaded
}

using RegisterNotificationFn = LONG(NTAPI*)(ULONG, VOID(CALLBACK*)(ULONG, const void*, void*), void*, void**);
using UnregisterNotificationFn = LONG(NTAPI*)(void*);

// The pointer is cleared before the delete, so that Current() gives null to replacements that
// still run while the destructor takes the patches out.
void DestroyApiHookManager() {
    ApiHookManager* manager = g_manager;
    g_manager = nullptr;
    delete manager;
}

// The index of a row in kHookSpecs is its HookId; the row holds only the names to resolve.
struct HookSpec {
    const char* dll;
    const char* function;
};

const char kKernel32[] = "KERNEL32.DLL";
const char kUser32[] = "USER32.DLL";
const char kGdi32[] = "GDI32.DLL";
// HookImport compares against this name: functions of this DLL get a hook without a real address.
const char kUxTheme[] = "UXTHEME.DLL";

// The rows must keep the order of HookId, since InstallHooks pairs row id with
// HookedApiReplacement(id). Row 8 is GetSysColor because HookGetSysColor is 8. A row out of place
// would send callers to a function with another signature.
const HookSpec kHookSpecs[HookCount] = {
    {kKernel32, "LoadLibraryA"},
    {kKernel32, "LoadLibraryW"},
    {kKernel32, "LoadLibraryExA"},
    {kKernel32, "LoadLibraryExW"},
    {kKernel32, "GetProcAddress"},
    {kKernel32, "GetModuleHandleA"},
    {kUser32, "RegisterClassA"},
    {kUser32, "RegisterClassW"},
    {kUser32, "GetSysColor"},
    {kUser32, "GetSysColorBrush"},
    {kUser32, "DrawEdge"},
    {kUser32, "DrawFrameControl"},
    {kUser32, "SetScrollInfo"},
    {kUser32, "SetScrollPos"},
    {kUser32, "GetScrollInfo"},
    {kUser32, "EnableScrollBar"},
    {kUxTheme, "OpenThemeData"},
    {kUxTheme, "DrawThemeBackground"},
    {kUxTheme, "CloseThemeData"},
    {kUxTheme, "GetThemeColor"},
    {kUxTheme, "GetThemeInt"},
    {kUxTheme, "IsAppThemed"},
    {kUxTheme, "IsThemeActive"},
    {kUxTheme, "GetCurrentThemeName"},
    {kUxTheme, "GetThemeSysBool"},
    {kUxTheme, "GetThemeSysColor"},
    {kUxTheme, "GetThemePartSize"},
    {kUser32, "SystemParametersInfoW"},
    {kUser32, "DefWindowProcA"},
    {kUser32, "DefWindowProcW"},
    {kUser32, "DefMDIChildProcA"},
    {kUser32, "DefMDIChildProcW"},
    {kUser32, "DefFrameProcA"},
    {kUser32, "DefFrameProcW"},
    {kUser32, "DefDlgProcA"},
    {kUser32, "DefDlgProcW"},
    {kUser32, "CallWindowProcA"},
    {kUser32, "CallWindowProcW"},
    {kKernel32, "CreateThread"},
    {kUser32, "FillRect"},
    {kGdi32, "DeleteObject"},
    {kUser32, "AdjustWindowRectEx"},
    {kUser32, "AdjustWindowRect"},
    {kUser32, "GetSystemMetrics"},
    {kUser32, "TrackPopupMenu"},
    {kUser32, "TrackPopupMenuEx"},
    {kUser32, "DrawMenuBar"},
    {"API-MS-WIN-CORE-LIBRARYLOADER-L1-1-0.DLL", "LoadLibraryExW"},
};

// The order of installation, by the flag that each group needs (0: always).
// GetProcAddress comes before every function resolved after it, so that all
// later resolutions see the real one.
struct InstallGroup {
    // One bit in common with the skin's apply flags installs the group.
    unsigned flag;
    // HookIds in the order of installation. The array is as long as the largest group, 17; shorter
    // groups leave zeros behind.
    int ids[17];
    // Needed because the zeros in the unused tail would read as id 0, which is HookLoadLibraryA.
    int count;
};

// The counts add up to 48, one place for each HookId. With only flag 4 set, the unconditional
// groups give 7 + 1 + 2 + 10 hooks and its own group 17, so 37 are tried on Windows 7 or later.
const InstallGroup kInstallGroups[] = {
    {0, {0, 1, 2, 3, 4, 5, 38}, 7},
    {0, {HookApiSetLoadLibraryExW}, 1},   // Windows 7 and later only
    {0, {6, 7}, 2},
    {4, {8, 9, 10, 39, 40, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 11}, 17},
    {2, {12, 13, 14, 15, 46}, 5},
    {1, {27, 41, 42, 43}, 4},
    {8, {44, 45}, 2},
    {0, {28, 29, 32, 33, 34, 35, 30, 31, 36, 37}, 10},
};

// Sets headers only on success. The base must be readable for its first 4096 bytes.
bool IsPe32PlusImage(const BYTE* base, const IMAGE_NT_HEADERS64** headers) {
    // A loaded image's first page holds its headers; nothing past it is read
    // before SizeOfImage is known.
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    const LONG offset = dos->e_lfanew;
    // IMAGE_DOS_HEADER has 64 bytes and IMAGE_NT_HEADERS64 has 264, so offsets from 64 to 3832
    // keep the headers inside the first page. The signed comparison turns a negative offset away
    // too.
    if (offset < static_cast<LONG>(sizeof(IMAGE_DOS_HEADER)) ||
        offset > 4096 - static_cast<LONG>(sizeof(IMAGE_NT_HEADERS64)))
        return false;
    const IMAGE_NT_HEADERS64* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + offset);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
    // A 32-bit image has 4-byte import slots, which the walk over 8-byte FARPROC slots would
    // misread.
    if (nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return false;
    if (nt->OptionalHeader.SizeOfImage < 4096) return false;
    *headers = nt;
    return true;
}

// Writes one import word, keeping the page's protection as it was (a page
// that also holds code stays executable while it is written).
bool WriteImportSlot(FARPROC* slot, FARPROC value) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(slot, &info, sizeof(info)) != sizeof(info)) return false;
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                             PAGE_EXECUTE_WRITECOPY;
    const DWORD writable = (info.Protect & executable) ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE;
    DWORD previous = 0;
    if (!VirtualProtect(slot, sizeof(*slot), writable, &previous)) return false;
    // The slot is aligned, as WalkImportSlots checks, and is exchanged in one step: a thread
    // calling through it meanwhile gets the old address or the new one, never a mixture.
    InterlockedExchangePointer(reinterpret_cast<void* volatile*>(slot), reinterpret_cast<void*>(value));
    // VirtualProtect fails without a place for the old protection, even where nobody needs it.
    DWORD ignored = 0;
    VirtualProtect(slot, sizeof(*slot), previous, &ignored);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof(*slot));
    return true;
}

// The module handles of the process, taken before any is patched.
std::vector<HMODULE> ListModules() {
    std::vector<HMODULE> modules;
    ModuleEnumerator enumerator(GetCurrentProcessId());
    for (HMODULE module = enumerator.First(); module; module = enumerator.Next()) {
        modules.push_back(module);
        if (modules.size() > 65536) break;   // a damaged list must not loop for ever
    }
    return modules;
}

// Without a skin manager the flags default to SkinApplyAll.
unsigned CurrentApplyFlags() {
    SkinManager* skin = SkinManager::Current();
    return skin ? skin->applyFlags : static_cast<unsigned>(SkinApplyAll);
}

// The skin manager's own field takes precedence; the detected version counts only when there is no
// manager.
bool IsWin9xPlatform() {
    SkinManager* skin = SkinManager::Current();
    return skin ? skin->isWin9x != 0 : OsVersion::Instance().IsWin9x();
}

// A name that is just "*" also counts: its prefix has length 0 and matches any file name.
bool EndsWithStar(const String& name) {
    const int length = name.GetLength();
    return length > 0 && name[length - 1] == L'*';
}

// Cuts the text to size - 1 characters and always terminates it; null gives an empty string, and
// size must be at least 1. A cut name would no longer match in FindHook or the import walk. The
// longest DLL name in kHookSpecs has 40 characters and fits the 50 of dllName.
void CopyName(char* target, size_t size, const char* source) {
    size_t n = source ? strlen(source) : 0;
    if (n >= size) n = size - 1;
    if (n) memcpy(target, source, n);
    target[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- comparers

int AnsiCompareNoCase(const char* a, const char* b) {
    // Only 'A' to 'Z' are folded, by adding 32 ('A' 65 becomes 'a' 97), so the result does not
    // depend on the locale. Neither pointer may be null.
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// A shorter string ends the comparison by its terminator, so n may exceed either length. With n =
// 3, "MSV*" equals "msvcrt"; with n = 0 any two strings are equal.
int WideCompareNoCaseN(const wchar_t* a, const wchar_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x + 32);
        if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y + 32);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- import walk

bool WalkImportSlots(HMODULE module, const char* dll, ImportSlotVisitor visit, void* context) {
    // Handles with a low bit set are data-file or image-resource mappings:
    // their bytes lie as in the file, not as an image.
    if (!module || (reinterpret_cast<ULONG_PTR>(module) & 3) != 0) return false;
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_NT_HEADERS64* nt = nullptr;
    if (!IsPe32PlusImage(base, &nt)) return false;
    const ULONG_PTR imageSize = nt->OptionalHeader.SizeOfImage;

    ULONG directorySize = 0;
    // TRUE says that the module is mapped as an image, so that addresses in its headers are taken
    // relative to the base and not as file offsets.
    const BYTE* directory = static_cast<const BYTE*>(
        ImageDirectoryEntryToData(module, TRUE, IMAGE_DIRECTORY_ENTRY_IMPORT, &directorySize));
    if (!directory || directory < base) return false;
    const ULONG_PTR directoryOffset = static_cast<ULONG_PTR>(directory - base);
    if (directoryOffset >= imageSize) return false;
    // The size is cut to what the image has left. In an image of 0x5000 bytes with the directory
    // at 0x4F00, 0x100 bytes remain: room for 12 descriptors of 20 bytes.
    if (directorySize > imageSize - directoryOffset) directorySize = static_cast<ULONG>(imageSize - directoryOffset);

    const ULONG count = directorySize / sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const IMAGE_IMPORT_DESCRIPTOR* descriptors = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(directory);
    for (ULONG i = 0; i < count; ++i) {
        const IMAGE_IMPORT_DESCRIPTOR& descriptor = descriptors[i];
        // A zeroed descriptor ends the table; count is only the upper limit.
        if (descriptor.Name == 0) break;
        // A descriptor that fails is skipped and the walk goes on. The test for a multiple of 8
        // gives WriteImportSlot the alignment it needs.
        if (descriptor.Name >= imageSize || descriptor.FirstThunk == 0 ||
            descriptor.FirstThunk >= imageSize || (descriptor.FirstThunk & 7) != 0)
            continue;
        const char* name = reinterpret_cast<const char*>(base + descriptor.Name);
        const size_t room = imageSize - descriptor.Name;
        if (strnlen(name, room) == room) continue;   // no terminator inside the image
        if (dll && AnsiCompareNoCase(name, dll) != 0) continue;

        // FirstThunk leads to the table that the loader filled with addresses and that the module
        // calls through. Visitors therefore recognise a function by its address, not by its name.
        FARPROC* slot = reinterpret_cast<FARPROC*>(const_cast<BYTE*>(base) + descriptor.FirstThunk);
        FARPROC* end = reinterpret_cast<FARPROC*>(const_cast<BYTE*>(base) + imageSize);
        // A null slot ends the table of one DLL. The bounds are tested before the slot is read.
        for (; slot + 1 <= end && *slot; ++slot) {
            // A stop asked for by the visitor is still a successful walk.
            if (!visit(context, name, slot)) return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------- ApiHook

ApiHook::ApiHook(ApiHookManager* owner, const char* dll, const char* function, FARPROC real,
                 FARPROC replacementAddress)
    : manager(owner), applied(0), realAddress(real), replacement(replacementAddress) {
    CopyName(dllName, sizeof(dllName), dll);
    CopyName(functionName, sizeof(functionName), function);
    // x64 has no system debug stubs of the x86 kind (a push of the real
    // address): an import slot holds the function's own address.
}

ApiHook::~ApiHook() { Remove(); }

// A visual-style hook has no real address, so PatchAllModules refuses it and applied stays 0. Such
// a hook still serves FindHook, through which the GetProcAddress replacement hands it out.
bool ApiHook::Apply() {
    applied = PatchAllModules(realAddress, replacement) ? 1 : 0;
    return applied != 0;
}

// Exchanges the two addresses, so that slots holding the replacement get the real function back. A
// second call finds applied at 0 and does nothing.
bool ApiHook::Remove() {
    if (applied) {
        PatchAllModules(replacement, realAddress);
        applied = 0;
    }
    return applied == 0;
}

bool ApiHook::PatchAllModules(FARPROC oldAddress, FARPROC newAddress) {
    if (!oldAddress || !newAddress) return false;
    const HMODULE own = ApiHookManager::OwnModule();
    bool any = false;
    // While the whole table is installed or removed, the manager's shared list is used and this
    // one stays empty.
    const std::vector<HMODULE> listed = manager->batchModules ? std::vector<HMODULE>() : ListModules();
    // Restoring ignores the exclusions: a module patched before it was known
    // as excluded must not keep a replacement.
    const bool restoring = newAddress == realAddress;
    for (HMODULE module : manager->batchModules ? *manager->batchModules : listed) {
        // The engine's own module is left for after the loop, where the exclusions are not asked.
        if (module == own || (!restoring && manager->IsExcludedModule(module))) continue;
        if (PatchModule(module, oldAddress, newAddress)) any = true;
    }
    if (PatchModule(own, oldAddress, newAddress)) any = true;
    return any;
}

bool ApiHook::PatchModule(HMODULE module, FARPROC oldAddress, FARPROC newAddress) {
    if (!oldAddress || !newAddress) return false;
    bool rewrote = false;
    EnterCriticalSection(&manager->lock);
    // Every slot that holds the old address, in every descriptor of the DLL:
    // a slot left behind would keep calling a replacement after removal.
    ForEachImportSlot(module, dllName, [&](const char*, FARPROC* slot) {
        // A slot is matched by what it holds: one that has been redirected elsewhere has another
        // address and is left alone.
        if (*slot == oldAddress && WriteImportSlot(slot, newAddress)) rewrote = true;
        return true;
    });
    LeaveCriticalSection(&manager->lock);
    return rewrote;
}

// ---------------------------------------------------------------- ApiHookManager

ApiHookManager& ApiHookManager::Instance() {
    if (!g_manager) {
        g_manager = new ApiHookManager;
        // Exit handlers run in reverse order of registration, so static objects completed before
        // this point still exist while the patches are taken out.
        atexit(DestroyApiHookManager);
    }
    return *g_manager;
}

ApiHookManager* ApiHookManager::Current() { return g_manager; }

// Patches nothing yet; that is for InstallHooks. The count of loads starts at 0, so passLoads at
// -1 matches no pass made so far.
ApiHookManager::ApiHookManager()
    : batchModules(nullptr), passLoads(-1), loadNotification(nullptr), installed(FALSE) {
    for (ApiHook*& hook : hooks) hook = nullptr;
    InitializeCriticalSection(&lock);
    // Listing the modules is slow (milliseconds under Wine): the loader's
    // notification tells whether a load brought anything in at all.
    auto registerNotification = FromFarProc<RegisterNotificationFn>(
        RealGetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrRegisterDllNotification"));
    // 0 means success. Without a registration the count stands still, and the null
    // loadNotification tells OnModuleLoaded not to rely on it.
    if (registerNotification && registerNotification(0, &CountLibraryLoad, nullptr, &loadNotification) != 0)
        loadNotification = nullptr;
    // Modules whose own imports stay as they are, so that their calls reach the real functions.
    // Entries with TRUE count on the Win9x platform only. The handles start null and
    // RefreshExcludedHandles fills them in.
    const struct {
        const wchar_t* name;
        BOOL win9xOnly;
    } list[] = {
        {L"SHLWAPI.DLL", TRUE}, {L"COMCTL32.DLL", TRUE}, {L"KERNEL32.DLL", FALSE},
        {L"USER32.DLL", FALSE}, {L"GDI32.DLL", FALSE},   {L"WININET.DLL", FALSE},
        {L"MSCTF.DLL", FALSE},
    };
    for (const auto& entry : list) excluded.push_back(ExcludedModule{nullptr, entry.name, entry.win9xOnly});
}

ApiHookManager::~ApiHookManager() {
    // Must come first: restoring the slots enters the lock, which is deleted below.
    RemoveAll();
    auto unregisterNotification = FromFarProc<UnregisterNotificationFn>(
        RealGetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrUnregisterDllNotification"));
    if (loadNotification && unregisterNotification) unregisterNotification(loadNotification);
    DeleteCriticalSection(&lock);
}

HMODULE ApiHookManager::OwnModule() {
    static HMODULE own = nullptr;
    if (!own) {
        HMODULE found = nullptr;
        // Finds the module by the address of one of its functions, so it works whatever the file
        // is called. The reference count stays unchanged, and nothing has to be freed.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ApiHookManager::OwnModule), &found);
        own = found;
    }
    return own;
}

void ApiHookManager::RefreshExcludedHandles(bool onlyUnknown) {
    for (ExcludedModule& entry : excluded) {
        // A prefix stands for no single module; IsExcludedModule matches it by file name.
        if (EndsWithStar(entry.name)) continue;
        if (onlyUnknown && entry.module) continue;
        entry.module = GetModuleHandleW(entry.name);
    }
}

void ApiHookManager::InstallHooks() {
    if (installed) return;
    RefreshExcludedHandles(false);
    const unsigned flags = CurrentApplyFlags();
    const bool win7 = OsVersion::Instance().IsWin7OrLater();
    // Read before the modules are listed: a library that comes in between the two raises the count
    // above passLoads, and the next OnModuleLoaded makes a pass for it.
    passLoads = g_libraryLoads;
    std::vector<HMODULE> modules = ListModules();
    batchModules = &modules;
    for (const InstallGroup& group : kInstallGroups) {
        if (group.flag && !(flags & group.flag)) continue;
        for (int i = 0; i < group.count; ++i) {
            const int id = group.ids[i];
            if (id == HookApiSetLoadLibraryExW && !win7) continue;
            // A function that cannot be hooked gives null and is passed over; the others are still
            // installed.
            HookImport(id, kHookSpecs[id].dll, kHookSpecs[id].function, HookedApiReplacement(id));
        }
    }
    // The list is a local variable, so the pointer must not outlive this call.
    batchModules = nullptr;
    installed = TRUE;
}

void ApiHookManager::RemoveAll() {
    if (!installed) return;
    DeleteAllHooks();
    installed = FALSE;
}

void ApiHookManager::DeleteAllHooks() {
    // Listed afresh, because modules may have come and gone since the installation.
    std::vector<HMODULE> modules = ListModules();
    batchModules = &modules;
    for (int id = 0; id < HookCount; ++id) {
        ApiHook* hook = hooks[id];
        if (!hook) continue;
        // The slots are restored while g_originals still holds the address, so a call that lands
        // in the replacement meanwhile can go on to the real function. The destructor's own Remove
        // then finds nothing to do.
        hook->Remove();
        g_originals[id] = nullptr;
        hooks[id] = nullptr;
        delete hook;
    }
    batchModules = nullptr;
}

ApiHook* ApiHookManager::HookImport(int id, const char* dll, const char* function, FARPROC replacement) {
    if (id < 0 || id >= HookCount || !dll || !function || !replacement) return nullptr;
    // The DLL is part of the key: LoadLibraryExW stands in kHookSpecs twice, under two DLL names,
    // and gets two hooks.
    if (FindHook(dll, function)) return nullptr;
    try {
        // No real address is looked up, so no import slot is patched for these; callers get them
        // from GetProcAddress on kFakeUxThemeHandle.
        if (AnsiCompareNoCase(dll, kUxTheme) == 0) return CreateHook(id, dll, function, nullptr, replacement);
        FARPROC real = RealGetProcAddress(GetModuleHandleA(dll), function);
        if (!real) {
            // The reference taken here is kept, so that the DLL stays loaded while its address is
            // in use.
            if (!LoadLibraryA(dll)) return nullptr;
            if (batchModules) *batchModules = ListModules();   // the load brought modules in
            real = RealGetProcAddress(GetModuleHandleA(dll), function);
            if (!real) return nullptr;
        }
        return CreateHook(id, dll, function, real, replacement);
    } catch (...) {
        return nullptr;
    }
}

ApiHook* ApiHookManager::CreateHook(int id, const char* dll, const char* function, FARPROC real,
                                    FARPROC replacement) {
    if (id < 0 || id >= HookCount) return nullptr;
    // Allocated before the previous hook is touched: when memory runs out, that one stays in
    // force.
    ApiHook* hook = new (std::nothrow) ApiHook(this, dll, function, real, replacement);
    if (!hook) return nullptr;
    // The previous hook is deleted before the new one is applied. Its destructor puts the real
    // address back, and that is what Apply searches for.
    if (ApiHook* previous = hooks[id]) {
        g_originals[id] = nullptr;
        hooks[id] = nullptr;
        delete previous;
    }
    hooks[id] = hook;
    // Published before the patch, so a call that lands in the replacement at
    // once finds the real function.
    g_originals[id] = real;
    // The answer is not needed: a hook that matched no slot is kept, since a module loaded later
    // may import the function.
    hook->Apply();
    return hook;
}

ApiHook* ApiHookManager::GetHook(int id) const {
    if (id < 0 || id >= HookCount) return nullptr;
    return hooks[id];
}

ApiHook* ApiHookManager::FindHook(const char* dll, const char* function) const {
    if (!dll || !function) return nullptr;
    for (ApiHook* hook : hooks) {
        if (hook && AnsiCompareNoCase(hook->dllName, dll) == 0 &&
            AnsiCompareNoCase(hook->functionName, function) == 0)
            return hook;
    }
    return nullptr;
}

bool ApiHookManager::IsExcludedModule(HMODULE module) const {
    const bool win9x = IsWin9xPlatform();
    wchar_t path[MAX_PATH];
    const wchar_t* fileName = nullptr;
    for (const ExcludedModule& entry : excluded) {
        if (entry.win9xOnly && !win9x) continue;
        if (entry.module && entry.module == module) return true;
        if (!EndsWithStar(entry.name)) continue;
        // The path is asked for only when a '*' entry needs it, and then serves the later entries
        // too.
        if (!fileName) {
            const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
            if (n == 0 || n >= MAX_PATH) continue;
            const wchar_t* slash = wcsrchr(path, L'\\');
            fileName = slash ? slash + 1 : path;
        }
        // The length without the star: "MSV*" gives 3, and a file name shorter than that cannot
        // match.
        const int prefix = entry.name.GetLength() - 1;
        if (static_cast<int>(wcslen(fileName)) >= prefix &&
            WideCompareNoCaseN(fileName, entry.name, prefix) == 0)
            return true;
    }
    return false;
}

bool ApiHookManager::PatchModuleForAllHooks(HMODULE module) {
    bool any = false;
    EnterCriticalSection(&lock);
    ForEachImportSlot(module, nullptr, [&](const char* dllName, FARPROC* slot) {
        const FARPROC value = *slot;
        for (int id = 0; id < HookCount; ++id) {
            ApiHook* hook = hooks[id];
            if (!hook || !hook->realAddress || value != hook->realAddress) continue;
            // Two hooks may share one real address, as LoadLibraryExW under two DLL names can; the
            // name of the importing descriptor picks the right one.
            if (AnsiCompareNoCase(hook->dllName, dllName) != 0) continue;
            if (WriteImportSlot(slot, hook->replacement)) {
                // Remove restores slots only when applied is set, and this may be the first slot
                // that the hook ever matched.
                hook->applied = 1;
                any = true;
            }
            break;
        }
        return true;
    });
    LeaveCriticalSection(&lock);
    return any;
}

void ApiHookManager::OnModuleLoaded(HMODULE module, DWORD flags) {
    const DWORD asData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                         LOAD_LIBRARY_AS_IMAGE_RESOURCE;
    if (!module || (flags & asData) || (reinterpret_cast<ULONG_PTR>(module) & 3) != 0) return;
    // Nothing came in since the last pass: the module was loaded already.
    // (Asking for the handles of modules that are not loaded costs a search
    // of the disk under Wine, so that waits for a real load too.)
    const LONG loads = g_libraryLoads;
    if (loadNotification && loads == passLoads) return;
    // Excluded libraries that came in since need their handles before the loop asks about them, or
    // they would be patched.
    RefreshExcludedHandles(true);
    // The count read above is stored, not the present one, so a load during this pass leads to
    // another pass.
    passLoads = loads;
    // A load brings its dependencies along (Msftedit.dll brings the editor's
    // own library under Wine), an excluded library's too: every module that
    // is not patched yet is, the excluded ones left as they are.
    const HMODULE own = ApiHookManager::OwnModule();
    // Modules patched earlier are walked again without effect, because their slots no longer hold
    // real addresses.
    for (HMODULE loaded : ListModules()) {
        if (loaded == own || IsExcludedModule(loaded)) continue;
        PatchModuleForAllHooks(loaded);
    }
}

// ---------------------------------------------------------------- real functions

FARPROC GetOriginalFunction(int id) {
    // Null also for the visual-style ids, whose hooks record no real address.
    if (id < 0 || id >= HookCount) return nullptr;
    return g_originals[id];
}

FARPROC RealGetProcAddress(HMODULE module, const char* name) {
    using Fn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
    // While the hook is not installed, the engine's own import is unpatched and is itself the real
    // function.
    Fn real = FromFarProc<Fn>(GetOriginalFunction(HookGetProcAddress));
    return real ? real(module, name) : GetProcAddress(module, name);
}

LRESULT RealCallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    using Fn = LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM);
    Fn real = FromFarProc<Fn>(GetOriginalFunction(HookCallWindowProcW));
    return real ? real(procedure, window, message, wParam, lParam)
                : CallWindowProcW(procedure, window, message, wParam, lParam);
}
