/*
 * Shows message boxes, either the system's own or an extended one with extra button sets, a check
 * box that remembers the answer, a countdown and a delay before the buttons work. ExtMessageBox
 * first looks for a remembered answer; failing that, it builds an ExtMessageBoxDialog, whose
 * constructor measures and lays out everything in pixels and converts it to dialog units. DoModal
 * writes those items through TemplateWriter, creates the window and runs a message loop until a
 * handler calls End. Handlers reach the object through the window's user data, so it must outlive
 * the window.
 */
#include "ui/framework/MessageBox.h"

#include <cstring>

#include "foundation/ModuleState.h"
#include "foundation/RegistryKey.h"
#include "foundation/String.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Dialog.h"

namespace {

// CaptionSlot indexes this table and buttonWidths_, so the order and the count of 18 must change
// together in all three places. Slots 3 to 5 are wordings for the check box; the rest label
// buttons.
const wchar_t* const kCaptions[18] = {
    L"中止(&A)", L"取消(&C)", L"继续(&C)", L"不再询问(&D)", L"不再提示(&T)", L"不再显示(&S)",
    L"帮助(&H)", L"忽略(&I)", L"全部忽略",     L"否(&N)",       L"全部选否",     L"确定(&O)",
    L"重试(&R)", L"跳过(&S)", L"全部跳过",     L"再试一次",     L"是(&Y)",       L"全部选是",
};

enum CaptionSlot {
    kAbort = 0, kCancel = 1, kContinue = 2, kDontAsk = 3, kDontRemind = 4, kDontShow = 5,
    kHelpSlot = 6, kIgnore = 7, kIgnoreAll = 8, kNo = 9, kNoToAll = 10, kOk = 11,
    kRetry = 12, kSkip = 13, kSkipAll = 14, kTryAgain = 15, kYes = 16, kYesToAll = 17,
};

// Enough for the largest layout: icon, text, six buttons and the check box make 9 items.
const int kMaxItems = 20;
const UINT kCountdownTimer = 1;
const UINT kDisableTimer = 2;

struct DialogItem {
    WORD classAtom;   // 0x80 button, 0x82 static
    DWORD style;
    RECT rect;        // pixels until converted to dialog units
    WORD id;
    String caption;
};

// Writes a classic in-memory dialog template: every item starts on a DWORD
// boundary, the arrays inside are WORD-aligned.
class TemplateWriter {
public:
    // LHND memory is movable and zeroed: it must be locked to get an address, and the gaps that
    // Align skips read as zero.
    explicit TemplateWriter(size_t capacity) : block_(LocalAlloc(LHND, capacity)), size_(0), capacity_(capacity) {
        base_ = block_ != nullptr ? static_cast<BYTE*>(LocalLock(block_)) : nullptr;
    }
    ~TemplateWriter() {
        if (block_ != nullptr) {
            LocalUnlock(block_);
            LocalFree(block_);
        }
    }
    bool Ok() const { return base_ != nullptr; }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(base_); }

    // Rounds the cursor up to a multiple of boundary: 50 becomes 52 for 4, while 52 stays.
    void Align(size_t boundary) { size_ = (size_ + boundary - 1) / boundary * boundary; }
    void Bytes(const void* bytes, size_t count) {
        // A chunk that does not fit is skipped, yet the cursor still advances; DoModal therefore
        // sizes the block from the captions beforehand.
        if (size_ + count <= capacity_) memcpy(base_ + size_, bytes, count);
        size_ += count;
    }
    void Word(WORD value) { Bytes(&value, sizeof(value)); }
    // maxUnits leaves out the terminator, which is added after any cut. A null text becomes an
    // empty string.
    void Text(const wchar_t* text, int maxUnits) {
        int length = text != nullptr ? lstrlenW(text) : 0;
        if (length > maxUnits) length = maxUnits;
        Bytes(text, length * sizeof(wchar_t));
        Word(0);
    }

private:
    HLOCAL block_;
    BYTE* base_;
    size_t size_;
    size_t capacity_;
};

class ExtMessageBoxDialog {
public:
    ExtMessageBoxDialog(const wchar_t* text, const wchar_t* caption, DWORD style,
                        const ExtMessageBoxParams& params, HWND owner);
    ~ExtMessageBoxDialog();

