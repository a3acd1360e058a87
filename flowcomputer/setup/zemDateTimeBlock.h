#pragma once

#include <cstdint>

#include <wx/datetime.h>

#include "setup/zemSetupBlock.h"
#include "setup/zemSetupClockSource.h"

// The "TIME" block: the unit's date format, its summer/winter time rules and,
// for the next download only, whether and to what its clock is set. The date
// and the source never travel in the image.
class zemDateTimeBlock : public zemSetupBlock, public zemSetupClockSource
{
public:
    enum Source : uint8_t
    {
        SOURCE_DONT_SEND = 0,
        SOURCE_PC = 1,
        SOURCE_CUSTOM = 2,
    };

    explicit zemDateTimeBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void SetDefaults() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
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

    wxDateTime m_dateTime;
    uint8_t m_source = SOURCE_DONT_SEND;
    uint8_t m_autoSummerWinter = 0;
    Rule m_summer{4, 15, 7, 2};
    Rule m_winter{10, 15, 7, 2};
    uint8_t m_format = 0;
};
