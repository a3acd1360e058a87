#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "setup/zemBoardBlock.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSerialLineSettings.h"

// "MBSL": a serial port of the unit working as a Modbus slave: line
// settings, Modbus id, setup name and the register map it serves.
class zemModbusSlaveBlock : public zemCommsBlock, public zemModbusSlaveBase, public zemSerialLineSettings
{
public:
    // Header, settings, record count and an empty name.
    static constexpr uint32_t FIXED_SIZE = 35;

    explicit zemModbusSlaveBlock(zemSetupData* owner) : zemCommsBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    // Only the setup name, from the port number at that moment.
    void SetDefaults() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    void SelectElement(int element) override;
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
    wxString m_setupName;
    uint16_t m_modbusId = 1;
};
