/*
 * Tests the hardware block through its image, file section, comparison, copying, error text and
 * audit record. The block has one stage with a HART loop of three transmitters, an analogue output
 * and a digital output. An image is a 16-byte header and a payload with these parts in that order:
 * 75 bytes up to the digital output, then bytes that depend on its mode, then a closing zero. The
 * round-trip tests set parts through the stage's pointers, write, read into a second block and
 * compare. On-time, off-time and scale travel only in the file and IsEqual ignores them, so they
 * are checked one by one.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemHardwareBlock.h"
#include "zemBlockTestHelpers.h"

using namespace zemBlockTest;

namespace
{
class HardwareTest : public SetupTestOf<DictionaryUnit>
{
protected:
    std::unique_ptr<zemHardwareBlock> New() { return NewOf<zemHardwareBlock>("HARD"); }
    zemDigitalOutput* Dop(zemHardwareBlock& block) { return block.GetStage()->GetDigitalOutput(); }
    // The payload from the digital output on: the stage's last part and the unwritten byte.
    Bytes DopBytes(zemHardwareBlock& block)
    {
        const Bytes image = WriteBlockImage(m_setup, block);
        // The total size stands at byte 4 and a CRC over the payload alone at byte 8, both
        // big-endian. Checking them here covers each image whose output bytes a test asks for.
        EXPECT_EQ(zemGetBE32(&image[4]), image.size());
        EXPECT_EQ(image.back(), 0);
        const Bytes payload = Payload(image);
        EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));
        // The 75 bytes skipped are 3 of loop settings, 3 transmitters of 17 and 21 of analogue
        // output.
        return Bytes(payload.begin() + 75, payload.end() - 1);
    }
    zemIdReference IdOf(uint16_t number) { return m_unit.ids.FindById(number, 0)->GetReference(); }
    wxString NameOf(uint16_t number) { return m_unit.ids.FindById(number, 0)->GetUniqueName(); }
};

// Appends by handing the whole list back, old pointers included, so SetAlarms has to keep entries
// that appear in both the old and the new list. The new entry is left to the output; nothing here
// deletes it.
void AddAlarm(zemDigitalOutput& dop, const zemIdReference& id, uint32_t mask)
{
    std::vector<zemDigitalOutputAlarm*> alarms = dop.GetAlarms();
    alarms.push_back(new zemDigitalOutputAlarm(id, mask));
    dop.SetAlarms(alarms);
}
} // namespace

TEST_F(HardwareTest, DefaultImage_IsNinetyThreeBytes)
{
    auto block = New();
    EXPECT_EQ(block->GetName(), "Hardware");
    EXPECT_EQ(block->GetUnit(), &m_unit);
    EXPECT_EQ(block->GetIdManager(), &m_unit.ids);
    const Bytes image = WriteBlockImage(m_setup, *block);
    // An untouched loop has 3 retries, burst mode 0 and timeout 2, and the other bytes are zero.
    // Header and payload add up to 16 + 3 + 51 + 21 + 1 + 1 = 93.
    Bytes payload = {3, 0, 2};
    payload.resize(3 + 3 * 17 + 21 + 1 + 1, 0);
    ASSERT_EQ(image.size(), 93u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), Bytes({'H', 'A', 'R', 'D', 0, 0, 0, 93}));
    EXPECT_EQ(Payload(image), payload);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));
}

TEST_F(HardwareTest, Image_CarriesEveryPartInOrder)
{
    auto block = New();
    zemHardwareStage* stage = block->GetStage();
    zemHartLoop* loop = stage->GetHartLoop();
    loop->SetRetries(5);
    loop->SetBurstMode(1);
    loop->SetBurstModeTimeout(9);
    loop->GetTransmitter(1)->SetAddress(0x0A);
    loop->GetTransmitter(1)->SetId(3, zemIdReference(0x1234, 0x0005));
    zemAnalogueOutput* aop = stage->GetAnalogueOutput();
    aop->SetId(zemIdReference(0x0102, 0x0304));
    aop->SetMin(1.5);
    aop->SetMax(-2.0);
    aop->SetCal(0x81);

    // Built part by part: each resize fills the transmitter that was not set with zeros, first
    // number 0 and then number 2.
    Bytes expected = {5, 1, 9};
    expected.resize(3 + 17, 0);
    // A transmitter is 1 address byte and 4 ids of 4 bytes. Id 3 therefore starts at byte 1 + 3 *
    // 4 = 13, with number 0x1234 before element 5.
    const Bytes second = {0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x00, 0x05};
    expected.insert(expected.end(), second.begin(), second.end());
    expected.resize(3 + 3 * 17, 0);
    // The id comes first, then minimum and maximum as big-endian doubles, 1.5 as 3F F8 and -2.0 as
    // C0 00 with zeros after, then the calibration byte.
    const Bytes analogue = {0x01, 0x02, 0x03, 0x04, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0x81};
    expected.insert(expected.end(), analogue.begin(), analogue.end());
    expected.push_back(0);
    expected.push_back(0);
    const Bytes image = WriteBlockImage(m_setup, *block);
    EXPECT_EQ(Payload(image), expected);

    auto back = New();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));
    EXPECT_EQ(back->GetStage()->GetHartLoop()->GetTransmitter(1)->GetId(3), zemIdReference(0x1234, 5));
    EXPECT_EQ(back->GetStage()->GetAnalogueOutput()->GetMax(), -2.0);
    // Transmitters run from 0 to 2, and an index past them gives null.
    EXPECT_EQ(loop->GetTransmitter(3), nullptr);
}

TEST_F(HardwareTest, DigitalOutput_ModeDecidesTheImageAndTheComparison)
{
    const zemIdReference a = IdOf(62), b = IdOf(100);
    struct Case
    {
        uint8_t mode;
        bool withAlarms;
        Bytes bytes;
    };
    // Bit 7 of the first byte is the inversion and the lower bits are the mode. Mode 1 adds a
    // 4-byte count and 8 bytes per alarm, id then mask, so two alarms take 1 + 4 + 16 = 21 bytes.
    // Mode 2 adds the 4-byte id. Modes 0 and 3 add nothing, even with alarms set.
    const Case cases[] = {
        {0x00, true, {0x00}},
        {0x80, false, {0x80}},
        {0x01, false, {0x01, 0, 0, 0, 0}},
        {0x81, true, {0x81, 0, 0, 0, 2, 0, 62, 0, 0, 0, 0, 0, 6, 0, 100, 0, 0, 0x80, 0, 0, 1}},
        {0x02, true, {0x02, 0, 100, 0, 0}},
        {0x03, true, {0x03}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        auto block = New();
        zemDigitalOutput* dop = Dop(*block);
        dop->SetMode(c.mode);
        dop->SetId(b);
        if (c.withAlarms)
        {
            AddAlarm(*dop, a, 6);
            AddAlarm(*dop, b, 0x80000001u);
        }
        EXPECT_EQ(dop->GetMode(), c.mode & 0x7F);
        EXPECT_EQ(dop->IsInverted(), (c.mode & 0x80) != 0);
        EXPECT_EQ(DopBytes(*block), c.bytes);
        // For mode 0x81 with two alarms this is 16 + 75 + 21 + 1 = 113.
        EXPECT_EQ(block->GetCachedSize(), 16u + 75 + c.bytes.size() + 1);

        const Bytes image = WriteBlockImage(m_setup, *block);
        auto back = New();
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        // Holds even where the image left out the alarms or the id, because the comparison skips
        // what the mode does not use.
        EXPECT_TRUE(back->IsEqual(block.get()));
        EXPECT_EQ(DopBytes(*back), c.bytes);

        // On- and off-time and scale never travel and never count.
        dop->SetOnTime(4);
        dop->SetOffTime(5);
        dop->SetScale(100.0);
        EXPECT_EQ(DopBytes(*block), c.bytes);
        EXPECT_TRUE(back->IsEqual(block.get()));

        // The id counts only for mode 2, the alarms only for mode 1.
        dop->SetId(a);
        EXPECT_EQ(back->IsEqual(block.get()), (c.mode & 0x7F) != 2);
        // Puts the first id back, so that in mode 2 the added alarm is the only difference left
        // and must not count.
        dop->SetId(b);
        AddAlarm(*dop, a, 1);
        EXPECT_EQ(back->IsEqual(block.get()), (c.mode & 0x7F) != 1);
    }
}

TEST_F(HardwareTest, DigitalOutput_AccessorsKeepTheOtherBits)
{
    zemDigitalOutput dop;
    dop.SetInverted(true);
    // A mode without bit 7 leaves the inversion as it was, although SetMode(0x81) in the test
    // above turns it on. Clearing it takes SetInverted(false).
    dop.SetMode(2);
    EXPECT_EQ(dop.GetMode(), 2);
    EXPECT_TRUE(dop.IsInverted());
    dop.SetInverted(false);
    EXPECT_EQ(dop.GetMode(), 2);
    EXPECT_FALSE(dop.IsInverted());

    // Entries handed back in survive; copies are deep.
    AddAlarm(dop, zemIdReference(7, 0), 1);
    AddAlarm(dop, zemIdReference(8, 0), 2);
    ASSERT_EQ(dop.GetAlarms().size(), 2u);
    zemDigitalOutput copy;
    copy.CopyFrom(dop);
    copy.GetAlarms()[0]->SetMask(99);
    EXPECT_EQ(dop.GetAlarms()[0]->GetMask(), 1u);
    // Copying onto itself must not empty the list before reading from it.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetAlarms().size(), 2u);
    // The kept entry is handed in by its own pointer and has to outlive the removal of the other
    // one.
    dop.SetAlarms({dop.GetAlarms()[1]});
    ASSERT_EQ(dop.GetAlarms().size(), 1u);
    EXPECT_EQ(dop.GetAlarms()[0]->GetId(), zemIdReference(8, 0));

    zemHardwareStage stage, other;
    stage.GetHartLoop()->GetTransmitter(2)->SetAddress(4);
    stage.GetDigitalOutput()->CopyFrom(dop);
    other.CopyFrom(stage);
    EXPECT_TRUE(other.IsEqual(stage));
    // The output is in mode 2, where IsEqual passes over the alarms, so the copied alarm needs its
    // own check.
    EXPECT_EQ(other.GetDigitalOutput()->GetAlarms()[0]->GetId(), zemIdReference(8, 0));

    // A transmitter index outside 0 to 3 asserts and changes nothing.
    static std::vector<wxString> conditions;
    // Static because the handler is a plain function pointer and its lambda cannot capture. A
    // static outlives the test, so it is cleared in case the test runs again in the same process.
    conditions.clear();
    wxAssertHandler_t previous = wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString& cond,
                                                       const wxString&) { conditions.push_back(cond); });
    zemHartTransmitter* transmitter = stage.GetHartLoop()->GetTransmitter(0);
    transmitter->SetId(4, zemIdReference(1, 1));
    const zemIdReference outside = transmitter->GetId(-1);
    // Restored before the expectations, so an assert raised later reaches the usual handler.
    wxSetAssertHandler(previous);
    EXPECT_EQ(outside, zemIdReference());
    // One entry comes from SetId(4) and one from GetId(-1). The text is the asserted condition
    // itself, so rewording that condition breaks this line.
    EXPECT_EQ(conditions, std::vector<wxString>(2, "n >= 0 && n < 4"));
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(transmitter->GetId(n), zemIdReference());
}

TEST_F(HardwareTest, DigitalOutput_CopyTakesEverySettingInEveryMode)
{
    // The id and the alarms are copied whatever the mode selects, and so
    // are the settings only the file holds.
    for (uint8_t mode : {zemDigitalOutput::MODE_FIXED, zemDigitalOutput::MODE_ALARMS, zemDigitalOutput::MODE_ID})
    {
        SCOPED_TRACE(int(mode));
        zemDigitalOutput dop;
        dop.SetMode(mode);
        dop.SetInverted(true);
        dop.SetId(zemIdReference(9, 1));
        dop.SetOnTime(3);
        dop.SetOffTime(4);
        dop.SetScale(0.25);
        AddAlarm(dop, zemIdReference(7, 0), 5);
        zemDigitalOutput copy;
        copy.CopyFrom(dop);
        // Each value is read on its own because IsEqual, checked last, ignores the times, the
        // scale and whatever the mode does not use.
        EXPECT_EQ(copy.GetMode(), mode);
        EXPECT_TRUE(copy.IsInverted());
        EXPECT_EQ(copy.GetId(), zemIdReference(9, 1));
        EXPECT_EQ(copy.GetOnTime(), 3);
        EXPECT_EQ(copy.GetOffTime(), 4);
        EXPECT_EQ(copy.GetScale(), 0.25);
        ASSERT_EQ(copy.GetAlarms().size(), 1u);
        EXPECT_EQ(copy.GetAlarms()[0]->GetMask(), 5u);
        EXPECT_TRUE(copy.IsEqual(dop));
    }
}

TEST_F(HardwareTest, ImageAlarms_WithoutAnIdAreDroppedAndTheCountIsBounded)
{
    Bytes payload = {3, 0, 2};
    payload.resize(75, 0);
    // Three entries with masks 1, 2 and 3: id 0, id 0xEA60 (60000) and id 62. Only the last names
    // an id the dictionary holds, and writing the block again gives a count of 1.
    const Bytes dop = {0x01, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0xEA, 0x60, 0, 0, 0, 0, 0, 2, 0, 62, 0, 0, 0, 0, 0, 3};
    payload.insert(payload.end(), dop.begin(), dop.end());
    payload.push_back(0);
    auto block = New();
    // The temporary image lives to the end of the full expression, so the pointer stays valid for
    // the whole read. Its size is the 16-byte header plus the payload.
    ASSERT_TRUE(block->ReadImage(ImageOf("HARD", m_unit.version, payload).data(), 16 + payload.size()));
    const std::vector<zemDigitalOutputAlarm*> alarms = Dop(*block)->GetAlarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0]->GetId(), zemIdReference(62, 0));
    EXPECT_EQ(alarms[0]->GetMask(), 3u);
    EXPECT_EQ(DopBytes(*block), Bytes({0x01, 0, 0, 0, 1, 0, 62, 0, 0, 0, 0, 0, 3}));

    // A count far beyond the image reads the entries that exist, without a message.
    zemMessageRecorder boxes;
    // With the next line the count bytes become 7F 00 00 FF, about 2.1 billion entries, while the
    // payload still holds three. The reader has to stop at the end of the data and not size
    // anything by the count.
    payload[75 + 4] = 0xFF;
    payload[75 + 1] = 0x7F;
    auto bounded = New();
    ASSERT_TRUE(bounded->ReadImage(ImageOf("HARD", m_unit.version, payload).data(), 16 + payload.size()));
    EXPECT_EQ(Dop(*bounded)->GetAlarms().size(), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(HardwareTest, File_RoundTripsNamesAndFileOnlyValues)
{
    auto block = New();
    zemHardwareStage* stage = block->GetStage();
    stage->GetHartLoop()->SetRetries(1);
    stage->GetHartLoop()->GetTransmitter(2)->SetAddress(15);
    // Registered ids are used because the file holds names; a reference the dictionary lacks would
    // come back as no id.
    stage->GetHartLoop()->GetTransmitter(2)->SetId(1, IdOf(62));
    stage->GetAnalogueOutput()->SetId(IdOf(100));
    stage->GetAnalogueOutput()->SetMin(-0.25);
    stage->GetAnalogueOutput()->SetMax(1e9);
    zemDigitalOutput* dop = Dop(*block);
    dop->SetMode(0x81);
    dop->SetOnTime(3);
    dop->SetOffTime(4);
    dop->SetScale(0.5);
    AddAlarm(*dop, IdOf(62), 0xFFFFFFFFu);
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto back = New();
        ASSERT_TRUE(SectionRoundTrip(m_dir.File("hard"), mode, *block, *back));
        EXPECT_TRUE(back->IsEqual(block.get()));
        EXPECT_EQ(back->GetStage()->GetHartLoop()->GetTransmitter(2)->GetId(1), IdOf(62));
        // IsEqual says nothing about these three, so the file's copy of them is read directly.
        EXPECT_EQ(Dop(*back)->GetOnTime(), 3);
        EXPECT_EQ(Dop(*back)->GetOffTime(), 4);
        EXPECT_EQ(Dop(*back)->GetScale(), 0.5);
        EXPECT_EQ(Dop(*back)->GetAlarms()[0]->GetMask(), 0xFFFFFFFFu);
        EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    }
}

TEST_F(HardwareTest, File_SkipsExtraSectionsKeysAndOrphanMasks)
{
    const wxString a = NameOf(62), b = NameOf(100);
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto block = New();
        ReadSectionBody(
            m_dir.File("hand"), *block,
            [&](zemFileOut& out) {
                out.WriteKey("HARDWARE");
                out.WriteKey("HART");
                // One transmitter section and one ID per section too many. The surplus ones carry
                // the name of id 62, so if any of them landed in a real slot, the check for id 100
                // below would fail.
                for (int x = 0; x < 4; ++x)
                {
                    out.WriteKey("XMTR");
                    out.WriteKeyUInt8("ADDR", uint8_t(10 + x));
                    for (int n = 0; n < 5; ++n)
                        out.WriteKeyString("ID", n == 4 || x == 3 ? a : b);
                    out.WriteKey("ENDXMTR");
                }
                // Comes after the surplus section, so it is only read if the reader found its way
                // back into the HART section.
                out.WriteKeyUInt8("RETRIES", 7);
                out.WriteKey("ENDHART");
                out.WriteKey("DOP");
                out.WriteKeyUInt8("MODE", 1);
                // Mask 5 comes before any alarm, 7 after one has ended and 8 under a name that is
                // not found. None may create an entry or change the mask of an earlier one, which
                // leaves 6 and 9.
                out.WriteKeyUInt32("ALARMMASK", 5);
                out.WriteKeyString("ALARM", a);
                out.WriteKeyUInt32("ALARMMASK", 6);
                out.WriteKey("ENDALARM");
                // Were this mask given to the last alarm read, id 62 would end with 7 in place of
                // 6.
                out.WriteKeyUInt32("ALARMMASK", 7);
                out.WriteKeyString("ALARM", "id_no_such_thing");
                out.WriteKeyUInt32("ALARMMASK", 8);
                out.WriteKeyString("ALARM", b);
                out.WriteKeyUInt32("ALARMMASK", 9);
                out.WriteKey("ENDALARM");
                out.WriteKey("ENDDOP");
                out.WriteKey("ENDOUTPUTS");
            },
            mode);
        EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
        zemHartLoop* loop = block->GetStage()->GetHartLoop();
        EXPECT_EQ(loop->GetRetries(), 7);
        for (int x = 0; x < 3; ++x)
        {
            EXPECT_EQ(loop->GetTransmitter(x)->GetAddress(), 10 + x);
            for (int n = 0; n < 4; ++n)
                EXPECT_EQ(loop->GetTransmitter(x)->GetId(n), IdOf(100));
        }
        const std::vector<zemDigitalOutputAlarm*> alarms = Dop(*block)->GetAlarms();
        ASSERT_EQ(alarms.size(), 2u);
        EXPECT_EQ(alarms[0]->GetId(), IdOf(62));
        EXPECT_EQ(alarms[0]->GetMask(), 6u);
        EXPECT_EQ(alarms[1]->GetId(), IdOf(100));
        EXPECT_EQ(alarms[1]->GetMask(), 9u);
        // The analogue output had no section.
        zemAnalogueOutput defaults;
        EXPECT_TRUE(block->GetStage()->GetAnalogueOutput()->IsEqual(defaults));
    }

    auto plain = New();
    // A file with no hardware section is no error and leaves the stage at its defaults.
    ReadSectionBody(m_dir.File("none"), *plain, [](zemFileOut& out) { out.WriteKeyUInt8("SOMETHING", 1); });
    zemHardwareStage defaults;
    EXPECT_TRUE(plain->GetStage()->IsEqual(defaults));

    auto cut = New();
    // The file ends inside the HART section. The message names the reading method and the -2 it
    // got.
    EXPECT_EQ(ReadCutSection(m_dir.File("cut"), *cut,
                             [](zemFileOut& out) {
                                 out.WriteKey("HARDWARE");
                                 out.WriteKey("HART");
                                 out.WriteKeyUInt8("RETRIES", 8);
                             }),
              "pFile->Switch returned -2 (zemHardwareBlock::DoReadFile)");
    // Values read before the cut stay in the block; a failed read does not roll back.
    EXPECT_EQ(cut->GetStage()->GetHartLoop()->GetRetries(), 8);
}

TEST_F(HardwareTest, ErrorText_OneLinePerKnownBit)
{
    auto block = New();
    struct Case
    {
        uint32_t code;
        std::vector<wxString> lines;
    };
    // The first line shows the whole code in eight hex digits, then each known bit adds one line.
    // Bit 11, bits 0 to 7 and bits 27 to 31 have no text, so a code made only of those gives the
    // first line alone.
    const Case cases[] = {
        {0x300, {"Error code 0x00000300", " -> Board number incorrect", " -> Size incorrect"}},
        {0x800, {"Error code 0x00000800"}},
        {0xF80008FFu, {"Error code 0xF80008FF"}},
        {0x4080400,
         {"Error code 0x04080400", " -> Hardware block not configured",
          " -> Couldn't activate liquid input/prover input (config error)",
          " -> Couldn't activate communications (resource error)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorLines(*block, c.code), c.lines) << std::hex << c.code;
    // These are bits 8 to 10 and 12 to 26, which makes 3 + 15 = 18 lines after the first.
    EXPECT_EQ(ErrorLines(*block, 0x7FFF700).size(), 1u + 18);

    RecordingAuditFactory factory;
    // The block reports as a whole, with one record and not one per part.
    EXPECT_EQ(block->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"Hardware module changed."});
}
