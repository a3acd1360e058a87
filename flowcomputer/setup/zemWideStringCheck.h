#pragma once

#include <algorithm>
#include <cstdint>

#include <wx/string.h>

#include "common/files/zemTextCodec.h"
#include "setup/zemDataBlock.h"

// Units a wide string carries for a text; the writer cuts longer texts.
inline uint32_t zemWideStringUnits(const wxString& text)
{
    return std::min<uint32_t>(uint32_t(zemToUtf16(text).size()), zemDataBlock::MAX_WIDE_STRING_UNITS);
}

// True when the wide string at the cursor lies wholly within the `bytesLeft`
// bytes that follow it, so reading it takes nothing that is not there.
inline bool zemWideStringFits(const zemDataBlock& block, uint32_t bytesLeft)
{
    const uint8_t* at = block.GetCurrentAddress();
    if (!at || bytesLeft < 4)
        return false;
    const uint32_t count = (uint32_t(at[0]) << 8) | at[1];
    const uint32_t units = count / 2 ? count / 2 - 1 : 0;
    return 4 + 2 * uint64_t(units) <= bytesLeft;
}
