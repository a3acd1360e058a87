#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "setup/zemSetupBlock.h"

class zemFCIdManager;
class zemIdType;

// The "ACTD" block: one id report, a named list of ids whose active values
// the unit reports together. The UID identifies the report across setups.
class zemActiveDataReportBlock : public zemSetupBlock
{
public:
    // Every new block takes the next UID of one counter for the process.
    explicit zemActiveDataReportBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    // Ids the dictionary does not know are dropped.
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;

    // The "ID Report" page and the import edit the members directly. The ids
    // belong to the dictionary.
    wxString setupName;
    uint32_t uid;
    std::vector<zemIdType*> ids;

    // Tests start the process-wide counter again.
    static void ResetUidCounter(uint32_t next = 0);

private:
    zemFCIdManager* GetIdManager() const;
};
