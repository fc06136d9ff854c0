#pragma once
// The data file's page cipher has no check of its own: a damaged page shows
// only to SQLite's quick check or to a read that fails part-way. An entry
// dialog checks its file when it opens, reads past the damage, and tells the
// user what could not be read and that everything else is shown, so that
// nobody types again persons who are in the file.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/String.h"

class DbConnection;
struct UnreadIds;

// One dialog's warning, given once the dialog is on screen. While it
// initialises the dialog calls Check, Note when a read of its own met damage,
// and SetDetail with what it read; from its WM_SHOWWINDOW it calls OnShown,
// which posts kMessage once, and its handler of kMessage calls Show.
class DamageWarning {
public:
    static const UINT kMessage = WM_APP + 2;

    // Runs the quick check of the whole file; true when damage is known
    // (found now or noted before).
    bool Check(DbConnection& db);
    // Damage that a read of the dialog's own met: warned of as Check's.
    void Note() { pending_ = true; }
    // What the dialog read of its volume, said after the system's sentence.
    void SetDetail(const String& detail) { detail_ = detail; }
    // The modal loop shows a dialog once its queue is empty: a box posted
    // any earlier would come first, with no dialog behind it.
    void OnShown(HWND dialog, bool shown);
    // The warning in a message box (exclamation icon).
    void Show() const;
    // The message as Show words it.
    String Text() const;

    // The IDs that could not be read, in words, and on a line of its own
    // the names of the records read just before and after them (given when
    // there is one run): where in the book to look.
    static String UnreadText(const std::vector<UnreadIds>& unread, const String& nameBefore, const String& nameAfter);
    // The same, the names looked up when there is one run: nameOf gives the
    // name of the record read with that ID, empty when none was.
    static String UnreadText(const std::vector<UnreadIds>& unread, const std::function<String(int64_t id)>& nameOf);
    // A volume read whole in a damaged file.
    static String WholeVolumeText(int records);
    // A count and its unit ("155 条"), as every count of the warning is
    // written: the message box wraps lines at spaces, and a number left at
    // the end of a line reads as part of the words before it.
    static String Counted(int64_t count, const wchar_t* unit);

    // Not damage: the data file could not be read at all for now (its drive
    // or share went away, or another program holds it). Said in place of
    // what was read, which is not shown.
    static String UnreadableText();

private:
    bool pending_ = false;
    String detail_;
};
