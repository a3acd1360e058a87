/*
 * Builds the analog output tab and turns its buttons and up/down controls into changes of the
 * calibration model and requests to the dialog. Start unlocks the other buttons; a Set button then
 * picks the driven point, and from there each change of that point's control recalculates the
 * constants and sends the raw value to the output. Stop releases the output and locks the page
 * again. Preset and live values come from the calibration thread's maps, which are shared with
 * that thread, so reading them belongs under its lock; the methods that take the thread as a
 * parameter do not lock it themselves.
 */
#include "diagnostics/zemDACCalibrationPage.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "diagnostics/zemCalibrationDlg.h"
#include "diagnostics/zemCalibrationThread.h"
#include "diagnostics/zemUpDownControl.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemGenericIO.h"
#include "unit/zemFlowComputer.h"

namespace
{
wxWindow* Label(wxWindow* parent, const char* text)
{
    return new zemHtmlStaticText(parent, wxID_ANY, zemTranslate(text), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
}

bool Ask(const char* question)
{
    return zemMessageBox(zemTranslate(question), zemTranslate("Question"), wxYES_NO) == wxYES;
}
} // namespace

// The output, the unit and its id manager may be null; the variable name then stays empty. The
// windows created here belong to their wxWidgets parents, which destroy them, so the page keeps
// plain pointers and deletes nothing.
zemDACCalibrationPage::zemDACCalibrationPage(zemAnalogueOutput* output, int index, zemFlowComputer* unit,
                                             zemCalibrationDlg* dialog, wxWindow* parent)
    : zemCalibrationPage(unit, dialog, parent), m_model(index)
{
    auto* grid = new wxGridBagSizer(5, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    const struct
    {
        int id;
        const char* label;
        bool enabled;
    } row[] = {{ID_START, "Start Calibrate", true},
               {ID_WRITE, "Write", false},
               {ID_DISCARD, "Discard", false},
               {ID_DEFAULT, "Default", false},
               {ID_STOP, "Stop Calibrate", false}};
    // Start is the one button enabled at first, matching a model that has not begun calibrating;
    // OnStartCalibrate and OnStopCalibrate switch the row from then on.
    for (const auto& b : row)
    {
        auto* button = new wxButton(this, b.id, zemTranslate(b.label));
        button->Enable(b.enabled);
        buttons->Add(button, 0, wxLEFT | wxRIGHT, 2);
    }
    buttons->AddStretchSpacer();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxEXPAND);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP, 5);
    grid->Add(top, wxGBPosition(0, 0), wxGBSpan(1, 3), wxEXPAND);

