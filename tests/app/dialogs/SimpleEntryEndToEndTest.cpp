// The simple-entry builds (zupu_simple, zupu_simple_laopu), started from a
// fresh folder of their own with a data file and a volume, and driven as a
// user drives them: persons typed and added, broken-lineage texts, photos,
// show all, find, edit, the era balloon, closing with unsaved input and a
// data file that cannot be written. What the program stored is read back
// with the store.

#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <map>
#include <string>
#include <vector>

#include "AppTestSettings.h"
#include "app/DataFileFixtures.h"
#include "app/EntryDialogDriver.h"
#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "foundation/ByteBuffer.h"
#include "genealogy/text/ParsedEntry.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"
#include "resources/ResourceIds.h"
#include "store/DbConnection.h"
#include "store/DbStatement.h"
#include "store/Statements.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;
using entrydriver::kAddOnDamage;
using testsupport::Utf8;

const std::wstring kAppName = std::wstring(L"【") + ZP_TEST_BOOK_TITLE + L"】专用录入程序";
const std::wstring kOwner = ZP_TEST_OWNER;
const std::wstring kFileName = L"张氏.ZP";
const std::wstring kVolume = L"第一卷";
const wchar_t kGiveUp[] = L"您确定要放弃当前窗口中录入的资料吗？";

// One stored person, every column the simple-entry dialog writes.
struct Person {
    long long id = 0;
    std::wstring text, note, predecessor, branchHouse, branchLine, sideTitle;
    int lineage = 0, generation1 = 0, generation2 = 0, parent = 0, generation = 0;
    std::vector<unsigned char> photo1, photo2;
};

std::wstring Column(const DbStatement& rows, int index) {
    const wchar_t* text = rows.GetText(index);
    return text ? text : L"";
}

std::vector<unsigned char> Blob(const DbStatement& rows, int index) {
    ByteBuffer buffer;
    if (!rows.GetBlob(index, buffer)) return {};
    return std::vector<unsigned char>(buffer.data, buffer.data + buffer.size);
}

std::vector<Person> People(const std::wstring& path) {
    std::vector<Person> people;
    DbConnection db;
    if (!db.OpenExisting(path.c_str())) return people;
    DbStatement rows(db);
    if (!rows.PrepareFormat(L"SELECT ID,PUWEN,相片1,相片2,说明,卷系,世1,前辈,世2,房系,支下,侧边,父辈,世数 FROM %s "
                            L"ORDER BY ID",
                            DataFileSql::QuoteIdentifier(kVolume.c_str()).c_str()))
        return people;
    for (; !rows.IsEof(); rows.Step()) {
        Person p;
        p.id = rows.GetInt64(0, 0);
        p.text = Column(rows, 1);
        p.photo1 = Blob(rows, 2);
        p.photo2 = Blob(rows, 3);
        p.note = Column(rows, 4);
        p.lineage = rows.GetInt(5, -99);
        p.generation1 = rows.GetInt(6, -99);
        p.predecessor = Column(rows, 7);
        p.generation2 = rows.GetInt(8, -99);
        p.branchHouse = Column(rows, 9);
        p.branchLine = Column(rows, 10);
        p.sideTitle = Column(rows, 11);
        p.parent = rows.GetInt(12, -99);
        p.generation = rows.GetInt(13, -99);
        people.push_back(p);
    }
    return people;
}

// The IDs the list's items hold.
std::vector<long long> ListIds(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    std::vector<long long> ids;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) ids.push_back(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    return ids;
}

int ListSelection(HWND dialog, int listId) {
    return static_cast<int>(SendMessageW(GetDlgItem(dialog, listId), LB_GETCURSEL, 0, 0));
}

// A portrait photo of one colour, as a file the user could choose.
fixtures::Bytes PortraitBmp(int width, int height) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    const int stride = fixtures::BmpStride(width, 24);
    spec.pixels.assign(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &spec.pixels[static_cast<size_t>(y) * stride + x * 3];
            p[0] = 60;
            p[1] = 120;
            p[2] = 200;
        }
    }
    return fixtures::MakeBmp(spec);
}

class SimpleEntryTest : public testing::Test {
protected:
    explicit SimpleEntryTest(const wchar_t* program = L"zupu_simple.exe")
        : run_(testsupport::ProgramFolder() + program) {}

    void SetUp() override {
        ASSERT_TRUE(appfixture::MakeDataFile(DataFile(), kOwner, 1, nullptr, appfixture::ProgramModes(run_.ExePath())));
        bookId_ = appfixture::AddVolume(DataFile(), kVolume);
        ASSERT_NE(bookId_, 0u);
    }

    std::wstring DataFile() const { return run_.PathOf(kFileName); }

    // Starts the program, chooses the data file and the volume and waits for
    // the simple-entry dialog.
    bool Launch() {
        pid_ = run_.Start();
        if (pid_ == 0) return false;
        HWND start = WaitForDialog(pid_, kAppName, IDC_DATA_FILE);
        if (!start) return false;
        const int file = FindComboItem(start, IDC_DATA_FILE, kFileName);
        if (file < 0) return false;
        SelectComboItem(start, IDC_DATA_FILE, file);
        const int volume = FindComboItem(start, IDC_VOLUME, kVolume);
        if (volume < 0) return false;
        SelectComboItem(start, IDC_VOLUME, volume);
        Click(start, IDOK);
        dialog_ = WaitForDialog(pid_, kAppName + L"  ——  " + kFileName + L"（" + kVolume + L"）", IDC_SIMPLE_TEXT);
        return dialog_ != nullptr;
    }

    HWND Editor() const { return GetDlgItem(dialog_, IDC_SIMPLE_TEXT); }
    void Type(const std::wstring& text) { TypeChars(Editor(), text); }

    // Presses a button and returns the message box it brings up, answered
    // with `answer`; empty when none came.
    std::wstring MessageAfter(int buttonId, int answer = IDOK) {
        Click(dialog_, buttonId);
        HWND box = WaitForMessageBox(pid_, kAppName);
        if (!box) return std::wstring();
        const std::wstring text = MessageBoxText(box);
        EXPECT_TRUE(AnswerMessageBox(box, answer));
        return text;
    }

