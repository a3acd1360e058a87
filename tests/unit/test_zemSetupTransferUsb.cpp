/*
 * Carries a setup the whole way over a fake libusb. SetUp stores an image of two blocks in the
 * simulated unit; the tests then read, change and write setups, and read the result back with a
 * zemTransferTestUnit that has not read before. Such a reader has no cache or blocks to fall back
 * on, so what it shows must have come from the unit.
 */
#include "zemSetupTransferFixture.h"
#include "zemUsbFixture.h"

// The whole road over the fake libusb: read, change, write, read back.
class zemSetupTransferUsbTest : public zemUsbFixture
{
protected:
    void SetUp() override
    {
        zemUsbFixture::SetUp();
        host.rights = ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT; // a user who may upload
        std::vector<zemComms*> found = Find(0xB510, 0xA512);
        ASSERT_EQ(1u, found.size());
        zemComms* prototype = found[0];
        // Each transfer gets a clone, so the channel that was found stays usable for the next one.
        fc.makeChannel = [prototype]() { return prototype->Clone(); };

        zemTestSetupUnit owner;
        zemSetupData source(&owner);
        for (uint32_t tag : {kTagUnit, kTagLogs})
        {
            auto* block = static_cast<zemTestBlock*>(source.CreateBlock(tag));
            block->value = 5;
            block->label = "Meter \xF0\x9F\x98\x80";
            source.AddBlock(block);
        }
        source.SetSetupCounter(3);
        uint32_t size = 0;
        uint8_t* raw = source.BuildImage(&size);
        // The vector takes a copy, because the buffer from BuildImage belongs to the caller and is
        // released with free.
        sim.StoreImage(std::vector<uint8_t>(raw, raw + size));
        free(raw);
    }

    // Members are built in this order and destroyed in reverse: the block types are registered
    // before fc exists and outlast it, and host must come before the scope that holds its address.
    zemScopedTestBlocks blocks = zemScopedTestBlocks::Make<kTagUnit, kTagLogs>();
    zemTestClock clock;
    zemMessageRecorder boxes;
    zemRunningCallback host;
    zemScopedMainCallback hostScope{&host};
    zemSimSetup sim{unit};
    zemTransferTestUnit fc;
};

TEST_F(zemSetupTransferUsbTest, ReadChangeWriteReadBack)
{
    ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
    EXPECT_TRUE(fc.usb);
    auto* block = dynamic_cast<zemTestBlock*>(fc.setup.GetBlock(1));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(5u, block->value);
    block->value = 1234;
    const wxString label = block->label;

    ASSERT_TRUE(zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), {})) << host.Dump();
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished successfully."));
    EXPECT_EQ(3u, fc.setup.GetSetupCounter());

    zemTransferTestUnit other;
    other.makeChannel = fc.makeChannel;
    ASSERT_TRUE(zemReadSetupFromUnit(&other)) << host.Dump();
    auto* readBack = dynamic_cast<zemTestBlock*>(other.setup.GetBlock(1));
    ASSERT_NE(nullptr, readBack);
    EXPECT_EQ(1234u, readBack->value);
    EXPECT_EQ(label, readBack->label);
    EXPECT_EQ(5u, dynamic_cast<zemTestBlock*>(other.setup.GetBlock(0))->value);
    EXPECT_EQ(0u, unit.BlockCount());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemSetupTransferUsbTest, OfflineUnitWritesOverUsb)
{
    zemTransferTestUnit offline;
    offline.offline = true;
    offline.makeChannel = fc.makeChannel;
    auto* block = static_cast<zemTestBlock*>(offline.setup.CreateBlock(kTagUnit));
    block->value = 99;
    offline.setup.AddBlock(block);
    ASSERT_TRUE(zemWriteSetupToUnit(&offline, offline.setup.GetChangedSlots(), {})) << host.Dump();
    const std::vector<uint8_t> stored = sim.StoredImage();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(1u, zemGetBE32(stored.data() + 12)) << "an offline setup is sent with counter 1";
    EXPECT_TRUE(offline.cache.image.empty()) << "an offline unit keeps no image of the unit";

    ASSERT_TRUE(zemReadSetupFromUnit(&fc));
    EXPECT_EQ(99u, dynamic_cast<zemTestBlock*>(fc.setup.GetBlock(0))->value);
    // The fixture's image had a second block. Its absence shows that the write replaced the whole
    // setup and did not merge into the old one.
    EXPECT_EQ(nullptr, fc.setup.GetBlock(1));
}
