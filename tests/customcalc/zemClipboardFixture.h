/*
 * Lets a test build a small sheet, run the clipboard on it and inspect the cells, undo entries and
 * messages that result. The fixture puts plain cells and whole blocks on the sheet and connects
 * the clipboard to the seam, which does the clearing and answers setup lookups. Both work on the
 * same sheet: a block cell points by blockIndex into the sheet's block lists, and the seam works
 * out a block's extent from the entry there. Clears are recorded as before and after copies in the
 * caller's undo entry. The message handler is replaced for the lifetime of the fixture.
 */
#pragma once

// A sheet with its clipboard commands, a small edit seam that clears cells
// and blocks and knows a few setup logs and buffers, and the message boxes
// answered and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/zemMessageSeam.h"
#include "customcalc/zemCustomCalcClipboard.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcValidation.h"

class zemClipboardTestSeam : public zemCustomCalcEditSeam
{
public:
    explicit zemClipboardTestSeam(zemCustomCalcSheet& sheet) : m_sheet(sheet) {}

    // A rectangle of cells, half open in both directions: row 2 with rows 4 contains rows 2 to 5
    // and not 6.
    struct Area
    {
        int row, column, rows, columns;
        bool Contains(int r, int c) const { return r >= row && r < row + rows && c >= column && c < column + columns; }
    };
    Area LogArea(uint32_t i) const
    {
        const auto& b = m_sheet.LogBlocks()[i];
        return {b.anchorRow, b.anchorColumn, int(b.rows), int(b.columns)};
    }
    // The extent follows from the block's settings: one header row above the data, plus an index
    // row or index column where the block has them. With 3 rows, 2 columns and no index that is 4
    // by 2 cells, and the vertical layout turns it into 2 by 4.
    Area RWArea(uint32_t i) const
    {
        const auto& b = m_sheet.RWBufBlocks()[i];
        int rows = int(b.rowCount) + 1 + (b.columnIndexRow ? 1 : 0);
        int columns = int(b.columnList.size()) + (b.rowIndexColumn ? 1 : 0);
        if (b.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL)
            std::swap(rows, columns);
        return {b.anchorRow, b.anchorColumn, rows, columns};
    }
    void Reset(zemCustomCalcCell& cell, zemCustomCalcUndoEntry& entry)
    {
        entry.before.push_back(cell);
        // The position is saved before Assign and written back after it, so that the after copy
        // carries the cell's own row and column. ResetArea searches the after copies by those two
        // values.
        const uint16_t row = cell.row, column = cell.column;
        cell.Assign(zemCustomCalcSheet::DefaultCell());
        cell.row = row;
        cell.column = column;
        entry.after.push_back(cell);
    }
    void ResetArea(const Area& a, zemCustomCalcUndoEntry& entry)
    {
        for (int c = a.column; c < a.column + a.columns; ++c)
            for (int r = a.row; r < a.row + a.rows; ++r)
                if (zemCustomCalcCell* cell = m_sheet.GetCell(r, c))
                {
                    // A cell already in the after list is left alone, so it is not recorded twice,
                    // with its cleared state as the second before copy. Positions where the sheet
                    // has no cell are skipped and leave no record.
                    const bool written = std::any_of(entry.after.begin(), entry.after.end(), [&](const auto& x) {
                        return x.row == r && x.column == c;
                    });
                    if (!written)
                        Reset(*cell, entry);
                }
    }

    // The parameter logs hides the member map of the same name in here. The caller has to pass the
    // same logs and rws lists for all cells of one command, since they carry the blocks already
    // cleared from one call to the next.
    void ClearCell(zemCustomCalcCell& cell, int kind, zemCustomCalcUndoEntry& entry, std::vector<uint32_t>& logs,
                   std::vector<uint32_t>& rws, bool contents) override
    {
        // Clearing one cell of a block clears the whole block, so its other cells must do nothing
        // when their turn comes. In a selected block of 4 by 3 cells the first call resets all
        // twelve and the remaining eleven return here.
        for (uint32_t i : logs)
            if (LogArea(i).Contains(cell.row, cell.column))
                return;
        for (uint32_t i : rws)
            if (RWArea(i).Contains(cell.row, cell.column))
                return;
        if (contents && cell.kind == zemCustomCalcCell::KIND_LOG_DATA)
        {
            logs.push_back(cell.blockIndex);
            m_sheet.LogBlocks()[cell.blockIndex].deleted = 1;
            // The area is computed from blockIndex before ResetArea runs, which matters because
            // cell lies in that area and is itself reset.
            ResetArea(LogArea(cell.blockIndex), entry);
            return;
        }
        if (contents && cell.kind == zemCustomCalcCell::KIND_RW_BUFFER)
        {
            rws.push_back(cell.blockIndex);
            m_sheet.RWBufBlocks()[cell.blockIndex].deleted = 1;
            ResetArea(RWArea(cell.blockIndex), entry);
            return;
        }
        entry.before.push_back(cell);
        if (kind == 2)
        {
            // Kind 2 drops the formatting but keeps the content: text, kind and blockIndex are
            // restored, so a block cell still points to its block.
            zemCustomCalcCell kept = cell;
            cell.Assign(zemCustomCalcSheet::DefaultCell());
            cell.row = kept.row;
            cell.column = kept.column;
            cell.text = kept.text;
            cell.kind = kept.kind;
            cell.blockIndex = kept.blockIndex;
        }
        else if (kind == 3)
        {
            const uint16_t row = cell.row, column = cell.column;
            cell.Assign(zemCustomCalcSheet::DefaultCell());
            cell.row = row;
            cell.column = column;
        }
        else
        {
            // Any other kind empties the content only. Fields not named here, such as the
            // position, stay as they are.
            cell.text.clear();
            cell.kind = zemCustomCalcCell::KIND_TEXT;
            cell.references.clear();
        }
        entry.after.push_back(cell);
    }
    // Resets the cells only; the deleted flag of the blocks is not set here, unlike in ClearCell.
    void ClearLogBlockCells(const std::vector<uint32_t>& blocks, zemCustomCalcUndoEntry& entry) override
    {
        for (uint32_t i : blocks)
            ResetArea(LogArea(i), entry);
    }
    void ClearRWBufferBlockCells(const std::vector<uint32_t>& blocks, zemCustomCalcUndoEntry& entry) override
    {
        for (uint32_t i : blocks)
            ResetArea(RWArea(i), entry);
    }
    // The outputs are written only when the name is found. The map starts empty, so a test has to
    // add a setup before a lookup can succeed.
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
    void Recheck(const wxString& text) override { rechecks.push_back(text); }
    void Repaint() override { ++repaints; }
    void UpdateEditBox() override {}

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
    int repaints = 0;
    std::vector<wxString> rechecks;

private:
    zemCustomCalcSheet& m_sheet;
};

