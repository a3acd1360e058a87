/*
 * Reads a unit's meter routing byte while the dialog is being built, shows it as a label, and
 * sends a new byte when one of two buttons is pressed. The constructor reads before it creates the
 * controls, so a caller has to ask HasFailed first: after a failed or cancelled read the button
 * and label pointers are still null. Both button handlers go through Switch, which sets m_state in
 * advance and puts it back after a refusal or a cancel; ShowState then brings label and buttons in
 * line with it.
 */
#include "views/zemMeterRoutingDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"
#include "views/zemChannelTask.h"

namespace
{
// Translates the text itself, so callers pass the plain literal.
void ShowBox(const wxString& text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}
} // namespace

wxBEGIN_EVENT_TABLE(zemMeterRoutingDialog, wxDialog)
    EVT_BUTTON(zemID_ROUTING_ENABLE, zemMeterRoutingDialog::OnEnable)
    EVT_BUTTON(zemID_ROUTING_DISABLE, zemMeterRoutingDialog::OnDisable)
    EVT_BUTTON(zemID_ROUTING_DONE, zemMeterRoutingDialog::OnDone)
wxEND_EVENT_TABLE()

zemMeterRoutingDialog::zemMeterRoutingDialog(wxWindow* parent, zemUnit* unit)
    : wxDialog(parent, wxID_ANY, zemTranslate("Meter Routing"), wxDefaultPosition, wxSize(300, 200)), m_unit(unit)
{
    uint8_t state = 0;
    // The lambda writes to the local state, and m_state takes it over only after Done, so a failed
    // read leaves m_state at 0.
    const zemChannelOutcome outcome =
        zemRunOnChannel(m_unit, parent, zemTranslate("Meter Routing"),
                        [&state](zemComms& channel) { return channel.GetMeterRouting(&state); });
    if (outcome == zemChannelOutcome::Cancelled)
    {
        // Not shown, and nothing to tell: the user stopped the read.
        m_failed = true;
        return;
    }
    if (outcome != zemChannelOutcome::Done)
    {
        ShowBox(outcome == zemChannelOutcome::Failed ? "Error reading Meter Routing Status"
                                                     : "Error connecting to the unit!");
        m_failed = true;
        return;
    }
    m_state = state;

    auto* buttons = new wxFlexGridSizer(4, 5, 5);
    m_enable = new wxButton(this, zemID_ROUTING_ENABLE, zemTranslate("Enable"));
    m_disable = new wxButton(this, zemID_ROUTING_DISABLE, zemTranslate("Disable"));
    buttons->AddStretchSpacer();
    buttons->Add(m_enable, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    buttons->Add(m_disable, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    buttons->AddStretchSpacer();
    buttons->AddGrowableCol(1, 1);
    buttons->AddGrowableCol(2, 1);

    auto* status = new wxFlexGridSizer(2, 5, 5);
    // Centred in their cells: the texts centre themselves across.
    status->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Meter routing through Serial Port 2:"),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    m_stateLabel = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    status->Add(m_stateLabel, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);

    auto* outer = new wxFlexGridSizer(2, 5, 5);
    outer->Add(status, 1, wxALL | wxEXPAND, 10);
    // The empty spacers fill cells of the two-column grid, so that status and buttons land below
    // each other and Done ends up in row three, column two. Removing one shifts the items after
    // it.
    outer->AddSpacer(0);
    outer->Add(buttons, 1, wxALL | wxEXPAND, 10);
    outer->AddSpacer(0);
    outer->AddSpacer(0);
    outer->Add(new wxButton(this, zemID_ROUTING_DONE, zemTranslate("Done")), 0, wxRIGHT | wxBOTTOM, 10);
    SetSizer(outer);
    ShowState();
    outer->SetSizeHints(this);
    Layout();
}

// Compares only zero against non-zero, so a unit that answers 2 counts as enabled: switching to 1
// is then barred and switching to 0 offered. For a given state exactly one of the two buttons is
// active.
bool zemMeterRoutingDialog::MaySwitchTo(uint8_t state) const
{
    // The buttons show the state alone: a user without the right is told
    // which right is missing when pressing one, as an upload tells it.
    return (state != 0) != (m_state != 0);
}

void zemMeterRoutingDialog::ShowState()
{
    m_enable->Enable(MaySwitchTo(1));
    m_disable->Enable(MaySwitchTo(0));
    m_stateLabel->SetLabel(zemTranslate(m_state != 0 ? "Enabled" : "Disabled"));
}

void zemMeterRoutingDialog::Switch(uint8_t state)
{
    // The gate is asked twice: here, before a channel is opened, and again inside the lambda,
    // where it is handed the open channel.
    zemActionGate gate(zemUnitAction::MeterRouting, zemKeepSwitchesOf(m_unit));
    if (gate.TellRefusal())
        return;
    const uint8_t before = m_state;
    m_state = state;
    bool refused = false;
    const zemChannelOutcome outcome =
        zemRunOnChannel(m_unit, this, zemTranslate("Meter Routing"), [state, &gate, &refused](zemComms& channel) {
            // The order of the && matters: the note is made before the command goes out, and the
            // command isn't sent when zemNoteSending returns false.
            if (gate.SwitchesAllow(channel))
                return zemNoteSending(channel.GetProgressMonitor(),
                                      state != 0
                                          ? zemSentNote(zemTranslate("Enabling meter routing was sent to the unit"),
                                                        zemTranslate("the unit may have enabled it."))
                                          : zemSentNote(zemTranslate("Disabling meter routing was sent to the unit"),
                                                        zemTranslate("the unit may have disabled it."))) &&
                       channel.SetMeterRouting(state);
            // Kept by the switches, nothing failed; unread, the switching did.
            refused = gate.SwitchesRead();
            return refused;
        });
    // Tested before the outcome, because the lambda returns true for a refusal; going by the
    // outcome alone could show the requested state as if it had been set.
    if (refused)
    {
        // Nothing was sent: the routing stays as it was.
        m_state = before;
        gate.TellRefusal();
        ShowState();
        return;
    }
    if (outcome == zemChannelOutcome::Done)
    {
        ShowState();
        return;
    }
    if (outcome == zemChannelOutcome::Cancelled)
    {
        // The dialog stays as it was.
        m_state = before;
        ShowState();
        return;
    }
    ShowBox(outcome == zemChannelOutcome::Failed ? "Error Setting Meter Routing Status"
                                                 : "Error connecting to the unit!");
    m_failed = true;
    // EndModal is valid only while the dialog runs modally, hence the test here and in OnDone.
    if (IsModal())
        EndModal(wxID_OK);
}

void zemMeterRoutingDialog::OnEnable(wxCommandEvent&)
{
    Switch(1);
}

void zemMeterRoutingDialog::OnDisable(wxCommandEvent&)
{
    Switch(0);
}

void zemMeterRoutingDialog::OnDone(wxCommandEvent&)
{
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
