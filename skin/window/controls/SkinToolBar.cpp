/*
 * Draws a toolbar's buttons from theme parts, asking the control by message for its buttons,
 * rectangles, image lists and texts. A paint first refreshes the tooltip rectangles, then fills a
 * buffer and goes through the buttons in index order; the parent window gets custom-draw
 * notifications along the way and can alter or replace the drawing. Under certain parent classes
 * the painting is left to the window's default procedure, after an erase into the same buffer. Two
 * kinds of answer are kept between calls: whether the parent is one of those classes, and for each
 * image list whether its images carry alpha, which decides how a disabled image is greyed.
 */
#include "skin/window/controls/SkinToolBar.h"

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/String.h"
#include "skin/theme/GdiHelpers.h"
#include "skin/theme/SkinImage.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/SkinManager.h"
#include "skin/window/controls/ControlSkin.h"
#include "ui/framework/Gdi.h"

namespace {

const int kButtonPart = 1, kSplitPart = 3, kSplitDropPart = 4, kSeparatorPart = 5;

bool GetButton(HWND window, int index, TBBUTTON& button) {
    // Cleared first, so a failed request leaves no stale fields behind.
    button = {};
    return SendMessageW(window, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)) != 0;
}

// A failure gives an empty rectangle as well as false; UpdateToolTipRects ignores the result and
// relies on that.
bool GetItemRect(HWND window, int index, RECT& rect) {
    rect = {0, 0, 0, 0};
    if (SendMessageW(window, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect))) return true;
    rect = {0, 0, 0, 0};
    return false;
}

DWORD ExtendedStyle(HWND window) { return static_cast<DWORD>(SendMessageW(window, TB_GETEXTENDEDSTYLE, 0, 0)); }

}  // namespace

SkinObject* SkinToolBar::CreateInstance() { return new (std::nothrow) SkinToolBar; }

// An explorerBand of -1 means that the parent has not been looked at yet; IsInExplorerBand turns
// it into 0 or 1.
SkinToolBar::SkinToolBar() : explorerBand(-1) {
    SkinObject::classList = L"TOOLBAR";
    alphaCache.InitHashTable(17, false);
    alphaCache.blockSize = 10;
}

SkinToolBar::~SkinToolBar() { alphaCache.RemoveAll(); }

LRESULT SkinToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        OnPaint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    default:
        return SkinWindow::WindowProc(message, wParam, lParam);
    }
}

