/*
 * Exercises RegistryKey against the real registry, below a key under HKEY_CURRENT_USER that
 * carries the process ID. The fixture computes that path before a test and deletes the whole tree
 * after it, so tests in one process can share the path without seeing each other's values. Most
 * checks write through one route and read through another, either plain Win32 calls or a second
 * RegistryKey with a different root, which shows where a value really landed. One test also
 * changes the process-wide application name and has to restore it before it ends.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/ModuleState.h"
#include "foundation/RegistryKey.h"
#include "support/TestSupport.h"

namespace {

std::wstring Text(const String& s) { return std::wstring(s.c_str(), s.GetLength()); }

// A key of its own under HKCU for each test, removed afterwards.
class RegistryKeyTest : public testing::Test {
protected:
    // Only the path is computed here, for example Software\ZupuEntryTests\1234 for process 1234;
    // no key is created. A test that needs the key to exist beforehand creates it itself.
    void SetUp() override {
        path_ = L"Software\\ZupuEntryTests\\" + std::to_wstring(GetCurrentProcessId());
    }
    void TearDown() override {
        // Removes the key with everything below it. The result is ignored, because a test may not
        // have created the key at all.
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        HKEY parent;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &parent) == ERROR_SUCCESS) {
            // RegDeleteKeyW refuses a key that still has subkeys, so the shared parent survives
            // while another process has its own key there.
            RegDeleteKeyW(parent, L"ZupuEntryTests");   // only when no other run uses it
            RegCloseKey(parent);
        }
    }
    std::wstring Sub(const wchar_t* name) const { return path_ + L"\\" + name; }

    // Writes a raw value of any type and size, which WriteDword cannot do, and creates the key if
    // needed. The ASSERT macros return from this helper only; a calling test carries on after a
    // failure here.
    void Store(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY handle;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(handle, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    // Relative to HKEY_CURRENT_USER and without a final backslash, which Sub adds.
    std::wstring path_;
};

}  // namespace

TEST_F(RegistryKeyTest, InitNamesTheKey) {
    String software = String(L"Software\\") + GetAppName();
    HKEY open;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr),
              ERROR_SUCCESS);
    struct Case {
        const char* name;
        HKEY root;
        const wchar_t* subkey;
        std::wstring expected;
    };
    // An empty or null subkey means Software plus the application name under a predefined root,
    // but the opened key itself under an ordinary handle. A subkey that is given is kept as it
    // stands in both cases.
    const Case cases[] = {
        // HKEY_CURRENT_USER is 0xFFFFFFFF80000001 on 64-bit Windows: still a predefined root.
        {"HKCU, empty", HKEY_CURRENT_USER, L"", Text(software)},
        {"HKCU, none", HKEY_CURRENT_USER, nullptr, Text(software)},
        {"HKCU, A\\B", HKEY_CURRENT_USER, L"A\\B", L"A\\B"},
        {"HKCR, empty", HKEY_CLASSES_ROOT, L"", Text(software)},
        {"HKLM, empty", HKEY_LOCAL_MACHINE, L"", Text(software)},
        {"an open key, empty", open, L"", L""},
        {"an open key, none", open, nullptr, L""},
        {"an open key, sub", open, L"sub", L"sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryKey key;
        EXPECT_TRUE(key.Init(c.root, c.subkey));
        EXPECT_EQ(key.root, c.root);
        EXPECT_EQ(Text(key.subkey), c.expected);
        RegistryKey constructed(c.root, c.subkey);
        EXPECT_EQ(Text(constructed.subkey), c.expected);
    }
    // A null root is refused, and the object keeps a null root and an empty subkey even though a
    // subkey was passed.
    RegistryKey none;
    EXPECT_FALSE(none.Init(nullptr, L"x"));
    EXPECT_EQ(none.root, nullptr);
    EXPECT_EQ(Text(none.subkey), L"");
    RegistryKey constructedNone(nullptr, L"x");
    EXPECT_EQ(Text(constructedNone.subkey), L"");
    RegCloseKey(open);
}

TEST_F(RegistryKeyTest, WriteCreatesTheKeyAndReadsBack) {
    // Constructing the object creates nothing, so the first read falls back to its default of 77.
    // The first write then creates both missing levels, "new" and "deeper".
    RegistryKey key(HKEY_CURRENT_USER, Sub(L"new\\deeper").c_str());
    EXPECT_EQ(key.ReadDword(L"00000001", 77), 77u) << "no key yet";
    ASSERT_TRUE(key.WriteDword(L"00000001", 6));
    // With all 32 bits set, this shows that no DWORD is reserved as a sign of failure.
    ASSERT_TRUE(key.WriteDword(L"00000002", 0xFFFFFFFFu));
    EXPECT_EQ(key.ReadDword(L"00000001", 77), 6u);
    EXPECT_EQ(key.ReadDword(L"00000002", 77), 0xFFFFFFFFu);
    EXPECT_EQ(key.ReadDword(L"00000003", 77), 77u) << "a missing value in an existing key";

    HKEY handle;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Sub(L"new\\deeper").c_str(), 0, KEY_QUERY_VALUE, &handle),
              ERROR_SUCCESS);
    // Reads the stored value through Win32 directly, since ReadDword reports neither the type nor
    // the size.
    DWORD type = 0, value = 0, size = sizeof(value);
    ASSERT_EQ(RegQueryValueExW(handle, L"00000001", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    wchar_t keyClass[32] = {};
    // On input the length counts the buffer in characters, including room for the terminating
    // null. The class belongs to the key, not to the value, and is set when the key is created, so
    // this check relies on the key being new.
    DWORD classLength = 32;
    ASSERT_EQ(RegQueryInfoKeyW(handle, keyClass, &classLength, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(keyClass, L"REG_DWORD");
    RegCloseKey(handle);
}

TEST_F(RegistryKeyTest, ValuesOfOtherSizes) {
    std::wstring sub = Sub(L"sizes");
    BYTE one = 7;
    Store(sub, L"byte", REG_BINARY, &one, 1);
    // The low byte comes first, so 0x34, 0x12 reads back as 0x1234.
    BYTE two[2] = {0x34, 0x12};
    Store(sub, L"word", REG_BINARY, two, 2);
    unsigned long long wide = 5;
    Store(sub, L"qword", REG_QWORD, &wide, sizeof(wide));
    // Four bytes are the letter and its terminating null, two bytes each. Read as one DWORD they
    // give 0x00000061, the code of "a".
    Store(sub, L"text", REG_SZ, L"a", 4);
    // A value that exists with no data must read as 0, unlike a missing one, which gives the
    // default.
    Store(sub, L"empty", REG_BINARY, nullptr, 0);

    struct Case {
        const wchar_t* name;
        DWORD expected;
    };
    const Case cases[] = {
        {L"byte", 7},           // zero-extended
        {L"word", 0x1234},
        {L"qword", 99},         // larger than 4 bytes: the default
        {L"text", L'a'},        // no type check: the bytes as they are
        {L"empty", 0},
        {L"missing", 99},
    };
    RegistryKey key(HKEY_CURRENT_USER, sub.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        EXPECT_EQ(key.ReadDword(c.name, 99), c.expected);
    }
}

TEST_F(RegistryKeyTest, AnOpenKeyAsRoot) {
    HKEY open;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr),
              ERROR_SUCCESS);
    RegistryKey self(open, nullptr);
    ASSERT_TRUE(self.WriteDword(L"v", 3));
    RegistryKey child(open, L"child");
    ASSERT_TRUE(child.WriteDword(L"v", 4));
    // Closed before reading back. The two reads below go through HKEY_CURRENT_USER and the full
    // path, so they find the values only if the handle's own key and its subkey were the ones
    // written.
    RegCloseKey(open);

    EXPECT_EQ(RegistryKey(HKEY_CURRENT_USER, path_.c_str()).ReadDword(L"v", 0), 3u);
    EXPECT_EQ(RegistryKey(HKEY_CURRENT_USER, Sub(L"child").c_str()).ReadDword(L"v", 0), 4u);
}

TEST_F(RegistryKeyTest, TheApplicationsOwnKey) {
    // The backslashes in the name make the default key Software\ZupuEntryTests\<process ID>\王氏,
    // which lies below path_ and is therefore removed by TearDown.
    SetAppName((std::wstring(L"ZupuEntryTests\\") + std::to_wstring(GetCurrentProcessId()) + L"\\王氏").c_str());
    RegistryKey key(HKEY_CURRENT_USER, nullptr);
    // The result is kept instead of asserted at once: a failed ASSERT leaves the test immediately,
    // and the changed application name would then carry over into later tests.
    bool written = key.WriteDword(L"00000105", 1);
    SetAppName(nullptr);
    ASSERT_TRUE(written);
    EXPECT_EQ(RegistryKey(HKEY_CURRENT_USER, Sub(L"王氏").c_str()).ReadDword(L"00000105", 0), 1u);
}

TEST_F(RegistryKeyTest, AWriteThatCannotCreateTheKeyFails) {
    // A made-up number in place of an opened key, so neither creating nor opening the subkey can
    // succeed; the read then returns its default.
    RegistryKey invalid(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x7FFFF0)), L"child");
    EXPECT_FALSE(invalid.WriteDword(L"v", 1));
    EXPECT_EQ(invalid.ReadDword(L"v", 5), 5u);

    HKEY readOnly;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &readOnly, nullptr),
              ERROR_SUCCESS);
    // Creating a subkey needs KEY_CREATE_SUB_KEY on the parent handle.
    RegistryKey child(readOnly, L"child");
    // Kept in a variable so that the handle is closed before the skip or a failed check can leave
    // the test.
    bool written = child.WriteDword(L"v", 1);
    RegCloseKey(readOnly);
    if (testsupport::IsWine() && written) {
        GTEST_SKIP() << "Wine does not check the parent handle's access when it creates a subkey";
    }
    EXPECT_FALSE(written);
    HKEY created;
    // A false result alone would not show that nothing was created, so the subkey is looked up
    // through HKEY_CURRENT_USER as well.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, Sub(L"child").c_str(), 0, KEY_READ, &created), ERROR_SUCCESS);
}
