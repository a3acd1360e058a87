#pragma once

#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupBlockHelpers.h"

// The setup of one of the unit's own fixed logs: access levels and the ids
// the log records. The image carries the first IMAGE_IDS ids; the setup file
// all of them. The pages read and set the members directly.
class zemFixedLogBlock : public zemFieldBlock<zemFixedLogBlock>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr uint32_t IMAGE_IDS = 10;

    // Only a log of the same tag is the same log.
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    uint16_t m_readAccess = 100;
    uint16_t m_writeAccess = 0;
    std::vector<zemIdReference> m_ids;

protected:
    zemFixedLogBlock(zemSetupData* owner, bool hasMask) : zemFieldBlock(owner), m_hasMask(hasMask) {}
    virtual const char* GetChangeText() const = 0;

    // Alarm classes the audit log records; the power log has none.
    uint32_t m_mask = 0;

private:
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        if (b.m_hasMask)
            io.U32("MASK", b.m_mask);
        // The unit's ids stay as read, even those this dictionary lacks.
        io.Field("ID", b.m_ids, zemFieldIdSlots(zemGetBlockIdManager(b), IMAGE_IDS, false));
        io.U16("READACCESS", b.m_readAccess);
        io.U16("WRITEACCESS", b.m_writeAccess);
    }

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
    const char* GetClassName() const override { return "zemAuditBlock"; }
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
    const char* GetClassName() const override { return "zemPowerBlock"; }
};
