#include "zemSetupTransferFixture.h"

#include <functional>
#include <iostream>

#include "zemAllocationWatch.h"
#include "zemSimHostilePeer.h"

// Read Setup (the road of Connect as well) and Upload against a unit that
// answers busy for ever, not at all or a byte at a time: the user's Abort ends
// each within a second, the edits stay, and a setup size the unit only claims
// is never reserved.

namespace
{
using Way = zemSimHostilePeer::Way;

constexpr auto Name = &zemSimHostilePeer::Name;
} // namespace

// Real time: a cancel is measured as the user sees it.
class zemHostileSetupTransferTest : public zemSetupTransferTest
{
public:
    void SetUp() override
    {
        zemSetupTransferTest::SetUp();
        zemSetClock(nullptr);
    }
};

TEST_F(zemHostileSetupTransferTest, ReadSetup_CancelEndsItWithinASecond)
{
    // Regression: the status polls of the read ignored the cancel, so a unit
    // busy for ever with a moving progress word held the read without end.
    ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
    const uint32_t before = Block(fc, 0)->value;
    // From the first request on (the security switches), and from the
    // system information on.
    for (const Way way : {Way::BusyForever, Way::FrozenBusy, Way::Silent, Way::OneByteAtATime})
        for (const int skip : {0, 1})
        {
            SCOPED_TRACE(std::string(Name(way)) + (skip ? " after the switches" : ""));
            unit.ClearFaults();
            fc.cache.DropImage();
            zemSimHostilePeer::Turn(unit, sim, way, skip);
            // Once the peer holds the read.
            const size_t taken = unit.FaultsTaken();
            host.cancelWhen = [this, taken] { return unit.FaultsTaken() > taken; };
            EXPECT_FALSE(zemReadSetupFromUnit(&fc));
            EXPECT_FALSE(host.cancelWhenMissed);
            EXPECT_GE(host.cancelledToEndMs, 0) << host.Dump();
            EXPECT_LT(host.cancelledToEndMs, 1000);
            EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
            std::cout << "[ measured ] Read Setup, " << Name(way) << (skip ? " after the switches" : "")
                      << ", cancel: " << host.cancelledToEndMs << " ms\n";
            ASSERT_NE(nullptr, Block(fc, 0));
            EXPECT_EQ(before, Block(fc, 0)->value);
        }
    // The unit comes back: the next read works.
    unit.ClearFaults();
    host.cancelWhen = nullptr;
    EXPECT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
}

TEST_F(zemHostileSetupTransferTest, Upload_CancelEndsItWithinASecondAndKeepsTheEdit)
{
    // Regression: the upload's own waits slept through the user's cancel, and
    // its opening (channel and security switches) ran before its progress
    // window, out of the Abort's reach, 10 s a silent exchange.
    struct Case
    {
        const char* name;
        std::function<void()> turn;
    } cases[] = {
        {"silent from the switches on", [this] { zemSimHostilePeer::Turn(unit, sim, Way::Silent); }},
        {"one byte at a time from the switches on",
         [this] { zemSimHostilePeer::Turn(unit, sim, Way::OneByteAtATime); }},
        {"busy for ever", [this] { zemSimHostilePeer::Turn(unit, sim, Way::BusyForever); }},
        {"silent", [this] { zemSimHostilePeer::Turn(unit, sim, Way::Silent, 1); }},
        {"one byte at a time", [this] { zemSimHostilePeer::Turn(unit, sim, Way::OneByteAtATime, 1); }},
        {"store never ends", [this] { sim.writeNeverEnds = true; }},
        {"activation never ends", [this] { sim.activationNeverEnds = true; }},
    };
    // A new value each case: a store held back may still have written the
    // one before into the unit, and an upload of no change activates nothing.
    uint32_t edit = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
        Block(fc, 0)->value = ++edit;
        c.turn();
        // Once the peer holds the upload: a fault of its way, or a store or
        // activation kept pending.
        const size_t taken = unit.FaultsTaken(), held = sim.heldByNeverEnding;
        host.cancelWhen = [this, taken, held] { return unit.FaultsTaken() > taken || sim.heldByNeverEnding > held; };
        const size_t seen = boxes.Boxes().size();
        EXPECT_FALSE(zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), {}));
        EXPECT_FALSE(host.cancelWhenMissed);
        EXPECT_GE(host.cancelledToEndMs, 0) << host.Dump();
        EXPECT_LT(host.cancelledToEndMs, 1000) << host.Dump();
        EXPECT_EQ(seen, boxes.Boxes().size()) << "nothing is shown after the user's cancel";
        std::cout << "[ measured ] Upload, " << c.name << ", cancel: " << host.cancelledToEndMs << " ms\n";
        ASSERT_NE(nullptr, Block(fc, 0));
        EXPECT_EQ(edit, Block(fc, 0)->value) << "the edit is kept";
        unit.ClearFaults();
        sim.writeNeverEnds = false;
        sim.activationNeverEnds = false;
        host.cancelWhen = nullptr;
    }
}

