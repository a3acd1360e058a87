/*
 * Shows and edits a serial port's Modbus slave settings in a notebook of two tabs. The outer page
 * passes loading, saving and validating on to the tabs, and the settings tab moves values between
 * its controls and the slave block. Read-only state is looked up once, from the parent windows at
 * construction, and handed to both tabs. SaveSettings does not call Validate, so a caller that
 * wants bad entries reported has to call Validate first.
 */
#include "pages/hardware/zemModbusSlavePage.h"

#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "modbus/zemModbusSlaveSettings.h"
#include "pages/hardware/zemModbusListPage.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSetupData.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/page/zemPage.h"
#include "unit/zemFlowComputer.h"

namespace
{
// The page that hosts the slave page says whether it is shown read-only.
bool HostIsReadOnly(wxWindow* window)
{
    // The nearest enclosing page decides: the climb stops there, even if a page further out is
    // read-only. With no page above, the result is editable.
    for (; window; window = window->GetParent())
        if (auto* page = dynamic_cast<zemPage*>(window))
            return page->IsReadOnly();
    return false;
}

wxStaticText* Label(wxWindow* parent, const char* text)
{
    return new wxStaticText(parent, wxID_ANY, zemTranslate(text), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
}
} // namespace

// The window base is built before zemSerialSettings, which is given this window. The read-only
// flag is only stored here; SaveSettings is what acts on it.
zemModbusSettingsPage::zemModbusSettingsPage(wxWindow* parent, zemFlowComputer*, zemModbusSlaveBlock* block,
                                             bool readOnly)
    : zemAutoLayoutWnd(parent, wxID_ANY), zemSerialSettings(this), m_block(block), m_readOnly(readOnly)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    const int label = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    grid->Add(Label(this, "Modbus Id:"), 0, label);
    m_modbusId = new wxTextCtrl(this, wxID_ANY);
    grid->Add(m_modbusId, 0, wxEXPAND);
    grid->Add(Label(this, "Setup Name:"), 0, label);
    m_setupName = new wxTextCtrl(this, wxID_ANY);
    grid->Add(m_setupName, 0, wxEXPAND);
    grid->Add(Label(this, "Protocol:"), 0, label);
    m_protocol = new zemCodedChoice(this, wxID_ANY);
    // The codes 1 and 2 are what the block stores, not list positions: ASCII sits at position 0
    // but has code 1. The translated text can therefore change without touching saved setups.
    m_protocol->AppendCode(zemTranslate("ASCII"), 1);
    m_protocol->AppendCode(zemTranslate("RTU"), 2);
    grid->Add(m_protocol, 0, wxEXPAND);
    grid->Add(AddBaudRateLabel(), 0, label);
    // Creates the control, keeps it in the member for load and save, and places it in the grid,
    // all in one step.
    grid->Add(m_baudRate = AddBaudRateCombo(), 0, wxEXPAND);
    grid->Add(AddParityLabel(), 0, label);
    grid->Add(m_parity = AddParityCombo(), 0, wxEXPAND);
    grid->Add(AddStopBitsLabel(), 0, label);
    grid->Add(m_stopBits = AddStopBitsCombo(), 0, wxEXPAND);
    grid->Add(AddWordSizeLabel(), 0, label);
    grid->Add(m_wordSize = AddWordSizeCombo(), 0, wxEXPAND);
    auto* border = new wxBoxSizer(wxVERTICAL);
    border->Add(grid, 0, wxALL, 10);
    SetSizer(border);
}

void zemModbusSettingsPage::LoadSettings()
{
    // Without a block the fields stay as they are.
    if (!m_block)
        return;
    m_modbusId->SetValue(wxString::Format("%d", int(m_block->GetModbusId())));
    m_setupName->SetValue(m_block->GetSetupName());
    SelectComboValue(m_protocol, m_block->GetProtocol());
    SelectComboValue(m_baudRate, m_block->GetBaudRate());
    SelectComboValue(m_parity, m_block->GetParity());
    SelectComboValue(m_stopBits, m_block->GetStopBits());
    SelectComboValue(m_wordSize, m_block->GetWordSize());
}

