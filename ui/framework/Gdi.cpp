/*
 * Wraps GDI handles and device contexts in scope-bound holders and adds drawing, image-loading and
 * packed-DIB helpers. The holders share one handle_ slot: constructors fill it through Attach, and
 * destructors empty it through Detach before releasing, so a released handle is not left behind.
 * Classes that select something into a DC remember what was there and put it back before deleting
 * their own object, because GDI will not properly delete an object that is still selected.
 */
#include "ui/framework/Gdi.h"

#include <olectl.h>

#include <cstdlib>
#include <cstring>

#include "foundation/ModuleState.h"
#include "image/Dib.h"
#include "image/PictureLoader.h"

namespace {
// Marks an empty slot in DcStateScope. It differs from null, which SelectObject returns on
// failure.
const HGDIOBJ kNone = reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(-1));
}

// A null leaves the held handle untouched, so code that replaces an owned handle deletes the old
// one first, as the GdiObject loaders do.
bool GdiHandle::Attach(HANDLE handle) {
    if (handle == nullptr) return false;
    handle_ = handle;
    return true;
}

// Passes the duty to release to the caller; a second call returns null.
HANDLE GdiHandle::Detach() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
}

// ---------------------------------------------------------------- drawing helpers

void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour) {
    // An opaque ExtTextOutW with no characters fills the rectangle in the background colour, which
    // spares creating a brush.
    COLORREF previous = SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
}

void FillSolidRectXY(HDC dc, int x, int y, int width, int height, COLORREF colour) {
    RECT rect = {x, y, x + width, y + height};
    FillSolidRect(dc, rect, colour);
}

// LineTo leaves out its end pixel, which the next segment then draws. For {0, 0, 10, 5} the path
// runs (0,4), (0,0), (9,0), (9,4), (0,4); the corner at (9,0) therefore takes the bottomRight
// colour, while (0,4) keeps topLeft.
void Draw3dRect(HDC dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
    HPEN pen = CreatePen(PS_SOLID, 1, topLeft);
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
    LineTo(dc, rect.left, rect.top);
    LineTo(dc, rect.right - 1, rect.top);
    if (topLeft != bottomRight) {
        HPEN second = CreatePen(PS_SOLID, 1, bottomRight);
        // The new pen must replace the first in the DC before the first can be deleted.
        SelectObject(dc, second);
        DeleteObject(pen);
        pen = second;
    }
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    LineTo(dc, rect.left, rect.bottom - 1);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void Draw3dRectXY(HDC dc, int x, int y, int width, int height, COLORREF topLeft,
                  COLORREF bottomRight) {
    RECT rect = {x, y, x + width, y + height};
    Draw3dRect(dc, rect, topLeft, bottomRight);
}

BOOL ScreenToClientRect(HWND window, RECT& rect) {
    // A RECT is laid out as two consecutive POINTs, left-top and right-bottom, so each corner is
    // converted in place. If the second call fails, the first corner is already changed.
    POINT* corners = reinterpret_cast<POINT*>(&rect);
    if (!ScreenToClient(window, &corners[0])) return FALSE;
    return ScreenToClient(window, &corners[1]);
}

// ---------------------------------------------------------------- GdiObject

bool GdiObject::DeleteObject() {
    if (handle_ == nullptr) return false;
    return ::DeleteObject(static_cast<HGDIOBJ>(Detach())) != FALSE;
}

bool GdiObject::CreatePointFont(int tenthsOfPoint, const wchar_t* faceName, HDC dc) {
    HDC screen = dc == nullptr ? GetDC(nullptr) : nullptr;
    HDC target = dc != nullptr ? dc : screen;
    // The divisor is 72 points per inch times 10. At 96 dpi, 90 tenths of a point give 96 * 90 /
    // 720 = 12 pixels.
    POINT height = {0, GetDeviceCaps(target, LOGPIXELSY) * tenthsOfPoint / 720};
    POINT origin = {0, 0};
    DPtoLP(target, &height, 1);
    // Converting the origin as well lets the subtraction below remove any window or viewport
    // offset, leaving a pure height in logical units.
    DPtoLP(target, &origin, 1);
    if (screen != nullptr) ReleaseDC(nullptr, screen);

    LOGFONTW font = {};
    // A negative height asks for character height rather than cell height.
    font.lfHeight = -abs(height.y - origin.y);
    font.lfCharSet = DEFAULT_CHARSET;
    if (faceName != nullptr) lstrcpynW(font.lfFaceName, faceName, LF_FACESIZE);
    DeleteObject();
    return Attach(CreateFontIndirectW(&font));
}

bool GdiObject::LoadBitmap(UINT resourceId) {
    // The old bitmap goes first, so a failed load leaves the holder empty; LoadBitmapFromMemory
    // instead keeps the old one until the new one is decoded.
    DeleteObject();
    return Attach(::LoadBitmapW(GetModuleInstance(), MAKEINTRESOURCEW(resourceId)));
}

bool GdiObject::LoadBitmapFromResource(const wchar_t* type, UINT id) {
    HMODULE module = GetModuleInstance();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(LOWORD(id)), type);
    if (resource == nullptr) return false;
    // Resource memory belongs to the module, so there is nothing to free on the paths below.
    HGLOBAL loaded = LoadResource(module, resource);
    DWORD size = SizeofResource(module, resource);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0) return false;
    return LoadBitmapFromMemory(bytes, size);
}