LRESULT SkinToolBar::OnEraseBkgnd(HDC dc) {
    HWND window = GetHwnd();
    // With these styles the background is the parent's business, so the erase takes the ordinary
    // route without a change of the class brush.
    if (GetWindowLongPtrW(window, GWL_STYLE) & (TBSTYLE_CUSTOMERASE | TBSTYLE_TRANSPARENT))
        return SkinWindow::WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // A class background given as a colour number would erase in the
    // system's colour; the themed brush of that colour stands in while the
    // system erases.
    const ULONG_PTR background = GetClassLongPtrW(window, GCLP_HBRBACKGROUND);
    // A class background may be a system colour index plus 1 instead of a brush handle. A value of
    // 16 thus means index 15, COLOR_BTNFACE, and that index is what ThemedBrush is asked for.
    const bool colour = background >= 1 && background <= 30;
    if (colour)
        SetClassLongPtrW(window, GCLP_HBRBACKGROUND,
                         reinterpret_cast<LONG_PTR>(ThemedBrush(GetMetrics(), static_cast<int>(background) - 1)));
    const LRESULT result = CallDefWindowProcW(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // The class value is shared by all windows of the class, so the original number has to go back
    // as soon as the erase is done.
    if (colour) SetClassLongPtrW(window, GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(background));
    return result;
}

// Compares the parent's class name with a fixed list, whole and with regard to case. The answer of
// the first call is kept, so later calls cost nothing.
bool SkinToolBar::IsInExplorerBand() {
    if (explorerBand < 0) {
        static const wchar_t* const kBands[] = {L"Breadcrumb Parent", L"TravelBand", L"msctls_progress32",
                                                L"Search Control"};
        wchar_t name[101] = {};
        // Set before the lookup, so that a toolbar without a parent or a readable class name is
        // settled as "no" and not looked up again.
        explorerBand = 0;
        HWND parent = GetParent(GetHwnd());
        if (parent && GetClassNameW(parent, name, 101) > 0) {
            for (const wchar_t* band : kBands) {
                if (lstrcmpW(name, band) == 0) explorerBand = 1;
            }
        }
    }
    return explorerBand == 1;
}

// Tells the tooltip control where each button now lies. It runs at the start of each paint, so the
// rectangles follow a changed layout; hidden buttons and separators are left out.
void SkinToolBar::UpdateToolTipRects() {
    HWND window = GetHwnd();
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & TBSTYLE_TOOLTIPS)) return;
    HWND tips = reinterpret_cast<HWND>(SendMessageW(window, TB_GETTOOLTIPS, 0, 0));
    if (!tips) return;
    const int count = static_cast<int>(SendMessageW(window, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button;
        if (!GetButton(window, i, button)) continue;
        if ((button.fsState & TBSTATE_HIDDEN) || (button.fsStyle & BTNS_SEP)) continue;
        // The tool is named by this size: a record of the first version is
        // ignored by the tooltips of the common controls 6 and of Wine.
        TTTOOLINFOW tool = {};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = window;
        // The tooltip control finds the tool by window and id together, and the id is the button's
        // command, not its index.
        tool.uId = static_cast<UINT_PTR>(button.idCommand);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        GetItemRect(window, i, tool.rect);
        SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

HIMAGELIST SkinToolBar::GetImageList(int kind, int listIndex) {
    // Kind 1 is the hot list and 2 the disabled one; any other value gives the normal list.
    const UINT message = kind == 1 ? TB_GETHOTIMAGELIST : kind == 2 ? TB_GETDISABLEDIMAGELIST : TB_GETIMAGELIST;
    return reinterpret_cast<HIMAGELIST>(SendMessageW(GetHwnd(), message, listIndex, 0));
}

// True when the arrow has a section of its own beside the button. BTNS_WHOLEDROPDOWN rules that
// out, because there the whole button opens the menu.
bool SkinToolBar::HasDropDownArrow(const TBBUTTON& button) {
    return (ExtendedStyle(GetHwnd()) & TBSTYLE_EX_DRAWDDARROWS) && (button.fsStyle & BTNS_DROPDOWN) &&
           !(button.fsStyle & BTNS_WHOLEDROPDOWN);
}

// Wider than HasDropDownArrow: it also takes in whole-dropdown buttons. For those this is true and
// the other false, which makes DrawButton paint a small triangle inside the button.
bool SkinToolBar::IsDropDownButton(const TBBUTTON& button) {
    return ((ExtendedStyle(GetHwnd()) & TBSTYLE_EX_DRAWDDARROWS) && (button.fsStyle & BTNS_DROPDOWN)) ||
           (button.fsStyle & BTNS_WHOLEDROPDOWN);
}

// The space is dropped only when all three conditions meet: list style, no image, and automatic
// width. Without the list style it is always kept, even for a button that has no image.
bool SkinToolBar::ReservesImageSpace(const TBBUTTON& button) {
    const bool list = (GetWindowLongPtrW(GetHwnd(), GWL_STYLE) & TBSTYLE_LIST) != 0;
    return !(list && button.iBitmap == I_IMAGENONE && (button.fsStyle & BTNS_AUTOSIZE));
}

// Looks for alpha in the bitmap behind the list's first image and remembers the answer by the
// list's handle, as testing the pixels on each paint would be slow.
bool SkinToolBar::ImageListHasAlpha(HIMAGELIST list) {
    SkinManager* manager = GetManager();
    // The major version is compared in the high word: MAKELONG(0, 6) is 0x00060000, so anything
    // below major version 6 counts as having no alpha.
    if (!manager || manager->comCtl32Version < MAKELONG(0, 6)) return false;
    int cached = 0;
    if (alphaCache.Lookup(list, cached)) return cached != 0;
    // "No" is stored ahead of the checks, so each early return below leaves a finished answer in
    // the cache.
    alphaCache[list] = 0;
    IMAGEINFO info = {};
    if (!ImageList_GetImageInfo(list, 0, &info) || !info.hbmImage) return false;
    BITMAP bitmap = {};
    if (GetObjectW(info.hbmImage, sizeof(bitmap), &bitmap) == 0 || bitmap.bmBitsPixel != 32) return false;
    if (ImageList_GetBkColor(list) != CLR_NONE) return false;
    int hasAlpha = -1;
    void* bits = nullptr;
    HBITMAP copy = PremultiplyAlpha(info.hbmImage, &hasAlpha, &bits);
    // The conversion is used here only for its verdict. The value starts at -1, and nothing but 1
    // counts as alpha.
    const bool answer = hasAlpha == 1 && bits != nullptr;
    // The copy belongs to this method; info.hbmImage belongs to the image list and must not be
    // deleted.
    if (copy) DeleteObject(copy);
    alphaCache[list] = answer ? 1 : 0;
    return answer;
}

// Fills in the sender and the stage and sends the record to the parent. The DC, rectangle and item
// fields are the caller's to set beforehand. The record goes by reference, so changes made by the
// parent are visible to the caller afterwards.
LRESULT SkinToolBar::SendCustomDraw(DWORD stage, NMTBCUSTOMDRAW& record) {
    HWND window = GetHwnd();
    const int id = GetDlgCtrlID(window);
    record.nmcd.hdr.hwndFrom = window;
    record.nmcd.hdr.idFrom = static_cast<UINT_PTR>(id);
    record.nmcd.hdr.code = NM_CUSTOMDRAW;
    record.nmcd.dwDrawStage = stage;
    return SendMessageW(GetParent(window), WM_NOTIFY, id, reinterpret_cast<LPARAM>(&record));
}

// ---------------------------------------------------------------- painting

void SkinToolBar::OnPaint(HDC given) {
    HWND window = GetHwnd();
    PaintDC dc(window, given);
    UpdateToolTipRects();
    const RECT client = SkinClientRect(window);
    BufferedDC buffer(dc, &client);
    HDC target = buffer.Get() ? buffer.Get() : dc.Get();
    if (IsInExplorerBand()) {
        // The toolbar's paint draws only its buttons: the buffer first takes
        // the background its erase would have left on the screen.
        OnEraseBkgnd(target);
        DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(target), 0);
        return;
    }
    // The background is filled before the parent is notified, so whatever the parent draws at the
    // prepaint stage stays visible beneath the buttons.
    FillSolidRect(target, client, GetSysColor(COLOR_BTNFACE));
    DcStateScope state(target, WindowFont(window));
    NMTBCUSTOMDRAW record = {};
    record.nmcd.hdc = target;
    record.nmcd.rc = client;
    const LRESULT answer = SendCustomDraw(CDDS_PREPAINT, record);
    // CDRF_SKIPDEFAULT means that the parent has drawn everything itself; it may still ask for the
    // postpaint notice below.
    if (!(answer & CDRF_SKIPDEFAULT)) DrawButtons(target);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        record.nmcd.uItemState = 0;
        record.nmcd.lItemlParam = 0;
        SendCustomDraw(CDDS_POSTPAINT, record);
    }
}

