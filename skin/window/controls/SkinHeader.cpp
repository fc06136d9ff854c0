/*
 * Paints header controls item by item in the theme's look, and has status bars measure themselves
 * again when the theme's metrics or colours come in. In the header, mouse messages only update
 * hotItem and pressed and ask for a repaint; PaintItems turns the two into a state for each item.
 * It draws the item's background, then DrawItemContent adds image, sort arrow and text, each step
 * narrowing the room left for the text. Mouse messages still go on to the base, so the control's
 * own sizing and clicking keep working.
 */
#include "skin/window/controls/SkinHeader.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <new>

#include "foundation/String.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/OsVersion.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

namespace {

const int kRestPart = 0, kItemPart = 1;
const int kPressedState = 3;

// The item's text, format, data and image; false when neither form of the
// query answers.
bool GetHeaderItem(HWND window, int index, String& text, int& format, LPARAM& data, int& image) {
    wchar_t buffer[256] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_IMAGE;
    item.pszText = buffer;
    item.cchTextMax = 255;
    if (SendMessageW(window, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) {
        // Callback text is a marker value and not a pointer to characters, so it must not be read
        // as a string; it becomes empty text.
        text = item.pszText && item.pszText != LPSTR_TEXTCALLBACKW ? item.pszText : L"";
        format = item.fmt;
        data = item.lParam;
        image = item.iImage;
        return true;
    }
    // A window that does not answer the wide query is asked again in ANSI, and its text is
    // converted.
    char bufferA[256] = {};
    HDITEMA itemA = {};
    itemA.mask = HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_IMAGE;
    itemA.pszText = bufferA;
    itemA.cchTextMax = 255;
    if (!SendMessageW(window, HDM_GETITEMA, index, reinterpret_cast<LPARAM>(&itemA))) return false;
    const char* source = itemA.pszText && itemA.pszText != LPSTR_TEXTCALLBACKA ? itemA.pszText : "";
    // The length counts the terminating null, so 1 means empty text, and ReleaseBuffer is given
    // one less. The first call only measures.
    const int length = MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
    text.Empty();
    if (length > 1) {
        if (wchar_t* wide = text.GetBuffer(length)) {
            MultiByteToWideChar(CP_ACP, 0, source, -1, wide, length);
            text.ReleaseBuffer(length - 1);
        }
    }
    format = itemA.fmt;
    data = itemA.lParam;
    image = itemA.iImage;
    return true;
}

}  // namespace

SkinObject* SkinHeader::CreateInstance() { return new (std::nothrow) SkinHeader; }

SkinHeader::SkinHeader() : pressed(FALSE), hotItem(-1) { SkinObject::classList = L"HEADER"; }

SkinHeader::~SkinHeader() = default;

LRESULT SkinHeader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return SkinWindow::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN: {
        UINT flags = 0;
        // HHT_ONHEADER leaves out the dividers, so dragging one to resize a column does not show
        // an item as pressed.
        if (HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &flags) >= 0 && (flags & HHT_ONHEADER)) pressed = TRUE;
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONUP:
        if (pressed) {
            pressed = FALSE;
            InvalidateNoErase(GetHwnd());
        }
        return SkinWindow::WindowProc(message, wParam, lParam);
    case WM_MOUSELEAVE:
        OnMouseMove(-1, -1);
        return SkinWindow::WindowProc(message, 0, -1);
    case WM_PAINT: {
        PaintDC dc(GetHwnd(), reinterpret_cast<HDC>(wParam));
        PaintItems(dc);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (!(lParam & PRF_CLIENT)) return Default();
        if (wParam) PaintItems(reinterpret_cast<HDC>(wParam));
        return 1;
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

int SkinHeader::HitTest(int x, int y, UINT* flags) {
    HDHITTESTINFO info = {};
    info.pt = {x, y};
    const int index = static_cast<int>(SendMessageW(GetHwnd(), HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (flags) *flags = info.flags;
    return index;
}

void SkinHeader::OnMouseMove(int x, int y) {
    HWND window = GetHwnd();
    const int hot = HitTest(x, y);
    // Repaints only when another item becomes hot. The leave handler passes (-1, -1), which hits
    // no item and so brings hotItem back to -1.
    if (hot == hotItem) return;
    hotItem = hot;
    InvalidateNoErase(window);
    if (hot >= 0) RequestMouseLeave(window);
}

void SkinHeader::PaintItems(HDC dc) {
    HWND window = GetHwnd();
    const RECT client = SkinClientRect(window);
    BufferedDC buffer(dc, &client);
    HDC target = buffer.Get() ? buffer.Get() : dc;
    FillSolidRect(target, client, GetSysColor(COLOR_BTNFACE));

    // The control draws its filter row itself in the lower half; the items
    // take the upper half.
    const bool filterBar =
        (GetWindowLongPtrW(window, GWL_STYLE) & HDS_FILTERBAR) && GetComCtl32Version() >= MAKELONG(80, 5);
    // For a client 41 pixels high the items end at 20. The control paints its filter row before
    // the loop, so the items drawn afterwards cover its upper half.
    const int middle = client.top + (client.bottom - client.top - 1) / 2;
    if (filterBar) DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(target), 0);

    SkinThemeData* theme = OpenThemeData();
    DcStateScope state(target, WindowFont(window));
    state.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    SetBkMode(target, TRANSPARENT);

    RECT rest = client;
    const int count = static_cast<int>(SendMessageW(window, HDM_GETITEMCOUNT, 0, 0));
    for (int position = 0; position < count; ++position) {
        // Items are visited in display order, which differs from index order once columns have
        // been dragged. Hot tracking and the item queries use the index.
        const int index = static_cast<int>(SendMessageW(window, HDM_ORDERTOINDEX, position, 0));
        RECT rect = {0, 0, 0, 0};
        if (!SendMessageW(window, HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect))) rect = {0, 0, 0, 0};
        if (rect.right < client.left || rect.left > client.right) continue;
        if (filterBar) rect.bottom = middle;
        // Only the item under the pointer can look pressed, so an item loses that look when the
        // pointer moves off it.
        const int itemState = index == hotItem ? (pressed ? kPressedState : 2) : 1;
        // Collects the right edge of the items drawn, so that what remains beyond the last one can
        // be filled as the empty part.
        rest.left = std::max(rest.left, rect.right);
        DrawThemePart(theme, target, kItemPart, itemState, rect);
        DrawItemContent(target, index, rect, itemState);
    }
    if (rest.left < rest.right) DrawThemePart(theme, target, kRestPart, 0, rest);
}

void SkinHeader::DrawItemContent(HDC dc, int index, const RECT& rect, int state) {
    HWND window = GetHwnd();
    String text;
    int format = 0, image = -1;
    LPARAM data = 0;
    if (!GetHeaderItem(window, index, text, format, data, image)) return;
    const bool isPressed = state == kPressedState;

    if (format & HDF_OWNERDRAW) {
        const int id = GetDlgCtrlID(window);
        DRAWITEMSTRUCT draw = {ODT_HEADER, static_cast<UINT>(id), static_cast<UINT>(index), ODA_DRAWENTIRE,
                               static_cast<UINT>(isPressed ? ODS_SELECTED : 0), window, dc, rect,
                               static_cast<ULONG_PTR>(data)};
        // When the parent does not handle the message, the item falls through to the normal
        // drawing below.
        if (SendMessageW(GetParent(window), WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&draw))) return;
    }

    RECT textRect = rect;
    const EdgeSizes edges = GetEdgeSizes(GetMetrics());
    SIZE textSize = {0, 0};
    GetTextExtentPoint32W(dc, text, text.GetLength(), &textSize);

    HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessageW(window, HDM_GETIMAGELIST, 0, 0));
    if (list && (format & HDF_IMAGE) && image >= 0 && image < ImageList_GetImageCount(list)) {
        int margin = static_cast<int>(SendMessageW(window, HDM_GETBITMAPMARGIN, 0, 0));
        if (margin == 0) margin = 3 * edges.cxEdge;
        int width = 16, height = 16;
        if (!ImageList_GetIconSize(list, &width, &height)) width = height = 16;
        const int y = (rect.top + rect.bottom - height) / 2;
        int x;
        if (format & HDF_BITMAP_ON_RIGHT) {
            // Places the image after the text if it fits. With margin 6, text 30 wide and an item
            // from 0 to 100, x is 51; text 80 wide would give 101, so a 16-pixel image is moved
            // back to 81. In an item too narrow for that it starts 6 pixels from the left edge.
            x = rect.left + margin + textSize.cx + margin + 9;
            if (x + width > rect.right - 3)
                x = rect.left + 6 <= rect.right - width - 3 ? rect.right - width - 3 : rect.left + 6;
            if (isPressed) ++x;
            textRect.right = x + 6;
        } else {
            x = rect.left + margin + (isPressed ? 1 : 0);
            textRect.left += width + margin;
        }
        ImageList_Draw(list, image, dc, x, y, ILD_TRANSPARENT);
    }

