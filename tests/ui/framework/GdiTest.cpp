// GDI holders and drawing helpers, image loading, the picture control,
// in-memory dialog templates and the progress dialog.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FrameworkTestIds.h"
#include "foundation/ModuleState.h"
#include "support/TestSupport.h"
#include "ui/framework/Controls.h"
#include "ui/framework/DialogTemplate.h"
#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/Gdi.h"
#include "ui/framework/PictureControl.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/WindowBase.h"

namespace {

// Red and blue each fill one channel, so swapped bytes in a readback would show as the other
// colour.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

TEST(DrawingHelpers, FillSolidRectKeepsTheBackgroundColour) {
    fwtest::Canvas canvas(50, 50, kWhite);
    // An unusual background colour, so a fill that changes it and does not put it back is noticed.
    SetBkColor(canvas.dc, RGB(1, 2, 3));
    RECT rect = {10, 10, 20, 30};
    FillSolidRect(canvas.dc, rect, kRed);
    EXPECT_EQ(GetBkColor(canvas.dc), RGB(1, 2, 3));
    // The right and bottom edges are exclusive: columns 10 to 19 and rows 10 to 29 are filled,
    // while column 20 and row 30 stay white.
    EXPECT_EQ(canvas.Pixel(10, 10), kRed);
    EXPECT_EQ(canvas.Pixel(19, 29), kRed);
    EXPECT_EQ(canvas.Pixel(20, 29), kWhite);
    EXPECT_EQ(canvas.Pixel(19, 30), kWhite);
    // This variant takes a position and a size, so 30 plus 5 makes 34 the last filled column and
    // 35 the first untouched one.
    FillSolidRectXY(canvas.dc, 30, 30, 5, 5, kBlue);
    EXPECT_EQ(canvas.Pixel(34, 34), kBlue);
    EXPECT_EQ(canvas.Pixel(35, 34), kWhite);
}

TEST(DrawingHelpers, Draw3dRectFramesWithTwoColours) {
    fwtest::Canvas canvas(50, 50, kWhite);
    RECT rect = {10, 10, 30, 20};
    // The first colour goes on the left and top edges, the second on the right and bottom. The
    // frame lies inside the rectangle, so with right = 30 and bottom = 20 it occupies column 29
    // and row 19. Corners where the two colours meet are not checked.
    Draw3dRect(canvas.dc, rect, kRed, kBlue);
    EXPECT_EQ(canvas.Pixel(10, 15), kRed);    // left
    EXPECT_EQ(canvas.Pixel(20, 10), kRed);    // top
    EXPECT_EQ(canvas.Pixel(29, 15), kBlue);   // right
    EXPECT_EQ(canvas.Pixel(20, 19), kBlue);   // bottom
    EXPECT_EQ(canvas.Pixel(20, 15), kWhite);  // inside
    EXPECT_EQ(canvas.Pixel(30, 15), kWhite);  // outside
}

TEST(DcHolders, BufferedDcCopiesExactlyItsRectangle) {
    fwtest::Canvas target(200, 200, kWhite);
    {
        RECT rect = {10, 20, 110, 70};
        // The inner block matters: the copy to the target happens when the buffer is destroyed at
        // its end. The last argument asks for no erasing, as the whole rectangle is painted by the
        // test itself.
        BufferedDC buffered(target.dc, &rect, false);
        ASSERT_NE(buffered.Get(), nullptr);
        // Drawn in the target's coordinates, well beyond the rectangle.
        FillSolidRectXY(buffered, 0, 0, 200, 200, kRed);
        // Nothing reaches the target before the end.
        EXPECT_EQ(target.Pixel(50, 50), kWhite);
    }
    // The first two points are opposite corners inside the rectangle, (10, 20) and (109, 69). The
    // other four lie one pixel beyond the left, right, top and bottom edges, so a copy that is too
    // large or shifted shows up.
    EXPECT_EQ(target.Pixel(10, 20), kRed);
    EXPECT_EQ(target.Pixel(109, 69), kRed);
    EXPECT_EQ(target.Pixel(9, 20), kWhite);
    EXPECT_EQ(target.Pixel(110, 69), kWhite);
    EXPECT_EQ(target.Pixel(50, 19), kWhite);
    EXPECT_EQ(target.Pixel(50, 70), kWhite);
}

TEST(DcHolders, BufferedDcErasesInTheTargetsBackground) {
    fwtest::Canvas target(100, 100, kWhite);
    // Set before the buffer is built, because the erase during construction takes its colour from
    // the target.
    SetBkColor(target.dc, kBlue);
    {
        RECT rect = {0, 0, 40, 40};
        // Nothing is drawn into the buffer, so blue in the target can only come from the erase.
        BufferedDC buffered(target.dc, &rect, true);
    }
    EXPECT_EQ(target.Pixel(5, 5), kBlue);
    EXPECT_EQ(target.Pixel(45, 45), kWhite);
}

TEST(DcHolders, ADiscardedBufferLeavesTheTargetAlone) {
    fwtest::Canvas target(100, 100, kWhite);
    {
        RECT rect = {0, 0, 40, 40};
        BufferedDC buffered(target.dc, &rect, false);
        FillSolidRectXY(buffered, 0, 0, 40, 40, kRed);
        // After this the holder has no DC, and its destructor has nothing to copy, so the red fill
        // is lost.
        buffered.Discard();
        EXPECT_EQ(buffered.Get(), nullptr);
    }
    EXPECT_EQ(target.Pixel(5, 5), kWhite);
}

TEST(DcHolders, MemoryDcGivesItsBitmapBack) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 10, 10);
    {
        // The holder selects the bitmap for its own lifetime and puts the earlier one back at the
        // end of the block.
        MemoryDC memory(screen, bitmap);
        ASSERT_NE(memory.Get(), nullptr);
        EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), bitmap);
    }
    // A bitmap still selected into a DC could not be selected into another.
    HDC other = CreateCompatibleDC(screen);
    EXPECT_NE(SelectObject(other, bitmap), nullptr);
    // The DC goes first, since a bitmap cannot be deleted while it is selected into one.
    DeleteDC(other);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

