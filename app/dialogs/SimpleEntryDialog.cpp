/*
 * Enters the records of one volume as typed text: each accepted text becomes a row in the data
 * file and a line in the list, and the window stays open for the next. List lines hold a name and
 * the record's ID; the preview and the editor fetch the row again by that ID. Opening checks the
 * file for damage and may have to list past it. Chosen photos wait in photo1 and photo2 until
 * AddRecord stores and frees them. Destroying the window closes the shared database.
 */
#include "app/dialogs/SimpleEntryDialog.h"

#include <algorithm>

#include <sqlite3.h>

#include "app/AppState.h"
#include "app/NewRecords.h"
#include "app/dialogs/EditTextDialog.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/JunctionDialog.h"
#include "app/dialogs/LineageDialog.h"
#include "app/dialogs/PhotoDialog.h"
#include "app/editor/EntryChecker.h"
#include "app/editor/EntryEdit.h"
#include "app/editor/InputFilter.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/LineageName.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/RowScan.h"
#include "store/Statements.h"
#include "ui/framework/Controls.h"
#include "ui/framework/MessageBox.h"

namespace {

// With a narrower LPARAM a large ID would be cut when stored in the list, and the preview or an
// edit would then reach another record.
static_assert(sizeof(LPARAM) == sizeof(int64_t), "a list item's data holds a 64-bit ID");

// A COLORREF is 0xBBGGRR, so this is red 255, green 255, blue 225: a pale yellow.
const COLORREF kBackground = 0xE1FFFF;
// For the list lines below previousCount, those already there when the dialog opened.
const COLORREF kEarlierRecord = 0x808080;
// The menu of the text pastes without ※ for line breaks.
const EntryInputFlags kTextMenuFlags = 0x15;

// A record's list text: its 谱名, the text before the first comma.
String NameOf(const wchar_t* text) {
    // A null text gives an empty name, and a text without a comma is its own name. Only the
    // full-width comma counts: 甲，乙，丙 gives 甲, while 甲,乙 stays whole.
    String name(text ? text : L"");
    const int comma = name.Find(L'，');
    return comma >= 0 ? name.Left(comma) : name;
}

// 保存失败！, with the reason when the data file cannot be written at all.
String SaveFailedMessage(DbConnection& db) {
    String message = L"保存失败！";
    // sqlite3_db_readonly answers 1 for read-only, 0 for writable and -1 for an unknown database
    // name, hence the comparison with 1. IsOpen comes first so that no closed handle is asked.
    if (db.IsOpen() && sqlite3_db_readonly(db.Handle(), "main") == 1)
        message += L"\n\n数据文件是只读的，不能写入。";
    return message;
}

String TextOf(HWND control) {
    String text;
    GetWindowTextString(control, text);
    return text;
}

LPARAM SelectedItemData(HWND list) {
    const LRESULT index = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    // 0 stands for no record, both here and for a line whose data was not set; callers do nothing
    // on it.
    if (index == LB_ERR) return 0;
    return ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

// Binds the values of one statement in order (texts and photos) and runs it.
struct Bound {
    // A non-null blob wins and text is then ignored. Both pointers are borrowed, so what they
    // point to must live until RunWithValues returns.
    const wchar_t* text;
    const ByteBuffer* blob;
};
// The array's order is the order of the statement's parameters: values[0] goes to parameter 1,
// values[7] to parameter 8. False means that preparing, binding or running failed, and the
// statement is released on each of these paths.
bool RunWithValues(DbConnection& db, const wchar_t* sql, const Bound* values, int count) {
    sqlite3_stmt* stmt = db.PrepareRaw(sql);
    if (!stmt) return false;
    for (int i = 0; i < count; ++i) {
        const bool bound = values[i].blob ? DbConnection::BindBuffer(stmt, i + 1, *values[i].blob)
                                          : DbConnection::BindText(stmt, i + 1, values[i].text);
        if (!bound) {
            // A statement that cannot take all its values is not run at all.
            sqlite3_finalize(stmt);
            return false;
        }
    }
    return DbConnection::StepAndFinalize(stmt);
}

}  // namespace

ZP_BEGIN_MESSAGE_MAP(SimpleEntryDialog, Dialog)
    ZP_ON_WM_CTLCOLOR(OnCtlColor)
    ZP_ON_WM_DRAWITEM(OnDrawItem)
    ZP_ON_CONTROL(CBN_SELENDOK, IDC_SIMPLE_LINEAGE, OnLineageSelected)
    ZP_ON_CONTROL(LBN_SELCHANGE, IDC_SIMPLE_RECENT, OnListSelChanged)
    ZP_ON_CONTROL(LBN_DBLCLK, IDC_SIMPLE_RECENT, EditSelected)
    ZP_ON_CONTROL(EN_CHANGE, IDC_SIMPLE_TEXT, OnTextChanged)
    ZP_ON_COMMAND(IDC_SIMPLE_ADD_BROKEN, OnAddBrokenText)
    ZP_ON_COMMAND(IDC_SIMPLE_EDIT, EditSelected)
    ZP_ON_COMMAND(IDC_SIMPLE_SHOW_ALL, OnShowAll)
    ZP_ON_COMMAND(IDC_SIMPLE_FIND, OnFind)
    ZP_ON_COMMAND(IDC_SIMPLE_SET_PHOTO, OnSetPhoto)
    ZP_ON_COMMAND(IDC_SIMPLE_ADD_LINEAGE, OnAddLineage)
    ZP_ON_COMMAND(IDC_SIMPLE_DIGITS, OnToggleDigitsToChinese)
    ZP_ON_COMMAND(IDC_SIMPLE_NO_SPACES, OnToggleNoSpaces)
    ZP_ON_MESSAGE(FindDialog::kFindNextMessage, OnFindNext)
    ZP_ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
    ZP_ON_MESSAGE(DamageWarning::kMessage, OnDamaged)
    ZP_ON_WM_DESTROY(OnDestroy)
ZP_END_MESSAGE_MAP()

SimpleEntryDialog::SimpleEntryDialog() : previousCount(0), selectedLineage(-1) {}

SimpleEntryDialog::~SimpleEntryDialog() = default;

BOOL SimpleEntryDialog::OnInitDialog() {
    ::SetWindowTextW(GetHwnd(), EntryDialogTitle());
    SetUpFields();
    // The list shows only the last records: the rest of the file is checked
    // here, or damage elsewhere would go unseen until a later write failed.
    bool damaged = damageWarning.Check(g_appState.database);
    // Reset before the lists are filled: -1 means no lineage chosen, and previousCount is set
    // below from the finished list.
    selectedLineage = -1;
    previousCount = 0;
    int read = ListLastRecords();
    if (DbConnection::IsDamage(read)) damaged = true;
    // Damage found by either the check or the short listing leads to a full read past the bad
    // parts, whose result replaces the first one. A file that cannot be read at the moment skips
    // this and closes the dialog below.
    if (damaged && !DbConnection::IsUnreadableNow(read)) read = ListPastDamage();
    if (DbConnection::IsUnreadableNow(read)) {
        // A file that does not answer is not read past, and a part of the
        // volume is not listed as if it were the whole.
        AppMessageBox(DamageWarning::UnreadableText(), MB_OK | MB_ICONSTOP);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    previousCount = static_cast<int>(::SendMessageW(Item(IDC_SIMPLE_RECENT), LB_GETCOUNT, 0, 0));
    if (g_appState.laopu) FillLineageCombo();
    ::EnableWindow(Item(IDOK), FALSE);
    ::EnableWindow(Item(IDC_SIMPLE_ADD_BROKEN), FALSE);
    return TRUE;
}

void SimpleEntryDialog::SetUpFields() {
    // Controls do not take ownership of a font sent by WM_SETFONT, and the brush is used again at
    // each repaint, so both are members and live until OnDestroy.
    font.CreatePointFont(115, L"宋体");
    brush.Attach(::CreateSolidBrush(kBackground));
    HWND text = Item(IDC_SIMPLE_TEXT);
    EntryEdit::Setup(text, kTextMenuFlags);
    EntryEdit::Attach(text, kEntryTextFlags);
    // The layout fields take what they take in the other entry dialogs.
    for (int id : {IDC_SIMPLE_NOTES, IDC_SIMPLE_BRANCH_LINE, IDC_SIMPLE_SIDE_TITLE, IDC_SIMPLE_BRANCH_HOUSE})
        InputFilter::Attach(Item(id), kPlainFieldFlags);
    ::SendMessageW(Item(IDC_SIMPLE_NOTES), WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    ::SendMessageW(Item(IDC_SIMPLE_PREVIEW), WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    ::SendMessageW(Item(IDC_SIMPLE_RECENT), LB_SETITEMHEIGHT, 0, 20);
}

int SimpleEntryDialog::ListLastRecords() {
    HWND list = Item(IDC_SIMPLE_RECENT);
    // Newest first: each goes to the top, so they show oldest first.
    DbStatement rows(g_appState.database);
    // The loop ends with read true at the last row and false when preparing or stepping failed, so
    // read alone tells a complete list from a broken one.
    bool read = rows.Prepare(DataFileSql::S3(g_appState.volumeName));
    for (; read && !rows.IsEof(); read = rows.Step()) {
        const LRESULT index =
            ::SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(NameOf(rows.GetText(1)).c_str()));
        if (index >= 0)
            ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(rows.GetInt64(0, 0)));
    }
    if (read) return SQLITE_OK;
    const int error = sqlite3_errcode(g_appState.database.Handle());
    // A failure for which the connection reports no error still returns an error code, so the
    // caller cannot take a partial list for a complete one.
    return error != SQLITE_OK ? error : SQLITE_ERROR;
}

// Reads the whole volume around its unreadable parts, lists the last three records found and gives
// the warning its details. The result may still be a damage code; the caller tests it only for a
// file that cannot be read now.
int SimpleEntryDialog::ListPastDamage() {
    damageWarning.Note();
    std::vector<ListRecord> records;
    std::vector<UnreadIds> unread;
    const int result = ReadAll(records, unread);
    if (DbConnection::IsUnreadableNow(result)) return result;
    HWND list = Item(IDC_SIMPLE_RECENT);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // With 10 records it starts at index 7, with 2 at index 0. The size is compared first because
    // it is unsigned: 2 - 3 would wrap round to a huge number.
    for (size_t i = records.size() > 3 ? records.size() - 3 : 0; i < records.size(); ++i)
        AppendListItem(list, records[i]);
    damageWarning.SetDetail(DamageDetail(records, unread));
    return result;
}

void SimpleEntryDialog::FillLineageCombo() {
    SetComboItemHeight(Item(IDC_SIMPLE_LINEAGE), 18);
    DbStatement rows(g_appState.database);
    // Each added lineage is also selected, so the last row ends up as the chosen one. If there are
    // no rows or the query fails, selectedLineage stays -1 and HasLineage refuses new records.
    if (!rows.Prepare(DataFileSql::S4(g_appState.volumeId))) return;
    for (; !rows.IsEof(); rows.Step()) {
        const wchar_t* name = rows.GetText(1);
        AddLineageToCombo(rows.GetInt(0, -1), LineageName::StripMarkup(name ? name : L""));
    }
}

LRESULT SimpleEntryDialog::OnShowWindow(WPARAM shown, LPARAM) {
    // The default handling runs first, and only then does the warning learn that the window was
    // shown or hidden. The warning's own message arrives at OnDamaged, which displays it.
    const LRESULT result = Default();
    damageWarning.OnShown(GetHwnd(), shown != 0);
    return result;
}

LRESULT SimpleEntryDialog::OnDamaged(WPARAM, LPARAM) {
    damageWarning.Show();
    return 0;
}

// Appends to records, so callers pass an empty vector. Both outputs are filled even when the
// result is an error: records holds what could be read, unread the parts that were passed over.
int SimpleEntryDialog::ReadAll(std::vector<ListRecord>& records, std::vector<UnreadIds>& unread) {
    RowScan scan(g_appState.database, DataFileSql::S5From(g_appState.volumeName), g_appState.volumeName);
    while (scan.Next()) {
        sqlite3_stmt* row = scan.Row();
        // SQLite's text pointer is good only until the scan moves on, so the name is taken into a
        // String at once. A NULL column gives an empty name.
        records.push_back({scan.Id(), NameOf(static_cast<const wchar_t*>(sqlite3_column_text16(row, 1)))});
    }
    unread = scan.Unread();
    return scan.Result();
}

String SimpleEntryDialog::DamageDetail(const std::vector<ListRecord>& records, const std::vector<UnreadIds>& unread) {
    const int count = static_cast<int>(records.size());
    if (unread.empty()) return DamageWarning::WholeVolumeText(count);
    // The records read right before and after the part that could not be
    // read, found by their IDs (the records are in ID order).
    String text = DamageWarning::UnreadText(unread, [&](int64_t id) {
        // lower_bound finds the first record whose ID is not below the wanted one, which need not
        // be the record itself. With IDs 3, 5 and 9, asking for 5 finds it; asking for 6 lands on
        // 9, and the comparison turns that into an empty name.
        auto found = std::lower_bound(records.begin(), records.end(), id,
                                      [](const ListRecord& record, int64_t wanted) { return record.id < wanted; });
        return found != records.end() && found->id == id ? found->name : String();
    });
    if (count > 0)
        text += L"\n\n其余 " + DamageWarning::Counted(count, L"条") + L"谱文都已读出，\n按“全部显示”即可全部列出。";
    return text;
}

void SimpleEntryDialog::AppendListItem(HWND list, const ListRecord& record) {
    // Unlike AddListItem this selects nothing, so filling a long list does not query the database
    // for a preview of each line.
    const LRESULT index = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record.name.c_str()));
    if (index >= 0) ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(record.id));
}

