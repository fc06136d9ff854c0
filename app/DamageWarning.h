#pragma once
// The data file's page cipher has no check of its own: a damaged page shows
// only to SQLite's quick check or to a read that fails part-way. An entry
// dialog checks its file when it opens, reads past the damage, and tells the
// user what could not be read and that everything else is shown, so that
// nobody types again persons who are in the file.

#include <windows.h>

#include <vector>

#include "foundation/String.h"

class DbConnection;
struct UnreadIds;

class DamageWarning {
public:
    // Posted to the dialog once it is on screen; its handler calls Show.
    static const UINT kMessage = WM_APP + 2;

    // Runs the quick check of the whole file; true when it found damage.
    bool Check(DbConnection& db);
    // Damage found by a read of the dialog's own.
    void Note() { pending_ = true; }
    // What the dialog read of its volume, said after the system's sentence.
    void SetDetail(const String& detail) { detail_ = detail; }
    // From the dialog's WM_SHOWWINDOW. The modal loop shows a dialog once its
    // queue is empty: a box posted any earlier would come first, with no
    // dialog behind it.
    void OnShown(HWND dialog, bool shown);
    void Show() const;
    // The message as Show words it.
    String Text() const;

    // The IDs that could not be read, in words, and on a line of its own
    // the names of the records read just before and after them (given when
    // there is one run): where in the book to look.
    static String UnreadText(const std::vector<UnreadIds>& unread, const String& nameBefore, const String& nameAfter);
    // A volume read whole in a damaged file.
    static String WholeVolumeText(int records);

private:
    bool pending_ = false;
    String detail_;
};
