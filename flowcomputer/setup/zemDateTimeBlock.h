#pragma once

#include <cstdint>

#include <wx/datetime.h>

#include "setup/zemFieldBlock.h"
#include "setup/zemSetupClockSource.h"

// The "TIME" block: the unit's date format, its summer/winter time rules and,
// for the next download only, whether and to what its clock is set. The date
// and the source never travel in the image.
class zemDateTimeBlock : public zemFieldBlock<zemDateTimeBlock>, public zemSetupClockSource
{
    friend struct zemSetupFieldAccess;

public:
    enum Source : uint8_t
    {
        SOURCE_DONT_SEND = 0,
        SOURCE_PC = 1,
        SOURCE_CUSTOM = 2,
    };

    explicit zemDateTimeBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    // A setup read back and sent unchanged leaves the unit's clock alone.
    void DoRead() override;
    void SetDefaults() override;
    // Set from the PC, the time kept follows the clock: it is left out.
    void WriteComparable(zemFileOut& file) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;

    void SetDateTime(const wxDateTime& time, uint8_t source)
    {
        m_dateTime = time;
        m_source = source;
    }
    wxDateTime GetDateTime() const { return m_dateTime; }
    uint8_t GetSource() const { return m_source; }
    // What the next download does with the unit's clock.
    int GetClockSource() const override { return m_source; }
    wxDateTime GetClockDateTime() const override { return m_dateTime; }
    void SetDateTimeFormat(uint8_t format) { m_format = format; }
    uint8_t GetDateTimeFormat() const { return m_format; }

    // The contract hour is the preset id "id_tpv_contract_time" of the unit's
    // dictionary, not a field of this block. Without that id: 0 / nothing.
    void SetContractTime(uint8_t hour);
    uint8_t GetContractTime() const;

private:
    // Passed to the unit as they are; the unit interprets them.
    struct Rule
    {
        uint8_t month, date, day, hour;
    };
    // The clock in the file: local hour, minute, second, day, month (from
    // 0) and year. A date no calendar holds leaves the clock as it was.
    struct Clock : zemFieldKind<Clock, wxDateTime>
    {
        bool ReadFile(zemFileIn& file, wxDateTime& v) const;
        void WriteValue(zemFileOut& file, const wxDateTime& v) const;
    };

    const char* GetClassName() const override { return "zemDateTimeBlock"; }
    // Only the format and the summer and winter rules reach the unit; the
    // format leads the image and closes the file.
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U8(nullptr, b.m_format, zemField::IMAGE);
        io.Field("DATETIME", b.m_dateTime, Clock(), zemField::FILE | zemField::UNCOMPARED);
        io.U8("SOURCE", b.m_source, zemField::FILE | zemField::UNCOMPARED);
        // The contract hour lives in the id dictionary.
        uint8_t contractTime = 0;
        io.Field("CONTRACTTIME", contractTime, zemFieldReadOnly<uint8_t>(), zemField::FILE | zemField::UNCOMPARED);
        io.U8("AUTOSUMMERWINTER", b.m_autoSummerWinter);
        io.U8("SUMMER_MONTH", b.m_summer.month);
        io.U8("SUMMER_DATE", b.m_summer.date);
        io.U8("SUMMER_DAY", b.m_summer.day);
        io.U8("SUMMER_HOUR", b.m_summer.hour);
        io.U8("WINTER_MONTH", b.m_winter.month);
        io.U8("WINTER_DATE", b.m_winter.date);
        io.U8("WINTER_DAY", b.m_winter.day);
        io.U8("WINTER_HOUR", b.m_winter.hour);
        io.U8("DATETIME_FORMAT", b.m_format, zemField::FILE);
    }

    wxDateTime m_dateTime;
    uint8_t m_source = SOURCE_DONT_SEND;
    uint8_t m_autoSummerWinter = 0;
    Rule m_summer{4, 15, 7, 2};
    Rule m_winter{10, 15, 7, 2};
    uint8_t m_format = 0;
};
