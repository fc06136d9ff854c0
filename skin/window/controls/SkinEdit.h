#pragma once
// The edit control's skin ("Edit"): its scroll bars kept in step as the other
// scrollable controls', the parent asked for a read-only field's colours as
// for a static, and the strip where an attached up-down control overlaps the
// edit left to that control, so that the two look joined.

#include <windows.h>

#include "skin/window/controls/SkinScrollable.h"

class SkinEdit : public SkinScrollable {
public:
    SkinEdit();
    static SkinObject* CreateInstance();

    UINT GetCtlColorMessage() override;
    void DrawNonClient(HDC dc) override;
    void ClipNonClient(HDC dc) override;

    // The strip of the window (in window coordinates) that an attached
    // up-down control covers; empty when none does.
    RECT OverlapStrip() const;
};
