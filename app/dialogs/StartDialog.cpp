/*
 * Fills one combo box with the data files found at start and a second with the volumes of the file
 * selected in the first, then passes the choice on through g_appState. An item of the file combo
 * carries an index into filePaths_, an item of the volume combo the volume's ID, so a handler gets
 * from a selection to a path or an ID without parsing text. Listing, refilling and checking each
 * open the file on a short-lived local connection; OnOK alone opens the shared one. Handlers that
 * act on a file first check the index, then ask ChosenFileIsOfThisBuild.
 */
#include "app/dialogs/StartDialog.h"

#include "app/AppState.h"
#include "app/DataFileModes.h"
#include "app/dialogs/InputDialog.h"
#include "foundation/FileFinder.h"
#include "foundation/ModuleState.h"
#include "foundation/Path.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/Statements.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/Controls.h"
#include "ui/framework/WindowBase.h"

namespace {

// The selected item's data, or -1 when nothing is selected.
LRESULT SelectedItemData(HWND combo) {
    LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // Without this test -1 would go on to CB_GETITEMDATA as an item index. An item whose own data
    // is -1 gives the same result as no selection, so stored data should not take that value.
    if (index == CB_ERR) return CB_ERR;
    return ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

bool HasSelection(HWND combo) {
    return ::SendMessageW(combo, CB_GETCURSEL, 0, 0) != CB_ERR;
}

String SelectedText(HWND combo) {
    String text;
    GetWindowTextString(combo, text);
    return text;
}

// Adds an item with its data; the new item's index.
LRESULT AddItem(HWND combo, const wchar_t* text, LPARAM data) {
    LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // CB_ADDSTRING reports failure with a negative value, in which case there is no item to give
    // data to. In a sorted combo box the new item may land anywhere, so the data goes to the index
    // returned, not to the last item.
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    return index;
}

// The length test demands at least one character before the extension: "A.ZP" (4) passes, a bare
// ".ZP" (3) does not. Case is ignored, so "a.zp" passes too.
bool EndsWithDataFileExtension(const String& name) {
    return name.GetLength() > 3 && name.Right(3).CompareNoCase(L".ZP") == 0;
}

}  // namespace

// Both combo boxes are handled on CBN_SELENDOK, which comes when the user confirms a choice, not
// when the list is dismissed.
ZP_BEGIN_MESSAGE_MAP(StartDialog, Dialog)
    ZP_ON_COMMAND(IDC_NEW_DATA_FILE, OnNewDataFile)
    ZP_ON_COMMAND(IDC_NEW_VOLUME, OnNewVolume)
    ZP_ON_COMMAND(IDC_RENAME_VOLUME, OnRenameVolume)
    ZP_ON_CONTROL(CBN_SELENDOK, IDC_DATA_FILE, OnFileSelected)
    ZP_ON_CONTROL(CBN_SELENDOK, IDC_VOLUME, OnVolumeSelected)
ZP_END_MESSAGE_MAP()

StartDialog::StartDialog() = default;

StartDialog::~StartDialog() = default;

BOOL StartDialog::OnInitDialog() {
    ::SetWindowTextW(GetHwnd(), GetAppName());
    // The font has to exist before the banner is subclassed, because BannerProc selects it on
    // every paint.
    bannerFont_.Attach(::CreateFontW(28, 0, 0, 0, 900, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                     L"宋体"));
    Subclass::Add(Item(IDC_BANNER), &StartDialog::BannerProc, this);
    SetComboItemHeight(Item(IDC_DATA_FILE), 20);
    SetComboItemHeight(Item(IDC_VOLUME), 20);
    ListDataFiles();
    ::EnableWindow(Item(IDC_VOLUME), FALSE);
    ::EnableWindow(Item(IDC_NEW_VOLUME), FALSE);
    ::EnableWindow(Item(IDC_RENAME_VOLUME), FALSE);
    return TRUE;
}

// Lists the data files of the program's folder that this build created: a
// file that does not open under the pass phrase, or whose CONFIG table does
// not hold exactly one row with this build's owner string, is left out.
void StartDialog::ListDataFiles() {
    const String owner = BuildSetting(IDS_OWNER);
    HWND combo = Item(IDC_DATA_FILE);
    FileFinder finder;
    if (!finder.FindFirst(MakeFullPath(L"*.ZP"), false)) return;
    // A continue in a do-while loop jumps to the FindNext test, so a skipped file still moves the
    // search on.
    do {
        // The search also matches short names, and its first entry is not
        // filtered: only names that really end in .ZP are data files.
        if (finder.HasAttribute(FILE_ATTRIBUTE_DIRECTORY) || !EndsWithDataFileExtension(finder.Name())) continue;
        const String path = finder.FullPath();
        DbConnection db;
        if (!db.OpenExisting(path)) continue;
        if (db.QueryIntWithText(DataFileSql::S1(), owner) != 1) continue;
        // The index is the array's size before the path is added, so it names the slot the path is
        // about to take. It is independent of the item's place in the combo box: with two paths
        // stored the third gets 2, even if it is shown first.
        const int index = filePaths_.GetSize();
        filePaths_.SetAtGrow(index, path);
        AddItem(combo, finder.Name(), index);
    } while (finder.FindNext());
}

LRESULT StartDialog::BannerProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Nonzero tells Windows the background is done. WM_PAINT draws the bitmap over it, and
        // erasing first would only flicker.
        return 1;
    case WM_PAINT: {
        // The procedure is static, so it reaches the dialog through the pointer given to
        // Subclass::Add.
        StartDialog* dialog = static_cast<StartDialog*>(Subclass::Data(node));
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        // The static draws its bitmap into our DC; the title goes on top.
        Subclass::CallNext(node, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        ::SetBkMode(dc, TRANSPARENT);
        HGDIOBJ oldFont = ::SelectObject(dc, dialog->bannerFont_.Get());
        RECT client;
        ::GetClientRect(window, &client);
        const String title = BuildSetting(IDS_BOOK_TITLE);
        const String lines[2] = {title, L"专用录入程序"};
        for (int line = 0; line < 2; ++line) {
            const String& text = lines[line];
            SIZE size = {};
            ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
            const int x = (client.right - size.cx - client.left) / 2;
            // Centres a block of two lines with a 5 pixel gap. With a client height of 100 and a
            // text height of 28, base is (100 - 56 - 5) / 2 = 19 and the second line starts at 19
            // + 28 + 5 = 52.
            const int base = (client.bottom - 2 * size.cy - client.top - 5) / 2;
            // A black shadow one pixel down and right keeps the white text
            // readable on any banner.
            const int y = line == 0 ? base : base + size.cy + 5;
            ::SetTextColor(dc, RGB(0, 0, 0));
            ::TextOutW(dc, x + 1, y + 1, text, text.GetLength());
            ::SetTextColor(dc, RGB(255, 255, 255));
            ::TextOutW(dc, x, y, text, text.GetLength());
        }
        ::SelectObject(dc, oldFont);
        ::EndPaint(window, &paint);
        return 0;
    }
    default:
        return Subclass::CallNext(node, message, wParam, lParam);
    }
}

