// Log Data and RW-buffer block records from a file or the clipboard, through
// the block dialogs' rules and the reference check, against two logs and two
// buffers. Every block the check places must fit its log or buffer, and every
// extent and area must stay on the sheet.
#include "zemFuzzBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "customcalc/formula/zemCustomCalcReferenceCheck.h"
#include "customcalc/sheet/rules/zemCustomCalcBlockDialogRules.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemReferenceCheckHost.h"

namespace
{
// Reads the fuzz input as big-endian numbers and gives zeros once it runs out, so a short input
// still decodes to complete records. It points into the caller's bytes without copying them. With
// 01 02 left, Take(2) gives 0x0102 = 258; with only 01 left it gives 0x0100 = 256.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint32_t Take(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | (m_at < m_size ? m_data[m_at++] : 0);
        return v;
    }
    bool AtEnd() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Unlike assert, this also checks in release builds, and it aborts so that the fuzzer keeps the
// input. The do-while makes it a single statement, which the unbraced if lines below rely on.
#define Require(condition)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            fprintf(stderr, "failed at line %d: %s\n", __LINE__, #condition);                                          \
            abort();                                                                                                   \
        }                                                                                                              \
    } while (0)

// Logs and buffers share this table, so a block can name a missing entry (Gone) or one of the
// other kind. The % 6 in the readers has to match its length.
const wxString NAMES[] = {"Hourly", "Daily", "Gone", "Batch", "Meter", ""};

// The order of the reads is the input format: 28 bytes of fields, a count byte, then up to 39 ids
// of two bytes. Moving a line would give stored inputs another meaning.
zemCustomCalcLogBlock LogBlock(Input& in)
{
    zemCustomCalcLogBlock block;
    block.deleted = uint8_t(in.Take(1) & 1);
    block.rows = in.Take(4);
    block.columns = in.Take(4);
    block.anchorRow = uint16_t(in.Take(2));
    block.anchorColumn = uint16_t(in.Take(2));
    block.name = NAMES[in.Take(1) % 6];
    block.addIdentifierColumn = uint8_t(in.Take(1));
    block.recordOrder = in.Take(4);
    block.recordCount = uint16_t(in.Take(2));
    block.retrievalMode = in.Take(4);
    block.periodsBack = uint8_t(in.Take(1));
    block.periodOption1 = uint8_t(in.Take(1));
    block.periodOption2 = uint8_t(in.Take(1));
    for (uint32_t n = in.Take(1) % 40; n > 0; --n)
        block.ids.push_back(uint16_t(in.Take(2)));
    return block;
}

zemCustomCalcRWBufBlock RWBlock(Input& in)
{
    zemCustomCalcRWBufBlock block;
    block.deleted = uint8_t(in.Take(1) & 1);
    block.bufferNumber = uint16_t(in.Take(2));
    block.name = NAMES[in.Take(1) % 6];
    block.anchorRow = uint16_t(in.Take(2));
    block.anchorColumn = uint16_t(in.Take(2));
    block.firstRow = in.Take(4);
    block.rowCount = in.Take(4);
    for (uint32_t n = in.Take(1) % 40; n > 0; --n)
        block.columnList.push_back(uint16_t(in.Take(2)));
    block.addAllRows = uint8_t(in.Take(1));
    block.rowIndexColumn = uint8_t(in.Take(1));
    block.columnIndexRow = uint8_t(in.Take(1));
    block.layout = uint8_t(in.Take(1));
    return block;
}