bool GdiObject::LoadBitmapFromMemory(const void* bytes, unsigned size) {
    HBITMAP bitmap = BitmapFromImageBytes(bytes, size);
    if (bitmap == nullptr) return false;
    DeleteObject();
    return Attach(bitmap);
}

HBITMAP BitmapFromImageBytes(const void* bytes, unsigned size) {
    if (bytes == nullptr || size == 0) return nullptr;
    if (IPicture* picture = LoadPictureFromMemory(bytes, size)) {
        OLE_HANDLE handle = 0;
        HBITMAP copy = nullptr;
        SHORT type = PICTYPE_UNINITIALIZED;
        // A picture that is an icon or metafile leaves copy null, and the same bytes then go to
        // the Dib reader.
        if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP &&
            SUCCEEDED(picture->get_Handle(&handle)))
            copy = static_cast<HBITMAP>(CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)),
                                                  IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG));
        picture->Release();
        if (copy != nullptr) return copy;
    }
    Dib dib;
    if (!dib.LoadFromMemory(bytes, size)) return nullptr;
    return dib.ToHBITMAP();
}

// ---------------------------------------------------------------- DC holders

PaintDC::PaintDC(HWND window, HDC given) : paint_(), window_(window) {
    // With a given DC, paint_ stays zeroed, and its null hdc tells the destructor to skip
    // EndPaint.
    if (given != nullptr)
        Attach(given);
    else
        Attach(BeginPaint(window, &paint_));
}

PaintDC::~PaintDC() {
    // Only a DC that BeginPaint gave is handed back.
    if (paint_.hdc != nullptr) EndPaint(window_, &paint_);
    Detach();
}

MemoryDC::MemoryDC(HDC reference, HBITMAP bitmap) : previousBitmap_(nullptr) {
    Attach(CreateCompatibleDC(reference));
    if (Get() != nullptr) previousBitmap_ = SelectObject(Get(), bitmap);
}

MemoryDC::~MemoryDC() {
    HDC dc = static_cast<HDC>(Detach());
    if (dc == nullptr) return;
    // Takes the caller's bitmap out of the DC before the DC goes; the bitmap itself stays the
    // caller's.
    if (previousBitmap_ != nullptr) SelectObject(dc, previousBitmap_);
    DeleteDC(dc);
}