void SkinToolBar::DrawButtons(HDC dc) {
    HWND window = GetHwnd();
    const int count = static_cast<int>(SendMessageW(window, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button;
        if (!GetButton(window, i, button) || (button.fsState & TBSTATE_HIDDEN)) continue;
        // Separators are drawn here directly, without the item notifications that DrawButton sends
        // to the parent.
        if (button.fsStyle & BTNS_SEP) {
            RECT rect;
            if (GetItemRect(window, i, rect)) DrawThemePart(OpenThemeData(), dc, kSeparatorPart, 0, rect);
        } else {
            DrawButton(dc, i);
        }
    }
}

// Asks for the length first and then for the text. If the wide form yields nothing and the toolbar
// reports itself as ANSI, the same is done in ANSI and converted. The string is emptied at the
// start, so it stays empty when both ways fail.
void SkinToolBar::GetButtonText(int command, String& text) {
    HWND window = GetHwnd();
    text.Empty();
    const LRESULT length = SendMessageW(window, TB_GETBUTTONTEXTW, command, 0);
    if (length > 0) {
        if (wchar_t* buffer = text.GetBuffer(static_cast<int>(length) + 1)) {
            // The terminators written before and after the call keep the buffer a valid string
            // even if the control copies nothing.
            buffer[0] = L'\0';
            const LRESULT copied = SendMessageW(window, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(buffer));
            buffer[length] = L'\0';
            text.ReleaseBuffer(copied > 0 && copied <= length ? static_cast<int>(copied) : -1);
        }
    }
    if (!text.IsEmpty()) return;
    if (SendMessageW(window, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(window), NF_QUERY) != NFR_ANSI) return;
    const LRESULT lengthA = SendMessageW(window, TB_GETBUTTONTEXTA, command, 0);
    if (lengthA <= 0) return;
    std::vector<char> bufferA(static_cast<size_t>(lengthA) + 1, '\0');
    SendMessageW(window, TB_GETBUTTONTEXTA, command, reinterpret_cast<LPARAM>(bufferA.data()));
    bufferA[static_cast<size_t>(lengthA)] = '\0';
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, bufferA.data(), -1, nullptr, 0);
    // The count includes the terminator, so 1 stands for an empty text and 0 for a failed
    // conversion.
    if (wideLength <= 1) return;
    if (wchar_t* wide = text.GetBuffer(wideLength)) {
        MultiByteToWideChar(CP_ACP, 0, bufferA.data(), -1, wide, wideLength);
        text.ReleaseBuffer(wideLength - 1);
    }
}

