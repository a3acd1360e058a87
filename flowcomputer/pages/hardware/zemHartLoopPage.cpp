/*
 * Edits the HART loop in the setup's HARD block through one set of address and id controls that
 * all transmitters share. m_shown tells whose data those controls hold, and OnTransmitterSelected
 * moves data both ways: it writes the transmitter being left, then loads the chosen one. Extract
 * resets m_shown before filling the controls, and Store runs the same handler to flush the
 * transmitter on display. The burst-mode byte goes into the setup as soon as it is chosen, while
 * retries and time-out wait for Store. The loop is looked up anew at each use and may be null.
 */
#include "pages/hardware/zemHartLoopPage.h"

#include <algorithm>
#include <vector>

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include "common/html/zemHtmlHelper.h"
#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "pages/hardware/zemHardwarePageSupport.h"
#include "pages/zemPageSupport.h"
#include "report/zemReport.h"
#include "setup/zemHardwareBlock.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "unit/zemFlowComputer.h"

namespace
{
// The Options entries in display order with the burst-mode byte each stands for.
const struct
{
    const char* text;
    // The byte as stored in the loop. It differs from the entry's position: "Master 2" is second
    // but stands for 2, and "Burst mode" is third but stands for 1.
    uint8_t value;
} kOptions[] = {{"Master 1", 0}, {"Master 2", 2}, {"Burst mode", 1}};
// Tested as a bit, not compared as a whole: 1 has it, while 0 and 2 do not.
constexpr uint8_t BURST_MODE = 0x01;
const char* const kValueLabels[] = {"Primary Value:", "Secondary Value:", "Tertiary Value:", "Quaternary Value:"};

wxString OptionText(uint8_t value)
{
    // A byte that no entry stands for prints as an empty text.
    for (const auto& option : kOptions)
        if (option.value == value)
            return zemTranslate(option.text);
    return wxString();
}

// Widens the chooser (never narrows it) so that the longest name its tree
// offers shows whole, as zemFitChoiceToItems does for plain choices.
void FitToOfferedIds(zemIDComboBox& chooser)
{
    TreeCtrlComboPopup* popup = chooser.GetPopup();
    zemHtmlHelper measure;
    int widest = 0;
    auto fit = [&](zemIdType* id) {
        // The casts below yield null for tree items that carry no id, such as headings; those are
        // passed over here.
        if (!id)
            return;
        measure.SetText(zemIdFormat::GetFullName(*id));
        widest = std::max(widest, measure.GetBestSize().x);
    };
    // Walks the whole tree with an explicit stack. The visiting order does not matter, since only
    // the greatest width is kept.
    std::vector<wxTreeItemId> pending{popup->GetRootItem()};
    while (!pending.empty())
    {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (!item.IsOk())
            continue;
        if (auto* data = dynamic_cast<zemIdTreeData*>(popup->GetItemData(item)))
            fit(dynamic_cast<zemIdType*>(data->GetPtr()));
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = popup->GetFirstChild(item, cookie); child.IsOk();
             child = popup->GetNextChild(item, cookie))
            pending.push_back(child);
    }
    // The current choice is measured as well, in case the tree does not offer it.
    fit(chooser.GetChosenId());
    zemWidenForText(&chooser, widest);
}
} // namespace

zemHartLoopPage::zemHartLoopPage()
{
    // Events are bound by control id, so this can be done before CreateControls makes the
    // controls.
    Bind(wxEVT_COMBOBOX, &zemHartLoopPage::OnTransmitterSelected, this, ID_TRANSMITTER);
    Bind(wxEVT_COMBOBOX, &zemHartLoopPage::OnOptionSelected, this, ID_OPTIONS);
}