// Ranges include their last row and column, so a single cell has first equal to last, and last
// must stay below the sheet's size.
void OnSheet(const zemCustomCalcRange& area)
{
    Require(area.firstRow >= 0 && area.firstRow <= area.lastRow && area.lastRow < zemCustomCalcCell::SHEET_ROWS);
    Require(area.firstColumn >= 0 && area.firstColumn <= area.lastColumn &&
            area.lastColumn < zemCustomCalcCell::SHEET_COLUMNS);
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    // Braced lists evaluate left to right, which fixes the order in which these bytes are
    // consumed. The last figure of an entry is 0 to 11, so zero is tried as well.
    const std::vector<zemCustomCalcLogSetupInfo> logs{{"Hourly", in.Take(2), in.Take(1) % 12},
                                                      {"Daily", in.Take(4), in.Take(1) % 12}};
    const std::vector<zemCustomCalcBufferInfo> buffers{{"Batch", uint16_t(in.Take(2)), in.Take(4), in.Take(1) % 12},
                                                       {"Meter", uint16_t(in.Take(2)), in.Take(4), in.Take(1) % 12}};
    const bool noBuffers = in.Take(1) & 1;

    zemReferenceCheckHost host;
    host.sheets.resize(1 + in.Take(1) % 3);
    host.logAnswer = int(in.Take(1) % 4);
    host.bufferAnswer = int(in.Take(1) % 3);
    const uint32_t cancels = in.Take(1);
    // Bit 0 is the log dialog's answer and bit 1 the buffer dialog's, the same at each call: 2
    // makes the first return false and the second true.
    host.logDialog = [cancels](zemCustomCalcLogBlock&) { return (cancels & 1) != 0; };
    host.rwDialog = [cancels](zemCustomCalcRWBufBlock&) { return (cancels & 2) != 0; };
    zemCustomCalcSheet sheet;
    for (auto& s : host.sheets)
    {
        // The end test keeps a spent input from adding blocks of zeros alone; a block cut off in
        // the middle is still filled up with zeros.
        for (uint32_t n = in.Take(1) % 6; n > 0 && !in.AtEnd(); --n)
            s.logs.push_back(LogBlock(in));
        for (uint32_t n = in.Take(1) % 6; n > 0 && !in.AtEnd(); --n)
            s.buffers.push_back(RWBlock(in));
        s.refuseSwitch = (in.Take(1) & 7) == 7;
    }
    for (uint32_t n = in.Take(1) % 16; n > 0; --n)
    {
        zemCustomCalcCell* cell = sheet.CreateCell(int(in.Take(2) % 1000), int(in.Take(2) % 1000));
        cell->kind = in.Take(1) % 7;
        cell->blockIndex = in.Take(1) % 4;
    }

    // The dialogs' rules on every record.
    for (const auto& s : host.sheets)
    {
        for (const zemCustomCalcLogBlock& block : s.logs)
        {
            // The low bit picks the log, whatever name the block carries, so records are also
            // tried against a log they don't name.
            const zemCustomCalcLogSetupInfo& log = logs[block.recordCount & 1];
            const uint16_t records = zemCustomCalcLogBlockRules::LimitRecords(block.recordCount, log.records);
            // With 700 asked for and 600 in the log, at most 500 may come back; with 20 in the
            // log, at most 20.
            Require(records <= std::min<uint32_t>(log.records, 500));
            const auto extent =
                zemCustomCalcLogBlockRules::GetExtent(block.ids.size(), block.addIdentifierColumn == 1, records);
            if (zemCustomCalcBlockRules::FitsOnSheet(block.anchorRow, block.anchorColumn, extent))
                Require(block.anchorRow + extent.rows <= 1000 && block.anchorColumn + extent.columns <= 1000);
            // The index passed runs from -1 to 3 while the cells above carry 0 to 3, so -1 matches
            // none of them. The answer isn't used; the call only has to return.
            zemCustomCalcBlockRules::OverwritesAccessCells(sheet, zemCustomCalcBlockRules::LOG_DATA_BLOCK,
                                                           int(block.anchorRow % 5) - 1, block.anchorRow,
                                                           block.anchorColumn, extent);
            std::vector<int> logIds(log.idCount);
            for (size_t i = 0; i < logIds.size(); ++i)
                logIds[i] = int(i % 7); // repeats on purpose
            std::vector<size_t> rows;
            std::vector<bool> ticks;
            zemCustomCalcLogBlockRules::BuildColumnList(block.ids, logIds, rows, ticks);
            Require(rows.size() <= logIds.size() && rows.size() == ticks.size());
            std::vector<int> listed;
            for (size_t r : rows)
                listed.push_back(logIds[r]);
            // StoreIds gives positions in logIds, not id values, hence the bound by its size: 11
            // positions carry only the values 0 to 6.
            for (uint16_t id : zemCustomCalcLogBlockRules::StoreIds(listed, ticks, logIds))
                Require(id < logIds.size());
            zemCustomCalcLogBlockRules::GetRetrievalMode(block.retrievalMode);
            zemCustomCalcLogBlockRules::GetLogFrequencyText(block.periodsBack, block.periodOption1);
            wxString shown;
            // The count is typed as a signed number, so 65535 arrives as the text -1 and negative
            // entries are covered too.
            const uint16_t typed = zemCustomCalcLogBlockRules::CorrectRecords(
                wxString::Format("%d", int(int16_t(block.recordCount))), log.records, &shown);
            Require(typed <= std::min<uint32_t>(log.records, 500));
        }
        for (const zemCustomCalcRWBufBlock& block : s.buffers)
        {
            const zemCustomCalcBufferInfo& buffer = buffers[block.bufferNumber & 1];
            const auto extent = zemCustomCalcRWBlockRules::GetExtent(block, buffer.rows);
            if (zemCustomCalcBlockRules::FitsOnSheet(block.anchorRow, block.anchorColumn, extent))
                Require(block.anchorRow + extent.rows <= 1000 && block.anchorColumn + extent.columns <= 1000);
            const uint32_t first = zemCustomCalcRWBlockRules::CorrectFirstRow(
                wxString::Format("%lld", (long long)int32_t(block.firstRow)), buffer.rows, nullptr);
            // The row count is corrected against the first row already corrected, so these two
            // calls can't be swapped.
            const uint32_t rows = zemCustomCalcRWBlockRules::CorrectRows(
                wxString::Format("%lld", (long long)int32_t(block.rowCount)), first, buffer.rows, nullptr);
            // Added in 64 bits, because in 32 bits 4294967295 + 1 would wrap to 0 and pass.
            Require(uint64_t(first) + rows <= std::max<uint64_t>(buffer.rows, 0));
            std::vector<uint16_t> columnRows;
            std::vector<bool> ticks;
            zemCustomCalcRWBlockRules::BuildColumnList(block.columnList, buffer.columns, columnRows, ticks);
            Require(columnRows.size() == buffer.columns);
            // The block goes in as read, without the corrections above, and its area must still
            // lie on the sheet.
            OnSheet(zemCustomCalcReferenceCheck::GetRWBufBlockArea(block, nullptr, nullptr));
        }
    }

    zemCustomCalcReferenceCheck check;
    const std::vector<zemCustomCalcBufferInfo> none;
    // host fills both roles the check asks for. With noBuffers the empty list goes in, and no
    // buffer block may then be placed.
    check.Run(host, host, logs, noBuffers ? none : buffers);
    for (const zemCustomCalcLogBlock& placed : host.placedLogs)
    {
        const auto log = std::find_if(logs.begin(), logs.end(),
                                      [&](const zemCustomCalcLogSetupInfo& l) { return l.name == placed.name; });
        // A block named Gone, or after a buffer, has no log here and must not have been placed.
        Require(log != logs.end());
        for (uint16_t id : placed.ids)
            Require(id < log->idCount);
        OnSheet(zemCustomCalcReferenceCheck::GetLogBlockArea(placed, nullptr, nullptr));
    }
    for (const zemCustomCalcRWBufBlock& placed : host.placedBuffers)
    {
        Require(!noBuffers);
        const auto buffer = std::find_if(buffers.begin(), buffers.end(),
                                         [&](const zemCustomCalcBufferInfo& b) { return b.name == placed.name; });
        Require(buffer != buffers.end());
        Require(placed.rowCount <= buffer->rows);
        // With addAllRows set the first row isn't held to the buffer, but the row count above
        // still is.
        Require(placed.addAllRows || uint64_t(placed.firstRow) + placed.rowCount <= buffer->rows);
        for (uint16_t c : placed.columnList)
            Require(c < buffer->columns);
    }
    // Checked even when nothing was placed, so the host's selection has to be a valid range from
    // the start.
    OnSheet(host.selection);
    return 0;
}
