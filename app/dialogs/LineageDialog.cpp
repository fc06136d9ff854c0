/*
 * Collects the name parts and description of one lineage, checks them and inserts them as a row
 * through the caller's connection. OnOK goes through the start generation, the search for
 * delimiters, the joined name and the insert in that order. A stage that fails shows a message and
 * leaves the dialog open with the input in place; the new ID and start generation are passed on
 * only once the row is stored.
 */
#include "app/dialogs/LineageDialog.h"

#include <sqlite3.h>

#include "app/AppState.h"
#include "app/Generation.h"
#include "app/editor/InputFilter.h"
#include "genealogy/text/LineageName.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/Statements.h"
#include "ui/framework/BalloonTip.h"

// The connection is borrowed: it must stay open while the dialog runs, and nothing here closes it.
LineageDialog::LineageDialog(DbConnection& database, unsigned volumeId)
    : startGeneration(0), newId(0), database_(database), volumeId_(volumeId) {}

LineageDialog::~LineageDialog() = default;

namespace {

// The fields that make up the stored lineage name.
const int kNameFields[] = {IDC_LINEAGE_NAME,      IDC_LINEAGE_SIDE_TITLE, IDC_LINEAGE_TOP_TITLE,
                           IDC_LINEAGE_RESIDENCE, IDC_LINEAGE_PREFIX,     IDC_LINEAGE_SUFFIX};

}  // namespace

BOOL LineageDialog::OnInitDialog() {
    for (int id : kNameFields) InputFilter::Attach(::GetDlgItem(GetHwnd(), id), kPlainFieldFlags | kInputLineageField);
    // The description is a paragraph of the typeset book: its lines are the
    // user's, typed or pasted.
    InputFilter::Attach(::GetDlgItem(GetHwnd(), IDC_LINEAGE_DESCRIPTION), kPlainFieldFlags | kInputEnterBreaksLine);
    // Only a lineage-limited book numbers its lineages' generations.
    if (!g_appState.lineageLimited) {
        ::EnableWindow(::GetDlgItem(GetHwnd(), IDC_LINEAGE_START_LABEL), FALSE);
        ::EnableWindow(::GetDlgItem(GetHwnd(), IDC_LINEAGE_START), FALSE);
    }
    return TRUE;
}

void LineageDialog::OnOK() {
    int start = 0;
    // Outside lineage-limited mode the field is not read and start stays 0, which is then the
    // value stored.
    if (g_appState.lineageLimited) {
        const wchar_t* problem = nullptr;
        switch (ReadGeneration(GetDlgItemText(IDC_LINEAGE_START), start)) {
        case GenerationText::kValid:
            break;
        case GenerationText::kTooLarge:
            problem = GenerationTooLargeMessage();
            break;
        case GenerationText::kNegative:
            problem = L"请输入有效的世数！";
            break;
        // An empty field and a typed 0 both end here.
        default:
            problem = L"请输入世系起始世数！";
            break;
        }
        if (problem != nullptr) {
            ShowBalloonTip(::GetDlgItem(GetHwnd(), IDC_LINEAGE_START), problem, 0, nullptr);
            return;
        }
    }
    // The filter keeps the delimiters out of what is typed or pasted; an
    // input method or another program can still put one in.
    for (int id : kNameFields) {
        // This search must come before Join: a delimiter inside one part would look like the
        // border between two parts in the joined name.
        const String text = GetDlgItemText(id);
        for (int i = 0; i < text.GetLength(); ++i) {
            if (!LineageName::IsDelimiter(text[i])) continue;
            ::SetFocus(::GetDlgItem(GetHwnd(), id));
            ShowBalloonTip(::GetDlgItem(GetHwnd(), id), L"此项中不能有 < > [ ] { } ‘ ’ 等符号，请删去：它们是世系名称各项的分隔符。",
                           0, nullptr);
            return;
        }
    }
    const String name = GetDlgItemText(IDC_LINEAGE_NAME);
    const String sideTitle = GetDlgItemText(IDC_LINEAGE_SIDE_TITLE);
    // The dialog has one field for the name and one for the side title, so the name fills four of
    // the ten parts and the side title two. The result is set before the insert, so callers may
    // use lineageName only after IDOK.
    lineageName = LineageName::Join(name, name, sideTitle, sideTitle, GetDlgItemText(IDC_LINEAGE_TOP_TITLE), name,
                                    name, GetDlgItemText(IDC_LINEAGE_RESIDENCE), GetDlgItemText(IDC_LINEAGE_PREFIX),
                                    GetDlgItemText(IDC_LINEAGE_SUFFIX));
    if (g_appState.laopu) {
        const String description = GetDlgItemText(IDC_LINEAGE_DESCRIPTION);
        // The two numbers become part of the SQL text; the two strings are bound, so quotes in
        // them cannot break the statement.
        sqlite3_stmt* stmt = database_.PrepareRaw(DataFileSql::L1(start, volumeId_));
        bool stored = false;
        if (stmt) {
            if (DbConnection::BindText(stmt, 1, lineageName) && DbConnection::BindText(stmt, 2, description)) {
                stored = DbConnection::StepAndFinalize(stmt);
            } else {
                // StepAndFinalize releases the statement on the other path; here it was not run
                // and has to be released by hand.
                sqlite3_finalize(stmt);
            }
        }
        if (stored) {
            startGeneration = start;
            // The rowid is that of the connection's latest insert, so it is read before anything
            // else can insert.
            newId = static_cast<int>(database_.LastInsertRowid());
            EndDialog(IDOK);
            return;
        }
    }
    MessageBox(L"添加老谱的世系信息失败！", MB_OK | MB_ICONEXCLAMATION);
}
