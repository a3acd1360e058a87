#pragma once

#include <cstdint>

#include <wx/string.h>

#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetFieldBlock.h"
#include "setup/zemIpServiceOptions.h"
#include "setup/zemModbusFields.h"
#include "setup/zemModbusSlaveBase.h"

// A Modbus TCP slave on the port: listens on a TCP port under a Modbus id and
// serves the values of its register map. A port carries four of them.
class zemEthernetBlock::zemMbslBlock : public zemFieldInnerBlock<zemEthernetBlock::zemMbslBlock>,
                                       public zemModbusSlaveBase,
                                       public zemIpServiceOptions
{
    friend struct zemSetupFieldAccess;

public:
    // Settings and record count before the name.
    static constexpr int FIXED_SIZE = 18;

    zemMbslBlock(zemEthernetBlock* port, int instance);

    int GetSize() override;
    // Refused when the settings, the name or the records do not fit.
    bool DoRead() override;
    void Print(zemReport& report, int flag) override;
    wxString GetTypeName() override { return "MBSL"; }

    zemSetupData* GetSetupData() override;
    uint8_t GetSlaveId() override { return m_modbusId; }

    bool IsEnabled() const { return GetEnabledFlag() != 0; }
    void SetEnabled(bool enabled) { SetEnabledFlag(enabled ? 1 : 0); }
    // The stored byte itself, which a page shows and keeps as it is.
    uint8_t GetEnabledByte() const { return GetEnabledFlag(); }
    void SetEnabledByte(uint8_t enabled) { SetEnabledFlag(enabled); }
    uint16_t GetPort() const { return m_tcpPort; }
    void SetPort(uint16_t port) { m_tcpPort = port; }
    uint8_t GetModbusId() const { return m_modbusId; }
    void SetModbusId(uint8_t id) { m_modbusId = id; }
    wxString GetName() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }

private:
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        EnabledFields(io, b);
        io.U16("PORT", b.m_tcpPort);
        io.U8("ID", b.m_modbusId);
        OptionsFields(io, b);
        // The record count stands before the name in the image.
        uint32_t count = uint32_t(b.m_records.size());
        io.U32(nullptr, count, zemField::IMAGE | zemField::UNCOMPARED);
        io.Field("NAME", b.m_name, zemFieldFittingText());
        io.Field("MBREC", zemFieldPart<zemModbusSlaveBase>(b),
                 zemFieldSlaveRecords(count, const_cast<zemMbslBlock&>(b).GetIdManager(), true));
    }

    uint16_t m_tcpPort;
    uint8_t m_modbusId = 255;
    wxString m_name;
};
