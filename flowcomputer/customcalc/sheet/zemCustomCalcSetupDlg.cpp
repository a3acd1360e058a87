/*
 * Edits when a sheet runs, its invalid-value check and its password, and asks for that password
 * later. Choosing a run type saves the rows on screen into m_model, destroys them and builds the
 * rows of the new type from the model. The row pointers double as state: a null m_eventId or
 * m_interval means those rows do not exist. OK gathers the controls and hands them to the model's
 * Commit, where an empty text means success and any other text is shown as the refusal. The
 * password prompt stands apart from the dialog, and the print gate passes its question on to it.
 */
#include "customcalc/sheet/zemCustomCalcSetupDlg.h"

#include <algorithm>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/weakref.h>

#include "common/files/zemMD5.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemWindowPlace.h"
#include "common/zemCommon.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "ui/controls/zemIntervalControl.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/idwidgets/zemIDComboBox.h"

namespace
{
constexpr uint64_t kAllIds = ~uint64_t(0);
constexpr uint32_t kNoneFirst = 1;
constexpr int kGap = 5;
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(zemCustomCalcSetupDlg, wxDialog)
    EVT_CHOICE(zemCustomCalcSetupDlg::ID_RUN_TYPE, zemCustomCalcSetupDlg::OnRunTypeSelected)
    EVT_CHOICE(zemCustomCalcSetupDlg::ID_VALUE_OR_ID, zemCustomCalcSetupDlg::OnValueOrIdSelected)
    EVT_CHOICE(zemCustomCalcSetupDlg::ID_CONDITION, zemCustomCalcSetupDlg::OnConditionSelected)
    EVT_BUTTON(wxID_OK, zemCustomCalcSetupDlg::OnOK)
    EVT_CHECKBOX(zemCustomCalcSetupDlg::ID_SET_PASSWORD, zemCustomCalcSetupDlg::OnSetResetPassword)
wxEND_EVENT_TABLE()
// clang-format on

zemCustomCalcSetupDlg::zemCustomCalcSetupDlg(wxWindow* parent, zemFCIdManager* ids, zemCustomCalcBlock& block)
    : wxDialog(parent, wxID_ANY, zemTranslate("Custom Calculation Page Settings"), wxDefaultPosition, wxSize(400, 300),
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      m_ids(ids), m_block(block), m_model(new zemCustomCalcSettingsModel(block))
{
    CenterDialogOnParent(this);
    using R = zemCustomCalcSettingsRules;

    auto* top = new wxBoxSizer(wxVERTICAL);
    m_runType = new wxChoice(this, ID_RUN_TYPE);
    m_runType->Append(R::GetRunTypeText(R::RUN_ON_FREQUENCY));
    m_runType->Append(R::GetRunTypeText(R::RUN_ON_EVENT));
    m_runType->SetSelection(0);
    top->Add(m_runType, 0, wxEXPAND | wxALL, kGap);

    // Starts empty and keeps the place for the run rows. The run type list stays outside it, so
    // replacing the rows does not destroy the control whose event is being handled.
    m_runArea = new wxBoxSizer(wxVERTICAL);
    top->Add(m_runArea, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);

    m_checkInvalids = new wxCheckBox(this, wxID_ANY, zemTranslate("Check for Invalid Values in formulas"));
    top->Add(m_checkInvalids, 0, wxALL, kGap);
    m_enablePassword = new wxCheckBox(this, ID_ENABLE_PASSWORD, zemTranslate("Enable Password:"));
    top->Add(m_enablePassword, 0, wxLEFT | wxRIGHT | wxTOP, kGap);
    m_setPassword = new wxCheckBox(this, ID_SET_PASSWORD, zemTranslate("Set/Reset Password:"));
    top->Add(m_setPassword, 0, wxLEFT | wxRIGHT | wxTOP, kGap);

    auto* fields = new wxFlexGridSizer(2, kGap, kGap);
    fields->AddGrowableCol(1);
    m_password = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_passwordAgain = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    fields->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Enter Password:")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_password, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Re-Enter Password:")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_passwordAgain, 1, wxEXPAND);
    top->Add(fields, 0, wxEXPAND | wxALL, kGap);

