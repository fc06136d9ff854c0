/*
 * Asks where a broken-lineage text attaches and hands back two generations and a name once they
 * fit together. The caller fills the public fields before the dialog opens; OnInitDialog shows
 * them, and OnFieldChange keeps OK disabled while one of the three fields is blank. OnOK reads the
 * texts, turns the generations into numbers through GenerationProblem and compares them, then
 * writes the fields back just before it ends the dialog.
 */
#include "app/dialogs/JunctionDialog.h"

#include "app/Generation.h"
#include "app/editor/InputFilter.h"
#include "resources/ResourceIds.h"
#include "ui/framework/Controls.h"

namespace {

// What is wrong with a typed generation; null when it is one. The numeric
// edits let a minus sign through.
const wchar_t* GenerationProblem(const String& text, int& value) {
    // An empty field and a typed 0 share one message, and a negative number ends in the default
    // branch. The number in value counts only when the result is null, so callers test the pointer
    // first.
    switch (ReadGeneration(text, value)) {
    case GenerationText::kValid:
        return nullptr;
    case GenerationText::kEmpty:
    case GenerationText::kZero:
        return L"世数不能为0！";
    case GenerationText::kTooLarge:
        return GenerationTooLargeMessage();
    default:
        return L"请输入有效的世数！";
    }
}

}  // namespace

ZP_BEGIN_MESSAGE_MAP(JunctionDialog, Dialog)
    ZP_ON_CONTROL_RANGE(EN_CHANGE, IDC_JUNCTION_GENERATION1, IDC_JUNCTION_GENERATION2, OnFieldChange)
ZP_END_MESSAGE_MAP()

JunctionDialog::JunctionDialog() : generation1(0), generation2(0) {}

JunctionDialog::~JunctionDialog() = default;

BOOL JunctionDialog::OnInitDialog() {
    NumericEdit::Attach(::GetDlgItem(GetHwnd(), IDC_JUNCTION_GENERATION1), 0, 3);
    NumericEdit::Attach(::GetDlgItem(GetHwnd(), IDC_JUNCTION_GENERATION2), 0, 3);
    InputFilter::Attach(::GetDlgItem(GetHwnd(), IDC_JUNCTION_PREDECESSOR), kPlainFieldFlags);
    String shown;
    if (generation1 != 0) {
        shown.Format(L"%d", generation1);
        ::SetDlgItemTextW(GetHwnd(), IDC_JUNCTION_GENERATION1, shown);
    }
    ::SetDlgItemTextW(GetHwnd(), IDC_JUNCTION_PREDECESSOR, predecessor);
    if (generation2 != 0) {
        shown.Format(L"%d", generation2);
        ::SetDlgItemTextW(GetHwnd(), IDC_JUNCTION_GENERATION2, shown);
    }
    // An empty dialog starts with OK disabled, as every later change leaves it.
    OnFieldChange(IDC_JUNCTION_GENERATION1);
    return TRUE;
}

void JunctionDialog::OnFieldChange(UINT) {
    // Only the length is tested, so a lone minus sign counts as filled in; what the text means is
    // left to OnOK.
    const bool complete = ::GetWindowTextLengthW(::GetDlgItem(GetHwnd(), IDC_JUNCTION_GENERATION1)) > 0 &&
                          ::GetWindowTextLengthW(::GetDlgItem(GetHwnd(), IDC_JUNCTION_PREDECESSOR)) > 0 &&
                          ::GetWindowTextLengthW(::GetDlgItem(GetHwnd(), IDC_JUNCTION_GENERATION2)) > 0;
    ::EnableWindow(::GetDlgItem(GetHwnd(), IDOK), complete ? TRUE : FALSE);
}

void JunctionDialog::OnOK() {
    // The caller's values change only when the dialog ends with OK.
    int first = 0;
    int second = 0;
    const wchar_t* problem = GenerationProblem(GetDlgItemText(IDC_JUNCTION_GENERATION1), first);
    // The second field is read only when the first one passed, so the user gets one message at a
    // time.
    if (problem == nullptr) problem = GenerationProblem(GetDlgItemText(IDC_JUNCTION_GENERATION2), second);
    if (problem != nullptr) {
        MessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Equal generations are refused too: a predecessor of 5 with an own generation of 5 stops
    // here, 5 with 6 passes.
    if (second <= first) {
        MessageBox(L"当前谱文所对应的世数应大于其前辈的世数！", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const String name = GetDlgItemText(IDC_JUNCTION_PREDECESSOR);
    if (name.IsEmpty()) {
        MessageBox(L"请输入其前辈的谱名！", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    generation1 = first;
    generation2 = second;
    predecessor = name;
    EndDialog(IDOK);
}
