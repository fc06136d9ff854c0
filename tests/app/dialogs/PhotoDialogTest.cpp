// The photo dialog on real windows: files chosen through the real open dialog,
// the slots read back from the screen (each placeholder picture has its own
// background colour, each test photo is one flat colour) and the owner's
// buffers checked after OK or Cancel.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/GuiDriver.h"
#include "app/InProcessDialog.h"
#include "app/dialogs/PhotoDialog.h"
#include "foundation/ByteBuffer.h"
#include "image/Dib.h"
#include "image/ImageFixtures.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

using namespace guidriver;
using fixtures::Bytes;

// Backgrounds of the placeholder pictures (resources/make-photo-placeholders.sh).
const COLORREF kEmptyShown = RGB(0xE4, 0xE4, 0xE4);
const COLORREF kKeptShown = RGB(0xFB, 0xF1, 0xD0);
const COLORREF kTwoInchShown = RGB(0xDC, 0xE7, 0xF3);
const COLORREF kUnreadableShown = RGB(0xF6, 0xE3, 0xE1);

// Each pair of these colours differs by at least 100 in one channel (red and ochre: 40 against 140
// in green), far above the tolerance of 16 used for photos. A changed colour has to keep that
// distance, or one photo could pass for another.
const COLORREF kRed = RGB(200, 40, 40);
const COLORREF kGreen = RGB(40, 170, 60);
const COLORREF kBlue = RGB(40, 60, 190);
const COLORREF kOchre = RGB(190, 140, 40);

// Compared whole with the text read from the message box, so the line breaks and the blank line
// count as much as the words.
const wchar_t kTwoInchRefused[] =
    L"您指定的图片宽度比高度大，系统认识别为二寸相片！\n\n"
    L"当使用了二寸相片时，系统只允许使用一张相片，但是您在己经设\n"
    L"置或保留了一幅一寸相片，因此这张二寸相片不能使用！";

// Rows follow each other with no padding, three bytes a pixel in the order red, green, blue: 50 x
// 70 gives 10500 bytes. The JPEG and PNG specs take this layout; FlatBmp needs another one and
// builds its own.
Bytes FlatRgb(int width, int height, COLORREF colour) {
    Bytes rgb;
    for (int i = 0; i < width * height; ++i) {
        rgb.push_back(GetRValue(colour));
        rgb.push_back(GetGValue(colour));
        rgb.push_back(GetBValue(colour));
    }
    return rgb;
}

Bytes FlatJpeg(int width, int height, COLORREF colour, int quality = 90) {
    fixtures::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels = FlatRgb(width, height, colour);
    spec.quality = quality;
    return fixtures::MakeJpeg(spec);
}

// A BMP stores blue first and pads each row to a multiple of four bytes, so 50 pixels take 152
// bytes, not 150. Offsets therefore go by the stride. The order of the rows does not matter here,
// since they are all alike.
Bytes FlatBmp(int width, int height, COLORREF colour) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    const int stride = fixtures::BmpStride(width, 24);
    spec.pixels.assign(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &spec.pixels[static_cast<size_t>(y) * stride + x * 3];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
    return fixtures::MakeBmp(spec);
}

Bytes FlatPng(int width, int height, COLORREF colour) {
    fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = 2;  // RGB
    spec.rows = FlatRgb(width, height, colour);
    return fixtures::MakePng(spec);
}

Bytes FlatGif(int width, int height, COLORREF colour) {
    // RGBTRIPLE lists its fields as blue, green, red, hence the reversed order. Every pixel index
    // is 0 and so picks this entry; the second one only fills up the two-colour palette.
    RGBTRIPLE entry = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    return fixtures::MakeGif(width, height, {entry, RGBTRIPLE()}, Bytes(static_cast<size_t>(width) * height, 0));
}

Bytes Stored(const ByteBuffer& buffer) {
    return Bytes(buffer.data, buffer.data + buffer.size);
}

