/*
 * Answers questions about a found unit from values set at construction and a channel clone, which
 * SetComms can replace. The channel may be null throughout: the name is then empty, the
 * description shows just the version, and GetComms returns null.
 */
#include "unit/zemFlowComputerUnitInfo.h"

#include "common/plugin/zemComms.h"
#include "common/zemCommon.h"

zemFlowComputerUnitInfo::zemFlowComputerUnitInfo(zemConnectionMethod* method, zemUnitType* unitType, zemComms* comms,
                                                 zemVersionNumber firmware, uint32_t flag)
    : m_method(method), m_unitType(unitType), m_comms(comms ? comms->Clone() : nullptr), m_version(firmware),
      m_flag(flag)
{
}

zemFlowComputerUnitInfo::~zemFlowComputerUnitInfo()
{
    if (m_comms)
        m_comms->Release();
}

void zemFlowComputerUnitInfo::Release()
{
    // The object must come from new, as in Clone, and is gone after this call.
    delete this;
}

zemUnitInfo* zemFlowComputerUnitInfo::Clone()
{
    // The constructor clones m_comms again, so the two objects can be released in either order.
    return new zemFlowComputerUnitInfo(m_method, m_unitType, m_comms, m_version, m_flag);
}

wxString zemFlowComputerUnitInfo::GetName()
{
    return m_comms ? m_comms->GetName() : wxString();
}

wxString zemFlowComputerUnitInfo::GetDescription()
{
    const wxString desc = m_comms ? m_comms->GetDescription() : wxString();
    const wxString version = m_version.Format(false);
    // An empty description drops the brackets too, rather than leaving "()" after the version.
    if (desc.empty())
        return wxString::Format(zemTranslate("Version: %s"), version);
    return wxString::Format(zemTranslate("Version: %s (%s)"), version, desc);
}

zemComms* zemFlowComputerUnitInfo::GetComms()
{
    return m_comms ? m_comms->Clone() : nullptr;
}

void zemFlowComputerUnitInfo::SetComms(zemComms* comms)
{
    // Clone first: comms may be a clone of the held channel itself.
    zemComms* copy = comms ? comms->Clone() : nullptr;
    if (m_comms)
        m_comms->Release();
    m_comms = copy;
}
