#pragma once

#include <cstdint>

#include "common/plugin/zemUnitInterfaces.h"

// One flow computer found on one connection. It holds its own clone of the
// channel, never opens it, and hands out a fresh clone to every caller.
class zemFlowComputerUnitInfo : public zemUnitInfo
{
public:
    // Keeps a clone of comms; the caller keeps comms.
    zemFlowComputerUnitInfo(zemConnectionMethod* method, zemUnitType* unitType, zemComms* comms,
                            zemVersionNumber firmware, uint32_t flag);
    ~zemFlowComputerUnitInfo() override;
    zemFlowComputerUnitInfo(const zemFlowComputerUnitInfo&) = delete;
    zemFlowComputerUnitInfo& operator=(const zemFlowComputerUnitInfo&) = delete;

    void Release() override;
    zemUnitInfo* Clone() override;
    zemConnectionMethod* GetConnectionMethod() override { return m_method; }
    zemUnitType* GetUnitType() override { return m_unitType; }
    wxString GetName() override;
    wxString GetDescription() override;
    zemVersionNumber GetVersion() override { return m_version; }
    zemComms* GetComms() override;
    bool IsAvailable() override { return m_flag == 0; }
    uint32_t GetFlag() override { return m_flag; }
    void SetComms(zemComms* comms) override;

private:
    zemConnectionMethod* m_method; // the host's
    zemUnitType* m_unitType;       // the host's
    zemComms* m_comms;             // owned clone, never opened
    zemVersionNumber m_version;
    uint32_t m_flag;
};
