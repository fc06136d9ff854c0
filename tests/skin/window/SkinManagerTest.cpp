// The skin manager: which windows get which skin, property pages and
// wizards, loading twice, the reorder event, dead and reused window handles,
// skin changes that destroy windows, and the manager's life.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <set>
#include <vector>

#include "SkinTestIds.h"
#include "SkinTestSupport.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/window/ApiHookManager.h"
#include "skin/window/SkinClassRegistry.h"
#include "skin/window/SkinManager.h"
#include "support/TestSupport.h"

namespace {

using skintest::CreatePlainWindow;
using skintest::ProbeOf;
using skintest::ProbeSkin;

// The fixture adds nothing to SkinnedTest, which supplies the manager and LoadTheme. The tests
// hook windows, by creating them or by calling HookWindow themselves, and then read back what the
// manager holds for the handle. A ProbeSkin built through a class factory records what it is told
// and counts the living probes, so a leaked or wrongly kept object shows as a wrong count. The
// order within a test matters: factories are switched to probes before the windows that should get
// one are created.
class SkinManagerTest : public skintest::SkinnedTest {};

// The expected result of HookWindow: no object, an object from the shared factory (seen here as a
// ProbeSkin), or an object that is not a probe although the factories in the table make probes.
enum class Takes { Nothing, Factory, Frame };

// One class name and what it should get. The factoryOf name is set just in the Factory rows, and
// those names also decide which factories are switched to probes before the rows run.
struct ClassCase {
    const wchar_t* name;
    Takes takes;
    const wchar_t* factoryOf;   // the name whose factory it shares
    bool windowsForms;
};

// One plain window is hooked again and again under different names, so the name passed in is the
// one thing that varies; the window's real class plays no part.
TEST_F(SkinManagerTest, TheClassNameChoosesTheSkin) {
    // The spellings of Button share a factory whatever their case, but the exclusion of
    // tooltips_class32 depends on case: Tooltips_Class32 gets a frame. In the same way SysPager
    // gets nothing, while WindowsForms10.SysPager.app gets a frame.
    const ClassCase cases[] = {
        {L"Button", Takes::Factory, L"Button", false},
        {L"BUTTON", Takes::Factory, L"Button", false},
        {L"button", Takes::Factory, L"Button", false},
        {L"TButton", Takes::Factory, L"Button", false},
        {L"TCheckBox", Takes::Factory, L"Button", false},
        {L"ComboLBox", Takes::Factory, L"ListBox", false},
        {L"SysIPAddress32", Takes::Factory, L"Edit", false},
        {L"TNewProgressBar", Takes::Factory, L"msctls_progress32", false},
        {L"ATL:ScrollBar", Takes::Factory, L"ScrollBar", false},
        {L"TBitBtn", Takes::Frame, nullptr, false},
        {L"#32770", Takes::Frame, nullptr, false},
        {L"SysPager", Takes::Nothing, nullptr, false},
        {L"#32768", Takes::Nothing, nullptr, false},
        {L"KZSkinPopupMenu", Takes::Nothing, nullptr, false},
        {L"tooltips_class32", Takes::Nothing, nullptr, false},
        {L"Tooltips_Class32", Takes::Frame, nullptr, false},
        {L"ime", Takes::Nothing, nullptr, false},
        {L"CicMarshalWndClass", Takes::Nothing, nullptr, false},
        {L"msctfime ui", Takes::Nothing, nullptr, false},
        {L"Internet Explorer_Server", Takes::Nothing, nullptr, false},
        {L"OleMainThreadWndClass", Takes::Nothing, nullptr, false},
        {L"WindowsForms10.EDIT.app.0.1", Takes::Factory, L"Edit", true},
        {L"WindowsForms10.Window.8.app.0.1", Takes::Frame, nullptr, true},
        {L"WindowsForms10.SysPager.app", Takes::Frame, nullptr, true},
        {L"WindowsForms10", Takes::Frame, nullptr, true},
    };
    SkinClassRegistry* registry = manager->GetRegistry();
    // Every factory makes a probe here, so that the one used shows.
    std::set<SkinClassFactory*> probing;
    // Several rows share a target, so the set keeps each factory once. A target that is not
    // registered goes in as null and is caught by the assertion of the next loop.
    for (const ClassCase& c : cases) {
        if (c.factoryOf) probing.insert(registry->Find(c.factoryOf));
    }
    for (SkinClassFactory* factory : probing) {
        ASSERT_NE(factory, nullptr);
        // The creator belongs to the factory, not to the name. Changing it for Button therefore
        // changes it for BUTTON, TButton and TCheckBox as well, which is what makes the sharing
        // visible below.
        factory->creator = &skintest::NewProbeSkin;
    }
    HWND window = CreatePlainWindow(WS_OVERLAPPED);
    ASSERT_NE(window, nullptr);
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        // A Windows Forms name carries the control's class as one of its dotted parts, EDIT in
        // WindowsForms10.EDIT.app.0.1. For those rows just the object from HookWindow is judged,
        // not a lookup of the full string.
        if (c.factoryOf && !c.windowsForms) {
            EXPECT_EQ(registry->Find(c.name), registry->Find(c.factoryOf));
        }
        SkinObject* object = manager->HookWindow(window, c.name, nullptr, FALSE);
        switch (c.takes) {
        case Takes::Nothing:
            EXPECT_EQ(object, nullptr);
            // Leaves the switch and also skips the checks below it, which would dereference the
            // null object.
            continue;
        case Takes::Factory:
            ASSERT_NE(object, nullptr);
            EXPECT_NE(dynamic_cast<ProbeSkin*>(object), nullptr);
            break;
        case Takes::Frame:
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(dynamic_cast<ProbeSkin*>(object), nullptr);
            break;
        }
        EXPECT_EQ(manager->FindSkinObject(window), object);
        // The field is a BOOL, in which any nonzero value means true, so it is reduced to a bool
        // before the comparison.
        EXPECT_EQ(object->windowsForms != FALSE, c.windowsForms);
        // Of the names in the table just #32770 makes a dialog; a Windows Forms window counts as
        // ordinary too.
        EXPECT_EQ(object->kind, wcscmp(c.name, L"#32770") == 0 ? SkinWindowDialog : SkinWindowOrdinary);
    }
    DestroyWindow(window);

