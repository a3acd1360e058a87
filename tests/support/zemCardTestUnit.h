#pragma once

// A unit with a small dictionary and a setup of its own, and a card written
// the way that unit's firmware writes it: the fixture of the card reader's tests.

#include <memory>
#include <string>
#include <vector>

#include "common/logs/zemLog.h"
#include "ids/zemFCIdManager.h"
#include "sdcard/zemSDCardManager.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSetupUnit.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemRecordUnit.h"
#include "zemCardImage.h"
#include "zemIdFormatFixture.h"
#include "zemIdTestDictionary.h"
#include "zemSimAuditLog.h"

class zemCardTestUnit : public zemRecordUnit, public zemSetupUnit, public zemSDCardUnit
{
public:
    static constexpr uint32_t VERSION = 0x02030100;

    // With the built-in ids, flow and state are the first plain double and
    // u16 ids of that dictionary; else a dictionary of three ids.
    explicit zemCardTestUnit(bool builtInIds = false, uint32_t version = VERSION) : version(version)
    {
        if (!builtInIds)
        {
            ids.AddGroup("Card");
            ids.AddId(rows.Row(1, "id_flow", ZEM_TYPE_DOUBLE));
            ids.AddId(rows.Row(2, "id_state", ZEM_TYPE_USHORT));
            ids.AddId(rows.Row(3, "id_count", ZEM_TYPE_ULONG));
            ids.EndGroup();
            return;
        }
        ids.RegisterBuiltInIds();
        flow = state = zemIdReference();
        for (uint16_t n = 1; n < 6101 && (!flow.GetIdNumber() || !state.GetIdNumber()); ++n)
        {
            zemIdType* id = ids.FindById(n, 0);
            if (!id || id == ids.GetNoneId() || id->GetElementCount() != 1)
                continue;
            if (!flow.GetIdNumber() && id->GetType() == ZEM_TYPE_DOUBLE)
                flow = zemIdReference(n, 0);
            if (!state.GetIdNumber() && id->GetType() == ZEM_TYPE_USHORT)
                state = zemIdReference(n, 0);
        }
    }
    // zemRecordUnit
    bool ReadSetup() override { return true; }
    zemUnitInfo* GetUnitInfo() override { return nullptr; }
    zemFCIdManager* GetIdManager() override { return &ids; }
    wxString GetTranslatedText(uint32_t id) override { return wxString::Format("Alarm text %u", id); }
    // Century 2000; hundredths in the top byte, 0xFF for none.
    wxDateTime DecodeDateTime(uint32_t time, uint32_t date) override
    {
        const unsigned day = date & 0xFF, month = (date >> 8) & 0xFF;
        if ((date >> 24) == 0xFF || day == 0 || day > 31 || month == 0 || month > 12)
            return wxInvalidDateTime;
        return wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1),
                          int(2000 + ((date >> 16) & 0xFF)), wxDateTime::wxDateTime_t(((time >> 16) & 0xFF) % 24),
                          wxDateTime::wxDateTime_t(((time >> 8) & 0xFF) % 60),
                          wxDateTime::wxDateTime_t((time & 0xFF) % 60));
    }
    void StoreDeviceValue(zemIdType* id, const uint8_t* raw) override
    {
        zemFlowComputer::SetIdValueFromDevice(id, raw);
    }
    void SetSecuritySwitches(uint8_t) override {}
    uint8_t GetSecuritySwitches() const override { return 0; }
    void KeepAlarmValues(std::vector<std::unique_ptr<zemAlarmValue>>) override {}
    // zemSetupUnit
    zemVersionNumber GetVersion() const override { return zemVersionNumber(version); }
    bool IsOffline() const override { return true; }
    void SetMachineTypeFromSetup() override {}
    // zemSDCardUnit
    zemRecordUnit& GetRecords() override { return *this; }
    zemSetupData* GetSetupData() override { return &setup; }
    void NewDefaultSetup() override
    {
        ++newSetups;
        zemNewSetup(setup, nullptr);
        setup.ApplyIdValues();
    }

    uint32_t version;
    zemIdReference flow{1, 0}, state{2, 0};
    zemIdRows rows;
    zemFCIdManager ids;
    zemSetupData setup{this};
    int newSetups = 0;
};

// Lends a test unit to a manager, which owns the unit object it is given.
class zemLentCardUnit : public zemSDCardUnit
{
public:
    explicit zemLentCardUnit(zemCardTestUnit& unit) : m_unit(unit) {}
    zemRecordUnit& GetRecords() override { return m_unit; }
    zemSetupData* GetSetupData() override { return &m_unit.setup; }
    void NewDefaultSetup() override { m_unit.NewDefaultSetup(); }

private:
    zemCardTestUnit& m_unit;
};

// The bytes a block's image holds, CRC filled in.
inline std::vector<uint8_t> zemBlockImage(zemSetupData& setup, zemSetupBlock& block)
{
    block.ResetCachedSize();
    std::vector<uint8_t> image(block.GetCachedSize());
    block.WriteImage(image.data());
    setup.ResolveFixups();
    return image;
}