TEST(DcHolders, PaintDcEndsOnlyThePaintItBegan) {
    bool givenLeftRegion = false, ownValidated = false;
    int paints = 0;
    // The lambda records results in locals instead of checking them itself, and they are examined
    // once painting is over. It captures by reference, so the window has to be destroyed before
    // those locals go out of scope.
    HWND window = fwtest::CreateHost(L"paint", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                     [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT& result) {
                                         if (message != WM_PAINT) return false;
                                         // Only the first paint tries the DC passed in. Wrapping
                                         // it must neither begin nor end a paint, so the update
                                         // region has to be there still afterwards.
                                         if (paints++ == 0) {
                                             HDC dc = GetDC(w);
                                             { PaintDC given(w, dc); }
                                             ReleaseDC(w, dc);
                                             givenLeftRegion = GetUpdateRect(w, nullptr, FALSE) != FALSE;
                                         }
                                         { PaintDC own(w); }
                                         // Built from the window alone, the holder does its own
                                         // BeginPaint and EndPaint, which empties the update
                                         // region. Without that, Windows would go on producing
                                         // WM_PAINT.
                                         ownValidated = GetUpdateRect(w, nullptr, FALSE) == FALSE;
                                         result = 0;
                                         return true;
                                     });
    InvalidateRect(window, nullptr, FALSE);
    // Sends WM_PAINT straight to the window procedure, so both flags are final when the next line
    // reads them.
    UpdateWindow(window);
    EXPECT_TRUE(givenLeftRegion);
    EXPECT_TRUE(ownValidated);
    DestroyWindow(window);
}