    // Waits until the list shows `count` records, then reads the data file:
    // the program writes without waiting for readers, so the test reads only
    // once the program is done.
    bool WaitForPeople(size_t count) {
        return WaitUntil([&] { return ListBoxItems(dialog_, IDC_SIMPLE_RECENT).size() >= count; }) &&
               People(DataFile()).size() == count;
    }

    // Adds the typed person and waits until the data file holds `count`.
    bool AddAndWait(size_t count, int buttonId = IDOK) {
        Click(dialog_, buttonId);
        return WaitForPeople(count);
    }

    // The darkest channel value of the record list's text: grey text (0x808080
    // on the pale yellow background, smoothed at its edges) never gets below
    // the grey, black text does. 255 when no text was drawn. The list is
    // another process's window and repaints when that process gets to it, so
    // the pictures are taken until the darkest value lies in [low, high]
    // (up to 5 s): a list still showing its last paint is not the answer.
    int DarkestListPixel(const std::wstring& shot, int low, int high) {
        SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        HWND list = GetDlgItem(dialog_, IDC_SIMPLE_RECENT);
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const std::wstring shots = testsupport::ProgramFolder() + L"screenshots\\";
        CreateDirectoryW(shots.c_str(), nullptr);
        int darkest = 255;
        WaitUntil([&] {
            const Pixels pixels = Screenshot(list, shots + shot);
            darkest = 255;
            // Inside the list's frame.
            for (int y = 3; y < pixels.height - 3; ++y) {
                for (int x = 3; x < pixels.width - 3; ++x) {
                    const unsigned char* p = pixels.At(x, y);
                    for (int c = 0; c < 3; ++c) darkest = p[c] < darkest ? p[c] : darkest;
                }
            }
            return darkest >= low && darkest <= high;
        }, 5000);
        return darkest;
    }

    // The colour of an item's text in the record list as it shows: the pixel
    // of the item's row that differs most from the row's background (its
    // commonest colour); the focus rectangle at the row's edges is left out.
    COLORREF ItemTextColour(int index, const std::wstring& shot) {
        SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        HWND list = GetDlgItem(dialog_, IDC_SIMPLE_RECENT);
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT item = {}, window = {};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        GetWindowRect(list, &window);
        POINT client = {0, 0};
        ClientToScreen(list, &client);
        const int dx = client.x - window.left, dy = client.y - window.top;
        const std::wstring shots = testsupport::ProgramFolder() + L"screenshots\\";
        CreateDirectoryW(shots.c_str(), nullptr);
        COLORREF text = CLR_INVALID;
        Pixels previous;
        // Until two pictures in a row agree: the list has painted.
        WaitUntil([&] {
            Pixels pixels = Screenshot(list, shots + shot);
            const bool settled = !pixels.bgr.empty() && pixels.bgr == previous.bgr;
            previous = std::move(pixels);
            return settled;
        }, 5000);
        std::map<COLORREF, int> counts;
        for (int y = item.top + 2; y < item.bottom - 2; ++y) {
            for (int x = item.left + 2; x < item.right - 2; ++x) {
                const unsigned char* p = previous.At(x + dx, y + dy);
                ++counts[RGB(p[2], p[1], p[0])];
            }
        }
        if (counts.empty()) return text;
        COLORREF background = counts.begin()->first;
        for (const auto& count : counts)
            if (count.second > counts[background]) background = count.first;
        int farthest = -1;
        for (const auto& count : counts) {
            const int r = GetRValue(count.first) - GetRValue(background);
            const int g = GetGValue(count.first) - GetGValue(background);
            const int b = GetBValue(count.first) - GetBValue(background);
            if (r * r + g * g + b * b > farthest) {
                farthest = r * r + g * g + b * b;
                text = count.first;
            }
        }
        return text;
    }

    bool CloseAndExit() {
        Click(dialog_, IDCANCEL);
        DWORD code = 0;
        return run_.WaitForExit(pid_, kTimeoutMs, &code);
    }

    std::wstring OpeningWarning(const wchar_t* screenshot = nullptr) {
        return entrydriver::OpeningWarning(pid_, dialog_, [&] { Click(dialog_, IDC_SIMPLE_FIND); }, screenshot);
    }

    ProgramRun run_;
    unsigned bookId_ = 0;
    DWORD pid_ = 0;
    HWND dialog_ = nullptr;
};

TEST_F(SimpleEntryTest, AddsPersonsOneAfterAnother) {
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(ListBoxItems(dialog_, IDC_SIMPLE_RECENT).empty());
    EXPECT_FALSE(IsEnabled(dialog_, IDOK));
    EXPECT_FALSE(IsEnabled(dialog_, IDC_SIMPLE_ADD_BROKEN));

    // Typed as the book has it; the editor makes the punctuation Chinese.
    Type(L"张三,李四长子,字子明,生子二/甲/乙/");
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_TEXT), L"张三，李四长子，字子明，生子二/甲/乙/");
    EXPECT_TRUE(IsEnabled(dialog_, IDOK));
    EXPECT_TRUE(IsEnabled(dialog_, IDC_SIMPLE_ADD_BROKEN));
    SetText(dialog_, IDC_SIMPLE_NOTES, L"迁居江西");
    SetText(dialog_, IDC_SIMPLE_BRANCH_LINE, L"德房");
    SetText(dialog_, IDC_SIMPLE_SIDE_TITLE, L"张氏宗谱卷一");
    SetText(dialog_, IDC_SIMPLE_BRANCH_HOUSE, L"长房");
    ASSERT_TRUE(AddAndWait(1));

    std::vector<Person> people = People(DataFile());
    const Person& first = people[0];
    EXPECT_EQ(first.text, L"张三，李四长子，字子明，生子二/甲/乙/");
    EXPECT_EQ(first.note, L"迁居江西");
    EXPECT_EQ(first.branchLine, L"德房");
    EXPECT_EQ(first.sideTitle, L"张氏宗谱卷一");
    EXPECT_EQ(first.branchHouse, L"长房");
    // No tree: no parent and no generation; the volume stands for the lineage.
    EXPECT_EQ(first.lineage, static_cast<int>(bookId_));
    EXPECT_EQ(first.parent, -1);
    EXPECT_EQ(first.generation, -1);
    EXPECT_EQ(first.generation1, 0);
    EXPECT_EQ(first.predecessor, L"");
    EXPECT_EQ(first.generation2, 0);
    EXPECT_TRUE(first.photo1.empty());
    EXPECT_TRUE(first.photo2.empty());

    // Everything is emptied for the next person; the new one is listed,
    // selected and previewed.
    WaitUntil([&] { return GetText(dialog_, IDC_SIMPLE_TEXT).empty(); });
    for (int id : {IDC_SIMPLE_TEXT, IDC_SIMPLE_NOTES, IDC_SIMPLE_BRANCH_LINE, IDC_SIMPLE_SIDE_TITLE,
                   IDC_SIMPLE_BRANCH_HOUSE})
        EXPECT_EQ(GetText(dialog_, id), L"") << id;
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT), std::vector<std::wstring>{L"张三"});
    EXPECT_EQ(ListSelection(dialog_, IDC_SIMPLE_RECENT), 0);
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_PREVIEW), first.text);
    EXPECT_FALSE(IsEnabled(dialog_, IDOK));

    // Ctrl+Enter adds too; 录入时数字转汉字 turns typed digits into numerals.
    Click(dialog_, IDC_SIMPLE_DIGITS);
    WaitUntil([&] { return SendMessageW(GetDlgItem(dialog_, IDC_SIMPLE_DIGITS), BM_GETCHECK, 0, 0) == BST_CHECKED; });
    Type(L"张五,李四次子,生于1984年\n");
    ASSERT_TRUE(WaitForPeople(2));
    EXPECT_EQ(People(DataFile())[1].text, L"张五，李四次子，生于一九八四年");
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT), (std::vector<std::wstring>{L"张三", L"张五"}));

    // Nothing typed: closing asks nothing.
    ASSERT_TRUE(CloseAndExit());
}

