#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"

// One statistic the unit computes: an input id, a rule for discarding
// samples, and the output ids of minimum, maximum, average and standard
// deviation over five periods. An empty reference means no output.
struct zemCustomStatItem
{
    static constexpr int PERIODS = 5;    // minute, 15 minutes, hourly, daily, variable
    static constexpr int STATISTICS = 4; // minimum, maximum, average, standard deviation
    static constexpr int OUTPUTS = PERIODS * STATISTICS;
    static constexpr uint32_t STORED_SIZE = 85;

    enum : uint8_t
    {
        NO_DISCARD = 0,
        DISCARD_IF_ZERO = 1,
        DISCARD_IF_ZERO_OR_LESS = 2,
    };

    static int OutputIndex(int period, int statistic) { return STATISTICS * period + statistic; }

    zemIdReference input;
    uint8_t discard = NO_DISCARD;
    std::array<zemIdReference, OUTPUTS> outputs;
};

// "STAT": the custom statistics of the unit. The page reads and replaces the
// item list directly.
class zemCustomStatsBlock : public zemSetupBlock
{
public:
    explicit zemCustomStatsBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    std::vector<zemCustomStatItem>& GetItems() { return m_items; }
    void SetItems(const std::vector<zemCustomStatItem>& items) { m_items = items; }

private:
    std::vector<zemCustomStatItem> m_items;
};
