#pragma once
// The first window: picks or creates the data file and the volume that the
// entry dialog works on, and opens the chosen file as g_appState.database.

#include <windows.h>

#include "foundation/StringArray.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/Gdi.h"

class DbConnection;
struct SubclassNode;

class StartDialog : public Dialog {
public:
    StartDialog();
    ~StartDialog() override;

    BOOL OnInitDialog() override;
    // 开始录入
    void OnOK() override;

    ZP_DECLARE_MESSAGE_MAP()

protected:
    void OnNewDataFile();
    void OnNewVolume();
    void OnRenameVolume();
    void OnFileSelected();
    void OnVolumeSelected();

    // Paints the book title over the banner bitmap.
    static LRESULT BannerProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam);

private:
    void ListDataFiles();
    // Why this build may not work on the chosen data file, which db holds;
    // empty when it may.
    String RefusalOf(DbConnection& db) const;
    // Whether the build may work on the chosen file; says why not when not.
    bool ChosenFileIsOfThisBuild() const;
    void ShowBalloon(int controlId, const wchar_t* text) const;
    HWND Item(int id) const { return ::GetDlgItem(GetHwnd(), id); }

    GdiObject bannerFont_;
    // Full paths of the listed data files; each item of the file combo box
    // carries the index of its path as item data.
    StringArray filePaths_;
};
