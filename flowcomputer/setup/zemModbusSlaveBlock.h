#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "setup/zemBoardBlock.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemModbusFields.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSerialLineSettings.h"

// "MBSL": a serial port of the unit working as a Modbus slave: line
// settings, Modbus id, setup name and the register map it serves.
class zemModbusSlaveBlock : public zemFieldBlock<zemModbusSlaveBlock, zemCommsBlock>,
                            public zemModbusSlaveBase,
                            public zemSerialLineSettings
{
    friend struct zemSetupFieldAccess;

public:
    explicit zemModbusSlaveBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    // Nothing is read from a payload shorter than the settings; the records
    // stop where its bytes do, and a name that does not fit is not read.
    void DoRead() override;
    // Only the setup name, from the port number at that moment.
    void SetDefaults() override;
    // A record that cannot be read ends the section.
    void DoReadFile(zemFileIn& file) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    void SelectElement(int element) override;
    bool FollowListChange(const zemListChange& change) override
    {
        zemModbusSlaveBase::FollowListChange(change);
        return true;
    }
    // The slave page, made by the maker its floor installs; null without one.
    zemValidatedPage* CreatePage(wxWindow* parent) override;
    using PageMaker = std::function<zemValidatedPage*(wxWindow* parent, zemModbusSlaveBlock& block)>;
    // An empty maker removes it.
    static void SetPageMaker(PageMaker maker);
    void CopyFrom(zemCommsBlock* other) override;
    void Print(zemReport& report, int flag) override;
    wxString GetTitle() override;

    zemSetupData* GetSetupData() override { return zemSetupBlock::GetSetupData(); }
    uint8_t GetSlaveId() override { return uint8_t(m_modbusId); }

    wxString GetSetupName() const { return m_setupName; }
    void SetSetupName(const wxString& name) { m_setupName = name; }
    uint16_t GetModbusId() const { return m_modbusId; }
    void SetModbusId(uint16_t id) { m_modbusId = id; }

private:
    const char* GetClassName() const override { return "zemModbusSlaveBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U8("SOCKET", b.m_port);
        LineFields(io, b);
        io.U16("MODBUSID", b.m_modbusId);
        uint32_t count = uint32_t(b.m_records.size());
        io.U32(nullptr, count, zemField::IMAGE | zemField::UNCOMPARED);
        io.Field("MBREC", zemFieldPart<zemModbusSlaveBase>(b),
                 zemFieldSlaveRecords(count, const_cast<zemModbusSlaveBlock&>(b).GetIdManager(), false));
        io.Field("SETUPNAME", b.m_setupName, zemFieldFittingText());
    }

    wxString m_setupName;
    uint16_t m_modbusId = 1;
};
