/*
 * Runs the data thread against a simulated unit and checks its two ways of getting values. Kinds 1
 * and 2 read a whole data area and decode the ids at their offsets; kind 0 sends the unit a list
 * of ids and takes back the values it marked as read. A test prepares the unit's content or a
 * fault first, then calls Run, and afterwards compares the thread's results, the messages at the
 * host and the requests the unit received.
 */
#include "../zemLiveDataFixture.h"

#include "unit/zemIdTransferList.h"

namespace
{
using zemGetDataThreadTest = zemLiveDataFixture;
} // namespace

TEST_F(zemGetDataThreadTest, AreaRead_DecodesEveryIdOfTheAreaAtItsOffset)
{
    struct Case
    {
        int kind;
        const char* area;
        uint32_t address;
    } const cases[] = {{1, "active_data", 0x300000}, {2, "battery_data", 0x380000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area);
        const uint32_t size = Extent(c.area);
        ASSERT_GT(size, 0u);
        zemIdType* number = FirstOfType(c.area, ZEM_TYPE_DOUBLE);
        ASSERT_NE(nullptr, number);
        // The area is zero but for one big-endian double, so the 12.5 found later must come from
        // this offset. 12.5 has an exact binary form, which allows a plain equality check.
        std::vector<uint8_t> bytes(size, 0);
        PutBeDouble(bytes, number->GetOffset(), 12.5);
        setup.StoreArea(c.kind == 2, c.address, bytes);

        std::unique_ptr<zemGetDataThread> thread = Run(c.kind);
        ASSERT_TRUE(thread->IsOk()) << host.Dump();
        EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Reading System Information..."));
        EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished!"));
        EXPECT_EQ(AreaIds(c.area).size(), thread->GetResults().size()) << "every id lies inside the area";
        const zemIdValueRecord* record = Find(*thread, number);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(12.5, record->value.GetDouble());
    }
}

TEST_F(zemGetDataThreadTest, AreaRead_GoesInChunksOf614400Bytes)
{
    // One full chunk and a remainder: the reads must be 614400 and then 1000 bytes.
    std::vector<uint8_t> bytes(614400 + 1000, 0);
    setup.StoreArea(false, 0x300000, bytes);
    std::unique_ptr<zemGetDataThread> thread = Run(1);
    ASSERT_TRUE(thread->IsOk()) << host.Dump();
    EXPECT_EQ((std::vector<uint32_t>{614400, 1000}), ReadSizes());
}

TEST_F(zemGetDataThreadTest, AreaRead_IdsPastTheAreaAreLeftOut)
{
    // The unit reports less than its ids need: a value past the end (or
    // across it) is never decoded from bytes that were not read.
    const uint32_t full = Extent("active_data");
    zemIdType* last = nullptr;
    // Finds the id with the highest offset, the first to be lost when the area is cut short.
    for (zemIdType* id : AreaIds("active_data"))
        if (!last || id->GetOffset() > last->GetOffset())
            last = id;
    ASSERT_NE(nullptr, last);
    // Leaves just the first byte of the last id inside the area, so its value runs across the end.
    // The check against the full size makes sure that something is really cut off.
    const uint32_t cut = last->GetOffset() + 1;
    ASSERT_LT(cut, full);
    setup.StoreArea(false, 0x300000, std::vector<uint8_t>(cut, 0));

    std::unique_ptr<zemGetDataThread> thread = Run(1);
    ASSERT_TRUE(thread->IsOk()) << host.Dump();
    EXPECT_EQ(nullptr, Find(*thread, last));
    EXPECT_FALSE(thread->GetResults().empty());
    // A value must end within the cut, not merely start there.
    for (const zemIdValueRecord* record : thread->GetResults())
        EXPECT_LE(record->id->GetOffset() + zemIdTypeSize(record->id->GetType()), cut);
    bool warned = false;
    for (const auto& m : host.messages)
        warned |= m.first == ZEM_MSG_WARN && m.second.Contains("outside the data area");
    EXPECT_TRUE(warned) << host.Dump();
}

