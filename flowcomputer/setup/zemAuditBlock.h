#pragma once

#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"

class zemFCIdManager;

// The setup of one of the unit's own fixed logs: access levels and the ids
// the log records. The image carries the first IMAGE_IDS ids; the setup file
// all of them. The pages read and set the members directly.
class zemFixedLogBlock : public zemSetupBlock
{
public:
    static constexpr uint32_t IMAGE_IDS = 10;

    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    uint16_t m_readAccess = 100;
    uint16_t m_writeAccess = 0;
    std::vector<zemIdReference> m_ids;

protected:
    zemFixedLogBlock(zemSetupData* owner, bool hasMask) : zemSetupBlock(owner), m_hasMask(hasMask) {}
    virtual const char* GetChangeText() const = 0;
    virtual const char* GetReadFileDetail() const = 0;

    // Alarm classes the audit log records; the power log has none.
    uint32_t m_mask = 0;

private:
    zemFCIdManager* GetIdManager() const;

    const bool m_hasMask;
};

// "AUD ": the audit log.
class zemAuditBlock : public zemFixedLogBlock
{
public:
    enum MaskBits : uint32_t
    {
        MASK_FAULTS = 0x01,
        MASK_ACCOUNTABLE = 0x02,
        MASK_NON_ACCOUNTABLE = 0x04,
        MASK_WARNINGS = 0x08,
    };

    explicit zemAuditBlock(zemSetupData* owner) : zemFixedLogBlock(owner, true) {}

    uint32_t GetType() const override;
    wxString GetName() override;

    using zemFixedLogBlock::m_mask;

protected:
    const char* GetChangeText() const override { return "Audit log configuration changed."; }
    const char* GetReadFileDetail() const override { return "pFile->Switch returned -2 (zemAuditBlock::DoReadFile)"; }
};

// "POW ": the power log, the audit log's twin without the mask.
class zemPowerBlock : public zemFixedLogBlock
{
public:
    explicit zemPowerBlock(zemSetupData* owner) : zemFixedLogBlock(owner, false) {}

    uint32_t GetType() const override;
    wxString GetName() override;

protected:
    const char* GetChangeText() const override { return "Power log configuration changed."; }
    const char* GetReadFileDetail() const override { return "pFile->Switch returned -2 (zemPowerBlock::DoReadFile)"; }
};
