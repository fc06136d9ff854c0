#pragma once
// A dialog whose controls follow its size by anchors. The size it opens with
// is its minimum size.

#include <windows.h>

#include "ui/framework/Dialog.h"

class ResizableDialog : public Dialog {
public:
    // Per axis: 0 fixed, 1 the far edge follows (stretch), 2 both edges follow
    // (move), 3 both follow by half (stay centred).
    enum AnchorMode { kAnchorFixed = 0, kAnchorStretch = 1, kAnchorMove = 2, kAnchorCenter = 3 };

    ResizableDialog();
    ~ResizableDialog() override;

    // Records the opening sizes; subclasses call it before anchoring.
    BOOL OnInitDialog() override;

    bool AddAnchor(int controlId, int xMode, int yMode);
    void RemoveAllAnchors();
    void ArrangeControls(int dx, int dy);

    int GetAnchorCount() const { return anchorCount_; }

    ZP_DECLARE_MESSAGE_MAP()

protected:
    void OnSize(WPARAM type, UINT cx, UINT cy);
    void OnGetMinMaxInfo(LPARAM minMaxInfo);
    void OnNcDestroy();

private:
    struct Anchor {
        HWND control;
        RECT rect;             // normal-position rectangle when anchored
        BYTE percent[4];       // left, top, right, bottom: 0, 50 or 100
        Anchor* next;
    };

    Anchor* anchors_;          // newest first
    int anchorCount_;
    SIZE initialWindowSize_;
    SIZE initialClientSize_;   // -1, -1 until OnInitDialog
};