TEST_F(zemGetDataThreadTest, AreaRead_ASizeTheUnitCannotHoldReadsNothing)
{
    struct Case
    {
        // One byte above the limit; a start whose end passes 32 bits (0xFFFFFF00 + 0x200 would
        // wrap to 0x100); and a size that wraps as well, ending at 0x2FFFFF, below its own start.
        // A check on the wrapped sum alone would let the last two through.
        uint32_t address, size;
    } const cases[] = {{0x300000, zemGetDataThread::MAX_AREA_SIZE + 1}, {0xFFFFFF00u, 0x200}, {0x300000, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        // The reported values are set by hand, so they must be published before the run reads
        // them.
        setup.activeAddress = c.address;
        setup.activeSize = c.size;
        setup.PublishSystemInfo();
        std::unique_ptr<zemGetDataThread> thread = Run(1);
        EXPECT_FALSE(thread->IsOk());
        EXPECT_TRUE(host.error.Contains("more than it can hold")) << host.error;
        EXPECT_TRUE(ReadSizes().empty()) << "no read of a size the unit reported wrongly";
        EXPECT_TRUE(thread->GetResults().empty());
    }
}

TEST_F(zemGetDataThreadTest, AreaRead_DeviceErrorFailsTheRunWithTheChannelsText)
{
    setup.StoreArea(false, 0x300000, std::vector<uint8_t>(Extent("active_data"), 0));
    // The area itself is complete, so the failure comes from the injected error. The run must then
    // give neither results nor the closing message.
    sim.InjectFault({"Mr", zemSimUnit::FaultKind::ErrorByte, 2, 1});
    std::unique_ptr<zemGetDataThread> thread = Run(1);
    EXPECT_FALSE(thread->IsOk());
    EXPECT_FALSE(host.error.empty());
    EXPECT_TRUE(host.Has(ZEM_MSG_ERR, host.error)) << host.Dump();
    EXPECT_FALSE(host.Has(ZEM_MSG_INFO, "Finished!"));
    EXPECT_TRUE(thread->GetResults().empty());
}

namespace
{
// The transfer list as the unit must receive it, built field by field.
std::vector<uint8_t> ExpectedList(const std::vector<zemIdType*>& ids)
{
    // A header of 8 bytes, 87 bytes for an id and one closing byte: 9 bytes for an empty list, 96
    // for one id, 270 for three.
    std::vector<uint8_t> image(8 + 87 * ids.size() + 1, 0);
    PutBe32(image, 0, uint32_t(ids.size()));
    for (size_t k = 0; k < ids.size(); ++k)
    {
        // Records start at 8, 95, 182 and so on. Bytes not set below stay zero and are part of the
        // comparison.
        const size_t at = 8 + 87 * k;
        image[at] = 0x52;
        PutBe16(image, at + 1, ids[k]->GetIdNumber());
        PutBe16(image, at + 3, ids[k]->GetElementIndex());
        image[at + 5] = uint8_t(ids[k]->GetType());
    }
    return image;
}

// The data of the one "MW" request.
std::vector<uint8_t> WrittenList(zemSimUnit& sim)
{
    // Takes the first match, so the log must hold just the run being checked. With no such request
    // the result is empty, which can't equal an expected list, as that has at least 9 bytes.
    for (const auto& request : sim.Requests())
        if (request[0] == 'M' && request[1] == 'W')
            return std::vector<uint8_t>(request.begin() + 14, request.end());
    return {};
}
} // namespace

TEST_F(zemGetDataThreadTest, IdReport_SendsTheTransferListAndTakesTheValuesMarkedRead)
{
    zemFCIdManager& ids = *fc->GetIdManager();
    zemIdType* number = FirstOfType("active_data", ZEM_TYPE_DOUBLE);
    zemIdType* word = FirstOfType("active_data", ZEM_TYPE_USHORT);
    zemIdType* unread = FirstOfType("battery_data", ZEM_TYPE_DOUBLE);
    ASSERT_TRUE(number && word && unread);
    ASSERT_NE(nullptr, ids.FindById(word->GetIdNumber(), word->GetElementIndex()));
    // Values are given as big-endian bytes. The id called unread gets no entry here, so the unit
    // has no value to mark as read for it.
    setup.idValues[{number->GetIdNumber(), number->GetElementIndex()}] = {0x40, 0x29, 0, 0, 0, 0, 0, 0}; // 12.5
    setup.idValues[{word->GetIdNumber(), word->GetElementIndex()}] = {0x12, 0x34};

    struct Case
    {
        const char* name;
        std::vector<zemIdType*> ids;
    } const cases[] = {{"none", {}}, {"one", {number}}, {"three", {number, unread, word}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<zemGetDataThread> thread = Run(0, c.ids);
        ASSERT_TRUE(thread->IsOk()) << host.Dump();
        EXPECT_EQ(ExpectedList(c.ids), WrittenList(sim));
        EXPECT_EQ(87 * c.ids.size() + 9, ExpectedList(c.ids).size());
        // Allocate, write, transfer, wait, read back, release.
        std::vector<std::string> codes = Codes();
        // The waiting requests are dropped before the comparison, so the test doesn't depend on
        // how often the thread asks; the order of the others still counts.
        codes.erase(std::remove(codes.begin(), codes.end(), "MQ"), codes.end());
        EXPECT_EQ((std::vector<std::string>{"MA", "MW", "XC", "MR", "MD"}), codes);

        // Gives 0, 1 and 2 for lists of 0, 1 and 3 ids, as the list of three includes the unread
        // one.
        const size_t read = c.ids.size() < 3 ? c.ids.size() : 2;
        ASSERT_EQ(read, thread->GetResults().size()) << "an id the unit did not mark read has no value";
        if (read == 0)
            continue;
        // Results keep the order of the list and close the gap: number, unread, word gives number,
        // word.
        EXPECT_EQ(number, thread->GetResults()[0]->id);
        EXPECT_EQ(12.5, thread->GetResults()[0]->value.GetDouble());
        if (read == 2)
        {
            EXPECT_EQ(word, thread->GetResults()[1]->id);
            EXPECT_EQ(0x1234, thread->GetResults()[1]->value.GetUShort());
        }
    }
}

TEST_F(zemGetDataThreadTest, IdReport_FailedTransferReleasesTheBlockAndFails)
{
    zemIdType* number = FirstOfType("active_data", ZEM_TYPE_DOUBLE);
    setup.idValues[{number->GetIdNumber(), number->GetElementIndex()}] = {0x40, 0x29, 0, 0, 0, 0, 0, 0};
    // The transfer comes after the block was allocated and written, so the thread has a block to
    // give back when it fails.
    sim.InjectFault({"XC", zemSimUnit::FaultKind::ErrorByte, 2, 1});
    std::unique_ptr<zemGetDataThread> thread = Run(0, {number});
    EXPECT_FALSE(thread->IsOk());
    EXPECT_TRUE(host.Has(ZEM_MSG_ERR, host.error)) << host.Dump();
    EXPECT_TRUE(thread->GetResults().empty());
    const std::vector<std::string> codes = Codes();
    EXPECT_EQ("MD", codes.back()) << "the unit's block is released";
    EXPECT_EQ(0u, sim.BlockCount());
}
