/*
 * Compares the modes stored in a data file with those of the running build and words the refusal
 * when they differ. Both sides fill the same struct, one from string resources and the other from
 * the owner's row in the file. The flag for a known generation count travels from the read to the
 * comparison, so that a file without the count is not refused over it.
 */
#include "app/DataFileModes.h"

#include <sqlite3.h>

#include "app/AppState.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/Statements.h"

namespace {

int ColumnInt(sqlite3_stmt* stmt, int index) {
    return sqlite3_column_type(stmt, index) == SQLITE_NULL ? 0 : sqlite3_column_int(stmt, index);
}

String GenerationsText(int generations) {
    String text;
    if (generations > 0)
        text.Format(L"每个世系管理 %d 世", generations);
    else
        text = L"每个世系不限世数";
    return text;
}

}  // namespace

DataFileModes DataFileModes::OfBuild() {
    DataFileModes modes;
    modes.laopu = NumericBuildSetting(IDS_LAOPU_MODE);
    modes.sushi = NumericBuildSetting(IDS_SUSHI_MODE);
    const int generations = modes.sushi != 0 ? 0 : NumericBuildSetting(IDS_GENERATIONS_PER_LINEAGE);
    // Going through the dialog's own choice keeps this count equal to the one the dialog will work
    // with.
    modes.generations = ChooseEntryDialog(modes.laopu, modes.sushi, generations).generationsPerLineage;
    return modes;
}

bool DataFileModes::Read(DbConnection& db, const wchar_t* owner, DataFileModes& modes) {
    modes = DataFileModes();
    sqlite3_stmt* stmt = db.PrepareRaw(DataFileSql::C1());
    // A first statement that cannot be prepared is taken to mean a file without the generation
    // count.
    if (!stmt) {
        stmt = db.PrepareRaw(DataFileSql::C2());
        modes.generationsKnown = false;
    }
    bool found = false;
    if (stmt && DbConnection::BindText(stmt, 1, owner) && sqlite3_step(stmt) == SQLITE_ROW) {
        modes.laopu = ColumnInt(stmt, 0);
        modes.sushi = ColumnInt(stmt, 1);
        if (modes.generationsKnown) modes.generations = ColumnInt(stmt, 2);
        found = true;
    }
    // Reached on success and failure alike; finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    return found;
}

String DataFileModes::Refusal(const wchar_t* fileName, const DataFileModes& build) const {
    // The settings are read as the program reads them: tested for being
    // non-zero, except the count of generations.
    String lines;
    if ((laopu != 0) != (build.laopu != 0)) {
        lines += laopu != 0 ? L"　　它按老谱世系录入，本程序不按老谱世系录入。\n"
                            : L"　　它不按老谱世系录入，本程序按老谱世系录入。\n";
    }
    if ((sushi != 0) != (build.sushi != 0)) {
        lines += sushi != 0 ? L"　　它是简易录入的（不建族丁结构图），本程序按族丁结构图录入。\n"
                            : L"　　它按族丁结构图录入，本程序是简易录入的（不建族丁结构图）。\n";
    } else if (sushi == 0 && generationsKnown && generations != build.generations) {
        lines += L"　　它" + GenerationsText(generations) + L"，本程序" + GenerationsText(build.generations) + L"。\n";
    }
    // The empty string is the caller's sign to go on, so the framing sentences are added only
    // after a difference was found.
    if (lines.IsEmpty()) return lines;
    String message;
    message.Format(L"数据文件“%s”是由设置不同的录入程序建立的：\n\n", fileName);
    message += lines;
    message += L"\n为免弄乱其中的资料，本程序不能打开，也不会改动这个数据文件，请用建立它的录入程序打开。";
    return message;
}