TEST(DcHolders, SelectionScopesPutTheOldObjectsBack) {
    fwtest::Canvas canvas(10, 10, kWhite);
    HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
    HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN);
    {
        // Both scopes live in the same DC at once, and each must restore only its own kind of
        // object.
        SelectedBrush selectedBrush(canvas.dc, kRed);
        SelectedPen selectedPen(canvas.dc, kBlue);
        EXPECT_NE(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
        EXPECT_NE(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
    }
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);

    HGDIOBJ font = GetCurrentObject(canvas.dc, OBJ_FONT);
    SetTextColor(canvas.dc, RGB(9, 9, 9));
    {
        // The font and the text colour are each changed twice inside this scope. It must therefore
        // remember the state before the first change: restoring the last replaced value would
        // leave SYSTEM_FONT selected and red text, not the original font and RGB(9, 9, 9).
        DcStateScope scope(canvas.dc, GetStockObject(SYSTEM_FONT));
        scope.Select(GetStockObject(DEFAULT_GUI_FONT));
        scope.SetTextColor(kRed);
        scope.SetTextColor(kBlue);
        EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), GetStockObject(DEFAULT_GUI_FONT));
    }
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), font);
    EXPECT_EQ(GetTextColor(canvas.dc), RGB(9, 9, 9));
}

TEST(GdiObjectTest, PointFontAndBitmapsFromImageBytes) {
    GdiObject font;
    // The size is in tenths of a point, so 90 means 9 points.
    ASSERT_TRUE(font.CreatePointFont(90, L"SimSun"));
    LOGFONTW info = {};
    GetObjectW(font.Get(), sizeof(info), &info);
    HDC screen = GetDC(nullptr);
    // There are 720 tenths of a point to an inch. At 96 dots per inch this gives 96 * 90 / 720 =
    // 12, and the minus sign makes it a character height instead of a cell height.
    EXPECT_EQ(info.lfHeight, -(GetDeviceCaps(screen, LOGPIXELSY) * 90 / 720));
    ReleaseDC(nullptr, screen);
    EXPECT_STREQ(info.lfFaceName, L"SimSun");
    EXPECT_EQ(info.lfCharSet, DEFAULT_CHARSET);
    // The first call deletes the font and empties the holder, so the second has nothing to delete
    // and reports false.
    EXPECT_TRUE(font.DeleteObject());
    EXPECT_FALSE(font.DeleteObject());

    OleInitialize(nullptr);
    // A GIF goes through the system picture loader, a TIFF through the
    // program's own readers when the system has no TIFF loader.
    struct Case {
        const wchar_t* type;
        UINT id;
        int width, height;
    };
    for (const Case& c : {Case{L"GIF", IDR_TEST_GIF, 40, 30}, Case{L"TIFF", IDR_TEST_TIFF, 12, 8}}) {
        GdiObject bitmap;
        ASSERT_TRUE(bitmap.LoadBitmapFromResource(c.type, c.id)) << testsupport::Utf8(c.type);
        BITMAP header = {};
        GetObjectW(bitmap.Get(), sizeof(header), &header);
        EXPECT_EQ(header.bmWidth, c.width);
        EXPECT_EQ(header.bmHeight, c.height);
    }
    GdiObject missing;
    EXPECT_FALSE(missing.LoadBitmapFromResource(L"GIF", 999));
    const char garbage[] = "not an image at all, not at all";
    // Unreadable bytes yield a null handle, and so does a null pointer, even when a length of 10
    // comes with it.
    EXPECT_EQ(BitmapFromImageBytes(garbage, sizeof(garbage)), nullptr);
    EXPECT_EQ(BitmapFromImageBytes(nullptr, 10), nullptr);
}

// ---------------------------------------------------------------- packed DIBs

std::vector<BYTE> Header(DWORD size, WORD bits, DWORD compression, DWORD used) {
    // The spare 2048 zero bytes hold the largest colour table, 256 entries of 4 bytes, and keep
    // the 40-byte copy below in bounds when the size given is only 11.
    std::vector<BYTE> block(size + 2048, 0);
    // The core header has 16-bit dimensions and no compression or colour count, so those two
    // arguments are ignored here.
    if (size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core = {static_cast<DWORD>(size), 4, 4, 1, bits};
        memcpy(block.data(), &core, sizeof(core));
    } else {
        // Only the first 40 bytes are filled in, also for the 108 and 124 byte headers, whose
        // further fields stay zero. The size field alone tells the reader which kind it is.
        BITMAPINFOHEADER info = {};
        info.biSize = size;
        info.biWidth = 4;
        info.biHeight = 4;
        info.biPlanes = 1;
        info.biBitCount = bits;
        info.biCompression = compression;
        info.biClrUsed = used;
        memcpy(block.data(), &info, sizeof(info));
    }
    return block;
}

