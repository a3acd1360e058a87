#pragma once

#include <cstdint>

#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetFieldBlock.h"
#include "setup/zemIpServiceOptions.h"
#include "setup/zemModbusFields.h"
#include "setup/zemModbusMasterBase.h"

// A Modbus TCP master on the port: polls one server with its master script.
// A port carries two of them.
class zemEthernetBlock::zemMbmaBlock : public zemFieldInnerBlock<zemEthernetBlock::zemMbmaBlock>,
                                       public zemModbusMasterBase,
                                       public zemIpServiceOptions
{
    friend struct zemSetupFieldAccess;

public:
    // The ten settings before the master part.
    static constexpr int FIXED_SIZE = 22;

    zemMbmaBlock(zemEthernetBlock* port, int instance);
    // The inner block's comparison and copy, not the master part's.
    using zemFieldInnerBlock::CopyFrom;
    using zemFieldInnerBlock::IsEqual;

    int GetSize() override;
    // Refused when the settings or the master part do not fit.
    bool DoRead() override;
    void Print(zemReport& report, int flag) override;
    wxString GetTypeName() override { return "MBMA"; }

    zemSetupData* GetSetupData() override;

    bool IsEnabled() const { return GetEnabledFlag() != 0; }
    void SetEnabled(bool enabled) { SetEnabledFlag(enabled ? 1 : 0); }
    // The stored byte itself, which a page shows and keeps as it is.
    uint8_t GetEnabledByte() const { return GetEnabledFlag(); }
    void SetEnabledByte(uint8_t enabled) { SetEnabledFlag(enabled); }
    uint8_t GetModbusId() const { return m_modbusId; }
    void SetModbusId(uint8_t id) { m_modbusId = id; }
    uint8_t GetTimeout() const { return m_timeout; }
    void SetTimeout(uint8_t seconds) { m_timeout = seconds; }
    uint8_t GetProtocol() const { return m_protocol; }
    void SetProtocol(uint8_t protocol) { m_protocol = protocol; }
    // Most significant byte first in dotted form.
    uint32_t GetServerAddress() const { return m_serverAddress; }
    void SetServerAddress(uint32_t address) { m_serverAddress = address; }
    uint16_t GetServerPort() const { return m_serverPort; }
    void SetServerPort(uint16_t port) { m_serverPort = port; }
    uint16_t GetSourcePort() const { return m_sourcePort; }
    void SetSourcePort(uint16_t port) { m_sourcePort = port; }

private:
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        EnabledFields(io, b);
        io.U8("ID", b.m_modbusId);
        io.U8("TIMEOUT", b.m_timeout);
        io.U8("PROTOCOL", b.m_protocol);
        io.U32("DESTADDR", b.m_serverAddress);
        io.U16("DESTPORT", b.m_serverPort);
        io.U16("SRCPORT", b.m_sourcePort);
        OptionsFields(io, b);
        zemFieldMasterPart master;
        master.setup = b.m_pPort ? b.m_pPort->GetSetupData() : nullptr;
        io.Field("_MASTER", zemFieldPart<zemModbusMasterBase>(b), master);
    }

    uint8_t m_modbusId;
    uint8_t m_timeout = 5;
    uint8_t m_protocol = 0;
    uint32_t m_serverAddress = 0;
    uint16_t m_serverPort;
    uint16_t m_sourcePort;
};
