/*
 * Builds the label texts of the family tree and cuts names back out of stored texts and labels. A
 * null text counts as empty throughout. LabelName undoes the suffix that FormatTreeItemLabel adds.
 */
#include "app/TreeLabels.h"

#include "app/AppState.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/LineageName.h"

TreeNodeData* TreeNodeData::Create(int id, int lineage, int generation) {
    return new TreeNodeData{id, lineage, generation, 0, 0};
}

String FormatTreeItemLabel(const wchar_t* name, int generation) {
    String label;
    label.Format(L"%s【第%u世】", name ? name : L"", static_cast<unsigned>(generation));
    return label;
}

String FormatLineageLabel(int startGeneration, const wchar_t* lineageName) {
    const String name = LineageName::StripMarkup(lineageName ? lineageName : L"");
    if (startGeneration < 1) return name;
    String label;
    // The end of the range is inclusive: a start of 21 with 5 generations per lineage gives
    // 【21－25世】 before the name.
    label.Format(L"【%u－%u世】%s", static_cast<unsigned>(startGeneration),
                 static_cast<unsigned>(startGeneration + g_appState.generationsPerLineage - 1), name.c_str());
    return label;
}

String DisplayName(const wchar_t* storedText) {
    const String text(storedText ? storedText : L"");
    const int comma = text.Find(L'，');
    return EntryParser::ExpandAncestorSuffix(comma < 0 ? text : text.Left(comma));
}

String LabelName(const wchar_t* label) {
    const String text(label ? label : L"");
    // A range label of FormatLineageLabel begins with this mark, so its name comes out empty.
    const int mark = text.Find(L'【');
    return mark < 0 ? text : text.Left(mark);
}
