#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "setup/zemBoardBlock.h"
#include "setup/zemModbusMasterBase.h"
#include "setup/zemSerialLineSettings.h"

// "MBMA": a serial port of the unit working as a Modbus master: line
// settings, one port option and the master description with its script.
class zemModbusMasterBlock : public zemCommsBlock, public zemModbusMasterBase, public zemSerialLineSettings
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
    // The script must load on the unit.
    bool IsValid() override;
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

private:
    uint8_t m_portOption = 0;
};
