/*
 * Draws edges, frames, scroll-bar arrows and push buttons from solid fills and theme parts.
 * SkinDrawEdge splits an edge into an outer and an inner pass, takes two colours for each from
 * PassColours and hands the pass to the straight or the diagonal drawer. That drawer shrinks the
 * working rectangle, so the inner pass lands inside the outer one. SkinDrawFrameControl builds its
 * push button on this and answers FALSE for kinds it leaves to the system; the short overload
 * fetches metrics and theme from the current manager.
 */
#include "skin/window/frame/SkinDraw.h"

#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/window/SkinManager.h"
#include "ui/framework/Gdi.h"

namespace {

const int kColorWindow = 5, kColorWindowFrame = 6, kColorBtnFace = 15, kColor3dLight = 22;

// The top-left and bottom-right colours of one pass; false for a pass whose
// bits mix raised and sunken.
bool PassColours(const SkinMetrics& m, bool outer, UINT bits, UINT flags, COLORREF& topLeft,
                 COLORREF& bottomRight) {
    // Flat edges have one colour for all sides and never look at the raised or sunken bits. That
    // is why a pass with mixed bits succeeds here but fails in the switch below.
    if (flags & BF_FLAT) {
        if (outer)
            topLeft = (flags & BF_MONO) ? m.GetColor(kColorWindowFrame) : m.btnShadow;
        else
            topLeft = (flags & BF_MONO) ? m.GetColor(kColorWindow) : m.GetColor(kColorBtnFace);
        bottomRight = topLeft;
        return true;
    }
    // BF_SOFT exchanges the light colours of the two raised passes and the dark colours of the two
    // sunken ones; the bottom-right colours stay as they are.
    const bool soft = (flags & BF_SOFT) != 0;
    switch (bits) {
    case BDR_RAISEDOUTER:
        topLeft = soft ? m.btnHighlight : m.GetColor(kColor3dLight);
        bottomRight = m.darkShadow3D;
        return true;
    case BDR_SUNKENOUTER:
        topLeft = soft ? m.darkShadow3D : m.btnShadow;
        bottomRight = m.btnHighlight;
        return true;
    case BDR_RAISEDINNER:
        topLeft = soft ? m.GetColor(kColor3dLight) : m.btnHighlight;
        bottomRight = m.btnShadow;
        return true;
    case BDR_SUNKENINNER:
        topLeft = soft ? m.btnShadow : m.darkShadow3D;
        bottomRight = m.GetColor(kColor3dLight);
        return true;
    default:
        return false;
    }
}

// Each side is cut off the rectangle before the next is drawn, so no pixel is filled twice and the
// order decides the corners. In a 10 by 10 rectangle with borders of 1, the right side takes all
// of column 9, the bottom takes columns 0 to 8 of row 9, the left takes rows 0 to 8, and the top
// gets columns 1 to 8. The top-right and bottom-left corners therefore have the bottom-right
// colour.
void DrawStraightSides(const SkinMetrics& m, HDC dc, RECT& r, COLORREF topLeft, COLORREF bottomRight, UINT flags) {
    const int cx = m.cxBorder, cy = m.cyBorder;
    if (flags & BF_RIGHT) {
        r.right -= cx;
        FillSolidRectXY(dc, r.right, r.top, cx, r.bottom - r.top, bottomRight);
    }
    if (flags & BF_BOTTOM) {
        r.bottom -= cy;
        FillSolidRectXY(dc, r.left, r.bottom, r.right - r.left, cy, bottomRight);
    }
    if (flags & BF_LEFT) {
        FillSolidRectXY(dc, r.left, r.top, cx, r.bottom - r.top, topLeft);
        r.left += cx;
    }
    if (flags & BF_TOP) {
        FillSolidRectXY(dc, r.left, r.top, r.right - r.left, cy, topLeft);
        r.top += cy;
    }
}

}  // namespace

