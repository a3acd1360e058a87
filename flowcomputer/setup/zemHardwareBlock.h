#pragma once

#include "setup/zemGenericIO.h"
#include "setup/zemSetupBlock.h"

class zemFCIdManager;
class zemSetupUnit;

// The "HARD" block: the unit's output hardware description. Its size field
// counts one byte behind the description that is never written (it stays 0
// in the zero-filled image and lies inside the payload CRC).
class zemHardwareBlock : public zemSetupBlock
{
public:
    explicit zemHardwareBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    virtual zemHardwareStage* GetStage() { return &m_stage; }
    virtual zemSetupUnit* GetUnit();
    // Null without a unit or dictionary: id names then resolve to no id.
    virtual zemFCIdManager* GetIdManager();

private:
    zemHardwareStage m_stage;
};