bool SimpleEntryDialog::HasLineage() const {
    // Outside laopu mode a record belongs to the volume itself and needs no lineage.
    if (!g_appState.laopu || selectedLineage != -1) return true;
    MessageBox(L"请先依照老谱添加世系信息！", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void SimpleEntryDialog::OnOK() {
    if (!HasLineage()) return;
    // The empty predecessor marks an ordinary text and makes AddRecord apply the full parsing
    // rules. The dialog is not ended, so the next record can follow.
    AddRecord(0, String(), 0);
}

void SimpleEntryDialog::OnAddBrokenText() {
    if (!HasLineage()) return;
    JunctionDialog junction;
    // Cancelling leaves the typed text as it is. After OK the predecessor is not empty and
    // generation2 is greater than generation1, as JunctionDialog's OnOK has checked.
    if (junction.DoModal(IDD_JUNCTION) != IDOK) return;
    AddRecord(junction.generation1, junction.predecessor, junction.generation2);
}

// Parses the text, checks the next ID, inserts the row, and only then lists the record and empties
// the fields. Each refusal before that returns with the fields and photos untouched, so the user
// can correct the input and try again.
void SimpleEntryDialog::AddRecord(int predecessorGeneration, const String& predecessor, int ownGeneration) {
    HWND textControl = Item(IDC_SIMPLE_TEXT);
    const String text = EntryChecker::EditorText(textControl);
    // A broken-lineage text names its predecessor apart, so only 谱名 is
    // required of it.
    String parsed = text;
    // The parser works on the copy; the row gets the editor's text, and the parsed record supplies
    // only the name for the list.
    ParsedEntry record;
    EntryParser parser;
    if (!parser.Parse(parsed, record, predecessor.IsEmpty() ? 0 : 1)) {
        parser.ReportError();
        ::SetFocus(textControl);
        return;
    }

    // The same column takes the chosen lineage's ID in laopu mode and the volume's ID otherwise.
    const int lineage = g_appState.laopu ? selectedLineage : static_cast<int>(g_appState.volumeId);
    const String notes = TextOf(Item(IDC_SIMPLE_NOTES));
    const String branchHouse = TextOf(Item(IDC_SIMPLE_BRANCH_HOUSE));
    const String branchLine = TextOf(Item(IDC_SIMPLE_BRANCH_LINE));
    const String sideTitle = TextOf(Item(IDC_SIMPLE_SIDE_TITLE));
    // The order must match the parameters of A3, where the photos are 2 and 3. EditSelected's
    // statement has a different order, so the two arrays cannot be exchanged.
    const Bound values[] = {
        {text, nullptr},      {nullptr, &photo1},      {nullptr, &photo2},    {notes, nullptr},
        {predecessor, nullptr}, {branchHouse, nullptr}, {branchLine, nullptr}, {sideTitle, nullptr},
    };
    DbConnection& db = g_appState.database;
    // As the tree-entry dialog does: no record is given an ID past the
    // limit, and the refusal comes before anything is written.
    bool fits = false;
    int result = CheckNextId(db, g_appState.volumeName, fits);
    if (result == SQLITE_OK && !fits) {
        AppMessageBox(String(L"保存失败！\n\n") + kIdLimitReason, MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(textControl);
        return;
    }
    // If the ID check itself failed, the || stops here and no insert is tried.
    if (result != SQLITE_OK ||
        !RunWithValues(db, DataFileSql::A3(g_appState.volumeName, lineage, predecessorGeneration, ownGeneration),
                       values, 8)) {
        // Only a failed insert leaves result at SQLITE_OK. It asks the connection for its error at
        // once, before another call can replace it; an error from the ID check is kept.
        if (result == SQLITE_OK) result = sqlite3_errcode(db.Handle());
        AppMessageBox(DbConnection::IsDamage(result) ? AddFailedMessage(result) : SaveFailedMessage(db),
                      MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(textControl);
        return;
    }

    AddListItem(db.LastInsertRowid(), record.name, false);
    // Without this the next person's record would be stored with the same photos, and closing the
    // window would ask about unsaved input.
    photo1.Free();
    photo2.Free();
    for (int id : {IDC_SIMPLE_TEXT, IDC_SIMPLE_NOTES, IDC_SIMPLE_BRANCH_LINE, IDC_SIMPLE_SIDE_TITLE,
                   IDC_SIMPLE_BRANCH_HOUSE})
        ::SetWindowTextW(Item(id), L"");
    ::SetFocus(textControl);
}

void SimpleEntryDialog::OnTextChanged() {
    HWND textControl = Item(IDC_SIMPLE_TEXT);
    // Both ways of adding a record need a text, so the two buttons follow this one field; the
    // other fields may stay empty.
    const String text = EntryChecker::EditorText(textControl);
    EntryChecker::CheckText(textControl, 1, text, 0);
    ::EnableWindow(Item(IDOK), !text.IsEmpty());
    ::EnableWindow(Item(IDC_SIMPLE_ADD_BROKEN), !text.IsEmpty());
}

void SimpleEntryDialog::AddListItem(int64_t id, const wchar_t* text, bool atTop) {
    HWND list = Item(IDC_SIMPLE_RECENT);
    const LRESULT index = atTop ? ::SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text))
                                : ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index < 0) return;
    ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(id));
    ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A selection set by LB_SETCURSEL sends no LBN_SELCHANGE, so the preview is refreshed by hand.
    // The ID must be in place by then, because the handler looks the record up by it.
    OnListSelChanged();
}

