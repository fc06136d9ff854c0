#pragma once
// Lists the modules of a process and gives a module's address range, for the
// import patching. PSAPI is used whenever it loads, else ToolHelp; both are
// resolved by name, since neither is certain on every system.

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <memory>

// Loads PSAPI once (never freed) and says whether any enumeration exists.
class ModuleEnumSupport {
public:
    static const ModuleEnumSupport& Instance();
    HMODULE Psapi() const { return psapi_; }
    bool IsAvailable() const { return available_; }

private:
    ModuleEnumSupport();
    HMODULE psapi_;
    bool available_;
};

class ModuleEnumApi {
public:
    explicit ModuleEnumApi(DWORD processId) : processId_(processId) {}
    virtual ~ModuleEnumApi() = default;
    ModuleEnumApi(const ModuleEnumApi&) = delete;
    ModuleEnumApi& operator=(const ModuleEnumApi&) = delete;

    // The first or next module handle; 0 at the end.
    virtual HMODULE First() = 0;
    virtual HMODULE Next() = 0;
    virtual bool GetModuleInfo(HMODULE module, MODULEINFO& info) = 0;

protected:
    DWORD processId_;
};

class PsapiModuleEnum : public ModuleEnumApi {
public:
    PsapiModuleEnum(DWORD processId, HMODULE psapi);
    ~PsapiModuleEnum() override;

    HMODULE First() override;
    HMODULE Next() override;
    bool GetModuleInfo(HMODULE module, MODULEINFO& info) override;

private:
    using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
    using GetModuleInformationFn = BOOL(WINAPI*)(HANDLE, HMODULE, LPMODULEINFO, DWORD);

    EnumProcessModulesFn enumProcessModules_ = nullptr;
    GetModuleInformationFn getModuleInformation_ = nullptr;
    HMODULE* modules_ = nullptr;
    size_t count_ = 0;
    size_t index_ = 0;
};

class ToolhelpModuleEnum : public ModuleEnumApi {
public:
    explicit ToolhelpModuleEnum(DWORD processId);
    ~ToolhelpModuleEnum() override;

    HMODULE First() override;
    HMODULE Next() override;
    bool GetModuleInfo(HMODULE module, MODULEINFO& info) override;

private:
    using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
    using Module32Fn = BOOL(WINAPI*)(HANDLE, LPMODULEENTRY32W);

    void CloseSnapshot();

    CreateSnapshotFn createSnapshot_ = nullptr;
    Module32Fn module32First_ = nullptr;
    Module32Fn module32Next_ = nullptr;
    HANDLE snapshot_ = INVALID_HANDLE_VALUE;
    MODULEENTRY32W entry_;
};

// Lives on the caller's stack; owns the enumeration it chose.
class ModuleEnumerator {
public:
    static bool IsAvailable() { return ModuleEnumSupport::Instance().IsAvailable(); }

    explicit ModuleEnumerator(DWORD processId);

    HMODULE First() { return api_ ? api_->First() : nullptr; }
    HMODULE Next() { return api_ ? api_->Next() : nullptr; }
    bool GetModuleRange(HMODULE module, MODULEINFO& info);

private:
    std::unique_ptr<ModuleEnumApi> api_;
};
