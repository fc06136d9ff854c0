// SkinWindow on real windows: framework dialogs keep their size, WM_PRINT,
// child colours, the window region and maximized MDI children.

#include <gtest/gtest.h>
#include <windows.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "SkinTestIds.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/window/InputDriver.h"
#include "skin/window/SkinFixtureTheme.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinTestSupport.h"
#include "skin/window/WindowCapture.h"
#include "skin/window/frame/SkinFrame.h"
#include "skin/window/menu/SkinMenu.h"
#include "ui/framework/Dialog.h"
#include "support/TestSupport.h"
#include "ui/framework/FrameworkTestSupport.h"

using skintest::Centre;
using skintest::Hex;
namespace fx = skintest::fixture;

namespace {

// Tests pass each top-level window they create through Keep, so it is destroyed even when an
// ASSERT leaves the test early. Child windows need no entry, because they go with their parent.
class SkinWindowTest : public skintest::SkinnedTest {
protected:
    // The windows are destroyed and the messages this leaves are pumped before the base fixture
    // tears down, so no window of the test outlives its set-up. IsWindow passes over handles that
    // are null or already destroyed.
    void TearDown() override {
        for (HWND window : windows_)
            if (IsWindow(window)) DestroyWindow(window);
        fwtest::PumpPending();
        SkinnedTest::TearDown();
    }
    // Returns its argument so that it can wrap a creation call. A null from a failed creation may
    // be kept as well; the caller's own assertion comes after it.
    HWND Keep(HWND window) {
        windows_.push_back(window);
        return window;
    }
    // Gives null when the window has no skin object or one of another type. Current() is
    // dereferenced unchecked, so a manager must exist: the tests load a theme first.
    static SkinWindow* SkinOf(HWND window) {
        return dynamic_cast<SkinWindow*>(SkinManager::Current()->FindSkinObject(window));
    }

private:
    std::vector<HWND> windows_;
};

// Records the client size the template gave, once the dialog is up.
class SizedDialog : public Dialog {
public:
    // Everything is measured here because the window no longer exists once DoModal returns.
    // EndDialog in the initialisation closes the dialog at once, with IDOK as its result, so the
    // test never waits for input.
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        GetClientRect(GetHwnd(), &client);
        GetWindowRect(GetHwnd(), &window);
        // The unskinned run may have no manager at all; skin then stays null and margins stay
        // zero.
        skin = SkinManager::Current() ? dynamic_cast<SkinFrame*>(SkinManager::Current()->FindSkinObject(GetHwnd()))
                                      : nullptr;
        // Copied by value, since the test reads the margins after the dialog has gone. The skin
        // pointer itself is only compared with null by then.
        if (skin) margins = skin->margins;
        EndDialog(IDOK);
        return TRUE;
    }
    RECT client = {}, window = {}, margins = {};
    SkinFrame* skin = nullptr;
};

TEST_F(SkinWindowTest, AFrameworkDialogKeepsItsTemplatesClientSize) {
    SizedDialog plain;
    // The baseline has to be measured before the loop loads a theme. Client rectangles start at
    // 0,0, so right and bottom are the width and height.
    ASSERT_EQ(IDOK, plain.DoModal(IDD_SKIN_DIALOG));
    for (bool lightBlue : {false, true}) {
        SCOPED_TRACE(lightBlue ? "LightBlue" : "fixture");
        ASSERT_TRUE(lightBlue ? LoadTheme() : skintest::LoadFixtureTheme());
        SizedDialog skinned;
        ASSERT_EQ(IDOK, skinned.DoModal(IDD_SKIN_DIALOG));
        ASSERT_NE(nullptr, skinned.skin) << "dialogs get the frame skin";
        EXPECT_EQ(plain.client.right, skinned.client.right);
        EXPECT_EQ(plain.client.bottom, skinned.client.bottom);
        // The frame is the theme's: the window is the client plus its margins.
        const RECT& m = skinned.margins;
        // With a client 200 wide and margins of 4 on each side, for instance, the window must be
        // 208 wide. A template size wrongly taken as the window size would fail here or in the
        // comparison with the plain dialog.
        EXPECT_EQ(skinned.client.right + m.left + m.right, skinned.window.right - skinned.window.left);
        EXPECT_EQ(skinned.client.bottom + m.top + m.bottom, skinned.window.bottom - skinned.window.top);
    }
}

