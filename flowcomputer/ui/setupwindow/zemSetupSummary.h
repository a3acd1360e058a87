#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "unit/zemSetupSize.h"

class zemFlowComputer;

// How full a unit's setup and log memory are, and a few counts of the
// setup's content. All sizes in bytes; 64-bit so that no sum wraps.
struct zemSetupUsage
{
    static constexpr uint64_t SETUP_CAPACITY = ZEM_SETUP_CAPACITY;

    uint64_t setupUsed = 0;
    uint64_t setupCapacity = SETUP_CAPACITY;
    uint64_t logUsed = 0;
    uint64_t logCapacity = 0;
    int blocks = 0;
    int maxBlocks = 0;
    int modbusConfigurations = 0;
    int logs = 0;
    int languages = 0;
};

// One log's bytes: (column bytes + 16) x records, nothing without columns.
uint64_t zemLogBytesNeeded(uint64_t columnBytes, uint64_t records);
// Whole allocation units; a unit of 0 (a unit that reported none) leaves
// the total as it is.
uint64_t zemRoundUpToUnits(uint64_t total, uint64_t unit);
// used / capacity x 100; 0 for a capacity of 0.
double zemUsagePercent(uint64_t used, uint64_t capacity);

// The figures of the unit's current setup: offline units use the fixed
// logging sizes, connected ones the sizes they reported at the setup read.
zemSetupUsage zemComputeSetupUsage(zemFlowComputer* unit);
// The detail rows (label translated, value) from top to bottom.
std::vector<std::pair<wxString, wxString>> zemSetupSummaryRows(const zemSetupUsage& usage);