void zemModbusSettingsPage::SaveSettings()
{
    if (!m_block || m_readOnly)
        return;
    // The id still held by the block goes in beside the text, so it is read before the setter
    // replaces it.
    m_block->SetModbusId(zemModbusIdToStore(m_modbusId->GetValue(), m_block->GetModbusId()));
    m_block->SetSetupName(m_setupName->GetValue());
    m_block->SetProtocol(uint8_t(GetComboValue(m_protocol)));
    // The baud rate is not narrowed to eight bits like its neighbours: a rate such as 9600 is far
    // above 255.
    m_block->SetBaudRate(GetComboValue(m_baudRate));
    m_block->SetParity(uint8_t(GetComboValue(m_parity)));
    m_block->SetStopBits(uint8_t(GetComboValue(m_stopBits)));
    m_block->SetWordSize(uint8_t(GetComboValue(m_wordSize)));
}

bool zemModbusSettingsPage::Validate()
{
    // Only the success of the parse matters here; the number is dropped and SaveSettings starts
    // again from the text.
    uint16_t id = 0;
    if (!zemParseModbusId(m_modbusId->GetValue(), id))
    {
        zemMessageBox(zemTranslate("Please enter a valid modbus id (0-255)"), wxMessageBoxCaptionStr, wxOK, this);
        return false;
    }
    // Reached only with a valid id, so the user sees one message at a time.
    if (m_setupName->GetValue().empty())
    {
        zemMessageBox(zemTranslate("Please enter a setup name!"), wxMessageBoxCaptionStr, wxOK, this);
        return false;
    }
    return true;
}

zemModbusSlavePage::zemModbusSlavePage(wxWindow* parent, zemFlowComputer* unit, zemModbusSlaveBlock* block)
    : zemAutoLayoutWnd(parent, wxID_ANY, wxDefaultPosition, wxSize(560, 360)), m_readOnly(HostIsReadOnly(parent))
{
    // Sized from the start: GTK refuses to lay a notebook out in no room.
    m_notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(560, 360));
    // The tabs are children of the notebook, which destroys them with itself; the pointers kept in
    // this class must not be deleted.
    m_settings = new zemModbusSettingsPage(m_notebook, unit, block, m_readOnly);
    m_addresses = new zemModbusListPage(m_notebook, unit, block, m_readOnly);
    m_notebook->AddPage(m_settings, zemTranslate("Settings"));
    m_notebook->AddPage(m_addresses, zemTranslate("Addresses"));
    // This order is the order of loading, saving and validating, and matches the tabs on screen.
    m_tabs = {m_settings, m_addresses};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_notebook, 1, wxEXPAND);
    SetSizer(sizer);
}

void zemModbusSlavePage::LoadSettings()
{
    for (zemValidatedPage* tab : m_tabs)
        tab->LoadSettings();
}

void zemModbusSlavePage::SaveSettings()
{
    // Stops the save for both tabs at once, whatever each tab checks for itself.
    if (m_readOnly)
        return;
    for (zemValidatedPage* tab : m_tabs)
        tab->SaveSettings();
}

bool zemModbusSlavePage::Validate()
{
    // The first tab that refuses ends the loop, so later tabs are not asked and show no message.
    for (zemValidatedPage* tab : m_tabs)
        if (!tab->Validate())
            return false;
    return true;
}

void zemModbusSlavePage::Register()
{
    // The lambda captures nothing and works from the block it is given. The page keeps that
    // block's address, so the block has to outlive it.
    zemModbusSlaveBlock::SetPageMaker([](wxWindow* parent, zemModbusSlaveBlock& block) -> zemValidatedPage* {
        zemSetupData* setup = block.GetSetupData();
        auto* unit = setup ? dynamic_cast<zemFlowComputer*>(setup->GetUnit()) : nullptr;
        return new zemModbusSlavePage(parent, unit, &block);
    });
}