TEST_F(SkinWindowTest, PrintingTheNonClientAreaAloneGivesTheSkinnedFrame) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND window = Keep(fwtest::CreateHost(L"打印", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200));
    ASSERT_TRUE(fwtest::Activate(window));
    SkinWindow* skin = SkinOf(window);
    // The canvas is filled with a marker colour, so a pixel that still has it was not painted by
    // the WM_PRINT below.
    fwtest::Canvas canvas(300, 200, RGB(1, 2, 3));
    EXPECT_EQ(1, SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(canvas.dc), PRF_NONCLIENT));
    EXPECT_EQ(Hex(fx::kCaptionActive), Hex(canvas.Pixel(150, 1)));
    // Canvas coordinates are window coordinates: half the left margin is the middle of the left
    // border, and y 100 is half-way down the 200 pixel window, well clear of the caption.
    EXPECT_EQ(Hex(fx::kFrameLeft), Hex(canvas.Pixel(skin->margins.left / 2, 100)));
    EXPECT_EQ(Hex(RGB(1, 2, 3)), Hex(canvas.Pixel(150, 100))) << "the client is not printed";
}

TEST_F(SkinWindowTest, ChildColoursAreThemed) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND host = Keep(fwtest::CreateHost(L"颜色", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200));
    HWND label = CreateWindowExW(0, L"STATIC", L"谱名", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, host, nullptr, nullptr,
                                 nullptr);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 40, 80, 20, host, nullptr, nullptr, nullptr);
    HDC dc = GetDC(label);
    // The WM_CTLCOLOR messages return a brush handle as their result; its colour is read back
    // through LOGBRUSH, which has a meaningful lbColor for a solid brush.
    auto colourOf = [](LRESULT brush) {
        LOGBRUSH log = {};
        GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof(log), &log);
        return log.lbColor;
    };
    LRESULT brush = SendMessageW(host, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(Hex(fx::kBtnFace), Hex(colourOf(brush)));
    EXPECT_EQ(Hex(fx::kBtnFace), Hex(GetBkColor(dc)));
    // The label's DC is used again for the edit. The handler sets the background colour on
    // whatever DC it is sent, so this also shows that the value left by the static is replaced.
    brush = SendMessageW(host, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    EXPECT_EQ(Hex(fx::kWindow), Hex(colourOf(brush)));
    EXPECT_EQ(Hex(fx::kWindow), Hex(GetBkColor(dc)));
    ReleaseDC(label, dc);
}

// Calls TabBodyBrushApplies directly with a brush of its own, so neither the fixture nor a loaded
// theme is needed.
TEST(TabBodyBrush, AppliesToButtonsDialogsStaticsAndDropDownCombos) {
    HWND host = fwtest::CreateHost(L"tab", WS_POPUP, 0, 0, 200, 200);
    HWND dropDown = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWN, 0, 0, 80, 80, host, nullptr, nullptr,
                                    nullptr);
    HWND list = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 80, 80, host, nullptr, nullptr,
                                nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
    HDC dc = GetDC(host);
    // Type 2 is the one that depends on the child: the CBS_DROPDOWN combo is accepted and the
    // CBS_DROPDOWNLIST one refused. For the other types the host window serves as the child.
    const struct {
        int type;
        HWND child;
        bool applies;
    } cases[] = {{0, host, false},      {1, host, false},     {5, host, false}, {2, list, false},
                 {2, dropDown, true},   {3, host, true},      {4, host, true},  {6, host, true}};
    for (const auto& c : cases) {
        // Back to white before each case, so that a background colour found afterwards was set by
        // this call and not left by the case before.
        SetBkColor(dc, RGB(255, 255, 255));
        EXPECT_EQ(c.applies, TabBodyBrushApplies(dc, c.child, c.type, brush, 0xFFFFFFFF)) << c.type;
        if (c.applies) {
            // An accepted call also prepares the DC: the background takes the solid brush's own
            // colour and the text takes the system's window text colour.
            EXPECT_EQ(Hex(RGB(9, 8, 7)), Hex(GetBkColor(dc)));
            EXPECT_EQ(Hex(GetSysColor(COLOR_WINDOWTEXT)), Hex(GetTextColor(dc)));
        }
    }
    // Type 4 is accepted in the table above, so here it is the missing DC, and then the missing
    // brush, that brings the refusal.
    EXPECT_FALSE(TabBodyBrushApplies(nullptr, host, 4, brush, 0));
    EXPECT_FALSE(TabBodyBrushApplies(dc, host, 4, nullptr, 0));
    ReleaseDC(host, dc);
    DeleteObject(brush);
    DestroyWindow(host);
}

