/*
 * Fills the controls from the record's members, watches for differences and, on OK, reads the edit
 * fields back into the members. Lineage, junction and new-lineage choices go into the members at
 * once, so the members stand for the edited record only after IDOK. OK starts disabled; a
 * differing field or one of the three change flags enables it. With name fields, the leading parts
 * are cut off the stored text at the start and joined on again at the end; otherwise the parser
 * has to accept the text before the dialog closes.
 */
#include "app/dialogs/EditTextDialog.h"

#include "app/AppState.h"
#include "app/Generation.h"
#include "app/dialogs/JunctionDialog.h"
#include "app/dialogs/LineageDialog.h"
#include "app/dialogs/PhotoDialog.h"
#include "app/editor/EntryEdit.h"
#include "app/editor/InputFilter.h"
#include "genealogy/text/EntryParser.h"
#include "genealogy/text/LineageName.h"
#include "resources/ResourceIds.h"
#include "store/DbStatement.h"
#include "store/Statements.h"
#include "ui/framework/BalloonTip.h"
#include "ui/framework/Controls.h"

namespace {

const wchar_t kNamePartSeparator[] = L"，";

// Cuts the text before its first "，" off the front of text; without a comma
// the part is empty and the text stays whole.
String TakeLeadingPart(String& text) {
    const int comma = text.Find(kNamePartSeparator[0]);
    if (comma < 0) return String();
    String part = text.Left(comma);
    // The separator is dropped with the part, so the next call starts right at the following part.
    text = text.Mid(comma + 1);
    return part;
}

bool HasLineageCombo(UINT templateId) {
    return templateId == IDD_EDIT_TEXT_LAOPU || templateId == IDD_EDIT_TEXT_LIMITED_TOP ||
           templateId == IDD_EDIT_TEXT_SIMPLE_LAOPU;
}

bool HasBrokenTextButtons(UINT templateId) {
    return templateId == IDD_EDIT_TEXT_SIMPLE_LAOPU || templateId == IDD_EDIT_TEXT_SIMPLE;
}

}  // namespace

// The range entry relies on the ids of the watched edit fields lying between its two ends; a field
// numbered outside them would change without OnFieldChanged hearing of it.
ZP_BEGIN_MESSAGE_MAP(EditTextDialog, Dialog)
    ZP_ON_CONTROL_RANGE(EN_CHANGE, IDC_EDIT_TEXT_TEXT, IDC_EDIT_TEXT_SIDE_TITLE, OnFieldChanged)
    ZP_ON_CONTROL(CBN_SELENDOK, IDC_EDIT_TEXT_LINEAGE, OnLineageChanged)
    ZP_ON_COMMAND(IDC_EDIT_TEXT_PHOTO, OnSetPhoto)
    ZP_ON_COMMAND(IDC_EDIT_TEXT_EDIT_BROKEN, OnEditBrokenAncestor)
    ZP_ON_COMMAND(IDC_EDIT_TEXT_MAKE_NORMAL, OnMakeNormalText)
    ZP_ON_COMMAND(IDC_EDIT_TEXT_MAKE_BROKEN, OnMakeBrokenText)
    ZP_ON_COMMAND(IDC_EDIT_TEXT_ADD_LINEAGE, OnAddLineage)
    ZP_ON_COMMAND(IDC_EDIT_TEXT_DIGITS, OnToggleDigitsToChinese)
    ZP_ON_COMMAND(IDC_EDIT_TEXT_NO_SPACES, OnToggleNoSpaces)
ZP_END_MESSAGE_MAP()

EditTextDialog::EditTextDialog()
    : generation1(0),
      generation2(0),
      lineage(-1),
      owner(nullptr),
      lineageAdded(nullptr),
      photoChanged(0),
      brokenChanged(0),
      lineageChanged(0),
      templateId_(0) {}

EditTextDialog::~EditTextDialog() = default;

