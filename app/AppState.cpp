#include "app/AppState.h"

#include <cstdlib>

#include "resources/ResourceIds.h"

AppState g_appState;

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
