/*
 * Prepares the ground for tests of Log Data and R/W buffer blocks placed on a sheet. The
 * constructor fills the unit's setup first, then hands the block code the addresses of the dialogs
 * and of the emulated buffers and logs, which are still empty at that point. A test then builds
 * block descriptions with the static helpers, passes them to the block code, and reads the
 * resulting cells back from the engine's sheet. The dialogs count their calls, so a test can also
 * tell whether a question was put.
 */
#pragma once

// A sheet on a unit of the real plug-in whose setup holds two R/W buffers
// (0 "Tank Data": Level double, Count int32, 3 rows; 1 "Spare": 1 column)
// and a log "Minute Log" of three ids, with dialogs the test answers.
#include <functional>
#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "setup/zemBuffersBlock.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

// Stands in for the user: a handler may edit the block it is given by reference, and its result is
// the dialog's answer. With no handler set, the block stays as it came and the answer is true.
class zemCalcTestDialogs : public zemCustomCalcSheetQuestions
{
public:
    bool EditLogBlock(const zemLogBlock& setup, zemCustomCalcLogBlock& block, int index) override
    {
        ++logCalls;
        return onLog ? onLog(setup, block, index) : true;
    }
    bool EditRWBufBlock(zemCustomCalcRWBufBlock& block, int index) override
    {
        ++rwCalls;
        return onRW ? onRW(block, index) : true;
    }
    std::function<bool(const zemLogBlock&, zemCustomCalcLogBlock&, int)> onLog;
    std::function<bool(zemCustomCalcRWBufBlock&, int)> onRW;
    int logCalls = 0;
    int rwCalls = 0;
};

class zemCalcBlocksFixture : public testing::Test
{
protected:
    zemCalcBlocksFixture()
    {
        zemSetupData* setup = unit.Get()->GetSetupData();
        AddBuffer(setup, 0, "Tank Data", {{"Level", "m", 1, 8}, {"Count", "", 8, 4}}, 3);
        AddBuffer(setup, 1, "Spare", {{"Only", "", 1, 8}}, 2);
        if (auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS"))))
        {
            log->setupName = "Minute Log";
            log->intervalType = 2;
            log->numberOfRecords = 100;
            zemFCIdManager* ids = unit.Get()->GetIdManager();
            // Takes the first three named ids numbered 1 to 1999, so no fixed id number is
            // assumed. Each name is stored together with its reference, so idNames[i] belongs to
            // log->ids[i].
            for (uint16_t n = 1; n < 2000 && log->ids.size() < 3; ++n)
            {
                zemIdType* id = ids->FindById(n, 0);
                if (!zemIdType::IsEmptyId(id) && !id->GetFullName().empty())
                {
                    log->ids.push_back(zemIdReference(id));
                    idNames.push_back(id->GetFullName());
                }
            }
            setup->AddBlock(log);
        }
        blocks.SetQuestions(&dialogs);
        blocks.SetEmulatedRWBuffers(&buffers);
        blocks.SetEmulatedLogs(&logs);
    }

    // The ASSERT macros need a function returning void, so they cannot stand in the constructor
    // itself. A failure here leaves only this helper; the constructor goes on, and gtest then
    // skips the test body.
    static void AddBuffer(zemSetupData* setup, uint16_t number, const char* name,
                          const std::vector<zemBufferColumn>& columns, uint32_t rows)
    {
        auto* buffer = dynamic_cast<zemBuffersBlock*>(setup->CreateBlock(zemMakeTag("RWBF")));
        ASSERT_NE(nullptr, buffer);
        buffer->SetBufferNumber(number);
        buffer->SetBufferName(name);
        buffer->SetColumnList(columns);
        buffer->SetColumns(uint32_t(columns.size()));
        buffer->SetRows(rows);
        ASSERT_TRUE(setup->AddBlock(buffer));
    }

public:
    // A block of buffer 0 at a cell: 2 columns, 3 rows, both index options.
    static zemCustomCalcRWBufBlock TankBlock(uint16_t row, uint16_t column, bool vertical = false)
    {
        zemCustomCalcRWBufBlock block;
        block.bufferNumber = 0;
        block.name = "Tank Data";
        block.anchorRow = row;
        block.anchorColumn = column;
        block.firstRow = 0;
        block.rowCount = 3;
        block.columnList = {0, 1};
        block.rowIndexColumn = 1;
        block.columnIndexRow = 1;
        block.layout = vertical ? zemCustomCalcRWBufBlock::LAYOUT_VERTICAL : zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL;
        return block;
    }
    // A Log Data block of "Minute Log": `ids` value columns, `records` rows below the header.
    static zemCustomCalcLogBlock MinuteBlock(uint16_t row, uint16_t column, size_t ids, uint16_t records,
                                             bool identifier = false)
    {
        zemCustomCalcLogBlock block;
        block.name = "Minute Log";
        block.anchorRow = row;
        block.anchorColumn = column;
        block.addIdentifierColumn = identifier ? 1 : 0;
        block.recordCount = records;
        // These are positions counted from 0, not dictionary numbers: ids = 2 gives 0 and 1.
        for (size_t i = 0; i < ids; ++i)
            block.ids.push_back(uint16_t(i));
        // The extra row is the header and the extra column precedes the value columns: 2 ids, 5
        // records and the identifier give 6 rows and 1 + 1 + 2 = 4 columns.
        block.rows = records + 1u;
        block.columns = uint32_t(1 + (identifier ? 1 : 0) + ids);
        return block;
    }

protected:
    const zemCustomCalcCell& At(int row, int column) const
    {
        const zemCustomCalcCell* cell = sheet.GetCell(row, column);
        return cell ? *cell : zemCustomCalcSheet::DefaultCell();
    }

    // Declaration order matters: the engine needs the unit, and blocks needs both the sheet and
    // the unit. Being last, blocks is also destroyed before the objects whose addresses it was
    // given.
    zemCalcTestUnit unit;
    zemCustomCalcEngine engine{unit.Get()};
    zemCustomCalcSheet& sheet = engine.Sheet();
    zemCalcTestDialogs dialogs;
    std::vector<zemCustomCalcEmuRWBuffer> buffers;
    std::vector<zemCustomCalcEmuLog> logs;
    std::vector<wxString> idNames;
    zemCustomCalcBlocks blocks{sheet, unit.Get()};
};