    if (wxSizer* buttons = CreateSeparatedButtonSizer(wxOK | wxCANCEL))
        top->Add(buttons, 0, wxEXPAND | wxALL, kGap);
    SetSizer(top);

    m_enablePassword->SetValue(block.passwordEnabled);
    // Both fields start disabled to match the unticked Set/Reset box; OnSetResetPassword enables
    // them.
    m_password->Disable();
    m_passwordAgain->Disable();
    m_checkInvalids->SetValue(block.checkInvalids == 1);

    m_runType->SetSelection(R::ListPosition(block.runType, 2));
    // SetSelection sends no event, so the handler is called by hand to build the first rows. It
    // comes last because it fills m_runArea and fits the dialog around the finished sizer.
    wxCommandEvent select(wxEVT_CHOICE, ID_RUN_TYPE);
    select.SetInt(m_runType->GetSelection());
    OnRunTypeSelected(select);
}

zemCustomCalcSetupDlg::~zemCustomCalcSetupDlg() = default;

int zemCustomCalcSetupDlg::Run(wxWindow* parent, zemFCIdManager* ids, zemCustomCalcBlock& block,
                               zemCustomCalcSheet* sheet)
{
    // Declared outside the braces so that it survives the dialog, which is destroyed before the
    // sheet's formulas are updated.
    int answer;
    {
        zemCustomCalcSetupDlg dialog(parent, ids, block);
        answer = dialog.ShowModal();
    }
    if (sheet)
        sheet->SetCheckInvalidValues(block.checkInvalids != 0);
    return answer;
}

// Grows the dialog to fit its rows and does not shrink it again. At 400x300 with a best size of
// 460x280 it becomes 460x300; if the next rows need only 380x280, it stays at 460x300.
void zemCustomCalcSetupDlg::FitToContent()
{
    Layout();
    const wxSize best = GetBestSize();
    const wxSize now = GetSize();
    // Never smaller than the fixed size; a run row that needs more room
    // (the id choosers with a theme's fonts) widens the dialog.
    SetSize(wxSize(std::max(now.x, std::max(400, best.x)), std::max(now.y, std::max(300, best.y))));
    Layout();
    // Grown, it stays where it is unless that puts part of it off the screen.
    if (GetSize() != now)
        zemPlaceWindow(this, GetRect(), GetParent());
}

// Destroys the current run rows and resets every pointer into them. Clear(true) deletes only
// windows held by the sizers, so a control swapped out of the row would live on as a stray child
// of the dialog. It is looked for first, while m_eventRow2 still exists.
void zemCustomCalcSetupDlg::RemoveRunRows()
{
    // The one of value field and second chooser that is outside the row.
    if (m_eventRow2)
        for (wxWindow* w : {static_cast<wxWindow*>(m_value), static_cast<wxWindow*>(m_comparisonId)})
            if (w && !m_eventRow2->GetItem(w))
                w->Destroy();
    m_runArea->Clear(true);
    // Clear has deleted the controls, so these pointers would dangle. OnRunTypeSelected and
    // TransferDataFromWindow also test them to learn which rows are up.
    m_interval = nullptr;
    m_eventRow2 = nullptr;
    m_eventId = nullptr;
    m_condition = nullptr;
    m_valueOrId = nullptr;
    m_value = nullptr;
    m_comparisonId = nullptr;
    m_runMode = nullptr;
}

