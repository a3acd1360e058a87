/*
 * Tests the two alarm log blocks, the list with 20 id slots and the details with 55 slots plus a
 * list of alarm triggers. Both share a base with an id count, a table of id numbers and elements,
 * and two access levels, so several tests run the same steps over both. Expected images are
 * composed field by field, and sections are written and read back, put together by hand or cut
 * short. IsEqual ignores some stored data, such as slot elements, so those are checked on their
 * own after a round trip.
 */
#include "setup/zemAlarmLogBlocks.h"
#include "zemSetupMiscFixture.h"

namespace
{
class AlarmLogTest : public zemSmallBlockFixture
{
};

// The payload of a log with the given count, slots and access levels, written
// field by field.
Bytes LogPayload(uint16_t count, const std::vector<std::pair<uint16_t, uint16_t>>& slots, size_t slotCount,
                 uint16_t read, uint16_t write)
{
    Bytes p;
    zemPutBE(p, count, 2);
    for (size_t i = 0; i < slotCount; ++i)
    {
        // Slots without an entry are written as zeros, because the table always has its full
        // length whatever the count says. The result is 2 + 4 * slotCount + 4 bytes: 86 for 20
        // slots and 226 for 55.
        zemPutBE(p, i < slots.size() ? slots[i].first : 0, 2);
        zemPutBE(p, i < slots.size() ? slots[i].second : 0, 2);
    }
    zemPutBE(p, read, 2);
    zemPutBE(p, write, 2);
    return p;
}
} // namespace

TEST_F(AlarmLogTest, NewBlocks_WriteTheirFixedPayloads)
{
    auto list = New<zemAlarmListBlock>("ALIS");
    auto details = New<zemAlarmDetailsBlock>("ADET");
    ASSERT_TRUE(list && details);

    // A new block has read access 100 and write access 0.
    Bytes listPayload = LogPayload(0, {}, 20, 100, 0);
    ASSERT_EQ(listPayload.size(), 86u);
    Bytes detailsPayload = LogPayload(0, {}, 55, 100, 0);
    // Only the details block has this field, the four-byte number of triggers. It is written even
    // when there are none and brings 226 bytes to 230.
    zemPutBE(detailsPayload, 0, 4);
    ASSERT_EQ(detailsPayload.size(), 230u);

    struct Case
    {
        zemAlarmLogBlock* block;
        const Bytes& payload;
        const char* name;
        const char* change;
    } cases[] = {{list.get(), listPayload, "Alarm List", "Alarm list log changed"},
                 {details.get(), detailsPayload, "Alarm Details", "Alarm details log changed"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes image = ImageOf(*c.block);
        EXPECT_EQ(image.size(), 16 + c.payload.size());
        EXPECT_EQ(PayloadOf(image), c.payload);
        EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(c.payload.data(), c.payload.size()));
        EXPECT_EQ(c.block->GetName(), c.name);
        zemRecordingAuditFactory factory;
        EXPECT_EQ(c.block->GetAuditRecords(factory).size(), 1u);
        // Stops the test before the first entries are read from lists that might be empty.
        ASSERT_EQ(factory.texts.size(), 1u);
        EXPECT_EQ(factory.texts[0], c.change);
        EXPECT_EQ(factory.users[0], "");
    }
}

TEST_F(AlarmLogTest, Details_TriggersAreInTheImageAndCountsAreBounded)
{
    auto block = New<zemAlarmDetailsBlock>("ADET");
    block->SetIdCount(2);
    block->SetId(0, 20);
    block->SetId(1, 30);
    block->SetIdElement(1, 3);
    block->SetReadAccess(7);
    block->SetWriteAccess(9);
    // The test hands the new triggers over to the block and does not delete them.
    block->SetAlarms(
        {new zemAlarmTrigger{zemIdReference(10, 0), 0x81u}, new zemAlarmTrigger{zemIdReference(30, 2), 4u}});

    Bytes payload = LogPayload(2, {{20, 0}, {30, 3}}, 55, 7, 9);
    zemPutBE(payload, 2, 4);
    // The comparison with the mask picks the width: id number and element take two bytes, the mask
    // takes four. This works because neither 10 nor 0 equals the mask. The next loop does the same
    // with mask 4.
    for (uint64_t v : {10, 0, 0x81})
        zemPutBE(payload, v, v == 0x81 ? 4 : 2);
    for (uint64_t v : {30, 2, 4})
        zemPutBE(payload, v, v == 4 ? 4 : 2);

    const Bytes image = ImageOf(*block);
    // 16 header + 226 table and access levels + 4 trigger count + 2 * 8 trigger bytes = 262.
    EXPECT_EQ(image.size(), 262u);
    EXPECT_EQ(PayloadOf(image), payload);

    auto back = New<zemAlarmDetailsBlock>("ADET");
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));
    ASSERT_EQ(back->GetAlarms().size(), 2u);
    EXPECT_EQ(back->GetAlarms()[1]->reference, zemIdReference(30, 2));
    // Needs its own check, since IsEqual does not look at slot elements.
    EXPECT_EQ(back->GetIdElement(1), 3u);

    // A trigger count far beyond the payload reads only the triggers there.
    Bytes huge = payload;
    // The trigger count lies at 226, behind the id count (2), the 55 slots (220) and the access
    // levels (4).
    zemSetBE32(&huge[226], 0x7FFFFFFFu);
    const Bytes bad = ImageAround("ADET", huge);
    auto bounded = New<zemAlarmDetailsBlock>("ADET");
    ASSERT_TRUE(bounded->ReadImage(bad.data(), bad.size()));
    EXPECT_EQ(bounded->GetAlarms().size(), 2u);
}

