#pragma once
// Finds or loads a library by name and looks up its functions. The holder
// never frees on its own: its owner calls Free.

#include <windows.h>

class DllLoader {
public:
    HMODULE module = nullptr;
    int state = 0;   // 0 nothing held, 1 found already loaded (never freed here), 2 loaded here

    DllLoader() = default;
    DllLoader(const DllLoader&) = delete;
    DllLoader& operator=(const DllLoader&) = delete;

    bool Load(const char* name);
    bool Load(const wchar_t* name);

    // False without a module (out untouched); else true when the function exists.
    bool GetProc(const char* name, FARPROC& out);
    template <class F>
    bool GetProc(const char* name, F*& out) {
        FARPROC proc = nullptr;
        if (!module) return false;
        bool found = GetProc(name, proc);
        out = reinterpret_cast<F*>(reinterpret_cast<void*>(proc));
        return found;
    }

    void Free();
};
