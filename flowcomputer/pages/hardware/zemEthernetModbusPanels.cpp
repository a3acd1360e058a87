#include "pages/hardware/zemEthernetModbusPanels.h"

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "pages/hardware/zemModbusMasterPage.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemEthernetPortRules.h"
#include "ui/controls/zemIPAddressCtrl.h"

namespace
{
// The "Master" tab: the master-type tab of the serial master over the inner
// MBMA item, offering every type but the ultrasonic master.
class zemEthernetModbusMasterMainPage : public zemAutoLayoutWnd, public zemEthernetModbusPanelPage
{
public:
    zemEthernetModbusMasterMainPage(wxWindow* parent, zemFlowComputer* unit) : zemAutoLayoutWnd(parent), m_unit(unit)
    {
        SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    void SetBlocks(zemEthernetBlock*, zemEthernetBlock::zemEthernetInternalBlock* inner) override
    {
        auto* master = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(inner);
        if (master == m_master && (m_page || !master))
            return;
        // A new read of the setup brings a new item: its own type window.
        if (m_page)
            m_page->Destroy();
        m_page = nullptr;
        m_master = master;
        if (!master)
            return;
        m_page = new zemModbusMasterMainPage(this, m_unit, master, master->GetTypesWithoutUltrasonic());
        GetSizer()->Add(m_page, 1, wxEXPAND);
        // Loaded at once: a new read can replace the item while the panel is
        // shown, and the next save comes before any load; a type page saved
        // unloaded has no type window and would clear the master's parameters.
        m_page->LoadSettings();
        Layout();
    }
    void LoadSettings() override
    {
        if (m_page)
            m_page->LoadSettings();
    }
    void SaveSettings() override
    {
        if (m_page)
            m_page->SaveSettings();
    }
    bool Validate() override { return !m_page || m_page->Validate(); }

private:
    zemFlowComputer* m_unit;
    zemEthernetBlock::zemMbmaBlock* m_master = nullptr; // not owned
    zemModbusMasterMainPage* m_page = nullptr;
};

wxWindow* MakeMasterTypeTab(wxWindow* notebook, zemFlowComputer* unit, int, int)
{
    return new zemEthernetModbusMasterMainPage(notebook, unit);
}

zemEthernetTabMaker g_slaveListMaker = nullptr;
zemEthernetTabMaker g_masterTypeMaker = &MakeMasterTypeTab;
} // namespace

zemEthernetTabMaker zemSetEthernetSlaveListMaker(zemEthernetTabMaker maker)
{
    std::swap(g_slaveListMaker, maker);
    return maker;
}

zemEthernetTabMaker zemSetEthernetMasterTypeMaker(zemEthernetTabMaker maker)
{
    std::swap(g_masterTypeMaker, maker);
    return maker;
}

zemEthernetModbusPanelBase::zemEthernetModbusPanelBase(wxWindow* parent, const char* innerType, const char* secondTitle)
    : zemEthernetPanel(parent), m_innerType(innerType), m_secondTitle(secondTitle)
{
}

void zemEthernetModbusPanelBase::BuildTabs()
{
    m_notebook = new wxNotebook(this, wxID_ANY);
    auto add = [this](wxWindow* tab, const char* title) {
        auto* page = dynamic_cast<zemEthernetModbusPanelPage*>(tab);
        if (!page)
        {
            delete tab;
            return;
        }
        m_notebook->AddPage(tab, zemTranslate(title));
        m_pages.push_back(page);
    };
    add(MakeSettingsTab(m_notebook), "Settings");
    if (zemEthernetTabMaker maker = SecondTabMaker())
        add(maker(m_notebook, m_unit, m_port, m_index), m_secondTitle);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_notebook, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    m_built = true;
}

void zemEthernetModbusPanelBase::SetBlocks()
{
    // The setup's blocks are replaced when the unit's setup is read again
    // (after an upload too), so they are looked up before every use.
    zemEthernetBlock* port = PortBlock();
    zemEthernetBlock::zemEthernetInternalBlock* inner = port ? port->FindInnerBlock(m_innerType, m_index) : nullptr;
    for (zemEthernetModbusPanelPage* page : m_pages)
        page->SetBlocks(port, inner);
}

void zemEthernetModbusPanelBase::LoadSettings()
{
    if (!m_built)
        BuildTabs();
    SetBlocks();
    for (zemEthernetModbusPanelPage* page : m_pages)
        page->LoadSettings();
}

void zemEthernetModbusPanelBase::SaveSettings()
{
    SetBlocks();
    for (zemEthernetModbusPanelPage* page : m_pages)
        page->SaveSettings();
}

bool zemEthernetModbusPanelBase::Validate()
{
    SetBlocks();
    // A later tab is checked against what the earlier ones just stored.
    for (zemEthernetModbusPanelPage* page : m_pages)
    {
        if (!page->Validate())
            return false;
        page->SaveSettings();
    }
    return true;
}

wxWindow* zemEthernetModbusPanel::MakeSettingsTab(wxWindow* notebook)
{
    return new zemEthernetModbusSettingsPage(notebook);
}

zemEthernetTabMaker zemEthernetModbusPanel::SecondTabMaker() const
{
    return g_slaveListMaker;
}

wxWindow* zemEthernetModbusMasterPanel::MakeSettingsTab(wxWindow* notebook)
{
    return new zemEthernetModbusMasterSettingsPage(notebook);
}

zemEthernetTabMaker zemEthernetModbusMasterPanel::SecondTabMaker() const
{
    return g_masterTypeMaker;
}

zemEthernetModbusSettingsPage::zemEthernetModbusSettingsPage(wxWindow* parent) : zemAutoLayoutWnd(parent)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    m_enable = new wxCheckBox(this, wxID_ANY, wxString());
    m_port = new wxTextCtrl(this, wxID_ANY);
    m_id = new wxTextCtrl(this, wxID_ANY);
    m_name = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, -1));
    const std::pair<const char*, wxWindow*> rows[] = {
        {"Enable:", m_enable}, {"Port:", m_port}, {"Id:", m_id}, {"Name:", m_name}};
    for (const auto& row : rows)
    {
        grid->Add(zemEthernetLabel(this, row.first), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        grid->Add(row.second, 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 0, wxALL, 10);
    SetSizer(outer);
}

void zemEthernetModbusSettingsPage::SetBlocks(zemEthernetBlock*, zemEthernetBlock::zemEthernetInternalBlock* inner)
{
    m_slave = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(inner);
    Enable(m_slave != nullptr);
}

void zemEthernetModbusSettingsPage::LoadSettings()
{
    if (!m_slave)
        return;
    m_enable->SetValue(m_slave->IsEnabled());
    m_port->ChangeValue(wxString::Format("%d", int(m_slave->GetPort())));
    m_id->ChangeValue(wxString::Format("%d", int(m_slave->GetModbusId())));
    m_name->ChangeValue(m_slave->GetName());
}

void zemEthernetModbusSettingsPage::SaveSettings()
{
    if (!m_slave)
        return;
    m_slave->SetEnabled(m_enable->GetValue());
    m_slave->SetPort(uint16_t(zemStoredNumber(m_port->GetValue(), 0xFFFF, m_slave->GetPort())));
    m_slave->SetModbusId(uint8_t(zemStoredNumber(m_id->GetValue(), 0xFF, m_slave->GetModbusId())));
    m_slave->SetName(m_name->GetValue());
}

bool zemEthernetModbusSettingsPage::Validate()
{
    if (!m_slave)
        return true;
    int field = 0;
    const wxString message = zemCheckModbusTcpSlave(m_enable->GetValue(), m_port->GetValue(), m_id->GetValue(), &field);
    if (message.empty())
        return true;
    zemEthernetRefuse(this, message);
    wxTextCtrl* bad = field == 0 ? m_port : m_id;
    bad->SetFocus();
    bad->SelectAll();
    return false;
}

zemEthernetModbusMasterSettingsPage::zemEthernetModbusMasterSettingsPage(wxWindow* parent) : zemAutoLayoutWnd(parent)
{
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    m_enable = new wxCheckBox(this, wxID_ANY, wxString());
    m_timeout = new wxTextCtrl(this, wxID_ANY);
    m_serverPort = new wxTextCtrl(this, wxID_ANY);
    m_server = new zemIPAddressCtrl(this);
    m_sourcePort = new wxTextCtrl(this, wxID_ANY);
    const std::pair<const char*, wxWindow*> rows[] = {{"Enable:", m_enable},
                                                      {"Timeout:", m_timeout},
                                                      {"Port:", m_serverPort},
                                                      {"Server:", m_server},
                                                      {"Source Port:", m_sourcePort}};
    for (const auto& row : rows)
    {
        grid->Add(zemEthernetLabel(this, row.first), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        grid->Add(row.second, 0, wxALIGN_CENTER_VERTICAL);
        if (row.second == m_timeout)
            grid->Add(new wxStaticText(this, wxID_ANY, zemTranslate("seconds")), 0, wxALIGN_CENTER_VERTICAL);
        else
            grid->AddSpacer(0);
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 0, wxALL, 10);
    SetSizer(outer);
}

void zemEthernetModbusMasterSettingsPage::SetBlocks(zemEthernetBlock*,
                                                    zemEthernetBlock::zemEthernetInternalBlock* inner)
{
    m_master = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(inner);
    Enable(m_master != nullptr);
}

void zemEthernetModbusMasterSettingsPage::LoadSettings()
{
    if (!m_master)
        return;
    m_enable->SetValue(m_master->IsEnabled());
    m_timeout->ChangeValue(wxString::Format("%d", int(m_master->GetTimeout())));
    m_serverPort->ChangeValue(wxString::Format("%d", int(m_master->GetServerPort())));
    m_sourcePort->ChangeValue(wxString::Format("%d", int(m_master->GetSourcePort())));
    m_server->SetAddress(m_master->GetServerAddress());
}

void zemEthernetModbusMasterSettingsPage::SaveSettings()
{
    if (!m_master)
        return;
    m_master->SetEnabled(m_enable->GetValue());
    m_master->SetServerPort(uint16_t(zemStoredNumber(m_serverPort->GetValue(), 0xFFFF, m_master->GetServerPort())));
    m_master->SetSourcePort(uint16_t(zemStoredNumber(m_sourcePort->GetValue(), 0xFFFF, m_master->GetSourcePort())));
    m_master->SetTimeout(uint8_t(zemStoredNumber(m_timeout->GetValue(), 0xFF, m_master->GetTimeout())));
    // Saved before it is checked: a bad address keeps the stored one.
    if (m_server->Validate())
        m_master->SetServerAddress(m_server->GetAddress());
}

bool zemEthernetModbusMasterSettingsPage::Validate()
{
    if (!m_master)
        return true;
    int field = 0;
    const wxString message =
        zemCheckModbusTcpMaster(m_enable->GetValue(), m_serverPort->GetValue(), m_sourcePort->GetValue(),
                                m_timeout->GetValue(), m_server->Validate(), &field);
    if (message.empty())
        return true;
    zemEthernetRefuse(this, message);
    wxWindow* const fields[] = {m_serverPort, m_sourcePort, m_timeout, m_server};
    fields[field]->SetFocus();
    if (auto* text = dynamic_cast<wxTextCtrl*>(fields[field]))
        text->SelectAll();
    return false;
}