void SimpleEntryDialog::OnListSelChanged() {
    const LPARAM id = SelectedItemData(Item(IDC_SIMPLE_RECENT));
    // A line without an ID leaves the old preview standing, while a record that is not found or
    // has no text empties it.
    if (id == 0 || !g_appState.database.IsOpen()) return;
    DbStatement row(g_appState.database);
    String text;
    if (row.Prepare(DataFileSql::T6(g_appState.volumeName, id)) && !row.IsEof() && row.GetText(0))
        text = row.GetText(0);
    ::SetWindowTextW(Item(IDC_SIMPLE_PREVIEW), text);
}

void SimpleEntryDialog::OnDrawItem(WPARAM id, LPARAM drawItem) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(drawItem);
    if (item->CtlID != IDC_SIMPLE_RECENT) {
        Window::OnDrawItem(id, drawItem);
        return;
    }
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    ::FillRect(dc, &rect, selected ? ::GetSysColorBrush(COLOR_HIGHLIGHT) : brush.GetBrush());
    // For an empty list Windows asks for item -1 to show the focus; there is no text to fetch
    // then.
    if (item->itemID != static_cast<UINT>(-1)) {
        // Grey on the highlight would be unreadable: a selected record is
        // drawn in the highlight's own text colour, earlier or not.
        COLORREF colour;
        if (selected)
            colour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        else if (static_cast<int>(item->itemID) < previousCount)
            colour = kEarlierRecord;
        else
            colour = ::GetSysColor(COLOR_WINDOWTEXT);
        String text;
        const LRESULT length = ::SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
        // A failed query gives LB_ERR, which is -1, so this test covers both an error and an empty
        // name.
        if (length > 0) {
            wchar_t* buffer = text.GetBuffer(static_cast<int>(length));
            ::SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(buffer));
            text.ReleaseBuffer(static_cast<int>(length));
        }
        // Without transparent mode the text would paint its own background over the filled line.
        // The old mode and colour are put back because the device context is lent by the list.
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::SetTextColor(dc, colour);
        RECT textRect = rect;
        textRect.left += 5;
        ::DrawTextW(dc, text, text.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
    }
    // Drawn last: the focus rectangle inverts the pixels beneath it, and a later fill would wipe
    // it out.
    if (item->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &rect);
}

