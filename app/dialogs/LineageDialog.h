#pragma once
// Adds one lineage of the old book (a row of 原系表) to the current volume.

#include <windows.h>

#include "foundation/String.h"
#include "ui/framework/Dialog.h"

class DbConnection;

class LineageDialog : public Dialog {
public:
    LineageDialog(DbConnection& database, unsigned volumeId);
    ~LineageDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // After OK: the lineage's start generation (0 outside lineage-limited
    // mode), its 编号 and its name as stored, with the book's fields marked.
    int startGeneration;
    int newId;
    String lineageName;

private:
    DbConnection& database_;
    unsigned volumeId_;
};
