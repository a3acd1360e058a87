// Blocks against their layouts written out by hand: the payload byte by byte
// at the layout's offsets, and the file section's keys, values and line ends
// in the section's order, in each typed form a setup is saved in. Every
// setting gets a value of its own, so a swapped, dropped or resized setting
// shows in both directions.
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "ids/zemTextTable.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemEthernetHttpBlock.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemEthernetSntpBlock.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemIdFormatModule.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSilverlightBlock.h"
#include "setup/zemTextBlock.h"
#include "setup/zemUnitNameBlock.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemEthernetTestSupport.h"
#include "zemTypedForms.h"

namespace
{
using Inner = zemEthernetBlock::zemEthernetInternalBlock;
using Writer = std::function<void(zemFileOut&)>;

// Gives value as n big-endian bytes, the byte order of the images: BE(0x9C41, 2) is 9C 41 and
// BE(3, 4) is 00 00 00 03.
Bytes BE(uint64_t value, int n)
{
    Bytes bytes;
    zemPutBE(bytes, value, n);
    return bytes;
}

// Joins the parts in order, without separators or padding. A braced list such as {0x02, 0x5A} is
// one part made of single bytes, so one-byte fields can stand between the wider BE fields.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// `units` big-endian UTF-16 units: the text's, then zeros.
Bytes WideField(const std::u16string& text, size_t units)
{
    // The text goes in without a length, and the resize sets the field's size: u"T" in 40 units is
    // 00 54 followed by 78 zero bytes. The same resize would cut a text of more units than that,
    // leaving no zero unit at its end, so the rows need shorter texts.
    Bytes bytes;
    for (char16_t u : text)
        zemPutBE(bytes, u, 2);
    bytes.resize(2 * units, 0);
    return bytes;
}

// `size` bytes: the text's, then zeros.
Bytes ByteField(const std::string& text, size_t size)
{
    // One byte per character, which suits ASCII texts: "ann" in 10 bytes is 61 6E 6E and seven
    // zeros. A longer text would be cut to size.
    Bytes bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

// The image's counted wide string: byte count, units, a zero unit.
Bytes Counted(const std::u16string& text)
{
    // The leading count covers the units and the zero unit but not itself, so a text of n units
    // takes 4 + 2n bytes: u"GC1" gives the count 8, six bytes of units and two zero bytes, 10 in
    // all. The offsets and sizes worked out by hand further down rest on this.
    return Cat({BE(2 * text.size() + 2, 2), WideField(text, text.size()), BE(0, 2)});
}

// Writes one line of a section: key, value, line end. The line end goes through WriteKey too, like
// a key without a value. The helpers below differ in the value's writer, and a row must pick the
// one of the setting's own width, since a typed form shows a resized setting.
void LineU8(zemFileOut& f, const char* key, uint8_t v)
{
    f.WriteKey(key);
    f.WriteUInt8(v);
    f.WriteKey("\n");
}
void LineU16(zemFileOut& f, const char* key, uint16_t v)
{
    f.WriteKey(key);
    f.WriteUInt16(v);
    f.WriteKey("\n");
}
void LineU32(zemFileOut& f, const char* key, uint32_t v)
{
    f.WriteKey(key);
    f.WriteUInt32(v);
    f.WriteKey("\n");
}
void LineText(zemFileOut& f, const char* key, const wxString& v)
{
    f.WriteKey(key);
    f.WriteString(v);
    f.WriteKey("\n");
}
// The length comes from the vector, so a fixed field has to arrive padded, as the HTTP row's texts
// do through ByteField.
void LineBytes(zemFileOut& f, const char* key, const Bytes& v)
{
    f.WriteKey(key);
    f.WriteBuffer(v.data(), uint32_t(v.size()));
    f.WriteKey("\n");
}

// --- the parts the Modbus blocks carry ---

// A register map record with a value of its own in every field; its id is
// none (no dictionary names one).
zemModbusEntry MapRecord()
{
    zemModbusEntry r;
    r.flags = 0x00000001;
    r.addr = 0x9C41;
    r.member = 2;
    r.type = 3;
    r.size = 4;
    r.order = 5;
    r.latch = 6;
    r.latchAddr = 0x0708;
    r.logRef = 9;
    r.logRec = 0x0A0B0C0D;
    r.mask = 0x10203040;
    return r;
}

// The 26 bytes of MapRecord: flags, addr, the id as two zero words, then member, type, size, order
// and latch as 2 to 6, latchAddr, logRef, logRec and mask. The member byte comes before the type
// here, while the file has it behind LATCHADDR, so neither order can be derived from the other.
const Bytes kMapRecordBytes = Cat({BE(0x00000001, 4),
                                   BE(0x9C41, 2),
                                   BE(0, 2),
                                   BE(0, 2),
                                   {2, 3, 4, 5, 6},
                                   BE(0x0708, 2),
                                   {9},
                                   BE(0x0A0B0C0D, 4),
                                   BE(0x10203040, 4)});

void MapRecordSection(zemFileOut& f)
{
    f.WriteKey("MBREC");
    f.WriteKey("\n");
    // Each field's line inside MBREC starts with a tab, written as a key of its own ahead of the
    // field's key.
    auto field = [&f](const char* key) {
        f.WriteKey("\t");
        f.WriteKey(key);
    };
    field("FLAGS");
    f.WriteUInt32(0x00000001);
    f.WriteKey("\n");
    field("ADDR");
    f.WriteUInt16(0x9C41);
    f.WriteKey("\n");
    field("ID");
    // The file holds an id by name, and an unset one gives an empty string where the image has two
    // zero words.
    f.WriteString(wxString());
    f.WriteKey("\n");
    const std::pair<const char*, uint8_t> bytes[] = {{"TYPE", 3}, {"SIZE", 4}, {"ORDER", 5}, {"LATCH", 6}};
    for (const auto& b : bytes)
    {
        field(b.first);
        f.WriteUInt8(b.second);
        f.WriteKey("\n");
    }
    field("LATCHADDR");
    f.WriteUInt16(0x0708);
    f.WriteKey("\n");
    field("MEMBER");
    f.WriteUInt8(2);
    f.WriteKey("\n");
    field("LOG_REF");
    f.WriteUInt8(9);
    f.WriteKey("\n");
    field("LOG_REC");
    f.WriteUInt32(0x0A0B0C0D);
    f.WriteKey("\n");
    field("MASK");
    f.WriteUInt32(0x10203040);
    f.WriteKey("\n");
    f.WriteKey("ENDMBREC");
    f.WriteKey("\n");
}

// A master whose type key no build offers, with a number and a text
// parameter: its script stays as set.
void ConfigureMaster(zemModbusMasterBase& master)
{
    // Takes the base class because the serial and the Ethernet master block both carry this part.
    // One parameter is a number and the other a text, so both kinds occur in the expected bytes,
    // and the é tests a character outside ASCII.
    master.SetMasterType("GC1");
    master.SetParameterInt("Addr", 7);
    master.SetParameter("Tag", wxString::FromUTF8("Z\u00E9"));
    master.SetUserCode("function run()\nend\n");
}

// The master part of such a master: the size of key, count and parameters,
// the script's length, the key, the parameters in their order and the
// script with its zero.
Bytes MasterImage(const std::string& script)
{
    const Bytes key = Counted(u"GC1");
    // A parameter is its name, a kind byte and its value, and a number is held as text too: Addr
    // has kind 1 and "7", Tag kind 0 and its text. The leading word is the number of parameters.
    const Bytes parameters =
        Cat({BE(2, 2), Counted(u"Addr"), {1}, Counted(u"7"), Counted(u"Tag"), {0}, Counted(u"Z\u00E9")});
    // Checks this helper's own sum: 12 bytes for key and count, 19 for Addr and 19 for Tag make
    // 50, the first word of the master part. The script's length in the second word leaves out the
    // closing zero byte. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_EQ(key.size() + parameters.size(), size_t(4 + 2 * 3 + 2 + (4 + 8 + 1 + 4 + 2) + (4 + 6 + 1 + 4 + 4)));
    return Cat({BE(key.size() + parameters.size(), 4),
                BE(script.size(), 4),
                key,
                parameters,
                Bytes(script.begin(), script.end()),
                {0}});
}

void MasterSection(zemFileOut& f, const std::string& script)
{
    f.WriteKey("_MASTER");
    f.WriteKey("\n");
    // The file has the script ahead of the type and the parameters, the image has it last. It is
    // held here as single-byte text and LineText takes a wxString, hence the conversion.
    LineText(f, "CODE", zemFromCp1252(script));
    LineText(f, "MASTERTYPE", "GC1");
    const std::tuple<const char*, uint8_t, wxString> parameters[] = {{"Addr", 1, "7"},
                                                                     {"Tag", 0, wxString::FromUTF8("Z\u00E9")}};
    for (const auto& [name, kind, value] : parameters)
    {
        f.WriteKey("PARAMETER");
        f.WriteString(name);
        f.WriteUInt8(kind);
        f.WriteString(value);
        f.WriteKey("\n");
    }
    f.WriteKey("_MASTER_END");
    f.WriteKey("\n");
}

// The script such a master sends, as its part makes it.
std::string MasterScript()
{
    // Asks a configured block for its script instead of repeating the literal, so the rows follow
    // whatever GetScript returns and test the layout around the script. The locals are destroyed
    // in reverse order, so the block goes before the setup and the unit it was made from.
    zemTestSetupUnit unit;
    zemSetupData setup(&unit);
    std::unique_ptr<zemModbusMasterBlock> master(
        static_cast<zemModbusMasterBlock*>(setup.CreateBlock(zemMakeTag("MBMA"))));
    ConfigureMaster(*master);
    return zemToCp1252(master->GetScript());
}

// The serial line with a value of its own in every setting.
void FillLine(zemSerialLineSettings& line)
{
    // Five different values make a swap visible, above all between word size and parity: the image
    // has the word size first (0x11, 0x22), the file the parity (0x22, 0x11).
    line.SetBaudRate(0x0001C200);
    line.SetWordSize(0x11);
    line.SetParity(0x22);
    line.SetStopBits(0x33);
    line.SetProtocol(0x44);
}

// Baud rate, word size, parity, stop bits, protocol.
const Bytes kLineBytes = Cat({BE(0x0001C200, 4), {0x11, 0x22, 0x33, 0x44}});

void LineSection(zemFileOut& f)
{
    LineU32(f, "BAUD", 0x0001C200);
    LineU8(f, "PARITY", 0x22);
    LineU8(f, "WORDSIZE", 0x11);
    LineU8(f, "STOPBITS", 0x33);
    LineU8(f, "PROTOCOL", 0x44);
}

// References as the image holds them, (0, 0) up to `slots`.
Bytes Refs(const std::vector<zemIdReference>& refs, size_t slots)
{
    // A slot is two words, id number and element index, so the result has 4 * slots bytes. Slots
    // past the list become (0, 0), and entries past the slots are left out: two references in ten
    // slots give 8 bytes of ids and 32 zero bytes.
    Bytes bytes;
    for (size_t i = 0; i < slots; ++i)
    {
        const zemIdReference ref = i < refs.size() ? refs[i] : zemIdReference();
        bytes = Cat({bytes, BE(ref.GetIdNumber(), 2), BE(ref.GetElementIndex(), 2)});
    }
    return bytes;
}

// Two used slots of an alarm log (the second of element 0), the rest empty.
void FillAlarmLog(zemAlarmLogBlock& log)
{
    log.SetIdCount(2);
    log.SetId(0, 0x0014);
    // Set for slot 0 alone, so slot 1 shows that an element starts as 0.
    log.SetIdElement(0, 1);
    log.SetId(1, 0x0015);
    log.SetReadAccess(0x0102);
    log.SetWriteAccess(0x0304);
}

// The count says that two slots are used, yet the list has its full length: 2 + 4 * slots + 4
// bytes. The slots are a parameter because the alarm list and the alarm details block each bring
// their own SLOTS.
Bytes AlarmLogPayload(uint32_t slots)
{
    return Cat({BE(2, 2), Refs({{0x0014, 1}, {0x0015, 0}}, slots), BE(0x0102, 2), BE(0x0304, 2)});
}

void AlarmLogSection(zemFileOut& f, uint32_t slots)
{
    LineU16(f, "NUM_IDS", 2);
    f.WriteKey("ID_LIST");
    // The ids are plain numbers here, not names, and the empty slots are written as well, unlike
    // in the AUD and POW sections. Number and element alternate on one line: 0x0014, 1, 0x0015, 0,
    // then zeros.
    for (uint32_t i = 0; i < slots; ++i)
    {
        f.WriteUInt16(i == 0 ? 0x0014 : i == 1 ? 0x0015 : 0);
        f.WriteUInt16(i == 0 ? 1 : 0);
    }
    f.WriteKey("\n");
    LineU16(f, "READACCESS", 0x0102);
    LineU16(f, "WRITEACCESS", 0x0304);
}

// The output hardware with a value of its own in every part: transmitter x
// at address 0x0A + x with ids `refs[x]`, an inverted digital output on one
// alarm.
void FillHardware(zemHardwareStage& stage, const std::vector<std::vector<zemIdReference>>& refs,
                  const zemIdReference& aop, const zemIdReference& dop, const zemIdReference& alarm)
{
    // The rows and columns of refs are indexed without a check below, so it must hold three rows
    // of four references.
    zemHartLoop* loop = stage.GetHartLoop();
    loop->SetRetries(5);
    loop->SetBurstMode(1);
    loop->SetBurstModeTimeout(9);
    for (int x = 0; x < 3; ++x)
    {
        loop->GetTransmitter(x)->SetAddress(uint8_t(0x0A + x));
        for (int n = 0; n < 4; ++n)
            loop->GetTransmitter(x)->SetId(n, refs[size_t(x)][size_t(n)]);
    }
    zemAnalogueOutput* analogue = stage.GetAnalogueOutput();
    analogue->SetId(aop);
    // 1.5 and -2.0 are exact in binary, which gives the image bytes 0x3FF8000000000000 and
    // 0xC000000000000000. The block is expected to keep both as given, although the minimum is
    // above the maximum.
    analogue->SetMin(1.5);
    analogue->SetMax(-2.0);
    analogue->SetCal(0x81);
    zemDigitalOutput* digital = stage.GetDigitalOutput();
    // Bit 0x80 is the inversion, the bits below it are the mode. HardwareCase sets the mode once
    // more afterwards.
    digital->SetMode(0x81);
    digital->SetId(dop);
    digital->SetOnTime(3);
    digital->SetOffTime(4);
    digital->SetScale(0.5);
    digital->SetAlarms({new zemDigitalOutputAlarm(alarm, 0x80000001u)});
}

// --- top-level blocks ---

struct BlockForms
{
    // One row of the table: fill sets up a new block, while payload and section state separately
    // what its image, behind the 16-byte header, and its file must hold. The tag is four
    // characters and a zero, so a shorter name carries a space, as "AUD " does.
    char tag[5];
    std::function<void(zemSetupBlock&)> fill;
    Bytes payload;
    Writer section; // the data section, without its end key
};

// Lets a row be written against its own block class while the table holds functions on the base
// class. The cast goes to a reference, so a block of another class throws std::bad_cast and the
// test fails instead of filling the wrong object.
template <class B> std::function<void(zemSetupBlock&)> Fill(std::function<void(B&)> fill)
{
    return [fill](zemSetupBlock& block) { fill(dynamic_cast<B&>(block)); };
}

// The output hardware of FillHardware with its digital output inverted in
// `mode`: the image holds the alarms in alarm mode and the id in id mode,
// the file both in every mode.
BlockForms HardwareCase(uint8_t mode, const zemIdReference& a, const zemIdReference& b, const wxString& nameA,
                        const wxString& nameB, const wxString& none)
{
    // Bit 0x80 is still expected from the SetMode(0x81) in FillHardware, although the second
    // SetMode passes the mode without it.
    const uint8_t modeByte = uint8_t(0x80 | mode);
    // What follows the mode byte depends on it: in alarm mode a count of 1, the alarm's id and its
    // mask, 13 bytes with the mode byte; otherwise the output's id, 5 bytes. A reader therefore
    // has to take the mode first.
    const Bytes output = mode == zemDigitalOutput::MODE_ALARMS
                             ? Cat({{modeByte}, BE(1, 4), Refs({b}, 1), BE(0x80000001, 4)})
                             : Cat({{modeByte}, Refs({a}, 1)});
    return {
        "HARD", Fill<zemHardwareBlock>([a, b, mode](zemHardwareBlock& hard) {
            // The output gets its id, alarm, on time, off time and scale in both modes before the
            // mode is switched. The image leaves out the times, the scale and whichever of id and
            // alarm the mode does not use, so the image test expects IsEqual to hold without them.
            FillHardware(*hard.GetStage(), {{a, {}, {}, b}, {{}, b, {}, {}}, {{}, {}, a, {}}}, b, a, b);
            hard.GetStage()->GetDigitalOutput()->SetMode(mode);
        }),
        Cat({{5, 1, 9},
             {0x0A},
             Refs({a, {}, {}, b}, 4),
             {0x0B},
             Refs({{}, b}, 4),
             {0x0C},
             Refs({{}, {}, a}, 4),
             Refs({b}, 1),
             BE(0x3FF8000000000000, 8),
             BE(0xC000000000000000, 8),
             {0x81},
             output,
             {0}}),
        [nameA, nameB, none, modeByte](zemFileOut& f) {
            // The ids of the fill by name. They sit in other slots for each transmitter, so a
            // shifted slot shows, and the empty slots are written too, with the name of the null
            // reference's id.
            const std::vector<std::vector<wxString>> names = {
                {nameA, none, none, nameB}, {none, nameB, none, none}, {none, none, nameA, none}};
            f.WriteKey("HARDWARE");
            f.WriteKey("\n");
            f.WriteKey("HART");
            f.WriteKey("\n");
            for (int x = 0; x < 3; ++x)
            {
                f.WriteKey("XMTR");
                f.WriteKey("ADDR");
                f.WriteUInt8(uint8_t(0x0A + x));
                for (const wxString& name : names[size_t(x)])
                {
                    f.WriteKey("ID");
                    f.WriteString(name);
                }
                f.WriteKey("ENDXMTR");
                f.WriteKey("\n");
            }
            // The image has these three bytes ahead of the transmitters, the file behind them.
            const std::pair<const char*, uint8_t> loop[] = {{"RETRIES", 5}, {"BURSTMODE", 1}, {"BURSTMODETIMEOUT", 9}};
            for (const auto& v : loop)
            {
                f.WriteKey(v.first);
                f.WriteUInt8(v.second);
            }
            f.WriteKey("ENDHART");
            f.WriteKey("\n");
            f.WriteKey("AOP");
            f.WriteKey("ID");
            f.WriteString(nameB);
            f.WriteKey("MIN");
            f.WriteDouble(1.5);
            f.WriteKey("MAX");
            f.WriteDouble(-2.0);
            f.WriteKey("CAL");
            f.WriteUInt8(0x81);
            f.WriteKey("ENDAOP");
            f.WriteKey("\n");
            f.WriteKey("DOP");
            f.WriteKey("ID");
            f.WriteString(nameA);
            f.WriteKey("MODE");
            f.WriteUInt8(modeByte);
            f.WriteKey("ONTIME");
            f.WriteUInt8(3);
            f.WriteKey("OFFTIME");
            f.WriteUInt8(4);
            f.WriteKey("SCALE");
            f.WriteDouble(0.5);
            f.WriteKey("ALARM");
            f.WriteString(nameB);
            f.WriteKey("ALARMMASK");
            f.WriteUInt32(0x80000001);
            f.WriteKey("ENDALARM");
            f.WriteKey("ENDDOP");
            f.WriteKey("\n");
            f.WriteKey("ENDOUTPUTS");
            f.WriteKey("\n");
            // The section closes with an empty line, hence a second line end behind the one of
            // ENDOUTPUTS.
            f.WriteKey("\n");
        }};
}

class SetupBlockFormsTest : public testing::Test
{
protected:
    // The rows count on the dictionary having ids with the numbers 1 and 2.
    zemIdType& IdA() { return *m_unit.ids.FindById(1, 0); }
    zemIdType& IdB() { return *m_unit.ids.FindById(2, 0); }

    // Builds the rows anew on each call, as they depend on the fixture: the ids and their names
    // come from m_unit, the attached web files from m_dir. Some rows keep the fixture's address or
    // references to its ids, so they can be used only while the fixture lives. HARD and ADDD have
    // several rows, one for each mode or data type, which share their trace text.
    std::vector<BlockForms> Cases()
    {
        const std::string script = MasterScript();
        const zemIdReference a = IdA().GetReference(), b = IdB().GetReference();
        const wxString nameA = IdA().GetUniqueName(), nameB = IdB().GetUniqueName();
        // The name the file gives an unset reference, taken from the dictionary and not assumed to
        // be empty.
        const wxString none = zemIdReference().GetId(m_unit.ids)->GetUniqueName();
        const zemIdReference element = ArrayElement().GetReference();
        const wxString elementName = ArrayElement().GetUniqueName();
        // Each row gives tag, fill, payload and section. NAME shows the pattern: in the image its
        // text sits in a fixed field of 32 units, 64 bytes, and in the file it is one keyed
        // string.
        return {
            {"NAME",
             Fill<zemUnitNameBlock>([](zemUnitNameBlock& b) { b.m_unitName = wxString::FromUTF8("Z\u00E9 7"); }),
             WideField(u"Z\u00E9 7", 32), [](zemFileOut& f) { LineText(f, "NAME", wxString::FromUTF8("Z\u00E9 7")); }},
            {"WDOG",
             Fill<zemWatchDogBlock>([](zemWatchDogBlock& b) {
                 b.SetEnabled(1);
                 b.SetTimeout(0x2A);
             }),
             {0x01, 0x2A},
             [](zemFileOut& f) {
                 LineU8(f, "WDOGENABLED", 1);
                 LineU8(f, "WDOGTIMEOUT", 0x2A);
             }},
            {"MBMA", Fill<zemModbusMasterBlock>([](zemModbusMasterBlock& b) {
                 // In the image, 2 bytes for port and option and 8 for the line come first, so the
                 // master part starts at offset 10.
                 b.SetPort(2);
                 b.SetPortOption(0x5A);
                 FillLine(b);
                 ConfigureMaster(b);
             }),
             Cat({{0x02, 0x5A}, kLineBytes, MasterImage(script)}),
             [script](zemFileOut& f) {
                 LineU8(f, "SOCKET", 2);
                 LineU8(f, "PORTOPTN", 0x5A);
                 LineSection(f);
                 MasterSection(f, script);
             }},
            {"MBSL", Fill<zemModbusSlaveBlock>([](zemModbusSlaveBlock& b) {
                 b.SetPort(1);
                 FillLine(b);
                 b.SetModbusId(0x0102);
                 // The image has the record count of 1 before the 26 record bytes and the name
                 // behind them. The file has no count; a record is whatever stands between MBREC
                 // and ENDMBREC.
                 b.GetRecords().push_back(new zemModbusEntry(MapRecord()));
                 b.SetSetupName(wxString::FromUTF8("Sl\u00E9"));
             }),
             Cat({{0x01}, kLineBytes, BE(0x0102, 2), BE(1, 4), kMapRecordBytes, Counted(u"Sl\u00E9")}),
             [](zemFileOut& f) {
                 LineU8(f, "SOCKET", 1);
                 LineSection(f);
                 LineU16(f, "MODBUSID", 0x0102);
                 MapRecordSection(f);
                 LineText(f, "SETUPNAME", wxString::FromUTF8("Sl\u00E9"));
             }},
            {"TIME",
             [this](zemSetupBlock& block) {
                 // Format, automatic switch and both rules come in through an image, date and
                 // source through SetDateTime. The ten payload bytes hold no date, so the image
                 // test expects IsEqual to hold between this block and one read from those bytes
                 // alone. The date is checked by the file test.
                 auto& time = dynamic_cast<zemDateTimeBlock&>(block);
                 // Format 3 and switch 1, then month, date, day and hour: 5, 20, 6, 3 for summer
                 // and 11, 21, 5, 4 for winter.
                 const Bytes payload = {0x03, 0x01, 5, 20, 6, 3, 11, 21, 5, 4};
                 const Bytes image = zemBlockTest::ImageOf("TIME", m_unit.version, payload);
                 // ASSERT_TRUE leaves just this lambda, which has to return void for it. The
                 // failure is recorded, and the test goes on with the row.
                 ASSERT_TRUE(time.ReadImage(image.data(), image.size()));
                 time.SetDateTime(wxDateTime(15, wxDateTime::Mar, 2025, 13, 45, 30), zemDateTimeBlock::SOURCE_CUSTOM);
             },
             {0x03, 0x01, 5, 20, 6, 3, 11, 21, 5, 4},
             [](zemFileOut& f) {
                 f.WriteKey("DATETIME");
                 // Hour, minute, second, day and month are bytes, the year is a word. March is 2
                 // because wxDateTime counts months from 0.
                 for (uint8_t v : {13, 45, 30, 15, 2})
                     f.WriteUInt8(v);
                 f.WriteUInt16(2025);
                 f.WriteKey("\n");
                 LineU8(f, "SOURCE", 2);
                 LineU8(f, "AUTOSUMMERWINTER", 1);
                 const char* const rules[] = {"MONTH", "DATE", "DAY", "HOUR"};
                 const uint8_t summer[] = {5, 20, 6, 3}, winter[] = {11, 21, 5, 4};
                 // LineU8 gets a bare pointer into the joined key, a temporary that lives until
                 // the call has ended.
                 for (int i = 0; i < 4; ++i)
                     LineU8(f, (wxString("SUMMER_") + rules[i]).c_str(), summer[i]);
                 for (int i = 0; i < 4; ++i)
                     LineU8(f, (wxString("WINTER_") + rules[i]).c_str(), winter[i]);
                 // The first byte of the image, but the last line of the file.
                 LineU8(f, "DATETIME_FORMAT", 3);
             }},
            {"AUD ", Fill<zemAuditBlock>([a, b](zemAuditBlock& log) {
                 // Two ids in a list of ten slots make 4 + 40 + 4 = 48 bytes, with eight slots
                 // zero. The file has an ID line for each used id and neither a count nor the
                 // empty slots.
                 log.m_mask = 0x0000000B;
                 log.m_ids = {a, b};
                 log.m_readAccess = 0x0102;
                 log.m_writeAccess = 0x0304;
             }),
             Cat({BE(0x0000000B, 4), Refs({a, b}, 10), BE(0x0102, 2), BE(0x0304, 2)}),
             [nameA, nameB](zemFileOut& f) {
                 LineU32(f, "MASK", 0x0000000B);
                 LineText(f, "ID", nameA);
                 LineText(f, "ID", nameB);
                 LineU16(f, "READACCESS", 0x0102);
                 LineU16(f, "WRITEACCESS", 0x0304);
             }},
            {"POW ", Fill<zemPowerBlock>([b](zemPowerBlock& log) {
                 // The AUD layout without the mask: one used slot of ten, 44 bytes in all.
                 log.m_ids = {b};
                 log.m_readAccess = 0x0506;
                 log.m_writeAccess = 0x0708;
             }),
             Cat({Refs({b}, 10), BE(0x0506, 2), BE(0x0708, 2)}),
             [nameB](zemFileOut& f) {
                 LineText(f, "ID", nameB);
                 LineU16(f, "READACCESS", 0x0506);
                 LineU16(f, "WRITEACCESS", 0x0708);
             }},
            {"ACTD", Fill<zemActiveDataReportBlock>([this](zemActiveDataReportBlock& report) {
                 // These references are made from the id objects, while the payload uses the ones
                 // GetReference gave; both must come out as the same number and element.
                 report.uid = 0x01020304;
                 report.setupName = wxString::FromUTF8("R\u00E9p");
                 report.ids = {zemIdReference(&IdA()), zemIdReference(&IdB())};
             }),
             Cat({BE(0x01020304, 4), Counted(u"R\u00E9p"), BE(2, 4), Refs({a, b}, 2)}),
             [nameA, nameB](zemFileOut& f) {
                 // This section has no line ends at all. It repeats the ID key for each id, where
                 // the image puts a count of 2 before its list.
                 f.WriteKey("UID");
                 f.WriteUInt32(0x01020304);
                 f.WriteKey("SETUPNAME");
                 f.WriteString(wxString::FromUTF8("R\u00E9p"));
                 f.WriteKey("ID");
                 f.WriteString(nameA);
                 f.WriteKey("ID");
                 f.WriteString(nameB);
             }},
            {"LOGS", Fill<zemLogBlock>([a, b](zemLogBlock& log) {
                 // The image takes 216 bytes: 96 of settings, with the name padded to 40 units,
                 // and 30 id slots of 4 bytes. The interval's type and option, 7 and 8, are
                 // adjacent single bytes, so their different values reveal a swap.
                 log.reference = 0x0102;
                 log.setupName = wxString::FromUTF8("Log \u00E9");
                 log.readAccess = 0x0304;
                 log.writeAccess = 0x0506;
                 log.intervalType = 7;
                 log.intervalOption = 8;
                 log.onChangeId = a;
                 log.numberOfRecords = 0x0A0B0C0D;
                 log.ids = {a, b};
             }),
             Cat({BE(0x0102, 2),
                  WideField(u"Log \u00E9", 40),
                  BE(0x0304, 2),
                  BE(0x0506, 2),
                  {7, 8},
                  Refs({a}, 1),
                  BE(0x0A0B0C0D, 4),
                  Refs({a, b}, 30)}),
             [nameA, nameB](zemFileOut& f) {
                 LineU16(f, "REFERENCE", 0x0102);
                 LineText(f, "SETUPNAME", wxString::FromUTF8("Log \u00E9"));
                 LineU8(f, "INTERVALTYPE", 7);
                 LineU8(f, "INTERVALOPTION", 8);
                 LineU32(f, "NUMRECORDS", 0x0A0B0C0D);
                 // The access words follow the record count here, while the image has them right
                 // behind the name.
                 LineU16(f, "READACCESS", 0x0304);
                 LineU16(f, "WRITEACCESS", 0x0506);
                 LineText(f, "ONCHANGEID", nameA);
                 LineText(f, "ID", nameA);
                 LineText(f, "ID", nameB);
             }},
            {"STAT", Fill<zemCustomStatsBlock>([a, b](zemCustomStatsBlock& stats) {
                 // Output 5 alone is set, which tests its place among the 20. An item takes 85
                 // bytes in the image: 4 for the input, 1 for the discard rule, expected as 1 for
                 // DISCARD_IF_ZERO, and 80 for the outputs.
                 zemCustomStatItem item;
                 item.input = a;
                 item.discard = zemCustomStatItem::DISCARD_IF_ZERO;
                 item.outputs[5] = b;
                 stats.SetItems({item});
             }),
             Cat({BE(1, 4), Refs({a}, 1), {1}, Refs({{}, {}, {}, {}, {}, b}, 20)}),
             [nameA, nameB, none](zemFileOut& f) {
                 LineU32(f, "NUM_ENTRIES", 1);
                 LineText(f, "VAR_STAT_ITEM", nameA);
                 // LineText has ended the line behind the input's name, so the discard byte and
                 // the 20 output names stand on the next one, without a key. Unset outputs are
                 // written by name as well.
                 f.WriteUInt8(1);
                 for (int i = 0; i < 20; ++i)
                     f.WriteString(i == 5 ? nameB : none);
             }},
            {"SECU", Fill<zemWindowsSecuityBlock>([](zemWindowsSecuityBlock& security) {
                 // Page 7 is set before page 3, yet both forms expect page 3 first: the entries
                 // are in the order of the pages, not of the calls.
                 security.SetPageAccess(7, 2);
                 security.SetPageAccess(3, 1);
             }),
             Cat({BE(2, 4), BE(3, 4), BE(1, 4), BE(7, 4), BE(2, 4)}),
             [](zemFileOut& f) {
                 for (uint32_t page : {3, 7})
                 {
                     f.WriteKey("PAGEID");
                     f.WriteUInt32(page);
                     f.WriteKey("VALUE");
                     f.WriteUInt32(page == 3 ? 1 : 2);
                 }
             }},
            {"TEXT", Fill<zemCustomIdTextBlock>([](zemCustomIdTextBlock& texts) {
                 // Both forms store the count. The image gives each text a fixed field of 80
                 // bytes, so the payload is 4 + 160 bytes.
                 texts.AddText("Alpha");
                 texts.AddText(wxString::FromUTF8("B\u00E9"));
             }),
             Cat({BE(2, 4), WideField(u"Alpha", 40), WideField(u"B\u00E9", 40)}),
             [](zemFileOut& f) {
                 f.WriteKey("NUM_CUSTOM_ID_TEXT");
                 f.WriteUInt32(2);
                 f.WriteKey("CUSTOM_ID_TEXT");
                 f.WriteString("Alpha");
                 f.WriteKey("CUSTOM_ID_TEXT");
                 f.WriteString(wxString::FromUTF8("B\u00E9"));
             }},
            {"ALIS", Fill<zemAlarmListBlock>([](zemAlarmListBlock& log) { FillAlarmLog(log); }),
             AlarmLogPayload(zemAlarmListBlock::SLOTS),
             [](zemFileOut& f) { AlarmLogSection(f, zemAlarmListBlock::SLOTS); }},
            {"ADET", Fill<zemAlarmDetailsBlock>([a](zemAlarmDetailsBlock& log) {
                 // Behind the common alarm log part the image has a count of 1, then id and mask.
                 // The file has no count and closes the entry with ENDALARM.
                 FillAlarmLog(log);
                 log.SetAlarms({new zemAlarmTrigger{a, 0x06}});
             }),
             Cat({AlarmLogPayload(zemAlarmDetailsBlock::SLOTS), BE(1, 4), Refs({a}, 1), BE(0x06, 4)}),
             [nameA](zemFileOut& f) {
                 AlarmLogSection(f, zemAlarmDetailsBlock::SLOTS);
                 f.WriteKey("ALARM");
                 f.WriteString(nameA);
                 f.WriteKey("ALARMMASK");
                 f.WriteUInt32(0x06);
                 f.WriteKey("ENDALARM");
                 f.WriteKey("\n");
             }},
            HardwareCase(zemDigitalOutput::MODE_ALARMS, a, b, nameA, nameB, none),
            HardwareCase(zemDigitalOutput::MODE_ID, a, b, nameA, nameB, none),
            {"IDFM", Fill<zemIdFormatModule>([element, b](zemIdFormatModule& formats) {
                 // The second entry affects all elements. The image expresses this by the element
                 // word 0xFFFF in place of a flag, so b's own element index is not stored, while
                 // the file has the name and a separate AFFECTALL value. The first entry names a
                 // real array element, whose index must survive as it is.
                 formats.GetFormats() = {{element, false, 5, 2}, {b, true, 7, 3}};
             }),
             Cat({BE(2, 4),
                  BE(element.GetIdNumber(), 2),
                  BE(element.GetElementIndex(), 2),
                  {5, 2},
                  BE(b.GetIdNumber(), 2),
                  BE(0xFFFF, 2),
                  {7, 3}}),
             [elementName, nameB](zemFileOut& f) {
                 const std::tuple<wxString, bool, uint8_t, uint8_t> entries[] = {{elementName, false, 5, 2},
                                                                                 {nameB, true, 7, 3}};
                 for (const auto& e : entries)
                 {
                     f.WriteKey("IDFMT");
                     f.WriteKey("ID");
                     f.WriteString(std::get<0>(e));
                     f.WriteKey("AFFECTALL");
                     f.WriteBool(std::get<1>(e));
                     f.WriteKey("SIGFIGS");
                     f.WriteUInt8(std::get<2>(e));
                     f.WriteKey("DECPLACES");
                     f.WriteUInt8(std::get<3>(e));
                     f.WriteKey("ENDIDFMT");
                 }
             }},
            {"LANG", Fill<zemTextBlock>([](zemTextBlock& language) {
                 // Offsets count from the start of the payload. 1 + 4 + 4 + 5 * 4 = 29 places the
                 // language name, its 18 bytes put "Zwei" at 47, and that text's 12 bytes put the
                 // last one at 59. Ids 1, 3 and 4 have no text and get offset 0. The table runs to
                 // the highest id, so a text with a higher id shifts all the offsets that are not
                 // 0.
                 language.SetLanguageName("Deutsch");
                 language.SetText(2, "Zwei");
                 language.SetText(5, wxString::FromUTF8("F\u00FCnf"));
                 language.m_used = 1;
             }),
             // Flags, the name's offset, the highest id and its table of
             // offsets (id 1 first); then the name and the texts in id order.
             Cat({{0x02},
                  BE(29, 4),
                  BE(5, 4),
                  BE(0, 4),
                  BE(47, 4),
                  BE(0, 4),
                  BE(0, 4),
                  BE(59, 4),
                  Counted(u"Deutsch"),
                  Counted(u"Zwei"),
                  Counted(u"F\u00FCnf")}),
             [](zemFileOut& f) {
                 // The file names a text by its symbol instead of its number and lists just the
                 // ids that have one. USED is a key without a value, on its own line.
                 const zemTextTable table;
                 LineText(f, "LANGUAGENAME", "Deutsch");
                 f.WriteKey("USED");
                 f.WriteKey("\n");
                 const std::pair<uint32_t, wxString> texts[] = {{2, "Zwei"}, {5, wxString::FromUTF8("F\u00FCnf")}};
                 for (const auto& text : texts)
                 {
                     f.WriteKey("TEXTIDTXT");
                     f.WriteString(table.GetSymbol(text.first));
                     f.WriteString(text.second);
                     f.WriteKey("\n");
                 }
             }},
            {"RWBF", Fill<zemBuffersBlock>([](zemBuffersBlock& buffer) {
                 // The payload has 98 bytes of settings and then 168 for each column: two fields
                 // of 80 bytes and two numbers. The first column's numbers are 10 and 4 in this
                 // order in the image, but 4 and 10 in the file.
                 buffer.SetBufferNumber(0x0102);
                 buffer.SetBufferName("Puffer");
                 buffer.SetRamBased(true);
                 buffer.SetRows(0x01020304);
                 buffer.SetColumns(2);
                 buffer.SetReadAccess(0x0506);
                 buffer.SetWriteAccess(0x0708);
                 buffer.SetColumnList({{"T", "s", 10, 4}, {wxString::FromUTF8("Fl\u00FC"), "m3", 5, 8}});
             }),
             Cat({BE(0x0102, 2), WideField(u"Puffer", 40), BE(1, 2), BE(0, 2), BE(0x01020304, 4), BE(2, 4),
                  BE(0x0506, 2), BE(0x0708, 2), WideField(u"T", 40), WideField(u"s", 40), BE(10, 4), BE(4, 4),
                  WideField(u"Fl\u00FC", 40), WideField(u"m3", 40), BE(5, 4), BE(8, 4)}),
             [](zemFileOut& f) {
                 f.WriteKey("BUFFER_NUMBER");
                 f.WriteUInt16(0x0102);
                 f.WriteBool(true);
                 f.WriteKey("BUFFER_NAME");
                 f.WriteString("Puffer");
                 f.WriteBool(true);
                 LineU16(f, "READACCESS", 0x0506);
                 LineU16(f, "WRITEACCESS", 0x0708);
                 LineU32(f, "BUFFER_ROWS", 0x01020304);
                 // The columns run on behind their count in the same line, each with its name and
                 // two numbers but without its unit.
                 f.WriteKey("BUFFER_COLUMNS");
                 f.WriteUInt32(2);
                 f.WriteString("T");
                 f.WriteUInt32(4);
                 f.WriteUInt32(10);
                 f.WriteString(wxString::FromUTF8("Fl\u00FC"));
                 f.WriteUInt32(8);
                 f.WriteUInt32(5);
                 f.WriteKey("\n");
                 LineU16(f, "RAM_BASED", 1);
                 LineU16(f, "AUTO_TIME_INDEX_COLS", 0);
                 // The units form a list of their own at the end, matched to the columns by
                 // position.
                 f.WriteKey("COLM_UNITS_STRINGS");
                 f.WriteString("s");
                 f.WriteString("m3");
             }},
            SilverlightCase(),
            AdditionalFilesCase(),
            AdditionalPairsCase(zemAdditionalDataBlock::TYPE_COUNTERS),
            AdditionalPairsCase(zemAdditionalDataBlock::TYPE_VALUES),
            AdditionalFatCase(),
        };
    }

    // The first plain id of a type.
    zemIdType& IdOfType(uint16_t type)
    {
        // The bound stays below 0xFFFF because a uint16_t counter would wrap from there to 0 and
        // the loop would not end. An element count of at most 1 rules out arrays.
        for (uint16_t number = 1; number < 0xFFFF; ++number)
        {
            zemIdType* id = m_unit.ids.FindById(number, 0);
            if (!zemIdType::IsEmptyId(id) && id->GetType() == type && id->GetElementCount() <= 1)
                return *id;
        }
        // Records the failure without leaving the method, which still has to return some id.
        ADD_FAILURE() << "no id of type " << type;
        return IdA();
    }
    // A value in the file: its type, its length and its bytes as the
    // machine holds them.
    static void FileValue(zemFileOut& f, uint16_t type, const void* bytes, uint8_t length)
    {
        // The bytes are copied as they lie in memory, so the caller must pass a variable of
        // exactly the value's type: 8 bytes of a double or 4 of a uint32_t. The image, by
        // contrast, is big-endian.
        f.WriteUInt8(uint8_t(type));
        f.WriteUInt8(length);
        f.WriteBuffer(static_cast<const unsigned char*>(bytes), length);
    }
    static std::unique_ptr<zemIdValuePair> Pair(zemIdType& id, double value)
    {
        // The value goes in as a double whatever the id's type. 0x01020304 is exact as a double,
        // so it can come out unchanged as a four-byte integer.
        std::unique_ptr<zemIdValuePair> pair(new zemIdValuePair);
        pair->id = zemIdReference(&id);
        pair->value.SetDouble(value);
        return pair;
    }

    // Two attached files, the second empty.
    BlockForms AdditionalFilesCase()
    {
        return {
            "ADDD", Fill<zemAdditionalDataBlock>([](zemAdditionalDataBlock& data) {
                // The count behind the type is a single byte here, while the pair and FAT rows
                // count in four. The second file gets no data, so its counted name and a size of 0
                // are all it adds to the image.
                data.SetDataType(zemAdditionalDataBlock::TYPE_FILES);
                data.GetFiles().emplace_back(new zemAdditionalDataBlock::zemFile{});
                data.GetFiles().back()->name = "a.bin";
                data.GetFiles().back()->data = {1, 2, 3};
                data.GetFiles().emplace_back(new zemAdditionalDataBlock::zemFile{});
                data.GetFiles().back()->name = wxString::FromUTF8("B\u00E9");
            }),
            Cat({{0x00, 0x02}, Counted(u"a.bin"), BE(3, 4), {1, 2, 3}, Counted(u"B\u00E9"), BE(0, 4)}),
            [](zemFileOut& f) {
                f.WriteKey("TYPE");
                // The type is a bare number here and in the rows below (1, 3 and 2), so
                // renumbering the constants shows in the file test.
                f.WriteUInt8(0);
                const std::pair<wxString, Bytes> files[] = {{"a.bin", {1, 2, 3}}, {wxString::FromUTF8("B\u00E9"), {}}};
                for (const auto& file : files)
                {
                    f.WriteKey("BEGINFILE");
                    f.WriteKey("NAME");
                    f.WriteString(file.first);
                    f.WriteKey("SIZE");
                    f.WriteUInt32(uint32_t(file.second.size()));
                    // The empty file has its DATA key as well, with a buffer of length 0.
                    f.WriteKey("DATA");
                    f.WriteBuffer(file.second.data(), uint32_t(file.second.size()));
                    f.WriteKey("ENDFILE");
                }
            }};
    }
    // A double and an unsigned long: the counter presets (none pending) or
    // the values of the calculation.
    BlockForms AdditionalPairsCase(uint8_t type)
    {
        // The image stores no width for a value; it follows from the id's type. -2.5 takes 8
        // bytes, 0xC004000000000000, and 0x01020304 takes 4, which makes 25 bytes with type, count
        // and ids. The file states type and length for each value. Both ids live in m_unit, so the
        // references that the row's functions keep stay valid after the return.
        zemIdType& real = IdOfType(ZEM_TYPE_DOUBLE);
        zemIdType& count = IdOfType(ZEM_TYPE_ULONG);
        const bool counters = type == zemAdditionalDataBlock::TYPE_COUNTERS;
        return {"ADDD", Fill<zemAdditionalDataBlock>([&real, &count, type, counters](zemAdditionalDataBlock& data) {
                    data.SetDataType(type);
                    // Both getters have to return references to the same list type. Then list is
                    // the block's own list and the two pushes reach it.
                    auto& list = counters ? data.GetCounters() : data.GetValues();
                    list.push_back(Pair(real, -2.5));
                    list.push_back(Pair(count, 0x01020304));
                }),
                Cat({{type},
                     BE(2, 4),
                     Refs({real.GetReference()}, 1),
                     BE(0xC004000000000000, 8),
                     Refs({count.GetReference()}, 1),
                     BE(0x01020304, 4)}),
                [&real, &count, counters](zemFileOut& f) {
                    f.WriteKey("TYPE");
                    f.WriteUInt8(counters ? 1 : 3);
                    const double minus = -2.5;
                    const uint32_t number = 0x01020304;
                    f.WriteKey(counters ? "CTR" : "CVAR");
                    f.WriteString(real.GetUniqueName());
                    FileValue(f, ZEM_TYPE_DOUBLE, &minus, 8);
                    // The pending flag stands in the file alone; the image of a counter has no
                    // place for it.
                    if (counters)
                        f.WriteBool(false);
                    f.WriteKey(counters ? "CTR" : "CVAR");
                    f.WriteString(count.GetUniqueName());
                    FileValue(f, ZEM_TYPE_ULONG, &number, 4);
                    if (counters)
                        f.WriteBool(false);
                }};
    }
    // One FAT check that resumes and leaves the month out, with two values.
    BlockForms AdditionalFatCase()
    {
        zemIdType& real = IdOfType(ZEM_TYPE_DOUBLE);
        zemIdType& count = IdOfType(ZEM_TYPE_ULONG);
        return {"ADDD", Fill<zemAdditionalDataBlock>([&real, &count](zemAdditionalDataBlock& data) {
                    data.SetDataType(zemAdditionalDataBlock::TYPE_FAT);
                    std::unique_ptr<zemFatCheckItem> item(new zemFatCheckItem);
                    // Eight different bytes, so a swapped part of the moment shows. The checks not
                    // mentioned below are expected to be on, hence a new item has to start with
                    // them enabled. Clearing the month's bit 6 turns 0xFF into 0xBF.
                    item->timeDate = {1, 2, 3, 4, 5, 6, 7, 8};
                    item->resume = true;
                    item->checkMonth = false;
                    item->values.push_back(Pair(real, 0.5));
                    // In this data type the image holds each value as a double: 9 becomes
                    // 0x4022000000000000 although its id is an unsigned long. The file still
                    // writes it as a four-byte integer.
                    item->values.push_back(Pair(count, 9));
                    data.GetFatItems().push_back(std::move(item));
                }),
                // Flag bits: resume, hour, minute, second, hundredths, day,
                // month, year from bit 0 up.
                Cat({{0x02},
                     BE(1, 4),
                     {1, 2, 3, 4, 5, 6, 7, 8},
                     {0xBF},
                     BE(2, 4),
                     Refs({real.GetReference()}, 1),
                     BE(0x3FE0000000000000, 8),
                     Refs({count.GetReference()}, 1),
                     BE(0x4022000000000000, 8)}),
                [&real, &count](zemFileOut& f) {
                    f.WriteKey("TYPE");
                    f.WriteUInt8(2);
                    f.WriteKey("FAT");
                    f.WriteKey("TIMEDATE");
                    const uint8_t moment[8] = {1, 2, 3, 4, 5, 6, 7, 8};
                    f.WriteBuffer(moment, 8);
                    // One byte per flag, in the order of the image's bits. The resume flag goes
                    // under the key ISLAST.
                    const std::pair<const char*, uint8_t> flags[] = {{"ISLAST", 1},  {"CHK_HR", 1},   {"CHK_MIN", 1},
                                                                     {"CHK_SEC", 1}, {"CHK_MSEC", 1}, {"CHK_DAY", 1},
                                                                     {"CHK_MON", 0}, {"CHK_YEA", 1}};
                    for (const auto& flag : flags)
                    {
                        f.WriteKey(flag.first);
                        f.WriteUInt8(flag.second);
                    }
                    const double half = 0.5;
                    const uint32_t nine = 9;
                    f.WriteKey("ID");
                    f.WriteString(real.GetUniqueName());
                    FileValue(f, ZEM_TYPE_DOUBLE, &half, 8);
                    f.WriteKey("\n");
                    f.WriteKey("ID");
                    f.WriteString(count.GetUniqueName());
                    FileValue(f, ZEM_TYPE_ULONG, &nine, 4);
                    f.WriteKey("\n");
                    f.WriteKey("ENDFAT");
                }};
    }

    // Two users and two files, the second empty and the default page, and a
    // general word a unit's image gave.
    BlockForms SilverlightCase()
    {
        // The last byte is not ASCII and not complete UTF-8, so page data that went through a text
        // conversion would show.
        const Bytes page = {'<', 'p', '>', 0xE9};
        const wxString pagePath = m_dir.File("page.htm"), emptyPath = m_dir.File("empty.htm");
        // Both files must be on disk before the fill runs, as AddFile is handed their paths.
        zemWriteBytes(pagePath, page);
        zemWriteBytes(emptyPath, {});
        // A 22-byte payload without users or files: both list offsets and both counts are 0. It
        // brings in the general word 0x0A0B0C0D, which the finished block must keep.
        const Bytes start = Cat({BE(3, 2), BE(14, 4), BE(0, 4), BE(0, 4), BE(0x0A0B0C0D, 4), BE(0, 2), BE(0, 2)});
        // A user takes 80 + 80 + 2 + 2 = 164 bytes.
        auto user = [](const std::u16string& name, const std::u16string& password, uint16_t level) {
            return Cat({WideField(name, 40), WideField(password, 40), BE(level, 2), BE(0, 2)});
        };
        // A file takes 80 + 80 + 4 + 2 + 4 = 170 bytes. Its last word is the offset of its data,
        // which stands behind both lists.
        auto file = [](const std::u16string& name, const std::u16string& path, uint32_t size, uint16_t isDefault,
                       uint32_t at) {
            return Cat({WideField(name, 40), WideField(path, 40), BE(size, 4), BE(isDefault, 2), BE(at, 4)});
        };
        // 18 bytes of head and two counts of 2 bytes make the 22, so the data starts at 690. The
        // head's offsets follow the same sum: the general word at 14, the users at 18 and the
        // files at 18 + 2 + 328 = 348. The empty file points to 694, right behind the page's four
        // bytes.
        const uint32_t dataAt = 22 + 2 * 164 + 2 * 170;
        return {"SILV",
                [this, start, pagePath, emptyPath](zemSetupBlock& block) {
                    auto& web = dynamic_cast<zemSilverlightBlock&>(block);
                    const Bytes image = zemBlockTest::ImageOf("SILV", m_unit.version, start);
                    ASSERT_TRUE(web.ReadImage(image.data(), image.size()));
                    web.AddUser(wxString::FromUTF8("J\u00FCrgen"), "s3cret", 2);
                    web.AddUser("op", "", 1);
                    web.AddFile(pagePath, "page.htm", "/p");
                    web.AddFile(emptyPath, "empty.htm", "/e");
                    // Counts from 0, so this selects the empty second file.
                    web.SetDefaultHtmlFile(1);
                },
                Cat({BE(3, 2), BE(14, 4), BE(18, 4), BE(18 + 2 + 2 * 164, 4), BE(0x0A0B0C0D, 4), BE(2, 2),
                     user(u"J\u00FCrgen", u"s3cret", 2), user(u"op", u"", 1), BE(2, 2),
                     file(u"page.htm", u"/p", 4, 0, dataAt), file(u"empty.htm", u"/e", 0, 1, dataAt + 4), page}),
                [page](zemFileOut& f) {
                    LineU32(f, "GEN_DATA", 0x0A0B0C0D);
                    LineU16(f, "NUM_USERS", 2);
                    // The file is ordered by field where the image is ordered by record: one line
                    // holds the same field of both users or both files. The values come as a
                    // function so that they are written between the key and the line end.
                    auto line = [&f](const char* key, const std::function<void()>& values) {
                        f.WriteKey(key);
                        values();
                        f.WriteKey("\n");
                    };
                    auto texts = [&](const char* key, std::initializer_list<wxString> values) {
                        line(key, [&] {
                            for (const wxString& v : values)
                                f.WriteString(v);
                        });
                    };
                    auto u16s = [&](const char* key, std::initializer_list<uint16_t> values) {
                        line(key, [&] {
                            for (uint16_t v : values)
                                f.WriteUInt16(v);
                        });
                    };
                    texts("USERNAMES", {wxString::FromUTF8("J\u00FCrgen"), "op"});
                    texts("PASSWORDS", {"s3cret", ""});
                    u16s("ACCESS_LEVELS", {2, 1});
                    u16s("ENCRYPT_METHODS", {0, 0});
                    LineU16(f, "NUM_FILES", 2);
                    texts("FILENAMES", {"page.htm", "empty.htm"});
                    texts("WEB_PATHS", {"/p", "/e"});
                    line("FILE_SIZES", [&f] {
                        f.WriteUInt32(4);
                        f.WriteUInt32(0);
                    });
                    u16s("DEF_HTML_FILE", {0, 1});
                    line("BINARY_FILE_DATA", [&f, &page] {
                        f.WriteUInt32(4);
                        f.WriteBuffer(page.data(), 4);
                        f.WriteUInt32(0);
                        // The empty file still adds a length of 0 and an empty buffer, which keeps
                        // the data in step with the file names.
                        f.WriteBuffer(nullptr, 0);
                    });
                }};
    }

    // An element of an array id: its element word is no 0.
    zemIdType& ArrayElement()
    {
        // Asks for element 2 and checks the index of the result too, so an id that comes back for
        // the number with another element is passed over.
        for (uint16_t number = 1; number < 0xFFFF; ++number)
        {
            zemIdType* id = m_unit.ids.FindById(number, 2);
            if (!zemIdType::IsEmptyId(id) && id->GetElementIndex() == 2)
                return *id;
        }
        ADD_FAILURE() << "no array id";
        return IdA();
    }

    // The parameter is an array of five characters, so a literal that does not have four
    // characters fails to compile.
    std::unique_ptr<zemSetupBlock> New(const char (&tag)[5])
    {
        std::unique_ptr<zemSetupBlock> block(m_setup.CreateBlock(zemMakeTag(tag)));
        // EXPECT_TRUE, since ASSERT_TRUE cannot stand in a method that returns a value.
        EXPECT_TRUE(block) << tag;
        return block;
    }
    std::unique_ptr<zemSetupBlock> Filled(const BlockForms& c)
    {
        std::unique_ptr<zemSetupBlock> block = New(c.tag);
        c.fill(*block);
        return block;
    }
    // Runs one writer through the typed forms. A block's writer and a row's section pass through
    // the same call, so their results can be compared form by form.
    std::vector<Bytes> Forms(const Writer& write) { return zemTypedForms(m_dir, write); }

    // Declared before m_setup, which takes its address, and therefore also destroyed after it.
    zemBlockTest::DictionaryUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};

// --- inner blocks of an Ethernet port ---

struct InnerForms
{
    // The counterpart of BlockForms for blocks that a port already contains: they are fetched by
    // index, not created from a tag. The type name is compared with the block's own, which exposes
    // a wrong index, and it also forms the end key, such as ENDTCP.
    const char* type;
    size_t index; // in the port's list
    std::function<void(Inner&)> fill;
    Bytes payload;
    Writer section; // without the end key
};

// As Fill, for inner blocks: an index that leads to a block of another class ends in
// std::bad_cast.
template <class B> std::function<void(Inner&)> FillInner(std::function<void(B&)> fill)
{
    return [fill](Inner& inner) { fill(dynamic_cast<B&>(inner)); };
}

Writer ServiceSection(uint8_t enabled, uint16_t port, uint32_t type, uint32_t fragment, uint16_t ttl)
{
    // Captures by value because the writer runs after the parameters are gone.
    return [=](zemFileOut& f) {
        LineU8(f, "ENABLED", enabled);
        LineU16(f, "PORT", port);
        LineU32(f, "SERVICETYPE", type);
        LineU32(f, "FRAGMENT", fragment);
        LineU16(f, "TTL", ttl);
    };
}

template <class B>
std::function<void(Inner&)> FillService(uint8_t enabled, uint16_t port, uint32_t type, uint32_t fragment, uint16_t ttl)
{
    // The arguments have the order of ServiceSection, so a row passes the same five numbers to
    // both. In the payload they take 1 + 2 + 4 + 4 + 2 = 13 bytes.
    return FillInner<B>([=](B& b) {
        b.SetEnabled(enabled);
        b.SetServicePort(port);
        b.SetServiceType(type);
        b.SetFragment(fragment);
        b.SetTtl(ttl);
    });
}

// The SNTP settings' widths and keys in payload order; the servers follow.
struct SntpSetting
{
    const char* key;
    int width;
};
// A row's position is cast to zemSntpBlock::Setting, so the rows must follow that enumeration as
// well as the layout. The widths add up to 74 bytes, and the four server addresses bring the
// payload to 90.
const SntpSetting kSntpSettings[] = {{"ENABLED", 1},
                                     {"PORT", 2},
                                     {"SERVICETYPE", 4},
                                     {"FRAGMENT", 4},
                                     {"TTL", 2},
                                     {"OPMODE", 2},
                                     {"MINTIMEADJ", 4},
                                     {"MAXTIMEADJ", 4},
                                     {"EXPBACKOFF", 2},
                                     {"MAXTIMELAPSEWOADJ", 4},
                                     {"INVALIDTIMEUPDATELIMIT", 2},
                                     {"MAXROOTDISP", 4},
                                     {"IGNOREMAXADJUSTONSTARTUP", 2},
                                     {"TESTMODE", 2},
                                     {"CLIENTREQUEST", 2},
                                     {"BROADCASTTIMEOUT", 4},
                                     {"INITIALUNICASTTIMEOUT", 4},
                                     {"SENDINITIALUNICAST", 2},
                                     {"BROADCASTDOMAIN", 4},
                                     {"MULTICASTSERVERADDRESS", 4},
                                     {"UNICASTSERVERTIMEOUT", 4},
                                     {"UNICASTPOLLINTERVAL", 4},
                                     {"RANDOMISEWAITONSTARTUP", 2},
                                     {"MANYCASTSERVERADDRESS", 4},
                                     {"NUMSERVERS", 1}};

// Setting i holds i + 1 in each of its bytes; server s 0xA0B0C0s.
uint32_t SntpValue(size_t i, int width)
{
    // Setting 1, two bytes wide, gets 0x0202, and setting 24, one byte wide, 0x19. Width 4 skips
    // the mask because shifting a 32-bit 1 by 32 is undefined.
    const uint32_t all = 0x01010101u * uint32_t(i + 1);
    return width == 4 ? all : all & ((1u << (8 * width)) - 1);
}

InnerForms SntpCase()
{
    InnerForms c{"SNTP", 10, nullptr, {}, nullptr};
    c.fill = FillInner<zemEthernetBlock::zemSntpBlock>([](zemEthernetBlock::zemSntpBlock& b) {
        for (size_t i = 0; i < std::size(kSntpSettings); ++i)
            b.SetSetting(zemEthernetBlock::zemSntpBlock::Setting(i), SntpValue(i, kSntpSettings[i].width));
        // NUMSERVERS has been set to 25 as the table's last row, yet four addresses are set and
        // expected in both forms: the number does not decide how many are written.
        for (size_t s = 0; s < 4; ++s)
            b.SetServerAddress(s, 0xA0B0C000u + uint32_t(s));
    });
    for (size_t i = 0; i < std::size(kSntpSettings); ++i)
        c.payload = Cat({c.payload, BE(SntpValue(i, kSntpSettings[i].width), kSntpSettings[i].width)});
    for (uint32_t s = 0; s < 4; ++s)
        c.payload = Cat({c.payload, BE(0xA0B0C000u + s, 4)});
    c.section = [](zemFileOut& f) {
        for (size_t i = 0; i < std::size(kSntpSettings); ++i)
        {
            const uint32_t v = SntpValue(i, kSntpSettings[i].width);
            // The casts lose nothing, since SntpValue has already cut the number to its width.
            switch (kSntpSettings[i].width)
            {
            case 1:
                LineU8(f, kSntpSettings[i].key, uint8_t(v));
                break;
            case 2:
                LineU16(f, kSntpSettings[i].key, uint16_t(v));
                break;
            default:
                LineU32(f, kSntpSettings[i].key, v);
                break;
            }
        }
        for (uint32_t s = 0; s < 4; ++s)
            LineU32(f, "SERVERADDR", 0xA0B0C000u + s);
    };
    return c;
}

std::vector<InnerForms> InnerCases()
{
    const std::string script = MasterScript();
    return {
        {"TCP", 0, FillInner<zemEthernetBlock::zemTCPIPBlock>([](zemEthernetBlock::zemTCPIPBlock& b) {
             b.SetEnabled(0);
             b.SetIpAddress(0x0A0B0C0D);
             b.SetNetmask(0xFFFE0000);
             b.SetGateway(0x0A0B0001);
         }),
         Cat({{0x00}, BE(0x0A0B0C0D, 4), BE(0xFFFE0000, 4), BE(0x0A0B0001, 4)}),
         [](zemFileOut& f) {
             LineU8(f, "ENABLED", 0);
             LineU32(f, "IPADDRESS", 0x0A0B0C0D);
             LineU32(f, "NETMASK", 0xFFFE0000);
             LineU32(f, "GATEWAY", 0x0A0B0001);
         }},
        {"UDP", 1, FillService<zemEthernetBlock::zemUDPBlock>(0, 0x1234, 0x01020304, 0x05060708, 0x090A),
         Cat({{0x00}, BE(0x1234, 2), BE(0x01020304, 4), BE(0x05060708, 4), BE(0x090A, 2)}),
         ServiceSection(0, 0x1234, 0x01020304, 0x05060708, 0x090A)},
        {"WND", 2, FillService<zemEthernetBlock::zemWinBlock>(2, 0x4321, 0x11121314, 0x15161718, 0x191A),
         Cat({{0x02}, BE(0x4321, 2), BE(0x11121314, 4), BE(0x15161718, 4), BE(0x191A, 2)}),
         ServiceSection(2, 0x4321, 0x11121314, 0x15161718, 0x191A)},
        {"HTTP", 9, FillInner<zemEthernetBlock::zemHttpBlock>([](zemEthernetBlock::zemHttpBlock& b) {
             // The last payload byte, COMPANY in the file, is not set here, so the 2 in both forms
             // is what a new block must start with. With three texts in fields of ten bytes the
             // payload has 2 + 30 + 1 = 33.
             b.SetEnabled(0);
             b.SetAuthentication(1);
             b.SetUserName("ann");
             b.SetPassword("pw12");
             b.SetRealm("R");
         }),
         Cat({{0x00, 0x01}, ByteField("ann", 10), ByteField("pw12", 10), ByteField("R", 10), {0x02}}),
         [](zemFileOut& f) {
             LineU8(f, "ENABLED", 0);
             LineU8(f, "AUTH", 1);
             // The file takes the padded field as a buffer of ten bytes, zeros included, not as a
             // string.
             LineBytes(f, "USERNAME", ByteField("ann", 10));
             LineBytes(f, "PASSWORD", ByteField("pw12", 10));
             LineBytes(f, "REALM", ByteField("R", 10));
             LineU8(f, "COMPANY", 2);
         }},
        SntpCase(),
        {"MBSL", 5, FillInner<zemEthernetBlock::zemMbslBlock>([](zemEthernetBlock::zemMbslBlock& b) {
             // Close to the serial MBSL row but with another layout: the Modbus id is one byte
             // instead of two, and the name stands between the record count and the records. The
             // payload has 54 bytes.
             b.SetEnabled(true);
             b.SetPort(0x1234);
             b.SetModbusId(7);
             b.SetServiceType(0x01020304);
             b.SetFragment(0x05060708);
             b.SetTtl(0x090A);
             b.SetName(wxString::FromUTF8("Sl\u00E9"));
             b.GetRecords().push_back(new zemModbusEntry(MapRecord()));
         }),
         Cat({{0x01},
              BE(0x1234, 2),
              {0x07},
              BE(0x01020304, 4),
              BE(0x05060708, 4),
              BE(0x090A, 2),
              BE(1, 4),
              Counted(u"Sl\u00E9"),
              kMapRecordBytes}),
         [](zemFileOut& f) {
             LineU8(f, "ENABLED", 1);
             LineU16(f, "PORT", 0x1234);
             LineU8(f, "ID", 7);
             LineU32(f, "SERVICETYPE", 0x01020304);
             LineU32(f, "FRAGMENT", 0x05060708);
             LineU16(f, "TTL", 0x090A);
             LineText(f, "NAME", wxString::FromUTF8("Sl\u00E9"));
             MapRecordSection(f);
         }},
        {"MBMA", 8, FillInner<zemEthernetBlock::zemMbmaBlock>([](zemEthernetBlock::zemMbmaBlock& b) {
             // 22 bytes of settings, then the same master part as in the serial block, so
             // MasterImage and MasterSection serve both. In the file the server's address and port
             // go under DESTADDR and DESTPORT, the source port under SRCPORT.
             b.SetEnabled(true);
             b.SetModbusId(0x22);
             b.SetTimeout(0x33);
             b.SetProtocol(0x44);
             b.SetServerAddress(0x0A000007);
             b.SetServerPort(0x0102);
             b.SetSourcePort(0x0304);
             b.SetServiceType(0x05060708);
             b.SetFragment(0x090A0B0C);
             b.SetTtl(0x0D0E);
             ConfigureMaster(b);
         }),
         Cat({{0x01, 0x22, 0x33, 0x44},
              BE(0x0A000007, 4),
              BE(0x0102, 2),
              BE(0x0304, 2),
              BE(0x05060708, 4),
              BE(0x090A0B0C, 4),
              BE(0x0D0E, 2),
              MasterImage(script)}),
         [script](zemFileOut& f) {
             LineU8(f, "ENABLED", 1);
             LineU8(f, "ID", 0x22);
             LineU8(f, "TIMEOUT", 0x33);
             LineU8(f, "PROTOCOL", 0x44);
             LineU32(f, "DESTADDR", 0x0A000007);
             LineU16(f, "DESTPORT", 0x0102);
             LineU16(f, "SRCPORT", 0x0304);
             LineU32(f, "SERVICETYPE", 0x05060708);
             LineU32(f, "FRAGMENT", 0x090A0B0C);
             LineU16(f, "TTL", 0x0D0E);
             MasterSection(f, script);
         }},
    };
}

class InnerBlockFormsTest : public zemEthernetTest
{
protected:
    Inner* Filled(zemEthernetBlock& port, const InnerForms& c)
    {
        // The block is the port's own, so the port has to outlive the returned pointer.
        Inner* inner = port.GetInnerBlock(c.index);
        EXPECT_EQ(inner->GetTypeName(), c.type);
        c.fill(*inner);
        return inner;
    }
    // A port image whose table names only the inner block at `index`, with
    // `payload` behind the table.
    Bytes PortWithOnly(size_t index, const Bytes& payload)
    {
        // A zero byte and the count 11 precede a table of 4-byte offsets from the start of the
        // payload, so 3 + 4 * 11 = 47 is the place right behind the table. The other ten offsets
        // are 0, for inner blocks that have no bytes in this image.
        Bytes table;
        for (size_t i = 0; i < 11; ++i)
            table = Cat({table, BE(i == index ? 3 + 4 * 11 : 0, 4)});
        return Frame(Cat({{0x00}, BE(11, 2), table, payload}));
    }
    std::vector<Bytes> Forms(const Writer& write) { return zemTypedForms(m_dir, write); }
};
} // namespace

// Tests writing and reading separately. The block's image is compared with the row's bytes, then
// an image framed around those bytes is read into a new block. Matching mistakes in writer and
// reader, which cancel out in a plain round trip, fail here.
TEST_F(SetupBlockFormsTest, Image_IsTheLayoutsPayloadBothWays)
{
    for (const BlockForms& c : Cases())
    {
        SCOPED_TRACE(c.tag);
        std::unique_ptr<zemSetupBlock> block = Filled(c);
        const Bytes image = zemBlockTest::WriteBlockImage(m_setup, *block);
        // Guards the header accesses below. As an ASSERT it ends the whole test, so the rows
        // behind a failing one do not run.
        ASSERT_GE(image.size(), zemSetupBlock::HEADER_SIZE);
        EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), Bytes(c.tag, c.tag + 4));
        EXPECT_EQ(zemGetBE32(&image[4]), image.size());
        EXPECT_EQ(zemBlockTest::Payload(image), c.payload);

