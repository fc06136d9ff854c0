#include "app/NewRecords.h"

#include <sqlite3.h>

#include "store/DbConnection.h"
#include "store/Statements.h"

const wchar_t kIdLimitReason[] = L"此卷记录的编号（ID）已用到上限 2147483647，不能再往后编号。\n\n数据没有任何改动。";

int CheckNextId(DbConnection& db, const wchar_t* volume, bool& fits) {
    fits = false;
    sqlite3_stmt* query = db.PrepareRaw(DataFileSql::GreatestIdGiven(volume));
    if (query == nullptr) return db.IsOpen() ? sqlite3_errcode(db.Handle()) : SQLITE_MISUSE;
    int result = DbConnection::BindText(query, 1, volume) ? sqlite3_step(query) : sqlite3_errcode(db.Handle());
    if (result == SQLITE_ROW) {
        // AUTOINCREMENT gives one past the greater of the two.
        fits = sqlite3_column_int64(query, 0) < kGreatestRecordId;
        result = SQLITE_OK;
    }
    sqlite3_finalize(query);
    return result;
}

String AddFailedMessage(int result) {
    String message = L"保存失败！";
    // A damaged page where the table's greatest IDs lie fails every add
    // alike: the user must learn that the volume takes no new person, and
    // that nothing already entered went with the failure.
    if (DbConnection::IsDamage(result))
        message += L"\n\n数据文件已损坏，损坏处正是存放新谱文的地方，\n新的谱文存不进去。已列出的谱文都没有改动。\n"
                   L"请先把数据文件另外复制一份，妥善保存。";
    return message;
}
