#include "setup/zemIdFormatModule.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_IDFM = zemMakeTag("IDFM");

zemSetupBlock* CreateIdFormatBlock(zemSetupData* owner)
{
    return new zemIdFormatModule(owner);
}

[[maybe_unused]] const bool registered = (zemRegisterSetupBlock(TAG_IDFM, &CreateIdFormatBlock), true);
} // namespace

uint32_t zemIdFormatModule::GetType() const
{
    return TAG_IDFM;
}

uint32_t zemIdFormatModule::DoGetSize()
{
    return HEADER_SIZE + 4 + ENTRY_SIZE * uint32_t(m_formats.size());
}

zemFCIdManager* zemIdFormatModule::GetIdManager() const
{
    zemSetupData* setup = GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

void zemIdFormatModule::DoRead()
{
    uint32_t count = 0;
    ReadU32(count);
    zemFCIdManager* ids = GetIdManager();
    // A count beyond the payload's bytes cannot be real entries.
    if (count > GetRemaining() / ENTRY_SIZE)
        count = GetRemaining() / ENTRY_SIZE;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t number = 0, element = 0;
        uint8_t sigFigs = 0, decPlaces = 0;
        ReadU16(number);
        ReadU16(element);
        ReadU8(sigFigs);
        ReadU8(decPlaces);
        const bool all = element == ALL_ELEMENTS;
        zemIdType* id = ids ? ids->FindById(number, all ? 0 : element) : nullptr;
        if (zemIdType::IsEmptyId(id))
            continue;
        zemIdFormatInfo entry;
        entry.id = id->GetReference();
        entry.affectAll = all;
        entry.sigFigs = sigFigs;
        entry.decPlaces = decPlaces;
        m_formats.push_back(entry);
    }
}

void zemIdFormatModule::DoWrite()
{
    WriteU32(uint32_t(m_formats.size()));
    for (const zemIdFormatInfo& entry : m_formats)
    {
        WriteU16(entry.id.GetIdNumber());
        WriteU16(entry.affectAll ? ALL_ELEMENTS : entry.id.GetElementIndex());
        WriteU8(entry.sigFigs);
        WriteU8(entry.decPlaces);
    }
}

void zemIdFormatModule::DoWriteFile(zemFileOut& file)
{
    zemFCIdManager* ids = GetIdManager();
    for (const zemIdFormatInfo& entry : m_formats)
    {
        file.WriteKey("IDFMT");
        file.WriteKey("ID");
        file.WriteString(ids ? entry.id.GetId(*ids)->GetUniqueName() : wxString());
        file.WriteKey("AFFECTALL");
        file.WriteBool(entry.affectAll);
        file.WriteKey("SIGFIGS");
        file.WriteUInt8(entry.sigFigs);
        file.WriteKey("DECPLACES");
        file.WriteUInt8(entry.decPlaces);
        file.WriteKey("ENDIDFMT");
    }
}

void zemIdFormatModule::DoReadFile(zemFileIn& file)
{
    static const char* const outer[] = {"_BLOCK_DATA_END", "IDFMT", nullptr};
    static const char* const inner[] = {"ENDIDFMT", "ID", "AFFECTALL", "SIGFIGS", "DECPLACES", nullptr};
    zemFCIdManager* ids = GetIdManager();
    for (;;)
    {
        switch (zemReadKeyChoice(file, outer))
        {
        case 0:
            return;
        case 1: {
            zemIdFormatInfo entry;
            for (bool open = true; open;)
            {
                switch (zemReadKeyChoice(file, inner))
                {
                case 0:
                    m_formats.push_back(entry);
                    open = false;
                    break;
                case 1: {
                    wxString name;
                    if (file.ReadString(name))
                        entry.id = ids ? ids->FindByName(name, true)->GetReference() : zemIdReference();
                    break;
                }
                case 2:
                    file.ReadBool(entry.affectAll);
                    break;
                case 3:
                    file.ReadUInt8(entry.sigFigs);
                    break;
                case 4:
                    file.ReadUInt8(entry.decPlaces);
                    break;
                case -2:
                    ReportError(zemTranslate("Very Internal File Error"),
                                "pFile->Switch returned -2 (zemIdFormatModule::DoReadFile, 2)");
                    return;
                default:
                    break;
                }
            }
            break;
        }
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemIdFormatModule::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemIdFormatModule::IsEqual(zemSetupBlock* other)
{
    const zemIdFormatModule* formats = dynamic_cast<const zemIdFormatModule*>(other);
    if (!formats || formats->m_formats.size() != m_formats.size())
        return false;
    for (size_t i = 0; i < m_formats.size(); ++i)
    {
        const zemIdFormatInfo& a = m_formats[i];
        const zemIdFormatInfo& b = formats->m_formats[i];
        if (a.id != b.id || a.affectAll != b.affectAll || a.sigFigs != b.sigFigs || a.decPlaces != b.decPlaces)
            return false;
    }
    return true;
}

zemAuditRecordList zemIdFormatModule::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("ID Formatting was changed.")))
        records.push_back(record);
    return records;
}