    wxString variable;
    if (output && unit && unit->GetIdManager())
        if (zemIdType* id = output->GetId().GetId(*unit->GetIdManager()))
            variable = id->GetFullName();
    grid->Add(Label(this, "Variable:"), wxGBPosition(1, 0), wxDefaultSpan, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
    grid->Add(new zemHtmlStaticText(this, wxID_ANY, variable, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN),
              wxGBPosition(1, 1), wxGBSpan(1, 2), wxEXPAND);

    auto* active = new wxStaticBoxSizer(wxHORIZONTAL, this, zemTranslate("Active Output"));
    active->Add(Label(active->GetStaticBox(), "Output Value:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    m_outputField =
        new wxTextCtrl(active->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    active->Add(m_outputField, 1, wxEXPAND | wxALL, 5);
    grid->Add(active, wxGBPosition(2, 0), wxGBSpan(1, 3), wxEXPAND);

    // Builds one calibration point's row and returns its control. Button and control start
    // disabled: the button waits for Start, the control for its own Set button, so a value cannot
    // be edited before its point is driven. The limit 65535 is the largest value of the uint16_t
    // the record stores.
    auto point = [&](int rowIndex, const char* title, int setId, const char* setLabel, int controlId) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, zemTranslate(title));
        auto* set = new wxButton(box->GetStaticBox(), setId, zemTranslate(setLabel));
        set->Disable();
        box->Add(set, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
        box->Add(Label(box->GetStaticBox(), "DAC Value:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
        auto* control = new zemUpDownControl(box->GetStaticBox(), controlId, 0, 65535, 0);
        control->Enable(false);
        box->Add(control, 0, wxALL, 5);
        grid->Add(box, wxGBPosition(rowIndex, 0), wxGBSpan(1, 3), wxEXPAND);
        return control;
    };
    m_control4 = point(3, "Calibration Point (4mA)", ID_SET_4MA, "Set to 4mA", ID_4MA_VALUE);
    m_control20 = point(4, "Calibration Points (20mA)", ID_SET_20MA, "Set to 20mA", ID_20MA_VALUE);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    zemMainCallback* host = zemGetMainCallback();
    // Without the service right, or without a host, both constant fields stay null. The model
    // still computes offset and scale; they are just not shown.
    if (host && (host->GetUserRights() & ZEM_RIGHT_SERVICE_USER))
    {
        auto* constants = new wxStaticBoxSizer(wxHORIZONTAL, this, zemTranslate("Constants"));
        constants->Add(Label(constants->GetStaticBox(), "Offset:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
        m_offsetField = new wxTextCtrl(constants->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                                       wxDefaultSize, wxTE_READONLY);
        m_offsetField->Disable();
        constants->Add(m_offsetField, 1, wxALL, 5);
        constants->Add(Label(constants->GetStaticBox(), "Scale:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
        m_scaleField = new wxTextCtrl(constants->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY);
        m_scaleField->Disable();
        constants->Add(m_scaleField, 1, wxALL, 5);
        bottom->Add(constants, 0, wxALIGN_BOTTOM);
    }
    bottom->AddStretchSpacer();
    auto* status = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    m_statusBox = status->GetStaticBox();
    m_statusIcon = new wxStaticBitmap(m_statusBox, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER));
    // Before the first load the model reports defaults, so this text is filled from the start.
    m_statusText = new wxStaticText(m_statusBox, wxID_ANY, m_model.GetStatusText());
    status->Add(m_statusIcon, 0, wxALL, 5);
    status->Add(m_statusText, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    bottom->Add(status, 0, wxALIGN_BOTTOM);
    grid->Add(bottom, wxGBPosition(5, 0), wxGBSpan(1, 3), wxEXPAND);
    // The bottom row takes the spare height, which keeps the constants and the status at the lower
    // edge when the page grows.
    grid->AddGrowableRow(5);
    grid->AddGrowableCol(1);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizer(outer);

    // The Set buttons and the controls sit inside static boxes, yet binding on the page works
    // because command events travel up through the parents until one handles them.
    Bind(wxEVT_BUTTON, &zemDACCalibrationPage::OnSet4mA, this, ID_SET_4MA);
    Bind(wxEVT_BUTTON, &zemDACCalibrationPage::OnSet20mA, this, ID_SET_20MA);
    Bind(wxEVT_COMMAND_SLIDER_UPDATED, &zemDACCalibrationPage::On4mAValueChanged, this, ID_4MA_VALUE);
    Bind(wxEVT_COMMAND_SLIDER_UPDATED, &zemDACCalibrationPage::On20mAValueChanged, this, ID_20MA_VALUE);
    Bind(wxEVT_BUTTON, &zemDACCalibrationPage::OnStartCalibrate, this, ID_START);
    Bind(wxEVT_BUTTON, &zemDACCalibrationPage::OnStopCalibrate, this, ID_STOP);
    Bind(wxEVT_BUTTON, &zemDACCalibrationPage::OnDefault, this, ID_DEFAULT);
    Bind(wxEVT_BUTTON, &zemDACCalibrationPage::OnDiscard, this, ID_DISCARD);
    Bind(wxEVT_BUTTON, &zemDACCalibrationPage::OnWrite, this, ID_WRITE);
    Layout();
}

void zemDACCalibrationPage::EnableButton(int id, bool enable)
{
    // FindWindow searches nested children too, so it also reaches the Set buttons inside their
    // static boxes. An id that is not found is ignored.
    if (wxWindow* button = FindWindow(id))
        button->Enable(enable);
}

void zemDACCalibrationPage::ShowConstants()
{
    // ChangeValue, unlike SetValue, sends no text event.
    if (m_offsetField)
        m_offsetField->ChangeValue(m_model.OffsetText());
    if (m_scaleField)
        m_scaleField->ChangeValue(m_model.ScaleText());
}

void zemDACCalibrationPage::UpdateActiveValues(zemCalibrationThread* thread)
{
    // The text is empty while a point is driven, without a thread or without the item; the field
    // then keeps the last value shown instead of going blank.
    const wxString text = m_model.ActiveText(thread ? thread->GetActiveMap() : nullptr);
    if (!text.empty())
        m_outputField->ChangeValue(text);
}

void zemDACCalibrationPage::LoadPresetValues(zemCalibrationThread* thread)
{
    // Replaces the edited values with those in the preset map, so unsaved edits are lost. The
    // caller must already hold the thread's lock: it is a semaphore of count 1, and taking it
    // again here would block for good.
    m_model.Load(thread ? thread->GetPresetMap() : nullptr);
    m_control4->SetValue(m_model.GetRecord().dac4);
    m_control20->SetValue(m_model.GetRecord().dac20);
    ShowConstants();
    ShowStatus();
}

void zemDACCalibrationPage::ShowStatus()
{
    // A valid calibration hides the whole group. A write not seen to end shows it even after a
    // valid load, because the model's GetStatus puts that case first.
    const bool valid = m_model.GetStatus() == zemDACCalibration::Status::Valid;
    m_statusBox->Show(!valid);
    m_statusIcon->Show(!valid);
    m_statusText->Show(!valid);
    if (!valid)
    {
        // Invalid gets the error icon; defaults and a write of unknown outcome get the warning.
        m_statusIcon->SetBitmap(wxArtProvider::GetBitmap(
            m_model.GetStatus() == zemDACCalibration::Status::Invalid ? wxART_ERROR : wxART_WARNING, wxART_OTHER));
        m_statusText->SetLabel(m_model.GetStatusText());
    }
    // Showing or hiding the group and changing its text alter the space it needs, so the sizers
    // have to run again.
    Layout();
}

void zemDACCalibrationPage::MarkUnitMayHold(bool mayHold)
{
    m_model.SetUnitMayHold(mayHold);
    ShowStatus();
}

bool zemDACCalibrationPage::StorePresetValues(zemCalibrationThread* thread)
{
    // The model writes into the preset map in memory; nothing is sent to the unit from here. False
    // tells the caller that the map is untouched and that the user has been told.
    if (!m_model.Store(thread ? thread->GetPresetMap() : nullptr))
    {
        zemMessageBox(zemTranslate("Calibration not changed!"), wxMessageBoxCaptionStr, wxOK);
        return false;
    }
    return true;
}

void zemDACCalibrationPage::SetDefaultPresetValues(zemCalibrationThread* thread)
{
    // Changes the preset map but not the model, so the controls and constants show the defaults
    // only after a later LoadPresetValues.
    m_model.SetDefaults(thread ? thread->GetPresetMap() : nullptr);
}

wxString zemDACCalibrationPage::GetTitle()
{
    // Counted from 1 for the user, while the model's paths count from 0: DAC[0] is titled "Analog
    // Output 1".
    return wxString::Format(zemTranslate("Analog Output %d"), m_model.GetIndex() + 1);
}

void zemDACCalibrationPage::OnSet4mA(wxCommandEvent&)
{
    // The point is made active first, because the value handler ignores changes of a point that is
    // not active. The output then gets the control's present value at once, and just this point's
    // control is left editable.
    m_model.SetActivePoint(0);
    if (m_dialog)
        m_dialog->SetDACOutput(true, m_model.GetIndex(), uint16_t(m_control4->GetValue()));
    m_control4->Enable(true);
    m_control20->Enable(false);
}

void zemDACCalibrationPage::OnSet20mA(wxCommandEvent&)
{
    // Mirrors OnSet4mA for the other point; pressing it while the 4 mA point is driven moves
    // straight over, without a stop in between.
    m_model.SetActivePoint(1);
    if (m_dialog)
        m_dialog->SetDACOutput(true, m_model.GetIndex(), uint16_t(m_control20->GetValue()));
    m_control4->Enable(false);
    m_control20->Enable(true);
}

void zemDACCalibrationPage::On4mAValueChanged(wxCommandEvent&)
{
    // Drops updates that arrive while this point is not driven, so they neither alter the
    // constants nor reach the output.
    if (m_model.GetActivePoint() != 0)
        return;
    // Both constants depend on both points. Moving the 4 mA value from 10922 to 10938 with 54612
    // at 20 mA changes the scale from 2730.625 to 43674 / 16 = 2729.625 and the offset from -0.5
    // to 10938 - 10918.5 = 19.5.
    m_model.Recalculate(m_control4->GetValue(), m_control20->GetValue());
    ShowConstants();
    if (m_dialog)
        m_dialog->SetDACOutput(true, m_model.GetIndex(), uint16_t(m_control4->GetValue()));
}

void zemDACCalibrationPage::On20mAValueChanged(wxCommandEvent&)
{
    if (m_model.GetActivePoint() != 1)
        return;
    m_model.Recalculate(m_control4->GetValue(), m_control20->GetValue());
    ShowConstants();
    // The output follows the 20 mA control directly, so the user can adjust it against a meter
    // while the constants are updated alongside.
    if (m_dialog)
        m_dialog->SetDACOutput(true, m_model.GetIndex(), uint16_t(m_control20->GetValue()));
}

void zemDACCalibrationPage::OnStartCalibrate(wxCommandEvent&)
{
    EnableButton(ID_START, false);
    // The two value controls are left out: they stay disabled until a Set button drives their
    // point.
    for (int id : {ID_DEFAULT, ID_DISCARD, ID_WRITE, ID_STOP, ID_SET_4MA, ID_SET_20MA})
        EnableButton(id, true);
    m_model.StartCalibrate();
}

void zemDACCalibrationPage::OnStopCalibrate(wxCommandEvent&)
{
    // With no active point the live measured value is shown again at the next update. The edited
    // points stay in the model.
    m_model.SetActivePoint(-1);
    // False releases the output; the value 0 goes along as a filler for the DAC argument.
    if (m_dialog)
        m_dialog->SetDACOutput(false, m_model.GetIndex(), 0);
    m_control4->Enable(false);
    m_control20->Enable(false);
    EnableButton(ID_SET_4MA, false);
    EnableButton(ID_SET_20MA, false);
    EnableButton(ID_START, true);
    for (int id : {ID_DEFAULT, ID_DISCARD, ID_WRITE, ID_STOP})
        EnableButton(id, false);
}

void zemDACCalibrationPage::OnDefault(wxCommandEvent&)
{
    // The question comes first, and the dialog is called only after a yes. The page passes itself,
    // so the dialog can reach its SetDefaultPresetValues.
    if (Ask("This function will reset the calibration data for this output. Continue?") && m_dialog)
        m_dialog->WriteDefaultCalibrationData(this);
}

void zemDACCalibrationPage::OnDiscard(wxCommandEvent&)
{
    // The thread is looked up after the question has been answered, and the lock is taken later
    // still, so the thread is never held up while the message box is open.
    if (!Ask("Are you sure you wish to discard your changes?") || !m_dialog || !m_dialog->GetThread())
        return;
    zemCalibrationThread* thread = m_dialog->GetThread();
    // Covers the whole load, so the thread cannot replace preset values between the reads of the
    // two points.
    thread->Lock();
    LoadPresetValues(thread);
    thread->Unlock();
}

void zemDACCalibrationPage::OnWrite(wxCommandEvent&)
{
    // Passes the page itself; whether there is anything to write is decided by StorePresetValues,
    // not here.
    if (Ask("This function will write the calibration data for this output. Continue?") && m_dialog)
        m_dialog->WriteCalibrationData(this);
}