TEST_F(SimpleEntryTest, ParseErrorWarnsAndStoresNothing) {
    ASSERT_TRUE(Launch());
    Type(L"张三李四长子");
    EXPECT_EQ(MessageAfter(IDOK), ParseErrorText(ParseErrorNoName));
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_TEXT), L"张三李四长子");
    SetText(dialog_, IDC_SIMPLE_TEXT, L"张三，李四长子，生子二/甲/");
    EXPECT_EQ(MessageAfter(IDOK), ParseErrorText(ParseErrorBadChildSlashes));
    EXPECT_TRUE(People(DataFile()).empty());
    EXPECT_TRUE(ListBoxItems(dialog_, IDC_SIMPLE_RECENT).empty());

    // The text stays, so closing asks first; No keeps the dialog.
    EXPECT_EQ(MessageAfter(IDCANCEL, IDNO), kGiveUp);
    EXPECT_TRUE(IsWindow(dialog_));
    EXPECT_EQ(MessageAfter(IDCANCEL, IDYES), kGiveUp);
    DWORD code = 0;
    EXPECT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &code));
}

TEST_F(SimpleEntryTest, BrokenLineageTextNeedsOnlyTheNameAndChecksTheGenerations) {
    ASSERT_TRUE(Launch());
    // No father and relation: as a normal text it is refused ...
    Type(L"张三，字子明");
    EXPECT_EQ(MessageAfter(IDOK), ParseErrorText(ParseErrorNoFather));

    // ... as a broken-lineage text it attaches to a predecessor.
    Click(dialog_, IDC_SIMPLE_ADD_BROKEN);
    HWND junction = WaitForDialog(pid_, L"定位断代谱文衔接点", IDC_JUNCTION_PREDECESSOR);
    ASSERT_NE(junction, nullptr);
    const struct {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* message;
    } refused[] = {
        {L"5", L"5", L"当前谱文所对应的世数应大于其前辈的世数！"},
        {L"7", L"6", L"当前谱文所对应的世数应大于其前辈的世数！"},
        {L"0", L"6", L"世数不能为0！"},
    };
    SetText(junction, IDC_JUNCTION_PREDECESSOR, L"张德");
    for (const auto& c : refused) {
        SetText(junction, IDC_JUNCTION_GENERATION1, c.first);
        SetText(junction, IDC_JUNCTION_GENERATION2, c.second);
        Click(junction, IDOK);
        HWND box = WaitForMessageBox(pid_, kAppName);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box), c.message) << Utf8(c.first) << " " << Utf8(c.second);
        AnswerMessageBox(box, IDOK);
        EXPECT_TRUE(People(DataFile()).empty());
    }
    SetText(junction, IDC_JUNCTION_GENERATION1, L"5");
    SetText(junction, IDC_JUNCTION_GENERATION2, L"6");
    Click(junction, IDOK);
    ASSERT_TRUE(WaitForPeople(1));
    const Person person = People(DataFile())[0];
    EXPECT_EQ(person.text, L"张三，字子明");
    EXPECT_EQ(person.generation1, 5);
    EXPECT_EQ(person.predecessor, L"张德");
    EXPECT_EQ(person.generation2, 6);
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT), std::vector<std::wstring>{L"张三"});

    // A cancelled junction adds nothing.
    Type(L"张四，字子亮");
    Click(dialog_, IDC_SIMPLE_ADD_BROKEN);
    junction = WaitForDialog(pid_, L"定位断代谱文衔接点", IDC_JUNCTION_PREDECESSOR);
    ASSERT_NE(junction, nullptr);
    Click(junction, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(junction); }));
    EXPECT_EQ(People(DataFile()).size(), 1u);
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_TEXT), L"张四，字子亮");
}