// LightBlue's caption has rounded top corners: the region cuts them off, and
// follows the window's size.
TEST_F(SkinWindowTest, TheRegionFollowsTheSizeOnly) {
    ASSERT_TRUE(LoadTheme());
    HWND window = Keep(fwtest::CreateHost(L"区域", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200));
    SkinWindow* skin = SkinOf(window);
    // GetWindowRgn copies into a region the caller must supply and delete, in coordinates relative
    // to the window's top left corner. A window without a region gives ERROR and counts as
    // outside, so a true result proves that a region is set.
    auto inRegion = [&](int x, int y) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const int kind = GetWindowRgn(window, region);
        const bool inside = kind != ERROR && PtInRegion(region, x, y);
        DeleteObject(region);
        return inside;
    };
    EXPECT_EQ(1, skin->regionSet);
    EXPECT_FALSE(inRegion(0, 0));
    // 299 is the last column of a window 300 wide; after the resize the same corner is at 399.
    EXPECT_FALSE(inRegion(299, 0));
    EXPECT_TRUE(inRegion(150, 100));
    EXPECT_EQ(300, skin->regionSize.cx);
    SetWindowPos(window, nullptr, 0, 0, 400, 250, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(400, skin->regionSize.cx);
    EXPECT_EQ(250, skin->regionSize.cy);
    EXPECT_FALSE(inRegion(399, 0));
    // x 350 lies beyond the old width of 300, so this passes only if the region was made anew for
    // the new size.
    EXPECT_TRUE(inRegion(350, 100));
    // A window that loses its caption loses the engine's region.
    SetWindowLongPtrW(window, GWL_STYLE, (GetWindowLongPtrW(window, GWL_STYLE) & ~WS_CAPTION) | WS_BORDER);
    // Changing the style bits does not make Windows work out the frame again; SWP_FRAMECHANGED
    // does. Size and position are held, so the lost caption is the only difference the skin sees.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_EQ(0, skin->regionSet);
    EXPECT_TRUE(inRegion(0, 0) || GetWindowRgn(window, CreateRectRgn(0, 0, 0, 0)) == ERROR);
}

// ---------------------------------------------------------------- MDI

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return DefFrameProcW(window, client, message, wParam, lParam);
}

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProcW(window, message, wParam, lParam);
}

