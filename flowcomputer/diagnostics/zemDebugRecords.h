#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

// The unit writes its memory-pool or thread list into a block of this size:
// a big-endian record count, then the records back to back.
constexpr uint32_t kDebugListAreaSize = 2048;

struct zemMemoryPoolRecord
{
    static constexpr size_t SIZE = 44;
    wxString name;
    uint32_t total = 0;
    uint32_t available = 0;
    uint32_t used = 0;
    double percentageUsed = 0;
    uint32_t fragments = 0;
};

struct zemThreadStackRecord
{
    static constexpr size_t SIZE = 36;
    wxString name;
    uint32_t stackTotal = 0;
    uint32_t stackUsed = 0;
    double stackPercentage = 0;
};

// The count comes from the unit: only the whole records that lie within the
// `size` bytes are decoded, the rest is ignored. Names are read within their
// 20 bytes (at most 19 characters, ISO 8859-1).
std::vector<zemMemoryPoolRecord> zemDecodeMemoryPools(const uint8_t* area, size_t size);
std::vector<zemThreadStackRecord> zemDecodeThreadStacks(const uint8_t* area, size_t size);

// The texts of a record's columns, the name first. Sizes are unsigned;
// percentages "%g" in the C locale.
std::vector<wxString> zemMemoryPoolColumns(const zemMemoryPoolRecord& record);
std::vector<wxString> zemThreadStackColumns(const zemThreadStackRecord& record);

// The unit ends its script lines with a carriage return alone; the view
// gets "\r\n" for every "\r".
wxString zemScriptDebugViewText(const wxString& unitText);