TEST_F(SimpleEntryTest, PhotosAreStoredAsJpegAndAKeptPositionAsOneByte) {
    const std::wstring photo = run_.PathOf(L"相片.bmp");
    ASSERT_TRUE(fixtures::WriteFileBytes(photo, PortraitBmp(60, 84)));
    ASSERT_TRUE(Launch());
    Type(L"张三，李四长子");

    Click(dialog_, IDC_SIMPLE_SET_PHOTO);
    HWND photos = WaitForDialog(pid_, L"设置谱文相片", IDC_PHOTO_LOAD1);
    ASSERT_NE(photos, nullptr);
    Click(photos, IDC_PHOTO_LOAD1);
    ASSERT_TRUE(ChooseFileInOpenDialog(pid_, photo));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(photos, IDC_PHOTO_CLEAR1); }));
    Click(photos, IDC_PHOTO_KEEP2);
    ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(photos, IDC_PHOTO_LOAD2); }));
    Click(photos, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(photos); }));

    ASSERT_TRUE(AddAndWait(1));
    const Person person = People(DataFile())[0];
    ASSERT_GT(person.photo1.size(), 4u);
    EXPECT_EQ(person.photo1[0], 0xFF);
    EXPECT_EQ(person.photo1[1], 0xD8);
    Dib stored;
    ASSERT_TRUE(stored.LoadFromMemory(person.photo1.data(), static_cast<unsigned>(person.photo1.size())));
    EXPECT_EQ(stored.Width(), 60);
    EXPECT_EQ(stored.Height(), 84);
    EXPECT_EQ(person.photo2, std::vector<unsigned char>{0x01});

    // The photos went with that person: the next one has none.
    Type(L"张四，李四次子");
    ASSERT_TRUE(AddAndWait(2));
    EXPECT_TRUE(People(DataFile())[1].photo1.empty());
    EXPECT_TRUE(People(DataFile())[1].photo2.empty());
}

TEST_F(SimpleEntryTest, ClosingAsksBeforeLosingAnyFieldOrAChosenPhoto) {
    ASSERT_TRUE(Launch());
    // Only an optional field holds something.
    SetText(dialog_, IDC_SIMPLE_BRANCH_LINE, L"德房");
    EXPECT_EQ(MessageAfter(IDCANCEL, IDNO), kGiveUp);
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_BRANCH_LINE), L"德房");
    SetText(dialog_, IDC_SIMPLE_BRANCH_LINE, L"");

    // Only a photo position is kept.
    Click(dialog_, IDC_SIMPLE_SET_PHOTO);
    HWND photos = WaitForDialog(pid_, L"设置谱文相片", IDC_PHOTO_LOAD1);
    ASSERT_NE(photos, nullptr);
    Click(photos, IDC_PHOTO_KEEP1);
    ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(photos, IDC_PHOTO_LOAD1); }));
    Click(photos, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(photos); }));
    EXPECT_EQ(MessageAfter(IDCANCEL, IDNO), kGiveUp);
    EXPECT_TRUE(IsWindow(dialog_));
    EXPECT_EQ(MessageAfter(IDCANCEL, IDYES), kGiveUp);
    DWORD code = 0;
    EXPECT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &code));
    EXPECT_TRUE(People(DataFile()).empty());
}

TEST_F(SimpleEntryTest, EarlierRecordsShowAllAndFind) {
    for (const wchar_t* text : {L"张甲，张父长子", L"王乙，王父长子", L"张丙，张父次子", L"王丁，王父次子",
                                L"张戊，张父三子"})
        ASSERT_NE(appfixture::AddRecord(DataFile(), kVolume, text, static_cast<int>(bookId_), -1, -1, L""), 0);
    ASSERT_TRUE(Launch());
    // The last three, oldest first, none selected, drawn grey.
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT), (std::vector<std::wstring>{L"张丙", L"王丁", L"张戊"}));
    EXPECT_EQ(ListSelection(dialog_, IDC_SIMPLE_RECENT), LB_ERR);
    const int grey = DarkestListPixel(L"simple-entry-earlier.bmp", 0x70, 0x80);
    EXPECT_GE(grey, 0x70);
    EXPECT_LE(grey, 0x80);

    Click(dialog_, IDC_SIMPLE_SHOW_ALL);
    ASSERT_TRUE(WaitUntil([&] { return ListBoxItems(dialog_, IDC_SIMPLE_RECENT).size() == 5; }));
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT),
              (std::vector<std::wstring>{L"张甲", L"王乙", L"张丙", L"王丁", L"张戊"}));
    EXPECT_FALSE(IsEnabled(dialog_, IDC_SIMPLE_SHOW_ALL));
    // After 全部显示 nothing is grey.
    EXPECT_LT(DarkestListPixel(L"simple-entry-all.bmp", 0, 0x4F), 0x50);

    // 查找 walks the list from the selection, the find dialog asking the
    // entry dialog for each step.
    Click(dialog_, IDC_SIMPLE_FIND);
    HWND find = WaitForDialog(pid_, L"查找", IDC_FIND_TEXT);
    ASSERT_NE(find, nullptr);
    SetText(find, IDC_FIND_TEXT, L"王");
    Click(find, IDC_FIND_NEXT);
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(dialog_, IDC_SIMPLE_RECENT) == 1; }));
    EXPECT_EQ(GetText(find, IDC_FIND_NEXT), L"继续查找");
    Click(find, IDC_FIND_NEXT);
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(dialog_, IDC_SIMPLE_RECENT) == 3; }));
    // The list's search wraps round to the first match.
    Click(find, IDC_FIND_NEXT);
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(dialog_, IDC_SIMPLE_RECENT) == 1; }));
    // A name no item begins with: the search offers to start from the top,
    // and then says it found nothing.
    SetText(find, IDC_FIND_TEXT, L"李");
    Click(find, IDC_FIND_NEXT);
    HWND box = WaitForMessageBox(pid_, kAppName);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"要查找的内容未找到！需要从头部开始重新查找吗？");
    AnswerMessageBox(box, IDYES);
    box = WaitForMessageBox(pid_, kAppName);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"要查找的内容未找到！");
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(ListSelection(dialog_, IDC_SIMPLE_RECENT), 1);
    Click(find, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(find); }));

    // Choosing an item previews its text.
    HWND list = GetDlgItem(dialog_, IDC_SIMPLE_RECENT);
    SendMessageW(list, LB_SETCURSEL, 4, 0);
    PostCommand(dialog_, IDC_SIMPLE_RECENT, LBN_SELCHANGE);
    ASSERT_TRUE(WaitUntil([&] { return GetText(dialog_, IDC_SIMPLE_PREVIEW) == L"张戊，张父三子"; }));
}