// Builds a real MDI frame, client and child, maximizes the child, then checks two results: where
// the child's window lies in the client, and what the system added to the frame's menu bar as the
// skin models and paints it.
TEST_F(SkinWindowTest, AMaximizedMdiChildPutsItsFrameOutsideTheClientAndItsButtonsInTheBar) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    // A function-local static registers the classes once per process, so repeating the test does
    // not fail on class names that already exist.
    static const bool registered = [] {
        WNDCLASSW frame = {};
        frame.lpfnWndProc = &FrameProc;
        frame.hInstance = GetModuleHandleW(nullptr);
        frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        frame.lpszClassName = L"ZpSkinMdiFrame";
        WNDCLASSW child = frame;
        child.lpfnWndProc = &ChildProc;
        child.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        child.lpszClassName = L"ZpSkinMdiChild";
        return RegisterClassW(&frame) && RegisterClassW(&child);
    }();
    ASSERT_TRUE(registered);
    HMENU bar = CreateMenu();
    HMENU window = CreatePopupMenu();
    AppendMenuW(window, MF_STRING, 1, L"层叠(&C)");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), L"窗口(&W)");
    HWND frame = Keep(CreateWindowExW(0, L"ZpSkinMdiFrame", L"多文档", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500,
                                      400, nullptr, bar, GetModuleHandleW(nullptr), nullptr));
    // The popup becomes the window menu, in which the client lists its children, with command ids
    // counting up from 100. The ids of the frame's own items, here 1, must stay clear of that
    // range.
    CLIENTCREATESTRUCT ccs = {window, 100};
    HWND client = CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 480, 300,
                                  frame, nullptr, GetModuleHandleW(nullptr), &ccs);
    ASSERT_NE(nullptr, client);
    // This must come before the child is created and maximized, because FrameProc passes the
    // client on from here.
    SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(client));
    MDICREATESTRUCTW mcs = {L"ZpSkinMdiChild", L"张氏宗谱", GetModuleHandleW(nullptr), 10, 10, 200, 150,
                            WS_OVERLAPPEDWINDOW, 0};
    // MDI children are created by asking the client, which returns the new window's handle.
    HWND child = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    ASSERT_NE(nullptr, child);
    SkinWindow* childSkin = SkinOf(child);
    ASSERT_NE(nullptr, childSkin);
    // The child's icon, one colour, shows on the bar once it is maximized.
    const COLORREF iconColour = RGB(200, 40, 160);
    HICON icon = skintest::IconOf(skintest::FilledBitmap(16, iconColour, iconColour, RECT{}));
    // Both sizes are set, so the result does not depend on which of the two the menu bar takes.
    SendMessageW(child, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageW(child, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(child, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    fwtest::PumpPending();
    ASSERT_TRUE(IsZoomed(child));
    RECT inClient;
    GetWindowRect(child, &inClient);
    // Two points make the whole rectangle, converted here from screen to MDI client coordinates.
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&inClient), 2);
    RECT area;
    GetClientRect(client, &area);
    const RECT& m = childSkin->margins;
    // With margins of 4 at the left and 20 at the top, for example, the child starts at -4,-20.
    // Its frame is then clipped away and its own client area exactly fills the MDI client.
    EXPECT_EQ(-m.left, inClient.left);
    EXPECT_EQ(-m.top, inClient.top);
    EXPECT_EQ(area.right + m.left + m.right, inClient.right - inClient.left);

    // The system put the child's icon and its buttons into the frame's menu.
    DrawMenuBar(frame);
    SkinFrame* frameSkin = dynamic_cast<SkinFrame*>(SkinOf(frame));
    ASSERT_NE(nullptr, frameSkin);
    std::vector<MenuItem*> buttons;
    MenuItem* iconItem = nullptr;
    // The model is walked in bar order, so buttons.back() is the rightmost system button and
    // iconItem is the first bitmap item that is not one of them.
    for (auto& item : frameSkin->barModel->items) {
        if (item->IsMdiSysButton()) buttons.push_back(item.get());
        // Windows puts the child's icon in as HBMMENU_SYSTEM; Wine inserts a
        // bitmap item with a picture of the icon of its own.
        if (!iconItem && item->GetBitmapKind() && !item->IsMdiSysButton()) iconItem = item.get();
    }
    ASSERT_NE(nullptr, iconItem) << "no item for the child's icon";
    // The frame's own popup was appended when the bar was built, so position 0 means that the icon
    // was inserted in front of it.
    EXPECT_EQ(0, iconItem->position) << "the icon comes first";
    ASSERT_EQ(3u, buttons.size());
    EXPECT_EQ(frameSkin->menuBarRect.right, buttons.back()->rect.right) << "the buttons sit at the bar's right";
    const skintest::Capture c = skintest::CaptureWindow(frame);
    for (MenuItem* button : buttons) {
        const UINT id = button->GetId();
        // Each button has its own fixture colour, so a picture drawn on the wrong button is
        // caught. An id that is neither close nor restore is expected to look like minimize.
        const COLORREF want = id == SC_CLOSE ? fx::kMdiClose : id == SC_RESTORE ? fx::kMdiRestore : fx::kMdiMin;
        EXPECT_EQ(Hex(want), Hex(c.At(Centre(button->rect)))) << id;
    }
    EXPECT_EQ(Hex(iconColour), Hex(c.At(Centre(iconItem->rect)))) << "the child's icon is drawn on the bar";
    // The child lives on until TearDown, so it must let go of the icon in both sizes before the
    // icon is destroyed.
    SendMessageW(child, WM_SETICON, ICON_SMALL, 0);
    SendMessageW(child, WM_SETICON, ICON_BIG, 0);
    DestroyIcon(icon);
}


