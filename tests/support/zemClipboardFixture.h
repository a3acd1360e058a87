/*
 * Lets tests copy and paste sheet cells without a real setup or a message box on screen. The
 * fixture connects the clipboard to a seam that looks up logs and buffers in maps the test fills,
 * and it replaces the message handler until it is destroyed. PlaceLog() and PlaceRWBuf() put a
 * block and its cells on the sheet. CopyThroughBuffer() then turns a range into a selection,
 * copies it, and passes the copy as bytes back into the clipboard.
 */
#pragma once

// A sheet with its clipboard commands over the sheet's own clearing code, a
// few setup logs and buffers, and the message boxes answered and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemSheetCellsFixture.h"

// The sheet's own clearing code with setup logs and buffers of the test's
// choosing; the grid's parts are counted.
struct zemClipboardTestBlocks
{
    explicit zemClipboardTestBlocks(zemCustomCalcSheet& sheet) : blocks(sheet, nullptr) {}
    zemCustomCalcBlocks blocks;
};

// The order of the bases matters: they are constructed left to right, so `blocks` exists before
// the edit seam receives it. As a plain member of this class it would be constructed too late.
class zemClipboardTestSeam : private zemClipboardTestBlocks, public zemCustomCalcBlocksEditSeam
{
public:
    explicit zemClipboardTestSeam(zemCustomCalcSheet& sheet)
        : zemClipboardTestBlocks(sheet), zemCustomCalcBlocksEditSeam(sheet, blocks, nullptr)
    {
    }

    // The outputs are written only when the name is in `logs`; otherwise the caller's values stay
    // as they were. FindBufferSetup() does the same with `buffers`.
    bool FindLogSetup(const wxString& name, uint16_t& reference, size_t& idCount, uint32_t& records) override
    {
        const auto it = logs.find(name);
        if (it == logs.end())
            return false;
        reference = it->second.reference;
        idCount = it->second.ids;
        records = it->second.records;
        return true;
    }
    bool FindBufferSetup(const wxString& name, uint16_t& number, uint32_t& columns, uint32_t& rows) override
    {
        const auto it = buffers.find(name);
        if (it == buffers.end())
            return false;
        number = it->second.number;
        columns = it->second.columns;
        rows = it->second.rows;
        return true;
    }
    void SyncBlocks() override { ++syncs; }

    struct LogSetup
    {
        uint16_t reference;
        size_t ids;
        uint32_t records;
    };
    struct BufferSetup
    {
        uint16_t number;
        uint32_t columns;
        uint32_t rows;
    };
    std::map<wxString, LogSetup> logs;
    std::map<wxString, BufferSetup> buffers;
    int syncs = 0;
};

class zemClipboardFixture : public zemSheetCellsFixture
{
protected:
    zemClipboardFixture()
    {
        clipboard.SetSeam(&seam);
        clipboard.SetTestMode(&testMode, &validation);
        // The handler captures `this`, so the destructor has to put the previous one back. It
        // reads `answer` at the time of the call, so a test can change the reply between two
        // boxes.
        m_previous = zemSetMessageHandler([this](const wxString& message, const wxString& caption, long) {
            messages.push_back(message);
            captions.push_back(caption);
            return answer;
        });
    }
    ~zemClipboardFixture() override { zemSetMessageHandler(m_previous); }

    // A Log Data block of `records` rows and one value column per id, its
    // access cells written as the block commands write them.
    uint32_t PlaceLog(const char* anchor, const wxString& name, uint16_t records, std::vector<uint16_t> ids)
    {
        const zemCustomCalcRange at = At(anchor);
        zemCustomCalcLogBlock b;
        b.name = name;
        b.anchorRow = uint16_t(at.firstRow);
        b.anchorColumn = uint16_t(at.firstColumn);
        b.recordCount = records;
        // One header row above the records and one time column before the ids: 3 records with 2
        // ids take 4 rows by 3 columns.
        b.rows = records + 1u;
        b.columns = uint32_t(ids.size()) + 1u;
        b.ids = ids;
        // Taken before the push, so it is the position of the new block, which its cells then
        // refer to.
        const uint32_t index = uint32_t(sheet.LogBlocks().size());
        sheet.LogBlocks().push_back(b);
        for (uint32_t r = 0; r < b.rows; ++r)
            for (uint32_t c = 0; c < b.columns; ++c)
            {
                zemCustomCalcCell* cell = sheet.CreateCell(int(b.anchorRow + r), int(b.anchorColumn + c));
                cell->kind = zemCustomCalcCell::KIND_LOG_DATA;
                cell->blockIndex = index;
                // Header cells after the first are numbered by column position (id1, id2), not by
                // the values in `ids`.
                cell->text = r == 0 ? (c == 0 ? wxString("Time/Date") : wxString::Format("id%u", c)) : wxString("---");
            }
        return index;
    }
    uint32_t PlaceRWBuf(const char* anchor, const wxString& name, uint16_t number, uint32_t rows,
                        std::vector<uint16_t> columns)
    {
        const zemCustomCalcRange at = At(anchor);
        zemCustomCalcRWBufBlock b;
        b.name = name;
        b.bufferNumber = number;
        b.anchorRow = uint16_t(at.firstRow);
        b.anchorColumn = uint16_t(at.firstColumn);
        b.rowCount = rows;
        b.columnList = columns;
        const uint32_t index = uint32_t(sheet.RWBufBlocks().size());
        sheet.RWBufBlocks().push_back(b);
        // Row 0 is the header, so `<=` covers it and the data: rows = 2 fills rows 0 to 2. There
        // is no time column here, and an empty column list creates no cells.
        for (uint32_t r = 0; r <= rows; ++r)
            for (uint32_t c = 0; c < columns.size(); ++c)
            {
                zemCustomCalcCell* cell = sheet.CreateCell(int(b.anchorRow + r), int(b.anchorColumn + c));
                cell->kind = zemCustomCalcCell::KIND_RW_BUFFER;
                cell->blockIndex = index;
                cell->text = r == 0 ? wxString::Format("col%u", c) : wxString("---");
            }
        return index;
    }
    static zemCustomCalcSelection Select(const char* range)
    {
        zemCustomCalcSelection s;
        const zemCustomCalcRange r = At(range);
        // A single cell goes into `cells` and a larger range into `blocks`, never both.
        if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn)
            s.cells.emplace_back(r.firstRow, r.firstColumn);
        else
            s.blocks.push_back(r);
        return s;
    }
    // The copy as the clipboard would carry it, read back for a paste.
    bool CopyThroughBuffer(const char* range)
    {
        // The copy has to come first, because the buffer is built from the clipboard's copy list
        // and origin.
        clipboard.CopySelection(Select(range), false);
        const std::vector<uint8_t> bytes = zemCustomCalcClipboardBuffer::BuildBuffer(
            sheet, nullptr, clipboard.CopyList(), clipboard.GetCopyOriginColumn(), clipboard.GetCopyOriginRow());
        return clipboard.ReadClipboardBuffer(bytes.data(), bytes.size());
    }

    // Declared before the clipboard, so it is destroyed after it and the pointer given to
    // SetSeam() stays valid.
    zemClipboardTestSeam seam{sheet};
    zemCustomCalcClipboard clipboard{sheet};
    std::vector<wxString> messages;
    std::vector<wxString> captions;
    int answer = wxYES;

private:
    zemMessageHandler m_previous;
};
