#pragma once
// The entry window of the simple-entry builds: persons are appended one
// after another, each checked while typed and parsed when added, without a
// family tree; a person may be entered as a broken-lineage text (断代谱文)
// that names the predecessor it attaches to. A list shows the records
// entered, a preview the selected one's text, and a record can be edited in
// place.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/DamageWarning.h"
#include "foundation/ByteBuffer.h"
#include "foundation/String.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/Gdi.h"

struct UnreadIds;

class SimpleEntryDialog : public Dialog {
public:
    SimpleEntryDialog();
    ~SimpleEntryDialog() override;

    BOOL OnInitDialog() override;
    // 添加
    void OnOK() override;
    // 关闭: asks first when anything typed or chosen would be lost.
    void OnCancel() override;

    // Adds a lineage to the combo box and selects it (also called by the
    // edit-text dialog after it added one).
    void AddLineageToCombo(int id, const wchar_t* text);

    ZP_DECLARE_MESSAGE_MAP()

protected:
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT controlType);
    void OnDrawItem(WPARAM id, LPARAM drawItem);
    void OnLineageSelected();
    void OnListSelChanged();
    void OnTextChanged();
    void OnAddBrokenText();
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    LRESULT OnDamaged(WPARAM, LPARAM);
    void EditSelected();
    void OnShowAll();
    void OnFind();
    void OnSetPhoto();
    void OnAddLineage();
    void OnToggleDigitsToChinese();
    void OnToggleNoSpaces();
    // WM_APP + 1 from the find dialog: the next list item after wParam whose
    // text begins with the text in lParam, selected; -1 when none.
    LRESULT OnFindNext(WPARAM start, LPARAM text);
    void OnDestroy();

private:
    // The steps of OnInitDialog, in its order. The editor and the layout
    // fields: their filters and font.
    void SetUpFields();
    // Lists the volume's last three records, oldest first; SQLITE_OK, or
    // SQLite's result that ended the read (damage, or a file that did not
    // answer).
    int ListLastRecords();
    // In a damaged file: the volume read whole, past any part that cannot
    // be read, and the last three records that could be read listed; the
    // warning, once the dialog shows, says which records could not be read
    // and that all others are there under 全部显示. ReadAll's result.
    int ListPastDamage();
    // In old-book mode: the volume's lineages, the last one selected.
    void FillLineageCombo();

    // Checks and stores the text as a new record; on success the fields are
    // emptied for the next person. predecessor set: a broken-lineage text.
    void AddRecord(int predecessorGeneration, const String& predecessor, int ownGeneration);
    // In old-book mode every person belongs to a lineage.
    bool HasLineage() const;
    // List items hold record IDs at their stored width: a record written by
    // another tool may have one past 32 bits.
    void AddListItem(int64_t id, const wchar_t* text, bool atTop);
    // A record as the list shows it.
    struct ListRecord {
        int64_t id;
        String name;
    };
    // Every record of the volume that can be read, in ID order, and the IDs
    // of the parts of the file that could not be read; SQLITE_OK, or the
    // error that ended the read early (a file that did not answer).
    static int ReadAll(std::vector<ListRecord>& records, std::vector<UnreadIds>& unread);
    // What the damage warning says of the volume after such a read.
    static String DamageDetail(const std::vector<ListRecord>& records, const std::vector<UnreadIds>& unread);
    static void AppendListItem(HWND list, const ListRecord& record);
    bool HasUnsavedInput() const;
    HWND Item(int id) const { return ::GetDlgItem(GetHwnd(), id); }

    GdiObject font;
    GdiObject brush;
    // The photos of the person being entered, in their stored form.
    ByteBuffer photo1;
    ByteBuffer photo2;
    // The items at the top of the list that were entered before the dialog
    // opened; they are drawn grey.
    int previousCount;
    int selectedLineage;  // 原系表 编号, -1 for none
    DamageWarning damageWarning;
};