        std::unique_ptr<zemSetupBlock> back = New(c.tag);
        const Bytes made = zemBlockTest::ImageOf(c.tag, m_unit.version, c.payload);
        ASSERT_TRUE(back->ReadImage(made.data(), made.size()));
        EXPECT_TRUE(back->IsEqual(block.get()));
        // Writing the read block again also covers what IsEqual might not compare.
        EXPECT_EQ(zemBlockTest::Payload(zemBlockTest::WriteBlockImage(m_setup, *back)), c.payload);
    }
}

// Tests the file in the same two directions. The row's section runs through the same zemFileOut
// calls as the block, so a difference means another key, value, width or order.
TEST_F(SetupBlockFormsTest, File_IsTheLayoutsSectionInEveryFormBothWays)
{
    for (const BlockForms& c : Cases())
    {
        SCOPED_TRACE(c.tag);
        std::unique_ptr<zemSetupBlock> block = Filled(c);
        const std::vector<Bytes> expected = Forms(c.section);
        // The rows have no end key, so DoWriteFile is expected to write none either.
        EXPECT_EQ(Forms([&](zemFileOut& f) { block->DoWriteFile(f); }), expected);

        for (int mode : {0, 1})
        {
            // A new block for each mode, so that settings from the first read cannot hide a
            // failure of the second.
            std::unique_ptr<zemSetupBlock> back = New(c.tag);
            zemBlockTest::ReadSectionBody(m_dir.File("section"), *back, c.section, mode);
            EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
            EXPECT_TRUE(back->IsEqual(block.get())) << mode;
            // Needed beside IsEqual, which the image test expects to pass over the date of the
            // TIME row; a lost date shows when the block is written again.
            EXPECT_EQ(Forms([&](zemFileOut& f) { back->DoWriteFile(f); }), expected) << mode;
        }
    }
}