// Rebuilds the volume list from the selected file. Redrawing is off from the reset until the last
// item is in, so both must stay paired on every path through here.
void StartDialog::OnFileSelected() {
    HWND volumes = Item(IDC_VOLUME);
    ::SendMessageW(volumes, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(volumes, CB_RESETCONTENT, 0, 0);
    const LRESULT pathIndex = SelectedItemData(Item(IDC_DATA_FILE));
    String refusal;
    if (pathIndex != CB_ERR) {
        DbConnection db;
        const bool opened =
            pathIndex >= 0 && pathIndex < filePaths_.GetSize() && db.OpenExisting(filePaths_.data[pathIndex]);
        if (opened) refusal = RefusalOf(db);
        // A file of another build offers no volume to choose or to add.
        ::EnableWindow(volumes, refusal.IsEmpty());
        ::EnableWindow(Item(IDC_NEW_VOLUME), refusal.IsEmpty());
        // Declared after db, so it is destroyed before the connection it uses.
        DbStatement rows(db);
        if (opened && refusal.IsEmpty() && rows.Prepare(DataFileSql::S2())) {
            // The row is read before Step is called, so this relies on Prepare leaving the
            // statement on the first row.
            for (; !rows.IsEof(); rows.Step()) {
                const wchar_t* name = rows.GetText(1);
                AddItem(volumes, name ? name : L"", static_cast<LPARAM>(static_cast<unsigned>(rows.GetInt(0, 0))));
            }
        }
    } else {
        ::EnableWindow(volumes, FALSE);
        ::EnableWindow(Item(IDC_NEW_VOLUME), FALSE);
    }
    ::EnableWindow(Item(IDC_RENAME_VOLUME), FALSE);
    ::SendMessageW(volumes, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(volumes, nullptr, TRUE);
    // Shown last, once redrawing is back on: the box runs its own message loop, during which the
    // combo box must be able to paint.
    if (!refusal.IsEmpty()) MessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
}

// The file name handed to Refusal is the combo box's current text, so db must hold the selected
// file. When the modes cannot be read the result is empty, which both callers take as no
// objection.
String StartDialog::RefusalOf(DbConnection& db) const {
    DataFileModes modes;
    if (!DataFileModes::Read(db, BuildSetting(IDS_OWNER), modes)) return String();
    return modes.Refusal(SelectedText(Item(IDC_DATA_FILE)), DataFileModes::OfBuild());
}

// True also when nothing is selected, so callers test the index themselves before they use the
// path.
bool StartDialog::ChosenFileIsOfThisBuild() const {
    const LRESULT pathIndex = SelectedItemData(Item(IDC_DATA_FILE));
    if (pathIndex == CB_ERR || pathIndex < 0 || pathIndex >= filePaths_.GetSize()) return true;
    DbConnection db;
    // A file that does not open is reported by whoever opens it next.
    if (!db.OpenExisting(filePaths_.data[pathIndex])) return true;
    const String refusal = RefusalOf(db);
    // Closed before the box waits for the user, and before a caller opens the same file again.
    db.Close();
    if (refusal.IsEmpty()) return true;
    MessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void StartDialog::OnVolumeSelected() {
    ::EnableWindow(Item(IDC_RENAME_VOLUME), HasSelection(Item(IDC_VOLUME)));
}

// Each failed check returns with the dialog still open. g_appState's names and volume ID are
// written only after the database has opened, so they change together with it.
void StartDialog::OnOK() {
    HWND files = Item(IDC_DATA_FILE);
    HWND volumes = Item(IDC_VOLUME);
    const LRESULT pathIndex = SelectedItemData(files);
    if (pathIndex == CB_ERR || pathIndex < 0 || pathIndex >= filePaths_.GetSize()) {
        ShowBalloon(IDC_DATA_FILE, L"请选择新录入的资料要保存到哪个数据文件！");
        return;
    }
    if (!ChosenFileIsOfThisBuild()) return;
    // Asks for the position rather than the item data, since the data here is a volume ID and not
    // an index to check.
    if (!HasSelection(volumes)) {
        ShowBalloon(IDC_VOLUME, L"请选择新录入的资料要保存到数据文件中的哪个分卷！");
        return;
    }
    if (!g_appState.database.OpenExisting(filePaths_.data[pathIndex])) {
        MessageBox(L"打开数据文件失败！", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    g_appState.dataFileName = SelectedText(files);
    g_appState.volumeName = SelectedText(volumes);
    g_appState.volumeId = static_cast<unsigned>(SelectedItemData(volumes));
    EndDialog(IDOK);
}

void StartDialog::OnNewDataFile() {
    InputDialog input;
    if (input.DoModal(IDD_INPUT, kInputNewDataFile) != IDOK) return;
    HWND files = Item(IDC_DATA_FILE);
    const int pathIndex = filePaths_.GetSize();
    filePaths_.SetAtGrow(pathIndex, input.filePath);
    const LRESULT index = AddItem(files, input.text, pathIndex);
    ::SendMessageW(files, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Called directly to replace the volumes of the previously selected file with those of the new
    // one.
    OnFileSelected();
}

void StartDialog::OnNewVolume() {
    const LRESULT pathIndex = SelectedItemData(Item(IDC_DATA_FILE));
    if (pathIndex == CB_ERR || pathIndex < 0 || pathIndex >= filePaths_.GetSize()) return;
    if (!ChosenFileIsOfThisBuild()) return;
    InputDialog input(filePaths_.data[pathIndex]);
    if (input.DoModal(IDD_INPUT, kInputNewVolume) != IDOK) return;
    HWND volumes = Item(IDC_VOLUME);
    // The ID that the input dialog leaves in bookId becomes the item data, which OnOK and
    // OnRenameVolume read back.
    const LRESULT index = AddItem(volumes, input.text, static_cast<LPARAM>(input.bookId));
    ::SendMessageW(volumes, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Selected by the program, not by the user: no CBN_SELENDOK comes.
    OnVolumeSelected();
}

void StartDialog::OnRenameVolume() {
    const LRESULT pathIndex = SelectedItemData(Item(IDC_DATA_FILE));
    if (pathIndex == CB_ERR || pathIndex < 0 || pathIndex >= filePaths_.GetSize()) {
        ShowBalloon(IDC_DATA_FILE, L"请选择要改名的分卷属于哪个数据文件！");
        return;
    }
    HWND volumes = Item(IDC_VOLUME);
    const LRESULT index = ::SendMessageW(volumes, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) {
        ShowBalloon(IDC_VOLUME, L"请选择要改名的分卷！");
        return;
    }
    if (!ChosenFileIsOfThisBuild()) return;
    InputDialog input(filePaths_.data[pathIndex]);
    // The ID and the current name go into the dialog before it runs; after IDOK the same text
    // field holds the new name.
    input.bookId = static_cast<unsigned>(::SendMessageW(volumes, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    input.text = SelectedText(volumes);
    if (input.DoModal(IDD_INPUT, kInputRenameVolume) != IDOK) return;
    // OnOK takes the volume's ID from this item's data, so the item has to keep that data when its
    // text changes.
    ComboBox(volumes).SetItemText(static_cast<int>(index), input.text);
}

void StartDialog::ShowBalloon(int controlId, const wchar_t* text) const {
    ShowBalloonTip(Item(controlId), text, 0, nullptr);
}
