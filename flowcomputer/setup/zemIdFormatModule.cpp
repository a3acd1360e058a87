/*
 * Makes the id format block available under its tag and handles what its field list leaves to it:
 * the image form of an entry's id, the way to the dictionary and the audit record. The image packs
 * "every element" into the element number, while in memory it is a flag beside a reference to
 * element 0.
 */
#include "setup/zemIdFormatModule.h"

#include "common/zemCommon.h"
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

// Registration runs as a side effect of initialising this constant, before anything asks for the
// block by its tag.
[[maybe_unused]] const bool registered = (zemRegisterSetupBlock(TAG_IDFM, &CreateIdFormatBlock), true);
} // namespace

uint32_t zemIdFormatModule::GetType() const
{
    return TAG_IDFM;
}

zemFCIdManager* zemIdFormatModule::GetIdManager() const
{
    zemSetupData* setup = GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

bool zemIdFormatModule::ImageId::ReadImage(zemDataBlock& image, zemIdFormatInfo& v) const
{
    uint16_t number = 0, element = 0;
    image.ReadU16(number);
    image.ReadU16(element);
    // Number 12 with element 0xFFFF sets the flag and looks up element 0 of id 12; WriteImage
    // turns the flag back into 0xFFFF.
    v.affectAll = element == ALL_ELEMENTS;
    zemIdType* id = ids ? ids->FindById(number, v.affectAll ? 0 : element) : nullptr;
    // An id not found, or a null dictionary, leaves an empty reference, by which KeepImage drops
    // the entry.
    v.id = zemIdType::IsEmptyId(id) ? zemIdReference() : id->GetReference();
    return true;
}

void zemIdFormatModule::ImageId::WriteImage(zemDataBlock& image, const zemIdFormatInfo& v) const
{
    image.WriteU16(v.id.GetIdNumber());
    image.WriteU16(v.affectAll ? ALL_ELEMENTS : v.id.GetElementIndex());
}

void zemIdFormatModule::ReportRecordCut()
{
    ReportError(zemTranslate("Very Internal File Error"),
                "pFile->Switch returned -2 (zemIdFormatModule::DoReadFile, 2)");
}

zemAuditRecordList zemIdFormatModule::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    // One general record stands for the whole list, however many entries changed; a null record is
    // not added.
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("ID Formatting was changed.")))
        records.push_back(record);
    return records;
}
