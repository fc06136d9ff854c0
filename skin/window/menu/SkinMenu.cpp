/*
 * Models one menu for skinned drawing: item records that read their state, text and bitmaps back
 * from the HMENU by position, the popup window that shows them, and the scrolling of a popup
 * taller than its limit. GetItemCount brings the records in step with the menu, so it has to run
 * before items is indexed. ItemFromScreenPoint turns a screen point into an item by comparing it
 * with MenuItem::GetRect, which applies the scroll offset in ShownRect and then MenuRectToScreen.
 * LimitHeight sets the scroll range that hit testing and scrolling share.
 */
#include "skin/window/menu/SkinMenu.h"

#include "foundation/DllLoader.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/OsVersion.h"
#include "skin/window/SkinManager.h"
#include "skin/window/SkinObject.h"
#include "skin/window/menu/MenuTracker.h"
#include "ui/framework/Controls.h"
#include "ui/framework/WindowBase.h"

const wchar_t kSkinPopupMenuClass[] = L"KZSkinPopupMenu";

namespace {

const int kMenuBorderSize = 2403;   // BORDERSIZE
const int kPopupBackground = 9;

// The address of this procedure is also the key by which FromWindow finds the model, and the
// node's data is the SkinMenu itself. WM_PAINT hands wParam on as the DC; when it is null,
// PaintPopup does its own BeginPaint and EndPaint.
LRESULT SkinPopupMenuProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        static_cast<SkinMenu*>(Subclass::Data(node))->PaintPopup(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return Subclass::CallNext(node, message, wParam, lParam);
}

bool RegisterPopupClass() {
    UINT style = CS_DBLCLKS | CS_SAVEBITS;
    BOOL shadow = FALSE;
    // Systems before XP are not asked for the drop shadow setting; there, or when the query fails,
    // shadow stays FALSE.
    if (OsVersion::Instance().IsXPOrLater() && SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &shadow, 0) && shadow)
        style |= CS_DROPSHADOW;
    return RegisterWindowClass(kSkinPopupMenuClass, DefWindowProcW, 0, style,
                               reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr, nullptr, nullptr);
}

}  // namespace

// ------------------------------------------------------------------ MenuItem

bool MenuItem::IsSystemMenuIcon() const { return owner && owner->bar && owner->systemMenu; }

// Looks the item up by position, so a record describes whatever item stands there now. On a null
// menu or a position past the end it returns false, and the getters turn that into 0 or null.
bool MenuItem::Query(UINT mask, MENUITEMINFOW& info) const {
    // The x64 structure is larger than the 32-bit one: a wrong size fails.
    info = MENUITEMINFOW();
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return menu && GetMenuItemInfoW(menu, position, TRUE, &info);
}

UINT MenuItem::GetState() const {
    // The icon's record holds the system menu's own handle and position 0, so a query would return
    // the state of that menu's first command; a grayed Restore would make the icon look disabled.
    if (IsSystemMenuIcon()) return 0;
    MENUITEMINFOW info;
    return Query(MIIM_STATE, info) ? info.fState : 0;
}

UINT MenuItem::GetId() const {
    MENUITEMINFOW info;
    return Query(MIIM_ID, info) ? info.wID : 0;
}

ULONG_PTR MenuItem::GetItemData() const {
    MENUITEMINFOW info;
    return Query(MIIM_DATA, info) ? info.dwItemData : 0;
}

UINT MenuItem::GetType() const {
    MENUITEMINFOW info;
    return Query(MIIM_FTYPE, info) ? info.fType : 0;
}

// MIIM_BITMAP is unknown to Windows 95 and NT 4. The result may be one of the predefined HBMMENU_
// values instead of a real bitmap, so it can't be passed to GDI unchecked.
HBITMAP MenuItem::GetBitmapKind() const {
    const OsVersion& os = OsVersion::Instance();
    if (os.IsWin95() || os.IsNT4()) return nullptr;
    MENUITEMINFOW info;
    return Query(MIIM_BITMAP, info) ? info.hbmpItem : nullptr;
}