BOOL EditTextDialog::HandleInitDialog(LPARAM templateId) {
    templateId_ = static_cast<UINT>(templateId);
    HWND text = ::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_TEXT);
    EntryEdit::Setup(text, kEntryTextFlags);
    EntryEdit::Attach(text, kEntryTextFlags);
    for (int id : {IDC_EDIT_TEXT_NOTES, IDC_EDIT_TEXT_HOUSE, IDC_EDIT_TEXT_BRANCH, IDC_EDIT_TEXT_SIDE_TITLE})
        InputFilter::Attach(::GetDlgItem(GetHwnd(), id), kPlainFieldFlags);
    ::SetDlgItemTextW(GetHwnd(), IDC_EDIT_TEXT_NOTES, notes);
    ::SetDlgItemTextW(GetHwnd(), IDC_EDIT_TEXT_HOUSE, branchHouse);
    ::SetDlgItemTextW(GetHwnd(), IDC_EDIT_TEXT_BRANCH, branchLine);
    ::SetDlgItemTextW(GetHwnd(), IDC_EDIT_TEXT_SIDE_TITLE, sideTitle);

    if (HasLineageCombo(templateId_)) FillLineageCombo();
    if (templateId_ == IDD_EDIT_TEXT_LIMITED || templateId_ == IDD_EDIT_TEXT_LIMITED_TOP) {
        for (int id : {IDC_EDIT_TEXT_NAME, IDC_EDIT_TEXT_FATHER, IDC_EDIT_TEXT_REAL_NAME})
            InputFilter::Attach(::GetDlgItem(GetHwnd(), id), kNamePartFlags);
        // Must run before the text control is filled, because it shortens puwen. Otherwise the
        // name parts would show in the text as well, and OnOK would put them in front a second
        // time.
        SplitNameParts();
        ::SetDlgItemTextW(GetHwnd(), IDC_EDIT_TEXT_NAME, name);
        ::SetDlgItemTextW(GetHwnd(), IDC_EDIT_TEXT_FATHER, fatherRelation);
        ::SetDlgItemTextW(GetHwnd(), IDC_EDIT_TEXT_REAL_NAME, realName);
    }

    ::SetWindowTextW(text, puwen);
    // Filling an edit control can itself send EN_CHANGE while other fields are still empty, and
    // OnFieldChanged would then enable OK. The flags and the button are therefore set only after
    // the last text is in place.
    photoChanged = brokenChanged = lineageChanged = 0;
    EnableItem(IDOK, false);

    if (HasBrokenTextButtons(templateId_)) {
        // A predecessor is what marks a broken-lineage text. Such a text can be edited or made
        // normal; a normal one can only be made broken.
        if (!predecessor.IsEmpty()) {
            EnableItem(IDC_EDIT_TEXT_MAKE_BROKEN, false);
        } else {
            EnableItem(IDC_EDIT_TEXT_EDIT_BROKEN, false);
            EnableItem(IDC_EDIT_TEXT_MAKE_NORMAL, false);
        }
    }
    return TRUE;
}

// Lists the volume's lineages with the id as item data, so that a selection leads back to the id
// whatever the label reads. The entry whose id equals lineage is then selected.
void EditTextDialog::FillLineageCombo() {
    HWND combo = ::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_LINEAGE);
    SetComboItemHeight(combo, 18);
    DbStatement rows(g_appState.database);
    if (rows.Prepare(DataFileSql::L3(g_appState.volumeId))) {
        // The first row is read before the first Step, so Prepare has to leave the statement
        // standing on it.
        for (; !rows.IsEof(); rows.Step()) {
            const int id = rows.GetInt(0, 0);
            const wchar_t* stored = rows.GetText(2);
            const String label = g_appState.lineageLimited ? FormatLineageLabel(rows.GetInt(1, 0), stored)
                                                           : LineageName::StripMarkup(stored ? stored : L"");
            const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
            // A negative index is the combo box's error answer; there is then no item to carry the
            // id.
            if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), id);
        }
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(ComboBox(combo).FindItemData(lineage)), 0);
}

