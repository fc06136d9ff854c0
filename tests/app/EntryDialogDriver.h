#pragma once
// What the tests drive alike in both entry dialogs (tree entry and simple
// entry), whether the dialog runs in the real program or inside the test
// program.

#include <windows.h>

#include <functional>
#include <string>

namespace entrydriver {

// What both dialogs say, word for word.
// Opening a data file that SQLite's check finds damaged; the dialog's own
// detail follows.
inline const wchar_t kDamageWarning[] = L"数据文件已损坏，部分谱文未能读出。";
// Opening, or reading a volume, while the file does not answer.
inline const wchar_t kUnreadable[] =
    L"数据文件现在无法读取。\n\n存放它的磁盘或网络共享可能已经断开，或者有别的程序正占用着它。\n"
    L"数据文件没有任何改动，请等磁盘或共享恢复后再试。";
// An add that meets the damage where new records go.
inline const wchar_t kAddOnDamage[] =
    L"保存失败！\n\n数据文件已损坏，损坏处正是存放新谱文的地方，\n新的谱文存不进去。已列出的谱文都没有改动。\n"
    L"请先把数据文件另外复制一份，妥善保存。";

// The warning the dialog gives once it is up, answered; empty when none
// came. It is posted as the dialog shows: once a command posted after that
// has opened the find dialog (openFind posts it), its box is up if it comes
// at all. The box is kept as a screenshot under that name when one is given,
// and handed to `inspect` (when given) before it is answered.
std::wstring OpeningWarning(DWORD processId, HWND dialog, const std::function<void()>& openFind,
                            const wchar_t* screenshot = nullptr,
                            const std::function<void(HWND box)>& inspect = nullptr);

}  // namespace entrydriver