    // Must be called before DoModal, because OnCommand stores a ticked answer under this name.
    void SetValueName(const String& name) { valueName_ = name; }
    int DoModal();

private:
    static INT_PTR CALLBACK DialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK IconProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void AddItem(WORD classAtom, DWORD style, const RECT& rect, WORD id, const wchar_t* caption);
    void AddButton(int slot, WORD id);
    void OnInitDialog(HWND box);
    void OnTimer(HWND box, UINT_PTR id);
    void StopCountdown(HWND box);
    BOOL OnCommand(HWND box, WPARAM id);
    void End(int answer);
    void EnableButtons(HWND box, bool enable);

    // The low three bits tell which check box wording is in use, and zero there means no check
    // box. kHasCancel lets Escape and the close box answer IDCANCEL; kSetZero marks the plain OK
    // set, where they answer IDOK.
    enum Flags { kCheckWordingMask = 7, kHasCancel = 8, kSetZero = 16 };

    String valueName_;
    DialogItem items_[kMaxItems];
    int itemCount_;
    DWORD flags_;
    int buttonCount_;
    int defaultButton_;
    int buttonHeight_;
    int checkHeight_;
    // Stays -1 until End is called, and is returned as such when the window cannot be created or a
    // quit message arrives first.
    int result_;
    ExtMessageBoxParams params_;
    // Id of the button that gets the focus, shows the countdown and is pressed when it runs out.
    WORD defaultId_;
    DWORD style_;
    bool ended_;
    HWND owner_;
    RECT textRect_;
    String text_;
    String caption_;
    HICON icon_;
    bool ownsIcon_;
    HFONT font_;
    struct {
        DWORD style;
        short cx;
        short cy;
    } header_;
    // The default button's caption without the seconds, valid while countdownStarted_ is true.
    String savedDefaultCaption_;
    bool countdownStarted_;
    int buttonWidths_[18];
    String customCaptions_[4];
    int customWidths_[4];
    int customCount_;
    int countdownLeft_;
    int disableLeft_;
    int rowX_;
    int rowTop_;
};

// DT_CALCRECT measures without drawing, in the font currently selected into the DC. Prefix
// processing stays on, so the & of a mnemonic adds no width of its own.
int TextWidth(HDC dc, const wchar_t* text) {
    RECT rect = {0, 0, 0, 0};
    DrawTextW(dc, text, -1, &rect, DT_CALCRECT | DT_SINGLELINE);
    return rect.right - rect.left;
}

