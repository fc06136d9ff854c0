#pragma once
// The two photo slots of one person. The owner's buffers hold the slots in
// their stored form: empty for none, the single byte 0x01 for a kept position,
// else JPEG data. A landscape photo is a two-inch photo and takes both slots.

#include <windows.h>

#include "image/Dib.h"
#include "ui/framework/Dialog.h"

class ByteBuffer;

class PhotoDialog : public Dialog {
public:
    // The buffers stay the owner's; they change only on OK.
    PhotoDialog(ByteBuffer& first, ByteBuffer& second);
    ~PhotoDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    ZP_DECLARE_MESSAGE_MAP()

protected:
    void OnLoadPhoto1();
    void OnClearPhoto1();
    void OnLoadPhoto2();
    void OnClearPhoto2();
    void OnKeepPosition(UINT id);

private:
    struct SlotView;
    SlotView Slot(int slot);

    void ReadSlot(int slot);
    void LoadPhoto(int slot);
    void ClearPhoto(int slot);
    // The other slot's two-inch photo takes this one.
    void LockSlot(int slot);
    void UnlockSlot(int slot);
    // Nothing stored and nothing chosen: a two-inch photo may take it.
    bool IsSlotEmpty(int slot);
    void ShowPlaceholder(int slot, UINT imageId);
    void ShowImage(int slot);
    void Enable(int controlId, bool enable) const;

    ByteBuffer& photo1;
    ByteBuffer& photo2;
    int keep1;
    int keep2;
    Dib image1;
    Dib image2;
    // The user changed the slot: only then is its stored form rewritten, so an
    // untouched photo keeps its bytes (every JPEG encoding loses a little),
    // and one this program cannot decode is not thrown away.
    bool changed_[2];
    bool locked_[2];
};