void SkinFillRectXY(HDC dc, int x, int y, int width, int height, HBRUSH brush) {
    // FillRect leaves out the right and bottom edges, so exactly width by height pixels are
    // filled.
    RECT r = {x, y, x + width, y + height};
    FillRect(dc, &r, brush);
}

void SkinFrameRectColor(HDC dc, const RECT& r, int n, COLORREF colour) {
    FillSolidRectXY(dc, r.left, r.top, r.right - n - r.left, n, colour);
    FillSolidRectXY(dc, r.left, r.top, n, r.bottom - n - r.top, colour);
    FillSolidRectXY(dc, r.right - n, r.top, n, r.bottom - r.top, colour);
    FillSolidRectXY(dc, r.left, r.bottom - n, r.right - r.left, n, colour);
}

// The same geometry as the colour version; the brush stays the caller's to delete.
void SkinFrameRectBrush(HDC dc, const RECT& r, int n, HBRUSH brush) {
    SkinFillRectXY(dc, r.left, r.top, r.right - n - r.left, n, brush);
    SkinFillRectXY(dc, r.left, r.top, n, r.bottom - n - r.top, brush);
    SkinFillRectXY(dc, r.right - n, r.top, n, r.bottom - r.top, brush);
    SkinFillRectXY(dc, r.left, r.bottom - n, r.right - r.left, n, brush);
}

LONG DrawDiagonalEdge(HDC dc, const RECT& r, int direction, int thickness, UINT flags, COLORREF colour,
                      int cxBorder, int cyBorder) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 0;
    int bw, bh, step;
    // The longer dimension is shared out over the shorter by whole division. With borders of 1, a
    // 20 by 5 rectangle gives blocks 4 wide and 1 high, and a 5 by 20 one gives blocks 1 wide and
    // 4 high. A square takes the second branch with single-pixel blocks.
    if (h < w) {
        bw = (w / h) * cyBorder;
        bh = cyBorder;
        step = cyBorder;
    } else {
        bw = cxBorder;
        bh = (h / w) * cyBorder;
        step = h / w;
    }
    // A zero border would never move the staircase.
    if (bw <= 0 || bh <= 0 || step <= 0) return MAKELONG(bw, bh);
    int x = r.left;
    // y is the top of a block, so a line rising from the bottom starts one block height above the
    // edge.
    int y = direction == 1 ? r.bottom - bh : r.top;
    // Stops as soon as a whole block no longer fits; a remainder of the division stays undrawn.
    while (x <= r.right - bw && (direction == 1 ? y >= r.top : y <= r.bottom - bh)) {
        FillSolidRectXY(dc, x, y, bw, bh, colour);
        x += bw;
        y += direction == 1 ? -step : step;
    }
    return MAKELONG(bw, bh);
}

int DrawEdgeSides(HDC dc, RECT* r, COLORREF topLeft, COLORREF bottomRight, UINT flags, int cxBorder,
                  int cyBorder) {
    // Keeps only the four side bits and BF_DIAGONAL, so flags such as BF_ADJUST don't disturb the
    // comparison with the corner constants.
    const UINT corner = flags & 0x1F;
    const int direction = (corner == BF_DIAGONAL_ENDTOPLEFT || corner == BF_DIAGONAL_ENDBOTTOMRIGHT) ? -1 : 1;
    const LONG block = DrawDiagonalEdge(dc, *r, direction, 1, flags & ~BF_MIDDLE,
                                        (flags & BF_BOTTOM) ? bottomRight : topLeft, cxBorder, cyBorder);
    const int bw = LOWORD(block), bh = HIWORD(block);
    // Moves the rectangle by one block so that the next pass runs beside this line. For an edge
    // ending top right in a 20 by 5 rectangle with borders of 1, left goes up by 4 and top by 1.
    if (flags & BF_TOP)
        r->left += bw;
    else
        r->right -= bw;
    if (flags & BF_RIGHT)
        r->top += bh;
    else
        r->bottom -= bh;
    return 1;
}

