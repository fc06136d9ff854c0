// The toolbar skin on real toolbars under the colour-coded theme: the parent's
// custom-draw answers honoured, the disabled image embossed, separators,
// hidden buttons, drop-down arrows, images by index, toolbars in shell bands,
// button texts of any length and the tooltips' tool rectangles.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "foundation/String.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/SkinToolBar.h"
#include "ui/framework/FrameworkTestSupport.h"

using namespace ctltest;

namespace {

// Each test builds a real toolbar on the fixture's parent window, lets Capture paint it, and then
// compares single pixels and colour counts with the colours that stand for a theme part and state.
// The button rectangles come from the toolbar itself, so the checks follow its own layout. A test
// that scripts the parent calls AnswerCustomDraw before painting; the handler it installs also
// records which buttons asked to be drawn. The toolbars of one test share a single image list,
// which lasts until TearDown. Its opaque area is 8 by 8, so a fully drawn image counts 64 pixels
// of kSquare.
const COLORREF kSquare = RGB(0, 0, 0);

// The text is an INT_PTR because iString holds either a string index or a pointer to a string.
TBBUTTON Button(int command, int image, BYTE state = TBSTATE_ENABLED, BYTE style = BTNS_BUTTON,
                INT_PTR text = -1) {
    TBBUTTON button = {};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = state;
    button.fsStyle = style;
    button.iString = text;
    return button;
}

class ToolBarSkinTest : public ControlSkinTest {
protected:
    void TearDown() override {
        // A toolbar does not destroy an image list it was given, so the fixture frees it. The
        // pointer stays null in a test that created no toolbar.
        if (images) ImageList_Destroy(images);
        ControlSkinTest::TearDown();
    }

    // A null owner means the fixture's parent. CCS_NOPARENTALIGN and CCS_NORESIZE keep the toolbar
    // at the given place and size instead of docking it to the parent's edge.
    HWND CreateToolBar(const std::vector<TBBUTTON>& buttons, DWORD style = 0, HWND owner = nullptr) {
        HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                   WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | style,
                                   10, 10, 400, 40, owner ? owner : parent, reinterpret_cast<HMENU>(200),
                                   GetModuleHandleW(nullptr), nullptr);
        // The control must know the structure size before it is given any buttons.
        SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // 16 x 16 images: an 8 x 8 square at (4, 4), the rest masked.
        if (!images) images = ImageListOf(kSquare, 4);
        SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        return bar;
    }
    // Takes a button's index, not its command id. A hidden button has no rectangle, so the result
    // stays all zero for it.
    RECT ItemRect(HWND bar, int index) {
        RECT rect = {};
        SendMessageW(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    // Gives null both for a window without a skin object and for one whose skin is of another
    // type.
    SkinToolBar* SkinOf(HWND bar) { return dynamic_cast<SkinToolBar*>(manager->FindSkinObject(bar)); }
    // Answers the toolbar's custom draw with the given values per stage.
    void AnswerCustomDraw(LRESULT prePaint, LRESULT itemPrePaint) {
        // The two answers are captured by value, since the handler runs long after this call has
        // returned. Returning false marks a message as not answered here.
        answer = [=](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (message != WM_NOTIFY) return false;
            // The lParam of a WM_NOTIFY starts with an NMHDR, so the code can be read through this
            // type first; the other fields mean something only once the code is NM_CUSTOMDRAW.
            const NMTBCUSTOMDRAW* draw = reinterpret_cast<const NMTBCUSTOMDRAW*>(lParam);
            if (draw->nmcd.hdr.code != static_cast<UINT>(NM_CUSTOMDRAW)) return false;
            if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) result = prePaint;
            else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                // The ids are kept in the order of drawing, and itemTextRects grows in step with
                // them, so the same index in both lists belongs to one button.
                items.push_back(static_cast<int>(draw->nmcd.dwItemSpec));
                itemTextRects.push_back(draw->rcText);
                result = itemPrePaint;
            } else {
                result = 0;
            }
            return true;
        };
    }

    HIMAGELIST images = nullptr;
    std::vector<int> items;
    std::vector<RECT> itemTextRects;
};

