/*
 * Reads setups out of a simulated unit and checks what the unit is asked for, what ends up in the
 * reader and what the user is told. A read takes the security switches, the system information,
 * the header and the trailer, and then the whole image unless the cached one still serves. The
 * tests change the simulated image or the reported area, clear the recorded requests and compare
 * the next read's command codes with the sequences below. A reader keeps its cache between reads,
 * so cases that must start without one use a reader of their own.
 */
#include "zemSetupTransferFixture.h"

#include "unit/zemGetSetupThread.h"

namespace
{
// One constant for each step of a read, joined in the expected order, so a read that stops early
// shows as a shorter string. MR* in kBulkRead stands for a run of MR chunks and only matches codes
// that went through Squash.
const std::string kSystemInfo = "IS MA IC MQ MR MD";
const std::string kSmallRead = "MA Mr MQ MR MQ MD";
// The channel splits the image's MemRead into transport-sized chunks.
const std::string kBulkRead = "MA Mr MQ MR* MQ MD";
} // namespace

using zemGetSetupThreadTest = zemSetupTransferTest;

TEST_F(zemGetSetupThreadTest, ReadSetup_FreshThenFromTheCache)
{
    ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
    // The first small read gets the header and the second the trailer; the bulk read follows
    // because this reader has no cached image yet.
    EXPECT_EQ("WG " + kSystemInfo + " " + kSmallRead + " " + kSmallRead + " " + kBulkRead, Squash(Codes()));
    EXPECT_EQ(std::vector<wxString>{"Reading Setup..."}, host.titles);
    EXPECT_EQ(0x2F, host.styles[0]);
    ASSERT_NE(nullptr, Block(fc, 2));
    EXPECT_EQ(3u, Block(fc, 2)->value);
    EXPECT_EQ("Calc", Block(fc, 2)->label);
    EXPECT_EQ(41u, fc.setup.GetSetupCounter());
    EXPECT_TRUE(fc.cache.hasImage);
    EXPECT_EQ(sim.StoredImage(), fc.cache.image);
    EXPECT_EQ(0x11223344u, fc.cache.presetChecksum);
    EXPECT_EQ(sim.setupSize, fc.sizes[0]);
    EXPECT_EQ(sim.loggingSize, fc.sizes[1]);
    EXPECT_EQ(sim.loggingBlockSize, fc.sizes[2]);
    EXPECT_FALSE(fc.usb);
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished!"));
    EXPECT_EQ(0u, unit.BlockCount());

    // The second read of the unchanged unit moves only the small records.
    unit.ClearRequests();
    ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
    EXPECT_EQ("WG " + kSystemInfo + " " + kSmallRead + " " + kSmallRead, Join(Codes()));
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished!"));
    EXPECT_EQ(3u, Block(fc, 2)->value);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemGetSetupThreadTest, ReadSetup_CacheIsBypassedWhenAnythingDiffers)
{
    struct Case
    {
        const char* what;
        std::function<void(zemSetupTransferTest&)> change;
    } cases[] = {
        {"preset checksum",
         [](zemSetupTransferTest& t) {
             t.sim.presetChecksum = 0x55667788;
             t.sim.PublishSystemInfo();
         }},
        {"trailer tag past its first letter",
         [](zemSetupTransferTest& t) {
             std::vector<uint8_t> image = t.sim.StoredImage();
             // The 8-byte trailer starts at size - 8, so size - 7 is the second letter of its tag.
             // The cached tag gets the same letter, so comparing the two with each other finds no
             // difference, and the image must still be read in full.
             image[image.size() - 7] = 'X';
             t.fc.cache.trailerTag[1] = 'X';
             t.sim.StoreImage(image);
         }},
        {"image in the unit",
         [](zemSetupTransferTest& t) {
             t.StoreSetup({{kTagUnit, 8, "Station"}, {kTagLogs, 1, "Hourly"}, {kTagCalc, 3, "Calc"}});
         }},
    };
    for (const Case& c : cases)
    {
        // This read brings the cache level with the unit, so the change made next is the one thing
        // that can keep the second read from using it.
        ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << c.what;
        c.change(*this);
        unit.ClearRequests();
        ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << c.what << host.Dump();
        EXPECT_EQ("WG " + kSystemInfo + " " + kSmallRead + " " + kSmallRead + " " + kBulkRead, Squash(Codes()))
            << c.what;
        EXPECT_EQ(sim.StoredImage(), fc.cache.image) << c.what;
    }
    EXPECT_EQ(8u, Block(fc, 0)->value) << "a changed unit is read again";
}