BOOL SkinDrawEdge(const SkinMetrics& m, HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    // Monochrome implies flat, and PassColours looks at BF_MONO only inside its flat branch.
    if (flags & BF_MONO) flags |= BF_FLAT;
    // Works on a copy, so that a failed pass or a call without BF_ADJUST leaves the caller's
    // rectangle as it was.
    RECT r = *rect;
    BOOL result = TRUE;
    // A pass without bits draws nothing: BDR_RAISEDOUTER alone is one line.
    const UINT passes[2] = {edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER), edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)};
    for (int i = 0; i < 2; ++i) {
        if (!passes[i]) continue;
        COLORREF topLeft, bottomRight;
        if (!PassColours(m, i == 0, passes[i], flags, topLeft, bottomRight)) return FALSE;
        if (flags & BF_DIAGONAL)
            DrawEdgeSides(dc, &r, topLeft, bottomRight, flags, m.cxBorder, m.cyBorder);
        else
            DrawStraightSides(m, dc, r, topLeft, bottomRight, flags);
    }
    // Runs after both passes, when r is what they left inside, so the fill can't cover the lines.
    if (flags & BF_MIDDLE) {
        if (flags & BF_DIAGONAL)
            result = FALSE;
        else if (r.left < r.right && r.top < r.bottom)
            FillSolidRect(dc, r, m.GetColor((flags & BF_MONO) ? kColorWindow : kColorBtnFace));
    }
    if (flags & BF_ADJUST) *rect = r;
    return result;
}

BOOL SkinDrawFrameControl(const SkinMetrics& m, SkinThemeData* theme, HDC dc, RECT* rect, UINT type, UINT state) {
    if (!rect) return FALSE;
    const int kArrowButton = 1, kSizeBox = 10;
    if (type == DFC_SCROLL) {
        // The size grip must come without any other bit; combined with one it fails the range test
        // below and goes to the system.
        if (state == DFCS_SCROLLSIZEGRIP) {
            FillSolidRect(dc, *rect, m.GetColor(kColorBtnFace));
            if (theme) theme->DrawBackground(dc, kSizeBox, 1, rect);
            return TRUE;
        }
        // The four arrows only: the combo-box arrow and the right-hand grip
        // are the system's.
        const UINT kind = state & 0x1F;
        if (kind > DFCS_SCROLLRIGHT) return FALSE;
        // The theme holds four states for each arrow, in the order up, down, left, right. A pushed
        // left arrow is 3 + 4 * 2 = 11. Inactive is tested last and wins over pushed.
        int s = 1;
        if (state & DFCS_PUSHED) s = 3;
        if (state & DFCS_INACTIVE) s = 4;
        if (theme) theme->DrawBackground(dc, kArrowButton, s + 4 * static_cast<int>(kind), rect);
        return TRUE;
    }
    // Any further state bit, such as checked, flat or inactive, makes the comparison fail and
    // leaves the button to the system.
    if (type == DFC_BUTTON && (state & ~(DFCS_PUSHED | DFCS_ADJUSTRECT)) == DFCS_BUTTONPUSH) {
        RECT r = *rect;
        SkinDrawEdge(m, dc, &r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
        if (r.left < r.right && r.top < r.bottom) FillSolidRect(dc, r, m.GetColor(kColorBtnFace));
        if (state & DFCS_ADJUSTRECT) *rect = r;
        return TRUE;
    }
    return FALSE;
}

// FALSE while no skin is enabled or its metrics are missing, so the caller falls back to the
// system's drawing.
BOOL SkinDrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
    SkinManager* manager = SkinManager::Current();
    SkinMetrics* metrics = manager && manager->enabled ? manager->GetMetrics() : nullptr;
    if (!metrics) return FALSE;
    return SkinDrawFrameControl(*metrics, manager->OpenThemeData(nullptr, String(L"SCROLLBAR")), dc, rect, type, state);
}
