/*
 * Registers a factory for the "ACTD" block during static initialisation and numbers blocks built
 * from an owner by a counter shared across the process.
 */
#include "setup/zemActiveDataReportBlock.h"

#include <atomic>

#include "common/zemCommon.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_ACTD = zemMakeTag("ACTD");

// The function-local static is set up on the first call, so the counter is ready even for a block
// built during static initialisation elsewhere.
std::atomic<uint32_t>& UidCounter()
{
    static std::atomic<uint32_t> counter{0};
    return counter;
}

zemSetupBlock* CreateReportBlock(zemSetupData* owner)
{
    return new zemActiveDataReportBlock(owner);
}

// Initialising this constant is what performs the registration; the comma expression only supplies
// its value.
[[maybe_unused]] const bool registered = (zemRegisterSetupBlock(TAG_ACTD, &CreateReportBlock), true);
} // namespace

zemActiveDataReportBlock::zemActiveDataReportBlock(zemSetupData* owner) : zemFieldBlock(owner), uid(UidCounter()++) {}

void zemActiveDataReportBlock::ResetUidCounter(uint32_t next)
{
    UidCounter() = next;
}

uint32_t zemActiveDataReportBlock::GetType() const
{
    return TAG_ACTD;
}

zemAuditRecordList zemActiveDataReportBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), wxString::Format(zemTranslate("Report \"%s\" changed."), setupName)))
        records.push_back(record);
    return records;
}
