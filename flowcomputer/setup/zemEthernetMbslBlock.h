#pragma once

#include <cstdint>

#include <wx/string.h>

#include "setup/zemEthernetBlock.h"
#include "setup/zemIpServiceOptions.h"
#include "setup/zemModbusSlaveBase.h"

// A Modbus TCP slave on the port: listens on a TCP port under a Modbus id and
// serves the values of its register map. A port carries four of them.
class zemEthernetBlock::zemMbslBlock : public zemEthernetBlock::zemEthernetInternalBlock,
                                       public zemModbusSlaveBase,
                                       public zemIpServiceOptions
{
public:
    // Settings and record count before the name.
    static constexpr int FIXED_SIZE = 18;

    zemMbslBlock(zemEthernetBlock* port, int instance);

    int GetSize() override;
    bool DoRead() override;
    void DoWrite() override;
    bool DoReadFile(zemFileIn& file) override;
    void DoWriteFile(zemFileOut& file) override;
    bool IsEqual(zemEthernetInternalBlock* other) override;
    void CopyFrom(zemEthernetInternalBlock* other) override;
    void Print(zemReport& report, int flag) override;
    wxString GetTypeName() override { return "MBSL"; }

    zemSetupData* GetSetupData() override;
    uint8_t GetSlaveId() override { return m_modbusId; }

    bool IsEnabled() const { return GetEnabledFlag() != 0; }
    void SetEnabled(bool enabled) { SetEnabledFlag(enabled ? 1 : 0); }
    uint16_t GetPort() const { return m_tcpPort; }
    void SetPort(uint16_t port) { m_tcpPort = port; }
    uint8_t GetModbusId() const { return m_modbusId; }
    void SetModbusId(uint8_t id) { m_modbusId = id; }
    wxString GetName() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }

private:
    uint16_t m_tcpPort;
    uint8_t m_modbusId = 255;
    wxString m_name;
};
