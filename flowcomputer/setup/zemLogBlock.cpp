#include "setup/zemLogBlock.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemProgressMonitor.h"
#include "common/zemTextCodec.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_LOGS = zemMakeTag("LOGS");

zemSetupBlock* CreateLogBlock(zemSetupData* owner)
{
    return new zemLogBlockSDCard(owner);
}

[[maybe_unused]] const bool registered = (zemRegisterSetupBlock(TAG_LOGS, &CreateLogBlock), true);

wxString NameOf(zemFCIdManager* ids, const zemIdReference& ref)
{
    return ids ? ref.GetId(*ids)->GetUniqueName() : wxString();
}

void WriteReference(zemDataBlock& block, const zemIdReference& ref)
{
    block.WriteU16(ref.GetIdNumber());
    block.WriteU16(ref.GetElementIndex());
}

zemIdReference ReadReference(zemDataBlock& block)
{
    uint16_t number = 0, element = 0;
    block.ReadU16(number);
    block.ReadU16(element);
    return zemIdReference(number, element);
}
} // namespace

uint32_t zemLogDataInfo::GetMemorySize(zemSetupUnit* unit) const
{
    zemFCIdManager* dictionary = unit ? unit->GetIdManager() : nullptr;
    if (!dictionary)
        return 0;
    uint32_t sum = 0;
    for (const zemIdReference& ref : ids)
    {
        zemIdType* id = ref.GetId(*dictionary);
        if (!zemIdType::IsEmptyId(id))
            sum += id->GetSize();
    }
    return sum == 0 ? 0 : (sum + 16) * numberOfRecords;
}

zemFCIdManager* zemLogBlock::GetIdManager() const
{
    zemSetupData* setup = zemSetupBlock::GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

void zemLogBlock::DoRead()
{
    ReadU16(reference);
    char16_t units[ID_STRING_UNITS] = {};
    ReadIdString(units);
    setupName = zemFromUtf16(units, size_t(std::find(units, units + ID_STRING_UNITS, u'\0') - units));
    ReadU16(readAccess);
    ReadU16(writeAccess);
    ReadU8(intervalType);
    ReadU8(intervalOption);
    onChangeId = ReadReference(*this);
    ReadU32(numberOfRecords);
    ids.clear();
    for (size_t i = 0; i < MAX_IMAGE_IDS && GetRemaining() >= zemIdReference::GetStoredSize(); ++i)
    {
        const zemIdReference ref = ReadReference(*this);
        if (ref.GetIdNumber() == 0 && ref.GetElementIndex() == 0)
            break;
        ids.push_back(ref);
    }
}

void zemLogBlock::DoWrite()
{
    WriteU16(reference);
    char16_t units[ID_STRING_UNITS];
    MakeIdString(setupName, units);
    WriteIdString(units);
    WriteU16(readAccess);
    WriteU16(writeAccess);
    WriteU8(intervalType);
    WriteU8(intervalOption);
    WriteReference(*this, onChangeId);
    WriteU32(numberOfRecords);
    for (size_t i = 0; i < MAX_IMAGE_IDS; ++i)
        WriteReference(*this, i < ids.size() ? ids[i] : zemIdReference());
}

void zemLogBlock::DoWriteFile(zemFileOut& file)
{
    zemFCIdManager* dictionary = GetIdManager();
    zemWriteLineUInt16(file, "REFERENCE", reference);
    zemWriteLineString(file, "SETUPNAME", setupName);
    zemWriteLineUInt8(file, "INTERVALTYPE", intervalType);
    zemWriteLineUInt8(file, "INTERVALOPTION", intervalOption);
    zemWriteLineUInt32(file, "NUMRECORDS", numberOfRecords);
    zemWriteLineUInt16(file, "READACCESS", readAccess);
    zemWriteLineUInt16(file, "WRITEACCESS", writeAccess);
    zemWriteLineString(file, "ONCHANGEID", NameOf(dictionary, onChangeId));
    for (const zemIdReference& ref : ids)
    {
        zemWriteLineString(file, "ID", NameOf(dictionary, ref));
    }
}

void zemLogBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "REFERENCE",   "SETUPNAME", "INTERVALTYPE",
                                       "INTERVALOPTION",  "NUMRECORDS",  "ID",        "ONCHANGEID",
                                       "READACCESS",      "WRITEACCESS", nullptr};
    zemFCIdManager* dictionary = GetIdManager();
    ids.clear();
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadUInt16(reference);
            break;
        case 2:
            file.ReadString(setupName);
            break;
        case 3:
            file.ReadUInt8(intervalType);
            break;
        case 4:
            file.ReadUInt8(intervalOption);
            break;
        case 5:
            file.ReadUInt32(numberOfRecords);
            break;
        case 6: {
            wxString name;
            if (file.ReadString(name) && dictionary)
            {
                zemIdType* id = dictionary->FindByName(name, true);
                if (id && id->GetIdNumber() != 0)
                    ids.push_back(id->GetReference());
            }
            break;
        }
        case 7: {
            wxString name;
            if (file.ReadString(name) && dictionary)
            {
                zemIdType* id = dictionary->FindByName(name, true);
                if (!zemIdType::IsEmptyId(id))
                    onChangeId = id->GetReference();
            }
            break;
        }
        case 8:
            file.ReadUInt16(readAccess);
            break;
        case 9:
            file.ReadUInt16(writeAccess);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2 (zemLogBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemLogBlock::IsEqual(zemSetupBlock* other)
{
    const zemLogBlock* log = dynamic_cast<const zemLogBlock*>(other);
    return log && log->intervalOption == intervalOption && log->intervalType == intervalType &&
           log->numberOfRecords == numberOfRecords && log->readAccess == readAccess &&
           log->writeAccess == writeAccess && log->reference == reference && log->setupName == setupName &&
           log->onChangeId == onChangeId && log->ids == ids;
}

zemAuditRecordList zemLogBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), wxString::Format(zemTranslate("Log \"%s\" changed."), setupName)))
        records.push_back(record);
    return records;
}

wxString zemLogBlock::GetName()
{
    return zemTranslate("Log: ") + setupName;
}

void zemLogBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    static const char* const reasons[] = {
        " -> Structure size differs", " -> Invalid log number", " -> 0 records entered",
        " -> 0 ids to log",           " -> Unknown ID",         " -> Out of memory"};
    const uint32_t bits = code >> 8;
    for (size_t i = 0; i < sizeof(reasons) / sizeof(reasons[0]); ++i)
        if (bits & (1u << i))
            monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(reasons[i]));
}

void zemLogBlock::ReadPayload(const uint8_t* data, uint32_t size)
{
    if (!data)
        return;
    m_pData = const_cast<uint8_t*>(data);
    m_nSize = size;
    m_nOffset = 0;
    m_nHighWater = 0;
    DoRead();
    m_pData = nullptr;
    m_nSize = m_nOffset = m_nHighWater = 0;
}

uint32_t zemLogBlockSDCard::GetType() const
{
    return TAG_LOGS;
}
