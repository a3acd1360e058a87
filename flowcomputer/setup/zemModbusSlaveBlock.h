#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "setup/zemBoardBlock.h"
#include "setup/zemModbusSlaveBase.h"

// "MBSL": a serial port of the unit working as a Modbus slave: line
// settings, Modbus id, setup name and the register map it serves.
class zemModbusSlaveBlock : public zemCommsBlock, public zemModbusSlaveBase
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
    uint32_t GetBaudRate() const { return m_baudRate; }
    void SetBaudRate(uint32_t rate) { m_baudRate = rate; }
    uint8_t GetParity() const { return m_parity; }
    void SetParity(uint8_t code) { m_parity = code; }
    uint8_t GetWordSize() const { return m_wordSize; }
    void SetWordSize(uint8_t code) { m_wordSize = code; }
    uint8_t GetStopBits() const { return m_stopBits; }
    void SetStopBits(uint8_t code) { m_stopBits = code; }
    // 1 ASCII, 2 RTU.
    uint8_t GetProtocol() const { return m_protocol; }
    void SetProtocol(uint8_t code) { m_protocol = code; }
    uint16_t GetModbusId() const { return m_modbusId; }
    void SetModbusId(uint16_t id) { m_modbusId = id; }

private:
    wxString m_setupName;
    uint32_t m_baudRate = 19200;
    uint8_t m_parity = 0;
    uint8_t m_wordSize = 1;
    uint8_t m_stopBits = 0;
    uint8_t m_protocol = 1;
    uint16_t m_modbusId = 1;
};
