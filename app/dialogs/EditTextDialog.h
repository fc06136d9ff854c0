#pragma once
// 修改谱文: edits one stored record for both entry dialogs. The caller reads
// the record into the members, runs the dialog with one of the six templates
// (the template id is also the initialisation parameter) and, after OK, writes
// the members back: the text has been checked, or composed from the name
// fields in lineage-limited mode. The dialog itself only reads lineages.

#include <windows.h>

#include "foundation/ByteBuffer.h"
#include "foundation/String.h"
#include "ui/framework/Dialog.h"

class EditTextDialog : public Dialog {
public:
    // Tells the owner about a lineage added from this dialog, so that the
    // owner's own lineage combo box offers it too: its 编号, its start
    // generation and its name stripped of markup.
    typedef void (*LineageAddedCallback)(void* owner, int id, int startGeneration, const wchar_t* name);

    EditTextDialog();
    ~EditTextDialog() override;

    // The parameter is the template id.
    BOOL HandleInitDialog(LPARAM templateId) override;
    void OnOK() override;

    ZP_DECLARE_MESSAGE_MAP()

    // PUWEN; in templates 1007 and 1008 what follows the three name parts.
    String puwen;
    String notes;          // 说明
    ByteBuffer photo1;     // 相片1, 相片2 in their stored form
    ByteBuffer photo2;
    int generation1;       // 世1 of a broken-lineage text, 0 for none
    int generation2;       // 世2
    int lineage;           // 卷系, -1 until set
    String predecessor;    // 前辈, empty for a normal text
    String branchHouse;    // 房系
    String branchLine;     // 支下
    String sideTitle;      // 侧边
    // The leading parts of a lineage-limited text: 谱名，父名及关系，实名，
    String name;
    String fatherRelation;
    String realName;
    // The owner and what it is told (null: nothing is told).
    void* owner;
    LineageAddedCallback lineageAdded;
    int photoChanged;
    int brokenChanged;
    int lineageChanged;

protected:
    void OnFieldChanged(UINT id);
    void OnLineageChanged();
    void OnSetPhoto();
    void OnEditBrokenAncestor();
    void OnMakeNormalText();
    void OnMakeBrokenText();
    void OnAddLineage();
    void OnToggleDigitsToChinese();
    void OnToggleNoSpaces();

private:
    void FillLineageCombo();
    void SplitNameParts();
    // Runs the junction dialog on the values; after OK they are the record's.
    bool RunJunction(int first, const String& name, int second);
    void EnableItem(int id, bool enable) const;
    bool HasNameFields() const;

    UINT templateId_;
};
