#pragma once
// The application-wide state: what the start dialog chose and the build
// settings every entry dialog reads.

#include <windows.h>

#include "foundation/String.h"
#include "store/DbConnection.h"

struct AppState {
    // The data file chosen in the start dialog; the entry dialog closes it
    // when its window is destroyed.
    DbConnection database;
    String dataFileName;   // as the start dialog lists it, with its extension
    String volumeName;     // also the name of the volume's table
    unsigned volumeId = 0; // ZPBOOK.bookid; the 卷号 of the volume's lineages
    int laopu = 0;         // old-book mode, read before the start dialog runs
    // Set only on the road to the tree-entry dialog, 0 otherwise.
    int generationsPerLineage = 0;
    int lineageLimited = 0;
};

// The one instance, built by the static initialisers before WinMain runs.
extern AppState g_appState;

// The title of either entry dialog: the program's name, then the data file
// with the volume's book in brackets (empty when it cannot be read).
String EntryDialogTitle();

// A build setting (string resources 1 to 5).
String BuildSetting(UINT id);
// A numeric build setting as _wtoi reads it: leading digits, 0 without any.
// Callers test it for being non-zero, never for its sign.
int NumericBuildSetting(UINT id);

// Which entry dialog runs after the start dialog, from the old-book mode, the
// simple-entry mode and the generations per lineage chart.
struct EntryDialogChoice {
    bool simpleEntry;
    UINT templateId;
    int generationsPerLineage;  // 0 for the simple-entry dialog
    int lineageLimited;
};
EntryDialogChoice ChooseEntryDialog(int laopu, int sushi, int generationsPerLineage);
