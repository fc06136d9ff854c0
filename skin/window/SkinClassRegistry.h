#pragma once
// Which skin class takes a window, by its window-class name. Names are kept
// upper-case (ASCII letters) and looked up the same way, so "Button",
// "BUTTON" and "button" are one entry; an alias shares its target's factory.

#include <windows.h>

#include "foundation/HashMap.h"
#include "foundation/RefObject.h"
#include "foundation/String.h"

class SkinClassRegistry;
class SkinObject;

class SkinClassFactory : public RefObject {
public:
    // A new skin object; null for a class that is never skinned.
    using Creator = SkinObject* (*)();

    explicit SkinClassFactory(Creator creator);

    virtual SkinObject* CreateObject(const wchar_t* className, const CREATESTRUCTW* create);

    Creator creator;
    SkinClassRegistry* registry;   // the registry that took the first reference
};

class SkinClassRegistry {
public:
    // The table of the system's and the common controls' classes.
    SkinClassRegistry();
    ~SkinClassRegistry();
    SkinClassRegistry(const SkinClassRegistry&) = delete;
    SkinClassRegistry& operator=(const SkinClassRegistry&) = delete;

    // Stores the factory under the name, replacing the name's factory; the
    // factory's first registration takes over its initial reference.
    SkinClassFactory* Add(const wchar_t* name, SkinClassFactory* factory);
    // The name's factory when present; else the target's factory under the
    // name (null when the target is absent), or a never-skinned entry for an
    // empty target.
    SkinClassFactory* AddAlias(const wchar_t* name, const wchar_t* target);
    SkinClassFactory* Find(const wchar_t* name) const;

private:
    HashMap<String, SkinClassFactory*> map_;
};

// The skin of a window class that has no skin of its own: the frame skin.
SkinObject* NewFrameSkin();
