/*
 * Keeps attached files, counter presets, FAT checks and id values, and converts them between the
 * unit's image and setup files through small field and record kinds. Ids are held by number and
 * resolved through the dictionary, whose types also give the width of typed values, so several
 * paths branch on a null dictionary. File reads that have to stop leave their reason in m_refusal,
 * through a pointer handed to the field kinds. DoReadFile clears that reason, reads the section,
 * and after a complete read has the calculation block rebuild its script.
 */
#include "setup/zemAdditionalDataBlock.h"

#include <algorithm>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_ADDD = zemMakeTag("ADDD");
constexpr uint32_t TAG_CALC = zemMakeTag("CALC");
constexpr const char* FILE_ERROR = "Internal File Error";

zemSetupBlock* CreateAdditionalData(zemSetupData* owner)
{
    return new zemAdditionalDataBlock(owner);
}

struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_ADDD, &CreateAdditionalData); }
} s_registrar;

// A pair without a dictionary stands for the none id (an unsigned long).
uint16_t ValueType(const zemIdValuePair& pair, zemFCIdManager* ids)
{
    return ids ? pair.id.GetId(*ids)->GetType() : uint16_t(ZEM_TYPE_ULONG);
}

// Has to treat a null dictionary as ValueType does: the two results are used together, one as the
// type and one as the buffer size for the same value.
uint32_t ValueSize(const zemIdValuePair& pair, zemFCIdManager* ids)
{
    return ids ? pair.id.GetId(*ids)->GetSize() : zemIdTypeSize(ZEM_TYPE_ULONG);
}

// The value in the file form; without a dictionary its bytes are stepped over.
bool ReadFileValue(zemFileIn& file, zemFCIdManager* manager, zemIdValue& value)
{
    if (manager)
    {
        zemTypedFileIdReader reader(&file);
        return value.ReadFile(reader, *manager);
    }
    // The form is a type byte, a length byte and that many data bytes. Stepping over all of it
    // leaves the file at what follows, for a counter the pending flag.
    uint8_t type = 0, length = 0;
    // The length comes from one byte and is at most 255, so it always fits.
    uint8_t bytes[256];
    return file.ReadUInt8(type) && file.ReadUInt8(length) && file.ReadBuffer(bytes, length);
}
} // namespace

uint8_t zemFatCheckItem::GetFlagByte() const
{
    // The position in this array is the bit number, and SetFlagByte must list the members in the
    // same order. With only resume and checkDay set, bits 0 and 5 give 0x21; a new item, with
    // resume off and every check on, gives 0xFE.
    const bool flags[8] = {resume,           checkHour, checkMinute, checkSecond,
                           checkMillisecond, checkDay,  checkMonth,  checkYear};
    uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (flags[bit])
            byte |= uint8_t(1u << bit);
    return byte;
}

void zemFatCheckItem::SetFlagByte(uint8_t flags)
{
    bool* targets[8] = {&resume,           &checkHour, &checkMinute, &checkSecond,
                        &checkMillisecond, &checkDay,  &checkMonth,  &checkYear};
    // Every flag is assigned, not just those whose bit is set: 0x21 turns resume and checkDay on
    // and the other six off.
    for (int bit = 0; bit < 8; ++bit)
        *targets[bit] = (flags >> bit & 1u) != 0;
}

uint32_t zemAdditionalDataBlock::GetType() const
{
    return TAG_ADDD;
}

zemIdType* zemAdditionalDataBlock::GetPresetId(size_t i) const
{
    // Null stands for both an index past the end and a block without a dictionary, so callers have
    // to test the result.
    zemFCIdManager* ids = zemGetBlockIdManager(*this);
    return i < m_counters.size() && ids ? m_counters[i]->id.GetId(*ids) : nullptr;
}

bool zemAdditionalDataBlock::FileName::ReadFile(zemFileIn& file, wxString& v) const
{
    return zemReadImageText(file, v);
}

bool zemAdditionalDataBlock::FileBytes::ReadImage(zemDataBlock& image, zemFile& v) const
{
    uint32_t size = 0;
    image.ReadU32(size);
    // Never more than the payload still holds.
    v.data.resize(std::min(size, image.GetRemaining()));
    // From here the length comes from the vector, not from the stored count: a count of 1000 with
    // 40 bytes left reads 40 bytes, and the file is kept with that size.
    if (!v.data.empty())
        image.Read(v.data.data(), v.GetSize());
    return true;
}

void zemAdditionalDataBlock::FileBytes::WriteImage(zemDataBlock& image, const zemFile& v) const
{
    image.WriteU32(v.GetSize());
    if (!v.data.empty())
        image.Write(v.data.data(), v.GetSize());
}

