/*
 * Frames a block's payload for the device image and for the setup file. WriteImage and ReadImage
 * point the inherited cursor at memory, handle the 16-byte header and leave the payload to the
 * virtual DoWrite and DoRead; WriteFileSection and InitReadFile put keys around DoWriteFile and
 * DoReadFile in the same way. The size is measured once and cached, so it must be reset after an
 * edit and before the next image. Errors go to the owning setup data.
 */
#include "setup/zemSetupBlock.h"

#include <new>
#include <vector>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
} // namespace

wxString zemTagText(uint32_t tag)
{
    // The tag's lowest byte is its first character. Bytes outside printable ASCII become spaces,
    // so a damaged tag still gives a readable error text.
    wxString text;
    for (int i = 0; i < 4; ++i)
    {
        const unsigned char c = uint8_t(tag >> (8 * i));
        text += (c >= 0x20 && c < 0x7F) ? wxUniChar(c) : wxUniChar(' ');
    }
    return text;
}

zemSetupBlock::zemSetupBlock(zemSetupData* owner) : m_pSetupData(owner) {}

uint32_t zemSetupBlock::GetType() const
{
    return ZEM_TAG_NULL;
}

uint32_t zemSetupBlock::DoGetSize()
{
    // There is no buffer behind the cursor here: DoWrite runs only to move the high-water mark,
    // which becomes the payload size.
    Point(nullptr, MEASURING_SIZE);
    DoWrite();
    // This empties the whole fixup queue, including entries of an image being built. BuildImage
    // therefore measures every block before it queues anything, and WriteImage then finds the size
    // cached.
    if (m_pSetupData)
        m_pSetupData->ClearFixups();
    const uint32_t size = m_nHighWater + HEADER_SIZE;
    ResetCursor();
    return size;
}

void zemSetupBlock::DoRead() {}

void zemSetupBlock::DoWrite() {}

void zemSetupBlock::SetDefaults() {}

void zemSetupBlock::DoWriteFile(zemFileOut&) {}

void zemSetupBlock::DoReadFile(zemFileIn&) {}

bool zemSetupBlock::IsEqual(zemSetupBlock*)
{
    // A type without its own comparison is never equal, so GetChangedSlots reports its slot as
    // changed.
    return false;
}

bool zemSetupBlock::IsValid()
{
    return true;
}

zemAuditRecordList zemSetupBlock::GetAuditRecords(zemSetupAuditFactory&)
{
    return {};
}

wxString zemSetupBlock::GetName()
{
    return "Block type \"" + zemTagText(GetType()) + "\"";
}

void zemSetupBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    if (monitor)
        monitor->AddMessage(ZEM_MSG_INFO, wxString::Format("Error code 0x%08X", code));
}

void zemSetupBlock::ApplyIdValues() {}

zemVersionNumber zemSetupBlock::GetUnitVersion() const
{
    zemSetupUnit* unit = m_pSetupData ? m_pSetupData->GetUnit() : nullptr;
    return unit ? unit->GetVersion() : zemVersionNumber(0);
}

void zemSetupBlock::Point(uint8_t* data, uint32_t size)
{
    m_pData = data;
    m_nSize = size;
    m_nOffset = 0;
    m_nHighWater = 0;
}

void zemSetupBlock::ResetCursor()
{
    Point(nullptr, 0);
}

uint32_t zemSetupBlock::GetCachedSize()
{
    // The value holds until ResetCachedSize; a block edited in between still reports its old size.
    if (m_cachedSize == UNKNOWN_SIZE)
        m_cachedSize = DoGetSize();
    return m_cachedSize;
}

void zemSetupBlock::WriteImage(uint8_t* image)
{
    const uint32_t size = GetCachedSize();
    Point(image, size);
    uint8_t tag[4];
    zemTagToBytes(GetType(), tag);
    Write(tag, 4);
    WriteU32(size);
    // The field's address is kept and the field set to 0 for now. The owner fills it in
    // ResolveFixups, once the payload has its final bytes. The CRC leaves out the header: a block
    // of 100 bytes has 84 under it.
    uint8_t* crcField = GetCurrentAddress();
    WriteU32(0);
    WriteU32(GetUnitVersion().GetValue());
    DoWrite();
    if (m_pSetupData && size >= HEADER_SIZE)
        m_pSetupData->AddCrcFixup(crcField, image + HEADER_SIZE, size - HEADER_SIZE);
    ResetCursor();
}