ExtMessageBoxDialog::ExtMessageBoxDialog(const wchar_t* text, const wchar_t* caption, DWORD style,
                                         const ExtMessageBoxParams& params, HWND owner)
    : itemCount_(0), flags_(0), buttonCount_(0), defaultButton_(0), result_(-1), params_(params),
      defaultId_(IDOK), style_(style), ended_(false), owner_(owner), textRect_(), text_(text),
      caption_(caption), icon_(nullptr), ownsIcon_(false), font_(nullptr), header_(),
      countdownStarted_(false), customCount_(0), countdownLeft_(static_cast<int>(params.countdownSeconds)),
      disableLeft_(static_cast<int>(params.disableSeconds)), rowX_(0), rowTop_(0) {
    // When several wording bits are set, the first one tested here wins.
    if (style & kExtMbDontAsk)
        flags_ |= 1;
    else if (style & kExtMbDontRemind)
        flags_ |= 2;
    else if (style & kExtMbDontShow)
        flags_ |= 4;

    // Base units of the system font. The template written in DoModal names no font, so Windows
    // converts its units back to pixels with the same base.
    LONG units = GetDialogBaseUnits();
    int bx = LOWORD(units), by = HIWORD(units);
    // With a base width of 8 pixels this is 38 * 8 / 4 = 76 pixels; a base height of 16 makes the
    // buttons 11 * 16 / 8 = 22 high.
    int minButtonWidth = MulDiv(38, bx, 4);
    buttonHeight_ = MulDiv(11, by, 8);
    // Room for the seconds that OnTimer appends. Every button gets it, not just the default one,
    // so the widths stay uniform.
    int countdownExtra = MulDiv(13, bx, 4);
    checkHeight_ = MulDiv(10, by, 8);

    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(nullptr);
    // Measuring must use the font that OnInitDialog later gives the controls, otherwise captions
    // could be cut off.
    HGDIOBJ oldFont = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));

    for (int i = 0; i < 18; ++i) {
        int width = TextWidth(dc, kCaptions[i]) + 20;
        if (width < minButtonWidth) width = minButtonWidth;
        buttonWidths_[i] = width + (params.countdownSeconds ? countdownExtra : 0);
    }
    if (params.customButtons != nullptr && params.customButtons[0] != 0) {
        // Custom captions come as one string separated by newlines. At most 259 characters are
        // read and at most four captions kept.
        String all(params.customButtons, lstrlenW(params.customButtons) > 259 ? 259 : lstrlenW(params.customButtons));
        int count = all.TokenCount(L'\n');
        for (int i = 0; i < count && customCount_ < 4; ++i) {
            customCaptions_[customCount_] = all.Token(i, L'\n');
            int width = TextWidth(dc, customCaptions_[customCount_]) + 20;
            if (width < minButtonWidth) width = minButtonWidth;
            customWidths_[customCount_++] = width + (params.countdownSeconds ? countdownExtra : 0);
        }
    }

    // The text, wrapped within half the screen.
    bool hasIconBits = (style & kExtMbIconMask) != 0;
    // On a screen 1920 wide this gives 960 + 80 = 1040 pixels, or 992 beside an icon 32 wide.
    int side = GetSystemMetrics(SM_CXSCREEN) / 2 + 80;
    if (hasIconBits) side -= 16 + GetSystemMetrics(SM_CXICON);
    RECT measure = {0, 0, side, side};
    // DT_NOPREFIX matches the SS_NOPREFIX style of the text control, so an & is measured and shown
    // as typed.
    DrawTextW(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    int w = measure.right - measure.left, h = measure.bottom - measure.top;
    // The control is 12 pixels wider and 13 taller than the measured text.
    SetRect(&textRect_, 16, 16, w + 28, h + 29);
    RECT client = {0, 0, w + 28, h + 29};
    if (client.bottom < 70) client.bottom = 70;

    // The icon.
    if (params.customIconId != 0) {
        // A custom icon takes precedence over the icon bits of the style.
        icon_ = LoadIconW(params.customIconModule != nullptr ? params.customIconModule : GetModuleInstance(),
                          MAKEINTRESOURCEW(params.customIconId));
    } else if (hasIconBits) {
        const wchar_t* which;
        switch (style & kExtMbIconMask) {
        case MB_ICONHAND: which = IDI_HAND; break;
        case MB_ICONQUESTION: which = IDI_QUESTION; break;
        case MB_ICONASTERISK: which = IDI_ASTERISK; break;
        default: which = IDI_EXCLAMATION; break;
        }
        icon_ = LoadIconW(nullptr, which);
    }
    RECT iconRect = {};
    if (icon_ != nullptr) {
        SetRect(&iconRect, 8, 8, GetSystemMetrics(SM_CXICON) + 10, GetSystemMetrics(SM_CYICON) + 10);
        // The text moves right to clear the icon: with one 32 wide, its left edge goes from 16 to
        // 56.
        OffsetRect(&textRect_, GetSystemMetrics(SM_CXICON) + 8, 0);
        client.right = textRect_.right + 8;
    }

    // The buttons of the set, in creation order.
    struct Planned { int width; int slot; WORD id; int custom; };
    // The largest set is yes, yes to all, no, no to all and cancel, plus help, which makes six.
    Planned planned[8];
    int plannedCount = 0;
    auto plan = [&](int slot, WORD id) { planned[plannedCount++] = {buttonWidths_[slot], slot, id, -1}; };
    // Custom captions replace the style's set. Neither closing flag is set for them, so such a box
    // is answered only by a button or the countdown.
    if (customCount_ > 0) {
        for (int i = 0; i < customCount_; ++i)
            planned[plannedCount++] = {customWidths_[i], -1, static_cast<WORD>(kExtIdCustom1 + i), i};
    } else {
        switch (style & kExtMbButtonSetMask) {
        case MB_OK: plan(kOk, IDOK); flags_ |= kSetZero; break;
        case MB_OKCANCEL: plan(kOk, IDOK); plan(kCancel, IDCANCEL); flags_ |= kHasCancel; break;
        case MB_ABORTRETRYIGNORE: plan(kAbort, IDABORT); plan(kRetry, IDRETRY); plan(kIgnore, IDIGNORE); break;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            plan(kYes, IDYES);
            if (style & kExtMbYesToAll) plan(kYesToAll, kExtIdYesToAll);
            plan(kNo, IDNO);
            if (style & kExtMbNoToAll) plan(kNoToAll, kExtIdNoToAll);
            if ((style & kExtMbButtonSetMask) == MB_YESNOCANCEL) {
                plan(kCancel, IDCANCEL);
                flags_ |= kHasCancel;
            }
            break;
        case MB_RETRYCANCEL: plan(kRetry, IDRETRY); plan(kCancel, IDCANCEL); flags_ |= kHasCancel; break;
        case kExtMbCancelTryContinue:
            plan(kCancel, IDCANCEL); plan(kTryAgain, kExtIdTryAgain); plan(kContinue, kExtIdContinue);
            flags_ |= kHasCancel;
            break;
        case kExtMbContinueAbort: plan(kContinue, kExtIdContinue); plan(kAbort, IDABORT); break;
        case kExtMbSkipSkipAllCancel:
            plan(kSkip, kExtIdSkip); plan(kSkipAll, kExtIdSkipAll); plan(kCancel, IDCANCEL);
            flags_ |= kHasCancel;
            break;
        case kExtMbIgnoreIgnoreAllCancel:
            plan(kIgnore, IDIGNORE); plan(kIgnoreAll, kExtIdIgnoreAll); plan(kCancel, IDCANCEL);
            flags_ |= kHasCancel;
            break;
        default: plan(kOk, IDOK); break;
        }
    }
    // Help comes last, so it does not shift the positions by which the default button is chosen.
    if (style & kExtMbHelp) plan(kHelpSlot, kExtIdHelp);
    // The system's default-button bits count in steps of 0x100, so MB_DEFBUTTON2 becomes index 1.
    // An index beyond the row falls back to the first button.
    defaultButton_ = static_cast<int>((style & kExtMbDefaultMask) >> 8);
    if (defaultButton_ >= plannedCount) defaultButton_ = 0;

    int bottom = textRect_.bottom;
    if (icon_ != nullptr && iconRect.bottom > bottom) bottom = iconRect.bottom;
    rowTop_ = bottom + 5 + (icon_ != nullptr ? 9 : 0);
    int rowWidth = 0;
    // Gaps of 6 pixels lie between buttons: two of 76 need 76 + 6 + 76 = 158.
    for (int i = 0; i < plannedCount; ++i) rowWidth += planned[i].width + (i > 0 ? 6 : 0);
    // Widens the box so that 16 pixels remain on both sides of the row.
    if (client.right < rowWidth + 32) client.right = rowWidth + 32;
    client.bottom = rowTop_ + buttonHeight_ + 12;

    int checkSlot = (flags_ & 1) ? kDontAsk : (flags_ & 2) ? kDontRemind : kDontShow;
    RECT checkRect = {};
    bool hasCheck = (flags_ & kCheckWordingMask) != 0;
    if (hasCheck) {
        // The caption width already includes 20 pixels of padding; the box height is added for the
        // square tick mark.
        int checkWidth = buttonWidths_[checkSlot] + checkHeight_;
        if (client.right < checkWidth + 16) client.right = checkWidth + 16;
        SetRect(&checkRect, 17, rowTop_ + buttonHeight_ + 12, 17 + checkWidth,
                rowTop_ + buttonHeight_ + 12 + checkHeight_);
        client.bottom = checkRect.bottom + 8;
        if (client.right < 17 + checkWidth) client.right = 17 + checkWidth;
    }
    // The row is centred in the final width.
    rowX_ = (client.right - rowWidth) / 2;

    // The font must leave the shared screen DC before that is released; font_ itself lives on for
    // the controls.
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);

    // Items in creation order: icon, text, buttons, check box.
    RECT none = {0, 0, 0, 0};
    // Without an icon the control still exists with an empty rectangle, so the item order stays
    // the same.
    AddItem(0x82, WS_CHILD | WS_VISIBLE, icon_ != nullptr ? iconRect : none, kExtIdIcon, L"");
    AddItem(0x82, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, textRect_, kExtIdText, text);
    int x = rowX_;
    for (int i = 0; i < plannedCount; ++i) {
        RECT rect = {x, rowTop_, x + planned[i].width, rowTop_ + buttonHeight_};
        DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        if (i == defaultButton_) {
            buttonStyle |= BS_DEFPUSHBUTTON;
            defaultId_ = planned[i].id;
        }
        const wchar_t* label =
            planned[i].custom >= 0 ? customCaptions_[planned[i].custom].c_str() : kCaptions[planned[i].slot];
        AddItem(0x80, buttonStyle, rect, planned[i].id, label);
        x += planned[i].width + 6;
    }
    buttonCount_ = plannedCount;
    if (hasCheck) AddItem(0x80, 0x50010003, checkRect, kExtIdCheckBox, kCaptions[checkSlot]);

    // Dialog units for the template.
    auto toUnits = [&](RECT& r) {
        // The reverse of the dialog-unit mapping: with a base width of 8, 76 pixels become 76 * 4
        // / 8 = 38 units.
        r.left = r.left * 4 / bx;
        r.right = r.right * 4 / bx;
        r.top = r.top * 8 / by;
        r.bottom = r.bottom * 8 / by;
    };
    // Runs after all layout is finished, since every calculation above is in pixels.
    for (int i = 0; i < itemCount_; ++i) toUnits(items_[i].rect);
    header_.style = 0x90C80880 | ((style & kExtMbSystemModal) ? DS_SYSMODAL : 0);
    header_.cx = static_cast<short>(client.right * 4 / bx);
    header_.cy = static_cast<short>(client.bottom * 8 / by);
}

