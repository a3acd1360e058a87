#pragma once

#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemFieldRecords.h"
#include "setup/zemIdFields.h"

// The "IDFM" block: significant figures and decimal places the unit shows for
// single ids, or for every element of an array id.
class zemIdFormatModule : public zemFieldBlock<zemIdFormatModule>
{
    friend struct zemSetupFieldAccess;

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
        bool operator==(const zemIdFormatInfo& o) const
        {
            return id == o.id && affectAll == o.affectAll && sigFigs == o.sigFigs && decPlaces == o.decPlaces;
        }
    };

    explicit zemIdFormatModule(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;

    // The formatting page reads, appends to and replaces the list. Reads
    // append; the image's entries of ids the dictionary lacks are dropped.
    std::vector<zemIdFormatInfo>& GetFormats() { return m_formats; }
    const std::vector<zemIdFormatInfo>& GetFormats() const { return m_formats; }

private:
    // An entry's id in the image: its number and element, the element
    // ALL_ELEMENTS for an entry that affects every element (read as element
    // 0). An id the dictionary lacks reads as none.
    struct ImageId : zemFieldKind<ImageId, zemIdFormatInfo>
    {
        bool ReadImage(zemDataBlock& image, zemIdFormatInfo& v) const;
        void WriteImage(zemDataBlock& image, const zemIdFormatInfo& v) const;

        zemFCIdManager* ids;
    };
    // One "IDFMT" section per entry; an entry the file ends inside is dropped.
    struct Entries : zemFieldRecordForm
    {
        explicit Entries(zemFCIdManager* ids) : zemFieldRecordForm(4, ENTRY_SIZE, "ENDIDFMT"), ids(ids)
        {
            endCompletes = true;
        }
        template <class Io, class R> void operator()(Io& io, R& entry) const
        {
            io.OneLine();
            io.Field(nullptr, entry, ImageId{{}, ids}, zemField::IMAGE | zemField::UNCOMPARED);
            io.Field("ID", entry.id, zemFieldIdName(ids), zemField::FILE);
            io.Field("AFFECTALL", entry.affectAll, zemFieldBool(), zemField::FILE);
            io.U8("SIGFIGS", entry.sigFigs);
            io.U8("DECPLACES", entry.decPlaces);
        }
        bool KeepImage(const zemIdFormatInfo& entry) const { return entry.id != zemIdReference(); }

        zemFCIdManager* ids;
    };

    const char* GetClassName() const override { return "zemIdFormatModule"; }
    void ReportRecordCut() override;
    zemFCIdManager* GetIdManager() const;
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.OneLine();
        io.Records("IDFMT", b.m_formats, Entries(b.GetIdManager()));
    }

    std::vector<zemIdFormatInfo> m_formats;
};