TEST_F(AlarmLogTest, SetIdCount_ZeroesTheSlotsBehindIt)
{
    auto list = New<zemAlarmListBlock>("ALIS");
    auto details = New<zemAlarmDetailsBlock>("ADET");
    for (zemAlarmLogBlock* block :
         {static_cast<zemAlarmLogBlock*>(list.get()), static_cast<zemAlarmLogBlock*>(details.get())})
    {
        const uint32_t slots = block->GetSlotCount();
        for (uint32_t i = 0; i < slots; ++i)
        {
            // Every slot is filled while the id count is still 0: writing a slot depends on the
            // table's size, not on the count.
            block->SetId(i, uint16_t(100 + i));
            block->SetIdElement(i, 1);
        }
        block->SetIdElement(4, 2);
        EXPECT_EQ(block->GetIdElement(4), 2u);
        EXPECT_EQ(block->GetId(4), 104u);
        // Slots 0 to 2 keep their contents, and all from 3 on must lose both number and element,
        // including slot 4 with its element 2. Otherwise old ids would still be written, since the
        // image holds the whole table.
        block->SetIdCount(3);
        EXPECT_EQ(block->GetIdCount(), 3u);
        for (uint32_t i = 0; i < slots; ++i)
        {
            EXPECT_EQ(block->GetId(i), i < 3 ? 100 + i : 0u) << slots << " slot " << i;
            EXPECT_EQ(block->GetIdElement(i), i < 3 ? 1u : 0u) << slots << " slot " << i;
        }
        // An index outside the table reads 0 and changes nothing.
        block->SetId(slots, 5);
        EXPECT_EQ(block->GetId(slots), 0u);
    }
    EXPECT_EQ(list->GetSlotCount(), 20u);
    EXPECT_EQ(details->GetSlotCount(), 55u);
}

TEST_F(AlarmLogTest, IsEqual_ComparesIdNumbersWithinTheCountAndTheTriggers)
{
    using Change = void (*)(zemAlarmDetailsBlock&);
    // Each row changes one thing in a block that otherwise equals the base. The first two rows fix
    // what does not count as a change: a slot's element, and a number in a slot behind the count
    // of 2. Raising the count to 3 only takes in an empty slot, yet that is a difference.
    struct Case
    {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        {"element index only", [](zemAlarmDetailsBlock& b) { b.SetIdElement(0, 9); }, true},
        {"slot beyond the count", [](zemAlarmDetailsBlock& b) { b.SetId(5, 9); }, true},
        {"id number within the count", [](zemAlarmDetailsBlock& b) { b.SetId(1, 9); }, false},
        {"id count", [](zemAlarmDetailsBlock& b) { b.SetIdCount(3); }, false},
        {"read access", [](zemAlarmDetailsBlock& b) { b.SetReadAccess(1); }, false},
        {"write access", [](zemAlarmDetailsBlock& b) { b.SetWriteAccess(1); }, false},
        {"trigger mask", [](zemAlarmDetailsBlock& b) { b.GetAlarms()[0]->mask = 2; }, false},
        {"trigger element", [](zemAlarmDetailsBlock& b) { b.GetAlarms()[0]->reference = zemIdReference(10, 1); },
         false},
        {"trigger count", [](zemAlarmDetailsBlock& b) { b.SetAlarms({}); }, false},
    };
    auto make = [this] {
        auto b = New<zemAlarmDetailsBlock>("ADET");
        b->SetIdCount(2);
        b->SetId(0, 20);
        b->SetId(1, 21);
        b->SetAlarms({new zemAlarmTrigger{zemIdReference(10, 0), 1u}});
        return b;
    };
    auto base = make();
    for (const Case& c : cases)
    {
        auto other = make();
        c.change(*other);
        EXPECT_EQ(base->IsEqual(other.get()), c.equal) << c.what;
        // The comparison must give the same answer from either side.
        EXPECT_EQ(other->IsEqual(base.get()), c.equal) << c.what;
    }
    // Blocks of different classes are unequal even when both are new and have no ids.
    auto list = New<zemAlarmListBlock>("ALIS");
    auto details = New<zemAlarmDetailsBlock>("ADET");
    EXPECT_FALSE(list->IsEqual(details.get()));
    EXPECT_FALSE(details->IsEqual(list.get()));
}