// ---------------------------------------------------------------- dialogs and class brushes

int g_ncActivates = 0;
// Returning FALSE for WM_NCACTIVATE leaves the message to default handling, so the procedure
// counts without changing the outcome. TRUE for WM_INITDIALOG lets the dialog manager set the
// initial focus.
INT_PTR CALLBACK CountingDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_NCACTIVATE) ++g_ncActivates;
    return message == WM_INITDIALOG;
}

// The skin paints the activation itself, but the dialog's own procedure still
// hears of it, read at full pointer size.
TEST_F(SkinWindowTest, ADialogsProcedureHearsOfActivation) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    HWND dialog = Keep(CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SKIN_DIALOG), nullptr,
                                          &CountingDialogProc, 0));
    ASSERT_NE(nullptr, dialog);
    SkinWindow* skin = SkinOf(dialog);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(SkinWindowDialog, skin->kind);
    ShowWindow(dialog, SW_SHOW);
    // Reset after ShowWindow, which may activate the dialog itself; only the changes forced below
    // should count.
    g_ncActivates = 0;
    HWND other = Keep(fwtest::CreateHost(L"别处", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 60, 200, 150));
    ASSERT_TRUE(fwtest::Activate(other));
    ASSERT_TRUE(fwtest::Activate(dialog));
    // One for losing activation to the other window and one for getting it back. Further messages
    // are allowed, hence a lower bound.
    EXPECT_GE(g_ncActivates, 2);
    EXPECT_EQ(1, skin->active);
    EXPECT_EQ(Hex(fx::kCaptionActive), Hex(skintest::CaptureWindow(dialog).At(60, 1)));
}

// A class background given as a colour index erases in the themed colour,
// and the class keeps its own value.
TEST_F(SkinWindowTest, AColourIndexBackgroundErasesInTheThemedColour) {
    ASSERT_TRUE(skintest::LoadFixtureTheme());
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        // A class background may be a system colour index plus one in place of a brush handle; the
        // one is added so that index 0 is not taken for no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"ZpSkinFaceBackground";
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND window = Keep(CreateWindowExW(0, L"ZpSkinFaceBackground", L"背景", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60,
                                       300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    SkinWindow* skin = SkinOf(window);
    // RDW_UPDATENOW makes the erase and paint happen before the call returns, so the capture below
    // sees the result.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const RECT& m = skin->margins;
    // The capture covers the whole window, so the margins are added to reach a point 20 pixels
    // inside the client.
    EXPECT_EQ(Hex(fx::kBtnFace), Hex(skintest::CaptureWindow(window).At(m.left + 20, m.top + 20)));
    // The class value is shared by all windows of the class, so the themed erase must not be done
    // by replacing it.
    EXPECT_EQ(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1), GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
}

// PropertySheetW returns only the sheet, so PageProc catches the page's own handle here as the
// page initialises.
HWND g_page = nullptr;
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) g_page = page;
    return FALSE;
}