    // The creation hook asks the same of real windows.
    HWND button = CreateWindowExW(0, L"Button", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // The Button factory still has the probe creator set above, so a probe here shows that
    // creation went through the same registry.
    EXPECT_NE(ProbeOf(button), nullptr);
    DestroyWindow(button);
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(tip, nullptr);
    // TOOLTIPS_CLASSW is the lower-case spelling, the one the table expects to get nothing.
    EXPECT_EQ(manager->FindSkinObject(tip), nullptr);
    DestroyWindow(tip);
}

// AddAlias has three outcomes here: the factory already registered under the name, null when the
// target is unknown, and a factory without a creator when the target itself is null.
TEST_F(SkinManagerTest, AliasesLeaveExistingNamesAndNeedTheirTarget) {
    SkinClassRegistry* registry = manager->GetRegistry();
    SkinClassFactory* edit = registry->Find(L"Edit");
    SkinClassFactory* button = registry->Find(L"Button");
    EXPECT_EQ(registry->AddAlias(L"TMemo", L"Button"), edit);   // present already: unchanged
    EXPECT_EQ(registry->Find(L"TMemo"), edit);
    EXPECT_EQ(registry->AddAlias(L"NoTarget", L"NoSuchClass"), nullptr);
    EXPECT_EQ(registry->Find(L"NoTarget"), nullptr);
    // A null target is a request, not a failed lookup: the name is entered with a factory that has
    // nothing to create. Compare NoTarget above, which leaves no entry behind.
    SkinClassFactory* never = registry->AddAlias(L"NeverSkinned", nullptr);
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(never->creator, nullptr);
    EXPECT_NE(never, button);
}

// ---------------------------------------------------------------- dialogs

std::vector<HWND> g_pages;
// Tells PageProc whether to put a dialog inside the page. It is a global, as g_pages is, because
// the page procedure is called by the property sheet; SheetPageKinds sets both before it creates
// the sheet.
bool g_innerDialogs = false;

// Returning FALSE leaves the message to the dialog's default handling. The ordinary dialog of the
// page test uses this procedure as well.
INT_PTR CALLBACK InnerProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Records the page first and its inner dialog second, and SheetPageKinds returns the kinds in that
// order.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        g_pages.push_back(page);
        if (g_innerDialogs)
            g_pages.push_back(CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SKIN_INNER), page,
                                                 &InnerProc, 0));
    }
    return FALSE;
}