// An inner block has no header of its own, so its size must equal the payload's length, and its
// bytes are taken out of the image of the whole port. For reading, the payload is put into a port
// image that names this one block.
TEST_F(InnerBlockFormsTest, Image_IsTheLayoutsPayloadBothWays)
{
    for (const InnerForms& c : InnerCases())
    {
        SCOPED_TRACE(c.type);
        auto port = NewPort();
        Inner* inner = Filled(*port, c);
        EXPECT_EQ(size_t(inner->GetSize()), c.payload.size());
        EXPECT_EQ(InnerBytes(Image(*port), c.index, c.payload.size()), c.payload);

        auto back = NewPort();
        const Bytes made = PortWithOnly(c.index, c.payload);
        ASSERT_TRUE(back->ReadImage(made.data(), made.size()));
        EXPECT_TRUE(back->GetInnerBlock(c.index)->IsEqual(inner));
        EXPECT_EQ(InnerBytes(Image(*back), c.index, c.payload.size()), c.payload);
    }
}

// Works as the test for the top-level blocks and adds CopyFrom, which has to carry over what was
// read from the file.
TEST_F(InnerBlockFormsTest, File_IsTheLayoutsSectionInEveryFormBothWays)
{
    for (const InnerForms& c : InnerCases())
    {
        SCOPED_TRACE(c.type);
        auto port = NewPort();
        Inner* inner = Filled(*port, c);
        const std::vector<Bytes> expected = Forms(c.section);
        EXPECT_EQ(Forms([&](zemFileOut& f) { inner->DoWriteFile(f); }), expected);

        for (int mode : {0, 1})
        {
            auto back = NewPort();
            Inner* read = back->GetInnerBlock(c.index);
            // DoReadFile is given the end key that DoWriteFile leaves out, such as ENDSNTP behind
            // the last server address.
            auto in = OpenFile(WriteFile(mode, [&](zemFileOut& f) {
                c.section(f);
                f.WriteKey(wxString("END") + c.type);
            }));
            EXPECT_TRUE(read->DoReadFile(*in)) << mode;
            EXPECT_TRUE(read->IsEqual(inner)) << mode;
            EXPECT_EQ(Forms([&](zemFileOut& f) { read->DoWriteFile(f); }), expected) << mode;

            // The copy takes every setting.
            auto other = NewPort();
            other->GetInnerBlock(c.index)->CopyFrom(read);
            // The copy is judged by its written file, so a setting that CopyFrom left at its
            // starting value shows even where IsEqual would not compare it.
            EXPECT_EQ(Forms([&](zemFileOut& f) { other->GetInnerBlock(c.index)->DoWriteFile(f); }), expected);
        }
    }
}