TEST_F(ToolBarSkinTest, TheParentsCustomDrawAnswersAreHonoured) {
    // The counts are those of one paint of two buttons. With post-paint notes asked for at both
    // stages, for example, there are two item notes before painting, two after, and one for the
    // whole toolbar. The flags tell whether the first button shows its themed background and its
    // image.
    struct Case {
        const char* name;
        LRESULT prePaint, itemPrePaint;
        int itemNotes, itemPostNotes, postNotes;
        bool background, image;
    } const cases[] = {
        {"default drawing", CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, 2, 0, 0, true, true},
        {"skip everything", CDRF_SKIPDEFAULT, CDRF_DODEFAULT, 0, 0, 0, false, false},
        {"no edges", CDRF_NOTIFYITEMDRAW, TBCDRF_NOEDGES, 2, 0, 0, false, true},
        {"skip the items", CDRF_NOTIFYITEMDRAW, CDRF_SKIPDEFAULT, 2, 0, 0, false, false},
        {"post-paint notes", CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, CDRF_NOTIFYPOSTPAINT, 2, 2, 1, true, true},
    };
    ASSERT_TRUE(LoadFixtureTheme());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerCustomDraw(c.prePaint, c.itemPrePaint);
        HWND bar = CreateToolBar({Button(11, 0), Button(12, 0)});
        ASSERT_NE(SkinOf(bar), nullptr);
        Settle();
        // Creating and settling the toolbar may already have painted it. The records are emptied
        // here so that the counts below belong to the one paint that follows.
        notes.clear();
        items.clear();
        itemTextRects.clear();
        InvalidateRect(bar, nullptr, FALSE);
        Capture(bar);
        EXPECT_EQ(CustomDraws(CDDS_PREPAINT), 1);
        EXPECT_EQ(CustomDraws(CDDS_ITEMPREPAINT), c.itemNotes);
        EXPECT_EQ(CustomDraws(CDDS_ITEMPOSTPAINT), c.itemPostNotes);
        EXPECT_EQ(CustomDraws(CDDS_POSTPAINT), c.postNotes);
        // When the parent skips everything no item is recorded, and itemTextRects[0] would not
        // exist.
        if (c.itemNotes) {
            EXPECT_EQ(items, (std::vector<int>{11, 12}));
            const RECT rect = ItemRect(bar, 0);
            const int edge = GetSystemMetrics(SM_CXEDGE);
            // The text rectangle is as wide as the button less an edge on both sides: a 24-pixel
            // button with 2-pixel edges gives 20.
            EXPECT_EQ(itemTextRects[0].right, rect.right - rect.left - 2 * edge);
        }
        const RECT first = ItemRect(bar, 0);
        // One pixel in from the corner is clear of the image's square, so it shows the background
        // alone: the theme's normal button, or the plain face colour where the background was
        // suppressed.
        EXPECT_EQ(Describe(Pixel(first.left + 1, first.top + 1)),
                  Describe(c.background ? PartColor(kToolBar, 1, 1) : kBtnFace));
        EXPECT_EQ(CountColor(first, kSquare), c.image ? 64 : 0);
        DestroyWindow(bar);
    }
}

