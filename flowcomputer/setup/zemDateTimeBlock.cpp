#include "setup/zemDateTimeBlock.h"

#include "common/zemClock.h"
#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_TIME = zemMakeTag("TIME");
constexpr uint32_t PAYLOAD_SIZE = 10;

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
    if (!ids)
        return nullptr;
    zemIdType* id = ids->FindByName("id_tpv_contract_time", true);
    return zemIdType::IsEmptyId(id) ? nullptr : id->GetValue();
}
} // namespace

zemDateTimeBlock::zemDateTimeBlock(zemSetupData* owner) : zemSetupBlock(owner), m_dateTime(zemGetClock().Now()) {}

uint32_t zemDateTimeBlock::GetType() const
{
    return TAG_TIME;
}

uint32_t zemDateTimeBlock::DoGetSize()
{
    return HEADER_SIZE + PAYLOAD_SIZE;
}

void zemDateTimeBlock::DoRead()
{
    ReadU8(m_format);
    ReadU8(m_autoSummerWinter);
    for (Rule* rule : {&m_summer, &m_winter})
    {
        ReadU8(rule->month);
        ReadU8(rule->date);
        ReadU8(rule->day);
        ReadU8(rule->hour);
    }
    // A setup read back and sent unchanged leaves the unit's clock alone.
    m_source = SOURCE_DONT_SEND;
}

void zemDateTimeBlock::DoWrite()
{
    WriteU8(m_format);
    WriteU8(m_autoSummerWinter);
    for (const Rule* rule : {&m_summer, &m_winter})
    {
        WriteU8(rule->month);
        WriteU8(rule->date);
        WriteU8(rule->day);
        WriteU8(rule->hour);
    }
}

void zemDateTimeBlock::SetDefaults()
{
    m_source = SOURCE_PC;
    m_dateTime = zemGetClock().Now();
    m_autoSummerWinter = 0;
    m_summer = {4, 15, 7, 2};
    m_winter = {10, 15, 7, 2};
}

void zemDateTimeBlock::DoWriteFile(zemFileOut& file)
{
    const wxDateTime::Tm tm = m_dateTime.IsValid() ? m_dateTime.GetTm() : wxDateTime::Tm();
    file.WriteKey("DATETIME");
    file.WriteUInt8(uint8_t(tm.hour));
    file.WriteUInt8(uint8_t(tm.min));
    file.WriteUInt8(uint8_t(tm.sec));
    file.WriteUInt8(uint8_t(tm.mday));
    file.WriteUInt8(uint8_t(tm.mon));
    file.WriteUInt16(uint16_t(tm.year));
    file.WriteKey("\n");
    const struct
    {
        const char* key;
        uint8_t value;
    } bytes[] = {{"SOURCE", m_source},
                 {"AUTOSUMMERWINTER", m_autoSummerWinter},
                 {"SUMMER_MONTH", m_summer.month},
                 {"SUMMER_DATE", m_summer.date},
                 {"SUMMER_DAY", m_summer.day},
                 {"SUMMER_HOUR", m_summer.hour},
                 {"WINTER_MONTH", m_winter.month},
                 {"WINTER_DATE", m_winter.date},
                 {"WINTER_DAY", m_winter.day},
                 {"WINTER_HOUR", m_winter.hour},
                 {"DATETIME_FORMAT", m_format}};
    for (const auto& entry : bytes)
    {
        file.WriteKey(entry.key);
        file.WriteUInt8(entry.value);
        file.WriteKey("\n");
    }
}

void zemDateTimeBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END",  "DATETIME",        "SOURCE",      "CONTRACTTIME",
                                       "AUTOSUMMERWINTER", "SUMMER_MONTH",    "SUMMER_DATE", "SUMMER_DAY",
                                       "SUMMER_HOUR",      "WINTER_MONTH",    "WINTER_DATE", "WINTER_DAY",
                                       "WINTER_HOUR",      "DATETIME_FORMAT", nullptr};
    uint8_t* const fields[] = {nullptr,         nullptr,        &m_source,      nullptr,        &m_autoSummerWinter,
                               &m_summer.month, &m_summer.date, &m_summer.day,  &m_summer.hour, &m_winter.month,
                               &m_winter.date,  &m_winter.day,  &m_winter.hour, &m_format};
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys);
        switch (key)
        {
        case 0:
            return;
        case 1: {
            uint8_t hour = 0, minute = 0, second = 0, day = 0, month = 0;
            uint16_t year = 0;
            if (file.ReadUInt8(hour) && file.ReadUInt8(minute) && file.ReadUInt8(second) && file.ReadUInt8(day) &&
                file.ReadUInt8(month) && file.ReadUInt16(year))
            {
                // Values no calendar holds would make an invalid date; keep the old one then.
                if (month < 12 && day >= 1 && day <= wxDateTime::GetNumberOfDays(wxDateTime::Month(month), year) &&
                    hour < 24 && minute < 60 && second < 60)
                    m_dateTime.Set(day, wxDateTime::Month(month), year, hour, minute, second, 0);
            }
            break;
        }
        case 3: {
            // The contract hour lives in the id dictionary.
            uint8_t ignored = 0;
            file.ReadUInt8(ignored);
            break;
        }
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemDateTimeBlock::DoReadFile)");
            return;
        default:
            if (key > 0 && key < int(sizeof(fields) / sizeof(fields[0])) && fields[key])
                file.ReadUInt8(*fields[key]);
            break;
        }
    }
}

void zemDateTimeBlock::WriteComparable(zemFileOut& file)
{
    if (m_source != SOURCE_PC)
    {
        DoWriteFile(file);
        return;
    }
    const wxDateTime kept = m_dateTime;
    m_dateTime = wxDateTime();
    DoWriteFile(file);
    m_dateTime = kept;
}

bool zemDateTimeBlock::IsEqual(zemSetupBlock* other)
{
    const zemDateTimeBlock* time = dynamic_cast<const zemDateTimeBlock*>(other);
    if (!time)
        return false;
    auto same = [](const Rule& a, const Rule& b) {
        return a.month == b.month && a.date == b.date && a.day == b.day && a.hour == b.hour;
    };
    return time->m_format == m_format && time->m_autoSummerWinter == m_autoSummerWinter &&
           same(time->m_summer, m_summer) && same(time->m_winter, m_winter);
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