HBRUSH SimpleEntryDialog::OnCtlColor(HDC dc, HWND control, UINT controlType) {
    HBRUSH result = Dialog::OnCtlColor(dc, control, controlType);
    // The text background is set to the brush's colour, or the letters would stand in boxes of
    // another shade. The brush stays the dialog's and must not be deleted by whoever receives it.
    if (control == Item(IDC_SIMPLE_PREVIEW) || controlType == CTLCOLOR_LISTBOX) {
        ::SetBkColor(dc, kBackground);
        return brush.GetBrush();
    }
    return result;
}

void SimpleEntryDialog::OnLineageSelected() {
    HWND combo = Item(IDC_SIMPLE_LINEAGE);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    selectedLineage = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void SimpleEntryDialog::AddLineageToCombo(int id, const wchar_t* text) {
    HWND combo = Item(IDC_SIMPLE_LINEAGE);
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index < 0) return;
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), id);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no selection message, so OnLineageSelected does not run and the choice is
    // recorded here. If the item could not be added, the earlier choice remains.
    selectedLineage = id;
}

void SimpleEntryDialog::OnAddLineage() {
    LineageDialog lineage(g_appState.database, g_appState.volumeId);
    if (lineage.DoModal(IDD_LINEAGE) != IDOK) return;
    // LineageDialog has already stored the row, so only the combo is updated. The markup that
    // separates the name's parts is taken off for display.
    AddLineageToCombo(lineage.newId, LineageName::StripMarkup(lineage.lineageName));
}

