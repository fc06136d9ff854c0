#pragma once
// The one text type of the program: UTF-16, copies share one reference-counted
// buffer, every change first makes the buffer private.

#include <windows.h>
#include <cstdarg>
#include <type_traits>

struct StringData {
    long refs;      // -1 only for the shared empty representation
    int length;     // units of text, without the terminator
    int capacity;   // units the buffer can hold, without the terminator

    wchar_t* Chars() { return reinterpret_cast<wchar_t*>(this + 1); }
};
static_assert(sizeof(StringData) == 12, "the header stands 12 bytes before the characters");

class FixedAlloc;
FixedAlloc& StringPool64();
FixedAlloc& StringPool128();
FixedAlloc& StringPool256();
FixedAlloc& StringPool512();

class String {
public:
    String();
    String(const String& src);
    String(const wchar_t* text);   // a value below 0x10000 is a string-resource id
    String(const char* text);      // ANSI code page
    String(wchar_t ch, int count);
    String(const wchar_t* text, int count);
    String(const char* text, int count);
    ~String();

    String& operator=(const String& src);
    String& operator=(const wchar_t* text);
    String& operator=(const char* text);

    String& operator+=(const wchar_t* text);
    String& operator+=(wchar_t ch);
    String& operator+=(const String& src);
    friend String operator+(const String& a, const String& b);
    friend String operator+(const String& a, const wchar_t* b);
    friend String operator+(const wchar_t* a, const String& b);

    // Access
    int GetLength() const { return GetData()->length; }
    bool IsEmpty() const { return GetData()->length == 0; }
    wchar_t GetAt(int index) const { return data_[index]; }
    wchar_t operator[](int index) const { return data_[index]; }
    operator const wchar_t*() const { return data_; }
    const wchar_t* c_str() const { return data_; }
    StringData* GetData() const { return reinterpret_cast<StringData*>(data_) - 1; }

    // Ordinal comparison of the units (0 equal, <0, >0).
    int Compare(const wchar_t* text) const;
    // Comparison that folds the ASCII letters only, like the case mapping.
    int CompareNoCase(const wchar_t* text) const;
    bool operator==(const String& other) const;
    bool operator==(const wchar_t* text) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator!=(const wchar_t* text) const { return !(*this == text); }
    bool operator<(const String& other) const { return Compare(other) < 0; }

    // Buffer access for code that writes characters directly
    wchar_t* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    wchar_t* GetBufferSetLength(int newLength);
    void Empty();
    bool LoadString(unsigned id);

    // Search
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub) const;
    int Find(const wchar_t* sub, int start) const;
    int FindOneOf(const wchar_t* set, int start = 0) const;
    int ReverseFind(wchar_t ch, int start = -1) const;
    int CountChar(wchar_t ch) const;
    int GetCharCount() const;

    // Extraction
    String Mid(int first) const;
    String Mid(int first, int count) const;
    String Left(int count) const;
    String Right(int count) const;
    String SpanExcluding(const wchar_t* set) const;
    String Token(int index, wchar_t separator) const;
    int TokenCount(wchar_t separator) const;

    // Changes in place
    void SetAt(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text, int count = -1);
    int Delete(int index, int count = 1);
    void ReplaceRange(int start, int end, const wchar_t* text);
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t ch);
    void MakeUpper();
    void MakeLower();
    bool TrimLeft();
    bool TrimRight();
    bool TrimRight(wchar_t ch);
    bool TrimPrefix(const wchar_t* text);
    bool TrimSuffix(const wchar_t* text);

    // Formatting, with the Microsoft conversions ("%s" is UTF-16, "%S" ANSI)
    const String& Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);
    // g++ passes a String given to "..." as a pointer to a copy, which "%s"
    // would print as garbage: with arguments, Format goes through this
    // template, which hands a String over as its text and refuses other
    // objects that cannot pass through an argument list.
    template <typename... Args>
    const String& Format(const wchar_t* format, const Args&... args);

protected:
    void AllocBuffer(int n);
    static void FreeData(StringData* data);
    void Release();
    static void ReleaseData(StringData* data);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int n);
    void AllocCopy(String& dest, int copyCount, int copyIndex, int extraCount) const;
    void AssignCopy(int n, const wchar_t* text);
    void ConcatCopy(int countA, const wchar_t* textA, int countB, const wchar_t* textB);
    void ConcatInPlace(int n, const wchar_t* text);

private:
    const String& FormatArgs(const wchar_t* format, ...);

    wchar_t* data_;   // the characters; the header stands just before them
};
static_assert(sizeof(String) == sizeof(void*), "a String is exactly one pointer");

namespace string_format {
template <typename T>
const T& Arg(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value,
                  "only numbers, pointers and Strings can be format arguments");
    return value;
}
inline const wchar_t* Arg(const String& text) { return text.c_str(); }
}  // namespace string_format

template <typename... Args>
const String& String::Format(const wchar_t* format, const Args&... args) {
    return FormatArgs(format, string_format::Arg(args)...);
}

// Free functions of the conversions
int AnsiToWide(wchar_t* out, int outSize, const char* text, int count);
int WideToAnsi(char* out, int outSize, const wchar_t* text, int count);
int LoadResourceString(unsigned id, wchar_t* buffer, int size);
unsigned HashString(const wchar_t* text);
int CountCodePoints(const wchar_t* text, int count);
bool TokenFromText(String& out, const wchar_t* text, int index, wchar_t separator);
void ToSimplifiedChinese(String& out, const wchar_t* text, int count);
