#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "setup/zemBoardBlock.h"
#include "setup/zemModbusMasterBase.h"

// "MBMA": a serial port of the unit working as a Modbus master: line
// settings, one port option and the master description with its script.
class zemModbusMasterBlock : public zemCommsBlock, public zemModbusMasterBase
{
public:
    // Header and the settings before the master part.
    static constexpr uint32_t FIXED_SIZE = 26;

    explicit zemModbusMasterBlock(zemSetupData* owner) : zemCommsBlock(owner) {}

    // The block image and the master part share these names.
    using zemModbusMasterBase::ReadImage;
    using zemModbusMasterBase::WriteImage;
    using zemSetupBlock::ReadImage;
    using zemSetupBlock::WriteImage;

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    // A script with an empty run function; the settings keep their defaults.
    void SetDefaults() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    void SelectElement(int) override {}
    // The master page, made by the maker its floor installs; null without one.
    zemValidatedPage* CreatePage(wxWindow* parent) override;
    using PageMaker = std::function<zemValidatedPage*(wxWindow* parent, zemModbusMasterBlock& block)>;
    // An empty maker removes it.
    static void SetPageMaker(PageMaker maker);
    void CopyFrom(zemCommsBlock* other) override;
    void Print(zemReport& report, int flag) override;
    wxString GetTitle() override;

    zemSetupData* GetSetupData() override { return zemSetupBlock::GetSetupData(); }

    // On port 0: not 0 when the meter's RS485 control is enabled.
    uint8_t GetPortOption() const { return m_portOption; }
    void SetPortOption(uint8_t option) { m_portOption = option; }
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

private:
    uint8_t m_portOption = 0;
    uint32_t m_baudRate = 19200;
    uint8_t m_parity = 0;
    uint8_t m_wordSize = 1;
    uint8_t m_stopBits = 0;
    uint8_t m_protocol = 1;
};