void SimpleEntryDialog::OnShowAll() {
    HWND list = Item(IDC_SIMPLE_RECENT);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::EnableWindow(Item(IDC_SIMPLE_SHOW_ALL), FALSE);
    // The grey split counts lines from the top of the short list and means nothing in the full
    // one, so from here on each unselected line has the normal colour.
    previousCount = 0;
    // Past any part of the file that cannot be read: the opening said which.
    std::vector<ListRecord> records;
    std::vector<UnreadIds> unread;
    const int result = ReadAll(records, unread);
    // Records read before a failure are listed too; the message and the enabled button below then
    // tell the user that some are missing.
    for (const ListRecord& record : records) AppendListItem(list, record);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    if (DbConnection::IsUnreadableNow(result)) {
        // The list is not all there: the user may try again.
        ::EnableWindow(Item(IDC_SIMPLE_SHOW_ALL), TRUE);
        AppMessageBox(DamageWarning::UnreadableText(), MB_OK | MB_ICONSTOP);
    }
}

void SimpleEntryDialog::OnFind() {
    const LRESULT start = ::SendMessageW(Item(IDC_SIMPLE_RECENT), LB_GETCURSEL, 0, 0);
    FindDialog find(GetHwnd(), start, 0, -1);
    find.DoModal(IDD_FIND);
}

