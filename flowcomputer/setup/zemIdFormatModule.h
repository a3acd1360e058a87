#pragma once

#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"

// The "IDFM" block: significant figures and decimal places the unit shows for
// single ids, or for every element of an array id.
class zemIdFormatModule : public zemSetupBlock
{
public:
    // The element index the image gives an entry that affects every element.
    static constexpr uint16_t ALL_ELEMENTS = 0xFFFF;
    static constexpr uint32_t ENTRY_SIZE = 6;

    struct zemIdFormatInfo
    {
        zemIdReference id;
        bool affectAll = false;
        uint8_t sigFigs = 0;
        uint8_t decPlaces = 0;
    };

    explicit zemIdFormatModule(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    // Appends the entries of ids the dictionary holds; others are dropped.
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;

    // The formatting page reads, appends to and replaces the list.
    std::vector<zemIdFormatInfo>& GetFormats() { return m_formats; }
    const std::vector<zemIdFormatInfo>& GetFormats() const { return m_formats; }

private:
    zemFCIdManager* GetIdManager() const;

    std::vector<zemIdFormatInfo> m_formats;
};
