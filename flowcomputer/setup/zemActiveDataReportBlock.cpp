#include "setup/zemActiveDataReportBlock.h"

#include <atomic>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemTextCodec.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_ACTD = zemMakeTag("ACTD");

std::atomic<uint32_t>& UidCounter()
{
    static std::atomic<uint32_t> counter{0};
    return counter;
}

zemSetupBlock* CreateReportBlock(zemSetupData* owner)
{
    return new zemActiveDataReportBlock(owner);
}

[[maybe_unused]] const bool registered = (zemRegisterSetupBlock(TAG_ACTD, &CreateReportBlock), true);

uint32_t NameUnits(const wxString& name)
{
    const size_t units = zemUtf16Length(name);
    // The cursor writes no more than a 16-bit count can describe.
    return uint32_t(units > zemDataBlock::MAX_WIDE_STRING_UNITS ? zemDataBlock::MAX_WIDE_STRING_UNITS : units);
}
} // namespace

zemActiveDataReportBlock::zemActiveDataReportBlock(zemSetupData* owner) : zemSetupBlock(owner), uid(UidCounter()++) {}

void zemActiveDataReportBlock::ResetUidCounter(uint32_t next)
{
    UidCounter() = next;
}

uint32_t zemActiveDataReportBlock::GetType() const
{
    return TAG_ACTD;
}

uint32_t zemActiveDataReportBlock::DoGetSize()
{
    return 2 * NameUnits(setupName) + 28 + 4 * uint32_t(ids.size());
}

zemFCIdManager* zemActiveDataReportBlock::GetIdManager() const
{
    zemSetupData* setup = GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

void zemActiveDataReportBlock::DoRead()
{
    ReadU32(uid);
    ReadWideString(setupName);
    uint32_t count = 0;
    ReadU32(count);
    // A count beyond the payload's bytes cannot be real references.
    if (count > GetRemaining() / 4)
        count = GetRemaining() / 4;
    zemFCIdManager* dictionary = GetIdManager();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t number = 0, element = 0;
        ReadU16(number);
        ReadU16(element);
        zemIdType* id = dictionary ? dictionary->FindById(number, element) : nullptr;
        if (!zemIdType::IsEmptyId(id))
            ids.push_back(id);
    }
}

void zemActiveDataReportBlock::DoWrite()
{
    WriteU32(uid);
    WriteWideString(setupName);
    WriteU32(uint32_t(ids.size()));
    for (const zemIdType* id : ids)
    {
        const zemIdReference ref = id ? id->GetReference() : zemIdReference();
        WriteU16(ref.GetIdNumber());
        WriteU16(ref.GetElementIndex());
    }
}

void zemActiveDataReportBlock::DoWriteFile(zemFileOut& file)
{
    file.WriteKey("UID");
    file.WriteUInt32(uid);
    file.WriteKey("SETUPNAME");
    file.WriteString(setupName);
    for (const zemIdType* id : ids)
    {
        file.WriteKey("ID");
        file.WriteString(id ? id->GetUniqueName() : wxString());
    }
}

void zemActiveDataReportBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "SETUPNAME", "ID", "UID", nullptr};
    zemFCIdManager* dictionary = GetIdManager();
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadString(setupName);
            break;
        case 2: {
            wxString name;
            if (file.ReadString(name) && dictionary)
            {
                zemIdType* id = dictionary->FindByName(name, true);
                if (!zemIdType::IsEmptyId(id))
                    ids.push_back(id);
            }
            break;
        }
        case 3:
            file.ReadUInt32(uid);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemActiveDataReportBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemActiveDataReportBlock::IsEqual(zemSetupBlock* other)
{
    const zemActiveDataReportBlock* report = dynamic_cast<const zemActiveDataReportBlock*>(other);
    return report && report->uid == uid && report->ids.size() == ids.size() && report->setupName == setupName &&
           report->ids == ids;
}

zemAuditRecordList zemActiveDataReportBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), wxString::Format(zemTranslate("Report \"%s\" changed."), setupName)))
        records.push_back(record);
    return records;
}