HMENU MenuItem::GetSubMenu() const {
    if (IsSystemMenuIcon()) return owner->menu;
    return menu ? ::GetSubMenu(menu, position) : nullptr;
}

String MenuItem::GetText() const {
    wchar_t text[257] = {};
    if (menu) GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return String(text);
}

// The popup has no border, so its client coordinates equal its window coordinates and one
// conversion serves both popups and bars.
RECT MenuItem::GetRect() const {
    return MenuRectToScreen(owner ? owner->window : nullptr, owner ? owner->ShownRect(this) : rect);
}

// Tests the command id alone, so the same commands in an ordinary system menu match too.
bool MenuItem::IsMdiSysButton() const {
    const UINT id = GetId();
    return id == SC_CLOSE || id == SC_RESTORE || id == SC_MINIMIZE;
}

// ------------------------------------------------------------------ SkinMenu

SkinMenu::SkinMenu()
    : menu(nullptr),
      selected(-1),
      open(-1),
      bar(false),
      systemMenu(false),
      toggle(false),
      follow(false),
      closing(false),
      uninitOwed(false),
      leftward(false),
      window(nullptr),
      owner(nullptr),
      tracker(nullptr),
      closeTimer(0),
      openTimer(0),
      scroll(0),
      scrollRange(0),
      openChild(nullptr),
      parent(nullptr) {}

// The popup window is not destroyed here, though its subclass data points to this object;
// DestroyPopupWindow has to come first.
SkinMenu::~SkinMenu() { FreeItems(); }

void SkinMenu::FreeItems() { items.clear(); }

int SkinMenu::GetItemCount() {
    int count = 1;
    if (!(bar && systemMenu)) {
        count = menu ? GetMenuItemCount(menu) : 0;
        // GetMenuItemCount returns -1 for an invalid handle; that counts as an empty menu.
        if (count < 0) count = 0;
    }
    // A changed count replaces all records: when a menu grows from 5 to 6 items, old MenuItem
    // pointers dangle and the six new rectangles are empty until the next layout. An equal count
    // keeps the records, even if the items themselves changed.
    if (count != static_cast<int>(items.size())) EnsureItems(count);
    return count;
}

// The records copy the menu handle, so assigning another menu to this model calls for new records
// even when both have the same number of items.
void SkinMenu::EnsureItems(int count) {
    items.clear();
    items.reserve(count);
    for (int i = 0; i < count; ++i) items.emplace_back(new MenuItem(this, menu, i));
}

// Checks against the existing records without refreshing them; -1, the value for no selection,
// gives null.
MenuItem* SkinMenu::GetItem(int index) {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[index].get() : nullptr;
}

String SkinMenu::GetItemText(int position) {
    if (!menu) return String();
    wchar_t text[257] = {};
    GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return String(text);
}

SkinMenu* SkinMenu::FromWindow(HWND popup) {
    SubclassNode* node = popup ? Subclass::Find(popup, &SkinPopupMenuProc) : nullptr;
    return node ? static_cast<SkinMenu*>(Subclass::Data(node)) : nullptr;
}

bool SkinMenu::CreatePopupWindow(HWND ownerWindow) {
    if (!RegisterPopupClass()) return false;
    DWORD ex = WS_EX_TOOLWINDOW;
    const LONG_PTR ownerEx = ownerWindow ? GetWindowLongPtrW(ownerWindow, GWL_EXSTYLE) : 0;
    // A mirrored or right-aligned owner gets a mirrored popup, which MenuRectToScreen later
    // detects by the same style.
    if (ownerEx & (WS_EX_LAYOUTRTL | WS_EX_RIGHT)) ex |= WS_EX_LAYOUTRTL;
    HWND popup = CreateWindowExW(ex, kSkinPopupMenuClass, nullptr, WS_POPUP, 0, 0, 100, 100, ownerWindow, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!popup) return false;
    if (!Subclass::Add(popup, &SkinPopupMenuProc, this)) {
        DestroyWindow(popup);
        return false;
    }
    window = popup;
    return true;
}