ExtMessageBoxDialog::~ExtMessageBoxDialog() {
    if (font_ != nullptr) DeleteObject(font_);
    // Icons from LoadIconW are shared and must not be destroyed, so ownsIcon_ stays false for
    // them.
    if (ownsIcon_ && icon_ != nullptr) DestroyIcon(icon_);
}

void ExtMessageBoxDialog::AddItem(WORD classAtom, DWORD style, const RECT& rect, WORD id,
                                  const wchar_t* caption) {
    if (itemCount_ >= kMaxItems) return;
    DialogItem& item = items_[itemCount_++];
    item.classAtom = classAtom;
    item.style = style;
    item.rect = rect;
    item.id = id;
    item.caption = caption;
}

int ExtMessageBoxDialog::DoModal() {
    size_t capacity = 64 + (static_cast<size_t>(caption_.GetLength()) + 1) * 2;
    // The 40 bytes per item cover the 18-byte record, two class WORDs, the creation-data WORD and
    // up to 3 bytes of alignment, 27 in all; the caption and its terminator are added on top.
    for (int i = 0; i < itemCount_; ++i)
        capacity += 40 + (static_cast<size_t>(items_[i].caption.GetLength()) + 1) * 2;
    TemplateWriter writer(capacity);
    if (!writer.Ok()) return IDCANCEL;

    DLGTEMPLATE header = {};
    header.style = header_.style;
    // Must equal the number of records written below, because Windows reads exactly that many.
    header.cdit = static_cast<WORD>(itemCount_);
    header.cx = header_.cx;
    header.cy = header_.cy;
    writer.Bytes(&header, sizeof(header));
    writer.Word(0);   // no menu
    writer.Word(0);   // the default dialog class
    writer.Text(caption_, 1023);
    for (int i = 0; i < itemCount_; ++i) {
        const DialogItem& item = items_[i];
        writer.Align(4);
        DLGITEMTEMPLATE record = {};
        record.style = item.style;
        record.x = static_cast<short>(item.rect.left);
        record.y = static_cast<short>(item.rect.top);
        // The template takes width and height, whereas the item holds corner positions.
        record.cx = static_cast<short>(item.rect.right - item.rect.left);
        record.cy = static_cast<short>(item.rect.bottom - item.rect.top);
        record.id = item.id;
        writer.Bytes(&record, sizeof(record));
        writer.Word(0xFFFF);
        writer.Word(item.classAtom);
        writer.Text(item.caption, 0x7FFFFFFF);
        writer.Word(0);   // no creation data
    }

    // Creates a modeless dialog, so the modal behaviour comes from the loop below. The object's
    // address arrives as lParam of WM_INITDIALOG, which is handled before this call returns.
    HWND box = CreateDialogIndirectParamW(GetModuleInstance(), writer.Get(), owner_, &DialogProc,
                                          reinterpret_cast<LPARAM>(this));
    if (box == nullptr) return result_;

    // Disabling the owner is what makes the box modal towards it; every exit below enables it
    // again.
    if (owner_ != nullptr) EnableWindow(owner_, FALSE);
    MSG msg;
    while (!ended_) {
        // No window filter is used, so timers and painting of the thread's other windows go on
        // while the box is open.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Leave the quit message for the enclosing loop.
                PostQuitMessage(static_cast<int>(msg.wParam));
                if (owner_ != nullptr) EnableWindow(owner_, TRUE);
                DestroyWindow(box);
                return result_;
            }
            // Handles Tab, Enter and Escape; Escape reaches OnCommand as IDCANCEL.
            if (!IsDialogMessageW(box, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        } else if (!ended_) {
            // Peeking also delivers messages sent from other threads, and one of those may have
            // ended the box. Hence the second test of ended_ before sleeping, which could
            // otherwise last until some unrelated message.
            WaitMessage();
        }
    }
    // The owner is enabled before the box goes, so that activation returns to it.
    if (owner_ != nullptr && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    DestroyWindow(box);
    return result_;
}

void ExtMessageBoxDialog::EnableButtons(HWND box, bool enable) {
    for (HWND child = GetTopWindow(box); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // The id range selects the answer buttons, and the class test leaves out any other control
        // that has such an id.
        int id = GetDlgCtrlID(child);
        if (id >= 1 && id <= 26 && IsWindowClass(child, L"Button")) EnableWindow(child, enable);
    }
}

void ExtMessageBoxDialog::OnInitDialog(HWND box) {
    HFONT font = font_ != nullptr ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND child = GetTopWindow(box); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        if (id == kExtIdText || (id >= 1 && id <= 26) || id == kExtIdHelp || id == kExtIdCheckBox)
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    CheckDlgButton(box, kExtIdCheckBox, BST_UNCHECKED);
    HMENU systemMenu = GetSystemMenu(box, FALSE);
    if (params_.disableSeconds > 0) {
        EnableButtons(box, false);
        // The close box is greyed as well, so that the waiting time cannot be cut short through
        // it.
        EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    SetFocus(GetDlgItem(box, defaultId_));
    // Sets with neither a cancel button nor a lone OK must be answered with a button, so closing
    // is greyed for good.
    if (!(flags_ & (kHasCancel | kSetZero))) EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    if (icon_ != nullptr) {
        HWND iconStatic = GetDlgItem(box, kExtIdIcon);
        // The icon must be stored before the procedure is swapped, because IconProc reads it from
        // the user data on its first paint.
        SetWindowLongPtrW(iconStatic, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(icon_));
        SetWindowLongPtrW(iconStatic, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconProc));
    }
    if (style_ & kExtMbTopmost) SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (style_ & kExtMbSetForeground) SetForegroundWindow(box);

    HWND parent = GetParent(box);
    RECT parentRect, boxRect;
    GetWindowRect(parent != nullptr ? parent : GetDesktopWindow(), &parentRect);
    GetWindowRect(box, &boxRect);
    int width = boxRect.right - boxRect.left, height = boxRect.bottom - boxRect.top;
    // Centres the box on its parent, or on the desktop: a parent from 0 to 1000 and a box 300 wide
    // give 500 - 150 = 350.
    SetWindowPos(box, nullptr, (parentRect.left + parentRect.right) / 2 - width / 2,
                 (parentRect.top + parentRect.bottom) / 2 - height / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (params_.countdownSeconds > 0) SetTimer(box, kCountdownTimer, 1000, nullptr);
    if (params_.disableSeconds > 0) SetTimer(box, kDisableTimer, 1000, nullptr);
    SetForegroundWindow(box);
}

// Called on every command and on mouse presses that reach the dialog itself. With no countdown
// running it changes nothing; otherwise the button gets its plain caption back.
void ExtMessageBoxDialog::StopCountdown(HWND box) {
    KillTimer(box, kCountdownTimer);
    if (countdownStarted_) {
        SetDlgItemTextW(box, defaultId_, savedDefaultCaption_);
        countdownStarted_ = false;
    }
}

void ExtMessageBoxDialog::OnTimer(HWND box, UINT_PTR id) {
    if (id == kCountdownTimer) {
        // Tested before the label is updated: with 3 seconds the first three ticks show 3, 2 and
        // 1, and the fourth presses the button.
        if (countdownLeft_ < 1) {
            KillTimer(box, kCountdownTimer);
            // The extra flag travels in wParam and becomes part of the answer that OnCommand
            // builds, so a countdown answer differs from a click.
            SendMessageW(box, WM_COMMAND, static_cast<WPARAM>(defaultId_) | kExtMbCountdownPressed, 0);
            return;
        }
        // The caption is saved on the first tick, before any seconds are appended; later ticks
        // format from this copy, so the numbers do not pile up.
        if (!countdownStarted_) {
            wchar_t saved[100] = {};
            GetDlgItemTextW(box, defaultId_, saved, 100);
            savedDefaultCaption_ = saved;
            countdownStarted_ = true;
        }
        String label;
        label.Format(L"%s = %d", savedDefaultCaption_.c_str(), countdownLeft_);
        SetDlgItemTextW(box, defaultId_, label);
        --countdownLeft_;
    } else if (id == kDisableTimer) {
        // While seconds remain they appear in the title. The tick after the last one enables the
        // buttons and restores the plain caption.
        if (disableLeft_ > 0) {
            String title;
            title.Format(L"%s %d", caption_.c_str(), disableLeft_);
            SetWindowTextW(box, title);
            --disableLeft_;
            return;
        }
        KillTimer(box, kDisableTimer);
        EnableButtons(box, true);
        // The same test as in OnInitDialog, so closing stays greyed where the set does not allow
        // it.
        if (flags_ & (kHasCancel | kSetZero))
            EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        SetWindowTextW(box, caption_);
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

// Only records the answer. DoModal's loop sees ended_ and destroys the window, so handlers can
// call this while the window is still in use.
void ExtMessageBoxDialog::End(int answer) {
    result_ = answer;
    ended_ = true;
}

// id is the whole wParam. The notification code of a button click is 0, so it equals the control
// id.
BOOL ExtMessageBoxDialog::OnCommand(HWND box, WPARAM id) {
    StopCountdown(box);
    switch (id) {
    case kExtIdHelp: {
        String path;
        wchar_t* buffer = path.GetBuffer(MAX_PATH);
        DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
        path.ReleaseBuffer(static_cast<int>(length));
        int dot = path.ReverseFind(L'.');
        // Swaps the program's extension: tool.exe leads to tool.hlp in the same folder. The box
        // stays open after help.
        if (dot >= 0) path = path.Left(dot);
        path += L".hlp";
        if (params_.helpContextId > 0)
            WinHelpW(box, path, HELP_CONTEXT, params_.helpContextId);
        else
            WinHelpW(box, path, 0x105, 0);
        return TRUE;
    }
    case IDCANCEL:
        // Escape and the close box: only where the set can be cancelled.
        if (customCount_ == 0 && (flags_ & kHasCancel))
            End(IDCANCEL);
        else if (customCount_ == 0 && (flags_ & kSetZero))
            End(IDOK);
        return TRUE;
    case 8:
    case kExtIdCheckBox:
        return TRUE;
    default:
        break;
    }
    DWORD answer = static_cast<DWORD>(id);
    HWND check = GetDlgItem(box, kExtIdCheckBox);
    if (check != nullptr && SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        // Wording bits 1, 2 and 4 move to bits 24 to 26, which mark an answer as remembered: IDYES
        // with wording 1 becomes 0x01000006.
        answer |= (flags_ & kCheckWordingMask) << 24;
        // A place supplied by the caller takes the answer instead of the registry.
        if (params_.answer != nullptr)
            *params_.answer = answer;
        else
            RegistryKey(HKEY_CURRENT_USER, nullptr).WriteDword(valueName_, answer);
    }
    End(static_cast<int>(answer));
    return TRUE;
}

INT_PTR CALLBACK ExtMessageBoxDialog::DialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(box, GWLP_USERDATA, lParam);
        reinterpret_cast<ExtMessageBoxDialog*>(lParam)->OnInitDialog(box);
        // FALSE tells Windows to keep the focus that OnInitDialog has set.
        return FALSE;
    }
    ExtMessageBoxDialog* self = reinterpret_cast<ExtMessageBoxDialog*>(GetWindowLongPtrW(box, GWLP_USERDATA));
    // Some messages arrive before WM_INITDIALOG has stored the pointer.
    if (self == nullptr) return FALSE;
    switch (message) {
    case WM_TIMER:
        self->OnTimer(box, wParam);
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        // Still FALSE, so that a click on the frame moves the box.
        self->StopCountdown(box);
        return FALSE;
    case WM_COMMAND:
        return self->OnCommand(box, wParam);
    default:
        return FALSE;
    }
}

// Replaces the static control's procedure outright: apart from painting, messages are answered
// with 0 and not passed on.
LRESULT CALLBACK ExtMessageBoxDialog::IconProc(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        EndPaint(window, &paint);
    }
    return 0;
}

}  // namespace

