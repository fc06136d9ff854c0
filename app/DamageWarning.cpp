/*
 * Keeps a pending flag and a detail text for one dialog's damage warning, and words the sentences
 * that go into it. A failed quick check raises the flag; the first showing of the dialog lowers it
 * and posts the message that leads to the box. The functions that word unread IDs and counts are
 * static and do not touch this state, so their result reaches the box only when it is set as the
 * detail.
 */
#include "app/DamageWarning.h"

#include <string>

#include "store/DbConnection.h"
#include "store/RowScan.h"
#include "ui/framework/MessageBox.h"

namespace {

// The runs named one by one; more are counted.
const size_t kRunsNamed = 4;

String Number(int64_t value) {
    return String(std::to_wstring(value).c_str());
}

}  // namespace

bool DamageWarning::Check(DbConnection& db) {
    // The flag is raised here but not lowered, so a check that finds nothing does not erase damage
    // noted earlier by a read.
    if (!db.QuickCheck()) pending_ = true;
    return pending_;
}

void DamageWarning::OnShown(HWND dialog, bool shown) {
    if (!shown || !pending_) return;
    // Lowered before posting, so hiding and showing the dialog again does not repeat the warning.
    pending_ = false;
    ::PostMessageW(dialog, kMessage, 0, 0);
}

String DamageWarning::Text() const {
    String text = L"数据文件已损坏，部分谱文未能读出。";
    if (!detail_.IsEmpty()) text += String(L"\n\n") + detail_;
    return text;
}

void DamageWarning::Show() const {
    AppMessageBox(Text(), MB_OK | MB_ICONEXCLAMATION);
}

String DamageWarning::UnreadText(const std::vector<UnreadIds>& unread, const String& nameBefore,
                                 const String& nameAfter) {
    String text = L"本分卷编号";
    // How many records the IDs leave room for; unknown past the last one read.
    int64_t most = 0;
    bool bounded = true;
    for (size_t i = 0; i < unread.size(); ++i) {
        const UnreadIds& run = unread[i];
        if (run.last == kUnreadToTheEnd) {
            bounded = false;
        } else {
            // Both ends belong to the run: 5 to 7 and 9 to 9 make 3 + 1 = 4 records at most.
            most += run.last - run.first + 1;
        }
        // Only the naming stops after four runs; the loop goes on so that the total covers the
        // rest.
        if (i >= kRunsNamed) continue;
        text += (i == 0 ? L" " : L"、") + Number(run.first);
        if (run.last == kUnreadToTheEnd) {
            text += L" 及以后";
        } else if (run.last != run.first) {
            text += L" 至 " + Number(run.last);
        }
    }
    if (unread.size() > kRunsNamed) text += L" 等 " + Counted(static_cast<int64_t>(unread.size()), L"处");
    text += L" 的谱文未能读出";
    if (bounded && most > 1) text += L"（至多 " + Counted(most, L"条") + L"）";
    text += L"。";
    const String whose = bounded && most == 1 ? L"\n这条谱文的编号在“" : L"\n这些谱文的编号在“";
    if (!nameBefore.IsEmpty() && !nameAfter.IsEmpty()) {
        text += whose + nameBefore + L"”与“" + nameAfter + L"”之间。";
    } else if (!nameBefore.IsEmpty()) {
        text += whose + nameBefore + L"”之后。";
    } else if (!nameAfter.IsEmpty()) {
        text += whose + nameAfter + L"”之前。";
    }
    return text;
}

String DamageWarning::UnreadText(const std::vector<UnreadIds>& unread, const std::function<String(int64_t)>& nameOf) {
    // Of several runs, the names would not say which run lies where.
    if (unread.size() != 1) return UnreadText(unread, String(), String());
    const UnreadIds& only = unread.front();
    // The neighbours are the IDs just outside the run: for 5 to 7 the names of 4 and 8 are looked
    // up. A run to the end has nothing after it.
    return UnreadText(unread, nameOf(only.first - 1), only.last == kUnreadToTheEnd ? String() : nameOf(only.last + 1));
}

String DamageWarning::WholeVolumeText(int records) {
    return L"本分卷的 " + Counted(records, L"条") + L"谱文都已读出，损坏处在数据文件的其它部分。";
}

String DamageWarning::Counted(int64_t count, const wchar_t* unit) {
    // A no-break space looks like a space; no line breaks there.
    return Number(count) + L"\u00A0" + unit;
}

String DamageWarning::UnreadableText() {
    return L"数据文件现在无法读取。\n\n存放它的磁盘或网络共享可能已经断开，或者有别的程序正占用着它。\n"
           L"数据文件没有任何改动，请等磁盘或共享恢复后再试。";
}