// The kinds of the pages (and the pages' inner dialogs) of a sheet.
std::vector<int> SheetPageKinds(SkinManager* manager, DWORD flags, bool inner) {
    // Handles left from an earlier call belong to a destroyed sheet and would add false entries to
    // the result.
    g_pages.clear();
    g_innerDialogs = inner;
    PROPSHEETPAGEW pages[2] = {};
    for (PROPSHEETPAGEW& page : pages) {
        page.dwSize = sizeof(page);
        page.hInstance = GetModuleHandleW(nullptr);
        page.pszTemplate = MAKEINTRESOURCEW(IDD_SKIN_PAGE);
        page.pfnDlgProc = &PageProc;
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of page structures instead of page
    // handles. PSH_MODELESS makes PropertySheetW return the sheet's window at once, which the cast
    // below relies on; a modal sheet would return after it was closed.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | flags;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = L"Sheet";
    // A sheet creates a page when it is first shown, so of the two pages just the first is
    // initialised. That is why the tests expect one kind without an inner dialog and two with it.
    header.nPages = 2;
    header.ppsp = pages;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    std::vector<int> kinds;
    // An empty list makes the caller's comparison fail, since each caller expects at least one
    // kind.
    if (!sheet) return kinds;
    for (HWND page : g_pages) {
        // The kinds have to be read while the sheet is open, because the skin objects go with
        // their windows. A page without an object is listed as 0.
        SkinObject* object = manager->FindSkinObject(page);
        kinds.push_back(object ? object->kind : 0);
    }
    DestroyWindow(sheet);
    return kinds;
}

// The four sheets share one template and one page procedure and differ in their flags and in the
// inner dialog. A different kind can therefore come just from the sort of sheet the page sits in.
TEST_F(SkinManagerTest, PagesOfATabbedSheetAreKindSixWizardPagesAreDialogs) {
    ASSERT_TRUE(LoadTheme());
    EXPECT_EQ(SheetPageKinds(manager, 0, false), (std::vector<int>{SkinWindowPropertyPage}));
    // A dialog inside a page is a page too.
    EXPECT_EQ(SheetPageKinds(manager, 0, true),
              (std::vector<int>{SkinWindowPropertyPage, SkinWindowPropertyPage}));
    // The older wizard style runs without an inner dialog and the Wizard97 style with one, so both
    // styles are covered and so is a dialog nested in a wizard page.
    EXPECT_EQ(SheetPageKinds(manager, PSH_WIZARD, false), (std::vector<int>{SkinWindowDialog}));
    EXPECT_EQ(SheetPageKinds(manager, PSH_WIZARD97, true), (std::vector<int>{SkinWindowDialog, SkinWindowDialog}));

    // A control dialog inside an ordinary dialog is no page.
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SKIN_DIALOG), nullptr,
                                     &InnerProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND inner = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SKIN_INNER), dialog,
                                    &InnerProc, 0);
    ASSERT_NE(manager->FindSkinObject(inner), nullptr);
    EXPECT_EQ(manager->FindSkinObject(inner)->kind, SkinWindowDialog);
    EXPECT_EQ(manager->FindSkinObject(dialog)->kind, SkinWindowDialog);
    // Destroying the outer dialog takes the inner one with it, so there is no second call.
    DestroyWindow(dialog);
}