void zemAdditionalDataBlock::FileBytes::FileKeys(const char* key, std::vector<const char*>& keys) const
{
    // The order matters: ReadFileKey takes key 0 as the size and the other one as the data.
    keys.push_back(key);
    keys.push_back(DATA_KEY);
}

// Called once per key, so the size has to survive from one call to the next in read.marks.
// Returning false ends the section, because FAILURE_ENDS_SECTION is set for this kind.
bool zemAdditionalDataBlock::FileBytes::ReadFileKey(zemFileIn& file, zemFile& v, const zemFieldKeyRead& read) const
{
    // The size the section gave waits for the data.
    uint32_t& size = read.marks[0];
    if (read.key == 0)
    {
        file.ReadUInt32(size);
        return true;
    }
    // Checked before the buffer is allocated, since a damaged 32-bit size could otherwise ask for
    // up to 4 GB. A size equal to the remaining bytes is accepted.
    if (size > zemRemainingFileBytes(file))
    {
        // RefusalOf gives null for a const block, which has nowhere to store a reason.
        if (refusal)
            *refusal = {FILE_ERROR, wxString::Format("File data of %u bytes beyond the end of the file "
                                                     "(zemAdditionalDataBlock::DoReadFile, 2)",
                                                     size)};
        return false;
    }
    v.data.assign(size, 0);
    // A failed read leaves the attachment empty instead of full of zeros, and the section carries
    // on.
    if (!file.ReadBuffer(v.data.data(), size))
        v.data.clear();
    return true;
}

void zemAdditionalDataBlock::FileBytes::WriteFile(const zemFieldLine& line, const zemFile& v) const
{
    // The size goes first because the reader needs it to know how many bytes to take after the
    // data key.
    line.file.WriteKey(line.key);
    line.file.WriteUInt32(v.GetSize());
    line.file.WriteKey(DATA_KEY);
    line.file.WriteBuffer(v.data.data(), v.GetSize());
}

zemAdditionalDataBlock::Files::Files(Refusal* refusal) : zemFieldRecordForm(1, 1, "ENDFILE"), refusal(refusal)
{
    endCompletes = true;
    maxRecords = MAX_FILES;
}

void zemAdditionalDataBlock::Files::Cut() const
{
    if (refusal)
        *refusal = {FILE_ERROR, "pFile->Switch returned -2 (zemAdditionalDataBlock::DoReadFile, 2)"};
}

void zemAdditionalDataBlock::Files::TooMany() const
{
    // The image counts files in one byte: a further file would be lost there.
    if (refusal)
        *refusal = {
            "Too many attached files!",
            wxString::Format("More than %u files (zemAdditionalDataBlock::DoReadFile, 2)", unsigned(MAX_FILES))};
}

bool zemAdditionalDataBlock::IdValue::ReadImage(zemDataBlock& image, zemIdValuePair& v) const
{
    // Without a dictionary the width of a typed value is not known.
    if (typed && !ids)
        return false;
    const zemIdReference ref = zemReadIdReference(image);
    // An id the dictionary knows by its own reference; anything else as read.
    zemIdType* id = ids ? ref.GetId(*ids) : nullptr;
    // Keeping the raw reference for an unknown id means its number is not lost when the block is
    // written again.
    v.id = zemIdType::IsEmptyId(id) ? ref : id->GetReference();
    if (!typed)
    {
        // The pairs of a FAT check come this way. Their value is a double whatever the type of the
        // id, so it can be read without a dictionary.
        double value = 0.0;
        image.ReadDouble(value);
        v.value.SetDouble(value);
        return true;
    }
    // The width depends on the id, so v.id must be set before this line. A wrong width would shift
    // everything read after it.
    std::vector<uint8_t> bytes(ValueSize(v, ids), 0);
    image.Read(bytes.data(), uint32_t(bytes.size()));
    v.value.Read(ValueType(v, ids), bytes.data(), bytes.size(), *ids);
    return true;
}

void zemAdditionalDataBlock::IdValue::WriteImage(zemDataBlock& image, const zemIdValuePair& v) const
{
    zemWriteIdReference(image, v.id);
    if (!typed)
    {
        image.WriteDouble(v.value.GetDouble());
        return;
    }
    // Type and width come from the same id, as in ReadImage, so that a reader with the same
    // dictionary steps over exactly these bytes.
    std::vector<uint8_t> bytes(ValueSize(v, ids), 0);
    v.value.Write(ValueType(v, ids), bytes.data(), bytes.size());
    image.Write(bytes.data(), uint32_t(bytes.size()));
}