// The order of the calls is the order of the parts in the stored text: "A，B，C，rest" gives A, B and
// C and leaves "rest" in puwen. With a single comma, "A，rest" gives A, two empty parts and "rest".
void EditTextDialog::SplitNameParts() {
    name = TakeLeadingPart(puwen);
    fatherRelation = TakeLeadingPart(puwen);
    realName = TakeLeadingPart(puwen);
}

// Decided by the global modes, while HandleInitDialog goes by the template. The caller must choose
// a limited template exactly when both modes are on, or OnOK would read fields that were not
// filled.
bool EditTextDialog::HasNameFields() const {
    return g_appState.laopu != 0 && g_appState.lineageLimited != 0;
}

void EditTextDialog::OnFieldChanged(UINT) {
    // These changes don't show in the edit fields, so restoring the old text must not disable OK
    // again.
    if (photoChanged || brokenChanged || lineageChanged) {
        EnableItem(IDOK, true);
        return;
    }
    struct Field {
        int id;
        const String& value;
    };
    // The order matters: the three name fields stand last so that the count below can leave them
    // out. A new plain field belongs before them, and both counts must then grow.
    const Field fields[] = {
        {IDC_EDIT_TEXT_TEXT, puwen},       {IDC_EDIT_TEXT_NOTES, notes},      {IDC_EDIT_TEXT_HOUSE, branchHouse},
        {IDC_EDIT_TEXT_BRANCH, branchLine}, {IDC_EDIT_TEXT_SIDE_TITLE, sideTitle}, {IDC_EDIT_TEXT_NAME, name},
        {IDC_EDIT_TEXT_REAL_NAME, realName}, {IDC_EDIT_TEXT_FATHER, fatherRelation},
    };
    const int count = HasNameFields() ? 8 : 5;
    bool changed = false;
    // The members still hold the values the fields were filled with, so typing the old text back
    // in disables OK again. The first difference ends the search.
    for (int i = 0; i < count && !changed; ++i) {
        changed = GetDlgItemText(fields[i].id).Compare(fields[i].value) != 0;
    }
    EnableItem(IDOK, changed);
}

void EditTextDialog::OnLineageChanged() {
    HWND combo = ::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_LINEAGE);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // The item data is the lineage's id, as set by FillLineageCombo and OnAddLineage.
    lineage = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    lineageChanged = 1;
    EnableItem(IDOK, true);
}

void EditTextDialog::OnSetPhoto() {
    PhotoDialog photos(photo1, photo2);
    if (photos.DoModal(IDD_PHOTO) == IDOK) {
        photoChanged = 1;
        EnableItem(IDOK, true);
    }
}

// The junction dialog works on its own members, so a cancel leaves the record's three values and
// the flag as they were.
bool EditTextDialog::RunJunction(int first, const String& name, int second) {
    JunctionDialog junction;
    junction.generation1 = first;
    junction.predecessor = name;
    junction.generation2 = second;
    if (junction.DoModal(IDD_JUNCTION) != IDOK) return false;
    generation1 = junction.generation1;
    // name may be a reference to predecessor itself, as in the call from OnEditBrokenAncestor, so
    // it must not be read for the old value after this assignment.
    predecessor = junction.predecessor;
    generation2 = junction.generation2;
    brokenChanged = 1;
    EnableItem(IDOK, true);
    return true;
}

void EditTextDialog::OnEditBrokenAncestor() {
    RunJunction(generation1, predecessor, generation2);
}

void EditTextDialog::OnMakeBrokenText() {
    // Starts from empty values. After a cancel the text stays normal, and so do the buttons.
    if (!RunJunction(0, String(), 0)) return;
    EnableItem(IDC_EDIT_TEXT_EDIT_BROKEN, true);
    EnableItem(IDC_EDIT_TEXT_MAKE_NORMAL, true);
    EnableItem(IDC_EDIT_TEXT_MAKE_BROKEN, false);
}

