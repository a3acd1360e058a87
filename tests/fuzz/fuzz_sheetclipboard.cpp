// Bytes offered under the sheet's clipboard format (any program can offer
// them): read into the copy list and pasted onto a sheet that holds a Log
// Data and an RW-buffer block, and the same bytes read as clipboard text.
#include "zemFuzzBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <wx/init.h>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
// Each run builds a small sheet with two blocks, wires a clipboard to it through a seam, a test
// mode and a validation, and takes the same bytes through two readers. The bytes go first through
// the binary reader, and what it accepts is pasted; a selection of the resulting sheet is then
// copied, serialised and parsed again. Last, the bytes are read as text and pasted at the same
// spot, onto the sheet as the earlier steps left it. The message handler is installed once, so it
// takes its reply from a global that each run sets.
int g_answer = wxYES;
int Answer(const wxString&, const wxString&, long)
{
    return g_answer;
}

struct Blocks
{
    explicit Blocks(zemCustomCalcSheet& sheet) : blocks(sheet, nullptr) {}
    zemCustomCalcBlocks blocks;
};

// The sheet's own clearing code; setup logs and buffers by name length.
class Seam : private Blocks, public zemCustomCalcBlocksEditSeam
{
public:
    // Bases are constructed in the order they are listed, so the blocks already exist when they
    // are handed to the edit seam.
    explicit Seam(zemCustomCalcSheet& sheet) : Blocks(sheet), zemCustomCalcBlocksEditSeam(sheet, blocks, nullptr) {}
    // The outputs are filled even when the result is false. The two lookups split names by parity:
    // "Log", three characters, is no log setup, while any name of odd length is a buffer setup.
    bool FindLogSetup(const wxString& name, uint16_t& reference, size_t& ids, uint32_t& records) override
    {
        reference = 1;
        ids = 4;
        records = 50;
        return name.length() % 2 == 0;
    }
    bool FindBufferSetup(const wxString& name, uint16_t& number, uint32_t& columns, uint32_t& rows) override
    {
        number = 2;
        columns = 3;
        rows = 20;
        return name.length() % 2 == 1;
    }
};

// Lists each block and also creates its cells, since a block covers cells of its own kind: rows 1
// to 3 and 5 to 7, columns 1 and 2. The formula in the first cell refers to B2, the log block's
// anchor.
void PlaceBlocks(zemCustomCalcSheet& sheet)
{
    zemCustomCalcLogBlock log;
    log.name = "Log";
    log.anchorRow = 1;
    log.anchorColumn = 1;
    log.recordCount = 2;
    log.rows = 3;
    log.columns = 2;
    log.ids = {0};
    sheet.LogBlocks().push_back(log);
    zemCustomCalcRWBufBlock rw;
    rw.name = "Buf";
    rw.anchorRow = 5;
    rw.anchorColumn = 1;
    rw.rowCount = 2;
    rw.columnList = {0, 1};
    sheet.RWBufBlocks().push_back(rw);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(r, c);
            cell->kind = zemCustomCalcCell::KIND_LOG_DATA;
            cell->text = "---";
        }
    for (int r = 5; r <= 7; ++r)
        for (int c = 1; c <= 2; ++c)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(r, c);
            cell->kind = zemCustomCalcCell::KIND_RW_BUFFER;
            cell->text = "---";
        }
    sheet.CreateCell(0, 0)->text = "=B2+1";
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const bool quiet = (zemSetMessageHandler(&Answer), true);
    (void)quiet;
    if (size < 1 || size > 1 << 16)
        return 0;
    // The first byte: where the paste lands and the answer to the question.
    const uint8_t pick = data[0];
    g_answer = (pick & 0x80) ? wxNO : wxYES;
    // The bits overlap with the emulation switch below: 0x9A gives row 10 * 66 = 660, column 1 *
    // 140 = 140, the answer No and, through bit 0x08, emulation on.
    const int row = (pick & 0x0F) * 66, column = ((pick >> 4) & 0x07) * 140;

    zemCustomCalcSheet sheet;
    PlaceBlocks(sheet);
    zemCustomCalcTestMode testMode(&sheet);
    zemCustomCalcValidation validation(&testMode);
    testMode.SetValidation(&validation);
    Seam seam(sheet);
    zemCustomCalcClipboard clipboard(sheet);
    clipboard.SetSeam(&seam);
    clipboard.SetTestMode(&testMode, &validation);
    sheet.SetEmulationMode((pick & 0x08) != 0);

    if (clipboard.ReadClipboardBuffer(data + 1, size - 1))
        clipboard.PasteCopyList(row, column, false, false);
    // The bytes written back must read as they were written.
    clipboard.CopySelection(zemCustomCalcSelection{{}, {{0, 0, 12, 4}}, {}, {}, 0, 0, 100, 26}, false);
    const std::vector<uint8_t> again =
        zemCustomCalcClipboardBuffer::BuildBuffer(sheet, nullptr, clipboard.CopyList(), 0, 0);
    std::vector<zemCustomCalcCell> cells;
    std::vector<zemCustomCalcLogBlock> logs;
    std::vector<zemCustomCalcRWBufBlock> rws;
    // Runs even if the input was refused, as the copy is then taken from the sheet as placed.
    if (!zemCustomCalcClipboardBuffer::ParseBuffer(again.data(), again.size(), cells, logs, rws))
        __builtin_trap();

    // Two bytes make one unit, so an odd last byte is dropped: 7 bytes after the first give 3
    // units.
    const wxString text = zemReadUtf16LE(data + 1, (size - 1) / 2);
    if (clipboard.ReadClipboardText(text, row, column))
        clipboard.PasteCopyList(row, column, false, false);
    return 0;
}
