#include "pages/hardware/zemEthernetModbusPanels.h"

#include <memory>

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
#include "setup/zemSetupData.h"
#include "ui/controls/zemIPAddressCtrl.h"

namespace
{
// The "Master" tab: the master-type tab of the serial master over the inner
// MBMA item, offering every type but the ultrasonic master. The type window
// edits a copy of the item in a port block of the tab's own: a read of the
// setup that replaces the port's block frees nothing it holds. A tab the user
// has not changed since it loaded shows what a new read brought; entries
// made before or after such a read are saved into the new item.
class zemEthernetModbusMasterMainPage : public zemAutoLayoutWnd, public zemEthernetModbusPanelPage
{
public:
    zemEthernetModbusMasterMainPage(wxWindow* parent, zemFlowComputer* unit, int index)
        : zemAutoLayoutWnd(parent), m_unit(unit), m_index(index)
    {
        SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    // The type window goes before the copy it edits.
    ~zemEthernetModbusMasterMainPage() override { DestroyChildren(); }
    void SetBlocks(zemEthernetBlock* port, zemEthernetBlock::zemEthernetInternalBlock* inner) override
    {
        // The setup's item until the next call: looked up before every use.
        m_target = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(inner);
        if (!m_target)
        {
            if (m_page)
                m_page->Destroy();
            m_page = nullptr;
            m_master = m_loaded = nullptr;
            m_copy.reset();
            m_loadedCopy.reset();
            return;
        }
        if (m_page)
        {
            FollowNewRead();
            return;
        }
        m_master = OwnItem(port, m_copy);
        m_loaded = OwnItem(port, m_loadedCopy);
        if (!m_master || !m_loaded)
            return;
        m_master->CopyFrom(m_target);
        m_page = new zemModbusMasterMainPage(this, m_unit, m_master, m_master->GetTypesWithoutUltrasonic());
        GetSizer()->Add(m_page, 1, wxEXPAND);
        // Loaded at once: the next save may come before any load, and a type
        // page saved unloaded has no type window and would clear the
        // master's parameters.
        m_page->LoadSettings();
        TakeLoaded();
        Layout();
    }
    void LoadSettings() override
    {
        if (!m_page || !m_target)
            return;
        m_master->CopyFrom(m_target);
        m_page->LoadSettings();
        TakeLoaded();
    }
    void SaveSettings() override
    {
        if (!m_page || !m_target)
            return;
        m_page->SaveSettings();
        // Only the master part: the Settings tab saves the rest of the item.
        zemModbusMasterBase& target = *m_target;
        target.CopyFrom(*m_master);
    }
    bool Validate() override { return !m_page || m_page->Validate(); }

private:
    // The inner item of a new port block of the tab's own, like the setup's.
    zemEthernetBlock::zemMbmaBlock* OwnItem(zemEthernetBlock* port, std::unique_ptr<zemEthernetBlock>& own)
    {
        zemSetupData* setup = port ? port->GetSetupData() : nullptr;
        own.reset(setup ? dynamic_cast<zemEthernetBlock*>(setup->CreateBlock(port->GetType())) : nullptr);
        return dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(own ? own->FindInnerBlock("MBMA", m_index) : nullptr);
    }
    // The master part alone, compared on a copy: comparing brings the
    // script up to date, which would change the setup's item.
    bool IsAsLoaded(zemEthernetBlock::zemMbmaBlock* item)
    {
        std::unique_ptr<zemEthernetBlock> scratch;
        zemModbusMasterBase* copy = OwnItem(m_copy.get(), scratch);
        if (!copy)
            return true;
        copy->CopyFrom(*item);
        return copy->IsEqual(*m_loaded);
    }
    // The setup's item changed under the tab: an unchanged tab shows it.
    void FollowNewRead()
    {
        if (IsAsLoaded(m_target))
            return;
        m_page->SaveSettings();
        const bool unchanged = IsAsLoaded(m_master);
        m_loaded->CopyFrom(m_target);
        if (!unchanged)
            return;
        m_master->CopyFrom(m_target);
        m_page->LoadSettings();
        TakeLoaded();
    }
    // The item as the loaded tab saves it: a save writes the parameters
    // in the type window's own kinds and order.
    void TakeLoaded()
    {
        m_page->SaveSettings();
        m_loaded->CopyFrom(m_master);
    }

    zemFlowComputer* m_unit;
    int m_index;
    std::unique_ptr<zemEthernetBlock> m_copy, m_loadedCopy;
    zemEthernetBlock::zemMbmaBlock* m_master = nullptr; // in m_copy
    zemEthernetBlock::zemMbmaBlock* m_loaded = nullptr; // in m_loadedCopy: the item as the tab loaded it
    zemEthernetBlock::zemMbmaBlock* m_target = nullptr; // the setup's, set before every use
    zemModbusMasterMainPage* m_page = nullptr;
};

wxWindow* MakeMasterTypeTab(wxWindow* notebook, zemFlowComputer* unit, int, int index)
{
    return new zemEthernetModbusMasterMainPage(notebook, unit, index);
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
    m_enable = new zemKeptCheckBox(this, wxID_ANY, wxString());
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
    m_enable->ShowStored(m_slave->GetEnabledByte());
    m_port->ChangeValue(wxString::Format("%d", int(m_slave->GetPort())));
    m_id->ChangeValue(wxString::Format("%d", int(m_slave->GetModbusId())));
    m_name->ChangeValue(m_slave->GetName());
}

void zemEthernetModbusSettingsPage::SaveSettings()
{
    if (!m_slave)
        return;
    m_slave->SetEnabledByte(uint8_t(m_enable->GetStored()));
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
    m_enable = new zemKeptCheckBox(this, wxID_ANY, wxString());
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
    m_enable->ShowStored(m_master->GetEnabledByte());
    m_timeout->ChangeValue(wxString::Format("%d", int(m_master->GetTimeout())));
    m_serverPort->ChangeValue(wxString::Format("%d", int(m_master->GetServerPort())));
    m_sourcePort->ChangeValue(wxString::Format("%d", int(m_master->GetSourcePort())));
    m_server->SetAddress(m_master->GetServerAddress());
}

void zemEthernetModbusMasterSettingsPage::SaveSettings()
{
    if (!m_master)
        return;
    m_master->SetEnabledByte(uint8_t(m_enable->GetStored()));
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