TEST_F(ToolBarSkinTest, PressedImagesShiftUnlessTheParentSaysNoOffset) {
    ASSERT_TRUE(LoadFixtureTheme());
    struct Case {
        const char* name;
        BYTE state;
        LRESULT itemPrePaint;
        int shift;
    } const cases[] = {
        {"pressed", TBSTATE_ENABLED | TBSTATE_PRESSED, CDRF_DODEFAULT, 1},
        {"checked", TBSTATE_ENABLED | TBSTATE_CHECKED, CDRF_DODEFAULT, 1},
        {"pressed, no offset", TBSTATE_ENABLED | TBSTATE_PRESSED, TBCDRF_NOOFFSET, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerCustomDraw(CDRF_NOTIFYITEMDRAW, c.itemPrePaint);
        HWND bar = CreateToolBar({Button(11, 0), Button(12, 0, c.state)});
        Capture(bar);
        const RECT normal = ItemRect(bar, 0), changed = ItemRect(bar, 1);
        // Each square is measured from its own button's left side, so the place of the button in
        // the row drops out. A square starting at column 7 in the normal button and column 8 in
        // the pressed one gives a shift of 1.
        const int normalLeft = LeftmostColumn(normal, kSquare) - normal.left;
        const int changedLeft = LeftmostColumn(changed, kSquare) - changed.left;
        EXPECT_EQ(changedLeft - normalLeft, c.shift);
        DestroyWindow(bar);
    }
}

TEST_F(ToolBarSkinTest, ADisabledButtonWithoutADisabledListIsEmbossed) {
    ASSERT_TRUE(LoadFixtureTheme());
    // State 0 lacks TBSTATE_ENABLED, which is what makes the second button disabled.
    HWND bar = CreateToolBar({Button(11, 0), Button(12, 0, 0)});
    Capture(bar);
    const RECT enabled = ItemRect(bar, 0), disabled = ItemRect(bar, 1);
    EXPECT_EQ(CountColor(enabled, kSquare), 64);
    EXPECT_EQ(CountColor(disabled, kSquare), 0);
    // The square in the shadow colour, and its highlight one pixel down and
    // right showing along the far edges.
    EXPECT_EQ(CountColor(disabled, kBtnShadow), 64);
    // The highlight is the same 8 by 8 square moved by one pixel both ways. The shadow covers 7 by
    // 7 of it, which leaves 64 - 49 = 15 pixels in view.
    EXPECT_EQ(CountColor(disabled, kBtnHighlight), 15);
    EXPECT_EQ(Describe(Pixel(disabled.left + 1, disabled.top + 1)), Describe(PartColor(kToolBar, 1, 4)));
}

TEST_F(ToolBarSkinTest, ImageListsWithAlphaAreOnlyTrustedFromVersionSix) {
    ASSERT_TRUE(LoadFixtureTheme());
    // 32-bit images with some pixels transparent and some opaque.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    std::vector<DWORD> pixels(16 * 16, 0);
    // The first 128 of 256 pixels are opaque, which is the upper eight rows because the negative
    // height below makes the bitmap top-down.
    for (int i = 0; i < 128; ++i) pixels[i] = 0xFF336699;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    memcpy(bits, pixels.data(), pixels.size() * sizeof(DWORD));
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
    ImageList_SetBkColor(list, CLR_NONE);
    // Creating the toolbar also fills the fixture's own image list, which is the one without alpha
    // in the checks further down.
    HWND bar = CreateToolBar({Button(11, 0)});
    SkinToolBar* skin = SkinOf(bar);
    const DWORD version = manager->comCtl32Version;
    // The major version is in the high word, so 5.82 compares below 6.0. With older common
    // controls the answer must be no, whatever the pixels hold.
    if (version < MAKELONG(0, 6)) {
        EXPECT_FALSE(skin->ImageListHasAlpha(list));
    }
    // The version 6 branch, as it runs where the program has a manifest.
    manager->comCtl32Version = MAKELONG(0, 6);
    IMAGEINFO image = {};
    ASSERT_TRUE(ImageList_GetImageInfo(list, 0, &image));
    BITMAP kept = {};
    GetObjectW(image.hbmImage, sizeof(kept), &kept);
    // The common controls may store the images at another depth than the one asked for. The
    // expected answer therefore follows the bitmap the list really keeps.
    if (kept.bmBitsPixel == 32) {
        EXPECT_TRUE(skin->ImageListHasAlpha(list));
    } else {
        EXPECT_FALSE(skin->ImageListHasAlpha(list)) << "these common controls keep " << kept.bmBitsPixel << " bits";
    }
    EXPECT_FALSE(skin->ImageListHasAlpha(images)) << "24-bit images have no alpha";
    // Starts at -1 so that the 0 checked below must have come from the cache, where the question
    // about this list left its answer.
    int cached = -1;
    EXPECT_TRUE(skin->alphaCache.Lookup(images, cached));
    EXPECT_EQ(cached, 0);
    manager->comCtl32Version = version;
    ImageList_Destroy(list);
}

TEST_F(ToolBarSkinTest, SeparatorsHiddenButtonsArrowsAndImageIndexes) {
    ASSERT_TRUE(LoadFixtureTheme());
    AnswerCustomDraw(CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT);
    // By index these are a plain button, a separator whose image field is its width of 8, a hidden
    // button, a button with a drop-down arrow, and one whose image is left to a callback.
    HWND bar = CreateToolBar({Button(11, 0), Button(0, 8, TBSTATE_ENABLED, BTNS_SEP),
                              Button(12, 0, TBSTATE_ENABLED | TBSTATE_HIDDEN), Button(13, 0, TBSTATE_ENABLED, BTNS_WHOLEDROPDOWN),
                              Button(14, I_IMAGECALLBACK)});
    Capture(bar);
    // Neither the separator nor the hidden button 12 asks the parent for an item stage.
    EXPECT_EQ(items, (std::vector<int>{11, 13, 14}));
    const RECT separator = ItemRect(bar, 1);
    EXPECT_EQ(Describe(Pixel((separator.left + separator.right) / 2, separator.top + 2)),
              Describe(PartColor(kToolBar, 5, 1)));
    const RECT drop = ItemRect(bar, 3);
    // The arrow is looked for around a point 6 pixels from the right side at half height, in an
    // area 5 pixels wide and 3 high.
    const int ax = drop.right - 6, ay = (drop.top + drop.bottom) / 2;
    EXPECT_GT(CountColor(RECT{ax - 2, ay - 1, ax + 3, ay + 2}, kBtnText), 0);
    // The handler above answers custom draw alone and gives no index for the callback image, so no
    // square may appear.
    EXPECT_EQ(CountColor(ItemRect(bar, 4), kSquare), 0);
    EXPECT_EQ(CountColor(ItemRect(bar, 0), kSquare), 64);
}

TEST_F(ToolBarSkinTest, AToolBarInAShellBandPaintsItself) {
    ASSERT_TRUE(LoadFixtureTheme());
    WNDCLASSW band = {};
    band.lpfnWndProc = DefWindowProcW;
    band.hInstance = GetModuleHandleW(nullptr);
    // The class name of the host is what this test varies: the toolbar is otherwise built like the
    // others, but sits in a window of this class.
    band.lpszClassName = L"TravelBand";
    RegisterClassW(&band);
    HWND host = CreateWindowExW(0, L"TravelBand", L"", WS_CHILD | WS_VISIBLE, 0, 0, 440, 60, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    HWND bar = CreateToolBar({Button(11, 0), Button(12, 0)}, 0, host);
    Capture(bar);
    EXPECT_TRUE(SkinOf(bar)->IsInExplorerBand());
    // Counts pixels in any theme part's colour over the whole captured surface, not just inside
    // the buttons.
    int coded = 0;
    for (COLORREF pixel : surface.pixels) coded += IsPartColor(pixel);
    EXPECT_EQ(coded, 0);
    EXPECT_EQ(CountColor(ItemRect(bar, 0), kSquare), 64) << "the toolbar drew its own buttons";
    // The host takes the toolbar with it, and it has to go first because a class cannot be
    // unregistered while one of its windows exists.
    DestroyWindow(host);
    UnregisterClassW(L"TravelBand", GetModuleHandleW(nullptr));
}

TEST_F(ToolBarSkinTest, ButtonTextsOfAnyLengthAreRead) {
    ASSERT_TRUE(LoadFixtureTheme());
    const wchar_t* shortText = L"保存";
    HWND bar = CreateToolBar({Button(11, 0, TBSTATE_ENABLED, BTNS_BUTTON, reinterpret_cast<INT_PTR>(shortText))});
    Capture(bar);
    String text;
    SkinOf(bar)->GetButtonText(11, text);
    EXPECT_STREQ(static_cast<const wchar_t*>(text), shortText);
    EXPECT_GT(CountDark(ItemRect(bar, 0)), 0) << "the text is drawn";
    DestroyWindow(bar);

    // Longer than any fixed buffer a paint might use.
    const std::wstring longText(600, L'谱');
    bar = CreateToolBar({Button(12, 0, TBSTATE_ENABLED, BTNS_BUTTON, reinterpret_cast<INT_PTR>(longText.c_str()))});
    Capture(bar);
    // The same String is used again, so a length of 600 also shows that the two characters read
    // before were replaced.
    SkinOf(bar)->GetButtonText(12, text);
    EXPECT_EQ(text.GetLength(), 600);
}

TEST_F(ToolBarSkinTest, TooltipToolsFollowTheButtons) {
    ASSERT_TRUE(LoadFixtureTheme());
    // With TBSTYLE_TOOLTIPS the toolbar makes its own tooltip control, holding one tool per button
    // under its command id.
    HWND bar = CreateToolBar({Button(11, 0), Button(12, 0)}, TBSTYLE_TOOLTIPS);
    HWND tips = reinterpret_cast<HWND>(SendMessageW(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    TTTOOLINFOW tool = {};
    // Common controls before version 6 refuse the full structure size, so the shorter one is
    // given.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = bar;
    tool.uId = 12;
    tool.rect = {0, 0, 0, 0};
    // Empties the rectangle of button 12 on purpose. The paint that follows has to put the
    // button's real rectangle back for the test to pass.
    SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    InvalidateRect(bar, nullptr, FALSE);
    Capture(bar);
    tool.rect = {};
    ASSERT_TRUE(SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
    // Command 12 is the second button, hence index 1.
    const RECT expected = ItemRect(bar, 1);
    EXPECT_TRUE(EqualRect(&tool.rect, &expected));
}

}  // namespace
