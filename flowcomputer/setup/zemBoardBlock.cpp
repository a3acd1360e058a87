/*
 * Keeps a protocol block's port number and finds or prints the protocol of a given port by
 * searching the setup's blocks.
 */
#include "setup/zemBoardBlock.h"

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"

void zemCommsBlock::SetPort(uint8_t port)
{
    m_port = port;
}

uint8_t zemCommsBlock::GetPort()
{
    return m_port;
}

zemCommsBlock* zemCommsBlock::FindForPort(const zemSetupData& setup, uint8_t port)
{
    // The tag loop is outermost, so a master wins over a slave wherever they stand in the setup.
    for (uint32_t tag : {zemMakeTag("MBMA"), zemMakeTag("MBSL")})
        for (zemSetupBlock* block : setup.FindBlocks({tag, ZEM_TAG_END}))
            if (zemCommsBlock* comms = dynamic_cast<zemCommsBlock*>(block))
                if (comms->GetPort() == port)
                    return comms;
    return nullptr;
}

void zemCommsBlock::PrintPort(const zemSetupData& setup, zemReport& report, uint8_t port, int flag)
{
    if (zemCommsBlock* comms = FindForPort(setup, port))
    {
        comms->Print(report, flag);
        return;
    }
    // Ports count from 0, so port 0 prints as "Port 1".
    report.AddText(wxString::Format(zemTranslate("Port %d: %s"), int(port) + 1, zemTranslate("Not Configured")));
}
