// Times of the tree-entry dialog on large volumes; it prints its figures, it
// is not a test. Volumes of 10,000 and 100,000 persons in the shape of real
// families (founders, many generations, a third of the persons with 2 to 6
// children, entered generation by generation as editors copy a book) are
// opened in the dialog: the time of its initialisation, and within it the
// quick check of the file and the SQL read of the records (each measured
// alone on a connection of its own) and the building of the tree (the rest). On 100,000 persons one person is detached
// and the moves saved, which renumbers the whole volume; a walk over the tree
// with the messages that saving sends per item shows the tree view's part.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/TreeEntryDialog.h"
#include "foundation/ModuleState.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/Statements.h"
#include "support/TestSupport.h"
#include "ui/framework/Controls.h"

namespace {

using testsupport::NowSeconds;

const wchar_t kVolume[] = L"第一卷";

struct Person {
    int parent;  // index, -1 for a founder
    int generation;
};

std::vector<Person> FamilyShape(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Person> persons;
    for (int i = 0; i < 10; ++i) persons.push_back({-1, 1});
    for (size_t next = 0; persons.size() < count; ++next) {
        if (next == persons.size()) {
            persons.push_back({-1, 1});  // every line died out: a new founder
            continue;
        }
        if (random() % 100 >= 35) continue;
        const int children = 2 + static_cast<int>(random() % 5);
        for (int c = 0; c < children && persons.size() < count; ++c)
            persons.push_back({static_cast<int>(next), persons[next].generation + 1});
    }
    return persons;
}

// A name from the digits of the index, and a text of the usual length.
std::wstring Name(size_t index) {
    static const wchar_t kDigits[] = L"甲乙丙丁戊己庚辛壬癸";
    std::wstring name = L"张";
    for (size_t n = index + 1; n > 0; n /= 10) name += kDigits[n % 10];
    return name;
}

bool MakeVolume(const std::wstring& path, const std::vector<Person>& persons, unsigned& bookId) {
    DeleteFileW(path.c_str());
    DbConnection db;
    if (!db.OpenOrCreate(path.c_str()) || !db.Exec(DataFileSql::F1()) || !db.Exec(DataFileSql::F2()) ||
        !db.Exec(DataFileSql::F3()))
        return false;
    sqlite3_stmt* volume = db.PrepareRaw(DataFileSql::V2());
    if (!DbConnection::BindText(volume, 1, kVolume) || !DbConnection::StepAndFinalize(volume)) return false;
    bookId = static_cast<unsigned>(db.LastInsertRowid());
    if (!db.Exec(DataFileSql::V3(kVolume))) return false;
    const bool began = db.Begin();
    sqlite3_stmt* insert = db.PrepareRawFormat(
        L"INSERT INTO %s(PUWEN,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,世数) VALUES(?,'',%u,0,'',0,'','','',?,?)",
        DataFileSql::QuoteIdentifier(kVolume).c_str(), bookId);
    if (!insert) return false;
    for (size_t i = 0; i < persons.size(); ++i) {
        const Person& person = persons[i];
        const std::wstring father = person.parent < 0 ? L"张某" : Name(static_cast<size_t>(person.parent));
        const std::wstring text = Name(i) + L"，" + father + L"长子。字子" + Name(i).substr(1) +
                                  L"，号东山。生于清道光二十年庚子三月初五日，卒于光绪十年甲申十月。配王氏，生子二。";
        sqlite3_bind_text16(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, person.parent < 0 ? -1 : person.parent + 1);
        sqlite3_bind_int(insert, 3, person.generation);
        if (sqlite3_step(insert) != SQLITE_DONE) return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return db.Commit(began);
}

// The dialog as the program runs it, timed from the inside: it ends itself
// once initialised (after saving moves, when asked to).
class TimedTreeDialog : public TreeEntryDialog {
public:
    explicit TimedTreeDialog(bool saveMoves) : saveMoves_(saveMoves) {}

    BOOL OnInitDialog() override {
        const double start = NowSeconds();
        const BOOL result = TreeEntryDialog::OnInitDialog();
        initSeconds = NowSeconds() - start;
        if (saveMoves_) {
            // A great-grandchild of the first founder goes to the top level.
            HWND tree = ::GetDlgItem(GetHwnd(), IDC_TREE);
            HTREEITEM item = TreeView_GetRoot(tree);
            for (int depth = 0; depth < 3 && TreeView_GetChild(tree, item) != nullptr; ++depth)
                item = TreeView_GetChild(tree, item);
            TreeView_SelectItem(tree, item);
            OnDetachToTop();
            // What the tree view itself costs: one walk over every item with
            // the three messages per item that saving sends.
            const double walkStart = NowSeconds();
            std::vector<HTREEITEM> stack{TreeView_GetRoot(tree)};
            while (!stack.empty()) {
                HTREEITEM it = stack.back();
                stack.pop_back();
                for (; it != nullptr; it = TreeView_GetNextSibling(tree, it)) {
                    TVITEMW query = {};
                    query.mask = TVIF_PARAM;
                    query.hItem = it;
                    TreeView_GetItem(tree, &query);
                    if (HTREEITEM child = TreeView_GetChild(tree, it)) stack.push_back(child);
                }
            }
            walkSeconds = NowSeconds() - walkStart;
            const double saveStart = NowSeconds();
            OnSaveMovedNodes();
            saveSeconds = NowSeconds() - saveStart;
            saved = !::IsWindowEnabled(::GetDlgItem(GetHwnd(), IDC_TREE_SAVE_MOVES));
            items = static_cast<int>(TreeView_GetCount(tree));
        }
        EndDialog(IDOK);
        return result;
    }

    double initSeconds = 0;
    double saveSeconds = 0;
    double walkSeconds = 0;
    bool saved = false;
    int items = 0;

private:
    bool saveMoves_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool OpenVolume(const std::wstring& path, unsigned bookId) {
    g_appState.volumeName = kVolume;
    g_appState.volumeId = bookId;
    g_appState.dataFileName = L"bench.ZP";
    return g_appState.database.OpenExisting(path.c_str());
}

bool Measure(size_t count, bool saveMoves) {
    const std::wstring path = testsupport::ProgramFolder() + L"tree-bench-" + std::to_wstring(count) + L".ZP";
    const std::vector<Person> persons = FamilyShape(count, 20260101u);
    int generations = 0;
    for (const Person& person : persons) generations = std::max(generations, person.generation);
    unsigned bookId = 0;
    const double makeStart = NowSeconds();
    if (!MakeVolume(path, persons, bookId)) {
        std::printf("could not write the volume of %zu persons\n", count);
        return false;
    }
    std::printf("%zu persons in %d generations (written in %.1f s)\n", count, generations, NowSeconds() - makeStart);

    std::vector<double> checks, reads, opens, closes;
    for (int run = 0; run < 3; ++run) {
        // The dialog's own reading on a connection of its own: the check of
        // the file, the record count, then the records in tree order.
        if (!OpenVolume(path, bookId)) return false;
        g_appState.database.Exec(DataFileSql::kEntryCacheSize);
        const double checkStart = NowSeconds();
        const bool sound = g_appState.database.QuickCheck();
        checks.push_back(NowSeconds() - checkStart);
        if (!sound) {
            std::printf("the quick check found the volume damaged\n");
            return false;
        }
        std::vector<TreeEntryDialog::TreeRow> rows;
        const double readStart = NowSeconds();
        const int counted = g_appState.database.QueryInt(DataFileSql::T2(kVolume));
        const int result = TreeEntryDialog::ReadTreeRows(g_appState.database, kVolume, rows);
        reads.push_back(NowSeconds() - readStart);
        g_appState.database.Close();
        if (result != SQLITE_OK || rows.size() != count || counted != static_cast<int>(count)) {
            std::printf("read %zu rows of %zu\n", rows.size(), count);
            return false;
        }
        if (!OpenVolume(path, bookId)) return false;
        TimedTreeDialog dialog(false);
        const double start = NowSeconds();
        dialog.DoModal(IDD_TREE_ENTRY, 0);
        opens.push_back(dialog.initSeconds);
        closes.push_back(NowSeconds() - start - dialog.initSeconds);
    }
    const double check = Median(checks), read = Median(reads), open = Median(opens);
    std::printf("  open the tree-entry dialog: %.3f s = quick check %.3f s + SQL read %.3f s + tree building %.3f s%s\n",
                open, check, read, open - check - read, count >= 100000 ? "   (goal: under 1.5 s)" : "");
    std::printf("  close it (the tree's items freed):  %.3f s\n", Median(closes));

    if (saveMoves) {
        if (!OpenVolume(path, bookId)) return false;
        TimedTreeDialog dialog(true);
        dialog.DoModal(IDD_TREE_ENTRY, 0);
        DbConnection check;
        check.OpenExisting(path.c_str());
        const int greatest = check.QueryInt(DataFileSql::M1(kVolume));
        std::printf("  save the moves (renumber %zu records): %.3f s   (goal: under 2 s)%s\n", count,
                    dialog.saveSeconds, dialog.saved && greatest == static_cast<int>(count) ? "" : "   FAILED");
        std::printf("    the tree view's part: the same 3 messages per item in a walk alone take %.3f s\n",
                    dialog.walkSeconds);
    }
    DeleteFileW(path.c_str());
    return true;
}

}  // namespace

// tree_bench [persons]: one volume of that size instead of the two.
int main(int argc, char** argv) {
    SetAppName((std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序").c_str());
    if (!LoadRichEditLibrary(L"Msftedit.dll")) {
        std::printf("RichEdit 4.1 is missing\n");
        return 1;
    }
    g_appState.laopu = 0;
    g_appState.generationsPerLineage = 5;
    g_appState.lineageLimited = 0;
    if (argc > 1) return Measure(static_cast<size_t>(std::atoi(argv[1])), true) ? 0 : 1;
    bool ok = Measure(10000, false);
    ok = Measure(100000, true) && ok;
    return ok ? 0 : 1;
}
