/*
 * Serialises a dialog description into one growing heap block, in the byte order that the Windows
 * dialog functions read. The constructor writes header, title and font; each AddControl call then
 * builds a complete ItemRecord and hands it to AppendItem, which aligns, copies and counts it.
 * position_ is the shared write cursor, and bytes beyond it are kept zero for padding. Items land
 * in call order, and an append can move the block, so a pointer from Get() holds only until the
 * next one.
 */
#include "ui/framework/DialogTemplate.h"

#include <cstdlib>
#include <cstring>

namespace {

const size_t kInitialCapacity = 1024;

// One item record before it is appended: the fixed part, then the WORD
// arrays (class, title, creation-data size).
class ItemRecord {
public:
    // units is the number of WORDs the caller will append; Word and Text rely on it to cover the
    // strings, their terminators and the marker WORDs.
    ItemRecord(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, WORD id, size_t units) {
        bytes_ = static_cast<BYTE*>(calloc(1, sizeof(DLGITEMTEMPLATE) + (units + 8) * sizeof(WORD)));
        if (bytes_ == nullptr) return;
        DLGITEMTEMPLATE item = {style, exStyle, x, y, cx, cy, id};
        memcpy(bytes_, &item, sizeof(item));
        size_ = sizeof(item);
    }
    ~ItemRecord() { free(bytes_); }
    bool Ok() const { return bytes_ != nullptr; }
    void Word(WORD value) {
        memcpy(bytes_ + size_, &value, sizeof(value));
        size_ += sizeof(value);
    }
    void Text(const wchar_t* text) {
        size_ += DialogTemplate::CopyString(reinterpret_cast<wchar_t*>(bytes_ + size_), text) * sizeof(wchar_t);
    }
    const BYTE* Bytes() const { return bytes_; }
    // Rounded up to an even size. A button titled OK takes 18 + 2 + 2 + 6 + 2 = 30 bytes.
    size_t Size() const { return (size_ + 1) & ~static_cast<size_t>(1); }

private:
    BYTE* bytes_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

int DialogTemplate::CopyString(wchar_t* destination, const wchar_t* text) {
    // The destination must already hold a zero here, as ItemRecord's calloc block does.
    if (text == nullptr) return 1;
    int units = lstrlenW(text) + 1;
    memcpy(destination, text, units * sizeof(wchar_t));
    return units;
}

DialogTemplate::DialogTemplate(const wchar_t* title, DWORD exStyle, DWORD style, short x, short y,
                               short cx, short cy)
    : buffer_(static_cast<BYTE*>(calloc(1, kInitialCapacity))), capacity_(kInitialCapacity), position_(0) {
    if (buffer_ == nullptr) {
        capacity_ = 0;
        return;
    }
    // DS_SETFONT obliges the template to carry a point size and face name after the title, which
    // the last two writes supply. The item count starts at 0.
    DLGTEMPLATE header = {style | DS_SETFONT, exStyle, 0, x, y, cx, cy};
    Write(&header, sizeof(header));
    WORD zero = 0;
    Write(&zero, sizeof(zero));   // no menu
    Write(&zero, sizeof(zero));   // the default dialog class
    const wchar_t* caption = title != nullptr ? title : L"";
    Write(caption, (lstrlenW(caption) + 1) * sizeof(wchar_t));

    LOGFONTW font = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    HDC screen = GetDC(nullptr);
    // At 96 dpi a height of -11 gives MulDiv(-11, 72, 96) = -8, hence 8 points here.
    int points = -MulDiv(font.lfHeight, 72, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    // A positive height is the cell height; the point size is its magnitude either way.
    WORD pointSize = static_cast<WORD>(points < 0 ? -points : points);
    Write(&pointSize, sizeof(pointSize));
    Write(font.lfFaceName, (lstrlenW(font.lfFaceName) + 1) * sizeof(wchar_t));
}

DialogTemplate::~DialogTemplate() {
    free(buffer_);
}

bool DialogTemplate::Reserve(size_t needed) {
    if (needed <= capacity_) return true;
    BYTE* grown = static_cast<BYTE*>(realloc(buffer_, needed));
    if (grown == nullptr) return false;
    // realloc leaves the new tail undefined, so it is cleared to keep alignment gaps zero. When
    // realloc fails, the old block and capacity stay valid.
    memset(grown + capacity_, 0, needed - capacity_);
    buffer_ = grown;
    capacity_ = needed;
    return true;
}

void DialogTemplate::Write(const void* bytes, size_t size) {
    if (!Reserve(position_ + size + 8)) return;
    memcpy(buffer_ + position_, bytes, size);
    position_ += size;
}

bool DialogTemplate::AppendItem(const void* bytes, size_t size) {
    if (buffer_ == nullptr) return false;
    // Each record starts on a DWORD boundary (up to 3 bytes of padding).
    if (!Reserve((position_ & ~static_cast<size_t>(1)) + size + 8)) return false;
    // Raised after Reserve has succeeded, so a failed append leaves count and records in step, and
    // the header is looked up in the block's current place.
    reinterpret_cast<DLGTEMPLATE*>(buffer_)->cdit++;
    position_ = AlignDword(position_);
    memcpy(buffer_ + position_, bytes, size);
    position_ += size & ~static_cast<size_t>(1);
    return true;
}

bool DialogTemplate::AddControlByAtom(WORD classAtom, const wchar_t* title, DWORD style, DWORD exStyle,
                                      short x, short y, short cx, short cy, WORD id) {
    const wchar_t* text = title != nullptr ? title : L"";
    ItemRecord record(style, exStyle, x, y, cx, cy, id, lstrlenW(text) + 4);
    if (!record.Ok()) return false;
    // 0xFFFF announces that a class atom follows in place of a class name.
    record.Word(0xFFFF);
    record.Word(classAtom);
    record.Text(text);
    record.Word(0);   // no creation data
    return AppendItem(record.Bytes(), record.Size());
}

bool DialogTemplate::AddControlByClassName(const wchar_t* className, const wchar_t* title, DWORD style,
                                           DWORD exStyle, short x, short y, short cx, short cy, WORD id) {
    const wchar_t* text = title != nullptr ? title : L"";
    const wchar_t* name = className != nullptr ? className : L"";
    ItemRecord record(style, exStyle, x, y, cx, cy, id, lstrlenW(name) + lstrlenW(text) + 4);
    if (!record.Ok()) return false;
    record.Text(name);
    record.Text(text);
    record.Word(0);
    return AppendItem(record.Bytes(), record.Size());
}
