/*
 * Checks two small setup blocks, the unit name and the watchdog, along the ways their content
 * travels: a big-endian image, a typed file in text and binary form, equality and audit records. A
 * block is made by tag from the fixture's setup, written out, and read into a second new block
 * that must then hold the same values. Images have to be written through the same m_setup, because
 * their CRC is only filled in when that setup resolves its fixups.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemUnitNameBlock.h"
#include "zemBlockTestHelpers.h"

using namespace zemBlockTest;

namespace
{
using UnitNameTest = SetupTestOf<zemTestSetupUnit>;

// Builds the name payload an image should carry: two bytes per character, high byte first, then
// cut or zero-filled to exactly 2 * units bytes. "Meter 7" with 32 units gives 14 bytes of text
// and 50 zero bytes.
Bytes WideUnits(const wxString& text, size_t units)
{
    Bytes bytes;
    for (wxUniChar c : text)
        zemPutBE(bytes, c.GetValue(), 2);
    bytes.resize(2 * units, 0);
    return bytes;
}

// Forty different characters, longer than the 32 units of the image, so a cut at a wrong place
// shows in the comparison.
const wxString kForty = "0123456789abcdefghijABCDEFGHIJklmnopqrst";
} // namespace

TEST_F(UnitNameTest, Name_ImageKeepsThirtyOneCharactersTheFileAll)
{
    auto name = NewOf<zemUnitNameBlock>("NAME");
    EXPECT_EQ(name->m_unitName, "VELTRANOX T36");
    EXPECT_EQ(name->GetName(), "Unit Name");

    struct Case
    {
        wxString name;
        wxString inImage;
    };
    const Case cases[] = {
        {"", ""}, {"Meter 7", "Meter 7"}, {kForty.Left(31), kForty.Left(31)}, {kForty, kForty.Left(31)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        name->m_unitName = c.name;
        const Bytes image = WriteBlockImage(m_setup, *name);
        // 16 header bytes plus 32 units of 2 bytes. The size is the same for an empty name and a
        // long one.
        ASSERT_EQ(image.size(), 80u);
        const Bytes expected = WideUnits(c.inImage, 32);
        EXPECT_EQ(Payload(image), expected);
        // The CRC sits at byte 8 of the header and covers the whole payload, including the zero
        // fill, but not the header itself.
        EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(expected.data(), expected.size()));
        auto back = NewOf<zemUnitNameBlock>("NAME");
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_EQ(back->m_unitName, c.inImage);

        for (int mode : {0, 1})
        {
            auto fromFile = NewOf<zemUnitNameBlock>("NAME");
            // The block written here still holds all forty characters, since writing the image
            // does not shorten m_unitName; the file must bring back the full name in both modes.
            ASSERT_TRUE(SectionRoundTrip(m_dir.File("name"), mode, *name, *fromFile)) << mode;
            EXPECT_EQ(fromFile->m_unitName, c.name) << mode;
        }
    }

    // 32 units without a zero read as 32 characters; units behind a zero are ignored.
    auto full = NewOf<zemUnitNameBlock>("NAME");
    Bytes payload = WideUnits(kForty.Left(32), 32);
    ASSERT_TRUE(full->ReadImage(ImageOf("NAME", 0x00090000u, payload).data(), 80));
    EXPECT_EQ(full->m_unitName, kForty.Left(32));
    // Unit 5 lies in bytes 10 and 11. Clearing both ends the name after "01234", although units 6
    // to 31 still hold text.
    payload[2 * 5] = payload[2 * 5 + 1] = 0;
    ASSERT_TRUE(full->ReadImage(ImageOf("NAME", 0x00090000u, payload).data(), 80));
    EXPECT_EQ(full->m_unitName, kForty.Left(5));
}

TEST_F(UnitNameTest, Name_ComparesCaseSensitivelyAndNamesItself)
{
    auto a = NewOf<zemUnitNameBlock>("NAME");
    auto b = NewOf<zemUnitNameBlock>("NAME");
    a->m_unitName = "Station North";
    b->m_unitName = "Station North";
    EXPECT_TRUE(a->IsEqual(b.get()));
    b->m_unitName = "station north";
    EXPECT_FALSE(a->IsEqual(b.get()));
    // A block of another type must compare as unequal rather than be read as a unit name.
    auto dog = NewOf<zemWatchDogBlock>("WDOG");
    EXPECT_FALSE(a->IsEqual(dog.get()));

    RecordingAuditFactory factory;
    EXPECT_EQ(b->GetAuditRecords(factory).size(), 1u);
    ASSERT_EQ(factory.texts.size(), 1u);
    EXPECT_EQ(factory.texts[0], "Unit name changed to \"station north\".");
    EXPECT_EQ(factory.users[0], "");
    EXPECT_EQ(ErrorLines(*a, 0x300), std::vector<wxString>{"Error code 0x00000300"});
}

TEST_F(UnitNameTest, Watchdog_PayloadIsEnabledThenTimeout)
{
    auto dog = NewOf<zemWatchDogBlock>("WDOG");
    EXPECT_EQ(dog->GetName(), "Watchdog");
    struct Case
    {
        uint8_t enabled, timeout;
    };
    // A new block first: disabled, 5 seconds.
    const Case cases[] = {{0, 5}, {1, 60}, {0xFF, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.timeout));
        dog->SetEnabled(c.enabled);
        dog->SetTimeout(c.timeout);
        const Bytes image = WriteBlockImage(m_setup, *dog);
        // 16 header bytes plus one byte each for enabled and timeout.
        ASSERT_EQ(image.size(), 18u);
        const Bytes payload = {c.enabled, c.timeout};
        EXPECT_EQ(Payload(image), payload);
        EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), 2));
        auto back = NewOf<zemWatchDogBlock>("WDOG");
        // No case uses a timeout of 0, so the value checked below can only come from the image.
        back->SetTimeout(0);
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_EQ(back->GetEnabled(), c.enabled);
        EXPECT_EQ(back->GetTimeout(), c.timeout);
        EXPECT_TRUE(back->IsEqual(dog.get()));
        for (int mode : {0, 1})
        {
            auto fromFile = NewOf<zemWatchDogBlock>("WDOG");
            ASSERT_TRUE(SectionRoundTrip(m_dir.File("wdog"), mode, *dog, *fromFile)) << mode;
            EXPECT_TRUE(fromFile->IsEqual(dog.get())) << mode;
        }
    }
}

TEST_F(UnitNameTest, Watchdog_EveryChangeGivesBothRecords)
{
    auto current = NewOf<zemWatchDogBlock>("WDOG");
    auto unitCopy = NewOf<zemWatchDogBlock>("WDOG");
    // Only the timeout differs here. Below, the timeouts are made equal so that only the enabled
    // byte differs; each field must break equality by itself.
    current->SetTimeout(30);
    EXPECT_FALSE(current->IsEqual(unitCopy.get()));
    unitCopy->SetTimeout(30);
    unitCopy->SetEnabled(2);
    EXPECT_FALSE(current->IsEqual(unitCopy.get()));

    RecordingAuditFactory factory;
    // The call gets no older block to compare with, so it reports both fields whether or not they
    // changed.
    EXPECT_EQ(current->GetAuditRecords(factory).size(), 2u);
    current->SetEnabled(1);
    // The factory keeps collecting, so these two texts follow the first two in the expected list.
    current->GetAuditRecords(factory);
    const std::vector<wxString> expected = {
        "Watchdog status changed to \"Disabled\".", "Watchdog timeout changed to \"30\".",
        "Watchdog status changed to \"Enabled\".", "Watchdog timeout changed to \"30\"."};
    EXPECT_EQ(factory.texts, expected);
}

TEST_F(UnitNameTest, Files_KeepWhatWasReadBeforeTheyEnd)
{
    // A key the reader does not know is passed over.
    auto dog = NewOf<zemWatchDogBlock>("WDOG");
    // The unknown key stands between two known ones, so the reader must go on after it to pick up
    // the enabled value.
    ReadSectionBody(m_dir.File("dog"), *dog, [](zemFileOut& out) {
        out.WriteKeyUInt8("WDOGTIMEOUT", 20);
        out.WriteKeyUInt32("WDOGSOMETHING", 9);
        out.WriteKeyUInt8("WDOGENABLED", 1);
    });
    EXPECT_EQ(dog->GetTimeout(), 20);
    EXPECT_EQ(dog->GetEnabled(), 1);
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));

    auto cut = NewOf<zemWatchDogBlock>("WDOG");
    // No end marker is written, so the reader runs into the end of the file. It must report the
    // error and still keep the timeout it had already read.
    EXPECT_EQ(ReadCutSection(m_dir.File("cut"), *cut, [](zemFileOut& out) { out.WriteKeyUInt8("WDOGTIMEOUT", 15); }),
              "pFile->Switch returned -2 (zemWatchDogBlock::DoReadFile)");
    EXPECT_EQ(cut->GetTimeout(), 15);

    // Both blocks report to the same setup. Clearing it makes sure the error read next belongs to
    // the name block and not to the watchdog.
    m_setup.ClearError();
    auto name = NewOf<zemUnitNameBlock>("NAME");
    EXPECT_EQ(ReadCutSection(m_dir.File("cutname"), *name, [](zemFileOut& out) { out.WriteKeyString("NAME", "Kept"); }),
              "pFile->Switch returned -2 (zemUnitNameBlock::DoReadFile)");
    EXPECT_EQ(name->m_unitName, "Kept");
}
