#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;
struct zemCustomCalcEmuRWBuffer;

// Copied cells in the sheet's own clipboard format, "ZEM_CCCAL_CELLS":
// little-endian; a u32 cell count and the cell records, then the Log Data
// blocks and the RW-buffer blocks the access cells belong to, each list with
// its u32 count. The reported size is 4 bytes a block longer than written.
class zemCustomCalcClipboardBuffer
{
public:
    static const char* FormatName() { return "ZEM_CCCAL_CELLS"; }

    // Builds the buffer from cells whose positions are relative to the copy
    // origin (origin row and column give back the absolute positions that
    // the emulation-mode texts need). Access cells bring their blocks from
    // the sheet's lists, each equal block once. `buffers` are the emulated
    // RW buffers (may be null).
    static std::vector<uint8_t> BuildBuffer(const zemCustomCalcSheet& sheet,
                                            const std::vector<zemCustomCalcEmuRWBuffer>* buffers,
                                            const std::vector<zemCustomCalcCell>& cells, int columnOffset,
                                            int rowOffset);
    // Parses the buffer: the cell list is emptied first, the blocks are
    // appended. The buffer is outside input: a count or length that claims
    // more bytes than there are, or an access cell naming a block that is
    // not there, rejects the whole buffer (false, nothing changed). The
    // bytes of the last copy built here give its blocks as they followed the
    // stores of the logs' ids and buffers' columns of the setup they came
    // from (zemListFollower).
    static bool ParseBuffer(const uint8_t* data, size_t size, std::vector<zemCustomCalcCell>& cells,
                            std::vector<zemCustomCalcLogBlock>& logBlocks,
                            std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks);
    // What an access cell shows in emulation mode (its own text otherwise).
    static wxString AccessCellText(const zemCustomCalcSheet& sheet,
                                   const std::vector<zemCustomCalcEmuRWBuffer>* buffers, const zemCustomCalcCell& cell,
                                   int row, int column);

    // An access cell: one of a Log Data or an RW-buffer block.
    static bool IsAccess(uint32_t kind);
    // Rows and columns of an RW-buffer block's area on the sheet.
    static void RWBufSize(const zemCustomCalcRWBufBlock& block, int64_t& rows, int64_t& columns);
    // The blocks that access cells of a copy bring, each equal block once, and
    // for each cell its block's position among them (-1 for a cell whose block
    // the sheet does not have: it travels as a plain cell).
    struct CollectedBlocks
    {
        std::vector<zemCustomCalcLogBlock> logs;
        std::vector<zemCustomCalcRWBufBlock> rwBufs;
        std::vector<int64_t> positions;
    };
    static CollectedBlocks CollectBlocks(const zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcCell>& cells);
    // A block read from the clipboard: no deleted mark, no emulation yet.
    static void Fresh(zemCustomCalcLogBlock& block);
    static void Fresh(zemCustomCalcRWBufBlock& block);
};