    if ((format & (HDF_SORTUP | HDF_SORTDOWN)) && !(format & HDF_IMAGE)) {
        const int e = 3 * edges.cxEdge;
        // The arrow's centre follows the text in the same way: with an edge of 2 and text 30 wide,
        // ax is 6 + 30 + 6 + 9 = 51 and the arrow spans 47 to 55. The text area then ends at 51,
        // and the left-aligned case takes off 6 more, so the text stops at 45, clear of the arrow.
        int ax = rect.left + e + textSize.cx + e + 9;
        if (ax + 9 > rect.right - 3) ax = rect.left + 6 <= rect.right - 12 ? rect.right - 12 : rect.left + 6;
        const int cy = (rect.top + rect.bottom - 2) / 2;
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        if (format & HDF_SORTUP)
            FillTriangle(dc, ax - 4, cy + 2, ax, cy - 2, ax + 4, cy + 2, shadow);
        else
            FillTriangle(dc, ax - 4, cy - 2, ax, cy + 2, ax + 4, cy - 2, shadow);
        textRect.right = ax;
    }

    UINT drawFormat = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    switch (format & HDF_JUSTIFYMASK) {
    case HDF_LEFT:
        textRect.left += 9;
        textRect.right -= 6;
        break;
    case HDF_RIGHT:
        drawFormat |= DT_RIGHT;
        textRect.left += 6;
        textRect.right -= 9;
        break;
    case HDF_CENTER:
        drawFormat |= DT_CENTER;
        textRect.left += 6;
        textRect.right -= 6;
        break;
    default:
        break;
    }
    // A narrow column can have no room left once image, arrow and padding are taken off; its text
    // is then left out.
    if (textRect.right - textRect.left <= 0) return;
    if (isPressed) OffsetRect(&textRect, 1, 1);
    // The colour is set again because an owner that declined to draw the item may still have
    // changed it in this DC.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawThemePartText(OpenThemeData(), dc, kItemPart, state, text, drawFormat, textRect);
}

// ---------------------------------------------------------------- status bar

SkinObject* SkinStatusBar::CreateInstance() { return new (std::nothrow) SkinStatusBar; }

// "STATUS" is the theme's class of the status bar ("STATUSBAR" names none).
SkinStatusBar::SkinStatusBar() { SkinObject::classList = L"STATUS"; }

SkinStatusBar::~SkinStatusBar() = default;

LRESULT SkinStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base runs first, so the window has finished its own creation when the settings message
    // reaches it; a failed creation gets none.
    const LRESULT result = SkinWindow::WindowProc(message, wParam, lParam);
    // The bar measures its borders and font once; it asks again for the
    // themed metrics.
    if (message == WM_CREATE && result != -1) SendMessageW(GetHwnd(), WM_SETTINGCHANGE, 0, 0);
    return result;
}

void SkinStatusBar::RefreshColors() {
    SkinWindow::RefreshColors();
    // Posted and not sent, so the bar handles it from the message queue after this refresh has
    // returned.
    PostMessageW(GetHwnd(), WM_SETTINGCHANGE, 0, 0);
}