void SkinMenu::DestroyPopupWindow() {
    if (window && !bar) {
        HWND popup = window;
        // Cleared first because DestroyWindow sends messages before it returns, and code reached
        // from them must not find a dying window here. A bar is skipped above since its window is
        // the frame.
        window = nullptr;
        DestroyWindow(popup);
    }
}

SkinThemeData* SkinMenu::OpenMenuTheme() {
    SkinManager* manager = SkinManager::Current();
    if (!manager) return nullptr;
    SkinObject* object = owner ? manager->FindSkinObject(owner) : nullptr;
    return manager->OpenThemeData(object, String(L"MENU"));
}

SkinMetrics* SkinMenu::GetMetrics() {
    if (tracker && tracker->schema) return tracker->schema->metrics;
    SkinManager* manager = SkinManager::Current();
    return manager ? manager->GetMetrics() : nullptr;
}

bool SkinMenu::UseThemedLayout() {
    SkinThemeData* theme = OpenMenuTheme();
    if (!theme || theme->GetInt(kPopupBackground, 0, kMenuBorderSize, 0) == 0) return false;
    // Besides counting, this call rebuilds the records if needed, which keeps the index below in
    // range.
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        if (items[i]->IsOwnerDraw()) return false;
    return true;
}

void SkinMenu::PlaceSystemMenuItem() {
    // Without a schema or owner the single record keeps an empty rectangle, which no point can
    // hit.
    EnsureItems(1);
    SkinManager* manager = SkinManager::Current();
    SkinSchema* schema = tracker && tracker->schema ? tracker->schema : manager ? manager->GetSchema() : nullptr;
    if (!schema || !owner) return;
    const RECT m = schema->CalcFrameMargins(static_cast<DWORD>(GetWindowLongPtrW(owner, GWL_STYLE)),
                                            static_cast<DWORD>(GetWindowLongPtrW(owner, GWL_EXSTYLE)));
    // The square from (L, L) to (T, T) covers the caption icon, so a click on
    // the icon hits this item and the menu opens below it.
    items[0]->rect = RECT{m.left, m.left, m.top, m.top};
}

void SkinMenu::Redraw() {
    if (!window) return;
    if (bar)
        SendMessageW(window, WM_NCPAINT, 1, 0);
    else
        InvalidateRect(window, nullptr, FALSE);
}

// ------------------------------------------------------------------ scrolling

namespace {

// The band between the arrows, in client coordinates.
int BandTop() { return 3 + kMenuScrollArrow; }
int BandBottom(HWND window) {
    RECT client = {};
    if (window) GetClientRect(window, &client);
    return client.bottom - 3 - kMenuScrollArrow;
}

}  // namespace

SIZE SkinMenu::LimitHeight(SIZE size, int maxHeight) {
    scroll = 0;
    scrollRange = 0;
    // Too short for the arrows and one item: left as it is.
    if (bar || size.cy <= maxHeight || maxHeight < 6 + 2 * kMenuScrollArrow + 22) return size;
    // The arrows take 32 pixels from the visible height. A popup of 1000 limited to 400 has a band
    // of 362 for rows 3 to 997, 994 pixels in all, so it scrolls by 994 - 362 = 632.
    scrollRange = size.cy - maxHeight + 2 * kMenuScrollArrow;
    size.cy = maxHeight;
    return size;
}

RECT SkinMenu::ShownRect(const MenuItem* item) const {
    RECT r = item->rect;
    // Unscrolled, a row laid out at 3 shows at 19, just below the upper arrow. At the full scroll
    // of 632 in a 400-pixel popup, a bottom edge of 997 shows at 381, where the lower arrow
    // begins.
    if (scrollRange) OffsetRect(&r, 0, kMenuScrollArrow - scroll);
    return r;
}

bool SkinMenu::InItemBand(POINT client) const {
    return !scrollRange || (client.y >= BandTop() && client.y < BandBottom(window));
}

int SkinMenu::ScrollArrowAt(POINT screen) const {
    if (!scrollRange || !window) return 0;
    RECT r = {};
    GetWindowRect(window, &r);
    // Points outside the window must be dropped first, or any point above it would count as the
    // upper arrow.
    if (!PtInRect(&r, screen)) return 0;
    POINT client = screen;
    ScreenToClient(window, &client);
    if (client.y < BandTop()) return -1;
    if (client.y >= BandBottom(window)) return 1;
    return 0;
}

