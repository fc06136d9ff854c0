#include "app/dialogs/PhotoDialog.h"

#include "foundation/ByteBuffer.h"
#include "foundation/FileDialog.h"
#include "foundation/Path.h"
#include "resources/ResourceIds.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/PictureControl.h"

namespace {

const unsigned char kKeptPosition = 0x01;
const int kJpegQuality = 75;
const COLORREF kSlotBackground = RGB(0x80, 0x80, 0x80);

// Every format the program loads; PNG and TIFF are told by their content like
// the others, so they need only be offered.
const wchar_t kPhotoFilter[] =
    L"所有相片|*.jpeg;*.jpg;*.jpe;*.jfif;*.gif;*.bmp;*.dib;*.png;*.tif;*.tiff|BMP 位图|*.bmp;*.dib|"
    L"JPEG 图像|*.jpeg;*.jpg;*.jpe;*.jfif|GIF 图像|*.gif|PNG 图像|*.png|TIFF 图像|*.tif;*.tiff||";
const wchar_t kTwoInchRefused[] =
    L"您指定的图片宽度比高度大，系统认识别为二寸相片！\n\n"
    L"当使用了二寸相片时，系统只允许使用一张相片，但是您在己经设\n"
    L"置或保留了一幅一寸相片，因此这张二寸相片不能使用！";

bool IsKeptPosition(const ByteBuffer& stored) {
    return stored.size == 1 && stored.data[0] == kKeptPosition;
}

bool HasImage(const Dib& image) {
    return image.info != nullptr && !image.isMetafile;
}

bool IsLandscape(const Dib& image) {
    return HasImage(image) && image.Width() > image.Height();
}

}  // namespace

struct PhotoDialog::SlotView {
    ByteBuffer& stored;
    int& keep;
    Dib& image;
    UINT picture;
    UINT load;
    UINT clear;
    UINT keepBox;
};

ZP_BEGIN_MESSAGE_MAP(PhotoDialog, Dialog)
    ZP_ON_COMMAND(IDC_PHOTO_LOAD1, OnLoadPhoto1)
    ZP_ON_COMMAND(IDC_PHOTO_CLEAR1, OnClearPhoto1)
    ZP_ON_COMMAND(IDC_PHOTO_LOAD2, OnLoadPhoto2)
    ZP_ON_COMMAND(IDC_PHOTO_CLEAR2, OnClearPhoto2)
    ZP_ON_COMMAND_RANGE(IDC_PHOTO_KEEP1, IDC_PHOTO_KEEP2, OnKeepPosition)
ZP_END_MESSAGE_MAP()

PhotoDialog::PhotoDialog(ByteBuffer& first, ByteBuffer& second)
    : photo1(first), photo2(second), keep1(0), keep2(0), changed_{false, false}, locked_{false, false} {}

PhotoDialog::~PhotoDialog() = default;

PhotoDialog::SlotView PhotoDialog::Slot(int slot) {
    if (slot == 0) {
        return {photo1, keep1, image1, IDC_PHOTO_PICTURE1, IDC_PHOTO_LOAD1, IDC_PHOTO_CLEAR1, IDC_PHOTO_KEEP1};
    }
    return {photo2, keep2, image2, IDC_PHOTO_PICTURE2, IDC_PHOTO_LOAD2, IDC_PHOTO_CLEAR2, IDC_PHOTO_KEEP2};
}

BOOL PhotoDialog::OnInitDialog() {
    keep1 = keep2 = 0;
    changed_[0] = changed_[1] = false;
    locked_[0] = locked_[1] = false;
    // Both slots are always read: a stored second photo beside a two-inch one
    // is shown, not hidden behind the lock and then dropped.
    ReadSlot(0);
    ReadSlot(1);
    if (IsLandscape(image1) && IsSlotEmpty(1)) {
        LockSlot(1);
    } else if (IsLandscape(image2) && IsSlotEmpty(0)) {
        LockSlot(0);
    }
    return TRUE;
}

void PhotoDialog::ReadSlot(int slot) {
    SlotView view = Slot(slot);
    if (view.stored.size == 0) {
        Enable(view.load, true);
        Enable(view.keepBox, true);
        Enable(view.clear, false);
        ShowPlaceholder(slot, IDG_PHOTO_EMPTY);
        return;
    }
    if (IsKeptPosition(view.stored)) {
        view.keep = 1;
        Enable(view.load, false);
        Enable(view.clear, false);
        Enable(view.keepBox, true);
        ::CheckDlgButton(GetHwnd(), view.keepBox, BST_CHECKED);
        ShowPlaceholder(slot, IDG_PHOTO_KEPT);
        return;
    }
    Enable(view.load, true);
    Enable(view.clear, true);
    Enable(view.keepBox, false);
    if (view.image.LoadFromMemory(view.stored.data, view.stored.size) && HasImage(view.image)) {
        ShowImage(slot);
    } else {
        // A photo this program cannot show is still the user's photo: it stays
        // stored unless the user clears or replaces it, and the slot says so,
        // since it also keeps a two-inch photo out.
        view.image.Clear();
        ShowPlaceholder(slot, IDG_PHOTO_UNREADABLE);
    }
}

void PhotoDialog::OnLoadPhoto1() {
    LoadPhoto(0);
}

void PhotoDialog::OnLoadPhoto2() {
    LoadPhoto(1);
}