void zemHartLoopPage::CreateControls()
{
    auto* box = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxFlexGridSizer(2, 3, 5, 5);
    top->SetFlexibleDirection(wxHORIZONTAL);
    top->Add(zemHardwareLabel(this, "Options:", wxSize(115, 20)), 0, wxALIGN_RIGHT);
    m_options = new zemCodedChoice(this, ID_OPTIONS, wxSize(170, -1));
    for (const auto& option : kOptions)
        m_options->AppendCode(zemTranslate(option.text), option.value);
    top->Add(m_options);
    top->AddStretchSpacer();
    top->Add(zemHardwareLabel(this, "Transmitter:", wxSize(115, 20)), 0, wxALIGN_RIGHT);
    m_transmitter =
        new wxComboBox(this, ID_TRANSMITTER, wxString(), wxDefaultPosition, wxSize(170, -1), 0, nullptr, wxCB_READONLY);
    top->Add(m_transmitter);
    top->AddStretchSpacer();
    box->Add(top, 0, wxBOTTOM, 10);

    auto* configure = new wxStaticBoxSizer(wxVERTICAL, this, zemTranslate("Configure Transmitter"));
    auto* grid = new wxFlexGridSizer(5, 3, 5, 5);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->Add(zemHardwareLabel(this, "Short Address:", wxSize(100, 20)), 0, wxEXPAND | wxALIGN_RIGHT);
    m_address = new wxTextCtrl(this, wxID_ANY, wxString());
    grid->Add(m_address);
    grid->AddStretchSpacer();
    // One row per transmitter value. The index n ties label, chooser and the transmitter's id
    // number n together, so kValueLabels must keep VALUE_COUNT entries in that order.
    for (int n = 0; n < VALUE_COUNT; ++n)
    {
        grid->Add(zemHardwareLabel(this, kValueLabels[n], wxSize(100, 20)), 0, wxALIGN_RIGHT);
        m_values[n] = new zemIDComboBox(this, wxID_ANY);
        grid->Add(m_values[n]);
        auto* units = new zemHtmlStaticText(this, wxID_ANY, wxString());
        grid->Add(units);
        m_values[n]->SetLinkedWindow(units);
    }
    configure->Add(grid, 1, wxEXPAND | wxALL, 10);
    box->Add(configure, 0);

    auto* advanced = new wxStaticBoxSizer(wxVERTICAL, this, zemTranslate("Advanced"));
    auto* numbers = new wxFlexGridSizer(2, 5, 5);
    numbers->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Loop Retries:"), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_RIGHT),
                 0, wxALIGN_RIGHT);
    m_retries = new wxTextCtrl(this, wxID_ANY, wxString());
    numbers->Add(m_retries, 1, wxEXPAND);
    numbers->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Burst Timeout:"), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_RIGHT),
                 0, wxALIGN_RIGHT);
    m_burstTimeout = new wxTextCtrl(this, wxID_ANY, wxString());
    numbers->Add(m_burstTimeout, 1, wxEXPAND);
    advanced->Add(numbers, 1, wxALL, 10);
    box->Add(advanced, 0);

    SetSizer(box);
    DoLayout();
}

zemHartLoop* zemHartLoopPage::Loop()
{
    zemHardwareBlock* block = zemFindHardwareBlock(*this);
    return block ? block->GetStage()->GetHartLoop() : nullptr;
}

zemHartTransmitter* zemHartLoopPage::GetShownTransmitter()
{
    zemHartLoop* loop = Loop();
    // The range is checked at each call because the block, and with it the transmitter count, may
    // have changed since m_shown was set. An m_shown of -1 gives null.
    return loop && m_shown >= 0 && m_shown < loop->GetTransmitterCount() ? loop->GetTransmitter(m_shown) : nullptr;
}