void zemCustomCalcSetupDlg::OnRunTypeSelected(wxCommandEvent&)
{
    const int type = m_runType->GetSelection();
    // Choosing the type already shown keeps the rows and whatever has been typed into them.
    if (type == m_model->GetBuiltType())
        return;
    // The row being replaced is saved first, as OK saves it, and refused as
    // OK refuses it: the list goes back and the row stays with its text.
    if (m_eventId)
    {
        const wxString refusal = m_model->SaveEventRow(ReadEventRow());
        if (!refusal.empty())
        {
            // This sends no event, so the handler is not entered again.
            m_runType->SetSelection(m_model->GetBuiltType());
            zemMessageBox(refusal, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
            m_value->SetFocus();
            m_value->SelectAll();
            return;
        }
    }
    // Must happen before the build below, which destroys the control. This save returns no
    // refusal, so the switch goes ahead.
    if (m_interval)
        m_model->SaveFrequencyRow(m_interval->GetInterval(), m_interval->GetOffset());
    // The model changes type before the rows are built, since both builders ask it what to show.
    m_model->SelectRunType(type);
    if (type == zemCustomCalcSettingsRules::RUN_ON_EVENT)
        BuildEventRows();
    else
        BuildFrequencyRow();
}

void zemCustomCalcSetupDlg::BuildFrequencyRow()
{
    // Freeze stops repainting while controls are swapped. wxWidgets counts these calls, so each
    // one needs its Thaw.
    Freeze();
    RemoveRunRows();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Frequency:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_interval = new zemIntervalControl(this, ID_INTERVAL, 0);
    row->Add(m_interval, 1, wxEXPAND);
    m_runArea->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, kGap);
    Thaw();
    m_interval->FillIntervals(0);
    m_interval->SetValue(m_model->GetIntervalToShow(), m_model->GetOptionToShow());
    FitToContent();
}

