/*
 * Measures how much of a unit's setup and log memory is in use and lays the figures out as text
 * rows. zemComputeSetupUsage gathers the numbers from the unit and its setup, using the two size
 * helpers for the log memory; zemSetupSummaryRows only formats what it is given. The unit must not
 * be null, but it may lack a setup.
 */
#include "ui/setupwindow/zemSetupSummary.h"

#include "common/zemCommon.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "unit/zemFlowComputer.h"

uint64_t zemLogBytesNeeded(uint64_t columnBytes, uint64_t records)
{
    // With 8 column bytes and 100 records this is (8 + 16) * 100 = 2400.
    return columnBytes == 0 ? 0 : (columnBytes + 16) * records;
}

uint64_t zemRoundUpToUnits(uint64_t total, uint64_t unit)
{
    if (unit == 0)
        return total;
    // For 1000 bytes in units of 512, 1000 / 512 is 1 and the remainder adds one more, giving 2 *
    // 512 = 1024. An exact multiple stays as it is.
    return (total / unit + (total % unit != 0)) * unit;
}

double zemUsagePercent(uint64_t used, uint64_t capacity)
{
    return capacity == 0 ? 0.0 : double(used) / double(capacity) * 100.0;
}

zemSetupUsage zemComputeSetupUsage(zemFlowComputer* unit)
{
    zemSetupUsage usage;
    const bool offline = unit->IsOffline();
    usage.logCapacity = offline ? zemFlowComputer::OFFLINE_LOGGING_SIZE : unit->GetLoggingSize();
    const uint64_t allocation = offline ? zemFlowComputer::OFFLINE_LOGGING_BLOCK_SIZE : unit->GetLoggingBlockSize();
    zemSetupData* setup = unit->GetSetupData();
    // Without a setup the log capacity is already filled in and the used sizes and counts stay 0.
    if (!setup)
        return usage;
    usage.setupUsed = setup->GetImageSize();
    usage.blocks = setup->CountBlocks();
    usage.maxBlocks = setup->GetMaxBlocks();
    usage.modbusConfigurations = (int)setup->FindBlocks({zemMakeTag("MBSL")}).size();
    usage.languages = (int)setup->FindBlocks({zemMakeTag("LANG")}).size();

    uint64_t total = 0;
    zemFCIdManager* dictionary = unit->GetIdManager();
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
    {
        // Counted before the checks below, so a log whose size cannot be worked out still appears
        // in the number of logs.
        ++usage.logs;
        auto* log = dynamic_cast<zemLogBlock*>(block);
        if (!log || !dictionary)
            continue;
        // An unknown reference resolves to the none id and counts its size.
        uint64_t columns = 0;
        for (const zemIdReference& ref : log->ids)
        {
            zemIdType* id = ref.GetId(*dictionary);
            if (!id)
                id = dictionary->GetNoneId();
            if (id)
                columns += id->GetSize();
        }
        total += zemLogBytesNeeded(columns, log->numberOfRecords);
    }
    // Rounded once over the sum, not per log: two logs of 100 bytes with units of 512 take 512,
    // not 1024.
    usage.logUsed = zemRoundUpToUnits(total, allocation);
    return usage;
}

std::vector<std::pair<wxString, wxString>> zemSetupSummaryRows(const zemSetupUsage& usage)
{
    // Used by both memory rows; 512 of 2048 bytes ends in (25.00%).
    auto memory = [](uint64_t used, uint64_t capacity) {
        return wxString::Format("%s / %s (%2.2f%%)", zemFormatByteSize(used), zemFormatByteSize(capacity),
                                zemUsagePercent(used, capacity));
    };
    return {
        {zemTranslate("Amount of log memory used:"), memory(usage.logUsed, usage.logCapacity)},
        {zemTranslate("Amount of setup memory used:"), memory(usage.setupUsed, usage.setupCapacity)},
        {zemTranslate("Number of custom languages:"), wxString::Format("%d", usage.languages)},
        {zemTranslate("Number of logs configured:"), wxString::Format("%d", usage.logs)},
        {zemTranslate("Number of modbus configurations:"), wxString::Format("%d", usage.modbusConfigurations)},
        {zemTranslate("Number of blocks used:"), wxString::Format("%d / %d", usage.blocks, usage.maxBlocks)},
    };
}
