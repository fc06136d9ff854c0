// The real program starts with its skin: its own import of GetSysColor leads
// into the program (the skin engine's replacement), while the copy built
// without the theme keeps the system's function. Both show the start dialog
// and end cleanly, the skinned one after its exit handlers took the skin down.

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/GuiDriver.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;

const std::wstring kAppName = std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";

// Reads the running program's image and finds where its import of a USER32
// function points: true with *inside set when the import was found.
bool ImportLeadsIntoProgram(DWORD processId, const char* function, bool* inside) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process) return false;
    HMODULE first = nullptr;
    DWORD needed = 0;
    std::vector<BYTE> image(4096);
    bool found = false;
    if (EnumProcessModules(process, &first, sizeof(first), &needed) &&
        ReadProcessMemory(process, first, image.data(), image.size(), nullptr)) {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
        const DWORD size = nt->OptionalHeader.SizeOfImage;
        const IMAGE_DATA_DIRECTORY imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        image.resize(size);
        if (ReadProcessMemory(process, first, image.data(), size, nullptr)) {
            const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(first);
            for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + imports.VirtualAddress);
                 d->Name && !found; ++d) {
                if (_stricmp(reinterpret_cast<const char*>(image.data() + d->Name), "USER32.dll") != 0) continue;
                auto* names = reinterpret_cast<const ULONG_PTR*>(image.data() + d->OriginalFirstThunk);
                auto* slots = reinterpret_cast<const ULONG_PTR*>(image.data() + d->FirstThunk);
                for (; *names && !found; ++names, ++slots) {
                    if (*names & IMAGE_ORDINAL_FLAG64) continue;
                    auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(image.data() + *names);
                    if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
                    *inside = *slots >= base && *slots < base + size;
                    found = true;
                }
            }
        }
    }
    CloseHandle(process);
    return found;
}

struct ProgramCase {
    const wchar_t* program;
    bool skinned;
};

TEST(SkinnedProgram, StartsWithItsSkinShowsTheStartDialogAndEndsCleanly) {
    const ProgramCase cases[] = {
        {ZP_TEST_PROGRAM_DIR L"zupu.exe", true},
        {L"zupu_unskinned.exe", false},
    };
    const std::wstring shots = testsupport::ProgramFolder() + L"screenshots\\";
    CreateDirectoryW(shots.c_str(), nullptr);
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.program));
        ProgramRun run(testsupport::ProgramFolder() + c.program);
        const DWORD processId = run.Start();
        ASSERT_NE(processId, 0u);
        HWND start = WaitForDialog(processId, kAppName, IDC_DATA_FILE);
        ASSERT_NE(start, nullptr);
        bool inside = false;
        ASSERT_TRUE(ImportLeadsIntoProgram(processId, "GetSysColor", &inside));
        EXPECT_EQ(inside, c.skinned);
        Screenshot(start, shots + (c.skinned ? L"start-skinned.bmp" : L"start-unskinned.bmp"));
        Click(start, IDCANCEL);
        DWORD exitCode = 1;
        ASSERT_TRUE(run.WaitForExit(processId, kTimeoutMs, &exitCode));
        EXPECT_EQ(exitCode, 0u);
    }
}

}  // namespace