LRESULT SimpleEntryDialog::OnFindNext(WPARAM start, LPARAM text) {
    HWND list = Item(IDC_SIMPLE_RECENT);
    const LRESULT index = ::SendMessageW(list, LB_FINDSTRING, start, text);
    if (index == LB_ERR) return -1;
    ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return index;
}

void SimpleEntryDialog::OnSetPhoto() {
    PhotoDialog photos(photo1, photo2);
    // The result needs no test: PhotoDialog changes the two buffers only on OK, and they stay here
    // until the next record is stored.
    photos.DoModal(IDD_PHOTO);
}

void SimpleEntryDialog::OnToggleDigitsToChinese() {
    EntryEdit::ToggleFlags(Item(IDC_SIMPLE_TEXT), kInputDigitsToChinese);
    ::SetFocus(Item(IDC_SIMPLE_TEXT));
}

void SimpleEntryDialog::OnToggleNoSpaces() {
    EntryEdit::ToggleFlags(Item(IDC_SIMPLE_TEXT), kInputRefuseSpaces);
    ::SetFocus(Item(IDC_SIMPLE_TEXT));
}

bool SimpleEntryDialog::HasUnsavedInput() const {
    // A kept photo position is one stored byte, so it counts as input just as a picture does. The
    // chosen lineage does not count.
    if (photo1.size != 0 || photo2.size != 0) return true;
    for (int id : {IDC_SIMPLE_TEXT, IDC_SIMPLE_NOTES, IDC_SIMPLE_BRANCH_LINE, IDC_SIMPLE_SIDE_TITLE,
                   IDC_SIMPLE_BRANCH_HOUSE}) {
        if (::GetWindowTextLengthW(Item(id)) > 0) return true;
    }
    return false;
}

