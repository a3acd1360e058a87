/*
 * Edits a Modbus master in two tabs, one for the serial line and one for the master type with its
 * parameters. The outer page passes load, save and validate on to both tabs, which work on the
 * same block. The type tab hosts a configuration window made by the block for the current type,
 * and swaps it on every load. Saving there clears the parameters, lets that window write its
 * values, and then updates the script, in that order.
 */
#include "pages/hardware/zemModbusMasterPage.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/plugin/zemActionRights.h"
#include "common/zemCommon.h"
#include "pages/hardware/zemModbusMasterWindows.h"
#include "setup/zemModbusMasterBlock.h"
#include "ui/controls/zemCodedChoice.h"
#include "unit/zemFlowComputer.h"

namespace
{
wxStaticText* Label(wxWindow* parent, const char* text)
{
    return new wxStaticText(parent, wxID_ANY, zemTranslate(text), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
}
} // namespace

// The RS485 box is created for port 0 only. Loading and saving test its pointer to tell the two
// cases apart, so it must stay null for other ports.
zemModbusMasterSettingsPage::zemModbusMasterSettingsPage(wxWindow* parent, zemFlowComputer*,
                                                         zemModbusMasterBlock* block)
    : zemAutoLayoutWnd(parent), zemSerialSettings(this), m_block(block)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    grid->Add(Label(this, "Protocol:"), 0, labelFlags);
    m_protocol = new zemCodedChoice(this, wxID_ANY);
    m_protocol->AppendCode(zemTranslate("ASCII"), 1);
    m_protocol->AppendCode(zemTranslate("RTU"), 2);
    grid->Add(m_protocol);
    grid->Add(AddBaudRateLabel(), 0, labelFlags);
    grid->Add(m_baud = AddBaudRateCombo());
    grid->Add(AddParityLabel(), 0, labelFlags);
    grid->Add(m_parity = AddParityCombo());
    grid->Add(AddStopBitsLabel(), 0, labelFlags);
    grid->Add(m_stopBits = AddStopBitsCombo());
    grid->Add(AddWordSizeLabel(), 0, labelFlags);
    grid->Add(m_wordSize = AddWordSizeCombo());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 10);
    if (m_block->GetPort() == 0)
    {
        m_rs485 = new zemKeptCheckBox(this, wxID_ANY, zemTranslate("Meter RS485 control enabled"));
        column->Add(m_rs485, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    SetSizer(column);
}

void zemModbusMasterSettingsPage::LoadSettings()
{
    SelectComboValue(m_protocol, m_block->GetProtocol());
    SelectComboValue(m_baud, m_block->GetBaudRate());
    SelectComboValue(m_parity, m_block->GetParity());
    SelectComboValue(m_stopBits, m_block->GetStopBits());
    SelectComboValue(m_wordSize, m_block->GetWordSize());
    // Loading can write to the block: on a port without the box the option is reset to 0, unless
    // the page is read-only.
    if (m_rs485)
        m_rs485->ShowStored(m_block->GetPortOption());
    else if (!zemIsOnReadOnlyPage(this))
        m_block->SetPortOption(0);
}

void zemModbusMasterSettingsPage::SaveSettings()
{
    // Returns before the first setter, so a read-only page leaves the whole block as it was.
    if (zemIsOnReadOnlyPage(this))
        return;
    m_block->SetProtocol(uint8_t(GetComboValue(m_protocol)));
    m_block->SetBaudRate(GetComboValue(m_baud));
    m_block->SetParity(uint8_t(GetComboValue(m_parity)));
    m_block->SetStopBits(uint8_t(GetComboValue(m_stopBits)));
    m_block->SetWordSize(uint8_t(GetComboValue(m_wordSize)));
    m_block->SetPortOption(m_rs485 ? uint8_t(m_rs485->GetStored()) : 0);
}

// The port decides which types are offered: port 0 gets the ultrasonic and custom ones, other
// ports the list without ultrasonic. The block is read before the other constructor runs, so it
// must not be null.
zemModbusMasterMainPage::zemModbusMasterMainPage(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBlock* block)
    : zemModbusMasterMainPage(parent, unit, block,
                              block->GetPort() == 0 ? block->GetUltrasonicAndCustomTypes()
                                                    : block->GetTypesWithoutUltrasonic())
{
}

zemModbusMasterMainPage::zemModbusMasterMainPage(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master,
                                                 const std::vector<zemModbusMasterType*>& types)
    : zemAutoLayoutWnd(parent), m_block(master), m_unit(unit)
{
    m_grid = new wxFlexGridSizer(1, 5, 5);
    // Row 0 holds the type choice at its natural height; row 1 takes the remaining height for the
    // configuration window. The spacer added below keeps that place until the first load.
    m_grid->AddGrowableCol(0);
    m_grid->AddGrowableRow(1);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(Label(this, "Master Type:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_choice = new wxComboBox(this, ID_TYPE, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    top->Add(m_choice, 1);
    m_grid->Add(top, 0, wxALL | wxEXPAND, 10);
    m_grid->AddStretchSpacer();
    SetSizer(m_grid);

    // Each entry carries its type pointer as client data, and later lookups compare pointers, not
    // names. The types must therefore outlive the combo box.
    for (zemModbusMasterType* type : types)
        if (type->IsAvailable(m_unit))
            m_choice->Append(type->GetName(), type);
    m_choice->Enable(!zemIsOnReadOnlyPage(this));
    Bind(wxEVT_COMBOBOX, &zemModbusMasterMainPage::OnMasterTypeChanged, this, ID_TYPE);
}

zemModbusMasterMainPage::~zemModbusMasterMainPage() = default;

// Also called after a change of type, to bring the choice and the configuration window in line
// with the block.
void zemModbusMasterMainPage::LoadSettings()
{
    wxWindowUpdateLocker frozen(this);
    zemModbusMasterType* current = m_block->GetCurrentType();
    // An empty key means that no type has been set yet. The first entry is then shown, but only an
    // editable page stores it in the block.
    if (current->GetKey().empty() && m_choice->GetCount())
    {
        m_choice->SetSelection(0);
        current = static_cast<zemModbusMasterType*>(m_choice->GetClientData(0));
        if (!zemIsOnReadOnlyPage(this))
            m_block->SetMasterType(current->GetKey());
    }
    // With no type to offer nothing is selected and the master stays as it is.
    else if (!current->GetKey().empty() || m_choice->GetCount())
    {
        // Say three types are listed and the current one is not among them: found stays
        // wxNOT_FOUND, and the first load appends "Unknown" at index 3. The next load meets that
        // entry in the loop and selects 3 again.
        int found = wxNOT_FOUND;
        int unknown = wxNOT_FOUND;
        for (unsigned i = 0; i < m_choice->GetCount(); ++i)
        {
            if (m_choice->GetClientData(i) == current)
                found = int(i);
            if (m_choice->GetClientData(i) == m_block->GetUnknownType())
                unknown = int(i);
        }
        // One "Unknown" entry however often the page loads.
        if (found == wxNOT_FOUND)
            found =
                unknown != wxNOT_FOUND ? unknown : m_choice->Append(zemTranslate("Unknown"), m_block->GetUnknownType());
        m_choice->SetSelection(found);
    }

    zemValidatedPage* window = m_block->CreateConfigWindow(this);
    if (window)
        window->LoadSettings();
    // The page interface is not itself a window, so the cast finds the window side of the same
    // object, which the sizer and Destroy need.
    auto* oldWindow = dynamic_cast<wxWindow*>(m_window);
    auto* newWindow = dynamic_cast<wxWindow*>(window);
    // Sizer item 0 is the type row and item 1 is either the old window or a spacer. Whichever it
    // is must leave before the new item is added, or the new one would not land in the growing
    // row. A window is detached before it is destroyed; a spacer is simply removed.
    if (oldWindow)
    {
        m_grid->Detach(oldWindow);
        oldWindow->Destroy();
    }
    else if (m_grid->GetItemCount() > 1)
        m_grid->Remove(1);
    if (newWindow)
        m_grid->Add(newWindow, 1, wxEXPAND | wxALL, 10);
    else
        m_grid->AddStretchSpacer();
    // The old window is gone by now, so m_window has to be replaced before anything calls through
    // it again. It becomes null when the type has no configuration window.
    m_window = window;
    Layout();
}

void zemModbusMasterMainPage::OnMasterTypeChanged(wxCommandEvent&)
{
    const int selection = m_choice->GetSelection();
    if (selection == wxNOT_FOUND || zemIsOnReadOnlyPage(this))
        return;
    auto* chosen = static_cast<zemModbusMasterType*>(m_choice->GetClientData(unsigned(selection)));
    // Picking the current type again changes nothing, so its parameters are not cleared.
    if (!chosen || chosen == m_block->GetCurrentType())
        return;
    // The custom type is listed by the rights of the description's making;
    // it is taken only while the user may still edit scripts.
    if (chosen == m_block->GetCustomType() && !zemCheckUserMay(zemUnitAction::EditScripts))
    {
        // Puts the choice back on the type still in force. SetSelection sends no event, so this
        // handler is not entered again.
        for (unsigned i = 0; i < m_choice->GetCount(); ++i)
            if (m_choice->GetClientData(i) == m_block->GetCurrentType())
                m_choice->SetSelection(int(i));
        return;
    }
    // The old window saves while its type is still the current one, after the parameters have been
    // cleared. The type is switched only after that, and LoadSettings then replaces the window.
    m_block->ClearParameters();
    if (m_window)
        m_window->SaveSettings();
    // The custom master starts from the script the old type makes.
    if (chosen->GetKey() == "CUSTOM")
        m_block->UpdateScript();
    m_block->SetMasterType(chosen->GetKey());
    LoadSettings();
}

// Load before saving: the window that writes the parameters back after they are cleared is created
// by LoadSettings. The script is updated last, so that it follows the values just saved.
void zemModbusMasterMainPage::SaveSettings()
{
    if (zemIsOnReadOnlyPage(this))
        return;
    m_block->ClearParameters();
    if (m_window)
        m_window->SaveSettings();
    m_block->UpdateScript();
}

// Without a configuration window there is nothing to check, and the tab counts as valid.
bool zemModbusMasterMainPage::Validate()
{
    return !m_window || m_window->Validate();
}

zemModbusMasterPage::zemModbusMasterPage(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBlock* block)
    : zemAutoLayoutWnd(parent)
{
    m_notebook = new wxNotebook(this, wxID_ANY);
    m_settings = new zemModbusMasterSettingsPage(m_notebook, unit, block);
    m_main = new zemModbusMasterMainPage(m_notebook, unit, block);
    m_notebook->AddPage(m_settings, zemTranslate("Settings"));
    m_notebook->AddPage(m_main, zemTranslate("Master Type"));
    // This order is the order of loading, checking and saving. The serial settings are thus stored
    // before the type tab updates the script.
    m_tabs = {m_settings, m_main};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_notebook, 1, wxEXPAND);
    SetSizer(sizer);
}

void zemModbusMasterPage::LoadSettings()
{
    for (zemValidatedPage* tab : m_tabs)
        tab->LoadSettings();
}

void zemModbusMasterPage::SaveSettings()
{
    for (zemValidatedPage* tab : m_tabs)
        tab->SaveSettings();
}

bool zemModbusMasterPage::Validate()
{
    // Stops at the first tab that fails, so the type tab is not asked when the settings tab has
    // already refused.
    for (zemValidatedPage* tab : m_tabs)
        if (!tab->Validate())
            return false;
    return true;
}
