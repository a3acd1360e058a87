#include "pages/hardware/zemEthernetModbusListPage.h"

#include "pages/hardware/zemModbusList.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemEthernetPortRules.h"
#include "unit/zemFlowComputer.h"

// Never read-only itself: the port page disables its panel and stores
// nothing while it is read-only, and may be made writable again later.
zemEthernetModbusListPage::zemEthernetModbusListPage(wxWindow* parent, zemFlowComputer* unit, int port, int setupIndex)
    : zemModbusListPage(parent, unit, nullptr, false), m_unit(unit), m_port(port), m_setupIndex(setupIndex)
{
}

wxWindow* zemEthernetModbusListPage::Make(wxWindow* notebook, zemFlowComputer* unit, int port, int setupIndex)
{
    return new zemEthernetModbusListPage(notebook, unit, port, setupIndex);
}

zemEthernetBlock::zemMbslBlock* zemEthernetModbusListPage::Slave()
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    zemEthernetBlock* port = setup ? zemExistingEthernetPort(*setup, uint8_t(m_port)) : nullptr;
    return port ? dynamic_cast<zemEthernetBlock::zemMbslBlock*>(port->FindInnerBlock("MBSL", m_setupIndex)) : nullptr;
}

zemModbusSlaveBase* zemEthernetModbusListPage::Map()
{
    return Slave();
}

void zemEthernetModbusListPage::SetBlocks(zemEthernetBlock*, zemEthernetBlock::zemEthernetInternalBlock* inner)
{
    Enable(dynamic_cast<zemEthernetBlock::zemMbslBlock*>(inner) != nullptr);
}

void zemEthernetModbusListPage::LoadSettings()
{
    if (Slave())
        zemModbusListPage::LoadSettings();
    else
        GetList()->SetEntries({});
}

void zemEthernetModbusListPage::SaveSettings()
{
    zemModbusListPage::SaveSettings();
}

bool zemEthernetModbusListPage::Validate()
{
    // The stored flag: the panel saves the Settings tab before this check.
    zemEthernetBlock::zemMbslBlock* slave = Slave();
    if (!slave || !slave->IsEnabled())
        return true;
    return zemModbusListPage::Validate();
}