bool SkinMenu::ScrollBy(int pixels) {
    int to = scroll + pixels;
    if (to > scrollRange) to = scrollRange;
    if (to < 0) to = 0;
    // False at either end of the range lets the caller see that nothing moved, and avoids a
    // repaint.
    if (to == scroll) return false;
    scroll = to;
    Redraw();
    return true;
}

void SkinMenu::ScrollIntoView(int index) {
    const MenuItem* item = GetItem(index);
    if (!scrollRange || !item) return;
    // The band shows the laid-out rows from scroll + 3 on.
    const int band = BandBottom(window) - BandTop();
    int to = scroll;
    // With a band of 362 and no scroll, a row from 375 to 397 passes the visible end at 365, so
    // the scroll becomes 32. The top edge is tested afterwards and wins for a row taller than the
    // band.
    if (item->rect.bottom > to + 3 + band) to = item->rect.bottom - 3 - band;
    if (item->rect.top < to + 3) to = item->rect.top - 3;
    ScrollBy(to - scroll);
}

// ------------------------------------------------------------------ helpers

RECT MenuRectToScreen(HWND window, const RECT& rect) {
    RECT w = {};
    if (window && IsWindow(window)) GetWindowRect(window, &w);
    RECT r = rect;
    if (window && (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)) {
        // Mirrored coordinates run from the right edge: with the window's right at 500, 10 to 60
        // becomes 440 to 490. Left and right trade places so that the rectangle stays ordered.
        r.left = w.right - rect.right;
        r.right = w.right - rect.left;
    } else {
        r.left += w.left;
        r.right += w.left;
    }
    r.top += w.top;
    r.bottom += w.top;
    return r;
}

// Separators and disabled items are returned as well; callers have to check whether the item can
// be selected.
int ItemFromScreenPoint(POINT point, SkinMenu* menu) {
    if (!menu) return -1;
    if (menu->scrollRange) {
        // Items scrolled under an arrow are not there to be hit.
        POINT client = point;
        ScreenToClient(menu->window, &client);
        if (!menu->InItemBand(client)) return -1;
    }
    const int count = menu->GetItemCount();
    for (int i = 0; i < count; ++i) {
        const RECT r = menu->items[i]->GetRect();
        if (PtInRect(&r, point)) return i;
    }
    return -1;
}

DWORD LoadGetMenuInfo(HMENU menu) {
    // The lookup runs once, on the first call, and a null result is kept too: where user32 lacks
    // GetMenuInfo, the style reads as 0.
    static BOOL(WINAPI * getMenuInfo)(HMENU, LPMENUINFO) = [] {
        BOOL(WINAPI * function)(HMENU, LPMENUINFO) = nullptr;
        DllLoader user32;
        if (user32.Load("USER32")) user32.GetProc("GetMenuInfo", function);
        return function;
    }();
    if (!getMenuInfo || !menu) return 0;
    // sizeof, not the 32-bit 28: the x64 structure is larger and a wrong size
    // fails, hiding MNS_NOTIFYBYPOS.
    MENUINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    return getMenuInfo(menu, &info) ? info.dwStyle : 0;
}

// The caller borrows the font and must not delete it.
HFONT MenuFont(SkinMetrics* metrics) {
    return metrics && metrics->menuFont ? metrics->menuFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void UpdateSystemMenuStates(HWND window, HMENU menu) {
    if (!window || !menu) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const bool iconic = IsIconic(window) != FALSE, zoomed = IsZoomed(window) != FALSE;
    auto enable = [&](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    // A maximized window thus offers Restore, and Minimize if its style has the box, while Move,
    // Size and Maximize are grayed. SC_CLOSE is left as the owner set it.
    enable(SC_RESTORE, iconic || zoomed);
    enable(SC_MOVE, !zoomed);
    enable(SC_SIZE, !iconic && !zoomed && (style & WS_THICKFRAME));
    enable(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX));
    enable(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX));
}
