#pragma once
// The data file's page cipher has no check of its own: a damaged page shows
// only to SQLite's quick check or to a read that fails part-way. An entry
// dialog checks its file when it opens and tells the user, so that nobody
// types again persons who are in the file but could not be read.

#include <windows.h>

class DbConnection;

class DamageWarning {
public:
    // Posted to the dialog once it is on screen; its handler calls Show.
    static const UINT kMessage = WM_APP + 2;

    // Runs the quick check of the whole file; true when it found damage.
    bool Check(DbConnection& db);
    // Damage found by a read of the dialog's own.
    void Note() { pending_ = true; }
    // From the dialog's WM_SHOWWINDOW. The modal loop shows a dialog once its
    // queue is empty: a box posted any earlier would come first, with no
    // dialog behind it.
    void OnShown(HWND dialog, bool shown);
    static void Show();

private:
    bool pending_ = false;
};
