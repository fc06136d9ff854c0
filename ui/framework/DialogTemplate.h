#pragma once
// Builds a classic dialog template (DLGTEMPLATE with DS_SETFONT, then
// DWORD-aligned DLGITEMTEMPLATE records) in memory, in the font of
// DEFAULT_GUI_FONT.

#include <windows.h>

class DialogTemplate {
public:
    DialogTemplate(const wchar_t* title, DWORD exStyle, DWORD style, short x, short y, short cx,
                   short cy);
    virtual ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // classAtom: 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, ...
    bool AddControlByAtom(WORD classAtom, const wchar_t* title, DWORD style, DWORD exStyle, short x,
                          short y, short cx, short cy, WORD id);
    bool AddControlByClassName(const wchar_t* className, const wchar_t* title, DWORD style,
                               DWORD exStyle, short x, short y, short cx, short cy, WORD id);
    bool AppendItem(const void* bytes, size_t size);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(buffer_); }
    size_t GetSize() const { return position_; }
    WORD GetItemCount() const { return Get()->cdit; }

    // Units written, terminator included (1 for a null text, which writes nothing).
    static int CopyString(wchar_t* destination, const wchar_t* text);

private:
    bool Reserve(size_t needed);
    void Write(const void* bytes, size_t size);

    BYTE* buffer_;
    size_t capacity_;
    size_t position_;
};

inline size_t AlignDword(size_t value) {
    return (value + 3) & ~static_cast<size_t>(3);
}
