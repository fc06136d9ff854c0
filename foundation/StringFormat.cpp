#include "foundation/String.h"

#include <climits>
#include <locale.h>
#include <wchar.h>

// Formatting follows msvcrt's wide printf: "%s" and "%c" take UTF-16, "%S" and
// "%C" ANSI. MinGW's C++ headers switch vswprintf to their own ISO printf (where
// "%s" is narrow), so msvcrt's functions are called by their own names.

namespace {

// The ANSI arguments of "%S" and "%C" are converted with the ANSI code page, as
// AnsiToWide does. Under msvcrt's start-up "C" locale they would be widened byte
// by byte, turning Chinese text into Latin-1 garbage. Only the character-type
// category is set, so numbers keep the "." decimal point on every system. The
// locale lives as long as the process: Strings are formatted in static
// destructors too.
_locale_t AnsiLocale() {
    static _locale_t locale = _create_locale(LC_CTYPE, ".ACP");
    return locale;
}

int PrintTo(wchar_t* buffer, size_t size, const wchar_t* format, va_list args) {
    _locale_t locale = AnsiLocale();
    return locale ? _vsnwprintf_l(buffer, size, format, locale, args) : _vsnwprintf(buffer, size, format, args);
}

int CountPrinted(const wchar_t* format, va_list args) {
    _locale_t locale = AnsiLocale();
    return locale ? _vscwprintf_l(format, locale, args) : _vscwprintf(format, args);
}

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

// A decimal width or precision; capped so that absurd formats cannot overflow.
int ReadNumber(const wchar_t*& p) {
    int value = 0;
    for (; IsDigit(*p); ++p) {
        if (value < 0x1000000) value = value * 10 + (*p - L'0');
    }
    return value;
}

long long Max(long long a, long long b) { return a > b ? a : b; }

// Units the formatted text of format can take, from one walk over the format
// that also consumes every argument so that later "*" values are read from
// the right place.
long long EstimateLength(const wchar_t* format, va_list args) {
    long long total = 0;
    for (const wchar_t* p = format; *p; ++p) {
        if (*p != L'%') {
            ++total;
            continue;
        }
        ++p;
        if (*p == L'%') {
            ++total;
            continue;
        }
        if (*p == 0) break;

        long long extra = 0;
        for (;; ++p) {
            if (*p == L'#') {
                extra += 2;
            } else if (*p != L'-' && *p != L'+' && *p != L'0' && *p != L' ') {
                break;
            }
        }
        int width = 0;
        if (*p == L'*') {
            width = va_arg(args, int);
            if (width < 0) width = width == INT_MIN ? INT_MAX : -width;  // left-justified
            ++p;
        } else {
            width = ReadNumber(p);
        }
        int precision = -1;
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                precision = va_arg(args, int);
                if (precision < 0) precision = -1;  // as if none were given
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }

        enum { Default, Ansi, Wide } kind = Default;
        bool wide64 = false;
        for (;;) {
            if (*p == L'h') {
                kind = Ansi;
                ++p;
            } else if (*p == L'l' || *p == L'w') {
                if (p[0] == L'l' && p[1] == L'l') {
                    wide64 = true;
                    ++p;
                }
                kind = Wide;
                ++p;
            } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
                wide64 = true;
                p += 3;
            } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
                p += 3;
            } else if (*p == L'I') {
                wide64 = sizeof(void*) == 8;  // pointer-sized integer
                ++p;
            } else if (*p == L'F' || *p == L'N' || *p == L'L') {
                ++p;
            } else {
                break;
            }
        }

        long long given = precision < 0 ? 0 : precision;
        switch (*p) {
        case L'c':
        case L'C':
            (void)va_arg(args, int);
            // A width pads the one unit: "%10c" takes ten units.
            total += Max(2, width);
            break;
        case L's':
        case L'S': {
            bool wide = (*p == L's') ? kind != Ansi : kind == Wide;
            const void* text = va_arg(args, const void*);
            long long length;
            if (!text) {
                length = 6;  // "(null)"
            } else if (wide) {
                length = static_cast<long long>(wcslen(static_cast<const wchar_t*>(text)));
            } else {
                // Bytes, never fewer than the units they convert to.
                length = static_cast<long long>(strlen(static_cast<const char*>(text)));
            }
            if (length < 1) length = 1;
            if (precision >= 0 && length > precision) length = precision;
            total += Max(length, width);
            break;
        }
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            if (wide64) {
                (void)va_arg(args, long long);
            } else {
                (void)va_arg(args, int);
            }
            // One more than width + precision for the sign that a precision
            // does not include ("%+.40d" takes 41 units).
            total += Max(32, width + given + 1) + extra;
            break;
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            (void)va_arg(args, double);
            // Sign, leading digit, point and exponent come on top of the precision.
            total += Max(128, width + given + 8) + extra;
            break;
        case L'f': {
            double value = va_arg(args, double);
            int printed = _scwprintf(L"%*.*f", width, static_cast<int>(given) + 6, value);
            total += Max(printed, width) + extra;
            break;
        }
        case L'p':
            (void)va_arg(args, void*);
            total += Max(32, width + given);
            break;
        case L'n':
            (void)va_arg(args, void*);
            break;
        case 0:
            return total;
        default:
            // Printed as the unit itself, padded to the width.
            total += Max(1, width);
            break;
        }
    }
    return total;
}

}  // namespace

const String& String::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

const String& String::FormatArgs(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

void String::FormatV(const wchar_t* format, va_list args) {
    if (!format || !*format) {
        Empty();
        return;
    }
    va_list walk;
    va_copy(walk, args);
    long long estimate = EstimateLength(format, walk);
    va_end(walk);
    int size = static_cast<int>(estimate < 64 * 1024 * 1024 ? estimate : 64 * 1024 * 1024);

    // Printed into a string of its own: the format or an argument may be this
    // string's own text, which must stay intact until the print is done.
    String result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        wchar_t* buffer = result.GetBuffer(size);
        int capacity = result.GetData()->capacity;
        va_list print;
        va_copy(print, args);
        // Never more units than the buffer holds; the terminator has its own unit.
        int n = PrintTo(buffer, static_cast<size_t>(capacity), format, print);
        va_end(print);
        if (n >= 0) {
            result.ReleaseBuffer(n);
            *this = result;
            return;
        }
        // The estimate fell short (or the print failed): ask msvcrt for the
        // exact length and try once more.
        va_list count;
        va_copy(count, args);
        int needed = CountPrinted(format, count);
        va_end(count);
        if (needed < 0 || needed <= capacity) break;
        size = needed;
    }
    Empty();
}