TEST(PackedDibs, BitsFollowTheHeaderAndTheColourTable) {
    struct Case {
        DWORD size;
        WORD bits;
        DWORD compression, used;
        long offset;   // -1: no bits
    };
    // An 8-bit image has 256 colours of 4 bytes, 1024 in all, unless the used count says 16, which
    // makes 64. A 40-byte header with BI_BITFIELDS is followed by three 4-byte masks, while the
    // 108-byte header contains them and adds nothing. The 12-byte header uses 3-byte colours,
    // hence 768. One bit per pixel means two colours, 8 bytes. Sizes 11 and 125 fall just outside
    // the accepted headers.
    const Case cases[] = {
        {40, 8, BI_RGB, 0, 40 + 1024}, {40, 8, BI_RGB, 16, 40 + 64},   {40, 16, BI_BITFIELDS, 0, 40 + 12},
        {40, 24, BI_RGB, 0, 40},       {12, 8, BI_RGB, 0, 12 + 768},   {12, 24, BI_RGB, 0, 12},
        {108, 32, BI_BITFIELDS, 0, 108}, {124, 1, BI_RGB, 0, 124 + 8}, {11, 8, BI_RGB, 0, -1},
        {125, 8, BI_RGB, 0, -1},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> block = Header(c.size, c.bits, c.compression, c.used);
        void* bits = DibBitsOffset(block.data());
        if (c.offset < 0) {
            EXPECT_EQ(bits, nullptr) << c.size;
        } else {
            EXPECT_EQ(static_cast<BYTE*>(bits) - block.data(), c.offset) << c.size << "/" << c.bits;
        }
    }
    EXPECT_EQ(DibBitsOffset(nullptr), nullptr);
}

TEST(PackedDibs, FromABitmapAtItsOwnDepth) {
    fwtest::Canvas canvas(3, 2, kRed);
    // One pixel of another colour in the top-left corner makes the row order of the result
    // visible.
    SetPixel(canvas.dc, 0, 0, kBlue);
    GdiFlush();
    // GetDIBits requires a bitmap that is not selected into a DC. It is selected again afterwards,
    // the state the canvas destructor expects.
    SelectObject(canvas.dc, canvas.previous);
    // A depth of -1 keeps the bitmap's own, here 24 bits.
    BITMAPINFO* dib = PackedDibFromBitmap(canvas.bitmap, -1);
    SelectObject(canvas.dc, canvas.bitmap);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->bmiHeader.biWidth, 3);
    EXPECT_EQ(dib->bmiHeader.biHeight, 2);
    EXPECT_EQ(dib->bmiHeader.biBitCount, 24);
    // Three pixels take 9 bytes, padded to 12, and there are two rows.
    EXPECT_EQ(dib->bmiHeader.biSizeImage, 2u * 12u);
    const BYTE* bits = static_cast<const BYTE*>(DibBitsOffset(dib));
    // Bottom-up: the top-left pixel starts the second stored row.
    EXPECT_EQ(bits[12 + 0], 255);   // blue
    EXPECT_EQ(bits[12 + 2], 0);
    EXPECT_EQ(bits[0 + 2], 255);    // red, bottom-left
    // The block belongs to the caller and comes from the C heap, so it is released with free and
    // not with delete.
    free(dib);

    // A depth of 7 is no DIB format; the result has 8 bits and a full table of 256 colours.
    BITMAPINFO* eight = PackedDibFromBitmap(canvas.bitmap, 7);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->bmiHeader.biBitCount, 8);
    EXPECT_EQ(eight->bmiHeader.biClrUsed, 256u);
    free(eight);
}

// ---------------------------------------------------------------- picture control

// A packed 24-bit DIB of one colour.
std::vector<BYTE> SolidDib(int width, int height, COLORREF colour) {
    // Rows are padded to four bytes: a width of 10 needs 30, rounded up to 32. The padding stays
    // zero.
    int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * height, 0);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    // A positive height means rows are stored from the bottom, which makes no difference with a
    // single colour.
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    memcpy(block.data(), &header, sizeof(header));
    // A 24-bit image has no colour table here, so the pixels start right after the header.
    BYTE* bits = block.data() + sizeof(header);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = bits + y * stride + x * 3;
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    return block;
}

