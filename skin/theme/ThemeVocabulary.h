#pragma once
// The theme's fixed words: class, part, state, property and enumeration-value
// names of the theme INI text and their numbers. Names compare ignoring the
// case of ASCII letters; every other unit must match exactly, and the whole
// text must match.

class ThemeVocabulary {
public:
    // 1 to 30, or 0.
    static int ClassFromName(const wchar_t* className);
    // The part number within the class, or 0 (also for a class without parts).
    static int PartFromName(const wchar_t* className, const wchar_t* partName);
    // The state number within the group named by a part (or a class), or 0.
    static int StateFromName(const wchar_t* groupKey, const wchar_t* stateName);
    // The property id with *type set to its value type code, or 0 with *type
    // untouched.
    static int PropertyFromName(const wchar_t* propertyName, int* type);
    // The value's number (0 is a number), or -1.
    static int EnumValueFromName(const wchar_t* propertyName, const wchar_t* valueName);
};
