#pragma once
// The skin's model of one menu: a menu bar, a window's system menu or a popup,
// with a record per item, the hot and open items and the popup window the
// skin paints it in. The menus themselves stay system menus: every item's
// state, text and bitmaps are read back from the menu each time they are
// needed, so that a menu changed by its owner shows as changed.

#include <windows.h>

#include <memory>
#include <vector>

#include "foundation/RefObject.h"
#include "foundation/String.h"

class MenuTracker;
class SkinMenu;
class SkinMetrics;
class SkinThemeData;

// The popup window class; the class registry gives its windows no skin.
extern const wchar_t kSkinPopupMenuClass[];

// The engine's own TrackPopupMenu flag: a chosen item arrives as
// WM_SYSCOMMAND.
const UINT kTrackSystemMenu = 0x200;

// Timers of a popup window, read by the tracker's loop.
const UINT_PTR kSubmenuOpenTimer = 2764;
const UINT_PTR kSubmenuCloseTimer = 2747;
const UINT_PTR kMenuScrollTimer = 2748;

// The height of the scroll arrows of a popup taller than its monitor.
const int kMenuScrollArrow = 16;

class MenuItem {
public:
    MenuItem(SkinMenu* owner, HMENU menu, int position)
        : rect(), position(position), menu(menu), owner(owner) {}

    UINT GetState() const;
    bool IsEnabled() const { return (GetState() & (MFS_GRAYED | MFS_DISABLED)) == 0; }
    bool IsChecked() const { return (GetState() & MFS_CHECKED) != 0; }
    bool IsDefault() const { return (GetState() & MFS_DEFAULT) != 0; }
    UINT GetId() const;
    ULONG_PTR GetItemData() const;
    UINT GetType() const;
    bool IsSeparator() const { return (GetType() & MFT_SEPARATOR) != 0; }
    bool IsOwnerDraw() const { return (GetType() & MFT_OWNERDRAW) != 0; }
    HBITMAP GetBitmapKind() const;
    HMENU GetSubMenu() const;
    String GetText() const;
    // The rectangle in screen coordinates.
    RECT GetRect() const;
    // The close, restore and minimize buttons the system puts into a frame's
    // menu bar while an MDI child is maximized.
    bool IsMdiSysButton() const;

    // Popup client coordinates as laid out (a scrolled popup shows it moved,
    // see SkinMenu::ShownRect), window coordinates for a bar.
    RECT rect;
    int position;
    HMENU menu;
    SkinMenu* owner;

private:
    // The one item of a bar's system-menu model: the caption icon.
    bool IsSystemMenuIcon() const;
    bool Query(UINT mask, MENUITEMINFOW& info) const;
};

class SkinMenu : public RefObject {
public:
    SkinMenu();
    ~SkinMenu() override;

    // 1 for a bar's system-menu model, else the menu's item count; the item
    // records follow the count.
    int GetItemCount();
    void EnsureItems(int count);
    void FreeItems();
    MenuItem* GetItem(int index);
    String GetItemText(int position);

    // The model a popup window of the class paints, or null.
    static SkinMenu* FromWindow(HWND popup);

    // The popup window of this menu, owned by the owner window.
    bool CreatePopupWindow(HWND ownerWindow);
    void DestroyPopupWindow();
    // The "MENU" theme when its popup background has a border, and no item
    // is owner-drawn; else the classic flat look.
    bool UseThemedLayout();
    // The popup's size; lays every item out.
    SIZE MeasurePopup();
    // The measured size no taller than maxHeight: a popup that does not fit
    // shows a band of its items between two scroll arrows.
    SIZE LimitHeight(SIZE size, int maxHeight);
    // An item's rectangle as the popup shows it now.
    RECT ShownRect(const MenuItem* item) const;
    // True when the popup shows its items at the point (client
    // coordinates): not on a scroll arrow.
    bool InItemBand(POINT client) const;
    // -1 on the upper scroll arrow, 1 on the lower one, else 0 (screen point).
    int ScrollArrowAt(POINT screen) const;
    // Scrolls the items by so many pixels (up for a negative count) as far as
    // they go; true when they moved.
    bool ScrollBy(int pixels);
    void ScrollIntoView(int index);
    // Paints the popup into the given DC, or between BeginPaint and EndPaint.
    void PaintPopup(HDC dc);
    // For a system-menu model: its one item covers the caption icon.
    void PlaceSystemMenuItem();
    void Redraw();

    // The "MENU" theme data for the owner window, or null.
    SkinThemeData* OpenMenuTheme();
    // The metrics of the tracker's schema, else the skin manager's.
    SkinMetrics* GetMetrics();

    HMENU menu;
    std::vector<std::unique_ptr<MenuItem>> items;
    int selected;
    int open;
    bool bar;
    bool systemMenu;
    bool toggle;      // the open item was clicked again
    bool follow;      // moving along the bar opens each item's popup
    bool closing;     // the parent's close timer runs for this popup
    bool uninitOwed;  // WM_UNINITMENUPOPUP still owed to the owner
    bool leftward;    // placed to the left of its anchor
    HWND window;      // the popup; the frame window for a bar
    HWND owner;       // receives the menu messages
    MenuTracker* tracker;
    UINT_PTR closeTimer;
    UINT_PTR openTimer;
    int scroll;        // pixels the items are scrolled up by
    int scrollRange;   // the most they scroll; 0 when every item shows
    SkinMenu* openChild;
    SkinMenu* parent;
};

// Offsets a rectangle of the window's coordinates to the screen, mirrored for
// a right-to-left window.
RECT MenuRectToScreen(HWND window, const RECT& rect);
// The item whose screen rectangle holds the point, or -1.
int ItemFromScreenPoint(POINT point, SkinMenu* menu);
// Enables the system menu's commands by the window's state, as the system's
// own menu loop does before it shows the menu.
void UpdateSystemMenuStates(HWND window, HMENU menu);
// The menu's MENUINFO style, 0 when it cannot be read.
DWORD LoadGetMenuInfo(HMENU menu);
// The font menus are measured and drawn in: the theme's menu font, else the
// system's GUI font.
HFONT MenuFont(SkinMetrics* metrics);