// Each result byte feeds the key for the next one, so the order of the bytes matters as well as
// their values. The sum names stored answers in the registry, so a change to the constants or
// steps would orphan them. An empty input gives 0.
DWORD MessageTextChecksum(const void* bytes, unsigned count) {
    const BYTE* plain = static_cast<const BYTE*>(bytes);
    unsigned r = 55665;
    DWORD sum = 0;
    for (unsigned i = 0; i < count; ++i) {
        // The first key byte is 55665 >> 8 = 217, so a first byte of 65 gives 217 ^ 65 = 152.
        BYTE cipher = static_cast<BYTE>(plain[i] ^ (r >> 8));
        r = ((cipher + r) * 52845u + 22719u) & 0xFFFF;
        sum += cipher;
    }
    return sum;
}

int AppMessageBox(const wchar_t* text, UINT type) {
    HWND top = nullptr;
    HWND owner = GetSafeOwner(nullptr, &top);
    // A style without an icon gets one that suits its buttons; an icon chosen by the caller is
    // kept.
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
        case MB_ABORTRETRYIGNORE:
        case MB_RETRYCANCEL: type |= MB_ICONHAND; break;
        case MB_YESNOCANCEL:
        case MB_YESNO: type |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    String caption = GetAppName();
    int answer = MessageBoxW(owner, text, caption, type);
    // The window may have been destroyed while the box was open, hence the IsWindow test.
    if (top != nullptr && IsWindow(top)) EnableWindow(top, TRUE);
    return answer;
}