// Shows a 200 by 200 static control inside a host window and compares what appears on the screen.
// The tests put a picture into the control, call Shot to repaint and capture it, and look up
// single pixels with At.
class PictureControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = fwtest::CreateHost(L"picture", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300);
        picture_ = fwtest::CreateChild(host_, L"STATIC", L"", SS_LEFT, 50, 50, 200, 200, 1);
        // The pixels are read from the screen, so the window should be in front of others.
        fwtest::Activate(host_);
    }
    // Destroying the host destroys the picture control along with it.
    void TearDown() override { DestroyWindow(host_); }

    std::vector<COLORREF> Shot() {
        // Repaints at once, not when the queue runs dry, then pumps for a moment before the
        // capture.
        RedrawWindow(picture_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        fwtest::Pump(50);
        int width = 0, height = 0;
        std::vector<COLORREF> pixels = fwtest::CaptureClient(picture_, width, height);
        // At assumes rows of exactly 200 pixels, so another width would make its lookups
        // meaningless.
        EXPECT_EQ(width, 200);
        return pixels;
    }
    static COLORREF At(const std::vector<COLORREF>& pixels, int x, int y) { return pixels[y * 200 + x]; }

    HWND host_ = nullptr;
    HWND picture_ = nullptr;
};

TEST_F(PictureControlTest, FitsLargeImagesAndCentresSmallOnes) {
    struct Case {
        int width, height;
        RECT drawn;
    };
    // 400 by 300 is halved to 200 by 150, leaving (200 - 150) / 2 = 25 rows above and below. 100
    // by 50 already fits and is not enlarged: it is centred with margins of 50 columns and 75
    // rows.
    const Case cases[] = {{400, 300, {0, 25, 200, 175}}, {100, 50, {50, 75, 150, 125}}};
    for (const Case& c : cases) {
        std::vector<BYTE> dib = SolidDib(c.width, c.height, kRed);
        const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        ASSERT_TRUE(PictureControl::SetDib(picture_, info, DibBitsOffset(info), false, kBlue));
        std::vector<COLORREF> pixels = Shot();
        const RECT& r = c.drawn;
        EXPECT_EQ(At(pixels, r.left, r.top), kRed) << c.width;
        EXPECT_EQ(At(pixels, r.right - 1, r.bottom - 1), kRed) << c.width;
        // Just above and just below the image the background colour must show, which catches a
        // picture drawn one row too tall.
        EXPECT_EQ(At(pixels, (r.left + r.right) / 2, r.top - 1), kBlue) << c.width;
        EXPECT_EQ(At(pixels, (r.left + r.right) / 2, r.bottom), kBlue) << c.width;
        // The large image begins at column 0, and column -1 would read the end of the row before.
        if (r.left > 0) {
            EXPECT_EQ(At(pixels, r.left - 1, r.top), kBlue) << c.width;
        }
    }
}

TEST_F(PictureControlTest, StretchFillsTheControlAndAFailedLoadKeepsThePicture) {
    std::vector<BYTE> dib = SolidDib(20, 10, kRed);
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // With stretching on, the 2 to 1 image fills the square control, giving up its proportions, so
    // opposite corners are both red.
    ASSERT_TRUE(PictureControl::SetDib(picture_, info, DibBitsOffset(info), true, kBlue));
    std::vector<COLORREF> pixels = Shot();
    EXPECT_EQ(At(pixels, 0, 0), kRed);
    EXPECT_EQ(At(pixels, 199, 199), kRed);

    SubclassNode* node = Subclass::Find(picture_, &PictureControl::WindowProc);
    ASSERT_NE(node, nullptr);
    // The state pointer identifies the current picture; a failed load must leave this very pointer
    // in the node.
    void* state = Subclass::Data(node);
    EXPECT_FALSE(PictureControl::SetFromResource(picture_, L"GIF", 999, false, kBlue));
    EXPECT_EQ(Subclass::Data(node), state);

    // A resource image replaces it in the same node.
    OleInitialize(nullptr);
    ASSERT_TRUE(PictureControl::SetFromResource(picture_, L"GIF", IDR_TEST_GIF, true, kBlue));
    EXPECT_EQ(Subclass::Find(picture_, &PictureControl::WindowProc), node);
    // The old pointer is only compared, not followed, as its state may be gone by now.
    EXPECT_NE(Subclass::Data(node), state);
    pixels = Shot();
    EXPECT_EQ(At(pixels, 100, 100), kRed);
}

