/*
 * Builds one button group for all transmitters and one for each of the first three, and turns
 * clicks into commands to the unit. The click handlers go through Send, whose callback records an
 * accepted command in m_states and then sets the buttons from it. m_stop, m_start and m_states are
 * parallel, indexed by transmitter from 0, and must keep the same length.
 */
#include "diagnostics/zemHARTCalibrationPage.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/zemCommon.h"
#include "diagnostics/zemCalibrationDlg.h"
#include "setup/zemGenericIO.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Start and Stop centred between two growing empty cells.
wxFlexGridSizer* ButtonRow(wxWindow* parent, int startId, int stopId, wxButton** start, wxButton** stop)
{
    auto* row = new wxFlexGridSizer(4, 5, 5);
    row->AddGrowableCol(0);
    row->AddGrowableCol(3);
    // The sizer fills its cells in order, so without this empty cell Start would land in the
    // growing column 0.
    row->AddSpacer(0);
    *start = new wxButton(parent, startId, zemTranslate("Start Communication"));
    *stop = new wxButton(parent, stopId, zemTranslate("Stop Communication"));
    row->Add(*start);
    row->Add(*stop);
    row->AddSpacer(0);
    return row;
}
} // namespace

zemHARTCalibrationPage::zemHARTCalibrationPage(zemHartLoop* loop, int index, zemFlowComputer* unit,
                                               zemCalibrationDlg* dialog, wxWindow* parent)
    : zemCalibrationPage(unit, dialog, parent), m_index(index)
{
    auto* main = new wxFlexGridSizer(1, 5, 5);
    main->AddGrowableCol(0);

    auto* all = new wxStaticBoxSizer(wxVERTICAL, this, zemTranslate("All Transmitters"));
    wxButton *start = nullptr, *stop = nullptr;
    // The buttons of this row are not stored, so both stay enabled whatever state the transmitters
    // are in.
    all->Add(ButtonRow(all->GetStaticBox(), ID_START_ALL, ID_STOP_ALL, &start, &stop), 0, wxEXPAND | wxALL, 5);
    main->Add(all, 0, wxEXPAND);

    const int count = loop ? loop->GetTransmitterCount() : 0;
    // The id ranges have room for three: stop buttons use 6001 to 6003 and start buttons 6005 to
    // 6007. A fourth stop button would get 6004, which is ID_START_ALL.
    for (int i = 0; i < count && i < 3; ++i)
    {
        const zemHartTransmitter* transmitter = loop->GetTransmitter(i);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString::Format(zemTranslate("Transmitter %d"), i + 1));
        auto* column = new wxFlexGridSizer(1, 5, 5);
        column->AddGrowableCol(0);
        const wxString ids =
            transmitter ? zemHartTransmitterIdText(*transmitter, unit ? unit->GetIdManager() : nullptr) : wxString();
        if (!ids.empty())
            column->Add(new zemHtmlStaticText(box->GetStaticBox(), wxID_ANY, ids, wxDefaultPosition, wxDefaultSize,
                                              wxALIGN_CENTRE_HORIZONTAL),
                        0, wxEXPAND);
        column->Add(ButtonRow(box->GetStaticBox(), ID_START_FIRST + i, ID_STOP_FIRST + i, &start, &stop), 0, wxEXPAND);
        m_stop.push_back(stop);
        m_start.push_back(start);
        // Matches the initial m_states, in which each transmitter counts as communicating, so only
        // Stop is offered.
        start->Disable();
        box->Add(column, 0, wxEXPAND | wxALL, 5);
        main->Add(box, 0, wxEXPAND);
    }
    // Sized by the groups actually built, not by the loop's own count, which may be higher.
    m_states = zemHartLoopStates(int(m_stop.size()));

    Bind(wxEVT_BUTTON, &zemHARTCalibrationPage::OnStopAll, this, ID_STOP_ALL);
    Bind(wxEVT_BUTTON, &zemHARTCalibrationPage::OnStartAll, this, ID_START_ALL);
    // The last id of the range is included, so + 2 covers three buttons.
    Bind(wxEVT_BUTTON, &zemHARTCalibrationPage::OnStopTransmitter, this, ID_STOP_FIRST, ID_STOP_FIRST + 2);
    Bind(wxEVT_BUTTON, &zemHARTCalibrationPage::OnStartTransmitter, this, ID_START_FIRST, ID_START_FIRST + 2);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(main, 1, wxEXPAND | wxALL, 10);
    SetSizer(outer);
    Layout();
}

bool zemHARTCalibrationPage::StorePresetValues(zemCalibrationThread*)
{
    return true;
}

wxString zemHARTCalibrationPage::GetTitle()
{
    // The index counts from 0 and the title from 1: index 0 gives "HART Loop 1".
    return wxString::Format(zemTranslate("HART Loop %d"), m_index + 1);
}

void zemHARTCalibrationPage::Send(uint8_t index, uint8_t state)
{
    if (!m_dialog)
        return;
    // The buttons change once the unit took the command.
    m_dialog->CalibrateControl(1, index, state, [this, index, state](bool ok) {
        if (!ok)
            return;
        m_states.Apply(index, state);
        // Each pair is refreshed, not just the one at index, because index 255 changes them all at
        // once.
        for (size_t i = 0; i < m_stop.size(); ++i)
        {
            const bool stopped = m_states.IsStopped(int(i));
            m_stop[i]->Enable(!stopped);
            m_start[i]->Enable(stopped);
        }
    });
}

void zemHARTCalibrationPage::OnStopAll(wxCommandEvent&)
{
    Send(zemHartLoopStates::ALL, 1);
}

void zemHARTCalibrationPage::OnStartAll(wxCommandEvent&)
{
    Send(zemHartLoopStates::ALL, 0);
}

void zemHARTCalibrationPage::OnStopTransmitter(wxCommandEvent& event)
{
    // The button's offset from the first id is the transmitter's index: 6002 - 6001 = 1 is the
    // second one.
    const int n = event.GetId() - ID_STOP_FIRST;
    if (n >= 0 && size_t(n) < m_stop.size())
        Send(uint8_t(n), 1);
}

void zemHARTCalibrationPage::OnStartTransmitter(wxCommandEvent& event)
{
    const int n = event.GetId() - ID_START_FIRST;
    if (n >= 0 && size_t(n) < m_start.size())
        Send(uint8_t(n), 0);
}
