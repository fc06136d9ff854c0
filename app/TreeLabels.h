#pragma once
// What every item of the family tree carries and how its label reads.

#include "foundation/String.h"

// The item data (lParam) of every tree item. It is allocated when the item is
// inserted and freed when the tree deletes the item.
struct TreeNodeData {
    int id;          // the record's ID; -1 for a lineage header
    int lineage;     // 卷系: the 原系表 编号, or the volume id outside old-book mode
    int generation;  // 世数; -1 for a lineage header
    int moved;       // moved in the tree and not saved yet (drawn red)
    int header;      // a lineage header

    // A person's data, both flags clear.
    static TreeNodeData* Create(int id, int lineage, int generation);
};

// "%s【第%u世】": a person's label.
String FormatTreeItemLabel(const wchar_t* name, int generation);
// "【%u－%u世】%s" with the lineage's generation range from its start
// generation and the generations per lineage chart; the stripped name alone
// for a start below 1.
String FormatLineageLabel(int startGeneration, const wchar_t* lineageName);
// The name a person's label shows: the stored text before its first "，",
// with the book's ancestor shorthand (德G, 德Z) read out.
String DisplayName(const wchar_t* storedText);
// The name of an existing label: its text before "【".
String LabelName(const wchar_t* label);
