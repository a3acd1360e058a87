/*
 * Keeps the date and time for the unit, the source it is taken from and the summer and winter
 * switch settings. The file form of the time is handled by Clock, and comparison goes through
 * WriteComparable, which blanks a time that comes from the PC. The contract hour is not a member
 * here: it is read and set directly in the value of an id in the unit's dictionary.
 */
#include "setup/zemDateTimeBlock.h"

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemClock.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_TIME = zemMakeTag("TIME");

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_TIME,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemDateTimeBlock(owner); });
    }
} s_registrar;

zemIdValue* ContractTimeValue(zemSetupData* setup)
{
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    // Any missing link, from setup to unit to id manager, ends in null. The setter then does
    // nothing and the getter returns 0.
    if (!ids)
        return nullptr;
    zemIdType* id = ids->FindByName("id_tpv_contract_time", true);
    return zemIdType::IsEmptyId(id) ? nullptr : id->GetValue();
}
} // namespace

zemDateTimeBlock::zemDateTimeBlock(zemSetupData* owner) : zemFieldBlock(owner), m_dateTime(zemGetClock().Now()) {}

uint32_t zemDateTimeBlock::GetType() const
{
    return TAG_TIME;
}

void zemDateTimeBlock::DoRead()
{
    zemFieldBlock::DoRead();
    // Set after the base class has read the fields, so a block just read always ends with this
    // source.
    m_source = SOURCE_DONT_SEND;
}

void zemDateTimeBlock::SetDefaults()
{
    m_source = SOURCE_PC;
    m_dateTime = zemGetClock().Now();
    m_autoSummerWinter = 0;
    m_summer = {4, 15, 7, 2};
    m_winter = {10, 15, 7, 2};
}

bool zemDateTimeBlock::Clock::ReadFile(zemFileIn& file, wxDateTime& v) const
{
    uint8_t hour = 0, minute = 0, second = 0, day = 0, month = 0;
    uint16_t year = 0;
    // False means the file ended early. A complete but impossible date returns true and leaves the
    // old value in place.
    if (!(file.ReadUInt8(hour) && file.ReadUInt8(minute) && file.ReadUInt8(second) && file.ReadUInt8(day) &&
          file.ReadUInt8(month) && file.ReadUInt16(year)))
        return false;
    // Months count from 0, so 11 is December. The month is tested first because GetNumberOfDays
    // needs a valid one; day 29 with month 1 passes for 2024 but not for 2023.
    if (month < 12 && day >= 1 && day <= wxDateTime::GetNumberOfDays(wxDateTime::Month(month), year) && hour < 24 &&
        minute < 60 && second < 60)
        v.Set(day, wxDateTime::Month(month), year, hour, minute, second, 0);
    return true;
}

void zemDateTimeBlock::Clock::WriteValue(zemFileOut& file, const wxDateTime& v) const
{
    // An invalid date is written from a default Tm, which gives the same values each time;
    // WriteComparable relies on this.
    const wxDateTime::Tm tm = v.IsValid() ? v.GetTm() : wxDateTime::Tm();
    file.WriteUInt8(uint8_t(tm.hour));
    file.WriteUInt8(uint8_t(tm.min));
    file.WriteUInt8(uint8_t(tm.sec));
    file.WriteUInt8(uint8_t(tm.mday));
    file.WriteUInt8(uint8_t(tm.mon));
    file.WriteUInt16(uint16_t(tm.year));
}

void zemDateTimeBlock::WriteComparable(zemFileOut& file)
{
    if (m_source != SOURCE_PC)
    {
        DoWriteFile(file);
        return;
    }
    // With the PC as source the time is only a clock reading, and two otherwise equal blocks would
    // differ by it. The member is blanked for the write and then put back.
    const wxDateTime kept = m_dateTime;
    m_dateTime = wxDateTime();
    DoWriteFile(file);
    m_dateTime = kept;
}

zemAuditRecordList zemDateTimeBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Date / Time settings changed.")))
        records.push_back(record);
    return records;
}

void zemDateTimeBlock::SetContractTime(uint8_t hour)
{
    if (zemIdValue* value = ContractTimeValue(GetSetupData()))
        value->SetUChar(hour);
}

uint8_t zemDateTimeBlock::GetContractTime() const
{
    const zemIdValue* value = ContractTimeValue(GetSetupData());
    return value ? value->GetUChar() : 0;
}