void PhotoDialog::OnClearPhoto1() {
    ClearPhoto(0);
}

void PhotoDialog::OnClearPhoto2() {
    ClearPhoto(1);
}

void PhotoDialog::LoadPhoto(int slot) {
    if (locked_[slot]) return;
    const int other = 1 - slot;
    String path = PromptFileName(GetHwnd(), kPhotoFilter, nullptr);
    if (path.IsEmpty()) return;

    DWORD size = 0;
    const void* bytes = MapFileReadOnly(path, &size);
    if (!bytes) {
        MessageBox(L"无法加载图像文件！", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    Dib loaded;
    const bool decoded = loaded.LoadFromMemory(bytes, size) && HasImage(loaded);
    UnmapFile(bytes);
    // A metafile has no pixels to store as a photo.
    if (!decoded) {
        MessageBox(L"无法加载图像，可能您指定的不是图像文件！", MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    if (IsLandscape(loaded)) {
        if (!IsSlotEmpty(other)) {
            AppMessageBox(kTwoInchRefused, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        LockSlot(other);
    } else if (locked_[other]) {
        // The slot's old two-inch photo gives the other slot back.
        UnlockSlot(other);
    }

    SlotView view = Slot(slot);
    view.keep = 0;
    loaded.MoveTo(view.image);
    ShowImage(slot);
    Enable(view.keepBox, false);
    Enable(view.clear, true);
    changed_[slot] = true;
}

void PhotoDialog::ClearPhoto(int slot) {
    SlotView view = Slot(slot);
    Enable(view.clear, false);
    Enable(view.keepBox, true);
    // The picture control shows the image's own pixels: it lets go of them
    // before they are freed.
    ShowPlaceholder(slot, IDG_PHOTO_EMPTY);
    if (locked_[1 - slot]) UnlockSlot(1 - slot);
    view.image.Clear();
    changed_[slot] = true;
}

void PhotoDialog::OnKeepPosition(UINT id) {
    int slot;
    if (id == IDC_PHOTO_KEEP1) {
        slot = 0;
    } else if (id == IDC_PHOTO_KEEP2) {
        slot = 1;
    } else {
        return;
    }
    SlotView view = Slot(slot);
    if (::IsDlgButtonChecked(GetHwnd(), view.keepBox) == BST_CHECKED) {
        view.keep = 1;
        Enable(view.load, false);
        Enable(view.clear, false);
        ShowPlaceholder(slot, IDG_PHOTO_KEPT);
    } else {
        view.keep = 0;
        Enable(view.load, true);
        Enable(view.clear, false);
        ShowPlaceholder(slot, IDG_PHOTO_EMPTY);
    }
    changed_[slot] = true;
}

void PhotoDialog::OnOK() {
    // Both new forms are made before either buffer changes, so a photo that
    // cannot be encoded leaves the owner's data as it was.
    ByteBuffer encoded[2];
    for (int slot = 0; slot < 2; ++slot) {
        SlotView view = Slot(slot);
        if (!changed_[slot] || view.keep || !HasImage(view.image)) continue;
        if (!view.image.EncodeJpeg(encoded[slot], kJpegQuality) || encoded[slot].size == 0) {
            MessageBox(L"相片无法保存，请换一张相片再试！", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (!changed_[slot]) continue;
        SlotView view = Slot(slot);
        if (view.keep) {
            view.stored.Assign(&kKeptPosition, 1);
        } else if (HasImage(view.image)) {
            view.stored.Assign(encoded[slot].data, encoded[slot].size);
        } else {
            view.stored.Free();
        }
    }
    EndDialog(IDOK);
}

void PhotoDialog::LockSlot(int slot) {
    SlotView view = Slot(slot);
    Enable(view.keepBox, false);
    Enable(view.load, false);
    Enable(view.clear, false);
    ShowPlaceholder(slot, IDG_PHOTO_TWO_INCH);
    locked_[slot] = true;
}

void PhotoDialog::UnlockSlot(int slot) {
    SlotView view = Slot(slot);
    Enable(view.keepBox, true);
    Enable(view.load, true);
    ShowPlaceholder(slot, IDG_PHOTO_EMPTY);
    locked_[slot] = false;
}

bool PhotoDialog::IsSlotEmpty(int slot) {
    SlotView view = Slot(slot);
    if (view.keep || HasImage(view.image)) return false;
    // A stored photo that could not be shown still occupies its slot.
    return changed_[slot] || view.stored.size == 0;
}

void PhotoDialog::ShowPlaceholder(int slot, UINT imageId) {
    PictureControl::SetFromResource(::GetDlgItem(GetHwnd(), Slot(slot).picture), L"GIF", imageId, true,
                                    kSlotBackground);
}

void PhotoDialog::ShowImage(int slot) {
    SlotView view = Slot(slot);
    // The slot has a one-inch photo's proportions, which a portrait photo fills;
    // a two-inch photo is fitted inside it, undistorted, on the background.
    const bool stretch = !IsLandscape(view.image);
    PictureControl::SetDib(::GetDlgItem(GetHwnd(), view.picture), reinterpret_cast<const BITMAPINFO*>(view.image.info),
                           view.image.bits, stretch, kSlotBackground);
}

void PhotoDialog::Enable(int controlId, bool enable) const {
    ::EnableWindow(::GetDlgItem(GetHwnd(), controlId), enable ? TRUE : FALSE);
}
