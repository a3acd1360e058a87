/*
 * Checks the block that stores a unit's preset values, and how those values move between the
 * block's own entries, the unit's dictionary, the binary image and the files. Two sets of values
 * matter throughout: the working ones in the dictionary, which edits change, and the stored ones
 * in the block, which stand for what the unit last received. Images and files are made from the
 * working values, and audit records come from the difference between the two sets. Later tests
 * cover the defaults and make sure that building an image does not lose that difference.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "ids/zemIdType.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemPresetDataBlock.h"
#include "zemDictionaryTestUnit.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{
using FileIn = zemFileInPtr;
using FileOut = zemFileOutPtr;

struct IdChange
{
    zemIdType* id;
    double oldValue, newValue;
};

class RecordingAuditFactory : public zemSetupAuditFactory
{
public:
    zemSendAuditRecord* MakeTextRecord(const wxString&, const wxString& text) override
    {
        texts.push_back(text);
        // The result is only a non-null marker that points at this factory's own vector, so that
        // the block has something to list. It is no real record and must not be dereferenced.
        return reinterpret_cast<zemSendAuditRecord*>(&texts);
    }
    zemSendAuditRecord* MakeIdChangeRecord(zemIdType* id, double oldValue, double newValue) override
    {
        changes.push_back({id, oldValue, newValue});
        return reinterpret_cast<zemSendAuditRecord*>(&changes);
    }
    std::vector<wxString> texts;
    std::vector<IdChange> changes;
};

wxString StringOf(const zemIdValue& value)
{
    char16_t units[ZEM_ID_STRING_UNITS];
    value.GetString(units);
    // The search stops at the end of the buffer, so a string that fills all units without a
    // terminator is still read within bounds.
    return zemFromUtf16(units, size_t(std::find(units, units + ZEM_ID_STRING_UNITS, u'\0') - units));
}

void SetText(zemIdValue& value, const wxString& text)
{
    char16_t units[ZEM_ID_STRING_UNITS];
    MakeIdString(text, units);
    value.SetString(units);
}

// One unit with its dictionary, setup and preset block.
struct PresetSetup
{
    explicit PresetSetup(std::vector<int> streams = {})
    {
        // The setup member already exists when this runs, but the block does not. The stream types
        // are therefore in place before the block is created and before any defaults ask for them.
        unit.streamTypes = std::move(streams);
        block.reset(static_cast<zemPresetDataBlock*>(setup.CreateBlock(zemMakeTag("PRST"))));
    }
    zemIdType* Id(const char* name) { return unit.manager->FindByName(name, false); }
    // The dictionary's value, which an edit changes; Stored below gives the block's own copy of
    // the same id.
    zemIdValue* Working(const char* name) { return Id(name)->GetValue(); }
    // Null until the block has built its entries, so a test must first call something that builds
    // them, such as GetCachedSize or BuildEntries.
    zemIdValue* Stored(const char* name) { return block->GetValue(Id(name)); }
    Bytes Image(uint8_t fill = 0)
    {
        // Asking for the size also builds the entries. The fill byte shows afterwards which bytes
        // the block left unwritten.
        Bytes image(block->GetCachedSize(), fill);
        block->WriteImage(image.data());
        // Takes no buffer argument, so it is called while the image just written is still in
        // place.
        setup.ResolveFixups();
        return image;
    }

    // The order matters: the setup takes the unit's address and the block belongs to the setup, so
    // destruction has to run block, setup, unit.
    zemDictionaryTestUnit unit;
    zemSetupData setup{&unit};
    std::unique_ptr<zemPresetDataBlock> block;
};

class PresetDataTest : public testing::Test
{
protected:
    zemTempDir m_dir;
    zemMessageRecorder m_boxes;
};
} // namespace

TEST_F(PresetDataTest, Entries_AreThePresetIdsByOffset)
{
    PresetSetup s;
    EXPECT_EQ(s.block->GetType(), zemMakeTag("PRST"));
    // Nothing exists before the first operation that needs the list.
    EXPECT_EQ(s.block->GetValue(s.Id("id_tpv_cycle_time")), nullptr);
    EXPECT_EQ(s.block->GetEntryCount(), 0u);
    // The size is the 16-byte header plus a payload of 10260 bytes. This call is also what creates
    // the 1214 entries expected next.
    EXPECT_EQ(s.block->GetCachedSize(), 10276u);
    ASSERT_EQ(s.block->GetEntryCount(), 1214u);

    size_t doubles = 0, shorts = 0, refs = 0, strings = 0;
    for (size_t i = 0; i < s.block->GetEntryCount(); ++i)
    {
        const zemIdType* id = s.block->GetEntry(i).id;
        EXPECT_TRUE(id->GetFlags() & 1) << id->GetUniqueName();
        EXPECT_LE(id->GetOffset() + id->GetSize(), 10260u) << id->GetUniqueName();
        if (i > 0)
        {
            // Strictly ascending offsets also rule out two entries at the same place.
            EXPECT_LT(s.block->GetEntry(i - 1).id->GetOffset(), id->GetOffset());
        }
        // The lookup must return the entry's own value, not a copy, because callers write through
        // the pointer.
        EXPECT_EQ(s.block->GetValue(id), &s.block->GetEntry(i).value);
        doubles += id->GetType() == ZEM_TYPE_DOUBLE;
        shorts += id->GetType() == ZEM_TYPE_USHORT;
        refs += id->GetType() == ZEM_TYPE_ID;
        strings += id->GetType() == ZEM_TYPE_STRING;
    }
    // The four counts add up to 1034 + 140 + 20 + 20 = 1214, so no entry has any other type.
    EXPECT_EQ(doubles, 1034u);
    EXPECT_EQ(shorts, 140u);
    EXPECT_EQ(refs, 20u);
    EXPECT_EQ(strings, 20u);
    EXPECT_EQ(s.block->GetEntry(0).id->GetUniqueName(), "id_tpv_unit_type");
    EXPECT_EQ(s.block->GetEntry(1213).id->GetUniqueName(), "id_Meter_Stats_Period");
    // Active ids have no entry.
    EXPECT_EQ(s.block->GetValue(s.unit.manager->FindById(2523, 0)), nullptr);
    EXPECT_EQ(s.block->GetValue(s.unit.manager->GetNoneId()), nullptr);
}

TEST_F(PresetDataTest, Image_HoldsEachValueAtItsOffsetAndReadsBack)
{
    PresetSetup s;
    s.Working("id_tpv_cycle_time")->SetInt(0x1234);
    s.Working("id_tpv_ctr_rolover")->SetDouble(1e11);
    s.Working("id_spv_stream_type")->SetInt(1);
    SetText(*s.Working("id_pci_string0"), wxString::FromUTF8("A\xF0\x9F\x98\x80"));
    s.Working("id_minmax_id0")->SetId(s.unit.manager->FindById(64, 0));
    s.Working("id_Meter_Stats_Period")->SetInt(300);
    // Bytes that no id covers are not written: they keep the fill.
    const Bytes image = s.Image(0xEE);
    ASSERT_EQ(image.size(), 10276u);

    // Every other id holds a cleared value, so the payload is zero elsewhere.
    Bytes payload(10260, 0);
    // Two gaps, of 8 and 20 bytes, belong to no id and must still show the 0xEE fill.
    std::fill(payload.begin() + 34, payload.begin() + 42, 0xEE);
    std::fill(payload.begin() + 348, payload.begin() + 368, 0xEE);
    const auto put = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), payload.begin() + long(offset));
    };
    put(4, {0x12, 0x34});
    // 1e11 as an IEEE 754 double, high byte first.
    put(8, {0x42, 0x37, 0x48, 0x76, 0xE8, 0x00, 0x00, 0x00});
    put(42, {0x00, 0x01});
    // UTF-16, high byte first: "A" is 0x0041 and the character beyond the basic plane becomes the
    // surrogate pair 0xD83D 0xDE00.
    put(8578, {0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00});
    // An id value is written as its number and a second 16-bit part: 64 = 0x0040, then 0.
    put(10178, {0x00, 0x40, 0x00, 0x00});
    // 300 = 0x012C in the last two bytes of the payload, 10258 and 10259.
    put(10258, {0x01, 0x2C});
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{'P', 'R', 'S', 'T'}));
    EXPECT_EQ(zemGetBE32(&image[4]), 10276u);
    EXPECT_EQ(zemGetBE32(&image[12]), 0x00090000u);
    EXPECT_TRUE(Bytes(image.begin() + 16, image.end()) == payload);
    // The checksum covers the payload without the header, including the gap bytes that kept the
    // fill.
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));
    // Building the image keeps the stored values; they take the sent ones
    // once the unit stored the image.
    EXPECT_EQ(s.Stored("id_tpv_cycle_time")->GetUShort(), 0);
    s.block->KeepSentValues();
    EXPECT_EQ(s.Stored("id_tpv_cycle_time")->GetUShort(), 0x1234);
    EXPECT_TRUE(s.block->IsEqual(s.block.get()));

    // Another unit reads the image into its block and its dictionary.
    PresetSetup other;
    // A value unlike the image's 0x1234, so the dictionary check in the loop passes only if
    // reading the image overwrites it.
    other.Working("id_tpv_cycle_time")->SetInt(7);
    std::unique_ptr<zemPresetDataBlock> back(
        static_cast<zemPresetDataBlock*>(other.setup.CreateBlock(zemMakeTag("PRST"))));
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    ASSERT_EQ(back->GetEntryCount(), 1214u);
    for (size_t i = 0; i < back->GetEntryCount(); ++i)
    {
        const auto& mine = s.block->GetEntry(i);
        const auto& theirs = back->GetEntry(i);
        ASSERT_EQ(mine.id->GetUniqueName(), theirs.id->GetUniqueName());
        const uint16_t type = mine.id->GetType();
        // The two units have separate id objects, so id values are compared as references, not as
        // pointers.
        if (type == ZEM_TYPE_ID)
            EXPECT_EQ(zemIdReference(theirs.value.GetId()), zemIdReference(mine.value.GetId()));
        else
            EXPECT_TRUE(theirs.value.IsEqual(mine.value, type)) << mine.id->GetUniqueName();
        // Reading an image also updates the dictionary at once, unlike reading a file, which waits
        // for ApplyIdValues.
        EXPECT_TRUE(theirs.id->GetValue()->IsEqual(theirs.value, type)) << mine.id->GetUniqueName();
    }
    EXPECT_EQ(StringOf(*other.Working("id_pci_string0")), wxString::FromUTF8("A\xF0\x9F\x98\x80"));
    EXPECT_EQ(other.Working("id_minmax_id0")->GetId(), other.unit.manager->FindById(64, 0));
    EXPECT_FALSE(other.setup.GetLastError(nullptr, nullptr));
}

TEST_F(PresetDataTest, Image_OfAnotherSizeIsRefusedWithoutChange)
{
    PresetSetup s;
    s.Working("id_tpv_cycle_time")->SetInt(9);
    Bytes image = s.Image();
    // 10260 is the payload's size without the header, and 10275 is one byte short of the full
    // image.
    for (uint32_t size : {10260u, 10275u})
    {
        SCOPED_TRACE(size);
        Bytes wrong(image.begin(), image.begin() + size);
        // The size field is set to match the shortened bytes, so the image agrees with itself and
        // only the block's own size can refuse it. The checksum is cleared because it belonged to
        // the longer payload.
        zemSetBE32(&wrong[4], size);
        zemSetBE32(&wrong[8], 0);
        PresetSetup other;
        other.Working("id_tpv_cycle_time")->SetInt(3);
        std::unique_ptr<zemPresetDataBlock> back(
            static_cast<zemPresetDataBlock*>(other.setup.CreateBlock(zemMakeTag("PRST"))));
        back->ReadImage(wrong.data(), wrong.size());
        wxString message, detail;
        ASSERT_TRUE(other.setup.GetLastError(&message, &detail));
        EXPECT_EQ(message, "Preset Size Mismatch!");
        EXPECT_EQ(detail, "DoGetSize() != __m_nSize in zemPresetDataBlock::DoRead()");
        // The image carried 9: the dictionary keeps its 3 and the new block's value stays at 0, so
        // nothing was taken over before the refusal.
        EXPECT_EQ(other.Working("id_tpv_cycle_time")->GetUShort(), 3);
        EXPECT_EQ(back->GetValue(other.Id("id_tpv_cycle_time"))->GetUShort(), 0);
    }
    // The refusal must be reported through the setup's last error alone, with no message box.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(PresetDataTest, File_RoundTripsInBothFormsAndWaitsForApply)
{
    PresetSetup s;
    s.Working("id_tpv_cycle_time")->SetInt(17);
    // 0.1 has no exact binary form and is compared exactly below, so both file forms must carry
    // enough digits to restore the same double.
    s.Working("id_spv_pressure_keypad")->SetDouble(0.1);
    SetText(*s.Working("id_pci_string3"), "Station");
    // The value is itself an id, taken from this unit's dictionary. After reading it must point at
    // the id of that name in the other unit's dictionary.
    s.Working("id_minmax_id5")->SetId(s.unit.manager->FindByName("id_spv_pressure_keypad", false));
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const wxString path = m_dir.File(mode ? "presets.zem" : "presets.t36");
        PresetSetup other;
        std::unique_ptr<zemPresetDataBlock> back(
            static_cast<zemPresetDataBlock*>(other.setup.CreateBlock(zemMakeTag("PRST"))));
        ASSERT_TRUE(zemFileRoundTrip(*s.block, *back, path, mode));
        EXPECT_FALSE(other.setup.GetLastError(nullptr, nullptr));
        // The values stay in the block until the owner applies them.
        EXPECT_EQ(other.Working("id_tpv_cycle_time")->GetUShort(), 0);
        back->ApplyIdValues();
        EXPECT_EQ(other.Working("id_tpv_cycle_time")->GetUShort(), 17);
        EXPECT_EQ(other.Working("id_spv_pressure_keypad")->GetDouble(), 0.1);
        EXPECT_EQ(StringOf(*other.Working("id_pci_string3")), "Station");
        EXPECT_EQ(other.Working("id_minmax_id5")->GetId(), other.Id("id_spv_pressure_keypad"));
        for (size_t i = 0; i < back->GetEntryCount(); ++i)
        {
            const zemIdType* id = s.block->GetEntry(i).id;
            // Id values are left out because their pointers belong to different units; the one
            // that was set is checked by name above.
            if (id->GetType() != ZEM_TYPE_ID)
            {
                EXPECT_TRUE(back->GetEntry(i).value.IsEqual(*s.block->GetEntry(i).id->GetValue(), id->GetType()))
                    << id->GetUniqueName();
            }
        }
    }
}

// A file section is written by hand with a good group, an unknown key, the group under test and
// another good group. An unknown or non-preset id is dropped and reading goes on, whereas a wrong
// key inside a group stops the section with an error.
TEST_F(PresetDataTest, File_BadGroupsStopOrAreDropped)
{
    zemIdValue five;
    five.SetDouble(5);
    struct Case
    {
        const char* name;
        const char* firstKey;  // after the second group's name
        const char* secondKey; // after its value
        const char* message;
        const char* detail;
        // -1 means that the value must not arrive; the stored keypad pressure is then expected to
        // be 0.
        double keypad; // the second group's value as read, when it is read
    };
    // The last two rows differ in when the error is seen: "VALUES" stops before the value is read,
    // while a wrong closing key comes after it, so the 5 has already been kept.
    const Case cases[] = {
        {"id_spv_pressure_keypad", "VALUE", "ENDID", nullptr, nullptr, 5},
        {"id_no_such_id", "VALUE", "ENDID", nullptr, nullptr, -1},
        {"id_sav_ca_acc_pressure", "VALUE", "ENDID", nullptr, nullptr, -1},
        {"id_spv_pressure_keypad", "VALUES", "ENDID", "Incorrect token sequence!",
         "\"VALUE\" expected (after ID id_spv_pressure_keypad)", -1},
        {"id_spv_pressure_keypad", "VALUE", "END", "Incorrect token sequence!",
         "\"ENDID\" expected (after ID id_spv_pressure_keypad)", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + std::string(" ") + c.firstKey + " " + c.secondKey);
        const wxString path = m_dir.File("bad.zem");
        {
            // The writer is closed and destroyed with this inner scope before the same path is
            // opened for reading.
            FileOut out(CFileOut::Create());
            out->SetTyped(true);
            ASSERT_TRUE(out->Open(path, 1));
            zemTypedFileIdWriter writer(out.get());
            zemIdValue seventeen;
            seventeen.SetInt(17);
            out->WriteKey("ID");
            out->WriteString("id_tpv_cycle_time");
            out->WriteKey("VALUE");
            seventeen.WriteFile(ZEM_TYPE_USHORT, writer);
            out->WriteKey("ENDID");
            // A key the reader does not know, between two groups, must not keep the later groups
            // from being read.
            out->WriteKeyUInt32("SOMETHING_NEW", 4);
            out->WriteKey("ID");
            out->WriteString(c.name);
            out->WriteKey(c.firstKey);
            five.WriteFile(ZEM_TYPE_DOUBLE, writer);
            out->WriteKey(c.secondKey);
            out->WriteKey("ID");
            out->WriteString("id_tpv_energy_input_type");
            out->WriteKey("VALUE");
            seventeen.WriteFile(ZEM_TYPE_USHORT, writer);
            out->WriteKey("ENDID");
            out->WriteKey("_BLOCK_DATA_END");
            ASSERT_TRUE(out->Close(false));
        }
        PresetSetup s;
        FileIn in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        s.block->DoReadFile(*in);
        wxString message, detail;
        const bool failed = s.setup.GetLastError(&message, &detail);
        EXPECT_EQ(failed, c.message != nullptr);
        if (c.message)
        {
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(detail, c.detail);
        }
        // The group before keeps its value; the one after is read only when
        // nothing stopped the section.
        EXPECT_EQ(s.Stored("id_tpv_cycle_time")->GetUShort(), 17);
        // 17 shows that reading went past the group under test, 0 that the error ended it there.
        EXPECT_EQ(s.Stored("id_tpv_energy_input_type")->GetUShort(), failed ? 0 : 17);
        EXPECT_EQ(s.Stored("id_spv_pressure_keypad")->GetDouble(), c.keypad == 5 ? 5.0 : 0.0);
        // This id exists in the dictionary but is no preset, so the 5 given for it must not reach
        // its working value.
        EXPECT_EQ(s.Working("id_sav_ca_acc_pressure")->GetDouble(), 0.0);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(PresetDataTest, Comparison_AndIdChangeRecords)
{
    PresetSetup s;
    s.Working("id_spv_pressure_keypad")->SetDouble(5);
    SetText(*s.Working("id_pci_string0"), "before");
    // Building the image creates the entries, and KeepSentValues then moves the stored values to
    // the working ones, so the audit below starts without differences.
    s.Image();
    s.block->KeepSentValues(); // as the unit stored it
    std::unique_ptr<zemSetupBlock> reference(s.block->Clone());
    ASSERT_TRUE(reference);
    EXPECT_TRUE(s.block->IsEqual(reference.get()));
    RecordingAuditFactory factory;
    EXPECT_TRUE(s.block->GetAuditRecords(factory).empty());

    // A page edits the dictionary: a string change leaves no record.
    SetText(*s.Working("id_pci_string0"), "after");
    // Comparison and audit differ here: the changed string makes the blocks unequal although it
    // gives no record.
    EXPECT_FALSE(s.block->IsEqual(reference.get()));
    EXPECT_TRUE(s.block->GetAuditRecords(factory).empty());

    s.Working("id_spv_pressure_keypad")->SetDouble(6);
    const zemAuditRecordList records = s.block->GetAuditRecords(factory);
    // The string still differs as well, so a count of one shows that only the double was recorded,
    // with 5 as its old and 6 as its new value.
    EXPECT_EQ(records.size(), 1u);
    ASSERT_EQ(factory.changes.size(), 1u);
    EXPECT_EQ(factory.changes[0].id, s.Id("id_spv_pressure_keypad"));
    EXPECT_EQ(factory.changes[0].oldValue, 5.0);
    EXPECT_EQ(factory.changes[0].newValue, 6.0);
    // A trail that keeps no id changes gets no records.
    struct TextOnly : zemSetupAuditFactory
    {
        // The id-change method is not overridden, so the base class answers for it and the list
        // stays empty despite the changed double.
        zemSendAuditRecord* MakeTextRecord(const wxString&, const wxString&) override { return nullptr; }
    } textOnly;
    EXPECT_TRUE(s.block->GetAuditRecords(textOnly).empty());

    zemSetupBlock plain(&s.setup);
    // A block of another class must compare unequal and not be read as a preset block.
    EXPECT_FALSE(s.block->IsEqual(&plain));
}

TEST_F(PresetDataTest, Defaults_StationAndEveryStream)
{
    struct Case
    {
        std::vector<int> streams;
        int storedType; // -1: no stream default set
    };
    // With two streams the expected type is that of the last, 63: both streams write the same
    // stored value, and the later one wins.
    for (const Case& c : {Case{{}, -1}, Case{{1}, 1}, Case{{1, 63}, 63}, Case{{5}, 5}})
    {
        SCOPED_TRACE(testing::Message() << c.streams.size() << " streams");
        PresetSetup s(c.streams);
        // Nothing is stored until the entries exist, and the three values set next need them.
        s.block->BuildEntries();
        // Three leftovers with different fates: the text is always cleared, the pressure is
        // replaced only when there is a stream, and the unit type is never touched.
        SetText(*s.Stored("id_pci_string7"), "old text");
        s.Stored("id_spv_pressure_keypad")->SetDouble(77);
        s.Stored("id_tpv_unit_type")->SetInt(3);
        s.block->SetDefaults();

        EXPECT_EQ(StringOf(*s.Stored("id_pci_string7")), "");
        EXPECT_EQ(s.Stored("id_tpv_num_streams")->GetUShort(), c.streams.size());
        EXPECT_EQ(s.Stored("id_tpv_cycle_time")->GetUShort(), 1);
        EXPECT_EQ(s.Stored("id_tpv_ctr_rolover")->GetDouble(), 100000000000.0);
        EXPECT_EQ(s.Stored("id_Meter_Stats_Period")->GetUShort(), 300);
        EXPECT_EQ(s.Stored("id_cpv_a_split_code")->GetUShort(), 108);
        // Named by no default: keeps what it held.
        EXPECT_EQ(s.Stored("id_tpv_unit_type")->GetUShort(), 3);
        if (c.storedType < 0)
        {
            // Without streams the stream defaults are skipped, so the 77 set above survives and
            // the others stay at zero.
            EXPECT_EQ(s.Stored("id_spv_pressure_keypad")->GetDouble(), 77.0);
            EXPECT_EQ(s.Stored("id_spv_stream_type")->GetUShort(), 0);
            EXPECT_EQ(s.Stored("id_spv_co2_MCO2")->GetDouble(), 0.0);
            continue;
        }
        EXPECT_EQ(s.Stored("id_spv_stream_type")->GetUShort(), c.storedType);
        EXPECT_EQ(s.Stored("id_spv_pressure_keypad")->GetDouble(), 5.0);
        EXPECT_EQ(s.Stored("id_spv_co2_MCO2")->GetDouble(), 44.01);
        EXPECT_EQ(s.Stored("id_spv_line_density_table_x1y3")->GetDouble(), 12.0);
        EXPECT_EQ(s.Stored("id_spv_line_density_table_x9y8")->GetDouble(), 98.0);
        EXPECT_EQ(s.Stored("id_spv_line_density_z_factor_table_x9y0")->GetDouble(), 0.999);
        EXPECT_EQ(s.Stored("id_spv_line_density_z_factor_table_x0y9")->GetDouble(), 0.981);
        EXPECT_EQ(s.Stored("id_spv_line_density_z_factor_table_x_samples")->GetDouble(), 9.0);
        EXPECT_EQ(s.Stored("id_spv_gas_Mr_C1H4")->GetDouble(), 16.043);
        EXPECT_EQ(s.Stored("id_spv_gas_Hmid_C1H4")->GetDouble(), 23891.0);
        EXPECT_EQ(s.Stored("id_spv_gas_Hvid_C1H4")->GetDouble(), 1010.0);
        EXPECT_EQ(s.Stored("id_spv_gas_max_IC6H14")->GetDouble(), 1e38);
        EXPECT_EQ(s.Stored("id_spv_hx_keypad_HI_MASS")->GetDouble(), 45.635075);
        EXPECT_EQ(s.Stored("id_spv_usm_iso17089_E")->GetDouble(), 2000000.0);
        EXPECT_EQ(s.Stored("id_spv_temperature_minimum")->GetDouble(), -20.0);
        // The dictionary takes the defaults only when they are applied.
        EXPECT_EQ(s.Working("id_spv_co2_MCO2")->GetDouble(), 0.0);
        // The setup owns the block from here on and the test's pointer is null, so Stored must not
        // be used after this line; only the dictionary is checked.
        s.setup.AddBlock(s.block.release());
        s.setup.ApplyIdValues();
        EXPECT_EQ(s.Working("id_spv_co2_MCO2")->GetDouble(), 44.01);
    }
}

// Ties the default tables to the dictionary: the number and name in a row must mean the same id,
// and that id must have an entry in the block, or its default would have nowhere to go.
TEST_F(PresetDataTest, Defaults_NameOnlyPresetIds)
{
    PresetSetup s;
    s.block->BuildEntries();
    size_t rows = 0;
    for (const zemPresetDefaultTable& table : zemGetPresetDefaultTables())
    {
        for (size_t i = 0; i < table.count; ++i, ++rows)
        {
            const zemPresetDefault& row = table.rows[i];
            zemIdType* id = s.unit.manager->FindById(row.idNumber, 0);
            EXPECT_EQ(id->GetUniqueName(), row.uniqueName) << table.name << " " << row.idNumber;
            EXPECT_NE(s.block->GetValue(id), nullptr) << row.uniqueName;
            // Element n of a stream id falls back to the one stream id.
            EXPECT_EQ(s.unit.manager->FindById(row.idNumber, 1), id) << row.uniqueName;
        }
    }
    // One term for each table, 1052 rows in all; a table that gains or loses rows needs its term
    // changed here.
    EXPECT_EQ(rows, 27u + 79 + 300 + 10 + 122 + 122 + 385 + 7);
}

namespace
{
struct ImageFree
{
    // The image is released with free, so the plain deleter of unique_ptr, which uses delete,
    // would not match.
    void operator()(uint8_t* p) const { free(p); }
};

// A default setup as a read from the unit leaves it: every block and its
// reference copy read from one image, the dictionary holding the values.
struct ReadSetup
{
    ReadSetup()
    {
        // A temporary setup on the same unit makes the defaults, puts them into the dictionary and
        // builds the image. It is gone when the constructor ends, leaving only the setup that read
        // the image.
        zemSetupData made(&unit);
        zemNewSetup(made, nullptr);
        made.ApplyIdValues();
        uint32_t size = 0;
        std::unique_ptr<uint8_t, ImageFree> image(made.BuildImage(&size));
        setup.ReadTheSetup(image.get(), size, false);
    }
    zemPresetDataBlock* Presets() { return static_cast<zemPresetDataBlock*>(setup.FindBlock(zemMakeTag("PRST"))); }

    zemDictionaryTestUnit unit;
    zemSetupData setup{&unit};
};
} // namespace

// Every road that builds an image of a setup without the unit storing it:
// the id-change records a preset edit leaves for the Upload that sends it.
// Regression: every image built moved the stored values to the working ones,
// so an edit sent later went without its record.
TEST_F(PresetDataTest, ImageRoads_LeaveTheEditsRecordForTheUpload)
{
    // The last member is the number of audit records expected after the road was taken: 1 while
    // the edit still waits to be sent, 0 once the unit has stored it.
    const struct
    {
        const char* what;
        std::function<void(zemSetupData&)> road;
        size_t records;
    } roads[] = {
        {"nothing", [](zemSetupData&) {}, 1},
        {"the image's size", [](zemSetupData& s) { s.GetImageSize(); }, 1},
        {"the image", [](zemSetupData& s) { free(s.BuildImage()); }, 1},
        {"the reference copies made again", [](zemSetupData& s) { s.RefreshReference(); }, 1},
        {"a copy of the preset block", [](zemSetupData& s) { delete s.FindBlock(zemMakeTag("PRST"))->Clone(); }, 1},
        {"a copy of the setup read from its image",
         [](zemSetupData& s) {
             // The copy shares the unit, and so the dictionary, with the original. The image
             // already holds the edited value, so reading it back must leave that value in place.
             uint32_t size = 0;
             std::unique_ptr<uint8_t, ImageFree> image(s.BuildImage(&size));
             zemSetupData copy(s.GetUnit());
             copy.ReadTheSetup(image.get(), size, false);
         },
         1},
        // The unit stored the image: the edit went with its record.
        {"the unit stored the image", [](zemSetupData& s) { s.RefreshAfterStore(); }, 0},
        {"the content digest", [](zemSetupData& s) { s.GetContentDigest(); }, 1},
        {"the file form",
         [this](zemSetupData& s) {
             FileOut out(CFileOut::Create());
             // ASSERT returns from this lambda only, not from the test, so the record count is
             // still checked after a failure here.
             ASSERT_TRUE(out->Open(m_dir.File("roads.t36"), 1));
             s.SaveCurrentBlocks(*out);
             ASSERT_TRUE(out->Close(false));
         },
         1},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.what);
        ReadSetup s;
        zemIdType* keypad = s.unit.manager->FindByName("id_spv_pressure_keypad", false);
        // The edit is relative to the default, so working and stored values differ whatever that
        // default is.
        keypad->GetValue()->SetDouble(keypad->GetValue()->GetDouble() + 1.5);
        r.road(s.setup);
        // A fresh factory for each road. The records are asked for after the road, so an image
        // that moved the stored values would show up as 0 instead of 1.
        RecordingAuditFactory factory;
        const zemAuditRecordList records = s.Presets()->GetAuditRecords(factory);
        EXPECT_EQ(r.records, records.size());
    }
}
