// The program's LightBlue theme on a window full of skinned controls (with
// progress bars, a trackbar, a spin beside its edit, a list box and a tree
// view), read back from the window and kept as control_skins.png beside the
// test program for a person to look at; a few probe pixels must be the
// theme's, drawn here by the theme at the same places.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/window/SkinManager.h"
#include "skin/window/frame/SkinWindow.h"
#include "image/ImageFixtures.h"
#include "support/TestSupport.h"
#include "ui/framework/FrameworkTestSupport.h"

using namespace ctltest;

namespace {

// Like ControlSkinTest::CreateControl, but for a parent passed in, since this test builds its own
// dialog window. The id travels in the menu argument, which for a child window holds its
// identifier. WM_SETFONT replaces the system font that a control uses until it is told otherwise.
HWND Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int w, int h,
           int id, DWORD exStyle = 0) {
    HWND child = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

// A child's client rectangle in the window's coordinates.
RECT InWindow(HWND window, HWND child) {
    RECT w, c;
    GetWindowRect(window, &w);
    GetClientRect(child, &c);
    // The client rectangle goes to screen coordinates and is then taken relative to the window's
    // top left corner, frame included. With the window at 40, 40 and its client area at 43, 66, a
    // borderless child at 280, 14 lands at 283, 40.
    MapWindowPoints(child, nullptr, reinterpret_cast<POINT*>(&c), 2);
    OffsetRect(&c, -w.left, -w.top);
    return c;
}

// Copies the whole window, caption and borders included, as it stands on the screen, so it has to
// be visible and painted by then. The size comes back through width and height for the caller's
// own drawing.
bool SaveWindowPicture(HWND window, const std::wstring& path, int& width, int& height) {
    RECT rect;
    GetWindowRect(window, &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    fwtest::Canvas canvas(width, height, RGB(0, 0, 0));
    HDC dc = GetWindowDC(window);
    BitBlt(canvas.dc, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    // Colour type 2 is plain RGB, so each pixel adds three values, top row first: a window of 560
    // by 420 gives 705,600. The macros pick out the channels because a COLORREF keeps red in its
    // lowest byte.
    spec.colorType = 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            spec.rows.push_back(GetRValue(c));
            spec.rows.push_back(GetGValue(c));
            spec.rows.push_back(GetBValue(c));
        }
    return fixtures::WriteFileBytes(path, fixtures::MakePng(spec));
}

// Goes in a fixed order: build the controls, settle, write the picture, then probe. With the
// picture written first, a probe that fails still leaves it to look at.
TEST_F(ControlSkinTest, LightBlueControlsPicture) {
    ASSERT_TRUE(LoadTheme());
    // A dialog window, as every window of the program is.
    HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, WC_DIALOG, L"张氏宗谱 - 控件",
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 40, 40, 560, 420,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    Child(window, L"Button", L"录入选项", BS_GROUPBOX, 10, 8, 250, 120, 1);
    HWND check = Child(window, L"Button", L"生成世系", BS_AUTOCHECKBOX, 24, 30, 100, 20, 2);
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    Child(window, L"Button", L"同步照片", BS_AUTOCHECKBOX, 24, 54, 100, 20, 3);
    HWND mixed = Child(window, L"Button", L"部分", BS_AUTO3STATE, 24, 78, 100, 20, 4);
    SendMessageW(mixed, BM_SETCHECK, BST_INDETERMINATE, 0);
    HWND male = Child(window, L"Button", L"男", BS_AUTORADIOBUTTON, 140, 30, 80, 20, 5);
    SendMessageW(male, BM_SETCHECK, BST_CHECKED, 0);
    Child(window, L"Button", L"女", BS_AUTORADIOBUTTON, 140, 54, 80, 20, 6);
    HWND disabledRadio = Child(window, L"Button", L"不详", BS_AUTORADIOBUTTON, 140, 78, 80, 20, 7);
    EnableWindow(disabledRadio, FALSE);

    HWND combo = Child(window, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL, 280, 14, 150, 200, 8);
    for (const wchar_t* item : {L"长子", L"次子", L"三子"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The variable is the combo box itself, not its edit child; setting its window text puts the
    // text in the edit field.
    HWND edit = Child(window, L"ComboBox", L"", CBS_DROPDOWN | WS_VSCROLL, 280, 44, 150, 200, 9);
    SetWindowTextW(edit, L"可编辑");
    Child(window, DATETIMEPICK_CLASSW, L"", DTS_SHOWNONE, 280, 74, 150, 24, 10);
    Child(window, DATETIMEPICK_CLASSW, L"", DTS_UPDOWN, 280, 104, 150, 24, 11, WS_EX_CLIENTEDGE);

    HWND tabs = Child(window, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS, 10, 140, 250, 110, 12);
    for (const wchar_t* name : {L"世系", L"谱文", L"照片"}) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(name);
        SendMessageW(tabs, TCM_INSERTITEMW, SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);

    HWND header = Child(window, WC_HEADERW, L"", HDS_BUTTONS, 280, 140, 250, 24, 13);
    const struct {
        const wchar_t* text;
        int format;
    } columns[] = {{L"谱名", HDF_LEFT | HDF_STRING | HDF_SORTUP}, {L"世代", HDF_CENTER | HDF_STRING}, {L"备注", HDF_LEFT | HDF_STRING}};
    for (const auto& column : columns) {
        HDITEMW item = {};
        item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
        item.pszText = const_cast<wchar_t*>(column.text);
        item.fmt = column.format;
        item.cxy = 80;
        SendMessageW(header, HDM_INSERTITEMW, SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }

    // Without CCS_NOPARENTALIGN and CCS_NORESIZE the toolbar would move to the top of the window
    // and take its own size instead of the place given here.
    HWND bar = Child(window, TOOLBARCLASSNAMEW, L"", TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
                     280, 174, 250, 30, 14);
    // Has to come before the buttons are added, since the toolbar learns from it which TBBUTTON
    // layout the program uses.
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(bar, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
    // The STD_ values index the standard bitmaps loaded just before. A state of 0 leaves the
    // delete button disabled, and TBSTATE_CHECKED shows the save button held down.
    TBBUTTON buttons[] = {
        {STD_FILENEW, 101, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {STD_FILEOPEN, 102, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {STD_FILESAVE, 103, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, -1},
        {0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, -1},
        {STD_DELETE, 104, 0, BTNS_BUTTON, {}, 0, -1},
        {STD_PRINT, 105, TBSTATE_ENABLED, BTNS_WHOLEDROPDOWN, {}, 0, -1},
    };
    SendMessageW(bar, TB_ADDBUTTONSW, ARRAYSIZE(buttons), reinterpret_cast<LPARAM>(buttons));

    HWND ok = Child(window, L"Button", L"确定", BS_DEFPUSHBUTTON, 280, 220, 80, 26, IDOK);
    Child(window, L"Button", L"取消", BS_PUSHBUTTON, 370, 220, 80, 26, IDCANCEL);
    HWND off = Child(window, L"Button", L"删除", BS_PUSHBUTTON, 280, 254, 80, 26, 15);
    EnableWindow(off, FALSE);
    Child(window, L"Button", L"拆分", BS_SPLITBUTTON, 370, 254, 80, 26, 16);
    Child(window, STATUSCLASSNAMEW, L"就绪", SBARS_SIZEGRIP, 0, 0, 0, 0, 17);

    HWND progress = Child(window, PROGRESS_CLASSW, L"", 0, 10, 262, 250, 16, 18);
    SendMessageW(progress, PBM_SETPOS, 60, 0);
    HWND track = Child(window, TRACKBAR_CLASSW, L"", TBS_AUTOTICKS | TBS_ENABLESELRANGE, 10, 282, 250, 34, 19);
    SendMessageW(track, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    SendMessageW(track, TBM_SETSEL, FALSE, MAKELPARAM(2, 6));
    SendMessageW(track, TBM_SETPOS, TRUE, 4);
    HWND number = Child(window, L"Edit", L"12", ES_NUMBER, 10, 324, 60, 22, 20, WS_EX_CLIENTEDGE);
    HWND spin = Child(window, UPDOWN_CLASSW, L"", UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0, 16, 22, 21);
    // The spin gets no place of its own: with UDS_ALIGNRIGHT it moves to the right edge of its
    // buddy and narrows that edit when the buddy is set.
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(number), 0);
    SendMessageW(spin, UDM_SETRANGE32, 1, 99);
    HWND marquee = Child(window, PROGRESS_CLASSW, L"", PBS_MARQUEE, 90, 327, 170, 16, 22);
    // An interval of 100,000 milliseconds keeps the timer from moving the marquee while the test
    // runs; the three steps after it are sent by hand instead.
    SendMessageW(marquee, PBM_SETMARQUEE, TRUE, 100000);
    for (int i = 0; i < 3; ++i) SendMessageW(marquee, PBM_STEPIT, 0, 0);
    // Seven names are more than the height of 70 holds, for at 13 pixels a row they need 91, so
    // the list has something to scroll.
    HWND list = Child(window, L"ListBox", L"", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 280, 290, 120, 70, 23);
    for (const wchar_t* item : {L"张始祖", L"张文长", L"张文次", L"张文三", L"张文四", L"张文五", L"张文六"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    HWND tree = Child(window, WC_TREEVIEWW, L"", WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 410, 290,
                      130, 70, 24, WS_EX_CLIENTEDGE);
    HTREEITEM parentItem = TVI_ROOT;
    for (const wchar_t* name : {L"张始祖", L"张文长", L"张武次", L"张德三", L"张德四"}) {
        TVINSERTSTRUCTW insert = {};
        insert.hParent = parentItem;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<wchar_t*>(name);
        HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        // Every item becomes the parent of the next, five levels deep. A parent can only be
        // expanded once it has a child, so that happens after the insertion below it and not when
        // the parent itself was added.
        if (parentItem != TVI_ROOT) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parentItem));
        parentItem = item;
    }
    // Focus makes this the default button, and the probe below expects its default look, state 5.
    SetFocus(ok);

    Settle();
    // Under Wine an up-down control that moved itself beside its buddy stays
    // unpainted until its next paint, skinned or not.
    RedrawWindow(spin, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Settle();
    int width = 0, height = 0;
    const std::wstring path = testsupport::ProgramFolder() + L"control_skins.png";
    ASSERT_TRUE(SaveWindowPicture(window, path, width, height));
    EXPECT_GE(width, 540);

    // Probes: the frame as the theme draws it, the dialog's face between the
    // controls, the drop-down button, the default button's edge and the tree's
    // window colour.
    const skintest::Capture shown = skintest::CaptureWindow(window);
    SkinWindow* frame = dynamic_cast<SkinWindow*>(manager->FindSkinObject(window));
    ASSERT_NE(frame, nullptr);
    // The canvas has the window's size, so one coordinate serves both pictures. A place that
    // DrawFrame leaves blank keeps RGB(1, 2, 3), which stands out in a failed probe.
    fwtest::Canvas drawn(width, height, RGB(1, 2, 3));
    manager->GetSchema()->DrawFrame(drawn.dc, frame);
    const SkinMetrics* metrics = manager->GetMetrics();
    const RECT& m = frame->margins;
    const RECT drop = InWindow(window, combo), def = InWindow(window, ok), treeRect = InWindow(window, tree);
    const int cxVScroll = metrics->cxVScroll;
    // The part is drawn at the size it has in the combo box, so a point inside it can be compared.
    // With a width of 17 and the combo box ending at x 433 the button starts at 416, and the probe
    // at 418 is the part's x 2.
    const SIZE button = {cxVScroll, drop.bottom - drop.top};
    // The face is probed at client point 270, 100, in the gap between the group box, which ends at
    // x 260, and the column of controls that starts at 280. The tree's rectangle is its client
    // area, so the point 8 pixels in from its corner can't fall on a scroll bar.
    const struct {
        const char* what;
        POINT at;   // window coordinates
        COLORREF want;
    } probes[] = {
        {"caption", {width * 2 / 3, 2}, drawn.Pixel(width * 2 / 3, 2)},
        {"left border", {m.left / 2, height / 2}, drawn.Pixel(m.left / 2, height / 2)},
        {"dialog face", {m.left + 270, m.top + 100}, metrics->GetColor(COLOR_BTNFACE)},
        {"drop-down button", {drop.right - cxVScroll + 2, drop.top + 3},
         skintest::ThemePartPixel(L"COMBOBOX", 1, 1, button, POINT{2, 3})},
        {"default button", {def.left + 4, (def.top + def.bottom) / 2},
         skintest::ThemePartPixel(L"BUTTON", 1, 5, SIZE{def.right - def.left, def.bottom - def.top},
                                  POINT{4, (def.bottom - def.top) / 2})},
        {"tree view", {treeRect.right - 8, treeRect.bottom - 8}, metrics->GetColor(COLOR_WINDOW)},
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(skintest::Hex(probe.want), skintest::Hex(shown.At(probe.at))) << probe.what;
    }
    DestroyWindow(window);
}

}  // namespace