// One data-log record as the unit writes it: number, time, date, a double,
// a u16, then the CRC. Record size 26.
inline std::vector<uint8_t> zemLogRecord(uint32_t number, int minute, double flow, uint16_t state, bool goodCrc = true)
{
    std::vector<uint8_t> r(26, 0);
    zemCardImage::Put32(r, 0, number);
    r[4] = 0; // seconds
    r[5] = uint8_t(minute);
    r[6] = 10;  // hour
    r[8] = 8;   // day
    r[9] = 3;   // month
    r[10] = 26; // year
    uint64_t bits;
    std::memcpy(&bits, &flow, 8);
    for (int i = 0; i < 8; ++i)
        r[12 + i] = uint8_t(bits >> (56 - 8 * i));
    zemCardImage::Put16(r, 20, state);
    const uint32_t crc = zemCardImage::Crc(r.data(), 22);
    zemCardImage::Put32(r, 22, goodCrc ? crc : crc ^ 0x10);
    return r;
}

// The setup's R/W buffer and a data-log definition, and a card that holds:
// audit bytes, `logs` data logs of four records each (valid, erased, bad CRC,
// valid), the buffer, and alarm details with a known trigger in log 0 and
// an empty log 1.
struct zemCardSetup
{
    static constexpr uint32_t LOG_RECORDS = 10;
    static constexpr uint32_t RECORD_SIZE = 26;

    explicit zemCardSetup(zemCardTestUnit& unit) : unit(unit)
    {
        buffer = static_cast<zemBuffersBlock*>(unit.setup.CreateBlock(zemMakeTag("RWBF")));
        buffer->SetBufferName("Flow table");
        buffer->SetRows(3);
        buffer->SetColumns(2);
        zemBufferColumn count{"Count", "", 5, 4}, flow{"Flow", "m3", 1, 8};
        buffer->SetColumnList({count, flow});
        unit.setup.AddBlock(buffer);
    }

    // The 217 bytes of a log descriptor's definition.
    std::vector<uint8_t> LogDefinition(const wxString& name, uint32_t records = LOG_RECORDS)
    {
        zemLogBlockSDCard block(&unit.setup);
        block.setupName = name;
        block.numberOfRecords = records;
        block.ids = {unit.flow, unit.state};
        std::vector<uint8_t> image = zemBlockImage(unit.setup, block);
        std::vector<uint8_t> definition(image.begin() + 16, image.end());
        definition.resize(zemCardLayout::LOG_DEFINITION_SIZE, 0);
        return definition;
    }

    // Four records of log `log`: numbers 10 x log + 1 .. + 4.
    static std::vector<uint8_t> LogRecords(uint32_t log)
    {
        std::vector<uint8_t> bytes;
        auto add = [&](const std::vector<uint8_t>& r) { bytes.insert(bytes.end(), r.begin(), r.end()); };
        add(zemLogRecord(10 * log + 1, 1, 1.5 + log, 7));
        std::vector<uint8_t> erased = zemLogRecord(10 * log + 2, 2, 2.5, 7);
        std::fill(erased.begin(), erased.begin() + 4, 0xFF);
        add(erased);
        add(zemLogRecord(10 * log + 3, 3, 3.5, 7, false));
        add(zemLogRecord(10 * log + 4, 4, 4.5 + log, 8));
        return bytes;
    }

