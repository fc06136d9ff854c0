/*
 * Translates theme words to numbers by searching fixed tables from front to back. Classes and
 * properties sit in flat tables; parts, states and enumeration values take two steps, first the
 * list named by the owner, then the entry in it. Nothing is cached or changed, so calls need no
 * order.
 */
#include "skin/theme/ThemeVocabulary.h"

#include "skin/theme/ThemeVocabularyTables.h"

using namespace theme_vocabulary;

namespace {

// Lower-case letters lie 32 above their capitals: 97 (a) becomes 65 (A). The user's locale plays
// no part.
inline wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool SameName(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        const wchar_t x = FoldAscii(*a);
        if (x != FoldAscii(*b)) return false;
        // Reached only when both units agree, so both texts end here. "Edit" and "EditBox" differ
        // earlier, where the zero meets B.
        if (x == 0) return true;
    }
}

const NamedNumber* FindName(const NamedNumber* entries, int count, const wchar_t* name) {
    if (!name) return nullptr;
    // With duplicate names the first entry wins.
    for (int i = 0; i < count; ++i)
        if (SameName(entries[i].name, name)) return &entries[i];
    return nullptr;
}

const NamedList* FindList(const NamedList* lists, int count, const wchar_t* name) {
    if (!name) return nullptr;
    for (int i = 0; i < count; ++i)
        if (SameName(lists[i].name, name)) return &lists[i];
    return nullptr;
}

// An unknown list and an unknown name in a known list give the same notFound, so callers cannot
// tell them apart.
int NumberInList(const NamedList* lists, int count, const wchar_t* listName, const wchar_t* name,
                 int notFound) {
    const NamedList* list = FindList(lists, count, listName);
    if (!list) return notFound;
    const NamedNumber* entry = FindName(list->entries, list->count, name);
    return entry ? entry->number : notFound;
}

}  // namespace

int ThemeVocabulary::ClassFromName(const wchar_t* className) {
    const NamedNumber* entry = FindName(kClasses, kClassCount, className);
    return entry ? entry->number : 0;
}

int ThemeVocabulary::PartFromName(const wchar_t* className, const wchar_t* partName) {
    return NumberInList(kPartLists, kPartListCount, className, partName, 0);
}

int ThemeVocabulary::StateFromName(const wchar_t* groupKey, const wchar_t* stateName) {
    return NumberInList(kStateGroups, kStateGroupCount, groupKey, stateName, 0);
}

int ThemeVocabulary::PropertyFromName(const wchar_t* propertyName, int* type) {
    if (!propertyName) return 0;
    for (const PropertyName& property : kProperties) {
        if (SameName(property.name, propertyName)) {
            // A caller that wants only the id may pass null for type.
            if (type) *type = property.type;
            return property.id;
        }
    }
    return 0;
}

int ThemeVocabulary::EnumValueFromName(const wchar_t* propertyName, const wchar_t* valueName) {
    return NumberInList(kEnumerations, kEnumerationCount, propertyName, valueName, -1);
}