BufferedDC::BufferedDC(HDC target, const RECT* rect, bool erase)
    : bitmap_(nullptr), previousBitmap_(nullptr), target_(target), rect_() {
    if (rect != nullptr)
        rect_ = *rect;
    else
        GetClipBox(target, &rect_);
    HDC dc = CreateCompatibleDC(target);
    // On failure the holder stays empty: Get() is null and the destructor copies nothing.
    if (dc == nullptr) return;
    bitmap_ = CreateCompatibleBitmap(target, rect_.right - rect_.left, rect_.bottom - rect_.top);
    if (bitmap_ == nullptr) {
        DeleteDC(dc);
        return;
    }
    // With rect_ starting at (100, 50), the origin set next maps target point (100, 50) to pixel
    // (0, 0) of the bitmap.
    previousBitmap_ = SelectObject(dc, bitmap_);
    // Callers draw in the target's coordinates.
    SetViewportOrgEx(dc, -rect_.left, -rect_.top, nullptr);
    Attach(dc);
    if (erase) {
        SetBkColor(dc, GetBkColor(target));
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect_, nullptr, 0, nullptr);
    }
}

BufferedDC::~BufferedDC() {
    HDC dc = Get();
    if (dc == nullptr) return;
    // Without this reset the source point (0, 0) below would be shifted by rect_ instead of
    // meaning the bitmap's corner.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    BitBlt(target_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, dc, 0,
           0, SRCCOPY);
    Discard();
}

// Empties the holder, so a destructor running afterwards finds no DC and skips the copy. The
// bitmap is deselected before it is deleted.
void BufferedDC::Discard() {
    HDC dc = static_cast<HDC>(Detach());
    if (dc == nullptr) return;
    SelectObject(dc, previousBitmap_);
    ::DeleteObject(bitmap_);
    bitmap_ = nullptr;
    DeleteDC(dc);
}

WindowDC::WindowDC(HWND window) : window_(window) {
    Attach(GetWindowDC(window));
}

WindowDC::~WindowDC() {
    HDC dc = static_cast<HDC>(Detach());
    // ReleaseDC needs the window that the DC came from, which is why window_ is kept.
    if (dc != nullptr) ReleaseDC(window_, dc);
}

ClientDC::ClientDC(HWND window) : window_(window) {
    Attach(GetDC(window));
}

ClientDC::~ClientDC() {
    HDC dc = static_cast<HDC>(Detach());
    if (dc != nullptr) ReleaseDC(window_, dc);
}

// ---------------------------------------------------------------- selection scopes

SelectedGdiObject::SelectedGdiObject(HDC dc, HGDIOBJ created)
    : created_(created), dc_(dc), previous_(nullptr) {
    // When creation failed nothing is selected, and the destructor does nothing. Nested scopes on
    // one DC must end in reverse order.
    if (created_ != nullptr) previous_ = SelectObject(dc_, created_);
}

SelectedGdiObject::~SelectedGdiObject() {
    if (created_ == nullptr) return;
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    ::DeleteObject(created_);
}

SelectedBrush::SelectedBrush(HDC dc, COLORREF colour)
    : SelectedGdiObject(dc, CreateSolidBrush(colour)) {}

SelectedPen::SelectedPen(HDC dc, COLORREF colour)
    : SelectedGdiObject(dc, CreatePen(PS_SOLID, 1, colour)) {}

DcStateScope::DcStateScope(HDC dc, HGDIOBJ object)
    : dc_(dc), replaced_(kNone), textColour_(CLR_INVALID) {
    Select(object);
}

DcStateScope::~DcStateScope() {
    RestoreObject();
    RestoreTextColor();
}

void DcStateScope::Select(HGDIOBJ object) {
    if (dc_ == nullptr || object == nullptr) return;
    HGDIOBJ previous = SelectObject(dc_, object);
    // The first replaced object is kept: if A is current and B, then C are selected, the restore
    // brings back A. There is one slot, whatever the kind of object.
    if (replaced_ == kNone) replaced_ = previous;
}

