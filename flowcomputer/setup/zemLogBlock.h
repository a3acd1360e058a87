#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdType.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupBlockHelpers.h"

class zemSetupData;
class zemSetupUnit;

// One data log as plain data: the logging pages keep their working list of
// logs in this form and compute the logs' memory sizes with it.
class zemLogDataInfo
{
public:
    static constexpr uint16_t DEFAULT_READ_ACCESS = 100;
    static constexpr uint16_t DEFAULT_WRITE_ACCESS = 0;

    // Bytes the log needs on the unit: (sum of one element of every id the
    // dictionary resolves + 16) x records; 0 when no id resolves.
    uint32_t GetMemorySize(zemSetupUnit* unit) const;

    uint16_t reference = 0;
    uint8_t intervalType = 0;
    uint8_t intervalOption = 0;
    uint32_t numberOfRecords = 0;
    wxString setupName;
    std::vector<zemIdReference> ids;
    zemIdReference onChangeId;
    uint16_t readAccess = DEFAULT_READ_ACCESS;
    uint16_t writeAccess = DEFAULT_WRITE_ACCESS;
};

// A log definition as a setup block: a fixed 216-byte payload that carries
// the first 30 ids (the setup file keeps them all). It keeps the base's tag;
// the SD-card code decodes the card's copies of log definitions with it.
class zemLogBlock : public zemFieldBlock<zemLogBlock>, public zemLogDataInfo
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr uint32_t IMAGE_SIZE = 232;
    static constexpr uint32_t PAYLOAD_SIZE = IMAGE_SIZE - HEADER_SIZE;
    static constexpr size_t MAX_IMAGE_IDS = 30;

    explicit zemLogBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t DoGetSize() override { return IMAGE_SIZE; }
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    // Decodes a payload held in a raw buffer of `size` bytes.
    virtual void ReadPayload(const uint8_t* data, uint32_t size);

private:
    const char* GetClassName() const override { return "zemLogBlock"; }
    // The access levels and the id on change stand before the record count
    // in the image and after it in the file.
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        zemFCIdManager* ids = zemGetBlockIdManager(b);
        io.U16("REFERENCE", b.reference);
        io.Field("SETUPNAME", b.setupName, zemFieldIdString());
        io.U16(nullptr, b.readAccess, zemField::IMAGE);
        io.U16(nullptr, b.writeAccess, zemField::IMAGE);
        io.U8("INTERVALTYPE", b.intervalType);
        io.U8("INTERVALOPTION", b.intervalOption);
        io.Field(nullptr, b.onChangeId, zemFieldIdName(ids), zemField::IMAGE);
        io.U32("NUMRECORDS", b.numberOfRecords);
        io.U16("READACCESS", b.readAccess, zemField::FILE);
        io.U16("WRITEACCESS", b.writeAccess, zemField::FILE);
        io.Field("ONCHANGEID", b.onChangeId, zemFieldIdName(ids), zemField::FILE);
        io.Field("ID", b.ids, zemFieldIdSlots(ids, MAX_IMAGE_IDS, true));
    }
};

// The "LOGS" block: one data log the unit keeps on its SD card.
class zemLogBlockSDCard : public zemLogBlock
{
public:
    explicit zemLogBlockSDCard(zemSetupData* owner) : zemLogBlock(owner) {}
    uint32_t GetType() const override;
};

// The first 'LOGS' block of the name in slot order: the log a sheet that
// names it reads. Null when none has it.
zemLogBlock* zemFindLogNamed(const zemSetupData* setup, const wxString& name);