    // A card: module 0 audit, 1 power, 2.. the logs, then the buffer.
    zemCardImage MakeCard(uint32_t logs = 1, bool withPower = false)
    {
        const uint32_t version = unit.version;
        const uint32_t modules = 3 + logs + 1;
        zemCardImage card(zemCardImage::SizeFor(modules), version);
        audit = AuditRecords();
        card.SetObject(zemCardLayout::AUDIT_OBJECT, {0}, 4096, 4096);
        card.WriteObject(zemCardLayout::AUDIT_OBJECT, 0, audit);
        card.SetRecordLogStatus(zemCardLayout::AUDIT_STATUS, uint32_t(audit.size()), true, 0, false);
        card.SetObject(zemCardLayout::POWER_OBJECT, {1}, 4096, 4096);
        if (withPower)
        {
            power = zemSimAudit::Record(5, 0, zemSimAudit::TextPayload(u"", u"Powered up"), 0, {},
                                        zemSimAudit::DefaultStamp(), zemSimAudit::Extent::Nothing);
            card.WriteObject(zemCardLayout::POWER_OBJECT, 0, power);
        }
        card.SetRecordLogStatus(zemCardLayout::POWER_STATUS, uint32_t(power.size()), true, 0, false);
        for (uint32_t i = 0; i < logs; ++i)
        {
            card.SetObject(zemCardLayout::FIRST_LOG_OBJECT + i, {uint16_t(2 + i)}, LOG_RECORDS * RECORD_SIZE);
            card.WriteObject(zemCardLayout::FIRST_LOG_OBJECT + i, 0, LogRecords(i));
            card.SetLogDescriptor(i, LogDefinition(wxString::Format("Log %u", i)));
            card.SetLogStatus(i, 4, i % 2 == 0, true);
        }
        // Buffer 0: two UINT32/double columns, three rows.
        const uint16_t bufferModule = uint16_t(2 + logs);
        card.SetObject(zemCardLayout::FIRST_RW_OBJECT, {bufferModule}, buffer->GetMemorySize());
        bufferBytes.assign(buffer->GetMemorySize(), 0);
        for (uint32_t r = 0; r < 3; ++r)
        {
            zemCardImage::Put32(bufferBytes, 12 * r, 100 + r);
            const double flow = 0.25 * (r + 1);
            uint64_t bits;
            std::memcpy(&bits, &flow, 8);
            for (int i = 0; i < 8; ++i)
                bufferBytes[12 * r + 4 + i] = uint8_t(bits >> (56 - 8 * i));
        }
        card.WriteObject(zemCardLayout::FIRST_RW_OBJECT, 0, bufferBytes);
        card.SetBufferDescriptor(
            0, zemCardImage::BufferDescriptor(0, u"Flow table", 0, false, 3, 2, buffer->CalcBufferSize()));
        // An unmatched buffer in slot 1 that names slot 1.
        card.SetObject(zemCardLayout::FIRST_RW_OBJECT + 1, {uint16_t(bufferModule + 1)}, 64);
        card.SetBufferDescriptor(1, zemCardImage::BufferDescriptor(1, u"Other", 0, false, 2, 2, 16));

        // Alarm details: log 0 fired on id_state, one record on each side.
        using namespace zemCardLayout;
        uint8_t* a = card.AlarmDetails(0);
        Be32(a + DETAILS_NUMBER, 42);
        Be32(a + DETAILS_FIRST_COUNT, 1);
        Record(a + DETAILS_FIRST, 12, 2.25);
        Be32(a + DETAILS_SECOND_COUNT, 1);
        Record(a + DETAILS_SECOND, 13, 3.75);
        Be32(a + DETAILS_TEXT, 77);
        Be16(a + DETAILS_TRIGGER, unit.state.GetIdNumber());
        Be16(a + DETAILS_TRIGGER_ELEMENT, 0);
        card.Seal();
        return card;
    }

    // The audit log's bytes: three text records whose size fields count
    // three extents, one with a bad CRC, and a fourth text record.
    static std::vector<uint8_t> AuditRecords()
    {
        // The unit writes its records end to end; the log ends at the
        // damaged one, and what follows it is not read.
        using namespace zemSimAudit;
        std::vector<uint8_t> bytes;
        auto add = [&](const std::u16string& text, Extent extent) {
            const std::vector<uint8_t> r =
                zemSimAudit::Record(5, 0, TextPayload(u"ops", text), 0, {}, DefaultStamp(), extent);
            bytes.insert(bytes.end(), r.begin(), r.end());
            return bytes.size() - r.size();
        };
        add(u"Card inserted", Extent::Whole);
        add(u"Meter sealed", Extent::FromTime);
        add(u"Card removed", Extent::FromSize);
        bytes[add(u"Damaged", Extent::Whole) + 30] ^= 0x01;
        add(u"After the damage", Extent::Nothing);
        return bytes;
    }

    static void Be32(uint8_t* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (24 - 8 * i));
    }
    static void Be16(uint8_t* p, uint16_t v)
    {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    }
    // An alarm-detail record of one value of the flow id.
    // 09:mm:00.00 on 1 February 2026, in the words of the card's layout:
    // time hh << 16 | mm << 8 | ss, date day | month << 8 | yy << 16 |
    // hundredths << 24, each big-endian.
    void Record(uint8_t* r, int minute, double flow)
    {
        using namespace zemCardLayout;
        Be32(r + RECORD_TIME, uint32_t(9) << 16 | uint32_t(minute) << 8 | 0);
        Be32(r + RECORD_DATE, 1 | uint32_t(2) << 8 | uint32_t(26) << 16 | uint32_t(0) << 24);
        Be16(r + RECORD_VALUE_COUNT, 1);
        Be16(r + RECORD_IDS, unit.flow.GetIdNumber()); // then its element, 0
        Be16(r + RECORD_IDS + 2, 0);
        uint64_t bits;
        std::memcpy(&bits, &flow, 8);
        for (int i = 0; i < 8; ++i)
            r[RECORD_VALUES + i] = uint8_t(bits >> (56 - 8 * i));
    }

    zemCardTestUnit& unit;
    zemBuffersBlock* buffer = nullptr; // the setup's
    std::vector<uint8_t> audit, power, bufferBytes;
};

// Row numbers and cells of a log, one text per row.
inline std::vector<std::string> zemLogRows(const zemLog* log)
{
    std::vector<std::string> rows;
    if (!log)
        return rows;
    for (unsigned r = 0; r < log->GetRowCount(); ++r)
    {
        const zemLogRow* row = log->GetRow(r);
        std::string text = std::to_string(row->GetNumber());
        for (unsigned c = 0; c < log->GetColumnCount(); ++c)
            text += "|" + row->GetCellText(c).utf8_string();
        rows.push_back(text);
    }
    return rows;
}
