#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"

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
class zemLogBlock : public zemSetupBlock, public zemLogDataInfo
{
public:
    static constexpr uint32_t IMAGE_SIZE = 232;
    static constexpr uint32_t PAYLOAD_SIZE = IMAGE_SIZE - HEADER_SIZE;
    static constexpr size_t MAX_IMAGE_IDS = 30;

    explicit zemLogBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t DoGetSize() override { return IMAGE_SIZE; }
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    // Decodes a payload held in a raw buffer of `size` bytes.
    virtual void ReadPayload(const uint8_t* data, uint32_t size);

private:
    zemFCIdManager* GetIdManager() const;
};

// The "LOGS" block: one data log the unit keeps on its SD card.
class zemLogBlockSDCard : public zemLogBlock
{
public:
    explicit zemLogBlockSDCard(zemSetupData* owner) : zemLogBlock(owner) {}
    uint32_t GetType() const override;
};
