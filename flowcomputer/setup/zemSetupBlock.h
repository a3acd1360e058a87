#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "common/plugin/zemVersionNumber.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSetupAudit.h"
#include "setup/zemSetupTag.h"

class zemFileIn;
class zemFileOut;
class zemProgressMonitor;
class zemSetupData;
struct zemListChange;

// The base of every setup block: its image (16-byte header and payload), its
// setup-file section and the error reporting to the owning setup data.
// Concrete blocks override the size, payload, file, default, comparison and
// text operations; framing, header checks, copy and validity stay as here.
class zemSetupBlock : public zemDataBlock
{
public:
    static constexpr uint32_t HEADER_SIZE = 16;

    explicit zemSetupBlock(zemSetupData* owner);
    ~zemSetupBlock() override = default;
    zemSetupBlock(const zemSetupBlock&) = delete;
    zemSetupBlock& operator=(const zemSetupBlock&) = delete;

    virtual uint32_t GetType() const;
    // 16 plus the payload size; the base measures with a run of DoWrite.
    virtual uint32_t DoGetSize();
    virtual void DoRead();
    virtual void DoWrite();
    virtual void SetDefaults();
    virtual void DoWriteFile(zemFileOut& file);
    virtual void DoReadFile(zemFileIn& file);
    virtual bool IsEqual(zemSetupBlock* other);
    virtual bool IsValid();
    // The caller owns the records.
    virtual zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory);
    // A copy through its image; the caller owns it. Null when the factory
    // does not know the tag.
    virtual zemSetupBlock* Clone();
    virtual wxString GetName();
    virtual void GetErrorText(zemProgressMonitor* monitor, uint32_t code);
    virtual void ApplyIdValues();
    // The block's setting for telling an edit from none: its file form by
    // default. Where that form has several spellings of one setting, or
    // holds what follows the clock, one spelling and no clock.
    virtual void WriteComparable(zemFileOut& file);
    // True when the block says no more than a setup without it: pages add
    // such blocks when they are shown, which is no edit.
    virtual bool SaysNothing();
    // The unit stored the image last built of this block: what it sent is
    // now what it last exchanged with the unit. Building an image changes
    // nothing, as dialogs, copies and unfinished sends build images too.
    virtual void KeepSentValues();
    // A list this block holds positions in moved its entries (a page stored
    // it): the positions follow them. False when the block holds what it
    // cannot rewrite (kept as the unit sent it); the base holds none.
    virtual bool FollowListChange(const zemListChange& change);

    // Writes header and payload at `image` (cached size bytes); queues the CRC
    // with the owner.
    void WriteImage(uint8_t* image);
    // Checks the header and reads the payload; `available` is the number of
    // bytes that exist from `image` on. True when the payload was read.
    bool ReadImage(const uint8_t* image, size_t available);
    // The CRC-32 of the payload of the block image at `image`; 0 when the size
    // field does not fit into `available`.
    uint32_t ReadHeader(const uint8_t* image, size_t available);
    uint32_t GetCachedSize();
    void ResetCachedSize() { m_cachedSize = UNKNOWN_SIZE; }

    bool WriteFileSection(zemFileOut& file);
    // Called after "_BLOCK_TYPE" and the tag; true when read to "_END_BLOCK".
    bool InitReadFile(zemFileIn& file);
    void ReportError(const wxString& message, const wxString& detail);

    bool HasStoredCrc() const { return m_hasStoredCrc; }
    uint32_t GetStoredCrc() const { return m_storedCrc; }
    const zemVersionNumber& GetVersion() const { return m_version; }
    zemSetupData* GetSetupData() const { return m_pSetupData; }
    void SetSetupData(zemSetupData* owner) { m_pSetupData = owner; }

protected:
    // The unit's version word, 0 without a unit.
    zemVersionNumber GetUnitVersion() const;

private:
    static constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFFu;

    void Point(uint8_t* data, uint32_t size);
    void ResetCursor();

    uint32_t m_storedCrc = 0;
    bool m_hasStoredCrc = false;
    zemSetupData* m_pSetupData;
    uint32_t m_cachedSize = UNKNOWN_SIZE;
    zemVersionNumber m_version;
};
