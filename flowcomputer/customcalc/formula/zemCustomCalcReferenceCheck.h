#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheetQuestions;
class zemSetupData;

// What the check needs of one 'LOGS' log setup.
struct zemCustomCalcLogSetupInfo
{
    wxString name;
    uint32_t records = 0;
    size_t idCount = 0;
};

// What the check needs of one 'RWBF' buffer.
struct zemCustomCalcBufferInfo
{
    wxString name;
    uint16_t number = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
};

// The page and grid as the reference check drives them. Everything after
// ShowSheet acts on the sheet that call loaded.
class zemCustomCalcReferenceCheckHost
{
public:
    virtual ~zemCustomCalcReferenceCheckHost() = default;

    virtual int GetSheetCount() const = 0;
    // The blocks as the sheet's 'CCAL' block holds them.
    virtual void GetStoredBlocks(int sheet, std::vector<zemCustomCalcLogBlock>& logBlocks,
                                 std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) = 0;
    // Selects the sheet, stores the one that was loaded and loads this one
    // at once. False when the switch was refused (the loaded sheet does not
    // validate): then nothing of this sheet is repaired now.
    virtual bool ShowSheet(int sheet) = 0;
    // The loaded sheet's blocks as the grid holds them now.
    virtual const std::vector<zemCustomCalcLogBlock>& GetLogBlocks() const = 0;
    virtual const std::vector<zemCustomCalcRWBufBlock>& GetRWBufBlocks() const = 0;
    // Makes (farRow, farColumn) visible, then the area's first cell; selects
    // the area and puts the cursor on its first cell.
    virtual void ShowArea(const zemCustomCalcRange& area, int farRow, int farColumn) = 0;
    // Drops the test mode's emulated logs or buffers of that name.
    virtual void RemoveEmulatedLogs(const wxString& name) = 0;
    virtual void RemoveEmulatedBuffers(const wxString& name) = 0;
    virtual void ShowMessage(const wxString& message) = 0;
    // Clears the selected area in the most complete mode (its blocks go).
    virtual void ClearSelection() = 0;
    // Opens the block's dialog on the record; only when it ends with OK is
    // the selected area cleared completely and the block placed. The index
    // is the replaced block's in the grid's list (its cells are the block's
    // own for the overwrite question), -1 when the grid has none.
    virtual bool PlaceLogBlock(zemCustomCalcLogBlock& record, int replacedIndex) = 0;
    virtual bool PlaceRWBufBlock(zemCustomCalcRWBufBlock& record, int replacedIndex) = 0;
    virtual void ClearUndoHistory() = 0;
};

// Finds the Log Data and RW-buffer blocks of every sheet whose log setup or
// buffer is gone or no longer fits them, shows each, and has it deleted,
// replaced or set up again. Window-free: the page's reference-check timer
// runs it once the grid has drawn a loaded sheet.
class zemCustomCalcReferenceCheck
{
public:
    // What happened to one block.
    enum Outcome
    {
        DELETED,
        REPLACED,
        REPAIRED,
        KEPT, // the dialog was cancelled or the sheet could not be shown
    };
    struct Report
    {
        int sheet;
        bool rwBuffer;
        int recordIndex;
        Outcome outcome;
    };

    // The 'LOGS' and 'RWBF' blocks of a setup, each list in setup order.
    static void CollectSetups(const zemSetupData* setup, std::vector<zemCustomCalcLogSetupInfo>& logs,
                              std::vector<zemCustomCalcBufferInfo>& buffers);

    static bool IsLogBlockModified(const zemCustomCalcLogBlock& block, const zemCustomCalcLogSetupInfo& log);
    static bool IsRWBufBlockModified(const zemCustomCalcRWBufBlock& block, const zemCustomCalcBufferInfo& buffer);
    // The cells a block covers on the sheet (cut at its edge), and the cell
    // just past its far corner.
    static zemCustomCalcRange GetLogBlockArea(const zemCustomCalcLogBlock& block, int* farRow, int* farColumn);
    static zemCustomCalcRange GetRWBufBlockArea(const zemCustomCalcRWBufBlock& block, int* farRow, int* farColumn);

    // The replacement of a block whose log setup is gone.
    static zemCustomCalcLogBlock MakeReplacementLogBlock(const zemCustomCalcLogBlock& old, const wxString& logName);
    // A modified block set up again: ids past the log's dropped.
    static zemCustomCalcLogBlock MakeRepairedLogBlock(const zemCustomCalcLogBlock& working,
                                                      const zemCustomCalcLogSetupInfo& log);
    // A new block for the buffer at the anchor: all rows and columns, both
    // index options, horizontal.
    static zemCustomCalcRWBufBlock MakeDefaultRWBufBlock(const zemCustomCalcBufferInfo& buffer, uint16_t anchorRow,
                                                         uint16_t anchorColumn);
    static zemCustomCalcRWBufBlock MakeRepairedRWBufBlock(const zemCustomCalcRWBufBlock& working,
                                                          const zemCustomCalcBufferInfo& buffer);

    static wxString GetLogModifiedMessage(const wxString& name);
    static wxString GetRWBufModifiedMessage(const wxString& name);

    // Goes through every sheet of the host against the setups given; the
    // missing-reference questions are asked through `questions`.
    std::vector<Report> Run(zemCustomCalcReferenceCheckHost& host, zemCustomCalcSheetQuestions& questions,
                            const std::vector<zemCustomCalcLogSetupInfo>& logs,
                            const std::vector<zemCustomCalcBufferInfo>& buffers);

private:
    struct SheetState
    {
        int sheet = 0;
        bool switched = false;
        bool shown = false; // the switch was made and accepted
        bool repaired = false;
    };
    bool ShowBlock(SheetState& state, const zemCustomCalcRange& area, int farRow, int farColumn);
    void CheckLogBlock(SheetState& state, int index, const zemCustomCalcLogBlock& record);
    void CheckRWBufBlock(SheetState& state, int index, const zemCustomCalcRWBufBlock& record);
    void Note(const SheetState& state, bool rwBuffer, int index, Outcome outcome);

    zemCustomCalcReferenceCheckHost* m_host = nullptr;
    zemCustomCalcSheetQuestions* m_questions = nullptr;
    const std::vector<zemCustomCalcLogSetupInfo>* m_logs = nullptr;
    const std::vector<zemCustomCalcBufferInfo>* m_buffers = nullptr;
    std::vector<Report> m_reports;
};
