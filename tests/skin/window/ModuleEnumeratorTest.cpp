// Module lists and address ranges through PSAPI and through ToolHelp.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>

#include "skin/window/ModuleEnumerator.h"

namespace {

// Collects the handles into a set, so two walks can be compared whatever order each lists its
// modules in. The walk ends at the first null handle or the first repeat.
std::set<HMODULE> Walk(ModuleEnumApi& api) {
    std::set<HMODULE> modules;
    for (HMODULE m = api.First(); m; m = api.Next()) {
        if (!modules.insert(m).second) break;  // a repeat would loop for ever
    }
    return modules;
}

struct Apis {
    std::unique_ptr<ModuleEnumApi> psapi;
    std::unique_ptr<ModuleEnumApi> toolhelp;
    Apis()
        : psapi(new PsapiModuleEnum(GetCurrentProcessId(), ModuleEnumSupport::Instance().Psapi())),
          toolhelp(new ToolhelpModuleEnum(GetCurrentProcessId())) {}
};

TEST(ModuleEnumerator, BothWaysListTheSameModules) {
    ASSERT_TRUE(ModuleEnumerator::IsAvailable());
    ASSERT_NE(ModuleEnumSupport::Instance().Psapi(), nullptr);
    Apis apis;
    std::set<HMODULE> viaPsapi = Walk(*apis.psapi);
    std::set<HMODULE> viaToolhelp = Walk(*apis.toolhelp);
    EXPECT_EQ(viaPsapi, viaToolhelp);
    for (HMODULE expected : {GetModuleHandleW(nullptr), GetModuleHandleW(L"kernel32.dll"),
                             GetModuleHandleW(L"ntdll.dll"), GetModuleHandleW(L"user32.dll")}) {
        EXPECT_EQ(viaPsapi.count(expected), 1u);
    }
    // Past the end the walk stays ended.
    EXPECT_EQ(apis.psapi->Next(), nullptr);
    // Walk has already consumed the terminating null, so this is a further call past the end; it
    // must neither fail nor start over.
    EXPECT_EQ(apis.toolhelp->Next(), nullptr);
}

TEST(ModuleEnumerator, ChoosesPsapiAndWalksFromTheProgram) {
    ModuleEnumerator modules(GetCurrentProcessId());
    HMODULE first = modules.First();
    EXPECT_EQ(first, GetModuleHandleW(nullptr));
    // Starts at one because First has already returned the program itself; the check below
    // therefore asks for at least three more modules.
    int count = 1;
    while (modules.Next()) ++count;
    EXPECT_GT(count, 3);
}

TEST(ModuleEnumerator, RangeOfTheProgramHoldsItsCode) {
    // Walk is compiled into this program, so its address is a sample that must fall within the
    // program's image.
    const BYTE* code = reinterpret_cast<const BYTE*>(&Walk);
    Apis apis;
    for (ModuleEnumApi* api : {apis.psapi.get(), apis.toolhelp.get()}) {
        MODULEINFO info = {};
        ASSERT_TRUE(api->GetModuleInfo(GetModuleHandleW(nullptr), info));
        const BYTE* base = static_cast<const BYTE*>(info.lpBaseOfDll);
        EXPECT_EQ(base, reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr)));
        EXPECT_GE(code, base);
        // The range is half open: base + SizeOfImage is the first byte after the image.
        EXPECT_LT(code, base + info.SizeOfImage);
    }
    MODULEINFO info = {};
    ASSERT_TRUE(apis.toolhelp->GetModuleInfo(GetModuleHandleW(L"kernel32.dll"), info));
    // A ToolHelp module entry carries a base and a size but no entry point, so this way of asking
    // leaves the field null.
    EXPECT_EQ(info.EntryPoint, nullptr);
}

TEST(ModuleEnumerator, NoRangeForAHandleOutsideTheProcess) {
    // The address of a local variable is not null, yet no module is loaded there, which makes it a
    // handle that has the right form but matches nothing.
    int onTheStack = 0;
    HMODULE bogus = reinterpret_cast<HMODULE>(&onTheStack);
    Apis apis;
    MODULEINFO info = {};
    EXPECT_FALSE(apis.psapi->GetModuleInfo(bogus, info));
    EXPECT_FALSE(apis.toolhelp->GetModuleInfo(bogus, info));
    ModuleEnumerator modules(GetCurrentProcessId());
    EXPECT_FALSE(modules.GetModuleRange(nullptr, info));
    EXPECT_FALSE(modules.GetModuleRange(bogus, info));
    // A real module on the same enumerator shows that the refusals above come from the handles and
    // not from a lookup that fails for everything.
    EXPECT_TRUE(modules.GetModuleRange(GetModuleHandleW(L"user32.dll"), info));
}

TEST(ModuleEnumerator, AProcessThatCannotBeOpenedListsNothing) {
    // Process ids are multiples of four; 3 never names a process.
    PsapiModuleEnum psapi(3, ModuleEnumSupport::Instance().Psapi());
    ToolhelpModuleEnum toolhelp(3);
    EXPECT_EQ(psapi.First(), nullptr);
    // Next is also called after a First that found nothing, and must return null without a walk to
    // continue.
    EXPECT_EQ(psapi.Next(), nullptr);
    EXPECT_EQ(toolhelp.First(), nullptr);
    EXPECT_EQ(toolhelp.Next(), nullptr);
}

}  // namespace
