#include "foundation/String.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/FixedAlloc.h"
#include "foundation/ModuleState.h"

namespace {

// The shared representation of every empty string. Constant-initialised data,
// so it exists before any constructor runs and outlives every destructor.
struct EmptyRep {
    StringData header;
    wchar_t nul[2];
};
EmptyRep EmptyStringData = {{-1, 0, 0}, {0, 0}};

wchar_t* EmptyChars() { return EmptyStringData.nul; }
bool IsEmptyRep(const StringData* data) { return data == &EmptyStringData.header; }

// The pools hold the buffers of nearly every String, and Strings live in static
// objects of every subsystem. g++ orders static constructors only within one
// file, so the pools are made on first use (at the latest by the initialiser
// below, which runs at the first initialisation priority) and their teardown is
// registered with atexit at that moment. Static destructors are atexit handlers
// too, and handlers run in reverse order of registration, so the pools are
// freed after every static object that was built once they existed, whichever
// file it is in.
constexpr unsigned kItemsPerBlock = 64;
// Header plus (capacity + 1) units, rounded up to four bytes.
constexpr unsigned ItemSize(unsigned capacity) {
    return (sizeof(StringData) + (capacity + 1) * sizeof(wchar_t) + 3) & ~3u;
}
static_assert(ItemSize(64) == 144 && ItemSize(128) == 272 && ItemSize(256) == 528 &&
              ItemSize(512) == 1040, "pool item sizes");

alignas(FixedAlloc) unsigned char poolStorage[4][sizeof(FixedAlloc)];
bool poolsMade;
bool poolsDestroyed;

void DestroyPools() {
    FixedAlloc* pools = reinterpret_cast<FixedAlloc*>(poolStorage);
    for (int i = 3; i >= 0; --i) pools[i].~FixedAlloc();
    poolsMade = false;
    poolsDestroyed = true;
}

FixedAlloc* Pools() {
    if (!poolsMade) {
        new (poolStorage[0]) FixedAlloc(ItemSize(64), kItemsPerBlock);
        new (poolStorage[1]) FixedAlloc(ItemSize(128), kItemsPerBlock);
        new (poolStorage[2]) FixedAlloc(ItemSize(256), kItemsPerBlock);
        new (poolStorage[3]) FixedAlloc(ItemSize(512), kItemsPerBlock);
        poolsMade = true;
        // A String made after the teardown (by another thread still running
        // at exit) gets pools again; they go with the process.
        if (!poolsDestroyed) atexit(DestroyPools);
    }
    return reinterpret_cast<FixedAlloc*>(poolStorage);
}

struct PoolStarter {
    PoolStarter() { Pools(); }
};
__attribute__((init_priority(101))) PoolStarter poolStarter;

// Index of the pool for a capacity, -1 for a heap buffer.
int PoolIndex(int capacity) {
    switch (capacity) {
    case 64: return 0;
    case 128: return 1;
    case 256: return 2;
    case 512: return 3;
    default: return -1;
    }
}

void CopyUnits(wchar_t* dest, const wchar_t* src, int count) {
    if (count > 0) std::memmove(dest, src, static_cast<size_t>(count) * sizeof(wchar_t));
}

int TextLength(const wchar_t* text) { return text ? static_cast<int>(wcslen(text)) : 0; }

// True when p points into the buffer whose characters start at chars.
bool InBuffer(const wchar_t* chars, const void* p) {
    const StringData* data = reinterpret_cast<const StringData*>(chars) - 1;
    const char* begin = reinterpret_cast<const char*>(chars);
    const char* end = reinterpret_cast<const char*>(chars + data->capacity + 1);
    const char* q = static_cast<const char*>(p);
    return q >= begin && q < end;
}

bool IsResourceId(const wchar_t* text) {
    return text && reinterpret_cast<uintptr_t>(text) < 0x10000;
}

}  // namespace

FixedAlloc& StringPool64() { return Pools()[0]; }
FixedAlloc& StringPool128() { return Pools()[1]; }
FixedAlloc& StringPool256() { return Pools()[2]; }
FixedAlloc& StringPool512() { return Pools()[3]; }

// ---- Construction ------------------------------------------------------------

String::String() : data_(EmptyChars()) {}

String::String(const String& src) : data_(EmptyChars()) {
    StringData* data = src.GetData();
    if (data->refs >= 0) {
        InterlockedIncrement(&data->refs);
        data_ = src.data_;
    }
}

String::String(const wchar_t* text) : data_(EmptyChars()) {
    if (IsResourceId(text)) {
        LoadString(static_cast<unsigned>(reinterpret_cast<uintptr_t>(text)));
        return;
    }
    int n = TextLength(text);
    if (n > 0) {
        AllocBuffer(n);
        CopyUnits(data_, text, n);
    }
}