// Draws one button in layers: parent's notice, edges, image, text, then the small triangle. The
// parent's answer and the state it leaves in the record steer the later steps, so the notice has
// to be sent before anything is worked out.
void SkinToolBar::DrawButton(HDC dc, int index) {
    HWND window = GetHwnd();
    TBBUTTON button;
    RECT rect;
    if (!GetButton(window, index, button) || !GetItemRect(window, index, rect)) return;
    const EdgeSizes edges = GetEdgeSizes(GetMetrics());
    const int cxe = edges.cxEdge, cye = edges.cyEdge;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;

    NMTBCUSTOMDRAW record = {};
    record.nmcd.hdc = dc;
    record.nmcd.rc = rect;
    record.nmcd.dwItemSpec = static_cast<DWORD_PTR>(button.idCommand);
    record.nmcd.lItemlParam = static_cast<LPARAM>(button.dwData);
    // Starts at zero because only the width and height are read back; the parent can change them
    // to limit the text.
    record.rcText = {0, 0, width - 2 * cxe, height - 2 * cye};
    UINT itemState = 0;
    if (index == static_cast<int>(SendMessageW(window, TB_GETHOTITEM, 0, 0))) itemState |= CDIS_HOT;
    if (!(button.fsState & TBSTATE_ENABLED)) itemState |= CDIS_DISABLED;
    if (button.fsState & TBSTATE_PRESSED) itemState |= CDIS_SELECTED;
    if (button.fsState & TBSTATE_CHECKED) itemState |= CDIS_CHECKED;
    record.nmcd.uItemState = itemState;
    const LRESULT answer = SendCustomDraw(CDDS_ITEMPREPAINT, record);

    // The parent may have changed the state it was given.
    itemState = record.nmcd.uItemState;
    const bool pressed = (itemState & CDIS_SELECTED) != 0, checked = (itemState & CDIS_CHECKED) != 0;
    const bool hot = (itemState & CDIS_HOT) != 0, enabled = !(itemState & CDIS_DISABLED);
    // Pressed and checked buttons have their content moved by a pixel to look pushed in, unless
    // the parent forbids it.
    const bool shift = (pressed || checked) && !(answer & TBCDRF_NOOFFSET);

    if (!(answer & CDRF_SKIPDEFAULT)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        const bool list = (style & TBSTYLE_LIST) != 0;
        int avail = width - 2 * cxe;
        int textW = record.rcText.right - record.rcText.left, textH = record.rcText.bottom - record.rcText.top;
        int x0 = rect.left + cxe, y0 = rect.top + cye;
        const bool arrow = HasDropDownArrow(button);
        const int arrowW = arrow ? GetSystemMetrics(SM_CYMENUCHECK) : 0;
        const bool dropDown = IsDropDownButton(button);
        if (dropDown) {
            avail -= 5;
            // A separate arrow section takes its full width from the text, while the small
            // triangle needs just 5 pixels.
            textW -= arrow ? arrowW : 5;
        }
        const DWORD padding = static_cast<DWORD>(SendMessageW(window, TB_GETPADDING, 0, 0));
        const int padX = LOWORD(padding), padY = HIWORD(padding);
        // Half of the vertical padding beyond the edges, never negative: a padding of 6 with an
        // edge of 2 gives 1.
        int imgYOff = std::max(0, (padY - 2 * cye) / 2);
        // A size of 16 by 16 is assumed when there is no normal image list or it gives no size, so
        // the layout below still works.
        int imgW = 16, imgH = 16;
        if (HIMAGELIST normal = GetImageList(0)) {
            if (!ImageList_GetIconSize(normal, &imgW, &imgH)) imgW = imgH = 16;
        }
        // Centres the image between the edges. In a button 24 wide with an edge of 2, avail is 20
        // and an image of 16 gets offset 2; with the edge added back in x0 it sits 4 pixels from
        // either side.
        int imgXOff = (avail - imgW) / 2;
        if (list)
            imgXOff = padX / 2;
        else if (arrow)
            imgXOff = (2 * cxe - imgW - arrowW + avail) / 2;
        if (shift) {
            ++imgXOff;
            ++imgYOff;
        }

        if (!(answer & TBCDRF_NOEDGES)) {
            // The first match wins: disabled hides all other states, pressed comes before checked,
            // and a checked button looks the same whether hot or not.
            const int state = !enabled ? 4 : pressed ? 3 : checked ? 5 : hot ? 2 : 1;
            SkinThemeData* theme = OpenThemeData();
            if (arrow) {
                // The two parts meet at right - arrowW without a gap and share one state, so the
                // button lights up as a whole.
                DrawThemePart(theme, dc, kSplitPart, state, RECT{rect.left, rect.top, rect.right - arrowW, rect.bottom});
                DrawThemePart(theme, dc, kSplitDropPart, state,
                              RECT{rect.right - arrowW, rect.top, rect.right, rect.bottom});
            } else {
                DrawThemePart(theme, dc, kButtonPart, state, rect);
            }
        }

        const bool imageSpace = ReservesImageSpace(button);
        if (imageSpace) {
            int x = x0, y = y0;
            // When the image and its padding fill the button, the edge added in y0 is taken off
            // again. An image of 16 with a padding of 6 in a button 22 high reaches that limit.
            if (list && imgH + padY >= height) y -= cye;
            if (list && imgW + padX >= width) x -= cxe;
            DrawButtonImage(dc, x + imgXOff, y + imgYOff, index);
        }

        String text;
        GetButtonText(button.idCommand, text);
        if (!text.IsEmpty()) {
            int tx = x0;
            if (shift) {
                tx = x0 + 1;
                // Only the list style needs the extra pixel downward here. Otherwise the text is
                // placed below the image by imgYOff, which already contains the shift.
                if (list) ++y0;
            }
            if (list) {
                if (imageSpace) {
                    // Beside an image the text starts two edges further than the image's width,
                    // and its width shrinks by the same amount.
                    tx += 2 * cxe + imgW;
                    textW -= 2 * cxe + imgW;
                }
            } else {
                // Below the image the text begins where the image ends: with an image of 16 and an
                // offset of 1 it moves down 17 pixels and loses 17 in height.
                y0 += imgH + imgYOff;
                textH -= imgH + imgYOff;
            }
            const int rows = static_cast<int>(SendMessageW(window, TB_GETTEXTROWS, 0, 0));
            UINT format;
            if (list)
                format = rows < 2 ? DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER
                                  : DT_END_ELLIPSIS | DT_EDITCONTROL | DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER;
            else
                format = rows < 2 ? DT_END_ELLIPSIS | DT_SINGLELINE | DT_CENTER
                                  : DT_END_ELLIPSIS | DT_EDITCONTROL | DT_WORDBREAK | DT_CENTER;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
            // On a narrow button the arrow and image can use up the whole width; the text is then
            // left out.
            if (textW > 0) {
                RECT area = {tx + 1, y0 + 1, tx + 1 + textW, y0 + 1 + textH};
                DrawTextW(dc, text, text.GetLength(), &area, format);
            }
        }

        // Only for a dropdown button without its own arrow section, as the split part drawn above
        // already shows the arrow.
        if (dropDown && !arrow) {
            int ax = rect.right - 6, ay = (rect.top + rect.bottom) / 2;
            if (pressed) {
                ++ax;
                ++ay;
            }
            // A triangle pointing down, 5 pixels inside the right edge at its centre column: for a
            // centre of 54 its corners are at 52 and 56 above and 54 below.
            FillTriangle(dc, ax - 2, ay - 1, ax + 2, ay - 1, ax, ay + 1, GetSysColor(COLOR_BTNTEXT));
        }
    }

    // Stands outside the block above, so a parent that skipped the default drawing still gets the
    // notice if it asked for it.
    if (answer & CDRF_NOTIFYPOSTPAINT) SendCustomDraw(CDDS_ITEMPOSTPAINT, record);
}