TEST_F(AlarmLogTest, File_RoundTripsTriggersByName)
{
    auto block = New<zemAlarmDetailsBlock>("ADET");
    block->SetIdCount(1);
    block->SetId(0, 20);
    // The count is 1, so IsEqual would not notice if this slot were lost; its element is read back
    // separately below.
    block->SetIdElement(54, 6); // the last slot is in the file too
    block->SetReadAccess(3);
    block->SetAlarms(
        {new zemAlarmTrigger{zemIdReference(11, 0), 0xF0u}, new zemAlarmTrigger{zemIdReference(30, 3), 1u}});
    auto list = New<zemAlarmListBlock>("ALIS");
    list->SetIdCount(20);
    // Slot 19 is the last of the list's 20, and with the count at 20 it takes part in the
    // comparison.
    list->SetId(19, 77);
    list->SetWriteAccess(5);

    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto back = New<zemAlarmDetailsBlock>("ADET");
        ASSERT_TRUE(ReadSection(*back, WriteSection(*block, mode)));
        EXPECT_TRUE(back->IsEqual(block.get()));
        EXPECT_EQ(back->GetIdElement(54), 6u);
        ASSERT_EQ(back->GetAlarms().size(), 2u);
        EXPECT_EQ(back->GetAlarms()[1]->reference, zemIdReference(30, 3));

        auto listBack = New<zemAlarmListBlock>("ALIS");
        ASSERT_TRUE(ReadSection(*listBack, WriteSection(*list, mode, "list")));
        EXPECT_TRUE(listBack->IsEqual(list.get()));
        EXPECT_EQ(listBack->GetId(19), 77u);
    }
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
}

TEST_F(AlarmLogTest, File_DropsUnknownAlarmsAndStrayMasks)
{
    auto block = New<zemAlarmDetailsBlock>("ADET");
    ReadHandMade(*block, [](zemFileOut& out) {
        out.WriteKeyUInt32("ALARMMASK", 5); // before any alarm
        out.WriteKeyString("ALARM", "id_not_there");
        // This mask belongs to the alarm that was just dropped. It must not end up on the next
        // alarm or create one of its own.
        out.WriteKeyUInt32("ALARMMASK", 6);
        out.WriteKeyString("ALARM", "id_alarm_b");
        out.WriteKeyUInt32("ALARMMASK", 7);
        out.WriteKey("ENDALARM");
        // A key after the alarms shows that reading goes on normally once entries have been
        // dropped.
        out.WriteKeyUInt16("READACCESS", 12);
    });
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    ASSERT_EQ(block->GetAlarms().size(), 1u);
    EXPECT_EQ(block->GetAlarms()[0]->reference, zemIdReference(11, 0));
    EXPECT_EQ(block->GetAlarms()[0]->mask, 7u);
    EXPECT_EQ(block->GetReadAccess(), 12u);

    // Cut inside the section: what was read stays and the error names the class.
    struct Cut
    {
        uint32_t tag;
        const char* name;
        const char* className;
    } cuts[] = {{zemMakeTag("ADET"), "adet", "zemAlarmDetailsBlock"},
                {zemMakeTag("ALIS"), "alis", "zemAlarmListBlock"}};
    for (const Cut& c : cuts)
    {
        std::unique_ptr<zemSetupBlock> log(m_setup.CreateBlock(c.tag));
        ASSERT_TRUE(log);
        const wxString path = WriteSection(*log, 0, c.name);
        const Bytes whole = zemReadBytes(path);
        // Taking 40 bytes off the end removes the section's closing part, so the reader runs out
        // of data before it finds the end.
        zemWriteBytes(path, Bytes(whole.begin(), whole.end() - 40));
        // The error is cleared for each block, so the detail checked below comes from this read
        // and names this class.
        m_setup.ClearError();
        EXPECT_FALSE(ReadSection(*log, path));
        EXPECT_EQ(LastDetail(), wxString::Format("pFile->Switch returned -2 (%s::DoReadFile)", c.className));
    }
}
