#pragma once

// Setups for the simulated unit whose calculation sheet refers to what the
// setup no longer has: a Log Data block naming a log setup that is gone and
// an RW-buffer block reaching past its buffer's rows. Header only: it builds
// the image with the plug-in's own setup classes, for tests that link them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace zemSimSheetReferences
{
inline const char* const MISSING_LOG = "Monthly Log";
inline const char* const FIRST_LOG = "Hourly Log";
inline const char* const SECOND_LOG = "Daily Log";
inline const char* const BUFFER = "Batch Buffer";
constexpr uint32_t BUFFER_ROWS = 15;
constexpr uint32_t BUFFER_COLUMNS = 4;
constexpr uint32_t BLOCK_FIRST_ROW = 10;
constexpr uint32_t BLOCK_ROWS = 20;

// The first `count` distinct ids of the unit's dictionary.
inline std::vector<zemIdReference> SomeIds(zemFlowComputer& unit, size_t count)
{
    std::vector<zemIdReference> refs;
    zemFCIdManager* manager = unit.GetIdManager();
    for (size_t i = 0; manager && i < manager->GetIdPoolCount() && refs.size() < count; ++i)
    {
        const zemIdReference ref(&manager->GetIdPool()[i]);
        zemIdType* id = ref.GetId(*manager);
        bool listed = id == manager->GetNoneId();
        for (const zemIdReference& other : refs)
            listed |= other.GetId(*manager) == id;
        if (!listed)
            refs.push_back(ref);
    }
    return refs;
}

// Two logs and one buffer, and a sheet with a Log Data block on the missing
// log at B2 and an RW-buffer block (rows 10 + 20 on 15) at H2.
inline void AddStaleReferences(zemFlowComputer& unit)
{
    zemSetupData* setup = unit.GetSetupData();
    const std::vector<zemIdReference> ids = SomeIds(unit, 4);
    const char* const logNames[] = {FIRST_LOG, SECOND_LOG};
    for (const char* name : logNames)
        if (auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS"))))
        {
            log->setupName = name;
            log->numberOfRecords = 24;
            log->intervalType = 9;
            log->ids = ids;
            if (!setup->AddBlock(log))
                delete log;
        }
    for (zemSetupBlock* old : setup->FindBlocks({zemMakeTag("RWBF")}))
    {
        setup->RemoveBlock(old);
        delete old;
    }
    if (auto* buffer = dynamic_cast<zemBuffersBlock*>(setup->CreateBlock(zemMakeTag("RWBF"))))
    {
        buffer->SetBufferName(BUFFER);
        buffer->SetBufferNumber(0);
        buffer->SetRows(BUFFER_ROWS);
        std::vector<zemBufferColumn> columns(BUFFER_COLUMNS);
        for (size_t c = 0; c < columns.size(); ++c)
            columns[c].name = wxString::Format("Value %zu", c + 1);
        buffer->SetColumnList(columns);
        buffer->SetColumns(BUFFER_COLUMNS);
        if (!setup->AddBlock(buffer))
            delete buffer;
    }
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL")));
    if (!sheet)
        return;
    sheet->name = "Stale sheet";
    zemCustomCalcLogBlock log;
    log.anchorRow = 1;
    log.anchorColumn = 1;
    log.name = MISSING_LOG;
    log.recordCount = 5;
    log.rows = 6;
    log.ids = {0, 1};
    log.columns = 3;
    sheet->logBlocks.push_back(log);
    zemCustomCalcRWBufBlock rw;
    rw.bufferNumber = 0;
    rw.name = BUFFER;
    rw.anchorRow = 1;
    rw.anchorColumn = 7;
    rw.firstRow = BLOCK_FIRST_ROW;
    rw.rowCount = BLOCK_ROWS;
    rw.columnList = {0, 1};
    rw.rowIndexColumn = 1;
    rw.columnIndexRow = 1;
    sheet->rwBufBlocks.push_back(rw);
    // The access cells the blocks laid out when they were placed.
    auto access = [&](uint32_t kind, int row, int column, int rows, int columns) {
        for (int r = row; r < row + rows; ++r)
            for (int c = column; c < column + columns; ++c)
            {
                zemCustomCalcCell cell;
                cell.kind = kind;
                cell.row = uint16_t(r);
                cell.column = uint16_t(c);
                cell.text = "---";
                cell.blockIndex = 0;
                sheet->cells.push_back(cell);
            }
    };
    access(zemCustomCalcCell::KIND_LOG_DATA, log.anchorRow, log.anchorColumn, int(log.rows), int(log.columns));
    access(zemCustomCalcCell::KIND_RW_BUFFER, rw.anchorRow, rw.anchorColumn, int(BLOCK_ROWS + 2),
           int(rw.columnList.size() + 1));
    if (!setup->AddBlock(sheet))
        delete sheet;
}

// The default offline setup with the stale references, as the unit stores it.
inline std::vector<uint8_t> Image()
{
    std::vector<uint8_t> bytes;
    zemFlowComputer* unit = new zemFlowComputer();
    if (unit->NewOffline(zemVersionNumber(0x00090000)))
    {
        AddStaleReferences(*unit);
        uint32_t size = 0;
        if (uint8_t* image = unit->GetSetupData()->BuildImage(&size))
        {
            bytes.assign(image, image + size);
            free(image);
        }
    }
    unit->Release();
    return bytes;
}
} // namespace zemSimSheetReferences