// Chooses the image list by the button's state and falls back to the normal list when the chosen
// one is missing. The state is read from the control again, so changes the parent made in the
// custom-draw record do not affect this choice.
void SkinToolBar::DrawButtonImage(HDC dc, int x, int y, int index) {
    HWND window = GetHwnd();
    TBBUTTON button;
    // An image given by callback has no index yet, so there is nothing to draw.
    if (!GetButton(window, index, button) || button.iBitmap == I_IMAGECALLBACK) return;
    const bool enabled = (button.fsState & TBSTATE_ENABLED) != 0;
    const bool checked = (button.fsState & TBSTATE_CHECKED) != 0;
    const bool hot = index == static_cast<int>(SendMessageW(window, TB_GETHOTITEM, 0, 0));
    HIMAGELIST list;
    bool noDisabledList = false;
    if (hot || checked) {
        list = GetImageList(1);
    } else if (enabled) {
        list = GetImageList(0);
    } else {
        list = GetImageList(2);
        // Remembered before the fallback below replaces the null, since an image from the normal
        // list still has to be greyed for a disabled button.
        noDisabledList = list == nullptr;
    }
    if (!list) list = GetImageList(0);
    if (!list) return;

    if (!noDisabledList) {
        DrawListImage(dc, list, button.iBitmap, x, y, IMAGELISTDRAWPARAMS_V3_SIZE, 0);
    } else if (ImageListHasAlpha(list)) {
        // A greyed copy of the image; the state field needs the whole record.
        DrawListImage(dc, list, button.iBitmap, x, y, sizeof(IMAGELISTDRAWPARAMS), ILS_SATURATE);
    } else {
        DrawEmbossed(dc, list, button.iBitmap, x, y);
    }
}