String::String(const char* text) : data_(EmptyChars()) {
    if (text && *text) *this = text;
}

String::String(wchar_t ch, int count) : data_(EmptyChars()) {
    if (count < 1) return;
    AllocBuffer(count);
    for (int i = 0; i < count; ++i) data_[i] = ch;
}

String::String(const wchar_t* text, int count) : data_(EmptyChars()) {
    if (!text || count < 1) return;
    AllocBuffer(count);
    CopyUnits(data_, text, count);
}

String::String(const char* text, int count) : data_(EmptyChars()) {
    if (!text || count < 1) return;
    AllocBuffer(count);
    int n = AnsiToWide(data_, count + 1, text, count);
    if (n <= 0) {
        Release();
        return;
    }
    GetData()->length = n;
    data_[n] = 0;
}

String::~String() {
    StringData* data = GetData();
    if (!IsEmptyRep(data) && InterlockedDecrement(&data->refs) <= 0) FreeData(data);
}

// ---- Assignment and concatenation ---------------------------------------------

String& String::operator=(const String& src) {
    if (data_ == src.data_) return *this;
    StringData* data = src.GetData();
    if (data->refs < 0) {
        AssignCopy(data->length, src.data_);
    } else {
        InterlockedIncrement(&data->refs);
        Release();
        data_ = src.data_;
    }
    return *this;
}

String& String::operator=(const wchar_t* text) {
    AssignCopy(TextLength(text), text);
    return *this;
}

String& String::operator=(const char* text) {
    int bytes = text ? static_cast<int>(strlen(text)) : 0;
    if (bytes == 0) {
        AssignCopy(0, nullptr);
        return *this;
    }
    // The units are converted straight into the buffer: a text that lives in
    // this string's own buffer keeps that buffer alive and unchanged meanwhile.
    String keep;
    if (InBuffer(data_, text)) keep = *this;
    AllocBeforeWrite(bytes);
    int n = AnsiToWide(data_, GetData()->capacity + 1, text, bytes);
    if (n <= 0) {
        Release();
        return *this;
    }
    GetData()->length = n;
    data_[n] = 0;
    return *this;
}

String& String::operator+=(const wchar_t* text) {
    ConcatInPlace(TextLength(text), text);
    return *this;
}

String& String::operator+=(wchar_t ch) {
    ConcatInPlace(1, &ch);
    return *this;
}

String& String::operator+=(const String& src) {
    ConcatInPlace(src.GetLength(), src.data_);
    return *this;
}

String operator+(const String& a, const String& b) {
    String result;
    result.ConcatCopy(a.GetLength(), a.data_, b.GetLength(), b.data_);
    return result;
}

String operator+(const String& a, const wchar_t* b) {
    if (!b) return a;
    String result;
    result.ConcatCopy(a.GetLength(), a.data_, TextLength(b), b);
    return result;
}

String operator+(const wchar_t* a, const String& b) {
    if (!a) return b;
    String result;
    result.ConcatCopy(TextLength(a), a, b.GetLength(), b.data_);
    return result;
}

// ---- Comparison ------------------------------------------------------------------