bool zemAdditionalDataBlock::IdValue::ReadFile(zemFileIn& file, zemIdValuePair& v) const
{
    wxString name;
    // A missing name is no failure: a fresh pair keeps its empty reference, which
    // IdValues::KeepFile turns down.
    if (!file.ReadString(name))
        return true;
    zemIdType* id = ids ? ids->FindByName(name, true) : nullptr;
    v.id = id ? id->GetReference() : zemIdReference();
    // Read even when the name is unknown, so that the file position moves past the value before
    // the pair is dropped.
    ReadFileValue(file, ids, v.value);
    if (pending)
        file.ReadBool(v.set);
    return true;
}

void zemAdditionalDataBlock::IdValue::WriteValue(zemFileOut& file, const zemIdValuePair& v) const
{
    file.WriteString(zemIdNameOf(ids, v.id));
    zemTypedFileIdWriter writer(&file);
    v.value.WriteFile(ValueType(v, ids), writer);
    if (pending)
        file.WriteBool(v.set);
}

bool zemAdditionalDataBlock::IdValue::Same(const zemIdValuePair& a, const zemIdValuePair& b) const
{
    // A pending preset always counts as a change.
    if (pending && a.set)
        return false;
    // Values are compared as doubles, so a difference in stored type alone does not count as a
    // change.
    return a.id == b.id && a.value.GetDouble() == b.value.GetDouble();
}

bool zemAdditionalDataBlock::Moment::ReadImage(zemDataBlock& image, std::array<uint8_t, 8>& v) const
{
    // The bytes are copied as they stand, in the order given at timeDate, with no conversion or
    // range check.
    image.Read(v.data(), uint32_t(v.size()));
    return true;
}

void zemAdditionalDataBlock::Moment::WriteImage(zemDataBlock& image, const std::array<uint8_t, 8>& v) const
{
    image.Write(v.data(), uint32_t(v.size()));
}

bool zemAdditionalDataBlock::Moment::ReadFile(zemFileIn& file, std::array<uint8_t, 8>& v) const
{
    return file.ReadBuffer(v.data(), uint32_t(v.size()));
}

void zemAdditionalDataBlock::Moment::WriteValue(zemFileOut& file, const std::array<uint8_t, 8>& v) const
{
    file.WriteBuffer(v.data(), uint32_t(v.size()));
}

bool zemAdditionalDataBlock::FlagByte::ReadImage(zemDataBlock& image, zemFatCheckItem& v) const
{
    uint8_t flags = 0;
    image.ReadU8(flags);
    v.SetFlagByte(flags);
    return true;
}

bool zemAdditionalDataBlock::Flag::ReadFile(zemFileIn& file, bool& v) const
{
    uint8_t value = 0;
    // Any non-zero byte means true. If nothing can be read the flag keeps its value, which for the
    // check flags of a new item is true.
    if (file.ReadUInt8(value))
        v = value != 0;
    return true;
}

zemAdditionalDataBlock::FatChecks::FatChecks(zemFCIdManager* ids, Refusal* refusal)
    : zemFieldRecordForm(4, FAT_ITEM_BYTES, "ENDFAT"), ids(ids), refusal(refusal)
{
    endCompletes = true;
}

void zemAdditionalDataBlock::FatChecks::Cut() const
{
    if (refusal)
        *refusal = {FILE_ERROR, "pFile->Switch returned -2 (zemAdditionalDataBlock::DoReadFile, 3)"};
}

void zemAdditionalDataBlock::ReportRecordCut()
{
    // The text must already be in m_refusal, where the record forms put it through the pointer
    // from RefusalOf.
    ReportError(zemTranslate(m_refusal.message), m_refusal.detail);
}

void zemAdditionalDataBlock::DoReadFile(zemFileIn& file)
{
    // Drops the reason of an earlier read, so that it cannot be reported for this one.
    m_refusal = Refusal();
    const int end = ReadSection(file);
    // Only a failed setting is reported here; a cut record has its own path through
    // ReportRecordCut.
    if (end == zemField::SETTING_FAILED)
        ReportError(zemTranslate(m_refusal.message), m_refusal.detail);
    if (end != 0)
        return;
    // Runs for every list type, not only for FAT checks. Without a setup, or without a calculation
    // block that owns such a script, nothing happens.
    if (zemSetupData* setup = GetSetupData())
        if (auto* script = dynamic_cast<zemFatCheckScriptOwner*>(setup->FindBlock(TAG_CALC)))
            script->RebuildScript();
}
