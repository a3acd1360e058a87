#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "setup/zemFieldBlock.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupBlockHelpers.h"

// The "ACTD" block: one id report, a named list of ids whose active values
// the unit reports together. The UID identifies the report across setups.
class zemActiveDataReportBlock : public zemFieldBlock<zemActiveDataReportBlock>
{
    friend struct zemSetupFieldAccess;

public:
    // Every new block takes the next UID of one counter for the process.
    explicit zemActiveDataReportBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;

    // The "ID Report" page and the import edit the members directly. The ids
    // are held by number, as the unit holds them, and follow renumbered
    // custom ids.
    wxString setupName;
    uint32_t uid;
    std::vector<zemIdReference> ids;

    // Tests start the process-wide counter again.
    static void ResetUidCounter(uint32_t next = 0);

private:
    const char* GetClassName() const override { return "zemActiveDataReportBlock"; }
    // Ids the dictionary does not know are dropped.
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.OneLine();
        io.U32("UID", b.uid);
        io.Text("SETUPNAME", b.setupName);
        io.Field("ID", b.ids, zemFieldIdList(zemGetBlockIdManager(b)));
    }
};
