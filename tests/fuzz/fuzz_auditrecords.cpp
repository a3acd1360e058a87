// The audit and power log decoder over the plug-in's own dictionary. The
// first byte picks the form: odd, the rest is one record whose marker, size
// and CRC the harness fixes, so mutations reach the payloads and the
// attached values; even, the rest is a raw log for the decode loop. Every
// record found must lie within the input and format without failing.
#include "zemFuzzBudget.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/init.h>

#include "common/threads/zemMessageSeam.h"
#include "diagnostics/zemAuditLogCellRenderer.h"
#include "unit/zemAuditRecord.h"
#include "unit/zemFlowComputer.h"
#include "zemFuzzQuiet.h"

namespace
{
void Touch(const zemAuditRecord& record)
{
    (void)record.Format();
    (void)zemAuditLogCellRenderer::TextCellText(record, true);
    (void)zemAuditLogCellRenderer::TimeCellText(record, true, 0x80);
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzQuiet();
    static zemFlowComputer* unit = new zemFlowComputer(); // the plug-in's dictionary, for the whole run
    if (size < 1 || size > (1u << 20))
        return 0;

    if (data[0] & 1)
    {
        // Marker, size, the input as bytes 8 on, CRC over offset 4 onwards.
        std::vector<uint8_t> record(8 + (size - 1) + 4, 0);
        const uint8_t marker[4] = {0xBA, 0xBA, 0xBA, 0xBA};
        std::copy(marker, marker + 4, record.begin());
        const uint32_t length = uint32_t(record.size());
        for (int i = 0; i < 4; ++i)
            record[4 + i] = uint8_t(length >> (24 - 8 * i));
        std::copy(data + 1, data + size, record.begin() + 8);
        const uint32_t crc = uint32_t(crc32(0L, record.data() + 4, uInt(record.size() - 8)));
        for (int i = 0; i < 4; ++i)
            record[record.size() - 4 + i] = uint8_t(crc >> (24 - 8 * i));
        const uint8_t* p = record.data();
        const uint8_t* end = record.data() + record.size();
        std::unique_ptr<zemAuditRecord> decoded;
        if (zemAuditRecord::Parse(p, unit, end, 0xFFFFFFFFu, decoded) == zemAuditRecord::Outcome::Record)
        {
            if (!decoded || p <= record.data() || p > end)
                abort();
            Touch(*decoded);
        }
        else if (decoded || p != record.data())
            abort();
        return 0;
    }
    zemAuditLogRecords records;
    zemDecodeAuditLog(data + 1, size - 1, unit, records, nullptr);
    for (const auto& r : records)
        Touch(*r);
    return 0;
}
