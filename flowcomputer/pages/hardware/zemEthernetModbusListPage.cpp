#include "pages/hardware/zemEthernetModbusListPage.h"

#include "pages/hardware/zemModbusList.h"
#include "setup/zemEthernetMbslBlock.h"

// Never read-only itself: the port page disables its panel and stores
// nothing while it is read-only, and may be made writable again later.
zemEthernetModbusListPage::zemEthernetModbusListPage(wxWindow* parent, zemFlowComputer* unit)
    : zemModbusListPage(parent, unit, nullptr, false)
{
}

wxWindow* zemEthernetModbusListPage::Make(wxWindow* notebook, zemFlowComputer* unit, int, int)
{
    return new zemEthernetModbusListPage(notebook, unit);
}

void zemEthernetModbusListPage::SetBlocks(zemEthernetBlock*, zemEthernetBlock::zemEthernetInternalBlock* inner)
{
    // A new read of the setup brings new items: the old one is never used again.
    m_slave = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(inner);
    SetMap(m_slave);
    Enable(m_slave != nullptr);
}

void zemEthernetModbusListPage::LoadSettings()
{
    if (m_slave)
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
    if (!m_slave || !m_slave->IsEnabled())
        return true;
    return zemModbusListPage::Validate();
}