void SimpleEntryDialog::OnCancel() {
    // Every field and a chosen photo are lost on closing, not only the text.
    if (HasUnsavedInput() &&
        MessageBox(L"您确定要放弃当前窗口中录入的资料吗？", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    EndDialog(IDCANCEL);
}

void SimpleEntryDialog::OnDestroy() {
    Default();
    font.DeleteObject();
    brush.DeleteObject();
    // The connection is shared through g_appState, so once this window is gone nobody can query
    // until it is opened again. OnListSelChanged tests IsOpen for that reason.
    g_appState.database.Close();
}

// Loads the selected record into an editing dialog, writes it back under the same ID and then
// brings its list line and the preview up to date. Cancelling the dialog changes neither the row
// nor the list.
void SimpleEntryDialog::EditSelected() {
    HWND list = Item(IDC_SIMPLE_RECENT);
    const LRESULT index = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return;
    // The item holds the ID at its stored width (LPARAM is 64-bit).
    const int64_t id = ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (id == 0) return;
    DbConnection& db = g_appState.database;
    EditTextDialog edit;
    {
        // The inner block ends the query before the dialog opens, so no read is left pending while
        // the user edits or when the update runs.
        DbStatement row(db);
        if (!row.Prepare(DataFileSql::E5(g_appState.volumeName, id)) || row.IsEof()) return;
        // The column numbers follow the select list of E5 and must change with it. A missing
        // generation becomes 0 and a missing lineage -1.
        edit.puwen = row.GetString(0);
        edit.notes = row.GetString(1);
        row.GetBlob(2, edit.photo1);
        row.GetBlob(3, edit.photo2);
        edit.generation1 = row.GetInt(4, 0);
        edit.predecessor = row.GetString(5);
        edit.generation2 = row.GetInt(6, 0);
        edit.branchHouse = row.GetString(7);
        edit.branchLine = row.GetString(8);
        edit.sideTitle = row.GetString(9);
        edit.lineage = row.GetInt(10, -1);
    }
    edit.owner = this;
    // The lambda captures nothing and gets this dialog back through owner. A lineage added while
    // editing therefore appears in this combo at once and becomes the choice for the next new
    // record, even if the edit is cancelled.
    edit.lineageAdded = [](void* owner, int lineageId, int, const wchar_t* name) {
        static_cast<SimpleEntryDialog*>(owner)->AddLineageToCombo(lineageId, name);
    };
    const UINT templateId = g_appState.laopu ? IDD_EDIT_TEXT_SIMPLE_LAOPU : IDD_EDIT_TEXT_SIMPLE;
    if (edit.DoModal(templateId, templateId) != IDOK) return;

    // The order is that of E4's parameters: the notes come second and the photos are 3 and 4,
    // unlike in AddRecord.
    const Bound values[] = {
        {edit.puwen, nullptr},       {edit.notes, nullptr},       {nullptr, &edit.photo1},
        {nullptr, &edit.photo2},     {edit.predecessor, nullptr}, {edit.branchHouse, nullptr},
        {edit.branchLine, nullptr},  {edit.sideTitle, nullptr},
    };
    // The list and the preview show what is stored: an edit that could not
    // be written says so instead of showing as done.
    if (!RunWithValues(db, DataFileSql::E4(g_appState.volumeName, id, edit.lineage, edit.generation1,
                                           edit.generation2),
                       values, 8)) {
        AppMessageBox(SaveFailedMessage(db), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ::SetWindowTextW(Item(IDC_SIMPLE_PREVIEW), edit.puwen);
    ::SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    // A list box cannot change a line's text, so the line is deleted and inserted at the same
    // index. Its position, and with it the grey split, stays the same, but the ID went with the
    // old line and has to be set again.
    const LRESULT replaced = ::SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(NameOf(edit.puwen).c_str()));
    if (replaced < 0) return;
    ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(replaced), static_cast<LPARAM>(id));
    ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(replaced), 0);
}