// A selected record is drawn in the highlight's text colour, also one of
// the grey earlier records.
TEST_F(SimpleEntryTest, ASelectedEarlierRecordIsDrawnLikeAnySelectedRecord) {
    for (const wchar_t* text : {L"张甲，张父长子", L"张乙，张父次子", L"张丙，张父三子"})
        ASSERT_NE(appfixture::AddRecord(DataFile(), kVolume, text, static_cast<int>(bookId_), -1, -1, L""), 0);
    ASSERT_TRUE(Launch());
    Type(L"张丁，张父四子");
    ASSERT_TRUE(AddAndWait(4));
    ASSERT_EQ(ListSelection(dialog_, IDC_SIMPLE_RECENT), 3);
    const COLORREF selected = ItemTextColour(3, L"simple-entry-selected.bmp");
    ASSERT_NE(selected, CLR_INVALID);

    HWND list = GetDlgItem(dialog_, IDC_SIMPLE_RECENT);
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    PostCommand(dialog_, IDC_SIMPLE_RECENT, LBN_SELCHANGE);
    ASSERT_TRUE(WaitUntil([&] { return GetText(dialog_, IDC_SIMPLE_PREVIEW) == L"张乙，张父次子"; }));
    const COLORREF earlier = ItemTextColour(1, L"simple-entry-selected-earlier.bmp");
    // Text is smoothed differently glyph by glyph: a few units apart.
    EXPECT_NEAR(GetRValue(selected), GetRValue(earlier), 8);
    EXPECT_NEAR(GetGValue(selected), GetGValue(earlier), 8);
    EXPECT_NEAR(GetBValue(selected), GetBValue(earlier), 8);
}

TEST_F(SimpleEntryTest, EditsAStoredRecordInPlace) {
    ASSERT_NE(appfixture::AddRecord(DataFile(), kVolume, L"张甲，张父长子", static_cast<int>(bookId_), -1, -1,
                                    L"旧说明"), 0);
    ASSERT_NE(appfixture::AddRecord(DataFile(), kVolume, L"王乙，王父长子", static_cast<int>(bookId_), -1, -1, L""),
              0);
    ASSERT_TRUE(Launch());
    HWND list = GetDlgItem(dialog_, IDC_SIMPLE_RECENT);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_SIMPLE_RECENT, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    HWND edit = WaitForDialog(pid_, L"修改谱文", IDC_EDIT_TEXT_TEXT);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetText(edit, IDC_EDIT_TEXT_TEXT), L"张甲，张父长子");
    EXPECT_EQ(GetText(edit, IDC_EDIT_TEXT_NOTES), L"旧说明");
    SetText(edit, IDC_EDIT_TEXT_TEXT, L"张甲，张父次子，字子明");
    SetText(edit, IDC_EDIT_TEXT_NOTES, L"新说明");
    Click(edit, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }));
    ASSERT_TRUE(WaitUntil([&] { return GetText(dialog_, IDC_SIMPLE_PREVIEW) == L"张甲，张父次子，字子明"; }));
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT), (std::vector<std::wstring>{L"张甲", L"王乙"}));
    EXPECT_EQ(ListSelection(dialog_, IDC_SIMPLE_RECENT), 0);
    std::vector<Person> people = People(DataFile());
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].text, L"张甲，张父次子，字子明");
    EXPECT_EQ(people[0].note, L"新说明");
    EXPECT_EQ(people[0].lineage, static_cast<int>(bookId_));
    // The untouched photo keeps its bytes.
    EXPECT_EQ(people[0].photo1, (std::vector<unsigned char>{0xFF, 0xD8, 0xFF, 0xD9}));
    EXPECT_EQ(people[1].text, L"王乙，王父长子");

    // An edit that cannot be written says so, and the list and the preview
    // keep showing what is stored.
    DbConnection writer;
    ASSERT_TRUE(writer.OpenExisting(DataFile().c_str()));
    ASSERT_TRUE(writer.Exec(L"BEGIN IMMEDIATE"));
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_SIMPLE_RECENT, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    ASSERT_TRUE(WaitUntil([&] { return GetText(dialog_, IDC_SIMPLE_PREVIEW) == L"王乙，王父长子"; }));
    Click(dialog_, IDC_SIMPLE_EDIT);
    edit = WaitForDialog(pid_, L"修改谱文", IDC_EDIT_TEXT_TEXT);
    ASSERT_NE(edit, nullptr);
    SetText(edit, IDC_EDIT_TEXT_TEXT, L"王乙，王父次子");
    Click(edit, IDOK);
    HWND box = WaitForMessageBox(pid_, kAppName);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"保存失败！");
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_PREVIEW), L"王乙，王父长子");
    writer.Exec(L"ROLLBACK");
    writer.Close();
    EXPECT_EQ(People(DataFile())[1].text, L"王乙，王父长子");
}

TEST_F(SimpleEntryTest, SelectedDatingPhraseShowsItsYear) {
    ASSERT_TRUE(Launch());
    Type(L"张三，李四长子，生于康熙六十一年");
    HWND editor = Editor();
    SendMessageW(editor, EM_SETSEL, 10, 16);
    PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    EXPECT_EQ(WaitForBalloon(pid_), L"公元 1722 年【康熙六十一年壬寅】");
}

TEST_F(SimpleEntryTest, ReadOnlyDataFileSaysSoAndKeepsTheText) {
    ASSERT_TRUE(SetFileAttributesW(DataFile().c_str(), FILE_ATTRIBUTE_READONLY));
    // Wine keeps the attribute as the file's write permission, which root
    // (the test machines) ignores: a handle that lets nobody else write makes
    // the file one the program can only read, wherever the test runs.
    HANDLE readOnly = CreateFileW(DataFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Launch());
    Type(L"张三，李四长子");
    SetText(dialog_, IDC_SIMPLE_NOTES, L"迁居江西");
    const std::wstring message = MessageAfter(IDOK);
    EXPECT_EQ(message.find(L"保存失败！"), 0u) << Utf8(message.c_str());
    EXPECT_NE(message.find(L"只读"), std::wstring::npos) << Utf8(message.c_str());
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_TEXT), L"张三，李四长子");
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_NOTES), L"迁居江西");
    EXPECT_TRUE(ListBoxItems(dialog_, IDC_SIMPLE_RECENT).empty());
    EXPECT_EQ(MessageAfter(IDCANCEL, IDYES), kGiveUp);
    DWORD code = 0;
    EXPECT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &code));
    CloseHandle(readOnly);
    SetFileAttributesW(DataFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(People(DataFile()).empty());
}