int String::Compare(const wchar_t* text) const {
    const wchar_t* a = data_;
    const wchar_t* b = text ? text : L"";
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

int String::CompareNoCase(const wchar_t* text) const {
    auto fold = [](wchar_t ch) -> wchar_t { return ch >= L'A' && ch <= L'Z' ? ch + (L'a' - L'A') : ch; };
    const wchar_t* a = data_;
    const wchar_t* b = text ? text : L"";
    for (;; ++a, ++b) {
        wchar_t x = fold(*a);
        wchar_t y = fold(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

bool String::operator==(const String& other) const {
    if (data_ == other.data_) return true;
    int n = GetLength();
    return n == other.GetLength() &&
           std::memcmp(data_, other.data_, static_cast<size_t>(n) * sizeof(wchar_t)) == 0;
}

bool String::operator==(const wchar_t* text) const { return Compare(text) == 0; }

// ---- Buffer access ---------------------------------------------------------------

wchar_t* String::GetBuffer(int minLength) {
    StringData* old = GetData();
    if (minLength < 0) minLength = 0;
    if (old->refs > 1 || minLength > old->capacity) {
        int length = old->length;
        AllocBuffer(minLength > length ? minLength : length);
        CopyUnits(data_, old->Chars(), length + 1);
        GetData()->length = length;
        if (!IsEmptyRep(old)) ReleaseData(old);
    }
    return data_;
}

void String::ReleaseBuffer(int newLength) {
    CopyBeforeWrite();
    StringData* data = GetData();
    if (IsEmptyRep(data)) return;  // nothing can have been written to it
    // Bounded by the buffer: a caller that wrote no terminator, or asks for
    // more than it was given, must not make the string read or write past it.
    if (newLength < 0) newLength = static_cast<int>(wcsnlen(data_, static_cast<size_t>(data->capacity)));
    if (newLength > data->capacity) newLength = data->capacity;
    data->length = newLength;
    data_[newLength] = 0;
}

wchar_t* String::GetBufferSetLength(int newLength) {
    if (newLength < 0) newLength = 0;
    GetBuffer(newLength);
    StringData* data = GetData();
    if (!IsEmptyRep(data)) {
        data->length = newLength;
        data_[newLength] = 0;
    }
    return data_;
}

void String::Empty() {
    if (GetLength() == 0) return;
    Release();
}

bool String::LoadString(unsigned id) {
    wchar_t buffer[256];
    int n = LoadResourceString(id, buffer, 256);
    if (256 - n > 1) {
        AssignCopy(n, buffer);
        return n > 0;
    }
    // The text may have been cut: try again with room for 256 units more each time.
    for (int size = 512;; size += 256) {
        wchar_t* p = GetBuffer(size - 1);
        n = LoadResourceString(id, p, size);
        if (size - n >= 2) break;
    }
    ReleaseBuffer(-1);
    return n > 0;
}

// ---- Representation ------------------------------------------------------------

void String::AllocBuffer(int n) {
    if (n <= 0) {
        data_ = EmptyChars();
        return;
    }
    StringData* data;
    int capacity;
    if (n <= 512) {
        int index = n <= 64 ? 0 : n <= 128 ? 1 : n <= 256 ? 2 : 3;
        capacity = 64 << index;
        data = static_cast<StringData*>(Pools()[index].Alloc());
    } else {
        capacity = n;
        size_t bytes = sizeof(StringData) + (static_cast<size_t>(n) + 1) * sizeof(wchar_t);
        data = static_cast<StringData*>(::operator new(bytes));
    }
    data->refs = 1;
    data->length = n;
    data->capacity = capacity;
    data->Chars()[n] = 0;
    data_ = data->Chars();
}

void String::FreeData(StringData* data) {
    int index = PoolIndex(data->capacity);
    if (index >= 0) {
        Pools()[index].Free(data);
    } else {
        ::operator delete(data);
    }
}

void String::Release() {
    StringData* data = GetData();
    if (!IsEmptyRep(data)) {
        ReleaseData(data);
        data_ = EmptyChars();
    }
}

void String::ReleaseData(StringData* data) {
    if (IsEmptyRep(data)) return;
    if (InterlockedDecrement(&data->refs) <= 0) FreeData(data);
}

void String::CopyBeforeWrite() {
    StringData* old = GetData();
    if (old->refs <= 1) return;
    // Copy first, then drop the reference: another thread may release the last
    // other reference at any moment, and the text must still be there to copy.
    AllocBuffer(old->length);
    CopyUnits(data_, old->Chars(), old->length + 1);
    ReleaseData(old);
}

void String::AllocBeforeWrite(int n) {
    StringData* data = GetData();
    if (data->refs > 1 || n > data->capacity) {
        Release();
        AllocBuffer(n);
    }
}

void String::AllocCopy(String& dest, int copyCount, int copyIndex, int extraCount) const {
    int n = copyCount + extraCount;
    if (n <= 0) {
        dest.Release();
        return;
    }
    String result;
    result.AllocBuffer(n);
    CopyUnits(result.data_, data_ + copyIndex, copyCount);
    dest = result;
}

void String::AssignCopy(int n, const wchar_t* text) {
    if (n <= 0) {
        // Keep a private buffer for reuse, as the buffer rules allow; never
        // write into the shared empty representation.
        StringData* data = GetData();
        if (data->refs > 1) {
            Release();
        } else if (!IsEmptyRep(data)) {
            data->length = 0;
            data_[0] = 0;
        }
        return;
    }
    // The text may lie in this string's own buffer, which a reallocation would free.
    String keep;
    if (InBuffer(data_, text)) keep = *this;
    AllocBeforeWrite(n);
    CopyUnits(data_, text, n);
    GetData()->length = n;
    data_[n] = 0;
}

void String::ConcatCopy(int countA, const wchar_t* textA, int countB, const wchar_t* textB) {
    int n = countA + countB;
    if (n <= 0) return;
    AllocBuffer(n);
    CopyUnits(data_, textA, countA);
    CopyUnits(data_ + countA, textB, countB);
}

void String::ConcatInPlace(int n, const wchar_t* text) {
    if (n <= 0 || !text) return;
    StringData* data = GetData();
    if (data->refs <= 1 && data->length + n <= data->capacity) {
        CopyUnits(data_ + data->length, text, n);
        data->length += n;
        data_[data->length] = 0;
        return;
    }
    // Exactly the new length: only the pool sizes leave spare room.
    ConcatCopy(data->length, data->Chars(), n, text);
    ReleaseData(data);
}
