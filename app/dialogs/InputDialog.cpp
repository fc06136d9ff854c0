#include "app/dialogs/InputDialog.h"

#include <cwchar>

#include <sqlite3.h>

#include "app/AppState.h"
#include "app/DataFileModes.h"
#include "app/Generation.h"
#include "foundation/Path.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/Statements.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/Controls.h"

namespace {

const wchar_t* const kEmptyBalloons[] = {
    L"请输入要新建的分卷名称。",
    L"请输入要新建的数据文件名称。",
    L"请输入要添加的这个人的世数。",
    L"请输入修改后的世数。",
    L"请输入修改后的分卷名称！",
};

const wchar_t kNotPlainFileName[] =
    L"数据文件名称只能是一个普通的文件名（数据文件总是保存在本程序所在的文件夹中），\n"
    L"不能包含 \\ / : * ? \" < > | 等字符，也不能是 CON、NUL 等设备名！";

bool IsDeviceName(const wchar_t* name) {
    // Windows maps these names to devices whatever extension follows them.
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    String base(name);
    int dot = base.Find(L'.');
    if (dot >= 0) base = base.Left(dot);
    while (!base.IsEmpty() && base[base.GetLength() - 1] == L' ') base = base.Left(base.GetLength() - 1);
    for (const wchar_t* device : kDevices) {
        if (base.CompareNoCase(device) == 0) return true;
    }
    if (base.GetLength() == 4 && base[3] >= L'1' && base[3] <= L'9') {
        String stem = base.Left(3);
        if (stem.CompareNoCase(L"COM") == 0 || stem.CompareNoCase(L"LPT") == 0) return true;
    }
    return false;
}

// Runs one statement with one bound text.
bool ExecWithText(DbConnection& db, const wchar_t* sql, const wchar_t* value) {
    sqlite3_stmt* stmt = db.PrepareRaw(sql);
    if (!stmt) return false;
    if (!DbConnection::BindText(stmt, 1, value)) {
        // A statement that cannot take its value is not run at all.
        sqlite3_finalize(stmt);
        return false;
    }
    return DbConnection::StepAndFinalize(stmt);
}

}  // namespace

InputDialog::InputDialog(const wchar_t* dataFilePath)
    : bookId(0), generation(0), dataFilePath_(dataFilePath ? dataFilePath : L""), mode_(0) {}

bool InputDialog::IsPlainFileName(const wchar_t* name) {
    if (!name || !*name) return false;
    bool onlyDotsAndSpaces = true;
    for (const wchar_t* p = name; *p; ++p) {
        if (*p < 0x20 || wcschr(L"\\/:*?\"<>|", *p)) return false;
        if (*p != L'.' && *p != L' ') onlyDotsAndSpaces = false;
    }
    return !onlyDotsAndSpaces && !IsDeviceName(name);
}

BOOL InputDialog::HandleInitDialog(LPARAM mode) {
    mode_ = static_cast<int>(mode);
    if (mode_ > kInputRenameVolume) return TRUE;
    HWND edit = ::GetDlgItem(GetHwnd(), IDC_INPUT_TEXT);
    switch (mode_) {
    case kInputNewVolume:
        ::SetWindowTextW(GetHwnd(), L"新建分卷");
        ::SetDlgItemTextW(GetHwnd(), IDC_INPUT_LABEL, L"分卷名称：");
        break;
    case kInputNewDataFile:
        break;  // the template's own caption and label
    case kInputRootGeneration:
    case kInputChangeGeneration:
        ::SetWindowTextW(GetHwnd(), mode_ == kInputRootGeneration ? L"指定世数" : L"修改世数");
        ::SetDlgItemTextW(GetHwnd(), IDC_INPUT_LABEL, L"请输入此人的世数：");
        ModifyWindowStyle(edit, 0, ES_NUMBER, 0);
        if (mode_ == kInputChangeGeneration) {
            String shown;
            shown.Format(L"%d", generation);
            ::SetWindowTextW(edit, shown);
        }
        break;
    case kInputRenameVolume:
        ::SetWindowTextW(GetHwnd(), L"修改分卷名称");
        ::SetDlgItemTextW(GetHwnd(), IDC_INPUT_LABEL, L"分卷名称：");
        ::SetWindowTextW(edit, text);
        break;
    default:
        break;
    }
    return TRUE;
}

void InputDialog::OnOK() {
    String value = GetDlgItemText(IDC_INPUT_TEXT);
    if (value.IsEmpty()) {
        if (mode_ >= 0 && mode_ <= kInputRenameVolume) ShowBalloon(kEmptyBalloons[mode_]);
        return;
    }
    switch (mode_) {
    case kInputNewVolume:
        CreateVolume(value);
        break;
    case kInputNewDataFile:
        CreateDataFile(value);
        break;
    case kInputRootGeneration:
    case kInputChangeGeneration:
        AcceptGeneration(value);
        break;
    case kInputRenameVolume:
        RenameVolume(value);
        break;
    default:
        break;
    }
}