// A record stored by another tool with an ID of its own.
bool StoreWithId(const std::wstring& path, unsigned lineage, long long id, const std::wstring& text) {
    return appfixture::Exec(path, L"INSERT INTO \"第一卷\"(ID,PUWEN,卷系) VALUES(" + std::to_wstring(id) + L",'" + text +
                                      L"'," + std::to_wstring(lineage) + L")");
}

const wchar_t kIdLimitRefusal[] =
    L"保存失败！\n\n此卷记录的编号（ID）已用到上限 2147483647，不能再往后编号。\n\n数据没有任何改动。";

// A volume whose greatest ID is 2147483647 (only another tool writes one):
// AUTOINCREMENT would give IDs past what the dialogs hold, so every add is
// refused with the reason, before anything is written, and what was typed
// stays.
TEST_F(SimpleEntryTest, AVolumeAtTheIdLimitTakesNoNewPerson) {
    ASSERT_TRUE(StoreWithId(DataFile(), bookId_, 1, L"张甲，张父长子"));
    ASSERT_TRUE(StoreWithId(DataFile(), bookId_, 2147483647LL, L"王乙，王父长子"));
    const std::vector<unsigned char> before = appfixture::FileBytes(DataFile());
    ASSERT_TRUE(Launch());
    Type(L"张丙，张父次子");
    SetText(dialog_, IDC_SIMPLE_NOTES, L"迁居江西");
    EXPECT_EQ(kIdLimitRefusal, MessageAfter(IDOK));
    // Once more: nothing moved on.
    EXPECT_EQ(kIdLimitRefusal, MessageAfter(IDOK));
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_TEXT), L"张丙，张父次子");
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_NOTES), L"迁居江西");
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT), (std::vector<std::wstring>{L"张甲", L"王乙"}));
    EXPECT_EQ(MessageAfter(IDCANCEL, IDYES), kGiveUp);
    DWORD code = 0;
    EXPECT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &code));
    EXPECT_TRUE(before == appfixture::FileBytes(DataFile())) << "the refused adds wrote to the file";
}

// Records another tool stored with IDs past 32 bits are listed, previewed
// and edited as themselves: none stands for another whose ID has the same
// low 32 bits (4294967297 and 1), nor for nothing (2147483648 read as
// -2147483648).
TEST_F(SimpleEntryTest, RecordsWithIdsPast32BitsAreListedPreviewedAndEdited) {
    ASSERT_TRUE(StoreWithId(DataFile(), bookId_, 1, L"张甲，张父长子"));
    ASSERT_TRUE(StoreWithId(DataFile(), bookId_, 2147483648LL, L"王乙，王父长子"));
    ASSERT_TRUE(StoreWithId(DataFile(), bookId_, 4294967297LL, L"李丙，李父长子"));
    ASSERT_TRUE(Launch());
    EXPECT_EQ(ListBoxItems(dialog_, IDC_SIMPLE_RECENT), (std::vector<std::wstring>{L"张甲", L"王乙", L"李丙"}));
    EXPECT_EQ(ListIds(dialog_, IDC_SIMPLE_RECENT), (std::vector<long long>{1, 2147483648LL, 4294967297LL}));
    HWND list = GetDlgItem(dialog_, IDC_SIMPLE_RECENT);
    for (int index : {1, 2}) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        PostCommand(dialog_, IDC_SIMPLE_RECENT, LBN_SELCHANGE);
        const std::wstring expected = index == 1 ? L"王乙，王父长子" : L"李丙，李父长子";
        EXPECT_TRUE(WaitUntil([&] { return GetText(dialog_, IDC_SIMPLE_PREVIEW) == expected; }, 5000))
            << Utf8(GetText(dialog_, IDC_SIMPLE_PREVIEW).c_str());
    }

    // 修改... opens 李丙 and writes him, not 张甲.
    Click(dialog_, IDC_SIMPLE_EDIT);
    HWND edit = WaitForDialog(pid_, L"修改谱文", IDC_EDIT_TEXT_TEXT);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetText(edit, IDC_EDIT_TEXT_TEXT), L"李丙，李父长子");
    SetText(edit, IDC_EDIT_TEXT_TEXT, L"李丙，李父次子");
    Click(edit, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }));
    ASSERT_TRUE(WaitUntil([&] { return GetText(dialog_, IDC_SIMPLE_PREVIEW) == L"李丙，李父次子"; }));
    EXPECT_EQ(ListIds(dialog_, IDC_SIMPLE_RECENT), (std::vector<long long>{1, 2147483648LL, 4294967297LL}));

    // 全部显示 reads them the same way.
    Click(dialog_, IDC_SIMPLE_SHOW_ALL);
    ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(dialog_, IDC_SIMPLE_SHOW_ALL); }));
    EXPECT_EQ(ListIds(dialog_, IDC_SIMPLE_RECENT), (std::vector<long long>{1, 2147483648LL, 4294967297LL}));

    Type(L"赵丁，赵父长子");
    EXPECT_EQ(kIdLimitRefusal, MessageAfter(IDOK));
    EXPECT_EQ(MessageAfter(IDCANCEL, IDYES), kGiveUp);
    DWORD code = 0;
    EXPECT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &code));
    const std::vector<Person> people = People(DataFile());
    ASSERT_EQ(people.size(), 3u);
    EXPECT_EQ(people[0].text, L"张甲，张父长子");
    EXPECT_EQ(people[1].text, L"王乙，王父长子");
    EXPECT_EQ(people[2].id, 4294967297LL);
    EXPECT_EQ(people[2].text, L"李丙，李父次子");
}

