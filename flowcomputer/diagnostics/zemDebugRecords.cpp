/*
 * Turns the raw bytes of a debug list into records, records into column texts, and script text
 * into text for the view. Both decoders size their result with RecordCount, then step from byte 4
 * in strides of the record's SIZE and read each field at a fixed offset. A change to the layout
 * therefore has to change SIZE and the offsets together.
 */
#include "diagnostics/zemDebugRecords.h"

#include <cstring>

#include "common/zemCommon.h"

namespace
{
constexpr size_t kNameBytes = 20;

uint32_t U32(const uint8_t* at)
{
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    zemSwapUInt32(&v);
    return v;
}

double Double(const uint8_t* at)
{
    // Copied rather than read through a cast pointer because fields are not aligned: the first
    // memory pool's double starts at byte 4 + 32 = 36.
    double v;
    std::memcpy(&v, at, sizeof v);
    zemSwapDouble(&v);
    return v;
}

// Byte 19 always ends the name, whatever the unit put there.
wxString Name(const uint8_t* at)
{
    wxString name;
    for (size_t i = 0; i + 1 < kNameBytes && at[i]; ++i)
        name += wxUniChar(unsigned(at[i]));
    return name;
}

// Whole records within the area, however many the unit claims.
size_t RecordCount(const uint8_t* area, size_t size, size_t recordSize)
{
    // Below four bytes there is no count to read, and size - 4 would wrap around.
    if (!area || size < 4)
        return 0;
    // For 2048 bytes this leaves room for 2044 / 44 = 46 memory pools or 2044 / 36 = 56 threads,
    // so a claimed 100 is cut to that.
    const size_t room = (size - 4) / recordSize;
    const uint32_t claimed = U32(area);
    return claimed < room ? claimed : room;
}

wxString Unsigned(uint32_t value)
{
    return wxString::Format("%u", value);
}
} // namespace

std::vector<zemMemoryPoolRecord> zemDecodeMemoryPools(const uint8_t* area, size_t size)
{
    std::vector<zemMemoryPoolRecord> records(RecordCount(area, size, zemMemoryPoolRecord::SIZE));
    for (size_t i = 0; i < records.size(); ++i)
    {
        const uint8_t* at = area + 4 + i * zemMemoryPoolRecord::SIZE;
        zemMemoryPoolRecord& r = records[i];
        r.name = Name(at);
        r.total = U32(at + 20);
        // The block holds available before used, while the columns show used first.
        r.available = U32(at + 24);
        r.used = U32(at + 28);
        r.percentageUsed = Double(at + 32);
        r.fragments = U32(at + 40);
    }
    return records;
}

std::vector<zemThreadStackRecord> zemDecodeThreadStacks(const uint8_t* area, size_t size)
{
    std::vector<zemThreadStackRecord> records(RecordCount(area, size, zemThreadStackRecord::SIZE));
    for (size_t i = 0; i < records.size(); ++i)
    {
        const uint8_t* at = area + 4 + i * zemThreadStackRecord::SIZE;
        zemThreadStackRecord& r = records[i];
        r.name = Name(at);
        r.stackTotal = U32(at + 20);
        r.stackUsed = U32(at + 24);
        r.stackPercentage = Double(at + 28);
    }
    return records;
}

std::vector<wxString> zemMemoryPoolColumns(const zemMemoryPoolRecord& r)
{
    return {r.name,
            Unsigned(r.total),
            Unsigned(r.used),
            Unsigned(r.available),
            wxString::FromCDouble(r.percentageUsed),
            Unsigned(r.fragments)};
}

std::vector<wxString> zemThreadStackColumns(const zemThreadStackRecord& r)
{
    return {r.name, Unsigned(r.stackTotal), Unsigned(r.stackUsed), wxString::FromCDouble(r.stackPercentage)};
}

wxString zemScriptDebugViewText(const wxString& unitText)
{
    wxString text;
    // Leaves room for one added line feed per eight characters; text with shorter lines just makes
    // the string grow.
    text.reserve(unitText.length() + unitText.length() / 8);
    for (wxUniChar c : unitText)
    {
        text += c;
        if (c == '\r')
            text += '\n';
    }
    return text;
}
