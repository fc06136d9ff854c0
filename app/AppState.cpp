/*
 * Holds the one global state object, reads settings from string resources and picks the template
 * of the entry dialog. The choice depends on its three arguments alone, while the title reads the
 * open data file and the volume chosen in it.
 */
#include "app/AppState.h"

#include <cstdlib>

#include "foundation/ModuleState.h"
#include "resources/ResourceIds.h"
#include "store/DbStatement.h"
#include "store/Statements.h"

AppState g_appState;

String EntryDialogTitle() {
    String bookName;
    {
        DbStatement row(g_appState.database);
        if (row.Prepare(DataFileSql::T1(g_appState.volumeId)) && !row.IsEof()) bookName = row.GetString(0);
    }
    return GetAppName() + L"  ——  " + g_appState.dataFileName + L"（" + bookName + L"）";
}

String BuildSetting(UINT id) {
    String text;
    text.LoadString(id);
    return text;
}

int NumericBuildSetting(UINT id) {
    return _wtoi(BuildSetting(id));
}

EntryDialogChoice ChooseEntryDialog(int laopu, int sushi, int generationsPerLineage) {
    EntryDialogChoice choice = {};
    // Simple entry outranks the generation count, which stays 0 from the zeroed struct. Otherwise
    // (1, 0, 5) gives the limited template, and (0, 0, 5) keeps the 5 but is not limited.
    if (sushi != 0) {
        choice.simpleEntry = true;
        choice.templateId = laopu != 0 ? IDD_SIMPLE_ENTRY_LAOPU : IDD_SIMPLE_ENTRY;
        return choice;
    }
    choice.generationsPerLineage = generationsPerLineage;
    choice.lineageLimited = (laopu != 0 && generationsPerLineage != 0) ? 1 : 0;
    if (laopu == 0) {
        choice.templateId = IDD_TREE_ENTRY;
    } else {
        choice.templateId = generationsPerLineage != 0 ? IDD_TREE_ENTRY_LIMITED : IDD_TREE_ENTRY_LAOPU;
    }
    return choice;
}
