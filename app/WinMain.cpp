// The program's whole start-up road. There is no main window and no message
// loop of the program's own: every dialog runs the framework's modal loop, and
// the program ends when the last dialog has closed.

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include "AppDeploymentSettings.h"
#include "app/AppState.h"
#include "app/dialogs/SimpleEntryDialog.h"
#include "app/dialogs/StartDialog.h"
#include "app/tree/TreeEntryDialog.h"
#include "foundation/ModuleState.h"
#include "resources/ResourceIds.h"
#include "skin/theme/ThemeResources.h"
#include "ui/framework/Controls.h"
#include "ui/framework/MessageBox.h"

namespace {

// The embedded theme. When it cannot be loaded the program runs with the
// system's look, so the result is never tested.
void LoadEmbeddedTheme(HINSTANCE instance) {
    LoadSkinFromResource(L"SKIN", 217, L"LightBlue.ini", instance);
}

// OLE on the program's one thread for the life of its dialogs: the system's
// picture loader (GIF photos, images of a theme folder) needs it on the
// calling thread. When it cannot be had, such a picture fails to load and the
// user gets the message of any picture that cannot be loaded.
class OleSession {
public:
    OleSession() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleSession() {
        if (initialised_) OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    bool initialised_;
};

// Offers the download page; the program cannot run without the library.
void ReportMissingRichEdit() {
    String text(L"本软件需要用到 RichEdit 4.0 或以上版本，由于您的系统没有提供，\n软件无法运行，请从我们的网站 ");
    text += ZP_WEB_SITE;
    text += L" 下载！\n\n您想现在就访问我们的网站吗？";
    if (AppMessageBox(text, MB_YESNO | MB_ICONSTOP) == IDYES) {
        ::ShellExecuteW(nullptr, L"open", ZP_DOWNLOAD_PAGE, nullptr, nullptr, SW_SHOWMAXIMIZED);
    }
}

// The entry dialog that the build settings choose.
void RunEntryDialog() {
    const int sushi = NumericBuildSetting(IDS_SUSHI_MODE);
    const int generations = sushi != 0 ? 0 : NumericBuildSetting(IDS_GENERATIONS_PER_LINEAGE);
    const EntryDialogChoice choice = ChooseEntryDialog(g_appState.laopu, sushi, generations);
    g_appState.generationsPerLineage = choice.generationsPerLineage;
    g_appState.lineageLimited = choice.lineageLimited;
    if (choice.simpleEntry) {
        SimpleEntryDialog simple;
        simple.DoModal(choice.templateId, 0);
        return;
    }
    TreeEntryDialog entry;
    entry.DoModal(choice.templateId, 0);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (!EnsureSingleInstance()) return 0;
    const OleSession ole;
    LoadEmbeddedTheme(instance);
    SetAppName(String(L"【") + BuildSetting(IDS_BOOK_TITLE) + L"】专用录入程序");
    if (!LoadRichEditLibrary(L"Msftedit.dll")) {
        ReportMissingRichEdit();
        return 0;
    }
    g_appState.laopu = NumericBuildSetting(IDS_LAOPU_MODE);
    StartDialog start;
    if (start.DoModal(IDD_START, 0) == IDOK) RunEntryDialog();
    return 0;
}
