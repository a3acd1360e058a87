#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "setup/zemBoardBlock.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemModbusFields.h"
#include "setup/zemModbusMasterBase.h"
#include "setup/zemSerialLineSettings.h"

// "MBMA": a serial port of the unit working as a Modbus master: line
// settings, one port option and the master description with its script.
class zemModbusMasterBlock : public zemFieldBlock<zemModbusMasterBlock, zemCommsBlock>,
                             public zemModbusMasterBase,
                             public zemSerialLineSettings
{
    friend struct zemSetupFieldAccess;

public:
    // Header and the settings before the master part.
    static constexpr uint32_t FIXED_SIZE = 26;

    explicit zemModbusMasterBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    // The block image and the master part share these names.
    using zemModbusMasterBase::ReadImage;
    using zemModbusMasterBase::WriteImage;
    using zemSetupBlock::ReadImage;
    using zemSetupBlock::WriteImage;
    // The block's comparison, not the master part's.
    using zemFieldBlock::IsEqual;

    uint32_t GetType() const override;
    // Says what did not fit.
    void DoRead() override;
    // A script with an empty run function; the settings keep their defaults.
    void SetDefaults() override;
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
    const char* GetClassName() const override { return "zemModbusMasterBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U8("SOCKET", b.m_port);
        io.U8("PORTOPTN", b.m_portOption);
        LineFields(io, b);
        zemFieldMasterPart master;
        master.setup = b.zemSetupBlock::GetSetupData();
        io.Field("_MASTER", zemFieldPart<zemModbusMasterBase>(b), master);
    }

    uint8_t m_portOption = 0;
};