void DcStateScope::SetTextColor(COLORREF colour) {
    if (dc_ == nullptr) return;
    COLORREF previous = ::SetTextColor(dc_, colour);
    if (textColour_ == CLR_INVALID) textColour_ = previous;
}

void DcStateScope::RestoreObject() {
    if (replaced_ == kNone) return;
    SelectObject(dc_, replaced_);
    // Resetting the marker makes a second restore harmless, so the destructor may follow an
    // explicit call.
    replaced_ = kNone;
}

void DcStateScope::RestoreTextColor() {
    if (textColour_ == CLR_INVALID) return;
    ::SetTextColor(dc_, textColour_);
    textColour_ = CLR_INVALID;
}

// ---------------------------------------------------------------- packed DIBs

BITMAPINFO* PackedDibFromBitmap(HBITMAP bitmap, int bitCount) {
    BITMAP info = {};
    if (GetObjectW(bitmap, sizeof(info), &info) == 0) return nullptr;
    // The depth is rounded up to one that the code below handles, so a 16-bit bitmap becomes
    // 24-bit.
    int bits = bitCount != -1 ? bitCount : info.bmPlanes * info.bmBitsPixel;
    if (bits <= 1)
        bits = 1;
    else if (bits <= 4)
        bits = 4;
    else if (bits <= 8)
        bits = 8;
    else if (bits < 25)
        bits = 24;
    else
        bits = 32;
    // Rows are padded to 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes.
    DWORD rowSize = (static_cast<DWORD>(info.bmWidth) * bits + 31) / 32 * 4;
    DWORD colours = bits <= 8 ? (1u << bits) : 0;
    DWORD imageSize = static_cast<DWORD>(info.bmHeight) * rowSize;
    size_t total = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + imageSize;
    BITMAPINFO* dib = static_cast<BITMAPINFO*>(calloc(1, total));
    if (dib == nullptr) return nullptr;
    BITMAPINFOHEADER& header = dib->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = imageSize;
    header.biClrUsed = colours;
    BYTE* pixels = reinterpret_cast<BYTE*>(dib) + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels, dib, DIB_RGB_COLORS);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // GetDIBits may rewrite the count; the table holds all entries.
    header.biClrUsed = colours;
    return dib;
}

void* DibBitsOffset(const void* packedDib) {
    if (packedDib == nullptr) return nullptr;
    const BYTE* bytes = static_cast<const BYTE*>(packedDib);
    DWORD size;
    memcpy(&size, bytes, sizeof(size));
    // 12 is the size of BITMAPCOREHEADER and 124 that of BITMAPV5HEADER, the smallest and largest
    // headers accepted.
    if (size < 12 || size > 124) return nullptr;
    size_t table;
    if (size == sizeof(BITMAPCOREHEADER)) {
        const BITMAPCOREHEADER* core = reinterpret_cast<const BITMAPCOREHEADER*>(bytes);
        // Core headers use 3-byte palette entries, so 8 bits give 256 * 3 = 768 bytes.
        table = core->bcBitCount <= 8 ? (size_t{1} << core->bcBitCount) * 3 : 0;
    } else {
        const BITMAPINFOHEADER* info = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
        size_t entries = info->biClrUsed;
        // A zero count means a full palette at these depths: 4 bits give 16 entries of 4 bytes, so
        // the bits start at 40 + 64 = 104.
        if (entries == 0 && info->biBitCount <= 8) entries = size_t{1} << info->biBitCount;
        table = entries * 4;
        // The larger headers carry their masks inside.
        if (size == sizeof(BITMAPINFOHEADER) && info->biCompression == BI_BITFIELDS) table += 12;
    }
    // Points into the caller's block, so it is valid only as long as that block.
    return const_cast<BYTE*>(bytes) + size + table;
}