// A page of a tabbed sheet is painted with the theme's tab body, kept as one
// pattern brush: the bitmap and memory DC it was made from are gone with the
// making, and a child that asks again gets the same brush, aligned to the page.
TEST_F(SkinWindowTest, APropertyPageUsesTheTabBodyPatternAndKeepsOnlyTheBrush) {
    ASSERT_TRUE(LoadTheme());
    g_page = nullptr;
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof(page);
    page.hInstance = GetModuleHandleW(nullptr);
    page.pszTemplate = MAKEINTRESOURCEW(IDD_SKIN_PAGE);
    page.pfnDlgProc = &PageProc;
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    // PSH_MODELESS makes PropertySheetW return the sheet's handle at once without running a modal
    // loop; PSH_PROPSHEETPAGE makes it read ppsp as an array of page structures.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = L"Sheet";
    header.nPages = 1;
    header.ppsp = &page;
    HWND sheet = Keep(reinterpret_cast<HWND>(PropertySheetW(&header)));
    ASSERT_NE(nullptr, sheet);
    ASSERT_NE(nullptr, g_page);
    SkinWindow* skin = SkinOf(g_page);
    ASSERT_NE(nullptr, skin);
    ASSERT_EQ(SkinWindowPropertyPage, skin->kind);
    SkinMetrics* metrics = skin->GetMetrics();
    ASSERT_NE(nullptr, metrics);
    // Pending painting is finished first, so that it cannot ask for the brush or create GDI
    // objects while they are being counted.
    fwtest::PumpPending();
    // Start from no brush, so that the making is counted here.
    if (metrics->patternBrush) DeleteObject(metrics->patternBrush);
    // The deleted handle has to be cleared, or it would be handed out again; a null makes the next
    // request build the brush.
    metrics->patternBrush = nullptr;
    HWND option = GetDlgItem(g_page, 1001);
    ASSERT_NE(nullptr, option);
    const int before = testsupport::LiveGdiObjects();
    HDC dc = GetDC(option);
    const HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageW(g_page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(option)));
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ(metrics->patternBrush, brush);
    LOGBRUSH log = {};
    ASSERT_EQ(static_cast<int>(sizeof(log)), GetObjectW(brush, sizeof(log), &log));
    EXPECT_EQ(static_cast<UINT>(BS_PATTERN), log.lbStyle);
    EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
    RECT pageRect, optionRect;
    GetWindowRect(g_page, &pageRect);
    GetWindowRect(option, &optionRect);
    POINT origin = {};
    GetBrushOrgEx(dc, &origin);
    // With the page at screen 100,50 and the control at 120,90, the origin is -20,-40 in the
    // control's DC. The pattern then starts at the page's corner and runs on through the control
    // without a seam.
    EXPECT_EQ(pageRect.left - optionRect.left, origin.x);
    EXPECT_EQ(pageRect.top - optionRect.top, origin.y);
    EXPECT_EQ(brush, reinterpret_cast<HBRUSH>(SendMessageW(g_page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(option))));
    // The DC is released before the second count, as it was not yet taken at the first, so it
    // cannot blur the difference.
    ReleaseDC(option, dc);
    // A negative count skips the comparison. Otherwise two requests may add just one object, the
    // brush; a leftover bitmap or a second brush would raise the figure.
    if (before >= 0) {
        EXPECT_EQ(before + 1, testsupport::LiveGdiObjects()) << "only the brush stays";
    }
}

}  // namespace
