/*
 * Formats byte counts for people and builds the message that refuses an oversized setup, using the
 * same formatter for both its sizes.
 */
#include "unit/zemSetupSize.h"

#include "common/zemCommon.h"

wxString zemFormatByteSize(uint64_t bytes)
{
    if (bytes <= 1024)
        return wxString::Format("%u Bytes", (unsigned)bytes);
    // Limits belong to the smaller unit: 1024 gives "1024 Bytes", 1536 gives "1.500 KB" and
    // 1048576 gives "1024.000 KB".
    if (bytes <= 1048576)
        return wxString::Format("%0.03f KB", double(bytes) / 1024.0);
    return wxString::Format("%0.03f MB", double(bytes) / 1048576.0);
}

wxString zemSetupTooBigText(uint64_t size, uint32_t limit, bool atLeast)
{
    const wxString second = wxString::Format(
        atLeast ? zemTranslate("The setup takes at least %s (%llu bytes); the unit holds %s (%u bytes).")
                : zemTranslate("The setup takes %s (%llu bytes); the unit holds %s (%u bytes)."),
        zemFormatByteSize(size), static_cast<unsigned long long>(size), zemFormatByteSize(limit), unsigned(limit));
    return zemTranslate("Setup is too big!") + "\n" + second;
}
