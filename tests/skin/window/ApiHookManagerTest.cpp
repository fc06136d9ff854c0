// Import patching: which modules are patched, later loads and their
// dependencies, data-file loads, excluded modules, removal, and a walk that
// stays inside damaged images.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "SkinTestSupport.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/HookedApi.h"
#include "support/TestSupport.h"

namespace {

const DWORD kFakeColorBase = 0x00ABCD00;

DWORD WINAPI FakeGetSysColor(int index) { return kFakeColorBase + static_cast<DWORD>(index); }

using SysColorFn = DWORD(WINAPI*)(int);

// The program's own call through its import table, read afresh each time:
// within one function the compiler may keep the import's address.
__attribute__((noinline)) DWORD OwnGetSysColor(int index) { return GetSysColor(index); }

FARPROC RealExport(const wchar_t* dll, const char* name) {
    return GetProcAddress(GetModuleHandleW(dll), name);
}

// How many import slots of a module hold the address.
int SlotsHolding(HMODULE module, FARPROC address) {
    int n = 0;
    ForEachImportSlot(module, nullptr, [&](const char*, FARPROC* slot) {
        if (*slot == address) ++n;
        return true;
    });
    return n;
}

class ApiHookManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        hooks.DeleteAllHooks();
        hooks.installed = FALSE;
    }

    // LoadLibraryW hooked for later loads, GetSysColor by the fake.
    void HookLoadsAndColours() {
        ASSERT_NE(hooks.HookImport(HookLoadLibraryW, "KERNEL32.DLL", "LoadLibraryW",
                                   HookedApiReplacement(HookLoadLibraryW)),
                  nullptr);
        ASSERT_NE(hooks.HookImport(HookGetSysColor, "USER32.DLL", "GetSysColor", ToFarProc(&FakeGetSysColor)),
                  nullptr);
    }

    // The probe library, loaded after the hooks (it brings its dependency in
    // through the system loader), with its two GetSysColor callers.
    struct Probe {
        HMODULE module = nullptr;
        SysColorFn main = nullptr;
        SysColorFn dependency = nullptr;
    };
    void LoadProbe(Probe& probe) {
        ASSERT_EQ(GetModuleHandleW(L"skin_probe_main.dll"), nullptr);
        ASSERT_EQ(GetModuleHandleW(L"skin_probe_dep.dll"), nullptr);
        probe.module = LoadLibraryW(L"skin_probe_main.dll");
        ASSERT_NE(probe.module, nullptr);
        probe.main = FromFarProc<SysColorFn>(GetProcAddress(probe.module, "ProbeMainSysColor"));
        probe.dependency = FromFarProc<SysColorFn>(GetProcAddress(probe.module, "ProbeMainDependencySysColor"));
        ASSERT_NE(probe.main, nullptr);
        ASSERT_NE(probe.dependency, nullptr);
    }

    ApiHookManager& hooks = ApiHookManager::Instance();
};

TEST_F(ApiHookManagerTest, ExcludesTheSystemCoreButNotCommonControlsOnNt) {
    // Installing learns the handles of the excluded modules that are loaded.
    hooks.InstallHooks();
    hooks.RemoveAll();
    for (const wchar_t* name : {L"kernel32.dll", L"user32.dll", L"gdi32.dll"})
        EXPECT_TRUE(hooks.IsExcludedModule(GetModuleHandleW(name))) << testsupport::Utf8(name);
    // Counted only on the Windows 9x platform.
    for (const wchar_t* name : {L"comctl32.dll", L"shlwapi.dll"}) {
        HMODULE module = LoadLibraryW(name);
        ASSERT_NE(module, nullptr) << testsupport::Utf8(name);
        EXPECT_FALSE(hooks.IsExcludedModule(module)) << testsupport::Utf8(name);
    }
    EXPECT_FALSE(hooks.IsExcludedModule(GetModuleHandleW(nullptr)));

    // A name ending in '*' excludes every module whose file name starts so.
    hooks.excluded.push_back(ExcludedModule{nullptr, L"COMCTL*", FALSE});
    EXPECT_TRUE(hooks.IsExcludedModule(GetModuleHandleW(L"comctl32.dll")));
    EXPECT_FALSE(hooks.IsExcludedModule(GetModuleHandleW(L"shlwapi.dll")));
    hooks.excluded.pop_back();
}