void Fill(ByteBuffer& buffer, const Bytes& bytes) {
    buffer.Assign(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Each channel is compared on its own, limits included. The byte values become int before the
// subtraction, so a negative difference does not wrap round. CLR_INVALID reads as 255, 255, 255
// and is near none of the colours the tests look for.
bool Near(COLORREF a, COLORREF b, int tolerance = 16) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Meant for the colour a test expects, which is one of the constants exactly. A colour read from
// the screen may be slightly off and would need Near.
bool IsPlaceholder(COLORREF colour) {
    return colour == kEmptyShown || colour == kKeptShown || colour == kTwoInchShown || colour == kUnreadableShown;
}

// The colour the slot shows, read from the screen: for a placeholder at a
// point on its background (away from the figure and the caption), for a
// photo at the slot's centre (a two-inch photo leaves the slot's top and
// bottom free).
COLORREF ShownColour(HWND dialog, int pictureId, bool placeholder) {
    Pixels pixels = Screenshot(GetDlgItem(dialog, pictureId), L"");
    // A slot this small gives no usable point. From 8 pixels on, both divisions for the
    // placeholder point give at least 1, which keeps it off the outermost row and column.
    if (pixels.width < 8 || pixels.height < 8) return CLR_INVALID;
    const unsigned char* p = placeholder ? pixels.At(pixels.width / 8, pixels.height / 7)
                                         : pixels.At(pixels.width / 2, pixels.height / 2);
    // The screenshot holds blue, green, red for each pixel, so the bytes are swapped into a
    // COLORREF.
    return RGB(p[2], p[1], p[0]);
}

// Waits until the slot shows the colour (the first paint may come later).
// The placeholders' pale backgrounds lie close together and are drawn
// exactly; a photo's colour has passed through JPEG.
bool Shows(HWND dialog, int pictureId, COLORREF colour) {
    const bool placeholder = IsPlaceholder(colour);
    // With 16 the grey of an empty slot would pass for the two-inch background: 228, 228, 228
    // against 220, 231, 243 differ by only 8, 3 and 15. A tolerance of 2 tells all four
    // placeholders apart.
    const int tolerance = placeholder ? 2 : 16;
    // Takes a new screenshot on each try, so callers also use it to wait until the dialog has
    // handled a click or a chosen file. False means that the colour did not appear in time.
    return WaitUntil([&] { return Near(ShownColour(dialog, pictureId, placeholder), colour, tolerance); }, 5000);
}

// How far the photo's colour runs through the slot's centre, across and down,
// and the size of the slot on the screen.
struct Extent {
    int width = 0;
    int height = 0;
    int slotWidth = 0;
    int slotHeight = 0;
};

// Takes one screenshot without waiting, so Shows must have succeeded before. It counts the
// matching pixels on the middle row and the middle column; the two counts give the photo's size
// only because the photo is one flat colour and centred in the slot.
Extent ShownExtent(HWND dialog, int pictureId, COLORREF colour) {
    Pixels pixels = Screenshot(GetDlgItem(dialog, pictureId), L"");
    Extent extent;
    extent.slotWidth = pixels.width;
    extent.slotHeight = pixels.height;
    auto is = [&](int x, int y) {
        const unsigned char* p = pixels.At(x, y);
        return Near(RGB(p[2], p[1], p[0]), colour);
    };
    for (int x = 0; x < pixels.width; ++x) extent.width += is(x, pixels.height / 2);
    for (int y = 0; y < pixels.height; ++y) extent.height += is(pixels.width / 2, y);
    return extent;
}

// The stored JPEG decoded: its size and the colour at its centre.
struct StoredPhoto {
    bool jpeg = false;
    int width = 0;
    int height = 0;
    COLORREF centre = CLR_INVALID;
};

// An empty or undecodable buffer returns the default values (no JPEG, 0 x 0, CLR_INVALID), so the
// caller's checks fail with readable numbers.
StoredPhoto Decode(const ByteBuffer& buffer) {
    StoredPhoto photo;
    Dib image;
    if (buffer.size == 0 || !image.LoadFromMemory(buffer.data, buffer.size)) return photo;
    // Taken from the stored bytes themselves, because a picture that decodes could still be in
    // another format.
    photo.jpeg = Dib::DetectFormat(buffer.data, buffer.size) == ImageFormatJpeg;
    photo.width = image.Width();
    photo.height = image.Height();
    const BYTE* p = image.PixelAddress24(image.Width() / 2, image.Height() / 2);
    if (p) photo.centre = RGB(p[2], p[1], p[0]);
    return photo;
}

class PhotoDialogTest : public inprocess::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process number keeps test programs running at the same time out of each other's
        // files. Tests within one process use the same folder name one after the other, which
        // works because TearDown removes the folder each time.
        folder_ = std::wstring(temp) + L"photo-dialog-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        // The files go first: RemoveDirectoryW removes only an empty folder. A test that writes
        // into the folder without going through File would leave it behind.
        for (const std::wstring& file : files_) DeleteFileW(file.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // Writes the file and notes its path for TearDown. A failed write is reported but does not end
    // the test, since a fatal assertion cannot be used in a function that returns a value.
    std::wstring File(const std::wstring& name, const Bytes& bytes) {
        const std::wstring path = folder_ + name;
        EXPECT_TRUE(fixtures::WriteFileBytes(path, bytes));
        files_.push_back(path);
        return path;
    }

    // Runs the dialog on the two buffers; the driver gets the dialog's window.
    int Run(ByteBuffer& first, ByteBuffer& second, const std::function<void(DWORD, HWND)>& driver) {
        PhotoDialog photos(first, second);
        return RunDriven(photos, IDD_PHOTO, 0, [&](DWORD self) {
            HWND dialog = WaitForDialog(self, L"设置谱文相片", IDC_PHOTO_PICTURE1);
            // Without a dialog the driver does not run, and the caller's flags keep their starting
            // values. The tests set these to the opposite of what they expect, so a dialog that
            // never came up fails the checks instead of passing them.
            if (!dialog) return;
            driver(self, dialog);
        });
    }

    // Presses a slot's 设 button and chooses the file in the open dialog.
    static bool LoadInto(DWORD self, HWND dialog, int loadButton, const std::wstring& path) {
        // True says that the file was chosen, not that the photo dialog accepted it. Callers then
        // wait for the result themselves, with Shows for a picture or WaitForMessageBox for a
        // refusal.
        Click(dialog, loadButton);
        return ChooseFileInOpenDialog(self, path);
    }

    static void PressOk(HWND dialog) {
        Click(dialog, IDOK);
        // The click alone does not show that the dialog has finished; the driver goes on only when
        // the window is gone. The buffers are checked later still, after Run has returned.
        WaitUntil([&] { return !IsWindow(dialog); });
    }

    std::wstring folder_;
    std::vector<std::wstring> files_;
};

TEST_F(PhotoDialogTest, PhotoFilesOfEveryFormatAreStoredAsJpeg) {
    struct FormatCase {
        const wchar_t* name;
        Bytes bytes;
        COLORREF colour;
    };
    const FormatCase cases[] = {
        {L"照片.bmp", FlatBmp(50, 70, kRed), kRed},
        {L"照片.jpg", FlatJpeg(50, 70, kGreen), kGreen},
        {L"照片.png", FlatPng(50, 70, kBlue), kBlue},
        // GIF goes through the system's picture loader.
        {L"照片.gif", FlatGif(50, 70, kOchre), kOchre},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        const std::wstring path = File(c.name, c.bytes);
        ByteBuffer first, second;
        // keepEnabled starts as true because the test expects false: a slot that holds a photo
        // offers Clear but not Keep.
        bool shown = false, clearEnabled = false, keepEnabled = true;
        int result = Run(first, second, [&](DWORD self, HWND dialog) {
            if (!LoadInto(self, dialog, IDC_PHOTO_LOAD1, path)) return;
            shown = Shows(dialog, IDC_PHOTO_PICTURE1, c.colour);
            clearEnabled = IsEnabled(dialog, IDC_PHOTO_CLEAR1);
            keepEnabled = IsEnabled(dialog, IDC_PHOTO_KEEP1);
            PressOk(dialog);
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(clearEnabled);
        EXPECT_FALSE(keepEnabled);
        EXPECT_EQ(IDOK, result);
        // Size and colour are read from what OK wrote into the buffer, so they cover the
        // conversion. The 50 x 70 must come back unscaled, and the colour only nearly, as JPEG is
        // lossy.
        StoredPhoto stored = Decode(first);
        EXPECT_TRUE(stored.jpeg);
        EXPECT_EQ(50, stored.width);
        EXPECT_EQ(70, stored.height);
        EXPECT_TRUE(Near(c.colour, stored.centre)) << std::hex << stored.centre;
        EXPECT_EQ(0u, second.size);
    }
}

TEST_F(PhotoDialogTest, UntouchedSlotsKeepTheirStoredBytes) {
    // Quality 95 differs from the dialog's own 75, so a re-encoding shows.
    const Bytes portrait = FlatJpeg(40, 56, kGreen, 95);
    // Wider than high, which is what makes the dialog treat a photo as a two-inch one. The
    // portrait of 40 x 56 counts as one-inch.
    const Bytes landscape = FlatJpeg(80, 56, kBlue, 95);
    const Bytes kept = {0x01};
    // Starts with the JPEG markers FF D8 FF E0 but goes on with plain text, so the format is
    // recognisable while the picture cannot be decoded.
    const Bytes damaged = {0xFF, 0xD8, 0xFF, 0xE0, 'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'};
    struct StoredCase {
        const char* name;
        Bytes first;
        Bytes second;
        COLORREF shown1;
        COLORREF shown2;
    };
    const StoredCase cases[] = {
        {"photo and kept position", portrait, kept, kGreen, kKeptShown},
        // The stored photo cannot be shown, but it is still the user's photo.
        {"damaged photo", damaged, Bytes(), kUnreadableShown, kEmptyShown},
        {"damaged second photo", Bytes(), damaged, kEmptyShown, kUnreadableShown},
        // A second photo beside a two-inch one is shown, not locked away.
        {"two-inch photo with a second photo", landscape, portrait, kBlue, kGreen},
        {"second two-inch photo with a kept first slot", kept, landscape, kKeptShown, kBlue},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer first, second;
        Fill(first, c.first);
        Fill(second, c.second);
        bool shown1 = false, shown2 = false;
        int result = Run(first, second, [&](DWORD, HWND dialog) {
            shown1 = Shows(dialog, IDC_PHOTO_PICTURE1, c.shown1);
            shown2 = Shows(dialog, IDC_PHOTO_PICTURE2, c.shown2);
            PressOk(dialog);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_TRUE(shown1);
        EXPECT_TRUE(shown2);
        // Byte for byte, not by decoded picture: OK on an untouched slot must give back exactly
        // what was stored, including bytes that cannot be decoded and the single byte of a kept
        // position.
        EXPECT_EQ(c.first, Stored(first));
        EXPECT_EQ(c.second, Stored(second));
    }
}

TEST_F(PhotoDialogTest, DamagedStoredPhotoIsDeletedOnlyWhenCleared) {
    // A GIF signature with only three bytes after it, too short even for the 13 bytes of header
    // and screen description that a GIF begins with.
    const Bytes damaged = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    ByteBuffer first, second;
    Fill(first, damaged);
    bool loadEnabled = false, clearEnabled = false, keepEnabled = true, keepAfterClear = false;
    bool unreadableShown = false, emptyAfterClear = false;
    int result = Run(first, second, [&](DWORD, HWND dialog) {
        unreadableShown = Shows(dialog, IDC_PHOTO_PICTURE1, kUnreadableShown);
        loadEnabled = IsEnabled(dialog, IDC_PHOTO_LOAD1);
        clearEnabled = IsEnabled(dialog, IDC_PHOTO_CLEAR1);
        keepEnabled = IsEnabled(dialog, IDC_PHOTO_KEEP1);
        Click(dialog, IDC_PHOTO_CLEAR1);
        // The Keep button is read only after Clear has gone grey. Read straight after the click,
        // it could still show the state from before.
        WaitUntil([&] { return !IsEnabled(dialog, IDC_PHOTO_CLEAR1); });
        keepAfterClear = IsEnabled(dialog, IDC_PHOTO_KEEP1);
        emptyAfterClear = Shows(dialog, IDC_PHOTO_PICTURE1, kEmptyShown);
        PressOk(dialog);
    });
    EXPECT_TRUE(unreadableShown);
    EXPECT_TRUE(emptyAfterClear);
    EXPECT_TRUE(loadEnabled);
    EXPECT_TRUE(clearEnabled);
    EXPECT_FALSE(keepEnabled);
    EXPECT_TRUE(keepAfterClear);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0u, first.size);
}

TEST_F(PhotoDialogTest, TwoInchPhotoLocksTheOtherSlotUntilCleared) {
    const Bytes landscape = FlatJpeg(80, 56, kBlue, 95);
    ByteBuffer first, second;
    Fill(first, landscape);
    bool locked = false, lockedButtons = true, unlocked = false;
    bool loadAfter = false, keepAfter = false, clearAfter = true;
    int result = Run(first, second, [&](DWORD, HWND dialog) {
        locked = Shows(dialog, IDC_PHOTO_PICTURE2, kTwoInchShown);
        // One flag stands for three buttons: a single one left enabled makes it true and fails the
        // test. It starts as true, so a driver that did not run fails as well.
        lockedButtons = IsEnabled(dialog, IDC_PHOTO_LOAD2) || IsEnabled(dialog, IDC_PHOTO_CLEAR2) ||
                        IsEnabled(dialog, IDC_PHOTO_KEEP2);
        Click(dialog, IDC_PHOTO_CLEAR1);
        // Waiting for the second slot's picture makes sure that the click on the first slot's
        // Clear has been handled before the buttons are read. Clear of the second slot stays off,
        // as there is nothing in it to clear.
        unlocked = Shows(dialog, IDC_PHOTO_PICTURE2, kEmptyShown);
        loadAfter = IsEnabled(dialog, IDC_PHOTO_LOAD2);
        keepAfter = IsEnabled(dialog, IDC_PHOTO_KEEP2);
        clearAfter = IsEnabled(dialog, IDC_PHOTO_CLEAR2);
        // Cancel: the cleared photo stays stored.
        Click(dialog, IDCANCEL);
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    EXPECT_TRUE(locked);
    EXPECT_FALSE(lockedButtons);
    EXPECT_TRUE(unlocked);
    EXPECT_TRUE(loadAfter);
    EXPECT_TRUE(keepAfter);
    EXPECT_FALSE(clearAfter);
    EXPECT_EQ(IDCANCEL, result);
    // The dialog had already shown the first slot as cleared, so equal bytes here prove that it
    // changes the owner's buffers on OK and not on the click.
    EXPECT_EQ(landscape, Stored(first));
    EXPECT_EQ(0u, second.size);
}

TEST_F(PhotoDialogTest, PortraitReplacingATwoInchPhotoFreesTheOtherSlot) {
    const std::wstring wide = File(L"二寸.jpg", FlatJpeg(90, 60, kBlue));
    const std::wstring tall = File(L"一寸.bmp", FlatBmp(30, 42, kRed));
    ByteBuffer first, second;
    bool locked = false, unlocked = false, loadAfter = false;
    int result = Run(first, second, [&](DWORD self, HWND dialog) {
        if (!LoadInto(self, dialog, IDC_PHOTO_LOAD1, wide)) return;
        locked = Shows(dialog, IDC_PHOTO_PICTURE2, kTwoInchShown) && !IsEnabled(dialog, IDC_PHOTO_LOAD2);
        // The portrait is loaded straight over the two-inch photo, without Clear in between. The
        // lock on the second slot has to follow the new photo's shape: 90 x 60 locks it, 30 x 42
        // frees it.
        if (!LoadInto(self, dialog, IDC_PHOTO_LOAD1, tall)) return;
        unlocked = Shows(dialog, IDC_PHOTO_PICTURE2, kEmptyShown);
        loadAfter = IsEnabled(dialog, IDC_PHOTO_LOAD2) && IsEnabled(dialog, IDC_PHOTO_KEEP2);
        PressOk(dialog);
    });
    EXPECT_TRUE(locked);
    EXPECT_TRUE(unlocked);
    EXPECT_TRUE(loadAfter);
    EXPECT_EQ(IDOK, result);
    StoredPhoto stored = Decode(first);
    EXPECT_EQ(30, stored.width);
    EXPECT_EQ(42, stored.height);
    EXPECT_TRUE(Near(kRed, stored.centre));
}

// The refusal speaks of a photo set or a position kept in the other slot: the
// slot shows which, also when its stored photo cannot be decoded.
TEST_F(PhotoDialogTest, TwoInchPhotoIsRefusedBesideAKeptPositionOrAStoredPhoto) {
    const std::wstring wide = File(L"二寸.png", FlatPng(90, 60, kBlue));
    struct OccupiedCase {
        const char* name;
        Bytes first;
        COLORREF shown;
        bool keepChecked;
        bool loadEnabled;
    };
    // The first case has Keep checked and Load off, the second the reverse. The second case's
    // bytes are a JPEG cut short: its first segment gives a length of 16, which leaves 14 bytes
    // after the length field, but only 7 follow.
    const OccupiedCase cases[] = {
        {"kept position", Bytes{0x01}, kKeptShown, true, false},
        {"photo that cannot be decoded", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1},
         kUnreadableShown, false, true},
    };
    for (const OccupiedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer first, second;
        Fill(first, c.first);
        // Both button flags start as the opposite of the case's expected value, since that value
        // differs between the cases.
        bool shown = false, keepChecked = !c.keepChecked, loadEnabled = !c.loadEnabled, stillEmpty = false;
        std::wstring message;
        int result = Run(first, second, [&](DWORD self, HWND dialog) {
            shown = Shows(dialog, IDC_PHOTO_PICTURE1, c.shown);
            keepChecked = SendMessageW(GetDlgItem(dialog, IDC_PHOTO_KEEP1), BM_GETCHECK, 0, 0) == BST_CHECKED;
            loadEnabled = IsEnabled(dialog, IDC_PHOTO_LOAD1);
            if (!LoadInto(self, dialog, IDC_PHOTO_LOAD2, wide)) return;
            HWND box = WaitForMessageBox(self, inprocess::AppName());
            if (!box) return;
            message = MessageBoxText(box);
            AnswerMessageBox(box, IDOK);
            // The refused photo must leave no trace: the slot still shows the empty picture and
            // has nothing to clear. OK then follows instead of Cancel, so the buffers show that
            // nothing was stored either.
            stillEmpty = Shows(dialog, IDC_PHOTO_PICTURE2, kEmptyShown) && !IsEnabled(dialog, IDC_PHOTO_CLEAR2);
            PressOk(dialog);
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(c.keepChecked, keepChecked);
        EXPECT_EQ(c.loadEnabled, loadEnabled);
        EXPECT_EQ(kTwoInchRefused, message);
        EXPECT_TRUE(stillEmpty);
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.first, Stored(first));
        EXPECT_EQ(0u, second.size);
    }
}

// A one-inch photo fills the slot, which has its proportions; a two-inch
// (landscape) photo keeps its own, fitted into the slot.
TEST_F(PhotoDialogTest, PhotosAreShownInTheirOwnProportions) {
    struct ShapeCase {
        const wchar_t* name;
        Bytes bytes;
        int width;
        int height;
        COLORREF colour;
    };
    const ShapeCase cases[] = {
        {L"一寸.jpg", FlatJpeg(250, 350, kGreen), 250, 350, kGreen},
        {L"二寸.jpg", FlatJpeg(420, 300, kBlue), 420, 300, kBlue},
        {L"小二寸.bmp", FlatBmp(90, 60, kRed), 90, 60, kRed},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        const std::wstring path = File(c.name, c.bytes);
        ByteBuffer first, second;
        Extent extent;
        Run(first, second, [&](DWORD self, HWND dialog) {
            if (!LoadInto(self, dialog, IDC_PHOTO_LOAD1, path) || !Shows(dialog, IDC_PHOTO_PICTURE1, c.colour)) return;
            extent = ShownExtent(dialog, IDC_PHOTO_PICTURE1, c.colour);
            Click(dialog, IDCANCEL);
            WaitUntil([&] { return !IsWindow(dialog); });
        });
        // Stops the test when the photo never appeared. With an extent of 0 x 0 the proportion
        // check below would hold without having measured anything.
        ASSERT_GT(extent.height, 0);
        if (c.width <= c.height) {
            // All of the slot inside its 1-pixel edge.
            EXPECT_GE(extent.width, extent.slotWidth - 2);
            EXPECT_GE(extent.height, extent.slotHeight - 2);
        } else {
            // The height is worked out from the width seen: a 420 x 300 photo shown 140 pixels
            // wide should be 140 * 300 / 420 = 100 high. Two pixels are allowed for rounding and
            // the edge.
            EXPECT_NEAR(extent.width * c.height / c.width, extent.height, 2)
                << extent.width << " x " << extent.height;
            // Proves that the photo was not stretched to the slot. In a slot of 5 to 7, a 420 x
            // 300 photo across the full width takes about 51 percent of the height and a 90 x 60
            // one about 48, well below three quarters.
            EXPECT_LT(extent.height, extent.slotHeight * 3 / 4);
        }
    }
}

TEST_F(PhotoDialogTest, KeptPositionIsStoredAsOneByteAndShownAgain) {
    ByteBuffer first, second;
    bool keptShown = false, buttonsOff = false;
    int result = Run(first, second, [&](DWORD, HWND dialog) {
        Click(dialog, IDC_PHOTO_KEEP2);
        keptShown = Shows(dialog, IDC_PHOTO_PICTURE2, kKeptShown);
        buttonsOff = !IsEnabled(dialog, IDC_PHOTO_LOAD2) && !IsEnabled(dialog, IDC_PHOTO_CLEAR2);
        PressOk(dialog);
    });
    EXPECT_TRUE(keptShown);
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0u, first.size);
    EXPECT_EQ(Bytes{0x01}, Stored(second));

    // Unchecking gives the slot back as empty.
    bool shownAgain = false, emptyAgain = false;
    // Runs on the same two buffers, so the dialog starts from the byte that the first run stored.
    result = Run(first, second, [&](DWORD, HWND dialog) {
        shownAgain = Shows(dialog, IDC_PHOTO_PICTURE2, kKeptShown) &&
                     SendMessageW(GetDlgItem(dialog, IDC_PHOTO_KEEP2), BM_GETCHECK, 0, 0) == BST_CHECKED;
        Click(dialog, IDC_PHOTO_KEEP2);
        emptyAgain = Shows(dialog, IDC_PHOTO_PICTURE2, kEmptyShown) && IsEnabled(dialog, IDC_PHOTO_LOAD2);
        PressOk(dialog);
    });
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(emptyAgain);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0u, second.size);
}

TEST_F(PhotoDialogTest, FilesThatAreNoPhotosLeaveTheSlotAsItWas) {
    struct BadFileCase {
        const wchar_t* name;
        Bytes bytes;
        const wchar_t* message;
    };
    const wchar_t* const notLoaded = L"无法加载图像，可能您指定的不是图像文件！";
    // FlatBmp fills the same spec with 24-bit rows and leaves its depth alone, while BI_RLE8 is
    // defined for 8-bit bitmaps only: the header contradicts itself. The 1870 bytes are also fewer
    // than the 4800 that 40 x 40 pixels take uncompressed.
    fixtures::BmpSpec runLength24;
    runLength24.width = 40;
    runLength24.height = 40;
    runLength24.compression = BI_RLE8;
    runLength24.pixels.assign(1870, 0x33);
    const BadFileCase cases[] = {
        {L"说明.jpg", Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'}, notLoaded},
        // An empty file cannot be mapped.
        {L"空.bmp", Bytes(), L"无法加载图像文件！"},
        // Files that the system's picture loader took gigabytes and minutes
        // over, or crashed on, before the program's readers had the last word.
        {L"巨大.jpg", fixtures::JpegClaiming(60000, 60000), notLoaded},
        {L"巨大.bmp", fixtures::BmpClaiming(10001, 46341), notLoaded},
        {L"损坏.bmp", fixtures::MakeBmp(runLength24), notLoaded},
        {L"损坏.tif", [] {
             // A little-endian TIFF header whose first directory is said to start at 0xF0, which
             // is 240. The file is filled up to 238 bytes, so the directory lies beyond its end.
             Bytes tiff = {'I', 'I', 42, 0, 0xF0, 0, 0, 0};
             tiff.resize(238, 0x11);
             return tiff;
         }(),
         notLoaded},
        {L"巨大.gif", [] {
             Bytes gif = FlatGif(2, 2, kOchre);
             // Bytes 6 to 9 hold the width and height of the GIF's screen, low byte first, so 0x20
             // and 0x4E make 0x4E20. The rest stays the valid 2 x 2 picture: only the claimed size
             // is huge.
             gif[6] = gif[8] = 0x20;
             gif[7] = gif[9] = 0x4E;  // 20000 x 20000
             return gif;
         }(),
         notLoaded},
    };
    const Bytes photo = FlatJpeg(40, 56, kGreen, 95);
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        const std::wstring path = File(c.name, c.bytes);
        ByteBuffer first, second;
        Fill(first, photo);
        std::wstring message;
        bool stillShown = false;
        int result = Run(first, second, [&](DWORD self, HWND dialog) {
            if (!LoadInto(self, dialog, IDC_PHOTO_LOAD1, path)) return;
            HWND box = WaitForMessageBox(self, inprocess::AppName());
            if (!box) return;
            message = MessageBoxText(box);
            AnswerMessageBox(box, IDOK);
            stillShown = Shows(dialog, IDC_PHOTO_PICTURE1, kGreen);
            // OK rather than Cancel, so that a refused file which had replaced or re-encoded the
            // photo inside the dialog would show up in the buffer.
            PressOk(dialog);
        });
        EXPECT_EQ(c.message, message);
        EXPECT_TRUE(stillShown);
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(photo, Stored(first));
    }
}

// The open dialog's first filter shows every file the readers take, and
// nothing else.
TEST_F(PhotoDialogTest, OpenDialogListsEveryPhotoFormat) {
    // The leading letters keep the names distinct without their extensions. With a bare 照片 for
    // all, one listed file would answer for every format once the list hides extensions.
    const wchar_t* const photos[] = {L"a照片.bmp", L"b照片.jpg", L"c照片.jpeg", L"d照片.gif",
                                     L"e照片.png", L"f照片.tif", L"g照片.tiff"};
    // All seven files hold the same small BMP, because the filter goes by the name and not by the
    // contents.
    const Bytes photo = FlatBmp(5, 7, kRed);
    for (const wchar_t* name : photos) File(name, photo);
    File(L"h说明.txt", Bytes{'t', 'e', 'x', 't'});
    ByteBuffer first, second;
    std::vector<std::wstring> listed;
    Run(first, second, [&](DWORD self, HWND dialog) {
        Click(dialog, IDC_PHOTO_LOAD1);
        HWND open = WaitForOpenDialog(self);
        if (!open) return;
        listed = OpenDialogListing(open, folder_, L"a照片");
        // Posted, so the driver does not wait inside the call while the open dialog shuts down.
        // The message carries the same values as a real click on Cancel. The photo dialog is
        // cancelled only after this window is gone, as a modal dialog keeps its owner disabled.
        PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(open, IDCANCEL)));
        WaitUntil([&] { return !IsWindow(open); });
        Click(dialog, IDCANCEL);
        WaitUntil([&] { return !IsWindow(dialog); });
    });
    // The whole list goes into the trace, so a failed check shows what the dialog did list.
    std::wstring all;
    for (const std::wstring& name : listed) all += name + L" ";
    SCOPED_TRACE(testsupport::Utf8(all.c_str()));
    auto isListed = [&](const std::wstring& name) {
        // The list may hide known extensions.
        const std::wstring stem = name.substr(0, name.find(L'.'));
        for (const std::wstring& shown : listed) {
            if (shown == name || shown == stem) return true;
        }
        return false;
    };
    for (const wchar_t* name : photos) EXPECT_TRUE(isListed(name)) << testsupport::Utf8(name);
    EXPECT_FALSE(isListed(L"h说明.txt"));
}

Bytes PhotoJpeg(int width, int height) {
    fixtures::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels = fixtures::PhotoPixels(width, height, 7);
    return fixtures::MakeJpeg(spec);
}

TEST_F(PhotoDialogTest, Screenshots) {
    struct ScreenshotCase {
        const wchar_t* name;
        Bytes first;
        Bytes second;
        // The slot to wait for is the one with a placeholder, whose colour is known; the photos
        // made by PhotoJpeg are not of one flat colour that Shows could look for.
        int paintedId;
        COLORREF painted;
    };
    const ScreenshotCase cases[] = {
        {L"photo-dialog", PhotoJpeg(250, 350), Bytes{0x01}, IDC_PHOTO_PICTURE2, kKeptShown},
        {L"photo-dialog-two-inch", PhotoJpeg(420, 300), Bytes(), IDC_PHOTO_PICTURE2, kTwoInchShown},
        {L"photo-dialog-unreadable", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 2, 3}, PhotoJpeg(250, 350),
         IDC_PHOTO_PICTURE1, kUnreadableShown},
    };
    for (const ScreenshotCase& c : cases) {
        SCOPED_TRACE(testsupport::Utf8(c.name));
        ByteBuffer first, second;
        Fill(first, c.first);
        Fill(second, c.second);
        bool painted = false;
        Run(first, second, [&](DWORD, HWND dialog) {
            // Comes before the screenshot, which would otherwise catch the dialog before its first
            // paint.
            painted = Shows(dialog, c.paintedId, c.painted);
            inprocess::KeepScreenshot(dialog, c.name);
            Click(dialog, IDCANCEL);
            WaitUntil([&] { return !IsWindow(dialog); });
        });
        EXPECT_TRUE(painted);
    }
}

}  // namespace