void InputDialog::CreateVolume(const String& name) {
    DbConnection db;
    if (!db.OpenExisting(dataFilePath_)) {
        ShowMessage(L"创建分卷失败！");
        return;
    }
    // The volume's table bears its name: the other tables' names are taken too.
    if (db.TableExists(name)) {
        ShowMessage(L"分卷已经存在！");
        return;
    }
    if (!ExecWithText(db, DataFileSql::V2(), name)) {
        ShowMessage(L"创建分卷失败！");
        return;
    }
    bookId = static_cast<unsigned>(db.LastInsertRowid());
    if (!db.Exec(DataFileSql::V3(name))) {
        // No ZPBOOK row may name a table that does not exist.
        db.Exec(DataFileSql::V4(bookId));
        ShowMessage(L"创建分卷失败！");
        return;
    }
    text = name;
    EndDialog(IDOK);
}

void InputDialog::CreateDataFile(const String& typed) {
    // The name comes from the user and becomes a path: only a plain file name
    // is taken, so the file can only land in the program's folder.
    if (!IsPlainFileName(typed)) {
        ShowBalloon(kNotPlainFileName);
        return;
    }
    String name = typed;
    if (name.GetLength() < 3 || name.Right(3).CompareNoCase(L".ZP") != 0) name += L".ZP";
    filePath = MakeFullPath(name);
    if (FileExists(filePath)) {
        ShowBalloon(L"数据文件名称已经被使用，请另用一个名称！");
        return;
    }
    // The file is made here and only when it does not exist yet, so that the
    // clean-up after a failure below removes nothing but this call's own file.
    HANDLE file = ::CreateFileW(filePath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
            ::GetFileAttributesW(filePath) != INVALID_FILE_ATTRIBUTES) {
            ShowBalloon(L"数据文件名称已经被使用，请另用一个名称！");
        } else {
            ShowMessage(L"创建数据文件失败！");
        }
        return;
    }
    ::CloseHandle(file);

    DbConnection db;
    if (!db.OpenOrCreate(filePath)) {
        ::DeleteFileW(filePath);
        ShowMessage(L"创建数据文件失败！");
        return;
    }
    bool ok = db.Exec(DataFileSql::F1()) && db.Exec(DataFileSql::F2()) && db.Exec(DataFileSql::F3());
    // Without its CONFIG row the file would be listed now but never again.
    const DataFileModes modes = DataFileModes::OfBuild();
    ok = ok && ExecWithText(db, DataFileSql::F4(modes.laopu, modes.sushi, modes.generations), BuildSetting(IDS_OWNER));
    if (!ok) {
        db.Close();
        ::DeleteFileW(filePath);
        ShowMessage(L"初始化数据文件失败！");
        return;
    }
    text = name;
    EndDialog(IDOK);
}

void InputDialog::AcceptGeneration(const String& value) {
    // The edit takes digits only as typed, but a paste brings anything.
    int accepted = 0;
    const GenerationText read = ReadGeneration(value, accepted);
    if (read == GenerationText::kTooLarge) {
        ShowBalloon(GenerationTooLargeMessage());
        return;
    }
    if (read != GenerationText::kValid) {
        ShowBalloon(L"请输入有效的世数！");
        return;
    }
    generation = accepted;
    text = value;
    EndDialog(IDOK);
}

void InputDialog::RenameVolume(const String& name) {
    if (name.Compare(text) == 0) {
        EndDialog(IDCANCEL);
        return;
    }
    DbConnection db;
    if (!db.OpenExisting(dataFilePath_)) {
        ShowMessage(L"无法打开数据文件，修改分卷名称失败！");
        return;
    }
    if (db.TableExists(name)) {
        ShowMessage(L"分卷已经存在！");
        return;
    }
    // The table takes the new name by being copied: all of it or nothing.
    bool began = db.Begin();
    bool ok = began && ExecWithText(db, DataFileSql::R1(bookId), name) && db.Exec(DataFileSql::V3(name)) &&
              db.Exec(DataFileSql::R2(name, text)) && db.Exec(DataFileSql::R3(text));
    ok = ok && db.Commit(began);
    if (!ok) {
        db.Rollback(began);
        ShowMessage(L"修改分卷名称失败！");
        return;
    }
    text = name;
    EndDialog(IDOK);
}

void InputDialog::ShowBalloon(const wchar_t* message) const {
    ShowBalloonTip(::GetDlgItem(GetHwnd(), IDC_INPUT_TEXT), message, 0, nullptr);
}

void InputDialog::ShowMessage(const wchar_t* message) const {
    MessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}