TEST_F(zemHostileSetupTransferTest, ReadSetup_AClaimOfAlmost4GiBIsRefusedBeforeTheImageIsRead)
{
    // Regression: the whole image was reserved at the size the unit named (up
    // to 4 GiB) before a byte of it came, and copied again into the cache;
    // then, grown only with the bytes that came, it was read for as long as
    // the unit sent. No unit holds such a setup: the header refuses it.
    ZEM_REQUIRE_ALLOCATION_WATCH();
    zemSimHostilePeer::Turn(unit, sim, Way::HugeSetup);
    unit.SetRecording(false);
    const size_t copies = unit.Arrived("Mr");
    bool read = true;
    const size_t peak = zemAllocationWatch::Peak([&] { read = zemReadSetupFromUnit(&fc); });
    EXPECT_FALSE(read);
    EXPECT_EQ("Unit not setup, or configuration is corrupt!", host.error) << host.Dump();
    EXPECT_EQ(0, host.Count("Aborted!"));
    EXPECT_EQ(1u, unit.Arrived("Mr") - copies) << "the header alone was read";
    EXPECT_LE(peak, zemAllocationWatch::Budget(0));
    EXPECT_FALSE(fc.cache.hasImage);
    std::cout << "[ measured ] claimed image of " << zemSimHostilePeer::kHugeSize << " bytes: heap peak " << peak
              << " bytes\n";
}

TEST_F(zemSetupTransferTest, UnitLostMidway_TheErrorNamesTheCommandThatFailed)
{
    // Regression: freeing the unit's buffer after the failure replaced its
    // text, so the user read "(zemNetworkComms::Deallocate[Ctrl-W]) ...".
    struct Case
    {
        const char* name;
        const char* code;
        int skip; // requests of that code answered first
        bool upload;
        wxString error;
    } cases[] = {
        // The system information, the header and the trailer come first.
        {"read", "MR", 3, false, "(zemNetworkComms::MemRead[Ctrl-R]) Error: Input/Output error"},
        {"upload", "MW", 0, true, "(zemNetworkComms::MemWrite[Ctrl-R]) Error: Input/Output error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
        fc.cache.DropImage();
        Block(fc, 0)->value = 8;
        unit.InjectFault({c.code, zemSimUnit::FaultKind::CloseSocket, 0, 1, c.skip});
        EXPECT_FALSE(c.upload ? zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), {}) : zemReadSetupFromUnit(&fc));
        EXPECT_EQ(c.error, host.error) << host.Dump();
        unit.ClearFaults();
        if (c.upload)
            EXPECT_EQ(8u, Block(fc, 0)->value) << "the edit is kept";
    }
}

TEST_F(zemSetupTransferTest, ReadSetup_FromTheCacheTakesNoCopyOfTheImage)
{
    // Regression: a read served from the unit's cache copied the cached image
    // into a buffer of its own before parsing it.
    ZEM_REQUIRE_ALLOCATION_WATCH();
    std::vector<BlockContent> many;
    for (uint32_t i = 0; i < 120; ++i)
        many.push_back({kTagCalc, i, wxString::Format("Calc %03u with a label long enough to count", i)});
    StoreSetup(many);
    ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
    const size_t size = fc.cache.image.size();
    ASSERT_GT(size, 10000u);
    unit.SetRecording(false);
    bool read = false;
    const size_t largest = zemAllocationWatch::Largest([&] { read = zemReadSetupFromUnit(&fc); });
    ASSERT_TRUE(read) << host.Dump();
    EXPECT_EQ(size, fc.cache.image.size());
    EXPECT_LT(largest, size / 2) << "largest block " << largest << " of an image of " << size;
}
