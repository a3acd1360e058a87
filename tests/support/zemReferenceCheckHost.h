/*
 * Drives the reference check through scripted answers instead of a user. ShowSheet chooses the
 * sheet that later block calls work on, and ShowArea sets the selection that ClearSelection and
 * the two Place methods clear. Tests fill `sheets`, the answers and the dialog functions first,
 * then compare the trace, the placed records and the blocks' deleted marks.
 */
#pragma once

// A page and grid for the reference check without windows: sheets hold their
// stored blocks, the loaded sheet's blocks are a copy the host changes as the
// grid would, and every call is written to a trace.
#include <functional>
#include <vector>

#include <wx/string.h>

#include "customcalc/formula/zemCustomCalcReferenceCheck.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"

class zemReferenceCheckHost : public zemCustomCalcReferenceCheckHost, public zemCustomCalcSheetQuestions
{
public:
    struct Sheet
    {
        std::vector<zemCustomCalcLogBlock> logs;
        std::vector<zemCustomCalcRWBufBlock> buffers;
        // Makes ShowSheet fail: the attempt is still traced, but `loaded` keeps its old value.
        bool refuseSwitch = false;
        int undoClears = 0;
    };

    std::vector<Sheet> sheets;
    // Used as an index without a check, so `sheets` needs at least one entry before a call that
    // works on the loaded sheet.
    int loaded = 0;
    std::vector<wxString> trace;
    std::vector<wxString> messages;
    int logAnswer = 0;
    int bufferAnswer = 0;
    bool lastCanReplace = false;
    // Whether the block dialog ends with OK; it sees the record and may change it.
    std::function<bool(zemCustomCalcLogBlock&)> logDialog = [](zemCustomCalcLogBlock&) { return true; };
    std::function<bool(zemCustomCalcRWBufBlock&)> rwDialog = [](zemCustomCalcRWBufBlock&) { return true; };
    std::vector<zemCustomCalcLogBlock> placedLogs;
    std::vector<zemCustomCalcRWBufBlock> placedBuffers;
    // Shared by log and buffer blocks, in the order they were placed.
    std::vector<int> replacedIndexes;
    zemCustomCalcRange selection;

    int GetSheetCount() const override { return int(sheets.size()); }
    void GetStoredBlocks(int sheet, std::vector<zemCustomCalcLogBlock>& logBlocks,
                         std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) override
    {
        // Replaces what the caller's vectors held; later changes to the sheet do not reach these
        // copies.
        logBlocks = sheets[size_t(sheet)].logs;
        rwBufBlocks = sheets[size_t(sheet)].buffers;
    }
    bool ShowSheet(int sheet) override
    {
        trace.push_back(wxString::Format("show sheet %d", sheet));
        if (sheets[size_t(sheet)].refuseSwitch)
            return false;
        loaded = sheet;
        return true;
    }
    // Gives the live vector, not a copy. Placing a block appends to it and may move its elements,
    // so an index stays good where a pointer or iterator may not.
    const std::vector<zemCustomCalcLogBlock>& GetLogBlocks() const override { return sheets[size_t(loaded)].logs; }
    const std::vector<zemCustomCalcRWBufBlock>& GetRWBufBlocks() const override
    {
        return sheets[size_t(loaded)].buffers;
    }
    void ShowArea(const zemCustomCalcRange& area, int farRow, int farColumn) override
    {
        selection = area;
        trace.push_back(wxString::Format("area %d,%d-%d,%d far %d,%d", area.firstRow, area.firstColumn, area.lastRow,
                                         area.lastColumn, farRow, farColumn));
    }
    void RemoveEmulatedLogs(const wxString& name) override { trace.push_back("drop log " + name); }
    void RemoveEmulatedBuffers(const wxString& name) override { trace.push_back("drop buffer " + name); }
    int AskMissingLog(const wxString& name) override
    {
        trace.push_back("ask log " + name);
        return logAnswer;
    }
    int AskMissingBuffer(const wxString& name, bool canReplace) override
    {
        trace.push_back("ask buffer " + name);
        lastCanReplace = canReplace;
        return bufferAnswer;
    }
    void ShowMessage(const wxString& message) override { messages.push_back(message); }
    void ClearSelection() override
    {
        trace.push_back("clear");
        Sheet& sheet = sheets[size_t(loaded)];
        // Blocks are marked, not erased, so the indexes of the others hold. Only the anchor cell
        // counts: a block that reaches into the selection from an anchor outside it stays.
        for (auto& block : sheet.logs)
            if (selection.Contains(block.anchorRow, block.anchorColumn))
                block.deleted = 1;
        for (auto& block : sheet.buffers)
            if (selection.Contains(block.anchorRow, block.anchorColumn))
                block.deleted = 1;
    }
    bool PlaceLogBlock(zemCustomCalcLogBlock& record, int replacedIndex) override
    {
        trace.push_back("log dialog " + record.name);
        // A cancelled dialog leaves the sheet untouched. The trace above has the name from before
        // the dialog could change it.
        if (!logDialog(record))
            return false;
        // Clearing has to come before the append; otherwise a new block anchored in the selection
        // would be marked deleted itself.
        ClearSelection();
        placedLogs.push_back(record);
        replacedIndexes.push_back(replacedIndex);
        sheets[size_t(loaded)].logs.push_back(record);
        return true;
    }
    bool PlaceRWBufBlock(zemCustomCalcRWBufBlock& record, int replacedIndex) override
    {
        trace.push_back("rw dialog " + record.name);
        if (!rwDialog(record))
            return false;
        // Same order as for logs, and this clears blocks of both kinds, so a buffer block can
        // displace a log block.
        ClearSelection();
        placedBuffers.push_back(record);
        replacedIndexes.push_back(replacedIndex);
        sheets[size_t(loaded)].buffers.push_back(record);
        return true;
    }
    void ClearUndoHistory() override
    {
        trace.push_back("clear undo");
        ++sheets[size_t(loaded)].undoClears;
    }
};
