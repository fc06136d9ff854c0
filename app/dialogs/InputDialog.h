#pragma once
// The one-field input dialog. In three modes its OK button does the work
// itself (a new volume, a new data file, a renamed volume); in the other two
// it only reads a generation number.

#include <windows.h>

#include "foundation/String.h"
#include "ui/framework/Dialog.h"

enum InputDialogMode : int {
    kInputNewVolume = 0,
    kInputNewDataFile = 1,
    kInputRootGeneration = 2,    // the generation of a new top-level person
    kInputChangeGeneration = 3,
    kInputRenameVolume = 4,
};

class InputDialog : public Dialog {
public:
    // The data file the dialog works on; none for a new data file.
    explicit InputDialog(const wchar_t* dataFilePath = nullptr);

    // The parameter of DoModal is the mode.
    BOOL HandleInitDialog(LPARAM mode) override;
    void OnOK() override;

    // A name the user may give a new data file: one plain file name, which
    // therefore lies in the program's folder. Names with a folder part, a
    // drive, a share or a stream, characters that Windows forbids in file
    // names, and device names (CON, NUL, COM1, ...) are refused.
    static bool IsPlainFileName(const wchar_t* name);

    // Mode 0: the new volume's bookid; mode 4: the volume to rename (set by
    // the caller).
    unsigned bookId;
    // Mode 3: the value shown (set by the caller); modes 2 and 3: the value
    // accepted.
    int generation;
    // Mode 1: the full path of the data file created.
    String filePath;
    // Mode 4: the current name (set by the caller); after OK the text accepted.
    String text;

private:
    void CreateVolume(const String& name);
    void CreateDataFile(const String& name);
    void AcceptGeneration(const String& value);
    void RenameVolume(const String& name);
    void ShowBalloon(const wchar_t* message) const;
    void ShowMessage(const wchar_t* message) const;

    String dataFilePath_;
    int mode_;
};