// The record size tells the image list functions which fields are present. With the V3 size the
// state field lies beyond the record, so a state takes effect only with the full size.
void SkinToolBar::DrawListImage(HDC dc, HIMAGELIST list, int image, int x, int y, DWORD recordSize, DWORD state) {
    IMAGELISTDRAWPARAMS params = {};
    params.cbSize = recordSize;
    params.himl = list;
    params.i = image;
    params.hdcDst = dc;
    params.x = x;
    params.y = y;
    params.rgbBk = GetSysColor(COLOR_BTNFACE);
    params.rgbFg = CLR_DEFAULT;
    params.fStyle = ILD_TRANSPARENT;
    params.fState = state;
    ImageList_DrawIndirect(&params);
}

void SkinToolBar::DrawEmbossed(HDC dc, HIMAGELIST list, int image, int x, int y) {
    int cx = 0, cy = 0;
    if (!ImageList_GetIconSize(list, &cx, &cy) || cx <= 0 || cy <= 0) return;
    HDC maskDc = CreateCompatibleDC(dc);
    if (!maskDc) return;
    // One pixel larger than the image in each direction; the extra row and column keep the white
    // of the fill below, which means "do not draw".
    HBITMAP mask = CreateBitmap(cx + 1, cy + 1, 1, 1, nullptr);
    if (!mask) {
        DeleteDC(maskDc);
        return;
    }
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    SetTextColor(maskDc, 0);
    PatBlt(maskDc, 0, 0, cx + 1, cy + 1, WHITENESS);

    // The image's outline, then its light pixels, in one monochrome mask:
    // black where the embossed image is drawn.
    IMAGELISTDRAWPARAMS params = {};
    params.cbSize = IMAGELISTDRAWPARAMS_V3_SIZE;
    params.himl = list;
    params.i = image;
    params.hdcDst = maskDc;
    params.rgbBk = GetSysColor(COLOR_BTNFACE);
    params.rgbFg = CLR_DEFAULT;
    params.fStyle = ILD_ROP | ILD_MASK;
    params.dwRop = SRCCOPY;
    ImageList_DrawIndirect(&params);
    params.fStyle = ILD_ROP | ILD_IMAGE;
    // SRCPAINT combines by OR, so pixels already white outside the outline stay white, and light
    // pixels of the image turn white as well.
    params.dwRop = SRCPAINT;
    params.rgbBk = GetSysColor(COLOR_BTNHIGHLIGHT);
    ImageList_DrawIndirect(&params);

    // The mask must still be selected at this point, because the helper reads it through maskDc.
    DrawEmbossedMask(dc, maskDc, x, y, cx, cy, GetMetrics());

    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}