// Damage where new records go (the last page of the volume's records, or
// the page above it, here the root) fails every add: the message says why,
// what was typed stays, and the file is as it was.
TEST_F(SimpleEntryTest, AnAddWhereNewRecordsGoSaysTheFileIsDamagedThere) {
    const struct {
        const char* name;
        bool root;
    } cases[] = {{"the last leaf", false}, {"the root above it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(DataFile().c_str()));
        ASSERT_TRUE(appfixture::MakeDataFile(DataFile(), kOwner, 1, nullptr, appfixture::ProgramModes(run_.ExePath())));
        bookId_ = appfixture::AddVolume(DataFile(), kVolume);
        ASSERT_TRUE(appfixture::AddFamily(DataFile(), kVolume, static_cast<int>(bookId_), 300, 12, false));
        const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(DataFile(), kVolume);
        ASSERT_GE(leaves.size(), 10u);
        const unsigned page = c.root ? appfixture::RootPage(DataFile(), kVolume) : leaves.back();
        ASSERT_TRUE(appfixture::PutStoredPage(DataFile(), page, appfixture::DamagedPage()));
        const std::vector<unsigned char> before = appfixture::FileBytes(DataFile());

        ASSERT_TRUE(Launch());
        EXPECT_EQ(0u, OpeningWarning().find(L"数据文件已损坏，部分谱文未能读出。"));
        const std::vector<std::wstring> listed = ListBoxItems(dialog_, IDC_SIMPLE_RECENT);
        Type(L"张三，李四长子");
        SetText(dialog_, IDC_SIMPLE_NOTES, L"迁居江西");
        EXPECT_EQ(kAddOnDamage, MessageAfter(IDOK));
        EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_TEXT), L"张三，李四长子");
        EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_NOTES), L"迁居江西");
        EXPECT_EQ(listed, ListBoxItems(dialog_, IDC_SIMPLE_RECENT));
        EXPECT_EQ(MessageAfter(IDCANCEL, IDYES), kGiveUp);
        DWORD code = 0;
        EXPECT_TRUE(run_.WaitForExit(pid_, kTimeoutMs, &code));
        EXPECT_TRUE(before == appfixture::FileBytes(DataFile())) << "the failed add changed the file";
    }
}

// The data file is checked as the dialog opens: damage anywhere in it, here
// in a volume the dialog never reads, is said once the dialog shows, and the
// dialog goes on taking persons.
TEST_F(SimpleEntryTest, ADamagedDataFileIsSaidSoWhenTheDialogOpens) {
    const std::wstring otherVolume = L"第二卷";
    ASSERT_NE(appfixture::AddVolume(DataFile(), otherVolume), 0u);
    ASSERT_NE(appfixture::AddRecord(DataFile(), kVolume, L"张甲，张父长子", static_cast<int>(bookId_), -1, -1, L""), 0);

    ASSERT_TRUE(Launch());
    EXPECT_EQ(OpeningWarning(), L"");
    ASSERT_TRUE(CloseAndExit());

    ASSERT_TRUE(appfixture::PutStoredPage(DataFile(), appfixture::RootPage(DataFile(), otherVolume),
                                          appfixture::DamagedPage()));
    ASSERT_TRUE(Launch());
    EXPECT_EQ(OpeningWarning(),
              L"数据文件已损坏，部分谱文未能读出。\n\n本分卷的 1\u00A0条谱文都已读出，损坏处在数据文件的其它部分。");
    Type(L"张乙，张父次子");
    ASSERT_TRUE(AddAndWait(2));
    ASSERT_TRUE(CloseAndExit());
}

// 300 persons entered one after another, one page of their records
// overwritten the way a bad sector leaves it: one in the middle, or the last
// one, which holds the newest records. Every record off the page is listed,
// the warning says which could not be read, and opening leaves the file as
// it was.
TEST_F(SimpleEntryTest, ADamagedPageHidesOnlyTheRecordsOnIt) {
    const int kPersons = 300;
    const struct {
        const char* name;
        bool lastPage;
    } cases[] = {{"a page in the middle", false}, {"the last page", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DeleteFileW(DataFile().c_str()));
        ASSERT_TRUE(appfixture::MakeDataFile(DataFile(), kOwner, 1, nullptr, appfixture::ProgramModes(run_.ExePath())));
        bookId_ = appfixture::AddVolume(DataFile(), kVolume);
        ASSERT_TRUE(appfixture::AddFamily(DataFile(), kVolume, static_cast<int>(bookId_), kPersons, 12, false));
        const std::vector<unsigned> leaves = appfixture::VolumeLeafPages(DataFile(), kVolume);
        ASSERT_GE(leaves.size(), 10u);
        const unsigned page = c.lastPage ? leaves.back() : leaves[leaves.size() / 2];
        const std::vector<long long> ids = appfixture::LeafPageIds(DataFile(), page);
        ASSERT_FALSE(ids.empty());
        const int first = static_cast<int>(ids.front()), last = static_cast<int>(ids.back());
        ASSERT_EQ(c.lastPage, last == kPersons);
        ASSERT_TRUE(appfixture::PutStoredPage(DataFile(), page, appfixture::DamagedPage()));
        const std::vector<unsigned char> before = appfixture::FileBytes(DataFile());

        std::vector<std::wstring> readable;
        std::vector<LRESULT> readableIds;
        for (int n = 1; n <= kPersons; ++n) {
            if (n >= first && n <= last) continue;
            readable.push_back(appfixture::FamilyName(n));
            readableIds.push_back(n);
        }
        const int lost = last - first + 1;
        std::wstring expected = L"数据文件已损坏，部分谱文未能读出。\n\n本分卷编号 " + std::to_wstring(first);
        if (lost > 1) expected += L" 至 " + std::to_wstring(last);
        expected += L" 的谱文未能读出";
        if (lost > 1) expected += L"（至多 " + std::to_wstring(lost) + L"\u00A0条）";
        expected += std::wstring(lost > 1 ? L"。\n这些谱文的编号在“" : L"。\n这条谱文的编号在“") +
                    appfixture::FamilyName(first - 1) +
                    (c.lastPage ? L"”之后。" : L"”与“" + appfixture::FamilyName(last + 1) + L"”之间。") + L"\n\n其余 " +
                    std::to_wstring(readable.size()) + L"\u00A0条谱文都已读出，\n按“全部显示”即可全部列出。";

        ASSERT_TRUE(Launch());
        const std::wstring warning = OpeningWarning(c.lastPage ? L"simple-entry-damaged-last-page" : nullptr);
        EXPECT_EQ(expected, warning) << Utf8(warning.c_str());
        EXPECT_EQ(std::vector<std::wstring>(readable.end() - 3, readable.end()), ListBoxItems(dialog_, IDC_SIMPLE_RECENT))
            << "the newest three records that can be read";
        Click(dialog_, IDC_SIMPLE_SHOW_ALL);
        ASSERT_TRUE(WaitUntil([&] { return ListBoxItems(dialog_, IDC_SIMPLE_RECENT).size() == readable.size(); }));
        EXPECT_EQ(readable, ListBoxItems(dialog_, IDC_SIMPLE_RECENT));
        std::vector<LRESULT> listed;
        HWND list = GetDlgItem(dialog_, IDC_SIMPLE_RECENT);
        for (size_t i = 0; i < readable.size(); ++i) listed.push_back(SendMessageW(list, LB_GETITEMDATA, i, 0));
        EXPECT_EQ(readableIds, listed);
        ASSERT_TRUE(CloseAndExit());
        EXPECT_TRUE(before == appfixture::FileBytes(DataFile())) << "opening the volume and closing it changed the file";
    }
}

