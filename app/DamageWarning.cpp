#include "app/DamageWarning.h"

#include "store/DbConnection.h"
#include "ui/framework/MessageBox.h"

bool DamageWarning::Check(DbConnection& db) {
    if (!db.QuickCheck()) pending_ = true;
    return pending_;
}

void DamageWarning::OnShown(HWND dialog, bool shown) {
    if (!shown || !pending_) return;
    pending_ = false;
    ::PostMessageW(dialog, kMessage, 0, 0);
}

void DamageWarning::Show() {
    AppMessageBox(L"数据文件已损坏，部分谱文未能读出。", MB_OK | MB_ICONEXCLAMATION);
}