TEST_F(ApiHookManagerTest, PatchesEveryModuleThatImportsTheFunctionAndRestoresThem) {
    const FARPROC real = RealExport(L"user32.dll", "GetSysColor");
    HMODULE comctl32 = GetModuleHandleW(L"comctl32.dll");
    ASSERT_GT(SlotsHolding(comctl32, real), 0) << "the common controls import GetSysColor";
    const FARPROC fake = ToFarProc(&FakeGetSysColor);

    // The DLL name is compared without case.
    ApiHook* hook = hooks.HookImport(HookGetSysColor, "user32.dll", "GetSysColor", fake);
    ASSERT_NE(hook, nullptr);
    EXPECT_TRUE(hook->applied);
    EXPECT_EQ(GetOriginalFunction(HookGetSysColor), real);
    EXPECT_EQ(hooks.GetHook(HookGetSysColor), hook);
    EXPECT_EQ(hooks.FindHook("USER32.DLL", "getsyscolor"), hook);
    // Each function is hooked once.
    EXPECT_EQ(hooks.HookImport(HookGetSysColor, "USER32.DLL", "GetSysColor", fake), nullptr);

    EXPECT_EQ(SlotsHolding(comctl32, real), 0);
    EXPECT_GT(SlotsHolding(comctl32, fake), 0);
    // The program's own calls go through its patched import too.
    EXPECT_EQ(OwnGetSysColor(COLOR_WINDOW), kFakeColorBase + COLOR_WINDOW);
    // USER32 itself is never patched.
    EXPECT_EQ(SlotsHolding(GetModuleHandleW(L"user32.dll"), fake), 0);

    EXPECT_TRUE(hook->Remove());
    EXPECT_GT(SlotsHolding(comctl32, real), 0);
    EXPECT_EQ(SlotsHolding(comctl32, fake), 0);
    EXPECT_EQ(OwnGetSysColor(COLOR_WINDOW), FromFarProc<SysColorFn>(real)(COLOR_WINDOW));
}

