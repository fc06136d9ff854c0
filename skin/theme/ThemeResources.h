#pragma once
// The theme source and the load entry of the theme engine.
//
// The program carries its theme as a resource-only 32-bit DLL (resource type
// "SKIN", id 217) whose own resources are the INI texts ("TEXTFILE") and the
// images ("PNG"). MapResourceImage lays that DLL out in memory as the system
// loader would, without loading it, so that FindResourceW and its companions
// accept the mapping's base as a module handle. ThemeResources reads INI lines
// and images from such a module, from a theme DLL opened by path, or from a
// folder holding the INI file and the image files.

#include <windows.h>

#include "foundation/RefObject.h"
#include "foundation/String.h"

class MappedTextFile;
class SkinImage;
class SkinManager;
class SkinSchema;

// Loads the theme embedded as resource (type, id) of module (null: the module
// holding the program's code) with the INI of that name. Non-zero when the
// theme was loaded and skinning is on.
int LoadSkinFromResource(const wchar_t* type, WORD id, const wchar_t* iniName, HMODULE module);

// Maps a 32-bit DLL image of size bytes; the mapping's base, or null when the
// image is not a sound PE32 image with a resource directory inside it.
void* MapResourceImage(const void* image, DWORD size);
// Copies the headers and sections of a checked image into a mapping of at
// least its SizeOfImage bytes; false when the image fails the checks.
bool CopyImageSections(const void* image, DWORD size, void* base);
// True when [data, data + size) lies inside the image mapped at base by
// MapResourceImage.
bool MappedImageContains(const void* base, const void* data, ULONGLONG size);

class ThemeResources : public RefObject {
public:
    // A null manager stands for the skin manager's instance.
    explicit ThemeResources(SkinManager* manager);
    ~ThemeResources() override;

    // Either text may be null (taken as empty). 1 on success, 0 on failure.
    virtual int Open(const wchar_t* path, const wchar_t* iniName);
    // 1 with the next line of the INI text, 0 at the end.
    virtual int ReadLine(String& line);
    virtual void Close();
    // A new image owned by the caller, or null.
    virtual SkinImage* LoadImage(const String& fileName);
    // A new schema reading this source, or null.
    virtual SkinSchema* CreateSchema();

    // The INI resource named by the first [File.…] section of THEMES_INI, as
    // "<name>_ini"; empty when there is none.
    String GetDefaultIniName();
    String GetPath() const { return path; }
    String GetIniName() const { return iniName; }

    const wchar_t* textCursor;   // next unread unit of a module's INI text
    const wchar_t* textEnd;
    HMODULE module;              // the module whose resources are read
    HMODULE givenModule;         // the mapped embedded theme, set before Open
    String path;
    String iniName;
    SkinManager* manager;
    MappedTextFile* reader;      // set only for a folder theme
};