// ---------------------------------------------------------------- loading

TEST_F(SkinManagerTest, ASecondLoadStartsFromTheSystemsLookAndFreesTheFirstTheme) {
    // The factory is switched first because the window gets its skin object while it is being
    // created.
    skintest::UseProbeSkinFor(skintest::kPlainClass);
    HWND window = CreatePlainWindow(WS_OVERLAPPED);
    ProbeSkin* skin = ProbeOf(window);
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(LoadTheme());
    SkinMetrics* first = manager->GetMetrics();
    ASSERT_NE(first, nullptr);
    // The handles are copied out because the second load frees the first theme, after which the
    // old metrics pointer must not be read.
    std::vector<HBRUSH> firstBrushes(first->brushes, first->brushes + SkinMetrics::kColorCount);

    ASSERT_TRUE(LoadTheme());
    EXPECT_TRUE(ApiHookManager::Instance().installed);
    // The window existed before both loads, so the list covers them together: exactly two notices,
    // in this order.
    EXPECT_EQ(skin->skinChanges, (std::vector<std::pair<BOOL, BOOL>>{{FALSE, TRUE}, {TRUE, TRUE}}));
    // Every brush of the first theme was deleted for real (a handle may have
    // been given again to the second theme's brushes).
    const std::set<HBRUSH> secondBrushes(manager->GetMetrics()->brushes,
                                         manager->GetMetrics()->brushes + SkinMetrics::kColorCount);
    // Skips empty slots and handles that the second theme now uses. For the rest GetObjectType
    // must return 0, its answer for a handle that is no longer a GDI object.
    for (HBRUSH brush : firstBrushes) {
        if (brush && !secondBrushes.count(brush)) {
            EXPECT_EQ(GetObjectType(brush), 0u) << brush;
        }
    }
    DestroyWindow(window);
}

// Covers two ways a window can vanish from under the manager's list: before the skin change,
// unnoticed, and during it, from inside another object's callback.
TEST_F(SkinManagerTest, SkinChangesDropDeadWindowsAndSurviveDestroyedOnes) {
    skintest::UseProbeSkinFor(skintest::kPlainClass);
    // Destroyed while the skin is off, WM_NCDESTROY never reaches the engine.
    HWND dead = CreatePlainWindow(WS_OVERLAPPED);
    ASSERT_NE(ProbeOf(dead), nullptr);
    DestroyWindow(dead);
    // The stale entry has to exist at this point, otherwise its absence after the load would prove
    // nothing.
    ASSERT_NE(manager->FindSkinObject(dead), nullptr);

    // One window's skin destroys another while the skin changes.
    HWND victim = CreatePlainWindow(WS_OVERLAPPED);
    HWND killer = CreatePlainWindow(WS_OVERLAPPED);
    ProbeSkin* killerSkin = ProbeOf(killer);
    ProbeSkin* victimSkin = ProbeOf(victim);
    ASSERT_NE(killerSkin, nullptr);
    ASSERT_NE(victimSkin, nullptr);
    int told = 0;
    // Taken with three probes of this test alive: the dead window's, the victim's and the
    // killer's. The load should remove two of them.
    const int aliveBefore = ProbeSkin::alive;
    // Whichever is told first destroys the other one.
    auto destroy = [&](HWND other) {
        // The handle is captured by value because it is a parameter of the outer lambda and is
        // gone once that returns. The counter is a local of the test and outlives the load, so a
        // reference will do.
        return [&told, other] {
            ++told;
            if (IsWindow(other)) DestroyWindow(other);
        };
    };
    killerSkin->onSkinChanged = destroy(victim);
    victimSkin->onSkinChanged = destroy(killer);

    ASSERT_TRUE(LoadTheme());
    EXPECT_EQ(manager->FindSkinObject(dead), nullptr);
    // Exactly one callback ran. A second one would mean that the manager told an object whose
    // window had already been destroyed.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(IsWindow(killer) + IsWindow(victim), 1);
    // The dead window's object and the destroyed window's object are gone.
    EXPECT_EQ(ProbeSkin::alive, aliveBefore - 2);
    // One of these two windows is already gone; DestroyWindow returns FALSE for it and does no
    // more.
    DestroyWindow(killer);
    DestroyWindow(victim);
}