// ---------------------------------------------------------------- dialog templates

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    // True for WM_INITDIALOG lets the system set the initial focus; false for the rest leaves it
    // to the default dialog handling.
    return message == WM_INITDIALOG;
}

TEST(DialogTemplateTest, TheSystemBuildsTheDialogItDescribes) {
    // Titles of odd and even lengths put the records on every alignment.
    std::wstring longTitle(150, L'长');
    DialogTemplate t(L"模板", 0, WS_POPUP | WS_CAPTION, 0, 0, 200, 100);
    // 0x80, 0x81 and 0x82 are the predefined class atoms for button, edit and static controls.
    // Such a record stores a number where the other method stores a class name, so both layouts
    // are covered.
    ASSERT_TRUE(t.AddControlByAtom(0x80, L"按钮", WS_CHILD | WS_VISIBLE, 0, 5, 5, 50, 14, 11));
    ASSERT_TRUE(t.AddControlByAtom(0x82, L"静态文字A", WS_CHILD | WS_VISIBLE, 0, 5, 25, 50, 14, 12));
    // A null title has to become an empty string in the record, not a missing field, or the next
    // control would be read from the wrong place.
    ASSERT_TRUE(t.AddControlByAtom(0x81, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 5, 45, 50, 14, 13));
    ASSERT_TRUE(t.AddControlByClassName(L"msctls_progress32", L"", WS_CHILD | WS_VISIBLE, 0, 60, 5, 80, 10, 14));
    ASSERT_TRUE(t.AddControlByClassName(L"Static", longTitle.c_str(), WS_CHILD | WS_VISIBLE, 0, 60, 25, 130, 40, 15));
    EXPECT_EQ(t.GetItemCount(), 5);
    // The style passed in has no DS_SETFONT; the template adds it itself.
    EXPECT_EQ(t.Get()->style & DS_SETFONT, static_cast<DWORD>(DS_SETFONT));

    // The progress bar class must be registered first, because the dialog is not created when one
    // of its control classes is unknown.
    InitCommonControlsClasses(ICC_PROGRESS_CLASS);
    // Windows itself parses the template here, so a misplaced or misaligned record shows as a
    // failed creation or a wrong text below.
    HWND dialog = CreateDialogIndirectParamW(GetModuleInstance(), t.Get(), nullptr, &PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fwtest::WindowText(dialog), L"模板");
    EXPECT_EQ(fwtest::WindowText(GetDlgItem(dialog, 11)), L"按钮");
    EXPECT_EQ(fwtest::WindowText(GetDlgItem(dialog, 12)), L"静态文字A");
    EXPECT_EQ(fwtest::WindowText(GetDlgItem(dialog, 13)), L"");
    wchar_t name[64] = {};
    GetClassNameW(GetDlgItem(dialog, 13), name, 64);
    EXPECT_STREQ(name, L"Edit");
    GetClassNameW(GetDlgItem(dialog, 14), name, 64);
    EXPECT_STREQ(name, L"msctls_progress32");
    EXPECT_EQ(fwtest::WindowText(GetDlgItem(dialog, 15)), longTitle);
    DestroyWindow(dialog);

    wchar_t copy[8];
    // The count is in characters and includes the terminator: 3 + 1 for "abc", and the terminator
    // alone for null.
    EXPECT_EQ(DialogTemplate::CopyString(copy, L"abc"), 4);
    EXPECT_EQ(DialogTemplate::CopyString(copy, nullptr), 1);
    // Rounds up to a multiple of four, and a value that already is one stays.
    EXPECT_EQ(AlignDword(5), 8u);
    EXPECT_EQ(AlignDword(8), 8u);
}

