/*
 * Reads small files line by line and compares the result with the expected wide text. The files
 * are written byte by byte, either as UTF-16LE behind a byte order mark or in the ANSI code page.
 * Open maps the file and decides isUnicode, ReadLine then gives one line per call until it returns
 * false, and ReadAll collects them. Comparisons of whole files go through Printable, so a failure
 * shows control and Chinese characters as codes.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/MappedTextFile.h"
#include "TempFolder.h"
#include "support/TestSupport.h"

namespace {

// UTF-16LE bytes of a text, for building files.
std::string Utf16(const std::wstring& text) {
    std::string bytes;
    for (wchar_t ch : text) {
        // The low byte goes first: 张 is U+5F20 and becomes the bytes 20 5F.
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>(ch >> 8);
    }
    return bytes;
}

const std::string kBom = "\xFF\xFE";

// Every line of the file; a reader that does not advance shows as more lines
// than the file can hold.
std::vector<std::wstring> ReadAll(MappedTextFile& file, size_t limit) {
    // Each line is stored with its length, so a NUL inside it survives.
    std::vector<std::wstring> lines;
    String line;
    while (lines.size() <= limit && file.ReadLine(line)) lines.emplace_back(line.c_str(), line.GetLength());
    return lines;
}

// Brackets make empty lines visible: a line a followed by an empty line prints as [a][], which
// differs from [a] alone.
std::string Printable(const std::vector<std::wstring>& lines) {
    std::string out;
    for (const std::wstring& line : lines) {
        out += "[";
        for (wchar_t ch : line) {
            if (ch >= 32 && ch < 127) {
                out += static_cast<char>(ch);
            } else {
                char hex[12];
                snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(ch));
                out += hex;
            }
        }
        out += "]";
    }
    return out;
}

}  // namespace

TEST(MappedTextFile, LinesOfUtf16AndAnsiFiles) {
    ASSERT_EQ(GetACP(), 936u) << "the ANSI cases are written in code page 936";
    struct Case {
        const char* name;
        std::string bytes;
        bool unicode;
        std::vector<std::wstring> lines;
    };
    // CR, LF and CR LF each end one line, so CR CR leaves an empty line between them, while a line
    // end at the end of the file adds no further line. A NUL is ordinary text, which is why such
    // cases give an explicit length. An odd last byte of a UTF-16 file is dropped, and in the code
    // page a lead byte does not swallow the CR or LF behind it.
    const Case cases[] = {
        {"UTF-16 CR LF", kBom + Utf16(L"a\r\nb"), true, {L"a", L"b"}},
        {"UTF-16 CR, LF, CR CR and a final LF", kBom + Utf16(L"a\rb\nc\r\rd\n"), true, {L"a", L"b", L"c", L"", L"d"}},
        {"UTF-16 Chinese", kBom + Utf16(L"张三\r\n李四之子"), true, {L"张三", L"李四之子"}},
        {"UTF-16 stray NUL", kBom + Utf16(std::wstring(L"a\0b\r\nc", 6)), true, {std::wstring(L"a\0b", 3), L"c"}},
        {"UTF-16 odd byte count", kBom + Utf16(L"a\r\nbc") + "\x41", true, {L"a", L"bc"}},
        {"UTF-16 odd byte after a line end", kBom + Utf16(L"a\n") + "\x0A", true, {L"a"}},
        {"UTF-16 mark and half a unit", kBom + "\x41", true, {}},
        {"UTF-16 mark only", kBom, true, {}},
        {"ANSI CR CR", "a\r\rb", false, {L"a", L"", L"b"}},
        {"ANSI LF and a final LF", "x\ny\n", false, {L"x", L"y"}},
        {"ANSI final CR", "x\r", false, {L"x"}},
        {"GBK CR LF", "\xD5\xC5\xC8\xFD\r\n\xC0\xEE\xCB\xC4", false, {L"张三", L"李四"}},
        {"GBK stray NUL", std::string("\xD5\xC5\0\xC8\xFD\n", 6) + "x", false, {std::wstring(L"张\0三", 3), L"x"}},
        {"ANSI leading NUL", std::string("\0\0\r\nz", 5), false, {std::wstring(2, L'\0'), L"z"}},
        {"GBK trailing lead byte", "\xD5\xC5\r\nab\xD5", false, {L"张", L"ab?"}},
        {"GBK lead byte before a line end", "\xD5\r\nz", false, {L"?", L"z"}},
        {"GBK lead byte before CR CR LF", "\xD5\r\r\nz", false, {L"?", L"", L"z"}},
        {"one byte FF is ANSI", "\xFF", false, {L"?"}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = folder.Write(L"text.txt", c.bytes);
        MappedTextFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        EXPECT_EQ(file.isUnicode, c.unicode);
        // The limit lies above the expected count, so surplus lines show up in the comparison and
        // are not cut off.
        std::vector<std::wstring> lines = ReadAll(file, c.lines.size() + 2);
        // A lone lead byte converts to the code page's default character,
        // which Windows and Wine choose differently: compare all but that.
        if (lines.size() == c.lines.size()) {
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::wstring& want = c.lines[i];
                // Just the last character is overwritten, and only where a ? is expected there, so
                // the length and the text before it still have to agree.
                if (!want.empty() && want.back() == L'?' && !lines[i].empty()) lines[i].back() = L'?';
            }
        }
        EXPECT_EQ(Printable(lines), Printable(c.lines));
        String line = L"unchanged";
        EXPECT_FALSE(file.ReadLine(line)) << "still false after the end";
        file.Close();
        EXPECT_FALSE(file.ReadLine(line)) << "false without a file";
    }
}

TEST(MappedTextFile, AFailedOpenKeepsTheCurrentFile) {
    TempFolder folder;
    std::wstring path = folder.Write(L"a.txt", "one\r\ntwo");
    std::wstring empty = folder.Write(L"empty.txt", "");
    MappedTextFile file;
    String line;
    EXPECT_FALSE(file.ReadLine(line));
    ASSERT_TRUE(file.Open(path.c_str()));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(std::wstring(line.c_str()), L"one");

    // Failed opens must keep the reading position as well as the file: the next line is two, not
    // one again.
    EXPECT_FALSE(file.Open((folder / L"missing.txt").c_str()));
    EXPECT_FALSE(file.Open(empty.c_str())) << "an empty file cannot be mapped";
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(std::wstring(line.c_str()), L"two");
    EXPECT_FALSE(file.ReadLine(line));

    // Opening another file replaces the current one.
    std::wstring other = folder.Write(L"b.txt", kBom + Utf16(L"b"));
    ASSERT_TRUE(file.Open(other.c_str()));
    // The file before this was ANSI, so the flag has to be decided again at each successful open.
    EXPECT_TRUE(file.isUnicode);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(std::wstring(line.c_str()), L"b");
}
