/*
 * Exercises a Modbus register map, a list of records that can be stored in three forms: 26 byte
 * device records, comma separated text lines, and keyword sections of a setup file. The tests fill
 * a small concrete map, write it in one form, read it into another map or record and compare field
 * by field. Text import has two levels of failure: a line with an unusable value is left out and
 * counted, while a file whose structure breaks is refused and the old map stays. Messages to the
 * user are caught by a recorder, which has to exist before the call that shows them.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/dir.h>

#include "ids/zemIdFormat.h"
#include "report/zemReport.h"
#include "setup/zemModbusSlaveBase.h"
#include "zemSampleModbusRecord.h"
#include "zemSetupDictionary.h"

namespace
{
// The least that makes the base class usable: a setup to work with and a fixed slave id. The setup
// is only pointed to, so it must outlive the map.
class TestMap : public zemModbusSlaveBase
{
public:
    explicit TestMap(zemSetupData* setup) : m_setup(setup) {}
    zemSetupData* GetSetupData() override { return m_setup; }
    uint8_t GetSlaveId() override { return 1; }

    // Stores a heap copy, so the caller may change and add the same record again. The list holds
    // pointers, so the returned reference stays valid when the list grows, until that record is
    // deleted.
    zemModbusEntry& Add(const zemModbusEntry& record)
    {
        m_records.push_back(new zemModbusEntry(record));
        return *m_records.back();
    }

private:
    zemSetupData* m_setup;
};

// The record the edge cases are built on.
zemModbusEntry Sample()
{
    // Its fields can be read from the first golden device record below: address 40001, id 258 with
    // element 3, type 5, size 2, order 1, latch 1 at address 4660, and flags 0x80000001.
    return zemSampleModbusRecord(40001);
}

// The fields after the head are address, name with element, member, type, size, order, latch,
// latch address, flags and mask. Flags are written as a signed number, so 0x80000001 appears as
// -2147483647.
const char* const kSampleLine =
    "MBREC2,\"40001\",\"id_flow[3]\",\"0\",\"TP_UINT32\",\"2\",\"ORDER_34127856\",\"LATCH_READWRITE\",\"4660\","
    "\"-2147483647\",\"0\"\n";

class ModbusMapTest : public testing::Test
{
protected:
    void WriteText(const wxString& path, const std::string& text)
    {
        zemWriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string ReadText(const wxString& path)
    {
        const std::vector<uint8_t> bytes = zemReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

    // The order of these members matters: the setup takes the unit's address and the map takes the
    // setup's, so each must be built before the one that points to it.
    zemDictionarySetupUnit m_unit;
    zemSetupData m_setup{&m_unit};
    TestMap m_map{&m_setup};
    zemTempDir m_dir;
};
} // namespace

TEST_F(ModbusMapTest, DeviceForm_Is26BigEndianBytes)
{
    m_map.Add(Sample());
    zemModbusEntry second = Sample();
    // The second record fills the fields that are zero in the sample, so swapped or missing bytes
    // near the end of the record would show.
    second.flags = 0x0000000C;
    second.logRef = 0xAB;
    second.logRec = 0x01020304;
    second.mask = 0x80000010u;
    second.member = 7;
    m_map.Add(second);
    EXPECT_EQ(m_map.GetRecordsSize(), 52u);

    // Filled with 0xEE so that a byte the writer skips differs from the expected zeros.
    Bytes image(52, 0xEE);
    zemTestBlock cursor(&m_setup, ZEM_TAG_NULL);
    cursor.Attach(image.data(), uint32_t(image.size()));
    m_map.WriteRecords(cursor);
    // In order: flags (4 bytes), address (2), id (2), element (2), member, type, size, order and
    // latch (1 each), latch address (2), log reference (1), log record (4) and mask (4), 26 in
    // all. 0x9C41 is 40001 and 0x1234 is 4660.
    const Bytes golden = {0x80, 0x00, 0x00, 0x01, 0x9C, 0x41, 0x01, 0x02, 0x00, 0x03, 0x00, 0x05, 0x02,
                          0x01, 0x01, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes golden2 = {0x00, 0x00, 0x00, 0x0C, 0x9C, 0x41, 0x01, 0x02, 0x00, 0x03, 0x07, 0x05, 0x02,
                           0x01, 0x01, 0x12, 0x34, 0xAB, 0x01, 0x02, 0x03, 0x04, 0x80, 0x00, 0x00, 0x10};
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 26), golden);
    EXPECT_EQ(Bytes(image.begin() + 26, image.end()), golden2);

    // Read back, and a count beyond the bytes stops at the last whole record.
    Bytes shorter(image.begin(), image.begin() + 26 + 20);
    for (const Bytes* bytes : {&image, &shorter})
    {
        TestMap back(&m_setup);
        zemTestBlock reader(&m_setup, ZEM_TAG_NULL);
        // Attach takes a pointer to writable bytes, hence the cast; the block is used only for
        // reading here.
        reader.Attach(const_cast<uint8_t*>(bytes->data()), uint32_t(bytes->size()));
        // The count asked for is far above what the buffers hold, so the bytes left must end the
        // loop. 52 bytes give two records; 46 bytes give one, and the 20 bytes after it are not
        // taken as a record.
        back.ReadRecords(reader, 1000000);
        ASSERT_EQ(back.GetRecords().size(), bytes->size() / 26);
        EXPECT_TRUE(back.GetRecords()[0]->IsEqual(*m_map.GetRecords()[0]));
        // Equal only for the full buffer, because the shorter one lacks the second record.
        EXPECT_EQ(back.IsEqualRecords(m_map), bytes == &image);
    }
}

TEST_F(ModbusMapTest, CodeNames_MapBothWays)
{
    const char* const types[] = {"TP_UNKNOWN",    "TP_DOUBLE",  "TP_FLOAT",   "TP_UINT8",    "TP_UINT16",
                                 "TP_UINT32",     "TP_INT8",    "TP_INT16",   "TP_INT32",    "TP_XMTR",
                                 "TP_TIME",       "TP_METERIP", "TP_UNKNOWN", "TP_LIQUIDIP", "TP_IPADDRESS",
                                 "TP_MACADDRESS", "TP_UNKNOWN"};
    // Codes 0, 12 and 16 have no name of their own. They share TP_UNKNOWN, which the reverse
    // lookup answers with -1, so these codes do not survive a trip through text.
    for (int code = 0; code <= 16; ++code)
    {
        EXPECT_EQ(zemModbusEntry::TypeName(code), types[code]) << code;
        EXPECT_EQ(zemModbusEntry::TypeFromName(types[code]), wxString(types[code]) == "TP_UNKNOWN" ? -1 : code);
    }
    const char* const orders[] = {"ORDER_12345678", "ORDER_34127856", "ORDER_56781234", "ORDER_78563412",
                                  "ORDER_21436587", "ORDER_43218765", "ORDER_65872143", "ORDER_87654321"};
    // The code is the position in this table, so reordering the names would change what stored
    // records mean.
    for (int code = 0; code < 8; ++code)
    {
        EXPECT_EQ(zemModbusEntry::OrderName(code), orders[code]);
        EXPECT_EQ(zemModbusEntry::OrderFromName(orders[code]), code);
    }
    EXPECT_EQ(zemModbusEntry::OrderName(8), "ORDER_UNKNOWN");
    EXPECT_EQ(zemModbusEntry::LatchName(0), "LATCH_NONE");
    EXPECT_EQ(zemModbusEntry::LatchName(1), "LATCH_READWRITE");
    EXPECT_EQ(zemModbusEntry::LatchName(2), "LATCH_UNKNOWN");
    // Names must match exactly: a different case, a trailing space or an empty text gives -1 in
    // all three lookups, and so do the names used for unknown codes.
    for (const char* other : {"ORDER_UNKNOWN", "LATCH_UNKNOWN", "tp_double", "TP_DOUBLE ", ""})
    {
        EXPECT_EQ(zemModbusEntry::TypeFromName(other), -1) << other;
        EXPECT_EQ(zemModbusEntry::OrderFromName(other), -1) << other;
        EXPECT_EQ(zemModbusEntry::LatchFromName(other), -1) << other;
    }
}

TEST_F(ModbusMapTest, Export_WritesQuotedFieldsThatImportReads)
{
    zemModbusEntry sample = Sample();
    sample.logRef = 3;
    sample.logRec = 9;
    m_map.Add(sample);
    const wxString path = m_dir.File("map.mbsl");
    // The log reference and record have no field in the file: said once.
    zemMessageRecorder said;
    ASSERT_TRUE(m_map.ExportCsv(path));
    ASSERT_EQ(said.Boxes().size(), 1u);
    EXPECT_TRUE(said.Boxes()[0].message.StartsWith("1 rows could not be written whole"));
    EXPECT_EQ(ReadText(path), kSampleLine);

    TestMap back(&m_setup);
    ASSERT_TRUE(back.ImportCsv(path));
    ASSERT_EQ(back.GetRecords().size(), 1u);
    // The text form has no place for these two fields, so they are cleared before the comparison
    // with what was read back.
    sample.logRef = 0;
    sample.logRec = 0;
    EXPECT_TRUE(back.GetRecords()[0]->IsEqual(sample));

    // A name with a double quote is written doubled and comes back whole.
    zemModbusEntry quoted;
    // Id 300 is the dictionary entry whose name contains a double quote.
    quoted.id = zemIdReference(300, 0);
    quoted.type = 2;
    quoted.mask = 0xFFFFFFFFu;
    m_map.Add(quoted);
    ASSERT_TRUE(m_map.ExportCsv(path));
    EXPECT_NE(ReadText(path).find(",\"id_q\"\"uote\","), std::string::npos);
    ASSERT_TRUE(back.ImportCsv(path));
    // Two records, not three: an import replaces what the map held instead of adding to it.
    ASSERT_EQ(back.GetRecords().size(), 2u);
    EXPECT_EQ(back.GetRecords()[1]->id, zemIdReference(300, 0));
    EXPECT_EQ(back.GetRecords()[1]->mask, 0xFFFFFFFFu);

    // A type without a name exports as unknown and does not come back.
    m_map.GetRecords()[0]->type = 12;
    ASSERT_TRUE(m_map.ExportCsv(path));
    EXPECT_NE(ReadText(path).find("\"TP_UNKNOWN\""), std::string::npos);
    ASSERT_TRUE(back.ImportCsv(path));
    ASSERT_EQ(back.GetRecords().size(), 1u);
    EXPECT_EQ(back.GetRecords()[0]->id, zemIdReference(300, 0));

    // A file that cannot be made shows the message and leaves nothing.
    zemMessageRecorder boxes;
    // The folder does not exist, so creating the file has to fail.
    EXPECT_FALSE(m_map.ExportCsv(m_dir.Path() + "/missing/map.mbsl"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Error creating file!");
}

TEST_F(ModbusMapTest, Export_SavesThroughAPrivateTemporaryFileNotAFixedName)
{
    // Regression: the export wrote "<dest>.part" with fopen, following a link planted there.
    m_map.Add(Sample());
    const wxString path = m_dir.File("map.mbsl");
    const wxString victim = m_dir.File("victim");
    WriteText(victim, "precious");
    // The link sits where a fixed ".part" name would be opened. Writing through it would replace
    // the text in the file it points to, which is compared below.
    ASSERT_EQ(0, ::symlink(victim.fn_str(), (path + ".part").fn_str()));
    ASSERT_TRUE(m_map.ExportCsv(path));
    EXPECT_EQ(ReadText(path), kSampleLine);
    EXPECT_EQ(ReadText(victim), "precious");
    wxArrayString files;
    // The three entries are the map, the target file and the link. Hidden files are included in
    // the count, so a leftover temporary file would raise it.
    EXPECT_EQ(wxDir::GetAllFiles(m_dir.Path(), &files, wxString(), wxDIR_FILES | wxDIR_HIDDEN), 3u);
}

TEST_F(ModbusMapTest, Import_DropsBadLinesAndKeepsTheRest)
{
    // The fields from address to flags without head or mask, so that cases can vary the mask
    // alone.
    const std::string good =
        "\"1\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",";
    struct Case
    {
        std::string line;
        // Whether the line should become a record; the expected counts are derived from this.
        bool kept;
    };
    // Numbers are tested at and just past their limits: 65535 for both addresses, 255 for member
    // and size, and the signed 32 bit range for flags and mask. Case 2 sits on the limits and is
    // kept, while a mask of 2147483648 is one too many. An empty number drops the line, but an
    // empty name does not. The lines share one file, so their order fixes the result indexes and
    // the line number expected in the message.
    const Case cases[] = {
        {"MBREC2," + good + "\"8\"\n", true},
        {"MBREC2,\"65535\",\"id_count\",\"255\",\"TP_UINT32\",\"255\",\"ORDER_12345678\",\"LATCH_NONE\",\"65535\","
         "\"2147483647\",\"-2147483648\"\n",
         true},
        // Member and size are bytes: a larger number used to be cut to 8 bits.
        {"MBREC2,\"1\",\"id_count\",\"256\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_count\",\"9223372036854775807\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\","
         "\"0\","
         "\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_count\",\"0\",\"TP_UINT32\",\"256\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_count\",\"0\",\"TP_UINT32\",\"65535\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\","
         "\"0\"\n",
         false},
        {"MBREC2,\"65536\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\","
         "\"0\"\n",
         false},
        {"MBREC2,\"-1\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_count\",\"-1\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_1234\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_count\",\"0\",\"TP_UNKNOWN\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_UNKNOWN\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1\",\"id_nothing\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2,\"1x\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\n",
         false},
        {"MBREC2," + good + "\"2147483648\"\n", false},
        {"MBREC2,\"1\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"\",\"1\",\"0\"\n",
         false},
        // An empty name is the none id; CR LF line ends are read like LF.
        {"MBREC2,\"7\",\"\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\",\"0\"\r\n", true},
        {"MBREC2,\"8\",\"id_count_imp\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\","
         "\"0\"\n",
         true},
        // The older form has no mask.
        {"MBREC,\"9\",\"id_pressure\",\"0\",\"TP_DOUBLE\",\"8\",\"ORDER_87654321\",\"LATCH_READWRITE\",\"7\",\"-1\"\n",
         true},
        // A backslash escape stands for its character in quoted and bare
        // fields; an escaped quote ends no field. Regression: it made the
        // whole file refused.
        {"MBREC2,\"4\\\"2\",\"id_count\",\"0\",\"TP_UINT32\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\","
         "\"0\"\n",
         false},
        {"MBREC2,\"12\",\"id_q\\\"uote\",\"0\",\"TP_FLOAT\",\"4\",\"ORDER_12345678\",\"LATCH_NONE\",\"0\",\"1\","
         "\"0\"\n",
         true},
        {"MBREC2,13,id_q\\\"uote,0,TP_FLOAT,4,ORDER_12345678,LATCH_NONE,0,1,\\\"0\n", false},
        // Semicolons separate too, fields may go unquoted, and the last line
        // needs no line end.
        {"MBREC2;20;id_status;0;TP_UINT16;2;ORDER_12345678;LATCH_NONE;0;0;\"3\"", true},
    };
    std::string file;
    std::vector<size_t> kept;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        file += cases[i].line;
        if (cases[i].kept)
            kept.push_back(i);
    }
    const wxString path = m_dir.File("in.mbsl");
    WriteText(path, file);
    // A record already in the map shows that the import replaces the contents: it must not add to
    // the count checked below.
    m_map.Add(Sample());
    zemMessageRecorder boxes;
    zemModbusSlaveBase::ImportStatus status;
    ASSERT_TRUE(m_map.ImportCsv(path, &status));
    ASSERT_EQ(m_map.GetRecords().size(), kept.size());
    // The lines left out are counted and said once.
    const unsigned dropped = unsigned(sizeof(cases) / sizeof(cases[0]) - kept.size());
    // 23 lines with 7 kept leave 16 dropped. Adding a case changes both numbers by itself, but the
    // r[] checks below go by position.
    EXPECT_EQ(status.dropped, dropped);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].message.StartsWith(wxString::Format("%u lines of the file were left out", dropped)))
        << boxes.Boxes()[0].message;
    EXPECT_TRUE(boxes.Boxes()[0].message.EndsWith(" The first is line 3 of in.mbsl.")) << boxes.Boxes()[0].message;

    const std::vector<zemModbusEntry*>& r = m_map.GetRecords();
    EXPECT_EQ(r[0]->addr, 1);
    EXPECT_EQ(r[0]->id, zemIdReference(11, 0));
    EXPECT_EQ(r[0]->type, 5);
    EXPECT_EQ(r[0]->size, 4);
    EXPECT_EQ(r[0]->flags, 1u);
    EXPECT_EQ(r[0]->mask, 8u);
    EXPECT_EQ(r[1]->member, 255);
    EXPECT_EQ(r[1]->flags, 0x7FFFFFFFu);
    // The text -2147483648 is stored as the same 32 bits, unsigned 0x80000000.
    EXPECT_EQ(r[1]->mask, 0x80000000u);
    EXPECT_EQ(r[1]->latchAddr, 65535);
    EXPECT_EQ(r[2]->addr, 7);
    EXPECT_EQ(r[2]->id, zemIdReference());
    // id_count_imp has no entry under its full name and resolves to id_count, number 11.
    EXPECT_EQ(r[3]->id, zemIdReference(11, 0));
    EXPECT_EQ(r[4]->id, zemIdReference(10, 0));
    EXPECT_EQ(r[4]->order, 7);
    EXPECT_EQ(r[4]->latch, 1);
    // Flags of -1 become all ones. The older MBREC form ends after this field, which leaves the
    // mask at 0.
    EXPECT_EQ(r[4]->flags, 0xFFFFFFFFu);
    EXPECT_EQ(r[4]->mask, 0u);
    EXPECT_EQ(r[5]->addr, 12);
    // The escaped quote in the name is resolved before the lookup, so both ways of writing it,
    // doubled or with a backslash, lead to id 300.
    EXPECT_EQ(r[5]->id, zemIdReference(300, 0));
    EXPECT_EQ(r[6]->addr, 20);
    EXPECT_EQ(r[6]->id, zemIdReference(12, 0));
    EXPECT_EQ(r[6]->type, 4);
    EXPECT_EQ(r[6]->mask, 3u);
}

TEST_F(ModbusMapTest, Import_EmptyMissingAndCutFiles)
{
    m_map.Add(Sample());
    // A file that cannot be opened also leaves the map as it was.
    EXPECT_FALSE(m_map.ImportCsv(m_dir.File("none.mbsl")));
    EXPECT_EQ(m_map.GetRecords().size(), 1u);

    const wxString path = m_dir.File("empty.mbsl");
    // Regression: a file without one record (empty, or any other file) used
    // to empty the map without a word.
    std::string noise;
    // The values run from 1 to 251, so there is no zero byte, and double quotes become q so that
    // no quoted field opens. The sequence is fixed, which makes every run see the same bytes.
    for (int i = 0; i < 20000; ++i)
        noise += char((i * 7919 + 13) % 251 + 1) == '"' ? 'q' : char((i * 7919 + 13) % 251 + 1);
    // A spreadsheet's CSV with every field quoted: the reader stops at its
    // first line end, before any record head.
    for (const std::string& text :
         {noise, std::string("MBREC3,1,2\nhello, world\n"), std::string("\"Name\",\"Value\"\n\"Smith\",\"5\"\n")})
    {
        zemMessageRecorder boxes;
        WriteText(path, text);
        zemModbusSlaveBase::ImportStatus status;
        EXPECT_FALSE(m_map.ImportCsv(path, &status));
        // NOT_A_MAP means that no known record head was found. MBREC3 resembles a head but is not
        // one of the two accepted.
        EXPECT_EQ(status.outcome, zemModbusSlaveBase::ImportStatus::NOT_A_MAP);
        ASSERT_EQ(m_map.GetRecords().size(), 1u);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].message, "empty.mbsl is not a register map.");
    }

    // Regression: a damaged file used to leave the map cut down to the lines
    // before the damage; now the map stays as it was, with the reader's
    // message, which names the file and the line.
    struct Damaged
    {
        std::string text;
        const char* message;
    };
    const Damaged damaged[] = {
        {std::string(kSampleLine) + kSampleLine + "MBREC2,\"5\",\"id_count\",\"0\",\"TP_UI",
         "empty.mbsl, line 3: Unexpected end of file"},
        {std::string(kSampleLine) + "MBREC2,\"5\"x\n" + kSampleLine,
         "empty.mbsl, line 2: Expected , or ; but got x near 5"},
        {std::string(kSampleLine) + "MBREC2,5,id_count", "empty.mbsl, line 2: Unexpected end of file"},
        // Damage in the first record: its head says the file is a map.
        {"MBREC2,\"5\"x\n" + std::string(kSampleLine), "empty.mbsl, line 1: Expected , or ; but got x near 5"},
        // Regression: a file cut after its first line said line 2 and showed
        // the line end as the character it got.
        {"MBREC2,\"0\"\n", "empty.mbsl, line 1: Unexpected end of file"},
        {"MBREC2,\"0\"\r\n", "empty.mbsl, line 1: Unexpected end of file"},
        {"MBREC2,\"0\"\n" + std::string(kSampleLine), "empty.mbsl, line 1: Expected , or ; but the line ends near 0"},
        // Regression: the message quoted the whole field, megabytes of it.
        {std::string(kSampleLine) + "MBREC2,\"" + std::string(100000, 'a') + "0123456789\"x\n",
         "empty.mbsl, line 2: Expected , or ; but got x near ...aaaaaaaaaaaaaaaaaaaaaa0123456789"},
    };
    for (const Damaged& d : damaged)
    {
        zemMessageRecorder boxes;
        WriteText(path, d.text);
        zemModbusSlaveBase::ImportStatus status;
        EXPECT_FALSE(m_map.ImportCsv(path, &status));
        EXPECT_EQ(status.outcome, zemModbusSlaveBase::ImportStatus::DAMAGED);
        ASSERT_EQ(m_map.GetRecords().size(), 1u);
        // The size alone would not tell the old record from one read from the good lines, so the
        // contents are compared too.
        EXPECT_TRUE(m_map.GetRecords()[0]->IsEqual(Sample()));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].message, d.message);
    }
}

TEST_F(ModbusMapTest, Import_TheExportOfAnEmptyMapIsAnEmptyMap)
{
    // Regression: what the program wrote for an empty map was refused as
    // "not a register map".
    TestMap empty{&m_setup};
    const wxString path = m_dir.File("empty.mbsl");
    ASSERT_TRUE(empty.ExportCsv(path));
    for (const std::string& text : {std::string(), std::string("\r\n  \n")})
    {
        SCOPED_TRACE(text.size());
        // The empty text means that the file just exported is read as it is. The second pass
        // overwrites it with blank lines.
        if (!text.empty())
            WriteText(path, text);
        // Each pass starts again with one record, since an import into an already empty map could
        // not show that it was emptied.
        m_map.DeleteRecords();
        m_map.Add(Sample());
        zemMessageRecorder boxes;
        zemModbusSlaveBase::ImportStatus status;
        EXPECT_TRUE(m_map.ImportCsv(path, &status));
        // An empty file counts as a successful import that replaces the map, unlike a file with
        // other contents, which is refused as NOT_A_MAP.
        EXPECT_EQ(status.outcome, zemModbusSlaveBase::ImportStatus::REPLACED);
        EXPECT_TRUE(m_map.GetRecords().empty());
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(ModbusMapTest, Export_SaysOnceHowManyRowsTheFileCannotCarry)
{
    zemModbusEntry log = Sample();
    log.flags = zemModbusEntry::LOG_RECORD;
    log.logRef = 2;
    log.logRec = 7;
    zemModbusEntry idType = Sample();
    idType.type = 12;
    m_map.Add(Sample());
    m_map.Add(log);
    m_map.Add(idType);
    zemMessageRecorder boxes;
    ASSERT_TRUE(m_map.ExportCsv(m_dir.File("out.mbsl")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Two of the three rows lose something: one has a log reference and record, the other has type
    // 12, which has no name. They are counted in one message, not one each.
    EXPECT_TRUE(boxes.Boxes()[0].message.StartsWith("2 rows could not be written whole")) << boxes.Boxes()[0].message;

    // A map the file carries whole says nothing.
    m_map.DeleteRecords();
    m_map.Add(Sample());
    ASSERT_TRUE(m_map.ExportCsv(m_dir.File("out.mbsl")));
    // The same recorder is still listening, so a count that stays at 1 means the second export
    // showed nothing.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(ModbusMapTest, Print_TableOfRecords)
{
    struct Case
    {
        uint8_t type, order, latch;
        uint32_t flags;
        const char* orderText;
        const char* latchText;
        const char* access;
    };
    // The order text depends on the type: with type 1, order 3 prints eight digits, while with
    // type 5 it prints 4321, and order 5 has no text there. Access follows the low flag bits: 0, 1
    // and 2 have texts, 3 prints empty, and the top bit alone still gives "Read only".
    const Case cases[] = {
        {1, 3, 0, 0, "78563412", "None", "Read only"},           {1, 4, 1, 1, "21436587", "4660", "Read/Write"},
        {5, 3, 0, 2, "4321", "None", "Read/Write to dataflash"}, {5, 5, 0, 3, "", "None", ""},
        {4, 1, 0, 0x80000000u, "2143", "None", "Read only"},
    };
    for (const Case& c : cases)
    {
        // The reference is to the record inside the map, so the changes below reach the printout.
        zemModbusEntry& r = m_map.Add(Sample());
        r.type = c.type;
        r.order = c.order;
        r.latch = c.latch;
        r.flags = c.flags;
        r.id = zemIdReference(13, 0);
        r.member = 2;
    }
    zemReport* report = zemReport::Create();
    m_map.PrintRecords(*report);
    std::vector<wxString> texts;
    int rows = 0, tables = 0;
    for (int i = 0; i < report->GetElementCount(); ++i)
    {
        const zemReportElement& e = report->GetElement(i);
        if (e.kind == zemRK_Text)
            texts.push_back(e.text);
        // The comparison adds 1 for a match and 0 otherwise.
        rows += e.kind == zemRK_RowBegin;
        tables += e.kind == zemRK_TableBegin;
        if (e.kind == zemRK_TableBegin || e.kind == zemRK_RowBegin || e.kind == zemRK_CellBegin)
        {
            EXPECT_EQ(e.colour, *wxWHITE);
        }
        if (e.kind == zemRK_TableBegin)
        {
            EXPECT_EQ(e.extent, 0);
        }
    }
    EXPECT_EQ(report->GetElement(report->GetElementCount() - 1).kind, uint32_t(zemRK_LineBreak));
    zemReport::Delete(report);

    EXPECT_EQ(tables, 1);
    // One heading row, five records and one closing row.
    EXPECT_EQ(rows, 1 + 5 + 1);
    // Cells with an empty text still count, which keeps seven texts to a row and makes the index
    // arithmetic below work.
    ASSERT_EQ(texts.size(), 7u * 7);
    EXPECT_EQ(std::vector<wxString>(texts.begin(), texts.begin() + 7),
              (std::vector<wxString>{"Add", "Var", "Type", "Size", "Order", "Latch", "Access"}));
    const wxString label = zemIdFormat::GetLabelWithUnit(*m_unit.ids.FindById(13, 0), "%s (%s)");
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // Row 0 holds the headings, so record i starts at text 7 * (i + 1).
        const wxString* row = &texts[7 * (i + 1)];
        EXPECT_EQ(row[0], "40001");
        // Member 2 of this id is printed as the suffix .min after the label.
        EXPECT_EQ(row[1], label + ".min");
        EXPECT_EQ(row[2], zemFCIdManager::TypeName(cases[i].type));
        EXPECT_EQ(row[3], "2");
        EXPECT_EQ(row[4], cases[i].orderText);
        EXPECT_EQ(row[5], cases[i].latchText);
        EXPECT_EQ(row[6], cases[i].access);
    }
    // The closing row begins at 6 * 7 = 42 and has a dash in each column.
    EXPECT_EQ(std::vector<wxString>(texts.begin() + 42, texts.end()), std::vector<wxString>(7, "-"));
}

TEST_F(ModbusMapTest, Copies_EqualityAndElements)
{
    zemModbusEntry a = Sample(), b = Sample();
    b.addr = 2;
    m_map.Add(a);
    m_map.Add(b);
    TestMap other(&m_setup);
    other.Add(b);
    other.Add(a);
    // Both maps hold the same two records in opposite order, so position counts in the comparison.
    EXPECT_FALSE(m_map.IsEqualRecords(other));
    other.SetRecords(m_map.GetRecords());
    EXPECT_TRUE(m_map.IsEqualRecords(other));
    // SetRecords makes its own copies. Shared pointers would let the change below alter both maps,
    // and they would still compare equal.
    EXPECT_NE(other.GetRecords()[0], m_map.GetRecords()[0]);
    other.GetRecords()[0]->mask = 1;
    EXPECT_FALSE(m_map.IsEqualRecords(other));
    TestMap empty1(&m_setup), empty2(&m_setup);
    EXPECT_TRUE(empty1.IsEqualRecords(empty2));

    // Each field on its own makes two records differ.
    const std::vector<void (*)(zemModbusEntry&)> changes = {
        [](zemModbusEntry& r) { r.flags ^= 0x40; },    [](zemModbusEntry& r) { r.addr++; },
        [](zemModbusEntry& r) { r.id = {0x0102, 4}; }, [](zemModbusEntry& r) { r.member++; },
        [](zemModbusEntry& r) { r.type++; },           [](zemModbusEntry& r) { r.size++; },
        [](zemModbusEntry& r) { r.order++; },          [](zemModbusEntry& r) { r.latch++; },
        [](zemModbusEntry& r) { r.latchAddr++; },      [](zemModbusEntry& r) { r.logRef++; },
        [](zemModbusEntry& r) { r.logRec++; },         [](zemModbusEntry& r) { r.mask++; },
    };
    // Each change touches one field of a fresh sample; for the id only the element moves, from 3
    // to 4. Comparing and copying are checked together, so a field left out of either one fails at
    // its index. A new field needs an entry in the list above.
    for (size_t i = 0; i < changes.size(); ++i)
    {
        zemModbusEntry changed = Sample();
        changes[i](changed);
        EXPECT_FALSE(changed.IsEqual(Sample())) << i;
        zemModbusEntry copy;
        copy.CopyFrom(changed);
        EXPECT_TRUE(copy.IsEqual(changed)) << i;
    }

    TestMap streams(&m_setup);
    zemModbusEntry flow;
    flow.id = zemIdReference(258, 0);
    streams.Add(flow);
    flow.id = zemIdReference(10, 0);
    streams.Add(flow);
    flow.id = zemIdReference();
    streams.Add(flow);
    // Only an id that has elements takes the new one: 258 moves from element 0 to 1, while id 10
    // and the none id stay as they were.
    streams.SelectElement(1);
    EXPECT_EQ(streams.GetRecords()[0]->id, zemIdReference(258, 1));
    EXPECT_EQ(streams.GetRecords()[1]->id, zemIdReference(10, 0));
    EXPECT_EQ(streams.GetRecords()[2]->id.GetIdNumber(), 0);
}

TEST_F(ModbusMapTest, SetupFile_RecordsInAnyKeywordOrder)
{
    zemModbusEntry full = Sample();
    full.id = zemIdReference(258, 2);
    full.logRef = 4;
    full.logRec = 77;
    full.mask = 0x10;
    full.member = 1;
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const wxString path = m_dir.File("records");
        {
            zemFileOutPtr out(CFileOut::Create());
            out->SetTyped(mode == 1);
            ASSERT_TRUE(out->Open(path, mode));
            // Writes a complete record including its MBREC head, which the reading side takes with
            // ReadKeyChoice before it calls ReadFile.
            full.WriteFile(*out, &m_unit.ids);
            // Another order, an unknown key and no LOG_REF.
            out->WriteKey("MBREC");
            out->WriteKey("MASK");
            out->WriteUInt32(5);
            // This key has no value behind it; the reader has to pass over it and still find ID
            // and ADDR.
            out->WriteKey("SOMETHING");
            out->WriteKey("ID");
            out->WriteString("id_nothing");
            out->WriteKey("ADDR");
            out->WriteUInt16(12);
            out->WriteKey("ENDMBREC");
            // Cut off inside a record.
            out->WriteKey("MBREC");
            out->WriteKey("ADDR");
            out->WriteUInt16(13);
            ASSERT_TRUE(out->Close(false));
        }
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        // The list of accepted keys ends with a null pointer, and the result is the index of the
        // key found.
        const char* const head[] = {"MBREC", nullptr};
        ASSERT_EQ(in->ReadKeyChoice(head), 0);
        zemModbusEntry back;
        ASSERT_TRUE(back.ReadFile(*in, &m_unit.ids));
        EXPECT_TRUE(back.IsEqual(full));
        ASSERT_EQ(in->ReadKeyChoice(head), 0);
        zemModbusEntry partial;
        // Set beforehand to show that an unknown name in the file clears the id to none. A key
        // that is absent from the file leaves its field alone, as with the log reference below.
        partial.id = zemIdReference(10, 0);
        ASSERT_TRUE(partial.ReadFile(*in, &m_unit.ids));
        EXPECT_EQ(partial.addr, 12);
        EXPECT_EQ(partial.mask, 5u);
        EXPECT_EQ(partial.logRef, 0);
        EXPECT_EQ(partial.id, zemIdReference());
        ASSERT_EQ(in->ReadKeyChoice(head), 0);
        zemModbusEntry cut;
        // Without ENDMBREC the read reports failure, but the fields read so far have already been
        // stored, so a caller must check the result before using the record.
        EXPECT_FALSE(cut.ReadFile(*in, &m_unit.ids));
        EXPECT_EQ(cut.addr, 13);
    }
}

// Regression: "map1" was written without ".mbsl", which the import's filter
// then hid.
TEST(ModbusMapExport, TheMapFilterAddsItsExtension)
{
    const struct
    {
        // The path as entered. A trailing dot is completed, not doubled, and an extension already
        // given is kept. The dot in the folder name v1.2 does not count as an extension.
        const char* typed;
        // True when the map filter is the one selected; without it the path is returned unchanged.
        bool mapFilter;
        const char* written;
    } cases[] = {
        {"/tmp/map1", true, "/tmp/map1.mbsl"},         {"/tmp/map1.", true, "/tmp/map1.mbsl"},
        {"/tmp/map1.csv", true, "/tmp/map1.csv"},      {"/tmp/map1", false, "/tmp/map1"},
        {"/tmp/v1.2/map", true, "/tmp/v1.2/map.mbsl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, zemModbusSlaveBase::ExportPath(c.typed, c.mapFilter)) << c.typed;
}