TEST(DialogTemplateTest, GrowsBeyondItsFirstKilobyte) {
    DialogTemplate t(L"多项", 0, WS_POPUP, 0, 0, 300, 300);
    // Each record takes 18 fixed bytes, 4 for the class, 12 for the title and 2 for the empty
    // extra data, 36 in all. Sixty of them need 2160 bytes, well past the first kilobyte.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(t.AddControlByAtom(0x80, L"第几个按钮", WS_CHILD | WS_VISIBLE, 0, 0, static_cast<short>(i * 4),
                                       40, 4, static_cast<WORD>(100 + i)));
    EXPECT_GT(t.GetSize(), 1024u);
    HWND dialog = CreateDialogIndirectParamW(GetModuleInstance(), t.Get(), nullptr, &PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // The last control has id 100 + 59. Finding it with its text shows that the earlier records
    // survived the growth.
    EXPECT_EQ(fwtest::WindowText(GetDlgItem(dialog, 159)), L"第几个按钮");
    DestroyWindow(dialog);
}

// ---------------------------------------------------------------- progress dialog

TEST(ProgressDialogTest, ShowsProgressAndCancels) {
    HWND owner = fwtest::CreateHost(L"progress owner", WS_POPUP | WS_VISIBLE | WS_CAPTION, 200, 200, 400, 300);
    // Create is given no owner, and the dialog is expected to take the active window, so the host
    // has to be active first.
    ASSERT_TRUE(fwtest::Activate(owner));
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create(L"正在读取族谱", true, 2, 300));
    HWND dialog = progress.GetHwnd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // While the dialog is up its owner is disabled, which makes it behave modally without a loop
    // of its own.
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
    RECT client;
    GetClientRect(dialog, &client);
    // The requested width of 300 plus a margin of 10 on each side.
    EXPECT_EQ(client.right, 320);
    RECT text = fwtest::ChildRect(GetDlgItem(dialog, ProgressDialog::kTextId));
    EXPECT_EQ(text.left, 10);
    EXPECT_EQ(text.right, 310);
    RECT button = fwtest::ChildRect(GetDlgItem(dialog, ProgressDialog::kButtonId));
    EXPECT_EQ(button.right, 310);
    // The button is the lowest control, with the same margin of 10 beneath it.
    EXPECT_EQ(client.bottom, button.bottom + 10);
    EXPECT_EQ(fwtest::WindowText(GetDlgItem(dialog, ProgressDialog::kButtonId)), L" 取消 ");

    progress.SetText(L"已读取 %d 人：%s", 5, L"张三");
    EXPECT_EQ(fwtest::WindowText(GetDlgItem(dialog, ProgressDialog::kTextId)), L"已读取 5 人：张三");
    progress.SetRange(0, 10);
    // A progress bar moves by 10 per step unless told otherwise; a position of 3 after three calls
    // shows a step of one.
    for (int i = 0; i < 3; ++i) progress.StepIt();
    EXPECT_EQ(SendDlgItemMessageW(dialog, ProgressDialog::kBarId, PBM_GETPOS, 0, 0), 3);

    // BM_CLICK is sent, not posted, so the cancellation is complete when the call returns.
    SendMessageW(GetDlgItem(dialog, ProgressDialog::kButtonId), BM_CLICK, 0, 0);
    EXPECT_TRUE(progress.IsCancelled());
    // Cancelling also destroys the window, clears the handle and enables the owner again.
    EXPECT_EQ(progress.GetHwnd(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(ProgressDialogTest, WithoutTheCancelOptionCancelOnlyCloses) {
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create(L"进度", false, 1, 200));
    HWND dialog = progress.GetHwnd();
    // The button exists without the option too, but it cannot be pressed.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ProgressDialog::kButtonId)));
    // Called directly, it still closes the dialog, yet does not count as a cancellation.
    progress.Cancel();
    EXPECT_FALSE(progress.IsCancelled());
    EXPECT_FALSE(IsWindow(dialog));
    progress.Destroy();   // nothing left to do
}

}  // namespace