void EditTextDialog::OnMakeNormalText() {
    generation1 = generation2 = 0;
    // Emptying the predecessor also makes OnOK parse the text as a normal one again.
    predecessor.Empty();
    EnableItem(IDC_EDIT_TEXT_EDIT_BROKEN, false);
    EnableItem(IDC_EDIT_TEXT_MAKE_NORMAL, false);
    EnableItem(IDC_EDIT_TEXT_MAKE_BROKEN, true);
    brokenChanged = 1;
    EnableItem(IDOK, true);
}

void EditTextDialog::OnAddLineage() {
    LineageDialog added(g_appState.database, g_appState.volumeId);
    if (added.DoModal(IDD_LINEAGE) != IDOK) return;
    // Shown by its name alone, also in lineage-limited mode.
    const String shown = LineageName::StripMarkup(added.lineageName);
    HWND combo = ::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_LINEAGE);
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    if (index >= 0) {
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), added.newId);
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    // Taken from the dialog and not from the combo box, so the record gets the new id even if the
    // list could not take the item.
    lineage = added.newId;
    lineageChanged = 1;
    EnableItem(IDOK, true);
    // The name is a local string that ends with this method; an owner that keeps it has to copy
    // it.
    if (lineageAdded) lineageAdded(owner, added.newId, added.startGeneration, shown);
}

void EditTextDialog::OnToggleDigitsToChinese() {
    HWND text = ::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_TEXT);
    // Each click flips the flag. The focus then goes back from the button to the text, so that
    // typing can go on.
    EntryEdit::ToggleFlags(text, kInputDigitsToChinese);
    ::SetFocus(text);
}

void EditTextDialog::OnToggleNoSpaces() {
    HWND text = ::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_TEXT);
    EntryEdit::ToggleFlags(text, kInputRefuseSpaces);
    ::SetFocus(text);
}

// A failed check returns without EndDialog, so the dialog stays open for correction.
void EditTextDialog::OnOK() {
    const String text = GetDlgItemText(IDC_EDIT_TEXT_TEXT);
    // Three separators are written even for empty parts: name A alone with text "rest" becomes
    // "A，，，rest", which SplitNameParts cuts back into the same fields.
    if (HasNameFields()) {
        name = GetDlgItemText(IDC_EDIT_TEXT_NAME);
        if (name.IsEmpty()) {
            ShowBalloonTip(::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_NAME), L"请输入谱名！", 0, nullptr);
            return;
        }
        // SplitNameParts cuts at the first "，" it meets, so a part containing one would come back
        // shifted into the next field.
        if (!InputFilter::NamePartsAreJoinable(GetHwnd(),
                                               {IDC_EDIT_TEXT_NAME, IDC_EDIT_TEXT_FATHER, IDC_EDIT_TEXT_REAL_NAME}))
            return;
        // The stored text is composed from the fields; the parser does not run.
        puwen = name + kNamePartSeparator + GetDlgItemText(IDC_EDIT_TEXT_FATHER) + kNamePartSeparator +
                GetDlgItemText(IDC_EDIT_TEXT_REAL_NAME) + kNamePartSeparator + text;
    } else {
        // The parser gets a copy, so puwen receives the text as typed whatever parsing does to its
        // argument. The parsed record is not used further: the call serves only as a check.
        String copy = text;
        ParsedEntry record;
        EntryParser parser;
        // A broken-lineage text names its predecessor instead of its father.
        if (!parser.Parse(copy, record, predecessor.IsEmpty() ? 0 : 1)) {
            parser.ReportError();
            ::SetFocus(::GetDlgItem(GetHwnd(), IDC_EDIT_TEXT_TEXT));
            return;
        }
        puwen = text;
    }
    notes = GetDlgItemText(IDC_EDIT_TEXT_NOTES);
    branchHouse = GetDlgItemText(IDC_EDIT_TEXT_HOUSE);
    branchLine = GetDlgItemText(IDC_EDIT_TEXT_BRANCH);
    sideTitle = GetDlgItemText(IDC_EDIT_TEXT_SIDE_TITLE);
    EndDialog(IDOK);
}

void EditTextDialog::EnableItem(int id, bool enable) const {
    ::EnableWindow(::GetDlgItem(GetHwnd(), id), enable ? TRUE : FALSE);
}