class zemClipboardFixture : public testing::Test
{
protected:
    zemClipboardFixture()
    {
        // The test mode and the validation refer to each other. The validation gets its pointer at
        // construction, so the way back can only be set once both exist.
        testMode.SetValidation(&validation);
        clipboard.SetSeam(&seam);
        clipboard.SetTestMode(&testMode, &validation);
        // The handler captures this, so it must not outlive the fixture; the destructor restores
        // the previous one. It reads answer at each call, so a test can change the reply between
        // two messages.
        m_previous = zemSetMessageHandler([this](const wxString& message, const wxString& caption, long) {
            messages.push_back(message);
            captions.push_back(caption);
            return answer;
        });
    }
    ~zemClipboardFixture() override { zemSetMessageHandler(m_previous); }

    // Turns a name such as B2 or B2:C3 into a range, using a fresh parser so that the first
    // reference in the list is the one just parsed. A name that yields no reference fails at
    // at(0).
    static zemCustomCalcRange At(const char* name)
    {
        zemCustomCalcValidation parser(nullptr);
        parser.ParseCellReference(name);
        return parser.GetReferenceList().at(0);
    }
    // Writes the text first and then validates the cell. The validation message is dropped, so a
    // test that expects an error has to look at the cell.
    zemCustomCalcCell* Put(const char* name, const wxString& text)
    {
        const zemCustomCalcRange at = At(name);
        zemCustomCalcCell* cell = sheet.CreateCell(at.firstRow, at.firstColumn);
        cell->text = text;
        wxString message;
        validation.ValidateCell(cell, message);
        return cell;
    }
    const zemCustomCalcCell* Get(const char* name) const
    {
        const zemCustomCalcRange at = At(name);
        return sheet.GetCell(at.firstRow, at.firstColumn);
    }
    // A missing cell and an empty one both give an empty string; Get tells them apart.
    wxString Text(const char* name) const
    {
        const zemCustomCalcCell* cell = Get(name);
        return cell ? cell->text : wxString();
    }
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
        b.rows = records + 1u;
        b.columns = uint32_t(ids.size()) + 1u;
        b.ids = ids;
        // Taken before push_back, the size is the index the new block will have, and each of its
        // cells stores it.
        const uint32_t index = uint32_t(sheet.LogBlocks().size());
        sheet.LogBlocks().push_back(b);
        for (uint32_t r = 0; r < b.rows; ++r)
            for (uint32_t c = 0; c < b.columns; ++c)
            {
                zemCustomCalcCell* cell = sheet.CreateCell(int(b.anchorRow + r), int(b.anchorColumn + c));
                cell->kind = zemCustomCalcCell::KIND_LOG_DATA;
                cell->blockIndex = index;
                // The first row holds the headings, numbered by column and not by id: ids 40 and
                // 50 at anchor B2 with 3 records fill B2 to D5, headed Time/Date, id1 and id2.
                cell->text = r == 0 ? (c == 0 ? wxString("Time/Date") : wxString::Format("id%u", c)) : wxString("---");
            }
        return index;
    }
    // Places a header row and the data rows side by side, without index cells. Changing the layout
    // or the index settings of the block afterwards changes what RWArea covers, but not the cells
    // placed here.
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
        // A range of one cell goes into the cell list and a larger one into the block list, so B2
        // and B2:C3 reach the clipboard in different forms.
        if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn)
            s.cells.emplace_back(r.firstRow, r.firstColumn);
        else
            s.blocks.push_back(r);
        return s;
    }
    // The copy as the clipboard would carry it, read back for a paste.
    bool CopyThroughBuffer(const char* range)
    {
        // CopySelection has to run first, because BuildBuffer takes the copy list and the origin
        // from the clipboard. The origin is passed column before row.
        clipboard.CopySelection(Select(range), false);
        const std::vector<uint8_t> bytes = zemCC_DataObject::BuildBuffer(
            sheet, nullptr, clipboard.CopyList(), clipboard.GetCopyOriginColumn(), clipboard.GetCopyOriginRow());
        return clipboard.ReadClipboardBuffer(bytes.data(), bytes.size());
    }

    // The order of these members matters: the sheet comes first because the others hold on to it,
    // and validation follows the test mode whose address it takes. Destruction runs in reverse.
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemClipboardTestSeam seam{sheet};
    zemCustomCalcClipboard clipboard{sheet};
    std::vector<wxString> messages;
    std::vector<wxString> captions;
    int answer = wxYES;

private:
    zemMessageHandler m_previous;
};