void zemHartLoopPage::Extract()
{
    // Must come before the list is filled: with a transmitter still marked as shown,
    // OnTransmitterSelected would write the old control contents into the setup just loaded.
    m_shown = -1;
    zemHartLoop* loop = Loop();
    // No controls yet, no unit or no id manager: there is nothing to fill.
    if (!m_options || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    for (zemIDComboBox* chooser : m_values)
    {
        zemFillHardwareIdChooser(*chooser, *GetUnit(), 0x100);
        FitToOfferedIds(*chooser); // the few transmitter-value ids show whole
    }
    Layout();
    // The choosers are filled even without a loop; only the loop's own values need one.
    if (!loop)
        return;
    m_retries->SetValue(wxString::Format("%u", unsigned(loop->GetRetries())));
    m_burstTimeout->SetValue(wxString::Format("%u", unsigned(loop->GetBurstModeTimeout())));
    // Last, because it loads the first transmitter's ids into choosers that must already hold
    // their entries.
    FillTransmitterList();
}

void zemHartLoopPage::FillTransmitterList()
{
    zemHartLoop* loop = Loop();
    if (!loop)
        return;
    {
        wxWindowUpdateLocker frozen(m_transmitter);
        m_transmitter->Clear();
        // Entries carry the transmitter's index: the block may be replaced.
        for (int i = 0; i < loop->GetTransmitterCount(); ++i)
            m_transmitter->Append(wxString::Format(zemTranslate("Transmitter %d"), i + 1),
                                  reinterpret_cast<void*>(intptr_t(i)));
        if (m_transmitter->GetCount() > 0)
            m_transmitter->SetSelection(0);
    }
    // Shown before the handler runs, since the enabling of the transmitter controls depends on the
    // selected option.
    m_options->ShowCode(loop->GetBurstMode());
    wxCommandEvent event(wxEVT_COMBOBOX, ID_TRANSMITTER);
    // SetSelection sends no event, so the handler is called directly to load the first
    // transmitter. Coming from Extract, m_shown is -1 and nothing is written back.
    OnTransmitterSelected(event);
}

uint8_t zemHartLoopPage::SelectedOption() const
{
    return m_options ? uint8_t(m_options->GetCode(0)) : 0;
}

bool zemHartLoopPage::IsFirstShown() const
{
    return m_shown == 0;
}

void zemHartLoopPage::OnTransmitterSelected(wxCommandEvent&)
{
    if (!GetUnit() || !GetUnit()->GetIdManager())
        return;
    zemFCIdManager& ids = *GetUnit()->GetIdManager();
    // Fetched while m_shown still names the old transmitter. Null in a read-only page or when none
    // was shown, and then nothing is written.
    zemHartTransmitter* left = IsReadOnly() ? nullptr : GetShownTransmitter();
    if (left)
    {
        // The text is reduced to a byte here, so "300" is kept as 44 and shows as 44 when the
        // transmitter is loaded again.
        left->SetAddress(zemReadHartAddress(m_address->GetValue()));
        for (int n = 0; n < VALUE_COUNT; ++n)
            left->SetId(n, m_values[n]->GetSelectedReference());
    }
    const int selection = m_transmitter->GetSelection();
    // Entries carry a zero-based index, so "Transmitter 1" gives 0. Without a selection m_shown
    // becomes -1 and the controls keep their contents.
    m_shown = selection == wxNOT_FOUND
                  ? -1
                  : int(reinterpret_cast<intptr_t>(m_transmitter->GetClientData(unsigned(selection))));
    if (zemHartTransmitter* shown = GetShownTransmitter())
    {
        m_address->SetValue(wxString::Format("%d", int(shown->GetAddress())));
        for (int n = 0; n < VALUE_COUNT; ++n)
            m_values[n]->SetSelectedReference(shown->GetId(n), ids);
    }
    UpdateTransmitterEnabling();
}

void zemHartLoopPage::UpdateTransmitterEnabling()
{
    // In burst mode only the first transmitter answers, so only it has settings.
    const bool enable = !(SelectedOption() & BURST_MODE) || IsFirstShown();
    // In burst mode with "Transmitter 2" shown (m_shown 1) the controls are disabled; choosing
    // "Master 2" (2 & 1 = 0) enables them again.
    m_address->Enable(enable);
    for (zemIDComboBox* chooser : m_values)
        chooser->Enable(enable);
}

void zemHartLoopPage::OnOptionSelected(wxCommandEvent&)
{
    // Done before the read-only test, so the controls match the option in that case too.
    UpdateTransmitterEnabling();
    zemHartLoop* loop = IsReadOnly() ? nullptr : Loop();
    if (!loop)
        return;
    const uint8_t value = SelectedOption();
    loop->SetBurstMode(value);
    if (!(value & BURST_MODE))
        return;
    // With the first transmitter on display the others are not in the controls, so their ids are
    // emptied in the setup directly. The loop starts at 1 to leave the first one alone.
    if (IsFirstShown())
    {
        for (int i = 1; i < loop->GetTransmitterCount(); ++i)
            for (int n = 0; n < VALUE_COUNT; ++n)
                loop->GetTransmitter(i)->SetId(n, zemIdReference());
    }
    else if (GetUnit() && GetUnit()->GetIdManager())
    {
        // Written into the shown transmitter when it is left or stored.
        for (zemIDComboBox* chooser : m_values)
            chooser->SetSelectedId(GetUnit()->GetIdManager()->GetNoneId());
    }
}

bool zemHartLoopPage::Validate()
{
    for (wxTextCtrl* text : {m_retries, m_burstTimeout})
    {
        // The null target makes this a check only. A control that was not created is skipped, and
        // the first bad text ends the check and takes the focus.
        if (!text || zemReadHartSmallNumber(text->GetValue(), nullptr))
            continue;
        zemMessageBox(zemTranslate("Please enter a number between 0 and 15!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        text->SetFocus();
        return false;
    }
    return true;
}

void zemHartLoopPage::Store()
{
    zemHartLoop* loop = IsReadOnly() ? nullptr : Loop();
    if (!loop)
        return;
    wxCommandEvent event(wxEVT_COMBOBOX, ID_TRANSMITTER);
    // The selection has not changed, so this writes the shown transmitter and loads the same one
    // again, which also shows the address as it was kept.
    OnTransmitterSelected(event);
    loop->SetBurstMode(SelectedOption());
    uint8_t value = 0;
    // A text that is no number from 0 to 15 leaves the loop's earlier value in place.
    if (zemReadHartSmallNumber(m_retries->GetValue(), &value))
        loop->SetRetries(value);
    if (zemReadHartSmallNumber(m_burstTimeout->GetValue(), &value))
        loop->SetBurstModeTimeout(value);
}

void zemHartLoopPage::Print(zemReport* report, wxProgressDialog*)
{
    // Prints from the setup block and not from the controls, so edits of the shown transmitter
    // appear once it has been left or stored.
    zemHartLoop* loop = Loop();
    if (!report || !loop || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    zemFCIdManager& ids = *GetUnit()->GetIdManager();
    auto row = [&](const std::vector<wxString>& cells) { zemReportTextRow(*report, cells); };
    auto wide = [&](const wxString& text, bool bold) { zemReportWideRow(*report, text, bold); };
    report->BeginTable(*wxWHITE, 0);
    row({zemTranslate("Option:"), OptionText(loop->GetBurstMode())});
    row({zemTranslate("Loop Retries:"), wxString::Format("%d", int(loop->GetRetries()))});
    row({zemTranslate("Burst Timeout:"), wxString::Format("%d", int(loop->GetBurstModeTimeout()))});
    wide(" ", false);
    for (int i = 0; i < loop->GetTransmitterCount(); ++i)
    {
        zemHartTransmitter* transmitter = loop->GetTransmitter(i);
        wide(wxString::Format(zemTranslate("Transmitter %d"), i + 1), true);
        // The empty third cell keeps this row as wide as the id rows below, whose third cell is
        // the unit.
        row({zemTranslate("Short Address:"), wxString::Format("%d", int(transmitter->GetAddress())), wxString()});
        for (int n = 0; n < VALUE_COUNT; ++n)
        {
            zemIdType* id = transmitter->GetId(n).GetId(ids);
            row({wxString::Format(zemTranslate("ID %d:"), n + 1), id->GetFullName(), zemIdFormat::GetUnitText(*id)});
        }
        wide(" ", false);
        wide(" ", false);
    }
    report->EndTable();
}
