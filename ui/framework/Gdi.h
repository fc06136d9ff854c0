#pragma once
// Scoped holders of GDI handles and device contexts, and a few drawing
// helpers. Every holder releases exactly what it obtained itself.

#include <windows.h>

class GdiHandle {
public:
    GdiHandle() : handle_(nullptr) {}
    GdiHandle(const GdiHandle&) = delete;
    GdiHandle& operator=(const GdiHandle&) = delete;

    // False for null; a handle already held is overwritten.
    bool Attach(HANDLE handle);
    HANDLE Detach();
    HANDLE GetHandle() const { return handle_; }

protected:
    ~GdiHandle() = default;
    HANDLE handle_;
};

// A pen, brush, font or bitmap that the holder deletes.
class GdiObject : public GdiHandle {
public:
    GdiObject() = default;
    explicit GdiObject(HGDIOBJ object) { Attach(object); }
    ~GdiObject() { DeleteObject(); }

    HGDIOBJ Get() const { return static_cast<HGDIOBJ>(handle_); }
    HFONT GetFont() const { return static_cast<HFONT>(handle_); }
    HBITMAP GetBitmap() const { return static_cast<HBITMAP>(handle_); }
    HBRUSH GetBrush() const { return static_cast<HBRUSH>(handle_); }

    bool DeleteObject();
    // A font of the given size in tenths of a point for the DC (the screen
    // when null).
    bool CreatePointFont(int tenthsOfPoint, const wchar_t* faceName, HDC dc = nullptr);
    bool LoadBitmap(UINT resourceId);
    bool LoadBitmapFromResource(const wchar_t* type, UINT id);
    bool LoadBitmapFromMemory(const void* bytes, unsigned size);
};

void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour);
void FillSolidRectXY(HDC dc, int x, int y, int width, int height, COLORREF colour);
void Draw3dRect(HDC dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
void Draw3dRectXY(HDC dc, int x, int y, int width, int height, COLORREF topLeft,
                  COLORREF bottomRight);
BOOL ScreenToClientRect(HWND window, RECT& rect);

// A device context held, never released by this class itself.
class DeviceContext : public GdiHandle {
public:
    DeviceContext() = default;
    explicit DeviceContext(HDC dc) { Attach(dc); }
    ~DeviceContext() = default;

    HDC Get() const { return static_cast<HDC>(handle_); }
    operator HDC() const { return static_cast<HDC>(handle_); }

    void FillSolidRect(const RECT& rect, COLORREF colour) { ::FillSolidRect(Get(), rect, colour); }
    void FillSolidRectXY(int x, int y, int width, int height, COLORREF colour) {
        ::FillSolidRectXY(Get(), x, y, width, height, colour);
    }
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
        ::Draw3dRect(Get(), rect, topLeft, bottomRight);
    }
    void Draw3dRectXY(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight) {
        ::Draw3dRectXY(Get(), x, y, width, height, topLeft, bottomRight);
    }
};

// BeginPaint/EndPaint; a DC given by the caller (WM_PAINT's wParam) is only held.
class PaintDC : public DeviceContext {
public:
    explicit PaintDC(HWND window, HDC given = nullptr);
    ~PaintDC();
    const PAINTSTRUCT& GetPaintStruct() const { return paint_; }

private:
    PAINTSTRUCT paint_;
    HWND window_;
};

// A memory DC compatible with the reference DC, with the bitmap selected.
class MemoryDC : public DeviceContext {
public:
    MemoryDC(HDC reference, HBITMAP bitmap);
    ~MemoryDC();

private:
    HGDIOBJ previousBitmap_;
};

// Draws off screen in the target's coordinates and copies the rectangle to
// the target at destruction.
class BufferedDC : public DeviceContext {
public:
    BufferedDC(HDC target, const RECT* rect = nullptr, bool erase = false);
    ~BufferedDC();
    const RECT& GetRect() const { return rect_; }
    // Frees the buffer without copying it to the target.
    void Discard();

private:
    HBITMAP bitmap_;
    HGDIOBJ previousBitmap_;
    HDC target_;
    RECT rect_;
};

class WindowDC : public DeviceContext {
public:
    explicit WindowDC(HWND window);
    ~WindowDC();

private:
    HWND window_;
};

class ClientDC : public DeviceContext {
public:
    explicit ClientDC(HWND window);
    ~ClientDC();

private:
    HWND window_;
};

// A solid brush or 1-pixel pen selected at once; destruction reselects the
// previous object and deletes the created one.
class SelectedGdiObject {
public:
    SelectedGdiObject(const SelectedGdiObject&) = delete;
    SelectedGdiObject& operator=(const SelectedGdiObject&) = delete;
    ~SelectedGdiObject();

protected:
    SelectedGdiObject(HDC dc, HGDIOBJ created);

private:
    HGDIOBJ created_;
    HDC dc_;
    HGDIOBJ previous_;
};

class SelectedBrush : public SelectedGdiObject {
public:
    SelectedBrush(HDC dc, COLORREF colour);
};

class SelectedPen : public SelectedGdiObject {
public:
    SelectedPen(HDC dc, COLORREF colour);
};

// Remembers the first object it replaced and a text colour, and puts both
// back at the end.
class DcStateScope {
public:
    explicit DcStateScope(HDC dc, HGDIOBJ object = nullptr);
    ~DcStateScope();
    DcStateScope(const DcStateScope&) = delete;
    DcStateScope& operator=(const DcStateScope&) = delete;

    void Select(HGDIOBJ object);
    void SetTextColor(COLORREF colour);
    void RestoreObject();
    void RestoreTextColor();

private:
    HDC dc_;
    HGDIOBJ replaced_;        // kNone when nothing was replaced
    COLORREF textColour_;     // CLR_INVALID when nothing to restore
};

// The system picture loader first, then the program's own image readers.
HBITMAP BitmapFromImageBytes(const void* bytes, unsigned size);

// A packed DIB (header, colour table, bits) from malloc; the caller frees it.
// bitCount -1 keeps the bitmap's own depth.
BITMAPINFO* PackedDibFromBitmap(HBITMAP bitmap, int bitCount);
// The bits of a packed DIB, or null when its header cannot be read.
void* DibBitsOffset(const void* packedDib);