bool zemSetupBlock::ReadImage(const uint8_t* image, size_t available)
{
    if (available < HEADER_SIZE)
    {
        ReportError(zemTranslate("Corrupted setup!"),
                    wxString::Format("Block header needs 16 bytes, %u exist", unsigned(available)));
        return false;
    }
    // Taken straight from the image, because the cursor needs its limit before it can read. The
    // size counts the header, so 16 is the least and means an empty payload.
    const uint32_t size = GetBE32(image + 4);
    if (size < HEADER_SIZE || size > available)
    {
        ReportError(zemTranslate("Corrupted setup!"),
                    wxString::Format("Block size %u does not fit into %u bytes", size, unsigned(available)));
        return false;
    }
    // The cursor only reads through m_pData; the image itself is not changed.
    Point(const_cast<uint8_t*>(image), size);
    bool read = false;
    uint8_t tagBytes[4];
    Read(tagBytes, 4);
    uint32_t sizeField = 0, crc = 0, version = 0;
    ReadU32(sizeField);
    ReadU32(crc);
    ReadU32(version);
    const uint32_t tag = zemTagFromBytes(tagBytes);
    // Tag, CRC and version are tested in this order, and DoRead runs only when all three pass. A
    // CRC field of 0 counts as not computed and skips its test.
    if (IsOtherTag(tag, GetType()))
    {
        ReportError(zemTranslate("Type mismatch!"),
                    "Read: \"" + zemTagText(tag) + "\", Required: \"" + zemTagText(GetType()) + "\"");
    }
    else if (crc != 0 && m_pSetupData && crc != m_pSetupData->CalcCrc(image + HEADER_SIZE, size - HEADER_SIZE))
    {
        const uint32_t computed = m_pSetupData->CalcCrc(image + HEADER_SIZE, size - HEADER_SIZE);
        ReportError(zemTranslate("CRC Check Failed!"), wxString::Format("Read: %08X, Calculated: %08X", crc, computed));
    }
    else
    {
        // CRC and version are kept before the version test, so callers can ask for them even when
        // the payload is refused.
        m_storedCrc = crc;
        m_hasStoredCrc = true;
        m_version = zemVersionNumber(version);
        const zemVersionNumber unitVersion = GetUnitVersion();
        if (m_version.IsCompatible(unitVersion))
        {
            // A block that claims more than memory holds is refused like a
            // damaged one; the program goes on.
            try
            {
                DoRead();
                read = true;
            }
            catch (const std::bad_alloc&)
            {
                ReportError(
                    zemTranslate("Not enough memory!"),
                    wxString::Format("Block \"%s\" of %u bytes does not fit into memory", zemTagText(GetType()), size));
            }
        }
        else
        {
            ReportError(zemTranslate("Incompatible versions! Setup must be recreated!"),
                        "Read: " + m_version.Format() + ", Required: " + unitVersion.Format());
        }
    }
    ResetCursor();
    return read;
}

uint32_t zemSetupBlock::ReadHeader(const uint8_t* image, size_t available)
{
    if (available < HEADER_SIZE)
        return 0;
    const uint32_t size = GetBE32(image + 4);
    if (size < HEADER_SIZE || size > available)
        return 0;
    // Computed from the payload, not taken from the header's field; ReadDirectory compares it with
    // a block's stored CRC to see whether the unit's content changed.
    return zemSetupData::CalcCrc(image + HEADER_SIZE, size - HEADER_SIZE);
}

void zemSetupBlock::WriteComparable(zemFileOut& file)
{
    DoWriteFile(file);
}

bool zemSetupBlock::SaysNothing()
{
    return false;
}

void zemSetupBlock::KeepSentValues() {}

bool zemSetupBlock::FollowListChange(const zemListChange&)
{
    return true;
}

zemSetupBlock* zemSetupBlock::Clone()
{
    if (!m_pSetupData)
        return nullptr;
    zemSetupBlock* copy = m_pSetupData->CreateBlock(GetType());
    if (!copy)
        return nullptr;
    // Measured afresh: the block may have changed since the last image was
    // built, and a short image would read back as a damaged block.
    ResetCachedSize();
    const uint32_t size = GetCachedSize();
    std::vector<uint8_t> scratch(size, 0);
    // Marks where the queue stood, so the entry that WriteImage adds can be taken off again. It
    // points into scratch, which is gone when this method returns.
    const size_t queued = m_pSetupData->GetCrcFixupCount();
    WriteImage(scratch.data());
    // The scratch CRC stays 0, so the read-back skips the CRC test.
    m_pSetupData->DropCrcFixups(queued);
    copy->ReadImage(scratch.data(), scratch.size());
    return copy;
}

bool zemSetupBlock::WriteFileSection(zemFileOut& file)
{
    // The tag goes ahead of the data because ReadSlotFromFile needs it to create the block that
    // reads the rest.
    uint8_t tag[4];
    zemTagToBytes(GetType(), tag);
    file.WriteKey("_BLOCK_TYPE");
    file.WriteBuffer(tag, 4);
    file.WriteKey("_BLOCK_DATA_BEGIN");
    file.WriteKey("\n");
    DoWriteFile(file);
    file.WriteKey("_BLOCK_DATA_END");
    file.WriteKey("_END_BLOCK");
    return file.WriteKey("\n");
}

bool zemSetupBlock::InitReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_END_BLOCK", "_BLOCK_DATA_BEGIN", "_BLOCK_DATA_END", nullptr};
    for (;;)
    {
        // DoReadFile starts right behind "_BLOCK_DATA_BEGIN". "_BLOCK_DATA_END" (index 2) needs no
        // action, so it only continues the loop; the section ends at "_END_BLOCK".
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return true;
        case 1:
            DoReadFile(file);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2 (zemSetupBlock::InitReadFile)");
            return false;
        default:
            break;
        }
    }
}

void zemSetupBlock::ReportError(const wxString& message, const wxString& detail)
{
    // Without an owner the error text is dropped, and a caller has only the return value to go by.
    if (m_pSetupData)
        m_pSetupData->SetError(message, detail);
}
