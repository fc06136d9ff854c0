#pragma once
// Where a broken-lineage text (断代谱文) attaches: the predecessor's generation
// and name, and this person's generation.

#include <windows.h>

#include "foundation/String.h"
#include "ui/framework/Dialog.h"

class JunctionDialog : public Dialog {
public:
    JunctionDialog();
    ~JunctionDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    ZP_DECLARE_MESSAGE_MAP()

    // Shown when set (a generation of 0 shows nothing); the accepted values
    // after OK.
    String predecessor;
    int generation1;   // the predecessor's, 世1
    int generation2;   // this person's, 世2

protected:
    void OnFieldChange(UINT id);
};
