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
