#pragma once

#include <cstdint>
#include <map>

#include "setup/zemSetupBlock.h"

// The "SECU" block: per setup page, the access level that applies when the
// unit's security switches call for it. A page without an entry is editable.
class zemWindowsSecuityBlock : public zemSetupBlock
{
public:
    enum Access : uint32_t
    {
        ACCESS_EDITABLE = 0,
        ACCESS_READ_ONLY = 1,
        ACCESS_HIDDEN = 2,
    };

    explicit zemWindowsSecuityBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    // A page without an entry has level 0: entries of 0 are left out.
    void WriteComparable(zemFileOut& file) override;
    bool SaysNothing() override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;

    // Any level is stored and sent unchanged.
    void SetPageAccess(uint32_t pageId, uint32_t level) { m_access[pageId] = level; }
    uint32_t GetPageAccess(uint32_t pageId) const;

private:
    // Ordered, so files and images come out the same every time.
    std::map<uint32_t, uint32_t> m_access;
};
