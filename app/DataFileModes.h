#pragma once
// The modes a data file was made for: the old-book mode, the simple-entry
// mode and the generations per lineage chart of the build that created it,
// kept in the file's CONFIG row. The records of a file read differently under
// other modes (卷系 names a lineage or the volume; a lineage-limited text
// begins with the name parts joined by "，"; a simple-entry record has no
// parent and no generation), so a build works only on files of its own modes.

#include "foundation/String.h"

class DbConnection;

struct DataFileModes {
    int laopu = 0;
    int sushi = 0;
    // The generations per lineage chart the entry dialog works with: 0 in a
    // simple-entry build, whatever its string resource 5 holds.
    int generations = 0;
    // Files made before the count was kept hold only the two modes.
    bool generationsKnown = true;

    // The modes of the running build, as its entry dialog will use them.
    static DataFileModes OfBuild();
    // The modes of the CONFIG row that holds the owner string; false when the
    // file has no such row.
    static bool Read(DbConnection& db, const wchar_t* owner, DataFileModes& modes);

    // The message that refuses a file of these modes to the build, naming
    // each difference; empty when the build may work on the file.
    String Refusal(const wchar_t* fileName, const DataFileModes& build) const;
};