TEST_F(SkinManagerTest, AReusedHandleUnhooksTheOldObject) {
    HWND window = CreatePlainWindow(WS_OVERLAPPED);
    const int alive = ProbeSkin::alive;
    // Builds by hand the state a reused handle would meet: a living object that is attached to the
    // window and registered under its handle.
    ProbeSkin* first = static_cast<ProbeSkin*>(skintest::NewProbeSkin());
    first->manager = manager;
    manager->windowMap[window] = first;   // as if left by a window that died unseen
    first->AttachWindow(window, nullptr, FALSE);
    ASSERT_EQ(ProbeSkin::alive, alive + 1);
    // The map already has an entry for this handle, so the old object must be released before the
    // new one takes its place. The new object is no probe, which is why the count returns to its
    // starting value.
    SkinObject* second = manager->HookWindow(window, skintest::kPlainClass, nullptr, FALSE);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager->FindSkinObject(window), second);
    EXPECT_EQ(ProbeSkin::alive, alive);   // the first one was released
    DestroyWindow(window);
}

// A colour's id is 1601 plus its system colour index: COLOR_WINDOW is 5 and so has id 1606. The
// ids 1600 and 1632 stand for the indices -1 and 31, which a loaded theme answers with 0xFFFFFFFF.
TEST_F(SkinManagerTest, ThemeSystemColoursAndBooleans) {
    EXPECT_EQ(manager->GetThemeSysColor(1600), 0u);   // GetSysColor(-1)
    EXPECT_EQ(manager->GetThemeSysColor(1601 + COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(manager->GetThemeSysBool(1001), FALSE);
    ASSERT_TRUE(LoadTheme());
    EXPECT_EQ(manager->GetThemeSysColor(1600), 0xFFFFFFFFu);
    EXPECT_EQ(manager->GetThemeSysColor(1632), 0xFFFFFFFFu);
    for (int index = 0; index < SkinMetrics::kColorCount; ++index)
        EXPECT_EQ(manager->GetThemeSysColor(1601 + index), manager->GetMetrics()->colors[index]) << index;
}

// A window style and an event for it, with whether the recalculation timer should be running
// afterwards. The text names the row when it fails.
struct ReorderCase {
    const char* what;
    DWORD style;
    DWORD event;
    LONG objectId;
    bool timer;
};

TEST_F(SkinManagerTest, AReorderedWindowWithCaptionOrScrollBarsGetsTheRecalculationTimer) {
    // Wine never raises EVENT_OBJECT_REORDER: the procedure is called as the
    // system would call it.
    ASSERT_TRUE(LoadTheme());
    // The last two rows keep the style of the first, which does start the timer, so just the event
    // or the object id can be what stops it. A sizing border alone does not count as a caption or
    // a scroll bar.
    const ReorderCase cases[] = {
        {"horizontal scroll bar only", WS_POPUP | WS_HSCROLL, EVENT_OBJECT_REORDER, OBJID_WINDOW, true},
        {"vertical scroll bar", WS_POPUP | WS_VSCROLL, EVENT_OBJECT_REORDER, OBJID_WINDOW, true},
        {"caption", WS_OVERLAPPED | WS_CAPTION, EVENT_OBJECT_REORDER, OBJID_WINDOW, true},
        {"neither", WS_POPUP | WS_THICKFRAME, EVENT_OBJECT_REORDER, OBJID_WINDOW, false},
        {"another event", WS_POPUP | WS_HSCROLL, EVENT_OBJECT_SHOW, OBJID_WINDOW, false},
        {"a part of the window", WS_POPUP | WS_HSCROLL, EVENT_OBJECT_REORDER, OBJID_VSCROLL, false},
    };
    for (const ReorderCase& c : cases) {
        HWND window = CreatePlainWindow(c.style);
        SkinManager::WinEventProc(nullptr, c.event, window, c.objectId, CHILDID_SELF, 0, 0);
        // KillTimer succeeds if the timer existed, so the call is the test and the cleanup in one.
        EXPECT_EQ(KillTimer(window, kRecalcFrameTimer) != FALSE, c.timer) << c.what;
        DestroyWindow(window);
    }
    // A window of another process has no skin object here.
    HWND desktop = GetDesktopWindow();
    SkinManager::WinEventProc(nullptr, EVENT_OBJECT_REORDER, desktop, OBJID_WINDOW, CHILDID_SELF, 0, 0);
    EXPECT_FALSE(KillTimer(desktop, kRecalcFrameTimer));
    // Nor does a disabled skin start it.
    HWND window = CreatePlainWindow(WS_POPUP | WS_HSCROLL);
    // The flag is switched off after the window was created and put back straight after the call,
    // with no assertion between that could leave it off.
    manager->enabled = FALSE;
    SkinManager::WinEventProc(nullptr, EVENT_OBJECT_REORDER, window, OBJID_WINDOW, CHILDID_SELF, 0, 0);
    manager->enabled = TRUE;
    EXPECT_FALSE(KillTimer(window, kRecalcFrameTimer));
    DestroyWindow(window);
}

TEST_F(SkinManagerTest, DeletingGivesWindowsTheirProceduresAndALaterInstanceIsNew) {
    ASSERT_TRUE(LoadTheme());
    HWND button = CreateWindowExW(0, L"Button", L"", WS_POPUP | BS_AUTOCHECKBOX, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    SkinObject* object = manager->FindSkinObject(button);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(GetWindowLongPtrW(button, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SkinSubclassWndProc));
    // Copied now, because the object must not be read once its manager is deleted.
    const LONG_PTR own = reinterpret_cast<LONG_PTR>(object->savedProc);
    const LONG built = SkinManager::builtCount;

    SkinManager::DeleteSkinManager();
    EXPECT_EQ(SkinManager::Current(), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(button, GWLP_WNDPROC), own);
    // Setting and reading the check state goes through the restored procedure and shows that the
    // button still works without the skin.
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(skintest::SlotsHoldingReplacements().empty());

    // The fixture's pointer refers to the deleted manager until it is replaced here. Instance
    // builds a manager when there is none, whereas Current just returned null.
    manager = SkinManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(SkinManager::builtCount, built + 1);
    // The theme loaded at the start belonged to the old manager; the new one begins without a
    // skin.
    EXPECT_FALSE(manager->IsEnabled());
    DestroyWindow(button);
}

}  // namespace

namespace {

// Runs in a process of its own, because what happens in the exit handlers can be judged just by a
// process that ends.
TEST(SkinExit, TheLastExitHandlerFindsTheSkinTakenDown) {
    // The helper loads the skin, leaves a dialog and a button open, starts
    // the menu-sound worker and returns from main; its own last exit handler
    // checks imports, window procedures and the managers, and exits with 3
    // when anything was left.
    std::wstring path = testsupport::ProgramFolder() + L"skin_exit_helper.exe";
    // Quoted so that a folder name with spaces stays one argument. The string is a local,
    // non-const one because CreateProcessW may write to the command line it is given.
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process));
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    // Starts as a failure, so that an unsuccessful GetExitCodeProcess cannot pass for a clean
    // exit.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace
