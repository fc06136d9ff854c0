// Times of the tree-entry dialog on large volumes; it prints its figures, it
// is not a test. Volumes of 10,000 and 100,000 persons in the shape of real
// families (founders, many generations, a third of the persons with 2 to 6
// children) are opened in the dialog: the time of its initialisation, and
// within it the quick check of the file and the SQL read of the records (each
// measured alone on a connection of its own) and the building of the tree
// (the rest); then with a page of its records damaged (a leaf, a page above
// leaves, the root), which opening reads past.
//
// Then a volume of 20,000 persons, with and without AUTOINCREMENT, whose
// file fails every read of one page (a leaf, a page above leaves, the
// root) as a bad sector or a device that no longer answers does, each failed
// read after 25 ms: how often that page is read, and how long the tree's
// read and the whole opening take.
//
// Then what renumbers the volume in tree order. A volume comes in one of two
// orders: entered generation by generation, as editors copy a book, so that
// the first renumbering gives nearly every record another ID; or already in
// tree order, as every renumbering leaves it. On both: a sibling added after
// a founder whose line ended with him (添加为兄弟项, with the other founders
// following), which keeps its place only by renumbering; and saving moves
// after a person, or two hundred persons spread over the volume, were
// detached to the top level. A walk over the tree with the messages that
// saving once sent per item shows the tree view's own part.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "AppTestSettings.h"
#include "app/AppState.h"
#include "app/DataFileFixtures.h"
#include "app/tree/TreeEntryDialog.h"
#include "foundation/ModuleState.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/FailingFileLayer.h"
#include "store/RowScan.h"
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

// The persons' IDs: in the order they were entered (generation by
// generation), or in the tree's pre-order, as renumbering leaves them.
std::vector<int> Ids(const std::vector<Person>& persons, bool treeOrder) {
    std::vector<int> ids(persons.size());
    if (!treeOrder) {
        for (size_t i = 0; i < persons.size(); ++i) ids[i] = static_cast<int>(i) + 1;
        return ids;
    }
    std::vector<std::vector<int>> children(persons.size());
    std::vector<int> founders;
    for (size_t i = 0; i < persons.size(); ++i) {
        if (persons[i].parent < 0) {
            founders.push_back(static_cast<int>(i));
        } else {
            children[static_cast<size_t>(persons[i].parent)].push_back(static_cast<int>(i));
        }
    }
    int next = 0;
    std::vector<int> stack(founders.rbegin(), founders.rend());
    while (!stack.empty()) {
        const int person = stack.back();
        stack.pop_back();
        ids[static_cast<size_t>(person)] = ++next;
        const std::vector<int>& own = children[static_cast<size_t>(person)];
        stack.insert(stack.end(), own.rbegin(), own.rend());
    }
    return ids;
}

// The same families after one founder whose line ended with him: a sibling
// added after him comes before nearly every record.
std::vector<Person> LoneFounderFirst(const std::vector<Person>& persons) {
    std::vector<Person> shifted{{-1, 1}};
    for (const Person& person : persons)
        shifted.push_back({person.parent < 0 ? -1 : person.parent + 1, person.generation});
    return shifted;
}

// The founder after whose descendants the most records follow in tree order:
// its place among the founders (as the top level shows them), and how many
// records follow.
struct Founder {
    int place;
    int following;
};
Founder FounderBeforeMost(const std::vector<Person>& persons) {
    const std::vector<int> ids = Ids(persons, true);
    // The last ID of each person's subtree: a parent's is its children's greatest.
    std::vector<int> last(ids);
    for (size_t i = persons.size(); i-- > 0;) {
        const int parent = persons[i].parent;
        if (parent >= 0) last[static_cast<size_t>(parent)] = std::max(last[static_cast<size_t>(parent)], last[i]);
    }
    Founder best = {0, -1};
    int place = 0;
    for (size_t i = 0; i < persons.size(); ++i) {
        if (persons[i].parent >= 0) continue;
        const int following = static_cast<int>(persons.size()) - last[i];
        if (following > best.following) best = {place, following};
        ++place;
    }
    return best;
}

// A name from the digits of the index, and a text of the usual length.
std::wstring Name(size_t index) {
    static const wchar_t kDigits[] = L"甲乙丙丁戊己庚辛壬癸";
    std::wstring name = L"张";
    for (size_t n = index + 1; n > 0; n /= 10) name += kDigits[n % 10];
    return name;
}

// autoincrement: the volume's table as the program makes it; without, as
// another tool may have made it, with nothing that keeps its greatest ID.
bool MakeVolume(const std::wstring& path, const std::vector<Person>& persons, bool treeOrder, unsigned& bookId,
                bool autoincrement = true) {
    DeleteFileW(path.c_str());
    DbConnection db;
    if (!db.OpenOrCreate(path.c_str()) || !db.Exec(DataFileSql::F1()) || !db.Exec(DataFileSql::F2()) ||
        !db.Exec(DataFileSql::F3()))
        return false;
    sqlite3_stmt* volume = db.PrepareRaw(DataFileSql::V2());
    if (!DbConnection::BindText(volume, 1, kVolume) || !DbConnection::StepAndFinalize(volume)) return false;
    bookId = static_cast<unsigned>(db.LastInsertRowid());
    String table = DataFileSql::V3(kVolume);
    if (!autoincrement && table.Replace(L" AUTOINCREMENT", L"") != 1) return false;
    if (!db.Exec(table)) return false;
    const std::vector<int> ids = Ids(persons, treeOrder);
    std::vector<size_t> inserted(persons.size());
    for (size_t i = 0; i < persons.size(); ++i) inserted[static_cast<size_t>(ids[i]) - 1] = i;
    const bool began = db.Begin();
    sqlite3_stmt* insert = db.PrepareRawFormat(
        L"INSERT INTO %s(ID,PUWEN,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,世数) "
        L"VALUES(?,?,'',%u,0,'',0,'','','',?,?)",
        DataFileSql::QuoteIdentifier(kVolume).c_str(), bookId);
    if (!insert) return false;
    for (size_t i : inserted) {
        const Person& person = persons[i];
        const std::wstring father = person.parent < 0 ? L"张某" : Name(static_cast<size_t>(person.parent));
        const std::wstring text = Name(i) + L"，" + father + L"长子。字子" + Name(i).substr(1) +
                                  L"，号东山。生于清道光二十年庚子三月初五日，卒于光绪十年甲申十月。配王氏，生子二。";
        sqlite3_bind_int(insert, 1, ids[i]);
        sqlite3_bind_text16(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, person.parent < 0 ? -1 : ids[static_cast<size_t>(person.parent)]);
        sqlite3_bind_int(insert, 4, person.generation);
        if (sqlite3_step(insert) != SQLITE_DONE) return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return db.Commit(began);
}

// The dialog as the program runs it, timed from the inside: once initialised
// it runs its work, then ends itself.
class TimedTreeDialog : public TreeEntryDialog {
public:
    using Work = std::function<void(TimedTreeDialog&, HWND tree)>;
    explicit TimedTreeDialog(Work work = nullptr) : work_(std::move(work)) {}

    BOOL OnInitDialog() override {
        const double start = NowSeconds();
        const BOOL result = TreeEntryDialog::OnInitDialog();
        initSeconds = NowSeconds() - start;
        if (work_) work_(*this, ::GetDlgItem(GetHwnd(), IDC_TREE));
        EndDialog(IDOK);
        return result;
    }

    // 添加为兄弟项 after the founder at that place of the top level; its time.
    double AddAfterFounder(HWND tree, int place, int number) {
        HTREEITEM founder = TreeView_GetRoot(tree);
        for (int i = 0; i < place; ++i) founder = TreeView_GetNextSibling(tree, founder);
        TreeView_SelectItem(tree, founder);
        const std::wstring text = L"赵" + Name(static_cast<size_t>(number)) + L"，赵某长子";
        ::SetDlgItemTextW(GetHwnd(), IDC_ENTRY_TEXT, text.c_str());
        const double start = NowSeconds();
        OnAddAsSibling();
        return NowSeconds() - start;
    }

    // Detaches the item to the top level, as the tool button does.
    void Detach(HWND tree, HTREEITEM item) {
        TreeView_SelectItem(tree, item);
        OnDetachToTop();
    }

    double SaveMoves() {
        const double start = NowSeconds();
        OnSaveMovedNodes();
        const double seconds = NowSeconds() - start;
        saved = !::IsWindowEnabled(::GetDlgItem(GetHwnd(), IDC_TREE_SAVE_MOVES));
        return seconds;
    }

    double initSeconds = 0;
    bool saved = false;

private:
    Work work_;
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

// Whether the volume holds `count` records with IDs 1..count.
bool NumberedOneToN(const std::wstring& path, int count) {
    DbConnection check;
    return check.OpenExisting(path.c_str()) && check.QueryInt(DataFileSql::M1(kVolume)) == count &&
           check.QueryInt(DataFileSql::T2(kVolume)) == count;
}

// A great-grandchild of the first founder, or the deepest descendant along
// the first children when the line is shorter.
HTREEITEM GreatGrandchild(HWND tree) {
    HTREEITEM item = TreeView_GetRoot(tree);
    for (int depth = 0; depth < 3 && TreeView_GetChild(tree, item) != nullptr; ++depth)
        item = TreeView_GetChild(tree, item);
    return item;
}

// Persons with a parent, spread evenly over the top level's subtrees.
std::vector<HTREEITEM> SpreadPersons(HWND tree, size_t wanted) {
    std::vector<HTREEITEM> grandchildren;
    for (HTREEITEM top = TreeView_GetRoot(tree); top != nullptr; top = TreeView_GetNextSibling(tree, top)) {
        for (HTREEITEM child = TreeView_GetChild(tree, top); child != nullptr;
             child = TreeView_GetNextSibling(tree, child)) {
            for (HTREEITEM g = TreeView_GetChild(tree, child); g != nullptr; g = TreeView_GetNextSibling(tree, g))
                grandchildren.push_back(g);
        }
    }
    std::vector<HTREEITEM> chosen;
    const size_t step = std::max<size_t>(1, grandchildren.size() / wanted);
    for (size_t i = 0; i < grandchildren.size() && chosen.size() < wanted; i += step)
        chosen.push_back(grandchildren[i]);
    return chosen;
}

const int kAdds = 5;

// Adds and saves on one volume in one order; false when one failed.
bool MeasureRenumbering(const std::wstring& path, const std::vector<Person>& persons, bool treeOrder) {
    const int count = static_cast<int>(persons.size());
    const char* order = treeOrder ? "in tree order" : "entered generation by generation";
    unsigned bookId = 0;
    bool ok = true;

    const std::vector<Person> lone = LoneFounderFirst(persons);
    if (!MakeVolume(path, lone, treeOrder, bookId) || !OpenVolume(path, bookId)) return false;
    std::vector<double> adds;
    const Founder founder = FounderBeforeMost(lone);
    {
        TimedTreeDialog dialog([&](TimedTreeDialog& self, HWND tree) {
            for (int i = 0; i < kAdds; ++i) adds.push_back(self.AddAfterFounder(tree, founder.place, i));
        });
        dialog.DoModal(IDD_TREE_ENTRY, 0);
    }
    const bool added = NumberedOneToN(path, count + 1 + kAdds);
    ok = ok && added;
    std::printf("  add a sibling after founder %d (%d records follow), volume %s: first %.3f s, then median "
                "%.3f s, worst %.3f s%s%s\n",
                founder.place + 1, founder.following, order, adds[0],
                Median(std::vector<double>(adds.begin() + 1, adds.end())),
                *std::max_element(adds.begin() + 1, adds.end()), count >= 100000 ? "   (goal: under 0.5 s)" : "",
                added ? "" : "   FAILED");

    struct SaveCase {
        const char* what;
        size_t detached;
    };
    const SaveCase cases[] = {{"a great-grandchild", 1}, {"200 persons spread over the volume", 200}};
    for (const SaveCase& c : cases) {
        if (!MakeVolume(path, persons, treeOrder, bookId) || !OpenVolume(path, bookId)) return false;
        double seconds = 0, walkSeconds = 0;
        bool saved = false;
        TimedTreeDialog dialog([&](TimedTreeDialog& self, HWND tree) {
            if (c.detached == 1) {
                self.Detach(tree, GreatGrandchild(tree));
            } else {
                for (HTREEITEM item : SpreadPersons(tree, c.detached)) self.Detach(tree, item);
            }
            // What the tree view itself costs: one walk over every item with
            // the three messages per item that saving once sent.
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
            seconds = self.SaveMoves();
            saved = self.saved;
        });
        dialog.DoModal(IDD_TREE_ENTRY, 0);
        const bool good = saved && NumberedOneToN(path, count);
        ok = ok && good;
        std::printf("  save moves, %s detached, volume %s: %.3f s%s%s\n", c.what, order, seconds,
                    count >= 100000 ? "   (goal: under 2 s)" : "", good ? "" : "   FAILED");
        if (c.detached == 1 && !treeOrder && count >= 100000)
            std::printf("    the tree view's part: the 3 messages per item that saving once sent take %.3f s\n",
                        walkSeconds);
    }
    return ok;
}

// The same volume with one page of its records overwritten, as a bad
// sector leaves it: a leaf (a few records), a page above leaves (a run of
// leaves) or the root (every record). Opening reads on past the damage and
// tries the IDs it hides one by one.
bool MeasureDamaged(const std::wstring& path, unsigned bookId, size_t count) {
    const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(path, kVolume);
    const std::vector<unsigned> interior = appfixture::VolumeInteriorPages(path, kVolume);
    if (leaves.empty() || interior.empty()) return false;
    const struct {
        const char* what;
        unsigned page;
    } cases[] = {
        {"a leaf", leaves[leaves.size() / 3]},
        {"a page above leaves", interior.size() > 1 ? interior[interior.size() / 2] : 0},
        {"the root", interior.front()},
    };
    for (const auto& c : cases) {
        if (c.page == 0) continue;
        const std::vector<unsigned char> stored = appfixture::StoredPage(path, c.page);
        if (!appfixture::PutStoredPage(path, c.page, appfixture::DamagedPage())) return false;
        std::vector<double> reads, opens;
        size_t read = 0;
        long long passed = 0;
        for (int run = 0; run < 3; ++run) {
            if (!OpenVolume(path, bookId)) return false;
            g_appState.database.Exec(DataFileSql::kEntryCacheSize);
            std::vector<TreeEntryDialog::TreeRow> rows;
            rows.reserve(count);
            std::vector<UnreadIds> unread;
            const double readStart = NowSeconds();
            TreeEntryDialog::ReadTreeRows(g_appState.database, kVolume, rows, &unread);
            reads.push_back(NowSeconds() - readStart);
            g_appState.database.Close();
            read = 0;
            for (const TreeEntryDialog::TreeRow& row : rows) read += row.unread ? 0 : 1;
            passed = 0;
            for (const UnreadIds& part : unread) passed += part.last - part.first + 1;
            if (!OpenVolume(path, bookId)) return false;
            TimedTreeDialog dialog;
            dialog.DoModal(IDD_TREE_ENTRY, 0);
            opens.push_back(dialog.initSeconds);
        }
        if (!appfixture::PutStoredPage(path, c.page, stored)) return false;
        std::printf("  open it with %s damaged: %.3f s, of which the SQL read %.3f s; %zu of %zu records read, "
                    "%lld IDs passed over\n",
                    c.what, Median(opens), Median(reads), read, count, passed);
    }
    return true;
}

// A volume whose file fails every read of one page, each after `delay` ms.
// Opening reads past that page as past a damaged one; SQLite keeps no page
// whose read failed, so how often the page is read again decides how long
// opening takes.
bool MeasureFailingReads(unsigned delay) {
    const size_t count = 20000;
    const std::wstring path = testsupport::ProgramFolder() + L"tree-bench-failing.ZP";
    const std::vector<Person> persons = FamilyShape(count, 20260101u);
    std::printf("%zu persons, one page whose every read fails after %u ms\n", count, delay);
    storetest::FailingFileLayer layer;
    if (!layer.Installed()) {
        std::printf("the failing file layer could not be put under the codec\n");
        return false;
    }
    for (bool autoincrement : {true, false}) {
        unsigned bookId = 0;
        if (!MakeVolume(path, persons, false, bookId, autoincrement)) return false;
        const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(path, kVolume);
        const std::vector<unsigned> interior = appfixture::VolumeInteriorPages(path, kVolume);
        if (leaves.empty() || interior.size() < 2) return false;
        const struct {
            const char* what;
            unsigned page;
        } cases[] = {
            {"a leaf", leaves[leaves.size() / 3]},
            {"a page above leaves", interior[interior.size() / 2]},
            {"the root", interior.front()},
        };
        for (const auto& c : cases) {
            if (!OpenVolume(path, bookId)) return false;
            g_appState.database.Exec(DataFileSql::kEntryCacheSize);
            std::vector<TreeEntryDialog::TreeRow> rows;
            rows.reserve(count);
            std::vector<UnreadIds> unread;
            layer.DelayFailedReads(delay);
            layer.FailPage(c.page);
            const double readStart = NowSeconds();
            const int result = TreeEntryDialog::ReadTreeRows(g_appState.database, kVolume, rows, &unread);
            const double readSeconds = NowSeconds() - readStart;
            const int scanReads = layer.PageReads();
            layer.FailPage(0);
            g_appState.database.Close();
            size_t read = 0;
            for (const TreeEntryDialog::TreeRow& row : rows) read += row.unread ? 0 : 1;
            long long passed = 0;
            bool toTheEnd = false;
            for (const UnreadIds& part : unread) {
                toTheEnd = toTheEnd || part.last == kUnreadToTheEnd;
                if (part.last != kUnreadToTheEnd) passed += part.last - part.first + 1;
            }
            const std::string passedOver =
                toTheEnd ? "the IDs from the damage on passed over" : std::to_string(passed) + " IDs passed over";

            if (!OpenVolume(path, bookId)) return false;
            layer.FailPage(c.page);
            TimedTreeDialog dialog;
            dialog.DoModal(IDD_TREE_ENTRY, 0);
            const int openReads = layer.PageReads();
            layer.FailPage(0);
            layer.DelayFailedReads(0);
            std::printf("  %s%s: the tree's read %.3f s, the page read %d times (%zu of %zu records read, %s); "
                        "opening the dialog %.3f s, the page read %d times%s\n",
                        c.what, autoincrement ? "" : ", without AUTOINCREMENT", readSeconds, scanReads, read, count,
                        passedOver.c_str(),
                        dialog.initSeconds, openReads, result == SQLITE_OK ? "" : "   FAILED");
            if (result != SQLITE_OK) return false;
        }
    }
    DeleteFileW(path.c_str());
    return true;
}

bool Measure(size_t count) {
    const std::wstring path = testsupport::ProgramFolder() + L"tree-bench-" + std::to_wstring(count) + L".ZP";
    const std::vector<Person> persons = FamilyShape(count, 20260101u);
    int generations = 0;
    for (const Person& person : persons) generations = std::max(generations, person.generation);
    unsigned bookId = 0;
    const double makeStart = NowSeconds();
    if (!MakeVolume(path, persons, false, bookId)) {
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
        // As the dialog does: room for the records counted.
        rows.reserve(counted > 0 ? static_cast<size_t>(counted) : 0);
        const int result = TreeEntryDialog::ReadTreeRows(g_appState.database, kVolume, rows);
        reads.push_back(NowSeconds() - readStart);
        g_appState.database.Close();
        if (result != SQLITE_OK || rows.size() != count || counted != static_cast<int>(count)) {
            std::printf("read %zu rows of %zu\n", rows.size(), count);
            return false;
        }
        if (!OpenVolume(path, bookId)) return false;
        TimedTreeDialog dialog;
        const double start = NowSeconds();
        dialog.DoModal(IDD_TREE_ENTRY, 0);
        opens.push_back(dialog.initSeconds);
        closes.push_back(NowSeconds() - start - dialog.initSeconds);
    }
    const double check = Median(checks), read = Median(reads), open = Median(opens);
    std::printf("  open the tree-entry dialog: %.3f s = quick check %.3f s + SQL read %.3f s + tree building %.3f s%s\n",
                open, check, read, open - check - read, count >= 100000 ? "   (goal: under 1.5 s)" : "");
    std::printf("  close it (the tree's items freed):  %.3f s\n", Median(closes));
    if (!MeasureDamaged(path, bookId, count)) return false;

    bool ok = MeasureRenumbering(path, persons, false);
    ok = MeasureRenumbering(path, persons, true) && ok;
    DeleteFileW(path.c_str());
    return ok;
}

}  // namespace

// tree_bench [persons]: one volume of that size instead of the two.
// tree_bench failing [ms]: only the volume whose reads of one page fail, each
// failed read after that many ms (25 when not given).
int main(int argc, char** argv) {
    SetAppName((std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序").c_str());
    if (!LoadRichEditLibrary(L"Msftedit.dll")) {
        std::printf("RichEdit 4.1 is missing\n");
        return 1;
    }
    g_appState.laopu = 0;
    g_appState.generationsPerLineage = 5;
    g_appState.lineageLimited = 0;
    const unsigned kDelay = 25;
    if (argc > 1 && std::string(argv[1]) == "failing")
        return MeasureFailingReads(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : kDelay) ? 0 : 1;
    if (argc > 1) return Measure(static_cast<size_t>(std::atoi(argv[1]))) ? 0 : 1;
    bool ok = Measure(10000);
    ok = Measure(100000) && ok;
    ok = MeasureFailingReads(kDelay) && ok;
    return ok ? 0 : 1;
}
