// The sheet page's load and store pass over 'CCAL' blocks read from
// arbitrary payloads: nothing is indexed past the sheet or its block lists,
// and a load of what the store pass wrote gives the same cells again.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"

#include "zemFuzzSetupUnit.h"

// Wraps the input as a block image, reads it into a block and loads that into a sheet with a
// test-mode engine and its emulation data attached. Input that the block refuses ends the run
// early. After the load, the block's cells and the grid size are checked, then the sheet is stored
// into a second block and loaded into a second sheet. The view state filled by the first load is
// passed on to the store.
int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    zemSetupData setup(&zemFuzzSetupUnit());
    constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
    const std::vector<uint8_t> image = zemFuzzBlockImage(TAG_CCAL, data, size);

    std::unique_ptr<zemSetupBlock> read(setup.CreateBlock(TAG_CCAL));
    auto* block = dynamic_cast<zemCustomCalcBlock*>(read.get());
    if (!block || !block->ReadImage(image.data(), image.size()))
        return 0;

    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode engine(&sheet);
    zemCustomCalcEmuData emu(&engine);
    engine.SetEmuData(&emu);
    zemCustomCalcViewState view;
    zemCustomCalcLoadSheet(*block, sheet, &engine, view);
    // An index must be below the length of its own kind's list: with two log blocks, 0 and 1 pass
    // and 2 aborts, and with none, any log cell aborts.
    for (const zemCustomCalcCell& cell : block->cells)
        if ((cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex >= block->logBlocks.size()) ||
            (cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex >= block->rwBufBlocks.size()))
            abort();
    const zemCustomCalcGridSize size2 = zemCustomCalcGridSizeFor(sheet.GetUsedRows(), sheet.GetUsedColumns());
    if (size2.rows > 1000 || size2.columns > 1000)
        abort();

    std::unique_ptr<zemSetupBlock> stored(setup.CreateBlock(TAG_CCAL));
    auto* again = dynamic_cast<zemCustomCalcBlock*>(stored.get());
    zemCustomCalcStoreSheet(sheet, &engine, *again, view, 0, 0);
    zemCustomCalcSheet reloaded;
    zemCustomCalcViewState view2;
    const zemCustomCalcLoadReport report = zemCustomCalcLoadSheet(*again, reloaded, nullptr, view2);
    // A stored block has to load without a single dropped or misdirected cell, and with as many
    // used cells as before.
    if (report.cellsOffSheet || report.cellsWithBadBlock || reloaded.GetUsedCount() != sheet.GetUsedCount())
        abort();
    return 0;
}