TEST_F(SimpleEntryTest, ErrorSpansShowRedOnScreen) {
    ASSERT_TRUE(Launch());
    Type(L"张三，李四长子，字子明，生子二/甲/，养子一/乙/，养子一/丙/");
    SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::wstring shots = testsupport::ProgramFolder() + L"screenshots\\";
    CreateDirectoryW(shots.c_str(), nullptr);
    int red = 0, black = 0;
    WaitUntil([&] {
        const Pixels pixels = Screenshot(Editor(), shots + L"simple-entry-editor.bmp");
        red = black = 0;
        for (size_t i = 0; i + 2 < pixels.bgr.size(); i += 3) {
            const unsigned char b = pixels.bgr[i], g = pixels.bgr[i + 1], r = pixels.bgr[i + 2];
            if (r > 200 && g < 60 && b < 60) ++red;
            if (r < 40 && g < 40 && b < 40) ++black;
        }
        return red > 50 && black > 50;
    }, 5000);
    // The picture is kept for a person to look at.
    Screenshot(dialog_, shots + L"simple-entry.bmp");
    EXPECT_GT(red, 50) << "the red 生子 and the struck-out second 养子 list";
    EXPECT_GT(black, 50) << "the rest of the text";
}

class SimpleEntryLaopuTest : public SimpleEntryTest {
protected:
    SimpleEntryLaopuTest() : SimpleEntryTest(L"zupu_simple_laopu.exe") {}
};

TEST_F(SimpleEntryLaopuTest, EveryPersonBelongsToALineage) {
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(ComboItems(dialog_, IDC_SIMPLE_LINEAGE).empty());
    Type(L"张三，李四长子");
    EXPECT_EQ(MessageAfter(IDOK), L"请先依照老谱添加世系信息！");
    EXPECT_EQ(MessageAfter(IDC_SIMPLE_ADD_BROKEN), L"请先依照老谱添加世系信息！");
    EXPECT_TRUE(People(DataFile()).empty());

    Click(dialog_, IDC_SIMPLE_ADD_LINEAGE);
    HWND lineage = WaitForDialog(pid_, L"添加世系信息", IDC_LINEAGE_NAME);
    ASSERT_NE(lineage, nullptr);
    SetText(lineage, IDC_LINEAGE_NAME, L"长房世系");
    SetText(lineage, IDC_LINEAGE_SIDE_TITLE, L"长房");
    Click(lineage, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(lineage); }));
    EXPECT_EQ(ComboItems(dialog_, IDC_SIMPLE_LINEAGE), std::vector<std::wstring>{L"长房世系"});
    EXPECT_EQ(ComboSelection(dialog_, IDC_SIMPLE_LINEAGE), 0);
    const std::vector<appfixture::Lineage> lineages = appfixture::Lineages(DataFile());
    ASSERT_EQ(lineages.size(), 1u);

    ASSERT_TRUE(AddAndWait(1));
    EXPECT_EQ(People(DataFile())[0].lineage, lineages[0].id);
}

TEST_F(SimpleEntryLaopuTest, StoredLineagesAreOfferedTheLastOneChosen) {
    const int first = appfixture::AddLineage(DataFile(), bookId_, 0, L"长房世系");
    const int second = appfixture::AddLineage(DataFile(), bookId_, 0, L"二房世系");
    ASSERT_NE(first, 0);
    ASSERT_TRUE(Launch());
    EXPECT_EQ(ComboItems(dialog_, IDC_SIMPLE_LINEAGE), (std::vector<std::wstring>{L"长房世系", L"二房世系"}));
    EXPECT_EQ(ComboSelection(dialog_, IDC_SIMPLE_LINEAGE), 1);
    Type(L"张三，李四长子");
    ASSERT_TRUE(AddAndWait(1));
    EXPECT_EQ(People(DataFile())[0].lineage, second);
    // The picture of the old-book template is kept for a person to look at.
    SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::wstring shots = testsupport::ProgramFolder() + L"screenshots\\";
    CreateDirectoryW(shots.c_str(), nullptr);
    EXPECT_EQ(GetText(dialog_, IDC_SIMPLE_PREVIEW), L"张三，李四长子");
    // The preview, read-only, on the pale yellow of the list.
    EXPECT_TRUE(WaitUntil([&] {
        const Pixels preview = Screenshot(GetDlgItem(dialog_, IDC_SIMPLE_PREVIEW), shots + L"simple-entry-preview.bmp");
        if (preview.width < 10 || preview.height < 10) return false;
        const unsigned char* p = preview.At(preview.width / 2, preview.height - 6);
        return p[0] == 0xE1 && p[1] == 0xFF && p[2] == 0xFF;
    }, 5000));
    EXPECT_GT(Screenshot(dialog_, shots + L"simple-entry-laopu.bmp").width, 0);

    SelectComboItem(dialog_, IDC_SIMPLE_LINEAGE, 0);
    Type(L"张四，李四次子");
    ASSERT_TRUE(AddAndWait(2));
    EXPECT_EQ(People(DataFile())[1].lineage, first);
}

}  // namespace