DWORD ExtMessageBox(const wchar_t* text, DWORD style, const ExtMessageBoxParams* params) {
    if ((style & MB_ICONHAND) && (style & kExtMbSystemModal))
        return static_cast<DWORD>(AppMessageBox(text, style));
    if (text == nullptr) text = L"";

    ExtMessageBoxParams local = {};
    if (params != nullptr) local = *params;

    String valueName;
    if (style & kExtMbRememberMask) {
        // An answer held by the caller is consulted before the registry. Either way the marker
        // bits are removed, so the caller gets the plain button id.
        if (local.answerStored && local.answer != nullptr && (*local.answer & kExtMbRememberMask))
            return *local.answer & ~static_cast<DWORD>(kExtMbRememberMask);
        // The name depends on the text alone, so boxes with the same text share one stored answer.
        // The text A has the bytes 65 and 0, which sum to 152 + 108 = 260 and give the name
        // 00000260.
        valueName.Format(L"%08d", static_cast<int>(MessageTextChecksum(text, 2 * lstrlenW(text))));
        // A missing value reads as 0, which has no marker bit, so the box is shown.
        DWORD stored = RegistryKey(HKEY_CURRENT_USER, nullptr).ReadDword(valueName, 0);
        if (stored & kExtMbRememberMask) return stored & ~static_cast<DWORD>(kExtMbRememberMask);
    }
    // Times of 1000 seconds or more are replaced by 10, not cut to 999.
    if (local.countdownSeconds >= 1000) local.countdownSeconds = 10;
    if (local.disableSeconds >= 1000) local.disableSeconds = 10;
    if (!(style & kExtMbNoBeep)) MessageBeep(style & kExtMbIconMask);

    HWND top = nullptr;
    HWND owner = GetSafeOwner(nullptr, &top);
    String caption = GetAppName();
    ExtMessageBoxDialog box(text, caption, style, local, owner);
    box.SetValueName(valueName);
    DWORD answer = static_cast<DWORD>(box.DoModal());
    if (top != nullptr && IsWindow(top)) EnableWindow(top, TRUE);
    // A ticked box leaves marker bits in the answer; removing them gives the same value as a later
    // call that finds it stored.
    return answer & ~static_cast<DWORD>(kExtMbRememberMask);
}
