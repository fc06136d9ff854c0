/*
 * Maps a window-class name to the factory that makes its skin object. The constructor fills the
 * map in a fixed order: classes with a skin of their own, then aliases that share a target's
 * factory, then names whose factory has no creator and so makes no object. Factories are reference
 * counted, and each map entry holds one reference, which is given back when the entry is replaced
 * or the registry is destroyed.
 */
#include "skin/window/SkinClassRegistry.h"

#include <new>

#include "skin/window/SkinObject.h"
#include "skin/window/controls/SkinButton.h"
#include "skin/window/controls/SkinComboBox.h"
#include "skin/window/controls/SkinDateTime.h"
#include "skin/window/controls/SkinEdit.h"
#include "skin/window/controls/SkinHeader.h"
#include "skin/window/controls/SkinListView.h"
#include "skin/window/controls/SkinMDIClient.h"
#include "skin/window/controls/SkinProgress.h"
#include "skin/window/controls/SkinScrollBar.h"
#include "skin/window/controls/SkinScrollable.h"
#include "skin/window/controls/SkinSpin.h"
#include "skin/window/controls/SkinTab.h"
#include "skin/window/controls/SkinToolBar.h"
#include "skin/window/controls/SkinTrackBar.h"
#include "skin/window/controls/SkinTreeView.h"
#include "skin/window/frame/SkinFrame.h"

namespace {

// Add and Find must both build their keys here, or a stored name would not be found again. A null
// name becomes the empty string.
String UpperName(const wchar_t* name) {
    String key(name ? name : L"");
    key.MakeUpper();
    return key;
}

const struct {
    const wchar_t* name;
    SkinClassFactory::Creator creator;   // the skin class that takes the name
} kSkinClasses[] = {
    {L"ComboBox", &SkinComboBox::CreateInstance},
    {L"Edit", &SkinEdit::CreateInstance},
    {L"SysDateTimePick32", &SkinDateTime::CreateInstance},
    {L"SysMonthCal32", &SkinMonthCal::CreateInstance},
    {L"ListBox", &SkinListBox::CreateInstance},
    {L"ScrollBar", &SkinScrollBar::CreateInstance},
    {L"SysListView32", &SkinListView::CreateInstance},
    {L"SysHeader32", &SkinHeader::CreateInstance},
    {L"msctls_statusbar32", &SkinStatusBar::CreateInstance},
    {L"SysTreeView32", &SkinTreeView::CreateInstance},
    {L"msctls_progress32", &SkinProgress::CreateInstance},
    {L"msctls_trackbar32", &SkinTrackBar::CreateInstance},
    {L"SysTabControl32", &SkinTab::CreateInstance},
    {L"MDIClient", &SkinMDIClient::CreateInstance},
    {L"msctls_updown32", &SkinSpin::CreateInstance},
    {L"ToolbarWindow32", &SkinToolBar::CreateInstance},
    {L"Button", &SkinButton::CreateInstance},
};

// Registered right after their target (the Delphi and Inno Setup classes
// behave as the system's).
const struct {
    // A target must be in the map before its alias is added, or the alias is dropped. Each target
    // here is a name from kSkinClasses, so the order within this table does not matter.
    const wchar_t* name;
    const wchar_t* target;
} kAliases[] = {
    {L"SysIPAddress32", L"Edit"},
    {L"msctls_hotkey32", L"Edit"},
    {L"ComboLBox", L"ListBox"},
    {L"ATL:ScrollBar", L"ScrollBar"},
    {L"TButton", L"Button"},
    {L"TEdit", L"Edit"},
    {L"TMemo", L"Edit"},
    {L"TNewProgressBar", L"msctls_progress32"},
    {L"TRichEditViewer", L"Edit"},
    {L"TRadioButton", L"Button"},
    {L"TCheckBox", L"Button"},
    {L"TComboBox", L"ComboBox"},
    {L"TGroupBox", L"Button"},
    {L"TScrollBar", L"ScrollBar"},
    {L"TProgressBar", L"msctls_progress32"},
    {L"TTrackBar", L"msctls_trackbar32"},
    {L"TTabControl", L"SysTabControl32"},
    {L"TTreeView", L"SysTreeView32"},
    {L"TListView", L"SysListView32"},
    {L"TListBox", L"ListBox"},
};

// The system's menu window, the engine's own popup menu and the pager are
// drawn by their owners.
const wchar_t* const kNeverSkinned[] = {L"#32768", L"KZSkinPopupMenu", L"SysPager"};

}  // namespace

SkinObject* NewFrameSkin() { return SkinFrame::CreateInstance(); }

SkinClassFactory::SkinClassFactory(Creator newObject) : creator(newObject), registry(nullptr) {}

SkinObject* SkinClassFactory::CreateObject(const wchar_t*, const CREATESTRUCTW*) {
    // Null here means the class is known but stays unskinned; a class that is not known at all
    // already shows as null from Find.
    return creator ? creator() : nullptr;
}

SkinClassRegistry::SkinClassRegistry() {
    map_.InitHashTable(17, false);
    map_.blockSize = 10;
    for (const auto& entry : kSkinClasses) {
        SkinClassFactory* factory = new (std::nothrow) SkinClassFactory(entry.creator);
        // When the allocation fails the name is left out, and its aliases then find no target and
        // are left out as well.
        if (factory) Add(entry.name, factory);
    }
    for (const auto& alias : kAliases) AddAlias(alias.name, alias.target);
    for (const wchar_t* name : kNeverSkinned) AddAlias(name, nullptr);
}

SkinClassRegistry::~SkinClassRegistry() {
    // A shared factory is met once per name and released each time: ListBox, ComboLBox and
    // TListBox hold three references to one factory, and the third release gives up the last of
    // them.
    for (auto* node = map_.GetStartPosition(); node; node = map_.GetNextNode(node)) {
        if (node->value) node->value->Release();
    }
    map_.RemoveAll();
}

SkinClassFactory* SkinClassRegistry::Add(const wchar_t* name, SkinClassFactory* factory) {
    if (!factory) return nullptr;
    // A set registry marks the initial reference as already taken, so each later registration adds
    // one. This happens before the previous factory is released, so adding the same factory again
    // cannot destroy it midway.
    if (factory->registry) factory->AddRef();
    else factory->registry = this;
    // The slot is a reference into the map, so the assignment below changes the entry itself.
    SkinClassFactory*& slot = map_[UpperName(name)];
    SkinClassFactory* previous = slot;
    slot = factory;
    if (previous && previous != factory) previous->Release();
    else if (previous == factory) factory->Release();   // already held by this entry
    return factory;
}

SkinClassFactory* SkinClassRegistry::AddAlias(const wchar_t* name, const wchar_t* target) {
    // Unlike Add, an alias never replaces an entry: a name that already has a factory keeps it,
    // whatever the target.
    if (SkinClassFactory* existing = Find(name)) return existing;
    if (target && *target) {
        SkinClassFactory* factory = Find(target);
        return factory ? Add(name, factory) : nullptr;
    }
    // A null or empty target gets a new factory without a creator, so each never-skinned name owns
    // its own.
    SkinClassFactory* factory = new (std::nothrow) SkinClassFactory(nullptr);
    return factory ? Add(name, factory) : nullptr;
}

SkinClassFactory* SkinClassRegistry::Find(const wchar_t* name) const {
    SkinClassFactory* factory = nullptr;
    return map_.Lookup(UpperName(name), factory) ? factory : nullptr;
}
