/*
 * Exercises what the creator hands out: a unit information record, a new unit, and beside them the
 * machine type. Records are built from a test channel whose live and open counts sit in a shared
 * state object, so a test can follow the copies of a channel after the channel itself is gone.
 * Objects obtained here are given back with Release, and a live count that returns to 0 shows that
 * the record and its clones kept nothing.
 */
#include <memory>

#include <gtest/gtest.h>

#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "unit/zemFlowComputerMachineType.h"
#include "zemUnitTestChannel.h"

namespace
{
struct InfoDeleter
{
    // unique_ptr would otherwise call delete; the record is given back through Release instead.
    void operator()(zemUnitInfo* p) const { p->Release(); }
};
using InfoPtr = std::unique_ptr<zemUnitInfo, InfoDeleter>;

class FlowComputerCreatorTest : public testing::Test
{
protected:
    InfoPtr Make(uint32_t version, uint32_t flag = 0)
    {
        // This channel dies on return, so whatever the record uses afterwards has to be its own
        // copy.
        zemUnitTestChannel own(state);
        return InfoPtr(creator.CreateUnitInfo(nullptr, nullptr, &own, zemVersionNumber(version), flag));
    }

    std::shared_ptr<zemUnitTestChannelState> state = std::make_shared<zemUnitTestChannelState>();
    zemFlowComputerCreator creator;
};
} // namespace

TEST_F(FlowComputerCreatorTest, UnitInfo_HandsOutIndependentClones)
{
    InfoPtr info = Make(0x00090000);
    EXPECT_EQ(1, state->live); // the caller's channel is gone, the record keeps its own copy

    zemComms* first = info->GetComms();
    zemComms* second = info->GetComms();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // The record's own channel plus the two clones handed out: 1 + 2 = 3.
    EXPECT_EQ(3, state->live);
    first->Release();
    ASSERT_TRUE(second->Open());
    uint8_t switches = 0xFF;
    EXPECT_TRUE(second->GetSecuritySwitches(&switches));
    second->Close();
    second->Release();

    InfoPtr copy(info->Clone());
    // The original goes before the copy is used, so the copy must work from a channel of its own.
    info.reset();
    zemComms* fromCopy = copy->GetComms();
    ASSERT_NE(nullptr, fromCopy);
    EXPECT_TRUE(fromCopy->Open());
    fromCopy->Close();
    fromCopy->Release();
    EXPECT_EQ(0, state->opened); // the held channels are never opened
    copy.reset();
    EXPECT_EQ(0, state->live);
}

TEST_F(FlowComputerCreatorTest, UnitInfo_DescriptionNamesVersionAndChannel)
{
    // Version bytes are printed from the highest down, so 0x01020304 reads 1.2.3.4. An empty
    // channel description leaves out the parentheses as well.
    struct Case
    {
        uint32_t version;
        const char* channel;
        const char* expected;
    } cases[] = {
        {0x00090000, "", "Version: 0.9.0.0"},
        {0x00090000, "IP 10.0.0.5:50000", "Version: 0.9.0.0 (IP 10.0.0.5:50000)"},
        {0x00000000, "", "Version: 0.0.0.0"},
        {0x01020304, "IP 127.0.0.1:50001", "Version: 1.2.3.4 (IP 127.0.0.1:50001)"},
    };
    for (const Case& c : cases)
    {
        state->description = c.channel;
        InfoPtr info = Make(c.version);
        EXPECT_EQ(c.expected, info->GetDescription()) << c.channel;
        EXPECT_EQ(c.version, info->GetVersion().GetValue());
    }
}

TEST_F(FlowComputerCreatorTest, UnitInfo_AvailableOnlyWithFlagZero)
{
    for (uint32_t flag : {0u, 1u, 17u, 0xFFFFFFFFu})
    {
        InfoPtr info = Make(0x00090000, flag);
        EXPECT_EQ(flag == 0, info->IsAvailable()) << flag;
        EXPECT_EQ(flag, info->GetFlag());
        InfoPtr copy(info->Clone());
        EXPECT_EQ(flag, copy->GetFlag());
    }
}

TEST_F(FlowComputerCreatorTest, UnitInfo_SetCommsKeepsACloneOfTheNewChannel)
{
    InfoPtr info = Make(0x00090000);
    EXPECT_EQ("FC unit", info->GetName());
    auto other = std::make_shared<zemUnitTestChannelState>();
    other->name = "Other unit";
    {
        zemUnitTestChannel replacement(other);
        info->SetComms(&replacement);
        // The local channel and the record's clone of it; the first ends with this block.
        EXPECT_EQ(2, other->live);
    }
    EXPECT_EQ(0, state->live); // the old channel is released
    EXPECT_EQ(1, other->live);
    EXPECT_EQ("Other unit", info->GetName());

    // Handing back one of its own clones must not leave it holding a released channel.
    zemComms* own = info->GetComms();
    info->SetComms(own);
    // The record cloned own before letting its earlier channel go, so after this release exactly
    // one channel is left.
    own->Release();
    EXPECT_EQ("Other unit", info->GetName());
    EXPECT_EQ(1, other->live);
}

TEST_F(FlowComputerCreatorTest, MachineType_KeepsTheCodeAsGiven)
{
    // Every byte has its top two bits set (0xC1 is 1100 0001), so a code that was masked on the
    // way in would not compare equal.
    zemMachineType* type = new zemFlowComputerMachineType("1 Stream Gas Ultrasonic", 0xC1C2C3C4C5C6C7C8ull);
    EXPECT_EQ(0xC1C2C3C4C5C6C7C8ull, type->GetCode());
    EXPECT_EQ("1 Stream Gas Ultrasonic", type->GetName());
    type->Release();
}

TEST_F(FlowComputerCreatorTest, CreateUnit_GivesAFreshOfflineFlowComputer)
{
    zemUnit* unit = creator.CreateUnit();
    auto* fc = dynamic_cast<zemFlowComputer*>(unit);
    ASSERT_NE(nullptr, fc);
    EXPECT_TRUE(unit->IsOffline());
    EXPECT_EQ(nullptr, unit->GetMachineType());
    EXPECT_EQ(nullptr, unit->GetUnitInfo());
    EXPECT_EQ(0u, fc->GetVersion().GetValue());
    zemUnit* second = creator.CreateUnit();
    // The first unit is still held, so a different address proves a new object and not reused
    // memory.
    EXPECT_NE(unit, second);
    second->Release();
    unit->Release();
}