// Regression: a unit that reported an area of almost 4 GiB and claimed a
// setup as large was read for as long as it sent. A unit may report an area
// of any size: a setup claimed larger than any unit holds is refused from its
// header, and the user reads both sizes.
TEST_F(zemGetSetupThreadTest, ReadSetup_ASetupClaimedLargerThanAnyUnitHoldsIsNeverRead)
{
    const std::vector<uint8_t> good = sim.StoredImage();
    struct Case
    {
        const char* what;
        // The area the unit reports. The limit for a claimed size is the smaller of this and
        // 16,700,000: an area of 20,000,000 still allows 16,700,000 bytes, while one of 0x20000
        // allows 131,072.
        uint32_t area;
        uint32_t claimed;
        const char* told; // the information line of a refusal; none: the header passes
    } cases[] = {
        {"almost 4 GiB in an area as large", 0xFFFFFFFFu, 0xFFFFFF00u,
         "The setup in the unit claims 4096.000 MB (4294967040 bytes); the unit holds at most 15.926 MB (16700000 "
         "bytes)."},
        {"one byte over the capacity", 0xFFFFFFFFu, 16700001,
         "The setup in the unit claims 15.926 MB (16700001 bytes); the unit holds at most 15.926 MB (16700000 "
         "bytes)."},
        {"the capacity", 0xFFFFFFFFu, 16700000, nullptr},
        {"one byte over the capacity, in an area larger", 20000000, 16700001,
         "The setup in the unit claims 15.926 MB (16700001 bytes); the unit holds at most 15.926 MB (16700000 "
         "bytes)."},
        // The unit's own area, smaller, is the limit the line names.
        {"one byte over the unit's area", 0x20000, 0x20001,
         "The setup in the unit claims 128.001 KB (131073 bytes); the unit holds at most 128.000 KB (131072 "
         "bytes)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemTransferTestUnit reader;
        reader.makeChannel = fc.makeChannel;
        std::vector<uint8_t> image = good;
        // Bytes 4 to 7 of the image hold its size, big-endian. Only this claim changes; the data
        // behind it stay as short as they were.
        zemSetBE32(image.data() + 4, c.claimed);
        sim.setupSize = 0x40000;
        sim.StoreImage(image);
        // The image is stored while the area is the ordinary 0x40000. The area under test is set
        // afterwards and reaches the reader through PublishSystemInfo.
        sim.setupSize = c.area;
        sim.PublishSystemInfo();
        unit.ClearRequests();
        EXPECT_FALSE(zemReadSetupFromUnit(&reader));
        EXPECT_FALSE(reader.cache.hasImage);
        EXPECT_EQ(0, reader.setup.CountBlocks());
        // A claim of exactly the capacity passes the header check, but the read still fails
        // because no trailer can be had from that far out. Only the requests up to the trailer's
        // Mr are compared, which leaves open what follows the failed copy.
        if (!c.told)
        {
            // The trailer is asked for where the claimed size puts it, beyond the unit's memory.
            EXPECT_NE("Unit not setup, or configuration is corrupt!", host.error) << host.Dump();
            const std::string trailerAsked = "WG " + kSystemInfo + " " + kSmallRead + " MA Mr";
            EXPECT_EQ(trailerAsked, Join(Codes()).substr(0, trailerAsked.size()));
            continue;
        }
        EXPECT_EQ("Unit not setup, or configuration is corrupt!", host.error);
        EXPECT_TRUE(host.Has(ZEM_MSG_ERR, "Unit not setup, or configuration is corrupt!"));
        EXPECT_TRUE(host.Has(ZEM_MSG_INFO, c.told)) << host.Dump();
        EXPECT_EQ("WG " + kSystemInfo + " " + kSmallRead, Join(Codes())) << "only the header is read";
    }
    sim.setupSize = 0x40000;
    sim.StoreImage(good);
    sim.PublishSystemInfo();
}

TEST_F(zemGetSetupThreadTest, ReadSetup_HeaderChecksRefuseTheImage)
{
    const std::vector<uint8_t> good = sim.StoredImage();
    const uint32_t size = uint32_t(good.size());
    // The first two cases differ by one byte of area and show that a size equal to the limit is
    // allowed. 1627 is one less than the smallest image, and 4 is less than the 8-byte trailer
    // alone, so the trailer's position would fall before the start of the image.
    struct Case
    {
        const char* what;
        uint32_t limit;
        uint32_t headerSize;
        char lastTagLetter;
        bool accepted;
    } cases[] = {
        {"size equal to the limit", size, size, 'P', true},
        {"one byte over the limit", size - 1, size, 'P', false},
        {"tag differs in its last letter", 0x40000, size, 'Q', false},
        {"smaller than header, directory and trailer", 0x40000, 1627, 'P', false},
        {"no room even for the trailer", 0x40000, 4, 'P', false},
    };
    for (const Case& c : cases)
    {
        zemTransferTestUnit reader;
        reader.makeChannel = fc.makeChannel;
        // The case before may have left a smaller area, so the ordinary one is set again before an
        // image is stored.
        sim.setupSize = 0x40000;
        sim.StoreImage(good);
        std::vector<uint8_t> image = good;
        image[3] = uint8_t(c.lastTagLetter);
        zemSetBE32(image.data() + 4, c.headerSize);
        sim.StoreImage(image);
        sim.setupSize = c.limit;
        sim.PublishSystemInfo();
        unit.ClearRequests();
        EXPECT_EQ(c.accepted, zemReadSetupFromUnit(&reader)) << c.what << host.Dump();
        if (c.accepted)
            continue;
        EXPECT_EQ("Unit not setup, or configuration is corrupt!", host.error) << c.what;
        EXPECT_EQ(0, reader.setup.CountBlocks()) << c.what;
        EXPECT_FALSE(reader.cache.hasImage) << c.what;
        EXPECT_EQ("WG " + kSystemInfo + " " + kSmallRead, Join(Codes())) << c.what << ": only the header is read";
    }
}

TEST_F(zemGetSetupThreadTest, ReadSetup_CancelDuringTheBulkReadLeavesNoCachedImage)
{
    ASSERT_TRUE(zemReadSetupFromUnit(&fc));
    // The unit now differs from the image cached by the first read, so the second read has to go
    // on to the bulk copy, where the hook below cancels it.
    StoreSetup({{kTagUnit, 9, "Station"}});
    sim.onRequest = [this](const std::string& code, const std::vector<uint8_t>& q) {
        // The copy of the whole image (the header and trailer copies are small).
        if (code == "Mr" && zemSimUnit::Get32(q.data() + 14) > 20 && host.current)
            host.current->Cancel();
    };
    EXPECT_FALSE(zemReadSetupFromUnit(&fc));
    EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
    // Not even the image from the first read stays cached, while the blocks that read produced
    // remain, with 7 and not the unit's 9.
    EXPECT_FALSE(fc.cache.hasImage);
    EXPECT_EQ(7u, Block(fc, 0)->value) << "the setup data is unchanged";
    EXPECT_EQ(0u, unit.BlockCount()) << "the buffer is released after a cancel";
    EXPECT_FALSE(host.Has(ZEM_MSG_INFO, "Finished!"));
}

TEST_F(zemGetSetupThreadTest, ReadSetup_OpeningFailuresAreShownInBoxes)
{
    // Opening and the switches run under the progress window (they used to
    // run before it, out of the Abort's reach); their failures still come as boxes.
    unit.InjectFault({"WG", zemSimUnit::FaultKind::ErrorByte, 1, 1});
    EXPECT_FALSE(zemReadSetupFromUnit(&fc));
    // This channel cannot be opened, and it stays in use for the last read of the test: without
    // the cancel there, a third box would be expected.
    fc.makeChannel = []() -> zemComms* {
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        return new zemNetworkComms(address, "Nobody", 1);
    };
    EXPECT_FALSE(zemReadSetupFromUnit(&fc));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Error reading security switches!", shown[0].message);
    EXPECT_EQ("Error opening the communications to the unit!", shown[1].message);
    EXPECT_EQ((std::vector<wxString>{"Reading Setup...", "Reading Setup..."}), host.titles);
    EXPECT_EQ(nullptr, Block(fc, 0)) << "nothing is read";

    // A cancel while opening says nothing more.
    host.cancelFirst = true;
    EXPECT_FALSE(zemReadSetupFromUnit(&fc));
    EXPECT_EQ(2u, boxes.Boxes().size());
}

TEST_F(zemGetSetupThreadTest, ReadSetup_RejectedImageReportsTheSetupError)
{
    std::vector<uint8_t> image = sim.StoredImage();
    // Adding 1 to the number at byte 16 leaves the tag and the claimed size alone, so the refusal
    // comes with a different message from that of the header checks.
    zemSetBE32(image.data() + 16, zemGetBE32(image.data() + 16) + 1);
    sim.StoreImage(image);
    EXPECT_FALSE(zemReadSetupFromUnit(&fc));
    EXPECT_EQ("Corrupted setup!", host.error);
    EXPECT_TRUE(host.Has(ZEM_MSG_ERR, "Corrupted setup!"));
    EXPECT_EQ(0, fc.setup.CountBlocks());
}

TEST_F(zemGetSetupThreadTest, ReadSetup_SmallestImageIsAccepted)
{
    const std::vector<uint8_t> empty = zemSimSetup::EmptyImage();
    ASSERT_EQ(zemGetSetupThread::MIN_IMAGE_SIZE, empty.size());
    // The checksum covers everything before the 8-byte trailer and is stored with its lowest byte
    // first, unlike the big-endian header fields. In this image of 1628 bytes it covers bytes 0 to
    // 1619 and lies at 1624 to 1627.
    EXPECT_EQ(uint32_t(crc32(0, empty.data(), uInt(empty.size() - 8))),
              uint32_t(empty[1624] | empty[1625] << 8 | empty[1626] << 16 | uint32_t(empty[1627]) << 24));
    sim.StoreImage(empty);
    ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
    EXPECT_EQ(0, fc.setup.CountBlocks());
    EXPECT_EQ(1u, fc.setup.GetSetupCounter());
    EXPECT_EQ(empty, fc.cache.image);
}

namespace
{
// A block that claims more memory than there is, and a block type whose
// making does.
class GreedyBlock : public zemTestBlock
{
public:
    explicit GreedyBlock(zemSetupData* owner) : zemTestBlock(owner, kTagCalc) {}
    // Fails when the block already exists, so the message can give its tag and size.
    // FailToMakeBlock throws before there is a block to name, which is why that case expects the
    // general message and no detail.
    void DoRead() override { throw std::bad_alloc(); }
};

zemSetupBlock* MakeGreedyBlock(zemSetupData* owner)
{
    return new GreedyBlock(owner);
}

zemSetupBlock* FailToMakeBlock(zemSetupData*)
{
    throw std::bad_alloc();
}
} // namespace

TEST_F(zemGetSetupThreadTest, ReadSetup_AFailedAllocationIsARefusalWithAMessage)
{
    // Regression: std::bad_alloc from a block's reader left the read thread
    // and ended the program.
    struct Case
    {
        const char* what;
        uint32_t tag;
        zemSetupBlockCreator creator;
        const char* error;
        const char* detail;
    } cases[] = {
        // 16 header bytes, the value, and "Calc" in 12.
        {"a block's reader", kTagCalc, &MakeGreedyBlock, "Not enough memory!",
         "Block \"CALC\" of 32 bytes does not fit into memory"},
        {"the setup's own reading", kTagLogs, &FailToMakeBlock, "Not enough memory to read the setup!", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Registering returns the creator it replaces. That one is put back right after the read,
        // and the EXPECT between does not leave the loop when it fails, so later reads make
        // ordinary blocks again.
        const zemSetupBlockCreator saved = zemRegisterSetupBlock(c.tag, c.creator);
        // A read keeps blocks whose checksum the unit still has, so blocks left from an earlier
        // case could keep the creator under test from being called.
        fc.setup.DeleteAllBlocks();
        EXPECT_FALSE(zemReadSetupFromUnit(&fc));
        zemRegisterSetupBlock(c.tag, saved);
        EXPECT_EQ(c.error, host.error) << host.Dump();
        if (c.detail)
            EXPECT_TRUE(host.Has(ZEM_MSG_INFO, c.detail)) << host.Dump();
    }
    // The unit is read as before once memory suffices.
    fc.setup.DeleteAllBlocks();
    ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
    EXPECT_EQ("Calc", Block(fc, 2)->label);
}
