/*
 * Gives the tests facts about the process they run in, and a thread with a chosen stack. The GDI
 * count takes the most steps: GdiHandleTable finds the table through the PEB, CountsObjects tries
 * it on objects of its own, and LiveGdiObjects keeps the outcome in a static, so that later calls
 * go straight to CountEntries or to -1.
 */
#include "support/TestSupport.h"

#include <windows.h>
#include <winternl.h>

namespace testsupport {

bool IsWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring s(path, n);
    size_t slash = s.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash + 1);
}

// The counter's frequency is fixed while the system runs, so it is read once. The zero point has
// no meaning here; subtract two results to get a duration.
double NowSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

namespace {

// One entry of the table on x86_64: 24 bytes, the object's type in the byte
// at offset 14 (zero for a free entry), the owner's process id at offset 8
// (Windows fills it; Wine 8 leaves it 0 and shares no table between processes).
const size_t kGdiEntrySize = 24;
const size_t kGdiEntries = 0x10000;

const BYTE* GdiHandleTable() {
    using QueryFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic = {};
    if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0)
        return nullptr;
    const BYTE* peb = reinterpret_cast<const BYTE*>(basic.PebBaseAddress);
    // 0xF8 is the offset of the table pointer in a 64-bit PEB.
    const BYTE* table = peb ? *reinterpret_cast<const BYTE* const*>(peb + 0xF8) : nullptr;
    if (!table) return nullptr;
    MEMORY_BASIC_INFORMATION memory;
    if (!VirtualQuery(table, &memory, sizeof(memory)) || memory.State != MEM_COMMIT) return nullptr;
    const BYTE* end = static_cast<const BYTE*>(memory.BaseAddress) + memory.RegionSize;
    // CountEntries reads all 65536 entries without a bounds check of its own, so their 1,572,864
    // bytes must lie within one committed region.
    return table + kGdiEntrySize * kGdiEntries <= end ? table : nullptr;
}

int CountEntries(const BYTE* table) {
    // The owner field is read as 16 bits, so the process id is cut to the same width before the
    // comparison.
    const USHORT process = static_cast<USHORT>(GetCurrentProcessId());
    int count = 0;
    for (size_t i = 0; i < kGdiEntries; ++i) {
        const BYTE* entry = table + i * kGdiEntrySize;
        const USHORT owner = *reinterpret_cast<const USHORT*>(entry + 8);
        if (entry[14] != 0 && (owner == process || owner == 0)) ++count;
    }
    return count;
}

// Creates five objects of different kinds and expects the count to rise by exactly 5 and to come
// back after their deletion. An object that could not be made, or one that another thread makes
// meanwhile, gives false.
bool CountsObjects(const BYTE* table) {
    const int before = CountEntries(table);
    HGDIOBJ made[] = {CreateSolidBrush(RGB(1, 2, 3)), CreatePen(PS_SOLID, 1, 0), CreateRectRgn(0, 0, 5, 5),
                      CreateBitmap(4, 4, 1, 32, nullptr), CreateCompatibleDC(nullptr)};
    const int during = CountEntries(table);
    for (HGDIOBJ object : made) {
        if (GetObjectType(object) == OBJ_MEMDC)
            DeleteDC(static_cast<HDC>(object));
        else
            DeleteObject(object);
    }
    return during == before + 5 && CountEntries(table) == before;
}

DWORD WINAPI RunWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

}  // namespace

namespace {

BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(window, &CountWindow, count);
    return TRUE;
}

}  // namespace

int ThreadWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

int LiveGdiObjects() {
    static const BYTE* const table = [] {
        const BYTE* t = GdiHandleTable();
        return t && CountsObjects(t) ? t : nullptr;
    }();
    return table ? CountEntries(table) : -1;
}

bool RunOnProgramStack(const std::function<void()>& work) {
    // The thread gets a pointer to the caller's work, which stays valid because this call waits
    // for the thread to end. The flag makes the size the stack's reservation; without it the size
    // would be the initial commit.
    HANDLE thread = CreateThread(nullptr, kProgramStackSize, RunWork, const_cast<std::function<void()>*>(&work),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

std::string Utf8(const wchar_t* text) {
    if (!text) return "(null)";
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With the length -1, n counts the terminating zero: é gives n = 3 and a string of 2 bytes.
    // The second call puts its zero onto the string's own.
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace testsupport
