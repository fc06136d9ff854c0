/*
 * Works out which look a caption button has, draws it from the owner's theme, and sets up and
 * clears the window state behind it.
 */
#include "skin/window/SkinFrameState.h"

#include <cstring>

#include "skin/theme/SkinThemeData.h"

// An enabled button that is hot and pressed gives 3, or 7 on an inactive caption. While one button
// is pressed, another that turns hot stays at 1.
int CaptionButton::State(int active) const {
    const bool lit = owner && owner->hotButton == this &&
                     (owner->pressedButton == this || owner->pressedButton == nullptr);
    const bool down = lit && owner->pressedButton == this;
    const int state = !enabled ? 4 : down ? 3 : lit ? 2 : 1;
    return active > 0 ? state : state + 4;
}

void CaptionButton::Draw(HDC dc, int active) {
    if (!owner) return;
    if (SkinThemeData* theme = owner->OpenThemeData(L"WINDOW")) theme->DrawBackground(dc, part, State(active), &rect);
}

SkinFrameState::SkinFrameState()
    : window(nullptr), margins(), hotButton(nullptr), pressedButton(nullptr), regionSet(0), tracking(nullptr),
      active(0) {
    memset(bars, 0, sizeof(bars));
    bars[0].barId = SB_HORZ;
    bars[1].barId = SB_VERT;
    bars[1].vertical = 1;
}

SkinFrameState::~SkinFrameState() { ClearCaptionButtons(); }

void SkinFrameState::ClearCaptionButtons() {
    for (CaptionButton* button : captionButtons) delete button;
    captionButtons.clear();
    // Both may point at a button just deleted, and State compares against them.
    hotButton = nullptr;
    pressedButton = nullptr;
}
