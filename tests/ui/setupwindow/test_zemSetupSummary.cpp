/*
 * Checks the figures behind the setup summary, from the plain helpers for rounding, log size,
 * percentage and byte text up to an offline unit whose usage is computed and turned into label and
 * value rows. The last test adds two logs and compares the rows by position, so their order is
 * part of what is checked.
 */
#include <gtest/gtest.h>

#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "unit/zemFlowComputer.h"

TEST(zemSetupSummary, Arithmetic_RoundsUpToWholeUnitsWithoutDividingByZeroOrWrapping)
{
    struct Case
    {
        uint64_t total, unit, expected;
    };
    // Totals go up to the next multiple of the unit: 67,585 needs two units of 67,584, which is
    // 135,168. In 32 bits the last total, 4,294,967,305, would be 9 and come out as a single unit.
    const Case cases[] = {
        {0, 67584, 0},
        {36000, 67584, 67584},
        {67584, 67584, 67584},
        {67585, 67584, 135168},
        {12345, 0, 12345}, // a unit that reported no block size
        // More than a u32 holds: used to wrap to a small figure.
        {uint64_t(0xFFFFFFFFu) + 10, 67584, (uint64_t(0xFFFFFFFFu) + 10 + 67583) / 67584 * 67584},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, zemRoundUpToUnits(c.total, c.unit)) << c.total << " / " << c.unit;

    // Each record takes 16 bytes beyond its columns: (20 + 16) x 1,000 = 36,000.
    EXPECT_EQ(36000u, zemLogBytesNeeded(20, 1000));
    EXPECT_EQ(0u, zemLogBytesNeeded(0, 5000)) << "a log without columns needs nothing";
    // 0xFFFFFFF0 + 16 is exactly 2^32, which would be 0 in 32 bits; the expected result is 2^34.
    EXPECT_EQ((uint64_t(0xFFFFFFF0u) + 16) * 4, zemLogBytesNeeded(0xFFFFFFF0u, 4));

    // A capacity of 0 gives 0 percent instead of a division by zero.
    EXPECT_DOUBLE_EQ(0.0, zemUsagePercent(10, 0));
    EXPECT_DOUBLE_EQ(50.0, zemUsagePercent(5, 10));
}

TEST(zemSetupSummary, FormatByteSize_BytesKilobytesMegabytes)
{
    // The limits are inclusive: 1,024 is still shown in bytes and 1,048,576 still in KB. One byte
    // more than 1,024 moves to KB with three decimals, 1,025 / 1,024 = 1.001.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 Bytes"},           {1024, "1024 Bytes"},    {1025, "1.001 KB"},      {67584, "66.000 KB"},
        {1048576, "1024.000 KB"}, {16700000, "15.926 MB"}, {14733312, "14.051 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, zemFormatByteSize(c.first)) << c.first;
}

TEST(zemSetupSummary, OfflineUnit_CountsLogsInAllocationUnitsAndGivesSixRowsInOrder)
{
    zemFlowComputer* unit = new zemFlowComputer();
    zemSetupData* setup = unit->GetSetupData();
    ASSERT_NE(nullptr, setup);

    zemSetupUsage empty = zemComputeSetupUsage(unit);
    EXPECT_EQ(0u, empty.logUsed);
    EXPECT_EQ(zemFlowComputer::OFFLINE_LOGGING_SIZE, empty.logCapacity);
    EXPECT_EQ("0 Bytes / 14.051 MB (0.00%)", zemSetupSummaryRows(empty)[0].second);

    // Two columns the dictionary does not hold count 4 bytes each:
    // (8 + 16) x 1000 = 24,000 bytes, one allocation unit.
    auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
    ASSERT_NE(nullptr, log);
    log->ids = {zemIdReference(0xFFF0, 0), zemIdReference(0xFFF1, 0)};
    log->numberOfRecords = 1000;
    ASSERT_TRUE(setup->AddBlock(log));
    auto* bare = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
    // Without columns its 99,999 records take no log memory, yet it counts as a configured log:
    // the memory used stays at one unit of 67,584 while the number of logs becomes 2.
    bare->numberOfRecords = 99999;
    ASSERT_TRUE(setup->AddBlock(bare));

    const zemSetupUsage usage = zemComputeSetupUsage(unit);
    EXPECT_EQ(67584u, usage.logUsed);
    EXPECT_EQ(2, usage.logs);
    EXPECT_EQ(setup->GetImageSize(), usage.setupUsed);

    const auto rows = zemSetupSummaryRows(usage);
    std::vector<wxString> labels;
    for (const auto& row : rows)
        labels.push_back(row.first);
    EXPECT_EQ((std::vector<wxString>{
                  "Amount of log memory used:", "Amount of setup memory used:", "Number of custom languages:",
                  "Number of logs configured:", "Number of modbus configurations:", "Number of blocks used:"}),
              labels);
    EXPECT_EQ("66.000 KB / 14.051 MB (0.46%)", rows[0].second);
    EXPECT_EQ("2", rows[3].second);
    // The count is read from the setup, so the check holds whatever blocks a new setup starts
    // with.
    EXPECT_EQ(wxString::Format("%d / 200", setup->CountBlocks()), rows[5].second);
    unit->Release();
}