// Builds the two event rows, fills them from the model and then applies the show and hide rules.
// The value field starts in the row and the second chooser outside it, which is the state
// ApplyValueOrIdRule swaps from.
void zemCustomCalcSetupDlg::BuildEventRows()
{
    using R = zemCustomCalcSettingsRules;
    Freeze();
    RemoveRunRows();
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    row1->Add(new wxStaticText(this, wxID_ANY, zemTranslate("If")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_eventId = new zemIDComboBox(this, ID_ID_CHOOSER, wxDefaultPosition, wxSize(150, -1));
    row1->Add(m_eventId, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_condition = new wxChoice(this, ID_CONDITION);
    // Appended in number order, so a list position is also the condition number.
    for (int i = 0; i < R::CONDITION_COUNT; ++i)
        m_condition->Append(R::GetConditionText(uint32_t(i)));
    row1->Add(m_condition, 0, wxALIGN_CENTER_VERTICAL);
    m_runArea->Add(row1, 0, wxEXPAND | wxTOP, kGap);

    m_eventRow2 = new wxBoxSizer(wxHORIZONTAL);
    m_valueOrId = new wxChoice(this, ID_VALUE_OR_ID);
    m_valueOrId->Append(R::GetValueOrIdText(0));
    m_valueOrId->Append(R::GetValueOrIdText(1));
    m_eventRow2->Add(m_valueOrId, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_value = new wxTextCtrl(this, wxID_ANY, "0.000");
    m_eventRow2->Add(m_value, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    // Outside the row until "ID" is chosen.
    m_comparisonId = new zemIDComboBox(this, ID_ID_CHOOSER, wxDefaultPosition, wxSize(150, -1));
    // No sizer places it yet, so if shown it would lie over other controls.
    m_comparisonId->Hide();
    m_eventRow2->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Then")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                     kGap);
    m_runMode = new wxChoice(this, wxID_ANY);
    m_runMode->Append(R::GetRunModeText(0));
    m_runMode->Append(R::GetRunModeText(1));
    m_eventRow2->Add(m_runMode, 0, wxALIGN_CENTER_VERTICAL);
    m_runArea->Add(m_eventRow2, 0, wxEXPAND | wxTOP | wxBOTTOM, kGap);

    // Without an id manager both choosers stay unfilled, and SelectId does nothing.
    if (m_ids)
    {
        m_eventId->SetSelectedId(m_ids->GetNoneId());
        m_comparisonId->SetSelectedId(m_ids->GetNoneId());
        m_eventId->Fill(*m_ids, kAllIds, 0, kNoneFirst);
        m_comparisonId->Fill(*m_ids, kAllIds, 0, kNoneFirst);
    }
    const zemCustomCalcEventRow shown = m_model->GetEventRow();
    SelectId(m_eventId, shown.eventId);
    SelectId(m_comparisonId, shown.comparisonId);
    // Unlike SetValue, ChangeValue sends no text event.
    m_value->ChangeValue(shown.valueText);
    m_runMode->SetSelection(shown.runMode);
    m_valueOrId->SetSelection(shown.valueOrIdSelection);
    m_condition->SetSelection(shown.logicSelection);
    Thaw();
    // Setting the selections above sent no events, so the rule has to be applied here. If the
    // saved row compares with an id, this is what brings the second chooser into the row.
    ApplyConditionRule();
    FitToContent();
}

void zemCustomCalcSetupDlg::SelectId(zemIDComboBox* chooser, const zemIdReference& ref)
{
    if (m_ids)
        chooser->SetSelectedReference(ref, *m_ids);
}

// Needs the event rows to exist; both callers test m_eventId first. Both the value text and the
// comparison id are read, whichever of them is shown. The text is passed on unparsed, and the
// model's answer decides whether it is accepted.
zemCustomCalcEventRow zemCustomCalcSetupDlg::ReadEventRow() const
{
    zemCustomCalcEventRow row;
    row.eventId = m_eventId->GetSelectedReference();
    row.comparisonId = m_comparisonId->GetSelectedReference();
    // A list without a selection gives -1, which becomes entry 0.
    row.logicSelection = std::max(0, m_condition->GetSelection());
    row.valueOrIdSelection = std::max(0, m_valueOrId->GetSelection());
    row.valueText = m_value->GetValue();
    row.runMode = std::max(0, m_runMode->GetSelection());
    return row;
}

void zemCustomCalcSetupDlg::OnConditionSelected(wxCommandEvent&)
{
    ApplyConditionRule();
}

void zemCustomCalcSetupDlg::ApplyConditionRule()
{
    // Null while the frequency row is up; the handler is public and may be called then.
    if (!m_condition)
        return;
    if (!zemCustomCalcSettingsModel::ComparesSomething(m_condition->GetSelection()))
    {
        m_valueOrId->Hide();
        // The first run mode is forced while nothing is compared. Going back to a comparing
        // condition enables the list again but leaves it at this entry.
        m_runMode->SetSelection(0);
        m_runMode->Disable();
        // This call shows either the value field or the chooser, so the two Hide calls must follow
        // it. In the other order one of them would reappear.
        ApplyValueOrIdRule();
        m_value->Hide();
        m_comparisonId->Hide();
    }
    else
    {
        m_valueOrId->Show();
        m_runMode->Enable();
        ApplyValueOrIdRule();
    }
    // Hiding or showing a control moves its neighbours only at the next layout.
    m_runArea->Layout();
    Layout();
}

void zemCustomCalcSetupDlg::OnValueOrIdSelected(wxCommandEvent&)
{
    ApplyValueOrIdRule();
}

// Keeps one rule: exactly one of the value field and the second chooser is in the row. Choosing
// entry 1 at first finds the chooser outside and swaps it in for the value field; choosing 1 again
// finds it there and swaps nothing.
void zemCustomCalcSetupDlg::ApplyValueOrIdRule()
{
    if (!m_valueOrId)
        return;
    // Entry 0 and no selection (-1) both mean the value field.
    const bool byValue = m_valueOrId->GetSelection() != 1;
    wxWindow* shown = byValue ? static_cast<wxWindow*>(m_value) : m_comparisonId;
    wxWindow* hidden = byValue ? static_cast<wxWindow*>(m_comparisonId) : m_value;
    // One place in the row, held by whichever is shown.
    if (!m_eventRow2->GetItem(shown))
        m_eventRow2->Replace(hidden, shown);
    hidden->Hide();
    shown->Show();
    m_eventRow2->Layout();
}

void zemCustomCalcSetupDlg::OnSetResetPassword(wxCommandEvent&)
{
    // Disabling a field keeps its text, and OK still reads it; the box's own state goes along in
    // setResetPassword.
    const bool on = m_setPassword->GetValue();
    m_password->Enable(on);
    m_passwordAgain->Enable(on);
}

bool zemCustomCalcSetupDlg::TransferDataFromWindow()
{
    zemCustomCalcSettingsModel::Entries entries;
    entries.checkInvalids = m_checkInvalids->GetValue();
    entries.enablePassword = m_enablePassword->GetValue();
    entries.setResetPassword = m_setPassword->GetValue();
    entries.password = m_password->GetValue();
    entries.passwordAgain = m_passwordAgain->GetValue();
    wxString message;
    // The event rows decide the form of the call: with them Commit gets a row and zeros for the
    // interval, otherwise a null row and the interval values.
    if (m_eventId)
    {
        const zemCustomCalcEventRow row = ReadEventRow();
        message = m_model->Commit(m_block, &row, 0, 0, entries);
    }
    else
    {
        // With no interval control either, the model's own settings are passed back.
        const uint8_t interval = m_interval ? m_interval->GetInterval() : m_model->GetSettings().intervalType;
        const uint8_t option = m_interval ? m_interval->GetOffset() : m_model->GetSettings().intervalOption;
        message = m_model->Commit(m_block, nullptr, interval, option, entries);
    }
    if (message.empty())
        return true;
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return false;
}

// The event is not skipped, so wxDialog's own OK handling does not run the checks a second time.
void zemCustomCalcSetupDlg::OnOK(wxCommandEvent&)
{
    // Refused: the dialog stays open with everything entered.
    if (!Validate() || !TransferDataFromWindow())
        return;
    // EndModal is valid only inside ShowModal. Shown modeless, the dialog records the same return
    // code and hides itself.
    if (IsModal())
        EndModal(wxID_OK);
    else
    {
        SetReturnCode(wxID_OK);
        Hide();
    }
}

// --- the password question ---------------------------------------------------

bool zemCustomCalcPasswordPrompt::Matches(const zemCustomCalcBlock& sheet, const wxString& password)
{
    unsigned char digest[16];
    zemMD5OfString(password, digest);
    // sizeof gives 16 because digest is a local array; as a pointer parameter it would give the
    // pointer's size.
    return std::memcmp(digest, sheet.digest, sizeof(digest)) == 0;
}

bool zemCustomCalcPasswordPrompt::Ask(wxWindow* parent, const zemCustomCalcBlock& sheet, bool forPrinting,
                                      wxWindow* windowToHide)
{
    // An unprotected sheet is allowed at once, and windowToHide is left as it is.
    if (!sheet.passwordEnabled)
        return true;
    const wxString message =
        forPrinting ? wxString::Format(zemTranslate("The Calculation sheet (%s) is password protected.\nEnter "
                                                    "password to enable printing page details."),
                                       sheet.name)
                    : zemTranslate("This page is password protected.\nEnter password to continue:");
    // A weak reference turns null if the window is destroyed while the modal question runs, so the
    // Show at the end cannot reach a dead window.
    wxWeakRef<wxWindow> hidden;
    // A window that was already hidden is not remembered, so it is not shown at the end.
    if (windowToHide && !windowToHide->IsBeingDeleted() && windowToHide->IsShown())
    {
        hidden = windowToHide;
        windowToHide->Hide();
    }
    bool allowed = false;
    {
        wxPasswordEntryDialog dialog(parent, message, zemTranslate("Custom Calculation Security"), wxString(),
                                     wxOK | wxCANCEL | wxCENTRE);
        // Cancel or closing the question ends the loop with allowed still false. A wrong password
        // empties the field and asks again, with no limit on tries.
        while (dialog.ShowModal() == wxID_OK)
        {
            if (Matches(sheet, dialog.GetValue()))
            {
                allowed = true;
                break;
            }
            zemMessageBox(zemTranslate("Incorrect Password"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
            dialog.SetValue(wxString());
        }
    }
    // Comes before the hidden window returns, so that window does not compete with the message.
    if (!allowed)
        zemMessageBox(zemTranslate("You do not have access to view/edit this custom calculation page."),
                      wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    if (hidden)
        hidden->Show();
    return allowed;
}

bool zemCustomCalcPromptGate::AllowPrinting(size_t index, const zemCustomCalcBlock& sheet, wxWindow* progress)
{
    // Calling an empty std::function throws, and the constructor's default is empty.
    if (m_onSheet)
        m_onSheet(index);
    return zemCustomCalcPasswordPrompt::Ask(m_parent, sheet, true, progress);
}