TEST_F(ApiHookManagerTest, LaterLoadPatchesTheLibraryAndTheDependenciesItBrings) {
    ASSERT_NO_FATAL_FAILURE(HookLoadsAndColours());
    Probe probe;
    ASSERT_NO_FATAL_FAILURE(LoadProbe(probe));
    EXPECT_EQ(probe.main(COLOR_BTNFACE), kFakeColorBase + COLOR_BTNFACE);
    // The loader brought the dependency in, never through LoadLibrary.
    EXPECT_EQ(probe.dependency(COLOR_BTNFACE), kFakeColorBase + COLOR_BTNFACE);

    hooks.DeleteAllHooks();
    EXPECT_EQ(probe.main(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(probe.dependency(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
    FreeLibrary(probe.module);
}

// An excluded library keeps its own imports, but what its late load brings
// along is patched at once, not at the next load.
TEST_F(ApiHookManagerTest, TheDependenciesOfALateExcludedLoadArePatched) {
    ASSERT_NO_FATAL_FAILURE(HookLoadsAndColours());
    hooks.excluded.push_back(ExcludedModule{nullptr, L"skin_probe_main*", FALSE});
    Probe probe;
    LoadProbe(probe);
    if (!HasFatalFailure()) {
        EXPECT_TRUE(hooks.IsExcludedModule(probe.module));
        EXPECT_EQ(probe.main(COLOR_BTNFACE), FromFarProc<SysColorFn>(GetOriginalFunction(HookGetSysColor))(COLOR_BTNFACE))
            << "the excluded library itself is left alone";
        EXPECT_EQ(probe.dependency(COLOR_BTNFACE), kFakeColorBase + COLOR_BTNFACE)
            << "the library it brought in is patched";
    }
    hooks.excluded.pop_back();
    hooks.DeleteAllHooks();
    if (probe.module) FreeLibrary(probe.module);
}

TEST_F(ApiHookManagerTest, TheEditorLibraryBroughtByMsfteditIsPatched) {
    // Under Wine the RichEdit 4.1 library is a front for riched20, which
    // holds the editor's window procedure.
    if (!testsupport::IsWine()) GTEST_SKIP() << "Msftedit.dll forwards to riched20 only under Wine";
    ASSERT_EQ(GetModuleHandleW(L"riched20.dll"), nullptr);
    const FARPROC fake = ToFarProc(&FakeGetSysColor);
    ASSERT_NO_FATAL_FAILURE(HookLoadsAndColours());
    // Let go at the end, so that the next run of the test (--gtest_repeat)
    // sees the editor library load again.
    struct Library {
        HMODULE module;
        ~Library() {
            if (module) FreeLibrary(module);
        }
    } msftedit{LoadLibraryW(L"msftedit.dll")};
    ASSERT_NE(msftedit.module, nullptr);
    HMODULE editor = GetModuleHandleW(L"riched20.dll");
    ASSERT_NE(editor, nullptr);
    EXPECT_GT(SlotsHolding(editor, fake), 0);
    hooks.DeleteAllHooks();
    EXPECT_EQ(SlotsHolding(editor, fake), 0);
}

TEST_F(ApiHookManagerTest, DataFileLoadsAndExcludedLibrariesAreNeverPatched) {
    const FARPROC fake = ToFarProc(&FakeGetSysColor);
    ASSERT_NE(hooks.HookImport(HookLoadLibraryExW, "KERNEL32.DLL", "LoadLibraryExW",
                               HookedApiReplacement(HookLoadLibraryExW)),
              nullptr);
    ASSERT_NE(hooks.HookImport(HookLoadLibraryW, "KERNEL32.DLL", "LoadLibraryW",
                               HookedApiReplacement(HookLoadLibraryW)),
              nullptr);
    ASSERT_NE(hooks.HookImport(HookGetSysColor, "USER32.DLL", "GetSysColor", fake), nullptr);

    const std::wstring path = testsupport::ProgramFolder() + L"skin_probe_data.dll";
    std::vector<char> bytes;
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        bytes.resize(GetFileSize(file, nullptr));
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(file);
        ASSERT_EQ(read, bytes.size());
    }
    for (DWORD flags : {DWORD(LOAD_LIBRARY_AS_DATAFILE), DWORD(LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE)}) {
        HMODULE data = LoadLibraryExW(path.c_str(), nullptr, flags);
        ASSERT_NE(data, nullptr) << flags;
        EXPECT_NE(reinterpret_cast<ULONG_PTR>(data) & 3, 0u) << "a data-file handle is marked";
        // The mapping still holds the file's bytes: nothing was written.
        const char* mapped = reinterpret_cast<const char*>(reinterpret_cast<ULONG_PTR>(data) & ~ULONG_PTR(3));
        EXPECT_EQ(memcmp(mapped, bytes.data(), bytes.size()), 0) << flags;
        EXPECT_FALSE(WalkImportSlots(data, nullptr, [](void*, const char*, FARPROC*) { return true; }, nullptr));
        EXPECT_EQ(GetModuleHandleW(L"skin_probe_data.dll"), nullptr);
        FreeLibrary(data);
    }

    // WININET is excluded: loaded after all hooks are in, it keeps its imports.
    hooks.DeleteAllHooks();
    hooks.InstallHooks();
    ASSERT_EQ(GetModuleHandleW(L"wininet.dll"), nullptr);
    HMODULE wininet = LoadLibraryW(L"wininet.dll");
    ASSERT_NE(wininet, nullptr);
    int realImports = 0;
    for (int id = 0; id < HookCount; ++id) {
        if (GetOriginalFunction(id)) realImports += SlotsHolding(wininet, GetOriginalFunction(id));
        EXPECT_EQ(SlotsHolding(wininet, HookedApiReplacement(id)), 0) << id;
    }
    EXPECT_GT(realImports, 0) << "wininet imports hooked functions";
    hooks.RemoveAll();
    FreeLibrary(wininet);
}

TEST_F(ApiHookManagerTest, InstallOnceAndRemoveEverything) {
    const FARPROC realGetProcAddress = RealExport(L"kernel32.dll", "GetProcAddress");
    hooks.InstallHooks();
    EXPECT_TRUE(hooks.installed);
    EXPECT_FALSE(skintest::SlotsHoldingReplacements().empty());
    ApiHook* before[HookCount];
    std::memcpy(before, hooks.hooks, sizeof(before));
    hooks.InstallHooks();   // a second install changes nothing
    EXPECT_EQ(std::memcmp(before, hooks.hooks, sizeof(before)), 0);
    // GetProcAddress is hooked before anything is resolved through it.
    ASSERT_NE(hooks.GetHook(HookGetProcAddress), nullptr);
    EXPECT_EQ(GetOriginalFunction(HookGetProcAddress), realGetProcAddress);
    // The visual-style functions have no real address and patch nothing.
    ASSERT_NE(hooks.GetHook(HookOpenThemeData), nullptr);
    EXPECT_EQ(GetOriginalFunction(HookOpenThemeData), nullptr);
    EXPECT_FALSE(hooks.GetHook(HookOpenThemeData)->applied);

    hooks.RemoveAll();
    EXPECT_FALSE(hooks.installed);
    const std::vector<std::string> left = skintest::SlotsHoldingReplacements();
    EXPECT_TRUE(left.empty()) << left.front();
    for (int id = 0; id < HookCount; ++id) {
        EXPECT_EQ(GetOriginalFunction(id), nullptr) << id;
        EXPECT_EQ(hooks.GetHook(id), nullptr) << id;
    }
}

TEST_F(ApiHookManagerTest, IdsOutsideTheTableHaveNoHook) {
    const FARPROC fake = ToFarProc(&FakeGetSysColor);
    for (int id : {-1, int(HookCount), 1000}) {
        EXPECT_EQ(hooks.GetHook(id), nullptr) << id;
        EXPECT_EQ(GetOriginalFunction(id), nullptr) << id;
        EXPECT_EQ(hooks.CreateHook(id, "USER32.DLL", "GetSysColor", fake, fake), nullptr) << id;
        EXPECT_EQ(HookedApiReplacement(id), nullptr) << id;
    }
    // A function that the DLL does not export is left unhooked.
    EXPECT_EQ(hooks.HookImport(HookGetSysColor, "USER32.DLL", "NoSuchFunction", fake), nullptr);
    EXPECT_EQ(hooks.HookImport(HookGetSysColor, "NO_SUCH_LIBRARY.DLL", "GetSysColor", fake), nullptr);
    EXPECT_EQ(GetOriginalFunction(HookGetSysColor), nullptr);
}

// A fake image in one committed page with a reserved, unreadable page after
// it: its import directory and descriptors point past the image.
class DamagedImage {
public:
    DamagedImage() {
        base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * 65536, MEM_RESERVE, PAGE_NOACCESS));
        VirtualAlloc(base_, 4096, MEM_COMMIT, PAGE_READWRITE);
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base_);
        dos->e_magic = IMAGE_DOS_SIGNATURE;
        dos->e_lfanew = 64;
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base_ + 64);
        nt->Signature = IMAGE_NT_SIGNATURE;
        nt->FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
        nt->FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER64);
        nt->OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
        nt->OptionalHeader.SizeOfImage = 4096;
        nt->OptionalHeader.SizeOfHeaders = 1024;
        nt->OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
        // The directory claims far more than the image holds.
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {0xF00, 0x10000};
        std::strcpy(reinterpret_cast<char*>(base_ + 0x200), "USER32.dll");
        auto* descriptors = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base_ + 0xF00);
        descriptors[0].Name = 0x20000;        // outside the image
        descriptors[0].FirstThunk = 0x200;
        descriptors[1].Name = 0x200;
        descriptors[1].FirstThunk = 0x30000;  // outside the image
        descriptors[2].Name = 0xFF8;          // no terminator inside the image
        descriptors[2].FirstThunk = 0x300;
        descriptors[3].Name = 0x200;
        descriptors[3].FirstThunk = 0xFE8;    // its slots run up to the image's end
        *reinterpret_cast<ULONG_PTR*>(base_ + 0xFE8) = 0x1111;
        *reinterpret_cast<ULONG_PTR*>(base_ + 0xFF0) = 0x2222;
        std::memcpy(base_ + 0xFF8, "USER32AB", 8);   // the last slot, and a name without end
        *reinterpret_cast<ULONG_PTR*>(base_ + 0x300) = 0x3333;
    }
    ~DamagedImage() { VirtualFree(base_, 0, MEM_RELEASE); }
    HMODULE module() const { return reinterpret_cast<HMODULE>(base_); }

private:
    BYTE* base_;
};

TEST(ImportWalk, StaysInsideADamagedImage) {
    DamagedImage image;
    std::vector<ULONG_PTR> visited;
    EXPECT_TRUE(ForEachImportSlot(image.module(), nullptr, [&](const char* dll, FARPROC* slot) {
        EXPECT_STREQ(dll, "USER32.dll");
        visited.push_back(reinterpret_cast<ULONG_PTR>(*slot));
        return true;
    }));
    ULONG_PTR last = 0;
    std::memcpy(&last, "USER32AB", 8);
    EXPECT_EQ(visited, (std::vector<ULONG_PTR>{0x1111, 0x2222, last}));
    // A handle with a low bit set is a data-file mapping, never walked.
    const HMODULE marked = reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(image.module()) | 1);
    EXPECT_FALSE(ForEachImportSlot(marked, nullptr, [](const char*, FARPROC*) { return true; }));
}

}  // namespace
