/*
 * Gives a top-level window a menu bar that the skin lays out, paints and hit-tests itself.
 * WM_NCCALCSIZE reserves the space: LayoutMenuBar fills barModel with item rectangles and sets the
 * bar's height, which is taken off the client area. Painting, hit testing and hover tracking then
 * work from those rectangles, which are in window coordinates, with the window's top-left corner
 * as origin. An empty menuBarRect means there is no bar. The rest opens the system menu or the
 * bar's menus through a MenuTracker that shares barModel, and handles right clicks on the caption.
 */
#include "skin/window/frame/SkinFrame.h"

#include <algorithm>
#include <new>

#include "skin/theme/GdiHelpers.h"
#include "skin/theme/PaintBuffer.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/HookedApi.h"
#include "skin/window/menu/MenuTracker.h"
#include "skin/window/menu/SkinMenu.h"
#include "ui/framework/Gdi.h"

namespace {

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

// The text as it shows: "&" marks the mnemonic, "&&" is one ampersand.
String WithoutPrefixes(const String& text) {
    String shown;
    const wchar_t* p = text.c_str();
    for (; *p; ++p) {
        if (*p == L'&') {
            // A single "&" is skipped and a doubled one moves on to its second half: "&File"
            // becomes "File" and "A&&B" becomes "A&B". An "&" at the very end is dropped.
            if (p[1] != L'&') continue;
            ++p;
        }
        shown += String(p, 1);
    }
    return shown;
}

// The bitmap of an item that carries one of its own (Wine puts a maximized
// MDI child's icon into the frame's bar so), not one of the system's
// predefined HBMMENU_ values; else null.
HBITMAP OwnItemBitmap(const MenuItem* item) {
    HBITMAP bitmap = item->GetBitmapKind();
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(bitmap);
    // Predefined values are small integers, not handles, and null falls under the same limit;
    // HBMMENU_CALLBACK is -1 and needs its own test.
    if (bitmap == HBMMENU_CALLBACK || value <= reinterpret_cast<ULONG_PTR>(HBMMENU_POPUP_MINIMIZE)) return nullptr;
    return GetObjectType(bitmap) == OBJ_BITMAP ? bitmap : nullptr;
}

SIZE BitmapSize(HBITMAP bitmap) {
    // Zeroed first, so a failed GetObjectW gives an empty size.
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

// The model lives as long as the frame, which lets go of it with Release in the destructor; having
// or not having a bar is told by its menu field and by menuBarRect.
SkinFrame::SkinFrame() : menuBarRect(), barModel(new SkinMenu) { barModel->bar = true; }

SkinFrame::~SkinFrame() {
    if (barModel) barModel->Release();
}

SkinObject* SkinFrame::CreateInstance() { return new (std::nothrow) SkinFrame; }

LRESULT SkinFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CONTEXTMENU:
        // The casts to short keep the sign: screen coordinates are negative on a monitor left of
        // or above the primary one.
        OnContextMenu(reinterpret_cast<HWND>(wParam),
                      POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_NCCALCSIZE:
        if (HasFlatScrollBars()) return SkinWindow::WindowProc(message, wParam, lParam);
        // lParam points to a RECT or to an NCCALCSIZE_PARAMS depending on wParam; the latter
        // begins with the same rectangle, so one cast serves both.
        OnFrameNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
        return 0;
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

bool SkinFrame::HasMenuBar() const {
    HWND window = GetHwnd();
    // For a child window the menu handle slot holds the control's id, so GetMenu can't be relied
    // on.
    if (Style(window) & WS_CHILD) return false;
    HMENU menu = GetMenu(window);
    return menu && IsMenu(menu) && GetMenuItemCount(menu) > 0;
}

void SkinFrame::OnFrameNcCalcSize(BOOL calcValidRects, RECT* rect) {
    if (!rect) return;
    // Taken before OnNcCalcSize, which turns the same rectangle from the window's into the
    // client's.
    const int windowWidth = rect->right - rect->left;
    OnNcCalcSize(calcValidRects, rect);
    if (HasMenuBar()) {
        // The bar spans the frame's inside, over the vertical scroll bar's
        // column too: the client width would leave that corner unpainted.
        menuBarRect = RECT{margins.left, margins.top, windowWidth - margins.right, margins.top};
        LayoutMenuBar();
        rect->top += menuBarRect.bottom - menuBarRect.top;
        // A window too short for its bar gets an empty client area, not one turned upside down.
        if (rect->top > rect->bottom) rect->top = rect->bottom;
    } else {
        // A null menu also tells CreateSystemMenuTracker that there is no bar and the system menu
        // has to be used.
        barModel->menu = nullptr;
        barModel->FreeItems();
        SetRectEmpty(&menuBarRect);
    }
}

void SkinFrame::RecalcMenuBar() {
    if (!HasMenuBar()) {
        const bool had = !IsRectEmpty(&menuBarRect);
        barModel->menu = nullptr;
        barModel->FreeItems();
        SetRectEmpty(&menuBarRect);
        // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, which gives the bar's space
        // back to the client area. This is needed only if there was a bar.
        if (had) SetWindowPos(GetHwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return;
    }
    const int height = menuBarRect.bottom - menuBarRect.top;
    LayoutMenuBar();
    // A bar that gained or lost a row moves the client area.
    if (menuBarRect.bottom - menuBarRect.top != height)
        SetWindowPos(GetHwnd(), nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Lays the items out from left to right in as many rows as needed, then moves a trailing group to
// the right edge. It rebuilds the items on each call, so pointers to earlier ones don't survive
// it.
void SkinFrame::LayoutMenuBar() {
    HWND window = GetHwnd();
    barModel->FreeItems();
    barModel->menu = nullptr;
    HMENU menu = GetMenu(window);
    if ((Style(window) & WS_CHILD) || !menu) return;
    barModel->menu = menu;
    barModel->window = window;
    barModel->owner = window;
    // Covers a call made before the bar has a width; the bottom needs no value, as it is set at
    // the end.
    if (menuBarRect.right <= menuBarRect.left) {
        menuBarRect.left = margins.left;
        menuBarRect.top = margins.top;
        RECT w = {};
        GetWindowRect(window, &w);
        menuBarRect.right = (w.right - w.left) - margins.right;
    }

    HDC dc = GetWindowDC(window);
    // This is the font DrawMenuBar selects too, so the measured widths fit the drawn text.
    HGDIOBJ previous = SelectObject(dc, MenuFont(GetMetrics()));
    const int rowHeight = GetSystemMetrics(SM_CYMENUSIZE);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int average = metrics.tmAveCharWidth;

    const int count = GetMenuItemCount(menu);
    // GetMenuItemCount answers -1 on failure, which counts as no items.
    barModel->EnsureItems(count > 0 ? count : 0);
    int x = menuBarRect.left, y = menuBarRect.top;
    for (int i = 0; i < static_cast<int>(barModel->items.size()); ++i) {
        MenuItem* item = barModel->items[i].get();
        int width;
        if (item->GetBitmapKind() == HBMMENU_SYSTEM)
            width = 20;
        else if (HBITMAP bitmap = OwnItemBitmap(item))
            width = std::max(20, static_cast<int>(BitmapSize(bitmap).cx) + 4);
        else if (item->IsSeparator())
            width = 6;
        else if (item->IsMdiSysButton())
            width = rowHeight;
        else {
            // GetTextExtentPoint32W would count the ampersands as characters, while DrawTextW in
            // DrawMenuBar resolves them itself.
            const String shown = WithoutPrefixes(item->GetText());
            SIZE size = {};
            GetTextExtentPoint32W(dc, shown.c_str(), shown.GetLength(), &size);
            // One average character of space on each side and 2 pixels more: text 30 wide with an
            // average of 6 takes 44.
            width = size.cx + 2 * average + 2;
        }
        // The first item of a row never wraps, however wide, since a new row would give it no more
        // space.
        if (x > menuBarRect.left && x + width > menuBarRect.right) {
            x = menuBarRect.left;
            y += rowHeight;
        }
        item->rect = RECT{x, y, x + width, y + rowHeight};
        x += width;
    }
    SelectObject(dc, previous);
    ReleaseDC(window, dc);

    int limit = menuBarRect.right;
    // Goes back from the last item and stops at the first one that is on an earlier row or isn't
    // right-aligned, so only an unbroken group at the end moves. With the limit at 200 and two
    // buttons 19 wide, the last gets 181 to 200 and the one before it 162 to 181.
    for (int i = static_cast<int>(barModel->items.size()) - 1; i >= 0; --i) {
        MenuItem* item = barModel->items[i].get();
        if (item->rect.top != y) break;
        if (!(item->GetType() & MFT_RIGHTJUSTIFY) && !item->IsMdiSysButton()) break;
        const int width = item->rect.right - item->rect.left;
        item->rect.right = limit;
        item->rect.left = limit - width;
        limit = item->rect.left;
    }
    // The extra pixel is the line DrawMenuBar paints under the last row: a single row of 19
    // starting at 30 ends at 49, and the bar at 50.
    menuBarRect.bottom = y + rowHeight + 1;
}

void SkinFrame::DrawMenuBar(HDC dc) {
    if (IsRectEmpty(&menuBarRect)) return;
    SkinMetrics* metrics = GetMetrics();
    RECT face = menuBarRect;
    face.bottom -= 1;
    FillSolidRect(dc, face, GetSysColor(COLOR_BTNFACE));
    FillSolidRectXY(dc, menuBarRect.left, menuBarRect.bottom - 1, menuBarRect.right - menuBarRect.left, 1,
                    GetSysColor(COLOR_WINDOW));
    HGDIOBJ previousFont = SelectObject(dc, MenuFont(metrics));
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF previousText = GetTextColor(dc);
    // Opened at the first MDI button met, so a bar without any never asks for the theme.
    SkinThemeData* theme = nullptr;
    for (int i = 0; i < static_cast<int>(barModel->items.size()); ++i) {
        MenuItem* item = barModel->items[i].get();
        const RECT& r = item->rect;
        const bool hot = i == barModel->selected;
        const bool enabled = item->IsEnabled();
        if (item->GetBitmapKind() == HBMMENU_SYSTEM) {
            // The item data is taken as the window whose icon is shown; it is checked because that
            // window may be gone already.
            HWND child = reinterpret_cast<HWND>(item->GetItemData());
            if (child && IsWindow(child)) {
                if (HICON icon = GetWindowIconHandle(child, false))
                    DrawIconEx(dc, (r.left + r.right - 16) / 2, (r.top + r.bottom - 16) / 2, icon, 16, 16, 0, nullptr,
                               DI_NORMAL);
            }
        } else if (HBITMAP bitmap = OwnItemBitmap(item)) {
            // The system drew it on its own menu colour, which goes.
            const SIZE size = BitmapSize(bitmap);
            ScratchDC source(dc, bitmap);
            if (source.Ok()) {
                const int x = (r.left + r.right - size.cx) / 2, y = (r.top + r.bottom - size.cy) / 2;
                TransparentBlit(dc, RECT{x, y, x + size.cx, y + size.cy}, source.Get(), RECT{0, 0, size.cx, size.cy},
                                CallRealGetSysColor(COLOR_MENU));
            }
        } else if (item->IsSeparator()) {
        } else if (item->IsMdiSysButton()) {
            if (!theme) theme = OpenThemeData(L"WINDOW");
            const UINT id = item->GetId();
            // Any id other than restore and minimize gets part 20, the close button. In the state
            // below, disabled wins over hot.
            const int part = id == SC_RESTORE ? 22 : id == SC_MINIMIZE ? 16 : 20;
            if (theme) theme->DrawBackground(dc, part, !enabled ? 4 : hot ? 2 : 1, &r);
        } else {
            String text = barModel->GetItemText(i);
            if (hot) FillSolidRect(dc, r, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            RECT box = r;
            DrawTextW(dc, text.c_str(), text.GetLength(), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    SetTextColor(dc, previousText);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);
}

void SkinFrame::RedrawMenuBar() {
    if (IsRectEmpty(&menuBarRect)) return;
    HWND window = GetHwnd();
    RECT client = {};
    GetClientRect(window, &client);
    // With no client area left, the bar may reach into the lower frame. The whole non-client area
    // is then painted, where the frame is drawn after the bar and covers what sticks out.
    if (client.bottom - client.top < 1) {
        PaintNonClient();
        return;
    }
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    {
        // The inner block ends the buffer's life before the device context it was made from is
        // released.
        PaintBuffer buffer(dc, menuBarRect);
        DrawMenuBar(buffer.Get());
    }
    ReleaseDC(window, dc);
}

void SkinFrame::DrawNonClient(HDC dc) {
    if (nestedRecalc) return;
    if (!IsRectEmpty(&menuBarRect)) DrawMenuBar(dc);
    SkinWindow::DrawNonClient(dc);
}

// Takes window coordinates. The line under the bar and gaps between items give -1, the same value
// that barModel->selected uses for no item.
int SkinFrame::MenuBarItemFromPoint(POINT p) {
    if (!PtInRect(&menuBarRect, p)) return -1;
    for (int i = 0; i < static_cast<int>(barModel->items.size()); ++i)
        if (PtInRect(&barModel->items[i]->rect, p)) return i;
    return -1;
}

int SkinFrame::NcHitTest(POINT screen) {
    if (!IsRectEmpty(&menuBarRect)) {
        HWND window = GetHwnd();
        RECT w = {};
        GetWindowRect(window, &w);
        // The bar is clipped to the frame's inside, so in a very small window the lower border
        // still answers as a border.
        RECT inside = {margins.left, margins.top, (w.right - w.left) - margins.right, (w.bottom - w.top) - margins.bottom};
        RECT bar;
        if (IntersectRect(&bar, &menuBarRect, &inside)) {
            // The bar's topmost pixel row is left to the base class's hit test.
            bar.top += 1;
            const POINT p = ScreenToWindow(screen);
            if (PtInRect(&bar, p)) return HTMENU;
        }
    }
    return SkinWindow::NcHitTest(screen);
}

BOOL SkinFrame::TrackNcHover(POINT screen) {
    if (SkinWindow::TrackNcHover(screen)) return TRUE;
    if (IsRectEmpty(&menuBarRect)) return FALSE;
    int index = -1;
    // The point (-1, -1) means the pointer is gone and selects nothing; elsewhere the hit test
    // must agree, so a point on the frame can't light an item.
    if (!(screen.x == -1 && screen.y == -1) && NcHitTest(screen) == HTMENU)
        index = MenuBarItemFromPoint(ScreenToWindow(screen));
    if (index != barModel->selected) {
        barModel->selected = index;
        RedrawMenuBar();
    }
    // The timer runs only while an item is hot, and setting it again with the same id just
    // restarts it.
    if (index >= 0)
        SetTimer(GetHwnd(), kHoverTimer, 50, &SkinTimerProc);
    else
        KillHotTimer();
    return TRUE;
}

// Returns a tracker for the bar's menu if there is one, otherwise for the window's system menu,
// and null if the window has neither. The caller has to end it with Delete.
MenuTracker* SkinFrame::CreateSystemMenuTracker() {
    HWND window = GetHwnd();
    if (!barModel->menu) {
        HMENU system = GetSystemMenu(window, FALSE);
        if (!system) return nullptr;
        SetMenuDefaultItem(system, SC_CLOSE, FALSE);
        barModel->menu = system;
        barModel->systemMenu = true;
        barModel->window = window;
        barModel->owner = window;
        barModel->PlaceSystemMenuItem();
    }
    MenuTracker* tracker = new MenuTracker(window);
    tracker->SetRootMenu(barModel);
    return tracker;
}

BOOL SkinFrame::OnSysCommandMenus(UINT command, LPARAM lParam) {
    if (!HasApplyFlags(SkinApplyMenus)) return SkinWindow::OnSysCommandMenus(command, lParam);
    // The system uses the low four bits of a WM_SYSCOMMAND value for itself: 0xF093 is still
    // SC_MOUSEMENU, 0xF090.
    switch (command & 0xFFF0) {
    case SC_DEFAULT:
        return TRUE;
    case SC_MOUSEMENU: {
        MenuTracker* tracker = CreateSystemMenuTracker();
        if (!tracker) return TRUE;
        tracker->RunLoop(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        tracker->Delete();
        return TRUE;
    }
    case SC_KEYMENU: {
        MenuTracker* tracker = CreateSystemMenuTracker();
        // Unlike a mouse click, which is swallowed when there is no menu, the key goes on to the
        // base class.
        if (!tracker) return SkinWindow::OnSysCommandMenus(command, lParam);
        tracker->OnKeyMenu(static_cast<wchar_t>(lParam));
        tracker->Delete();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void SkinFrame::OnContextMenu(HWND target, POINT screen) {
    HWND window = GetHwnd();
    const LPARAM point = MAKELPARAM(screen.x, screen.y);
    // Messages from child windows, and all of them while menus aren't skinned, go on unchanged
    // with the point packed again.
    if (!HasApplyFlags(SkinApplyMenus) || target != window) {
        SkinWindow::WindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), point);
        return;
    }
    // Asked by message and not by calling NcHitTest, so that whoever handles WM_NCHITTEST for this
    // window has its say.
    const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, point);
    switch (hit) {
    case HTCAPTION:
    case HTSYSMENU:
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE: {
        HMENU system = GetSystemMenu(window, FALSE);
        if (!system) return;
        // The bold default is what a double click on the same spot does: close on the icon,
        // restore for a minimized or maximized window, maximize otherwise.
        UINT item = SC_MAXIMIZE;
        if (hit == HTSYSMENU)
            item = SC_CLOSE;
        else if (IsIconic(window) || IsZoomed(window))
            item = SC_RESTORE;
        SetMenuDefaultItem(system, item, FALSE);
        SkinTrackPopupMenu(system, TPM_RIGHTBUTTON | kTrackSystemMenu, screen.x, screen.y, window, nullptr);
        return;
    }
    // A right click on the menu bar opens nothing and is not passed on.
    case HTMENU:
        return;
    default:
        SkinWindow::WindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), point);
        return;
    }
}
