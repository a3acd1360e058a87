/*
 * Checks the date and time block, which keeps two kinds of data. Ten payload bytes hold the
 * clock's rules and decide equality and the binary image. The date, its source and the contract
 * time lie outside that payload and travel by the setup file or through an id. The tests therefore
 * compare payload bytes and accessors separately, and a test clock makes the default date
 * predictable.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ids/zemIdValue.h"
#include "setup/zemDateTimeBlock.h"
#include "zemBlockTestHelpers.h"

using namespace zemBlockTest;

namespace
{
class DateTimeTest : public SetupTestOf<zemTestSetupUnit>
{
protected:
    std::unique_ptr<zemDateTimeBlock> New() { return NewOf<zemDateTimeBlock>("TIME"); }
    std::unique_ptr<zemDateTimeBlock> FromPayload(const Bytes& payload)
    {
        return FromPayloadOf<zemDateTimeBlock>("TIME", payload);
    }

    zemTestClock m_clock;
};

// Byte 0 is the date format, as the 0x84 test shows. Byte 1 follows AUTOSUMMERWINTER and byte 9
// WINTER_HOUR in the file tests.
const Bytes kDefaultPayload = {0, 0, 4, 15, 7, 2, 10, 15, 7, 2};
} // namespace

TEST_F(DateTimeTest, Image_IsTheTenRuleBytesAndReadingClearsTheSource)
{
    auto block = New();
    EXPECT_EQ(block->GetSource(), 0);
    EXPECT_EQ(block->GetDateTime(), m_clock.Now());
    // This date must not show up in the image, which stays at 16 header bytes plus the 10 rule
    // bytes.
    block->SetDateTime(wxDateTime(1, wxDateTime::Feb, 2020, 3, 4, 5), zemDateTimeBlock::SOURCE_CUSTOM);
    const Bytes image = WriteBlockImage(m_setup, *block);
    ASSERT_EQ(image.size(), 26u);
    EXPECT_EQ(Payload(image), kDefaultPayload);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(kDefaultPayload.data(), kDefaultPayload.size()));

    // Differs from the default in each of the ten places, so a byte read into the wrong field
    // would be noticed.
    const Bytes odd = {0x84, 1, 3, 31, 0, 1, 11, 1, 6, 3};
    const Bytes oddImage = ImageOf("TIME", m_unit.version, odd);
    auto back = New();
    const wxDateTime kept(2, wxDateTime::Mar, 2021, 4, 5, 6);
    // Set before the read to show that an image resets the source but leaves the date as it was.
    back->SetDateTime(kept, zemDateTimeBlock::SOURCE_CUSTOM);
    ASSERT_TRUE(back->ReadImage(oddImage.data(), oddImage.size()));
    EXPECT_EQ(back->GetSource(), 0);
    EXPECT_EQ(back->GetDateTime(), kept);
    EXPECT_EQ(back->GetDateTimeFormat(), 0x84);
    EXPECT_EQ(Payload(WriteBlockImage(m_setup, *back)), odd);
}

TEST_F(DateTimeTest, Equality_LooksAtThePayloadBytesOnly)
{
    auto base = FromPayload(kDefaultPayload);
    for (size_t i = 0; i < kDefaultPayload.size(); ++i)
    {
        Bytes changed = kDefaultPayload;
        // Flipping one bit in turn shows that no payload byte is left out of the comparison.
        changed[i] ^= 0x01;
        EXPECT_FALSE(base->IsEqual(FromPayload(changed).get())) << "byte " << i;
    }
    auto other = FromPayload(kDefaultPayload);
    other->SetDateTime(wxDateTime(1, wxDateTime::Jan, 2000), zemDateTimeBlock::SOURCE_PC);
    EXPECT_TRUE(base->IsEqual(other.get()));

    RecordingAuditFactory factory;
    EXPECT_EQ(base->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"Date / Time settings changed."});
    EXPECT_EQ(base->GetName(), "Block type \"TIME\"");
}

TEST_F(DateTimeTest, Defaults_SetTheClockFromThePcAndKeepTheFormat)
{
    auto block = FromPayload({0x82, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // Moves the time on, so the date taken at construction and the one set by SetDefaults differ.
    m_clock.Advance(90000);
    block->SetDefaults();
    EXPECT_EQ(block->GetSource(), zemDateTimeBlock::SOURCE_PC);
    EXPECT_EQ(block->GetDateTime(), m_clock.Now());
    // Only the format in byte 0 survives; the other nine bytes return to their defaults.
    const Bytes expected = {0x82, 0, 4, 15, 7, 2, 10, 15, 7, 2};
    EXPECT_EQ(Payload(WriteBlockImage(m_setup, *block)), expected);
}

TEST_F(DateTimeTest, File_RoundTripsAndReadsTheDateAsLocalTime)
{
    auto block = FromPayload({0x81, 1, 3, 31, 0, 1, 11, 1, 6, 3});
    block->SetDateTime(wxDateTime(29, wxDateTime::Feb, 2024, 23, 59, 58), zemDateTimeBlock::SOURCE_CUSTOM);
    for (int mode : {0, 1})
    {
        auto back = New();
        ASSERT_TRUE(SectionRoundTrip(m_dir.File("time"), mode, *block, *back)) << mode;
        EXPECT_TRUE(back->IsEqual(block.get()));
        // Unlike the image, a file carries the date, and reading it marks the source as custom.
        EXPECT_EQ(back->GetSource(), zemDateTimeBlock::SOURCE_CUSTOM);
        EXPECT_EQ(back->GetDateTime(), block->GetDateTime());
    }

    // The contract time is kept in an id's value, so this part needs a unit with a dictionary.
    DictionaryUnit unit;
    zemSetupData setup(&unit);
    zemDateTimeBlock withIds(&setup);
    withIds.SetContractTime(7);
    EXPECT_EQ(withIds.GetContractTime(), 7);
    EXPECT_EQ(unit.ids.FindByName("id_tpv_contract_time", true)->GetValue()->GetUChar(), 7);
    ReadSectionBody(m_dir.File("hand"), withIds, [](zemFileOut& out) {
        out.WriteKey("DATETIME");
        // The order is hour, minute, second, day and month, then the year as 16 bits. Months count
        // from 0, so the last 0 is January.
        for (uint8_t v : {13, 5, 0, 1, 0})
            out.WriteUInt8(v);
        out.WriteUInt16(2019);
        out.WriteKeyUInt8("CONTRACTTIME", 6);
        out.WriteKeyUInt8("AUTOSUMMERWINTER", 1);
    });
    EXPECT_EQ(withIds.GetDateTime(), wxDateTime(1, wxDateTime::Jan, 2019, 13, 5, 0, 0));
    // The 6 in the file does not replace the value set before.
    EXPECT_EQ(withIds.GetContractTime(), 7);
    EXPECT_FALSE(setup.GetLastError(nullptr, nullptr));
    EXPECT_FALSE(withIds.IsEqual(block.get()));
    EXPECT_EQ(Payload(WriteBlockImage(setup, withIds))[1], 1);

    // A date no calendar holds keeps the date the block had.
    ReadSectionBody(m_dir.File("bad"), withIds, [](zemFileOut& out) {
        out.WriteKey("DATETIME");
        // Hour 25 on 31 February: both the time and the day are impossible.
        for (uint8_t v : {25, 5, 0, 31, 1})
            out.WriteUInt8(v);
        out.WriteUInt16(2019);
    });
    EXPECT_EQ(withIds.GetDateTime(), wxDateTime(1, wxDateTime::Jan, 2019, 13, 5, 0, 0));

    auto cut = New();
    EXPECT_EQ(ReadCutSection(m_dir.File("cut"), *cut, [](zemFileOut& out) { out.WriteKeyUInt8("WINTER_HOUR", 9); }),
              "pFile->Switch returned -2 (zemDateTimeBlock::DoReadFile)");
    // What was read before the section broke off stays in the block.
    EXPECT_EQ(Payload(WriteBlockImage(m_setup, *cut))[9], 9);
}
