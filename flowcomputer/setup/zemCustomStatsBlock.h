#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemSetupBlockHelpers.h"

class zemFCIdManager;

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
    bool operator==(const zemCustomStatItem& o) const
    {
        return input == o.input && discard == o.discard && outputs == o.outputs;
    }

    zemIdReference input;
    uint8_t discard = NO_DISCARD;
    std::array<zemIdReference, OUTPUTS> outputs;
};

// "STAT": the custom statistics of the unit. The page reads and replaces the
// item list directly.
class zemCustomStatsBlock : public zemFieldBlock<zemCustomStatsBlock>
{
    friend struct zemSetupFieldAccess;

public:
    explicit zemCustomStatsBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    std::vector<zemCustomStatItem>& GetItems() { return m_items; }
    void SetItems(const std::vector<zemCustomStatItem>& items) { m_items = items; }

private:
    using Items = std::vector<zemCustomStatItem>;
    // The image holds a u32 count and the items; the file one key per item
    // with the input's name on its line and the discard rule and the 20
    // outputs' names after it. References the dictionary does not know are
    // empty; an item the file cuts short is not kept.
    struct ItemList : zemFieldKind<ItemList, Items>
    {
        explicit ItemList(zemFCIdManager* ids) : ids(ids) {}
        bool ReadImage(zemDataBlock& image, Items& v) const;
        void WriteImage(zemDataBlock& image, const Items& v) const;
        bool ReadFile(zemFileIn& file, Items& v) const;
        void WriteFile(const zemFieldLine& line, const Items& v) const;
        void StartFile(Items& v) const { v.clear(); }
        void EachId(Items& v, const zemEachId& each) const
        {
            for (zemCustomStatItem& item : v)
            {
                each(item.input);
                for (zemIdReference& output : item.outputs)
                    each(output);
            }
        }

        zemFCIdManager* ids;
    };

    const char* GetClassName() const override { return "zemCustomStatsBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.Field("NUM_ENTRIES", b.m_items, zemFieldCountHint<Items>(), zemField::FILE | zemField::UNCOMPARED);
        io.Field("VAR_STAT_ITEM", b.m_items, ItemList(zemGetBlockIdManager(b)));
    }

    Items m_items;
};
